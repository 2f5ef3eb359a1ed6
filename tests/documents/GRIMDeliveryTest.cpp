// Delivery of a run's outputs against real servers: the mail dialog and the mail that reaches the
// local SMTP server with its attachments, signature and REST protocol; the FTP upload to a local
// pyftpdlib server byte for byte, and the messages of a refused login and of a missing folder; the
// upload by FTPS, run by an ordinary user who cannot read the password, trusting what the mail
// trusts; the result of several steps together (a failed mail fails the run although the upload
// after it succeeds); the questions before the copy to the target; a failed PDF copy that stops
// the later copies; which outputs open from where; and the dispatch-list preview that sends nothing.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestCompanyMail.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/TestFtpServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw ENoxError(QStringLiteral("Testdatei nicht geschrieben: ") + path);
}

QStringList Files(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

constexpr const char* kFtpUser = "lager";
constexpr const char* kFtpPassword = "Geheim#1";

class TGRIMDeliveryTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ASSERT_TRUE(fZiel.isValid());
    InstallDocumentsServices();
    TGRIMSteps& steps = Module().Steps;
    // small stand-ins for the report and XML writers; the JSON writer is the real one
    steps.ExecuteReport = [](const QString&, const QString& outfile, const QString& title, const QString&) {
      Write(outfile, "%PDF-1.4 " + title.toUtf8());
    };
    steps.ExportXML = [this](const QString&, const QString& outfile, const QString&, const QString&, bool xsd) {
      fXmlDatei = outfile;
      Write(outfile, "<liste><nr>7</nr></liste>");
      if (xsd)
        Write(GRIMOutputFile(outfile, QStringLiteral(".xsd")), "<xs:schema/>");
      // a booking-file writer leaves its archive beside the XML
      Write(GRIMOutputFile(outfile, QStringLiteral(".zip")), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    };
    steps.ExportXLSX = [](const QString&, const QString& outfile, const QString&) { Write(outfile, "PK-Mappe"); };
    noxReportServices().ShowPDF = [this](const QString& file) { Geoeffnet << file; };
    noxReportServices().OpenFile = [this](const QString& file) { Geoeffnet << file; };
  }
  void TearDown() override
  {
    Module().Steps = TGRIMSteps();
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  static TGRIMData& Module() { return TGRIMData::Instance(); }

  // A definition over one row (nr 7, name "Kino Eins"); `columns` sets further columns with `params`.
  static int Definition(const QString& columns, QVariantList params = {})
  {
    const int folder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) VALUES "
                                              "(0, 'Test') RETURNING RADOFolderID"));
    const int id =
        ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext) VALUES "
                               "('Liste', ?, 'SELECT 7 AS nr, ''Kino Eins'' AS name') RETURNING RADOQueryID"),
                {folder});
    params << id;
    ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET ") + columns + QStringLiteral(" WHERE RADOQueryID = ?"),
                   params);
    return id;
  }
  // The FTP columns for `server` with the folder given; the password is the workstation's.
  static void SetFtp(int id, const TTestFtpServer& server, const QString& password, const QString& dir)
  {
    ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET UseFTP = 1, FTPHost = '127.0.0.1', FTPPort = ?, FTPUser = ?, "
                                  "FTPDir = ? WHERE RADOQueryID = ?"),
                   {server.Port(), QString::fromLatin1(kFtpUser), dir, id});
    DefinitionKennwoerterSetzen(id, {password, QString()});
  }
  // The target TargetDir names: `name` in the test's target folder.
  QString Ziel(const QString& name) const { return QDir(fZiel.path()).filePath(name); }

  // Runs the definition as ExecRADO does for a caller that opens: export, then delivery.
  static bool Run(int id, QString& path, noxReportForm mode = noxReportForm::None, TProtokoll* log = nullptr)
  {
    return Module().ExecRADO(id, QStringLiteral("Liste"), QString(), QString(), QString(), QString(), path, QString(),
                             QString(), QString(), true, true, QString(), mode, log);
  }

  QTemporaryDir fZiel;
  QString fXmlDatei; // where the run wrote its XML: its temporary folder
  QStringList Geoeffnet;
  TFormServicesRecorder Meldungen;
};

