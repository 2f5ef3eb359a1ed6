-- The older direct-debit list: the due open amounts of operators with a direct-debit mandate that
-- no run has taken yet, one row per engagement, with the operator's account. Overpaid engagements
-- (a negative remainder) are no debits and stay out.
CREATE VIEW qryLastschriftliste AS
SELECT e.EinsatzID,
       (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
       e.TBStatus, e.SW AS Spielwoche, f.Titel, f.VerleihID, e.FirmaID,
       be.BetreiberID, be.Betreiber, be.Kundennummer,
       COALESCE(NULLIF(be.Kontoinhaber, ''), be.Betreiber)::citext AS Kontoinhaber,
       be.IBAN, bk.BIC, bk.Bank,
       eb.Rechnungsbetrag, eb.Restbetrag AS Betrag, e.Zahlungstermin, e.LastschriftDruckDatum
FROM Einsatz e
JOIN Betreiber be ON be.BetreiberID = e.BetreiberID
JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
LEFT JOIN Film f ON f.FilmID = e.FilmID
LEFT JOIN Bank bk ON bk.BankID = be.BankID
WHERE be.Einzugsermaechtigung = 1 AND eb.Restbetrag > 0 AND e.LastschriftDruckDatum IS NULL
  AND e.Stornodatum IS NULL;


-- A debit once collected stays collected: the run that took it stamped LastschriftDruckDatum, and
-- the lists above offer only engagements without the stamp, so a stamp cleared or moved would have
-- the next run collect the same amount again. The program stamps an engagement once, when a run is
-- stored, and never clears or moves the stamp (a stored run is never deleted); only administrators
-- correct it.
CREATE FUNCTION trg_einsatz_lastschrift() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, dbo, pg_temp AS $$
BEGIN
  IF NOT fnIstAdministrator() THEN
    RAISE EXCEPTION 'Für %-%/% wurde am % bereits eine Lastschrift erzeugt; dieses Datum kann nur ein Administrator ändern.',
      OLD.TBNr, OLD.TBWoche, right(OLD.TBJahr::text, 2), to_char(OLD.LastschriftDruckDatum, 'DD.MM.YYYY')
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_einsatz_lastschrift
BEFORE UPDATE OF LastschriftDruckDatum ON Einsatz
FOR EACH ROW
WHEN (OLD.LastschriftDruckDatum IS NOT NULL AND NEW.LastschriftDruckDatum IS DISTINCT FROM OLD.LastschriftDruckDatum)
EXECUTE FUNCTION trg_einsatz_lastschrift();
