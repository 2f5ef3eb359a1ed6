/*
 * Turns the choices of a dialog into a PDF of licence and agency amounts. Auswahl() takes one
 * snapshot of the controls, and the free functions derive period, title, subtitle and SQL
 * condition from that snapshot and no widget. A print first has the session tables built through
 * the script service if fDirty is set, then hands template, texts and condition to the report
 * service. Showing the dialog or changing company, distributor, country, month or year sets
 * fDirty. Only a successful build clears it, so a failed build is repeated at the next click.
 */
#include "settlement/LizenzAgenturDruckenFormUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/script/noxScriptServices.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/VerleihFilmFrame.h"
#include "settlement/FFADruckenUnit.h"

#include "ui_LizenzAgenturDruckenForm.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace {

// The customer without a name in the shared list whose template 64 joins the sums table.
constexpr int kKundeVorlage64 = 23;

const QString kNichtVerfuegbar = QStringLiteral("Die Lizenz- und Agenturabrechnung ist noch nicht verfügbar.");

const QString kAgenturVerleihlandSQL = QStringLiteral(
    "SELECT VerleihlandID AS ID, Verleihland AS Bezeichnung FROM VirtualVerleihland WHERE AnzahlOrte > 0 "
    "ORDER BY Verleihland COLLATE noxCOLLATION ");

// The customer templates that read tmp_LizSumme beside other tables, where a bare column name of the
// condition would be ambiguous.
bool VorlageMitSummenTabelle(int kunde, int vorlage)
{
  // Customer and template count only as a pair: template 64 gets qualified names for
  // kKundeVorlage64 but plain ones for every other customer.
  switch (kunde) {
  case kKundeDonaufilm: return vorlage == 102;
  case kKundeVorlage64: return vorlage == 64;
  case kKundeMainfilm: return vorlage == 92 || vorlage == 108 || vorlage == 133;
  default: return false;
  }
}

// The key behind the shown entry, -1 for the no-selection entry or an empty list.
int LandID(TnoxComboBox* box)
{
  // The index has to be tested first: without an entry currentData() is invalid and toInt() would
  // give 0, which LizAgenturUntertitel takes for a chosen country because it tests for >= 0.
  return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

} // namespace

TLizAgenturZeitraum LizAgenturZeitraum(int jahr, int zeitraum)
{
  const TFFAPeriode periode = FFAPeriode(jahr, zeitraum);
  TLizAgenturZeitraum z;
  // a year is no month for the builder, however the closing check sees it
  z.Monat = periode.Modus == 1 ? periode.Monat : 0;
  // Quarter and half-year are passed on as FFAPeriode gives them; only the month depends on Modus.
  z.Quartal = periode.Quartal;
  z.Halbjahr = periode.Halbjahr;
  z.Text = periode.Text;
  return z;
}

QString LizAgenturTitel(const TLizAgenturAuswahl& auswahl)
{
  // Tested before the company, so this customer keeps the fixed title even when a company is
  // chosen.
  if (auswahl.Kundennummer == kKundeDonaufilm)
    return QStringLiteral("Lizenzabrechnung Dorvasse");
  // The company is named only where there is a choice: with a single company the title stays
  // plain.
  if (auswahl.FirmaID > 0 && auswahl.FirmaCount > 1)
    return QStringLiteral("Lizenzabrechnung ") + auswahl.Firma;
  return QStringLiteral("Lizenzabrechnung");
}

QString LizAgenturUntertitel(const TLizAgenturAuswahl& auswahl)
{
  QString untertitel = LizAgenturZeitraum(auswahl.Jahr, auswahl.Zeitraum).Text;
  // this customer settles a month's licences in the month after: the report names the month paid
  if (auswahl.Kundennummer == kKundeDonaufilm && auswahl.Zeitraum >= 1 && auswahl.Zeitraum <= 12) {
    // One day before the first of the month is always in the previous month, across the turn of
    // the year too: period 1 of 2022 gives 31.12.2021 and so names December 2021. Quarters,
    // half-years and years have keys above 12 and keep their own text.
    const QDate vormonat = QDate(auswahl.Jahr, auswahl.Zeitraum, 1).addDays(-1);
    untertitel = QLocale(QLocale::German, QLocale::Germany).toString(vormonat, QStringLiteral("MMM yyyy"));
  }
  // The country appears in the subtitle only. It is no part of the condition, because the tables
  // are already built for it.
  if (auswahl.VerleihlandID >= 0)
    untertitel += QStringLiteral(" / ") + auswahl.Verleihland;
  return untertitel;
}