TEST_F(TGRIMDeliveryTest, TheMailCarriesTheOutputsTheSignatureAndTheRestProtocol)
{
  TTestSmtpServer smtp(CompanyMailServerOptions());
  PointCompaniesAtMailServer(smtp, QStringLiteral(", AutoBCC = NULL, EMailSignature = 'Mit freundlichen Grüßen'"));
  const int id = Definition(QStringLiteral("UseReport = 1, UseXML = 1, UseJson = 1, UseAPI = 1, TargetDir = ?, "
                                           "EMailTo = 'lager@example.org', EMailSubject = 'Liste {nr}', "
                                           "EMailBody = 'Anbei die Liste für {name}.'"),
                            {Ziel(QStringLiteral("Liste {nr}.pdf"))});
  // the REST transfer runs before the mail and leaves its protocol beside the JSON file
  int uebertragen = 0;
  Module().Steps.TransferAPI = [&](TGRIMQuery& query) {
    ++uebertragen;
    Write(GRIMOutputFile(query.fTempPath, QStringLiteral(".api.log.json")), "[]");
    query.AddLog(QStringLiteral("1 von 1 Buchungen übertragen"));
    return true;
  };
  QString versender;
  QStringList anhang;
  bool einzeln = false;
  TModalDriver driver([&](TTBEMailForm* dialog) {
    versender = dialog->VersenderLabel()->text();
    anhang = dialog->AnhangDateien();
    einzeln = dialog->YesToAllButton()->isHidden() && dialog->NoToAllButton()->isHidden();
    EXPECT_EQ(dialog->To(), QStringLiteral("lager@example.org"));
    EXPECT_EQ(dialog->Subject(), QStringLiteral("Liste 7"));
    dialog->SetCC(QStringLiteral("chef@example.org"));
    QCoreApplication::processEvents();
    KeepScreenshot(*dialog, QStringLiteral("GRIMDelivery-EMail.png"));
    dialog->OKButtonClick();
  });
  QString path;
  ASSERT_TRUE(Run(id, path)) << Module().LastErrorMessage().toStdString();
  EXPECT_TRUE(driver.Shown());
  EXPECT_EQ(uebertragen, 1);
  EXPECT_TRUE(einzeln);
  const QString kurzname = ExecSQLString(QStringLiteral("SELECT VKurzname FROM qryEMailSettings WHERE VerleihID = ?"),
                                         {ExecSQL(QStringLiteral("SELECT min(VerleihID) FROM Verleih "
                                                                 "WHERE IsActiveFirma = 1"))});
  EXPECT_EQ(versender, QStringLiteral("Diese Nachricht wird von <b>") + kurzname + QStringLiteral("</b> versendet"));
  QStringList namen;
  for (const QString& file : anhang)
    namen << QFileInfo(file).fileName();
  // the order of the attachments: XML, JSON, REST protocol, PDF, and the archive beside the XML
  EXPECT_EQ(namen, (QStringList{QStringLiteral("Liste 7.xml"), QStringLiteral("Liste 7.json"),
                                QStringLiteral("Liste 7.api.log.json"), QStringLiteral("Liste 7.pdf"),
                                QStringLiteral("Liste 7.zip")}));

  const QList<QJsonObject> mails = smtp.Messages(1);
  ASSERT_EQ(mails.size(), 1);
  const QJsonObject& mail = mails[0];
  QStringList empfaenger;
  for (const QJsonValue& value : mail[QStringLiteral("rcpt_tos")].toArray())
    empfaenger << value.toString();
  // the CC changed in the dialog is the one that is sent
  EXPECT_EQ(empfaenger, (QStringList{QStringLiteral("lager@example.org"), QStringLiteral("chef@example.org")}));
  EXPECT_EQ(mail[QStringLiteral("headers")].toObject()[QStringLiteral("subject")].toString(),
            QStringLiteral("Liste 7"));
  const QString body = mail[QStringLiteral("body")].toString();
  EXPECT_TRUE(body.contains(QStringLiteral("Anbei die Liste für Kino Eins.")));
  EXPECT_TRUE(body.contains(QStringLiteral("Mit freundlichen Grüßen")));
  EXPECT_TRUE(body.contains(QStringLiteral("REST-Protokoll:")));
  EXPECT_TRUE(body.contains(QStringLiteral("1 von 1 Buchungen übertragen")));
  const QJsonArray attachments = mail[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(attachments.size(), 5);
  for (int i = 0; i < attachments.size(); ++i) {
    const QJsonObject a = attachments[i].toObject();
    EXPECT_EQ(a[QStringLiteral("filename")].toString(), namen.value(i));
    EXPECT_EQ(ReadFileBytes(a[QStringLiteral("path")].toString()), ReadFileBytes(anhang.value(i)))
        << namen.value(i).toStdString();
  }
  // sent: nothing opens, and the outputs are at their target
  EXPECT_TRUE(Geoeffnet.isEmpty());
  EXPECT_EQ(ReadFileBytes(Ziel(QStringLiteral("Liste 7.pdf"))), QByteArray("%PDF-1.4 Liste"));

  // unattended, the mail goes without dialog
  Session().SilentMode = true;
  TModalDriver keinDialog;
  ASSERT_TRUE(Run(id, path)) << Module().LastErrorMessage().toStdString();
  EXPECT_FALSE(keinDialog.Shown());
  const QList<QJsonObject> beide = smtp.Messages(2);
  ASSERT_EQ(beide.size(), 2);
  EXPECT_EQ(beide[1][QStringLiteral("attachments")].toArray().size(), 5);
}

TEST_F(TGRIMDeliveryTest, AFailedMailFailsTheRunAlthoughTheUploadAfterItSucceeds)
{
  TTestSmtpServer smtp(CompanyMailServerOptions(QStringLiteral("lager@example.org")));
  PointCompaniesAtMailServer(smtp, QStringLiteral(", AutoBCC = NULL"));
  TTestFtpServer ftp(QString::fromLatin1(kFtpUser), QString::fromLatin1(kFtpPassword));
  const int id = Definition(QStringLiteral("UseJson = 1, EMailTo = 'lager@example.org', TargetDir = ?"),
                            {Ziel(QStringLiteral("Liste.json"))});
  SetFtp(id, ftp, QString::fromLatin1(kFtpPassword), QString());

  struct TFall
  {
    const char* Why;
    bool Silent;                               // unattended: no dialog, the mail routine logs why
    std::function<void(TTBEMailForm*)> Dialog; // what the user does in the mail dialog
    const char* Grund;                         // the start of the log line's reason
  };
  const TFall faelle[] = {
      {"the server refuses the recipient", true, nullptr, ""},
      {"the user cancels the mail", false, [](TTBEMailForm* d) { d->AbbruchButtonClick(); }, "Abbruch durch Benutzer"},
  };
  for (const TFall& fall : faelle) {
    QFile::remove(QDir(ftp.Folder()).filePath(QStringLiteral("Liste.json")));
    Session().SilentMode = fall.Silent;
    auto driver = fall.Dialog ? std::make_unique<TModalDriver>(fall.Dialog) : std::make_unique<TModalDriver>();
    TProtokoll log;
    QString path;
    EXPECT_FALSE(Run(id, path, noxReportForm::None, &log)) << fall.Why;
    EXPECT_EQ(driver->Shown(), !fall.Silent) << fall.Why;
    // the upload after the mail still ran and is kept
    EXPECT_EQ(ReadFileBytes(QDir(ftp.Folder()).filePath(QStringLiteral("Liste.json"))),
              ReadFileBytes(Ziel(QStringLiteral("Liste.json"))))
        << fall.Why;
    const QStringList zeilen = log.Lines().filter(QStringLiteral("Der E-Mail-Versand: "));
    ASSERT_EQ(zeilen.size(), 1) << fall.Why << ": " << log.Lines().join('|').toStdString();
    EXPECT_TRUE(zeilen[0].startsWith(QStringLiteral("Der E-Mail-Versand: ") + QString::fromUtf8(fall.Grund)))
        << fall.Why;
    EXPECT_GT(zeilen[0].size(), QStringLiteral("Der E-Mail-Versand: ").size()) << fall.Why;
    EXPECT_EQ(log.Fehlerlevel(), 200) << fall.Why;
    EXPECT_TRUE(Module().LastErrorShown()) << fall.Why;
    EXPECT_TRUE(Geoeffnet.isEmpty()) << fall.Why;
    EXPECT_TRUE(Meldungen.Messages.isEmpty()) << fall.Why;
  }
  EXPECT_EQ(smtp.MessageCount(), 0);
}

TEST_F(TGRIMDeliveryTest, TheUploadLandsTheOutputsInTheFolderByteForByte)
{
  TTestFtpServer ftp(QString::fromLatin1(kFtpUser), QString::fromLatin1(kFtpPassword));
  ASSERT_TRUE(QDir(ftp.Folder()).mkpath(QStringLiteral("Ab lage")));
  const QString ablage = QDir(ftp.Folder()).filePath(QStringLiteral("Ab lage"));
  const int id = Definition(QStringLiteral("UseReport = 1, UseXML = 1, GenerateXSD = 1, UseJson = 1, TargetDir = ?"),
                            {Ziel(QStringLiteral("Liste Ä {nr}.pdf"))});
  // the folder as the server names it, relative to the login folder or absolute
  for (const QString& dir : {QStringLiteral("Ab lage"), QStringLiteral("/Ab lage/")}) {
    DeleteFolderTree(ablage);
    QDir().mkpath(ablage);
    SetFtp(id, ftp, QString::fromLatin1(kFtpPassword), dir);
    QString path;
    ASSERT_TRUE(Run(id, path)) << dir.toStdString() << ": " << Meldungen.Messages.join(' ').toStdString();
    const QStringList erwartet{QStringLiteral("Liste Ä 7.json"), QStringLiteral("Liste Ä 7.pdf"),
                               QStringLiteral("Liste Ä 7.xml"), QStringLiteral("Liste Ä 7.xsd"),
                               QStringLiteral("Liste Ä 7.zip")};
    EXPECT_EQ(Files(ablage), erwartet) << dir.toStdString();
    // the temporary files the run wrote are what arrived
    for (const QString& name : erwartet) {
      const QByteArray geschrieben =
          ReadFileBytes(GRIMOutputFile(fXmlDatei, QLatin1Char('.') + QFileInfo(name).suffix()));
      EXPECT_FALSE(geschrieben.isEmpty()) << name.toStdString();
      EXPECT_EQ(ReadFileBytes(QDir(ablage).filePath(name)), geschrieben) << name.toStdString();
    }
    EXPECT_TRUE(Files(ftp.Folder()).isEmpty()) << dir.toStdString();
  }
  EXPECT_TRUE(Geoeffnet.isEmpty());
  EXPECT_TRUE(Meldungen.Messages.isEmpty());
}

// The demo login runs the definition: it cannot select the password, and the run still logs in.
// FTPS checks the server's certificate against the mail's CA file (Mail/CAFile); a self-signed one
// that nobody vouches for gets neither login nor file.
TEST_F(TGRIMDeliveryTest, AnOrdinaryUserUploadsByFTPSOnlyToAServerTheMailTrusts)
{
  TTestFtpServer plain(QString::fromLatin1(kFtpUser), QString::fromLatin1(kFtpPassword));
  TTestFtpServer tls(QString::fromLatin1(kFtpUser), QString::fromLatin1(kFtpPassword), TTestFtpMode::ExplicitTLS);
  const auto ohneCA = qScopeGuard([] { ProgramSettings().remove(QStringLiteral("Mail/CAFile")); });
  const int id = Definition(QStringLiteral("UseJson = 1, TargetDir = ?"), {Ziel(QStringLiteral("Liste.json"))});
  TnoxGlobals demo;
  demo.Connect(fDatabase->DemoParams());
  ASSERT_THROW(demo.Run(QStringLiteral("SELECT FTPPassword FROM RADOQuery WHERE RADOQueryID = ?"), {id}),
               ENoxDatabaseError);
  const struct
  {
    const char* Why;
    const TTestFtpServer& Server;
    int UseFTPS;
    bool Vertraut;       // Mail/CAFile names the server's certificate
    const char* Meldung; // the start of the message; nullptr: the file arrives
  } faelle[] = {
      {"plain FTP", plain, 0, false, nullptr},
      {"FTPS to a self-signed certificate", tls, 1, false,
       "FTP Verbindung fehlgeschlagen: Das Zertifikat des FTP-Servers 127.0.0.1 konnte nicht bestätigt werden"},
      {"FTPS to the certificate the mail trusts", tls, 1, true, nullptr},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Why);
    SetFtp(id, fall.Server, QString::fromLatin1(kFtpPassword), QString());
    ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET UseFTPS = ? WHERE RADOQueryID = ?"), {fall.UseFTPS, id});
    if (fall.Vertraut)
      ProgramSettings().setValue(QStringLiteral("Mail/CAFile"), tls.CertFile());
    else
      ProgramSettings().remove(QStringLiteral("Mail/CAFile"));
    Meldungen.Messages.clear();
    const QString angekommen = QDir(fall.Server.Folder()).filePath(QStringLiteral("Liste.json"));
    QFile::remove(angekommen);
    bool ok = false;
    {
      TUseSession use(demo);
      QString path;
      ok = Run(id, path);
    }
    if (fall.Meldung == nullptr) {
      EXPECT_TRUE(ok) << Meldungen.Messages.join(' ').toStdString();
      EXPECT_EQ(ReadFileBytes(angekommen), ReadFileBytes(Ziel(QStringLiteral("Liste.json"))));
      continue;
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(Meldungen.Messages.size(), 1);
    EXPECT_TRUE(Meldungen.Messages[0].startsWith(QString::fromUtf8(fall.Meldung)))
        << Meldungen.Messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(angekommen));
  }
}

