// Dispatch of print runs by e-mail against a real mail server: how jobs are grouped into mails
// (never two recipients in one mail), what each mail carries (recipients, subject, attachment name
// and pages, the document lines of the body), the answers of the mail dialog ("OK für Alle",
// "Abbrechen für Alle"), the 25-job limit, dunning letters and eTransfer runs, and that exactly the
// jobs of the mails sent are marked with the dispatch's time.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/TempTableDataUnit.h"
#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "documents/printjobs/DruckjobVersandUnit.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/VerleihMailUnit.h"
#include "shell/core/TBDruckUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestCompanyMail.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <deque>

namespace {

// A PDF of one page naming its job, above the size of a failed rendering.
void WriteOnePagePdf(const QString& path, int job)
{
  // The painter is declared after the writer and so destroyed before it, which ends the page and
  // completes the file by the time the function returns. Callers can hand the path on at once.
  QPdfWriter writer(path);
  // At 72 dots per inch one unit is one point. The last of the 40 lines then stands at 40 + 39 *
  // 14 = 586, well within the height of an A4 page, so the text stays on one page.
  writer.setResolution(72);
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  // The job number is followed by a blank, so a search for "Druckauftrag 1 " does not also match
  // job 12.
  for (int line = 0; line < 40; ++line)
    painter.drawText(40, 40 + line * 14,
                     QStringLiteral("Druckauftrag %1 Zeile %2 ABCDEFGHIJKLMNOPQRSTUVWXYZ").arg(job).arg(line));
}

// A value that is not an array gives an empty list, so a missing member shows up as a failed
// comparison and not as a crash.
QStringList Strings(const QJsonValue& array)
{
  QStringList list;
  for (const QJsonValue& value : array.toArray())
    list.append(value.toString());
  return list;
}

// Returns an empty string when the mail lacks the header. JSON keys are case sensitive, and the
// tests ask for the name in lower case.
QString Header(const QJsonObject& mail, const char* name)
{
  return mail[QStringLiteral("headers")].toObject()[QString::fromLatin1(name)].toString();
}

QJsonArray Attachments(const QJsonObject& mail)
{
  return mail[QStringLiteral("attachments")].toArray();
}

// The demo's main company sends through the local server (STARTTLS, with login); the other
// companies inherit its settings.
class TDruckjobVersandTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SilentMode = true;
    // The server has to exist before the companies are pointed at it, because the call below takes
    // the running server as its first argument.
    fServer = std::make_unique<TTestSmtpServer>(CompanyMailServerOptions());
    // Both texts are pieces of SQL: the first continues a SET list, hence its leading comma, the
    // second limits the change to company 1. Without an automatic BCC the recipient lists can be
    // compared exactly, and the signature is what the body checks look for.
    PointCompaniesAtMailServer(*fServer, QStringLiteral(", AutoBCC = NULL, EMailSignature = 'Mit freundlichen Grüßen'"),
                               QStringLiteral("WHERE VerleihID = 1"));
    fVersand = std::make_unique<TDruckjobVersand>(Session(), nullptr);
    // Replaces the report engine by a page that names its job. The job number is read from the
    // text after the last "=" of the statement, so one ending in "= 17" gives page 17; a statement
    // ending in anything but a number would give job 0.
    fVersand->Pipeline().Render = [this](int, const QString& datei, const QString& sql, bool) {
      ++fRendered;
      WriteOnePagePdf(datei, sql.section(QLatin1Char('='), -1).trimmed().toInt());
    };
    // Answers the mail dialog without showing it and records the recipients it was opened with. A
    // test queues its answers in fAnswers in the order of the dialogs; once the queue is empty the
    // answer is "OK für Alle".
    fVersand->ShowDialog = [this](TTBEMailForm& dialog) {
      fDialogs << dialog.To();
      const int answer = fAnswers.empty() ? mrEMailOKFuerAlle : fAnswers.front();
      if (!fAnswers.empty())
        fAnswers.pop_front();
      return answer;
    };
  }

  void TearDown() override
  {
    // The dispatcher goes first, while the session it was built with and the fixture its callbacks
    // point to still exist.
    fVersand.reset();
    // The step belongs to a global instance and outlives the test. The eTransfer test installs a
    // callback that refers to one of its local variables, so leaving it in place would let a later
    // test write to a variable that is gone.
    TGRIMData::Instance().Steps.CreateETransfer = nullptr;
    // The mail test mode writes its timing log into this folder; deleting it lets the next test
    // start without an old log.
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // Unprinted jobs of `art` for the demo engagement `einsatz`, to go by `versandart`.
  static QList<int> NewJobs(int count, int einsatz = 1, int art = 1, int versandart = 2)
  {
    // Inserts the jobs one by one and returns their keys in that order, which the tests rely on
    // when they pair jobs with recipients or pages. Datum is not set here, since a value in it is
    // what Printed counts as sent.
    QList<int> ids;
    for (int i = 0; i < count; ++i)
      ids << ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, VerleihID) "
                                       "VALUES (?, 0, ?, ?, 1) RETURNING TBDruckID"),
                        {einsatz, art, versandart});
    return ids;
  }

  // The run of kind `art` in tmp_tempDruckjob, as the window's send button builds it.
  TDruckjobVersandAuftrag Lauf(int art = 1, int versandart = 2, bool begrenzen = false)
  {
    // The clause and Params belong together: UngedruckterLaufWhere returns the one and receives
    // the other to fill. A test that replaces the clause has to clear Params first, as the dunning
    // test does.
    TDruckjobVersandAuftrag auftrag;
    auftrag.Art = art;
    auftrag.Versandart = versandart;
    auftrag.SqlWhere = UngedruckterLaufWhere(art, versandart, auftrag.Params);
    auftrag.Begrenzen = begrenzen;
    return auftrag;
  }

  // Gives a job of tmp_tempDruckjob the recipient of a test: contact (0 none), address, account.
  static void Empfaenger(int tbDruckID, int kontakt, const QString& email, int konto = 1)
  {
    // Works on the temporary table, so Prepare must have run before it and the send must come
    // after. NULLIF turns contact 0 into NULL, and clearing CC and BCC leaves the given address as
    // the job's sole recipient.
    ExecSQLCommand(QStringLiteral("UPDATE ") + TempTableName(kDruckjobTempTable)
                       + QStringLiteral(" SET KontaktID = NULLIF(?, 0), EMail = ?, EMailCC = NULL, EMailBCC = NULL, "
                                        "EMailKontoID = ? WHERE TBDruckID = ?"),
                   {kontakt, email, konto, tbDruckID});
  }

  static int Printed(const QList<int>& ids)
  {
    // Passes the keys as one array literal, for example "{4,5,6}", so one statement serves a list
    // of any length. An empty list gives "{}", which matches no job and counts 0.
    QStringList texts;
    for (int id : ids)
      texts << QString::number(id);
    return ExecSQLInt(
        QStringLiteral("SELECT count(*) FROM TBDruck WHERE Datum IS NOT NULL AND TBDruckID = ANY(?::integer[])"),
        {QString(QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}'))});
  }

  // Sends the jobs of tmp_tempDruckjob after the test set their recipients.
  bool SendPrepared(const TDruckjobVersandAuftrag& auftrag) { return fVersand->SendTempTableJobs(auftrag); }

  // Builds the temporary table without sending, which leaves room for Empfaenger before
  // SendPrepared. Tests that call SendJobsByMail skip this step and take the recipients from the
  // contact's own record.
  void Prepare(const TDruckjobVersandAuftrag& auftrag)
  {
    CreateDruckjobTempTable(Session(), noxDruckart(auftrag.Art), auftrag.SqlWhere, auftrag.Begrenzen, false,
                            auftrag.Params);
  }

  // Members are destroyed in reverse order, so the server declared here outlives the dispatcher
  // that sends to it.
  std::unique_ptr<TTestSmtpServer> fServer;
  std::unique_ptr<TDruckjobVersand> fVersand;
  TFormServicesRecorder fRecorder;
  // Answers still to be given, taken from the front, one per dialog.
  std::deque<int> fAnswers;
  // One entry per dialog shown, so its size also tells how many mails were put before the user.
  QStringList fDialogs;
  // Counts the calls of the rendering callback, so a test can show that stored documents were used
  // instead.
  int fRendered = 0;
};

} // namespace

