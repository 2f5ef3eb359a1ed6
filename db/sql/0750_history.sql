-- Change history of engagements, bookings, payments, districts, towns and company records.
--
-- backup.<Table> holds one row per written row version: Zeitstempel first (the history display
-- skips the first field), then every column of the table, then the kind of change (I insert,
-- U update, D delete), the database user and the workstation. Inserts are kept too: the oldest
-- row tells when a record was created.

CREATE FUNCTION trg_history() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, dbo, pg_temp AS $$
DECLARE
  v_row jsonb;
BEGIN
  IF TG_OP = 'DELETE' THEN
    v_row := to_jsonb(OLD);
  ELSIF TG_OP = 'UPDATE' AND (to_jsonb(NEW) - (TG_TABLE_NAME || 'changeuid'))
                            = (to_jsonb(OLD) - (TG_TABLE_NAME || 'changeuid')) THEN
    RETURN NULL;   -- nothing changed but the change number, nothing to record
  ELSE
    v_row := to_jsonb(NEW);
  END IF;
  v_row := v_row || jsonb_build_object(
    'zeitstempel', clock_timestamp()::timestamp(3),
    'typ', left(TG_OP, 1),
    'benutzer', session_user,
    'computer', fnHostName());
  -- by column name, so that the order of the columns does not matter
  EXECUTE format('INSERT INTO backup.%I SELECT * FROM jsonb_populate_record(NULL::backup.%I, $1)',
                 TG_TABLE_NAME, TG_TABLE_NAME)
    USING v_row;
  RETURN NULL;
END $$;

-- Creates the history table of a table and its trigger.
CREATE PROCEDURE procHistory(p_table text, p_key text)
LANGUAGE plpgsql AS $$
DECLARE
  v_table text := lower(p_table);
BEGIN
  EXECUTE format(
    'CREATE TABLE backup.%I (Zeitstempel timestamp(3) NOT NULL, LIKE public.%I, '
    'Typ char(1) NOT NULL CHECK (Typ IN (''I'', ''U'', ''D'')), '
    'Benutzer citext CHECK (length(Benutzer) <= 128), Computer citext CHECK (length(Computer) <= 128))',
    v_table, v_table);
  EXECUTE format('CREATE INDEX %I ON backup.%I (%I, Zeitstempel)', 'ix_backup_' || v_table, v_table, lower(p_key));
  EXECUTE format('CREATE TRIGGER %I AFTER INSERT OR UPDATE OR DELETE ON public.%I '
                 'FOR EACH ROW EXECUTE FUNCTION trg_history()', 'trg_' || v_table || '_history', v_table);
END $$;

CALL procHistory('Einsatz', 'EinsatzID');
CALL procHistory('Buchung', 'BuchungID');
CALL procHistory('Zahlung', 'ZahlungID');
CALL procHistory('Bezirk', 'BezirkID');
CALL procHistory('Ort', 'OrtID');
CALL procHistory('Verleih', 'VerleihID');

-- Every user may read the history; writing happens only through the trigger.
DO $$
BEGIN
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zrrole') THEN
    GRANT USAGE ON SCHEMA backup TO zrrole;
    GRANT SELECT ON ALL TABLES IN SCHEMA backup TO zrrole;
  END IF;
END $$;
