// One tick of the info panels with every panel over a master-data copy bound and visible (film, town,
// cinema, screen, operator, country and the six contacts), the selection moving between two cinemas
// each time, against the same look-ups in the copies done directly: the copy synced and the bound
// row read with all its values. A tick may take at most twice as long as the bare look-ups: what the
// panels add (templates, formats, the text they show) must stay small against reading the rows.

#include "BenchDatabase.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "shell/PostItKindsUnit.h"
#include "shell/PostItListUnit.h"

#include <QtCore/QTimer>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr std::array kCachePanels = {TPostItSlot::Film,
                                     TPostItSlot::Ort,
                                     TPostItSlot::Theater,
                                     TPostItSlot::Haus,
                                     TPostItSlot::Betreiber,
                                     TPostItSlot::KonzernKontakt,
                                     TPostItSlot::BetreiberKontakt,
                                     TPostItSlot::BuHKontakt,
                                     TPostItSlot::MarketingKontakt,
                                     TPostItSlot::TheaterDispoKontakt,
                                     TPostItSlot::TheaterKontakt,
                                     TPostItSlot::Verleihland};

// A selection as a list window passes it: a cinema with one of its screens, its operator and chain
// contact, and a film.
struct TAuswahl
{
  int FilmID;
  int TheaterID;
  int HausID;
  int BetreiberID;
  int KonzernKontaktID;
};

// Two selections far apart in the filled tables, read once.
const std::array<TAuswahl, 2>& Auswahlen()
{
  static const std::array<TAuswahl, 2> auswahlen = [] {
    std::array<TAuswahl, 2> result{};
    const QString sql = QStringLiteral(
        "SELECT (SELECT max(FilmID) - ? FROM Film), t.TheaterID, (SELECT min(HausID) FROM Haus h WHERE h.TheaterID = "
        "t.TheaterID), t.BetreiberID, COALESCE(k.KontaktID, 0) FROM Theater t LEFT JOIN Konzern k ON k.KonzernID = "
        "t.KonzernID WHERE t.TheaterID = (SELECT max(TheaterID) - ? FROM Theater)");
    for (size_t i = 0; i < result.size(); ++i) {
      QSqlQuery query = noxGlobals->Run(sql, {int(i) * 997, int(i) * 2503});
      if (query.next())
        result[i] = {query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt(), query.value(3).toInt(),
                     query.value(4).toInt()};
    }
    return result;
  }();
  return auswahlen;
}

// The copies loaded as the start-up leaves them, and the program's panel list with the cache
// panels shown: made once for both cases (BenchGemeinsam), loading the copies takes longer than a
// repetition. Each case sets the selection it starts from.
struct TPanels
{
  TPanels() : Caches(*noxGlobals)
  {
    Caches.SetConnection(noxGlobals);
    Caches.Preload(nullptr);
    InstallPostItKinds();
    List = std::make_unique<TPostItList>(*noxGlobals, nullptr, PostItKinds());
    for (TPostIt* panel : List->Panels())
      panel->SetHidden(true);
    for (TPostItSlot slot : kCachePanels)
      List->Slot(slot)->SetHidden(false);
    List->ShowAll();
  }
  void Select(const TAuswahl& auswahl) const
  {
    List->SetFilmID(auswahl.FilmID);
    List->SetTheaterID(auswahl.TheaterID);
    List->SetHausID(auswahl.HausID);
    List->SetBetreiberID(auswahl.BetreiberID);
    List->SetKonzernKontaktID(auswahl.KonzernKontaktID);
  }

  TVirtualTableData Caches;
  std::unique_ptr<TPostItList> List;
};

// What each cache panel reads for a selection: its copy, the copy's table and the row's key.
struct TLookup
{
  TnoxVirtualTable* Copy;
  QString Sql;
};

std::vector<TLookup> Lookups(const TPanels& panels, const TAuswahl& auswahl)
{
  panels.Select(auswahl);
  const TPostItList& list = *panels.List;
  TnoxGlobals& s = *noxGlobals;
  const auto row = [](TnoxVirtualTable* copy, const char* table, int id) {
    return TLookup{copy, QStringLiteral("SELECT * FROM %1 WHERE ID = %2").arg(QLatin1String(table)).arg(id)};
  };
  return {row(s.VTFilm, "VirtualFilm", list.FilmID()),
          row(s.VTOrt, "VirtualOrt", list.OrtID()),
          row(s.VTTheater, "VirtualTheater", list.TheaterID()),
          row(s.VTHaus, "VirtualHaus", list.HausID()),
          row(s.VTBetreiber, "VirtualBetreiber", list.BetreiberID()),
          row(s.VTKontakt, "VirtualKontakt", list.KonzernKontaktID()),
          row(s.VTKontakt, "VirtualKontakt", list.BetreiberKontaktID()),
          row(s.VTKontakt, "VirtualKontakt", list.BuHKontaktID()),
          row(s.VTKontakt, "VirtualKontakt", list.MarketingKontaktID()),
          row(s.VTKontakt, "VirtualKontakt", list.TheaterDispoKontaktID()),
          row(s.VTKontakt, "VirtualKontakt", list.TheaterKontaktID()),
          row(s.VTVerleihland, "VirtualVerleihland", list.VerleihlandID())};
}

void PanelTick(benchmark::State& state)
{
  const std::array<TAuswahl, 2>& auswahlen = Auswahlen();
  const TPanels& panels = BenchGemeinsam<TPanels>();
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    panels.Select(auswahlen[size_t(++i % 2)]);
    state.ResumeTiming();
    PostItTimerTick();
  }
  PostItTimer()->stop();
}

void DirectCacheLookups(benchmark::State& state)
{
  const std::array<TAuswahl, 2>& auswahlen = Auswahlen();
  const TPanels& panels = BenchGemeinsam<TPanels>();
  const std::array<std::vector<TLookup>, 2> lookups = {Lookups(panels, auswahlen[0]), Lookups(panels, auswahlen[1])};
  int i = 0;
  for (auto _ : state) {
    for (const TLookup& lookup : lookups[size_t(++i % 2)]) {
      lookup.Copy->Sync(QStringLiteral("Bench"), false);
      QSqlQuery query = lookup.Copy->Container()->RunVirtual(lookup.Sql);
      if (query.next()) {
        const QSqlRecord record = query.record();
        for (int column = 0; column < record.count(); ++column)
          benchmark::DoNotOptimize(record.value(column).toString());
      }
    }
  }
  PostItTimer()->stop();
}

} // namespace

BENCHMARK(DirectCacheLookups)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PanelTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  return RunWidgetBenchmarks(argc, argv, {{"PanelTick", "DirectCacheLookups", 2.0}});
}