QString LizAgenturWhere(const TLizAgenturAuswahl& auswahl)
{
  // The condition that is true for every row lets each following part start with AND, whichever of
  // them are present.
  QString where = QStringLiteral(" WHERE 1=1 ");
  if (auswahl.FirmaID > 0)
    where += QStringLiteral(" AND FirmaID = ") + QString::number(auswahl.FirmaID);
  if (auswahl.VerleihID > 0)
    where += QStringLiteral(" AND VerleihID = ") + QString::number(auswahl.VerleihID);
  // no film chosen is film 0
  if (auswahl.FilmID > 0)
    where += QStringLiteral(" AND FilmID = ") + QString::number(auswahl.FilmID);
  // The ids go into IN(...) as they stand, so the string has to be a comma-separated list. This
  // limit is added to a chosen distributor and does not replace it.
  if (!auswahl.ErlaubteVerleihe.isEmpty())
    where += QStringLiteral(" AND VerleihID IN(") + auswahl.ErlaubteVerleihe + QLatin1Char(')');
  // Has to stay the last step, because it qualifies the names in the finished text: " AND FilmID =
  // 7" becomes " AND tmp_LizSumme.FilmID = 7". None of the three names occurs in another or in the
  // prefix, so no name is qualified twice. A new column in the condition must be added to this
  // list as well.
  if (VorlageMitSummenTabelle(auswahl.Kundennummer, auswahl.VorlageID))
    for (const QString& spalte : {QStringLiteral("FirmaID"), QStringLiteral("VerleihID"), QStringLiteral("FilmID")})
      where.replace(spalte, QStringLiteral("tmp_LizSumme.") + spalte);
  return where;
}

// ---- the dialog -----------------------------------------------------------------------------------

TLizDorvasseForm::TLizDorvasseForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::LizenzAgenturDruckenForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("LizDorvasseForm"));
  HandbuchHilfeknopf(this);
  TnoxComboBox* land = fUi->VerleihlandComboBox;
  land->SetMandatory(false);
  land->SetShowNew(false);
  land->SetShowNoSelection(true);
  // The same -1 that LandID returns for an empty list, so "no country" has one value for builder
  // and subtitle.
  land->SetNoSelectionID(-1);
  ZeitraumListenFuellen(fUi->MonatComboBox, fUi->JahrComboBox);
  // the captions of the frame and of the fields below it form one column
  const QList<QLabel*> beschriftungen = findChildren<QLabel*>();
  // Two passes are needed: the widest caption is known only after all have been measured, and then
  // each gets that width as its minimum.
  int breite = 0;
  for (const QLabel* beschriftung : beschriftungen)
    breite = std::max(breite, beschriftung->sizeHint().width());
  for (QLabel* beschriftung : beschriftungen)
    beschriftung->setMinimumWidth(breite);
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  // the tables hold a company, distributor, country and period; the film only narrows the print
  const auto veraltet = [this] { fDirty = true; };
  const TVerleihFilmFrame* frame = fUi->VerleihFilmFrame;
  // The casts give the braced list one element type; with the differing box types the loop could
  // not deduce it.
  for (QComboBox* liste :
       {static_cast<QComboBox*>(frame->FirmaIDComboBox()), static_cast<QComboBox*>(frame->VerleihIDComboBox()),
        static_cast<QComboBox*>(land), fUi->MonatComboBox, fUi->JahrComboBox})
    connect(liste, &QComboBox::currentIndexChanged, this, veraltet);
}

TLizDorvasseForm::~TLizDorvasseForm() = default;

void TLizDorvasseForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunStep([&] {
    fUi->VerleihFilmFrame->Initialize(true);
    TnoxComboBox* land = fUi->VerleihlandComboBox;
    // Table and query have to be set before FillList, and the list has to be filled before an
    // entry can be selected.
    land->SetVirtualTable(noxGlobals->VTVerleihland);
    land->SetListSQL(kAgenturVerleihlandSQL);
    land->FillList();
    land->SelectItem(0);
    VorlagenListeFuellen(fUi->FormularComboBox, kLizAgenturOrdner);
    fUi->VerleihFilmFrame->SetFocus();
  });
  // Stands after the step and does not depend on its result, so the first print after each show
  // builds the tables anew.
  fDirty = true;
}

