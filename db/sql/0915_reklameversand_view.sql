-- One row per advertising-material dispatch, as its list window, its filter dialog, its report
-- templates and the query engine's session table tmp_Reklameversand read it. The material goes to
-- the operator (ReklameEmpfaenger 1) or to the cinema (0); the address columns are the chosen
-- recipient's. The delivery date Termin is the stored date less the days before the engagement's
-- first day (0 for a free dispatch). The advertising depot is the film's, else the distributor's.
CREATE VIEW qryReklameversand AS
SELECT r.ReklameversandID, f.Kurztitel, f.Titel, r.FilmID, f.FilmNr,
       b.Betreiber, r.BetreiberID, t.Theater, r.TheaterID, o.Ort, o.OrtID, o.BezirkID, bz.Bezirk,
       t.StatusID, st.Bezeichnung AS Status, t.ProgrammID, pg.Programm, o.OrtartID,
       r.Notiz, r.Druckdatum, CASE WHEN r.Druckdatum IS NULL THEN 0 ELSE 1 END AS Gedruckt,
       r.EinsatzID, CASE WHEN r.EinsatzID > 0 THEN 1 ELSE 0 END AS EinsatzVerwenden, r.Tage,
       (r.Termin - COALESCE(r.Tage, 0)) AS Termin, e.TerminVon, e.TBAnzeige,
       (to_char(e.TerminVon, 'DD.MM.YYYY') || ' - ' || to_char(e.TerminBis, 'DD.MM.YYYY'))::citext AS Spieltermin,
       r.ReklameEmpfaenger, l.FilmlagerID AS ReklamelagerID, l.Filmlager AS Reklamelager,
       CASE WHEN r.ReklameEmpfaenger = 1 THEN b.Betreiber ELSE t.Theater END AS AdresseEmpfaenger,
       CASE WHEN r.ReklameEmpfaenger = 1 THEN b.Anschriftzusatz ELSE t.Anschriftzusatz END AS AdresseZusatz,
       ad.Strasse AS AdresseStrasse, ad.PLZ AS AdressePLZ, ao.Ort AS AdresseOrt,
       e.Versandnotiz, v.VName AS Verleih, f.VerleihID
FROM Reklameversand r
JOIN Film f ON f.FilmID = r.FilmID
LEFT JOIN Betreiber b ON b.BetreiberID = r.BetreiberID
LEFT JOIN Theater t ON t.TheaterID = r.TheaterID
LEFT JOIN Adresse ta ON ta.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = ta.OrtID
LEFT JOIN Bezirk bz ON bz.BezirkID = o.BezirkID
LEFT JOIN Status st ON st.StatusID = t.StatusID
LEFT JOIN Programm pg ON pg.ProgrammID = t.ProgrammID
LEFT JOIN qryEinsatz e ON e.EinsatzID = r.EinsatzID AND r.EinsatzID > 0
LEFT JOIN Verleih v ON v.VerleihID = f.VerleihID
LEFT JOIN Filmlager l ON l.FilmlagerID = COALESCE(NULLIF(f.ReklamelagerID, 0), NULLIF(v.ReklamelagerID, 0))
LEFT JOIN Adresse ad ON ad.AdresseID = CASE WHEN r.ReklameEmpfaenger = 1 THEN b.AdresseID ELSE t.AdresseID END
LEFT JOIN Ort ao ON ao.OrtID = ad.OrtID;
