// The import of a generated settlement-statement file of 1,000 statements, each with seven days and
// three ticket kinds, for engagements made for the run (each statement found by its booking number
// and assigned). The baseline is the least the stored result needs: the same rows inserted bare,
// one transaction per statement, with their keys returned as the import takes them. The import may
// take at most three times as long. The rows of each repetition are removed before the next.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxBetrag.h"
#include "settlement/engine/ETransferImportUnit.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

constexpr int kAbrechnungen = 1000;
constexpr int kTage = 7;
constexpr int kKarten = 3;
// Statement i has booking number kErsteTB + i, so the run covers 990001 to 991000, and subtracting
// kErsteTB from a number gives back the index.
constexpr int kErsteTB = 990001;

// Both benchmarks share one instance. Index i means the same statement in Einsaetze and in RohXml,
// and Ordner must live as long as Datei is read, because its destructor deletes the file.
struct TBenchDaten
{
  QTemporaryDir Ordner;
  QString Datei;
  int FilmID = 0;
  int TheaterID = 0;
  int HausID = 0;
  QList<int> Einsaetze;
  QStringList RohXml; // the statements as the import writes them back
};

// The generated file's HEAD and the baseline's INSERT both carry the sender BENCH, so this one
// condition finds the rows of either benchmark. Changing the sender in one place means changing it
// in all three.
void Aufraeumen()
{
  ExecSQLCommand(QStringLiteral("DELETE FROM eTransferDatei WHERE SENDER = 'BENCH'"));
}

// The value goes in unescaped, so it must not contain markup characters such as < or &. The
// two-argument arg fills both places in one pass, so a %1 inside the value would stay as it is.
QString Element(const char* name, const QString& value)
{
  return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), value);
}

// The static is filled on the first call, by whichever benchmark runs first, and reused by all
// later repetitions. Both call it before starting their clock, so the set-up is never measured.
TBenchDaten& Daten()
{
  static TBenchDaten daten = [] {
    TBenchDaten d;
    Aufraeumen();
    // Runs an INSERT ... RETURNING and gives the new key from the first column of the first row;
    // without a row the result is 0.
    const auto eins = [](const QString& sql, const QVariantList& params = {}) {
      QSqlQuery query = noxGlobals->Run(sql, params);
      query.next();
      return query.value(0).toInt();
    };
    d.FilmID = eins(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES ('Benchfilm', "
                                   "'Benchfilm', 99001, 1) RETURNING FilmID"));
    d.TheaterID = eins(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID, FFANr) VALUES "
                                      "('Benchkino', 1, 1, 9876) RETURNING TheaterID"));
    d.HausID =
        eins(QStringLiteral("INSERT INTO Haus (TheaterID, Haus, FFANr) VALUES (?, 'Saal 1', 1) RETURNING HausID"),
             {d.TheaterID});
    // A Thursday. The latest of the 50 weeks starts 343 days later, on 11 December, so all
    // engagements stay within 2031, the year in their booking numbers.
    const QDate start(2031, 1, 2);
    // the engagements in one statement: statement i's starts on the week i % 50 after the start
    d.Einsaetze.resize(kAbrechnungen);
    // generate_series includes its upper bound, hence kAbrechnungen - 1 for g from 0 to 999. The
    // casts give the placeholders a type where the expression alone might not settle it.
    QSqlQuery einsaetze = noxGlobals->Run(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                       "TerminVon, TerminBis, LMSatz) SELECT CAST(? AS integer) + g, 1, 2031, CAST(? AS integer), "
                       "CAST(? AS integer), CAST(? AS integer), 1, CAST(? AS date) + 7 * (g % 50), "
                       "CAST(? AS date) + 7 * (g % 50) + 6, 0.5 FROM generate_series(0, CAST(? AS integer)) g "
                       "RETURNING TBNr, EinsatzID"),
        {kErsteTB, d.FilmID, d.TheaterID, d.HausID, start, start, kAbrechnungen - 1});
    // The order of RETURNING rows is not relied on: each key is placed by its booking number, so
    // 990006 fills index 5.
    while (einsaetze.next())
      d.Einsaetze[einsaetze.value(0).toInt() - kErsteTB] = einsaetze.value(1).toInt();
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SETTLEMENTS>\n<HEAD><EDATE>20310101</EDATE>"
                       "<ETIME>0815</ETIME><SENDER>BENCH</SENDER></HEAD>\n");
    for (int i = 0; i < kAbrechnungen; ++i) {
      // Must follow the same formula as TerminVon in the INSERT above, or statement and engagement
      // would differ in their dates. For i = 53 both give week 3, starting 23 January 2031.
      const QDate von = start.addDays(7 * (i % 50));
      // TB joins number, week and two-digit year, as in 990001/1/31, matching TBNr, TBWoche and
      // TBJahr of the engagement; PIC repeats the film's FilmNr. Amounts are in cents and rates in
      // hundredths of a percent. For i = 0, 7350.00 at 47.50 % gives 3491.25, and with 7.00 % tax
      // 3735.64. Later statements just add i cents to each amount.
      xml += QStringLiteral("<ABR>") + Element("TB", QStringLiteral("%1/1/31").arg(kErsteTB + i))
             + Element("PIC", QStringLiteral("99001")) + Element("INH", QStringLiteral("4321"))
             + Element("FNO", QStringLiteral("987601")) + Element("STD", von.toString(QStringLiteral("yyyyMMdd")))
             + Element("EDT", von.addDays(6).toString(QStringLiteral("yyyyMMdd")))
             + Element("LMP", QStringLiteral("4750")) + Element("MWSTP", QStringLiteral("700"))
             + Element("ADM", QString::number(700 + i)) + Element("BOX", QString::number(735000 + i))
             + Element("LMB", QString::number(349125 + i)) + Element("RGB", QString::number(373564 + i));
      // Seven days from von end on von + 6, the date already written as EDT.
      for (int tag = 0; tag < kTage; ++tag)
        xml += QStringLiteral("<DET>") + Element("DAY", von.addDays(tag).toString(QStringLiteral("yyyyMMdd")))
               + Element("DADM", QString::number(100 + tag)) + Element("DBOX", QString::number(105000 + tag))
               + Element("SANZ", QStringLiteral("4")) + QStringLiteral("</DET>");
      // The three prices are 900, 1000 and 1100 cents; the baseline inserts the same names, counts
      // and prices.
      for (int karte = 0; karte < kKarten; ++karte)
        xml += QStringLiteral("<TIC>") + Element("TTY", QStringLiteral("Karte %1").arg(karte))
               + Element("TAN", QString::number(200 + karte)) + Element("TPR", QString::number(900 + karte * 100))
               + QStringLiteral("</TIC>");
      xml += QStringLiteral("</ABR>\n");
    }
    xml += QStringLiteral("</SETTLEMENTS>\n");
    // the text the import keeps of each statement, of the same length as its own
    for (const QString& abr : xml.split(QStringLiteral("<ABR>")).mid(1))
      d.RohXml << QStringLiteral("<ABR>") + abr.left(abr.indexOf(QStringLiteral("</ABR>"))) + QStringLiteral("</ABR>");
    d.Datei = d.Ordner.filePath(QStringLiteral("bench_etransfer.xml"));
    QFile file(d.Datei);
    if (file.open(QIODevice::WriteOnly))
      file.write(xml.toUtf8());
    return d;
  }();
  return daten;
}

