-- The screen copies carry their cinema's operator and chain (qryHaus). A cinema that passes to
-- another operator, or moves with its operator to another chain, writes no screen row, so its
-- screens would keep the old keys in every workstation's copy. This trigger stamps them in the same
-- transaction, and the next sync of each copy fetches them again.

CREATE FUNCTION trg_theater_haus_changeuid() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  -- the screens' own stamping trigger draws the new change number
  UPDATE Haus SET HausChangeUID = HausChangeUID WHERE TheaterID = NEW.TheaterID;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_theater_haus_changeuid
AFTER UPDATE OF BetreiberID, KonzernID ON Theater
FOR EACH ROW WHEN (OLD.BetreiberID IS DISTINCT FROM NEW.BetreiberID OR OLD.KonzernID IS DISTINCT FROM NEW.KonzernID)
EXECUTE FUNCTION trg_theater_haus_changeuid();
