-- The invoice register reads one row per invoice document (invoice, estimate invoice, cancellation
-- invoice). The view keeps its columns and their order, and changes three things:
-- - LandID is the operator's country (by the operator's address), VerleihlandID the cinema's; the
--   criteria "Land (Betreiber)" and "Land (Theater)" choose by them.
-- - ReTBAnzeige is what the register's panel heads with: the invoice number and its year
--   ("4711/2026"), or the booking number while the document has no number (0 or none).
-- - It reads the jobs and engagements directly rather than through the print-job view, whose
--   contact and letterhead joins the register never shows: a refresh of ten thousand invoices
--   stays a plain join.

CREATE OR REPLACE VIEW qryRechnung AS
SELECT d.TBDruckID AS RechnungID, d.EinsatzID, d.Art,
       (CASE WHEN COALESCE(d.Rechnungsnummer, 0) > 0
             THEN d.Rechnungsnummer::text || '/' || extract(year FROM d.Belegdatum)::integer::text
             ELSE e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2) END)::citext AS ReTBAnzeige,
       (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
       b.Betreiber, e.BetreiberID, e.TheaterID, o.Ort, vl.Kuerzel AS LandKuerzel, vl.Verleihland AS Land,
       d.Belegdatum AS Rechnungsdatum, extract(year FROM d.Belegdatum)::integer AS Rechnungsjahr,
       extract(month FROM d.Belegdatum)::integer AS Rechnungsmonat,
       d.Rechnungsnummer, CASE WHEN d.Datum IS NULL THEN 0 ELSE 1 END AS Gedruckt,
       CASE WHEN e.Lizenzdatum IS NULL THEN 0 ELSE 1 END AS Lizenzabgerechnet,
       e.TBNr, e.TBWoche, e.TBJahr, d.VerleihID, e.FilmID, t.KonzernID, b.Kundennummer,
       bl.VerleihlandID AS LandID, vl.VerleihlandID, d.StornierteTBDruckID
FROM TBDruck d
JOIN Einsatz e ON e.EinsatzID = d.EinsatzID
JOIN Theater t ON t.TheaterID = e.TheaterID
JOIN Betreiber b ON b.BetreiberID = e.BetreiberID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk bz ON bz.BezirkID = o.BezirkID
LEFT JOIN Verleihland vl ON vl.VerleihlandID = bz.VerleihlandID
LEFT JOIN Adresse ba ON ba.AdresseID = b.AdresseID
LEFT JOIN Ort bo ON bo.OrtID = ba.OrtID
LEFT JOIN Bezirk bbz ON bbz.BezirkID = bo.BezirkID
LEFT JOIN Verleihland bl ON bl.VerleihlandID = bbz.VerleihlandID
WHERE fnIstRechnungsart(d.Art);
