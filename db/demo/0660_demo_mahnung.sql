-- Dunning: open items at levels 0, 2 and 3, an overpaid engagement, operators whose letters go to
-- themselves and one whose letters go to its chain.
--   engagement 15 (Rheinkino Köln, due for 40 days) at level 2, last dunned 20 days ago: raised again
--   engagement 22 (Hansa Kino Hamburg, long overdue) at level 3, last dunned 30 days ago: the
--     operator pays the dunning fee
--   engagement 16 (Rheinkino Köln, due for a few days) stays at level 0
--   engagement 98 (Kinowelt Berlin, booking 6802) overpaid by a payment: listed, never raised
-- Kinowelt Berlin and Alpenlicht receive their letters themselves; Rheinkino Köln's go to its chain.
UPDATE Betreiber SET MahnungEmpfaenger = 1, Anschriftzusatz = 'Buchhaltung' WHERE BetreiberID = 1;
UPDATE Betreiber SET MahnungEmpfaenger = 1 WHERE BetreiberID IN (2, 3);

UPDATE Einsatz SET Mahnstufe = 2, LetzteMahnung = date_trunc('second', localtimestamp) - interval '20 days'
WHERE EinsatzID = 15;
UPDATE Einsatz SET Mahnstufe = 3, LetzteMahnung = date_trunc('second', localtimestamp) - interval '30 days'
WHERE EinsatzID = 22;

-- the remainder as the database computes it now, then a payment 57.60 above it
SELECT fnEinsatzBerechnenMenge(ARRAY[98]);
INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, VerleihbankID, Notiz)
SELECT e.EinsatzID, current_date - 2, current_date - 2, eb.Restbetrag + 57.60, 1, 'Überzahlung'
FROM Einsatz e JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
WHERE e.EinsatzID = 98;
