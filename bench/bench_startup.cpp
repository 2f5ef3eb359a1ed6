// The program's start: from the program block to the main window standing after login, local
// folders, cache preload, menu rules and the standing windows, against the same work on the
// database done by hand on a new connection.
//
// The baseline is what the start-up must ask of the database, written the best way a client can: a
// new session connected with the program's settings; the login's facts in one statement (customer,
// maintenance flag, versions, administrator and product-administrator roles, the installation's and
// the locale's checks, the VAT keys, the user's groups); the cache preload as the program runs it
// (the same copies, with its progress window, and the company count); and the statements behind what
// stands when the main window opens: the internal report templates, the job log's purge, and the
// engagement window's first page (its stored script, the newest engagement, its series' list with the
// totals, and the detail reads of the engagement shown). What the start-up adds to that is its windows.
// The start-up against the cache preload alone, the bulk of the baseline, is printed as a figure.

#include "BenchDatabase.h"

#include "app/MainFormUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxExit.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

namespace {

// The cache preload as the interactive start-up runs it: with its progress window, then the
// company count; on a session that is connected already.
void CachePreload(benchmark::State& state)
{
  TBenchSession session;
  InstallCoreWindowServices();
  for (auto _ : state) {
    TVirtualTableData caches(*noxGlobals);
    caches.SetConnection(noxGlobals);
    QElapsedTimer timer;
    timer.start();
    caches.RunStartupPreload(false);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
}

// The login's facts, one row per group of the user.
const QString kLoginFacts = QStringLiteral(
    "SELECT d.Kundennummer, d.Wartung, d.DBVersion::text, d.ZRVersion::text, "
    "(SELECT (r.rolsuper OR pg_has_role(session_user, pd.datdba, 'MEMBER'))::int FROM pg_roles r, pg_database pd "
    "WHERE r.rolname = session_user AND pd.datname = current_database()), "
    "COALESCE((SELECT pg_has_role(session_user, oid, 'MEMBER')::int FROM pg_roles WHERE rolname = 'zradmin'), 0), "
    "i.TriggerAnzahl, i.TriggerErwartet, i.OK, l.Locale::text, l.CollationVorhanden, l.OK, dbo.getdbname()::text, "
    "(SELECT MwStID FROM MwSt WHERE MwStKuerzel = 'FC' LIMIT 1), (SELECT MwStID FROM MwSt WHERE MwStKuerzel = 'HC' "
    "LIMIT 1), g.groupname::text "
    "FROM DB d CROSS JOIN fnInstallCheck() i CROSS JOIN fnLocaleCheck() l LEFT JOIN dbo.fnUserRoles() g ON true");

// The engagement window's first page: the list of the newest engagement's series with the window's
// columns and totals.
const QString kEinsatzSerie = QStringLiteral(
    "SELECT TBAnzeige, Titel, Kurztitel, OrtAnzeige, TerminAnzeige, FassungText, Bezirk, Haus, DCPOrderID, EinsatzID, "
    "TBNr, TBWoche, TBJahr, TBStatus, TBStatusNeu, Archiv, Fibuexportiert, ReStatus, Lizenzabgerechnet, "
    "Schaetzrechnung, zweifelhaft, VerleihlandID, FilmID, HausID, OrtID, BetreiberID, KonzernID, TheaterID, "
    "VerleihID, FilmNr, ZEBankID, Mindestspielzeit, VorstellungenTag, Besucher, LizBearbeiten, Storniert, Festpreis, "
    "eDeliveryOverride, Abgeschlossen, TerminVon, TerminBis, ZahlungsTermin, LMSatz, LMGarantie, SPIO, Fracht, "
    "Reklame, Kasse, Filmmiete, Rechnungsbetrag, Zahlung, Restbetrag, COUNT(EinsatzID) OVER (), SUM(Besucher) OVER (), "
    "SUM(Kasse) OVER (), SUM(Filmmiete) OVER (), SUM(SPIO + Fracht + Reklame) OVER (), SUM(Zahlung) OVER (), "
    "SUM(Restbetrag) OVER () FROM qryEinsatz WHERE EinsatzID > 0 AND TBNr = ? AND TBJahr = ? ORDER BY TBWoche");

// The shown engagement's keys of its detail pages and its counts of money rows and mail addresses.
const QString kEinsatzSchluessel = QStringLiteral(
    "SELECT e.EinsatzID, e.FilmID, (SELECT s.FassungID FROM EinsatzSerie s WHERE s.TBNr = e.TBNr AND s.TBJahr = "
    "e.TBJahr), (SELECT b.BezirkID FROM Adresse a JOIN Ort o ON o.OrtID = a.OrtID JOIN Bezirk b ON b.BezirkID = "
    "o.BezirkID WHERE a.AdresseID = t.AdresseID), (SELECT a.OrtID FROM Adresse a WHERE a.AdresseID = t.AdresseID), "
    "e.TheaterID, e.HausID, e.BetreiberID, COALESCE((SELECT kz.KontaktID FROM Konzern kz WHERE kz.KonzernID = "
    "t.KonzernID), 0), t.KontaktID, COALESCE(be.KontaktID, 0), COALESCE(be.BuHKontaktID, 0), "
    "COALESCE(be.MarketingKontaktID, 0), t.DispoKontaktID, e.SW FROM Einsatz e JOIN Theater t ON t.TheaterID = "
    "e.TheaterID LEFT JOIN Betreiber be ON be.BetreiberID = e.BetreiberID WHERE e.EinsatzID = ?");
const QString kEinsatzZaehler = QStringLiteral(
    "SELECT (SELECT count(*) FROM Verrechnung WHERE EinsatzID = ?), (SELECT VerrechnungID FROM Verrechnung WHERE "
    "EinsatzID = ? ORDER BY Datum, VerrechnungID LIMIT 1), z.Anzahl, z.ZahlungID, z.ZahlungseingangID, "
    "m.BetreiberMail, m.TheaterMail, m.DispoMail FROM (SELECT count(*) OVER () AS Anzahl, ZahlungID, "
    "ZahlungseingangID FROM Zahlung WHERE EinsatzID = ? ORDER BY Datum, ZahlungID LIMIT 1) z RIGHT JOIN (SELECT 1) x "
    "ON true LEFT JOIN qryEMail m ON m.TheaterID = ?");

// Reads every row of the statement; their number.
int Zeilen(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {})
{
  QSqlQuery query = session.Run(sql, params);
  return BenchZeilen(query);
}

// The start-up's work on the database by hand, on a new connection; see the top of the file.
void StartupByHand(benchmark::State& state)
{
  InstallCoreWindowServices();
  TnoxConnectionParams params;
  params.Host = qEnvironmentVariable("MIRANDOL_BENCH_PGHOST");
  params.Port = qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT") > 0
                    ? qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT")
                    : 5432;
  params.Database = qEnvironmentVariable("MIRANDOL_BENCH_DATABASE", QStringLiteral("mirandol_bench"));
  params.User = QStringLiteral("postgres");
  params.ComputerName = QStringLiteral("bench");
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TnoxGlobals session;
    session.Connect(params);
    noxGlobals = &session;
    int zeilen = Zeilen(session, kLoginFacts);
    {
      TVirtualTableData caches(session);
      caches.SetConnection(&session);
      caches.RunStartupPreload(false);
    }
    zeilen += Zeilen(session, QStringLiteral("SELECT RADOQueryName, Report FROM RADOQuery WHERE RADOFolderID IN "
                                             "(801001, 801002)"));
    ExecSQLCommand(session,
                   QStringLiteral("DELETE FROM Protokoll WHERE Zeitstempel < localtimestamp - interval '14 days'"));
    zeilen += Zeilen(session, QStringLiteral("SELECT Script FROM Script WHERE Form = 'EinsatzForm' OR Form::text ~* "
                                             "'^EinsatzFormV[1-9]$' ORDER BY ScriptID DESC LIMIT 1"));
    const QVariantList neuester =
        ExecSQLRow(session,
                   QStringLiteral("SELECT e.EinsatzID, e.TBNr, e.TBJahr, e.TheaterID FROM Einsatz e ORDER BY "
                                  "e.EinsatzID DESC LIMIT 1"),
                   {});
    if (neuester.size() == 4) {
      zeilen += Zeilen(session, kEinsatzSerie, {neuester[1], neuester[2]});
      zeilen += Zeilen(session, kEinsatzSchluessel, {neuester[0]});
      zeilen += Zeilen(session, kEinsatzZaehler, {neuester[0], neuester[0], neuester[0], neuester[3]});
    }
    noxGlobals = nullptr;
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    if (zeilen < 5 || neuester.size() != 4) {
      state.SkipWithError("the start-up's statements found too few rows");
      break;
    }
  }
}

// The program as scripts/run starts it, until the main window stands with the session.
void StartupToMainWindow(benchmark::State& state)
{
  const QString port = QString::number(qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT") > 0
                                           ? qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT")
                                           : 5432);
  const QStringList arguments = {
      QStringLiteral("mirandol"),
      QStringLiteral("postgres@") + qEnvironmentVariable("MIRANDOL_BENCH_DATABASE", QStringLiteral("mirandol_bench")),
      QStringLiteral("-s:") + qEnvironmentVariable("MIRANDOL_BENCH_PGHOST") + QLatin1Char(',') + port,
      QStringLiteral("-w")};
  int exitCode = -1;
  SetExitRoutine([&exitCode](int code) { exitCode = code; });
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TProgramBlock program{TnoxCommandLine(arguments)};
    program.MainForm().showMaximized();
    while (!program.MainForm().StartupFinished())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    if (!program.MainForm().SessionRunning()) {
      state.SkipWithError("the start-up ended without a session");
      break;
    }
  }
  SetExitRoutine({});
}

} // namespace

// A start-up takes about half a second and varies by a fifth from one to the next: the cases run
// many repetitions, interleaved with each other, and their medians are compared.
BENCHMARK(CachePreload)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);
BENCHMARK(StartupByHand)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);
BENCHMARK(StartupToMainWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  // the start-up makes its own session
  return RunWidgetBenchmarks(argc, argv,
                             {{"StartupToMainWindow", "StartupByHand", 1.3, true},
                              // against the preload alone, as a figure
                              {"StartupToMainWindow", "CachePreload", 0, true}},
                             TBenchSessionKind::OwnConnection);
}
