// "e-Transfer als Mail verschicken" against a real mail server: one mail per external dispatch
// office with its booking file, the office without engagements named at the end, the answers
// "OK für Alle" and "Abbrechen für Alle" of the mail dialog, the file names in the temp folder.
// The mail dialog answers from a queue here; the program's own dialog is driven in the program's
// tests.

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "settlement/ETransferMailFormUnit.h"
#include "shell/VerleihMailUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestCompanyMail.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QSettings>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include <deque>

namespace {

// The expected texts below are built from this date: 05.03.2099 in the subject, 2099-03-05 in the
// file names and, six days on, 11.03.99 in the booking list.
const QDate kWoche(2099, 3, 5); // a Thursday: the play-week key of German cinemas

// Three offices A, B and C, each handling one operator of its own; A's and C's operators play the
// demo film in the week, B's operator plays nothing.
class TETransferMailFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SilentMode = true;
    fServer = std::make_unique<TTestSmtpServer>(CompanyMailServerOptions());
    // The signature is a fixed text because the first test compares the whole mail body, in which
    // it stands between the booking list and the line added by the dialog stub.
    PointCompaniesAtMailServer(*fServer,
                               QStringLiteral(", AutoBCC = NULL, EMailSignature = 'Mit freundlichen Grüßen'"));
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
    fCaches->Preload(nullptr);

    // Cuts existing operators off from their offices, so that the contact list holds just the
    // three inserted below. The item counts and indexes in the tests depend on it.
    ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET DispoExternKontaktID = 0"));
    // Film, cinema and house come from the engagement with the lowest ID, so the new engagements
    // refer to rows that already exist.
    const QVariantList demo = ExecSQLRow(
        Session(), QStringLiteral("SELECT FilmID, TheaterID, HausID FROM Einsatz ORDER BY EinsatzID LIMIT 1"), {});
    for (const char* buchstabe : {"A", "B", "C"}) {
      const QString name = QString::fromLatin1(buchstabe);
      const int kontakt = ExecSQLInt(
          QStringLiteral("INSERT INTO Kontakt (Kontakt, eMail, EMailCC, EMailBCC) VALUES (?, ?, ?, ?) "
                         "RETURNING KontaktID"),
          {QString(QStringLiteral("Dispo ") + name), QString(name.toLower() + QStringLiteral("@dispo.example")),
           QString(name.toLower() + QStringLiteral("-cc@dispo.example")),
           QString(name.toLower() + QStringLiteral("-bcc@dispo.example"))});
      const int betreiber = ExecSQLInt(QStringLiteral("INSERT INTO Betreiber (Betreiber, DispoExternKontaktID) "
                                                      "VALUES (?, ?) RETURNING BetreiberID"),
                                       {QString(QStringLiteral("Kinobetrieb ") + name), kontakt});
      // Stored before the skip below, so B has an entry too: index 0 is A, 1 is B and 2 is C.
      fKontakte << kontakt;
      if (name == QLatin1String("B"))
        continue;
      // The contact ID goes into the booking number, which makes it distinct per office and lets a
      // test work it out again: contact 7 would get 9807, shown as 9807-1/99. The term runs from
      // Thursday to the Wednesday six days later.
      ExecSQLCommand(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, "
                                    "BetreiberID, TerminVon, TerminBis, LMSatz, TBEmpfaenger) "
                                    "VALUES (?, 1, 2099, ?, ?, ?, ?, ?, ?, 0.5, 1)"),
                     {9800 + kontakt, demo[0], demo[1], demo[2], betreiber, kWoche, kWoche.addDays(6)});
    }
    // Checks the precondition of the tests: A's and C's engagements must fall under the play week
    // kWoche. A fatal failure in SetUp keeps the test body from running, so a shifted week shows
    // up here and not as a missing mail.
    const QString woche = QStringLiteral("SELECT count(*) FROM qryEinsatz WHERE Spielwoche = ? AND BetreiberID IN "
                                         "(SELECT BetreiberID FROM Betreiber WHERE DispoExternKontaktID > 0)");
    ASSERT_EQ(ExecSQLInt(woche, {kWoche}), 2) << "the demo cinema's play week starts on Thursday";

    // The service hands back a callable that yields the week, hence the lambda inside a lambda.
    ETransferMailServices().Spielwoche = [](QWidget*, bool) { return [] { return kWoche; }; };
    ETransferMailServices().EMailDialog = [this](TeTransferMail& mail, QWidget*) {
      // The address is noted before the answer is looked up, so an office that gets cancelled is
      // listed here as well.
      fGezeigt << mail.To;
      // An empty queue means "send". A test therefore queues only the answers up to the last one
      // that differs from it.
      const TeTransferMailAntwort antwort = fAntworten.empty() ? TeTransferMailAntwort::Senden : fAntworten.front();
      if (!fAntworten.empty())
        fAntworten.pop_front();
      // The mail comes in by reference, so this line has to turn up in the mail the server
      // receives. That shows the text edited in the dialog is what gets sent.
      mail.Body += QStringLiteral("\r\nGeprüft");
      fMails << mail;
      return antwort;
    };
  }

  void TearDown() override
  {
    EXPECT_TRUE(fRecorder.Errors.isEmpty()) << fRecorder.Errors.join(u'\n').toStdString();
    // The stub captured this fixture, so the services must be reset before the fixture is
    // destroyed.
    ETransferMailServices() = {};
    // The caches work on the session's connection and therefore go before the base class tears the
    // database down.
    fCaches.reset();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  std::unique_ptr<TTestSmtpServer> fServer;
  std::unique_ptr<TVirtualTableData> fCaches;
  TFormServicesRecorder fRecorder;
  QList<int> fKontakte;
  // Answers for the coming dialogs, taken from the front, one for each dialog shown.
  std::deque<TeTransferMailAntwort> fAntworten;
  QStringList fGezeigt;
  // Copies taken after the stub added its line, in the order of the dialogs.
  QList<TeTransferMail> fMails;
};

} // namespace

