-- Small functions the login, the info windows and the open-item lists call.

-- The name of the database the session works in.
CREATE FUNCTION dbo.getdbname() RETURNS citext
LANGUAGE sql STABLE AS $$ SELECT current_database()::citext $$;

-- The roles the session user belongs to, directly or through other roles, in upper case: the
-- program compares them with its role names. Membership is read from the grants, so a superuser
-- has only the roles it was given.
CREATE FUNCTION dbo.fnUserRoles() RETURNS TABLE (groupname citext)
LANGUAGE sql STABLE AS $$
  WITH RECURSIVE mitglied (roleid) AS (
    SELECT m.roleid FROM pg_auth_members m JOIN pg_roles u ON u.oid = m.member WHERE u.rolname = session_user
    UNION
    SELECT m.roleid FROM pg_auth_members m JOIN mitglied g ON g.roleid = m.member
  )
  SELECT DISTINCT upper(r.rolname)::citext FROM mitglied g JOIN pg_roles r ON r.oid = g.roleid ORDER BY 1
$$;

-- What the info windows show about the server.
CREATE FUNCTION dbo.fnServerInfo()
RETURNS TABLE (ServerName citext, InstanzName citext, Edition citext, ProductVersion citext, ProductLevel citext,
               Collation citext)
LANGUAGE sql STABLE AS $$
  SELECT COALESCE(inet_server_addr()::text, 'localhost')::citext,
         COALESCE(current_setting('cluster_name', true), '')::citext,
         'PostgreSQL'::citext,
         current_setting('server_version')::citext,
         split_part(current_setting('server_version'), ' ', 1)::citext,
         COALESCE((SELECT datcollate FROM pg_database WHERE datname = current_database()), '')::citext
$$;

-- Label of an engagement status as the lists show it.
CREATE FUNCTION dbo.fnTBStatusText(aStatus integer) RETURNS citext
LANGUAGE sql IMMUTABLE AS $$
  SELECT (CASE aStatus
            WHEN 0 THEN 'STO' WHEN 1 THEN 'TB' WHEN 2 THEN 'FIX' WHEN 3 THEN 'ABR-F' WHEN 4 THEN 'ABG'
            WHEN 5 THEN 'OP' WHEN 6 THEN 'BEZ' WHEN 7 THEN 'ÜBZ' WHEN 8 THEN 'LIZ' ELSE 'FEHLER!'
          END)::citext
$$;
