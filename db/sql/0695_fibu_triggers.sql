-- When the journal is written, and what closed periods refuse.
--
-- Every change of a source of the journal (payments, surcharges, settlement bookings, the settlement
-- figures and the engagement columns the items read) notes its engagement at once; a deferred
-- constraint trigger writes the noted engagements at commit. So only committed states reach the
-- journal, each engagement is written once per commit however many of its rows changed, and a
-- rolled-back change leaves nothing behind. The note is a setting the session can clear, so the
-- deferred triggers also check each changed row's engagement against the journal: what the note
-- missed is written there, and a journal that still disagrees refuses the commit.

-- The immediate half: notes the engagement of the row, before and after a move to another one.
CREATE FUNCTION trg_fibu_vormerken() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    PERFORM fnFibuVormerken(ARRAY[NEW.EinsatzID]);
  ELSIF TG_OP = 'DELETE' THEN
    PERFORM fnFibuVormerken(ARRAY[OLD.EinsatzID]);
  ELSE
    PERFORM fnFibuVormerken(ARRAY[OLD.EinsatzID, NEW.EinsatzID]);
  END IF;
  RETURN NULL;
END $$;

-- True when the journal books the engagement as it stands: every item has its one live line with
-- what it holds now, and no live line books an item that is gone. It is the writer's own comparison,
-- so the writer has nothing to write exactly when this holds. Lookups by the engagement's key, in
-- its sources and its journal lines, whatever the size of the journal.
CREATE FUNCTION fnFibuEinsatzGebucht(p_EinsatzID integer) RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = public, dbo, pg_temp AS $$
BEGIN
  RETURN NOT EXISTS (SELECT 1 FROM fnFibuPosten(p_EinsatzID) p WHERE NOT p.Gebucht);
END $$;

-- Brings the journal of one engagement in line at commit when it is not: journals it, and refuses
-- the commit when the journal still disagrees with the engagement's figures.
CREATE FUNCTION fnFibuEinsatzAbgleichen(p_EinsatzID integer) RETURNS void
LANGUAGE plpgsql SET search_path = public, dbo, pg_temp AS $$
BEGIN
  IF fnFibuEinsatzGebucht(p_EinsatzID) THEN
    RETURN;
  END IF;
  PERFORM procEinsatz2BuH(p_EinsatzID);
  IF NOT fnFibuEinsatzGebucht(p_EinsatzID) THEN
    RAISE EXCEPTION 'Das Journal des Einsatzes % stimmt nicht mit seinen Beträgen überein; die Änderung wurde nicht gespeichert.',
      p_EinsatzID USING ERRCODE = 'check_violation';
  END IF;
END $$;

-- The deferred half for surcharges, settlement bookings, the settlement figures and the engagement.
-- At commit the first firing writes everything noted. The list only batches that work: it is a
-- setting of the session, which the session itself can clear before its commit. So every firing
-- then checks the engagements of its row (the one before and the one after a move) against the
-- journal, but for those the list has just had written: one the list missed is journaled here, and
-- one whose journal still disagrees with its figures cannot be committed. Where the list did its
-- work the check only reads.
CREATE FUNCTION trg_fibu_buchen() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, dbo, pg_temp AS $$
DECLARE
  v_geschrieben text := ',' || COALESCE(current_setting('mirandol.fibu_offen', true), '') || ',';
  v_ids integer[];
BEGIN
  PERFORM fnFibuVorgemerkteBuchen();
  IF TG_OP = 'INSERT' THEN
    v_ids := ARRAY[NEW.EinsatzID];
  ELSIF TG_OP = 'DELETE' THEN
    v_ids := ARRAY[OLD.EinsatzID];
  ELSE
    v_ids := ARRAY[OLD.EinsatzID, NEW.EinsatzID];
  END IF;
  PERFORM fnFibuEinsatzAbgleichen(x.EinsatzID)
  FROM (SELECT DISTINCT u.EinsatzID FROM unnest(v_ids) u (EinsatzID)
        WHERE u.EinsatzID > 0 AND position(',' || u.EinsatzID || ',' IN v_geschrieben) = 0) x
  ORDER BY x.EinsatzID;
  RETURN NULL;
