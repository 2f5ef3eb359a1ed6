-- The licence settlement's read side: one row per settled engagement with its sums, terms and
-- shares, and the to-date values of the film that the split of each engagement starts from.

-- The to-date values of a row: what the film's earlier licence runs had settled before this run.
ALTER TABLE Lizenzabrechnung
  ADD COLUMN BesucherBisher      numeric(18,2),
  ADD COLUMN TheaterBruttoBisher numeric(18,2),
  ADD COLUMN TheaterNettoBisher  numeric(18,2);

-- One row per engagement with a licence row. Lizenzdatum is the engagement's (set when a run marks
-- it), Zeitstempel the licence date of the run that wrote the row last (also of a trial run).
-- AnteilVerleih is derived: the total less the licensor's share. LizenzMonat is yyyymm of the
-- licence date; FirmaID the engagement's company, VerleihID the film's distributor, VerleihlandID
-- the distribution country of the cinema's district (0 without one). Kasse is the gross takings
-- under the name the settlement scripts know.
CREATE VIEW qryLizenzabrechnungV2 AS
SELECT
  l.EinsatzID, e.Lizenzdatum, l.Zeitstempel, e.FilmID, f.FilmNr, f.Titel, f.Kurztitel,
  e.TBNr, e.TBWoche, e.TBJahr,
  (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
  e.TerminVon, e.TerminBis, l.Bezahltdatum, l.LMSatz, l.LMGarantie,
  t.Theater, h.Haus, o.Ort,
  l.Besucher, l.TheaterBrutto, l.TheaterBrutto AS Kasse, l.TheaterNetto,
  l.FilmmieteNetto, l.FilmmieteBrutto, l.NebenkostenNetto, l.NebenkostenBrutto,
  l.RZNetto, l.RZBrutto, l.VPFNetto, l.VPFBrutto, l.Zuschlag3DNetto, l.Zuschlag3DBrutto,
  l.BumaGimaNetto, l.BumaGimaBrutto, l.BumaSecamNetto, l.BumaSecamBrutto, l.SkontoNetto, l.SkontoBrutto,
  l.VerrechnungNetto, l.VerrechnungBrutto, l.RechnungsbetragNetto, l.RechnungsbetragBrutto,
  l.LMMwStID, l.LMMwStSatz,
  l.FrachtNetto, l.FrachtBrutto, l.DiversNetto, l.DiversBrutto,
  l.VerzugszinsNetto AS Verzugszins, l.VerzugszinsBrutto, l.AusbuchungNetto AS Ausbuchung, l.AusbuchungBrutto,
  l.FreikartenNetto, l.FreikartenBrutto,
  l.ProzentLizenzgeber, l.GarantieVerleih, l.GarantieLizenzgeber, l.GarantieNurErsteWoche, l.Mindestnetto,
  l.Festanteil, l.Bemerkung,
  l.AnteilGesamt, l.VerleihBrutto, l.AnteilLizenzgeber,
  (COALESCE(l.AnteilGesamt, 0) - COALESCE(l.AnteilLizenzgeber, 0))::numeric(18,2) AS AnteilVerleih,
  l.BesucherBisher, l.TheaterBruttoBisher, l.TheaterNettoBisher, l.AnteilGesamtBisher, l.AnteilLizenzgeberBisher,
  CASE WHEN e.Lizenzdatum IS NULL THEN NULL
       ELSE (extract(year FROM e.Lizenzdatum) * 100 + extract(month FROM e.Lizenzdatum))::integer END AS LizenzMonat,
  e.FirmaID, f.VerleihID, COALESCE(b.VerleihlandID, 0) AS VerleihlandID
FROM Lizenzabrechnung l
JOIN Einsatz e ON e.EinsatzID = l.EinsatzID
JOIN Film f ON f.FilmID = e.FilmID
LEFT JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Haus h ON h.HausID = e.HausID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID;

-- The to-date values of the rows of one run (the film's rows stamped with the run's licence date,
-- to the second): each is the sum over the film's rows of earlier runs, i.e. rows of engagements
-- that a run has marked licence-settled and whose licence date lies before this run's. The split
-- of the first engagement of the run starts its running totals from them.
CREATE PROCEDURE procBerechneLizBisher(p_FilmID integer, p_Zeitstempel timestamp)
LANGUAGE plpgsql AS $$
DECLARE
  v_stempel timestamp := date_trunc('second', p_Zeitstempel);
BEGIN
  -- the earlier runs' totals are one row, summed once: inlined, a plan that expected few rows of the
  -- film (the generic plan the procedure's cache turns to after a few calls) summed them again for
  -- every row of the run, seconds instead of milliseconds
  WITH frueher AS MATERIALIZED (
    SELECT COALESCE(sum(l.Besucher), 0) AS Besucher, COALESCE(sum(l.TheaterBrutto), 0) AS TheaterBrutto,
           COALESCE(sum(l.TheaterNetto), 0) AS TheaterNetto, COALESCE(sum(l.AnteilGesamt), 0) AS AnteilGesamt,
           COALESCE(sum(l.AnteilLizenzgeber), 0) AS AnteilLizenzgeber
    FROM Lizenzabrechnung l
    JOIN Einsatz e ON e.EinsatzID = l.EinsatzID
    WHERE e.FilmID = p_FilmID AND e.Lizenzdatum IS NOT NULL AND date_trunc('second', l.Zeitstempel) < v_stempel
  )
  UPDATE Lizenzabrechnung l
  SET BesucherBisher = fr.Besucher, TheaterBruttoBisher = fr.TheaterBrutto, TheaterNettoBisher = fr.TheaterNetto,
      AnteilGesamtBisher = fr.AnteilGesamt, AnteilLizenzgeberBisher = fr.AnteilLizenzgeber
  FROM frueher fr
  -- each row of the run looks up its engagement: joined instead, the server planned from figures
  -- that did not know the rows the run had just added and read every engagement of the database
  WHERE date_trunc('second', l.Zeitstempel) = v_stempel
    AND EXISTS (SELECT 1 FROM Einsatz e WHERE e.EinsatzID = l.EinsatzID AND e.FilmID = p_FilmID);
END $$;

-- The query engine's context "Lizenzabrechnung" reads its rows under this name; its criteria filter
-- (company, film, licence and paid dates, distributor, country) names columns of the view above.
CREATE VIEW qryLizenzabrechnung AS
SELECT * FROM qryLizenzabrechnungV2;