TEST_F(TGRIMDeliveryTest, AFailedLoginFolderOrUploadIsNamedAndNothingIsUploaded)
{
  TTestFtpServer ftp(QString::fromLatin1(kFtpUser), QString::fromLatin1(kFtpPassword));
  ASSERT_TRUE(QDir(ftp.Folder()).mkpath(QStringLiteral("Ablage")));
  // a folder where the file should go: the server refuses to store it
  ASSERT_TRUE(QDir(ftp.Folder()).mkpath(QStringLiteral("Voll/Liste.json")));
  const int id = Definition(QStringLiteral("UseJson = 1, TargetDir = ?"), {Ziel(QStringLiteral("Liste.json"))});
  const struct
  {
    const char* Password;
    const char* Dir;
    const char* Meldung; // the start of the message
    const char* Grund;   // what the reason says
  } faelle[] = {
      {"falsch", "Ablage", "FTP Verbindung fehlgeschlagen: ", "Benutzername oder Passwort ist falsch"},
      {kFtpPassword, "Fehlt", "FTP Verzeichnis fehlgeschlagen: ", "Das Verzeichnis gibt es auf dem Server nicht"},
      {kFtpPassword, "Voll", "FTP Upload fehlgeschlagen: ", "Der Server hat die Datei nicht angenommen"},
  };
  for (const auto& fall : faelle) {
    SetFtp(id, ftp, QString::fromLatin1(fall.Password), QString::fromLatin1(fall.Dir));
    Meldungen.Messages.clear();
    TProtokoll log;
    QString path;
    EXPECT_FALSE(Run(id, path, noxReportForm::None, &log)) << fall.Meldung;
    ASSERT_EQ(Meldungen.Messages.size(), 1) << fall.Meldung;
    EXPECT_TRUE(Meldungen.Messages[0].startsWith(QString::fromLatin1(fall.Meldung)))
        << Meldungen.Messages[0].toStdString();
    EXPECT_TRUE(Meldungen.Messages[0].contains(QString::fromLatin1(fall.Grund))) << Meldungen.Messages[0].toStdString();
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("Der FTP-Upload: ") + Meldungen.Messages[0]));
    EXPECT_TRUE(Module().LastErrorShown());
    for (const char* ordner : {".", "Ablage", "Voll"})
      EXPECT_TRUE(Files(QDir(ftp.Folder()).filePath(QString::fromLatin1(ordner))).isEmpty()) << ordner;
    EXPECT_TRUE(Geoeffnet.isEmpty());
  }
}

