-- Change history of engagements, bookings, payments, districts, towns and company records.
--
-- backup.<Table> holds one row per written row version: Zeitstempel first (the history display
-- skips the first field), then every column of the table, then the kind of change (I insert,
-- U update, D delete), the database user and the workstation. Inserts are kept too: the oldest
-- row tells when a record was created.

-- Creates the history table of a table and its trigger. The trigger function is made per table, so
-- that its statements are planned once per session instead of once per written row. An update
-- that changed nothing but the change number (the change tracking of procChangeTracking, which
-- must come first) records nothing.
CREATE PROCEDURE procHistory(p_table text, p_key text)
LANGUAGE plpgsql AS $$
DECLARE
  v_table text := lower(p_table);
  v_changeuid text := lower(p_table || 'ChangeUID');
  v_ohne_changeuid text := '';
BEGIN
  EXECUTE format(
    'CREATE TABLE backup.%I (Zeitstempel timestamp(3) NOT NULL, LIKE public.%I, '
    'Typ char(1) NOT NULL CHECK (Typ IN (''I'', ''U'', ''D'')), '
    'Benutzer citext CHECK (length(Benutzer) <= 128), Computer citext CHECK (length(Computer) <= 128))',
    v_table, v_table);
  EXECUTE format('CREATE INDEX %I ON backup.%I (%I, Zeitstempel)', 'ix_backup_' || v_table, v_table, lower(p_key));
  IF EXISTS (SELECT 1 FROM pg_attribute
             WHERE attrelid = format('public.%I', v_table)::regclass AND attname = v_changeuid AND NOT attisdropped) THEN
    v_ohne_changeuid := format('v_neu.%1$I := NULL; v_alt.%1$I := NULL;', v_changeuid);
  END IF;
  -- The row goes in by column name, so that the order of the columns does not matter.
  EXECUTE format($f$
    CREATE FUNCTION %1$I() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, dbo, pg_temp AS $body$
    DECLARE
      v_neu public.%2$I;
      v_alt public.%2$I;
      v_row jsonb;
    BEGIN
      IF TG_OP = 'DELETE' THEN
        v_row := to_jsonb(OLD);
      ELSE
        IF TG_OP = 'UPDATE' THEN
          v_neu := NEW;
          v_alt := OLD;
          %3$s
          IF v_neu *= v_alt THEN
            RETURN NULL;
          END IF;
        END IF;
        v_row := to_jsonb(NEW);
      END IF;
      v_row := v_row || jsonb_build_object(
        'zeitstempel', clock_timestamp()::timestamp(3),
        'typ', left(TG_OP, 1),
        'benutzer', session_user,
        'computer', fnHostName());
      INSERT INTO backup.%2$I SELECT * FROM jsonb_populate_record(NULL::backup.%2$I, v_row);
      RETURN NULL;
    END $body$ $f$, 'trg_' || v_table || '_history', v_table, v_ohne_changeuid);
  EXECUTE format('CREATE TRIGGER %1$I AFTER INSERT OR UPDATE OR DELETE ON public.%2$I '
                 'FOR EACH ROW EXECUTE FUNCTION %1$I()', 'trg_' || v_table || '_history', v_table);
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
