-- Demo data of the engagement window: booking 6301, "Ein Tag in Wien" in the big hall of the Hansa
-- Lichtspiele two years ago, one week for each list label the earlier files do not show yet:
-- licence-settled (LIZ), settled and exported to accounting (ABG-EXT), settled on an estimate (SR),
-- then booked (TB), fixed price (FIX) and cancelled (STO) weeks, and an open watchdog finding on
-- the booked week. The settled weeks have their planning snapshot, so that a watchdog run finds
-- nothing new here; the booking lies far enough back to stay out of this year's lists and samples.

INSERT INTO FibuExport (Zeitstempel, Beschreibung)
VALUES (localtimestamp - interval '700 days', 'Export der Demo-Abrechnungen');

WITH woche AS (
  SELECT fnDemoSpielwoche() - 735 AS erste
),
wochen (TBWoche, LMSatz) AS (
  VALUES (1, 0.50), (2, 0.45), (3, 0.45), (4, 0.40), (5, 0.00), (6, 0.40)
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Mindestspielzeit, Erstellung)
SELECT 6301, s.TBWoche, extract(year FROM w.erste)::integer, 10, 3, 6, 2, w.erste + (s.TBWoche - 1) * 7,
       w.erste + (s.TBWoche - 1) * 7 + 6, w.erste + (s.TBWoche - 1) * 7 + 13, w.erste + (s.TBWoche - 1) * 7 + 27,
       s.LMSatz, CASE WHEN s.LMSatz = 0 THEN 450 ELSE 0 END, 5, 10, 20, 15, 1, 4, 6, w.erste - 28
FROM wochen s CROSS JOIN woche w;

-- weeks 1 to 3 are settled: week 3 on an estimate, week 2 exported to accounting, week 1 licensed
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz WHERE TBNr = 6301 AND TBWoche <= 3;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, Schaetzrechnung)
SELECT e.EinsatzID, e.TerminBis + 3, v.Besucher, v.Kasse, v.Schaetzung
FROM Einsatz e
JOIN (VALUES (1, 980, 9310.00, 0), (2, 640, 6080.00, 0), (3, 300, 2850.00, 1))
  AS v (TBWoche, Besucher, Kasse, Schaetzung) ON v.TBWoche = e.TBWoche
WHERE e.TBNr = 6301;
UPDATE Einsatz SET Lizenzdatum = TerminBis + 20 WHERE TBNr = 6301 AND TBWoche = 1;
UPDATE Einsatz SET FibuExportID = (SELECT max(FibuExportID) FROM FibuExport) WHERE TBNr = 6301 AND TBWoche = 2;
UPDATE Einsatz SET Stornodatum = Erstellung + interval '2 days' WHERE TBNr = 6301 AND TBWoche = 6;

INSERT INTO Watchdog (EinsatzID, Meldung)
SELECT EinsatzID, 'Die Abrechnung der Woche fehlt seit mehr als drei Wochen.'
FROM Einsatz WHERE TBNr = 6301 AND TBWoche = 4;
