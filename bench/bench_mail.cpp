// Mail sending: 100 mails with a 100 KB attachment through SendVerleihMail (settings row, scrambled
// login, NOOP log-in transfer, MIME message) against the same mails through a bare libcurl send, both
// over STARTTLS with a login to a local mail server, one connection per mail. SendVerleihMail may
// take at most 1.3 times as long.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/VerleihMailUnit.h"
#include "support/TestSmtpServer.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <curl/curl.h>

#include <chrono>

namespace {

constexpr int kMails = 100;

struct TSetup
{
  QTemporaryDir Files;
  QString Attachment;
  std::unique_ptr<TTestSmtpServer> Server;
};

TSetup& Setup()
{
  static TSetup setup = [] {
    TSetup s;
    s.Attachment = s.Files.filePath(QStringLiteral("Abrechnung.pdf"));
    QFile file(s.Attachment);
    file.open(QIODevice::WriteOnly);
    QByteArray data(100 * 1024, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
      data[i] = char((i * 131) % 251);
    file.write(data);
    file.close();
    s.Server = std::make_unique<TTestSmtpServer>(TTestSmtpServer::TOptions{
        TTestSmtpServer::TMode::StartTLS, QStringLiteral("bench"), QStringLiteral("Kennwort"), {}});
    return s;
  }();
  return setup;
}

void ReportTime(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
  const double seconds = ReportIterationTime(state, start);
  state.counters["ms_pro_Mail"] = seconds * 1e3 / kMails;
}

size_t Discard(char*, size_t size, size_t count, void*)
{
  return size * count;
}

void BareCurlSend(benchmark::State& state)
{
  TSetup& setup = Setup();
  const QByteArray url = QStringLiteral("smtp://127.0.0.1:%1").arg(setup.Server->Port()).toUtf8();
  const QByteArray caFile = setup.Server->CertFile().toUtf8();
  const QByteArray attachment = setup.Attachment.toUtf8();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMails; ++i) {
      CURL* curl = curl_easy_init();
      curl_easy_setopt(curl, CURLOPT_URL, url.constData());
      curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
      curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
      curl_easy_setopt(curl, CURLOPT_USERNAME, "bench");
      curl_easy_setopt(curl, CURLOPT_PASSWORD, "Kennwort");
      curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<dispo@mirandol.example>");
      curl_slist* recipients = curl_slist_append(nullptr, "<kino@example.org>");
      curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
      curl_slist* headers = curl_slist_append(nullptr, "From: Mirandol Disposition <dispo@mirandol.example>");
      headers = curl_slist_append(headers, "To: kino@example.org");
      headers = curl_slist_append(headers, "Subject: Abrechnung");
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      curl_mime* mime = curl_mime_init(curl);
      curl_mimepart* text = curl_mime_addpart(mime);
      curl_mime_data(text, "Anbei die Abrechnung.", CURL_ZERO_TERMINATED);
      curl_mimepart* file = curl_mime_addpart(mime);
      curl_mime_filedata(file, attachment.constData());
      curl_mime_encoder(file, "base64");
      curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
      if (curl_easy_perform(curl) != CURLE_OK)
        state.SkipWithError("bare send failed");
      curl_mime_free(mime);
      curl_slist_free_all(headers);
      curl_slist_free_all(recipients);
      curl_easy_cleanup(curl);
    }
    ReportTime(state, start);
  }
}

void SendVerleihMailCalls(benchmark::State& state)
{
  TSetup& setup = Setup();
  ProgramSettings().setValue(QStringLiteral("Mail/CAFile"), setup.Server->CertFile());
  // the settings of company record 1 for the run, restored after it
  QSqlQuery saved =
      noxGlobals->Run(QStringLiteral("SELECT SMTPServer, UseSSL, SSLPort, SMTPUserName, POPPassword, AutoBCC "
                                     "FROM Verleih WHERE VerleihID = 1"));
  saved.next();
  const QVariantList old{saved.value(0), saved.value(1), saved.value(2),
                         saved.value(3), saved.value(4), saved.value(5)};
  ExecSQLCommand(
      QStringLiteral("UPDATE Verleih SET SMTPServer = '127.0.0.1', UseSSL = 1, SSLPort = ?, SMTPUserName = ?, "
                     "POPPassword = ?, AutoBCC = NULL WHERE VerleihID = 1"),
      {setup.Server->Port(), ScrambleText(QStringLiteral("bench"), noxScrambleKeyStored),
       ScrambleText(QStringLiteral("Kennwort"), noxScrambleKeyStored)});
  // the password is kept on the workstation, for the mail account the settings name
  VerleihMailKennwortSetzen(ExecSQLInt(QStringLiteral("SELECT EMailKontoID FROM qryEMailSettings WHERE VerleihID = 1")),
                            QStringLiteral("Kennwort"));
  // a failure is logged, not shown
  noxGlobals->SilentMode = true;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMails; ++i)
      if (!SendVerleihMail(1, QStringLiteral("kino@example.org"), {}, {}, QStringLiteral("Abrechnung"),
                           QStringLiteral("Anbei die Abrechnung."), setup.Attachment, false))
        state.SkipWithError(noxGlobals->LastMailError.toStdString().c_str());
    ReportTime(state, start);
  }
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET SMTPServer = ?, UseSSL = ?, SSLPort = ?, SMTPUserName = ?, "
                                "POPPassword = ?, AutoBCC = ? WHERE VerleihID = 1"),
                 old);
}

} // namespace

// The Python mail server's own time per mail varies by a fifth between runs: the median of five
// interleaved repetitions stands for each case (with three, one slow repetition moved the ratio by a
// tenth). A repetition sends one round of 100 mails, some four seconds: the spread lies between the
// repetitions, which a longer round in each would not narrow, and the figure is per mail.
BENCHMARK(BareCurlSend)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(SendVerleihMailCalls)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv)
{
  // the CA file setting of the run goes to a settings folder of its own
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  const int result = RunBenchmarks(argc, argv, {{"SendVerleihMailCalls", "BareCurlSend", 1.3, true}});
  Setup().Server.reset();
  return result;
}