TLizAgenturAuswahl TLizDorvasseForm::Auswahl() const
{
  const TVerleihFilmFrame* frame = fUi->VerleihFilmFrame;
  TLizAgenturAuswahl a;
  a.Kundennummer = noxGlobals->noxKundennummer();
  a.FirmaCount = noxGlobals->FirmaCount;
  a.FirmaID = frame->FirmaID();
  a.Firma = frame->Firma();
  a.VerleihID = frame->VerleihID();
  a.FilmID = frame->FilmID();
  a.VerleihlandID = LandID(fUi->VerleihlandComboBox);
  a.Verleihland = fUi->VerleihlandComboBox->currentText();
  a.Jahr = fUi->JahrComboBox->currentData().toInt();
  a.Zeitraum = fUi->MonatComboBox->currentData().toInt();
  if (noxGlobals->UserIsRestricted())
    a.ErlaubteVerleihe = noxGlobals->GetPermittedVerleihIDs();
  // Without an entry the template is -1; reading the missing data would give 0 instead.
  a.VorlageID = fUi->FormularComboBox->currentIndex() < 0 ? -1 : fUi->FormularComboBox->currentData().toInt();
  return a;
}

bool TLizDorvasseForm::OKButtonClick()
{
  fUi->OKButton->setEnabled(false);
  // The guard enables the button again on every way out, including an early return or an exception
  // in Drucken().
  const auto wieder = qScopeGuard([this] { fUi->OKButton->setEnabled(true); });
  return Drucken();
}

bool TLizDorvasseForm::TabellenAufbauen(const TLizAgenturAuswahl& auswahl)
{
  const auto& aufbauen = noxScriptServices().LizTempTable;
  // The builder is a function set from outside and may be empty; calling an empty std::function
  // would throw.
  if (!aufbauen) {
    noxFormServices().ShowMessage(kNichtVerfuegbar);
    return false;
  }
  const TLizAgenturZeitraum z = LizAgenturZeitraum(auswahl.Jahr, auswahl.Zeitraum);
  // The film is not passed to the builder. That is why a change of film need not set fDirty: it
  // acts only through LizAgenturWhere.
  if (!RunStep([&] {
        aufbauen(auswahl.FirmaID, auswahl.VerleihID, auswahl.VerleihlandID, auswahl.Jahr, z.Monat, z.Quartal,
                 z.Halbjahr);
      }))
    return false;
  // Reached only after a build without error; a failure returns above and leaves the flag set.
  fDirty = false;
  return true;
}

bool TLizDorvasseForm::Drucken()
{
  // Tested before the tables are built, so that no build is done for a print that cannot follow.
  if (!noxReportServices().ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return false;
  }
  // Build and print use the same snapshot, so title, condition and table contents belong together.
  const TLizAgenturAuswahl auswahl = Auswahl();
  if (fDirty && !TabellenAufbauen(auswahl))
    return false;
  return RunStep([&] {
    const QFileInfo temp(NewTempFileName());
    TRADOAuftrag auftrag;
    auftrag.RADOQueryID = auswahl.VorlageID;
    auftrag.Title = LizAgenturTitel(auswahl);
    auftrag.Subtitle = LizAgenturUntertitel(auswahl);
    auftrag.SQLWhere = LizAgenturWhere(auswahl);
    // Only the last suffix of the temporary name is exchanged: a name such as x1.tmp becomes
    // x1.pdf in the same folder.
    auftrag.Filepath = temp.dir().filePath(temp.completeBaseName() + QStringLiteral(".pdf"));
    auftrag.ReportForm = noxReportForm::None;
    auftrag.DownloadTemplateFiles = true;
    auftrag.Open = true;
    noxReportServices().ExecRADO(auftrag);
  });
}

void ShowLizDorvasseForm(QWidget* parent)
{
  TLizDorvasseForm dialog(parent);
  dialog.exec();
}
