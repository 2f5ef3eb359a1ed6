// Posting a receipt's allocation of 500 open items, each getting a payment, in the save's one
// transaction, against the least the stored result needs: plain INSERTs of the same payment rows
// in one transaction. The posting (its input checks, the database's check of the receipt's sum at
// the end) may take at most three times as long. Both write the same rows into the same tables, so
// both pay the same triggers. Each repetition posts onto 500 settled engagements of its own, none of
// them paid before: removing the payments of a repetition again would cost as much as the posting,
// each removal recalculated and reversed, so the engagements of ten repetitions are made together,
// in one statement each for engagements and settlements.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxBetrag.h"
#include "payments/engine/OPUnit.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"

#include <QtSql/QSqlQuery>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kPosten = 500;
const TnoxBetrag kZahlung = TnoxBetrag::FromCents(10000);
const QDate kBelegdatum(2031, 5, 2);
const QString kZweck = QStringLiteral("Sammelzahlung Spielwochen 14 bis 18 Benchkino");

int Einfuegen(const QString& sql, const QVariantList& params = {})
{
  QSqlQuery query = noxGlobals->Run(sql, params);
  query.next();
  return query.value(0).toInt();
}

struct TBenchDaten
{
  int VerleihbankID = 0;
  int BetreiberID = 0;
  int TheaterID = 0;
  int HausID = 0;
  int FilmID = 0;
  // the engagements made so far, each repetition's 500 after one another; the next one's first
  std::vector<std::unique_ptr<t_OP>> Posten;
  size_t Naechster = 0;
};

// As many repetitions as both cases run by default.
constexpr int kVorrat = 10;

// Settled engagements of the bench operator for `saetze` repetitions, each with an invoice of
// 1,000.00.
void NeuePosten(TBenchDaten& d, int saetze)
{
  TTransactionScope scope(*noxGlobals);
  QSqlQuery einsaetze = noxGlobals->Run(
      QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                     "TerminVon, TerminBis, LMSatz, LMGarantie, LMMwStID, Zahlungstermin) "
                     "SELECT 900000 + n, 14, 2031, ?, ?, ?, ?, DATE '2031-04-03', DATE '2031-04-09', 0.5, 1000, 0, "
                     "DATE '2031-04-30' FROM generate_series(?::integer, ?::integer) n ORDER BY n "
                     "RETURNING EinsatzID, TBNr"),
      {d.FilmID, d.TheaterID, d.HausID, d.BetreiberID, static_cast<int>(d.Posten.size()) + 1,
       static_cast<int>(d.Posten.size()) + saetze * kPosten});
  QList<int> ids;
  while (einsaetze.next()) {
    auto op = std::make_unique<t_OP>();
    op->EinsatzID = einsaetze.value(0).toInt();
    op->TBAnzeige = einsaetze.value(1).toString() + QStringLiteral("-14/31");
    op->ZahlungID = 0;
    op->alteZahlung = TnoxBetrag();
    op->andereZahlung = TnoxBetrag();
    op->dieseZahlung = kZahlung;
    op->Rechnungsbetrag = TnoxBetrag::FromCents(100000);
    op->Verzugszinsbetrag = TnoxBetrag();
    ids.append(op->EinsatzID);
    d.Posten.push_back(std::move(op));
  }
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Kasse) SELECT unnest(?::integer[]), 0"),
                 {KeyArray(ids)});
  scope.Commit();
}

// The bench operator with its cinema, screen and film, and the engagements of the default
// repetitions, made once.
TBenchDaten& Daten()
{
  static TBenchDaten daten = [] {
    TBenchDaten d;
    {
      TTransactionScope scope(*noxGlobals);
      d.VerleihbankID = Einfuegen(
          QStringLiteral("INSERT INTO Verleihbank (Verleihbank) VALUES ('Buchungsbank') RETURNING VerleihbankID"));
      d.BetreiberID = Einfuegen(
          QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Buchungsbetreiber') RETURNING BetreiberID"));
      d.TheaterID = Einfuegen(
          QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Buchungskino', ?) RETURNING TheaterID"),
          {d.BetreiberID});
      d.HausID = Einfuegen(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Saal 1') RETURNING HausID"),
                           {d.TheaterID});
      d.FilmID = Einfuegen(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                          "('Buchungsfilm', 'Buchung', 987654, 1) RETURNING FilmID"));
      scope.Commit();
    }
    NeuePosten(d, kVorrat);
    return d;
  }();
  return daten;
}

// The engagements of the next repetition, made beforehand when a run has more repetitions than the
// stock.
std::vector<t_OP*> NaechstePosten(TBenchDaten& daten)
{
  if (daten.Naechster + kPosten > daten.Posten.size())
    NeuePosten(daten, kVorrat);
  std::vector<t_OP*> posten;
  for (int i = 0; i < kPosten; ++i)
    posten.push_back(daten.Posten[daten.Naechster++].get());
  return posten;
}

// A fresh receipt of the whole amount.
int NeuerEingang(const TBenchDaten& daten)
{
  return Einfuegen(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, "
                                  "Verwendungszweck) VALUES (?, ?, ?, ?, ?) RETURNING ZahlungseingangID"),
                   {daten.BetreiberID, daten.VerleihbankID, kBelegdatum, (kZahlung * kPosten).ToVariant(), kZweck});
}

void BuchenRun(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  for (auto _ : state) {
    TZahlungseingangBuchung buchung;
    buchung.ZahlungseingangID = NeuerEingang(daten);
    buchung.VerleihbankID = daten.VerleihbankID;
    buchung.Verwendungszweck = kZweck;
    buchung.Belegdatum = kBelegdatum;
    buchung.MerkBelegdatum = kBelegdatum;
    for (t_OP* op : NaechstePosten(daten))
      buchung.AktuellList.push_back(op);
    const auto start = std::chrono::steady_clock::now();
    TTransactionScope scope(*noxGlobals);
    const TZahlungseingangBuchung::TErgebnis ergebnis = buchung.Buchen(*noxGlobals);
    scope.Commit();
    ReportIterationTime(state, start);
    if (ergebnis.Neu != kPosten)
      state.SkipWithError("Nicht jeder Posten wurde gebucht.");
  }
}

void InsertBaseline(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  for (auto _ : state) {
    const int eingang = NeuerEingang(daten);
    const std::vector<t_OP*> posten = NaechstePosten(daten);
    const auto start = std::chrono::steady_clock::now();
    TTransactionScope scope(*noxGlobals);
    for (const t_OP* op : posten)
      noxGlobals->Run(
          QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, Notiz, "
                         "ZahlungseingangID, VerrechnungID) VALUES (?, ?, ?, ?, ?, ?, ?)"),
          {op->EinsatzID, kBelegdatum, op->dieseZahlung.ToVariant(), daten.VerleihbankID, kZweck, eingang, 0});
    scope.Commit();
    ReportIterationTime(state, start);
  }
}

} // namespace

BENCHMARK(BuchenRun)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(InsertBaseline)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
  // the time lies on the server: wall-clock times are compared
  return RunWidgetBenchmarks(argc, argv, {{"BuchenRun", "InsertBaseline", 3.0, true}});
}
