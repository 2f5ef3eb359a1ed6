-- The passwords of a query-engine definition (RADOQuery.FTPPassword and APIPassword) are not for
-- ordinary users to read (see 0990_grants.sql): a plain SELECT of a definition, an export of the
-- table or the view qryRADOQuery does not show them. The program takes them, in their stored
-- (scrambled) form, from these routines, which run with the rights of the installation, with a
-- fixed search path so that no object of the caller's choosing stands in for one of theirs.

-- The stored passwords of definition aRADOQueryID; no row when there is no such definition.
CREATE FUNCTION fnRADOQueryZugang(aRADOQueryID integer)
RETURNS TABLE (FTPPassword citext, APIPassword citext)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, dbo, pg_temp AS $$
  SELECT q.FTPPassword, q.APIPassword FROM RADOQuery q WHERE q.RADOQueryID = aRADOQueryID
$$;

-- A copy of definition aRADOQueryID with its passwords, as dbo.fnCloneRow makes it ("Kopie von"
-- its name); the new key, NULL when there is no such definition. The script's guard still judges
-- the copy by the session's user: a copy brings no script that is not stored already.
CREATE FUNCTION fnRADOQueryKlonen(aRADOQueryID integer)
RETURNS integer
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, dbo, pg_temp AS $$
  SELECT dbo.fnCloneRow('radoquery'::regclass, 'RADOQueryID', 'RADOQueryName', aRADOQueryID)
$$;
