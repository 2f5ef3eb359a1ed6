// WHERE clauses of the filter criteria, run against a small table on the real server: the rows
// each selection returns, hostile input in every text criterion, periods at week, month and year
// boundaries, and random selections that must all give SQL the server accepts.

#include "framework/filter/FilterSQL.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FilterEingabe.h"
#include "framework/filter/FilterTypes.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "support/TestDatabase.h"

#include <QtCore/QRandomGenerator>
#include <QtSql/QSqlQuery>

#include <vector>

namespace {

struct TSel
{
  const char* Operator;
  const char* Text;
  // Null means the same as Text, which Auswahl fills in; kinds whose shown text differs from their
  // value give both.
  const char* Value;
};

class TFilterSQL : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    // The base class goes first, since the statements below need its database connection.
    TDatabaseTest::SetUp();
    ExecSQLCommand(QStringLiteral(
        "CREATE TEMP TABLE tmp_f (id integer, name citext, txt text, zahl integer, betrag numeric(18,6), "
        "datum date, zeit timestamp(3), flag smallint, OrtID integer, TBStatusNeu integer, Stornodatum date, "
        "Lizenzdatum date)"));
    // The dates sit on week boundaries: 2022-12-31 is a Saturday, 2023-01-01 a Sunday, 2023-01-07
    // the Saturday after it and 2023-01-08 the next Sunday. Rows 1 and 2 share a second in zeit
    // and differ only in the milliseconds. Rows 3 to 5 hold NULLs, so each operator also shows how
    // it treats empty values. New rows would change the expected ids of many cases.
    ExecSQLCommand(QStringLiteral(
        "INSERT INTO tmp_f VALUES "
        "(1, 'Kino Nord', 'Kino Nord', 5, 0.475, '2023-01-01', '2024-05-01 10:00:00.123', 1, 3, 2, NULL, NULL),"
        "(2, 'kino süd', 'O''Brien', 10, 0.5, '2023-01-07', '2024-05-01 10:00:00', 0, 7, 3, '2024-01-01', NULL),"
        "(3, '50% Rabatt', '50% Rabatt', NULL, NULL, '2023-01-08', NULL, 0, 9, 2, NULL, '2024-02-01'),"
        "(4, 'A_B', 'C:\\temp', 90, 12.25, '2022-12-31', '2024-05-02 00:00:00', 1, NULL, 1, NULL, NULL),"
        "(5, 'O''Brien', 'a_b', -3, -1.5, NULL, NULL, NULL, 11, NULL, NULL, NULL)"));
  }

  // Only kind and field vary between the tests; the other arguments stay neutral so that they
  // cannot affect the condition.
  std::unique_ptr<TFilterKriterium> Kriterium(TFilterArt kind, const QString& field)
  {
    return std::make_unique<TFilterKriterium>(1, field, QString(), TFilterDatenList(), std::nullopt, nullptr, kind,
                                              nullptr, false, false, false);
  }

  // The ids of tmp_f that the condition built from the selections returns.
  QList<int> Rows(TFilterArt kind, const QString& field, const std::vector<TFilterAuswahl>& auswahl,
                  QString* where = nullptr)
  {
    auto k = Kriterium(kind, field);
    // Holds pointers into the caller's vector, which therefore must not change until the SQL has
    // been built.
    QList<const TFilterAuswahl*> list;
    for (const TFilterAuswahl& a : auswahl)
      list << &a;
    // Leaves the condition in the criterion, from where ComposeSQLWhere collects it; the order of
    // these two calls is fixed.
    BuildKriteriumSQL(*k, list);
    // The clause brings its own leading blank and WHERE, so it can be appended directly to the
    // table name.
    const QString sql = ComposeSQLWhere({k.get()});
    if (where)
      *where = sql;
    // The fixed order lets the expected ids be written as plain ascending lists.
    return Ids(QStringLiteral("SELECT id FROM tmp_f") + sql + QStringLiteral(" ORDER BY id"));
  }

  QList<int> Rows(TFilterArt kind, const QString& field, std::initializer_list<TSel> sels)
  {
    // Turns the short notation of the tables into real selections and hands them to the overload
    // above, so both forms take the same path to the SQL.
    std::vector<TFilterAuswahl> auswahl;
    for (const TSel& s : sels)
      auswahl.push_back(Auswahl(field, s));
    return Rows(kind, field, auswahl);
  }

  static TFilterAuswahl Auswahl(const QString& field, const TSel& s)
  {
    TFilterAuswahl a;
    a.Feldname = field;
    a.OperatorToken = QString::fromUtf8(s.Operator);
    a.Text = QString::fromUtf8(s.Text);
    // With {"=", "kino%", nullptr} both Text and Value become "kino%"; with {"=", "a", "3"} the
    // text is only shown and "3" is what gets compared.
    a.Value = QString::fromUtf8(s.Value ? s.Value : s.Text);
    return a;
  }

  static QList<int> Ids(const QString& sql)
  {
    // tmp_f is a temporary table and visible only on the connection that created it, so the query
    // has to run on that same one.
    QSqlQuery q = noxGlobals->Run(sql);
    QList<int> ids;
    while (q.next())
      ids << q.value(0).toInt();
    return ids;
  }
};

