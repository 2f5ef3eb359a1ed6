/*
 * Lets the user choose a period, a kind of evaluation and filters for the settlement list, then
 * prints it or only hands the choices over. The constructor fills the boxes and connects the
 * signals, showEvent refreshes the lists, and DruckenClick copies the controls into the public
 * fields and builds SQLWhere. In print mode DruckenClick goes on to PrepareAbrechnungenBuH, which
 * fills the temp table, and then to ListeDrucken. Dirty links these steps: a change to a control
 * that shapes the table sets it, and a finished build clears it.
 */
#include "payments/accounting/AbrechnungenBuHFormUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/VerleihFilmFrame.h"
#include "payments/accounting/AbrechnungenBuHDruck.h"
#include "payments/engine/AbrechnungenBuHTempTable.h"
#include "shell/ZRFunctionsUnit.h"

#include "ui_AbrechnungenBuHForm.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>

namespace {

// The list queries all return the columns ID and Bezeichnung. KonzernID as the second sort key
// gives chains of the same name a fixed order.
const QString kAbrechnungenKonzernSQL = QStringLiteral(
    "SELECT KonzernID AS ID, Konzern AS Bezeichnung FROM VirtualKonzern  ORDER BY Konzern COLLATE noxCOLLATION "
    ",KonzernID");
const QString kAbrechnungenBetreiberSQL = QStringLiteral(
    "SELECT BetreiberID AS ID, BetreiberMitAdresse AS Bezeichnung FROM VirtualBetreiber  ORDER BY Bezeichnung "
    "COLLATE noxCOLLATION ,ID");
// %1 takes the chain's integer key, so it needs no quoting.
const QString kBetreiberVonKonzernSQL = QStringLiteral(
    "SELECT BetreiberID AS ID, BetreiberMitAdresse AS Bezeichnung FROM VirtualBetreiber WHERE KonzernID = %1 ORDER BY "
    "Bezeichnung COLLATE noxCOLLATION ,ID");
const QString kAbrechnungenVerleihlandSQL = QStringLiteral(
    " SELECT VerleihlandID AS ID, Verleihland AS Bezeichnung  FROM VirtualVerleihland WHERE AnzahlOrte > 0 ORDER BY "
    "Verleihland COLLATE noxCOLLATION ");
// The order matters: the entries follow the twelve months, so "1. Quartal" gets index 12 and
// "Gesamtes Jahr" index 18, and AbrechnungenBuHPeriode decodes them by position alone.
const char* const kPeriodenEintraege[] = {"1. Quartal",  "2. Quartal",  "3. Quartal",   "4. Quartal",
                                          "1. Halbjahr", "2. Halbjahr", "Gesamtes Jahr"};

// The QPointer turns null by itself when the form is deleted, so a freed dialog is never handed
// out again.
QPointer<TAbrechnungenBuHForm>& Instanz()
{
  static QPointer<TAbrechnungenBuHForm> form;
  return form;
}

} // namespace

// Relies on at most one unit being set. Quarter 3 gives month 9, half-year 1 gives month 6, and
// with no unit set the period is the whole year.
int TAbrechnungenBuHPeriode::LetzterMonat() const
{
  if (Monat > 0)
    return Monat;
  if (Quartal > 0)
    return 3 * Quartal;
  if (Halbjahr > 0)
    return 6 * Halbjahr;
  return 12;
}

// Turns a position in the month box into a period: index 14 is quarter 3 (14 - 11), index 17 is
// half-year 2 (17 - 15). Any other index, also the -1 of an empty box, falls through to the whole
// year.
TAbrechnungenBuHPeriode AbrechnungenBuHPeriode(int index, int jahr)
{
  TAbrechnungenBuHPeriode p;
  const QString j = QString::number(jahr);
  if (index >= 0 && index <= 11) {
    p.Monat = index + 1;
    p.AnzeigeString = QStringLiteral("Monat ") + QString::number(p.Monat) + QLatin1Char('/') + j;
  } else if (index >= 12 && index <= 15) {
    p.Quartal = index - 11;
    p.AnzeigeString = QStringLiteral("Quartal ") + QString::number(p.Quartal) + QLatin1Char('/') + j;
  } else if (index >= 16 && index <= 17) {
    p.Halbjahr = index - 15;
    // the blank stands before the slash, as the reports have always printed it
    p.AnzeigeString = QString::number(p.Halbjahr) + QStringLiteral(". Halbjahr /") + j;
  } else {
    p.AnzeigeString = QStringLiteral("Jahr ") + j;
  }
  return p;
}

