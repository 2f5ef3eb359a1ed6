#include "engagements/ReklamelisteFilterDialogUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"

#include "ui_ReklamelisteFilterDialog.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

namespace {

QString Grund(const std::exception& error)
{
  const auto* nox = dynamic_cast<const ENoxError*>(&error);
  return nox ? nox->Message() : QString::fromLocal8Bit(error.what());
}

} // namespace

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
  if (sql.isEmpty())
    sql = QStringLiteral("SELECT VerleihID AS ID, VKurzname AS Bezeichnung FROM Verleih ORDER BY VKurzname");
  verleih->SetListSQL(sql);
  try {
    verleih->FillList();
  } catch (const std::exception& error) {
    noxFormServices().ShowDatabaseError(QString(), error);
  }
  verleih->SelectItem(0);
  connect(fUi->ReportButton, &QPushButton::clicked, this, [this] { ReportButtonClick(); });
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, [this] { done(2); });
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->hide();
}

TReklamelisteFilterDialog::~TReklamelisteFilterDialog() = default;

QString TReklamelisteFilterDialog::SQLWhere() const
{
  QString where = QStringLiteral(" WHERE 1=1 AND TBStatus > 0 ");
  if (fUi->VerleihComboBox->currentIndex() > 0)
    where += QStringLiteral(" AND VerleihID = ") + QString::number(fUi->VerleihComboBox->ItemKey());
  if (fUi->ErgaenzungslisteCheckBox->isChecked())
    where += QStringLiteral(" AND  ReklameGemeldet = 0 ");
  return where;
}

bool TReklamelisteFilterDialog::ReportButtonClick()
{
  if (!noxReportServices().ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return false;
  }
  QString untertitel = noxGlobals ? noxGlobals->Verleihkurzname() : QString();
  if (fUi->VerleihComboBox->currentIndex() > 0)
    untertitel = fUi->VerleihComboBox->currentText();
  try {
    ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_Reklameliste"));
    ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_Reklameliste AS SELECT * FROM qryReklameliste ") + SQLWhere());
    const int vorlage = ExecSQL(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800026 "
                                               "AND RADOQueryName LIKE 'Reklameliste' ORDER BY RADOQueryID LIMIT 1"));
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
    try {
      noxReportServices().ExecRADO(auftrag);
    } catch (const EReportRunEnded&) {
      return false; // the user has seen why already; nothing is marked
    } catch (const std::exception& error) {
      // nothing is marked for a list that was not made
      noxFormServices().ShowMessage(QStringLiteral("Die Reklameliste wurde nicht erstellt: ") + Grund(error));
      return false;
    }
    if (fUi->MeldenCheckBox->isChecked())
      ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET ReklameGemeldet = 1 WHERE EinsatzID IN "
                                    "(SELECT EinsatzID FROM tmp_Reklameliste)"));
  } catch (const std::exception& error) {
    noxFormServices().ShowDatabaseError(QString(), error);
    return false;
  }
  return true;
}

void TReklamelisteFilterDialog::keyPressEvent(QKeyEvent* event)
{
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter) {
    TnoxBasisForm::keyPressEvent(event);
    return;
  }
  if (focusWidget() == fUi->ReportButton || (noxGlobals && noxGlobals->EnterMenuChecked))
    ReportButtonClick();
  else
    focusNextChild();
}
