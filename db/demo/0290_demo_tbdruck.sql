-- Print jobs over settled engagements, so that every kind of document renders over demo data:
-- settlement amounts, an offsetting entry, interest on arrears, the company's logo, and an
-- unprinted job of each kind (kind 1, the short booking confirmation, excepted: the print-run
-- tests own every job of that kind). Engagement 5 (Vienna, an operator with a VAT id) is invoiced without
-- VAT: reverse charge.

UPDATE Verleih SET Logo = decode('iVBORw0KGgoAAAANSUhEUgAAADAAAAAQCAIAAADfzGvmAAAALklEQVR42mOQ9+shCZ0w0iAJfdgiRxJiGHXQqINGHTTqoFEHjTpo1EGjDqKvgwDKg90usiyQPwAAAABJRU5ErkJggg==', 'base64')
WHERE VerleihID = 1;

UPDATE Einsatz SET LMMwStID = 0 WHERE EinsatzID = 5;

INSERT INTO Verrechnung (EinsatzID, Belegdatum, NettoBetrag, BruttoBetrag, MwStID, VerrechnungartID) VALUES
  (4, '2026-02-02', 120.00, 142.80, 5, 13),
  (1, '2026-03-02', -18.40, -18.40, 0, 3);  -- interest on arrears is stored negative

-- The invoiced weeks are settled: the takings are the inputs, and the database computes film rent,
-- side costs, VAT and the journal from them as for every settlement (booking 1's first week was
-- settled in the first file). Week 2 of booking 1 is cancelled by a credit note below and stays
-- unpaid; Munich (3-1), Vienna (4-1, without VAT) and the estimate invoice of Alexanderplatz (7-1)
-- are paid in full on their due dates, so that no operator gets an open item or a letter from
-- them. The takings give the film rents the printed documents show: 3.120,00, 5.210,40 (above the
-- guarantee), 2.875,00 and 4.180,25.
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz WHERE EinsatzID IN (2, 4, 5, 8)
ORDER BY EinsatzID;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, FFA, MwStEnthalten, Schaetzrechnung)
SELECT e.EinsatzID, e.TerminBis + 3, v.Besucher, v.Kasse,
       CASE WHEN v.Deutschland THEN round((v.Kasse - round(v.Kasse * 7 / 107, 2)) * 0.03, 2) ELSE 0 END,
       CASE WHEN v.Deutschland THEN round(v.Kasse * 7 / 107, 2) ELSE 0 END, v.Schaetzung
FROM Einsatz e
JOIN (VALUES (2, 906, 8604.12, true, 0), (4, 1210, 12100.12, true, 0), (5, 710, 6388.88, false, 0),
             (8, 1079, 10247.11, true, 1))
  AS v (EinsatzID, Besucher, Kasse, Deutschland, Schaetzung) ON v.EinsatzID = e.EinsatzID
ORDER BY e.EinsatzID;
INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, VerleihbankID, Notiz)
SELECT e.EinsatzID, e.Zahlungstermin, e.Zahlungstermin, b.Restbetrag, 1, 'Überweisung'
FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID
WHERE e.EinsatzID IN (4, 5, 8)
ORDER BY e.EinsatzID;

-- the second week of booking 1 was invoiced and its printed invoice is cancelled by a cancellation
-- invoice (a credit note) that names it: as the settlement makes it, the credit note is queued
-- before the engagement takes its own number, and it waits unprinted
UPDATE Einsatz SET Rechnungsnummer = 2, Belegdatum = '2026-01-27' WHERE EinsatzID = 2;
INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, Drucktext, Datum)
VALUES (2, 0, 0, 8, 2, 'Rechnung', TIMESTAMP '2026-01-27 11:20');
INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, StornierteTBDruckID)
SELECT 2, 0, 0, 11, 2, TBDruckID FROM TBDruck WHERE EinsatzID = 2 AND Art = 8;
UPDATE Einsatz SET Rechnungsnummer = 3, Belegdatum = '2026-02-02' WHERE EinsatzID = 2;
UPDATE Einsatz SET Rechnungsnummer = 4, Belegdatum = '2026-02-03' WHERE EinsatzID = 4;
UPDATE Einsatz SET Rechnungsnummer = 5, Belegdatum = '2026-02-03' WHERE EinsatzID = 5;

INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart) VALUES
  (4, 0, 0, 2, 2),
  (6, 0, 0, 3, 0),
  (7, 0, 0, 4, 2),
  (1, (SELECT max(VerrechnungID) FROM Verrechnung WHERE VerrechnungartID = 3), 1, 7, 2),
  (4, 0, 0, 8, 2),
  (5, 0, 1, 8, 2),
  (8, 0, 0, 9, 2);
-- a dunning letter carries the operator's key
INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart) VALUES (1, 1, 10, 2);
