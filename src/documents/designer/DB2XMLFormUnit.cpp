/*
 * Exports every definition of one fixed folder as an XML file into a folder the user picks. The
 * click handler runs in one pass: choose the folder, confirm, read the definition list, then give
 * each id and name to ExportDefinition. That method loads the query, replaces its output settings
 * and runs it. A failure comes back as text in `error` and is written to the log memo, so the loop
 * goes on with the next definition.
 */
#include "documents/designer/DB2XMLFormUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/DatabaseErrorUnit.h"

#include "ui_DB2XMLForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kDatenbankexportOrdner = noxCode(noxRADOOrdner::Datenbankexport);

QString Tr(const char* text)
{
  return QString::fromUtf8(text);
}

} // namespace

QString DB2XMLChooseFile(QWidget* parent, const QString& folder)
{
  QFileDialog dialog(parent, Tr("Exportordner wählen"), FileDialogFolder(folder));
  dialog.setObjectName(QStringLiteral("DB2XMLSaveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A save dialog is accepted only with a file name, so a placeholder stands ready. The caller
  // keeps just the path in front of it.
  dialog.selectFile(Tr("Ordner wählen (Dateiname wird ignoriert)"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().first();
}

TDB2XMLForm::TDB2XMLForm(QWidget* parent) : TnoxBasisForm(parent), fUi(std::make_unique<Ui::DB2XMLForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("DB2XMLForm"));
  ChooseFile = DB2XMLChooseFile;
  connect(fUi->ExportButton, &QPushButton::clicked, this, [this] { ExportButtonClick(); });
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, [this] { reject(); });
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->hide();
}

TDB2XMLForm::~TDB2XMLForm() = default;

void TDB2XMLForm::AddLog(const QString& line)
{
  // The export loop blocks the event loop, so the memo would not repaint before the end. User
  // input stays excluded, which keeps a second click on Export from starting a run inside the
  // first.
  fUi->LogMemo->appendPlainText(line);
  // the log is the export's progress
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TDB2XMLForm::ExportButtonClick()
{
  // An empty ChooseFile function counts as a cancelled dialog.
  const QString chosen = ChooseFile ? ChooseFile(this, ReadPathSetting(QStringLiteral("DB2XML"))) : QString();
  if (chosen.isEmpty())
    return;
  // Drops the file name: "/data/out/x.xml" becomes "/data/out/". The closing slash lets the log
  // put file names directly behind it.
  const QString folder = QFileInfo(chosen).absolutePath() + QLatin1Char('/');
  fUi->LogMemo->clear();
  AddLog(Tr("Ordner ") + QDir::toNativeSeparators(folder) + Tr(" als Exportordner festgelegt."));
  if (!noxFormServices().AskYesNo(Tr("Alle vorhanden Dateien im Exportordner werden überschrieben! Weitermachen?"),
                                  Tr("Achtung")))
    return;
  // Stored only after the question was confirmed; a declined export keeps the folder remembered
  // before.
  WritePathSetting(QStringLiteral("DB2XML"), folder);

  QList<QPair<int, QString>> definitions;
  // The list is read to its end before the first export starts, so this query is closed while the
  // engine runs its own statements.
  if (!RunStep([&] {
        QSqlQuery query = noxGlobals->Run(
            QStringLiteral(
                " SELECT RADOQueryID, RADOQueryName FROM RADOQuery WHERE RADOFolderID = ? ORDER BY RADOQueryID"),
            {kDatenbankexportOrdner});
        while (query.next())
          definitions.append({query.value(0).toInt(), query.value(1).toString()});
      }))
    return;
  if (definitions.isEmpty()) {
    noxFormServices().ShowMessage(Tr("Vorlagen für den Datenbankexport nicht gefunden"));
    fUi->ExportButton->setEnabled(false);
    return;
  }
  {
    TnoxWaitCursor wait;
    for (const auto& [id, name] : definitions) {
      // Only the log uses this path. ExportDefinition builds the real one from the same
      // CleanNameValue, so a change to one needs the same change in the other.
      const QString file = QDir::toNativeSeparators(folder) + TGRIMData::CleanNameValue(name) + QStringLiteral(".xml");
      QString error;
      if (ExportDefinition(id, name, folder, error)) {
        AddLog(Tr("Tabelle ") + file + Tr(" exportiert"));
      } else {
        AddLog(Tr("Tabelle ") + name + Tr(" wurde nicht exportiert, weil folgender Fehler auftrat:"));
        AddLog(file + QStringLiteral(": ") + error);
      }
    }
  }
  fUi->ExportButton->setEnabled(false);
  AddLog(Tr("Vorgang abgeschlossen"));
}

bool TDB2XMLForm::ExportDefinition(int id, const QString& name, const QString& folder, QString& error)
{
  try {
    // Declared before the query, so the guard is released after the query is destroyed.
    TGRIMRunGuard run;
    TGRIMQuery query;
    query.LoadFromDB(id);
    // the chosen folder is the target, whatever the definition names
    query.SetTargetPath(QString());
    // These settings must follow LoadFromDB, because they replace what the stored definition
    // brought along.
    query.Path = QDir(folder).filePath(TGRIMData::CleanNameValue(name) + QStringLiteral(".xml"));
    query.UseXML = true;
    query.UseXMLTemplate = false;
    query.Rows = QStringLiteral("ROWS");
    query.Row = QStringLiteral("ROW");
    query.GenerateXSD = fUi->XSDCheckBox->isChecked();
    query.UseFilter = false;
    query.UseReport = false;
    query.UseXLSX = false;
    query.UseFTP = false;
    query.UseFileDialog = false;
    query.WarnOverwrite = false;
    query.UsePreview = false;
    if (query.DoExport(false, true))
      return true;
    error = query.ErrorMessage;
  } catch (const std::exception& failure) {
    error = DatabaseErrorText(failure);
  }
  // A failure without a message still gives the log a reason.
  if (error.isEmpty())
    error = Tr("Unbekannter Fehler");
  return false;
}
