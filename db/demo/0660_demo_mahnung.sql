-- Dunning: open items at levels 0, 2 and 3, an overpaid engagement, operators whose letters go to
-- themselves and one whose letters go to its chain.
--   6106-1 (Rheinkino Köln, due for 40 days) at level 2, last dunned 20 days ago: raised again
--   6301-2 (Hansa Kino Hamburg, long overdue) at level 3, last dunned 30 days ago: the operator
--     pays the dunning fee
--   6107-1 (Rheinkino Köln, due for a few days) stays at level 0
--   6802-1 (Kinowelt Berlin) overpaid by a payment: listed, never raised
-- The weeks are named by booking, film and week: their keys follow from how many rows the demo
-- files before wrote.
-- Kinowelt Berlin and Alpenlicht receive their letters themselves; Rheinkino Köln's go to its chain.
UPDATE Betreiber SET MahnungEmpfaenger = 1, Anschriftzusatz = 'Buchhaltung' WHERE BetreiberID = 1;
UPDATE Betreiber SET MahnungEmpfaenger = 1 WHERE BetreiberID IN (2, 3);

UPDATE Einsatz SET Mahnstufe = 2, LetzteMahnung = date_trunc('second', localtimestamp) - interval '20 days'
WHERE TBNr = 6106 AND TBWoche = 1 AND FilmID = 5;
UPDATE Einsatz SET Mahnstufe = 3, LetzteMahnung = date_trunc('second', localtimestamp) - interval '30 days'
WHERE TBNr = 6301 AND TBWoche = 2 AND FilmID = 10;

-- the remainder as the database computes it now, then a payment 57.60 above it
SELECT fnEinsatzBerechnenMenge(ARRAY(SELECT EinsatzID FROM Einsatz WHERE TBNr = 6802 AND TBWoche = 1 AND FilmID = 19));
INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, VerleihbankID, Notiz)
SELECT e.EinsatzID, current_date - 2, current_date - 2, eb.Restbetrag + 57.60, 1, 'Überzahlung'
FROM Einsatz e JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
WHERE e.TBNr = 6802 AND e.TBWoche = 1 AND e.FilmID = 19;
