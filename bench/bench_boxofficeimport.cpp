// The box-office import of a generated file of 100,000 day rows (records of seven days, Thursday
// to Wednesday) for live engagements of the benchmark database without figures: read, matched
// and written in silent mode. Its floor is the same import written set-based by hand in the same
// run: a COPY of the file's raw lines into a temporary table, one statement matching every day to
// its engagement by the play-week rules, one upsert of the weekday figures into Boxoffice with its
// foreign key, and one job-log row as large as the import's. The import may take at most 1.5 times
// that floor. Beside it stands the import against a bare COPY of the resulting Boxoffice rows into
// an empty copy of the table, as a figure without a goal. The films of the chosen engagements get
// version numbers that fit the file's columns; the rows the runs wrote are removed after each
// repetition. On the small benchmark database (MIRANDOL_BENCH_TEILER=10) the file has a tenth of
// the day rows. After the table the program prints where the time of the import and of the
// floor goes, step by step.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxPgCopy.h"
#include "framework/db/noxSqlMonitor.h"
#include "framework/db/noxTransactionScope.h"
#include "settlement/engine/BoxofficeClassUnit.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <chrono>
#include <cstdio>

namespace {

const int kTage = BenchMenge(100000);
const int kDatensaetze = kTage / 7 + 1;

// The engagements, the file and the resulting rows, made once per program run.
struct TBenchDaten
{
  QTemporaryDir Ordner;
  QString Datei;
  QList<int> Einsaetze;
  QByteArray ErgebnisZeilen; // the Boxoffice rows of an import, in COPY's text format
  QString Spalten;           // their columns
  QString Protokoll;         // the job log the import wrote, as one text
};

void Aufraeumen()
{
  ExecSQLCommand(QStringLiteral("DELETE FROM Boxoffice WHERE EinsatzID IN (SELECT EinsatzID FROM "
                                "bench_boxoffice_einsatz)"));
  ExecSQLCommand(QStringLiteral("DELETE FROM BoxofficeImportLauf"));
  ExecSQLCommand(QStringLiteral("DELETE FROM Protokoll WHERE ProtokollTyp IN (1, 2)"));
}

// Where the time of a case goes, step by step: each step the import reports and each statement a
// case sends starts a step that lasts until the next one begins or the case ends (client work
// after a statement counts to it). Summed by name over the repetitions and printed after the table.
class TSchrittUhr
{
public:
  explicit TSchrittUhr(const char* fall) : fFall(fall) {}

  void Beginnen(const QString& schritt)
  {
    const auto jetzt = std::chrono::steady_clock::now();
    Beenden(jetzt);
    fLaufend = schritt;
    fStart = jetzt;
  }
  void Beenden() { Beenden(std::chrono::steady_clock::now()); }
  void LaufGezaehlt() { ++fLaeufe; }
  void Ausgeben() const
  {
    if (fLaeufe == 0)
      return;
    std::printf("\nSchritte von %s, Mittel aus %d Läufen (ms):\n", fFall, fLaeufe);
    for (const QString& schritt : fReihenfolge)
      std::printf("%10.1f  %s\n", fSummen.value(schritt) * 1000 / fLaeufe, qPrintable(schritt));
  }

  // The step of a traced statement: its first words.
  static QString Anweisung(const QString& sql) { return QStringLiteral("SQL ") + sql.simplified().left(70); }

private:
  void Beenden(std::chrono::steady_clock::time_point jetzt)
  {
    if (fLaufend.isEmpty())
      return;
    if (!fSummen.contains(fLaufend))
      fReihenfolge.append(fLaufend);
    fSummen[fLaufend] += std::chrono::duration<double>(jetzt - fStart).count();
    fLaufend.clear();
  }