void ETransferImportRun(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  for (auto _ : state) {
    // Removes the previous repetition's rows before the clock starts, so each import meets the
    // same state and the deletion is not timed.
    Aufraeumen();
    const auto start = std::chrono::steady_clock::now();
    TeTransferImport import(*noxGlobals, {});
    const TeTransferImportErgebnis ergebnis = import.Importieren(daten.Datei);
    ReportIterationTime(state, start);
    // Counted after the time is reported, so the check costs the measurement nothing. Only
    // statements with an engagement key above 0 count as assigned.
    const int zugewiesen = ExecSQL(QStringLiteral("SELECT count(*) FROM Abrechnung a JOIN eTransferDatei d USING "
                                                  "(eTransferDateiID) WHERE d.SENDER = 'BENCH' AND a.EinsatzID > 0"));
    state.counters["Abrechnungen"] = zugewiesen;
    // A finished import is not enough: a single unassigned statement also fails the benchmark,
    // since the comparison would then rest on less work. The message carries at most the first
    // three errors.
    if (ergebnis.Status != TeTransferImportErgebnis::TStatus::Importiert || zugewiesen != kAbrechnungen) {
      const std::string meldung = QString(QStringLiteral("Der Import hat nicht jede Abrechnung zugewiesen: ")
                                          + ergebnis.Fehler.mid(0, 3).join(u' ') + ergebnis.Abbruchgrund)
                                      .toStdString();
      state.SkipWithError(meldung.c_str());
    }
  }
  // Only the statement rows go. The engagements must stay, because Daten keeps their keys for the
  // next repetition.
  Aufraeumen();
}

