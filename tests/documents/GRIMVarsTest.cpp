// The variables of a definition computed over the rows of a real query: the four functions with
// NULLs in every place, the formats, and what the declaration may lack.

#include "documents/engine/GRIMVars.h"
#include "framework/util/noxTypes.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// Declares variables in XML, has TGRIMVarList compute them over a small fixed query result and
// compares the text of each one. Rows() delivers the executed query and Var() one declaration
// element; the tests hand both to InitVars and read the results back through GetVarValue. A
// further InitVars on the same list replaces its variables. The last test calls FormatVarValue
// directly and needs no rows.
class TGRIMVarsTest : public TDatabaseTest
{
protected:
  // Three rows whose first one is NULL wherever a NULL could be mistaken for a value.
  QSqlQuery Rows()
  {
    QSqlQuery query(Session().Connection());
    // The casts in the first row give a type to the columns that are NULL there, and ORDER BY nr
    // fixes which row is first and last. EXPECT is used because ASSERT does not compile in a
    // function that returns a value.
    EXPECT_TRUE(query.exec(
        QStringLiteral("SELECT * FROM (VALUES "
                       " (1, NULL::integer, NULL::integer, 4, NULL::date, 2.5::numeric(18,2), 1.23456::float8, "
                       "  TIMESTAMP '2024-03-05 14:07:09', 'abc'::text, NULL::bigint), "
                       " (2, 5, 2, 9, DATE '2024-05-01', 7.25, 0.5, TIMESTAMP '2024-01-01 00:00:00', 'x', 10), "
                       " (3, 3, 7, NULL, DATE '2024-02-01', NULL, 2.0, NULL, NULL, NULL)"
                       ") AS t(nr, a, b, c, d, betrag, wert, zeit, s, n) ORDER BY nr")));
    return query;
  }

  // The arguments are inserted without XML escaping, so they must not contain quotes, ampersands
  // or angle brackets.
  static QString Var(const char* name, const char* field, const char* function, const char* type)
  {
    return QStringLiteral("<var name=\"%1\" field=\"%2\" function=\"%3\" type=\"%4\"/>")
        .arg(QString::fromUtf8(name), QString::fromUtf8(field), QString::fromUtf8(function), QString::fromUtf8(type));
  }
};

TEST_F(TGRIMVarsTest, FunctionsAndFormatsKeepNullAsNull)
{
  struct TCase
  {
    const char* Name;
    const char* Field;
    const char* Function;
    const char* Type;
    const char* Expected;
  };
  // min, max and last pass over NULL, while first takes the first row even when it is NULL: lastC
  // sees 4, 9, NULL and gives 9, firstA sees NULL, 5, 3 and gives an empty text. Floats show two
  // to four decimals, so 2.5 becomes 2.50 and 1.23456 becomes 1.2346. A text that is no date comes
  // out unchanged.
  const TCase cases[] = {
      {"minA", "a", "min", "integer", "3"},   // NULL, 5, 3
      {"maxB", "b", "max", "integer", "7"},   // NULL, 2, 7
      {"lastC", "c", "last", "integer", "9"}, // 4, 9, NULL
      {"firstA", "a", "first", "integer", ""},
      {"minD", "d", "min", "date", "2024-02-01"},
      {"maxD", "d", "max", "date", "2024-05-01"},
      {"firstD", "d", "", "date", ""},
      {"lastN", "n", "last", "integer", "10"},
      {"einDezimal", "betrag", "first", "float", "2.50"},
      {"maxBetrag", "betrag", "max", "float", "7.25"},
      {"fuenfDezimalen", "wert", "first", "float", "1.2346"},
      {"minWert", "wert", "min", "float", "0.50"},
      {"zeitpunkt", "zeit", "first", "datetime", "2024-03-05T14:07:09"},
      {"tag", "zeit", "first", "date", "2024-03-05"},
      {"uhrzeit", "zeit", "first", "time", "14:07:09"},
      {"minZeit", "zeit", "min", "datetime", "2024-01-01T00:00:00"},
      {"textAlsDatum", "s", "first", "date", "abc"},
      {"lastText", "s", "last", "", "x"},
      {"nummer", " NR ", "last", "Integer", "3"},
  };
  QString declaration = QStringLiteral("<vars>");
  for (const TCase& c : cases)
    declaration += Var(c.Name, c.Field, c.Function, c.Type);
  declaration += QStringLiteral("</vars>");

  QSqlQuery query = Rows();
  TGRIMVarList fromQuery;
  fromQuery.InitVars(declaration, query);
  ASSERT_EQ(fromQuery.Vars().size(), std::size(cases));
  // The writers read the rows from the start afterwards.
  ASSERT_TRUE(query.next());
  // nr is 1 only in the first row, so InitVars must have put the query back before it.
  EXPECT_EQ(query.value(0).toInt(), 1);

  // The same over rows already read.
  QList<QSqlRecord> records;
  query = Rows();
  while (query.next())
    records << query.record();
  TGRIMVarList fromRecords;
  // The loop has left the query behind its last row, so query.record() supplies just the columns;
  // the values come from records.
  fromRecords.InitVars(declaration, query.record(), records);

  for (const TCase& c : cases) {
    EXPECT_EQ(fromQuery.GetVarValue(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Expected)) << c.Name;
    EXPECT_EQ(fromRecords.GetVarValue(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Expected)) << c.Name;
  }
}

