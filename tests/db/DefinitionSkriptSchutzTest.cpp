// The script of a query-engine definition runs with the rights of whoever runs the definition later:
// with plain SQL the demo login, who is no administrator, changes every other column of a definition
// and copies one, but neither plants nor changes nor switches on a script; the administrator does.

#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>

namespace {

// Checks the database's own guard on script columns by sending plain SQL through two sessions:
// fDemo as the ordinary user and Session() as the administrator. SetUp stores one definition with
// a script in a folder of its own, and the tests change, plant or copy from there. Results are
// read back through Session(), so a refusal is judged by the stored rows as well as by the error.
// The folder's number also stands as a literal in several statements and has to change together
// with this constant.
constexpr int kOrdner = 990700;
// The tests store and compare this text but do not run it. Its lower-case letters matter: upper()
// must produce a different text.
const QString kSkript = QStringLiteral("begin ExecSQL('DELETE FROM Kunde'); end.");

class TDefinitionSkriptSchutz : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fDemo = NewDemoSession();
    Session().Run(QStringLiteral("INSERT INTO RADOFolder (RADOFolderID, RADOParentFolderID, RADOFolderName) "
                                 "VALUES (?, 0, 'Skripte')"),
                  {kOrdner});
    QSqlQuery query = Session().Run(
        QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, UseSQLBatch, SQLBatch, "
                       "DelphiFunctionCreateData) VALUES ('Mit Skript', ?, 1, ?, 'Daten') RETURNING RADOQueryID"),
        {kOrdner, kSkript});
    // A fatal failure in SetUp keeps the test body from running, so no test works with an fID of
    // 0.
    ASSERT_TRUE(query.next());
    fID = query.value(0).toInt();
  }
  void TearDown() override
  {
    // The second session is released before the base class takes down the test database's
    // surroundings.
    fDemo.reset();
    TDatabaseTest::TearDown();
  }

  // The stored script of the definition as one text.
  QString Skript()
  {
    // concat_ws skips NULL values together with their separator: the row from SetUp gives three
    // parts, while a NULL in DelphiFunctionCreateData leaves two, as in "1|begin end.".
    QSqlQuery query = Session().Run(QStringLiteral("SELECT concat_ws('|', UseSQLBatch, SQLBatch, "
                                                   "DelphiFunctionCreateData) FROM RADOQuery WHERE RADOQueryID = ?"),
                                    {fID});
    return query.next() ? query.value(0).toString() : QString();
  }

  std::unique_ptr<TnoxGlobals> fDemo;
  int fID = 0;
};

TEST_F(TDefinitionSkriptSchutz, OrdinaryUserNeitherChangesNorPlantsAScript)
{
  const QString vorher = Skript();
  // Every statement takes exactly one parameter, so the loop can bind fID to each. The INSERTs
  // have no use for the ID and put it into the name: with fID 12 the first would be called "Neu
  // 12".
  const char* statements[] = {
      "UPDATE RADOQuery SET SQLBatch = 'begin end.' WHERE RADOQueryID = ?",
      // citext would call this equal: a change of case is still a change of the script
      "UPDATE RADOQuery SET SQLBatch = upper(SQLBatch::text) WHERE RADOQueryID = ?",
      "UPDATE RADOQuery SET SQLBatch = NULL WHERE RADOQueryID = ?",
      "UPDATE RADOQuery SET UseSQLBatch = 0 WHERE RADOQueryID = ?",
      "UPDATE RADOQuery SET DelphiFunctionCreateData = 'Andere' WHERE RADOQueryID = ?",
      "INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, UseSQLBatch, SQLBatch) "
      "SELECT 'Neu ' || ?::int, 990700, 1, 'begin end.'",
      "INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLBatch) SELECT 'Ruhend ' || ?::int, 990700, 'begin end.'",
      "INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, DelphiFunctionCreateData) "
      "SELECT 'Funktion ' || ?::int, 990700, 'Daten'",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { fDemo->Run(QString::fromLatin1(sql), {fID}); });
    if (e) {
      // PostgreSQL's code for insufficient privilege. A plain missing grant raises the same code,
      // so the message text is checked too.
      EXPECT_EQ(e->SqlState(), QStringLiteral("42501"));
      EXPECT_THAT(e->what(), testing::HasSubstr("nur Administratoren"));
    }
  }
  EXPECT_EQ(Skript(), vorher);
  QSqlQuery anzahl = Session().Run(QStringLiteral("SELECT count(*) FROM RADOQuery WHERE RADOFolderID = ?"), {kOrdner});
  ASSERT_TRUE(anzahl.next());
  // The one row is the definition from SetUp; a higher count would mean that a refused INSERT had
  // left a row behind.
  EXPECT_EQ(anzahl.value(0).toInt(), 1);
}

TEST_F(TDefinitionSkriptSchutz, OrdinaryUserWritesTheOtherColumnsAndCopiesADefinition)
{
  const char* statements[] = {
      // a save that writes every column, the script as stored
      "UPDATE RADOQuery SET Beschreibung = 'neu', SQLSelect = 'FilmID', UseSQLBatch = UseSQLBatch, "
      "SQLBatch = SQLBatch, DelphiFunctionCreateData = DelphiFunctionCreateData WHERE RADOQueryID = ?",
      "INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, UseSQLBatch, SQLBatch) "
      "SELECT 'Ohne Skript ' || ?::int, 990700, 0, ''",
      "SELECT fnRADOQueryKlonen(?::int)",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    // A failure here does not end the loop, so the remaining statements are still tried and
    // reported under their own trace.
    EXPECT_NO_THROW(fDemo->Run(QString::fromLatin1(sql), {fID}));
  }
  QSqlQuery kopie = Session().Run(
      QStringLiteral("SELECT SQLBatch::text FROM RADOQuery WHERE RADOQueryName = 'Kopie von Mit Skript'"));
  // The copy is found by its name, "Kopie von " before the original's, which the UPDATE above
  // leaves unchanged.
  ASSERT_TRUE(kopie.next());
  EXPECT_EQ(kopie.value(0).toString(), kSkript);
}

TEST_F(TDefinitionSkriptSchutz, AdministratorChangesAndPlantsScripts)
{
  Session().Run(QStringLiteral("UPDATE RADOQuery SET SQLBatch = 'begin end.', DelphiFunctionCreateData = NULL, "
                               "UseSQLBatch = 1 WHERE RADOQueryID = ?"),
                {fID});
  // Two parts and not three, because the function data was set to NULL in the same UPDATE.
  EXPECT_EQ(Skript(), QStringLiteral("1|begin end."));
  EXPECT_NO_THROW(Session().Run(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, UseSQLBatch, "
                                               "SQLBatch) VALUES ('Neu', ?, 1, 'begin Stop; end.')"),
                                {kOrdner}));
}

} // namespace