  const char* fFall;
  int fLaeufe = 0;
  QString fLaufend;
  std::chrono::steady_clock::time_point fStart;
  QStringList fReihenfolge;
  QHash<QString, double> fSummen;
};

TSchrittUhr gImportUhr("BoxofficeImportRun");
TSchrittUhr gHandUhr("HandImport");
TSchrittUhr* gUhr = nullptr; // the clock the traced statements go to

void AnweisungBeginnt(const QString& sql, const QVariantList&)
{
  if (gUhr)
    gUhr->Beginnen(TSchrittUhr::Anweisung(sql));
}

// Times the steps of a case on `uhr` while it lives.
class TSchritteMessen
{
public:
  explicit TSchritteMessen(TSchrittUhr& uhr) : fUhr(uhr)
  {
    gUhr = &uhr;
    noxSqlTraceHook = AnweisungBeginnt;
  }
  ~TSchritteMessen()
  {
    fUhr.Beenden();
    fUhr.LaufGezaehlt();
    noxSqlTraceHook = nullptr;
    gUhr = nullptr;
  }
  TSchritteMessen(const TSchritteMessen&) = delete;
  TSchritteMessen& operator=(const TSchritteMessen&) = delete;

private:
  TSchrittUhr& fUhr;
};

bool Importieren(const QString& datei, TSchrittUhr* uhr = nullptr)
{
  // notes and the failure in the start-up log, where a failed iteration reads them
  TBoxofficeImportHooks hooks;
  hooks.Hinweis = hooks.Fehler = [](const QString& text) { noxGlobals->ZRLog().append(text); };
  // the progress per line counts as one step
  if (uhr)
    hooks.Fortschritt = [uhr](const QString& schritt) {
      if (!schritt.startsWith(QLatin1String("Zeile ")))
        uhr->Beginnen(QStringLiteral("Schritt ") + schritt);
      else if (schritt.startsWith(QLatin1String("Zeile 1 ")))
        uhr->Beginnen(QStringLiteral("Schritt Zeile … von …"));
    };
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
    d.Protokoll = ExecSQLString(QStringLiteral("SELECT COALESCE(string_agg(COALESCE(Titel, '') || "
                                               "COALESCE(Protokoll, '') || COALESCE(Meldung, ''), '' "
                                               "ORDER BY ProtokollID), '') FROM Protokoll WHERE "
                                               "ProtokollTyp IN (1, 2)"));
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
    bool ok = false;
    {
      TSchritteMessen messen(gImportUhr);
      gImportUhr.Beginnen(QStringLiteral("Schritt (Beginn)"));
      ok = Importieren(daten.Datei, &gImportUhr);
    }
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

const QStringList kWochentage{QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So"),
                              QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi")};

// Every day of the file's records with its engagement (a record's columns count back from its last
// day): the cinema and the film by their numbers, the play week by the import's rule (a day is
// looked up on the latest play-week start on or before it within its record, else on the record's
// first day), and of several engagements of that film, cinema and week the one of a digital
// version with the highest booking number. The play-week keys are computed once per day and country
// and the engagements looked up once per key, not per day.
QString TageZuordnenSQL()
{
  return QStringLiteral(
      "CREATE TEMP TABLE bench_boxoffice_tag ON COMMIT DROP AS "
      "WITH z AS (SELECT substr(r.Zeile, 3, 10)::integer AS Kino, substr(r.Zeile, 43, 5)::integer AS Film, "
      "to_date(substr(r.Zeile, 35, 8), 'MMDDYYYY') AS Von, to_date(substr(r.Zeile, 27, 8), 'MMDDYYYY') AS Bis, "
      "r.Zeile FROM bench_boxoffice_roh r WHERE r.Zeile LIKE 'D0%'), "
      "k AS (SELECT z.*, t.TheaterID, f.FilmID, bz.VerleihlandID AS Land FROM z JOIN Theater t ON t.EDINr = z.Kino "
      "JOIN Adresse a ON a.AdresseID = t.AdresseID JOIN Ort o ON o.OrtID = a.OrtID "
      "JOIN Bezirk bz ON bz.BezirkID = o.BezirkID JOIN Film f ON f.EDINr = z.Film), "
      "v AS (SELECT x.Jahr, x.Land, fnSpielwocheOffset(x.Jahr, x.Land) AS Versatz FROM (SELECT DISTINCT "
      "extract(year FROM k.Von)::integer AS Jahr, k.Land FROM k) x), "
      "d AS (SELECT k.TheaterID, k.FilmID, k.Land, k.Bis - g.i AS Tag, "
      "CASE WHEN v.Versatz BETWEEN -1 AND 1 THEN greatest(k.Von, k.Bis - g.i - (extract(isodow FROM k.Bis - g.i)::integer "
      "+ 3 - v.Versatz) % 7) ELSE k.Von END AS Suchtag, "
      "NULLIF(trim(substr(k.Zeile, 132 + 7 * g.i, 6)), '')::integer AS Besucher, "
      "replace(NULLIF(trim(substr(k.Zeile, 55 + 11 * g.i, 10)), ''), ',', '.')::numeric(18,2) AS Kasse "
      "FROM k JOIN v ON v.Jahr = extract(year FROM k.Von)::integer AND v.Land = k.Land "
      "CROSS JOIN generate_series(0, 6) AS g(i) WHERE k.Bis - g.i >= k.Von), "
      "s AS MATERIALIZED (SELECT x.Suchtag, x.Land, fnSpielwoche(x.Suchtag, x.Land)::date AS SW FROM (SELECT "
      "DISTINCT d.Suchtag, d.Land FROM d) x), "
      "t AS MATERIALIZED (SELECT d.*, s.SW FROM d JOIN s ON s.Suchtag = d.Suchtag AND s.Land = d.Land), "
      "m AS (SELECT DISTINCT ON (x.TheaterID, x.FilmID, x.SW) x.TheaterID, x.FilmID, x.SW, e.EinsatzID "
      "FROM (SELECT DISTINCT t.TheaterID, t.FilmID, t.SW FROM t) x "
      "JOIN Einsatz e ON e.FilmID = x.FilmID AND e.TheaterID = x.TheaterID AND e.SW = x.SW AND e.Stornodatum IS NULL "
      "LEFT JOIN EinsatzSerie es ON es.TBNr = e.TBNr AND es.TBJahr = e.TBJahr "
      "LEFT JOIN Fassung fa ON fa.FassungID = es.FassungID "
      "ORDER BY x.TheaterID, x.FilmID, x.SW, CASE WHEN fa.FassungTypID <> 1 THEN 0 ELSE 1 END, e.TBNr DESC, "
      "e.EinsatzID DESC) "
      "SELECT m.EinsatzID, (extract(isodow FROM t.Tag)::integer + 3) % 7 AS Wochentag, t.Besucher, t.Kasse FROM t "
      "JOIN m ON m.TheaterID = t.TheaterID AND m.FilmID = t.FilmID AND m.SW = t.SW");
}

// The weekday figures per engagement into Boxoffice: new rows whole, existing ones only on their
// empty weekdays.
QString WochentageSchreibenSQL()
{
  QStringList spalten{QStringLiteral("EinsatzID")};
  QStringList werte{QStringLiteral("EinsatzID")};
  QStringList setzen;
  for (int w = 0; w < kWochentage.size(); ++w) {
    const QString& tag = kWochentage[w];
    const QString filter = QStringLiteral(" FILTER (WHERE Wochentag = %1)").arg(w);
    spalten << QStringLiteral("Bes") + tag << QStringLiteral("Kasse") + tag << QStringLiteral("Zeitstempel") + tag;
    werte << QStringLiteral("sum(Besucher)") + filter << QStringLiteral("sum(Kasse)") + filter
          << QStringLiteral("CASE WHEN bool_or(Besucher IS NOT NULL OR Kasse IS NOT NULL)") + filter
                 + QStringLiteral(" THEN ?::timestamp END");
    for (const QString& art : {QStringLiteral("Bes"), QStringLiteral("Kasse"), QStringLiteral("Zeitstempel")})
      setzen << QStringLiteral("%1%2 = COALESCE(b.%1%2, EXCLUDED.%1%2)").arg(art, tag);
  }
  return QStringLiteral("INSERT INTO Boxoffice AS b (") + spalten.join(QStringLiteral(", "))
         + QStringLiteral(") SELECT ") + werte.join(QStringLiteral(", "))
         + QStringLiteral(" FROM bench_boxoffice_tag GROUP BY EinsatzID ORDER BY EinsatzID ON CONFLICT (EinsatzID) "
                          "DO UPDATE SET ")
         + setzen.join(QStringLiteral(", "));
}

// The same import by hand: the file's raw lines by COPY, one statement matching the days, one
// upsert, one job-log row of the import's size; in one transaction as the import's.
void HandImport(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  noxGlobals->SilentMode = true;
  const QString stempel = QStringLiteral("2031-09-01 08:15:00.000");
  const QVariantList stempelWerte(kWochentage.size(), stempel);
  for (auto _ : state) {
    Aufraeumen();
    const auto start = std::chrono::steady_clock::now();
    {
      TSchritteMessen messen(gHandUhr);
      gHandUhr.Beginnen(QStringLiteral("Datei lesen"));
      QFile datei(daten.Datei);
      QByteArray zeilen;
      if (datei.open(QIODevice::ReadOnly))
        zeilen = datei.readAll();
      TTransactionScope transaction(*noxGlobals);
      ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE bench_boxoffice_roh (Zeile text) ON COMMIT DROP"));
      CopyFromStdin(*noxGlobals, QStringLiteral("COPY bench_boxoffice_roh (Zeile) FROM STDIN"), zeilen);
      // without figures the planner takes the new table for a few rows and joins it row by row
      ExecSQLCommand(QStringLiteral("ANALYZE bench_boxoffice_roh"));
      ExecSQLCommand(TageZuordnenSQL());
      ExecSQLCommand(WochentageSchreibenSQL(), stempelWerte);
      ExecSQLCommand(QStringLiteral("INSERT INTO Protokoll (ProtokollTyp, Titel, Protokoll) VALUES (1, ?, ?)"),
                     {QStringLiteral("Boxoffice-Import"), daten.Protokoll});
      transaction.Commit();
    }
    ReportIterationTime(state, start);
    const int geschrieben = ExecSQL(QStringLiteral("SELECT count(*) FROM Boxoffice WHERE EinsatzID IN ") + Eigene());
    state.counters["Einsaetze"] = geschrieben;
    if (geschrieben != daten.Einsaetze.size())
      state.SkipWithError("Der Import von Hand hat nicht jeden Einsatz geschrieben.");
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
    TTransactionScope transaction(*noxGlobals);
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
BENCHMARK(HandImport)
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
  const int ergebnis = RunWidgetBenchmarks(
      argc, argv, {{"BoxofficeImportRun", "HandImport", 1.5, true}, {"BoxofficeImportRun", "CopyBaseline", 0, true}});
  gImportUhr.Ausgeben();
  gHandUhr.Ausgeben();
  return ergebnis;
}
