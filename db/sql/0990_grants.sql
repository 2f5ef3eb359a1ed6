-- The rights of the program's users, who are members of zrrole (created at the start of the
-- installation). They read and write the company data in public and dbo, draw keys and change
-- numbers from their sequences and run their functions and procedures; they read the archived
-- documents and the history. The history is written only by the history triggers, which run with
-- the rights of the installation, so that no user can alter or remove a past row version.
-- Objects that the installing role creates later get the same rights.

GRANT USAGE ON SCHEMA public, dbo TO zrrole;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public, dbo TO zrrole;
GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public, dbo TO zrrole;
GRANT EXECUTE ON ALL ROUTINES IN SCHEMA public, dbo TO zrrole;

GRANT USAGE ON SCHEMA archiv, backup TO zrrole;
GRANT SELECT ON ALL TABLES IN SCHEMA archiv, backup TO zrrole;

ALTER DEFAULT PRIVILEGES IN SCHEMA public, dbo GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO zrrole;
ALTER DEFAULT PRIVILEGES IN SCHEMA public, dbo GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO zrrole;
ALTER DEFAULT PRIVILEGES IN SCHEMA public, dbo GRANT EXECUTE ON ROUTINES TO zrrole;
ALTER DEFAULT PRIVILEGES IN SCHEMA archiv, backup GRANT SELECT ON TABLES TO zrrole;
