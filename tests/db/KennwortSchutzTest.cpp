// Passwords are no ordinary user's to read: with plain SQL, the demo login (a member of zrrole, no
// administrator) reads no password column of any table, view, history or archive table, found in
// the catalog so that a column added later is caught, and no routine hands one out. The tables,
// the views and the history stay readable without them.

#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

struct TSpalte
{
  QString Schema;
  QString Relation;
  QString Name;
  bool Tabelle = false;

  QString Voll() const { return Schema + QLatin1Char('.') + Relation + QLatin1Char('.') + Name; }
};

// What a column's name says when it holds a password.
const QString kKennwortName =
    QStringLiteral("(%1 ILIKE '%pass%' OR %1 ILIKE '%kennw%' OR %1 ILIKE '%pwd%' OR %1 ILIKE '%secret%')");

class TKennwortSchutz : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fDemo = NewDemoSession();
  }
  void TearDown() override
  {
    fDemo.reset();
    TDatabaseTest::TearDown();
  }

  // Every column of a relation of the installation whose name says it holds a password.
  std::vector<TSpalte> KennwortSpalten()
  {
    std::vector<TSpalte> spalten;
    QSqlQuery query = Session().Run(
        QStringLiteral("SELECT n.nspname::text, c.relname::text, a.attname::text, c.relkind IN ('r', 'p') "
                       "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND a.attnum > 0 AND NOT a.attisdropped "
                       "AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%' AND ")
        + kKennwortName.arg(QStringLiteral("a.attname")) + QStringLiteral(" ORDER BY 1, 2, 3"));
    while (query.next())
      spalten.push_back(
          {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(), query.value(3).toBool()});
    return spalten;
  }

  // The columns of a relation in their order, read from the catalog.
  QStringList Spalten(const QString& relation)
  {
    QStringList spalten;
    QSqlQuery query = Session().Run(QStringLiteral("SELECT a.attname::text FROM pg_attribute a WHERE a.attrelid = "
                                                   "?::regclass AND a.attnum > 0 AND NOT a.attisdropped "
                                                   "ORDER BY a.attnum"),
                                    {relation});
    while (query.next())
      spalten << query.value(0).toString();
    return spalten;
  }

  // The statement, run as the demo login, is refused with one of the codes.
  void Verweigert(const QString& sql, const QStringList& codes = {QStringLiteral("42501")})
  {
    SCOPED_TRACE(sql.toStdString());
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { fDemo->Run(sql); });
    if (e) {
      EXPECT_TRUE(codes.contains(e->SqlState())) << e->SqlState().toStdString() << ' ' << e->what();
    }
  }

  std::unique_ptr<TnoxGlobals> fDemo;
};

TEST_F(TKennwortSchutz, NoPasswordColumnIsReadOrWrittenByAnOrdinaryUser)
{
  const std::vector<TSpalte> spalten = KennwortSpalten();
  QStringList gefunden;
  for (const TSpalte& spalte : spalten)
    gefunden << spalte.Voll();
  // the catalog finds the passwords the program has kept in its tables
  for (const char* bekannt : {"public.radoquery.ftppassword", "public.radoquery.apipassword",
                              "public.verleih.poppassword", "public.kontakt.passwort", "public.bearbeiter.passwort"})
    EXPECT_TRUE(gefunden.contains(QString::fromLatin1(bekannt))) << bekannt;

  for (const TSpalte& spalte : spalten) {
    SCOPED_TRACE(spalte.Voll().toStdString());
    const QString relation = spalte.Schema + QLatin1Char('.') + spalte.Relation;
    Verweigert(QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(spalte.Name, relation));
    Verweigert(QStringLiteral("SELECT count(*) FROM %2 WHERE %1 IS NOT NULL").arg(spalte.Name, relation));
    if (!spalte.Tabelle)
      continue;
    Verweigert(QStringLiteral("UPDATE %2 SET %1 = NULL WHERE false").arg(spalte.Name, relation));
    // every other column of the table reads by name
    QStringList andere = Spalten(relation);
    for (const TSpalte& kennwort : spalten)
      if (kennwort.Schema == spalte.Schema && kennwort.Relation == spalte.Relation)
        andere.removeAll(kennwort.Name);
    fDemo->Run(QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(andere.join(QStringLiteral(", ")), relation));
  }
}