TEST_F(TGRIMDeliveryTest, ThePreviewOfADispatchListSendsNothingAndOpensItsOutputs)
{
  TTestSmtpServer smtp(CompanyMailServerOptions());
  PointCompaniesAtMailServer(smtp);
  TTestFtpServer ftp(QString::fromLatin1(kFtpUser), QString::fromLatin1(kFtpPassword));
  const int id = Definition(QStringLiteral("UseReport = 1, UseJson = 1, EMailTo = 'lager@example.org'"));
  SetFtp(id, ftp, QString::fromLatin1(kFtpPassword), QString());
  TModalDriver keinDialog;
  QString path;
  ASSERT_TRUE(Run(id, path, noxReportForm::VersandlisteVorschau)) << Module().LastErrorMessage().toStdString();
  EXPECT_FALSE(keinDialog.Shown());
  EXPECT_EQ(smtp.MessageCount(), 0);
  EXPECT_TRUE(Files(ftp.Folder()).isEmpty());
  EXPECT_EQ(Geoeffnet,
            (QStringList{GRIMOutputFile(path, QStringLiteral(".pdf")), GRIMOutputFile(path, QStringLiteral(".json"))}));
}

TEST_F(TGRIMDeliveryTest, OutputsOpenFromTheTargetAndForADispatchListFromTheTemporaryFolder)
{
  const int id = Definition(QStringLiteral("UseReport = 1, UseXLSX = 1, UseXML = 1, UseJson = 1, TargetDir = ?"),
                            {Ziel(QStringLiteral("Liste.pdf"))});
  QString path;
  ASSERT_TRUE(Run(id, path)) << Module().LastErrorMessage().toStdString();
  // the XML opens only when the definition asks for it
  EXPECT_EQ(Geoeffnet, (QStringList{Ziel(QStringLiteral("Liste.pdf")), Ziel(QStringLiteral("Liste.xlsx")),
                                    Ziel(QStringLiteral("Liste.json"))}));

  ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET XMLOpen = 1 WHERE RADOQueryID = ?"), {id});
  Geoeffnet.clear();
  ASSERT_TRUE(Run(id, path, noxReportForm::Versandliste)) << Module().LastErrorMessage().toStdString();
  ASSERT_EQ(Geoeffnet.size(), 4);
  const QString temp = GetUserTempFolder();
  for (const QString& file : Geoeffnet)
    EXPECT_TRUE(file.startsWith(temp)) << file.toStdString();
  // the workbook opens as a copy of its own, so the next depot's run may write its file
  EXPECT_NE(QFileInfo(Geoeffnet[1]).fileName(), QStringLiteral("Liste.xlsx"));
  EXPECT_TRUE(Geoeffnet[1].endsWith(QStringLiteral(".xlsx")));
  EXPECT_EQ(ReadFileBytes(Geoeffnet[1]), QByteArray("PK-Mappe"));
  EXPECT_EQ(QFileInfo(Geoeffnet[2]).fileName(), QStringLiteral("Liste.xml"));
}

