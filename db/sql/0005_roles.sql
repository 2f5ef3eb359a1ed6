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
