-- Demo data of the box-office import: the data service's numbers on films, releases and cinemas
-- and three bookings in the play week from Thursday 3 December 2026 whose figures the sample file
-- db/demo/boxoffice_beispiel.txt (six-digit variant) brings. Import it from the box-office
-- window's "Starten": "Das Leuchten der Stadt" in the Kinowelt am Ku'damm comes in two releases
-- that are summed, "Sommer am Fluss" in the Elbe-Kino Altona carries flags, and "Die letzte
-- Vorstellung" in the Alpenlicht München reports Monday to Sunday across two play weeks. One record names
-- a cinema number that no cinema carries, so the import asks whether to go on.

-- The films are followed in the box-office window. Every demo film already has a digital number
-- (20000 + film); the first three get an analogue one and their releases numbers of their own.
UPDATE Film SET Boxoffice = 1 WHERE FilmID IN (1, 2, 3);
UPDATE Film SET EDINrAnalog = 30000 + FilmID WHERE FilmID IN (1, 2, 3);
UPDATE FilmFassung SET EDINr = 100000 + FilmID * 100 + FassungID WHERE FilmID IN (1, 2, 3) AND FassungID IN (1, 3);

-- Booking 7501: "Das Leuchten der Stadt", Kinowelt am Ku'damm, Saal 1.
-- Booking 7502: "Sommer am Fluss", Elbe-Kino Altona, Elbsaal.
-- Booking 7503: "Die letzte Vorstellung", Alpenlicht München, Kino 1, two weeks from 26 November.
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger, VorstellungenTag,
                     Erstellung)
SELECT v.TBNr, v.TBWoche, 2026, v.FilmID, v.TheaterID, v.HausID, v.BetreiberID, v.Von, v.Von + 6, v.Von + 13,
       v.Von + 27, 0.45, 0, 5, 0, 4, DATE '2026-11-02'
FROM (VALUES (7501, 1, 1, 1, 1, 1, DATE '2026-12-03'),
             (7502, 1, 2, 11, 21, 2, DATE '2026-12-03'),
             (7503, 1, 3, 4, 8, 3, DATE '2026-11-26'),
             (7503, 2, 3, 4, 8, 3, DATE '2026-12-03'))
     AS v (TBNr, TBWoche, FilmID, TheaterID, HausID, BetreiberID, Von)
WHERE NOT EXISTS (SELECT 1 FROM Einsatz e WHERE e.TBNr = v.TBNr AND e.TBWoche = v.TBWoche AND e.TBJahr = 2026);

UPDATE EinsatzSerie SET FassungID = 1 WHERE TBJahr = 2026 AND TBNr IN (7501, 7502, 7503);
