// Play weeks: the start day per country offset over whole weeks and year ends, the offsets read
// from the database per year, the play-week key of the database, and failures that give Thursday.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/SpielwocheUnit.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>

namespace {

QDateTime Day(const char* text)
{
  return QDateTime(QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
}

struct TWeekCase
{
  const char* Datum;
  int Offset;
  const char* Beginn;
};

// Every weekday of one week, for Thursday, Wednesday and Friday starts, and a week across a year end.
const TWeekCase WeekCases[] = {
    {"12.01.2023", 0, "12.01.2023"},  {"13.01.2023", 0, "12.01.2023"},  {"14.01.2023", 0, "12.01.2023"},
    {"15.01.2023", 0, "12.01.2023"},  {"16.01.2023", 0, "12.01.2023"},  {"17.01.2023", 0, "12.01.2023"},
    {"18.01.2023", 0, "12.01.2023"},  {"19.01.2023", 0, "19.01.2023"},  {"11.01.2023", -1, "11.01.2023"},
    {"12.01.2023", -1, "11.01.2023"}, {"15.01.2023", -1, "11.01.2023"}, {"16.01.2023", -1, "11.01.2023"},
    {"17.01.2023", -1, "11.01.2023"}, {"18.01.2023", -1, "18.01.2023"}, {"12.01.2023", 1, "06.01.2023"},
    {"13.01.2023", 1, "13.01.2023"},  {"15.01.2023", 1, "13.01.2023"},  {"18.01.2023", 1, "13.01.2023"},
    {"19.01.2023", 1, "13.01.2023"},  {"20.01.2023", 1, "20.01.2023"},  {"29.12.2022", 0, "29.12.2022"},
    {"01.01.2023", 0, "29.12.2022"},  {"04.01.2023", 0, "29.12.2022"},  {"31.12.2024", 0, "26.12.2024"},
    {"02.01.2025", 0, "02.01.2025"},  {"01.01.2025", 1, "27.12.2024"},  {"31.12.2025", -1, "31.12.2025"},
    {"30.12.2025", -1, "24.12.2025"},
};

TEST(Spielwochenbeginn, StartDayForEachWeekdayAndOffset)
{
  for (const TWeekCase& c : WeekCases) {
    SCOPED_TRACE(std::string(c.Datum) + " offset " + std::to_string(c.Offset));
    EXPECT_EQ(SpielwochenbeginnMitOffset(Day(c.Datum), c.Offset), Day(c.Beginn));
  }
}

TEST(Spielwochenbeginn, TimeOfDayIsKeptAndHomeCountriesNeedNoDatabase)
{
  TnoxGlobals unconnected; // a query would fail here: countries 0 and 1 must not ask
  TUseSession use(unconnected);
  const QDateTime afternoon(QDate(2023, 1, 15), QTime(15, 30));
  EXPECT_EQ(Spielwochenbeginn(0, afternoon), QDateTime(QDate(2023, 1, 12), QTime(15, 30)));
  EXPECT_EQ(Spielwochenbeginn(1, Day("18.01.2023")), Day("12.01.2023"));
  EXPECT_EQ(SpielwochenOffset(1, Day("18.01.2023")), 0);
  // another country without a database gives Thursday, no error
  EXPECT_EQ(SpielwochenOffset(7, Day("18.01.2023")), 0);
  EXPECT_EQ(Spielwochenbeginn(7, Day("18.01.2023")), Day("12.01.2023"));
}

class SpielwocheDatabaseTest : public TDatabaseTest
{
protected:
  // Countries: 20 starts on Friday by default, 21 on Wednesday by default, 22 on Thursday in 2022
  // and on Friday from 2023, 23 has a Wednesday default but a Thursday year 2023.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ExecSQLCommand(QStringLiteral(
        "INSERT INTO Verleihland (VerleihlandID, Verleihland, SpielwochenOffsetDefault) VALUES "
        " (20, 'Freitagland', 1), (21, 'Mittwochland', -1), (22, 'Wechselland', 0), (23, 'Ausnahmeland', -1);"
        "INSERT INTO SpielwochenOffset (VerleihlandID, Jahr, OffsetTage) VALUES "
        " (22, 2022, 0), (22, 2023, 1), (23, 2023, 0)"));
  }
};

