-- Demo data of the dispo book: the digital film "Lichter über der Elbe" (film 360, versions
-- "Digital 2D deutsch" and "Digital 3D deutsch", both of version type 2) booked in cinemas of the
-- districts Nord (Hamburg) and Ost (Berlin, Leipzig) over six play weeks around today: this play
-- week is week 3 of the six. Bookings (TBNr, booking year = year of the first week):
--   3601  Kinowelt am Ku'damm, Saal 1, 2D, weeks 1-6 (the whole run)
--   3602  Kinowelt Alexanderplatz, Saal 1, 3D, weeks 1-3
--   3603  Kinoleipzig Passage, Passage 1, 2D, weeks 4-6 (takes over the print of 3604)
--   3604  Kinowelt Alexanderplatz, Saal 2, 2D, weeks 1-3
--   3605  Hansa Lichtspiele, Großer Saal, 2D, weeks 1, 2 and 4 (week 3 missing)
--   3606  2D, weeks 1-2 in the Hansa Lichtspiele (Studio), then weeks 3-4 in the Kinoleipzig
--         Passage (Passage 2): the booking changes cinema
-- Later demo files add keys and key depots on this film.

INSERT INTO Film (FilmID, Titel, Kurztitel, Originaltitel, FilmNr, Laenge, LandID, FSK, VerleihID, Bundesstart,
                  DefaultLMSatz, FilmlagerID, DigitallagerID, KDMLagerID, ReklamelagerID, Aktiv, EDelivery)
VALUES (360, 'Lichter über der Elbe', 'Lichter über der Elbe', 'Lights over the Elbe', 3600, 108, 1, 2, 1,
        fnDemoSpielwoche() - 14, 0.45, 1, 3, 3, 4, 1, 1);
-- the identity continues after the fixed key
SELECT setval(pg_get_serial_sequence('film', 'filmid'),
              greatest((SELECT max(FilmID) FROM Film), (SELECT last_value FROM film_filmid_seq)), true);

INSERT INTO FilmFassung (FilmID, FassungID, Anzahl) VALUES (360, 1, 4), (360, 2, 2);

WITH woche AS (
  SELECT fnDemoSpielwoche() - 14 AS erste
),
plan (TBNr, TBWoche, Woche, TheaterID, HausID, BetreiberID) AS (
  VALUES (3601, 1, 1, 1, 1, 1), (3601, 2, 2, 1, 1, 1), (3601, 3, 3, 1, 1, 1), (3601, 4, 4, 1, 1, 1),
         (3601, 5, 5, 1, 1, 1), (3601, 6, 6, 1, 1, 1),
         (3602, 1, 1, 2, 4, 1), (3602, 2, 2, 2, 4, 1), (3602, 3, 3, 2, 4, 1),
         (3603, 1, 4, 6, 13, 4), (3603, 2, 5, 6, 13, 4), (3603, 3, 6, 6, 13, 4),
         (3604, 1, 1, 2, 5, 1), (3604, 2, 2, 2, 5, 1), (3604, 3, 3, 2, 5, 1),
         (3605, 1, 1, 3, 6, 2), (3605, 2, 2, 3, 6, 2), (3605, 3, 4, 3, 6, 2),
         (3606, 1, 1, 3, 7, 2), (3606, 2, 2, 3, 7, 2), (3606, 3, 3, 6, 14, 4), (3606, 4, 4, 6, 14, 4)
),
termin AS (
  SELECT p.*, w.erste + 7 * (p.Woche - 1) AS Von,
         extract(year FROM w.erste + 7 * (min(p.Woche) OVER (PARTITION BY p.TBNr) - 1))::integer AS Jahr
  FROM plan p CROSS JOIN woche w
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger, VorstellungenTag,
                     Erstellung)
SELECT t.TBNr, t.TBWoche, t.Jahr, 360, t.TheaterID, t.HausID, t.BetreiberID, t.Von, t.Von + 6, t.Von + 13, t.Von + 27,
       0.45, 0, 5, 0, 4, current_date - 30
FROM termin t
ORDER BY t.TBNr, t.TBWoche;

UPDATE EinsatzSerie s
SET FassungID = CASE s.TBNr WHEN 3602 THEN 2 ELSE 1 END
WHERE s.TBNr BETWEEN 3601 AND 3606
  AND s.TBJahr = (SELECT e.TBJahr FROM Einsatz e WHERE e.TBNr = s.TBNr AND e.FilmID = 360 AND e.TBWoche = 1);

UPDATE Einsatz SET Notiz = 'Kopie geht nach Woche 3 an die Kinoleipzig Passage'
WHERE FilmID = 360 AND TBNr = 3606 AND TBWoche = 2;
