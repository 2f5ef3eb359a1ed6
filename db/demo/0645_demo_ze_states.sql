-- Demo data of the receipt module: receipts of Hansa Kino Hamburg (operator 2) in every state the
-- module shows, paying four weeks of "Alles auf Anfang" in the Elbe-Kino Altona (bookings 6451 to
-- 6454, settled 20 to 23 play weeks back, long overdue), so that no week stays open:
--   KA 645/1  open: pays 6451-1 in full with the interest its late payment made, recorded and linked
--             to the payment; 250,00 are left over
--   KA 645/2  fully allocated: pays 6452-1 exactly, in time, without interest record
--   KA 645/3  cancelled with the payment it had made (through dbo.StorniereZahlungseingang)
--   KA 645/4  written off ("Ausgebu."): pays 6453-1, its remainder of 0,01 written off
--   KA 645/5  created today, not yet allocated
--   KA 645/6  pays 6454-1 and keeps a remainder of 0,02, which "Ausbuchen..." offers
-- Everything is relative to the day of the installation (current_date). Only the inputs are
-- written; invoice amounts and remainders follow from them in the database.

WITH woche AS (
  SELECT fnDemoSpielwoche() AS diese
),
plan (TBNr, Wochen, Besucher, Kasse) AS (
  VALUES (6451, 23, 512, 4608.00)
  UNION ALL SELECT 6452, 22, 431, 3879.00
  UNION ALL SELECT 6453, 21, 388, 3492.00
  UNION ALL SELECT 6454, 20, 296, 2664.00
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Erstellung)
-- the year of a booking is the year its first week starts in
SELECT p.TBNr, 1, extract(year FROM w.diese - 7 * p.Wochen)::integer, 19, 11, 21, 2, w.diese - 7 * p.Wochen,
       w.diese - 7 * p.Wochen + 6, w.diese - 7 * p.Wochen + 13, w.diese - 7 * p.Wochen + 27, 0.45, 0.00, 5, 0, 0, 0,
       1, 4, w.diese - 7 * p.Wochen - 28
FROM plan p CROSS JOIN woche w
ORDER BY p.TBNr;

INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie
FROM Einsatz WHERE TBNr BETWEEN 6451 AND 6454 AND FilmID = 19
ORDER BY EinsatzID;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, FFA, MwStEnthalten)
SELECT e.EinsatzID, e.TerminBis + 3, p.Besucher, p.Kasse,
       round((p.Kasse - round(p.Kasse * 7 / 107, 2)) * 0.03, 2), round(p.Kasse * 7 / 107, 2)
FROM Einsatz e
JOIN (VALUES (6451, 512, 4608.00), (6452, 431, 3879.00), (6453, 388, 3492.00), (6454, 296, 2664.00))
  AS p (TBNr, Besucher, Kasse) ON p.TBNr = e.TBNr
WHERE e.FilmID = 19 AND e.TBWoche = 1
ORDER BY e.EinsatzID;
UPDATE Einsatz SET Belegdatum = TerminBis + 3 WHERE TBNr BETWEEN 6451 AND 6454 AND FilmID = 19;

-- The late payment of 6451-1 makes an interest record, which it pays together with the week.
INSERT INTO Verrechnung (EinsatzID, Belegdatum, IsNetto, NettoBetrag, BruttoBetrag, MwStID, VerrechnungartID)
SELECT e.EinsatzID, e.Zahlungstermin + 30, 0, -38.72, -38.72, 0, 3
FROM Einsatz e WHERE e.TBNr = 6451 AND e.TBWoche = 1 AND e.FilmID = 19;

-- The receipts: their amounts from what the weeks owe; each names its booking as operators write it.
INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Restbetrag, Verwendungszweck,
                             Belegnummer, ZahlungseingangArtID)
