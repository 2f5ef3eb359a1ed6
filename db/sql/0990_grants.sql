-- The rights of the program's users, who are members of zrrole (created at the start of the
-- installation). They read and write the company data in public and dbo, draw keys and change
-- numbers from their sequences and run their functions and procedures; they read the archived
-- documents and the history. The history is written only by the history triggers, which run with
-- the rights of the installation, so that no user can alter or remove a past row version.
-- Objects that the installing role creates later get the same rights.
--
-- The installation's own rows are the administrators' to write (below): the others only read them.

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

-- The installation's own rows: the row DB (versions the login checks, customer number, maintenance
-- flag, posting limits), the per-window scripts, the report templates delivered with the
-- installation and the query engine's contexts. A user who could write DB would lock everybody
-- out with the maintenance flag, administrators too, or switch the customer number and with it
-- the customer code of every workstation. Ordinary users read these tables; administrators (the
-- database's owner and its members) write them as their owners. Product administrators store
-- script versions from their script editor, which only ever adds rows.
REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON DB, Script, Files, RADOContext FROM zrrole;
GRANT INSERT ON Script TO zradmin;

-- The first open posting days are moved forward by the bookkeeping's closing of a period; the row's
-- trigger refuses anything else to those who are not product administrators. The journal's writer
-- reads the row FOR SHARE, which needs this right too.
GRANT UPDATE (MinBuchungsdatum, MinBuchungsdatumZahlung) ON DB TO zrrole;
