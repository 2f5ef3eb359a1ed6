-- Demo data of the payments and surcharges of an engagement: booking 6803 at Hansa Lichtspiele
-- (operator 2, no receipts), one week settled twenty play weeks back, with
--   a net surcharge the cinema deducts ("Diverses", 19 %: the gross comes from the database),
--   a gross 3D surcharge the distributor charges,
--   a manual payment made 45 days after its due date, and the interest on arrears it brought:
--   the interest row (kind 3, negative), its unprinted notice (print kind 7) and the payment's
--   link to it.
-- The payment settles everything, interest included, so the booking is paid and stays out of the
-- open-item, dunning and direct-debit lists.

WITH woche AS (
  SELECT fnDemoSpielwoche() - 7 * 20 AS von
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Erstellung)
SELECT 6803, 1, extract(year FROM w.von)::integer, 19, 3, 6, 2, w.von, w.von + 6, w.von + 13, w.von + 27, 0.45, 0.00,
       5, 0, 0, 0, 1, 4, w.von - 28
FROM woche w;

INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz WHERE TBNr = 6803 AND FilmID = 19;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, FFA, MwStEnthalten)
SELECT e.EinsatzID, e.TerminBis + 3, 512, 5120.00, round((5120.00 - round(5120.00 * 7 / 107, 2)) * 0.03, 2),
       round(5120.00 * 7 / 107, 2)
FROM Einsatz e WHERE e.TBNr = 6803 AND e.FilmID = 19;
UPDATE Einsatz SET Belegdatum = TerminBis + 3 WHERE TBNr = 6803 AND FilmID = 19;

INSERT INTO Verrechnung (EinsatzID, Belegdatum, IsNetto, NettoBetrag, BruttoBetrag, MwStID, VerrechnungartID)
SELECT e.EinsatzID, e.Belegdatum, v.IsNetto, v.Netto, v.Brutto, 5, v.Art
FROM Einsatz e
JOIN (VALUES (1, 13, 60.00, 0.00), (0, 17, 0.00, -35.70)) AS v (IsNetto, Art, Netto, Brutto) ON true
WHERE e.TBNr = 6803 AND e.FilmID = 19
ORDER BY v.Art;

-- the interest of paying the remainder 45 days late at the company's rate
INSERT INTO Verrechnung (EinsatzID, Belegdatum, IsNetto, NettoBetrag, BruttoBetrag, MwStID, VerrechnungartID)
SELECT e.EinsatzID, e.Zahlungstermin + 45, 0, 0.00,
       -round(b.Restbetrag * (SELECT VerzugszinsSatz FROM Verleih WHERE VerleihID = 1) * 45 / 365, 2), 0, 3
FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID
WHERE e.TBNr = 6803 AND e.FilmID = 19;

INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, VerleihbankID, Notiz, VerrechnungID)
SELECT e.EinsatzID, e.Zahlungstermin + 45, e.Zahlungstermin + 45, b.Restbetrag, 1, 'Überweisung',
       (SELECT max(v.VerrechnungID) FROM Verrechnung v WHERE v.EinsatzID = e.EinsatzID AND v.VerrechnungartID = 3)
FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID
WHERE e.TBNr = 6803 AND e.FilmID = 19;

INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart)
SELECT z.EinsatzID, z.VerrechnungID, 1, 7, 0
FROM Zahlung z JOIN Einsatz e ON e.EinsatzID = z.EinsatzID
WHERE e.TBNr = 6803 AND e.FilmID = 19;
