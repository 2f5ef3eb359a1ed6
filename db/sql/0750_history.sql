-- Change history of engagements, bookings, payments, districts, towns, company records, operators
-- and cinemas.
--
-- backup.<Table> holds one row per written row version: Zeitstempel first (the history display
-- skips the first field), then HistorieID, then every column of the table, then the kind of change
-- (I insert, U update, D delete), the database user and the workstation. Inserts are kept too: the
-- oldest row tells when a record was created.
--
-- The order of a record's versions is HistorieID, never the time stamp: an insert and the update
-- right after it, or the two updates of one save, often share a millisecond, and the clock may
-- step back. One sequence numbers the rows of every history table; its number is drawn by the
-- column's default, so the trigger (on the path of every engagement save and invoice number) stays
-- lean: no index of its own, the record's index holds it in place of the time stamp. Writes of
-- one record wait for each other on its row lock, so their numbers follow their order. The history
-- display leaves HistorieID out, as it does the kind, user and workstation.
CREATE SEQUENCE backup.historie_seq;

-- The kind of change and who made it: rules of their types rather than of each history table, so
-- that a history row does not prepare three table checks every time a row is written.
CREATE DOMAIN HistorieTyp AS char(1) CHECK (VALUE IN ('I', 'U', 'D'));
CREATE DOMAIN Name128 AS citext CHECK (length(VALUE) <= 128);

-- Creates the history table of a table and its trigger.
CREATE PROCEDURE procHistory(p_table text, p_key text)
LANGUAGE plpgsql AS $$
DECLARE
  v_table text := lower(p_table);
BEGIN
  EXECUTE format(
    'CREATE TABLE backup.%I (Zeitstempel timestamp(3) NOT NULL, '
    'HistorieID bigint NOT NULL DEFAULT nextval(''backup.historie_seq''), LIKE public.%I, '
    'Typ HistorieTyp NOT NULL, Benutzer Name128, Computer Name128)',
    v_table, v_table);
  EXECUTE format('CREATE INDEX %I ON backup.%I (%I, HistorieID)', 'ix_backup_' || v_table, v_table, lower(p_key));
  CALL procHistoryTrigger(p_table);
  EXECUTE format('CREATE TRIGGER %1$I AFTER INSERT OR UPDATE OR DELETE ON public.%2$I '
                 'FOR EACH ROW EXECUTE FUNCTION %1$I()', 'trg_' || v_table || '_history', v_table);
END $$;

-- (Re)makes the trigger function of a history table. The function is made per table, so that its
-- statements are planned once per session instead of once per written row, and it names every
-- column the table shares with its history table, so that the order of the columns does not
-- matter: whoever adds a column to both calls this again. An update that changed nothing but the
-- change number (the change tracking of procChangeTracking, which must come first) records nothing.
CREATE PROCEDURE procHistoryTrigger(p_table text)
LANGUAGE plpgsql AS $$
DECLARE
  v_table text := lower(p_table);
  v_changeuid text := lower(p_table || 'ChangeUID');
  v_unveraendert text;
  v_spalten text;
  v_neu text;
  v_alt text;
BEGIN
  SELECT string_agg(format('%I', a.attname), ', ' ORDER BY a.attnum),
         string_agg(format('NEW.%I', a.attname), ', ' ORDER BY a.attnum),
         string_agg(format('OLD.%I', a.attname), ', ' ORDER BY a.attnum)
    INTO v_spalten, v_neu, v_alt
  FROM pg_attribute a
  WHERE a.attrelid = format('public.%I', v_table)::regclass AND a.attnum > 0 AND NOT a.attisdropped
    AND EXISTS (SELECT 1 FROM pg_attribute b
                WHERE b.attrelid = format('backup.%I', v_table)::regclass AND b.attname = a.attname
                  AND b.attnum > 0 AND NOT b.attisdropped);
  -- Without a change number a changed row is NEW and OLD unlike; with one, copies of both without it.
  IF EXISTS (SELECT 1 FROM pg_attribute
             WHERE attrelid = format('public.%I', v_table)::regclass AND attname = v_changeuid AND NOT attisdropped) THEN
    v_unveraendert := format('v_neu := NEW; v_alt := OLD; v_neu.%1$I := NULL; v_alt.%1$I := NULL; '
                             'IF v_neu *= v_alt THEN RETURN NULL; END IF;', v_changeuid);
  ELSE
    v_unveraendert := 'IF NEW *= OLD THEN RETURN NULL; END IF;';
  END IF;
  EXECUTE format($f$
    CREATE OR REPLACE FUNCTION %1$I() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, dbo, pg_temp AS $body$
    DECLARE
      v_neu public.%2$I;
      v_alt public.%2$I;
    BEGIN
      IF TG_OP = 'DELETE' THEN
        INSERT INTO backup.%2$I (Zeitstempel, %4$s, Typ, Benutzer, Computer)
        VALUES (clock_timestamp()::timestamp(3), %6$s, 'D', session_user, fnHostName());
        RETURN NULL;
      END IF;
      IF TG_OP = 'UPDATE' THEN
        %3$s
      END IF;
      INSERT INTO backup.%2$I (Zeitstempel, %4$s, Typ, Benutzer, Computer)
      VALUES (clock_timestamp()::timestamp(3), %5$s, left(TG_OP, 1), session_user, fnHostName());
      RETURN NULL;
    END $body$ $f$, 'trg_' || v_table || '_history', v_table, v_unveraendert, v_spalten, v_neu, v_alt);
END $$;

CALL procHistory('Einsatz', 'EinsatzID');
CALL procHistory('Buchung', 'BuchungID');
CALL procHistory('Zahlung', 'ZahlungID');
CALL procHistory('Bezirk', 'BezirkID');
CALL procHistory('Ort', 'OrtID');
CALL procHistory('Verleih', 'VerleihID');
-- The company record's mail password is no part of its history: the history is every user's to
-- read, and the password is nobody's but the workstations' that send with it.
ALTER TABLE backup.Verleih DROP COLUMN POPPassword;
CALL procHistoryTrigger('Verleih');
-- A change of chain or of operator keeps the earlier chain and operator here.
CALL procHistory('Betreiber', 'BetreiberID');
CALL procHistory('Theater', 'TheaterID');
