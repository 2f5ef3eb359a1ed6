-- Demo data of the engagement dialog. Already there from the earlier files: flat prices with a
-- printed confirmation (Elbe-Kino Altona, also invoiced), settled weeks (booking 1, the Leipzig
-- weeks of "Der Uhrmacher"), a cinema in category 1001 (Kinoleipzig Passage), copies per version
-- and weekly rate scales (every film; "Der Pate von St. Pauli" with five weeks) and e-delivery
-- depots of films and cinemas. Added here: a series of three weeks with a settled and invoiced
-- and a settled week, a playing circuit of two operators, and a film whose licence has ended.
-- Dates follow the day of installation; the series lies before this play week, so that the
-- panels and dispatch lists of this and next week stay as they are.

-- Hansa Lichtspiele (Hansa Kino Hamburg KG) and the Donaulichtspiele Regensburg (Alpenlicht
-- Betriebs GmbH) play in circuit 12: an engagement in Hamburg may move to Regensburg.
UPDATE Theater SET AbspielringNr = 12 WHERE TheaterID IN (3, 7);

-- "Nebel über Hamburg" is still offered, but its licence ended ten days ago.
UPDATE Film SET LizenzBis = current_date - 10 WHERE FilmID = 4;

-- Booking 6201: "Sommer am Fluss" back in the big hall of the Hansa Lichtspiele for three play
-- weeks at the rates of its scale (50, 45 and 40 %), booked three weeks before the first.
WITH woche AS (
  SELECT fnDemoSpielwoche() - 21 AS erste
),
serie (TBWoche, Von, LMSatz) AS (
  SELECT 1, w.erste, 0.50 FROM woche w
  UNION ALL SELECT 2, w.erste + 7, 0.45 FROM woche w
  UNION ALL SELECT 3, w.erste + 14, 0.40 FROM woche w
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Erstellung)
SELECT 6201, s.TBWoche, extract(year FROM w.erste)::integer, 2, 3, 6, 2, s.Von, s.Von + 6, s.Von + 13,
       s.Von + 27, s.LMSatz, 0, 5, 0, 15, 25, 1, 5, w.erste - 21
FROM serie s CROSS JOIN woche w;

UPDATE EinsatzSerie s SET FassungID = 1, Notiz = 'Hamburger Premiere mit Regiegespräch'
WHERE s.TBNr = 6201 AND s.TBJahr = (SELECT e.TBJahr FROM Einsatz e WHERE e.TBNr = 6201 AND e.TBWoche = 1);

-- The confirmations of the first two weeks are printed, that of the third waits.
INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum)
SELECT e.EinsatzID, 1, 0, 2, CASE WHEN e.TBWoche <= 2 THEN e.Erstellung + (e.TBWoche - 1) * 7 + 1 END
FROM Einsatz e WHERE e.TBNr = 6201
ORDER BY e.TBWoche;

-- Weeks 1 and 2 are settled; week 1 is invoiced and the invoice printed.
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz WHERE TBNr = 6201 AND TBWoche <= 2;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse)
SELECT e.EinsatzID, e.TerminBis + 3, v.Besucher, v.Kasse
FROM Einsatz e
JOIN (VALUES (1, 1240, 11780.00), (2, 860, 8170.00)) AS v (TBWoche, Besucher, Kasse) ON v.TBWoche = e.TBWoche
WHERE e.TBNr = 6201;
-- The invoice gets its number, and is printed, once the invoices of fixed days have theirs
-- (0530_demo_rechnungsnummern.sql).
UPDATE Einsatz SET Belegdatum = TerminBis + 4 WHERE TBNr = 6201 AND TBWoche = 1;
INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart)
SELECT EinsatzID, 1, 8, 2 FROM Einsatz WHERE TBNr = 6201 AND TBWoche = 1;
