-- The print-job queue as the document windows and report templates read it: every job with its
-- engagement, its recipient's contact and address, and the distributor's letterhead data.
--
-- The recipient is the cinema (TBEmpfaenger 0: its booking contact, else its office contact) or
-- the operator (1: its office contact). A dunning letter (Art 10) carries the operator's key in
-- EinsatzID and has no engagement.

CREATE VIEW qryTBDruck AS
SELECT d.*,
       CASE WHEN fnIstMahnungsart(d.Art) THEN d.EinsatzID ELSE e.BetreiberID END AS BetreiberID,
       e.TBJahr, e.TBNr, e.TBWoche,
       -- what a booking confirmation states: film, version, screen, play dates and terms
       f.Titel, f.Kurztitel, f.FilmNr, fa.FassungText, t.Theater, h.Haus, tor.Ort AS TheaterOrt,
       e.TerminVon, e.TerminBis, e.LMSatz, e.LMGarantie, e.Mindestspielzeit, e.VorstellungenTag,
       -- the day the payment is due: what interest, dunning and direct debits count from
       e.Zahlungstermin,
       (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
       (CASE WHEN fnIstRechnungsart(d.Art)
             THEN e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2) ELSE '' END)::citext AS ReTBAnzeige,
       extract(year FROM d.Belegdatum)::integer AS Rechnungsjahr,
       v.VKurzname AS VerleihKurzname,
       bz.VerleihlandID,
       k.KontaktID, k.eMail AS EMail, k.EMailCC, k.EMailBCC,
       (CASE WHEN empf.Betreiber THEN b.Betreiber ELSE t.Theater END)::citext AS AdresseEmpfaenger,
       (CASE WHEN empf.Betreiber THEN b.Anschriftzusatz ELSE t.Anschriftzusatz END)::citext AS Anschriftzusatz,
       a.Strasse AS AdresseStrasse, a.PLZ AS AdressePLZ, ao.Ort AS AdresseOrt,
       al.Verleihland AS AdresseLand, al.Kuerzel AS AdresseLandKuerzel, al.VerleihlandID AS AdresseLandID,
       al.EULand AS AdresseEULand,
       b.UStNr AS BetreiberUStNr,
       v.ImNamenUndAufRechnung, v.VName AS VerleihName, v.VStrasse AS VerleihStrasse, v.VPlz AS VerleihPLZ,
       COALESCE(vo.Ort, v.VOrt) AS VerleihOrt, v.UStNr AS VerleihUStNr
FROM TBDruck d
LEFT JOIN Einsatz e ON e.EinsatzID = d.EinsatzID AND NOT fnIstMahnungsart(d.Art)
LEFT JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Haus h ON h.HausID = e.HausID
LEFT JOIN Film f ON f.FilmID = e.FilmID
LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr
LEFT JOIN Fassung fa ON fa.FassungID = s.FassungID
LEFT JOIN Adresse ta ON ta.AdresseID = t.AdresseID
LEFT JOIN Ort tor ON tor.OrtID = ta.OrtID
LEFT JOIN Bezirk bz ON bz.BezirkID = tor.BezirkID
LEFT JOIN Betreiber b ON b.BetreiberID = CASE WHEN fnIstMahnungsart(d.Art) THEN d.EinsatzID ELSE e.BetreiberID END
CROSS JOIN LATERAL (SELECT (fnIstMahnungsart(d.Art) OR d.TBEmpfaenger = 1) AS Betreiber) AS empf
LEFT JOIN Kontakt k ON k.KontaktID = CASE
                                       WHEN empf.Betreiber THEN b.KontaktID
                                       WHEN t.DispoKontaktID > 0 THEN t.DispoKontaktID
                                       ELSE t.KontaktID
                                     END
LEFT JOIN Adresse a ON a.AdresseID = CASE WHEN empf.Betreiber THEN b.AdresseID ELSE t.AdresseID END
LEFT JOIN Ort ao ON ao.OrtID = a.OrtID
LEFT JOIN Bezirk ab ON ab.BezirkID = ao.BezirkID
LEFT JOIN Verleihland al ON al.VerleihlandID = ab.VerleihlandID
LEFT JOIN Verleih v ON v.VerleihID = d.VerleihID
LEFT JOIN Ort vo ON vo.OrtID = v.VOrtID AND v.VOrtID > 0;

-- One row per print run: the kind, the dispatch kind and the print time to the second; the
-- unprinted jobs of a kind and dispatch kind form one run without date. Archived jobs are listed
-- as runs of their own (Archiv = 1). Special prints (Temp) are not runs.
CREATE VIEW qryTBDruckListeV2 AS
SELECT date_trunc('second', j.Datum)::timestamp(3) AS Druckdatum,
       COALESCE(date_trunc('second', j.Datum), TIMESTAMP '9999-12-31')::timestamp(3) AS Sortierung,
       CASE WHEN j.Datum IS NULL THEN 0 ELSE 1 END AS Gedruckt,
       count(*)::integer AS Anzahl, j.Art, j.TBVersandart, j.Old, j.Archiv
FROM (SELECT Datum, Art, TBVersandart, Old, 0 AS Archiv FROM TBDruck WHERE Temp = 0
      UNION ALL
      SELECT Datum, Art, TBVersandart, COALESCE(Old, 0), 1 FROM archiv.TBDruck WHERE COALESCE(Temp, 0) = 0) j
GROUP BY date_trunc('second', j.Datum), CASE WHEN j.Datum IS NULL THEN 0 ELSE 1 END, j.Art, j.TBVersandart, j.Old, j.Archiv;

-- One row per job with what the reprint list shows of it.
CREATE VIEW qryTBDruckWiederholen AS
SELECT d.TBDruckID, d.EinsatzID, d.Art, d.TBVersandart,
       date_trunc('second', d.Datum)::timestamp(3) AS Druckdatum,
       CASE WHEN d.Datum IS NULL THEN 0 ELSE 1 END AS Gedruckt,
       d.Temp, d.Old, d.TBAnzeige, f.Kurztitel,
       (CASE WHEN fnIstMahnungsart(d.Art) THEN b.Betreiber
             ELSE COALESCE(o.Ort, '') || ' - ' || t.Theater || ' - ' || h.Haus END)::citext AS OrtAnzeige,
       (to_char(e.TerminVon, 'DD.MM.YYYY') || ' - ' || to_char(e.TerminBis, 'DD.MM.YYYY'))::citext AS TerminAnzeige,
       e.TerminVon, d.TBJahr, d.TBNr, d.TBWoche, f.FilmNr, d.AdresseEmpfaenger, d.EMail, d.KontaktID
FROM qryTBDruck d
LEFT JOIN Einsatz e ON e.EinsatzID = d.EinsatzID AND NOT fnIstMahnungsart(d.Art)
LEFT JOIN Film f ON f.FilmID = e.FilmID
LEFT JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Haus h ON h.HausID = e.HausID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Betreiber b ON b.BetreiberID = d.BetreiberID;

-- One row per invoice document (invoice, estimate invoice, cancellation invoice), as the invoice
-- register lists it:
-- - LandID is the operator's country (by the operator's address), VerleihlandID the cinema's; the
--   criteria "Land (Betreiber)" and "Land (Theater)" choose by them.
-- - ReTBAnzeige heads the register's panel: the invoice number and its year ("4711/2026"), or the
--   booking number while the document has no number (0 or none).
-- - It reads the jobs and engagements directly rather than through the print-job view, whose
--   contact and letterhead joins the register never shows: a refresh of ten thousand invoices
--   stays a plain join.
CREATE VIEW qryRechnung AS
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
