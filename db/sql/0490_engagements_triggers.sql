-- Columns and rows of engagements that the database keeps.

-- Derived columns of an engagement row:
--  * SW, the play-week key of TerminVon in the country of the cinema's town: see trg_einsatz_spielwoche;
--  * Bearbeitungsdatum, the time of the last change made by a user;
--  * FirmaID, the booking company, when the program leaves it empty: the film's distributor when
--    that record is one of the own companies, otherwise the main company;
--  * Fibuexportdatum, the time of the accounting export the row belongs to (none for export 0).
CREATE FUNCTION trg_einsatz_before() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_neu Einsatz;
  v_alt Einsatz;
  v_benutzer boolean := TG_OP = 'INSERT';
BEGIN
  -- What the statement changed, the columns the database keeps itself aside. An update of the
  -- invoice state alone (its upkeep by the print jobs) leaves everything else as it is. A new
  -- invoice number or document date is a user change without comparing the whole row: the
  -- invoice-number routine writes them with every number, and copying the row costs more.
  IF TG_OP = 'UPDATE' AND (NEW.Rechnungsnummer IS DISTINCT FROM OLD.Rechnungsnummer
                           OR NEW.Belegdatum IS DISTINCT FROM OLD.Belegdatum) THEN
    v_benutzer := true;
  ELSIF TG_OP = 'UPDATE' THEN
    v_neu := NEW;
    v_alt := OLD;
    v_neu.ReStatus := NULL; v_neu.ReTBDruckID := NULL; v_neu.SW := NULL; v_neu.Bearbeitungsdatum := NULL;
    v_alt.ReStatus := NULL; v_alt.ReTBDruckID := NULL; v_alt.SW := NULL; v_alt.Bearbeitungsdatum := NULL;
    v_benutzer := NOT v_neu *= v_alt;
    IF NOT v_benutzer
       AND (NEW.ReStatus IS DISTINCT FROM OLD.ReStatus OR NEW.ReTBDruckID IS DISTINCT FROM OLD.ReTBDruckID) THEN
      RETURN NEW;
    END IF;
  END IF;

  IF COALESCE(NEW.FirmaID, 0) = 0 THEN
    SELECT v.VerleihID INTO NEW.FirmaID
    FROM Film f JOIN Verleih v ON v.VerleihID = f.VerleihID
    WHERE f.FilmID = NEW.FilmID AND v.IsFirma = 1;
    IF NEW.FirmaID IS NULL THEN
      SELECT min(v.VerleihID) INTO NEW.FirmaID FROM Verleih v WHERE v.IsActiveFirma = 1;
    END IF;
  END IF;

  IF TG_OP = 'INSERT' OR NEW.FibuExportID IS DISTINCT FROM OLD.FibuExportID THEN
    NEW.Fibuexportdatum := (SELECT x.Zeitstempel FROM FibuExport x
                            WHERE x.FibuExportID = NEW.FibuExportID AND x.FibuExportID > 0);
  END IF;

  -- The invoice state follows the print jobs; its upkeep is no user change.
  IF v_benutzer THEN
    NEW.Bearbeitungsdatum := localtimestamp;
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_einsatz_before
BEFORE INSERT OR UPDATE ON Einsatz
FOR EACH ROW EXECUTE FUNCTION trg_einsatz_before();

-- SW, the play-week key of TerminVon in the country of the cinema's town. It depends on TerminVon,
-- the cinema and the country's offset, so it is computed when a row is written and when an update
-- names TerminVon, TheaterID or SW: "UPDATE Einsatz SET SW = SW" recomputes it after a country's
-- offset changed. Other updates (invoice numbers, the invoice state, notes) leave it alone, and do
-- not pay for the lookup of the country.
CREATE FUNCTION trg_einsatz_spielwoche() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_land integer;
BEGIN
  SELECT b.VerleihlandID INTO v_land
  FROM Theater t
  JOIN Adresse a ON a.AdresseID = t.AdresseID
  JOIN Ort o ON o.OrtID = a.OrtID
  JOIN Bezirk b ON b.BezirkID = o.BezirkID
  WHERE t.TheaterID = NEW.TheaterID;
  NEW.SW := dbo.fnSpielwoche(NEW.TerminVon, COALESCE(v_land, 0))::date;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_einsatz_spielwoche
BEFORE INSERT OR UPDATE OF TerminVon, TheaterID, SW ON Einsatz
FOR EACH ROW EXECUTE FUNCTION trg_einsatz_spielwoche();

-- The series row of a booking exists as soon as its first week does.
CREATE FUNCTION trg_einsatz_serie() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO EinsatzSerie (TBNr, TBJahr)
  SELECT DISTINCT n.TBNr, n.TBJahr FROM neu n
  ON CONFLICT (TBNr, TBJahr) DO NOTHING;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_einsatz_serie
AFTER INSERT ON Einsatz
REFERENCING NEW TABLE AS neu
FOR EACH STATEMENT EXECUTE FUNCTION trg_einsatz_serie();

-- An open invoice job carries the engagement's current invoice number and document date. For an
-- invoice the engagement is updated before the job is queued, for a cancellation invoice after:
-- both end with the right number on the job.
-- The job is looked for among the engagement's invoice jobs. Asked for open jobs directly, the
-- planner walks the print run's index over every open job instead (it rarely sees one when it
-- gathers statistics), which grows with the queue; the materialised step keeps that condition out
-- of the scan.
-- The job is read first and updated only when it needs the change: most numbers are stored while
-- no job is open (an invoice gets its job right after), and an update statement over the print
-- jobs' indexes that finds nothing costs far more than the read.
-- An update that links the engagement to another invoice job together with the number is the
-- invoice-number routine queueing that job (fnRechnungSpeichern): it refuses while the engagement
-- has an open invoice job, and the new job takes the number itself, so there is nothing to stamp.
CREATE FUNCTION trg_einsatz_invoice_stamp() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_job integer;
BEGIN
  WITH j AS MATERIALIZED (
    SELECT t.TBDruckID, t.Datum, t.Rechnungsnummer, t.Belegdatum FROM TBDruck t
    WHERE t.EinsatzID = NEW.EinsatzID AND fnIstRechnungsart(t.Art))
  SELECT j.TBDruckID INTO v_job FROM j
   WHERE j.Datum IS NULL
     AND (j.Rechnungsnummer IS DISTINCT FROM NEW.Rechnungsnummer OR j.Belegdatum IS DISTINCT FROM NEW.Belegdatum);
  IF FOUND THEN
    UPDATE TBDruck SET Rechnungsnummer = NEW.Rechnungsnummer, Belegdatum = NEW.Belegdatum WHERE TBDruckID = v_job;
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_einsatz_invoice_stamp
AFTER UPDATE OF Rechnungsnummer, Belegdatum ON Einsatz
FOR EACH ROW
WHEN ((OLD.Rechnungsnummer IS DISTINCT FROM NEW.Rechnungsnummer OR OLD.Belegdatum IS DISTINCT FROM NEW.Belegdatum)
      AND OLD.ReTBDruckID IS NOT DISTINCT FROM NEW.ReTBDruckID)
EXECUTE FUNCTION trg_einsatz_invoice_stamp();
