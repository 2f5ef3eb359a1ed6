-- Installation check for the login: the number of enabled triggers of this installation against
-- the number the installation creates. A missing or disabled trigger means the database no longer
-- keeps its own rules, and the login refuses such a database.

-- The number of triggers a complete installation has. Whoever adds or removes a trigger changes
-- this number; the database tests compare it with a fresh installation.
CREATE FUNCTION fnInstallTriggerAnzahl() RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT 76 $$;

CREATE FUNCTION fnInstallCheck()
RETURNS TABLE (TriggerAnzahl integer, TriggerErwartet integer, DBVersion citext, ZRVersion citext, OK smallint)
LANGUAGE sql STABLE AS $$
  WITH t AS (
    SELECT count(*)::integer AS n
    FROM pg_trigger tr
    JOIN pg_class c ON c.oid = tr.tgrelid
    JOIN pg_namespace ns ON ns.oid = c.relnamespace
    WHERE NOT tr.tgisinternal AND tr.tgenabled <> 'D'
      AND ns.nspname IN ('public', 'dbo', 'backup', 'archiv'))
  SELECT t.n, fnInstallTriggerAnzahl(), d.DBVersion, d.ZRVersion,
         CASE WHEN t.n = fnInstallTriggerAnzahl() THEN 1 ELSE 0 END::smallint
  FROM t LEFT JOIN DB d ON d.DBID = 1
$$;
