// The receipt module "Zahlungseingänge" over 100,000 open receipts: opening the window up to its
// first paint, with the first page of the list and the detail of the first receipt, against a
// budget of 300 ms and against its floor, the best hand-written way to show what that paint shows.
// The floor reads it as the window must, each statement in one round trip and every value read
// (the first page of the list, 200 rows in the window's order; the first receipt's detail row; its
// payments), and shows it in plain widgets made by hand at the window's size: the list of those rows
// in the window's four columns, the detail's eleven fields, the payments' table with its two-line
// rows and the window's buttons in their boxes, painted once. The rows are sorted on the server, so
// both are compared in wall-clock time. The window may take at most 1.5 times as long,
// as the other module windows' first paints against theirs: it also builds its menus, filter and
// info panels, which the floor leaves out.
// Closing a window is not part of its opening: both are destroyed with the clock paused. Then the
// receipts are topped up to 1,000,000 and the window opened again: its first paint may cost at most
// 1.5 times the one over 100,000, it must not grow with the rows. The window counts its list and
// sums it on the server after the first paint; that step, with the second paint that lays out every
// row, is timed apart in the first iteration of each repetition (counter Zaehlen_ms, not in the
// case's time; the next windows find the rows as the first did): it grows with the rows. The
// window's cases run until two seconds of wall-clock time. The cases run in the order written (the
// second set needs the first), not interleaved. On the small benchmark database
// (MIRANDOL_BENCH_TEILER=10) a tenth of the receipts.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxPgResult.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/display/noxDisplayListModel.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"

#include <QtGui/QStandardItemModel>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kAnzahl = BenchMenge(100000);
const int kAnzahlGross = BenchMenge(1000000);

// Open receipts numbered from `von` to `bis` over the operators and both own accounts, spread over
// two years. They are written as the receipt's stamp trigger leaves a new receipt without payments
// (its rest the whole amount, its change time now), without the triggers row by row: the trigger and
// the key checks cost some 100 microseconds a row, a minute and a half for the 900,000 of the top-up,
// and the keys come from the tables they point to.
void ZahlungseingaengeSchreiben(int von, int bis)
{
  TTransactionScope transaction(*noxGlobals);
  ExecSQLCommand(QStringLiteral("SET LOCAL session_replication_role = replica"));
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Restbetrag, "
                     "Verwendungszweck, Belegnummer, ZahlungseingangArtID, Bearbeitungsdatum) "
                     "SELECT b.ids[1 + i % array_length(b.ids, 1)], 1 + i % 2, current_date - i % 730, betrag, "
                     "betrag, 'Filmmiete TB ' || (1000 + i % 5000) || '-1-26', 'KA ' || i, 1, localtimestamp "
                     "FROM generate_series(?::integer, ?::integer) i, round(10 + (i % 9973) * 1.37, 2) betrag, "
                     "(SELECT array_agg(BetreiberID ORDER BY BetreiberID) AS ids FROM Betreiber WHERE BetreiberID > "
                     "0) b"),
      {von, bis});
  transaction.Commit();
  ExecSQLCommand(QStringLiteral("ANALYZE Zahlungseingang"));
}

// 100,000 open receipts, made once per run.
void Zahlungseingaenge()
{
  static const bool angelegt = [] {
    ZahlungseingaengeSchreiben(1, kAnzahl);
    return true;
  }();
  benchmark::DoNotOptimize(angelegt);
}

// Topped up to 1,000,000, once per run, after the cases over 100,000.
void ZahlungseingaengeGross()
{
  Zahlungseingaenge();
  static const bool angelegt = [] {
    ZahlungseingaengeSchreiben(kAnzahl + 1, kAnzahlGross);
    return true;
  }();
  benchmark::DoNotOptimize(angelegt);
}

void Budget(benchmark::State& state, int milliseconds)
{
  for (auto _ : state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int spins = 0;
    while (std::chrono::steady_clock::now() < end)
      benchmark::DoNotOptimize(++spins);
  }
}

void OpenBudget(benchmark::State& state)
{
  Budget(state, 300);
}