// A whole row carries the password: it is refused as the column is, and no routine of the program
// hands a password out, neither by its result's columns nor the one that did before.
TEST_F(TKennwortSchutz, NoRowOrRoutineHandsOutAPassword)
{
  for (const char* sql : {"SELECT v FROM Verleih v", "SELECT to_jsonb(k) FROM Kontakt k", "SELECT * FROM Bearbeiter",
                          "SELECT * FROM RADOQuery", "SELECT row_to_json(v) FROM Verleih v"})
    Verweigert(QString::fromLatin1(sql));
  QSqlQuery definition = Session().Run(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, "
                                                      "FTPPassword) SELECT 'Zugang', min(RADOFolderID), 'ftp-geheim' "
                                                      "FROM RADOFolder RETURNING RADOQueryID"));
  ASSERT_TRUE(definition.next());
  // the routine that gave the definitions' passwords to the program is gone
  Verweigert(QStringLiteral("SELECT * FROM fnRADOQueryZugang(%1)").arg(definition.value(0).toInt()),
             {QStringLiteral("42501"), QStringLiteral("42883")});

  QSqlQuery routinen = Session().Run(
      QStringLiteral("SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                     "WHERE n.nspname IN ('public', 'dbo') AND EXISTS (SELECT 1 FROM unnest(p.proargnames) AS s (name) "
                     "WHERE ")
      + kKennwortName.arg(QStringLiteral("s.name")) + QStringLiteral(") ORDER BY 1"));
  while (routinen.next()) {
    const QString routine = routinen.value(0).toString();
    QSqlQuery recht =
        fDemo->Run(QStringLiteral("SELECT has_function_privilege(?::regprocedure, 'EXECUTE')"), {routine});
    ASSERT_TRUE(recht.next());
    EXPECT_FALSE(recht.value(0).toBool()) << routine.toStdString();
  }
}

// An ordinary user's copy of a row leaves out the password he may not read: the copy is made, the
// password stays with the original.
TEST_F(TKennwortSchutz, AnOrdinaryUsersCopyLeavesThePasswordBehind)
{
  Session().Run(QStringLiteral("UPDATE Verleih SET POPPassword = 'geheim' WHERE VerleihID = 2"));
  QSqlQuery kopie = fDemo->Run(QStringLiteral("SELECT dbo.fnCloneRow('verleih', 'VerleihID', 'VKurzname', 2)"));
  ASSERT_TRUE(kopie.next());
  QSqlQuery zeile = Session().Run(
      QStringLiteral("SELECT VKurzname, POPPassword IS NULL FROM Verleih WHERE VerleihID = ?"), {kopie.value(0)});
  ASSERT_TRUE(zeile.next());
  EXPECT_TRUE(zeile.value(0).toString().startsWith(QStringLiteral("Kopie von ")));
  EXPECT_TRUE(zeile.value(1).toBool());
}

// The view of the company records and their history keep every column but the password, also one
// added to the table later, and an ordinary user reads them whole.
TEST_F(TKennwortSchutz, TheCompanyViewAndHistoryHoldEveryColumnButThePassword)
{
  QStringList tabelle = Spalten(QStringLiteral("public.verleih"));
  ASSERT_TRUE(tabelle.removeOne(QStringLiteral("poppassword")));
  EXPECT_EQ(Spalten(QStringLiteral("public.qryverleih")), tabelle + QStringList({"verleih", "bank", "blz", "konto"}));
  EXPECT_EQ(Spalten(QStringLiteral("backup.verleih")),
            QStringList({"zeitstempel", "historieid"}) + tabelle + QStringList({"typ", "benutzer", "computer"}));

  Session().Run(QStringLiteral("UPDATE Verleih SET POPPassword = 'geheim', VTel = '030 9' WHERE VerleihID = 1"));
  for (const char* sql :
       {"SELECT * FROM qryVerleih WHERE VerleihID = 1", "SELECT * FROM qryEMailSettings WHERE VerleihID = 1",
        "SELECT * FROM backup.Verleih WHERE VerleihID = 1 ORDER BY HistorieID DESC"}) {
    SCOPED_TRACE(sql);
    QSqlQuery query = fDemo->Run(QString::fromLatin1(sql));
    ASSERT_TRUE(query.next());
    const QSqlRecord zeile = query.record();
    for (int i = 0; i < zeile.count(); ++i)
      EXPECT_NE(zeile.value(i).toString(), QStringLiteral("geheim")) << zeile.fieldName(i).toStdString();
  }
}

} // namespace
