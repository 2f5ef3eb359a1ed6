// The box-office import of a generated file of 100,000 day rows (records of seven days, Thursday
// to Wednesday) for live engagements of the benchmark database without figures: read, matched
// and written in silent mode. Its floor is the best hand-written way to the same writes in the same
// run: the file's records read in the program (cinema and version number, first and last day, the
// days' admissions and takings) and sent by one COPY into a temporary table; one statement that
// gives every day its play week by the import's rules (the play-week offsets of each year and
// country and the play-week keys of each distinct look-up day computed once, not per day) and sums
// the weekday figures per film, cinema and play week into a second one; one upsert that matches
// each of them to its engagement in one pass over the engagements, as the import does, writes the
// weekday figures with their stamp into Boxoffice and the run's row with their number; and the
// import's two job-log rows (the failure log and the notes, as large as the import's). The import
// may take at most 1.5 times that floor. Beside it stands the import against a bare COPY of the
// resulting Boxoffice rows into an empty copy of the table, as a figure without a goal. The films of
// the chosen engagements get version numbers that fit the file's columns; the rows the runs wrote
// are removed after each repetition. On the small benchmark database (MIRANDOL_BENCH_TEILER=10) the
// file has a tenth of the day rows. After the table the program prints where the time of the import
// and of the floor goes, step by step.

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

#include <algorithm>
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
  QString Fehlerprotokoll;   // the job logs the import wrote: its failures
  QString Protokoll;         // and its notes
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
    const auto protokoll = [](int typ) {
      return ExecSQLString(QStringLiteral("SELECT COALESCE(string_agg(Protokoll, '' ORDER BY ProtokollID), '') FROM "
                                          "Protokoll WHERE ProtokollTyp = ?"),
                           {typ});
    };
    d.Fehlerprotokoll = protokoll(2);
    d.Protokoll = protokoll(1);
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

// "MMddyyyy" as a date.
QDate Datum(const QByteArray& text)
{
  return {text.mid(4, 4).toInt(), text.left(2).toInt(), text.mid(2, 2).toInt()};
}

// The file's data records in COPY's text format for bench_boxoffice_satz: cinema and version
// number, first and last day, and the admissions and takings of each day in day order from the
// first (a record's columns count back from its last day, a blank column is no figure).
QByteArray SaetzeLesen(const QByteArray& datei)
{
  QByteArray daten;
  daten.reserve(datei.size());
  const auto spalten = [&daten](const QByteArray& zeile, int tage, int erste, int abstand, int breite) {
    daten += "\t{";
    for (int tag = 0; tag < tage; ++tag) {
      if (tag > 0)
        daten += ',';
      const QByteArray wert = zeile.mid(erste + abstand * (tage - 1 - tag), breite).trimmed();
      daten += wert.isEmpty() ? QByteArray("NULL") : QByteArray(wert).replace(',', '.');
    }
    daten += '}';
  };
  for (const QByteArray& zeile : datei.split('\n')) {
    if (!zeile.startsWith("D0"))
      continue;
    const QDate von = Datum(zeile.mid(34, 8));
    const QDate bis = Datum(zeile.mid(26, 8));
    const int tage = static_cast<int>(std::clamp<qint64>(von.daysTo(bis) + 1, 0, 7));
    daten += QByteArray::number(zeile.mid(2, 10).toInt()) + '\t' + QByteArray::number(zeile.mid(42, 5).toInt()) + '\t'
             + von.toString(Qt::ISODate).toLatin1() + '\t' + bis.toString(Qt::ISODate).toLatin1();
    spalten(zeile, tage, 131, 7, 6);
    spalten(zeile, tage, 54, 11, 10);
    daten += '\n';
  }
  return daten;
}

