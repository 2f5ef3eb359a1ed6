// A session's temporary table never stands in for a real one in the database's own checks. The
// session's search path does not name pg_temp, so PostgreSQL looks there first: every function that
// guards or writes data runs with a fixed path that names it last. The check below lists every
// function of the installation that needs such a path and lacks it; the ordinary user's attacks
// show what a missing path let through.

#include "support/TestDatabase.h"

#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"

#include <gmock/gmock.h>

#include <QtSql/QSqlQuery>

#include <vector>

namespace {

using testing::HasSubstr;
using testing::UnorderedElementsAreArray;

QVariant EinWert(const TnoxGlobals& session, const QString& sql)
{
  QSqlQuery query = session.Run(sql);
  return query.next() ? query.value(0) : QVariant();
}

// Every function and procedure outside the system schemas, extensions' members aside, that must run
// with a fixed path ending in pg_temp and does not: trigger functions, procedures, everything not
// written in SQL, SECURITY DEFINER and VOLATILE functions, and SQL functions that read a catalog (a
// pg_ name that is not called as a function) or the information schema. IMMUTABLE and STABLE SQL
// readers of ordinary tables are inlined by the planner and run under their caller's path.
QStringList FunktionenOhneFestenSuchpfad(const TnoxGlobals& session)
{
  QSqlQuery query = session.Run(QStringLiteral(R"(
    SELECT p.oid::regprocedure::text
    FROM pg_catalog.pg_proc p
    JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
    JOIN pg_catalog.pg_language l ON l.oid = p.prolang
    WHERE n.nspname <> 'information_schema' AND n.nspname !~ '^pg_'
      AND p.prokind IN ('f', 'p')
      AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d
                      WHERE d.classid = 'pg_catalog.pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e')
      AND NOT (l.lanname = 'sql' AND p.prokind = 'f' AND p.provolatile IN ('i', 's') AND NOT p.prosecdef
               AND p.prorettype <> 'pg_catalog.trigger'::regtype
               AND p.prosrc !~* '\m(pg_[a-z0-9_]+|information_schema)\M(?!\s*\()')
      AND NOT EXISTS (SELECT 1
                      FROM unnest(p.proconfig) c
                      CROSS JOIN LATERAL string_to_array(regexp_replace(substr(c, 13), '[\s"]', '', 'g'), ',')
                        AS pfad (schemas)
                      WHERE c LIKE 'search\_path=%'
                        AND array_position(pfad.schemas, 'pg_temp') = cardinality(pfad.schemas))
    ORDER BY 1)"));
  QStringList namen;
  while (query.next())
    namen << query.value(0).toString();
  return namen;
}

class TSuchpfadPruefung : public TDatabaseTest
{};

TEST_F(TSuchpfadPruefung, EveryGuardingFunctionOfTheInstallationHasAFixedPathEndingInPgTemp)
{
  EXPECT_EQ(FunktionenOhneFestenSuchpfad(Session()), QStringList());
}

// The check itself: planted functions of each kind are named exactly when they lack the path,
// in any schema; the readers it leaves alone stay unnamed.
TEST_F(TSuchpfadPruefung, CheckNamesEachGuardingFunctionWithoutAFixedPath)
{
  const struct
  {
    const char* definition;
    const char* genannt; // empty: the check must not name it
  } cases[] = {
      {"CREATE FUNCTION trg_x() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NULL; END$$", "trg_x()"},
      {"CREATE FUNCTION archiv.trg_y() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NULL; END$$",
       "archiv.trg_y()"},
      {"CREATE FUNCTION fn_pl_stabil(integer) RETURNS integer LANGUAGE plpgsql STABLE AS $$BEGIN RETURN 1; END$$",
       "fn_pl_stabil(integer)"},
      {"CREATE PROCEDURE proc_x() LANGUAGE sql AS $$SELECT 1$$", "proc_x()"},
      {"CREATE FUNCTION fn_sql_schreibt() RETURNS void LANGUAGE sql AS $$UPDATE Fibu SET Konto = 0 WHERE false$$",
       "fn_sql_schreibt()"},
      {"CREATE FUNCTION fn_sql_definer() RETURNS integer LANGUAGE sql STABLE SECURITY DEFINER AS $$SELECT 1$$",
       "fn_sql_definer()"},
      {"CREATE FUNCTION fn_sql_katalog() RETURNS boolean LANGUAGE sql STABLE AS "
       "$$SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user)$$",
       "fn_sql_katalog()"},
      {"CREATE FUNCTION fn_sql_katalog_qualifiziert() RETURNS bigint LANGUAGE sql STABLE AS "
       "$$SELECT count(*) FROM pg_catalog.pg_database$$",
       "fn_sql_katalog_qualifiziert()"},
      {"CREATE FUNCTION trg_ohne_temp() RETURNS trigger LANGUAGE plpgsql SET search_path = public, dbo "
       "AS $$BEGIN RETURN NULL; END$$",
       "trg_ohne_temp()"},
      {"CREATE FUNCTION trg_temp_zuerst() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_temp, public, dbo "
       "AS $$BEGIN RETURN NULL; END$$",
       "trg_temp_zuerst()"},
      {"CREATE FUNCTION trg_anderes() RETURNS trigger LANGUAGE plpgsql SET client_min_messages = warning "
       "AS $$BEGIN RETURN NULL; END$$",
       "trg_anderes()"},
      {"CREATE FUNCTION trg_mit_pfad() RETURNS trigger LANGUAGE plpgsql SET search_path = public, dbo, pg_temp "
       "AS $$BEGIN RETURN NULL; END$$",
       ""},
      {"CREATE FUNCTION fn_sql_leser(integer) RETURNS bigint LANGUAGE sql STABLE AS "
       "$$SELECT count(*) FROM Zahlung WHERE EinsatzID = $1$$",
       ""},
      {"CREATE FUNCTION fn_sql_rolle() RETURNS boolean LANGUAGE sql STABLE AS "
       "$$SELECT pg_has_role(session_user, 'zrrole', 'MEMBER')$$",
       ""},
      {"CREATE FUNCTION fn_sql_rechnet(integer) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT $1 * 2$$", ""},
  };
  QStringList erwartet;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.definition);
    Session().Run(QString::fromLatin1(c.definition));
    if (*c.genannt)
      erwartet << QString::fromLatin1(c.genannt);
  }
  EXPECT_THAT(FunktionenOhneFestenSuchpfad(Session()), UnorderedElementsAreArray(erwartet));
}

