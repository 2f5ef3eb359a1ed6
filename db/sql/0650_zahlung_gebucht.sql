-- A payment that the journal booked in a closed posting period stays: it is reversed by setting
-- its amount to 0, which the journal books in the open period. Deleting it would leave the closed
-- period's booking without its payment, so the database refuses, whichever window asks.
CREATE FUNCTION trg_zahlung_gebucht_delete() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM Fibu f
             WHERE f.GruppeID = 4 AND f.BelegID = OLD.ZahlungID AND f.EinsatzID = OLD.EinsatzID
               AND f.Buchungsdatum < (SELECT d.MinBuchungsdatumZahlung FROM DB d WHERE d.DBID = 1)) THEN
    RAISE EXCEPTION USING ERRCODE = '23514',
      MESSAGE = 'Die Zahlung ist in einer abgeschlossenen Buchungsperiode gebucht und kann nicht gelöscht werden. '
                || 'Sie wird durch Eingabe von Betrag 0,0 storniert.';
  END IF;
  RETURN OLD;
END $$;

CREATE TRIGGER trg_zahlung_gebucht_delete
BEFORE DELETE ON Zahlung
FOR EACH ROW EXECUTE FUNCTION trg_zahlung_gebucht_delete();