// The weekday figures of the records per film, cinema and play week: a day is looked up on the
// latest play-week start on or before it within its record (the country's offset of the record's
// year from Thursday, when it is one day or none), else on the record's first day; a weekday with
// admissions gets their sum and its takings. Offsets and play-week keys are computed once per
// year and country and once per look-up day and country (a function in an inlined subquery would
// run once per row). The weekday counts from Thursday, 0, by the days since a Thursday.
QString WochenSQL()
{
  QStringList summen;
  for (int w = 0; w < kWochentage.size(); ++w) {
    const QString filter = QStringLiteral(" FILTER (WHERE d.Wochentag = %1 AND d.Besucher > 0) AS ").arg(w);
    summen << QStringLiteral("sum(d.Besucher)") + filter + QStringLiteral("Bes") + kWochentage[w]
           << QStringLiteral("sum(d.Kasse)") + filter + QStringLiteral("Kasse") + kWochentage[w];
  }
  return QStringLiteral(
             "CREATE TEMP TABLE bench_boxoffice_woche ON COMMIT DROP AS "
             "WITH s AS MATERIALIZED (SELECT r.Von, r.Bis, r.Besucher, r.Kasse, t.TheaterID, f.FilmID, "
             "bz.VerleihlandID AS Land FROM bench_boxoffice_satz r JOIN Theater t ON t.EDINr = r.Kino "
             "JOIN Adresse a ON a.AdresseID = t.AdresseID JOIN Ort o ON o.OrtID = a.OrtID "
             "JOIN Bezirk bz ON bz.BezirkID = o.BezirkID JOIN Film f ON f.EDINr = r.Film), "
             "v AS MATERIALIZED (SELECT x.Jahr, x.Land, fnSpielwocheOffset(x.Jahr, x.Land) AS Versatz "
             "FROM (SELECT DISTINCT extract(year FROM Von)::integer AS Jahr, Land FROM s) x), "
             "d AS MATERIALIZED (SELECT s.TheaterID, s.FilmID, s.Land, "
             "(s.Von - DATE '2000-01-06' + u.i::integer - 1) % 7 AS Wochentag, "
             "CASE WHEN v.Versatz BETWEEN -1 AND 1 THEN greatest(s.Von, s.Von + u.i::integer - 1 "
             "- ((s.Von - DATE '2000-01-06' + u.i::integer - 1) % 7 - v.Versatz + 7) % 7) ELSE s.Von END AS Suchtag, "
             "u.Besucher, u.Kasse FROM s JOIN v ON v.Jahr = extract(year FROM s.Von)::integer AND v.Land = s.Land "
             "CROSS JOIN LATERAL unnest(s.Besucher, s.Kasse) WITH ORDINALITY AS u(Besucher, Kasse, i)), "
             "w AS MATERIALIZED (SELECT x.Suchtag, x.Land, fnSpielwoche(x.Suchtag, x.Land)::date AS SW "
             "FROM (SELECT DISTINCT Suchtag, Land FROM d) x) "
             "SELECT d.TheaterID, d.FilmID, w.SW, ")
         + summen.join(QStringLiteral(", "))
         + QStringLiteral(" FROM d JOIN w ON w.Suchtag = d.Suchtag AND w.Land = d.Land "
                          "GROUP BY d.TheaterID, d.FilmID, w.SW");
}

