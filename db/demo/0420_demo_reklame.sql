-- Demo data of the advertising-material dispatch: two more kinds (one whose name needs quoting),
-- a film default with a note, dispatches linked to engagements (Berlin, Hamburg, Munich), a free
-- dispatch to an operator, a printed one, and engagements whose cinemas need material for the
-- advertising list (one already reported).
INSERT INTO Reklameart (Reklameart) VALUES ('Kinowerbung "Dia"'), ('Banner 3 m');

INSERT INTO FilmReklameDetail (FilmID, ReklameartID, Anzahl, Notiz)
SELECT 1, ReklameartID, 2, 'Motiv "Stadt"; Größe 3x1 m' FROM Reklameart WHERE Reklameart = 'Banner 3 m';

UPDATE Einsatz SET HatReklame = 1 WHERE EinsatzID IN (1, 2, 3, 4, 5, 8);
UPDATE Einsatz SET ReklameGemeldet = 1 WHERE EinsatzID = 5;

-- Linked: the Berlin premiere (ten days ahead), Hamburg (a week ahead), Munich (printed).
WITH kopf AS (
  INSERT INTO Reklameversand (EinsatzID, FilmID, BetreiberID, TheaterID, Notiz, Termin, Tage, ReklameEmpfaenger,
                              Bearbeitung, Druckdatum)
  SELECT e.EinsatzID, e.FilmID, e.BetreiberID, e.TheaterID, v.Notiz, e.TerminVon, v.Tage, v.Empfaenger,
         e.Erstellung + time '10:15', v.Druckdatum
  FROM Einsatz e
  JOIN (VALUES (1, 10, 0, 'Premiere: Plakate an die Kasse', NULL::date),
               (3, 7, 1, 'Lieferung über das Büro des Betreibers', NULL::date),
               (4, 5, 0, NULL, DATE '2026-01-05')) AS v (EinsatzID, Tage, Empfaenger, Notiz, Druckdatum)
    ON v.EinsatzID = e.EinsatzID
  RETURNING ReklameversandID, EinsatzID, FilmID
)
INSERT INTO ReklameversandDetail (ReklameversandID, ReklameartID, Anzahl, Notiz)
SELECT k.ReklameversandID, d.ReklameartID, d.Anzahl, d.Notiz
FROM kopf k JOIN FilmReklameDetail d ON d.FilmID = k.FilmID;

-- Free: posters and flyers for a festival of the Hamburg operator, without engagement, sent to the
-- operator's office.
WITH kopf AS (
  INSERT INTO Reklameversand (EinsatzID, FilmID, BetreiberID, TheaterID, Notiz, Termin, Tage, ReklameEmpfaenger,
                              Bearbeitung)
  VALUES (0, 2, 2, 3, 'Sommerfestival: Material für alle Häuser', current_date + 14, 0, 1, localtimestamp(3))
  RETURNING ReklameversandID
)
INSERT INTO ReklameversandDetail (ReklameversandID, ReklameartID, Anzahl, Notiz)
SELECT k.ReklameversandID, v.ReklameartID, v.Anzahl, v.Notiz
FROM kopf k CROSS JOIN (VALUES (1, 25, 'gerollt, nicht gefaltet'), (4, 2000, NULL)) AS v (ReklameartID, Anzahl, Notiz);
