// The SQL helper routines: value conversions of the one-value queries against the real server,
// quoting and binding, date literals and the text surgery on SELECT statements.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// Runs the SQL helpers against a PostgreSQL connection and the statement scanners on plain text.
// The fixture adds nothing to TDatabaseTest; it groups the tests that need its database, while the
// plain TEST cases call the text routines without a session. Helpers called without a session
// argument work on the implicit one, so what they create can also be read through noxGlobals, and
// their effect on the connection is checked through Session(). Many tests loop over a table of
// cases, and some later checks rely on rows that earlier statements of the same test left behind.
class TnoxFunctionsSql : public TDatabaseTest
{};

struct TIntCase
{
  const char* Sql;
  int Expected;
};

TEST_F(TnoxFunctionsSql, ExecSQLConvertsAcceptedTypes)
{
  // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. No row and NULL both read as
  // 0, which a caller cannot tell from a stored 0. The last case is a bigint result whose value,
  // 1, fits an int.
  const TIntCase cases[] = {
      {"SELECT 2.9::float8", 2},   {"SELECT -2.9::float8", -2}, {"SELECT 2.9::numeric(18,2)", 2},
      {"SELECT true", 1},          {"SELECT false", 0},         {"SELECT 1 WHERE false", 0},
      {"SELECT NULL::integer", 0}, {"SELECT 42::smallint", 42}, {"SELECT 3000000000::bigint - 2999999999", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExecSQL(QString::fromLatin1(c.Sql)), c.Expected) << c.Sql;
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT 7")), 7);
}

TEST_F(TnoxFunctionsSql, OneValueQueriesRefuseOtherTypesWithTheirMessage)
{
  struct TCase
  {
    // The call is stored and not run here, so that it throws inside ExpectThrowsWithMessage.
    std::function<void()> Call;
    QString Message;
  };
  const TCase cases[] = {
      {[] { ExecSQL(QStringLiteral("SELECT 'x'::varchar")); },
       QStringLiteral("Fehler: ExecSQL, Feldtyp nicht erlaubt")},
      {[] { ExecSQLFloat(QStringLiteral("SELECT 'x'::varchar")); },
       QStringLiteral("Fehler: ExecSQLFloat, Feldtyp nicht erlaubt")},
      {[] { ExecSQLDateTime(QStringLiteral("SELECT 1")); },
       QStringLiteral("Fehler: ExecSQLDateTime, Feldtyp nicht erlaubt")},
      {[] { ExecSQLString(QStringLiteral("SELECT 1")); },
       QStringLiteral("Fehler: noxfunctions.ExecSQLString, Feldtyp nicht erlaubt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message.toStdString());
    ExpectThrowsWithMessage<ENoxError>(c.Call, c.Message);
  }
}

// The one-value reads share one query of the session: the value is read whole, the connection is idle
// afterwards, a failure leaves the next read unharmed and a new connection is followed.
TEST_F(TnoxFunctionsSql, OneValueReadsLeaveTheConnectionIdle)
{
  // The query yields 19996 rows, of which the first is the answer; the rest must not keep the
  // connection busy or a transaction open.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT g FROM generate_series(5, 20000) g")), 5);
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_THROW(ExecSQL(QStringLiteral("SELECT 1 / 0")), ENoxDatabaseError);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT 'danach'")), QStringLiteral("danach"));
  EXPECT_FALSE(Session().InTransaction());

  // Connecting again replaces the connection under the session. A query object still tied to the
  // old one would fail here, so both a plain and a bound read are tried.
  Session().Connect(fDatabase->Params());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT 7")), 7);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT ?::integer + 1"), {7}), 8);
}

