-- Views of the engagement window's detail pages and filters: notes, categories, VPF terms,
-- e-mail addresses and e-delivery depots of an engagement.

-- The notes of an engagement; Boxofficenotiz joins the box-office notes of its categories.
CREATE VIEW qryEinsatzNotiz AS
SELECT e.EinsatzID, e.Notiz, e.Ruecknotiz,
       (SELECT string_agg(k.Boxofficenotiz, ' ' ORDER BY k.Kategorie)
        FROM KategorieZuordnung z JOIN Kategorie k ON k.KategorieID = z.KategorieID
        WHERE z.ZuordnungID = e.EinsatzID AND k.KategorienGruppeID = 6 AND COALESCE(k.Boxofficenotiz, '') <> ''
       )::citext AS Boxofficenotiz,
       e.AbrechnungNotiz AS Abrechnungnotiz, s.Notiz AS Seriennotiz
FROM Einsatz e
LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr;

-- All category names of an engagement (group 6) or a series (group 7) in one row.
CREATE VIEW qryEinsatzkategorie AS
SELECT z.ZuordnungID AS EinsatzID, string_agg(k.Kategorie, ', ' ORDER BY k.Kategorie)::citext AS Kategorie
FROM KategorieZuordnung z JOIN Kategorie k ON k.KategorieID = z.KategorieID
WHERE k.KategorienGruppeID = 6
GROUP BY z.ZuordnungID;

CREATE VIEW qryEinsatzseriekategorie AS
SELECT z.ZuordnungID AS EinsatzSerieID, string_agg(k.Kategorie, ', ' ORDER BY k.Kategorie)::citext AS Kategorie
FROM KategorieZuordnung z JOIN Kategorie k ON k.KategorieID = z.KategorieID
WHERE k.KategorienGruppeID = 7
GROUP BY z.ZuordnungID;

-- VPF companies and booking schemes of the engagement's film.
CREATE VIEW qryEinsatzVPF AS
SELECT e.EinsatzID, f.VPFFirma, fv.VPFFirmaID, s.VPFBookingScheme, fv.VPFBookingSchemeID
FROM Einsatz e
JOIN FilmVPF fv ON fv.FilmID = e.FilmID
JOIN VPFFirma f ON f.VPFFirmaID = fv.VPFFirmaID
JOIN VPFBookingScheme s ON s.VPFBookingSchemeID = fv.VPFBookingSchemeID;

-- Mail addresses of a cinema: its operator's, its own and its booking contact's.
CREATE VIEW qryEMail AS
SELECT t.TheaterID, bk.eMail AS BetreiberMail, tk.eMail AS TheaterMail, dk.eMail AS DispoMail
FROM Theater t
LEFT JOIN Betreiber b ON b.BetreiberID = t.BetreiberID
LEFT JOIN Kontakt bk ON bk.KontaktID = b.KontaktID AND bk.KontaktID > 0
LEFT JOIN Kontakt tk ON tk.KontaktID = t.KontaktID AND tk.KontaktID > 0
LEFT JOIN Kontakt dk ON dk.KontaktID = t.DispoKontaktID AND dk.KontaktID > 0;

-- E-delivery depots of an engagement: its film's, or its cinema's when the film has none. A series
-- that insists on a hard disk has none.
CREATE VIEW qryEDelivery_Einsatz AS
SELECT e.EinsatzID, d.FilmlagerID, l.Filmlager
FROM Einsatz e
JOIN EDelivery d ON (d.Modus = 0 AND d.ExtID = e.FilmID)
                 OR (d.Modus = 1 AND d.ExtID = e.TheaterID
                     AND NOT EXISTS (SELECT 1 FROM EDelivery f WHERE f.Modus = 0 AND f.ExtID = e.FilmID))
JOIN Filmlager l ON l.FilmlagerID = d.FilmlagerID
WHERE NOT EXISTS (SELECT 1 FROM EinsatzSerie s WHERE s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr AND s.EDeliveryOverride = 1);

-- Keys with their effective validity: kind 0 the whole play weeks covered (from the country's
-- play-week start), 1 the days the booking actually plays in them, 2 those days plus one, 3 the
-- manual dates. Spielwoche and SpielwocheBis are play-week keys as the engagement rows store them.
CREATE VIEW qryKDM AS
WITH k AS (
  SELECT k.*, (k.Spielwoche + 7 * (k.Wochen - 1))::date AS SpielwocheBis FROM KDM k
)
SELECT k.KDMID, k.TBNr, k.TBJahr, k.Spielwoche, k.SpielwocheBis, k.Wochen, k.Art, k.Drucken, k.Druckdatum,
       (CASE k.Art
          WHEN 0 THEN k.Spielwoche + land.Versatz
          WHEN 3 THEN k.DatumVon
          ELSE tage.Von
        END)::timestamp(3) AS DatumVon,
       (CASE k.Art
          WHEN 0 THEN k.SpielwocheBis + land.Versatz + 6
          WHEN 1 THEN tage.Bis
          WHEN 2 THEN tage.Bis + 1
          ELSE k.DatumBis
        END)::timestamp(3) AS DatumBis,
       k.ExportTheaterID, k.ExportEinsatzID, k.ExportDatum,
       (CASE WHEN k.ExportTheaterID > 0 THEN COALESCE(xo.Ort, '') || ' - ' || xt.Theater ELSE '' END)::citext AS OrtAnzeige
FROM k
LEFT JOIN LATERAL (
  SELECT min(e.TerminVon) AS Von, max(e.TerminBis) AS Bis, min(e.TheaterID) AS TheaterID
  FROM Einsatz e
  WHERE e.TBNr = k.TBNr AND e.TBJahr = k.TBJahr AND e.Stornodatum IS NULL
    AND e.SW BETWEEN k.Spielwoche AND k.SpielwocheBis
) tage ON true
-- the country's play-week offset of that year, read as fnSpielwocheOffset reads it (that function is
-- installed after this view)
LEFT JOIN LATERAL (
  SELECT CASE WHEN bz.VerleihlandID IN (0, 1) THEN 0
              ELSE COALESCE(so.OffsetTage, vl.SpielwochenOffsetDefault, 0) END AS Versatz
  FROM Einsatz e
  JOIN Theater t ON t.TheaterID = e.TheaterID
  JOIN Adresse a ON a.AdresseID = t.AdresseID
  JOIN Ort o ON o.OrtID = a.OrtID
  JOIN Bezirk bz ON bz.BezirkID = o.BezirkID
  LEFT JOIN Verleihland vl ON vl.VerleihlandID = bz.VerleihlandID
  LEFT JOIN SpielwochenOffset so ON so.VerleihlandID = bz.VerleihlandID
                               AND so.Jahr = extract(year FROM k.Spielwoche)::integer
  WHERE e.TBNr = k.TBNr AND e.TBJahr = k.TBJahr
  ORDER BY e.TBWoche
  LIMIT 1
) land0 ON true
CROSS JOIN LATERAL (SELECT COALESCE(land0.Versatz, 0) AS Versatz) land
LEFT JOIN Theater xt ON xt.TheaterID = k.ExportTheaterID
LEFT JOIN Adresse xa ON xa.AdresseID = xt.AdresseID
LEFT JOIN Ort xo ON xo.OrtID = xa.OrtID;
