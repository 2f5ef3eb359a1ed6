-- One row per engagement whose cinema needs advertising material (HatReklame), as the advertising
-- list's report templates read it from the session table tmp_Reklameliste. The print dialog keeps
-- the engagements that are not cancelled (TBStatus > 0), of one distributor if chosen, and for a
-- supplementary list those not yet reported (ReklameGemeldet 0). Material lists what the
-- engagement's dispatches send, one "quantity x kind" per kind.
CREATE VIEW qryReklameliste AS
SELECT e.EinsatzID, e.TBStatus, e.TBStatusNeu, e.VerleihID, e.VKurzname AS Verleih, e.ReklameGemeldet,
       e.TBAnzeige, e.TBNr, e.TBWoche, e.TBJahr, e.FilmID, e.Titel, e.Kurztitel, e.FilmNr,
       e.TheaterID, e.Theater, e.BetreiberID, e.Betreiber, e.OrtID, e.Ort, e.BezirkID, e.Bezirk,
       e.TerminVon, e.TerminBis, e.Spielwoche, e.Versandnotiz, e.Reklame,
       a.Strasse AS TheaterStrasse, a.PLZ AS TheaterPLZ,
       COALESCE(m.Material, '')::citext AS Material, COALESCE(m.Versaende, 0) AS Versaende
FROM qryEinsatz e
LEFT JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN LATERAL (
  SELECT string_agg(d.Anzahl || ' x ' || k.Reklameart, ', ' ORDER BY k.Reklameart) AS Material,
         count(DISTINCT r.ReklameversandID)::integer AS Versaende
  FROM Reklameversand r
  JOIN ReklameversandDetail d ON d.ReklameversandID = r.ReklameversandID
  JOIN Reklameart k ON k.ReklameartID = d.ReklameartID
  WHERE r.EinsatzID = e.EinsatzID
) m ON true
WHERE e.HatReklame = 1;