TEST_F(TFilterSQL, NoSelectionGivesTheNeutralClause)
{
  // The condition is true for every row, so callers can append the clause whether or not anything
  // was selected.
  EXPECT_EQ(ComposeSQLWhere({}), QStringLiteral(" WHERE (1=1 )"));
  QString where;
  // A criterion without selections must add nothing: the result is the same clause as with no
  // criterion at all.
  EXPECT_EQ(Rows(TFilterArt::IDListe, QStringLiteral("OrtID"), std::vector<TFilterAuswahl>{}, &where),
            QList<int>({1, 2, 3, 4, 5}));
  EXPECT_EQ(where, QStringLiteral(" WHERE (1=1 )"));
}

struct TCase
{
  TFilterArt Kind;
  // Kinds that do not compare this column use "x", which tmp_f does not have; a condition that
  // named it would make the statement fail.
  const char* Field;
  // Several selections of one criterion widen the result. "= 3", "= 7" and "<> 9" on OrtID give
  // rows 1, 2 and 5: row 5 holds 11 and is let in by "<> 9" alone. Only the text kind differs,
  // where the last selection counts.
  std::vector<TSel> Sels;
  QList<int> Expected;
};

TEST_F(TFilterSQL, EachKindAndOperatorReturnsItsRows)
{
  // NULLs behave differently by kind. An integer counts NULL as 0, so row 3 appears for "<> 5" and
  // for "<= 0", while "<> 9" on the ID list drops row 4, whose OrtID is NULL. The status values
  // 100 and 108 test the date columns instead of the status: "= 100" returns the rows without a
  // Stornodatum, and "<> 100" leaves only row 2, which has one. "<> 108" with "<> 2" gives row 3
  // for its Lizenzdatum plus rows 2 and 4 for their status.
  const TCase cases[] = {
      // texts: without case, wildcards kept, citext and text columns alike
      {TFilterArt::Text, "name", {{"=", "kino%", nullptr}}, {1, 2}},
      {TFilterArt::Text, "txt", {{"=", "KINO%", nullptr}}, {1}},
      {TFilterArt::Text, "name", {{"<>", "kino%", nullptr}}, {3, 4, 5}},
      {TFilterArt::Text, "name", {{"=", "kino nord", nullptr}, {"=", "A_B", nullptr}}, {4}}, // single: last one counts
      // integers
      {TFilterArt::Ganzzahl, "zahl", {{"=", "5", "5"}}, {1}},
      {TFilterArt::Ganzzahl, "zahl", {{"<>", "5", "5"}}, {2, 3, 4, 5}}, // empty counts as 0
      {TFilterArt::Ganzzahl, "zahl", {{"zw.", "5 und 10", "5 und 10"}}, {1, 2}},
      {TFilterArt::Ganzzahl, "zahl", {{"in Liste", "(5, 90)", "5;90"}}, {1, 4}},
      {TFilterArt::Ganzzahl, "zahl", {{"<=", "0", "0"}}, {3, 5}},
      {TFilterArt::Ganzzahl, "zahl", {{">=", "90", "90"}, {"=", "-3", "-3"}}, {4, 5}},
      {TFilterArt::Ganzzahl, "zahl", {{"=", "1.000", "1.000"}}, {}}, // thousands separator of the value list
      // decimals and percentages
      {TFilterArt::Dezimal, "betrag", {{"=", "12,25", "12,25"}}, {4}},
      {TFilterArt::Dezimal, "betrag", {{"zw.", "0,4 und 0,5", "0,4 und 0,5"}}, {1, 2}},
      {TFilterArt::Dezimal, "betrag", {{">=", "0,5", "0,5"}}, {2, 4}},
      {TFilterArt::Prozent, "betrag", {{"=", "0,475", "0,475"}}, {1}},
      // yes/no
      {TFilterArt::JaNein, "flag", {{"=", "Wahr", "1"}}, {1, 4}},
      {TFilterArt::JaNein, "flag", {{"=", "Falsch", "0"}}, {2, 3}},
      // dates
      {TFilterArt::KalenderDatum, "datum", {{"=", "01.01.2023", nullptr}}, {1}},
      {TFilterArt::KalenderDatum, "datum", {{"<=", "01.01.2023", nullptr}}, {1, 4}},
      {TFilterArt::KalenderDatum, "datum", {{">=", "07.01.2023", nullptr}}, {2, 3}},
      {TFilterArt::KalenderDatum, "datum", {{"zw.", "31.12.2022 - 07.01.2023", nullptr}}, {1, 2, 4}},
      {TFilterArt::KalenderDatum, "datum", {{"ohne Datum (is null)", "Wahr", "1"}}, {5}},
      {TFilterArt::KalenderDatum, "datum", {{"ohne Datum (is null)", "Falsch", "0"}}, {1, 2, 3, 4}},
      {TFilterArt::KalenderDatum, "zeit", {{"=", "01.05.2024", nullptr}}, {1, 2}}, // a time stamp column by day
      {TFilterArt::KalenderDatum, "datum", {{"in", "01/2023", "Woche(spez.)"}}, {1, 2}},
      {TFilterArt::KalenderDatum, "datum", {{"in", "12/2022", "Monat(spez.)"}}, {4}},
      {TFilterArt::KalenderDatum, "datum", {{"in", "1/2023", "Quartal(spez.)"}}, {1, 2, 3}},
      {TFilterArt::KalenderDatum, "datum", {{"in", "2022", "Jahr(spez.)"}}, {4}},
      {TFilterArt::KalenderDatum, "datum", {{"in", "13/2022", "Monat(spez.)"}}, {}},
      {TFilterArt::SpielwochenDatum, "datum", {{"in", "52/2022", "Woche(spez.)"}}, {4}},
      // id lists
      {TFilterArt::IDListe, "OrtID", {{"=", "a", "3"}, {"=", "b", "7"}, {"<>", "c", "9"}}, {1, 2, 5}},
      {TFilterArt::IDListe, "OrtID", {{"=", "a", "3"}, {"=", "b", "7"}}, {1, 2}},
      {TFilterArt::IDListe, "OrtID", {{"<>", "c", "9"}}, {1, 2, 5}},
      {TFilterArt::Buchungsstatus, "x", {{"=", "Nicht STO", "100"}, {"=", "2", "2"}}, {1, 3, 4, 5}},
      {TFilterArt::Buchungsstatus, "x", {{"=", "Nicht LIZ", "108"}}, {1, 2, 4, 5}},
      {TFilterArt::Buchungsstatus, "x", {{"<>", "Nicht LIZ", "108"}, {"<>", "2", "2"}}, {2, 3, 4}},
      {TFilterArt::Buchungsstatus, "x", {{"<>", "Nicht STO", "100"}}, {2}},
      {TFilterArt::Buchungsstatus, "x", {{"=", "1", "1"}, {"=", "3", "3"}}, {2, 4}},
      // time stamps
      {TFilterArt::Zeitstempel, "zeit", {{"=", "01.05.2024 10:00:00.123", nullptr}}, {1}},
      {TFilterArt::Zeitstempel,
       "zeit",
       {{"=", "01.05.2024 10:00:00.000", nullptr}, {"=", "02.05.2024 00:00:00.000", nullptr}},
       {2, 4}},
      {TFilterArt::Zeitstempel, "zeit", {{"ohne Datum (is null)", "Wahr", "1"}}, {3, 5}},
      {TFilterArt::Zeitstempel, "zeit", {{"<>", "01.05.2024 10:00:00.123", nullptr}}, {2, 4}},
      // pick lists build no condition
      {TFilterArt::Parameter, "x", {{"=", "a", "3"}}, {1, 2, 3, 4, 5}},
  };
  for (const TCase& c : cases) {
    std::vector<TFilterAuswahl> auswahl;
    for (const TSel& s : c.Sels)
      auswahl.push_back(Auswahl(QString::fromUtf8(c.Field), s));
    QString where;
    // The message takes the first selection of the case, so each case needs at least one. The
    // clause is printed too, since the ids alone do not show what went wrong.
    EXPECT_EQ(Rows(c.Kind, QString::fromUtf8(c.Field), auswahl, &where), c.Expected)
        << "kind " << FilterArtCode(c.Kind) << " " << c.Field << " " << c.Sels.front().Operator << " "
        << c.Sels.front().Text << "\n"
        << where.toStdString();
  }
}

