-- The passwords of a query-engine definition (RADOQuery.FTPPassword and APIPassword) are no
-- user's to read or write (see 0990_grants.sql): the workstation that runs a definition keeps its
-- passwords itself, and a routine that handed them out to the program would hand them out to any
-- user with a database client. The columns stay for what older installations stored there; an
-- administrator's program takes such a password once into its workstation's keeping.

-- A copy of definition aRADOQueryID, as dbo.fnCloneRow makes it ("Kopie von" its name), with the
-- rights of the installation, so that the copy keeps the columns users do not read; the new key,
-- NULL when there is no such definition. It hands out nothing but that key. The script's guard
-- still judges the copy by the session's user: a copy brings no script that is not stored already.
CREATE FUNCTION fnRADOQueryKlonen(aRADOQueryID integer)
RETURNS integer
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, dbo, pg_temp AS $$
  SELECT dbo.fnCloneRow('radoquery'::regclass, 'RADOQueryID', 'RADOQueryName', aRADOQueryID)
$$;
