// The film-rent computation of a settlement in exact cents against the same formulas in plain
// doubles, rounded by the same routine at the same points (at most three times): 250,000
// settlements per run over a thousand different inputs of every country, each input 250 times:
// enough for a steady ratio of two computations that touch no database.

#include "BenchDatabase.h"

#include "framework/util/noxUtilFunctions.h"
#include "settlement/engine/AbrechnungBerechnenUnit.h"

#include <random>
#include <vector>

namespace {

constexpr int kBerechnungen = 250000;
constexpr int kEingaben = 1000;

// The inputs in doubles, as the dialog's edits hold them.
struct TDoubleEingabe
{
  // Eingaben fills this struct by position, so a field added or moved here must be added or moved
  // there as well.
  int Land;
  double Leihmiete, Garantie, Kasse, MwStEnthalten, FFA;
  bool FFAausNetto;
  double VgnSt, AKM, Investschilling, Theaterabgaben, Theaterzuschlag, SPIO, Reklame, Fracht, MwStSatz;
  double Verrechnung, NeueVerrechnung, RZ, RZ2, IKZ, Zahlung, RZHaus, RZProzentHaus;
  int RZBerechnungArt;
  double Skonto, Verzugszins, Skontoprozent;
};

// TheaterNetto and Basis stay unrounded; rounding starts with Filmmiete.
struct TDoubleErgebnis
{
  double TheaterNetto, Basis, Filmmiete, Nebenkosten, Netto, MwSt, Brutto, Verrechnung, Rechnungsbetrag, Skonto,
      Restbetrag, RZ;
};

double R(double x)
{
  return RoundDecimals(2, x);
}

// Takes its input by value because it clears the deductions that do not apply to the country. From
// there each amount builds on the one before: takings, Basis, Filmmiete, Netto, Brutto,
// Rechnungsbetrag.
TDoubleErgebnis BerechnenDouble(TDoubleEingabe e)
{
  // Countries 0 and 1 keep MwStEnthalten and FFA, 2 keeps VgnSt, AKM and Investschilling, and the
  // rest keep Theaterabgaben. The generated inputs fill all of these whatever the country, so
  // without this step foreign deductions would lower the result.
  if (e.Land == 0 || e.Land == 1) {
    e.VgnSt = e.AKM = e.Investschilling = e.Theaterabgaben = 0;
  } else if (e.Land == 2) {
    e.MwStEnthalten = e.FFA = e.Theaterabgaben = 0;
    e.FFAausNetto = false;
  } else {
    e.MwStEnthalten = e.FFA = e.VgnSt = e.AKM = e.Investschilling = 0;
    e.FFAausNetto = false;
  }
  TDoubleErgebnis r{};
  const double ohneFFA =
      e.Kasse - e.MwStEnthalten - e.VgnSt - e.AKM - e.Investschilling - e.Theaterabgaben + e.Theaterzuschlag;
  // FFAausNetto changes TheaterNetto but not Basis: takings of 1070 with 70 tax and 20 FFA give a
  // Basis of 980 either way, and a TheaterNetto of 1000 with the flag, 980 without.
  r.TheaterNetto = e.FFAausNetto ? ohneFFA : ohneFFA - e.FFA;
  r.Basis = ohneFFA - e.FFA;
  const double anteil = r.Basis * e.Leihmiete;
  // The guarantee is a lower bound: 980 at 0.5 gives 490, which a guarantee of 600 lifts to 600.
  // Negative takings with a guarantee of 0 give 0.
  r.Filmmiete = R(e.Garantie > anteil ? e.Garantie : anteil);
  // Each cost is rounded by itself and then added, not the sum as a whole.
  r.Nebenkosten = R(e.Reklame) + R(e.Fracht) + R(e.SPIO);
  r.Netto = r.Filmmiete + r.Nebenkosten;
  r.MwSt = R(r.Netto * e.MwStSatz);
  r.Brutto = r.Netto + r.MwSt;
  r.Verrechnung = e.Verrechnung + R(e.NeueVerrechnung) + R(e.RZ) + R(e.RZ2) + R(e.IKZ);
  r.Rechnungsbetrag = r.Brutto - r.Verrechnung;
  r.Skonto = R((r.Rechnungsbetrag - e.Verzugszins + e.Skonto) * e.Skontoprozent);
  r.Restbetrag = r.Rechnungsbetrag - e.Zahlung;
  // Without a percentage RZHaus is the amount itself; with one it is an upper limit, and 0 means
  // no limit. 10 % of 490 is 49, cut to 30 by an RZHaus of 30.
  if (e.RZProzentHaus == 0) {
    r.RZ = e.RZHaus;
  } else {
    double basis = r.Filmmiete;
    // For country 1 with FFAausNetto, TheaterNetto still contains the FFA, so it is taken off
    // here: 1000 - 20 = 980.
    if (e.RZBerechnungArt == 1)
      basis = e.Land == 1 && e.FFAausNetto ? r.TheaterNetto - e.FFA : r.TheaterNetto;
    r.RZ = R(basis * e.RZProzentHaus);
    if (e.RZHaus > 0 && r.RZ > e.RZHaus)
      r.RZ = e.RZHaus;
  }
  return r;
}

// Parallel lists: the same index holds the same settlement in both forms.
struct TEingaben
{
  std::vector<TAbrechnungEingabe> Exakt;
  std::vector<TDoubleEingabe> Doubles;
};

// Built on the first call and then shared. Both cases call it ahead of their loop, so generating
// the inputs is not timed.
const TEingaben& Eingaben()
{
  static const TEingaben eingaben = [] {
    TEingaben t;
    // The fixed seed gives each run the same inputs. The draws depend on their order, so a draw
    // added in the middle changes all that follow.
    std::mt19937 zufall(4711);
    // Both bounds are included. Besides cents it also draws codes, switches and rates.
    auto cent = [&](int von, int bis) { return std::uniform_int_distribution<qint64>(von, bis)(zufall); };
    // Rates in millionths: 70000 is 0.07.
    const qint64 mwst[] = {0, 70000, 190000, 200000};
    for (int i = 0; i < kEingaben; ++i) {
      TAbrechnungEingabe e;
      e.VerleihlandID = int(cent(0, 3));
      e.Leihmiete = TnoxSatz::FromMillionths(cent(0, 1000000));
      // About half of the inputs get no guarantee, so both outcomes of the comparison with the
      // share occur.
      e.Garantie = TnoxBetrag::FromCents(cent(0, 1) ? 0 : cent(0, 200000));
      // From -100.00 to 1,000,000.00, so negative takings are covered too.
      e.Kasse = TnoxBetrag::FromCents(cent(-10000, 100000000));
      e.MwStEnthalten = TnoxBetrag::FromCents(cent(0, 500000));
      e.FFA = TnoxBetrag::FromCents(cent(0, 300000));
      e.FFAausNetto = cent(0, 1);
      e.VgnSt = TnoxBetrag::FromCents(cent(0, 100000));
      e.AKM = TnoxBetrag::FromCents(cent(0, 100000));
      e.Investschilling = TnoxBetrag::FromCents(cent(0, 10000));
      e.Theaterabgaben = TnoxBetrag::FromCents(cent(0, 100000));
      e.Theaterzuschlag = TnoxBetrag::FromCents(cent(0, 10000));
      e.SPIO = TnoxBetrag::FromCents(cent(0, 5000));
      e.Reklame = TnoxBetrag::FromCents(cent(0, 20000));
      e.Fracht = TnoxBetrag::FromCents(cent(0, 5000));
      e.LMMwStSatz = TnoxSatz::FromMillionths(mwst[cent(0, 3)]);
      e.Verrechnung = TnoxBetrag::FromCents(cent(-50000, 50000));
      e.NeueVerrechnung = TnoxBetrag::FromCents(cent(-50000, 50000));
      e.RZ = TnoxBetrag::FromCents(cent(0, 10000));
      e.Zahlung = TnoxBetrag::FromCents(cent(0, 1000000));
      e.RZHaus = TnoxBetrag::FromCents(cent(0, 10000));
      // Either 0 or 10 %, which exercises both ways of computing RZ.
      e.RZProzentHaus = TnoxSatz::FromMillionths(cent(0, 1) ? 0 : 100000);
      e.RZBerechnungArt = int(cent(0, 1));
      e.Skontoprozent = TnoxSatz::FromMillionths(cent(0, 30000));
      t.Exakt.push_back(e);
      // Converted from the exact values rather than drawn again, so both computations see the same
      // settlement. RZ2, IKZ, Skonto and Verzugszins are not drawn and keep the defaults of
      // TAbrechnungEingabe.
      t.Doubles.push_back({e.VerleihlandID,
                           e.Leihmiete.ToDouble(),
                           e.Garantie.ToDouble(),
                           e.Kasse.ToDouble(),
                           e.MwStEnthalten.ToDouble(),
                           e.FFA.ToDouble(),
                           e.FFAausNetto,
                           e.VgnSt.ToDouble(),
                           e.AKM.ToDouble(),
                           e.Investschilling.ToDouble(),
                           e.Theaterabgaben.ToDouble(),
                           e.Theaterzuschlag.ToDouble(),
                           e.SPIO.ToDouble(),
                           e.Reklame.ToDouble(),
                           e.Fracht.ToDouble(),
                           e.LMMwStSatz.ToDouble(),
                           e.Verrechnung.ToDouble(),
                           e.NeueVerrechnung.ToDouble(),
                           e.RZ.ToDouble(),
                           e.RZ2.ToDouble(),
                           e.IKZ.ToDouble(),
                           e.Zahlung.ToDouble(),
                           e.RZHaus.ToDouble(),
                           e.RZProzentHaus.ToDouble(),
                           e.RZBerechnungArt,
                           e.Skonto.ToDouble(),
                           e.Verzugszins.ToDouble(),
                           e.Skontoprozent.ToDouble()});
    }
    return t;
  }();
  return eingaben;
}

// DoNotOptimize keeps each result alive; otherwise the compiler could drop calls whose result
// nobody reads. The double case does the same, so the loop overhead is alike on both sides.
void BerechnenExakt(benchmark::State& state)
{
  const auto& eingaben = Eingaben().Exakt;
  for (auto _ : state) {
    for (int i = 0; i < kBerechnungen; ++i)
      benchmark::DoNotOptimize(Berechnen(eingaben[i % kEingaben]));
  }
}

void BerechnenMitDoubles(benchmark::State& state)
{
  const auto& eingaben = Eingaben().Doubles;
  for (auto _ : state) {
    for (int i = 0; i < kBerechnungen; ++i)
      benchmark::DoNotOptimize(BerechnenDouble(eingaben[i % kEingaben]));
  }
}

} // namespace

// The fixed count makes each repetition 3 x 250,000 computations, and the reporter takes the
// median of the three repetitions. Unit and counts match those of the exact case, which keeps the
// two times comparable.
BENCHMARK(BerechnenMitDoubles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BerechnenExakt)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  // The strings must equal the registered function names, else the ratio has no time and counts as
  // missed. The goal lets the exact computation take up to three times the CPU time of the
  // doubles; OwnConnection skips the database connection.
  return RunWidgetBenchmarks(argc, argv, {{"BerechnenExakt", "BerechnenMitDoubles", 3.0}},
                             TBenchSessionKind::OwnConnection);
}