TEST_F(TnoxFunctionsSql, FloatAndDateTimeReads)
{
  EXPECT_DOUBLE_EQ(ExecSQLFloat(QStringLiteral("SELECT 12.25::numeric(18,2)")), 12.25);
  // Dates become day counts from 30 December 1899: 31 January 2024 is day 45322, and noon adds
  // half a day. FloatToDateTime below takes the same 45322.5 back to that moment.
  EXPECT_DOUBLE_EQ(ExecSQLFloat(QStringLiteral("SELECT DATE '2024-01-31'")), 45322.0);
  EXPECT_DOUBLE_EQ(ExecSQLFloat(QStringLiteral("SELECT TIMESTAMP '2024-01-31 12:00'")), 45322.5);
  EXPECT_DOUBLE_EQ(ExecSQLFloat(QStringLiteral("SELECT NULL::float8")), 0.0);
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT DATE '2024-01-31'")), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
  // A NULL moment comes back as an invalid QDateTime, whereas the float read above turns NULL into
  // 0.0.
  EXPECT_FALSE(ExecSQLDateTime(QStringLiteral("SELECT NULL::timestamp")).isValid());
  EXPECT_EQ(FloatToDateTime(45322.5), QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
}

TEST_F(TnoxFunctionsSql, StringResultLimitAppliesToStringsNotToLongText)
{
  // For varchar 7990 characters is the longest result accepted and one more throws. The column's
  // type decides, not the length alone: the same read as text passes with 9000.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT repeat('x', 7990)::varchar")).size(), 7990);
  ExpectThrowsWithMessage<ENoxError>([] { ExecSQLString(QStringLiteral("SELECT repeat('x', 7991)::varchar")); },
                                     QStringLiteral("Fehler: noxfunctions.ExecSQLString Ergebnis > 8000 Zeichen"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT repeat('x', 9000)::text")).size(), 9000);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT 'Kino'::citext")), QStringLiteral("Kino"));
  EXPECT_TRUE(ExecSQLString(QStringLiteral("SELECT NULL::varchar")).isEmpty());
}

TEST_F(TnoxFunctionsSql, TextRoundTripsThroughQuotingAndBinding)
{
  ExecSQLCommand(QStringLiteral("CREATE TABLE Probe (Name text)"));
  // Each text upsets a different careless step: quotes, a trailing backslash that could escape the
  // closing quote, the wildcards of LIKE, letters outside Latin-1, and a text that would end the
  // literal and drop the table if its quote were not doubled.
  const QString texts[] = {
      QStringLiteral("O'Brien's \"Kino\""),
      QStringLiteral("C:\\Filme\\neu\\"),
      QStringLiteral("100% a_b"),
      QStringLiteral("Ærøskøbing Ωμέγα 映画 Straße"),
      QStringLiteral("'); DROP TABLE Probe; --"),
  };
  for (const QString& text : texts) {
    // The text travels both ways: first as a quoted literal, then bound into the table and looked
    // up by the literal. The count is 1 only if quoting and binding produce the same characters.
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT ") + QuotedStr(text) + QStringLiteral("::varchar")), text);
    ExecSQLCommand(QStringLiteral("INSERT INTO Probe (Name) VALUES (?)"), {text});
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Probe WHERE Name = ") + QuotedStr(text)), 1);
    ExecSQLCommand(QStringLiteral("DELETE FROM Probe"));
  }
}

