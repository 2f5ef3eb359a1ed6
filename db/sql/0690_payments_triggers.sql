-- Amounts and links of settlement items, payments and receipts that the database keeps.

-- A net item gets its gross amount from the VAT rate. MwStID 0 or -1 means no VAT.
CREATE FUNCTION trg_verrechnung_brutto() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_satz numeric(18,6);
BEGIN
  IF NEW.IsNetto = 1 THEN
    SELECT m.MwStSatz INTO v_satz FROM MwSt m WHERE m.MwStID = NEW.MwStID;
    NEW.BruttoBetrag := round(NEW.NettoBetrag * (1 + COALESCE(v_satz, 0)), 2);
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_verrechnung_brutto
BEFORE INSERT OR UPDATE ON Verrechnung
FOR EACH ROW EXECUTE FUNCTION trg_verrechnung_brutto();

-- A deleted item leaves no dangling links: a payment that created it as its interest item keeps
-- the payment, and the item's unprinted interest notice (print kind 7) goes with it.
CREATE FUNCTION trg_verrechnung_delete() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE Zahlung SET VerrechnungID = 0 WHERE VerrechnungID = OLD.VerrechnungID;
  DELETE FROM TBDruck WHERE VerrechnungID = OLD.VerrechnungID AND Art = 7 AND Datum IS NULL;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_verrechnung_delete
AFTER DELETE ON Verrechnung
FOR EACH ROW EXECUTE FUNCTION trg_verrechnung_delete();

CREATE TRIGGER trg_verrechnung_berechnen
AFTER INSERT OR UPDATE OR DELETE ON Verrechnung
FOR EACH ROW EXECUTE FUNCTION trg_einsatz_berechnen();

CREATE TRIGGER trg_zahlung_berechnen
AFTER INSERT OR UPDATE OR DELETE ON Zahlung
FOR EACH ROW EXECUTE FUNCTION trg_einsatz_berechnen();

-- What the payments of a receipt assign; its rest is its amount less this. Receipt 0 is the placeholder
-- of manual payments and keeps no rest.
CREATE FUNCTION fnZahlungseingangZugeordnet(p_ZahlungseingangID integer) RETURNS numeric(18,2)
LANGUAGE sql STABLE AS $$
  SELECT COALESCE((SELECT sum(z.BruttoBetrag) FROM Zahlung z WHERE z.ZahlungseingangID = p_ZahlungseingangID), 0)
$$;

CREATE FUNCTION trg_zahlung_restbetrag() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE Zahlungseingang e
     SET Restbetrag = e.Betrag - fnZahlungseingangZugeordnet(e.ZahlungseingangID)
   WHERE e.ZahlungseingangID > 0
     AND e.ZahlungseingangID IN (SELECT ZahlungseingangID FROM geaendert);
  RETURN NULL;
END $$;

CREATE FUNCTION trg_zahlung_restbetrag_update() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE Zahlungseingang e
     SET Restbetrag = e.Betrag - fnZahlungseingangZugeordnet(e.ZahlungseingangID)
   WHERE e.ZahlungseingangID > 0
     AND (e.ZahlungseingangID IN (SELECT ZahlungseingangID FROM alt)
          OR e.ZahlungseingangID IN (SELECT ZahlungseingangID FROM neu));
  RETURN NULL;
END $$;

CREATE TRIGGER trg_zahlung_restbetrag_insert
AFTER INSERT ON Zahlung REFERENCING NEW TABLE AS geaendert
FOR EACH STATEMENT EXECUTE FUNCTION trg_zahlung_restbetrag();
CREATE TRIGGER trg_zahlung_restbetrag_delete
AFTER DELETE ON Zahlung REFERENCING OLD TABLE AS geaendert
FOR EACH STATEMENT EXECUTE FUNCTION trg_zahlung_restbetrag();
CREATE TRIGGER trg_zahlung_restbetrag_update
AFTER UPDATE ON Zahlung REFERENCING OLD TABLE AS alt NEW TABLE AS neu
FOR EACH STATEMENT EXECUTE FUNCTION trg_zahlung_restbetrag_update();

