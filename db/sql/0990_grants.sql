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

-- Money rows: users write only the columns the program's own windows and runs write; what the
-- database derives is written by its routines and triggers alone, which carry the rights of the
-- installation (SECURITY DEFINER, with a fixed search path so that no object of the caller's
-- choosing stands in for one of theirs). A column added to one of these tables later is not
-- writable by users until it is named here.
--
-- The journal: lines are written only by its writer and the commit triggers that call it; users
-- set only the export and licence stamps and the accounts of the export.
REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON Fibu FROM zrrole;
GRANT UPDATE (Exportstempel, Lizenzstempel, Kostenstelle1, Kostenstelle2, Konto, Gegenkonto) ON Fibu TO zrrole;

-- The engagements' derived amounts are computed by the database alone. Postings lock the rows they
-- read (FOR UPDATE), which needs the right to update a column: the key is that column, and it cannot
-- move, for every engagement has its row (primary key) and no row is without its engagement.
REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON EinsatzBerechnet FROM zrrole;
GRANT UPDATE (EinsatzID) ON EinsatzBerechnet TO zrrole;

-- The VAT rates are the installation's: an ordinary user who changed one would change every
-- invoice and journal line that reads it.
REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON MwSt FROM zrrole;

-- Payments: keys, creation time and engagement are never changed by the program.
REVOKE INSERT, UPDATE, TRUNCATE ON Zahlung FROM zrrole;
GRANT INSERT (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, Notiz, ZahlungseingangID, VerrechnungID)
  ON Zahlung TO zrrole;
GRANT UPDATE (Belegdatum, BruttoBetrag, VerleihbankID, Notiz, ZahlungseingangID, VerrechnungID) ON Zahlung TO zrrole;

-- Receipts: the cancellation date is written by the cancellation and its taking back; the rest and
-- the change time by the receipt's trigger (a rest the program sends is replaced there).
REVOKE INSERT, UPDATE, TRUNCATE ON Zahlungseingang FROM zrrole;
GRANT INSERT (BetreiberID, VerleihbankID, Belegdatum, Betrag, Restbetrag, Verwendungszweck, Belegnummer,
              ZahlungseingangArtID) ON Zahlungseingang TO zrrole;
GRANT UPDATE (BetreiberID, VerleihbankID, Belegdatum, Betrag, Restbetrag, Verwendungszweck, Belegnummer,
              ZahlungseingangArtID) ON Zahlungseingang TO zrrole;

-- Bank-statement lines are imported as the bank sent them and then only assigned to a receipt;
-- they are never deleted by users.
REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON Umsatz FROM zrrole;
GRANT INSERT (Zeitstempel, ZahlungseingangID, VerleihbankID, crc32, string20, string25, string28, string60,
              string61, string62, string86, VBLZ, VKonto, Buchungsdatum, ValutaDatum, Betrag, Verwendungszweck,
              Kontoinhaber, Bankkennung, Kontonummer, ImportFormat) ON Umsatz TO zrrole;
GRANT UPDATE (ZahlungseingangID) ON Umsatz TO zrrole;

-- A stored direct-debit run is what the bank was sent: only its pre-notification (mail address,
-- date, text) is added later, and no run is deleted.
REVOKE UPDATE, DELETE, TRUNCATE ON Lastschrift FROM zrrole;
GRANT UPDATE (BetreiberEMail, PrenotificationDatum, Prenotification) ON Lastschrift TO zrrole;

-- Print jobs: an invoice document's number, date, distributor, engagement and the invoice a
-- cancellation cancels are stamped by the database from the engagement; users change the job's
-- kind, text, dispatch and print state.
REVOKE UPDATE, TRUNCATE ON TBDruck FROM zrrole;
GRANT UPDATE (VerrechnungID, TBEmpfaenger, Art, Art2, TBVersandart, Drucktext, Old, Temp, Datum, DokumentDatum,
              Dokument, DokumentXML, DokumentPDF, Kompression, FirmaID) ON TBDruck TO zrrole;