SELECT 2, 1, r.Belegdatum, r.Betrag, r.Betrag, r.Zweck, r.Belegnummer, 1
FROM (
  SELECT 1 AS Nr, e.Zahlungstermin + 30 AS Belegdatum, b.Restbetrag + 250.00 AS Betrag,
         'Hansa Altona Filmmiete TB ' || e.TBNr || '-1-' || right(e.TBJahr::text, 2) AS Zweck,
         'KA 645/1' AS Belegnummer
  FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID WHERE e.TBNr = 6451 AND e.FilmID = 19
  UNION ALL
  SELECT 2, e.Zahlungstermin - 2, b.Restbetrag,
         'Elbe-Kino TB ' || e.TBNr || '-1-' || right(e.TBJahr::text, 2), 'KA 645/2'
  FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID WHERE e.TBNr = 6452 AND e.FilmID = 19
  UNION ALL
  SELECT 3, current_date - 9, 980.00, 'Elbe-Kino Altona Abschlag', 'KA 645/3'
  UNION ALL
  SELECT 4, e.Zahlungstermin + 1, b.Restbetrag + 0.01,
         'TB ' || e.TBNr || '-1-' || right(e.TBJahr::text, 2) || ' Elbe-Kino', 'KA 645/4'
  FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID WHERE e.TBNr = 6453 AND e.FilmID = 19
  UNION ALL
  SELECT 5, current_date, 1500.00, 'Hansa Kino Akonto Altona', 'KA 645/5'
  UNION ALL
  SELECT 6, e.Zahlungstermin + 4, b.Restbetrag + 0.02,
         'Filmmiete ' || e.TBNr || '-1-' || right(e.TBJahr::text, 2), 'KA 645/6'
  FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID WHERE e.TBNr = 6454 AND e.FilmID = 19
) r
ORDER BY r.Nr;

-- The payments taken from them: each week's whole remainder, dated on its receipt; the cancelled
-- receipt had paid part of 6452-1, which its cancellation takes back.
INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, VerleihbankID, Notiz, ZahlungseingangID)
SELECT e.EinsatzID, z.Belegdatum, z.Belegdatum, b.Restbetrag, 1, z.Verwendungszweck, z.ZahlungseingangID
FROM Zahlungseingang z
JOIN Einsatz e ON e.FilmID = 19 AND e.TBWoche = 1
  AND e.TBNr = CASE z.Belegnummer WHEN 'KA 645/1' THEN 6451 WHEN 'KA 645/2' THEN 6452 WHEN 'KA 645/4' THEN 6453
                                  WHEN 'KA 645/6' THEN 6454 END
JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID
WHERE z.Belegnummer IN ('KA 645/1', 'KA 645/2', 'KA 645/4', 'KA 645/6')
ORDER BY z.ZahlungseingangID;
INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, VerleihbankID, Notiz, ZahlungseingangID)
SELECT e.EinsatzID, z.Belegdatum, z.Belegdatum, 400.00, 1, z.Verwendungszweck, z.ZahlungseingangID
FROM Zahlungseingang z, Einsatz e
WHERE z.Belegnummer = 'KA 645/3' AND e.TBNr = 6453 AND e.TBWoche = 1 AND e.FilmID = 19;
DO $$
DECLARE
  v_id integer := (SELECT ZahlungseingangID FROM Zahlungseingang WHERE Belegnummer = 'KA 645/3');
BEGIN
  CALL dbo.StorniereZahlungseingang(v_id, 0);
END $$;

-- The interest record belongs to the payment that made it, as the allocation posting links it.
UPDATE Zahlung p SET VerrechnungID = v.VerrechnungID
FROM Verrechnung v, Zahlungseingang z
WHERE v.EinsatzID = p.EinsatzID AND v.VerrechnungartID = 3 AND z.ZahlungseingangID = p.ZahlungseingangID
  AND z.Belegnummer = 'KA 645/1';

-- The remainder of 0,01 written off.
UPDATE Zahlungseingang SET ZahlungseingangArtID = 0 WHERE Belegnummer = 'KA 645/4';