TEST_F(TGRIMVarsTest, DeclarationsLackingAnAttributeDeclareNothing)
{
  QSqlQuery query = Rows();
  TGRIMVarList vars;
  vars.InitVars(QStringLiteral("<vars><var/>"
                               "<var name=\"ohneTyp\" field=\"a\" function=\"min\"/>"
                               "<eintrag name=\" Summe \" field=\"C\" function=\"MAX\" type=\"integer\"/>"
                               "<var name=\"tief\" field=\"a\" function=\"min\" type=\"integer\"><var name=\"x\" "
                               "field=\"nr\" function=\"min\" type=\"integer\"/></var>"
                               "</vars>"),
                query);
  // Summe and tief remain: the first element has no attributes, ohneTyp lacks its type, and x is
  // nested inside another variable instead of standing directly under the root. The element's own
  // name does not matter.
  ASSERT_EQ(vars.Vars().size(), 2u);
  EXPECT_EQ(vars.Vars()[0].name, QStringLiteral("summe"));
  EXPECT_EQ(vars.Vars()[0]._function, QStringLiteral("max"));
  EXPECT_EQ(vars.GetVarValue(QStringLiteral("ohneTyp")), QString());
  EXPECT_EQ(vars.GetVarValue(QStringLiteral("SUMME")), QStringLiteral("9"));
  EXPECT_EQ(vars.GetVarValue(QStringLiteral("unbekannt")), QString());

  // A declaration without variables reads no field, not even one the query lacks.
  vars.InitVars(QStringLiteral("<vars><var/></vars>"), query);
  EXPECT_TRUE(vars.Vars().empty());
}

TEST_F(TGRIMVarsTest, AnUnknownFieldOrBrokenXMLEndsTheRun)
{
  QSqlQuery query = Rows();
  TGRIMVarList vars;
  EXPECT_THROW(
      vars.InitVars(QStringLiteral("<vars>") + Var("v", "fehlt", "min", "integer") + QStringLiteral("</vars>"), query),
      ENoxError);
  EXPECT_THROW(vars.InitVars(QStringLiteral("<vars><var name=\"v\""), query), ENoxError);

  // No rows: every value is NULL, so every text is empty.
  QSqlQuery empty(Session().Connection());
  // The result has column a but no rows, so the field is found and InitVars does not throw.
  ASSERT_TRUE(empty.exec(QStringLiteral("SELECT 1 AS a WHERE false")));
  vars.InitVars(QStringLiteral("<vars>") + Var("v", "a", "min", "integer") + QStringLiteral("</vars>"), empty);
  EXPECT_EQ(vars.GetVarValue(QStringLiteral("v")), QString());
}

TEST_F(TGRIMVarsTest, FormatsOfSingleValues)
{
  struct TCase
  {
    QVariant Value;
    const char* Type;
    const char* Expected;
  };
  // -0.00001 rounds to zero at four decimals and must lose its minus sign; 2.5 as integer rounds
  // up to 3, not to the even 2. The empty type and "text" give the German form, with decimal comma
  // or day.month.year.
  const TCase cases[] = {
      {QVariant(2.0), "float", "2.00"},
      {QVariant(-0.00001), "float", "0.00"},
      {QVariant(1234567.891), "float", "1234567.891"},
      {QVariant(2.5), "integer", "3"},
      {QVariant(QStringLiteral("12")), "integer", "12"},
      {QVariant(QStringLiteral("zwölf")), "integer", "zwölf"},
      {QVariant(QDate(2024, 3, 5)), "datetime", "2024-03-05T00:00:00"},
      {QVariant(2.5), "", "2,5"},
      {QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), "text", "05.03.2024 14:07:09"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TGRIMVarList::FormatVarValue(c.Value, QString::fromUtf8(c.Type)), QString::fromUtf8(c.Expected))
        << c.Type << " " << c.Value.toString().toStdString();
}

} // namespace