// The questions come before anything is sent: "Nein" ends the run with nothing written at the
// target; "Ja" creates the folder with its parents, or replaces the target.
TEST_F(TGRIMDeliveryTest, TheTargetQuestionsDecideBeforeAnythingLeaves)
{
  Write(Ziel(QStringLiteral("Liste.xlsx")), "alt");
  const struct
  {
    const char* Why;
    const char* Ziel;
    const char* Spalten;
    QString Frage;
  } faelle[] = {
      {"a file of the target's name with another extension counts as the target", "Liste.pdf", "WarnOverwrite = 1",
       QStringLiteral("Datei überschreiben: Die Datei ") + Ziel(QStringLiteral("Liste.pdf"))
           + QStringLiteral(" exisistiert bereits. Wollen Sie diese Datei überschreiben?")},
      {"a missing folder is created with its parents", "neu/tief/Liste.pdf", "WarnOverwrite = 0",
       QStringLiteral("Verzeichnis anlegen: Das Verzeichnis ") + Ziel(QStringLiteral("neu/tief"))
           + QStringLiteral(" exisistiert nicht. Wollen Sie es anlegen?")},
  };
  for (const auto& fall : faelle) {
    int gesendet = 0;
    Module().Steps.SendEMail = [&](TGRIMQuery&) { return ++gesendet > 0; };
    const int id = Definition(QStringLiteral("UseReport = 1, EMailTo = 'lager@example.org', TargetDir = ?, ")
                                  + QString::fromLatin1(fall.Spalten),
                              {Ziel(QString::fromLatin1(fall.Ziel))});
    const QString ziel = Ziel(QString::fromLatin1(fall.Ziel));
    Meldungen.Answers = {false};
    Meldungen.Questions.clear();
    QString path;
    EXPECT_FALSE(Run(id, path)) << fall.Why;
    EXPECT_EQ(Meldungen.Questions, QStringList{fall.Frage}) << fall.Why;
    EXPECT_EQ(gesendet, 0) << fall.Why;
    EXPECT_FALSE(QFileInfo::exists(ziel)) << fall.Why;
    EXPECT_TRUE(Module().LastErrorShown()) << fall.Why;
    EXPECT_TRUE(Meldungen.Messages.isEmpty()) << fall.Why;

    Meldungen.Answers = {true};
    EXPECT_TRUE(Run(id, path)) << fall.Why << ": " << Module().LastErrorMessage().toStdString();
    EXPECT_EQ(gesendet, 1) << fall.Why;
    EXPECT_EQ(ReadFileBytes(ziel), QByteArray("%PDF-1.4 Liste")) << fall.Why;
  }
  EXPECT_EQ(ReadFileBytes(Ziel(QStringLiteral("Liste.xlsx"))), QByteArray("alt"));
}

