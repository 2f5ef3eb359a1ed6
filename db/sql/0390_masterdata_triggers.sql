-- Rules of the cinema network kept by the database.

-- A chain's general contact is also listed among the chain's contacts. The program only ever
-- deletes from KonzernKontakt; rows come from here.
CREATE FUNCTION trg_konzern_sonstigerkontakt() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.KonzernID > 0 AND NEW.SonstigerKontaktID > 0 THEN
    INSERT INTO KonzernKontakt (KonzernID, KontaktID)
    VALUES (NEW.KonzernID, NEW.SonstigerKontaktID)
    ON CONFLICT DO NOTHING;
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_konzern_sonstigerkontakt
AFTER INSERT OR UPDATE OF SonstigerKontaktID ON Konzern
FOR EACH ROW EXECUTE FUNCTION trg_konzern_sonstigerkontakt();

-- A cinema's chain is always its operator's chain.
CREATE FUNCTION trg_theater_konzern() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  SELECT b.KonzernID INTO NEW.KonzernID FROM Betreiber b WHERE b.BetreiberID = NEW.BetreiberID;
  NEW.KonzernID := COALESCE(NEW.KonzernID, 0);
  RETURN NEW;
END $$;

CREATE TRIGGER trg_theater_konzern
BEFORE INSERT OR UPDATE OF BetreiberID, KonzernID ON Theater
FOR EACH ROW EXECUTE FUNCTION trg_theater_konzern();

CREATE FUNCTION trg_betreiber_konzern() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE Theater SET KonzernID = NEW.KonzernID
  WHERE BetreiberID = NEW.BetreiberID AND KonzernID IS DISTINCT FROM NEW.KonzernID;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_betreiber_konzern
AFTER UPDATE OF KonzernID ON Betreiber
FOR EACH ROW WHEN (OLD.KonzernID IS DISTINCT FROM NEW.KonzernID)
EXECUTE FUNCTION trg_betreiber_konzern();
