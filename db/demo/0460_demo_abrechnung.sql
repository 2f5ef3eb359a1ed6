-- Demo data of the settlement. Already there from the earlier files: settled weeks in Germany
-- (booking 1, the Leipzig weeks, booking 6201), flat prices (Elbe-Kino Altona and others),
-- surcharge items, unprinted invoice jobs (engagements 1, 4 and 5) and printed ones (6201 week 1),
-- and the cinema statements of booking 6201, whose weeks are settled. Added here, all for
-- "Die Reise zum Mond" and before this play week, so that the lists of this and next week stay:
--   6602  Annenkino Graz, Austria: week 1 settled with VgnSt, AKM and Investschilling and two
--         surcharge items, week 2 not yet
--   6603  Kinowelt Alexanderplatz, Germany, not yet settled, with the cinema's imported statement
--         and its days, so that the settlement dialog shows its statement box and marks where the
--         cinema differs (its advertising) and offers the takeover
-- Only the inputs are written; the settlement's amounts follow from them in the database.

-- The weeks: Graz two and one play weeks before this one (Austria's week starts on a Friday), the
-- Berlin week the play week before this one.
WITH woche AS (
  SELECT fnDemoSpielwoche() AS diese
),
plan (TBNr, TBWoche, TheaterID, HausID, BetreiberID, Wochen, Versatz, LMSatz, LMGarantie, LMMwStID, Reklame,
      Fracht) AS (
  VALUES (6602, 1, 9, 18, 5, 2, 1, 0.45, 0.00, 6, 20.00, 25.00)
  UNION ALL SELECT 6602, 2, 9, 18, 5, 1, 1, 0.40, 0.00, 6, 0.00, 0.00
  UNION ALL SELECT 6603, 1, 2, 4, 1, 1, 0, 0.475, 0.00, 5, 15.00, 20.00
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Erstellung)
-- a booking's year is the year of its first week
SELECT p.TBNr, p.TBWoche, extract(year FROM w.diese - 7 * max(p.Wochen) OVER (PARTITION BY p.TBNr) + p.Versatz)::integer, 11, p.TheaterID, p.HausID,
       p.BetreiberID, w.diese - 7 * p.Wochen + p.Versatz, w.diese - 7 * p.Wochen + p.Versatz + 6,
       w.diese - 7 * p.Wochen + p.Versatz + 13, w.diese - 7 * p.Wochen + p.Versatz + 27, p.LMSatz, p.LMGarantie,
       p.LMMwStID, 0, p.Reklame, p.Fracht, 1, 4, w.diese - 42
FROM plan p CROSS JOIN woche w
ORDER BY p.TBNr, p.TBWoche;

UPDATE EinsatzSerie s SET FassungID = 1
WHERE s.TBNr BETWEEN 6602 AND 6603
  AND s.TBJahr = (SELECT e.TBJahr FROM Einsatz e WHERE e.TBNr = s.TBNr AND e.TBWoche = 1 AND e.FilmID = 11);

-- the booking confirmations, printed the day the bookings were made
INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum)
SELECT e.EinsatzID, 1, 0, 2, e.Erstellung + time '10:30'
FROM Einsatz e WHERE e.TBNr BETWEEN 6602 AND 6603 AND e.FilmID = 11
ORDER BY e.EinsatzID;

-- The first week in Graz is settled.
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie
FROM Einsatz WHERE TBNr = 6602 AND TBWoche = 1 AND FilmID = 11;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, VgnSt, AKM, Investschilling, Theaterabgaben,
                     Freikarten)
SELECT e.EinsatzID, e.TerminBis + 3, v.Besucher, v.Kasse, v.VgnSt, v.AKM, v.Investschilling, v.Theaterabgaben,
       v.Freikarten
FROM Einsatz e
JOIN (VALUES (6602, 455, 4322.50, 392.95, 64.84, 43.23, 0.00, 6))
  AS v (TBNr, Besucher, Kasse, VgnSt, AKM, Investschilling, Theaterabgaben, Freikarten) ON v.TBNr = e.TBNr