TAbrechnungenBuHForm::TAbrechnungenBuHForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::AbrechnungenBuHForm>())
{
  fUi->setupUi(this);
  HandbuchHilfeknopf(this);
  Ui::AbrechnungenBuHForm& ui = *fUi;
  BuHBeschriftungenAusrichten(ui.VerleihFilmFrame, {ui.KonzernLabel, ui.BetreiberLabel, ui.VerleihlandLabel,
                                                    ui.ZeitraumLabel, ui.FormularLabel});
  // The server's date, not the workstation's, decides which month is preselected and where the
  // list of years begins.
  const QDate heute = GetServerDate();
  fServerMonat = heute.month();
  RunStep([&] {
    BuHListeVorbereiten(ui.KonzernIDComboBox, noxGlobals->VTKonzern, kAbrechnungenKonzernSQL);
    BuHListeVorbereiten(ui.BetreiberIDComboBox, noxGlobals->VTBetreiber, kAbrechnungenBetreiberSQL);
    BuHListeVorbereiten(ui.VerleihlandIDComboBox, noxGlobals->VTVerleihland, kAbrechnungenVerleihlandSQL);
  });
  // Eleven entries, the running year and the ten before it. The year is also the item data, which
  // DruckenClick reads back.
  for (int j = heute.year(); j >= heute.year() - 10; --j)
    ui.JahrComboBox->addItem(QString::number(j), j);
  ui.JahrComboBox->setCurrentIndex(0);
  // The start values are set before the signals are connected, so AbrechnungenRadioGroupClick does
  // not run for them. Item 1 means mode 2, which is why the month box is filled for mode 2 by hand
  // below.
  ui.AbrechnungenRadioGroup->SetItemIndex(1);
  ui.RadioGroup->SetItemIndex(0);
  ui.BruttoRadioGroup->SetItemIndex(0);
  FillMonatComboBox(2);
  ui.MonatComboBox->setCurrentIndex(fServerMonat - 1);

  connect(ui.Drucken, &QPushButton::clicked, this, [this] { DruckenClick(); });
  connect(ui.CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui.AbrechnungenRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this,
          [this] { AbrechnungenRadioGroupClick(); });
  // Only controls whose values go into the temp table are connected to this. Chain, operator,
  // country and the new/changed choice merely alter SQLWhere, so the table already built stays
  // usable for them.
  const auto veraltet = [this] { Dirty = true; };
  connect(ui.JahrComboBox, &QComboBox::currentIndexChanged, this, veraltet);
  connect(ui.MonatComboBox, &QComboBox::currentIndexChanged, this, veraltet);
  connect(ui.VerleihFilmFrame->FirmaIDComboBox(), &QComboBox::currentIndexChanged, this, veraltet);
  connect(ui.DiffCheckBox, &QCheckBox::toggled, this, veraltet);
  connect(ui.BruttoRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this, veraltet);
  connect(ui.KonzernIDComboBox, &QComboBox::currentIndexChanged, this, [this] { BetreiberFuellen(); });
}

TAbrechnungenBuHForm::~TAbrechnungenBuHForm() = default;

int TAbrechnungenBuHForm::FirmaID() const
{
  return fUi->VerleihFilmFrame->FirmaID();
}

// With a chain chosen, only its operators are offered; with key 0 the full list comes back. An
// operator chosen before stays if the new list still has it.
void TAbrechnungenBuHForm::BetreiberFuellen()
{
  const int konzern = BuHGewaehlt(fUi->KonzernIDComboBox);
  RunStep([&] {
    BuHListeNeuFuellen(fUi->BetreiberIDComboBox,
                       konzern > 0 ? kBetreiberVonKonzernSQL.arg(konzern) : kAbrechnungenBetreiberSQL);
  });
}

void TAbrechnungenBuHForm::FillMonatComboBox(int aModus)
{
  QComboBox* box = fUi->MonatComboBox;
  const int vorher = box->currentIndex();
  // Without the blocker, emptying and refilling the box would report index changes and mark the
  // table as outdated even where the choice stays the same.
  const QSignalBlocker blocker(box);
  box->clear();
  for (int m = 1; m <= 12; ++m)
    box->addItem(BuHMonatsname(m));
  if (aModus == 2 || aModus == 3)
    for (const char* eintrag : kPeriodenEintraege)
      box->addItem(QString::fromUtf8(eintrag));
  // Index 14 (3. Quartal) survives a change from mode 2 to mode 3. In mode 1 the box has only 12
  // entries, so the choice falls back to the server's month.
  box->setCurrentIndex(vorher >= 0 && vorher < box->count() ? vorher : fServerMonat - 1);
}