END $$;

-- True when the journal books the payment as it stands: one live line of group 4 on its engagement
-- with its date, bank account and amount, or no live line where there is nothing to book (the
-- payment is gone, has the amount 0 or belongs to no engagement). Two index lookups, whatever the
-- size of the journal.
CREATE FUNCTION fnFibuZahlungGebucht(p_ZahlungID integer) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
DECLARE
  z record;
  v_anzahl integer;
  v_passt boolean;
BEGIN
  SELECT p.EinsatzID, p.Belegdatum, p.VerleihbankID, p.BruttoBetrag INTO z
  FROM Zahlung p JOIN Einsatz e ON e.EinsatzID = p.EinsatzID
  WHERE p.ZahlungID = p_ZahlungID AND p.EinsatzID > 0 AND p.BruttoBetrag <> 0;
  SELECT count(*), bool_and(f.EinsatzID = z.EinsatzID AND f.Belegdatum IS NOT DISTINCT FROM z.Belegdatum
                            AND f.BelegartID = z.VerleihbankID AND f.BruttoBetrag = z.BruttoBetrag
                            AND f.NettoBetrag = z.BruttoBetrag AND f.MwSt = 0)
    INTO v_anzahl, v_passt
  FROM Fibu f
  WHERE f.GruppeID = 4 AND f.BelegID = p_ZahlungID AND f.StornoFibuID = 0
    AND NOT EXISTS (SELECT 1 FROM Fibu r WHERE r.StornoFibuID = f.FibuID AND r.StornoFibuID <> 0);
  IF z.EinsatzID IS NULL THEN
    RETURN v_anzahl = 0;
  END IF;
  RETURN v_anzahl = 1 AND COALESCE(v_passt, false);
END $$;

-- The deferred half for payments. The list of noted engagements only batches the work: it is a
-- setting of the session, which the session itself can clear before its commit. So every changed
-- payment is checked against the journal once the list is written; one that the list missed has
-- its engagements journaled here (the one it belongs to and those whose lines still book it), and
-- a payment the journal still does not book cannot be committed.
CREATE FUNCTION trg_zahlung_fibu_buchen() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_id integer := CASE WHEN TG_OP = 'DELETE' THEN OLD.ZahlungID ELSE NEW.ZahlungID END;
BEGIN
  PERFORM fnFibuVorgemerkteBuchen();
  IF fnFibuZahlungGebucht(v_id) THEN
    RETURN NULL;
  END IF;
  PERFORM procEinsatz2BuH(x.EinsatzID)
  FROM (SELECT z.EinsatzID FROM Zahlung z WHERE z.ZahlungID = v_id AND z.EinsatzID > 0
        UNION
        SELECT f.EinsatzID FROM Fibu f WHERE f.GruppeID = 4 AND f.BelegID = v_id) x
  ORDER BY x.EinsatzID;
  IF NOT fnFibuZahlungGebucht(v_id) THEN
    RAISE EXCEPTION 'Die Zahlung % steht nicht im Journal; sie wurde nicht gespeichert.', v_id
      USING ERRCODE = 'check_violation';
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_zahlung_fibu_vormerken
AFTER INSERT OR DELETE OR UPDATE OF EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID ON Zahlung
FOR EACH ROW EXECUTE FUNCTION trg_fibu_vormerken();
CREATE CONSTRAINT TRIGGER trg_zahlung_fibu
AFTER INSERT OR DELETE OR UPDATE OF EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID ON Zahlung
DEFERRABLE INITIALLY DEFERRED
FOR EACH ROW EXECUTE FUNCTION trg_zahlung_fibu_buchen();

CREATE TRIGGER trg_verrechnung_fibu_vormerken
AFTER INSERT OR DELETE OR UPDATE OF EinsatzID, Belegdatum, IsNetto, NettoBetrag, BruttoBetrag, MwStID,
  VerrechnungartID ON Verrechnung
