/*
 * Gives the shell its common services: opening documents and mail links, starting a report,
 * creating the local folders, and showing messages and questions. Silent() runs through most of
 * it: in silent mode texts go to the log and no modal window of these routines is opened. ShowPDF
 * prefers the program's own viewer when the setting asks for it and otherwise passes the file to
 * OpenDocument, which tries the desktop first and the viewer second. Both share ShowInViewer,
 * which takes the caller's wait cursor so that it can end it in time.
 */
#include "shell/ShellFunctionsUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisMsgDialogForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxMessageDialogUnit.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/PDFViewerFormUnit.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>
#include <QtGui/QDesktopServices>
#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

namespace {

// Before the session object exists the program counts as not silent, so early messages appear on
// screen.
bool Silent()
{
  return noxGlobals && noxGlobals->SilentMode;
}

QWidget* MainWindow()
{
  return noxMainWindowServices().MainForm();
}

// The wait cursor for as long as the object lives, or until it is restored earlier.
class TWaitCursor
{
public:
  // Override cursors form a stack in Qt, so each one set here has to be taken off exactly once.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { Restore(); }
  // A copy would take a second cursor off the stack, one that belongs to someone else.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
  void Restore()
  {
    // The flag makes repeated calls harmless: after an early Restore the destructor does nothing.
    if (fActive)
      QApplication::restoreOverrideCursor();
    fActive = false;
  }

private:
  bool fActive = true;
};

void ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text)
{
  QMessageBox box(icon, title, text, QMessageBox::Ok, MainWindow());
  box.exec();
}

void AddMailField(QUrlQuery& query, const QString& name, const QString& value)
{
  // Blank fields are left out. The value is encoded beforehand, so that its own separators do not
  // split the query: "A&B" becomes "A%26B".
  if (!value.trimmed().isEmpty())
    query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

} // namespace

// ---- documents -------------------------------------------------------------------------------

namespace {

// Goes by the last suffix of the name in any case: "Liste.PDF" counts, "Liste.pdf.txt" does not.
// The content is not looked at.
bool IsPdf(const QString& fileName)
{
  return QFileInfo(fileName).suffix().toLower() == QLatin1String("pdf");
}

// The program's own viewer, modally; raises when the file cannot be read as a PDF.
TPDFDruck ShowInViewer(const QString& fileName, TWaitCursor& cursor)
{
  TPDFViewerForm viewer(MainWindow());
  viewer.SetFilename(fileName);
  viewer.LoadDocument();
  // The wait cursor ends before the modal window opens, or it would stay while the user reads. If
  // loading throws, this line is not reached and the caller's object takes the cursor off.
  cursor.Restore();
  viewer.ShowModal();
  return viewer.Druck();
}

} // namespace

void OpenDocument(const QString& pathOrAddress)
{
  // A text without a scheme is taken as a file, and a relative path starts from the current
  // folder: "Liste.pdf" becomes a local file and not a web address.
  const QUrl url = QUrl::fromUserInput(pathOrAddress, QDir::currentPath(), QUrl::AssumeLocalFile);
  if (QDesktopServices::openUrl(url))
    return;
  // No program of the desktop takes it: a PDF goes to the program's own viewer, and where that
  // cannot show it either, the user learns where the file is, so that nothing seems to have
  // happened for nothing.
  if (!url.isLocalFile()) {
    ShowMessageOrLog(QStringLiteral("Auf diesem Computer ist kein Programm eingerichtet, das die Adresse %1 öffnet.")
                         .arg(url.toDisplayString()));
    return;
  }
  const QString fileName = url.toLocalFile();
  if (IsPdf(fileName) && !Silent()) {
    // Lives only in this block, so the cursor is normal again before the message at the end is
    // shown.
    TWaitCursor cursor;
    try {
      ShowInViewer(fileName, cursor);
      return;
    } catch (const std::exception&) {
      // the message below names the file
    }
  }
  ShowMessageOrLog(NoProgramForFileText(fileName));
}

// Returns the viewer's own result only when the viewer was shown. Files that are not PDFs, a
// switched-off viewer setting, a missing session and silent mode all lead to OpenDocument and the
// result Keiner.
TPDFDruck ShowPDF(const QString& fileName)
{
  TWaitCursor cursor;
  // A modal viewer would stop an unattended run: silent mode leaves the file to the desktop.
  const bool internal = noxGlobals && noxGlobals->InternePDFAnzeigeMenuChecked && !Silent();
  if (!IsPdf(fileName) || !internal) {
    // Restored by hand, since OpenDocument may show a message or the viewer while this object
    // still lives.
    cursor.Restore();
    OpenDocument(fileName);
    return TPDFDruck::Keiner;
  }
  try {
    return ShowInViewer(fileName, cursor);
  } catch (const std::exception& error) {
    // The error box below is modal, and the wait cursor would otherwise lie over it.
    cursor.Restore();
    noxFormServices().ShowDatabaseError(QString(), error);
    // what could not be shown was not printed either
    return TPDFDruck::Fehlgeschlagen;
  }
}

QUrl MailToUrl(const QString& recipient, const QString& cc, const QString& bcc, const QString& subject)
{
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  // DecodedMode takes the recipient as plain text, so a percent sign in it is encoded and not read
  // as an escape.
  url.setPath(recipient, QUrl::DecodedMode);
  QUrlQuery query;
  AddMailField(query, QStringLiteral("cc"), cc);
  AddMailField(query, QStringLiteral("bcc"), bcc);
  AddMailField(query, QStringLiteral("Subject"), subject);
  // With all three fields blank the link has no query part. A subject "Test 1" alone gives
  // "Subject=Test%201".
  if (!query.isEmpty())
    url.setQuery(query);
  return url;
}

