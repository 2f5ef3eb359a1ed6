-- Rows and checks of the settlement tables that the database keeps.

-- Recomputes the derived row of an engagement. The row exists for every engagement that has been
-- written since installation; Zahlung is the sum of its payments.
-- TODO(settlement): Filmmiete, Nebenkosten, SummeNetto, MwSt, SummeBrutto, Verrechnung,
-- Rechnungsbetrag, Verzugzins, Restbetrag, Bezahltdatum, TBStatusNeu and OPStatus follow the
-- film-rent computation of the settlement; that work fills them here. Until then they stay NULL
-- rather than carry a guess.
CREATE FUNCTION fnEinsatzBerechnen(p_EinsatzID integer) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF p_EinsatzID IS NULL OR NOT EXISTS (SELECT 1 FROM Einsatz WHERE EinsatzID = p_EinsatzID) THEN
    RETURN;
  END IF;
  INSERT INTO EinsatzBerechnet (EinsatzID, Zahlung)
  SELECT p_EinsatzID, COALESCE(sum(z.BruttoBetrag), 0) FROM Zahlung z WHERE z.EinsatzID = p_EinsatzID
  ON CONFLICT (EinsatzID) DO UPDATE SET Zahlung = EXCLUDED.Zahlung;
END $$;

-- One trigger function for every table whose rows carry an EinsatzID that feeds the derived row.
CREATE FUNCTION trg_einsatz_berechnen() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    PERFORM fnEinsatzBerechnen(OLD.EinsatzID);
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') AND (TG_OP = 'INSERT' OR NEW.EinsatzID IS DISTINCT FROM OLD.EinsatzID) THEN
    PERFORM fnEinsatzBerechnen(NEW.EinsatzID);
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_einsatz_berechnen
AFTER INSERT ON Einsatz
FOR EACH ROW EXECUTE FUNCTION trg_einsatz_berechnen();

CREATE TRIGGER trg_buchung_berechnen
AFTER INSERT OR UPDATE OR DELETE ON Buchung
FOR EACH ROW EXECUTE FUNCTION trg_einsatz_berechnen();

-- A settlement kind's Feldname must name a Netto/Brutto column pair of Lizenzabrechnung, or the
-- licence run would fail on the first film that lists the kind.
CREATE FUNCTION trg_verrechnungart_feldname() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF COALESCE(NEW.Feldname, '') <> '' AND (
       SELECT count(*) FROM pg_attribute a
       WHERE a.attrelid = 'lizenzabrechnung'::regclass AND NOT a.attisdropped
         AND a.attname IN (lower(NEW.Feldname || 'netto'), lower(NEW.Feldname || 'brutto'))) <> 2 THEN
    RAISE EXCEPTION 'Zum Feldnamen "%" gibt es keine Spalten %Netto und %Brutto in der Lizenzabrechnung.',
      NEW.Feldname, NEW.Feldname, NEW.Feldname
      USING ERRCODE = 'check_violation';
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_verrechnungart_feldname
BEFORE INSERT OR UPDATE OF Feldname ON Verrechnungart
FOR EACH ROW EXECUTE FUNCTION trg_verrechnungart_feldname();