TEST_F(TFilterSQL, CategoriesAreFoundThroughTheirAssignments)
{
  ExecSQLCommand(QStringLiteral("INSERT INTO Kategorie (KategorieID, Kategorie, KategorienGruppeID) VALUES "
                                "(50, 'A', 1), (51, 'B', 1)"));
  // ZuordnungID holds ids of tmp_f: rows 1 and 2 are in category 50, rows 2 and 4 in 51, and rows
  // 3 and 5 in neither.
  ExecSQLCommand(QStringLiteral(
      "INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES (50, 1), (50, 2), (51, 2), (51, 4)"));
  EXPECT_EQ(Rows(TFilterArt::Kategorie, QStringLiteral("id"), {{"=", "A", "50"}}), QList<int>({1, 2}));
  // Excluding a category keeps the rows that have no assignment at all, here 3 and 5, next to row
  // 1, which is only in the other one.
  EXPECT_EQ(Rows(TFilterArt::Kategorie, QStringLiteral("id"), {{"<>", "B", "51"}}), QList<int>({1, 3, 5}));
  // Either condition is enough: "= 51" gives 2 and 4, "<> 50" gives 3, 4 and 5, together 2 to 5.
  EXPECT_EQ(Rows(TFilterArt::Kategorie, QStringLiteral("id"), {{"=", "B", "51"}, {"<>", "A", "50"}}),
            QList<int>({2, 3, 4, 5}));
}

