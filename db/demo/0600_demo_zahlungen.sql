-- Demo data of the receipt allocation: open items of two operators and the receipts that pay them,
-- each naming its booking numbers in the reference text as operators write them ("6801-1-26"), so
-- that the receipt form finds the items and allocates them. All for "Alles auf Anfang", which no
-- other demo data plays, and well before this play week, so that the lists of this and next week
-- stay as they are:
--   6801  Alpenlicht München (operator 3), weeks 1 and 2 settled 18 and 17 play weeks back and long
--         overdue (status OP): week 1 is open in full, so that paying it now brings interest above
--         the company's minimum; week 2 is part paid by a manual payment, its remainder small
--         enough that its interest stays below the minimum
--   6802  Kinowelt am Ku'damm (operator 1), week 1 settled three play weeks back and not yet due
-- No receipt is allocated yet: each one's rest is its amount. Alpenlicht's receipt pays both weeks
-- exactly; Kinowelt's pays its week with 50,00 left over.
-- Only the inputs are written; invoice amounts and remainders follow from them in the database.

WITH woche AS (
  SELECT fnDemoSpielwoche() AS diese
),
plan (TBNr, TBWoche, TheaterID, HausID, BetreiberID, Wochen, Besucher, Kasse) AS (
  VALUES (6801, 1, 4, 9, 3, 18, 1124, 11240.00)
  UNION ALL SELECT 6801, 2, 4, 9, 3, 17, 687, 6870.00
  UNION ALL SELECT 6802, 1, 1, 2, 1, 3, 402, 4020.00
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Erstellung)
-- the year of a booking is the year its first week starts in
SELECT p.TBNr, p.TBWoche, extract(year FROM w.diese - 7 * (p.Wochen + p.TBWoche - 1))::integer, 19, p.TheaterID,
       p.HausID, p.BetreiberID, w.diese - 7 * p.Wochen, w.diese - 7 * p.Wochen + 6, w.diese - 7 * p.Wochen + 13,
       w.diese - 7 * p.Wochen + 27, 0.45, 0.00, 5, 0, 0, 0, 1, 4, w.diese - 7 * p.Wochen - 28
FROM plan p CROSS JOIN woche w
ORDER BY p.TBNr, p.TBWoche;

-- the booking confirmations, printed the day the bookings were made
INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum)
SELECT e.EinsatzID, 1, 0, 2, e.Erstellung + time '10:30'
FROM Einsatz e WHERE e.TBNr BETWEEN 6801 AND 6802 AND e.FilmID = 19
ORDER BY e.EinsatzID;

-- Settled three days after the week, the planning values kept as the settlement keeps them; the
-- levy is 3 % of the takings without VAT.
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie
FROM Einsatz WHERE TBNr BETWEEN 6801 AND 6802 AND FilmID = 19
ORDER BY EinsatzID;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, FFA, MwStEnthalten)
SELECT e.EinsatzID, e.TerminBis + 3, p.Besucher, p.Kasse,
       round((p.Kasse - round(p.Kasse * 7 / 107, 2)) * 0.03, 2), round(p.Kasse * 7 / 107, 2)
FROM Einsatz e
JOIN (VALUES (6801, 1, 1124, 11240.00), (6801, 2, 687, 6870.00), (6802, 1, 402, 4020.00))
  AS p (TBNr, TBWoche, Besucher, Kasse) ON p.TBNr = e.TBNr AND p.TBWoche = e.TBWoche
WHERE e.FilmID = 19
ORDER BY e.EinsatzID;
UPDATE Einsatz SET Belegdatum = TerminBis + 3 WHERE TBNr BETWEEN 6801 AND 6802 AND FilmID = 19;

-- Week 2 in Munich: a part payment booked by hand, without a receipt, soon after its due date.
INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, VerleihbankID, Notiz)
SELECT e.EinsatzID, e.Zahlungstermin + 5, e.Zahlungstermin + 5, 2500.00, 1, 'Teilzahlung'
FROM Einsatz e WHERE e.TBNr = 6801 AND e.TBWoche = 2 AND e.FilmID = 19;

-- The receipts from the bank, entered yesterday, not yet allocated.
INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Restbetrag, Verwendungszweck,
                             Belegnummer, ZahlungseingangArtID)
SELECT r.BetreiberID, 1, current_date - 1, r.Betrag, r.Betrag, r.Zweck, r.Belegnummer, 1
FROM (
  SELECT 3 AS BetreiberID, 1 AS Nr,
         (SELECT sum(b.Restbetrag) FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID
          WHERE e.TBNr = 6801 AND e.FilmID = 19) AS Betrag,
         (SELECT 'Alpenlicht Betriebs GmbH RE TB ' || string_agg(e.TBNr || '-' || e.TBWoche || '-'
                                                                  || right(e.TBJahr::text, 2), ' ' ORDER BY e.TBWoche)
          FROM Einsatz e WHERE e.TBNr = 6801 AND e.FilmID = 19) AS Zweck,
         'KA 231/1' AS Belegnummer
  UNION ALL
  SELECT 1, 2,
         (SELECT b.Restbetrag + 50.00 FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID
          WHERE e.TBNr = 6802 AND e.TBWoche = 1 AND e.FilmID = 19),
         (SELECT 'Filmmiete ' || e.TBNr || '-' || e.TBWoche || '-' || right(e.TBJahr::text, 2) || ' Kinowelt Berlin'
          FROM Einsatz e WHERE e.TBNr = 6802 AND e.TBWoche = 1 AND e.FilmID = 19),
         'KA 231/2'
) r
ORDER BY r.Nr;