TEST_F(SpielwocheDatabaseTest, OffsetsPerCountryAndYear)
{
  struct TCase
  {
    int Land;
    const char* Datum;
    int Offset;
    const char* Beginn;
  };
  const TCase cases[] = {
      {20, "18.01.2023", 1, "13.01.2023"}, {21, "18.01.2023", -1, "18.01.2023"}, {21, "17.01.2023", -1, "11.01.2023"},
      {22, "31.12.2022", 0, "29.12.2022"}, {22, "01.01.2023", 1, "30.12.2022"},  {22, "06.01.2023", 1, "06.01.2023"},
      {23, "18.01.2023", 0, "12.01.2023"}, {23, "18.01.2024", -1, "17.01.2024"}, {99, "18.01.2023", 0, "12.01.2023"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Land) + " " + c.Datum);
    EXPECT_EQ(SpielwochenOffset(c.Land, Day(c.Datum)), c.Offset);
    EXPECT_EQ(Spielwochenbeginn(c.Land, Day(c.Datum)), Day(c.Beginn));
  }
}

// The database's key is the Thursday of the Monday-to-Sunday week holding the start; start = key +
// the offset of the date's year, for every day of two weeks around a year end and every kind of country.
TEST_F(SpielwocheDatabaseTest, DatabaseKeyIsTheThursdayOfTheStartWeek)
{
  for (const int land : {0, 1, 20, 21, 22, 23}) {
    for (QDate tag(2022, 12, 24); tag <= QDate(2023, 1, 8); tag = tag.addDays(1)) {
      SCOPED_TRACE(std::to_string(land) + " " + tag.toString(Qt::ISODate).toStdString());
      const QDateTime key =
          ExecSQLDateTime(QStringLiteral("SELECT dbo.fnSpielwoche(?, ?)"), {QDateTime(tag, QTime(18, 45)), land});
      EXPECT_EQ(key.date().dayOfWeek(), 4);
      EXPECT_EQ(key.time(), QTime(0, 0));
      const QDateTime datum(tag, QTime(0, 0));
      EXPECT_EQ(key.date().addDays(SpielwochenOffset(land, datum)), Spielwochenbeginn(land, datum).date());
    }
  }
  // a date given as German text, as the windows pass it
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT dbo.fnSpielwoche('17.01.2023', 21)")), Day("12.01.2023"));
}

TEST_F(SpielwocheDatabaseTest, DayZeroAsksForTheCurrentYear)
{
  const int jahr = GetServerDate().year();
  ExecSQLCommand(QStringLiteral("INSERT INTO SpielwochenOffset (VerleihlandID, Jahr, OffsetTage) VALUES (20, ?, -1)"),
                 {jahr});
  EXPECT_EQ(SpielwochenOffset(20, QDateTime()), -1);
  EXPECT_EQ(SpielwochenOffset(20, FloatToDateTime(0)), -1);
  const QDateTime current = AktuellerSpielwochenbeginn(20);
  EXPECT_EQ(current.date().dayOfWeek(), 3);
  EXPECT_LE(current.date(), GetServerDate());
  EXPECT_GT(current.date(), GetServerDate().addDays(-7));
}

TEST_F(SpielwocheDatabaseTest, FailingFunctionGivesThursdayAndKeepsTheTransaction)
{
  // the views that read the play week go with it: this database copy is the test's own
  ExecSQLCommand(QStringLiteral("DROP FUNCTION dbo.fnSpielwoche(timestamp, integer) CASCADE;"
                                "DROP FUNCTION dbo.fnSpielwocheOffset(integer, integer)"));
  EXPECT_EQ(SpielwochenOffset(20, Day("18.01.2023")), 0);
  EXPECT_EQ(Spielwochenbeginn(20, Day("18.01.2023")), Day("12.01.2023"));

  Session().StartTransaction();
  ExecSQLCommand(QStringLiteral("INSERT INTO Verleihland (VerleihlandID, Verleihland) VALUES (30, 'Neuland')"));
  EXPECT_EQ(SpielwochenOffset(20, Day("18.01.2023")), 0);
  EXPECT_FALSE(Session().TransactionFailed());
  Session().Commit(false);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Verleihland WHERE VerleihlandID = 30")), 1);
}

} // namespace
