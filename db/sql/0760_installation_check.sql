-- Installation check for the login: the number of enabled triggers of this installation against
-- the number the installation creates. A missing or disabled trigger means the database no longer
-- keeps its own rules, and the login refuses such a database.

-- The number of triggers a complete installation has. Whoever adds or removes a trigger changes
-- this number; the database tests compare it with a fresh installation.
CREATE FUNCTION fnInstallTriggerAnzahl() RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT 107 $$;

CREATE FUNCTION fnInstallCheck()
RETURNS TABLE (TriggerAnzahl integer, TriggerErwartet integer, DBVersion citext, ZRVersion citext, OK smallint)
LANGUAGE sql STABLE AS $$
  -- Asked at every login on a fresh session: the few own triggers look up their table by key,
  -- where a join would read all of pg_class and plan three catalogs.
  WITH t AS (
    SELECT count(*)::integer AS n
    FROM pg_catalog.pg_trigger tr
    WHERE NOT tr.tgisinternal AND tr.tgenabled <> 'D'
      AND (SELECT c.relnamespace FROM pg_catalog.pg_class c WHERE c.oid = tr.tgrelid)
          = ANY (ARRAY[to_regnamespace('public'), to_regnamespace('dbo'), to_regnamespace('backup'),
                       to_regnamespace('archiv')]::oid[]))
  SELECT t.n, fnInstallTriggerAnzahl(), d.DBVersion, d.ZRVersion,
         CASE WHEN t.n = fnInstallTriggerAnzahl() THEN 1 ELSE 0 END::smallint
  FROM t LEFT JOIN DB d ON d.DBID = 1
$$;

-- Locale check for the login: sorting and case rules of the program's texts need a German ICU
-- locale on the database (CREATE DATABASE ... LOCALE_PROVIDER icu ICU_LOCALE 'de-DE') and the
-- collation noxCOLLATION. fnDatenbankLocale reads the locale the database was created with; the
-- check reads it through that function, so that a test can stand in another one.
CREATE FUNCTION fnDatenbankLocale() RETURNS citext
LANGUAGE sql STABLE AS $$
  SELECT COALESCE(NULLIF(d.daticulocale, ''), d.datcollate)::citext
  FROM pg_catalog.pg_database d WHERE d.datname = current_database()
$$;

CREATE FUNCTION fnLocaleCheck()
RETURNS TABLE (Locale citext, CollationVorhanden smallint, OK smallint)
LANGUAGE sql STABLE AS $$
  WITH l AS (
    SELECT fnDatenbankLocale() AS loc,
           EXISTS (SELECT 1 FROM pg_catalog.pg_collation WHERE collname = 'noxcollation') AS coll)
  SELECT l.loc, l.coll::int::smallint,
         (l.coll AND lower(l.loc::text) ~ '^de([-_]|$)')::int::smallint
  FROM l
$$;
