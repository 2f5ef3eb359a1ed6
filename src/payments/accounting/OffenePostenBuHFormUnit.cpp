/*
 * Prints the open items of a month from a temporary table that is expensive enough to be kept
 * between prints. Company, year, month and gross method shape the table itself, while distributor,
 * film, group, operator and due date only enter the WHERE clause at print time. Changing the first
 * kind sets Dirty, and the next print then rebuilds the table before reading it. Showing the
 * dialog sets Dirty as well.
 */
#include "payments/accounting/OffenePostenBuHFormUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/VerleihFilmFrame.h"
#include "payments/accounting/AbrechnungenBuHDruck.h"
#include "payments/engine/AbrechnungenBuHTempTable.h"
#include "shell/ZRFunctionsUnit.h"

#include "ui_OffenePostenBuHForm.h"

namespace {

// Both list queries deliver the columns ID and Bezeichnung, so the same helper prepares either
// box; the ID as last sort key fixes the order of equal names.
const QString kOPBuHKonzernSQL = QStringLiteral(
    "SELECT KonzernID AS ID, Konzern AS Bezeichnung FROM VirtualKonzern  ORDER BY Konzern COLLATE noxCOLLATION "
    ",KonzernID");
const QString kOPBuHBetreiberSQL =
    QStringLiteral("SELECT ID, Bezeichnung FROM qryBetreiberListe  ORDER BY Bezeichnung,ID");

} // namespace

QString OffenePostenBuHWhere(const TOffenePostenBuHAuswahl& a)
{
  // Testing for inequality keeps negative remainders in the list as well as positive ones.
  QString where = QStringLiteral(" WHERE Restbetrag <> 0.0 ");
  // An ID of 0 or less means no choice and adds no term: FirmaID 2 with FilmID 0 yields a
  // condition on FirmaID alone.
  const auto bedingung = [&where](const char* spalte, int id) {
    if (id > 0)
      where += QStringLiteral(" AND ") + QLatin1String(spalte) + QStringLiteral(" = ") + QString::number(id);
  };
  bedingung("FirmaID", a.FirmaID);
  bedingung("VerleihID", a.VerleihID);
  bedingung("FilmID", a.FilmID);
  bedingung("KonzernID", a.KonzernID);
  bedingung("BetreiberID", a.BetreiberID);
  // This comes on top of a chosen distributor, so choosing one outside the permitted list selects
  // no rows.
  if (!a.ErlaubteVerleihe.isEmpty())
    where += QStringLiteral(" AND VerleihID IN(") + a.ErlaubteVerleihe + QLatin1Char(')');
  // The month's last day itself still counts as due. The ISO form keeps the SQL date literal
  // independent of the user's locale.
  if (a.NurFaellige)
    where += QStringLiteral(" AND  Zahlungstermin  <= DATE '") + BuHMonatsende(a.Jahr, a.Monat).toString(Qt::ISODate)
             + QLatin1Char('\'');
  return where;
}

QString OffenePostenBuHUntertitel(const TOffenePostenBuHAuswahl& a)
{
  // Uses the same month end as the due-date condition, so the printed heading matches the rows
  // selected.
  return (a.NurFaellige ? QStringLiteral("Alle fälligen, Stand ") : QStringLiteral("Stand "))
         + BuHMonatJahr(BuHMonatsende(a.Jahr, a.Monat));
}

