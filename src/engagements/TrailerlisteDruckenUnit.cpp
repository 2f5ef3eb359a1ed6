/*
 * Prints the trailer list for a chosen distributor and depot. The matching rows of qryTrailerliste
 * are copied into a session table, a stored template is looked up by name, and both go to the
 * report engine. The condition is read from the controls at the moment of the run. The table has
 * to outlive the report, because the optional stamping afterwards takes the trailer numbers from
 * it and not from the view. Report stops at the first step that fails, so nothing is stamped
 * unless the engine returned without an error.
 */
#include "engagements/TrailerlisteDruckenUnit.h"

#include "framework/controls/TnoxEnterKey.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"

#include "ui_TrailerlisteFilterDialog.h"

#include <QtSql/QSqlQuery>

namespace {

constexpr int kListenOrdner = noxCode(noxRADOOrdner::Listen);
const QString kTrailerKeineAuswahl = QStringLiteral("<keine Auswahl>");

void Vorbereiten(TnoxComboBox* combo, const QString& sql)
{
  combo->SetShowNoSelection(true);
  combo->SetMandatory(false);
  combo->SetNoSelectionDisplayString(kTrailerKeineAuswahl);
  combo->SetIDName(QStringLiteral("ID"));
  combo->SetDescriptionName(QStringLiteral("Bezeichnung"));
  combo->SetListSQL(sql);
  combo->FillList();
  combo->SelectItem(0);
}

} // namespace

TTrailerlisteFilterDialog::TTrailerlisteFilterDialog(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::TrailerlisteFilterDialog>())
{
  fUi->setupUi(this);
  connect(fUi->ReportButton, &QPushButton::clicked, this, [this] { Report(); });
  TnoxEnterKey::Install(*this, *fUi->ReportButton, [this] { Report(); });
  // 2 is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a caller of exec() can tell
  // this button from Escape, which gives 0.
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, [this] { done(2); });
}

TTrailerlisteFilterDialog::~TTrailerlisteFilterDialog() = default;

void TTrailerlisteFilterDialog::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunOnFirstShow(fGefuellt, [this] { ListenFuellen(); });
}

void TTrailerlisteFilterDialog::ListenFuellen()
{
  // called directly (before showing), the first show does not run it again
  fGefuellt = true;
  Vorbereiten(fUi->VerleihComboBox, noxGlobals->VerleihListSQL());
  // The aliases must stay ID and Bezeichnung, the column names Vorbereiten sets on the combo.
  Vorbereiten(fUi->FilmlagerComboBox,
              QStringLiteral("SELECT FilmlagerID ID, Filmlager Bezeichnung FROM Filmlager ORDER BY Filmlager"));
}

QString TTrailerlisteFilterDialog::SQLWhere() const
{
  // The fixed part already holds a condition, so each choice below can simply add its own AND.
  // Distributor 7 alone gives "... AND TBStatus > 0  AND VerleihID = 7"; a key of 0 or less adds
  // nothing.
  QString where = QStringLiteral(" WHERE 1=1 AND TBStatus > 0 ");
  if (const int verleih = fUi->VerleihComboBox->ItemKey(); verleih > 0)
    where += QStringLiteral(" AND VerleihID = ") + QString::number(verleih);
  if (const int lager = fUi->FilmlagerComboBox->ItemKey(); lager > 0)
    where += QStringLiteral(" AND FilmlagerID = ") + QString::number(lager);
  // Any difference counts: 3 reported against 5 now is listed, 5 against 5 is not.
  if (fUi->ErgaenzungslisteCheckBox->isChecked())
    where += QStringLiteral(" AND  AnzahlTrailerGemeldet <> AnzahlTrailer");
  return where;
}

QString TTrailerlisteFilterDialog::Untertitel() const
{
  if (fUi->VerleihComboBox->ItemKey() > 0)
    return fUi->VerleihComboBox->currentText();
  return noxGlobals->Verleihkurzname();
}

void TTrailerlisteFilterDialog::TabelleErzeugen()
{
  // The table lives as long as the session, so without the drop a second report would fail at the
  // CREATE.
  ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_Trailerliste"));
  ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_Trailerliste AS SELECT * FROM qryTrailerliste ") + SQLWhere());
}

bool TTrailerlisteFilterDialog::Report()
{
  int vorlage = 0;
  const bool gelistet = RunStep([&] {
    TabelleErzeugen();
    vorlage = ExecSQL(QStringLiteral("SELECT RADOQueryID Result FROM RADOQuery WHERE RADOFolderID = ? "
                                     "AND RADOQueryName LIKE 'Trailerliste'"),
                      {kListenOrdner});
  });
  if (!gelistet)
    return false;
  // The lookup can succeed without finding a template, so this is tested apart from the failure of
  // the step.
  if (vorlage <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("Vorlage nicht gefunden"));
    return false;
  }
  if (!noxReportServices().ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return false;
  }
  TRADOAuftrag auftrag;
  auftrag.RADOQueryID = vorlage;
  auftrag.Title = QStringLiteral("Trailerliste");
  auftrag.Subtitle = Untertitel();
  auftrag.ReportForm = noxReportForm::None;
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  // nothing is stamped for a list that was not made
  if (!RunStep([&] { noxReportServices().ExecRADO(auftrag); }))
    return false;
  if (!fUi->MeldenCheckBox->isChecked())
    return true;
  // A step of its own: if the update fails, Report returns false although the list has already
  // been made.
  return RunStep([] {
    // Stamped with the number the list showed: trailers added since then stay on the next
    // supplementary list.
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz e SET AnzahlTrailerGemeldet = t.AnzahlTrailer "
                                  "FROM tmp_Trailerliste t WHERE t.EinsatzID = e.EinsatzID"));
  });
}
