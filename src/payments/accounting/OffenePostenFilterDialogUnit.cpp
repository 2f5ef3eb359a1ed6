/*
 * Turns the choices made in a filter dialog into a WHERE clause, a title and a subtitle, and hands
 * them to ListeDrucken together with a template id. The three text functions work on plain values,
 * so they need no dialog. Auswahl() copies the controls into one TOffenePostenAuswahl, and
 * ReportButtonClick makes all its texts from that copy. The constructor fills the combo boxes
 * before it connects their signals; showEvent prepares the film frame and the template list.
 */
#include "payments/accounting/OffenePostenFilterDialogUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEnterKey.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/VerleihFilmFrame.h"
#include "payments/accounting/AbrechnungenBuHDruck.h"

#include "ui_OffenePostenFilterDialog.h"

namespace {

const QString kOPFilterKonzernSQL = QStringLiteral(
    "SELECT KonzernID AS ID, Konzern AS Bezeichnung FROM VirtualKonzern  ORDER BY Konzern COLLATE noxCOLLATION "
    ",KonzernID");
// Ends without ORDER BY because its users append their own WHERE and ORDER BY.
const QString kOPFilterBetreiberSQL = QStringLiteral(
    "SELECT BetreiberID ID, Betreiber || ' ¦ ' || Ort || ' ¦ ' || Strasse Bezeichnung FROM VirtualBetreiber");
const QString kBezirkSQL = QStringLiteral(
    "SELECT BezirkID AS ID, Bezirk AS Bezeichnung FROM VirtualBezirk  ORDER BY Bezirk COLLATE noxCOLLATION ,BezirkID");
const QString kBearbeiterSQL = QStringLiteral(
    "SELECT BearbeiterID AS ID, Bearbeiter AS Bezeichnung FROM VirtualBearbeiter  ORDER BY Bearbeiter COLLATE "
    "noxCOLLATION ,BearbeiterID");
// Indexed by Zeitraum, 0 to 5, so the order has to match the cases in OffenePostenWhere.
const char* const kZeitraumTexte[] = {
    "Alle", "Alle Fälligen", "älter als 30 Tage", "älter als 60 Tage", "älter als 90 Tage", "älter als 120 Tage"};

} // namespace

QString OffenePostenWhere(const TOffenePostenAuswahl& a)
{
  // The condition that is true for every row lets each further part start with AND, whichever part
  // comes first. Auswahl 0, Zeitraum 2 and VerleihID 7 give WHERE 1=1 AND OP<>0.0 AND OPStatus >=
  // 30 AND VerleihID = 7.
  QString where = QStringLiteral(" WHERE 1=1 ");
  where += a.Auswahl == 1 ? QStringLiteral(" AND (TBStatus IN(3,1))") : QStringLiteral(" AND OP<>0.0 ");
  // The periods have no upper limit: 2 also takes in what 3, 4 and 5 would show. Period 1 depends
  // on the kind of list; for "Abrechnung fehlt" it narrows the statuses 3 and 1 to 3. Period 0
  // adds nothing.
  switch (a.Zeitraum) {
  case 1: where += a.Auswahl == 1 ? QStringLiteral(" AND TBStatus =  3") : QStringLiteral(" AND OPStatus >= 1 "); break;
  case 2: where += QStringLiteral(" AND OPStatus >= 30 "); break;
  case 3: where += QStringLiteral(" AND OPStatus >= 60 "); break;
  case 4: where += QStringLiteral(" AND OPStatus >= 90 "); break;
  case 5: where += QStringLiteral(" AND OPStatus >= 120 "); break;
  default: break;
  }
  // An id of 0 or below adds no condition. The column names are literals and the ids are numbers,
  // so nothing here needs quoting.
  const auto bedingung = [&where](const char* spalte, int id) {
    if (id > 0)
      where += QStringLiteral(" AND ") + QLatin1String(spalte) + QStringLiteral(" = ") + QString::number(id);
  };
  bedingung("KonzernID", a.KonzernID);
  bedingung("BetreiberID", a.BetreiberID);
  bedingung("FirmaID", a.FirmaID);
  bedingung("VerleihID", a.VerleihID);
  // no film chosen is film 0: the list must not shrink to a film that does not exist
  bedingung("FilmID", a.FilmID);
  bedingung("BezirkID", a.BezirkID);
  bedingung("BearbeiterID", a.BearbeiterID);
  if (a.OhneZweifelhafte)
    where += QStringLiteral(" AND Zweifelhaft = 0 ");
  if (a.OhneMahnsperre)
    where += QStringLiteral(" AND Mahnsperre = 0 ");
  if (a.NurEinzugsermaechtigung)
    where += QStringLiteral(" AND Einzugsermaechtigung = 1 ");
  if (a.OhneZahlungseingang)
    where += QStringLiteral(" AND UnionID = 1 ");
  if (!a.ErlaubteVerleihe.isEmpty())
    where += QStringLiteral(" AND VerleihID IN(") + a.ErlaubteVerleihe + QLatin1Char(')');
  return where;
}

QString OffenePostenTitel(int auswahl)
{
  // The same test as in OffenePostenWhere, so the heading and the rows go together: 1 is the one
  // special value.
  return auswahl == 1 ? QStringLiteral("Abrechnung fehlt") : QStringLiteral("Offene Posten");
}

QString OffenePostenUntertitel(int zeitraum, const QString& verleih)
{
  // The range check keeps the index inside the array; other values give an empty text. Period 3
  // with the distributor "Nord" gives "älter als 60 Tage, Nord".
  const QString text = zeitraum >= 0 && zeitraum <= 5 ? QString::fromUtf8(kZeitraumTexte[zeitraum]) : QString();
  return verleih.isEmpty() ? text : text + QStringLiteral(", ") + verleih;
}

