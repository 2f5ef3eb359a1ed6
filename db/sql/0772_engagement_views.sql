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
