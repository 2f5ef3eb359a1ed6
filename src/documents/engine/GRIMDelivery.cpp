/*
 * Delivers the finished outputs of a run, either as attachments of one mail or as uploads to an
 * FTP server. Both routes look for the files beside fTempPath, so they need a run that has already
 * set that path and written its outputs. On failure they return false, leave the reason in
 * ErrorMessage and set ErrorShown. InstallGRIMDelivery puts the two functions into the shared
 * Steps of TGRIMData, through which the engine reaches them.
 */
#include "documents/engine/GRIMDelivery.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/ftp/FtpUpload.h"
#include "shell/VerleihMailUnit.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <utility>
#include <vector>

namespace {

// The query-engine mail goes out through the server of this company record, whichever is active.
constexpr int kMailVerleihID = 1;

// The outputs of the run in its temporary folder, by extension, that the flags ask for and that
// exist, in the order given.
QStringList ExistingOutputs(const TGRIMQuery& query, const std::vector<std::pair<bool, const char*>>& wanted)
{
  QStringList files;
  for (const auto& [use, extension] : wanted) {
    const QString file = GRIMOutputFile(query.fTempPath, QString::fromLatin1(extension));
    // Flag and existence are both needed. With XML and XLSX wanted but only the .xlsx written, the
    // list holds just that file and no error is raised here.
    if (use && QFileInfo::exists(file))
      files << file;
  }
  return files;
}

} // namespace

// Works on the query itself: the expanded texts, and after the dialog the user's recipients,
// subject and body, are stored back into it.
bool SendEMail(TGRIMQuery& query)
{
  // Expanded as plain text, without the cleaning for file names. The values come from the first
  // export row and the variable list, so both must still hold this run's data.
  query.EMailSubject = query.ExpandNamePlaceholders(query.EMailSubject);
  query.EMailBody = query.ExpandNamePlaceholders(query.EMailBody);
  // a ZIP file is what a booking-file writer leaves beside the XML
  const QStringList files = ExistingOutputs(query, {{query.UseXML, ".xml"},
                                                    {query.UseXML && query.GenerateXSD, ".xsd"},
                                                    {query.UseJson, ".json"},
                                                    {query.UseAPI, ".api.log.json"},
                                                    {query.UseReport, ".pdf"},
                                                    {query.UseXLSX, ".xlsx"},
                                                    {true, ".zip"}});
  QString anhang;
  // Each path is closed by a semicolon, the last one too: two files give "a.xml;a.xlsx;". Without
  // files the string stays empty and the mail is still sent.
  for (const QString& file : files)
    anhang += file + QLatin1Char(';');

  QString kurzname;
  QString signatur;
  // sender line and signature of the active company, read from the company table itself
  QSqlQuery settings =
      noxGlobals->Run(QStringLiteral("SELECT VKurzname, EMailSignature FROM qryEMailSettings WHERE VerleihID = "
                                     "(SELECT min(VerleihID) FROM Verleih WHERE IsActiveFirma = 1)"));
  // Without a row both strings stay empty and the mail goes on without company name and signature.
  if (settings.next()) {
    kurzname = settings.value(0).toString();
    signatur = settings.value(1).toString();
  }
  // Trimming also removes the joining line break when body or signature is empty.
  QString body = QString(query.EMailBody + QStringLiteral("\r\n") + signatur).trimmed();
  // what the REST transfer (and any step before) reported travels with the mail
  if (!query.Log.isEmpty())
    body += QStringLiteral("\r\n\r\nREST-Protokoll: \r\n") + query.Log.join(QStringLiteral("\r\n"));

  // Starts as confirmed so that silent mode, which skips the dialog, passes the check for a cancel
  // below.
  int ergebnis = mrEMailOK;
  if (!noxGlobals->SilentMode) {
    TTBEMailForm dialog(QApplication::activeWindow());
    dialog.YesToAllButton()->hide();
    dialog.NoToAllButton()->hide();
    // The text is markup, so the name is escaped: a "&" or "<" in it would otherwise be read as
    // HTML.
    dialog.SetVersender(QStringLiteral("Diese Nachricht wird von <b>") + kurzname.toHtmlEscaped()
                        + QStringLiteral("</b> versendet"));
    dialog.SetTo(query.EMailTo);
    dialog.SetCC(query.EMailCC);
    dialog.SetBCC(query.EMailBCC);
    dialog.SetSubject(query.EMailSubject);
    dialog.SetBody(body);
    dialog.SetAnhang(anhang);
    ergebnis = dialog.exec();
    query.EMailTo = dialog.To();
    query.EMailCC = dialog.CC();
    query.EMailBCC = dialog.BCC();
    query.EMailSubject = dialog.Subject();
    // The edited text already contains signature and log, so it replaces body, the text that is
    // sent, as a whole.
    query.EMailBody = body = dialog.Body();
  }
  if (ergebnis != mrEMailOK && ergebnis != mrEMailOKFuerAlle) {
    query.ErrorMessage = QStringLiteral("Abbruch durch Benutzer");
    // The user knows of his own cancel, so it counts as shown although no message opened.
    query.ErrorShown = true;
    return false;
  }
  bool sent = false;
  {
    // The inner block ends the wait cursor as soon as the mail call returns.
    TnoxWaitCursor wait;
    sent = SendVerleihMail(kMailVerleihID, query.EMailTo, query.EMailCC, query.EMailBCC, query.EMailSubject, body,
                           anhang, false);
  }
  if (!sent) {
    // the mail routine has shown the reason
    query.ErrorMessage = noxGlobals->LastMailError;
    query.ErrorShown = true;
    return false;
  }
  return true;
}