TEST_F(TETransferMailFormTest, AllContactsGetTheirFileAndTheOneWithoutEngagementsIsNamed)
{
  TeTransferMailForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("e-Transfer als Mail verschicken"));
  // The entry for all contacts plus A, B and C; this puts A at index 1, B at 2 and C at 3.
  ASSERT_EQ(form.KontaktComboBox()->count(), 4);
  EXPECT_EQ(form.KontaktComboBox()->currentText(), QStringLiteral("<alle Kontakte>"));
  EXPECT_EQ(form.KontaktComboBox()->itemText(2), QStringLiteral("Dispo B | b@dispo.example"));
  form.EMailButton()->click();

  EXPECT_EQ(fGezeigt, (QStringList{QStringLiteral("a@dispo.example"), QStringLiteral("c@dispo.example")}));
  EXPECT_EQ(fRecorder.Messages,
            QStringList{QStringLiteral("Keine Einsätze gefunden für:\r\n\r\nDispo B | b@dispo.example")});
  ASSERT_EQ(fMails.size(), 2);
  const QString konto = ExecSQLString(QStringLiteral("SELECT EMailKonto FROM qryEMailSettings WHERE VerleihID = ?"),
                                      {ActiveFirmaID(Session())});
  EXPECT_FALSE(konto.isEmpty());
  EXPECT_EQ(fMails[0].Versender, QStringLiteral("Diese Nachricht wird über den E-Mail-Server von <b>") + konto
                                     + QStringLiteral("</b> versendet"));
  EXPECT_EQ(fMails[0].Anhang, TeTransferMailForm::DateiName(kWoche, fKontakte[0]));

  const QList<QJsonObject> mails = fServer->Messages(2);
  ASSERT_EQ(mails.size(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QString name = i == 0 ? QStringLiteral("a") : QStringLiteral("c");
    const QJsonObject headers = mails[i][QStringLiteral("headers")].toObject();
    EXPECT_EQ(headers[QStringLiteral("to")].toString(), name + QStringLiteral("@dispo.example"));
    EXPECT_EQ(headers[QStringLiteral("cc")].toString(), name + QStringLiteral("-cc@dispo.example"));
    EXPECT_EQ(headers[QStringLiteral("subject")].toString(),
              QStringLiteral("eTransfer Datei für Spielwoche 05.03.2099"));
    // B sits between the two in fKontakte but gets no mail, so the second mail belongs to index 2.
    const int kontakt = fKontakte[i == 0 ? 0 : 2];
    // the body as the dialog left it: the heading, the booking list, the signature, the user's line
    EXPECT_EQ(
        mails[i][QStringLiteral("body")].toString().trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
        QStringLiteral("Diese Datei enthält folgende TBs:\n\n%1-1/99 | 05.03. - 11.03.99 | ").arg(9800 + kontakt)
            + ExecSQLString(QStringLiteral("SELECT Kurztitel || ' | ' || OrtAnzeige FROM qryEinsatz "
                                           "WHERE TBNr = ? AND TBJahr = 2099"),
                            {9800 + kontakt})
            + QStringLiteral("\nMit freundlichen Grüßen\nGeprüft"));
    const QJsonArray anhaenge = mails[i][QStringLiteral("attachments")].toArray();
    ASSERT_EQ(anhaenge.size(), 1);
    const QString datei = QStringLiteral("2099-03-05_%1.xml").arg(kontakt);
    EXPECT_EQ(anhaenge[0].toObject()[QStringLiteral("filename")].toString(), datei);
    // The attachment received must equal the file in the temp folder byte for byte, so the file
    // has to outlast the sending.
    const QByteArray xml = ReadFileBytes(anhaenge[0].toObject()[QStringLiteral("path")].toString());
    EXPECT_EQ(xml, ReadFileBytes(QDir(GetUserTempFolder()).filePath(datei)));
    EXPECT_TRUE(xml.contains(QStringLiteral("<TB>%1-1/99</TB>").arg(9800 + kontakt).toLatin1()));
    // the blind copy is a recipient of the envelope only
    QStringList empfaenger;
    for (const QJsonValue& adresse : mails[i][QStringLiteral("rcpt_tos")].toArray())
      empfaenger << adresse.toString();
    EXPECT_TRUE(empfaenger.contains(name + QStringLiteral("-bcc@dispo.example")))
        << empfaenger.join(u' ').toStdString();
  }
}