// Every kind of value a caller binds reaches a column of its type unchanged and is read back as
// it was written, through the commands and the one-value reads alike.
TEST_F(TnoxFunctionsSql, BoundValuesOfEveryKindRoundTrip)
{
  ExecSQLCommand(QStringLiteral(
      "CREATE TABLE Werte (Nr integer, Ganz integer, Gross bigint, Bruch float8, Betrag numeric(18,2), Tag date, "
      "Zeit timestamp(3), Text text, Wort citext, JaNein smallint, Daten bytea)"));
  struct TCase
  {
    const char* Column;
    QVariant Value;
    QVariant Expected; // as read back with its type; invalid when the read is the value itself
  };
  // The position in this list is the row's Nr, starting at 1, and the reads after the loop pick
  // rows by that number, so new cases belong at the end. Some values come back as another type
  // than they went in: an amount bound as text reads as a double, a bool in a smallint column as 1
  // or 0. The byte array is given its length of 5 because it contains a zero byte, at which a
  // plain C string would stop.
  const TCase cases[] = {
      {"Ganz", -2147483647, {}},
      {"Gross", QVariant(qlonglong(-9000000000)), {}},
      {"Gross", QVariant(qlonglong(9000000000)), QVariant(qulonglong(9000000000))},
      {"Bruch", 0.1, {}},
      {"Bruch", -1.5e-300, {}},
      {"Betrag", QStringLiteral("1234567.89"), 1234567.89},
      {"Tag", QDate(2024, 2, 29), {}},
      {"Zeit", QDateTime(QDate(2024, 3, 30), QTime(14, 30, 15, 125)), {}},
      {"Zeit", QDateTime(QDate(2024, 7, 1), QTime(23, 59, 59, 999)), {}},
      {"Text", QStringLiteral("O'Brien \\ \"Kino\" ?"), {}},
      {"Text", QStringLiteral("Ærøskøbing Straße 映画"), {}},
      {"Text", QStringLiteral(""), {}},
      {"Text", QVariant(QString()), QVariant(QMetaType(QMetaType::QString))},
      {"Wort", QStringLiteral("Kino"), {}},
      {"JaNein", true, 1},
      {"JaNein", false, 0},
      {"Ganz", QVariant(QMetaType(QMetaType::Int)), QVariant(QMetaType(QMetaType::Int))},
      {"Daten", QByteArray("A\0\xff\\z", 5), {}},
  };
  int nr = 0;
  for (const TCase& c : cases) {
    const QString column = QString::fromLatin1(c.Column);
    SCOPED_TRACE(column.toStdString() + " " + c.Value.toString().toStdString());
    ++nr;
    ExecSQLCommand(QStringLiteral("INSERT INTO Werte (Nr, %1) VALUES (?, ?)").arg(column), {nr, c.Value});
    // An untyped default QVariant in Expected means that the value itself is expected. A null with
    // a type counts as given, which is how the two NULL cases state their result.
    const QVariant expected = c.Expected.isValid() || c.Expected.metaType().isValid() ? c.Expected : c.Value;
    QVariant value;
    {
      // The block ends the life of the query before the next helper runs, so the value is copied
      // out and no open result is left on the connection.
      QSqlQuery read = noxGlobals->Run(QStringLiteral("SELECT %1 FROM Werte WHERE Nr = ?").arg(column), {nr});
      ASSERT_TRUE(read.next());
      value = read.value(0);
    }
    EXPECT_EQ(value.isNull(), expected.isNull());
    // In SQL a comparison with NULL is not true, so a NULL row could not be found by its own value
    // and is left out of the look-up.
    if (!expected.isNull()) {
      EXPECT_EQ(value, expected);
      // the same value as a condition finds its row
      EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Nr FROM Werte WHERE %1 = ? AND Nr = ?").arg(column), {c.Value, nr}), nr);
    }
  }
  // one-value reads type their result as the driver does
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Gross FROM Werte WHERE Nr = ?"), {3}), static_cast<int>(9000000000LL));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Wort FROM Werte WHERE Nr = ?"), {14}), QStringLiteral("Kino"));
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT Zeit FROM Werte WHERE Nr = ?"), {8}),
            QDateTime(QDate(2024, 3, 30), QTime(14, 30, 15, 125)));
  EXPECT_DOUBLE_EQ(ExecSQLFloat(QStringLiteral("SELECT Betrag FROM Werte WHERE Nr = ?"), {6}), 1234567.89);
  // Row 13 was bound from a null QString and stored as NULL; the string read turns that into an
  // empty text.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Text FROM Werte WHERE Nr = ?"), {13}), QString());
  // Text is also NULL in the rows that filled another column, and = does not match NULL, so a
  // single row is counted.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Werte WHERE Text = ?"), {QStringLiteral("")}), 1);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Werte WHERE JaNein = ?"), {true}), 1);
}