void SetupFTPSecurity(TFtpUpload& ftp, bool ftps)
{
  // UploadFTP sets this before Connect. For plain FTP the setting is not read and CAFile is
  // emptied.
  ftp.ExplicitTLS = ftps;
  ftp.CAFile = ftps ? ProgramSettings().value(QStringLiteral("Mail/CAFile")).toString().trimmed() : QString();
}

bool UploadFTP(TGRIMQuery& query)
{
  TFtpUpload ftp(query.FTPHost, query.FTPPort, query.FTPUsername, query.FTPPassword);
  SetupFTPSecurity(ftp, query.UseFTPS);
  // Shared exit for each failing step. The error text is read before Disconnect, so that it is
  // still that of the failed step.
  auto fail = [&](const QString& prefix) {
    query.ErrorMessage = prefix + ftp.Error();
    noxFormServices().ShowMessage(query.ErrorMessage);
    query.ErrorShown = true;
    ftp.Disconnect();
    return false;
  };
  TnoxWaitCursor wait;
  if (!ftp.Connect())
    return fail(QStringLiteral("FTP Verbindung fehlgeschlagen: "));
  // With an empty FTPDir no change of folder is made, and the files land where the login leads.
  if (!query.FTPDir.isEmpty() && !ftp.ChangeDir(query.FTPDir))
    return fail(QStringLiteral("FTP Verzeichnis fehlgeschlagen: "));
  // The report PDF goes too when the definition makes one: a report delivered by FTP would
  // otherwise leave nothing on the server.
  const QStringList files = ExistingOutputs(query, {{query.UseXML, ".xml"},
                                                    {query.UseXML && query.GenerateXSD, ".xsd"},
                                                    {query.UseJson, ".json"},
                                                    {query.UseAPI, ".api.log.json"},
                                                    {query.UsePDF || query.UseReport, ".pdf"},
                                                    {query.UseXLSX, ".xlsx"},
                                                    {true, ".zip"}});
  // Stops at the first failed upload. The remote name is the bare file name, so the temporary
  // folder does not appear on the server. An empty list succeeds without uploading.
  for (const QString& file : files)
    if (!ftp.Upload(file, QFileInfo(file).fileName()))
      return fail(QStringLiteral("FTP Upload fehlgeschlagen: "));
  ftp.Disconnect();
  return true;
}

void InstallGRIMDelivery()
{
  // Has to run before a definition with mail or FTP delivery is executed. A repeated call only
  // assigns the same functions again.
  TGRIMSteps& steps = TGRIMData::Instance().Steps;
  steps.SendEMail = SendEMail;
  steps.UploadFTP = UploadFTP;
}
