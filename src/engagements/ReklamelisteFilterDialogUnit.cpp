/*
 * Collects the choices for a report on advertising material and runs it. ReportButtonClick copies
 * the rows that SQLWhere selects into tmp_Reklameliste, looks up the template and hands a job to
 * the report service. Marking the engagements comes last and reads the same temporary table, so it
 * covers exactly the listed rows. A step that fails ends the run with false, and the later steps
 * do not happen.
 */
#include "engagements/ReklamelisteFilterDialogUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEnterKey.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"

#include "ui_ReklamelisteFilterDialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

TReklamelisteFilterDialog::TReklamelisteFilterDialog(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::ReklamelisteFilterDialog>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("ReklamelisteFilterDialog"));
  TnoxComboBox* verleih = fUi->VerleihComboBox;
  verleih->SetShowNoSelection(true);
  verleih->SetNoSelectionDisplayString(QStringLiteral("<keine Auswahl>"));
  verleih->SetMandatory(false);
  QString sql = noxGlobals ? noxGlobals->VerleihListSQL() : QString();
  // Without globals, or when they supply no list, the full distributor table is offered. The
  // aliases ID and Bezeichnung are the form in which the lists name key and text.
  if (sql.isEmpty())
    sql = QStringLiteral("SELECT VerleihID AS ID, VKurzname AS Bezeichnung FROM Verleih ORDER BY VKurzname");
  verleih->SetListSQL(sql);
  RunStep([&] { verleih->FillList(); });
  verleih->SelectItem(0);
  connect(fUi->ReportButton, &QPushButton::clicked, this, [this] { ReportButtonClick(); });
  TnoxEnterKey::Install(*this, *fUi->ReportButton, [this] { ReportButtonClick(); });
  // Code 2 differs from QDialog's Accepted (1) and Rejected (0), so a caller can tell this button
  // from both.
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, [this] { done(2); });
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->hide();
}

TReklamelisteFilterDialog::~TReklamelisteFilterDialog() = default;

QString TReklamelisteFilterDialog::SQLWhere() const
{
  // The fixed condition comes first, so that further ones can simply be appended with AND.
  // Distributor 4 with the supplementary box ticked adds VerleihID = 4 and ReklameGemeldet = 0.
  QString where = QStringLiteral(" WHERE 1=1 AND TBStatus > 0 ");
  // Index 0 is the entry "<keine Auswahl>" and -1 means nothing is selected; neither narrows the
  // list.
  if (fUi->VerleihComboBox->currentIndex() > 0)
    where += QStringLiteral(" AND VerleihID = ") + QString::number(fUi->VerleihComboBox->ItemKey());
  if (fUi->ErgaenzungslisteCheckBox->isChecked())
    where += QStringLiteral(" AND  ReklameGemeldet = 0 ");
  return where;
}

bool TReklamelisteFilterDialog::ReportButtonClick()
{
  // ExecRADO is a callable that may be unset. It is tested before the temporary table is built.
  if (!noxReportServices().ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return false;
  }
  QString untertitel = noxGlobals ? noxGlobals->Verleihkurzname() : QString();
  if (fUi->VerleihComboBox->currentIndex() > 0)
    untertitel = fUi->VerleihComboBox->currentText();
  int vorlage = 0;
  const bool gelistet = RunStep([&] {
    // The table outlives a run within the session, so a second run from the open dialog would fail
    // at CREATE without this DROP.
    ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_Reklameliste"));
    ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_Reklameliste AS SELECT * FROM qryReklameliste ") + SQLWhere());
    vorlage = ExecSQL(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ? "
                                     "AND RADOQueryName LIKE 'Reklameliste' ORDER BY RADOQueryID LIMIT 1"),
                      {noxCode(noxRADOOrdner::Listen)});
  });
  if (!gelistet)
    return false;
  // vorlage starts at 0 and the LIKE pattern has no wildcards, so only a template with that very
  // name in the folder gives a positive key. Of several, the lowest key wins.
  if (vorlage <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("Vorlage nicht gefunden"));
    return false;
  }
  TRADOAuftrag auftrag;
  auftrag.RADOQueryID = vorlage;
  auftrag.Title = QStringLiteral("Reklameliste");
  auftrag.Subtitle = untertitel;
  auftrag.ReportForm = noxReportForm::None;
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  // nothing is marked for a list that was not made
  if (!RunStep([&] { noxReportServices().ExecRADO(auftrag); },
               QStringLiteral("Die Reklameliste wurde nicht erstellt: ")))
    return false;
  if (!fUi->MeldenCheckBox->isChecked())
    return true;
  // The keys come from tmp_Reklameliste and not from a fresh query: an engagement added since the
  // list was built must not be marked as reported.
  return RunStep([] {
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET ReklameGemeldet = 1 WHERE EinsatzID IN "
                                  "(SELECT EinsatzID FROM tmp_Reklameliste)"));
  });
}
