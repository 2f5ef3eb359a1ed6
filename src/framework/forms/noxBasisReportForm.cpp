/*
 * Lets the user tick report templates and prints them as one document. Showing the window fills
 * the list from the database and then runs the script's onShow. Both print buttons lead to Print
 * with their own condition; it calls Produce for each ticked template and gives the resulting
 * paths to HandleOutputs, which joins the PDF files and shows the result. The report engine and
 * the PDF functions are reached through noxReportServices, whose entries may be empty and are
 * tested before use.
 */
#include "framework/forms/noxBasisReportForm.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// A sibling of `path` with another extension, when that file exists.
QString ExistingSibling(const QString& path, const char* extension)
{
  const QFileInfo info(path);
  // Only the last extension is replaced: "a.b.pdf" is looked up as "a.b.xlsx".
  const QString sibling = info.dir().filePath(info.completeBaseName() + QLatin1String(extension));
  return QFileInfo::exists(sibling) ? sibling : QString();
}

void OpenOutput(const QString& path)
{
  // An installed opener takes precedence; only the desktop route reports a missing program here.
  if (noxReportServices().OpenFile)
    noxReportServices().OpenFile(path);
  else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    noxFormServices().ShowMessage(NoProgramForFileText(path));
}

} // namespace

TnoxBasisReportForm::TnoxBasisReportForm(QWidget* parent) : TnoxBasisForm(parent)
{
  setWindowTitle(QStringLiteral("Report"));
  VorlageLabel = new QLabel(QStringLiteral("Vorlage:"), this);
  VorlageLabel->setObjectName(QStringLiteral("Label1"));
  VorlageListBox = new QListWidget(this);
  VorlageListBox->setObjectName(QStringLiteral("VorlageListBox"));
  // Items are placed by name as they are added, so a row number says nothing about the template;
  // its ID travels in the item's user data.
  VorlageListBox->setSortingEnabled(true);
  BeschreibungLabel = new QLabel(QStringLiteral("Beschreibung:"), this);
  BeschreibungLabel->setObjectName(QStringLiteral("Label3"));
  BeschreibungEdit = new TnoxEdit(this);
  BeschreibungEdit->setObjectName(QStringLiteral("BeschreibungEdit"));
  BeschreibungEdit->SetScriptName(QStringLiteral("BeschreibungEdit"));
  BeschreibungEdit->SetScriptDescription(QStringLiteral("wird in den meisten Reports als Überschrift angezeigt"));
  BeschreibungEdit->SetScriptable(true);

  DruckenAction = new TnoxAction(QStringLiteral("Drucken"), this);
  DruckenAction->setObjectName(QStringLiteral("DruckenAction"));
  DruckenAction->SetScriptName(QStringLiteral("DruckenAction"));
  DruckenAction->SetScriptDescription(QStringLiteral("Startet den Druck"));
  DruckenAction->SetScriptable(true);
  connect(DruckenAction, &QAction::triggered, this, [this] { DruckenActionExecute(); });
  OKButton = new QPushButton(DruckenAction->text(), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, DruckenAction, &QAction::trigger);
  AktuellButton = new QPushButton(QStringLiteral("Aktuellen drucken"), this);
  AktuellButton->setObjectName(QStringLiteral("AktuellButton"));
  // Auto-default is off here and on the close button, so that Enter stays with OKButton when one
  // of them has the focus.
  AktuellButton->setAutoDefault(false);
  connect(AktuellButton, &QPushButton::clicked, this, [this] { AktuellButtonClick(); });
  CancelButton = new QPushButton(QStringLiteral("&Schließen"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setAutoDefault(false);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects the dialog as well

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(VorlageLabel);
  layout->addWidget(VorlageListBox, 1);
  layout->addWidget(BeschreibungLabel);
  layout->addWidget(BeschreibungEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ScriptButton());
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(AktuellButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  // The GetUserVar of TnoxBasisForm does not know this name and would fail the run, so reading it
  // needs an override that answers it.
  AddUserProperty(QStringLiteral("reportfile"));
}

QList<TRADOVorlage> RADOVorlagen(int radoFolderID)
{
  QList<TRADOVorlage> vorlagen;
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT RADOQueryID, RADOQueryName FROM RADOQuery WHERE RADOFolderID = ? ORDER BY RADOQueryName"),
      {radoFolderID});
  while (query.next())
    vorlagen.append({query.value(0).toInt(), query.value(1).toString()});
  return vorlagen;
}

void VorlagenListeFuellen(QComboBox* box, int radoFolderID)
{
  box->clear();
  for (const TRADOVorlage& vorlage : RADOVorlagen(radoFolderID))
    box->addItem(vorlage.Name, vorlage.ID);
  // Selects the first template, or nothing when the folder is empty; each entry carries its ID as
  // item data.
  box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

TnoxBasisReportForm::~TnoxBasisReportForm() = default;

void TnoxBasisReportForm::FillVorlagen()
{
  // The list is rebuilt from scratch, so ticks from an earlier showing are lost.
  VorlageListBox->clear();
  for (const TRADOVorlage& vorlage : RADOVorlagen(RADOFolderID)) {
    auto* item = new QListWidgetItem(vorlage.Name, VorlageListBox);
    item->setData(Qt::UserRole, vorlage.ID);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void TnoxBasisReportForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Filled before onShow runs, so the script starts with the list already in place.
  RunStep([&] { FillVorlagen(); });
  ExecuteScriptRoutine(QStringLiteral("onShow"));
  ScriptButton()->setEnabled(noxGlobals->UserIsAdmin());
  // The button makes sense only when the window has set a condition for the current record.
  AktuellButton->setVisible(!FSQLWhereCurrent.isEmpty());
}

void TnoxBasisReportForm::DruckenActionExecute()
{
  Print(FSQLWhere);
}

void TnoxBasisReportForm::AktuellButtonClick()
{
  Print(FSQLWhereCurrent);
}

// Builds the order for one template and returns the path of its output. Exceptions pass through to
// Print, which decides how the run goes on.
QString TnoxBasisReportForm::Produce(int id, const QString& name, const QString& where)
{
  const TnoxReportServices& services = noxReportServices();
  TRADOAuftrag auftrag;
  auftrag.RADOQueryID = id;
  auftrag.Title = name;
  auftrag.Subtitle = BeschreibungEdit->text();
  auftrag.DownloadTemplateFiles = true;
  // the outputs are joined and shown here, so the run neither sends nor opens them
  auftrag.Open = false;
  auftrag.FilterDialog = true;
  if (FillCustomSQL) {
    // The callback finds the definition's own SQL in FCustomSQL and may rewrite it there. The
    // result is sent as the complete statement, and `where` is not used in this branch.
    FCustomSQL = services.DefinitionSQL ? services.DefinitionSQL(id) : QString();
    FillCustomSQL(*this);
    auftrag.SQLKomplett = FCustomSQL;
  } else {
    auftrag.SQLWhere = where;
  }
  return services.ExecRADO(auftrag);
}

void TnoxBasisReportForm::Print(const QString& where)
{
  const TnoxReportServices& services = noxReportServices();
  if (!services.ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Das Drucken von Reports ist noch nicht verfügbar."));
    return;
  }
  QStringList paths;
  // Follows the order shown in the list, which also becomes the order of the parts in the joined
  // document.
  for (int i = 0; i < VorlageListBox->count(); ++i) {
    const QListWidgetItem* item = VorlageListBox->item(i);
    if (item->checkState() != Qt::Checked)
      continue;
    try {
      paths << Produce(item->data(Qt::UserRole).toInt(), item->text(), where);
    } catch (const EReportRunEnded&) {
      break; // the user has seen why already
    } catch (const std::exception& e) {
      // Prefers the message of ENoxError to the bare what() text; a blank reason is replaced by a
      // sentence naming the template.
      const auto* nox = dynamic_cast<const ENoxError*>(&e);
      QString reason = nox ? nox->Message() : QString::fromUtf8(e.what());
      if (reason.trimmed().isEmpty())
        reason = QStringLiteral("Die Vorlage \"") + item->text() + QStringLiteral("\" konnte nicht ausgeführt werden.");
      noxFormServices().ShowMessage(QStringLiteral("Interner Fehler: ") + reason);
      break;
    }
  }
  // Runs after an early end as well: if the second of three ticked templates fails, the third is
  // not started but the first output is still shown.
  HandleOutputs(paths);
}

// Takes the first existing file as the target and appends the others to it. For a.pdf, b.pdf and
// c.pdf, where only c.xlsx exists for the last, b.pdf is appended to a.pdf and deleted, c.xlsx is
// opened by itself, and a.pdf is shown at the end.
void TnoxBasisReportForm::HandleOutputs(const QStringList& paths)
{
  const TnoxReportServices& services = noxReportServices();
  QString combined;
  for (const QString& path : paths) {
    // A run may have written a workbook or XML file under the same base name; those cannot be
    // joined, so they are opened at once, .xlsx before .xml.
    if (!QFileInfo::exists(path)) {
      QString other = ExistingSibling(path, ".xlsx");
      if (other.isEmpty())
        other = ExistingSibling(path, ".xml");
      if (!other.isEmpty())
        OpenOutput(other);
      continue;
    }
    if (combined.isEmpty()) {
      combined = path;
      continue;
    }
    // the part is removed only once it is safely inside the combined document
    if (services.AppendPDF && services.AppendPDF(combined, path))
      QFile::remove(path);
    else
      noxFormServices().ShowMessage(QStringLiteral("Fehler beim Zusamenfügen der PDF Dateien"));
  }
  // `combined` stays empty when nothing was ticked or no output exists under its own path, and
  // then nothing is shown here.
  if (!combined.isEmpty() && QFileInfo::exists(combined)) {
    if (services.ShowPDF)
      services.ShowPDF(combined);
    else
      OpenOutput(combined);
  }
}