TOffenePostenFilterDialog::TOffenePostenFilterDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::OffenePostenFilterDialog>())
{
  fUi->setupUi(this);
  HandbuchHilfeknopf(this);
  Ui::OffenePostenFilterDialog& ui = *fUi;
  BuHBeschriftungenAusrichten(
      ui.VerleihFilmFrame, {ui.KonzernLabel, ui.BetreiberLabel, ui.BezirkLabel, ui.BearbeiterLabel, ui.FormularLabel});
  // The same starting values as the defaults in TOffenePostenAuswahl.
  ui.AuswahlRadioGroup->SetItemIndex(0);
  ui.ZeitraumRadioGroup->SetItemIndex(1);
  // KonzernComboBox is connected to BetreiberFuellen only further down, so filling it here does
  // not load the operators a second time.
  RunStep([&] {
    BuHListeVorbereiten(ui.KonzernComboBox, noxGlobals->VTKonzern, kOPFilterKonzernSQL);
    BuHListeVorbereiten(ui.BetreiberComboBox, noxGlobals->VTBetreiber,
                        kOPFilterBetreiberSQL
                            + QStringLiteral(" ORDER BY Bezeichnung COLLATE noxCOLLATION ,BetreiberID"));
    BuHListeVorbereiten(ui.BezirkComboBox, noxGlobals->VTBezirk, kBezirkSQL);
    BuHListeVorbereiten(ui.BearbeiterComboBox, noxGlobals->VTBearbeiter, kBearbeiterSQL);
  });
  connect(ui.ReportButton, &QPushButton::clicked, this, [this] { ReportButtonClick(); });
  TnoxEnterKey::Install(*this, *ui.ReportButton, [this] { ReportButtonClick(); });
  connect(ui.SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui.KonzernComboBox, &QComboBox::currentIndexChanged, this, [this] { BetreiberFuellen(); });
}

TOffenePostenFilterDialog::~TOffenePostenFilterDialog() = default;

void TOffenePostenFilterDialog::BetreiberFuellen()
{
  // With a chain chosen, only its operators are listed; with none, all of them. Chain 12 appends
  // WHERE KonzernID = 12 and then the sorting.
  const int konzern = BuHGewaehlt(fUi->KonzernComboBox);
  QString sql = kOPFilterBetreiberSQL;
  if (konzern > 0)
    sql +=
        QStringLiteral(" WHERE KonzernID = ") + QString::number(konzern) + QStringLiteral(" ORDER BY Bezeichnung,ID");
  else
    sql += QStringLiteral(" ORDER BY Bezeichnung");
  RunStep([&] { BuHListeNeuFuellen(fUi->BetreiberComboBox, sql); });
}

void TOffenePostenFilterDialog::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunStep([&] {
    fUi->VerleihFilmFrame->Initialize(true);
    VorlagenListeFuellen(fUi->FormularComboBox, kOffenePostenOrdner);
    fUi->VerleihFilmFrame->SetFocus();
  });
}

TOffenePostenAuswahl TOffenePostenFilterDialog::Auswahl() const
{
  Ui::OffenePostenFilterDialog& ui = *fUi;
  TOffenePostenAuswahl a;
  // A negative index becomes 0, which means "Offene Posten" here and "Alle" for the period.
  a.Auswahl = std::max(0, ui.AuswahlRadioGroup->ItemIndex());
  a.Zeitraum = std::max(0, ui.ZeitraumRadioGroup->ItemIndex());
  a.KonzernID = BuHGewaehlt(ui.KonzernComboBox);
  a.BetreiberID = BuHGewaehlt(ui.BetreiberComboBox);
  a.FirmaID = ui.VerleihFilmFrame->FirmaID();
  a.VerleihID = ui.VerleihFilmFrame->VerleihID();
  a.FilmID = ui.VerleihFilmFrame->FilmID();
  a.BezirkID = BuHGewaehlt(ui.BezirkComboBox);
  a.BearbeiterID = BuHGewaehlt(ui.BearbeiterComboBox);
  a.OhneZweifelhafte = ui.ZweifelhaftCheckBox->isChecked();
  a.OhneMahnsperre = ui.MahnsperreCheckBox->isChecked();
  a.OhneZahlungseingang = ui.ZahlungseingangsmodulCheckBox->isChecked();
  a.NurEinzugsermaechtigung = ui.EinzugsermaechtigungCheckBox->isChecked();
  // For everyone else the list stays empty, and OffenePostenWhere then leaves its condition out.
  if (noxGlobals->UserIsRestricted())
    a.ErlaubteVerleihe = noxGlobals->GetPermittedVerleihIDs();
  return a;
}

bool TOffenePostenFilterDialog::ReportButtonClick()
{
  const TOffenePostenAuswahl a = Auswahl();
  // The text in the box counts only with an id above 0; otherwise the subtitle holds the period
  // alone.
  const QString verleih = a.VerleihID > 0 ? fUi->VerleihFilmFrame->VerleihIDComboBox()->currentText() : QString();
  const int vorlage = fUi->FormularComboBox->currentIndex() < 0 ? 0 : fUi->FormularComboBox->currentData().toInt();
  // Stays false unless ListeDrucken runs to its end and reports success.
  bool gedruckt = false;
  RunStep([&] {
    gedruckt = ListeDrucken(vorlage, OffenePostenTitel(a.Auswahl), OffenePostenUntertitel(a.Zeitraum, verleih),
                            OffenePostenWhere(a));
  });
  return gedruckt;
}
