// The groups of print-job kinds that the database's triggers, views and functions test, against the
// program's kinds (noxDruckart), and the partial index on invoice numbers that those tests must
// keep usable.

#include "support/TestDatabase.h"

#include "framework/db/noxFunctions.h"
#include "shell/TBDruckUnit.h"

#include <iterator>

namespace {

class TSchemaDruckart : public TDatabaseTest
{};

TEST_F(TSchemaDruckart, GroupsClassifyEveryKindOfTheProgram)
{
  struct TCase
  {
    noxDruckart Art;
    const char* Expected; // Rechnungsart, StornierbareRechnungsart, Stornorechnungsart, Mahnungsart
  };
  const TCase cases[] = {
      {noxDruckart::TBgross, "0000"},
      {noxDruckart::TBklein, "0000"},
      {noxDruckart::Abrechnungskorrektur, "0000"},
      {noxDruckart::Terminaenderung, "0000"},
      {noxDruckart::Storno, "0000"},
      {noxDruckart::Unbelegt5, "0000"},
      {noxDruckart::Festpreis, "0000"},
      {noxDruckart::Verzugszinsen, "0000"},
      {noxDruckart::Rechnung, "1100"},
      {noxDruckart::Schaetzrechnung, "1100"},
      {noxDruckart::Mahnung, "0001"},
      {noxDruckart::Stornorechnung, "1010"},
  };
  // every kind the table accepts is in the list
  ASSERT_EQ(std::size(cases), 12u);
  for (const auto& c : cases) {
    const int art = static_cast<int>(c.Art);
    const QString groups = ExecSQLString(
        QStringLiteral("SELECT fnIstRechnungsart(a)::int::text || fnIstStornierbareRechnungsart(a)::int::text"
                       " || fnIstStornorechnungsart(a)::int::text || fnIstMahnungsart(a)::int::text"
                       " FROM (SELECT CAST(? AS smallint) AS a) k"),
        {art});
    EXPECT_EQ(groups, QString::fromLatin1(c.Expected)) << "kind " << art;
  }
}

TEST_F(TSchemaDruckart, InvoiceKindTestKeepsThePartialIndexUsable)
{
  // Only the partial indexes hold the year and number; without sequential scans the planner takes
  // the year's index exactly when the inlined kind test matches the index predicate.
  ExecSQLCommand(QStringLiteral("SET enable_seqscan = off"));
  const QString plan = ExecSQLString(
      QStringLiteral("EXPLAIN (FORMAT JSON, COSTS OFF) SELECT TBDruckID FROM TBDruck WHERE Rechnungsnummer = 17 "
                     "AND extract(year FROM Belegdatum)::integer = 2026 AND fnIstRechnungsart(Art)"));
  EXPECT_TRUE(plan.contains(QStringLiteral("ix_tbdruck_rechnungsjahr"), Qt::CaseInsensitive)) << plan.toStdString();
}

} // namespace
