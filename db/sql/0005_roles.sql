-- The group roles of the program. Roles belong to the whole server, so a second database on the
-- same server finds them already there. zrrole: every user of the program (the grants are at the
-- end of the installation); zradmin: product administrators; zrdispochef: heads of scheduling;
-- zrdb2xmlexporter: the XML export of the database.
DO $$
DECLARE
  r text;
BEGIN
  FOREACH r IN ARRAY ARRAY['zrrole', 'zradmin', 'zrdispochef', 'zrdb2xmlexporter'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
      EXECUTE format('CREATE ROLE %I NOLOGIN', r);
    END IF;
  END LOOP;
END
$$;

-- The one rule of who administers this database: superusers and members of the database's owner,
-- as the login tells the program (`UserIsAdmin`). Every check in the database that is for
-- administrators (reopening a closed period, a definition's script) asks this function, and the
-- windows ask it or the login's answer, so a window never offers what the database refuses.
-- Product administrators (zradmin) are not administrators of the database.
-- In PL/pgSQL, which keeps the plan of its catalog read for the session: the checks that ask it run
-- in every numbering and booking transaction, and a SQL function that is not inlined (a catalog
-- read never is) is parsed and planned anew in each.
CREATE FUNCTION fnIstAdministrator() RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN COALESCE((SELECT r.rolsuper OR pg_catalog.pg_has_role(session_user, d.datdba, 'MEMBER')
                   FROM pg_catalog.pg_roles r, pg_catalog.pg_database d
                   WHERE r.rolname = session_user AND d.datname = pg_catalog.current_database()), false);
END $$;

-- Whether the statement runs with the rights of the database's owner: an administrator's own
-- statements, or one of the installation's routines that run with the owner's rights (SECURITY
-- DEFINER) whoever calls them. fnIstAdministrator asks who logged in; this asks whose rights the
-- statement has, so that a guard lets the installation's own routine do for a user what that user
-- may not do by hand. A role taken with SET ROLE has only the rights it has itself.
CREATE FUNCTION fnMitRechtenDerInstallation() RETURNS boolean
LANGUAGE sql STABLE SET search_path = public, dbo, pg_temp AS $$
  SELECT COALESCE((SELECT pg_catalog.pg_has_role(current_user, d.datdba, 'MEMBER')
                   FROM pg_catalog.pg_database d
                   WHERE d.datname = pg_catalog.current_database()), false)
$$;