void OpenMailTo(const QString& recipient, const QString& cc, const QString& bcc, const QString& subject)
{
  QDesktopServices::openUrl(MailToUrl(recipient, cc, bcc, subject));
}

// The default applies only while the setting does not exist; a setting that is present but empty
// gives an empty text.
QString SupportMailAddress()
{
  return ProgramSettings()
      .value(QStringLiteral("Einstellungen/SupportEMail"), QStringLiteral("support@brasko.de"))
      .toString()
      .trimmed();
}

void LizenzabrechnungWarnung()
{
  noxFormServices().ShowMessage(
      QStringLiteral(
          "Achtung!\r\n\r\nSie haben Daten für einen Einsatz geändert, der bereits Lizenzabgerechnet wurde.\r\n"
          "Die von Ihnen vorgenommenen Änderungen haben keine Auswirkung auf die bereits erfolgte "
          "Lizenzabrechnung! \r\nWenn Sie die Lizenzabrechnung für diesen Einsatz nachträglich korrigieren "
          "wollen, bitte eine E-Mail an ")
      + SupportMailAddress() + QStringLiteral(" schreiben."));
}

void RechnungsnummernReportOeffnen()
{
  RunStep([] {
    // Finds the report by its GUID and goes on with the numeric id that the engine expects. Should
    // several rows carry the GUID, the lowest id wins.
    const int id = ExecSQL(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOGuid = ? ORDER BY RADOQueryID "
                                          "LIMIT 1"),
                           {QStringLiteral("{915DEA2E-18D2-4BB5-81CF-4EFC7287A58C}")});
    if (id <= 0) {
      noxFormServices().ShowMessage(
          QStringLiteral("Der Report zur Überprüfung der Rechnungsnummern wurde nicht gefunden\n")
          + QStringLiteral("Bitte wenden Sie sich an ") + SupportMailAddress());
      return;
    }
    // The entry point may be unset, so it is tested before the call at the end.
    if (!noxReportServices().ExecRADO) {
      noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
      return;
    }
    TRADOAuftrag auftrag;
    auftrag.RADOQueryID = id;
    auftrag.FilterDialog = true;
    auftrag.DownloadTemplateFiles = true;
    auftrag.Open = true;
    noxReportServices().ExecRADO(auftrag);
  });
}

// ---- folders ---------------------------------------------------------------------------------

bool EnsureLocalFolders()
{
  try {
    // Clearing comes before the loop, which then creates TBDruck anew below the temp folder.
    ClearUserTempFolder();
    const QDir data(GetUserDataFolder());
    const QDir temp(GetUserTempFolder());
    const QStringList folders = {
        data.path(),
        temp.filePath(QStringLiteral("TBDruck")),
        data.filePath(QStringLiteral("Reports")),
        data.filePath(QStringLiteral("Dokumente")),
        data.filePath(QStringLiteral("Filters")),
        data.filePath(QStringLiteral("Reports/Benutzer")),
        data.filePath(QStringLiteral("QueryExecutor")),
    };
    for (const QString& folder : folders) {
      // mkpath creates missing parents and also succeeds for a folder that exists, so running this
      // at each start does no harm. The first failure is reported and ends the loop; the folders
      // after it are not tried.
      if (!QDir().mkpath(folder)) {
        ShowMessageOrLog(QStringLiteral("Fehler beim Erstellen von ") + QDir::toNativeSeparators(folder));
        return false;
      }
    }
    // Exceptions do not leave this function: the handlers below report the text and let it return
    // false.
    return true;
  } catch (const ENoxError& error) {
    ShowMessageOrLog(error.Message());
  } catch (const std::exception& error) {
    ShowMessageOrLog(QString::fromLocal8Bit(error.what()));
  }
  return false;
}

// ---- messages --------------------------------------------------------------------------------

void ShowMessageOrLog(const QString& text)
{
  if (Silent())
    LogMessage(text);
  else
    ShowBox(QMessageBox::NoIcon, QStringLiteral("Mirandol"), text);
}

void ShowErrorOrLog(const QString& text)
{
  if (Silent())
    LogMessage(text);
  else
    ShowBox(QMessageBox::Critical, QStringLiteral("Fehler"), text);
}

// ---- context questions -----------------------------------------------------------------------

int ShowContextDialog(int context, int itemID)
{
  // A context without a dialog gives None, the same result as an unanswered question in silent
  // mode, so callers have to treat None as no answer.
  TnoxBasisMsgDialogForm* form = MessageDialogForm(context);
  if (!form)
    return noxModalResult::None;
  // The item is registered before the remembered answer is read. An answer other than None is
  // returned at once, in silent mode too, and the question is not shown again.
  form->AddMerkID(itemID);
  if (form->MerkModalResult() != noxModalResult::None)
    return form->MerkModalResult();
  if (Silent()) {
    // The label holds HTML; the log gets its plain text.
    LogMessage(QTextDocumentFragment::fromHtml(form->HTMLabel->text()).toPlainText());
    return noxModalResult::None;
  }
  return form->ShowModal();
}

void ResetContextDialog(int context, int itemID)
{
  // None is the value ShowContextDialog takes for not yet answered, so the next call for this item
  // asks again. A context without a dialog is ignored.
  if (TnoxBasisMsgDialogForm* form = MessageDialogForm(context))
    form->SetMerkModalResult(itemID, noxModalResult::None);
}

int ShowContextDialog(TnoxMessageDialogContext context, int itemID)
{
  // The cast selects the overload for int, which does the work; the enum version only spares
  // callers the conversion.
  return ShowContextDialog(static_cast<int>(context), itemID);
}

void ResetContextDialog(TnoxMessageDialogContext context, int itemID)
{
  ResetContextDialog(static_cast<int>(context), itemID);
}
