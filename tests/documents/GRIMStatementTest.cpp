// Completing a definition's statement before a run: a print dialog's parts merged into the stored
// statement, and filter conditions and criterion values put where a free statement marks them.
// Every merged text is also run on the server, so a clause in the wrong place fails there too.

#include "documents/engine/GRIMStatement.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>

namespace {

class TGRIMStatementTest : public TDatabaseTest
{
protected:
  // Returns the first column of each row as text, in the order the server delivers it. Comparisons
  // therefore depend on the statement's ORDER BY, NULL reads as an empty string, and no rows give
  // an empty list.
  static QStringList Column(const QString& sql)
  {
    QStringList values;
    QSqlQuery query = noxGlobals->Run(sql);
    while (query.next())
      values << query.value(0).toString();
    return values;
  }
};

TEST_F(TGRIMStatementTest, MergeSQLJoinsTheCallersPartsAndKeepsTheStoredGroupBy)
{
  const QString stored = QStringLiteral("SELECT TBNr FROM qryEinsatz WHERE FilmID = 3 ORDER BY TBNr");
  const QString grouped =
      QStringLiteral("SELECT TBJahr, count(*) AS n FROM qryEinsatz WHERE FilmID = 3 GROUP BY TBJahr ORDER BY TBJahr");
  const QString subquery = QStringLiteral(
      "SELECT TBNr FROM qryEinsatz WHERE FilmID IN (SELECT FilmID FROM Film WHERE FilmNr > 0) ORDER BY TBNr");
  // The line break directly before ORDER BY checks that a clause is recognised after any
  // whitespace, not just after a blank.
  const QString free = QStringLiteral("SELECT TBNr FROM qryEinsatz\r\nORDER BY TBNr");
  // An empty Select, Where or OrderBy means that the caller supplies no such part and the stored
  // one is kept.
  struct TCase
  {
    const char* Name;
    QString Stored;
    const char* Select;
    const char* Where;
    const char* OrderBy;
    const char* Expected; // blanks collapsed
  };
  // A stored and a caller's condition are each put in brackets before they are joined, so an OR
  // inside one cannot change the meaning of the other. When only one of them exists it stays
  // without brackets. A caller's part that does not begin with WHERE is appended as it is and has
  // to bring its own AND.
  const TCase cases[] = {
      {"caller WHERE joined with AND", stored, "", "WHERE TBStatus = 1", "",
       "SELECT TBNr FROM qryEinsatz WHERE ( FilmID = 3 ) AND ( TBStatus = 1 ) ORDER BY TBNr"},
      {"caller WHERE ending in a comment", stored, "", "WHERE TBStatus = 1 -- Kommentar", "",
       "SELECT TBNr FROM qryEinsatz WHERE ( FilmID = 3 ) AND ( TBStatus = 1 -- Kommentar ) ORDER BY TBNr"},
      {"caller WHERE in lower case", stored, "", "where TBStatus = 1", "",
       "SELECT TBNr FROM qryEinsatz WHERE ( FilmID = 3 ) AND ( TBStatus = 1 ) ORDER BY TBNr"},
      {"caller condition without WHERE appended", stored, "", "AND TBStatus = 1", "",
       "SELECT TBNr FROM qryEinsatz WHERE ( FilmID = 3 ) AND TBStatus = 1 ORDER BY TBNr"},
      {"caller SELECT replaces select list and FROM", stored, "SELECT EinsatzID FROM qryEinsatz", "", "",
       "SELECT EinsatzID FROM qryEinsatz WHERE FilmID = 3 ORDER BY TBNr"},
      {"caller ORDER BY replaces the stored one", stored, "", "", "ORDER BY TBJahr DESC",
       "SELECT TBNr FROM qryEinsatz WHERE FilmID = 3 ORDER BY TBJahr DESC"},
      {"stored GROUP BY stays", grouped, "SELECT TBJahr, count(*) AS n FROM qryEinsatz", "WHERE TBStatus = 1", "",
       "SELECT TBJahr, count(*) AS n FROM qryEinsatz WHERE ( FilmID = 3 ) AND ( TBStatus = 1 ) GROUP BY TBJahr ORDER BY TBJahr"},
      {"stored subquery stays in its bracket", subquery, "", "WHERE TBStatus = 1", "",
       "SELECT TBNr FROM qryEinsatz WHERE ( FilmID IN (SELECT FilmID FROM Film WHERE FilmNr > 0) ) AND ( TBStatus = 1 ) "
       "ORDER BY TBNr"},
      {"free statement, no WHERE given: none added", free, "", "", "", "SELECT TBNr FROM qryEinsatz ORDER BY TBNr"},
      {"free statement gets the caller's WHERE", free, "", "WHERE TBStatus = 1", "",
       "SELECT TBNr FROM qryEinsatz WHERE TBStatus = 1 ORDER BY TBNr"},
      {"keywords in any case", QStringLiteral("select TBNr from qryEinsatz where FilmID = 3 order by TBNr"), "",
       "WHERE TBStatus = 1", "", "select TBNr from qryEinsatz WHERE ( FilmID = 3 ) AND ( TBStatus = 1 ) ORDER BY TBNr"},
  };
  for (const TCase& c : cases) {
    const QString merged =
        MergeSQL(c.Stored, QString::fromUtf8(c.Select), QString::fromUtf8(c.Where), QString::fromUtf8(c.OrderBy));
    EXPECT_EQ(merged.simplified(), QString::fromUtf8(c.Expected)) << c.Name;
    // The merged text runs as built, not in its simplified form. In the case ending in `--
    // Kommentar` the closing bracket must stand on a new line, or it would belong to the comment;
    // simplified() turns that line break into a blank, so only the server run can tell the
    // difference.
    EXPECT_NO_THROW(noxGlobals->Run(merged)) << c.Name << ": " << merged.toStdString();
  }
}

TEST_F(TGRIMStatementTest, StatementPartsCarryTheirKeywords)
{
  TGRIMStatement statement;
  statement.SQL = QStringLiteral("select a from t where b = 1 group by a order by a");
  // Split works on the SQL member, which must be set first, and fills the four parts. Each later
  // part starts with a blank and its keyword in capitals, while the select part keeps its original
  // case, so the parts can be strung together again without losing a separator.
  statement.Split();
  EXPECT_EQ(statement.SQLSelect, QStringLiteral("select a from t "));
  EXPECT_EQ(statement.SQLWhere, QStringLiteral(" WHERE b = 1 "));
  EXPECT_EQ(statement.SQLGroupBy, QStringLiteral(" GROUP BY a "));
  EXPECT_EQ(statement.SQLOrderBy, QStringLiteral(" ORDER BY a"));
}

// The marker takes the dialog's condition without its keyword; nothing else of the statement
// changes: not the case of a literal, not a subquery's WHERE.
TEST_F(TGRIMStatementTest, FilterMarkerLeavesLiteralsAndSubqueriesAlone)
{
  // IDs above 9100 together with the condition in the statement keep other films out of the
  // result. The numbers 3, 7 and 9 lie on both sides of 5: `> 5` selects Beta and Gamma, `< 5`
  // only Alpha.
  ExecSQLCommand(QStringLiteral("INSERT INTO Film (FilmID, Titel, FilmNr, VerleihID) VALUES "
                                "(9101, 'Alpha', 3, 1), (9102, 'Beta', 7, 1), (9103, 'Gamma', 9, 1)"));
  // The literal is in capitals and becomes part of every returned row, so a change of case
  // anywhere in the statement would show up in the data.
  const QString statement =
      QStringLiteral("SELECT 'ABC' || Titel FROM Film WHERE FilmID > 9100 AND [FILTER] ORDER BY Titel");
  ASSERT_TRUE(HasFilterMarker(statement));
  // A named placeholder is a different construct and must not count as the plain marker, even
  // though both start with the same word.
  EXPECT_FALSE(HasFilterMarker(QStringLiteral("SELECT 1 -- [filter.x]")));

  struct TCase
  {
    const char* Name;
    const char* DialogWhere;
    QStringList Rows;
  };
  // Only the leading keyword of the dialog's condition is dropped, in either case. The WHERE
  // inside the subquery has to survive, otherwise the third statement would not run.
  const TCase cases[] = {
      {"no criterion",
       "WHERE (1=1 )",
       {QStringLiteral("ABCAlpha"), QStringLiteral("ABCBeta"), QStringLiteral("ABCGamma")}},
      {"plain criterion", "WHERE (1=1  AND (FilmNr > 5) )", {QStringLiteral("ABCBeta"), QStringLiteral("ABCGamma")}},
      {"criterion with a subquery",
       "where (1=1  AND (FilmID IN (SELECT f.FilmID FROM Film f WHERE f.FilmNr < 5)) )",
       {QStringLiteral("ABCAlpha")}},
  };
  for (const TCase& c : cases) {
    const QString sql = ReplaceFilterMarker(statement, QString::fromUtf8(c.DialogWhere));
    // The two blanks after AND are intended: one stood before the marker, the other followed the
    // removed WHERE.
    EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT 'ABC' || Titel FROM Film WHERE FilmID > 9100 AND  (1=1 ")))
        << c.Name;
    EXPECT_EQ(Column(sql), c.Rows) << c.Name;
  }
  // Both markers are replaced, whatever their case. The first stands at the very start of the
  // text, where there is no condition to join, so it gets no AND.
  EXPECT_EQ(ReplaceFilterMarker(QStringLiteral("[filter] OR [Filter]"), QStringLiteral("WHERE x")),
            QStringLiteral(" x OR  x"));
}

// A marker placed behind a complete condition is joined to it with AND; after a keyword or an
// opening parenthesis it stands alone; without a condition it leaves only a blank.
TEST_F(TGRIMStatementTest, FilterMarkerBehindAConditionIsJoinedWithAnd)
{
  ExecSQLCommand(QStringLiteral("INSERT INTO Film (FilmID, Titel, FilmNr, VerleihID) VALUES "
                                "(9101, 'Alpha', 3, 1), (9102, 'Beta', 7, 1)"));
  struct TCase
  {
    const char* Sql;
    const char* DialogWhere;
    const char* Expected;
  };
  // The text before the marker decides. After `1=1` an AND is inserted; after WHERE, `and`, OR or
  // an opening bracket it is not. The results are compared without simplified(), so blanks count:
  // in the last case the marker becomes one blank between the two already there, which makes
  // three.
  const TCase cases[] = {
      {"WHERE 1=1 [filter] ORDER BY 1", "WHERE (1=1  AND (FilmNr > 5) )",
       "WHERE 1=1  AND (1=1  AND (FilmNr > 5) ) ORDER BY 1"},
      {"WHERE [filter]", "WHERE (1=1 )", "WHERE  (1=1 )"},
      {"WHERE a = 1 and [FILTER]", "WHERE (x)", "WHERE a = 1 and  (x)"},
      {"WHERE (b OR [filter])", "WHERE (x)", "WHERE (b OR  (x))"},
      {"WHERE ([filter])", "WHERE (x)", "WHERE ( (x))"},
      {"WHERE 1=1 [filter] ORDER BY 1", "", "WHERE 1=1   ORDER BY 1"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ReplaceFilterMarker(QString::fromUtf8(c.Sql), QString::fromUtf8(c.DialogWhere)),
              QString::fromUtf8(c.Expected))
        << c.Sql;
  // the joined statement runs
  const QString sql =
      ReplaceFilterMarker(QStringLiteral("SELECT Titel FROM Film WHERE FilmID > 9100 [filter] ORDER BY 1"),
                          QStringLiteral("WHERE (1=1  AND (FilmNr > 5) )"));
  // Alpha has number 3 and drops out, Beta with 7 remains. Without the inserted AND the bracket
  // would follow 9100 directly and the server would reject the statement.
  EXPECT_EQ(ExecSQLString(sql), QStringLiteral("Beta"));
}

TEST_F(TGRIMStatementTest, CriterionPlaceholdersAreFoundOnceWhateverTheirCase)
{
  // The first spelling found is the one returned, so `Jahr` stands for both. The plain marker has
  // no name, and a placeholder without its closing bracket is ignored.
  EXPECT_EQ(FilterParamNames(QStringLiteral("a [filter.Jahr] b [FILTER.jahr] [filter.Name] [filter] [filter.offen")),
            (QStringList{QStringLiteral("Jahr"), QStringLiteral("Name")}));

  QStringList asked;
  // The callback answers 2024 for the year in any case and an empty string for everything else. An
  // empty answer leaves the placeholder standing in the text.
  const QString sql = ReplaceFilterParams(
      QStringLiteral("WHERE TBJahr = [filter.Jahr] OR TBJahr = [FILTER.jahr] AND x = [filter.leer]"),
      [&](const QString& name) {
        asked << name;
        return name.compare(QStringLiteral("jahr"), Qt::CaseInsensitive) == 0 ? QStringLiteral("2024") : QString();
      });
  EXPECT_EQ(sql, QStringLiteral("WHERE TBJahr = '2024' OR TBJahr = '2024' AND x = [filter.leer]"));
  // Three placeholders lead to two questions: the answer for `Jahr` is reused for `jahr`, and
  // `leer` is asked for separately.
  EXPECT_EQ(asked.size(), 2);
}

// A criterion value is data, never SQL: outside a literal it becomes one, inside one it cannot
// end it. Run on the server, the statements return exactly the matching rows and the table the
// value tries to drop is still there.
TEST_F(TGRIMStatementTest, CriterionValuesCannotEscapeIntoTheStatement)
{
  const QString attack = QStringLiteral("O'Brien'; DROP TABLE Ort;--");
  // The title of 9201 is stored through a bound parameter and so holds the value character for
  // character. 9202 holds just its beginning, so a value cut short would return the wrong row or
  // none.
  ExecSQLCommand(QStringLiteral("INSERT INTO Film (FilmID, Titel, FilmNr, VerleihID) VALUES (9201, ?, 1, 1), "
                                "(9202, 'O''Brien', 2, 1), (9203, 'Andere', 3, 1)"),
                 {attack});
  // PostgreSQL folds unquoted names to lower case, so the table Ort is listed as `ort`.
  const QString tables = QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'ort'");
  const int ortTables = ExecSQL(tables);
  // If the table were missing from the start, the comparison at the end would prove nothing.
  ASSERT_GT(ortTables, 0);
  const auto valueOf = [&](const QString&) { return attack; };
  struct TCase
  {
    const char* Name;
    const char* Statement;
    QStringList Ids;
  };
  // The same value needs different treatment depending on where the placeholder stands. Outside a
  // literal it gets its own quotes; inside an ordinary one its apostrophes are doubled; in a
  // dollar-quoted one it goes in unchanged, because doubled apostrophes would become part of the
  // text and miss the row. The last cases check that an apostrophe in a dollar-quoted literal or
  // in a comment does not count as the start of a literal.
  const TCase cases[] = {
      {"bare", "SELECT FilmID FROM Film WHERE Titel = [filter.name] ORDER BY FilmID", {QStringLiteral("9201")}},
      {"inside a literal",
       "SELECT FilmID FROM Film WHERE Titel LIKE '[filter.name]%' ORDER BY FilmID",
       {QStringLiteral("9201")}},
      {"inside an escape literal",
       "SELECT FilmID FROM Film WHERE Titel = E'[filter.name]' ORDER BY FilmID",
       {QStringLiteral("9201")}},
      {"after a literal with a doubled quote",
       "SELECT FilmID FROM Film WHERE Titel <> 'it''s' AND Titel = [filter.name] ORDER BY FilmID",
       {QStringLiteral("9201")}},
      {"inside a dollar-quoted literal",
       "SELECT FilmID FROM Film WHERE Titel = $t$[filter.name]$t$ ORDER BY FilmID",
       {QStringLiteral("9201")}},
      {"after a dollar-quoted literal with an apostrophe",
       "SELECT FilmID FROM Film WHERE Titel <> $$it's$$ AND Titel = [filter.name] ORDER BY FilmID",
       {QStringLiteral("9201")}},
      {"after a comment with an apostrophe",
       "SELECT FilmID FROM Film -- don't\nWHERE Titel = [filter.name] ORDER BY FilmID",
       {QStringLiteral("9201")}},
  };
  for (const TCase& c : cases) {
    const QString sql = ReplaceFilterParams(QString::fromUtf8(c.Statement), valueOf);
    // Getting exactly 9201 back shows that the server saw the whole value as one piece of text and
    // that the rest of the statement kept its meaning.
    EXPECT_EQ(Column(sql), c.Ids) << c.Name << ": " << sql.toStdString();
  }
  // In an E literal a backslash escapes the next character. If only the apostrophe were doubled,
  // the backslash would consume the first of the two and the second would end the literal, so the
  // backslash needs escaping too. No title matches, hence the empty list.
  EXPECT_EQ(Column(ReplaceFilterParams(QStringLiteral("SELECT FilmID FROM Film WHERE Titel = E'[filter.x]'"),
                                       [](const QString&) { return QStringLiteral("a\\'; DROP TABLE Ort;--"); })),
            QStringList());
  // A dollar-quoted literal knows no escapes, so a value containing its delimiter cannot be
  // represented there. The replacement throws instead of returning a statement.
  EXPECT_THROW(ReplaceFilterParams(QStringLiteral("SELECT $$[filter.x]$$"),
                                   [](const QString&) { return QStringLiteral("$$; DROP TABLE Ort;--"); }),
               ENoxError);
  // The count is taken after all the statements above have run, so one dropped table in any of
  // them would show here.
  EXPECT_EQ(ExecSQL(tables), ortTables);
}

} // namespace