void TAbrechnungenBuHForm::AbrechnungenRadioGroupClick()
{
  Ui::AbrechnungenBuHForm& ui = *fUi;
  // Modes count from 1, items from 0. A group without a choice (-1) is taken as mode 1.
  fModus = std::max(0, ui.AbrechnungenRadioGroup->ItemIndex()) + 1;
  const bool modus2 = fModus == 2;
  ui.DiffCheckBox->setEnabled(modus2);
  ui.RadioGroup->setEnabled(modus2);
  // The choice between new and changed settlements belongs to mode 2. Going back to item 0 keeps
  // DruckenClick from adding an AbrechnungBisher condition in the other modes.
  if (!modus2)
    ui.RadioGroup->SetItemIndex(0);
  ui.BruttoRadioGroup->setVisible(true);
  if (fModus == 3) {
    // the film sums are differences by nature, and cover whole films, not a chain's share
    ui.DiffCheckBox->setChecked(true);
    // Index 0 is "<keine Auswahl>", so neither box adds a condition. Leaving a chosen chain also
    // triggers BetreiberFuellen, which brings back the full operator list before the next line
    // resets it.
    ui.KonzernIDComboBox->setCurrentIndex(0);
    ui.BetreiberIDComboBox->setCurrentIndex(0);
  }
  ui.KonzernIDComboBox->setEnabled(fModus != 3);
  ui.BetreiberIDComboBox->setEnabled(fModus != 3);
  FillMonatComboBox(fModus);
  Dirty = true;
}

void TAbrechnungenBuHForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  Ui::AbrechnungenBuHForm& ui = *fUi;
  RunStep([&] {
    ui.VerleihFilmFrame->Initialize(true);
    // The chains must be filled before BetreiberFuellen runs, because it reads the chosen chain to
    // decide which operators to load.
    BuHListeNeuFuellen(ui.KonzernIDComboBox, kAbrechnungenKonzernSQL);
    BetreiberFuellen();
    BuHListeNeuFuellen(ui.VerleihlandIDComboBox, kAbrechnungenVerleihlandSQL);
    VorlagenListeFuellen(ui.FormularComboBox, kAbrechnungenBuHOrdner);
  });
  // The one instance serves both modes, so captions and visibility are set again on each showing.
  ui.Drucken->setText(DruckModus ? QStringLiteral("Drucken") : QStringLiteral("OK, filtern"));
  ui.FormularLabel->setVisible(DruckModus);
  ui.FormularComboBox->setVisible(DruckModus);
  ui.OhneZahlungenCheckBox->setVisible(!DruckModus);
  ui.Drucken->setEnabled(true);
  // The first print after each showing builds the table anew, so bookings made in between are
  // included.
  Dirty = true;
  ui.VerleihFilmFrame->SetFocus();
}

bool TAbrechnungenBuHForm::DruckenClick()
{
  Ui::AbrechnungenBuHForm& ui = *fUi;
  Jahr = ui.JahrComboBox->currentData().toInt();
  // The period is worked out once and passed on to PrepareAbrechnungenBuH; its parts also go into
  // the public fields for the caller in filter mode.
  const TAbrechnungenBuHPeriode periode = AbrechnungenBuHPeriode(ui.MonatComboBox->currentIndex(), Jahr);
  Monat = periode.Monat;
  Quartal = periode.Quartal;
  Halbjahr = periode.Halbjahr;
  AnzeigeString = periode.AnzeigeString;
  fModus = std::max(0, ui.AbrechnungenRadioGroup->ItemIndex()) + 1;
  Auswahl = std::max(0, ui.RadioGroup->ItemIndex());
  Rechenmodus = std::max(0, ui.BruttoRadioGroup->ItemIndex()) + 1;
  Diff = ui.DiffCheckBox->isChecked();
  MitZahlungen = !ui.OhneZahlungenCheckBox->isChecked();

  const TVerleihFilmFrame* frame = ui.VerleihFilmFrame;
  // The condition that is always true lets each filter be appended with AND, whichever comes
  // first.
  QString where = QStringLiteral(" WHERE 1=1 ");
  // Key 0 means no choice and adds nothing. Company 3 and film 17 give "WHERE 1=1 AND FirmaID = 3
  // AND FilmID = 17", apart from the spacing.
  const auto bedingung = [&where](const char* spalte, int id) {
    if (id > 0)
      where += QStringLiteral(" AND ") + QLatin1String(spalte) + QStringLiteral(" = ") + QString::number(id);
  };
  bedingung("FirmaID", frame->FirmaID());
  bedingung("VerleihID", frame->VerleihID());
  bedingung("FilmID", frame->FilmID());
  bedingung("KonzernID", BuHGewaehlt(ui.KonzernIDComboBox));
  bedingung("BetreiberID", BuHGewaehlt(ui.BetreiberIDComboBox));
  bedingung("VerleihlandID", BuHGewaehlt(ui.VerleihlandIDComboBox));
  // Added on top of the user's own choice, so a restricted user can narrow the permitted set but
  // not widen it.
  if (noxGlobals->UserIsRestricted())
    where += QStringLiteral(" AND VerleihID IN(") + noxGlobals->GetPermittedVerleihIDs() + QLatin1Char(')');
  SQLWhere = where;

  // Filter mode ends here, before a table is built and before the AbrechnungBisher condition is
  // added; the caller finds that choice in Auswahl.
  if (!DruckModus) {
    accept();
    return true;
  }
  if (Auswahl == 1)
    SQLWhere += QStringLiteral(" AND AbrechnungBisher = 0 ");
  else if (Auswahl == 2)
    SQLWhere += QStringLiteral(" AND AbrechnungBisher = 1 ");

  ui.Drucken->setEnabled(false);
  // a failing build or report run must not leave the dialog without its button
  const auto wieder = qScopeGuard([&ui] { ui.Drucken->setEnabled(true); });
  // Stays false when the step fails or no template is there, so the result reports only a
  // completed print run.
  bool gedruckt = false;
  RunStep([&] {
    PrepareAbrechnungenBuH(periode);
    if (ui.FormularComboBox->currentIndex() < 0) {
      noxFormServices().ShowMessage(QStringLiteral("Keine Reportvorlage vorhanden"));
      return;
    }
    gedruckt = ListeDrucken(ui.FormularComboBox->currentData().toInt(), QStringLiteral("Abrechnungen (BuH)"),
                            Untertitel(), SQLWhere);
  });
  return gedruckt;
}

