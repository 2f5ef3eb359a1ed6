// Period texts, the closed-period check, the company-record lookups, the row copy and the weekday
// cell of the engagement window's day tables.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/VerleihDataUnit.h"
#include "shell/ZRFunctionsUnit.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>

#include <string>

namespace {

// Only the last day of a month at exactly midnight turns into a month: 31.01.2024 00:00 gives
// "01.2024" or, in the long form, "Januar 2024", while the day before stays a full date in both
// forms.
TEST(DateToPeriodText, LastDayOfAMonthAtMidnightIsTheWholeMonth)
{
  struct TCase
  {
    QDateTime Value;
    bool Long;
    const char* Text;
  };
  const TCase cases[] = {
      {QDateTime(QDate(2024, 1, 31), QTime(0, 0)), false, "01.2024"},
      {QDateTime(QDate(2024, 1, 31), QTime(0, 0)), true, "Januar 2024"},
      {QDateTime(QDate(2024, 1, 30), QTime(0, 0)), false, "30.01.2024"},
      {QDateTime(QDate(2024, 1, 30), QTime(0, 0)), true, "30. Januar 2024"},
      {QDateTime(QDate(2024, 2, 29), QTime(0, 0)), true, "Februar 2024"}, // leap year
      {QDateTime(QDate(2023, 2, 28), QTime(0, 0)), false, "02.2023"},
      {QDateTime(QDate(2024, 2, 28), QTime(0, 0)), false, "28.02.2024"},
      {QDateTime(QDate(2024, 3, 31), QTime(12, 0)), false, "31.03.2024"}, // a time of day makes it a day
      {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), true, "5. März 2024"},
  };
  for (const auto& c : cases) {
    // The trace names the date but not the form, so for two rows with the same date the expected
    // text tells which one failed.
    SCOPED_TRACE(c.Value.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(DateToPeriodText(c.Long, c.Value), QString::fromUtf8(c.Text));
  }
}

TEST(AddWeekdayHTMLCell, HeadingAndRightAlignedGermanNumbers)
{
  const QVariant none;
  // A null that still carries the type double, as opposed to the QVariant above, which has no type
  // at all.
  const QVariant nullNumber(QMetaType::fromType<double>());
  // Weekdays count from Monday as 1, so 4 is Donnerstag. Numbers are rounded to whole ones and
  // grouped with a point: 5678.9 becomes 5.679.
  EXPECT_EQ(AddWeekdayHTMLCell(1234, 5678.9, none, 4),
            QStringLiteral("<p align=\"center\"><b>Donnerstag</b></p><p align=\"right\">1.234</p>"
                           "<p align=\"right\">5.679</p>"));
  // no heading for 0, the trimmed text after the number, the third number
  EXPECT_EQ(AddWeekdayHTMLCell(12, nullNumber, QStringLiteral(" OmU "), 0, 1234567.5),
            QStringLiteral("<p align=\"right\">12OmU</p><p align=\"right\">1.234.568</p>"));
  // a null first number leaves only the text; a day past Sunday has an empty name
  EXPECT_EQ(AddWeekdayHTMLCell(nullNumber, nullNumber, QStringLiteral("frei"), 8),
            QStringLiteral("<p align=\"center\"><b></b></p><p align=\"right\">frei</p>"));
  // A null first number keeps its empty paragraph when a second number follows, so that number
  // stays in the second row. The half is rounded away from zero, -2.5 to -3.
  EXPECT_EQ(AddWeekdayHTMLCell(nullNumber, -2.5, none, 7),
            QStringLiteral("<p align=\"center\"><b>Sonntag</b></p><p align=\"right\"></p><p align=\"right\">-3</p>"));
}

class TZRFunctionsTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    noxGlobals->SilentMode = true;
  }

  // Any day, also one the database's closing rule would refuse (only firsts of months): the check
  // must hold for whatever date it finds.
  void SetOpenDates(const QVariant& bookings, const QVariant& payments)
  {
    // In this role PostgreSQL does not fire ordinary triggers for the session, which lets the
    // update below store any day. Foreign keys rest on triggers too, so the role must go back to
    // DEFAULT before the test writes anything else.
    ExecSQLCommand(QStringLiteral("SET session_replication_role = replica"));
    ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?::date, MinBuchungsdatumZahlung = ?::date"),
                   {bookings, payments});
    ExecSQLCommand(QStringLiteral("SET session_replication_role = DEFAULT"));
  }

  // Looks for the whole sentence in the session's log, so a change to the warning's wording has to
  // be made here as well.
  bool Warned() const
  {
    return noxGlobals->ZRLog()
        .join(QLatin1Char('\n'))
        .contains(QStringLiteral(
            "ACHTUNG! Buchungszeitraum ist nicht abgeschlossen. Ergebnisse können sich durch zukünftige Eingaben ändern."));
  }
};