// The weekday figures into Boxoffice, as the import writes them: with the run's stamp on every
// weekday with figures, an empty flag on every weekday; an existing row keeps what it has and gets
// only its empty weekdays. Of several engagements of a film, cinema and play week the one of a
// digital version with the highest booking number, found in one pass over the engagements (the
// planner, misjudging how few each key finds, would look each key up by itself). The run's row
// counts the engagements written.
QString WochentageSchreibenSQL()
{
  QStringList spalten{QStringLiteral("EinsatzID")};
  QStringList werte{QStringLiteral("m.EinsatzID")};
  QStringList setzen;
  for (const QString& tag : kWochentage) {
    spalten << QStringLiteral("Bes") + tag << QStringLiteral("Kasse") + tag << QStringLiteral("Fehler") + tag
            << QStringLiteral("Zeitstempel") + tag;
    werte << QStringLiteral("w.Bes") + tag << QStringLiteral("w.Kasse") + tag << QStringLiteral("''")
          << QStringLiteral("CASE WHEN w.Bes%1 IS NOT NULL THEN ?::timestamp END").arg(tag);
    for (const QString& art :
         {QStringLiteral("Bes"), QStringLiteral("Kasse"), QStringLiteral("Fehler"), QStringLiteral("Zeitstempel")})
      setzen << QStringLiteral("%1%2 = CASE WHEN b.Bes%2 IS NULL AND b.Kasse%2 IS NULL THEN EXCLUDED.%1%2 ELSE "
                               "b.%1%2 END")
                    .arg(art, tag);
  }
  return QStringLiteral("WITH geschrieben AS (INSERT INTO Boxoffice AS b (") + spalten.join(QStringLiteral(", "))
         + QStringLiteral(") SELECT ") + werte.join(QStringLiteral(", "))
         + QStringLiteral(
             " FROM bench_boxoffice_woche w JOIN (SELECT DISTINCT ON (e.TheaterID, e.FilmID, e.SW) e.TheaterID, "
             "e.FilmID, e.SW, e.EinsatzID FROM bench_boxoffice_woche k JOIN Einsatz e ON e.TheaterID = k.TheaterID "
             "AND e.FilmID = k.FilmID AND e.SW = k.SW AND e.Stornodatum IS NULL "
             "LEFT JOIN EinsatzSerie es ON es.TBNr = e.TBNr AND es.TBJahr = e.TBJahr "
             "LEFT JOIN Fassung fa ON fa.FassungID = es.FassungID ORDER BY e.TheaterID, e.FilmID, e.SW, "
             "CASE WHEN fa.FassungTypID <> 1 THEN 0 ELSE 1 END, e.TBNr DESC, e.EinsatzID DESC) m "
             "ON m.TheaterID = w.TheaterID AND m.FilmID = w.FilmID AND m.SW = w.SW "
             "ORDER BY m.EinsatzID ON CONFLICT (EinsatzID) DO UPDATE SET ")
         + setzen.join(QStringLiteral(", "))
         + QStringLiteral(" RETURNING EinsatzID) INSERT INTO BoxofficeImportLauf (Zeitstempel, Datei, Computer, "
                          "Anzahl) SELECT ?::timestamp, ?, ?, count(*) FROM geschrieben");
}

// The same import by hand: the records read here and sent by one COPY, the weekday figures per film,
// cinema and play week in one statement, one upsert with the run's row, and the two job-log rows;
// in one transaction.
void HandImport(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  noxGlobals->SilentMode = true;
  const QString stempel = QStringLiteral("2031-09-01 08:15:00.000");
  QVariantList schreibWerte(kWochentage.size(), stempel);
  schreibWerte << stempel << daten.Datei << QStringLiteral("bench");
  for (auto _ : state) {
    Aufraeumen();
    const auto start = std::chrono::steady_clock::now();
    {
      TSchritteMessen messen(gHandUhr);
      gHandUhr.Beginnen(QStringLiteral("Datei lesen"));
      QFile datei(daten.Datei);
      QByteArray saetze;
      if (datei.open(QIODevice::ReadOnly))
        saetze = SaetzeLesen(datei.readAll());
      TTransactionScope transaction(*noxGlobals);
      ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE bench_boxoffice_satz (Kino integer, Film integer, Von date, "
                                    "Bis date, Besucher integer[], Kasse numeric(18,2)[]) ON COMMIT DROP"));
      CopyFromStdin(*noxGlobals,
                    QStringLiteral("COPY bench_boxoffice_satz (Kino, Film, Von, Bis, Besucher, Kasse) FROM STDIN"),
                    saetze);
      // without figures the planner takes a new table for a few rows and joins it row by row; the
      // figures of the columns it joins on suffice
      ExecSQLCommand(QStringLiteral("ANALYZE bench_boxoffice_satz (Kino, Film)"));
      ExecSQLCommand(WochenSQL());
      ExecSQLCommand(QStringLiteral("ANALYZE bench_boxoffice_woche (TheaterID, FilmID, SW)"));
      ExecSQLCommand(QStringLiteral("SET LOCAL enable_nestloop = off"));
      ExecSQLCommand(WochentageSchreibenSQL(), schreibWerte);
      ExecSQLCommand(QStringLiteral("SET LOCAL enable_nestloop TO DEFAULT"));
      ExecSQLCommand(
          QStringLiteral("INSERT INTO Protokoll (ProtokollTyp, Titel, Protokoll) VALUES (2, ?, ?), (1, ?, ?)"),
          {QStringLiteral("Boxoffice-Importfehler"), daten.Fehlerprotokoll, QStringLiteral("Boxoffice-Import"),
           daten.Protokoll});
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