// The same rows as bare inserts, one transaction per statement, the values ready.
void InsertBaseline(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  // Read once, ahead of the timed loop; the bytes are then bound as the Datei column of every
  // repetition's file row.
  QFile file(daten.Datei);
  file.open(QIODevice::ReadOnly);
  const QByteArray bytes = file.readAll();
  for (auto _ : state) {
    Aufraeumen();
    const auto start = std::chrono::steady_clock::now();
    // The file row comes first because each statement row below refers to its key.
    const QVariantList datei = ExecSQLRow(
        *noxGlobals,
        QStringLiteral("INSERT INTO eTransferDatei (Importquelle, SENDER, EDATE, ETIME, DateiZeitstempel, Version, "
                       "Datei, CRC) VALUES ('bench.xml', 'BENCH', '20310101', '0815', '2031-01-01 08:15', 2, ?, '') "
                       "RETURNING eTransferDateiID"),
        {bytes});
    const int dateiID = datei.at(0).toInt();
    // Repeats the start date used in Daten; the two must change together for the dates to stay
    // equal.
    const QDate start31(2031, 1, 2);
    for (int i = 0; i < kAbrechnungen; ++i) {
      const QDate von = start31.addDays(7 * (i % 50));
      // Opened anew for each statement and committed at the end of the loop body, so the measured
      // time contains 1,000 commits.
      TTransactionScope scope(*noxGlobals);
      const QString tb = QStringLiteral("%1/1/31").arg(kErsteTB + i);
      // The German word for zero: the text of a default amount, bound to the money columns this
      // baseline does not fill.
      const QString null = TnoxBetrag().ToText();
      // The values are matched by position: 27 placeholders among literals for what is equal in
      // all statements, so a new column needs its value at the same place in the list. Amounts
      // travel as text cast to numeric, which keeps floating point out of them. xmlindex counts
      // from 1.
      const QVariantList neu = ExecSQLRow(
          *noxGlobals,
          QStringLiteral(
              "INSERT INTO Abrechnung (eTransferDateiID, xmlindex, rawxml, EinsatzID, PotentielleEinsatzID, "
              "FilmID, TheaterID, HausID, TB, TBNr, TBWoche, TBJahr, FilmNr, EDINr, BetreiberNr, FNO, "
              "HausFFANr, BetreiberStNr, VerleihStNr, UStNr, TerminVon, TerminBis, LMSatz, SPIO, Reklame, "
              "Trailer, Fracht, FFASatz, MwStSatz, Garantie, Besucher, Kasse, Freikarten, FFA, TheaterNetto, "
              "Filmmiete, RZ, IKZ, MwSt, Rechnungsbetrag, RZ2P, RZ2, Rechnungsnummer, ImportNotiz) VALUES "
              "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 2031, 99001, 0, 4321, '987601', 987601, '', '', '', ?, ?, "
              "0.475, ?::numeric, ?::numeric, ?::numeric, ?::numeric, 0, 0.07, ?::numeric, ?, ?::numeric, "
              "0, ?::numeric, ?::numeric, ?::numeric, ?::numeric, ?::numeric, ?::numeric, ?::numeric, 0, "
              "?::numeric, '', '') RETURNING AbrechnungID"),
          {dateiID,
           i + 1,
           daten.RohXml.at(i),
           daten.Einsaetze.at(i),
           daten.Einsaetze.at(i),
           daten.FilmID,
           daten.TheaterID,
           daten.HausID,
           tb,
           kErsteTB + i,
           von,
           von.addDays(6),
           null,
           null,
           null,
           null,
           null,
           700 + i,
           TnoxBetrag::FromCents(735000 + i).ToText(),
           null,
           null,
           TnoxBetrag::FromCents(349125 + i).ToText(),
           null,
           null,
           null,
           TnoxBetrag::FromCents(373564 + i).ToText(),
           null});
      const int abrechnungID = neu.at(0).toInt();
      // One round trip per row, not one multi-row INSERT, each returning its key.
      for (int tag = 0; tag < kTage; ++tag)
        ExecSQLRow(*noxGlobals,
                   QStringLiteral("INSERT INTO Tagesinformation (AbrechnungID, Datum, Besucher, Kasse, Vorstellungen) "
                                  "VALUES (?, ?, ?, ?::numeric, 4) RETURNING TagesinformationID"),
                   {abrechnungID, von.addDays(tag), 100 + tag, TnoxBetrag::FromCents(105000 + tag).ToText()});
      for (int karte = 0; karte < kKarten; ++karte)
        ExecSQLRow(*noxGlobals,
                   QStringLiteral("INSERT INTO Karte (AbrechnungID, Karte, Anzahl, NummerVon, NummerBis, Preis, "
                                  "Vorverkauf, KasseVorverkauf, AnzahlStorno) VALUES (?, ?, ?, 0, 0, ?::numeric, "
                                  "?::numeric, 0, 0) RETURNING KarteID"),
                   {abrechnungID, QStringLiteral("Karte %1").arg(karte), 200 + karte,
                    TnoxBetrag::FromCents(900 + karte * 100).ToText(), TnoxBetrag().ToText()});
      // Comes after the day and ticket rows, so a statement and its details are stored together.
      scope.Commit();
    }
    ReportIterationTime(state, start);
  }
  Aufraeumen();
}

} // namespace

BENCHMARK(ETransferImportRun)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// Iterations and repetitions equal those of the import, so both aggregates rest on three single
// runs.
BENCHMARK(InsertBaseline)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
  // the time lies on the server: wall-clock times are compared
  return RunWidgetBenchmarks(argc, argv, {{"ETransferImportRun", "InsertBaseline", 3.0, true}});
}
