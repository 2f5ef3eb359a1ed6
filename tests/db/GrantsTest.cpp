// The rights of the program's users: a plain member of zrrole reads and writes what the program
// does, its changes reach the history, and it can neither write the history nor the archive.

#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"
#include "support/TestRoles.h"

#include "framework/util/noxTypes.h"

#include <QtSql/QSqlQuery>

namespace {

// Returns the first column of the first row, or an invalid QVariant when the statement yields no
// row, which toInt() turns into 0 and toString() into an empty text. It also fetches the value of
// an INSERT with RETURNING.
QVariant Value(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {})
{
  QSqlQuery query = session.Run(sql, params);
  return query.next() ? query.value(0) : QVariant();
}

class TGrants : public TDatabaseTest
{
protected:
  // A session as a new member of zrrole and nothing else, as the new-user dialog makes them.
  std::unique_ptr<TnoxGlobals> MemberSession()
  {
    // The role name is kept in fMember because the history test compares it with the user the
    // history rows record. Of the connection parameters only the user is replaced.
    fMember = fRoles.Create(QStringLiteral("mirandol_grants"), QStringLiteral("zrrole"));
    TnoxConnectionParams params = fDatabase->Params();
    params.User = fMember;
    auto session = std::make_unique<TnoxGlobals>();
    session->Connect(params);
    return session;
  }

  // Objects of the schemas that lack one of the privileges, by name; "" when none does.
  QString Missing(const QString& objects, const QStringList& privileges, const QString& check)
  {
    // Each privilege fills the %1 of the check, so SELECT and DELETE become two
    // has_table_privilege calls, joined by AND below.
    QStringList conditions;
    for (const QString& privilege : privileges)
      conditions.append(check.arg(privilege));
    // The conjunction is negated as a whole, so an object failing a single condition is listed.
    // With a check that itself begins with NOT the sense turns round, and the list names the
    // objects that hold at least one of the privileges. The objects query must supply name and the
    // oid the checks refer to as o.oid. string_agg over no rows is NULL, hence the COALESCE to an
    // empty text.
    return Value(Session(), QStringLiteral("SELECT COALESCE(string_agg(name, ', ' ORDER BY name), '') FROM (") + objects
                                + QStringLiteral(") o WHERE NOT (") + conditions.join(QStringLiteral(" AND "))
                                + QLatin1Char(')'))
        .toString();
  }

