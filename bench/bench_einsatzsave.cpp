// Saving new engagements: a workstation's 50 new engagements of one year saved through the dialog's
// save from one session alone, and four workstations saving their 50 each at once, each a process of
// its own with its own session running the same save. Both print the time per save; the concurrent
// run also checks that no booking number was given twice. Four workstations saving at once may take
// at most twice as long for their share as one workstation alone: the number lock of the year is held
// only from the number to the commit, so the saves overlap (a ratio of 4 would mean they queue one
// behind the other). A save costs about a tenth of a second, nearly all of it on the server.

#include "BenchDatabase.h"

#include "engagements/EinsatzSpeichernUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxDatenBasisForm.h"
#include "framework/forms/noxFormServices.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/SpielwocheUnit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kProArbeitsplatz = 50; // saves of one workstation in a repetition
constexpr int kSessions = 4;
constexpr int kJahr = 2098; // the benchmark's own year, apart from every other benchmark's rows
const char* const kWorkerArgument = "--einsatz-arbeitsplatz";

// What every save of the benchmark books: the first film, the first screen and its cinema, one
// play week of the benchmark's year. Every warning is answered "Ja", as a clerk booking on would.
TEinsatzEingabe Eingabe()
{
  QSqlQuery ort = noxGlobals->Run(QStringLiteral(
      "SELECT h.HausID, h.TheaterID, a.OrtID, COALESCE(b.VerleihlandID, 0), (SELECT min(FilmID) FROM Film) "
      "FROM Haus h JOIN Theater t ON t.TheaterID = h.TheaterID JOIN Adresse a ON a.AdresseID = t.AdresseID "
      "JOIN Ort o ON o.OrtID = a.OrtID LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID WHERE a.OrtID > 0 "
      "ORDER BY h.HausID LIMIT 1"));
  ort.next();
  TEinsatzEingabe e;
  e.Modus = bmNeuaufnahme;
  e.HausID = ort.value(0).toInt();
  e.TheaterID = ort.value(1).toInt();
  e.OrtID = ort.value(2).toInt();
  e.VerleihlandID = ort.value(3).toInt();
  e.FilmID = ort.value(4).toInt();
  e.FassungID = ExecSQL(QStringLiteral("SELECT min(FassungID) FROM Fassung"));
  e.VorstellungsartID = 1;
  const QDate von = Spielwochenbeginn(e.VerleihlandID, QDate(kJahr, 5, 14).startOfDay()).date();
  e.TerminVon = von.toString(QStringLiteral("dd.MM.yyyy"));
  e.TerminBis = von.addDays(6).toString(QStringLiteral("dd.MM.yyyy"));
  e.LMSatz = QStringLiteral("45");
  e.LMGarantie = QStringLiteral("100,00");
  e.Reklame = e.Spio = e.Fracht = QStringLiteral("0,00");
  e.Mindestspielzeit = QStringLiteral("7");
  e.VorstellungenTag = QStringLiteral("3");
  e.AnzahlTrailer = QStringLiteral("0");
  e.Seriennotiz = QStringLiteral("Benchmark");
  return e;
}

void AnswerYes()
{
  noxGlobals->SilentMode = true;
  TnoxFormServices& services = noxFormServices();
  services.AskYesNo = [](const QString&, const QString&) { return true; };
  services.ShowMessage = [](const QString&) {};
}

// Saves `anzahl` engagements; the number of saves that failed.
int SaveMany(const TEinsatzEingabe& e, int anzahl)
{
  int fehler = 0;
  for (int i = 0; i < anzahl; ++i) {
    TEinsatzSpeichern speichern(e);
    if (!speichern.Speichern())
      ++fehler;
  }
  return fehler;
}

// The benchmark's engagements and everything hanging on them, removed before and after each run.
class TBenchJahr
{
public:
  TBenchJahr() { Remove(); }
  ~TBenchJahr() { Remove(); }
  TBenchJahr(const TBenchJahr&) = delete;
  TBenchJahr& operator=(const TBenchJahr&) = delete;

private:
  static void Remove()
  {
    const QString mine = QStringLiteral("(SELECT EinsatzID FROM Einsatz WHERE TBJahr = %1)").arg(kJahr);
    ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE Art <> 10 AND EinsatzID IN ") + mine);
    ExecSQLCommand(QStringLiteral("DELETE FROM EinsatzBerechnet WHERE EinsatzID IN ") + mine);
    ExecSQLCommand(QStringLiteral("DELETE FROM Einsatz WHERE TBJahr = ?"), {kJahr});
    ExecSQLCommand(QStringLiteral("DELETE FROM EinsatzSerie WHERE TBJahr = ?"), {kJahr});
  }
};

void ReportTime(benchmark::State& state, std::chrono::steady_clock::time_point start, int saves)
{
  const double seconds = ReportIterationTime(state, start);
  state.counters["us_pro_Einsatz"] = seconds * 1e6 / saves;
}

