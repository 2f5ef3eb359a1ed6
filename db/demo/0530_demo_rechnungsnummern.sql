-- The invoices whose document date follows the day of installation get their numbers here, after
-- every invoice of a fixed day has its own: the stored documents of those print their numbers, which
-- must not depend on the day the demo is installed. The prepayment invoice of the Elbe-Kino Altona
-- (0220) and the invoice of week 1 of booking 6201 (0280) wait unprinted until now; each takes the
-- next number of its year in the order of its document date, as the settlement's "Neu" proposes it,
-- and is printed on its document date (the prepayment invoice at the time of installation).

DO $$
DECLARE
  r record;
BEGIN
  FOR r IN
    SELECT e.EinsatzID, e.Belegdatum,
           CASE WHEN e.TBNr = 6201 THEN e.Belegdatum + time '09:30' ELSE localtimestamp END AS Gedruckt
    FROM TBDruck d
    JOIN Einsatz e ON e.EinsatzID = d.EinsatzID
    JOIN Theater t ON t.TheaterID = e.TheaterID
    WHERE d.Art = 8 AND d.Datum IS NULL AND d.Rechnungsnummer = 0
      AND ((e.TBNr = 6201 AND e.TBWoche = 1) OR t.Theater = 'Elbe-Kino Altona')
    ORDER BY e.Belegdatum, e.EinsatzID
  LOOP
    -- the engagement's number is stamped on its unprinted invoice job
    UPDATE Einsatz SET Rechnungsnummer = fnNextRechnungsnummer(r.Belegdatum, NULL) WHERE EinsatzID = r.EinsatzID;
    UPDATE TBDruck SET Datum = r.Gedruckt WHERE EinsatzID = r.EinsatzID AND Art = 8 AND Datum IS NULL;
  END LOOP;
END $$;