TEST_F(TFilterSQL, HostileTextsFindTheirRowsOrNoneButNeverBreakTheStatement)
{
  const QString longText(20000, QLatin1Char('x'));
  struct THostile
  {
    const char* Field;
    // A QString and not a character pointer, because one text contains a zero character and
    // another is 20000 characters long.
    QString Text;
    QList<int> Expected;
  };
  // Only % acts as a wildcard. The backslash is an ordinary character: "C:\temp" finds row 4, and
  // "50\%%" finds nothing, though with the backslash as an escape it would match "50% Rabatt" in
  // row 3. A zero character is dropped, so "kino\0%" works like "kino%"; its explicit length of 6
  // is what keeps the part behind the zero.
  const THostile cases[] = {
      {"txt", QStringLiteral("O'Brien"), {2}},
      {"name", QStringLiteral("o'brien"), {5}},
      {"name", QStringLiteral("'"), {}},
      {"name", QStringLiteral("%"), {1, 2, 3, 4, 5}},
      {"name", QStringLiteral("_"), {}},
      {"name", QStringLiteral("a_b"), {4}},
      {"txt", QStringLiteral("C:\\temp"), {4}},
      {"txt", QStringLiteral("c:\\%"), {4}},
      {"txt", QStringLiteral("\\"), {}},
      {"name", QStringLiteral("50\\%%"), {}},
      {"name", QStringLiteral("'; DROP TABLE tmp_f;--"), {}},
      {"name", QStringLiteral("x' OR '1'='1"), {}},
      {"name", QStringLiteral("%' OR name ILIKE '%"), {}},
      {"name", QStringLiteral("$$; SELECT 1; $$"), {}},
      {"name", longText, {}},
      {"name", QString::fromUtf8("kino\0%", 6), {1, 2}},
  };
  for (const THostile& c : cases) {
    // Feldname stays empty here; the column comes from the criterion that Rows builds.
    TFilterAuswahl a;
    a.OperatorToken = QStringLiteral("=");
    a.Text = c.Text;
    a.Value = c.Text;
    QString where;
    // The clause is cut to 300 characters so that the long text does not flood the output.
    EXPECT_EQ(Rows(TFilterArt::Text, QString::fromUtf8(c.Field), {a}, &where), c.Expected)
        << where.left(300).toStdString();
  }
  // Still five rows: the table exists and no text was run as a statement of its own.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_f")), 5);

  // Values that did not pass the dialog's checks (a stored preset) match nothing instead of
  // reaching the SQL.
  const TSel raw[] = {{"=", "1) OR (1=1", "1) OR (1=1"},
                      {"zw.", "1 und 2) OR (1=1", "1 und 2) OR (1=1"},
                      {"in Liste", "1); DROP TABLE tmp_f;--", "1); DROP TABLE tmp_f;--"},
                      {"=1 OR 1=1 --", "5", "5"}};
  for (const TSel& s : raw)
    for (TFilterArt kind : {TFilterArt::Ganzzahl, TFilterArt::Dezimal, TFilterArt::Prozent}) {
      // The kinds all run on the integer column, so the outcome depends on how each kind reads the
      // value and not on the column's type.
      const QList<int> rows = Rows(kind, QStringLiteral("zahl"), {s});
      // The list operator may return rows, because a list is read entry by entry; for it, what
      // matters is that the statement runs and that the table is intact at the end.
      EXPECT_TRUE(rows.isEmpty() || QString::fromUtf8(s.Operator) == QLatin1String("in Liste"))
          << s.Operator << " " << s.Text;
    }
  // ID lists differ from the number kinds: a value that is not a number drops out, and the
  // criterion then acts as if nothing had been selected, so all five rows come back.
  EXPECT_EQ(Rows(TFilterArt::IDListe, QStringLiteral("OrtID"), {{"=", "x", "3) OR (1=1"}}),
            QList<int>({1, 2, 3, 4, 5}));
  EXPECT_TRUE(
      Rows(TFilterArt::KalenderDatum, QStringLiteral("datum"), {{"=", "01.01.2023') OR ('1'='1", nullptr}}).isEmpty());
  EXPECT_TRUE(Rows(TFilterArt::Zeitstempel, QStringLiteral("zeit"), {{"=", "x' OR '1'='1", nullptr}}).isEmpty());
  EXPECT_TRUE(Rows(TFilterArt::KalenderDatum, QStringLiteral("datum"), {{"in", "1/2023') OR ('1'='1", "Monat(spez.)"}})
                  .isEmpty());
  // Here the period name in Value is the manipulated part, while the case before it changes the
  // Text.
  EXPECT_TRUE(Rows(TFilterArt::KalenderDatum, QStringLiteral("datum"), {{"in", "x", "Heute') OR ('1'='1"}}).isEmpty());
  // Counted again because the statements since the last count included another DROP TABLE text.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_f")), 5);
}

