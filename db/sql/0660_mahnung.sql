-- The rows of dunning letters and operator account statements: one row per live engagement whose
-- settlement is missing or whose remainder is not zero, with the recipient's address, the ageing of
-- the remainder and what the letters print. The dunning run copies the rows it selects into the
-- session table tmp_mahnung and works there.
--
-- TBStatusNeu is the engagement's state (fnTBStatusNeu), decided from today, never stored. A flat
-- price not yet settled (state 2) is no claim yet: neither a missing settlement nor an open item, so
-- no letter lists it; once settled it is dunned like every settled engagement, invoice number or not.
-- OPStatus is the number of days the payment is overdue (0 while not due or not settled); the
-- ageing buckets OP0 (not due), OP1 (1-29 days), OP30, OP60, OP90 and OP120 (120 days and more) each
-- hold the remainder in the bucket its age falls in and 0 in the others.
-- The recipient: the chain when the operator's dunning letters go to its chain (MahnungEmpfaenger 0
-- and a chain), else the operator, with the name, the address and the address supplement of that one.
CREATE VIEW qryMahnung AS
SELECT 1 AS UnionID,
       current_date AS Heute,
       e.EinsatzID,
       (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
       (CASE WHEN e.ReStatus > 0
             THEN e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2) ELSE '' END)::citext
         AS ReTBAnzeige,
       (to_char(e.TerminVon, 'DD.MM.YYYY') || ' - ' || to_char(e.TerminBis, 'DD.MM.YYYY'))::citext AS Terminanzeige,
       f.FilmNr, e.TBNr, e.TBWoche::integer AS TBWoche, e.TBJahr, e.TerminVon::date AS TerminVon,
       e.Mahnstufe,
       (current_date - e.LetzteMahnung::date) AS TageSeitLetzterMahnung,
       e.LetzteMahnung,
       st.TBStatusNeu,
       COALESCE(bu.AbrechnungFehlerID, 0) AS AbrechnungFehlerID,
       af.AbrechnungFehler,
       (COALESCE(t.Theater, '') || ', ' || COALESCE(o.Ort, ''))::citext AS OrtAnzeige,
       f.Titel, o.Ort, t.Theater,
       COALESCE(eb.Rechnungsbetrag, 0)::numeric(18,2) AS Rechnungsbetrag,
       COALESCE(eb.Zahlung, 0)::numeric(18,2) AS Zahlung,
       COALESCE(eb.Restbetrag, 0)::numeric(18,2) AS Restbetrag,
       COALESCE(eb.Verzugzins, 0)::numeric(18,2) AS Verzugzins,
       COALESCE(eb.Verrechnung, 0)::numeric(18,2) AS Verrechnung,
       e.TheaterID, e.BetreiberID, COALESCE(be.KonzernID, 0) AS KonzernID,
       (CASE WHEN eb.Restbetrag > 0 AND COALESCE(eb.Verzugzins, 0) <> 0 AND eb.Restbetrag <= abs(eb.Verzugzins)
             THEN 1 ELSE 0 END) AS NurVerzugzins,
       emp.AdresseID,
       emp.Empfaenger AS AdresseEmpfaenger,
       ea.Strasse AS AdresseStrasse,
       ea.PLZ AS AdressePLZ,
       eo.Ort AS AdresseOrt,
       emp.Zusatz AS AnschriftZusatz,
       kz.Konzern,
       f.VerleihID, e.FirmaID, e.FilmID,
       vl.Verleihland AS VerleihLand,
       vl.Kuerzel AS VerleihLandkuerzel,
       COALESCE(b.VerleihlandID, 0) AS VerleihlandID,
       COALESCE(eb.Restbetrag, 0)::numeric(18,2) AS OP,
       (CASE WHEN fa.Tage = 0 THEN COALESCE(eb.Restbetrag, 0) ELSE 0 END)::numeric(18,2) AS OP0,
       (CASE WHEN fa.Tage BETWEEN 1 AND 29 THEN eb.Restbetrag ELSE 0 END)::numeric(18,2) AS OP1,
       (CASE WHEN fa.Tage BETWEEN 30 AND 59 THEN eb.Restbetrag ELSE 0 END)::numeric(18,2) AS OP30,
       (CASE WHEN fa.Tage BETWEEN 60 AND 89 THEN eb.Restbetrag ELSE 0 END)::numeric(18,2) AS OP60,
       (CASE WHEN fa.Tage BETWEEN 90 AND 119 THEN eb.Restbetrag ELSE 0 END)::numeric(18,2) AS OP90,
       (CASE WHEN fa.Tage >= 120 THEN eb.Restbetrag ELSE 0 END)::numeric(18,2) AS OP120,
       COALESCE(bu.Schaetzrechnung, 0)::integer AS Schaetzrechnung,
       fa.Tage AS OPStatus,
       eb.Rechnungsbetrag AS FilmmieteRechnungsbetrag,
       eb.Verrechnung AS FilmmieteVerrechnung,
       e.Belegdatum::date AS Belegdatum,
       NULLIF(e.Rechnungsnummer, 0) AS Rechnungsnummer
