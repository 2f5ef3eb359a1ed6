-- Demo data of a third distribution country: Switzerland, with one district, the town of Zürich, an
-- operator with its cinema and screen, and booking 6604 of "Die Reise zum Mond" there: week 1
-- settled with the cinema's own deductions (Theaterabgaben), week 2 not yet. Both weeks lie before
-- this play week, so that the lists of this and next week stay. The invoice goes abroad without
-- German VAT (key 0). Only the inputs are written; the amounts follow from them in the database.
-- Keys are drawn from the identities, which the first demo file moved past its own rows.

INSERT INTO Verleihland (Verleihland, Kuerzel, EULand, ImmerMitRechnung) VALUES ('Schweiz', 'CH', 0, 0);

INSERT INTO Bezirk (Bezirk, Kurzname, FilmlagerID, VerleihlandID)
SELECT 'Schweiz', 'CH', 2, VerleihlandID FROM Verleihland WHERE Verleihland = 'Schweiz';

INSERT INTO Ort (Ort, BezirkID, BundeslandID, StatusID, OrtartID, Einwohner, lfdNr)
SELECT 'Zürich', BezirkID, 0, 1, 1, 421000, 10 FROM Bezirk WHERE Bezirk = 'Schweiz';

WITH adresse AS (
  INSERT INTO Adresse (Strasse, PLZ, OrtID, Land)
  SELECT 'Limmatquai 52', '8001', OrtID, 'Schweiz' FROM Ort WHERE Ort = 'Zürich'
  RETURNING AdresseID
), kontakt AS (
  INSERT INTO Kontakt (Kontakt, Tel, eMail, Anrede, Notiz)
  VALUES ('Reto Meier', '+41 44 250-10', 'meier@limmatkino.example', 'Herr', 'Disposition')
  RETURNING KontaktID
), betreiber AS (
  INSERT INTO Betreiber (Betreiber, KonzernID, KontaktID, BuHKontaktID, MarketingKontaktID, AdresseID, BetreiberNr,
                         Kundennummer, StatusID, BankID, IBAN, Kontoinhaber, UStNr, MahnungVersandart,
                         Einzugsermaechtigung)
  SELECT 'Limmat Kinobetriebe AG', 0, k.KontaktID, k.KontaktID, 0, a.AdresseID, 1006, 10006, 1, 0,
         'CH9300762011623852957', 'Limmat Kinobetriebe AG', 'CHE-123.456.789', 2, 0
  FROM adresse a, kontakt k
  RETURNING BetreiberID, KontaktID, AdresseID
)
INSERT INTO Theater (Theater, BetreiberID, KontaktID, DispoKontaktID, AdresseID, TheaterNr, KlassifizierungID,
                     StatusID, ProgrammID, BearbeiterID, EDINr, FFANr, Zone, Abrechnungsziel, Zahlungsziel,
                     TBEmpfaenger, TBVersandart, TBFormularKlein, Garantie)
SELECT 'Limmatkino Zürich', b.BetreiberID, b.KontaktID, b.KontaktID, b.AdresseID,
       (SELECT max(TheaterNr) + 1 FROM Theater), 2, 1, 2, 1, 5012, 0, 2, 10, 30, 1, 2, 0, 0
FROM betreiber b;

INSERT INTO Haus (TheaterID, Haus, Sitze, FFANr, Digital, DreiD, RZ, RZProzent)
SELECT TheaterID, 'Limmatsaal', 240, 0, 1, 0, 0, 0 FROM Theater WHERE Theater = 'Limmatkino Zürich';

-- The weeks: two and one play weeks before this one (Switzerland's week starts on Thursday).
WITH woche AS (
  SELECT fnDemoSpielwoche() AS diese
),
plan (TBWoche, Wochen, LMSatz, Reklame, Fracht) AS (
  VALUES (1, 2, 0.45, 30.00, 35.00)
  UNION ALL SELECT 2, 1, 0.40, 0.00, 0.00
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Erstellung)
-- the booking's year is the year of its first week
SELECT 6604, p.TBWoche, extract(year FROM w.diese - 7 * max(p.Wochen) OVER ())::integer, 11, t.TheaterID, h.HausID,
       t.BetreiberID, w.diese - 7 * p.Wochen, w.diese - 7 * p.Wochen + 6, w.diese - 7 * p.Wochen + 16,
       w.diese - 7 * p.Wochen + 36, p.LMSatz, 0.00, 0, 0, p.Reklame, p.Fracht, 1, 4, w.diese - 42
FROM plan p CROSS JOIN woche w
CROSS JOIN Theater t JOIN Haus h ON h.TheaterID = t.TheaterID
WHERE t.Theater = 'Limmatkino Zürich'
ORDER BY p.TBWoche;

UPDATE EinsatzSerie s SET FassungID = 1
WHERE s.TBNr = 6604 AND s.TBJahr = (SELECT e.TBJahr FROM Einsatz e WHERE e.TBNr = 6604 AND e.TBWoche = 1 AND e.FilmID = 11);

-- the booking confirmation, printed the day the booking was made
INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum)
SELECT e.EinsatzID, 1, 0, 2, e.Erstellung + time '11:15'
FROM Einsatz e WHERE e.TBNr = 6604 AND e.FilmID = 11
ORDER BY e.EinsatzID;

-- The first week is settled: the cinema deducts its own levies from the takings.
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie
FROM Einsatz WHERE TBNr = 6604 AND TBWoche = 1 AND FilmID = 11;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, Theaterabgaben, Freikarten)
SELECT EinsatzID, TerminBis + 3, 512, 8704.00, 652.80, 4
FROM Einsatz WHERE TBNr = 6604 AND TBWoche = 1 AND FilmID = 11;
UPDATE Einsatz SET Belegdatum = TerminBis + 3 WHERE TBNr = 6604 AND TBWoche = 1 AND FilmID = 11;
