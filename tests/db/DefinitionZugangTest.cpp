// The passwords of a query-engine definition with plain SQL as the demo login, who is an ordinary
// user: neither the table nor its view shows them, he cannot write them, every other column reads
// and writes by name, and the program's copy keeps what an older installation stored there. The
// view keeps every other column of the table, also one added later.

#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// Checks column by column what the ordinary user may do with a definition that holds passwords.
// SetUp stores one through Session(), which may write them; the tests then read, write and copy it
// through fDemo and look at the stored values through Session() again. Column lists come from the
// database catalogue and not from the test, so a column added to the table later is covered
// without a change here.
constexpr int kZugangOrdner = 990710;

// Lists a table's or view's columns in their defined order. Positive attnum leaves out
// PostgreSQL's system columns, and dropped columns, which stay in the catalogue, are skipped. The
// cast to regclass raises an error for an unknown relation, so a misspelt name does not pass as an
// empty list. Names arrive in lower case, as unquoted identifiers are folded.
QStringList Spalten(TnoxGlobals& session, const QString& relation)
{
  QStringList spalten;
  QSqlQuery query = session.Run(QStringLiteral("SELECT a.attname::text FROM pg_attribute a WHERE a.attrelid = "
                                               "?::regclass AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                                {relation});
  while (query.next())
    spalten << query.value(0).toString();
  return spalten;
}

class TDefinitionZugang : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fDemo = NewDemoSession();
    Session().Run(QStringLiteral("INSERT INTO RADOFolder (RADOFolderID, RADOParentFolderID, RADOFolderName) "
                                 "VALUES (?, 0, 'Zugang')"),
                  {kZugangOrdner});
    // Written by Session(), because the demo login is refused an INSERT that names a password
    // column.
    QSqlQuery query =
        Session().Run(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, UseFTP, FTPHost, "
                                     "FTPUser, FTPPassword, UseAPI, APIUsername, APIPassword) VALUES "
                                     "('Lager', ?, 1, 'ftp.example.org', 'lager', 'ftp-geheim', 1, "
                                     "'rest', 'rest-geheim') RETURNING RADOQueryID"),
                      {kZugangOrdner});
    ASSERT_TRUE(query.next());
    fID = query.value(0).toInt();
  }
  void TearDown() override
  {
    // The demo session goes first, before the base class tears down.
    fDemo.reset();
    TDatabaseTest::TearDown();
  }

  std::unique_ptr<TnoxGlobals> fDemo;
  int fID = 0;
};

