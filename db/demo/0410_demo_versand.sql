-- Demo data of the dispatch and return lists and the VPF export, in next play week (dates follow
-- the day of installation). "Die Versandprobe" sends its digital prints from "Filmlager Nord"
-- (e-mail) and its 35 mm prints from "Kopierwerk West" (PDF):
--   4101  first week, digital, Kinowelt am Ku'damm                -> Filmlager Nord
--   4102  first week, 35 mm, Kinowelt Alexanderplatz               -> Kopierwerk West
--   4103  began this week; next week is its prolongation           -> Filmlager Nord (with "Prolongationen enthalten")
--   4104  first week, already on a dispatch list                    -> only without "Ergänzungsliste"
--   4105  first week in the new "Kino am Spreeufer", which has no film-board numbers
-- The film reports to "VPF Nord Abrechnung" (no e-mail: its export is written) and to "Digital
-- Cinema Partner" (e-mail). The depots' type flags differ: the copying plant handles no digital
-- prints.

UPDATE Filmlager SET Analog = 1, Digital = 0, Disk = 1 WHERE Filmlager = 'Kopierwerk West';
UPDATE Filmlager SET Analog = 1, Digital = 1, Disk = 0 WHERE FilmlagerID = 1;

INSERT INTO VPFFirma (VPFFirma, EMail, Website) VALUES ('VPF Nord Abrechnung', NULL, 'https://vpf-nord.example');

INSERT INTO Film (Titel, Kurztitel, FilmNr, Laenge, LandID, FSK, VerleihID, Bundesstart, LizenzBis, DefaultLMSatz,
                  FilmlagerID, DigitallagerID, Aktiv, Default_CPL_UUID)
SELECT 'Die Versandprobe', 'Versandprobe, Die', 1041, 101, 1, 2, 1, current_date - 7, current_date + 365, 0.45,
       l.FilmlagerID, 1, 1, 'urn:uuid:0f0e4101-5a1b-4c2d-8e3f-410100000000'
FROM Filmlager l WHERE l.Filmlager = 'Kopierwerk West';
INSERT INTO FilmFassung (FilmID, FassungID, Anzahl, CPL_UUID)
SELECT f.FilmID, v.FassungID, v.Anzahl, v.CPL
FROM Film f CROSS JOIN (VALUES (1, 6, 'urn:uuid:0f0e4101-5a1b-4c2d-8e3f-410100000001'), (5, 2, NULL)) AS v (FassungID, Anzahl, CPL)
WHERE f.FilmNr = 1041;
INSERT INTO FilmVPF (FilmID, VPFFirmaID, VPFBookingSchemeID)
SELECT f.FilmID, v.VPFFirmaID, 1 FROM Film f CROSS JOIN VPFFirma v
WHERE f.FilmNr = 1041 AND v.VPFFirma IN ('VPF Nord Abrechnung', 'Digital Cinema Partner');

INSERT INTO Theater (Theater, BetreiberID, KontaktID, DispoKontaktID, AdresseID, TheaterNr, KlassifizierungID, StatusID,
                     ProgrammID, BearbeiterID, EDINr, FFANr, Zone, Abrechnungsziel, Zahlungsziel, TBEmpfaenger,
                     TBVersandart, TBFormularKlein, Garantie)
VALUES ('Kino am Spreeufer', 1, 1, 2, 1, 41, 1, 1, 1, 1, 5041, 0, 1, 7, 21, 0, 2, 0, 0);
INSERT INTO Haus (TheaterID, Haus, Sitze, FFANr, Digital, DreiD, RZ, RZProzent)
SELECT TheaterID, 'Saal Ufer', 150, 0, 1, 0, 0, 0 FROM Theater WHERE Theater = 'Kino am Spreeufer';

WITH woche AS (
  SELECT fnDemoSpielwoche() + 7 AS naechste
),
film AS (SELECT FilmID FROM Film WHERE FilmNr = 1041),
ufer AS (SELECT t.TheaterID, h.HausID FROM Theater t JOIN Haus h ON h.TheaterID = t.TheaterID
         WHERE t.Theater = 'Kino am Spreeufer'),
buchung (TBNr, TBWoche, Wochenversatz, TheaterID, HausID, BetreiberID, Anzeigen, Gelistet) AS (
  VALUES (4101, 1, 0, 1, 1, 1, 1, 0), (4102, 1, 0, 2, 4, 1, 1, 0), (4103, 1, -1, 1, 2, 1, 1, 1),
         (4103, 2, 0, 1, 2, 1, 0, 0), (4104, 1, 0, 2, 5, 1, 1, 1),
         (4105, 1, 0, (SELECT TheaterID FROM ufer), (SELECT HausID FROM ufer), 1, 1, 0)
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis, LMSatz,
                     LMMwStID, TBEmpfaenger, VorstellungenTag, InVersandlisteAnzeigen, InVersandliste, Versandnotiz)
-- a booking's year is the year of its first week
SELECT b.TBNr, b.TBWoche, extract(year FROM w.naechste + 7 * min(b.Wochenversatz) OVER (PARTITION BY b.TBNr))::integer,
       f.FilmID, b.TheaterID, b.HausID, b.BetreiberID,
       w.naechste + 7 * b.Wochenversatz, w.naechste + 7 * b.Wochenversatz + 6, 0.45, 5, 0, 4, b.Anzeigen, b.Gelistet,
       CASE WHEN b.TBNr = 4102 THEN 'Kurier bis Mittwoch 12 Uhr' END
FROM buchung b CROSS JOIN woche w CROSS JOIN film f
ORDER BY b.TBNr, b.TBWoche;

UPDATE EinsatzSerie s SET FassungID = CASE WHEN s.TBNr = 4102 THEN 5 ELSE 1 END
FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID
WHERE f.FilmNr = 1041 AND s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr;

-- the new cinema and engagements count in the planner's statistics at once
ANALYZE Theater, Haus, Einsatz, EinsatzSerie, Film, FilmVPF;