TEST_F(TETransferMailFormTest, OkForAllSendsTheRestUnseenAndCancelForAllEndsWithoutMessage)
{
  TeTransferMailForm form;
  // One answer is enough: if C's dialog did open, the stub would send as well and two mails would
  // still arrive. The list of addresses shown is what proves that C went out unseen.
  fAntworten = {TeTransferMailAntwort::AlleSenden};
  form.EMailButton()->click();
  EXPECT_EQ(fGezeigt, QStringList{QStringLiteral("a@dispo.example")});
  EXPECT_EQ(fServer->Messages(2).size(), 2);
  EXPECT_EQ(fRecorder.Messages.size(), 1);

  // the next run asks again; "Abbrechen für Alle" at the first office sends nothing and says nothing,
  // although B has no engagements
  fGezeigt.clear();
  // The recorder and the address list are cleared between runs, while the server keeps counting
  // its mails through the whole test.
  fRecorder.Messages.clear();
  fAntworten = {TeTransferMailAntwort::AlleAbbrechen};
  form.EMailButton()->click();
  EXPECT_EQ(fGezeigt, QStringList{QStringLiteral("a@dispo.example")});
  EXPECT_TRUE(fRecorder.Messages.isEmpty());

  // "Abbruch" skips one office only; the next gets the dialog again
  fGezeigt.clear();
  fAntworten = {TeTransferMailAntwort::Abbruch, TeTransferMailAntwort::Senden};
  form.EMailButton()->click();
  EXPECT_EQ(fGezeigt.size(), 2);
  // Two mails are left from the first run and the second run added none, so the third one, at
  // index 2, must be C's.
  EXPECT_EQ(fServer->Messages(3).size(), 3);
  EXPECT_EQ(fServer->Messages(3)[2][QStringLiteral("headers")].toObject()[QStringLiteral("to")].toString(),
            QStringLiteral("c@dispo.example"));
}

TEST_F(TETransferMailFormTest, OneChosenContactAloneAndFileNames)
{
  TeTransferMailForm form;
  form.KontaktComboBox()->setCurrentIndex(3);
  form.EMailButton()->click();
  EXPECT_EQ(fGezeigt, QStringList{QStringLiteral("c@dispo.example")});
  // B has no engagements either way, but it is not named when another office was chosen.
  EXPECT_TRUE(fRecorder.Messages.isEmpty());
  form.KontaktComboBox()->setCurrentIndex(2);
  form.EMailButton()->click();
  EXPECT_EQ(fRecorder.Messages,
            QStringList{QStringLiteral("Keine Einsätze gefunden für:\r\n\r\nDispo B | b@dispo.example")});

  // Month and day are padded to two digits, the contact ID is appended as it is.
  EXPECT_EQ(TeTransferMailForm::DateiName(QDate(2025, 3, 6), 12),
            QDir(GetUserTempFolder()).filePath(QStringLiteral("2025-03-06_12.xml")));
}