// Markers inside quotes and comments are text; a failure carries the server's SQLSTATE and leaves
// the transaction failed; a value read while another query still reads its rows arrives as well.
TEST_F(TnoxFunctionsSql, BoundStatementsKeepMarkersErrorsAndOpenQueries)
{
  // Only the second question mark is a marker. The others stand in a literal, in quoted names and
  // in both kinds of comment, so one bound value is enough: '?' followed by 'b' and the column's
  // 'a' gives ?ba. Counting any other mark would ask for more values than the call supplies.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT '?' || ? || \"?\" -- ?\n /* ? */ FROM (SELECT 'a' AS \"?\") x"),
                          {QStringLiteral("b")}),
            QStringLiteral("?ba"));
  // Caught by hand because the SQLSTATE is examined as well as the message; 22012 is the code for
  // a division by zero.
  try {
    ExecSQLCommand(QStringLiteral("SELECT 1 / ?::integer"), {0});
    ADD_FAILURE() << "keine Ausnahme";
  } catch (const ENoxDatabaseError& e) {
    EXPECT_EQ(e.SqlState(), QStringLiteral("22012"));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("division by zero"))) << e.Message().toStdString();
  }
  // Inside an explicit transaction the same error leaves the server refusing further statements
  // until a rollback. The session has to report that state, and the ROLLBACK must still get
  // through and end it.
  ExecSQLCommand(QStringLiteral("BEGIN"));
  EXPECT_THROW(ExecSQL(QStringLiteral("SELECT 1 / ?::integer"), {0}), ENoxDatabaseError);
  EXPECT_TRUE(Session().TransactionFailed());
  ExecSQLCommand(QStringLiteral("ROLLBACK"));
  EXPECT_FALSE(Session().InTransaction());

  // a value read while another query still holds the connection
  QSqlQuery rows = noxGlobals->Run(QStringLiteral("SELECT g FROM generate_series(1, 5000) g WHERE g > ?"), {0});
  ASSERT_TRUE(rows.next());
  // The outer query stands on its first row, 1, with the remaining rows unread, and that value is
  // bound into the second statement: 1 * 2 = 2.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT ?::integer * 2"), {rows.value(0).toInt()}), 2);
}

TEST_F(TnoxFunctionsSql, DateLiteralsReadBackOnTheServer)
{
  EXPECT_EQ(SQLDate(QDate(2024, 1, 31)), QStringLiteral("DATE '2024-01-31'"));
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT ") + SQLDate(QDate(2024, 1, 31))).date(), QDate(2024, 1, 31));
  // The 250 milliseconds must survive in the literal; a format that ends at the seconds would make
  // the moment read back differ.
  const QDateTime moment(QDate(2024, 1, 31), QTime(14, 5, 9, 250));
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT ") + SQLDateTime(moment)), moment);
  // With false the server's time comes without milliseconds.
  const QDateTime server = GetServerDateTime(false);
  EXPECT_EQ(server.time().msec(), 0);
  // Server and test machine have separate clocks, so up to a minute of difference in either
  // direction is accepted.
  EXPECT_LE(qAbs(server.secsTo(QDateTime::currentDateTime())), 60);
  EXPECT_EQ(GetServerDate(), server.date());
}

TEST_F(TnoxFunctionsSql, FieldNamesInOrder)
{
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT 1 AS EinsatzID, 2 AS TBNr, 3 AS Betrag"));
  // PostgreSQL folds names without quotes to lower case, hence einsatzid for EinsatzID. The names
  // are joined by commas without blanks.
  EXPECT_EQ(GetQueryFieldNames(query.record()), QStringLiteral("einsatzid,tbnr,betrag"));
}

