// The box-office import of a generated file of 100,000 day rows (records of seven days, Thursday
// to Wednesday) for live engagements of the benchmark database without figures: read, matched
// and written in silent mode. The baseline is the least the stored result needs: a COPY of the
// same resulting Boxoffice rows into an empty copy of the table. The import may take at most
// three times as long. The films of the chosen engagements get version numbers that fit the
// file's columns; the rows the runs wrote are removed after each repetition.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgCopy.h"
#include "framework/db/noxTransactionScope.h"
#include "settlement/BoxofficeClassUnit.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

constexpr int kTage = 100000;
constexpr int kDatensaetze = kTage / 7 + 1;

// The engagements, the file and the resulting rows, made once per program run.
struct TBenchDaten
{
  QTemporaryDir Ordner;
  QString Datei;
  QList<int> Einsaetze;
  QByteArray ErgebnisZeilen; // the Boxoffice rows of an import, in COPY's text format
  QString Spalten;           // their columns
};

void Aufraeumen()
{
  ExecSQLCommand(QStringLiteral("DELETE FROM Boxoffice WHERE EinsatzID IN (SELECT EinsatzID FROM "
                                "bench_boxoffice_einsatz)"));
  ExecSQLCommand(QStringLiteral("DELETE FROM BoxofficeImportLauf"));
  ExecSQLCommand(QStringLiteral("DELETE FROM Protokoll WHERE ProtokollTyp IN (1, 2)"));
}

bool Importieren(const QString& datei)
{
  // notes and the failure in the start-up log, where a failed iteration reads them
  TBoxofficeImportHooks hooks;
  hooks.Hinweis = hooks.Fehler = [](const QString& text) { noxGlobals->ZRLog().append(text); };
  TBoxofficeImport import(*noxGlobals, hooks);
  import.SetFileName(datei);
  QDate spielwoche;
  int anzahl = 0;
  int modifiziert = 0;
  int dauer = 0;
  return import.Load() && import.Import(spielwoche, anzahl, modifiziert, dauer);
}

QString Eigene()
{
  return QStringLiteral("(SELECT EinsatzID FROM bench_boxoffice_einsatz)");
}

