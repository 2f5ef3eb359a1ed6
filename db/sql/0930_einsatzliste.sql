-- The engagement list of the print folder "Einsatzlisten": one row per engagement week with what the
-- list dialog filters on (play week and dates, company, distributor, film, district, clerk, country,
-- chain, the VPF company that bills the screen, versions) and what a list template prints (booking
-- number, film, cinema, town, dates, version, status and terms). The VPF company is the screen's
-- own, else its cinema's.
CREATE VIEW qryEinsatzliste AS
SELECT
  e.EinsatzID, e.TBNr, e.TBWoche, e.TBJahr, e.TBAnzeige, e.TBStatusNeu, st.TBStatusNeu AS Status,
  e.Spielwoche, e.TerminVon, e.TerminBis, e.Mindestspielzeit,
  e.FirmaID, e.VerleihID, e.VKurzname, e.FilmID, e.FilmNr, e.Titel, e.Kurztitel,
  e.VerleihlandID, e.BezirkID, e.Bezirk, e.OrtID, e.Ort, e.KonzernID, e.Konzern, e.BetreiberID, e.Betreiber,
  e.TheaterID, e.Theater, e.HausID, e.Haus, e.BearbeiterID,
  e.FassungID, e.FassungText, e.FassungTypID, e.BasisFassungID, e.SprachFassungID, e.Dimension,
  e.LMSatz, e.LMGarantie, e.Festpreis,
  (CASE WHEN e.LMSatz = 0 THEN 'Festpreis'
        ELSE replace(to_char(e.LMSatz * 100, 'FM990.09'), '.', ',') || ' %' END
   || CASE WHEN e.LMGarantie > 0 THEN ' / ' || replace(to_char(e.LMGarantie, 'FM999999990.00'), '.', ',') || ' €'
           ELSE '' END)::citext AS Konditionen,
  COALESCE(NULLIF(h.VPFFirmaID, 0), t.VPFFirmaID) AS VPFFirmaID
FROM qryEinsatz e
JOIN Haus h ON h.HausID = e.HausID
JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN qryTBStatusNeu st ON st.TBStatusNeuID = e.TBStatusNeu;