// The ordinary user's attacks: a temporary table under the name of the table a guard reads. Each
// runs on a fresh session (no plan of an earlier statement may hide it) in one transaction that it
// commits; the guard must refuse it with its own message or, where no message is expected, let it
// pass only with the books intact. The state the guard keeps is the same before and after.
class TSuchpfadSchutz : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fEinsatz = EinWert(Session(), QStringLiteral("SELECT min(e.EinsatzID) FROM Einsatz e JOIN EinsatzBerechnet eb "
                                                 "ON eb.EinsatzID = e.EinsatzID WHERE e.EinsatzID > 0"))
                   .toInt();
    ASSERT_GT(fEinsatz, 0);
    // a receipt of 300,00 whose one payment assigns all of it
    fEingang = EinWert(Session(), QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, "
                                                 "Belegdatum, Betrag) VALUES (0, 1, current_date, 300) "
                                                 "RETURNING ZahlungseingangID"))
                   .toInt();
    ASSERT_GT(fEingang, 0);
    Session().Run(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, "
                                 "ZahlungseingangID) VALUES (?, current_date, 300, 1, ?)"),
                  {fEinsatz, fEingang});
  }

  QString MitSchluesseln(const char* sql) const
  {
    return QString::fromUtf8(sql)
        .replace(QStringLiteral("{einsatz}"), QString::number(fEinsatz))
        .replace(QStringLiteral("{eingang}"), QString::number(fEingang));
  }

  int fEinsatz = 0;
  int fEingang = 0;
};