  TTestRoles fRoles; // ends after the test's database
  QString fMember;
};

// Ordinary and partitioned tables, views and sequences, without those belonging to an extension
// (dependency type 'e'). The text ends inside its WHERE clause, so callers narrow it by appending
// conditions on c and n. Names compared with relname must be lower case, as PostgreSQL folds
// unquoted identifiers.
const QString kRelations =
    QStringLiteral("SELECT n.nspname || '.' || c.relname AS name, c.oid, n.nspname, c.relkind FROM pg_class c "
                   "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v', 'p', 'S') "
                   "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = c.oid AND d.deptype = 'e')");

// The installation's own tables: every user reads them, administrators alone write them.
const QString kInstallationseigene = QStringLiteral("('db', 'script', 'files', 'radocontext')");
// Money tables whose rights are taken per column (their own test shows which).
const QString kGeldtabellen = QStringLiteral(
    "('fibu', 'einsatzberechnet', 'mwst', 'zahlung', 'zahlungseingang', 'umsatz', 'lastschrift', 'tbdruck', "
    "'einsatz')");
// Tables with passwords, whose other columns users read and write by name (their own test shows
// which).
const QString kSpaltenweiseGelesen = QStringLiteral("('radoquery', 'verleih', 'kontakt', 'bearbeiter')");

// The tables and views of public and dbo fall into three named lists and a remainder, each checked
// for its own set of rights; sequences, routines and the history schemas follow. An object
// breaking a rule appears by name in the failure message.
TEST_F(TGrants, EveryObjectOfTheProgramIsGrantedAndTheHistoryOnlyForReading)
{
  const QString tables = kRelations + QStringLiteral(" AND n.nspname IN ('public', 'dbo') AND c.relkind <> 'S'");
  const QString eigene = QStringLiteral(" AND c.relname IN ") + kInstallationseigene;
  // The remainder is defined by exclusion: a new table that stands in none of the lists must carry
  // all four rights for zrrole, or this check names it.
  EXPECT_EQ(Missing(tables + QStringLiteral(" AND c.relname NOT IN ") + kInstallationseigene
                        + QStringLiteral(" AND c.relname NOT IN ") + kGeldtabellen
                        + QStringLiteral(" AND c.relname NOT IN ") + kSpaltenweiseGelesen,
                    {"SELECT", "INSERT", "UPDATE", "DELETE"},
                    QStringLiteral("has_table_privilege('zrrole', o.oid, '%1')")),
            QString());
  // DELETE exists only for a whole table, never for a column, so it is checked apart from the
  // other three rights.
  EXPECT_EQ(Missing(tables + QStringLiteral(" AND c.relname IN ") + kSpaltenweiseGelesen, {"DELETE"},
                    QStringLiteral("has_table_privilege('zrrole', o.oid, '%1')")),
            QString());
  // has_any_column_privilege is satisfied by one permitted column. This shows that some access
  // exists, not which columns it covers.
  EXPECT_EQ(Missing(tables + QStringLiteral(" AND c.relname IN ") + kSpaltenweiseGelesen,
                    {"SELECT", "INSERT", "UPDATE"}, QStringLiteral("has_any_column_privilege('zrrole', o.oid, '%1')")),
            QString());
  EXPECT_EQ(Missing(tables + eigene, {"SELECT"}, QStringLiteral("has_table_privilege('zrrole', o.oid, '%1')")),
            QString());
  const QString geld = tables + QStringLiteral(" AND c.relname IN ") + kGeldtabellen;
  EXPECT_EQ(Missing(geld, {"SELECT"}, QStringLiteral("has_table_privilege('zrrole', o.oid, '%1')")), QString());
  // A name in the list that matches no table would pass the check above unnoticed, since Missing
  // only sees objects that exist. The count must therefore equal the number of names in
  // kGeldtabellen and change together with it.
  EXPECT_EQ(Value(Session(), QStringLiteral("SELECT count(*) FROM (") + geld + QStringLiteral(") o")).toInt(), 9);
  // The negated check lists every table on which zrrole holds even one of the writing rights, so
  // the expected empty text means none is held anywhere.
  EXPECT_EQ(Missing(tables + eigene, {"INSERT", "UPDATE", "DELETE", "TRUNCATE"},
                    QStringLiteral("NOT has_table_privilege('zrrole', o.oid, '%1')")),
            QString());
  EXPECT_EQ(
      Value(Session(), QStringLiteral("SELECT count(*) FROM (") + tables + eigene + QStringLiteral(") o")).toInt(), 4);
  const QString sequences = kRelations + QStringLiteral(" AND n.nspname IN ('public', 'dbo') AND c.relkind = 'S'");
  // Sequences need their own privilege function: USAGE allows nextval, while UPDATE is what setval
  // requires.
  EXPECT_EQ(Missing(sequences, {"USAGE", "SELECT", "UPDATE"},
                    QStringLiteral("has_sequence_privilege('zrrole', o.oid, '%1')")),
            QString());
  const QString routines = QStringLiteral(
      "SELECT n.nspname || '.' || p.proname AS name, p.oid FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
      "WHERE n.nspname IN ('public', 'dbo') "
      "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid AND d.deptype = 'e')");
  // The check goes by oid, so overloads of a routine are tested one by one although they share the
  // same name in the list.
  EXPECT_EQ(Missing(routines, {"EXECUTE"}, QStringLiteral("has_function_privilege('zrrole', o.oid, '%1')")), QString());

  // the history's sequence is drawn by the history triggers alone
  const QString kept = kRelations + QStringLiteral(" AND n.nspname IN ('archiv', 'backup') AND c.relkind <> 'S'");
  EXPECT_EQ(Missing(kept, {"SELECT"}, QStringLiteral("has_table_privilege('zrrole', o.oid, '%1')")), QString());
  EXPECT_EQ(Missing(kept, {"INSERT", "UPDATE", "DELETE", "TRUNCATE"},
                    QStringLiteral("NOT has_table_privilege('zrrole', o.oid, '%1')")),
            QString());
  // Guards the two checks before it, which would also pass if the schemas held no tables at all.
  EXPECT_GT(Value(Session(), QStringLiteral("SELECT count(*) FROM (") + kept + QStringLiteral(") o")).toInt(), 5);
}

TEST_F(TGrants, MemberSavesADistrictWithItsHistoryAndDeletionLog)
{
  const auto member = MemberSession();
  // A superuser passes every privilege check, so with such a login the rest of the test would
  // prove nothing.
  ASSERT_FALSE(Value(*member, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = session_user")).toBool());

  const int id = Value(*member, QStringLiteral("INSERT INTO Bezirk (Bezirk, VerleihlandID) VALUES ('Nordbezirk', 1) "
                                               "RETURNING BezirkID"))
                     .toInt();
  ASSERT_GT(id, 0);
  member->Run(QStringLiteral("UPDATE Bezirk SET Kurzname = 'NB' WHERE BezirkID = ?"), {id});
  member->Run(QStringLiteral("DELETE FROM Bezirk WHERE BezirkID = ?"), {id});

  EXPECT_EQ(Value(*member,
                  QStringLiteral(
                      "SELECT string_agg(Typ || ':' || Benutzer, ',' ORDER BY Zeitstempel, position(Typ IN 'IUD')) "
                      "FROM backup.Bezirk WHERE BezirkID = ?"),
                  {id})
                .toString(),
            QStringLiteral("I:%1,U:%1,D:%1").arg(fMember));
  EXPECT_EQ(Value(*member, QStringLiteral("SELECT count(*) FROM Loeschlog WHERE Tabelle = 'Bezirk' AND ID = ?"), {id})
                .toInt(),
            1);
}

TEST_F(TGrants, MemberRunsTheProgramsRoutinesAndReadsTheArchive)
{
  const auto member = MemberSession();
  const char* statements[] = {
      "SELECT count(*) FROM procRefreshLoeschzeit()",
      "SELECT count(*) FROM dbo.fnUserRoles() WHERE groupname = 'ZRROLE'",
      "SELECT count(*) FROM fnInstallCheck()",
      "SELECT dbo.getdbname()",
      "SELECT count(*) FROM archiv.TBDruck",
      "SELECT count(*) FROM backup.Einsatz",
      "SELECT count(*) FROM qryChangeTrackingStand",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    EXPECT_NO_THROW(member->Run(QString::fromLatin1(sql)));
  }
  // The loop above only shows that the call is permitted, as count(*) returns a row even when
  // nothing matches. Here the member's own role must be found exactly once.
  EXPECT_EQ(Value(*member, QStringLiteral("SELECT count(*) FROM dbo.fnUserRoles() WHERE groupname = 'ZRROLE'")).toInt(),
            1);
}

TEST_F(TGrants, MemberCannotWriteTheHistoryOrTheArchive)
{
  // Gives the history of Bezirk a row before the member tries to change it, so that the count at
  // the end has something to find.
  Session().Run(QStringLiteral("INSERT INTO Bezirk (Bezirk, VerleihlandID) VALUES ('Südbezirk', 1)"));
  const auto member = MemberSession();
  const char* statements[] = {
      "INSERT INTO backup.Bezirk (Zeitstempel, BezirkID, Bezirk, Typ) VALUES (localtimestamp, 1, 'x', 'I')",
      "UPDATE backup.Bezirk SET Benutzer = 'jemand'",
      "DELETE FROM backup.Bezirk",
      "INSERT INTO archiv.TBDruck (TBDruckID) VALUES (1)",
      "DELETE FROM archiv.TBDruck",
      "SELECT setval('backup.historie_seq', 1)",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { member->Run(QString::fromLatin1(sql)); });
    ASSERT_TRUE(e);
    // 42501 is PostgreSQL's code for insufficient privilege. Checking it tells a refusal for
    // missing rights from a failure over a constraint or a misspelt column.
    EXPECT_EQ(e->SqlState(), QStringLiteral("42501"));
  }
  EXPECT_GT(Value(Session(), QStringLiteral("SELECT count(*) FROM backup.Bezirk")).toInt(), 0);
}

TEST_F(TGrants, ObjectsTheInstallationAddsLaterAreGrantedToo)
{
  // The test grants nothing itself, so the rights on these objects must come from what the
  // installation set up beforehand. The insert below leaves Nummer to its default and so also
  // draws from changeuid_seq with the member's rights.
  Session().Run(QStringLiteral("CREATE TABLE Spaeter (SpaeterID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "Name citext, Nummer bigint DEFAULT nextval('changeuid_seq'))"));
  Session().Run(QStringLiteral("CREATE SEQUENCE dbo.spaeter_seq"));
  // An SQL function runs with its caller's rights unless declared otherwise, so the member needs
  // the new sequence as well as EXECUTE on the function. The first value of a new sequence is 1,
  // which the test expects below.
  Session().Run(QStringLiteral("CREATE FUNCTION dbo.fnSpaeter() RETURNS bigint LANGUAGE sql "
                               "AS $$ SELECT nextval('dbo.spaeter_seq') $$"));
  Session().Run(QStringLiteral("CREATE TABLE backup.Spaeter (SpaeterID integer)"));
  const auto member = MemberSession();
  member->Run(QStringLiteral("INSERT INTO Spaeter (Name) VALUES ('neu')"));
  member->Run(QStringLiteral("UPDATE Spaeter SET Name = 'neuer'"));
  EXPECT_EQ(Value(*member, QStringLiteral("SELECT dbo.fnSpaeter()")).toInt(), 1);
  EXPECT_EQ(Value(*member, QStringLiteral("SELECT count(*) FROM backup.Spaeter")).toInt(), 0);
  const auto e =
      ExpectThrows<ENoxDatabaseError>([&] { member->Run(QStringLiteral("INSERT INTO backup.Spaeter VALUES (1)")); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->SqlState(), QStringLiteral("42501"));
  member->Run(QStringLiteral("DELETE FROM Spaeter"));
}

} // namespace

namespace {

TEST_F(TGrants, DemoLoginIsAnOrdinaryUserWithAPassword)
{
  TnoxConnectionParams params = fDatabase->Params();
  params.User = QStringLiteral("demo");
  // The wrong password comes first: a server that let the login in without asking for one would
  // accept this attempt too, and the later success would say nothing about the password.
  params.Password = QStringLiteral("falsch1");
  TnoxGlobals refused;
  EXPECT_THROW(refused.Connect(params), ENoxDatabaseError);

  params.Password = QStringLiteral("demo2026");
  TnoxGlobals demo;
  demo.Connect(params);
  // The whole list is compared, so an additional role granted to the login fails the test just as
  // a missing one does.
  EXPECT_EQ(Value(demo, QStringLiteral("SELECT string_agg(groupname, ' ' ORDER BY groupname) FROM dbo.fnUserRoles()"))
                .toString(),
            QStringLiteral("MIRANDOL_PASSWORT ZRROLE"));
  // The conditions are joined by OR, so false means that none applies. Membership in the role
  // owning the database counts too, even through other roles, because an owner's rights do not
  // depend on grants.
  EXPECT_FALSE(Value(demo, QStringLiteral("SELECT rolsuper OR rolcreaterole OR rolcreatedb OR "
                                          "pg_has_role(session_user, (SELECT datdba FROM pg_database "
                                          "WHERE datname = current_database()), 'MEMBER') "
                                          "FROM pg_roles WHERE rolname = session_user"))
                   .toBool());
}

// Ordinary users read the installation's own rows but cannot write them: the maintenance flag
// would lock everybody out, the customer number switch every workstation's customer code. The
// database's administrators write them, product administrators add script versions.
TEST_F(TGrants, OnlyAdministratorsWriteTheInstallationsOwnRows)
{
  // The owner's name is read from the catalogue because membership in that role is what makes the
  // administrator login below an administrator.
  const QString owner =
      Value(Session(),
            QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()"))
          .toString();
  const auto login = [this](const QString& user, const QString& password) {
    TnoxConnectionParams params = fDatabase->Params();
    params.User = user;
    params.Password = password;
    auto session = std::make_unique<TnoxGlobals>();
    session->Connect(params);
    return session;
  };
  const auto demo = login(QStringLiteral("demo"), QStringLiteral("demo2026"));
  const auto zrAdmin =
      login(fRoles.Create(QStringLiteral("mirandol_zradmin"), QStringLiteral("zrrole,zradmin")), QString());
  const auto admin =
      login(fRoles.Create(QStringLiteral("mirandol_admin"), QStringLiteral("zrrole,") + owner), QString());

  // Flag and customer number in one text, for example 0/17, so a single comparison shows whether
  // either was changed.
  const QString stand = QStringLiteral("SELECT Wartung || '/' || Kundennummer FROM DB");
  const QString vorher = Value(Session(), stand).toString();
  // what the login reads, as the ordinary user
  EXPECT_EQ(Value(*demo, stand).toString(), vorher);
  // Naming all three tables in one statement requires SELECT on each of them; the resulting count
  // does not matter.
  EXPECT_NO_THROW(demo->Run(QStringLiteral("SELECT count(*) FROM Script, Files, RADOContext")));

  const struct
  {
    const char* Sql;
    bool ZRAdmin; // a product administrator may
  } writes[] = {
      {"UPDATE DB SET Wartung = 1", false},
      {"UPDATE DB SET Kundennummer = Kundennummer + 1", false},
      {"DELETE FROM DB", false},
      {"INSERT INTO Script (Form, Script) VALUES ('TEINSATZFORM', 'begin end.')", true},
      {"UPDATE Script SET Script = ''", false},
      {"DELETE FROM Files", false},
      {"UPDATE RADOContext SET RADOContextName = RADOContextName || 'x'", false},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.Sql);
    const QString sql = QString::fromLatin1(w.Sql);
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { demo->Run(sql); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->SqlState(), QStringLiteral("42501"));
    // The ordinary user is refused in every case; only the outcome for the product administrator
    // differs. The permitted script row stays in the table, while changing existing scripts
    // remains refused to him.
    if (w.ZRAdmin) {
      EXPECT_NO_THROW(zrAdmin->Run(sql));
    } else {
      const auto z = ExpectThrows<ENoxDatabaseError>([&] { zrAdmin->Run(sql); });
      ASSERT_TRUE(z);
      EXPECT_EQ(z->SqlState(), QStringLiteral("42501"));
    }
  }
  EXPECT_EQ(Value(Session(), stand).toString(), vorher);

  // the administrator sets the maintenance flag and takes it back
  admin->Run(QStringLiteral("UPDATE DB SET Wartung = 1"));
  // Read through the other session, so the administrator's change must have been committed and not
  // merely accepted.
  EXPECT_EQ(Value(Session(), QStringLiteral("SELECT Wartung FROM DB")).toInt(), 1);
  admin->Run(QStringLiteral("UPDATE DB SET Wartung = 0"));
  // The flag was set back to 0, not to a remembered value, so this holds only if the test database
  // starts with the flag at 0.
  EXPECT_EQ(Value(Session(), stand).toString(), vorher);
}

} // namespace