// ---- periods ----------------------------------------------------------------------------------

class TFilterPeriods : public TDatabaseTest
{
protected:
  // Prepares tmp_d with one row per day from 2022-06-01 to 2025-06-30. t is the last millisecond
  // of the day in d, so a period whose upper bound stopped at midnight of its last day would lose
  // that day on t but not on d. Days outside this range cannot be found, which shows in some
  // expected results.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // Copies of the template database do not inherit its search path, which names the schema of
    // the play-week function.
    ExecSQLCommand(QStringLiteral("SET search_path = public, dbo"));
    // The time-stamp column is without zone, as the program's columns are: the series itself runs in
    // the session's zone, whose days are 23 or 25 hours long at a clock change.
    ExecSQLCommand(
        QStringLiteral("CREATE TEMP TABLE tmp_d AS SELECT d::date AS d, d::date + interval '23:59:59.999' AS t "
                       "FROM generate_series(DATE '2022-06-01', DATE '2025-06-30', interval '1 day') AS d"));
  }

  // The first and last day the period selects at the given server time, on the date and on the
  // time-stamp column; "-" when nothing; checks that the days form one unbroken run.
  QString Days(const QString& column, const QString& now, const QString& periode, const QString& text)
  {
    TFilterKriterium k(1, column, QString(), TFilterDatenList(), std::nullopt, nullptr, TFilterArt::KalenderDatum,
                       nullptr, false, false, false);
    TFilterAuswahl a;
    a.Feldname = column;
    // Every case uses the same operator; the period's name travels in Value.
    a.OperatorToken = TFilterOp::InPeriode;
    a.Value = periode;
    // Relative periods such as "Heute" need no further text and get their own name, while specific
    // ones pass the week, month, quarter or year here.
    a.Text = text.isEmpty() ? periode : text;
    BuildKriteriumSQL(k, {&a});
    // The conditions read the time from localtimestamp. Replacing that word with a fixed time
    // stamp makes the cases independent of the day they run on. The replacement is case-sensitive
    // and finds just this spelling, so a condition that used another clock function would follow
    // the real date.
    QString where = ComposeSQLWhere({&k});
    where.replace(QStringLiteral("localtimestamp"), QStringLiteral("TIMESTAMP '") + now + QLatin1Char('\''));
    // The first and last day are taken from d even when the condition is on t, so both columns
    // produce the same text.
    QSqlQuery q = noxGlobals->Run(QStringLiteral("SELECT min(d), max(d), count(*) FROM tmp_d") + where);
    // An aggregate without GROUP BY returns exactly one row, even if no day matches. min and max
    // are NULL then, which is why the count is checked before the dates are read.
    q.next();
    if (q.value(2).toInt() == 0)
      return QStringLiteral("-");
    const QDate first = q.value(0).toDate();
    const QDate last = q.value(1).toDate();
    // A run without gaps has as many rows as days: 31.12.2023 to 06.01.2024 is 6 days apart, plus
    // 1 gives 7. It is not an ASSERT because those can only be used in functions that return
    // nothing.
    EXPECT_EQ(first.daysTo(last) + 1, q.value(2).toInt()) << periode.toStdString();
    return first.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('-')
           + last.toString(QStringLiteral("dd.MM.yyyy"));
  }
};