TEST_F(TDruckjobVersandTest, FiveJobsOfOneContactGoAsOneMailWithOnePdfAndFiveLines)
{
  // The wording of subjects can depend on the customer number, as the table of the names test
  // shows for kind 10, so the test fixes the number before it compares a subject.
  Session().SetNoxKundennummer(0);
  // The five jobs belong to the same engagement and so to the same contact and mail account, which
  // is what makes them one mail.
  const QList<int> ids = NewJobs(5);
  // the cinema's contact of the demo engagement gets the address the mail goes to
  ExecSQLCommand(
      QStringLiteral("UPDATE Kontakt SET eMail = 'dispo@kino.example', EMailCC = 'chef@kino.example', "
                     "EMailBCC = NULL WHERE KontaktID = (SELECT KontaktID FROM qryTBDruck WHERE TBDruckID = ?)"),
      {ids[0]});
  ASSERT_TRUE(fVersand->SendJobsByMail(Lauf())) << fRecorder.Messages.join(QLatin1Char('\n')).toStdString();

  const QList<QJsonObject> mails = fServer->Messages(1);
  // Later lines index the list, so a wrong size has to end the test here. The separate
  // MessageCount below shows that no further mail reached the server.
  ASSERT_EQ(mails.size(), 1);
  EXPECT_EQ(fServer->MessageCount(), 1);
  const QJsonObject& mail = mails[0];
  // The list is compared in order: the contact's own address comes first, its CC address second.
  EXPECT_EQ(Strings(mail[QStringLiteral("rcpt_tos")]),
            (QStringList{QStringLiteral("dispo@kino.example"), QStringLiteral("chef@kino.example")}));
  EXPECT_EQ(Header(mail, "subject"), QStringLiteral("Terminbestätigungen (PDF)"));
  const QString body = mail[QStringLiteral("body")].toString();
  EXPECT_TRUE(body.contains(QStringLiteral("Enthaltene TBs:")));
  // Four fields have three separators, so five lines give 5 * 3 = 15. A signature containing " | "
  // would upset this count.
  EXPECT_EQ(body.count(QStringLiteral(" | ")), 15) << "five lines of four fields: " << body.toStdString();
  EXPECT_TRUE(body.contains(QStringLiteral("Mit freundlichen Grüßen")));

  const QJsonArray anhang = Attachments(mail);
  ASSERT_EQ(anhang.size(), 1);
  const QString name = anhang[0].toObject()[QStringLiteral("filename")].toString();
  // The name is built from the dispatch's own time and not from the clock, so the test holds even
  // if the minute changes between the send and this check.
  const QString stempel = fVersand->EMailZeitstempel.toString(QStringLiteral("yyMMdd-hhmm"));
  EXPECT_EQ(name, QStringLiteral("Demo Verleih TB-") + stempel + QStringLiteral(".pdf"));
  const QStringList pages = PdfPages(anhang[0].toObject()[QStringLiteral("path")].toString());
  ASSERT_EQ(pages.size(), 5);
  // The pages must follow the order of the jobs. The blank after the number in the searched text
  // keeps job 1 from matching the page of job 12.
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(pages[i].contains(QStringLiteral("Druckauftrag %1 ").arg(ids[i]))) << i;

  // one dialog, then all jobs printed with the dispatch's time
  EXPECT_EQ(fDialogs.size(), 1);
  // The jobs carry the time in whole seconds, while the dispatch's time may hold milliseconds, so
  // it is cut to the second before the comparison.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(DISTINCT Datum) FROM TBDruck WHERE TBDruckID = ANY(?::integer[]) "
                                      "AND Datum = date_trunc('second', ?::timestamp)"),
                       {QStringLiteral("{%1,%2,%3,%4,%5}").arg(ids[0]).arg(ids[1]).arg(ids[2]).arg(ids[3]).arg(ids[4]),
                        fVersand->EMailZeitstempel}),
            1);
  EXPECT_EQ(Printed(ids), 5);
}