// The receipt window by hand: plain widgets, no framework.
class THandFenster : public QWidget
{
public:
  THandFenster()
  {
    resize(1180, 700);
    auto* spalten = new QHBoxLayout(this);
    auto* links = new QVBoxLayout;
    spalten->addLayout(links, 2);
    links->addWidget(Knoepfe(QStringLiteral("Suche"), {"Suchen", "TB-Nr", "Alle offenen", "Alle heutigen"}));
    fListe = new QTreeView;
    fListe->setRootIsDecorated(false);
    fListe->setUniformRowHeights(true);
    fListe->setModel(&fModell);
    links->addWidget(fListe);
    fSumme = new QLabel;
    links->addWidget(fSumme);

    auto* rechts = new QVBoxLayout;
    spalten->addLayout(rechts, 3);
    rechts->addWidget(Knoepfe(QStringLiteral("Zahlungseingang"),
                              {"Neu", "Bearbeiten", "Stornieren", "Storno aufh.", "Löschen", "Ausbuchen..."}));
    auto* felder = new QGridLayout;
    for (int feld = 0; feld < kFelder; ++feld) {
      felder->addWidget(new QLabel(QStringLiteral("Feld %1:").arg(feld + 1)), feld, 0);
      fFelder[feld] = new QLabel;
      felder->addWidget(fFelder[feld], feld, 1);
    }
    rechts->addLayout(felder);
    fZahlungen = new QTableWidget(0, 7);
    fZahlungen->setHorizontalHeaderLabels({QStringLiteral("TB / Re."), QStringLiteral("Film / Ort"),
                                           QStringLiteral("Termin / Status"), QStringLiteral("Zahlung"),
                                           QStringLiteral("bisher / Rest"), QStringLiteral("Verzugszins"),
                                           QStringLiteral("Notiz")});
    fZahlungen->verticalHeader()->setVisible(false);
    fZahlungen->verticalHeader()->setDefaultSectionSize(45);
    rechts->addWidget(fZahlungen);
    rechts->addWidget(Knoepfe(QStringLiteral("Zahlungen"), {"Neu aus TB-Nr.", "Neu aus OP Liste", "Assistent...",
                                                            "Bearbeiten", "Löschen", "Verzugszins"}));
    auto* weitere = new QHBoxLayout;
    weitere->addWidget(Knoepfe(QStringLiteral("Schnellzugriff"), {"TB anzeigen"}));
    weitere->addWidget(Knoepfe(QStringLiteral("Drucken"), {"Drucken", "Betr. Kontoauszug"}));
    weitere->addWidget(Knoepfe(QStringLiteral("Kontoauszug"), {"importieren"}));
    rechts->addLayout(weitere);
  }

  // The first page of the list, the receipt's detail and its payments, as the window reads them.
  void Lesen(const QString& seite)
  {
    const TnoxPgResult liste(*noxGlobals, seite, {TnoxDisplayListModel::kPageSize});
    fModell.setHorizontalHeaderLabels(
        {QStringLiteral("Belegdatum"), QStringLiteral("Betreiber"), QStringLiteral("Betrag"), QStringLiteral("Bank")});
    fModell.setRowCount(liste.Rows());
    for (int row = 0; row < liste.Rows(); ++row)
      for (int spalte = 0; spalte < 4; ++spalte)
        fModell.setItem(row, spalte, new QStandardItem(liste.Variant(row, kListenQuellen[spalte]).toString()));
    fZeilen = liste.Rows();
    const int erster = fZeilen > 0 ? QByteArray(liste.Value(0, 0)).toInt() : 0;
    const TnoxPgResult detail(*noxGlobals,
                              QStringLiteral("SELECT * FROM qryZahlungseingang WHERE ZahlungseingangID = ?"), {erster});
    for (int feld = 0; feld < kFelder && detail.Rows() > 0; ++feld)
      fFelder[feld]->setText(detail.Variant(0, feld % detail.Columns()).toString());
    const TnoxPgResult zahlungen(*noxGlobals, TZahlungseingangDisplayForm::kZahlungSQL, {erster});
    fZahlungen->setRowCount(zahlungen.Rows());
    for (int row = 0; row < zahlungen.Rows(); ++row)
      for (int column = 0; column < zahlungen.Columns(); ++column) {
        const QString text = zahlungen.Variant(row, column).toString();
        if (column < 7)
          fZahlungen->setItem(row, column, new QTableWidgetItem(text + QLatin1Char('\n') + text));
      }
    fListe->setCurrentIndex(fModell.index(0, 0));
  }