WHERE e.TBWoche = 1 AND e.FilmID = 11;
UPDATE Einsatz SET Belegdatum = TerminBis + 3 WHERE TBNr = 6602 AND TBWoche = 1 AND FilmID = 11;

-- Graz: the cinema's RZ as a deduction and a 3D surcharge the distributor charges (gross, 20 %).
INSERT INTO Verrechnung (EinsatzID, Belegdatum, NettoBetrag, BruttoBetrag, MwStID, VerrechnungartID)
SELECT e.EinsatzID, e.TerminBis + 3, v.Netto, v.Brutto, 6, v.Art
FROM Einsatz e
JOIN (VALUES (5, 40.00, 48.00), (17, -25.00, -30.00)) AS v (Art, Netto, Brutto) ON true
WHERE e.TBNr = 6602 AND e.TBWoche = 1 AND e.FilmID = 11
ORDER BY v.Art;

-- The Berlin week's statement as the cinema sent it: rate, guarantee and freight as booked, the
-- advertising different, an RZ of 12,00 net and seven days.
INSERT INTO eTransferDatei (Importquelle, ImportZeitstempel, SENDER, EDATE, ETIME, DateiZeitstempel, Version)
SELECT 'kinowelt_' || to_char(e.TerminBis + 2, 'YYYYMMDD') || '.xml', e.TerminBis + 2 + time '08:12',
       'KINOWELT', to_char(e.TerminBis + 2, 'YYYYMMDD'), '074500', e.TerminBis + 2 + time '07:45', 2
FROM Einsatz e WHERE e.TBNr = 6603 AND e.TBWoche = 1 AND e.FilmID = 11;
INSERT INTO Abrechnung (eTransferDateiID, xmlindex, EinsatzID, PotentielleEinsatzID, FilmID, TheaterID, HausID, TB,
                        TBNr, TBWoche, TBJahr, FilmNr, EDINr, BetreiberNr, FNO, HausFFANr, TerminVon, TerminBis,
                        LMSatz, FFASatz, MwStSatz, RZ2P, SPIO, Reklame, Trailer, Fracht, Garantie, Besucher, Kasse,
                        Freikarten, FFA, TheaterNetto, Filmmiete, RZ, RZ2, IKZ, MwSt, Rechnungsbetrag, MwStEnthalten,
                        Rechnungsnummer, ImportNotiz)
SELECT d.eTransferDateiID, 1, e.EinsatzID, e.EinsatzID, e.FilmID, e.TheaterID, e.HausID,
       e.TBNr || '-' || e.TBWoche || '/' || right(e.TBJahr::text, 2), e.TBNr, e.TBWoche, e.TBJahr, f.FilmNr, 0, 1001,
       '000201', 201, e.TerminVon, e.TerminBis, 0.475, 0.03, 0.19, 0, 0.00, 25.00, 0.00, 20.00, 0.00, 612, 6426.00,
       9, 180.17, 5825.44, 2767.08, 12.00, 0.00, 0.00, 534.30, 3332.10, 420.39, 'KW-2026-3318', ''
FROM Einsatz e
JOIN Film f ON f.FilmID = e.FilmID
JOIN eTransferDatei d ON d.SENDER = 'KINOWELT'
WHERE e.TBNr = 6603 AND e.TBWoche = 1 AND e.FilmID = 11;
INSERT INTO Tagesinformation (AbrechnungID, Datum, Besucher, Kasse, Vorstellungen)
SELECT a.AbrechnungID, a.TerminVon + t.Tag, t.Besucher, t.Kasse, t.Vorstellungen
FROM Abrechnung a
JOIN (VALUES (0, 64, 672.00, 4), (1, 98, 1029.00, 5), (2, 141, 1480.50, 5), (3, 132, 1386.00, 5),
             (4, 52, 546.00, 4), (5, 47, 493.50, 4), (6, 78, 819.00, 4))
  AS t (Tag, Besucher, Kasse, Vorstellungen) ON true
WHERE a.TB LIKE '6603-1/%'
ORDER BY t.Tag;
