-- Demo data the info panels show: engagements of this and next play week on the dispatch list (one
-- depot gets its lists as PDF), box-office figures, a cinema with e-delivery depots, settled
-- engagements with open items of several ages, a prepayment and a payment of a few days ago. Dates
-- follow the day of installation, so that the panels show current figures. The rows of the earlier
-- demo files stay as they are; new rows are found by their booking numbers.

-- A copying plant that receives its dispatch lists as PDF; it keeps the disks of "Zwischen den
-- Zeilen", which is followed at the box office like "Das Leuchten der Stadt".
INSERT INTO Filmlager (Filmlager, FilmlagerKuerzel, Telefon, Fax, Versandart, EMail, Analog, Digital, Disk)
VALUES ('Kopierwerk West', 'KWW', '0221 555-50', '0221 555-59', 0, NULL, 1, 1, 1);
UPDATE Film SET DisklagerID = (SELECT FilmlagerID FROM Filmlager WHERE Filmlager = 'Kopierwerk West'), Boxoffice = 1
WHERE FilmID = 12;
UPDATE Film SET Boxoffice = 1 WHERE FilmID = 1;
INSERT INTO FilmFassung (FilmID, FassungID, Anzahl) VALUES (12, 4, 2), (12, 6, 4);

-- The passage cinema in Leipzig takes its digital copies from two e-delivery depots.
INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (1, 6, 1), (1, 6, 2);
UPDATE Theater SET EDeliveryLagerID = 1 WHERE TheaterID = 6;

-- Engagements around today, in towns that have engagements already: the first weeks of "Zwischen
-- den Zeilen" in this play week (Leipzig digital by e-mail and on disk by PDF, Berlin already on a
-- list) and in the next (Hamburg, München), and three settled weeks of "Der Uhrmacher" in Leipzig
-- that are due at different times.
WITH woche AS (
  SELECT fnDemoSpielwoche() AS diese
),
neu (TBNr, FilmID, TheaterID, HausID, BetreiberID, Von, LMSatz, Zahlungstermin) AS (
  SELECT 6101, 12, 6, 13, 4, w.diese, 0.45, w.diese + 35 FROM woche w
  UNION ALL SELECT 6102, 12, 6, 14, 4, w.diese, 0.45, w.diese + 35 FROM woche w
  UNION ALL SELECT 6103, 12, 1, 2, 1, w.diese, 0.45, w.diese + 35 FROM woche w
  UNION ALL SELECT 6104, 12, 3, 7, 2, w.diese + 7, 0.40, w.diese + 42 FROM woche w
  UNION ALL SELECT 6105, 12, 4, 9, 3, w.diese + 7, 0.45, w.diese + 42 FROM woche w
  UNION ALL SELECT 6106, 5, 6, 13, 4, current_date - 60, 0.45, current_date - 40
  UNION ALL SELECT 6107, 5, 6, 13, 4, current_date - 30, 0.40, current_date - 5
  UNION ALL SELECT 6108, 5, 6, 13, 4, current_date - 14, 0.35, current_date + 14
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Erstellung, InVersandlisteAnzeigen)
SELECT TBNr, 1, extract(year FROM Von)::integer, FilmID, TheaterID, HausID, BetreiberID, Von, Von + 6, Von + 13,
       Zahlungstermin, LMSatz, 0, 5, 0, 15, 25, 0, 4, Von - 21, 1
FROM neu;

UPDATE EinsatzSerie s SET FassungID = v.FassungID, EDeliveryOverride = v.Override
FROM (VALUES (6101, 1, 0), (6102, 6, 1), (6103, 3, 0), (6104, 1, 0), (6105, 6, 0), (6106, 1, 0), (6107, 1, 0), (6108, 1, 0))
  AS v (TBNr, FassungID, Override)
WHERE s.TBNr = v.TBNr AND s.TBJahr = (SELECT e.TBJahr FROM Einsatz e WHERE e.TBNr = v.TBNr AND e.TBWoche = 1);
UPDATE Einsatz SET InVersandliste = 1 WHERE TBNr = 6103 AND TBWoche = 1;

-- Box-office figures: the first days of this week in both screens in Leipzig, and the whole first week of
-- booking 1 in Berlin as it was settled. The statistics per cinema and town are from this morning.
INSERT INTO Boxoffice (EinsatzID, BesDo, BesFr, BesSa, KasseDo, KasseFr, KasseSa)
SELECT EinsatzID, 86, 142, 210, 860.00, 1420.00, 2205.00 FROM Einsatz WHERE TBNr = 6101 AND TBWoche = 1;
INSERT INTO Boxoffice (EinsatzID, BesDo, BesFr, KasseDo, KasseFr)
SELECT EinsatzID, 34, 51, 306.00, 459.00 FROM Einsatz WHERE TBNr = 6102 AND TBWoche = 1;
INSERT INTO Boxoffice (EinsatzID, BesDo, BesFr, BesSa, BesSo, BesMo, BesDi, BesMi,
                       KasseDo, KasseFr, KasseSa, KasseSo, KasseMo, KasseDi, KasseMi)
VALUES (1, 180, 260, 420, 390, 160, 190, 230, 1800.00, 2600.00, 4200.00, 3900.00, 1600.00, 1900.00, 2300.00);
INSERT INTO BoxofficeStatistik (FilmID, TheaterID, OrtID, Datum, SummeBesucher, SummeKasse) VALUES
  (12, 6, 5, current_date + time '06:30', 523, 5250.00),
  (1, 1, 1, current_date + time '06:30', 2140, 21400.00),
  (1, 2, 1, current_date + time '06:30', 1310, 12450.00);

-- Settlements: the three weeks of "Der Uhrmacher" in Leipzig. The database computes their amounts
-- from the takings, as it does for every settlement.
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz WHERE TBNr IN (6106, 6107, 6108);
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse)
SELECT e.EinsatzID, e.TerminBis + 3, v.Besucher, v.Kasse
FROM Einsatz e
JOIN (VALUES (6106, 512, 4864.00), (6107, 398, 3781.00), (6108, 301, 2859.50)) AS v (TBNr, Besucher, Kasse)
  ON v.TBNr = e.TBNr AND e.TBWoche = 1;
-- The fixed price in Leipzig is settled and invoiced, and not paid.
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz WHERE EinsatzID = 6;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse) VALUES (6, '2026-01-30', 96, 768.00);

-- A payment a few days ago on the oldest week in Leipzig, and a prepayment of its operator not yet
-- used.
INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, Notiz)
SELECT EinsatzID, current_date - 3, 1000.00, 1, 'Teilzahlung' FROM Einsatz WHERE TBNr = 6106 AND TBWoche = 1;
INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Verwendungszweck, ZahlungseingangArtID)
VALUES (4, 1, current_date - 3, 300.00, 'Vorkasse Rheinkino Dezember', 2);