TEST_F(TDefinitionZugang, DemoReadsAndWritesEveryColumnButThePasswords)
{
  // A password can be reached without being named in the select list: through the star, through a
  // condition that would let its content be guessed, and through the whole row as one value.
  // PostgreSQL demands the column privilege for each of these.
  const char* verweigert[] = {
      "SELECT FTPPassword FROM RADOQuery WHERE RADOQueryID = ?",
      "SELECT APIPassword FROM RADOQuery WHERE RADOQueryID = ?",
      "SELECT * FROM RADOQuery WHERE RADOQueryID = ?",
      "SELECT count(*) FROM RADOQuery WHERE RADOQueryID = ? AND FTPPassword LIKE 'ftp%'",
      "SELECT q FROM RADOQuery q WHERE RADOQueryID = ?",
  };
  for (const char* sql : verweigert) {
    SCOPED_TRACE(sql);
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { fDemo->Run(QString::fromLatin1(sql), {fID}); });
    if (e) {
      EXPECT_EQ(e->SqlState(), QStringLiteral("42501"));
    }
  }

  // Takes every column but the two passwords. A new column the demo login has no right to read
  // would make the SELECT below fail.
  QStringList andere = Spalten(Session(), QStringLiteral("radoquery"));
  andere.removeAll(QStringLiteral("ftppassword"));
  andere.removeAll(QStringLiteral("apipassword"));
  QSqlQuery zeile = fDemo->Run(QStringLiteral("SELECT ") + andere.join(QStringLiteral(", "))
                                   + QStringLiteral(" FROM RADOQuery WHERE RADOQueryID = ?"),
                               {fID});
  ASSERT_TRUE(zeile.next());
  EXPECT_EQ(zeile.record().value(QStringLiteral("ftpuser")).toString(), QStringLiteral("lager"));

  // the view of the definitions shows them without their passwords
  QSqlQuery view = fDemo->Run(QStringLiteral("SELECT * FROM qryRADOQuery WHERE RADOQueryID = ?"), {fID});
  ASSERT_TRUE(view.next());
  EXPECT_EQ(view.record().value(QStringLiteral("ftphost")).toString(), QStringLiteral("ftp.example.org"));
  // indexOf gives -1 for a field the record lacks, so the column is absent from the view and not
  // merely empty.
  EXPECT_EQ(view.record().indexOf(QStringLiteral("ftppassword")), -1);
  EXPECT_EQ(view.record().indexOf(QStringLiteral("apipassword")), -1);

  // the copy is the program's users' alone
  QSqlQuery oeffentlich =
      Session().Run(QStringLiteral("SELECT has_function_privilege('public', 'fnRADOQueryKlonen(integer)', 'EXECUTE')"));
  ASSERT_TRUE(oeffentlich.next());
  // PostgreSQL lets everyone execute a new function by default, so this holds only as long as that
  // right is revoked.
  EXPECT_FALSE(oeffentlich.value(0).toBool());

  // nor do they write them; every other column they write by name
  const char* nichtGeschrieben[] = {
      "UPDATE RADOQuery SET FTPPassword = 'neu' WHERE RADOQueryID = ?",
      "UPDATE RADOQuery SET APIPassword = NULL WHERE RADOQueryID = ?",
      "INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, FTPPassword) SELECT 'Neu', RADOFolderID, 'x' "
      "FROM RADOQuery WHERE RADOQueryID = ?",
  };
  // The INSERT draws its folder from the existing definition, so it too takes fID as its single
  // parameter.
  for (const char* sql : nichtGeschrieben) {
    SCOPED_TRACE(sql);
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { fDemo->Run(QString::fromLatin1(sql), {fID}); });
    if (e) {
      EXPECT_EQ(e->SqlState(), QStringLiteral("42501"));
    }
  }
  // Stands outside any expectation: a refusal would throw and end the test.
  fDemo->Run(QStringLiteral("UPDATE RADOQuery SET FTPUser = 'neu' WHERE RADOQueryID = ?"), {fID});
  QSqlQuery neu =
      Session().Run(QStringLiteral("SELECT FTPUser, FTPPassword FROM RADOQuery WHERE RADOQueryID = ?"), {fID});
  ASSERT_TRUE(neu.next());
  EXPECT_EQ(neu.value(0).toString(), QStringLiteral("neu"));
  // Read through Session(), as the demo login could not. The old value shows that the refused
  // UPDATE changed nothing.
  EXPECT_EQ(neu.value(1).toString(), QStringLiteral("ftp-geheim"));
}

TEST_F(TDefinitionZugang, DemoCopiesADefinitionWithItsPasswords)
{
  QSqlQuery kopie = fDemo->Run(QStringLiteral("SELECT fnRADOQueryKlonen(?)"), {fID});
  ASSERT_TRUE(kopie.next());
  const int id = kopie.value(0).toInt();
  // A new row has to come back, with an ID after the original's, and not the original itself.
  ASSERT_GT(id, fID);
  QSqlQuery zeile = Session().Run(
      QStringLiteral("SELECT RADOQueryName, FTPPassword, APIPassword FROM RADOQuery WHERE RADOQueryID = ?"), {id});
  ASSERT_TRUE(zeile.next());
  EXPECT_EQ(zeile.value(0).toString(), QStringLiteral("Kopie von Lager"));
  EXPECT_EQ(zeile.value(1).toString(), QStringLiteral("ftp-geheim"));
  EXPECT_EQ(zeile.value(2).toString(), QStringLiteral("rest-geheim"));
  // An ID this far beyond the original is taken to belong to no definition. The function then
  // answers with one row holding NULL and raises no error.
  QSqlQuery keine = fDemo->Run(QStringLiteral("SELECT fnRADOQueryKlonen(?)"), {fID + 1000});
  ASSERT_TRUE(keine.next());
  EXPECT_TRUE(keine.value(0).isNull());
}

TEST_F(TDefinitionZugang, TheViewHoldsEveryColumnOfTheTableButThePasswords)
{
  QStringList erwartet = Spalten(Session(), QStringLiteral("radoquery"));
  erwartet.removeAll(QStringLiteral("ftppassword"));
  erwartet.removeAll(QStringLiteral("apipassword"));
  QStringList view = Spalten(Session(), QStringLiteral("qryradoquery"));
  // These four are the view's additions to the table. removeOne returns false for a name that is
  // not there, so a missing one is reported by name.
  for (const char* dazu : {"radocontextname", "radotable", "firstlevelfolderid", "grimqueryid"})
    EXPECT_TRUE(view.removeOne(QString::fromLatin1(dazu))) << dazu;
  // The comparison includes the order: without its additions the view must list the columns in the
  // table's sequence.
  EXPECT_EQ(view, erwartet);
}

} // namespace