TEST_F(TFilterPeriods, RelativeAndSpecificPeriodsAtWeekMonthAndYearBoundaries)
{
  struct TPeriodCase
  {
    // Used as the server's current time; specific periods do not depend on it.
    const char* Now;
    const char* Periode;
    // Empty for relative periods, in which case Days passes the period's name instead.
    const char* Text;
    const char* Expected;
  };
  // 2024-01-01 is a Monday. The play week running then began on Thursday 28.12.2023, and the
  // calendar week around that Thursday is 24.12. to 30.12.; from Thursday 04.01. on it is the next
  // one. Week 1/2024 has its ISO Monday on 01.01.2024, so it starts on Sunday 31.12.2023. Two
  // results are shaped by the table: the year 2022 begins on 01.06., and 53/2020 finds no days. An
  // unreadable quarter counts as the first, whereas month 0 and an unreadable year select nothing.
  const TPeriodCase cases[] = {
      {"2024-01-01 10:00", "Heute", "", "01.01.2024-01.01.2024"},
      {"2024-01-01 00:00", "Gestern", "", "31.12.2023-31.12.2023"},
      {"2024-01-01 23:59", "Vorgestern", "", "30.12.2023-30.12.2023"},
      // weeks run from Sunday to Saturday
      {"2024-01-01 10:00", "dieser Woche", "", "31.12.2023-06.01.2024"},
      {"2023-12-31 10:00", "dieser Woche", "", "31.12.2023-06.01.2024"},
      {"2023-12-30 10:00", "dieser Woche", "", "24.12.2023-30.12.2023"},
      {"2024-01-01 10:00", "letzter Woche", "", "24.12.2023-30.12.2023"},
      {"2024-01-01 10:00", "vorletzter Woche", "", "17.12.2023-23.12.2023"},
      {"2024-01-01 10:00", "nächste Woche", "", "07.01.2024-13.01.2024"},
      // play weeks: the week of the Thursday that began the current play week
      {"2024-01-01 10:00", "dieser Spielwoche", "", "24.12.2023-30.12.2023"},
      {"2024-01-04 10:00", "dieser Spielwoche", "", "31.12.2023-06.01.2024"},
      {"2024-01-01 10:00", "letzter Spielwoche", "", "17.12.2023-23.12.2023"},
      {"2024-01-01 10:00", "nächster Spielwoche", "", "31.12.2023-06.01.2024"},
      {"2024-01-01 10:00", "übernächster Spielwoche", "", "07.01.2024-13.01.2024"},
      // months, quarters, years
      {"2024-01-31 23:59", "diesem Monat", "", "01.01.2024-31.01.2024"},
      {"2024-03-31 12:00", "letztem Monat", "", "01.02.2024-29.02.2024"},
      {"2024-01-15 12:00", "vorletztem Monat", "", "01.11.2023-30.11.2023"},
      {"2024-01-31 12:00", "nächstem Monat", "", "01.02.2024-29.02.2024"},
      {"2024-01-01 00:00", "diesem Quartal", "", "01.01.2024-31.03.2024"},
      {"2024-01-01 00:00", "letztem Quartal", "", "01.10.2023-31.12.2023"},
      {"2024-02-10 00:00", "vorletztem Quartal", "", "01.07.2023-30.09.2023"},
      {"2023-12-31 23:59", "diesem Jahr", "", "01.01.2023-31.12.2023"},
      {"2024-01-01 00:00", "letztem Jahr", "", "01.01.2023-31.12.2023"},
      {"2024-06-01 00:00", "vorletztem Jahr", "", "01.06.2022-31.12.2022"},
      // specific periods: weeks from the Sunday before the ISO week's Monday
      {"2024-06-01 00:00", "Woche(spez.)", "01/2023", "01.01.2023-07.01.2023"},
      {"2024-06-01 00:00", "Woche(spez.)", "1/2024", "31.12.2023-06.01.2024"},
      {"2024-06-01 00:00", "Woche(spez.)", "52/2023", "24.12.2023-30.12.2023"},
      {"2024-06-01 00:00", "Woche(spez.)", "53/2020", "-"},
      {"2024-06-01 00:00", "Monat(spez.)", "02/2024", "01.02.2024-29.02.2024"},
      {"2024-06-01 00:00", "Monat(spez.)", "0/2024", "-"},
      {"2024-06-01 00:00", "Quartal(spez.)", "3/2024", "01.07.2024-30.09.2024"},
      {"2024-06-01 00:00", "Quartal(spez.)", "x/2024", "01.01.2024-31.03.2024"},
      {"2024-06-01 00:00", "Jahr(spez.)", "2023", "01.01.2023-31.12.2023"},
      {"2024-06-01 00:00", "Jahr(spez.)", "20x3", "-"},
  };
  // Each case runs on the date and on the time-stamp column and must give the same days. The
  // period names are read as UTF-8 because some contain umlauts.
  for (const TPeriodCase& c : cases)
    for (const char* column : {"d", "t"})
      EXPECT_EQ(Days(QString::fromLatin1(column), QString::fromLatin1(c.Now), QString::fromUtf8(c.Periode),
                     QString::fromUtf8(c.Text)),
                QString::fromLatin1(c.Expected))
          << c.Now << " " << c.Periode << " " << c.Text << " on " << column;
}

