// The groups of print-job kinds that the database's triggers, views and functions test, against the
// program's kinds (noxDruckart), the partial index on invoice numbers that those tests must keep
// usable, and the rules of single print-job columns that their types carry.

#include "framework/db/noxImplicitSession.h"
#include "support/TestDatabase.h"

#include "SchemaRuleCases.h"
#include "framework/db/noxFunctions.h"
#include "shell/core/TBDruckUnit.h"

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

// A bad kind, dispatch kind, flag or text is refused with a new job and with an update alike.
TEST_F(TSchemaDruckart, PrintJobColumnsRefuseBadValuesOnInsertAndUpdate)
{
  const int job = ExecSQL(
      QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (-1, 1, 3) RETURNING TBDruckID"));
  const auto newJob = [](const char* column, const char* value) {
    return QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, %1) VALUES (-1, 1, 3, %2)")
        .arg(QString::fromLatin1(column), QString::fromLatin1(value));
  };
  const auto change = [job](const char* column, const char* value) {
    return QStringLiteral("UPDATE TBDruck SET %1 = %2 WHERE TBDruckID = %3")
        .arg(QString::fromLatin1(column), QString::fromLatin1(value))
        .arg(job);
  };
  ExpectRuleCases({
      {newJob("Art2", "4"), true},
      {newJob("TBVersandart", "-1"), true},
      {newJob("Drucktext", "repeat('x', 256)"), true},
      {change("Art", "12"), true},
      {change("Old", "2"), true},
      {change("Temp", "-1"), true},
      {change("TBVersandart", "4"), true},
      {newJob("Drucktext", "repeat('x', 255)"), false},
      {change("Art", "11"), false},
      {change("Art2", "3"), false},
      {change("TBVersandart", "3"), false},
      {change("Old", "1"), false},
  });
  EXPECT_TRUE(
      ExecSQL(QStringLiteral("SELECT (Art = 11 AND Art2 = 3 AND TBVersandart = 3 AND Old = 1 AND Temp = 0)::int "
                             "FROM TBDruck WHERE TBDruckID = ?"),
              {job})
      == 1);
}

} // namespace
