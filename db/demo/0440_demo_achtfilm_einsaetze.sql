-- Bookings of the partner distributor 8 (Achtfilm Verleih GmbH), so that its restricted demo login
-- "jxxerqmqfvhvxylpw" finds its own engagements, documents and keys in the windows it may use:
--   8101  "Acht Tage Regen", Alpenlicht München, Kino 2, 2D, the two play weeks before this one,
--         with a key over both weeks
--   8102  "Acht Tage Regen", Kinoleipzig Passage, Passage 1, 2D, the play week before this one
--   8103  "Die Brücke am Inn", Kino am Spreeufer, Saal Ufer, 3D, the two play weeks before this one
-- The towns Köln and Regensburg keep without live bookings.
-- Their confirmations are printed and none is settled yet. The bookings lie before this play week,
-- so that the lists, panels and dispatch lists of this and next week, the print queue and the
-- settlement runs stay as the earlier files make them.

WITH woche AS (
  SELECT fnDemoSpielwoche() AS diese
),
plan (TBNr, TBWoche, FilmNr, TheaterID, HausID, BetreiberID, Wochen, LMSatz) AS (
  VALUES (8101, 1, 1801, 4, 9, 3, 2, 0.45), (8101, 2, 1801, 4, 9, 3, 1, 0.40),
         (8102, 1, 1801, 6, 13, 4, 1, 0.45),
         (8103, 1, 1802, 12, 22, 1, 2, 0.40), (8103, 2, 1802, 12, 22, 1, 1, 0.40)
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Erstellung)
-- a booking's year is the year of its first week
SELECT p.TBNr, p.TBWoche, extract(year FROM w.diese - 7 * max(p.Wochen) OVER (PARTITION BY p.TBNr))::integer, f.FilmID, p.TheaterID, p.HausID,
       p.BetreiberID, w.diese - 7 * p.Wochen, w.diese - 7 * p.Wochen + 6, w.diese - 7 * p.Wochen + 13,
       w.diese - 7 * p.Wochen + 27, p.LMSatz, 0, 5, 0, 15, 20, 0, 4, w.diese - 35
FROM plan p
CROSS JOIN woche w
JOIN Film f ON f.FilmNr = p.FilmNr AND f.VerleihID = 8
ORDER BY p.TBNr, p.TBWoche;

UPDATE EinsatzSerie s
SET FassungID = CASE s.TBNr WHEN 8103 THEN 2 ELSE 1 END,
    Notiz = CASE s.TBNr WHEN 8101 THEN 'Vorpremiere mit Regisseurin am ersten Abend' END
WHERE s.TBNr BETWEEN 8101 AND 8103
  AND s.TBJahr = (SELECT e.TBJahr FROM Einsatz e WHERE e.TBNr = s.TBNr AND e.TBWoche = 1
                    AND e.FilmID IN (SELECT FilmID FROM Film WHERE VerleihID = 8));

-- the booking confirmations, printed the day the bookings were made
INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum)
SELECT e.EinsatzID, 0, 0, 2, e.Erstellung + time '10:15'
FROM Einsatz e
WHERE e.TBNr BETWEEN 8101 AND 8103 AND e.FilmID IN (SELECT FilmID FROM Film WHERE VerleihID = 8)
ORDER BY e.EinsatzID;

-- Keys: "Acht Tage Regen" in München over both weeks, exported; none yet for Leipzig.
INSERT INTO KDM (TBNr, TBJahr, Spielwoche, Wochen, Art, Drucken, Druckdatum, ExportDatum, ExportEinsatzID,
                 ExportTheaterID)
SELECT e.TBNr, e.TBJahr, e.TerminVon, 2, 0, 1, e.Erstellung + time '11:00', e.Erstellung + time '11:00', e.EinsatzID,
       e.TheaterID
FROM Einsatz e
WHERE e.TBNr = 8101 AND e.TBWoche = 1 AND e.FilmID IN (SELECT FilmID FROM Film WHERE VerleihID = 8);
