// The chain filter's three clauses as the network browser runs them (its database list queries with
// the clause and its order), once with a cinema-level criterion (the cinema's town) and once with the
// contact criterion, each against a hand-written query over the tables that returns the same rows.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FilterSQL.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "masterdata/KonzernFilterUnit.h"

#include <QtSql/QSqlQuery>

#include <algorithm>

namespace {

const QString kOrder = QStringLiteral(" ORDER BY Bezeichnung ");

// The browser's database list queries of the three levels; the filter's clause follows.
const QString kKonzernListe = QStringLiteral("SELECT KonzernID ID, Konzern Bezeichnung, Konzern, Ort FROM qryKonzern ");
const QString kBetreiberListe =
    QStringLiteral("SELECT BetreiberID ID, Betreiber || ' ¦ ' || Ort Bezeichnung, Betreiber, KonzernID, Ort "
                   "FROM qryBetreiber ");
const QString kTheaterListe =
    QStringLiteral("SELECT TheaterID ID, Theater || ' ¦ ' || Ort Bezeichnung, BetreiberID, KonzernID, Ort, Theater "
                   "FROM qryTheater ");

// The same columns straight from the tables.
const QString kKonzernTabellen =
    QStringLiteral("SELECT kz.KonzernID ID, kz.Konzern Bezeichnung, kz.Konzern, o.Ort FROM Konzern kz "
                   "LEFT JOIN Adresse a ON a.AdresseID = kz.AdresseID LEFT JOIN Ort o ON o.OrtID = a.OrtID ");
const QString kBetreiberTabellen =
    QStringLiteral("SELECT b.BetreiberID ID, b.Betreiber || ' ¦ ' || o.Ort Bezeichnung, b.Betreiber, b.KonzernID, "
                   "o.Ort FROM Betreiber b LEFT JOIN Adresse a ON a.AdresseID = b.AdresseID "
                   "LEFT JOIN Ort o ON o.OrtID = a.OrtID ");
const QString kTheaterTabellen =
    QStringLiteral("SELECT t.TheaterID ID, t.Theater || ' ¦ ' || o.Ort Bezeichnung, t.BetreiberID, t.KonzernID, "
                   "o.Ort, t.Theater FROM Theater t LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID "
                   "LEFT JOIN Ort o ON o.OrtID = a.OrtID ");

// The criteria's values: the town with the most cinemas, and the office contact of a cinema whose
// operator has the same office contact (the benchmark data give cinema and operator i contact i).
int Ort()
{
  return ExecSQL(QStringLiteral("SELECT a.OrtID FROM Theater t JOIN Adresse a ON a.AdresseID = t.AdresseID "
                                "WHERE t.TheaterID > 0 GROUP BY a.OrtID ORDER BY count(*) DESC, a.OrtID LIMIT 1"));
}

int Kontakt()
{
  return ExecSQL(QStringLiteral("SELECT t.KontaktID FROM Theater t JOIN Betreiber b ON b.KontaktID = t.KontaktID "
                                "WHERE t.TheaterID > 0 ORDER BY t.TheaterID DESC LIMIT 1"));
}

// The clauses the dialog builds when the one id is chosen "gleich" for the criterion.
TKonzernFilterWhere Where(int gid, const QString& feld, int id)
{
  TFilterKriterium kriterium(gid, feld, QString(), TFilterDatenList(), std::nullopt, nullptr, TFilterArt::IDListe,
                             nullptr, false, false, false);
  TFilterAuswahl auswahl;
  auswahl.Feldname = feld;
  auswahl.OperatorToken = QStringLiteral("=");
  auswahl.Value = QString::number(id);
  auswahl.Text = auswahl.Value;
  BuildKriteriumSQL(kriterium, {&auswahl});
  return KonzernFilterWhere({&kriterium});
}

struct TFaelle
{
  QString Ort[3];     // chains, operators, cinemas: as the browser runs them
  QString OrtHand[3]; // the same rows by hand
  QString Kontakt[3];
  QString KontaktHand[3];
};

const TFaelle& Faelle()
{
  static const TFaelle faelle = [] {
    TFaelle f;
    const QString ort = QString::number(Ort());
    const QString kontakt = QString::number(Kontakt());
    const TKonzernFilterWhere o = Where(30040, QStringLiteral("OrtID"), ort.toInt());
    const TKonzernFilterWhere k = Where(30023, QStringLiteral("KontaktID"), kontakt.toInt());
    f.Ort[0] = kKonzernListe + o.Konzern + kOrder;
    f.Ort[1] = kBetreiberListe + o.Betreiber + kOrder;
    f.Ort[2] = kTheaterListe + o.Theater + kOrder;
    f.Kontakt[0] = kKonzernListe + k.Konzern + kOrder;
    f.Kontakt[1] = kBetreiberListe + k.Betreiber + kOrder;
    f.Kontakt[2] = kTheaterListe + k.Theater + kOrder;
    const QString kinoImOrt =
        QStringLiteral("SELECT 1 FROM Theater k JOIN Adresse ka ON ka.AdresseID = k.AdresseID WHERE ka.OrtID = %1 ")
            .arg(ort);
    f.OrtHand[0] = kKonzernTabellen + QStringLiteral("WHERE kz.KonzernID > 0 AND EXISTS (") + kinoImOrt
                   + QStringLiteral("AND k.KonzernID = kz.KonzernID)") + kOrder;
    f.OrtHand[1] = kBetreiberTabellen + QStringLiteral("WHERE b.BetreiberID > 0 AND EXISTS (") + kinoImOrt
                   + QStringLiteral("AND k.BetreiberID = b.BetreiberID)") + kOrder;
    f.OrtHand[2] = kTheaterTabellen + QStringLiteral("WHERE t.TheaterID > 0 AND a.OrtID = ") + ort + kOrder;
    f.KontaktHand[0] = kKonzernTabellen + QStringLiteral("WHERE kz.KonzernID > 0") + kOrder;
    f.KontaktHand[1] = kBetreiberTabellen + QStringLiteral("WHERE b.BetreiberID > 0 AND ") + kontakt
                       + QStringLiteral(" IN (b.KontaktID, b.BuHKontaktID, b.DispoExternKontaktID, "
                                        "b.MarketingKontaktID, b.SocialKontaktID)")
                       + kOrder;
    f.KontaktHand[2] = kTheaterTabellen + QStringLiteral("WHERE t.TheaterID > 0 AND ") + kontakt
                       + QStringLiteral(" IN (t.KontaktID, t.DispoKontaktID)") + kOrder;
    return f;
  }();
  return faelle;
}

// The keys of the rows, read as the browser reads them.
QList<int> Lies(const QString& sql)
{
  QList<int> ids;
  QSqlQuery query = noxGlobals->Run(sql);
  while (query.next()) {
    ids << query.value(0).toInt();
    benchmark::DoNotOptimize(query.value(1).toString());
  }
  return ids;
}

// Each case is measured with the session warm, as a user's second look at the list finds it: the
// check runs the measured statement once, untimed, right before the timed loop. A cold first run
// pays for loading the catalog entries and statistics of the views' joins and for reading the
// tables in; PostgreSQL keeps no plan of a statement sent unnamed, so every timed run still plans.
void Run(benchmark::State& state, const QString& sql, const QString& vergleich)
{
  QList<int> erwartet = Lies(vergleich);
  QList<int> gefiltert = Lies(sql); // the warm-up, last before the timed loop
  std::sort(erwartet.begin(), erwartet.end());
  std::sort(gefiltert.begin(), gefiltert.end());
  if (erwartet.isEmpty() || gefiltert != erwartet) {
    state.SkipWithError("the filtered list and the hand-written query differ or are empty");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(Lies(sql).size());
  state.counters["Zeilen"] = static_cast<double>(erwartet.size());
}

void KonzernOrt(benchmark::State& s)
{
  Run(s, Faelle().Ort[0], Faelle().OrtHand[0]);
}
void KonzernOrtHand(benchmark::State& s)
{
  Run(s, Faelle().OrtHand[0], Faelle().Ort[0]);
}
void BetreiberOrt(benchmark::State& s)
{
  Run(s, Faelle().Ort[1], Faelle().OrtHand[1]);
}
void BetreiberOrtHand(benchmark::State& s)
{
  Run(s, Faelle().OrtHand[1], Faelle().Ort[1]);
}
void TheaterOrt(benchmark::State& s)
{
  Run(s, Faelle().Ort[2], Faelle().OrtHand[2]);
}
void TheaterOrtHand(benchmark::State& s)
{
  Run(s, Faelle().OrtHand[2], Faelle().Ort[2]);
}
void KonzernKontakt(benchmark::State& s)
{
  Run(s, Faelle().Kontakt[0], Faelle().KontaktHand[0]);
}
void KonzernKontaktHand(benchmark::State& s)
{
  Run(s, Faelle().KontaktHand[0], Faelle().Kontakt[0]);
}
void BetreiberKontakt(benchmark::State& s)
{
  Run(s, Faelle().Kontakt[1], Faelle().KontaktHand[1]);
}
void BetreiberKontaktHand(benchmark::State& s)
{
  Run(s, Faelle().KontaktHand[1], Faelle().Kontakt[1]);
}
void TheaterKontakt(benchmark::State& s)
{
  Run(s, Faelle().Kontakt[2], Faelle().KontaktHand[2]);
}
void TheaterKontaktHand(benchmark::State& s)
{
  Run(s, Faelle().KontaktHand[2], Faelle().Kontakt[2]);
}

} // namespace

// Each query takes a few milliseconds: half a second a repetition is some hundred runs, and the
// median of five such repetitions holds the ratios as well as a second did, in half the time.
#define NETZ_BENCHMARK(name)                                                                                           \
  BENCHMARK(name)                                                                                                      \
      ->Unit(benchmark::kMillisecond)                                                                                  \
      ->UseRealTime()                                                                                                  \
      ->MinTime(0.5)                                                                                                   \
      ->Repetitions(5)                                                                                                 \
      ->ReportAggregatesOnly(true)

NETZ_BENCHMARK(KonzernOrt);
NETZ_BENCHMARK(KonzernOrtHand);
NETZ_BENCHMARK(BetreiberOrt);
NETZ_BENCHMARK(BetreiberOrtHand);
NETZ_BENCHMARK(TheaterOrt);
NETZ_BENCHMARK(TheaterOrtHand);
NETZ_BENCHMARK(KonzernKontakt);
NETZ_BENCHMARK(KonzernKontaktHand);
NETZ_BENCHMARK(BetreiberKontakt);
NETZ_BENCHMARK(BetreiberKontaktHand);
NETZ_BENCHMARK(TheaterKontakt);
NETZ_BENCHMARK(TheaterKontaktHand);

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv,
                       {{"KonzernOrt", "KonzernOrtHand", 3.0, true},
                        {"BetreiberOrt", "BetreiberOrtHand", 3.0, true},
                        {"TheaterOrt", "TheaterOrtHand", 3.0, true},
                        {"KonzernKontakt", "KonzernKontaktHand", 3.0, true},
                        {"BetreiberKontakt", "BetreiberKontaktHand", 3.0, true},
                        {"TheaterKontakt", "TheaterKontaktHand", 3.0, true}});
}