TEST_F(TDruckjobVersandTest, EachRecipientGetsItsOwnMail)
{
  // The recipient given to one job; a contact of 0 stands for a job without contact.
  struct TEmpfaenger
  {
    int kontakt;
    const char* email;
    int konto;
  };
  struct TFall
  {
    const char* name;
    QList<TEmpfaenger> jobs;
    QStringList erwartet; // the first recipient of each mail, in order
  };
  // The cases show what keeps jobs together. Two jobs with the same contact and account make one
  // mail of two pages. Another contact or another account splits them. Without a contact each job
  // goes alone, even when the addresses are equal.
  const QList<TFall> faelle = {
      {"one contact", {{7, "a@kino.example", 1}, {7, "a@kino.example", 1}}, {"a@kino.example"}},
      {"two contacts of one cinema",
       {{7, "a@kino.example", 1}, {8, "b@kino.example", 1}},
       {"a@kino.example", "b@kino.example"}},
      {"one contact through two mail accounts",
       {{7, "a@kino.example", 1}, {7, "a@kino.example", 2}},
       {"a@kino.example", "a@kino.example"}},
      {"jobs without contact with two addresses",
       {{0, "a@kino.example", 1}, {0, "b@kino.example", 1}},
       {"a@kino.example", "b@kino.example"}},
      {"jobs without contact with one address",
       {{0, "a@kino.example", 1}, {0, "a@kino.example", 1}},
       {"a@kino.example", "a@kino.example"}},
  };
  // The server keeps the mails of earlier cases, so this is the offset of the current case's first
  // mail. After the first case it is 1, and the second case finds its mails at 1 and 2. The five
  // cases add up to 1 + 2 + 2 + 2 + 2 = 9.
  int gesendet = 0;
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const QList<int> ids = NewJobs(int(fall.jobs.size()));
    const TDruckjobVersandAuftrag auftrag = Lauf();
    Prepare(auftrag);
    for (qsizetype i = 0; i < ids.size(); ++i)
      Empfaenger(ids[i], fall.jobs[i].kontakt, QString::fromLatin1(fall.jobs[i].email), fall.jobs[i].konto);
    ASSERT_TRUE(SendPrepared(auftrag));
    const QList<QJsonObject> mails = fServer->Messages(gesendet + int(fall.erwartet.size()));
    ASSERT_EQ(mails.size(), gesendet + fall.erwartet.size());
    for (qsizetype m = 0; m < fall.erwartet.size(); ++m) {
      const QJsonObject& mail = mails[gesendet + m];
      EXPECT_EQ(Strings(mail[QStringLiteral("rcpt_tos")]), QStringList{fall.erwartet[m]}) << m;
      // Assumes the jobs are spread evenly over the mails: 2 jobs in 1 mail give 2 pages, 2 jobs
      // in 2 mails give 1. A case with an uneven split would need its page counts listed.
      EXPECT_EQ(PdfPages(Attachments(mail)[0].toObject()[QStringLiteral("path")].toString()).size(),
                int(ids.size()) / int(fall.erwartet.size()));
    }
    gesendet += int(fall.erwartet.size());
    // This also matters for the next case: its run selects unprinted jobs, so one left over here
    // would turn up there without a recipient set by the test.
    EXPECT_EQ(Printed(ids), ids.size());
  }
  EXPECT_EQ(fServer->MessageCount(), gesendet);
}