TEST_F(TnoxFunctionsSql, ChangeHistoryListsDifferencesNewestFirst)
{
  ExecSQLCommand(QStringLiteral(
      "CREATE TABLE Hist (HistID int, Zeitstempel timestamp(3), benutzer text, computer text, typ int, Preis numeric(18,2), Titel text)"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Hist VALUES (1, '2024-01-01 10:00', 'anna', 'pc1', 1, 5.5, 'Alt')"));
  const QString sql = QStringLiteral("SELECT * FROM Hist ORDER BY Zeitstempel DESC");
  QString text;
  // A single row has no older one to be compared with, so the text says that there are no changes.
  FormatChangeHistory(sql, text);
  EXPECT_EQ(text, QStringLiteral("keine vorhanden\n\n"));

  ExecSQLCommand(QStringLiteral("INSERT INTO Hist VALUES (2, '2024-01-02 11:30', 'ben', 'pc2', 2, 6.25, 'Alt')"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Hist VALUES (3, '2024-01-03 12:00', 'cara', 'pc3', 3, 6.25, NULL)"));
  // The text of the first call is replaced, not extended. Three rows make two entries, each row
  // against the next older one; row 1 is only the older side. A line shows the new value and the
  // old one in brackets. Row 3 kept the price of 6.25, so only its time and title appear, while
  // row 2 reports 6,25 (5,5), with a decimal comma and no trailing zeros.
  FormatChangeHistory(sql, text);
  const QString line(60, QLatin1Char('-'));
  // field 0 (the key) is never compared; typ, benutzer and computer are left out
  EXPECT_EQ(text, line
                      + QStringLiteral("\nTimestamp: 03.01.2024 12:00:00 (cara/pc3) :\n"
                                       "zeitstempel: 03.01.2024 12:00:00 (02.01.2024 11:30:00)\n"
                                       "titel: NULL (Alt)\n\n")
                      + line
                      + QStringLiteral("\nTimestamp: 02.01.2024 11:30:00 (ben/pc2) :\n"
                                       "zeitstempel: 02.01.2024 11:30:00 (01.01.2024 10:00:00)\n"
                                       "preis: 6,25 (5,5)\n\n"));
}

// ---- text surgery without a server ---------------------------------------------------------

struct TSplitCase
{
  const char* Sql;
  const char* Statement;
  const char* Where;
  const char* GroupBy;
  const char* OrderBy;
};

// A clause keeps the blank that stood before the next clause's keyword.
TEST(SplitSQL, OuterClausesOnlyAtTopLevel)
{
  // A keyword inside brackets or a literal does not split the statement. Found keywords are
  // returned in upper case after one blank, even when written in lower case. Line breaks outside
  // literals become a blank, with CR LF counted as one, but the break within 'a\nb' stays, since
  // it is data. HAVING has no part of its own and remains with GROUP BY.
  const TSplitCase cases[] = {
      {"SELECT a, b FROM t WHERE x = 1 ORDER BY a", "SELECT a, b FROM t ", " WHERE x = 1 ", "", " ORDER BY a"},
      {"SELECT a FROM t WHERE x IN (SELECT y FROM u WHERE z = 2) ORDER BY a", "SELECT a FROM t ",
       " WHERE x IN (SELECT y FROM u WHERE z = 2) ", "", " ORDER BY a"},
      {"SELECT a, (SELECT max(b) FROM u WHERE u.id = t.id) m FROM t WHERE c = 1",
       "SELECT a, (SELECT max(b) FROM u WHERE u.id = t.id) m FROM t ", " WHERE c = 1", "", ""},
      {"select a from t where x = 1 group by a order by a", "select a from t ", " WHERE x = 1 ", " GROUP BY a ",
       " ORDER BY a"},
      {"SELECT a\r\nFROM t\nWHERE x = 'a\nb'", "SELECT a FROM t ", " WHERE x = 'a\nb'", "", ""},
      {"SELECT a FROM t WHERE n = ' where ' ORDER BY a", "SELECT a FROM t ", " WHERE n = ' where ' ", "",
       " ORDER BY a"},
      {"SELECT a, count(*) FROM t GROUP BY a HAVING count(*) > 1", "SELECT a, count(*) FROM t ", "",
       " GROUP BY a HAVING count(*) > 1", ""},
      {"SELECT a FROM t", "SELECT a FROM t", "", "", ""},
      {"SELECT a FROM t JOIN (SELECT b FROM u WHERE c = 1) s ON s.b = t.a WHERE t.d = 2",
       "SELECT a FROM t JOIN (SELECT b FROM u WHERE c = 1) s ON s.b = t.a ", " WHERE t.d = 2", "", ""},
  };
  for (const auto& c : cases) {
    QString statement, where, orderBy, groupBy;
    // The order clause is passed before the group clause, unlike the order in TSplitCase. All four
    // are QStrings, so a swap would compile and only show in the results.
    SplitSQL(QString::fromUtf8(c.Sql), statement, where, orderBy, groupBy);
    EXPECT_EQ(statement, QString::fromUtf8(c.Statement)) << c.Sql;
    EXPECT_EQ(where, QString::fromUtf8(c.Where)) << c.Sql;
    EXPECT_EQ(groupBy, QString::fromUtf8(c.GroupBy)) << c.Sql;
    EXPECT_EQ(orderBy, QString::fromUtf8(c.OrderBy)) << c.Sql;
  }
}

TEST(CombineWhere, JoinsConditions)
{
  // Each condition loses its leading WHERE and gets brackets, with a line break before the closing
  // one. Without that break a condition ending in "-- eins" would swallow the bracket. A blank
  // first condition returns the second trimmed and without brackets; a second one that already
  // starts with AND is appended as it stands.
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{"where a = 1", "where b = 2"}, " WHERE ( a = 1\n)  AND ( b = 2\n)"},
      {{"  ", "  where b = 2 "}, "where b = 2"},
      {{"a = 1", ""}, " WHERE (a = 1\n) "},
      {{"WHERE a = 1", "AND b = 2"}, " WHERE ( a = 1\n) AND b = 2"},
      {{"where a = 1 -- eins", "where b = 2 -- zwei"}, " WHERE ( a = 1 -- eins\n)  AND ( b = 2 -- zwei\n)"},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(CombineWhere(QString::fromUtf8(input.first), QString::fromUtf8(input.second)),
              QString::fromUtf8(expected))
        << input.first << " | " << input.second;
}

// A condition from elsewhere that ends in a comment, whatever line end closes the comment the
// server reads, keeps what is appended after it: the rows of b = 2 among the four are counted.
TEST_F(TnoxFunctionsSql, ABracketedConditionEndingInACommentKeepsWhatFollows)
{
  const QString from = QStringLiteral("SELECT count(*) FROM (VALUES (1, 1), (1, 2), (2, 2), (3, 3)) v(a, b) ");
  struct TCase
  {
    const char* First;
    const char* Second;
    int Expected;
  };
  // The brackets matter as much as the comments. In the last case (a = 1 OR a = 2) AND b = 2 finds
  // the rows (1, 2) and (2, 2); without brackets AND would bind tighter and (1, 1) would be
  // counted too, giving 3. In the third case the CR ends the comment, so OR a = 2 takes effect;
  // otherwise only one row would be left.
  const TCase cases[] = {
      {"where a = 1 -- nur eins", "where b = 2", 1},
      {"where a <= 2 /* Block */ -- Rest", "where b = 2 -- zweite", 2},
      {"a = 1 -- Kommentar\r OR a = 2", "where b = 2", 2},
      {"where a = 1 OR a = 2 -- oder", "AND b = 2", 2},
  };
  for (const TCase& c : cases) {
    const QString sql = from + CombineWhere(QString::fromUtf8(c.First), QString::fromUtf8(c.Second));
    EXPECT_EQ(ExecSQL(sql), c.Expected) << sql.toStdString();
  }
  // The row with a = 3 has b = 3, so nothing matches. If the comment swallowed the appended
  // condition, the count would be 1.
  EXPECT_EQ(ExecSQL(from + QStringLiteral("WHERE ") + BracketedCondition(QStringLiteral("a = 3 -- drei"))
                    + QStringLiteral(" AND b = 2")),
            0);
}

TEST(SQLScanner, CommentsEndAtEitherLineEndAsOnTheServer)
{
  struct TCase
  {
    const char* Sql;
    qsizetype Pos;
    qsizetype End;
  };
  const TCase cases[] = {
      {"a -- x\nb", 2, 6},      {"a -- x\rb", 2, 6}, {"a -- x\r\nb", 2, 6},  {"a -- x", 2, 6},
      {"/* /* */ */ b", 0, 11}, {"'it''s' b", 0, 7}, {"E'\\'' b", 1, 5},     {"$t$ ; $t$ b", 0, 9},
      {"a$t$ b", 1, -1},        {"$1 b", 0, -1},     {"\"a\"\"b\" c", 0, 6}, {"a b", 0, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SQLSkipQuoted(QString::fromUtf8(c.Sql), c.Pos), c.End) << c.Sql;
}

// What the server would run as a second statement after a comment closed by a CR alone is a
// second statement here too: the read-only step refuses it and nothing is written.
TEST_F(TnoxFunctionsSql, ReadOnlyRowsOnlyReadOneStatement)
{
  ExecSQLCommand(QStringLiteral("CREATE TABLE ro_probe (nr integer)"));
  ExecSQLCommand(QStringLiteral("INSERT INTO ro_probe VALUES (3), (1), (3), (2)"));
  ExecSQLCommand(QStringLiteral(
      "CREATE FUNCTION ro_write() RETURNS boolean LANGUAGE sql AS 'INSERT INTO ro_probe VALUES (9) RETURNING true'"));
  // The rows 3, 1, 3, 2 come back as keys in ascending order with the duplicate removed.
  EXPECT_EQ(ReadOnlyKeys(QStringLiteral("SELECT nr FROM ro_probe")), QList<int>({1, 2, 3}));
  EXPECT_TRUE(ReadOnlyKeys(QStringLiteral("SELECT nr FROM ro_probe WHERE nr > 5")).isEmpty());
  EXPECT_EQ(KeyArray({}), QStringLiteral("{}"));
  // An empty key list has to be a valid array that matches no row, rather than a syntax error.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM ro_probe WHERE nr = ANY(?::integer[])"), {KeyArray({})}), 0);

  struct TCase
  {
    const char* Sql;
    const QString& Message;
  };
  // The first two are plain SELECTs in their text and write only through a function they call;
  // nextval counts as a write to PostgreSQL as well. In the third the COMMIT would end the
  // surrounding transaction, so that the INSERT after it would last.
  const TCase cases[] = {
      {"SELECT nr FROM ro_probe WHERE ro_write()", kNurLesen},
      {"SELECT nr FROM ro_probe WHERE nr IN (SELECT nextval('ro_seq'))", kNurLesen},
      {"SELECT nr FROM ro_probe WHERE true --\r; COMMIT; INSERT INTO ro_probe VALUES (8)", kNurEineAnweisung},
      {"SELECT nr FROM ro_probe WHERE true --\r\n; INSERT INTO ro_probe VALUES (8)", kNurEineAnweisung},
  };
  // The sequence must exist before the loop; otherwise nextval would fail because of the missing
  // name and not because it writes.
  ExecSQLCommand(QStringLiteral("CREATE SEQUENCE ro_seq"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    const auto e = ExpectThrows<ENoxError>([&] { ReadOnlyRows(QString::fromUtf8(c.Sql)); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), c.Message);
    // inside a caller's transaction, which stays writable and usable
    TTransactionScope transaction(*noxGlobals);
    EXPECT_THROW(ReadOnlyRows(QString::fromUtf8(c.Sql)), ENoxError);
    // This insert works only if the refusal left the caller's transaction neither failed nor
    // read-only. The rollback then removes the 5, so each case starts from the same rows.
    ExecSQLCommand(QStringLiteral("INSERT INTO ro_probe VALUES (5)"));
    transaction.Rollback();
  }
  EXPECT_FALSE(noxGlobals->InTransaction());
  // The four rows from the start are still the only ones: no 9 from the function, no 8 from a
  // second statement and no 5 from the transactions.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(nr::text, ',' ORDER BY nr) FROM ro_probe")),
            QStringLiteral("1,2,3,3"));
  // A rollback does not take back a sequence, so false shows that nextval was refused and not
  // merely undone.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT is_called::text FROM ro_seq")), QStringLiteral("false"));
}

TEST(FindModifyingSQL, FindsEveryModifyingKind)
{
  // The answer is the matching piece of the statement as it was written, or an empty text.
  // Literals are searched too, so 'Update' in a condition is reported. Only whole words count,
  // which lets Updated and Dropdown pass. Where two words would match, the one further to the
  // front is returned, MERGE and not the DELETE behind it. INTO is reported together with the
  // SELECT before it, across the line break.
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT * FROM Film", ""},
      {"select * from Film where Titel = 'Update'", "Update"},
      {"DELETE FROM Film", "DELETE"},
      {"truncate Film", "truncate"},
      {"ALTER TABLE Film ADD x int", "ALTER"},
      {"CREATE TABLE x (a int)", "CREATE"},
      {"GRANT ALL ON Film TO public", "GRANT"},
      {"CALL procX()", "CALL"},
      {"COPY Film TO '/tmp/x'", "COPY"},
      {"DO $$ BEGIN END $$", "DO"},
      {"EXECUTE plan1", "EXECUTE"},
      {"MERGE INTO Film USING x ON true WHEN MATCHED THEN DELETE", "MERGE"},
      {"SELECT a\nINTO neu FROM Film", "SELECT a\nINTO"},
      {"SELECT Updated, Dropdown FROM Film", ""},
      // a session-level advisory lock would outlive the statement; dblink runs outside its transaction
      {"SELECT pg_advisory_lock(2125, fnRechnungsnummerSchluessel(current_date, NULL))", "pg_advisory_lock"},
      {"select PG_TRY_ADVISORY_LOCK_SHARED(1)", "PG_TRY_ADVISORY_LOCK_SHARED"},
      {"SELECT pg_advisory_unlock_all()", "pg_advisory_unlock_all"},
      {"SELECT * FROM dblink('dbname=x', 'DELETE FROM Film') AS t(n int)", "dblink"},
      {"SELECT Advisory, Sperre FROM Film", ""},
  };
  for (const auto& [sql, expected] : cases)
    EXPECT_EQ(FindModifyingSQL(QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
}

} // namespace

// Texts bound as one array arrive as they were written, whatever signs they hold.
TEST_F(TnoxFunctionsSql, TextArrayCarriesEveryTextUnchanged)
{
  // These are the texts that the array notation would misread without quoting: commas and braces
  // separate elements, the bare word NULL means no value, and blanks at either end are dropped.
  // Quotes and backslashes need escaping even inside the quotes.
  const QStringList texts = {QString(),
                             QStringLiteral("a,b"),
                             QStringLiteral("{x}"),
                             QStringLiteral("\"zitiert\""),
                             QStringLiteral("C:\\Pfad\\"),
                             QStringLiteral("Zeile 1\r\nZeile 2"),
                             QStringLiteral("NULL"),
                             QStringLiteral(" Grüße ")};
  // The ordinality gives each text its place in the array, used below to name the element that
  // failed.
  QSqlQuery q = noxGlobals->Run(QStringLiteral("SELECT n, t FROM unnest(?::text[]) WITH ORDINALITY AS v(t, n)"),
                                {TextArray(texts)});
  QStringList back;
  while (q.next()) {
    // The null QString at the front must arrive as an empty text, not as NULL.
    EXPECT_FALSE(q.value(1).isNull()) << q.value(0).toInt();
    back.append(q.value(1).toString());
  }
  EXPECT_EQ(back, texts);
  // An empty list has to become an array without elements, not one holding a single empty text,
  // which would give 1.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT cardinality(?::text[])"), {TextArray({})}), 0);
}
