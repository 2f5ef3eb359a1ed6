-- When the journal is written, and what closed periods refuse.
--
-- Every change of a source of the journal (payments, surcharges, settlement bookings, the settlement
-- figures and the engagement columns the items read) notes its engagement at once; a deferred
-- constraint trigger writes the noted engagements at commit. So only committed states reach the
-- journal, each engagement is written once per commit however many of its rows changed, and a
-- rolled-back change leaves nothing behind.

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

-- The deferred half: at commit the first firing writes everything noted; the others find nothing.
CREATE FUNCTION trg_fibu_buchen() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM fnFibuVorgemerkteBuchen();
  RETURN NULL;
END $$;

CREATE TRIGGER trg_zahlung_fibu_vormerken
AFTER INSERT OR DELETE OR UPDATE OF EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID ON Zahlung
FOR EACH ROW EXECUTE FUNCTION trg_fibu_vormerken();
CREATE CONSTRAINT TRIGGER trg_zahlung_fibu
AFTER INSERT OR DELETE OR UPDATE OF EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID ON Zahlung
DEFERRABLE INITIALLY DEFERRED
FOR EACH ROW EXECUTE FUNCTION trg_fibu_buchen();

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
CREATE FUNCTION trg_fibu_zeitraum() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_min date;
  v_minz date;
  v_tag date;
BEGIN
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

CREATE TRIGGER trg_fibu_unveraenderlich
BEFORE UPDATE OR DELETE ON Fibu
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
-- current month (the running month cannot be closed), and back only by product administrators.
-- A closing dialog shown before a colleague closed further can therefore never reopen months.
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
  IF p_Alt IS NOT NULL AND (p_Neu IS NULL OR p_Neu < p_Alt) AND NOT pg_has_role(current_user, 'zradmin', 'MEMBER') THEN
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