TEST_F(TDruckjobVersandTest, CancelForAllOnTheSecondMailSendsNothingMoreAndLeavesTheRestUnprinted)
{
  const QList<int> ids = NewJobs(3);
  const TDruckjobVersandAuftrag auftrag = Lauf();
  Prepare(auftrag);
  Empfaenger(ids[0], 7, QStringLiteral("a@kino.example"));
  Empfaenger(ids[1], 8, QStringLiteral("b@kino.example"));
  Empfaenger(ids[2], 9, QStringLiteral("c@kino.example"));
  // The first answer sends one mail and asks again; the second ends the dispatch. The third mail
  // therefore opens no dialog, which the count of two below confirms.
  fAnswers = {mrEMailOK, mrEMailAbbrechenFuerAlle};
  // The user's cancelling is not a failure: the call still returns true, and the unsent jobs are
  // told apart by their empty Datum.
  EXPECT_TRUE(SendPrepared(auftrag));
  EXPECT_EQ(fDialogs.size(), 2);
  EXPECT_EQ(fServer->Messages(1).size(), 1);
  EXPECT_EQ(fServer->MessageCount(), 1);
  EXPECT_EQ(Printed({ids[0]}), 1);
  EXPECT_EQ(Printed({ids[1], ids[2]}), 0);
}