// ---- random selections ----------------------------------------------------------------------

TEST_F(TFilterSQL, RandomSelectionsAlwaysGiveStatementsTheServerRuns)
{
  // The fixed seed gives the same selections on every run, so a failing round can be repeated.
  // Changing a list below or the order of the draws changes all cases after that point.
  QRandomGenerator random(20240611);
  // Each text suits some kinds and is nonsense for the others, for example "12/2023" for a period
  // and "1;2;x" for a list with one bad entry.
  const QStringList texts = {QStringLiteral("'"),
                             QStringLiteral("%"),
                             QStringLiteral("_"),
                             QStringLiteral("\\"),
                             QStringLiteral(";--"),
                             QStringLiteral("5"),
                             QStringLiteral("-3,5"),
                             QStringLiteral("1 und 2"),
                             QStringLiteral("1;2;x"),
                             QStringLiteral("01.01.2023"),
                             QStringLiteral("01.01.2023 - 02.02.2023"),
                             QStringLiteral("100"),
                             QStringLiteral("108"),
                             QStringLiteral("12/2023"),
                             QStringLiteral("Heute"),
                             QStringLiteral("Woche(spez.)"),
                             QStringLiteral("Monat(spez.)"),
                             QStringLiteral("01.05.2024 10:00:00.123"),
                             QStringLiteral("\")"),
                             QString(),
                             QStringLiteral("0"),
                             QStringLiteral("1")};
  // Operators are drawn without regard to the kind, so many combinations are ones no dialog
  // offers; "?" is no operator at all.
  const QStringList operators = {QStringLiteral("="),        QStringLiteral("<>"), QStringLiteral("zw."),
                                 QStringLiteral("in Liste"), QStringLiteral("<="), QStringLiteral(">="),
                                 QStringLiteral("in"),       TFilterOp::OhneDatum, QStringLiteral("?")};
  // Runs in parallel with fields: the same index picks the kind and a column of a fitting type,
  // such as IDListe with OrtID at index 9. A kind added here needs its column at the same place,
  // otherwise the server could refuse a statement merely for its types.
  const TFilterArt kinds[] = {TFilterArt::Text,          TFilterArt::Ganzzahl,       TFilterArt::JaNein,
                              TFilterArt::Dezimal,       TFilterArt::Betrag,         TFilterArt::SpielwochenDatum,
                              TFilterArt::KalenderDatum, TFilterArt::Buchungsstatus, TFilterArt::Parameter,
                              TFilterArt::IDListe,       TFilterArt::Zeitstempel,    TFilterArt::Prozent};
  const char* fields[] = {"name", "zahl", "flag", "betrag", "betrag", "datum",
                          "zeit", "x",    "x",    "OrtID",  "zeit",   "betrag"};
  for (int round = 0; round < 150; ++round) {
    // The criteria are held by pointer, so their addresses stay valid while the vector grows and
    // until the statement has been composed.
    std::vector<std::unique_ptr<TFilterKriterium>> kriterien;
    std::vector<std::vector<TFilterAuswahl>> auswahl;
    // bounded(4) gives 0 to 3, so a round has one to four criteria.
    const int count = 1 + int(random.bounded(4));
    for (int i = 0; i < count; ++i) {
      const int pick = int(random.bounded(int(std::size(kinds))));
      kriterien.push_back(std::make_unique<TFilterKriterium>(i, QString::fromLatin1(fields[pick]), QString(),
                                                             TFilterDatenList(), std::nullopt, nullptr, kinds[pick],
                                                             nullptr, false, false, false));
      // Added even if no selection follows, so that index i means the same criterion in both
      // vectors.
      auswahl.emplace_back();
      // Zero is possible and covers criteria that contribute no condition among others that do.
      const int selections = int(random.bounded(4));
      for (int s = 0; s < selections; ++s) {
        TFilterAuswahl a;
        a.OperatorToken = operators.at(int(random.bounded(int(operators.size()))));
        a.Text = texts.at(int(random.bounded(int(texts.size()))));
        // About half of the selections get a Value unrelated to their Text, as a stored preset
        // could hold them.
        a.Value = random.bounded(2) ? a.Text : texts.at(int(random.bounded(int(texts.size()))));
        auswahl.back().push_back(a);
      }
    }
    // Pointers to the selections are taken only in this second pass, when the vectors no longer
    // grow; taken earlier, they would dangle after a reallocation.
    QList<const TFilterKriterium*> list;
    for (size_t i = 0; i < kriterien.size(); ++i) {
      QList<const TFilterAuswahl*> sel;
      for (const TFilterAuswahl& a : auswahl[i])
        sel << &a;
      // Also called for an empty selection list; the condition has to be built before
      // ComposeSQLWhere reads it.
      BuildKriteriumSQL(*kriterien[i], sel);
      list << kriterien[i].get();
    }
    const QString sql = QStringLiteral("SELECT count(*) FROM tmp_f") + ComposeSQLWhere(list);
    // Only checks that the server accepts the statement. The count it returns is ignored, since
    // random selections have no expected result.
    EXPECT_NO_THROW(ExecSQL(sql)) << sql.toStdString();
  }
}

} // namespace
