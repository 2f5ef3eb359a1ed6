-- The invoice numbers of the current year per distributor, every number from the lowest to the
-- highest given: a number no invoice document carries is a gap ("Lücke"), one carried by more than
-- one document a duplicate ("doppelt"). Invoice documents are the print jobs of kinds 8, 9 and 11
-- with their stamped number and document date. The settlement dialog's "..." runs the system
-- definition over it. A cancellation invoice names the invoice it cancels in StornierteRechnung
-- ("number/YY" of the cancelled invoice, its booking number when that invoice had none), which the
-- credit note prints; empty for the other documents.
CREATE VIEW qryRechnungsnummernPruefung AS
WITH r AS (
  SELECT COALESCE(d.VerleihID, 0) AS VerleihID, d.Rechnungsnummer, d.Belegdatum, d.EinsatzID, d.Art,
         d.TBDruckID,
         (CASE WHEN c.TBDruckID IS NULL THEN ''
               WHEN c.Rechnungsnummer > 0 THEN c.Rechnungsnummer::text || COALESCE('/' || to_char(c.Belegdatum, 'YY'), '')
               ELSE COALESCE(ce.TBNr::text || '-' || ce.TBWoche::text || '/' || right(ce.TBJahr::text, 2), '')
          END)::citext AS StornierteRechnung
  FROM TBDruck d
  LEFT JOIN TBDruck c ON c.TBDruckID = d.StornierteTBDruckID AND fnIstStornorechnungsart(d.Art)
  LEFT JOIN Einsatz ce ON ce.EinsatzID = c.EinsatzID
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