FROM Einsatz e
JOIN Film f ON f.FilmID = e.FilmID
JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID
LEFT JOIN Verleihland vl ON vl.VerleihlandID = b.VerleihlandID
LEFT JOIN Betreiber be ON be.BetreiberID = e.BetreiberID
LEFT JOIN Konzern kz ON kz.KonzernID = be.KonzernID AND be.KonzernID > 0
LEFT JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
LEFT JOIN LATERAL (
  SELECT b2.BuchungID, b2.AbrechnungFehlerID, b2.Schaetzrechnung
  FROM Buchung b2 WHERE b2.EinsatzID = e.EinsatzID
  ORDER BY b2.BuchungID DESC LIMIT 1) bu ON true
LEFT JOIN AbrechnungFehler af ON af.AbrechnungFehlerID = bu.AbrechnungFehlerID AND bu.AbrechnungFehlerID > 0
CROSS JOIN LATERAL (
  SELECT fnTBStatusNeu(e.EinsatzID, false, e.Lizenzdatum IS NOT NULL, e.LMSatz = 0, bu.BuchungID IS NOT NULL,
                       e.Abrechnungstermin, e.Zahlungstermin, eb.Restbetrag, eb.RechnungStorniert) AS TBStatusNeu
) st
CROSS JOIN LATERAL (
  SELECT CASE WHEN bu.BuchungID IS NOT NULL AND COALESCE(eb.Restbetrag, 0) > 0
              THEN GREATEST(COALESCE(current_date - e.Zahlungstermin::date, 0), 0) ELSE 0 END AS Tage
) fa
CROSS JOIN LATERAL (
  SELECT CASE WHEN COALESCE(be.MahnungEmpfaenger, 1) = 0 AND kz.KonzernID IS NOT NULL
              THEN kz.Konzern ELSE be.Betreiber END::citext AS Empfaenger,
         CASE WHEN COALESCE(be.MahnungEmpfaenger, 1) = 0 AND kz.KonzernID IS NOT NULL
              THEN kz.AdresseID ELSE be.AdresseID END AS AdresseID,
         CASE WHEN COALESCE(be.MahnungEmpfaenger, 1) = 0 AND kz.KonzernID IS NOT NULL
              THEN NULL ELSE be.Anschriftzusatz END::citext AS Zusatz
) emp
LEFT JOIN Adresse ea ON ea.AdresseID = emp.AdresseID
LEFT JOIN Ort eo ON eo.OrtID = ea.OrtID
WHERE e.Stornodatum IS NULL AND e.EinsatzID > 0 AND st.TBStatusNeu <> 2
  AND (st.TBStatusNeu = 3 OR COALESCE(eb.Restbetrag, 0) <> 0);