void CheckNumbers(benchmark::State& state, int fehler, int saves)
{
  const int doppelt =
      ExecSQL(QStringLiteral("SELECT count(*) - count(DISTINCT TBNr) FROM Einsatz WHERE TBJahr = ?"), {kJahr});
  const int gespeichert = ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBJahr = ?"), {kJahr});
  state.counters["doppelt"] = doppelt;
  state.counters["Fehler"] = fehler;
  if (fehler > 0 || doppelt != 0 || gespeichert != saves)
    state.SkipWithError("Nummern doppelt vergeben oder Einsätze nicht gespeichert");
}

void EinsatzSaveOneSession(benchmark::State& state)
{
  AnswerYes();
  const TEinsatzEingabe e = Eingabe();
  for (auto _ : state) {
    TBenchJahr jahr;
    const auto start = std::chrono::steady_clock::now();
    const int fehler = SaveMany(e, kProArbeitsplatz);
    ReportTime(state, start, kProArbeitsplatz);
    CheckNumbers(state, fehler, kProArbeitsplatz);
  }
}

// Four processes of this program, each a workstation with its own session: started once and kept
// for all repetitions, as the one session of the other case is. Each reports when it is connected,
// then saves its share whenever told to start and reports its failures.
class TArbeitsplaetze
{
public:
  TArbeitsplaetze()
  {
    for (int s = 0; s < kSessions; ++s) {
      auto platz = std::make_unique<QProcess>();
      platz->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      platz->start(QCoreApplication::applicationFilePath(),
                   {QString::fromLatin1(kWorkerArgument), QString::number(kProArbeitsplatz)});
      fPlaetze.push_back(std::move(platz));
    }
    for (auto& platz : fPlaetze)
      if (!platz->waitForReadyRead(60000) || !platz->readLine().startsWith("bereit"))
        fBereit = false;
  }
  ~TArbeitsplaetze()
  {
    for (auto& platz : fPlaetze)
      platz->closeWriteChannel();
    for (auto& platz : fPlaetze)
      if (!platz->waitForFinished(60000))
        platz->kill();
  }
  TArbeitsplaetze(const TArbeitsplaetze&) = delete;
  TArbeitsplaetze& operator=(const TArbeitsplaetze&) = delete;

  bool Bereit() const { return fBereit; }

  // Tells every workstation to start, each told before any is waited for; the failures reported.
  int Speichern()
  {
    for (auto& platz : fPlaetze)
      platz->write("los\n");
    // a process's input is written only while it is waited for: each gets its start now
    for (auto& platz : fPlaetze)
      platz->waitForBytesWritten(60000);
    int fehler = 0;
    for (auto& platz : fPlaetze) {
      while (!platz->canReadLine())
        if (!platz->waitForReadyRead(600000))
          break;
      const QByteArray antwort = platz->readLine();
      if (antwort.startsWith("fertig"))
        fehler += antwort.trimmed().split(' ').value(1).toInt();
      else
        ++fehler;
    }
    return fehler;
  }

private:
  std::vector<std::unique_ptr<QProcess>> fPlaetze;
  bool fBereit = true;
};

void EinsatzSaveFourSessions(benchmark::State& state)
{
  TArbeitsplaetze& plaetze = BenchGemeinsam<TArbeitsplaetze>();
  if (!plaetze.Bereit()) {
    state.SkipWithError("Arbeitsplatz nicht bereit");
    return;
  }
  for (auto _ : state) {
    TBenchJahr jahr;
    const auto start = std::chrono::steady_clock::now();
    const int fehler = plaetze.Speichern();
    ReportTime(state, start, kProArbeitsplatz * kSessions);
    CheckNumbers(state, fehler, kProArbeitsplatz * kSessions);
  }
}

// One workstation of the concurrent run: one share of saves for each start it is given, until its
// input ends.
int Workstation(int argc, char** argv)
{
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int anzahl = QString::fromLocal8Bit(argv[2]).toInt();
  TBenchSession session;
  AnswerYes();
  const TEinsatzEingabe e = Eingabe();
  std::cout << "bereit" << std::endl;
  std::string los;
  while (std::getline(std::cin, los)) {
    const int fehler = SaveMany(e, anzahl);
    std::cout << "fertig " << fehler << std::endl;
  }
  return 0;
}

} // namespace

BENCHMARK(EinsatzSaveOneSession)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(EinsatzSaveFourSessions)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
  if (argc == 3 && std::string(argv[1]) == kWorkerArgument)
    return Workstation(argc, argv);
  // the time lies on the server and in the lock: wall-clock times are compared
  return RunWidgetBenchmarks(argc, argv, {{"EinsatzSaveFourSessions", "EinsatzSaveOneSession", 2.0, true}});
}