FOR EACH ROW EXECUTE FUNCTION trg_fibu_vormerken();
CREATE CONSTRAINT TRIGGER trg_verrechnung_fibu
AFTER INSERT OR DELETE OR UPDATE OF EinsatzID, Belegdatum, IsNetto, NettoBetrag, BruttoBetrag, MwStID,
  VerrechnungartID ON Verrechnung
DEFERRABLE INITIALLY DEFERRED
FOR EACH ROW EXECUTE FUNCTION trg_fibu_buchen();

CREATE TRIGGER trg_buchung_fibu_vormerken
AFTER INSERT OR DELETE OR UPDATE OF EinsatzID, Besucher, Kasse, MwStEnthalten ON Buchung
FOR EACH ROW EXECUTE FUNCTION trg_fibu_vormerken();
CREATE CONSTRAINT TRIGGER trg_buchung_fibu
AFTER INSERT OR DELETE OR UPDATE OF EinsatzID, Besucher, Kasse, MwStEnthalten ON Buchung
DEFERRABLE INITIALLY DEFERRED
FOR EACH ROW EXECUTE FUNCTION trg_fibu_buchen();

-- Film rent and side revenues as the settlement computes them, and whether a cancellation invoice
-- ended the claim: a cancellation or a new invoice after it (a print job queued or deleted) changes
-- the items of groups 1 to 3 even where no amount of the row changes.
CREATE TRIGGER trg_einsatzberechnet_fibu_vormerken
AFTER UPDATE OF Filmmiete, Nebenkosten, RechnungStorniert ON EinsatzBerechnet
FOR EACH ROW
WHEN (OLD.Filmmiete IS DISTINCT FROM NEW.Filmmiete OR OLD.Nebenkosten IS DISTINCT FROM NEW.Nebenkosten
      OR OLD.RechnungStorniert IS DISTINCT FROM NEW.RechnungStorniert)
EXECUTE FUNCTION trg_fibu_vormerken();
CREATE CONSTRAINT TRIGGER trg_einsatzberechnet_fibu
AFTER UPDATE OF Filmmiete, Nebenkosten, RechnungStorniert ON EinsatzBerechnet
DEFERRABLE INITIALLY DEFERRED
FOR EACH ROW
WHEN (OLD.Filmmiete IS DISTINCT FROM NEW.Filmmiete OR OLD.Nebenkosten IS DISTINCT FROM NEW.Nebenkosten
      OR OLD.RechnungStorniert IS DISTINCT FROM NEW.RechnungStorniert)
EXECUTE FUNCTION trg_fibu_buchen();

-- The engagement's operator, VAT key and document date stand in its lines.
CREATE TRIGGER trg_einsatz_fibu_vormerken
AFTER UPDATE OF BetreiberID, LMMwStID, Belegdatum ON Einsatz
FOR EACH ROW
WHEN (OLD.BetreiberID IS DISTINCT FROM NEW.BetreiberID OR OLD.LMMwStID IS DISTINCT FROM NEW.LMMwStID
      OR OLD.Belegdatum IS DISTINCT FROM NEW.Belegdatum)
EXECUTE FUNCTION trg_fibu_vormerken();
CREATE CONSTRAINT TRIGGER trg_einsatz_fibu
AFTER UPDATE OF BetreiberID, LMMwStID, Belegdatum ON Einsatz
DEFERRABLE INITIALLY DEFERRED
FOR EACH ROW
WHEN (OLD.BetreiberID IS DISTINCT FROM NEW.BetreiberID OR OLD.LMMwStID IS DISTINCT FROM NEW.LMMwStID
      OR OLD.Belegdatum IS DISTINCT FROM NEW.Belegdatum)
EXECUTE FUNCTION trg_fibu_buchen();

-- A line dated before the first open day of its kind is refused. The DB row is read FOR SHARE, so a
-- closing that is being committed is waited for, and a closing waits for the lines being booked.
-- A line without a booking date would escape every closing and could never be removed, and the
-- period is the month of the date: the lists and exports select by either, so both must agree. A
-- line that names no period gets the one of its date.
CREATE FUNCTION trg_fibu_zeitraum() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_min date;
  v_minz date;
  v_tag date;
  v_periode integer;
