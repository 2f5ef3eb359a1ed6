-- The login "demo" with the password "demo2026": a user of the program as a new user would be,
-- neither superuser nor owner of the database nor product administrator, so that the login dialog
-- can be tried with it. Roles belong to the whole server: the login is created only when missing.
-- Members of mirandol_passwort must give their password on the private servers of scripts/pgserver.
-- The login "jxxerqmqfvhvxylpw" (password "demo2026") is such a user restricted to the partner
-- distributor 8: on the demo installation (customer number 0) the program lets that login see and
-- book only that distributor's films.
DO $$
DECLARE
  vLogin text;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'mirandol_passwort') THEN
    CREATE ROLE mirandol_passwort NOLOGIN;
  END IF;
  FOREACH vLogin IN ARRAY ARRAY['demo', 'jxxerqmqfvhvxylpw'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = vLogin) THEN
      EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', vLogin, 'demo2026');
    END IF;
    IF NOT pg_has_role(vLogin, 'zrrole', 'MEMBER') THEN
      EXECUTE format('GRANT zrrole TO %I', vLogin);
    END IF;
    IF NOT pg_has_role(vLogin, 'mirandol_passwort', 'MEMBER') THEN
      EXECUTE format('GRANT mirandol_passwort TO %I', vLogin);
    END IF;
  END LOOP;
END
$$;
