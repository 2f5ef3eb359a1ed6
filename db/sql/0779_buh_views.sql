-- The collection list of open items ("Offene Posten - Filter"): one row per live engagement that
-- is still open (a remaining amount) or not yet settled, UnionID 1, and one per receipt of the
-- receipt module with money not yet allocated, UnionID 2 (a credit: its open amount is negative).
-- OP is the open amount, OPStatus its age in days since the payment date (receipts: since their
-- document date; not yet due counts 0), TBStatus the engagement's state as the engagement lists
-- label it (fnTBStatusNeu; receipts 0). Mahnsperre is set when the operator
-- (1, or 2 for "only missing settlements") or the cinema blocks dunning.
-- This file runs before the engagement view is installed, so it reads the tables.
CREATE VIEW qryOffenePosten AS
SELECT 1 AS UnionID,
       e.EinsatzID, 0 AS ZahlungseingangID,
       (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
       e.TBNr, e.TBWoche, e.TBJahr,
       (CASE WHEN e.Rechnungsnummer > 0
             THEN e.Rechnungsnummer::text || COALESCE('/' || to_char(e.Belegdatum, 'YY'), '') ELSE '' END)::citext
         AS ReAnzeige,
       f.Titel, f.Kurztitel, f.FilmNr, t.Theater, o.Ort, be.Betreiber, kz.Konzern,
       e.TerminVon, e.TerminBis, e.Abrechnungstermin, e.Zahlungstermin, e.Mahnstufe,
       COALESCE(eb.Rechnungsbetrag, 0)::numeric(18,2) AS Rechnungsbetrag,
       COALESCE(eb.Zahlung, 0)::numeric(18,2) AS Zahlung,
       COALESCE(eb.Restbetrag, 0)::numeric(18,2) AS OP,
       GREATEST(COALESCE(current_date - e.Zahlungstermin, 0), 0) AS OPStatus,
       st.TBStatus,
       t.KonzernID, e.BetreiberID, e.FirmaID, f.VerleihID, e.FilmID, o.BezirkID, t.BearbeiterID,
       e.Zweifelhaft::integer AS Zweifelhaft,
       GREATEST(COALESCE(be.Mahnsperre, 0), t.Mahnsperre)::integer AS Mahnsperre,
       COALESCE(be.Einzugsermaechtigung, 0)::integer AS Einzugsermaechtigung
FROM Einsatz e
JOIN Film f ON f.FilmID = e.FilmID
JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Betreiber be ON be.BetreiberID = e.BetreiberID
LEFT JOIN Konzern kz ON kz.KonzernID = t.KonzernID
LEFT JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
CROSS JOIN LATERAL (
  SELECT fnTBStatusNeu(e.EinsatzID, false, e.Lizenzdatum IS NOT NULL, e.LMSatz = 0,
                       EXISTS (SELECT 1 FROM Buchung bu WHERE bu.EinsatzID = e.EinsatzID),
                       e.Abrechnungstermin, e.Zahlungstermin, eb.Restbetrag, eb.RechnungStorniert) AS TBStatus
) st
WHERE e.Stornodatum IS NULL AND (COALESCE(eb.Restbetrag, 0) <> 0 OR st.TBStatus IN (1, 3))
UNION ALL
SELECT 2,
       0, z.ZahlungseingangID,
       ('Zahlung ' || COALESCE(NULLIF(z.Belegnummer, ''), z.ZahlungseingangID::text))::citext,
       0, 0, 0, ''::citext,
       COALESCE(z.Verwendungszweck, '')::citext, ''::citext, 0, ''::citext, o.Ort, be.Betreiber, kz.Konzern,
       NULL::date, NULL::date, NULL::date, z.Belegdatum::date, 0,
       0::numeric(18,2), z.Betrag::numeric(18,2),
       (-z.Restbetrag)::numeric(18,2),
       GREATEST(COALESCE(current_date - z.Belegdatum::date, 0), 0),
       0,
       COALESCE(be.KonzernID, 0), z.BetreiberID, 0, 0, 0, o.BezirkID, 0,
       0,
       COALESCE(be.Mahnsperre, 0)::integer,
       COALESCE(be.Einzugsermaechtigung, 0)::integer
FROM Zahlungseingang z
LEFT JOIN Betreiber be ON be.BetreiberID = z.BetreiberID
LEFT JOIN Adresse a ON a.AdresseID = be.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Konzern kz ON kz.KonzernID = be.KonzernID
WHERE z.Stornodatum IS NULL AND z.ZahlungseingangID > 0 AND z.Restbetrag <> 0;