// The check of the booking period comes before the test of the flags, so it runs for each print,
// even when the table is reused.
void TAbrechnungenBuHForm::PrepareAbrechnungenBuH(const TAbrechnungenBuHPeriode& periode)
{
  // a whole year is checked as its December; an open period only warns
  CheckBuchungszeitraum(Jahr, periode.Monat == 0 && periode.Quartal == 0 && periode.Halbjahr == 0 ? 12 : periode.Monat,
                        periode.Quartal, periode.Halbjahr, 1);
  TVerleihFilmFrame* frame = fUi->VerleihFilmFrame;
  if (!Dirty && !frame->FirmaDirty)
    return;
  CreateAbrechnungenBuHTempTable(*noxGlobals, {.Tabelle = QStringLiteral("#AbrechnungenBuH"),
                                               .FirmaID = frame->FirmaID(),
                                               .Monat = Monat,
                                               .Quartal = Quartal,
                                               .Halbjahr = Halbjahr,
                                               .Jahr = Jahr,
                                               .Modus = fModus,
                                               .Rechenmodus = Rechenmodus,
                                               .Diff = Diff});
  // Both flags are cleared only after the build has returned. If it throws they stay set, and the
  // next print tries again.
  Dirty = false;
  frame->FirmaDirty = false;
}

// Uses Jahr, fModus, Auswahl and Diff as DruckenClick stored them, so it must run after that. Mode
// 1 names an end date: "2. Quartal" of 2024 gives month 6 and so June 2024. The other modes name
// the period itself, such as "Neue Abrechnungen im 3. Quartal 2024".
QString TAbrechnungenBuHForm::Untertitel() const
{
  const TVerleihFilmFrame* frame = fUi->VerleihFilmFrame;
  const QString verleih =
      frame->VerleihID() > 0 ? QStringLiteral(", ") + frame->VerleihIDComboBox()->currentText() : QString();
  if (fModus == 1) {
    const TAbrechnungenBuHPeriode periode = AbrechnungenBuHPeriode(fUi->MonatComboBox->currentIndex(), Jahr);
    return QStringLiteral("Alle Abrechnungen bis zum ") + BuHMonatJahr(BuHMonatsende(Jahr, periode.LetzterMonat()))
           + verleih;
  }
  const QString kopf = Auswahl == 1   ? QStringLiteral("Neue Abrechnungen im ")
                       : Auswahl == 2 ? QStringLiteral("Geänderte Abrechnungen im ")
                                      : QStringLiteral("Abrechnungen im ");
  return kopf + fUi->MonatComboBox->currentText() + QLatin1Char(' ') + QString::number(Jahr) + verleih
         + (Diff ? QStringLiteral(" (Differenz zur Vorperiode)") : QString());
}

TAbrechnungenBuHForm* AbrechnungenBuHFormInstanz()
{
  QPointer<TAbrechnungenBuHForm>& form = Instanz();
  if (!form)
    form = new TAbrechnungenBuHForm(nullptr);
  return form;
}

void AbrechnungenBuHFormFreigeben()
{
  // Deleting a null pointer does nothing, so this may be called when no dialog was made or it is
  // already gone.
  delete Instanz().data();
}

void ShowAbrechnungenBuHForm(QWidget*)
{
  TAbrechnungenBuHForm* form = AbrechnungenBuHFormInstanz();
  // Must be set before exec, because showEvent reads it to choose the caption and the visible
  // fields.
  form->DruckModus = true;
  form->exec();
}
