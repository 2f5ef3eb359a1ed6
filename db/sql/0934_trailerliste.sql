-- The trailer list: one row per engagement with trailers to send, with the depot that sends its
-- print (the dispatch list's choice, so trailers travel with the print), the distributor and what
-- the list template prints. TBStatus is the engagement's stored status: 0 once cancelled.
CREATE VIEW qryTrailerliste AS
SELECT e.EinsatzID, e.TBStatus, v.VerleihID, v.FilmlagerID, e.AnzahlTrailer, e.AnzahlTrailerGemeldet,
       (e.AnzahlTrailer - e.AnzahlTrailerGemeldet) AS AnzahlTrailerOffen,
       (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
       e.TBNr, e.TBWoche, e.TBJahr, v.Spielwoche, v.FilmID, v.FilmNr, v.Titel, v.Kurztitel, v.FassungText,
       v.Ort, v.Theater, v.Haus, v.TerminVon, v.TerminBis, v.Terminanzeige, v.TerminanzeigeKurz, v.Filmlager,
       v.FilmlagerTelefon, v.VKurzname, v.Versandnotiz
FROM Einsatz e
JOIN qryVersandliste v ON v.EinsatzID = e.EinsatzID
WHERE e.AnzahlTrailer > 0;