TEST_F(TGRIMDeliveryTest, AFailedPdfCopyStopsTheLaterCopiesAndNamesTheTarget)
{
  // a folder where the PDF should go: the copy cannot replace it
  ASSERT_TRUE(QDir(fZiel.path()).mkpath(QStringLiteral("Liste.pdf")));
  Write(Ziel(QStringLiteral("Liste.json")), "alt");
  const int id = Definition(QStringLiteral("UseReport = 1, UseXML = 1, UseJson = 1, TargetDir = ?"),
                            {Ziel(QStringLiteral("Liste.pdf"))});
  TProtokoll log;
  QString path;
  EXPECT_FALSE(Run(id, path, noxReportForm::None, &log));
  EXPECT_EQ(Meldungen.Messages,
            QStringList{QStringLiteral("Fehler beim Erzeugen der Datei: ") + Ziel(QStringLiteral("Liste.pdf"))
                        + QStringLiteral("\r\nIst die Datei noch in einem anderen Programm "
                                         "geöffnet?")});
  EXPECT_FALSE(QFileInfo::exists(Ziel(QStringLiteral("Liste.xml"))));
  EXPECT_EQ(ReadFileBytes(Ziel(QStringLiteral("Liste.json"))), QByteArray("alt"));
  EXPECT_EQ(log.Lines().filter(QStringLiteral("Fehler beim Dateikopieren: ")).size(), 1);
  EXPECT_TRUE(Geoeffnet.isEmpty());
  // no half file is left beside the target
  EXPECT_EQ(QDir(fZiel.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{QStringLiteral("Liste.json"), QStringLiteral("Liste.pdf")}));
}

} // namespace