TEST_F(TDruckjobVersandTest, OkForAllSendsTheRestUnseenExceptAMailWithoutRecipient)
{
  const QList<int> ids = NewJobs(4);
  const TDruckjobVersandAuftrag auftrag = Lauf();
  Prepare(auftrag);
  Empfaenger(ids[0], 7, QStringLiteral("a@kino.example"));
  Empfaenger(ids[1], 8, QStringLiteral("b@kino.example"));
  Empfaenger(ids[2], 9, QString());
  Empfaenger(ids[3], 10, QStringLiteral("d@kino.example"));
  // the job without address sorts last; its dialog is shown although "OK für Alle" was given
  fAnswers = {mrEMailOKFuerAlle, mrEMailAbbruch};
  EXPECT_TRUE(SendPrepared(auftrag));
  // The mails to b and d are missing from the list because they went out unseen after the first
  // answer. The empty entry is the mail without address.
  EXPECT_EQ(fDialogs, (QStringList{QStringLiteral("a@kino.example"), QString()}));
  EXPECT_EQ(fServer->Messages(3).size(), 3);
  EXPECT_EQ(Printed({ids[0], ids[1], ids[3]}), 3);
  EXPECT_EQ(Printed({ids[2]}), 0) << "a mail not sent keeps its job in the queue";
}

TEST_F(TDruckjobVersandTest, WithTheLimitFortyJobsGoInTwoDispatchesOfTwentyFiveAndFifteen)
{
  const QList<int> ids = NewJobs(40);
  // The 40 jobs share one contact, so each dispatch makes a single mail and its page count equals
  // the number of jobs taken.
  ExecSQLCommand(QStringLiteral("UPDATE Kontakt SET eMail = 'dispo@kino.example', EMailCC = NULL, EMailBCC = NULL "
                                "WHERE KontaktID = (SELECT KontaktID FROM qryTBDruck WHERE TBDruckID = ?)"),
                 {ids[0]});
  ASSERT_TRUE(fVersand->SendJobsByMail(Lauf(1, 2, true)));
  EXPECT_EQ(Printed(ids), 25);
  // The clause is built anew and finds the jobs still unprinted, 40 - 25 = 15, so a caller works
  // off a long queue by sending again.
  ASSERT_TRUE(fVersand->SendJobsByMail(Lauf(1, 2, true)));
  EXPECT_EQ(Printed(ids), 40);
  const QList<QJsonObject> mails = fServer->Messages(2);
  ASSERT_EQ(mails.size(), 2);
  EXPECT_EQ(PdfPages(Attachments(mails[0])[0].toObject()[QStringLiteral("path")].toString()).size(), 25);
  EXPECT_EQ(PdfPages(Attachments(mails[1])[0].toObject()[QStringLiteral("path")].toString()).size(), 15);
}

TEST_F(TDruckjobVersandTest, ADunningMailCarriesOnlyTheSignatureAndTheDunningFileName)
{
  TVirtualTableData caches(Session());
  caches.SetConnection(&Session());
  caches.Preload(nullptr);
  // a dunning letter holds the operator's key and the PDF the dunning run stored
  const int betreiber = ExecSQLInt(QStringLiteral("SELECT min(BetreiberID) FROM Betreiber"));
  const QString pdf = GetUserTempFolder() + QStringLiteral("mahnung-quelle.pdf");
  // The folder may not exist yet, and the PDF writer does not create one.
  QDir().mkpath(GetUserTempFolder());
  // The page carries a number chosen here and not the job's key, so finding it in the attachment
  // shows that the stored bytes were sent.
  WriteOnePagePdf(pdf, 4711);
  const int id =
      ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, VerleihID, "
                                "DokumentPDF, DokumentDatum) VALUES (?, 1, 10, 2, 1, ?, localtimestamp) "
                                "RETURNING TBDruckID"),
                 {betreiber, ReadFileBytes(pdf)});
  TDruckjobVersandAuftrag auftrag = Lauf(10, 2);
  // Lauf has filled Params for its own clause. Those values have to go before the clause for a
  // single job adds its own, or values and placeholders would no longer match.
  auftrag.Params.clear();
  auftrag.SqlWhere = EinzelnerJobWhere(id, auftrag.Params);
  Prepare(auftrag);
  Empfaenger(id, 7, QStringLiteral("buchhaltung@kino.example"));
  ASSERT_TRUE(SendPrepared(auftrag)) << fRecorder.Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(fRendered, 0) << "dunning letters are never rendered here";

  const QList<QJsonObject> mails = fServer->Messages(1);
  ASSERT_EQ(mails.size(), 1);
  EXPECT_EQ(Header(mails[0], "subject"), QStringLiteral("Kontoauszug/Mahnung (PDF)"));
  // The comparison is for equality, so the list of jobs that other mails carry under "Enthaltene
  // TBs:" must be missing here.
  EXPECT_EQ(mails[0][QStringLiteral("body")].toString().trimmed(), QStringLiteral("Mit freundlichen Grüßen"));
  // Unlike the name of a confirmation, this one starts with the kind's code and has no company
  // name before it.
  EXPECT_EQ(Attachments(mails[0])[0].toObject()[QStringLiteral("filename")].toString(),
            QStringLiteral("Mahnung-") + fVersand->EMailZeitstempel.toString(QStringLiteral("yyMMdd-hhmm"))
                + QStringLiteral(".pdf"));
  EXPECT_TRUE(PdfText(Attachments(mails[0])[0].toObject()[QStringLiteral("path")].toString())
                  .contains(QStringLiteral("Druckauftrag 4711")));
}

