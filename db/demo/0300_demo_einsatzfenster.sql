-- Demo data of the engagement window: booking 6301, "Die Brücke am Fluss"-like weeks of film 2 in
-- the big hall of the Hansa Lichtspiele, one week per label the list shows: licence-settled (LIZ,
-- to be redone: "(+)"), settled and exported to accounting (ABG-EXT), an estimate invoice (SR),
-- booked (TB), a fixed price (FIX) and a cancelled week (STO), and an open watchdog finding on the
-- booked week. The weeks lie well before this play week, so the panels and dispatch lists of this
-- and next week stay as they are.

INSERT INTO FibuExport (Zeitstempel, Beschreibung)
VALUES (localtimestamp - interval '30 days', 'Export der Demo-Abrechnungen');

WITH woche AS (
  SELECT fnSpielwoche(current_date::timestamp, 1)::date - 70 AS erste
),
wochen (TBWoche, LMSatz) AS (
  VALUES (1, 0.50), (2, 0.45), (3, 0.45), (4, 0.40), (5, 0.00), (6, 0.40)
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Mindestspielzeit, Erstellung)
SELECT 6301, s.TBWoche, extract(year FROM w.erste)::integer, 2, 3, 6, 2, w.erste + (s.TBWoche - 1) * 7,
       w.erste + (s.TBWoche - 1) * 7 + 6, w.erste + (s.TBWoche - 1) * 7 + 13, w.erste + (s.TBWoche - 1) * 7 + 27,
       s.LMSatz, CASE WHEN s.LMSatz = 0 THEN 450 ELSE 0 END, 5, 10, 20, 15, 1, 4, 7, w.erste - 28
FROM wochen s CROSS JOIN woche w;

-- weeks 1 to 3 are settled: week 3 on an estimate, week 2 exported to accounting
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, Schaetzrechnung)
SELECT e.EinsatzID, e.TerminBis + 3, v.Besucher, v.Kasse, v.Schaetzung
FROM Einsatz e
JOIN (VALUES (1, 980, 9310.00, 0), (2, 640, 6080.00, 0), (3, 300, 2850.00, 1))
  AS v (TBWoche, Besucher, Kasse, Schaetzung) ON v.TBWoche = e.TBWoche
WHERE e.TBNr = 6301;

UPDATE Einsatz SET Lizenzdatum = TerminBis + 20, LizBearbeiten = 1 WHERE TBNr = 6301 AND TBWoche = 1;
UPDATE Einsatz SET FibuExportID = (SELECT max(FibuExportID) FROM FibuExport)
WHERE TBNr = 6301 AND TBWoche = 2;
UPDATE Einsatz SET Stornodatum = Erstellung + interval '2 days' WHERE TBNr = 6301 AND TBWoche = 6;

INSERT INTO Watchdog (EinsatzID, Meldung)
SELECT EinsatzID, 'Die Abrechnung der Woche fehlt seit mehr als drei Wochen.'
FROM Einsatz WHERE TBNr = 6301 AND TBWoche = 4;
