-- The print-job queue as the document windows and report templates read it: every job with its
-- engagement, its recipient's contact and address, and the distributor's letterhead data.
--
-- The recipient is the cinema (TBEmpfaenger 0: its booking contact, else its office contact) or
-- the operator (1: its office contact). A dunning letter (Art 10) carries the operator's key in
-- EinsatzID and has no engagement.

CREATE VIEW qryTBDruck AS
SELECT d.*,
       CASE WHEN d.Art = 10 THEN d.EinsatzID ELSE e.BetreiberID END AS BetreiberID,
       e.TBJahr, e.TBNr, e.TBWoche,
       (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
       (CASE WHEN d.Art IN (8, 9, 11)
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
LEFT JOIN Einsatz e ON e.EinsatzID = d.EinsatzID AND d.Art <> 10
LEFT JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Adresse ta ON ta.AdresseID = t.AdresseID
LEFT JOIN Ort tor ON tor.OrtID = ta.OrtID
LEFT JOIN Bezirk bz ON bz.BezirkID = tor.BezirkID
LEFT JOIN Betreiber b ON b.BetreiberID = CASE WHEN d.Art = 10 THEN d.EinsatzID ELSE e.BetreiberID END
CROSS JOIN LATERAL (SELECT (d.Art = 10 OR d.TBEmpfaenger = 1) AS Betreiber) AS empf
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