TEST_F(TDruckjobVersandTest, AnETransferRunWithoutBookingFileGoesAsPdfAndWithOneAsPdfXml)
{
  const QList<int> ersteIds = NewJobs(2, 1, 1, 3);
  TDruckjobVersandAuftrag auftrag = Lauf(1, 3);
  Prepare(auftrag);
  for (int id : ersteIds)
    Empfaenger(id, 7, QStringLiteral("a@kino.example"));
  ASSERT_TRUE(SendPrepared(auftrag));
  // a run without the booking-file writer goes as PDF alone and says nothing about it
  EXPECT_FALSE(fVersand->Protokoll.join(QLatin1Char('\n')).contains(QStringLiteral("eTransfer")));

  QString where;
  // The step is called with a clause naming the jobs and the file to write. The file closes when
  // the callback returns, so its content is complete before it is attached, and the result tells
  // whether anything was written.
  TGRIMData::Instance().Steps.CreateETransfer = [&where](const QString& clause, const QString& datei) {
    where = clause;
    QFile file(datei);
    return file.open(QIODevice::WriteOnly) && file.write("<eTransfer/>") > 0;
  };
  const QList<int> zweiteIds = NewJobs(2, 1, 1, 3);
  // The first two jobs are printed by now, so the same kind of run picks up the two new ones
  // alone.
  auftrag = Lauf(1, 3);
  Prepare(auftrag);
  for (int id : zweiteIds)
    Empfaenger(id, 7, QStringLiteral("a@kino.example"));
  ASSERT_TRUE(SendPrepared(auftrag));
  // The clause lists the keys in job order after a leading -1: for jobs 12 and 13 it contains
  // "-1,12,13".
  EXPECT_TRUE(where.contains(QStringLiteral("-1,%1,%2").arg(zweiteIds[0]).arg(zweiteIds[1]))) << where.toStdString();

  const QList<QJsonObject> mails = fServer->Messages(2);
  ASSERT_EQ(mails.size(), 2);
  EXPECT_EQ(Header(mails[0], "subject"), QStringLiteral("Terminbestätigungen (PDF)"));
  EXPECT_EQ(Attachments(mails[0]).size(), 1);
  EXPECT_EQ(Header(mails[1], "subject"), QStringLiteral("Terminbestätigungen (PDF/XML)"));
  // The PDF stays the first attachment and the booking file follows as the second, which the index
  // below relies on.
  ASSERT_EQ(Attachments(mails[1]).size(), 2);
  EXPECT_TRUE(
      Attachments(mails[1])[1].toObject()[QStringLiteral("filename")].toString().endsWith(QStringLiteral(".xml")));
  EXPECT_EQ(ReadFileBytes(Attachments(mails[1])[1].toObject()[QStringLiteral("path")].toString()),
            QByteArray("<eTransfer/>"));
}

TEST_F(TDruckjobVersandTest, EveryMailCarriesTheTermsOfBusinessWhereTheRunPutThem)
{
  // the report engine renders the terms of business of system folder 800007
  InstallDocumentsServices();
  const QList<int> ids = NewJobs(2);
  const TDruckjobVersandAuftrag auftrag = Lauf();
  Prepare(auftrag);
  Empfaenger(ids[0], 7, QStringLiteral("a@kino.example"));
  Empfaenger(ids[1], 8, QStringLiteral("b@kino.example"));
  ASSERT_TRUE(SendPrepared(auftrag)) << fRecorder.Messages.join(QLatin1Char('\n')).toStdString();
  // The services are installed globally, so they are taken back once the mails are sent; the
  // checks below read nothing but what the server received.
  ResetReportServices();

  const QList<QJsonObject> mails = fServer->Messages(2);
  ASSERT_EQ(mails.size(), 2);
  for (const QJsonObject& mail : mails) {
    const QJsonArray anhang = Attachments(mail);
    // The terms come as a second attachment behind the jobs' PDF. With two contacts there are two
    // mails, so the loop shows that they are not attached to the first one alone.
    ASSERT_EQ(anhang.size(), 2) << fVersand->Protokoll.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(anhang[1].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("Unsere AGBs.pdf"));
    EXPECT_TRUE(PdfText(anhang[1].toObject()[QStringLiteral("path")].toString())
                    .contains(QStringLiteral("Allgemeine Geschäftsbedingungen")));
  }
}

