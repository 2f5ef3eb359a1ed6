-- Demo data of the mass prolongation: bookings 6401 to 6406 whose last week is last play week, each
-- on a screen of its own in the Berlin and Hamburg cinemas that are booked already (so that the
-- watchdog finds no film twice in one screen and no town becomes booked), in three versions.
-- 6401 and 6403 have no next week yet, 6402 is a fixed price (its guarantee goes over to the next
-- week), 6404 is closed against prolongation, 6405 has a cancelled next week and 6406 a booked one;
-- both count as prolonged.

WITH woche AS (
  SELECT fnDemoSpielwoche() - 7 AS aktuell
),
kinos AS (
  SELECT h.HausID, h.TheaterID, t.BetreiberID,
         row_number() OVER (ORDER BY h.Rang, h.TheaterID) AS nr
  FROM (SELECT HausID, TheaterID, row_number() OVER (PARTITION BY TheaterID ORDER BY HausID) AS Rang
        FROM Haus WHERE Geschlossen = 0 AND TheaterID IN (1, 2, 3)) h
  JOIN Theater t ON t.TheaterID = h.TheaterID
),
buchungen (TBNr, FilmID, Kino, LMSatz, LMGarantie, Notiz) AS (
  VALUES (6401, 10, 1, 0.50, 0.00, 'Prolongation erwünscht'),
         (6402, 10, 2, 0.00, 350.00, 'Festpreis'),
         (6403, 10, 3, 0.45, 0.00, NULL),
         (6404, 10, 4, 0.40, 0.00, 'Keine weitere Woche'),
         (6405, 10, 5, 0.50, 0.00, NULL),
         (6406, 10, 6, 0.50, 0.00, NULL)
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger, VorstellungenTag,
                     Erstellung, Notiz)
SELECT b.TBNr, 1, extract(year FROM w.aktuell)::integer, b.FilmID, k.TheaterID, k.HausID, k.BetreiberID, w.aktuell,
       w.aktuell + 6, w.aktuell + 20, w.aktuell + 36, b.LMSatz, b.LMGarantie, 5, 1, 4, w.aktuell - 21, b.Notiz
FROM buchungen b
CROSS JOIN woche w
JOIN kinos k ON k.nr = b.Kino;

UPDATE Einsatz SET Abgeschlossen = 1 WHERE TBNr = 6404 AND TBWoche = 1;

-- the next weeks of 6405 (cancelled) and 6406 (booked)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger, VorstellungenTag,
                     Erstellung)
SELECT TBNr, 2, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon + 7, TerminBis + 7, Abrechnungstermin + 7,
       Zahlungstermin + 7, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger, VorstellungenTag, Erstellung
FROM Einsatz WHERE TBNr IN (6405, 6406) AND TBWoche = 1;
UPDATE Einsatz SET Stornodatum = current_date WHERE TBNr = 6405 AND TBWoche = 2;

-- three versions, so that the panels show different colour bars
UPDATE EinsatzSerie s SET FassungID = v.FassungID
FROM (VALUES (6401, 1), (6402, 2), (6403, 3), (6404, 1), (6405, 2), (6406, 3)) AS v (TBNr, FassungID)
WHERE s.TBNr = v.TBNr
  AND s.TBJahr = extract(year FROM fnDemoSpielwoche() - 7)::integer
  AND EXISTS (SELECT 1 FROM Fassung f WHERE f.FassungID = v.FassungID);