TEST_F(TZRFunctionsTest, PeriodIsClosedOnlyWhenTheEarliestOpenDateIsOnOrAfterItsEnd)
{
  struct TCase
  {
    const char* Bookings;
    const char* Payments;
    // One of Month, Quarter and Half is set in each row and picks the period; the others stay 0.
    // Kind picks the open date it is compared with.
    int Month, Quarter, Half, Kind;
    bool Closed;
  };
  // The two dates mostly differ so that a check reading the wrong one fails. With 15.03. for
  // bookings and 01.04. for payments, March is open for kind 1 and closed for kind 2; kind 0 needs
  // both dates to reach 31.03.
  const TCase cases[] = {
      {"2024-04-01", "2024-04-01", 3, 0, 0, 1, true},  // March against 01.04.2024
      {"2024-03-15", "2024-04-01", 3, 0, 0, 1, false}, // March against 15.03.2024
      {"2024-03-31", "2024-03-31", 3, 0, 0, 1, true},  // on the period's last day
      {"2024-03-30", "2024-03-31", 3, 0, 0, 1, false},
      {"2024-03-15", "2024-04-01", 3, 0, 0, 2, true}, // kind 2 reads the payments' date
      {"2024-04-01", "2024-03-15", 3, 0, 0, 2, false},
      {"2024-04-01", "2024-03-15", 3, 0, 0, 0, false}, // any other kind takes the earlier one
      {"2024-04-01", "2024-04-02", 3, 0, 0, 0, true},
      {"2024-06-30", "2024-06-30", 0, 2, 0, 1, true}, // second quarter ends 30.06.
      {"2024-06-29", "2024-06-30", 0, 2, 0, 1, false},
      {"2024-12-31", "2024-12-31", 0, 0, 2, 1, true}, // second half-year
      {"2024-12-30", "2024-12-31", 0, 0, 2, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Bookings) + " " + c.Payments + " kind " + std::to_string(c.Kind));
    SetOpenDates(QString::fromLatin1(c.Bookings), QString::fromLatin1(c.Payments));
    // The log gathers entries over the calls, so a warning from an earlier open period would
    // otherwise count against the next closed one.
    noxGlobals->ZRLog().clear();
    EXPECT_EQ(CheckBuchungszeitraum(2024, c.Month, c.Quarter, c.Half, c.Kind), c.Closed);
    EXPECT_EQ(Warned(), !c.Closed);
  }
  // With month, quarter and half-year all 0 there is no period to check, and the call throws
  // instead of returning false.
  ExpectThrowsWithMessage<ENoxError>([] { CheckBuchungszeitraum(2024, 0, 0, 0, 1); },
                                     QStringLiteral("Invalid input parameters."));
}

TEST_F(TZRFunctionsTest, CountsCompaniesAndReadsTheirPaymentAccount)
{
  // Compared with a count taken straight from the table, not a fixed number, so the test does not
  // depend on how many companies the database starts with.
  EXPECT_EQ(GetVerleihCount(), ExecSQLInt(QStringLiteral("SELECT count(*) FROM Verleih")));
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET ZEBankID = 2 WHERE VerleihID = 1"));
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET ZEBankID = 0 WHERE VerleihID = 3"));
  EXPECT_EQ(GetZEBankID(1), 2);
  EXPECT_EQ(GetZEBankID(3), 0);
  // A company that does not exist gives 0, the same as one whose stored account is 0; callers
  // cannot tell the two apart.
  EXPECT_EQ(GetZEBankID(9999), 0);
  ExecSQLCommand(QStringLiteral("INSERT INTO Verleih (VName, VKurzname) VALUES ('Neue Firma', 'Neu')"));
  // Counting again after the insert shows that the function does not hold on to its first result.
  EXPECT_EQ(GetVerleihCount(), ExecSQLInt(QStringLiteral("SELECT count(*) FROM Verleih")));
}

TEST_F(TZRFunctionsTest, CloneRecordCopiesTheRowUnderAUniqueName)
{
  TVerleihData data;
  // The global pointer is lent a local object for the length of the clone call. It is put back
  // before the first ASSERT, which leaves the test early on failure and would otherwise leave the
  // pointer on a destroyed object.
  TVerleihData* previous = VerleihData;
  VerleihData = &data;
  const int rows = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Klassifizierung"));
  // With this index a copy inserted under the source's own name would be refused, so the new name
  // must already be there when the row is inserted.
  ExecSQLCommand(QStringLiteral("CREATE UNIQUE INDEX test_klassifizierung_name ON Klassifizierung (Klassifizierung)"));
  // The arguments are the table, its key column, the column that gets the new name, and the key of
  // the row to copy. The result is the copy's key.
  const int id = CloneRecord(QStringLiteral("Klassifizierung"), QStringLiteral("KlassifizierungID"),
                             QStringLiteral("Klassifizierung"), 1);
  VerleihData = previous;
  EXPECT_NE(id, 1);
  QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT Klassifizierung, Kurzname FROM Klassifizierung WHERE "
                                                 "KlassifizierungID = ?"),
                                  {id});
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toString(), QStringLiteral("Kopie von Erstaufführung"));
  // Only the name column gets the prefix "Kopie von"; the short name is taken over unchanged.
  EXPECT_EQ(row.value(1).toString(), QStringLiteral("EA"));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Klassifizierung")), rows + 1);
}

} // namespace
