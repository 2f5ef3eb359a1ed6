-- Demo data of the mass change and the trailer list: one play week five weeks after the
-- installation with bookings 6501 to 6505 of "Der Pate von St. Pauli" and "Sommer am Fluss" in
-- four screens. 6501 to 6504 are booked at a rate (status "TB"), 6505 is a flat price with its
-- booking (status "FIX"); 6501 already has a printed confirmation, so a new start date queues a
-- change-of-dates notice for it. Every week carries trailers; those of 6502 are already reported,
-- so the supplementary trailer list leaves them out.
WITH woche AS (
  SELECT (fnDemoSpielwoche() + 35) AS von
),
saal AS (
  SELECT h.HausID, h.TheaterID, t.BetreiberID, row_number() OVER (ORDER BY h.HausID) AS nr
  FROM Haus h JOIN Theater t ON t.TheaterID = h.TheaterID
  WHERE h.TheaterID > 0
),
buchung (TBNr, FilmID, Saal, LMSatz, LMGarantie, AnzahlTrailer, AnzahlTrailerGemeldet) AS (
  VALUES (6501, 1, 1, 0.50, 150.00, 2, 0), (6502, 1, 2, 0.45, 0.00, 1, 1), (6503, 2, 3, 0.50, 100.00, 3, 1),
         (6504, 2, 4, 0.40, 0.00, 1, 0), (6505, 1, 3, 0.00, 400.00, 1, 0)
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger, VorstellungenTag,
                     AnzahlTrailer, AnzahlTrailerGemeldet, Erstellung)
SELECT b.TBNr, 1, extract(year FROM w.von)::integer, b.FilmID, s.TheaterID, s.HausID, s.BetreiberID, w.von,
       w.von + 6, w.von + 13, w.von + 27, b.LMSatz, b.LMGarantie, 5, 0, 4, b.AnzahlTrailer, b.AnzahlTrailerGemeldet,
       current_date
FROM buchung b
CROSS JOIN woche w
JOIN saal s ON s.nr = b.Saal;

-- the flat price's booking with the planning snapshot, as the edit dialog's save writes them
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz WHERE TBNr = 6505;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, FFAausNetto)
SELECT EinsatzID, current_date, 0, 0, 1 FROM Einsatz WHERE TBNr = 6505;

INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum)
SELECT EinsatzID, 0, 0, 0, current_date FROM Einsatz WHERE TBNr = 6501;