BEGIN
  IF NEW.Buchungsdatum IS NULL THEN
    RAISE EXCEPTION 'Eine Buchung des Journals braucht ein Buchungsdatum.' USING ERRCODE = 'check_violation';
  END IF;
  v_periode := (extract(year FROM NEW.Buchungsdatum) * 100 + extract(month FROM NEW.Buchungsdatum))::integer;
  IF NEW.Buchungsperiode IS NULL THEN
    NEW.Buchungsperiode := v_periode;
  ELSIF NEW.Buchungsperiode <> v_periode THEN
    RAISE EXCEPTION 'Die Buchungsperiode % passt nicht zum Buchungsdatum %: sie muss % lauten.',
      NEW.Buchungsperiode, to_char(NEW.Buchungsdatum, 'DD.MM.YYYY'), v_periode USING ERRCODE = 'check_violation';
  END IF;
  SELECT d.MinBuchungsdatum, d.MinBuchungsdatumZahlung INTO v_min, v_minz FROM DB d WHERE d.DBID = 1 FOR SHARE;
  v_tag := fnFibuErsterOffenerTag(NEW.GruppeID, v_min, v_minz);
  IF NEW.Buchungsdatum < v_tag THEN
    RAISE EXCEPTION 'Der Buchungszeitraum ist bis zum % abgeschlossen: zum % kann nicht mehr gebucht werden.',
      to_char(v_tag - 1, 'DD.MM.YYYY'), to_char(NEW.Buchungsdatum, 'DD.MM.YYYY')
      USING ERRCODE = 'check_violation';
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_fibu_zeitraum
BEFORE INSERT ON Fibu
FOR EACH ROW EXECUTE FUNCTION trg_fibu_zeitraum();

-- Booked lines stay as they are: only the export and licence stamps and the accounts are set later.
CREATE FUNCTION trg_fibu_unveraenderlich() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_frei text[] := ARRAY['exportstempel', 'lizenzstempel', 'kostenstelle1', 'kostenstelle2', 'konto', 'gegenkonto',
                         'exportdatum'];
BEGIN
  IF TG_OP = 'DELETE' THEN
    RAISE EXCEPTION 'Buchungen des Journals können nicht gelöscht werden.' USING ERRCODE = 'check_violation';
  END IF;
  IF (to_jsonb(NEW) - v_frei) IS DISTINCT FROM (to_jsonb(OLD) - v_frei) THEN
    RAISE EXCEPTION 'Buchungen des Journals können nicht geändert werden, nur ihre Stempel und Konten.'
      USING ERRCODE = 'check_violation';
  END IF;
  RETURN NEW;
END $$;

-- It fires only for an update that sets a booked column: the licence and export runs stamp many
-- thousand lines at once, and setting a stamp or an account needs no check. Every column of Fibu but
-- the free ones above (and the generated Exportdatum) is named here; the schema tests hold the two
-- lists together.
CREATE TRIGGER trg_fibu_unveraenderlich
BEFORE UPDATE OF FibuID, KorrekturFibuID, StornoFibuID, LaufNr, BetreiberID, EinsatzID, Fibudatum, Belegdatum,
  Buchungsdatum, Bearbeitungsdatum, Buchungsperiode, GruppeID, BelegID, BelegartID, NettoBetrag, MwSt, BruttoBetrag,
  MwStID, FibuBearbeiter, Bearbeiter, Notiz
  OR DELETE ON Fibu
FOR EACH ROW EXECUTE FUNCTION trg_fibu_unveraenderlich();

-- Payments and surcharges booked in a closed period keep their engagement (payments also their date
-- and bank account) and are not deleted: their amount may still change, down to 0, and the journal
-- reverses it in the open period.
CREATE FUNCTION trg_fibu_beleg_gesperrt() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_gruppe integer;
  v_beleg integer;
