-- Demo data of the engagement window's detail pages: booking 6201 ("Sommer am Fluss" in the
-- Hansa Lichtspiele, series note from the engagement demo) gets notes on every level, categories
-- with notes on the engagement and on its series, the cinema's imported statements with their
-- days (week 1 as the master of a batch with a second statement, week 2 alone), a watchdog
-- finding and a corrected settlement, so that the change history has rows of its own.

UPDATE Einsatz
SET Notiz = 'Plakate und Aufsteller kommen<br/>am Montag vor Start',
    Versandnotiz = 'DCP per Kurier, nicht per Spedition',
    Ruecknotiz = 'Festplatte bis Dienstag zurück',
    AbrechnungNotiz = 'Kasse laut Theater inkl. Sondervorstellung'
WHERE TBNr = 6201 AND TBWoche = 1;

WITH neu AS (
  INSERT INTO Kategorie (Kategorie, KategorienGruppeID, Notiz, Versandnotiz, Boxofficenotiz) VALUES
    ('Open Air', 6, 'Wetterabhängig', 'Zweite Kopie bereithalten', 'Besucher täglich melden'),
    ('Regiegespräch', 7, 'Gast: Regie', NULL, NULL)
  RETURNING KategorieID, KategorienGruppeID
)
INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID, Typ)
SELECT n.KategorieID, CASE WHEN n.KategorienGruppeID = 6 THEN e.EinsatzID ELSE s.EinsatzSerieID END, 0
FROM neu n
CROSS JOIN Einsatz e
JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr
WHERE e.TBNr = 6201 AND e.TBWoche = 1;

-- The statements as the eTransfer import leaves them: week 1 heads a batch of two, week 2 stands
-- alone. Each carries the days of its play week.
WITH woche AS (
  SELECT EinsatzID, TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, TerminVon, TerminBis, LMSatz
  FROM Einsatz WHERE TBNr = 6201 AND TBWoche IN (1, 2)
)
INSERT INTO Abrechnung (EinsatzID, FilmID, TheaterID, HausID, TB, TBNr, TBWoche, TBJahr, TerminVon, TerminBis,
                        LMSatz, Besucher, Kasse, Rechnungsnummer, IstStapelMaster)
SELECT EinsatzID, FilmID, TheaterID, HausID, TBNr || '-' || TBWoche || '/' || right(TBJahr::text, 2), TBNr, TBWoche,
       TBJahr, TerminVon, TerminBis, LMSatz, CASE TBWoche WHEN 1 THEN 1240 ELSE 860 END,
       CASE TBWoche WHEN 1 THEN 11780.00 ELSE 8170.00 END, 'HL-' || TBWoche, CASE TBWoche WHEN 1 THEN 1 ELSE 0 END
FROM woche;
UPDATE Abrechnung a SET StapelmasterID = a.AbrechnungID WHERE a.TBNr = 6201 AND a.IstStapelMaster = 1;
INSERT INTO Abrechnung (EinsatzID, FilmID, TheaterID, TB, TBNr, TBWoche, TBJahr, TerminVon, TerminBis, Besucher, Kasse,
                        Rechnungsnummer, StapelmasterID)
SELECT 0, a.FilmID, a.TheaterID, a.TB, a.TBNr, a.TBWoche, a.TBJahr, a.TerminVon, a.TerminBis, 95, 855.00, 'HL-1a',
       a.AbrechnungID
FROM Abrechnung a WHERE a.TBNr = 6201 AND a.IstStapelMaster = 1;

INSERT INTO Tagesinformation (AbrechnungID, Datum, Besucher, Kasse, Vorstellungen)
SELECT a.AbrechnungID, a.TerminVon + d.Tag, d.Besucher * (CASE WHEN a.EinsatzID = 0 THEN 1 ELSE 10 END) / 10,
       round(d.Kasse * (CASE WHEN a.EinsatzID = 0 THEN 1 ELSE 10 END) / 10, 2), d.Vorstellungen
FROM Abrechnung a
CROSS JOIN (VALUES (0, 140, 1330.00, 4), (1, 190, 1805.00, 4), (2, 260, 2470.00, 5), (3, 230, 2185.00, 5),
                   (4, 120, 1140.00, 3), (5, 130, 1235.00, 3), (6, 170, 1615.00, 4))
  AS d (Tag, Besucher, Kasse, Vorstellungen)
WHERE a.TBNr = 6201 AND a.TBWoche IN (1, 2);

INSERT INTO Watchdog (EinsatzID, Meldung)
SELECT EinsatzID, 'Abrechnung ohne Belegdatum' FROM Einsatz WHERE TBNr = 6201 AND TBWoche = 2;

-- The cinema corrected the admissions of week 1 after the settlement.
UPDATE Buchung b SET Besucher = 1244
FROM Einsatz e WHERE b.EinsatzID = e.EinsatzID AND e.TBNr = 6201 AND e.TBWoche = 1;