QString Zahl(int value, int width)
{
  return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

TBenchDaten& Daten()
{
  static TBenchDaten daten = [] {
    TBenchDaten d;
    // One live engagement per film, cinema and play week, in a country whose play week starts on
    // Thursday, without figures yet.
    ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS bench_boxoffice_einsatz"));
    ExecSQLCommand(
        QStringLiteral(
            "CREATE TABLE bench_boxoffice_einsatz AS SELECT DISTINCT ON (e.FilmID, e.TheaterID, e.SW) e.EinsatzID, "
            "e.FilmID, t.EDINr, e.TerminVon FROM Einsatz e JOIN Theater t ON t.TheaterID = e.TheaterID "
            "JOIN Adresse a ON a.AdresseID = t.AdresseID JOIN Ort o ON o.OrtID = a.OrtID "
            "JOIN Bezirk b ON b.BezirkID = o.BezirkID "
            "WHERE e.Stornodatum IS NULL AND t.EDINr > 0 AND t.EDINr < 2000000000 AND extract(isodow FROM e.TerminVon) = 4 "
            "AND fnSpielwocheOffset(extract(year FROM e.TerminVon)::integer, b.VerleihlandID) = 0 "
            "AND NOT EXISTS (SELECT 1 FROM Boxoffice x WHERE x.EinsatzID = e.EinsatzID) "
            "AND NOT EXISTS (SELECT 1 FROM Einsatz y WHERE y.FilmID = e.FilmID AND y.TheaterID = e.TheaterID "
            "AND y.SW = e.SW AND y.Stornodatum IS NULL AND y.EinsatzID <> e.EinsatzID) "
            "ORDER BY e.FilmID, e.TheaterID, e.SW, e.EinsatzID LIMIT ?"),
        {kDatensaetze});
    // Version numbers of five digits for their films, no release numbers.
    ExecSQLCommand(QStringLiteral("UPDATE Film f SET EDINr = 10000 + n.nr, EDINrAnalog = NULL FROM (SELECT FilmID, "
                                  "row_number() OVER (ORDER BY FilmID) AS nr FROM (SELECT DISTINCT FilmID FROM "
                                  "bench_boxoffice_einsatz) x) n WHERE f.FilmID = n.FilmID"));
    ExecSQLCommand(QStringLiteral("UPDATE FilmFassung SET EDINr = NULL WHERE FilmID IN (SELECT FilmID FROM "
                                  "bench_boxoffice_einsatz)"));
    QSqlQuery query = noxGlobals->Run(QStringLiteral(
        "SELECT b.EinsatzID, f.EDINr, b.EDINr, b.TerminVon FROM bench_boxoffice_einsatz b JOIN Film f ON f.FilmID = "
        "b.FilmID ORDER BY b.EinsatzID"));
    QStringList lines{QStringLiteral("H0 BENCH")};
    int tage = 0;
    while (query.next() && tage < kTage) {
      d.Einsaetze.append(query.value(0).toInt());
      const QDate von = query.value(3).toDate();
      const int anzahl = std::min(7, kTage - tage);
      tage += anzahl;
      QString line = QStringLiteral("D0") + Zahl(query.value(2).toInt(), 10) + QString(14, QLatin1Char(' '))
                     + von.addDays(anzahl - 1).toString(QStringLiteral("MMddyyyy"))
                     + von.toString(QStringLiteral("MMddyyyy")) + Zahl(query.value(1).toInt(), 5)
                     + QString(7, QLatin1Char(' '));
      QString kasse;
      QString besucher;
      for (int k = 0; k < 7; ++k) {
        const int bes = 20 + (query.value(0).toInt() * 7 + k) % 300;
        kasse += QStringLiteral("%1,%2").arg(bes * 9).arg(k * 7 % 100, 2, 10, QLatin1Char('0')).rightJustified(10)
                 + QLatin1Char(' ');
        besucher += QString::number(bes).rightJustified(6) + QLatin1Char(' ');
      }
      lines.append(line + kasse + besucher);
    }
    d.Datei = d.Ordner.filePath(QStringLiteral("bench_boxoffice.txt"));
    QFile file(d.Datei);
    if (file.open(QIODevice::WriteOnly))
      file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    file.close();
    // One import ahead of the measurements gives the rows of the baseline.
    noxGlobals->SilentMode = true;
    Importieren(d.Datei);
    QStringList spalten{QStringLiteral("EinsatzID")};
    for (const char* art : {"Bes", "Kasse", "Fehler", "Zeitstempel"})
      for (const char* tag : {"Do", "Fr", "Sa", "So", "Mo", "Di", "Mi"})
        spalten.append(QLatin1String(art) + QLatin1String(tag));
    d.Spalten = spalten.join(QStringLiteral(", "));
    QStringList texte;
    for (const QString& spalte : spalten)
      texte.append(QStringLiteral("COALESCE(%1::text, '\\N')").arg(spalte));
    QSqlQuery rows = noxGlobals->Run(QStringLiteral("SELECT ") + texte.join(QStringLiteral(" || E'\\t' || "))
                                     + QStringLiteral(" FROM Boxoffice WHERE EinsatzID IN ") + Eigene());
    while (rows.next())
      d.ErgebnisZeilen += rows.value(0).toString().toUtf8() + '\n';
    Aufraeumen();
    return d;
  }();
  return daten;
}

void BoxofficeImportRun(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  noxGlobals->SilentMode = true;
  for (auto _ : state) {
    Aufraeumen();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = Importieren(daten.Datei);
    ReportIterationTime(state, start);
    const int zeilen = ExecSQL(QStringLiteral("SELECT count(*) FROM Boxoffice WHERE EinsatzID IN ") + Eigene());
    state.counters["Einsaetze"] = zeilen;
    if (!ok || zeilen != daten.Einsaetze.size()) {
      const QString text = QStringLiteral("Der Import hat nicht jeden Einsatz geschrieben (") + QString::number(zeilen)
                           + QStringLiteral(" von ") + QString::number(daten.Einsaetze.size()) + QStringLiteral("): ")
                           + noxGlobals->ZRLog().join(QLatin1Char(' ')).right(300);
      const std::string meldung = text.toStdString();
      state.SkipWithError(meldung.c_str());
    }
  }
  Aufraeumen();
}

// The same rows by COPY into an empty table of the same columns and keys.
void CopyBaseline(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  if (daten.ErgebnisZeilen.isEmpty()) {
    state.SkipWithError("Der Import vorab hat keine Zeilen geschrieben");
    return;
  }
  ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS bench_boxoffice_kopie"));
  ExecSQLCommand(QStringLiteral("CREATE TABLE bench_boxoffice_kopie (LIKE Boxoffice INCLUDING ALL)"));
  for (auto _ : state) {
    ExecSQLCommand(QStringLiteral("TRUNCATE bench_boxoffice_kopie"));
    const auto start = std::chrono::steady_clock::now();
    TTransactionScope transaction;
    CopyFromStdin(*noxGlobals,
                  QStringLiteral("COPY bench_boxoffice_kopie (") + daten.Spalten + QStringLiteral(") FROM STDIN"),
                  daten.ErgebnisZeilen);
    transaction.Commit();
    ReportIterationTime(state, start);
  }
  ExecSQLCommand(QStringLiteral("DROP TABLE bench_boxoffice_kopie"));
}

} // namespace

BENCHMARK(BoxofficeImportRun)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(CopyBaseline)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
  // the time lies on the server: wall-clock times are compared
  return RunWidgetBenchmarks(argc, argv, {{"BoxofficeImportRun", "CopyBaseline", 3.0, true}});
}