BEGIN
  IF TG_TABLE_NAME = 'zahlung' THEN
    IF TG_OP = 'UPDATE' AND (NEW.EinsatzID, NEW.Belegdatum, NEW.VerleihbankID)
                            IS NOT DISTINCT FROM (OLD.EinsatzID, OLD.Belegdatum, OLD.VerleihbankID) THEN
      RETURN NEW;
    END IF;
    v_gruppe := 4;
    v_beleg := OLD.ZahlungID;
  ELSE
    IF TG_OP = 'UPDATE' AND NEW.EinsatzID IS NOT DISTINCT FROM OLD.EinsatzID THEN
      RETURN NEW;
    END IF;
    v_gruppe := 3;
    v_beleg := OLD.VerrechnungID;
  END IF;
  IF EXISTS (SELECT 1 FROM Fibu f CROSS JOIN DB d
             WHERE d.DBID = 1 AND f.GruppeID = v_gruppe AND f.BelegID = v_beleg
               AND f.Buchungsdatum < fnFibuErsterOffenerTag(v_gruppe, d.MinBuchungsdatum, d.MinBuchungsdatumZahlung)) THEN
    RAISE EXCEPTION 'Dieser Datensatz ist in einem abgeschlossenen Buchungszeitraum gebucht und kann nur durch den Betrag 0,00 storniert werden.'
      USING ERRCODE = 'check_violation';
  END IF;
  IF TG_OP = 'DELETE' THEN
    RETURN OLD;
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_zahlung_fibu_gesperrt
BEFORE UPDATE OF EinsatzID, Belegdatum, VerleihbankID OR DELETE ON Zahlung
FOR EACH ROW EXECUTE FUNCTION trg_fibu_beleg_gesperrt();

CREATE TRIGGER trg_verrechnung_fibu_gesperrt
BEFORE UPDATE OF EinsatzID OR DELETE ON Verrechnung
FOR EACH ROW EXECUTE FUNCTION trg_fibu_beleg_gesperrt();

-- The first open days move only to the first of a month, never past the first day of the server's
-- current month (the running month cannot be closed), and back only by administrators
-- (`fnIstAdministrator`, which the journal window asks too, so the two cannot disagree). A closing
-- dialog shown before a colleague closed further can therefore never reopen months.
CREATE FUNCTION fnBuchungszeitraumPruefen(p_Alt date, p_Neu date) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF p_Neu IS NOT DISTINCT FROM p_Alt THEN
    RETURN;
  END IF;
  IF p_Neu IS NOT NULL AND extract(day FROM p_Neu) <> 1 THEN
    RAISE EXCEPTION 'Ein Buchungszeitraum wird nur bis zu einem Monatsende abgeschlossen: das erste offene Datum muss ein Monatserster sein, nicht der %.',
      to_char(p_Neu, 'DD.MM.YYYY') USING ERRCODE = 'check_violation';
  END IF;
  IF p_Neu > date_trunc('month', current_date)::date THEN
    RAISE EXCEPTION 'Der laufende Monat kann nicht abgeschlossen werden: abschließen lässt sich höchstens bis zum %.',
      to_char(date_trunc('month', current_date)::date - 1, 'DD.MM.YYYY') USING ERRCODE = 'check_violation';
  END IF;
  IF p_Alt IS NOT NULL AND (p_Neu IS NULL OR p_Neu < p_Alt) AND NOT fnIstAdministrator() THEN
    RAISE EXCEPTION 'Nur Administratoren dürfen einen abgeschlossenen Buchungszeitraum wieder öffnen.'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
END $$;

CREATE FUNCTION trg_db_buchungszeitraum() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM fnBuchungszeitraumPruefen(OLD.MinBuchungsdatum, NEW.MinBuchungsdatum);
  PERFORM fnBuchungszeitraumPruefen(OLD.MinBuchungsdatumZahlung, NEW.MinBuchungsdatumZahlung);
  RETURN NEW;
END $$;

CREATE TRIGGER trg_db_buchungszeitraum
BEFORE UPDATE OF MinBuchungsdatum, MinBuchungsdatumZahlung ON DB
FOR EACH ROW EXECUTE FUNCTION trg_db_buchungszeitraum();
