-- The invoice numbers of the current year in the ranges the installation numbers in, every number
-- from the lowest to the highest given: a number no invoice document carries is a gap ("Lücke"),
-- one carried by more than one document a duplicate ("doppelt"). An installation that numbers per
-- year has one range, whose rows name no distributor (VerleihID 0); one that numbers per
-- distributor record and year (fnRechnungsnummerProVerleih) has a range per distributor, named by
-- its rows. Invoice documents are the print jobs of kinds 8, 9 and 11
-- with their stamped number and document date. The settlement dialog's "..." runs the system
-- definition over it. A cancellation invoice names the invoice it cancels in StornierteRechnung
-- ("number/YY" of the cancelled invoice, its booking number when that invoice had none), which the
-- credit note prints; empty for the other documents.
-- How an invoice document is named to the user: "number/YY", or its engagement's booking number
-- when it carries no number of its own.
CREATE FUNCTION fnRechnungsbelegAnzeige(p_TBDruckID integer) RETURNS citext
LANGUAGE sql STABLE AS $$
  SELECT (CASE WHEN t.Rechnungsnummer > 0 THEN t.Rechnungsnummer::text || COALESCE('/' || to_char(t.Belegdatum, 'YY'), '')
               ELSE e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2) END)::citext
  FROM TBDruck t LEFT JOIN Einsatz e ON e.EinsatzID = t.EinsatzID
  WHERE t.TBDruckID = p_TBDruckID
$$;

CREATE VIEW qryRechnungsnummernPruefung AS
WITH r AS (
  SELECT CASE WHEN fnRechnungsnummerProVerleih() THEN COALESCE(d.VerleihID, 0) ELSE 0 END AS VerleihID,
         d.Rechnungsnummer, d.Belegdatum, d.EinsatzID, d.Art,
         d.TBDruckID,
         COALESCE(CASE WHEN fnIstStornorechnungsart(d.Art) THEN fnRechnungsbelegAnzeige(d.StornierteTBDruckID) END,
                  '')::citext AS StornierteRechnung
  FROM TBDruck d
  WHERE d.Art IN (8, 9, 11) AND d.Rechnungsnummer > 0
    AND extract(year FROM d.Belegdatum) = extract(year FROM localtimestamp)
), b AS (
  SELECT VerleihID, min(Rechnungsnummer) AS Von, max(Rechnungsnummer) AS Bis FROM r GROUP BY VerleihID
), n AS (
  SELECT b.VerleihID, s.Nummer FROM b CROSS JOIN LATERAL generate_series(b.Von, b.Bis) AS s(Nummer)
)
SELECT
  n.VerleihID, COALESCE(v.VKurzname, '')::citext AS VKurzname, n.Nummer AS Rechnungsnummer, r.Belegdatum,
  r.EinsatzID, r.TBDruckID, COALESCE(q.TBAnzeige, '')::citext AS TBAnzeige,
  COALESCE(q.Kurztitel, '')::citext AS Kurztitel, COALESCE(q.Theater, '')::citext AS Theater,
  (CASE r.Art WHEN 8 THEN 'Rechnung' WHEN 9 THEN 'Schätzrechnung' WHEN 11 THEN 'Stornorechnung' ELSE '' END)::citext
    AS Rechnungsart,
  (CASE WHEN r.TBDruckID IS NULL THEN 'Lücke'
        WHEN count(r.TBDruckID) OVER (PARTITION BY n.VerleihID, n.Nummer) > 1 THEN 'doppelt'
        ELSE '' END)::citext AS Befund,
  COALESCE(r.StornierteRechnung, '')::citext AS StornierteRechnung
FROM n
LEFT JOIN r ON r.VerleihID = n.VerleihID AND r.Rechnungsnummer = n.Nummer
LEFT JOIN Verleih v ON v.VerleihID = n.VerleihID
LEFT JOIN qryEinsatz q ON q.EinsatzID = r.EinsatzID;
