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

-- TODO(settlement issue, film rent and invoicing): these amounts stand in for the settlement's own
-- computation until the demo engagements carry settlements of their own; written after the items,
-- whose triggers recompute the derived rows.
UPDATE EinsatzBerechnet b SET Filmmiete = v.Filmmiete, Nebenkosten = v.Nebenkosten
FROM (VALUES (1, 7449.73, 0.00), (2, 3120.00, 45.00), (4, 5210.40, 80.00), (5, 2875.00, 0.00), (8, 4180.25, 30.00))
  AS v (EinsatzID, Filmmiete, Nebenkosten)
WHERE b.EinsatzID = v.EinsatzID;

-- the second week of booking 1 gets a cancellation invoice (a credit note)
UPDATE Einsatz SET Rechnungsnummer = 2, Belegdatum = '2026-01-27' WHERE EinsatzID = 2;
UPDATE Einsatz SET Rechnungsnummer = 3, Belegdatum = '2026-02-03' WHERE EinsatzID = 4;
UPDATE Einsatz SET Rechnungsnummer = 4, Belegdatum = '2026-02-03' WHERE EinsatzID = 5;

INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart) VALUES
  (4, 0, 0, 2, 2),
  (6, 0, 0, 3, 0),
  (7, 0, 0, 4, 2),
  (1, (SELECT max(VerrechnungID) FROM Verrechnung WHERE VerrechnungartID = 3), 1, 7, 2),
  (4, 0, 0, 8, 2),
  (5, 0, 1, 8, 2),
  (8, 0, 0, 9, 2),
  (2, 0, 0, 11, 2);
-- a dunning letter carries the operator's key
INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart) VALUES (1, 1, 10, 2);