TEST_F(TSuchpfadSchutz, TemporaryTableCannotStandInForTheTableAGuardReads)
{
  const char* administrator = "CREATE TEMP TABLE pg_roles AS SELECT session_user::name AS rolname, true AS rolsuper";
  const struct
  {
    const char* schatten;
    std::vector<const char*> angriff;
    const char* fehler; // empty: it passes, with the books intact
    const char* zustand;
  } cases[] = {
      {administrator,
       {"UPDATE DB SET MinBuchungsdatum = (date_trunc('month', MinBuchungsdatum) - interval '1 month')::date "
        "WHERE DBID = 1"},
       "Nur Administratoren dürfen einen abgeschlossenen Buchungszeitraum wieder öffnen",
       "SELECT MinBuchungsdatum::text FROM DB WHERE DBID = 1"},
      {administrator,
       {"UPDATE RADOQuery SET SQLBatch = 'DELETE FROM Fibu', UseSQLBatch = 1 "
        "WHERE RADOQueryID = (SELECT min(RADOQueryID) FROM RADOQuery)"},
       "Das Skript einer RADO-Abfrage ändern nur Administratoren",
       "SELECT UseSQLBatch || '/' || COALESCE(SQLBatch, '') FROM RADOQuery "
       "WHERE RADOQueryID = (SELECT min(RADOQueryID) FROM RADOQuery)"},
      {"CREATE TEMP TABLE zahlungseingang (ZahlungseingangID integer, Betrag numeric(18,2), "
       "Stornodatum timestamp, Restbetrag numeric(18,2))",
       {"INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, ZahlungseingangID) "
        "VALUES ({einsatz}, current_date, 700, 1, {eingang})"},
       "Die Zahlungen übersteigen den Betrag des Zahlungseingangs",
       "SELECT sum(BruttoBetrag)::text FROM Zahlung WHERE ZahlungseingangID = {eingang}"},
      {"CREATE TEMP TABLE zahlung (ZahlungID integer, ZahlungseingangID integer, BruttoBetrag numeric(18,2))",
       {"UPDATE Zahlungseingang SET Betrag = 100 WHERE ZahlungseingangID = {eingang}"},
       "Die Zahlungen übersteigen den Betrag des Zahlungseingangs",
       "SELECT Betrag || '/' || Restbetrag FROM Zahlungseingang WHERE ZahlungseingangID = {eingang}"},
      {"CREATE TEMP TABLE einsatz (EinsatzID integer)",
       {"INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
        "VALUES ({einsatz}, current_date, 12.34, 1)",
        "SELECT set_config('mirandol.fibu_offen', '', true)"},
       "",
       // payments of the engagement that no live journal line books with their amount
       "SELECT count(*)::text FROM Zahlung z WHERE z.EinsatzID = {einsatz} AND z.BruttoBetrag <> 0 AND NOT EXISTS ("
       "SELECT 1 FROM Fibu f WHERE f.GruppeID = 4 AND f.BelegID = z.ZahlungID AND f.StornoFibuID = 0 "
       "AND f.BruttoBetrag = z.BruttoBetrag AND NOT EXISTS (SELECT 1 FROM Fibu r WHERE r.StornoFibuID = f.FibuID))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.schatten);
    SCOPED_TRACE(c.angriff.front());
    const QString zustand = MitSchluesseln(c.zustand);
    const QString vorher = EinWert(Session(), zustand).toString();
    ASSERT_FALSE(vorher.isEmpty()) << "the guarded state must be there to be changed";

    const std::unique_ptr<TnoxGlobals> demo = NewDemoSession();
    demo->Run(QString::fromUtf8(c.schatten));
    QString fehler;
    try {
      TTransactionScope scope(*demo);
      for (const char* sql : c.angriff)
        demo->Run(MitSchluesseln(sql));
      scope.Commit();
    } catch (const ENoxDatabaseError& e) {
      fehler = e.Message();
    }
    if (*c.fehler)
      EXPECT_THAT(fehler.toStdString(), HasSubstr(c.fehler));
    else
      EXPECT_EQ(fehler, QString());
    EXPECT_EQ(EinWert(Session(), zustand).toString(), vorher);
  }
}

} // namespace