TEST_F(TDruckjobVersandTest, MailTestModeSendsToTheTestMailboxAndKeepsATimingLog)
{
  Session().SetMailtest(true);
  const QList<int> ids = NewJobs(1);
  const TDruckjobVersandAuftrag auftrag = Lauf();
  Prepare(auftrag);
  Empfaenger(ids[0], 7, QStringLiteral("a@kino.example"));
  ASSERT_TRUE(SendPrepared(auftrag));
  // The dialog shows the test mailbox followed by the real recipient, so the user can see where
  // the mail would have gone. The server's recipient list below holds the mailbox alone.
  EXPECT_EQ(fDialogs, QStringList{QStringLiteral("mailtest@localhost;a@kino.example")});
  const QList<QJsonObject> mails = fServer->Messages(1);
  ASSERT_EQ(mails.size(), 1);
  EXPECT_EQ(Strings(mails[0][QStringLiteral("rcpt_tos")]), QStringList{QStringLiteral("mailtest@localhost")});
  // The log must begin with the start of the document creation, so an entry left by an earlier run
  // would fail the check.
  const QString log = QString::fromUtf8(ReadFileBytes(GetUserDataFolder() + QStringLiteral("zrmail.txt")));
  EXPECT_TRUE(log.startsWith(QStringLiteral("CreateDocuments Begin: "))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("CreateDocuments End: ")));
  EXPECT_TRUE(log.contains(QStringLiteral("Finished: ")));
}

// Needs no fixture: both functions work on their arguments alone, without database or mail server.
TEST(DruckjobVersandNamen, KindTableAndAttachmentNames)
{
  // One kind of document for one customer number, with the code, the subject without its "(PDF)"
  // ending and the accounting flag expected for it.
  struct TFall
  {
    int art;
    int kunde;
    const char* code;
    const char* betreff;
    bool buchhaltung;
  };
  // For kind 10 the customer number decides: 4 shortens the subject, 17 changes code and subject,
  // and 25 appends the name passed as third argument. The other customers in the table get the
  // plain wording.
  const TFall faelle[] = {
      {1, 1, "TB", "Terminbestätigungen", false},
      {0, 4, "TB", "Terminbestätigung", false},
      {2, 1, "KORR", "Abrechnungskorrekturen", true},
      {3, 1, "A", "Terminänderungen", false},
      {4, 1, "STO", "Stornierungen", false},
      {6, 1, "FIX", "Terminbestätigung/Rechnungen", false},
      {7, 1, "V", "Verzugszinsen", true},
      {9, 1, "R", "Rechnungen", true},
      {11, 1, "STR", "Stornorechnungen", true},
      {10, 1, "Mahnung", "Kontoauszug/Mahnung", true},
      {10, 4, "Mahnung", "Kontoauszug", true},
      {10, 17, "Erinnerung", "Erinnerung", true},
      {10, 25, "Mahnung", "Kontoauszug/Mahnung: Kino AG", true},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(std::to_string(fall.art) + "/" + std::to_string(fall.kunde));
    const TVersandArtDaten daten = VersandArtDaten(fall.art, fall.kunde, QStringLiteral("Kino AG"));
    EXPECT_EQ(daten.Code, QString::fromUtf8(fall.code));
    EXPECT_EQ(daten.Betreff, QString::fromUtf8(fall.betreff));
    EXPECT_EQ(daten.Buchhaltung, fall.buchhaltung);
  }
  const QDateTime stempel(QDate(2026, 12, 3), QTime(9, 5, 7, 120));
  EXPECT_EQ(AnhangName(QStringLiteral("A/B*C|D?E<F>G\\H R"), stempel),
            QStringLiteral("A-B-C-D-E-F-G-H R-261203-0905.pdf"));
}
