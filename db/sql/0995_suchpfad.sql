-- The search path of the database's own functions.
--
-- The session's search path is "public, dbo". A path that does not name pg_temp searches the
-- session's temporary schema FIRST for tables, views and types, so any login could stand a temporary
-- table of its own (pg_roles, Zahlungseingang, Einsatz, ...) in for the real one and blind a check
-- that runs with its rights: a trigger that guards the books, the administrator test, the journal
-- check at commit. Every function that guards or writes data therefore runs with its own fixed path
-- that names pg_temp last, so that a temporary table is found only under a name no real object has
-- (the session tables tmp_X of the reports still are). pg_catalog is searched before the path all
-- the same; catalog names are qualified where they are read.
--
-- Which functions get the path: every trigger function, procedure, SECURITY DEFINER or VOLATILE
-- function, every function in a language other than SQL (PL/pgSQL) and every function that reads a
-- catalog or the information schema. Left without are the IMMUTABLE and STABLE SQL functions that
-- read no catalog: small readers that the planner inlines into views and queries, which a SET
-- clause would stop, and which when called from a trigger or a routine above run under that one's
-- path. Members of extensions (citext) are the extension's.
--
-- The path is set here once for every such function that has none, at the end of the installation
-- (db/install runs this file again after the demo data), so that a new function gets it without
-- anyone writing it. A function that names another path keeps it; the database tests fail on every
-- function of the rule above whose path does not end with pg_temp.
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN
    SELECT p.oid::regprocedure AS routine
    FROM pg_catalog.pg_proc p
    JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
    JOIN pg_catalog.pg_language l ON l.oid = p.prolang
    WHERE n.nspname <> 'information_schema' AND n.nspname !~ '^pg_'
      AND p.prokind IN ('f', 'p')
      AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d
                      WHERE d.classid = 'pg_catalog.pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e')
      AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c LIKE 'search\_path=%')
      AND NOT (l.lanname = 'sql' AND p.prokind = 'f' AND p.provolatile IN ('i', 's') AND NOT p.prosecdef
               AND p.prorettype <> 'pg_catalog.trigger'::regtype
               AND p.prosrc !~* '\m(pg_[a-z0-9_]+|information_schema)\M(?!\s*\()')
    ORDER BY p.oid
  LOOP
    EXECUTE format('ALTER ROUTINE %s SET search_path = public, dbo, pg_temp', f.routine);
  END LOOP;
END
$$;