TOffenePostenBuHForm::TOffenePostenBuHForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::OffenePostenBuHForm>())
{
  fUi->setupUi(this);
  HandbuchHilfeknopf(this);
  Ui::OffenePostenBuHForm& ui = *fUi;
  BuHBeschriftungenAusrichten(ui.VerleihFilmFrame,
                              {ui.KonzernLabel, ui.BetreiberLabel, ui.StandLabel, ui.FormularLabel});
  const QDate heute = GetServerDate();
  // Offers five years, newest first: a server date in 2025 gives 2025 down to 2021. The number is
  // also stored as item data, which Auswahl reads instead of the text.
  for (int j = heute.year(); j >= heute.year() - 4; --j)
    ui.JahrComboBox->addItem(QString::number(j), j);
  ui.JahrComboBox->setCurrentIndex(0);
  for (int m = 1; m <= 12; ++m)
    ui.MonatComboBox->addItem(BuHMonatsname(m), m);
  // QDate counts months from 1 but the box counts from 0, so March (3) is index 2.
  ui.MonatComboBox->setCurrentIndex(heute.month() - 1);
  ui.RadioGroup->SetItemIndex(0);
  ui.BruttoRadioGroup->SetItemIndex(3);
  RunStep([&] {
    BuHListeVorbereiten(ui.KonzernIDComboBox, noxGlobals->VTKonzern, kOPBuHKonzernSQL);
    // the operators come from the database, not from a cache
    BuHListeVorbereiten(ui.BetreiberIDComboBox, nullptr, kOPBuHBetreiberSQL);
  });
  connect(ui.DruckenButton, &QPushButton::clicked, this, [this] { DruckenClick(); });
  connect(ui.SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  // Only inputs that go into the table are connected here. Distributor, film, group, operator and
  // the due-items choice merely filter the finished table, so changing them needs no rebuild.
  const auto veraltet = [this] { Dirty = true; };
  connect(ui.JahrComboBox, &QComboBox::currentIndexChanged, this, veraltet);
  connect(ui.MonatComboBox, &QComboBox::currentIndexChanged, this, veraltet);
  connect(ui.BruttoRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this, veraltet);
  // the table holds one company's engagements: another company needs it anew however it was chosen
  connect(ui.VerleihFilmFrame->FirmaIDComboBox(), &QComboBox::currentIndexChanged, this, veraltet);
}

TOffenePostenBuHForm::~TOffenePostenBuHForm() = default;

void TOffenePostenBuHForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunStep([&] {
    fUi->VerleihFilmFrame->Initialize(true);
    VorlagenListeFuellen(fUi->FormularComboBox, kOffenePostenBuHOrdner);
    fUi->VerleihFilmFrame->SetFocus();
  });
  // Bookings may have changed since the dialog was last shown, so the first print after a show
  // event always builds the table anew.
  Dirty = true;
}

TOffenePostenBuHAuswahl TOffenePostenBuHForm::Auswahl() const
{
  Ui::OffenePostenBuHForm& ui = *fUi;
  TOffenePostenBuHAuswahl a;
  a.FirmaID = ui.VerleihFilmFrame->FirmaID();
  a.VerleihID = ui.VerleihFilmFrame->VerleihID();
  a.FilmID = ui.VerleihFilmFrame->FilmID();
  a.KonzernID = BuHGewaehlt(ui.KonzernIDComboBox);
  a.BetreiberID = BuHGewaehlt(ui.BetreiberIDComboBox);
  a.Jahr = ui.JahrComboBox->currentData().toInt();
  a.Monat = ui.MonatComboBox->currentData().toInt();
  a.NurFaellige = ui.RadioGroup->ItemIndex() == 1;
  // Stays empty for unrestricted users, and OffenePostenBuHWhere then adds no distributor list.
  if (noxGlobals->UserIsRestricted())
    a.ErlaubteVerleihe = noxGlobals->GetPermittedVerleihIDs();
  return a;
}

bool TOffenePostenBuHForm::DruckenClick()
{
  // Read once, so that the build, the period check, the subtitle and the condition all work on the
  // same choices.
  const TOffenePostenBuHAuswahl a = Auswahl();
  TVerleihFilmFrame* frame = fUi->VerleihFilmFrame;
  // Without a selected template the index is -1, and 0 is passed on as the template number.
  const int vorlage = fUi->FormularComboBox->currentIndex() < 0 ? 0 : fUi->FormularComboBox->currentData().toInt();
  bool gedruckt = false;
  RunStep([&] {
    if (Dirty || frame->FirmaDirty) {
      // The builder's Rechenmodus counts from 1 and the radio group from 0: the preset index 3
      // becomes 4, and no selection (-1) is raised to 0 and becomes 1.
      CreateAbrechnungenBuHTempTable(*noxGlobals, {.Tabelle = QStringLiteral("#OffenePostenBuH"),
                                                   .FirmaID = a.FirmaID,
                                                   .Monat = a.Monat,
                                                   .Jahr = a.Jahr,
                                                   .Modus = 1,
                                                   .Rechenmodus = std::max(0, fUi->BruttoRadioGroup->ItemIndex()) + 1,
                                                   .MitZahlungen = true});
      // Both flags are cleared only once the build has returned; if it throws, they stay set and
      // the next print tries again.
      Dirty = false;
      frame->FirmaDirty = false;
    }
    // open items can still change while payments of the month may be entered; the list is made anyway
    CheckBuchungszeitraum(a.Jahr, a.Monat, 0, 0, 2);
    gedruckt = ListeDrucken(vorlage, QStringLiteral("Offene Posten (BuH)"), OffenePostenBuHUntertitel(a),
                            OffenePostenBuHWhere(a));
  });
  return gedruckt;
}