-- A receipt's change time, and its rest, which belongs to the database: for a live receipt its amount
-- less what its payments assign, for a cancelled one 0. A value written by anyone else is replaced,
-- so that a window's figure, taken while it allocated, can never be stored.
CREATE FUNCTION trg_zahlungseingang_stamp() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  NEW.Bearbeitungsdatum := localtimestamp;
  IF NEW.ZahlungseingangID > 0 THEN
    IF NEW.Stornodatum IS NOT NULL THEN
      NEW.Restbetrag := 0;
    ELSE
      NEW.Restbetrag := NEW.Betrag - fnZahlungseingangZugeordnet(NEW.ZahlungseingangID);
    END IF;
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_zahlungseingang_stamp
BEFORE INSERT OR UPDATE ON Zahlungseingang
FOR EACH ROW EXECUTE FUNCTION trg_zahlungseingang_stamp();

-- The payments of a live receipt never assign more than it holds, nor take back more than they
-- assigned: their sum lies between 0 and the amount (a negative receipt's payments are negative).
-- Checked at the end of every statement; a posting that moves amounts between the payments of a
-- receipt defers the check to its own end (SET CONSTRAINTS), so that it may write them in any
-- order. The sum is taken here, not from the rest kept above: that is written by the statement
-- triggers, which run after this one.
CREATE FUNCTION trg_zahlung_zahlungseingang_summe() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_ids integer[];
BEGIN
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    v_ids := array_append(v_ids, NEW.ZahlungseingangID);
  END IF;
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    v_ids := array_append(v_ids, OLD.ZahlungseingangID);
  END IF;
  -- The receipt rows are locked before the sum is taken, in ascending key: a second workstation
  -- paying from the same receipt waits here until the first one commits, and its sum, read after
  -- the wait, then counts the first one's payments. Without the lock both sums missed the other's
  -- payment and the receipt was allocated beyond its amount.
  PERFORM 1 FROM Zahlungseingang e
   WHERE e.ZahlungseingangID = ANY (v_ids) AND e.ZahlungseingangID > 0
   ORDER BY e.ZahlungseingangID FOR NO KEY UPDATE;
  IF EXISTS (SELECT 1 FROM Zahlungseingang e
             WHERE e.ZahlungseingangID = ANY (v_ids) AND e.ZahlungseingangID > 0 AND e.Stornodatum IS NULL
               AND NOT (fnZahlungseingangZugeordnet(e.ZahlungseingangID) BETWEEN SYMMETRIC 0 AND e.Betrag)) THEN
    RAISE EXCEPTION 'Die Zahlungen übersteigen den Betrag des Zahlungseingangs.' USING ERRCODE = '23514';
  END IF;
  RETURN NULL;
END $$;

CREATE CONSTRAINT TRIGGER trg_zahlung_zahlungseingang_summe
AFTER INSERT OR UPDATE OF BruttoBetrag, ZahlungseingangID OR DELETE ON Zahlung
DEFERRABLE INITIALLY IMMEDIATE
FOR EACH ROW EXECUTE FUNCTION trg_zahlung_zahlungseingang_summe();

-- The same check when a receipt's amount changes: lowered below what its payments assign (or
-- moved to the other sign) it is refused, whoever writes it. The receipt's edit form writes the row
-- before it posts the payments in the same transaction, so it defers this check together with the
-- one above, and the posting's end checks both. A receipt made live again by taking back its
-- cancellation is checked too: a cancelled receipt is not, so its amount could have been lowered
-- meanwhile.
CREATE CONSTRAINT TRIGGER trg_zahlungseingang_zahlungen_summe
AFTER UPDATE OF Betrag, Stornodatum ON Zahlungseingang
DEFERRABLE INITIALLY IMMEDIATE
FOR EACH ROW
WHEN (OLD.Betrag IS DISTINCT FROM NEW.Betrag OR (OLD.Stornodatum IS NOT NULL AND NEW.Stornodatum IS NULL))
EXECUTE FUNCTION trg_zahlung_zahlungseingang_summe();

-- The journal lines of Fibu (groups 1 to 6) are written by procEinsatz2BuH (0615_fibu_journal.sql),
-- which the deferred triggers of 0695_fibu_triggers.sql run at commit.