  int Zeilen() const { return fZeilen; }

private:
  static constexpr int kFelder = 11;
  // the list statement's columns of Belegdatum, Betreiber, Betrag and Bank
  static constexpr int kListenQuellen[] = {2, 4, 5, 3};

  static QGroupBox* Knoepfe(const QString& titel, std::initializer_list<const char*> knoepfe)
  {
    auto* box = new QGroupBox(titel);
    auto* reihe = new QHBoxLayout(box);
    for (const char* knopf : knoepfe)
      reihe->addWidget(new QPushButton(QString::fromUtf8(knopf)));
    return box;
  }

  QStandardItemModel fModell;
  QTreeView* fListe = nullptr;
  QLabel* fSumme = nullptr;
  QLabel* fFelder[kFelder] = {};
  QTableWidget* fZahlungen = nullptr;
  int fZeilen = 0;
};

// The floor: the hand-made window, its reads and its first paint; closed with the clock paused.
void ZEModulVonHand(benchmark::State& state)
{
  Zahlungseingaenge();
  const QString seite = TZahlungseingangDisplayForm::kListSQL + TZahlungseingangDisplayForm::kWhereStart
                        + TZahlungseingangDisplayForm::kOrderBy
                        + QStringLiteral(", qryZahlungseingangListe.ZahlungseingangID LIMIT ?");
  int rows = 0;
  for (auto _ : state) {
    auto fenster = std::make_unique<THandFenster>();
    {
      const TBenchFenster zeigen(state, *fenster);
      fenster->Lesen(seite);
      zeigen.Malen();
      rows = fenster->Zeilen();
    }
    state.PauseTiming();
    fenster.reset();
    state.ResumeTiming();
  }
  if (rows < TnoxDisplayListModel::kPageSize)
    state.SkipWithError("the first page is not full");
  state.counters["Zeilen"] = rows;
}

// Creating the window, reading the first page of the list and the first receipt's detail, and
// painting it once; in the first iteration then, outside the case's time, the count and sums and
// the paint after them. The window is closed with the clock paused.
void FensterOeffnen(benchmark::State& state, int anzahl)
{
  int rows = 0;
  int listed = 0;
  double zaehlen = 0;
  bool gezaehlt = false;
  for (auto _ : state) {
    auto form = std::make_unique<TZahlungseingangDisplayForm>();
    {
      const TBenchFenster fenster(state, *form);
      fenster.Malen();
      state.PauseTiming();
      if (!gezaehlt) {
        const auto start = std::chrono::steady_clock::now();
        rows = form->ZahlungseingangAnzahl();
        benchmark::DoNotOptimize(form->ZahlungseingangRestbetrag());
        fenster.Malen();
        listed = form->ListModel().rowCount();
        zaehlen = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        gezaehlt = true;
      }
      state.ResumeTiming();
    }
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
  if (rows < anzahl || listed < anzahl)
    state.SkipWithError("the window did not list the receipts");
  state.counters["Zeilen"] = rows;
  state.counters["Zaehlen_ms"] = zaehlen;
}

void ZEModulOeffnen(benchmark::State& state)
{
  Zahlungseingaenge();
  FensterOeffnen(state, kAnzahl);
}

void ZEModulOeffnenMillion(benchmark::State& state)
{
  ZahlungseingaengeGross();
  FensterOeffnen(state, kAnzahlGross);
}

} // namespace

BENCHMARK(OpenBudget)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ZEModulVonHand)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(ZEModulOeffnen)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(ZEModulOeffnenMillion)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  // the 1,000,000 receipts are added after the cases over 100,000: the cases keep their order
  std::vector<char*> argumente(argv, argv + argc);
  std::string folge = "--benchmark_enable_random_interleaving=false";
  argumente.push_back(folge.data());
  return RunWidgetBenchmarks(static_cast<int>(argumente.size()), argumente.data(),
                             {{"ZEModulOeffnen", "OpenBudget", 1.0},
                              {"ZEModulOeffnen", "ZEModulVonHand", 1.5, true},
                              {"ZEModulOeffnenMillion", "ZEModulOeffnen", 1.5, true}});
}