-- The engagement's invoice number is written by the numbering routines alone, which check it under
-- the lock of its range; a new engagement has none. A column's right cannot be taken out of the
-- table's right, so users get the rights on every other column of the engagement, by name.
REVOKE INSERT, UPDATE ON Einsatz FROM zrrole;
DO $$
DECLARE
  v_spalten text;
BEGIN
  SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO v_spalten
  FROM pg_attribute a
  WHERE a.attrelid = 'einsatz'::regclass AND a.attnum > 0 AND NOT a.attisdropped
    AND a.attname <> 'rechnungsnummer';
  EXECUTE format('GRANT INSERT (%1$s), UPDATE (%1$s) ON Einsatz TO zrrole', v_spalten);
END
$$;

-- The routines that write what users may not.
ALTER FUNCTION procEinsatz2BuH(integer) SECURITY DEFINER SET search_path = public, dbo, pg_temp;
ALTER FUNCTION fnFibuVorgemerkteBuchen() SECURITY DEFINER SET search_path = public, dbo, pg_temp;
ALTER FUNCTION fnEinsatzBerechnenMenge(integer[]) SECURITY DEFINER SET search_path = public, dbo, pg_temp;
ALTER FUNCTION dbo.fnStorniereZahlungseingang(integer, integer) SECURITY DEFINER SET search_path = public, dbo, pg_temp;
ALTER FUNCTION dbo.fnZahlungseingangStornoAufheben(integer) SECURITY DEFINER SET search_path = public, dbo, pg_temp;
ALTER FUNCTION trg_einsatz_invoice_stamp() SECURITY DEFINER SET search_path = public, dbo, pg_temp;
ALTER FUNCTION fnRechnungsnummerPruefen(integer, integer, date, boolean, boolean) SECURITY DEFINER
  SET search_path = public, dbo, pg_temp;
ALTER FUNCTION fnRechnungsnummerSetzen(integer, integer, date, boolean) SECURITY DEFINER
  SET search_path = public, dbo, pg_temp;
ALTER FUNCTION fnRechnungSpeichern(integer, integer, date, boolean, integer) SECURITY DEFINER
  SET search_path = public, dbo, pg_temp;

-- Passwords are no user's to read or write: the FTP and REST passwords of the query-engine
-- definitions, the mail password of the company records and the passwords of contacts and clerks.
-- Any routine the program could call to get one, a user could call with any database client; so
-- the workstations keep the passwords they send with, and the columns only hold what older
-- installations stored there. A column's right cannot be taken out of the table's right, so users
-- get the rights on every other column of these tables, by name (a SELECT * of them is refused; the
-- program names its columns). A copy of a definition is made by fnRADOQueryKlonen, with the rights
-- of the installation, and hands out nothing but the copy's key.
REVOKE SELECT, INSERT, UPDATE ON RADOQuery, Verleih, Kontakt, Bearbeiter FROM zrrole;
DO $$
DECLARE
  v_tabelle record;
  v_spalten text;
BEGIN
  FOR v_tabelle IN
    SELECT t.tabelle, t.kennwoerter
    FROM (VALUES ('radoquery', ARRAY['ftppassword', 'apipassword']), ('verleih', ARRAY['poppassword']),
                 ('kontakt', ARRAY['passwort']), ('bearbeiter', ARRAY['passwort'])) AS t (tabelle, kennwoerter)
  LOOP
    SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO v_spalten
    FROM pg_attribute a
    WHERE a.attrelid = v_tabelle.tabelle::regclass AND a.attnum > 0 AND NOT a.attisdropped
      AND a.attname <> ALL (v_tabelle.kennwoerter);
    EXECUTE format('GRANT SELECT (%1$s), INSERT (%1$s), UPDATE (%1$s) ON %2$I TO zrrole', v_spalten, v_tabelle.tabelle);
  END LOOP;
END
$$;
REVOKE ALL ON FUNCTION fnRADOQueryKlonen(integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION fnRADOQueryKlonen(integer) TO zrrole;
