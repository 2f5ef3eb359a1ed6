-- Demo data: two own companies, distributors, depots, towns in Germany and Austria, chains,
-- operators, cinemas with screens, contacts, twenty films with versions and weekly rates, and a
-- handful of engagements. Keys are given explicitly so that the rows refer to each other; the
-- identities are moved past them at the end.

-- Reference tables
INSERT INTO Bundesland (BundeslandID, Bundesland) VALUES
  (1, 'Berlin'), (2, 'Hamburg'), (3, 'Bayern'), (4, 'Nordrhein-Westfalen'), (5, 'Sachsen'),
  (6, 'Wien'), (7, 'Steiermark'), (8, 'Salzburg');
INSERT INTO Ortart (OrtartID, Ortart) VALUES (1, 'Großstadt'), (2, 'Mittelstadt'), (3, 'Kleinstadt');
INSERT INTO Status (StatusID, Bezeichnung) VALUES (1, 'aktiv'), (2, 'inaktiv');
INSERT INTO Programm (ProgrammID, Programm) VALUES (1, 'Mainstream'), (2, 'Arthouse'), (3, 'Kinderkino');
INSERT INTO Klassifizierung (KlassifizierungID, Klassifizierung, Kurzname) VALUES
  (1, 'Erstaufführung', 'EA'), (2, 'Nachspiel', 'NS'), (3, 'Programmkino', 'PK');
INSERT INTO Land (LandID, Land) VALUES
  (1, 'Deutschland'), (2, 'Österreich'), (3, 'Frankreich'), (4, 'USA'), (5, 'Dänemark'), (6, 'Italien');
INSERT INTO Bank (BankID, BLZ, Bank, BIC) VALUES
  (1, '10070000', 'Deutsche Bank Berlin', 'DEUTDEBBXXX'),
  (2, '20050550', 'Hamburger Sparkasse', 'HASPDEHHXXX'),
  (3, '70150000', 'Stadtsparkasse München', 'SSKMDEMMXXX');
INSERT INTO Bearbeiter (BearbeiterID, Bearbeiter, Telefon, Aktiv) VALUES
  (1, 'Anna Berger', '030 1234-11', 1), (2, 'Jonas Keller', '030 1234-12', 1), (3, 'Petra Lang', '030 1234-13', 0);
INSERT INTO Reklameart (ReklameartID, Reklameart) VALUES
  (1, 'Plakat A1'), (2, 'Plakat A0'), (3, 'Aushangfotos'), (4, 'Flyer'), (5, 'Trailer');
INSERT INTO LMSatz (LMSatzID, LMSatz) VALUES (1, 0.35), (2, 0.40), (3, 0.45), (4, 0.475), (5, 0.50);
INSERT INTO VPFFirma (VPFFirmaID, VPFFirma, EMail) VALUES (1, 'Digital Cinema Partner', 'vpf@example.org');
INSERT INTO VPFBookingScheme (VPFBookingSchemeID, VPFBookingScheme) VALUES (1, 'Standard'), (7, 'Ohne Export');
INSERT INTO Foerderkopie (FoerderkopieID, Foerderkopie) VALUES (1, 'Förderkopie Land'), (2, 'Förderkopie Bund');
INSERT INTO BasisFassung (BasisFassungID, BasisFassung) VALUES (1, 'Deutsch'), (2, 'Original');
INSERT INTO SprachFassung (SprachFassungID, SprachFassung) VALUES (2, 'OmU'), (3, 'OV');
INSERT INTO TonFassung (TonFassungID, TonFassung) VALUES (1, '5.1'), (2, '7.1');
INSERT INTO Vorstellungsart (VorstellungsartID, Vorstellungsart, showcode) VALUES (2, 'Sondervorstellung', 2), (3, 'Open Air', 3);

INSERT INTO Fassung (FassungID, Fassung, FassungCode, FassungText, FassungSortierung, FassungTypID,
                     BasisFassungID, SprachFassungID, TonFassungID, Dimension, Aktiv) VALUES
  (1, 'Digital 2D deutsch', 'D2D', 'D2D', 1, 2, 1, 1, 1, 2, 1),
  (2, 'Digital 3D deutsch', 'D3D', 'D3D', 2, 2, 1, 1, 1, 3, 1),
  (3, 'Digital 2D OmU', 'D2O', 'DOU', 3, 2, 2, 2, 1, 2, 1),
  (4, 'Digital 2D OV', 'D2V', 'DOV', 4, 2, 2, 3, 1, 2, 1),
  (5, '35mm deutsch', 'A35', '35', 5, 1, 1, 1, NULL, 2, 0),
  (6, 'Festplatte 2D deutsch', 'HD2', 'HDD', 6, 3, 1, 1, 1, 2, 1);

-- Distribution countries: Austria's play week starts on Friday.
UPDATE Verleihland SET SpielwochenOffsetDefault = 1 WHERE VerleihlandID = 2;

-- Depots
INSERT INTO Filmlager (FilmlagerID, Filmlager, FilmlagerKuerzel, Telefon, Fax, Versandart, EMail, Analog, Digital, Disk) VALUES
  (1, 'Filmlager Nord', 'FLN', '040 555-10', '040 555-19', 1, 'nord@filmlager.example', 1, 1, 1),
  (2, 'Filmlager Süd', 'FLS', '089 555-20', '089 555-29', 1, 'sued@filmlager.example', 1, 1, 1),
  (3, 'Digitallager Wien', 'DLW', '+43 1 555-30', NULL, 1, 'wien@dcp.example', 0, 1, 1),
  (4, 'Werbemittellager', 'WML', '030 555-40', NULL, 0, 'werbung@lager.example', 0, 0, 0);

INSERT INTO Bezirk (BezirkID, Bezirk, Kurzname, FilmlagerID, VerleihlandID) VALUES
  (1, 'Nord', 'NO', 1, 1), (2, 'Süd', 'SÜ', 2, 1), (3, 'West', 'WE', 1, 1), (4, 'Ost', 'OS', 1, 1),
  (5, 'Österreich Ost', 'AO', 3, 2), (6, 'Österreich West', 'AW', 3, 2);

INSERT INTO Ort (OrtID, Ort, BezirkID, BundeslandID, StatusID, OrtartID, Einwohner, lfdNr) VALUES
  (1, 'Berlin', 4, 1, 1, 1, 3755000, 1),
  (2, 'Hamburg', 1, 2, 1, 1, 1892000, 2),
  (3, 'München', 2, 3, 1, 1, 1512000, 3),
  (4, 'Köln', 3, 4, 1, 1, 1084000, 4),
  (5, 'Leipzig', 4, 5, 1, 1, 616000, 5),
  (6, 'Regensburg', 2, 3, 1, 2, 155000, 6),
  (7, 'Wien', 5, 6, 1, 1, 1982000, 7),
  (8, 'Graz', 6, 7, 1, 2, 298000, 8),
  (9, 'Salzburg', 6, 8, 1, 2, 156000, 9);

INSERT INTO Adresse (AdresseID, Strasse, PLZ, OrtID, Land) VALUES
  (1, 'Friedrichstraße 100', '10117', 1, 'Deutschland'),
  (2, 'Kurfürstendamm 21', '10719', 1, 'Deutschland'),
  (3, 'Spitalerstraße 9', '20095', 2, 'Deutschland'),
  (4, 'Sonnenstraße 12', '80331', 3, 'Deutschland'),
  (5, 'Hohe Straße 40', '50667', 4, 'Deutschland'),
  (6, 'Petersstraße 5', '04109', 5, 'Deutschland'),
  (7, 'Maximilianstraße 3', '93047', 6, 'Deutschland'),
  (8, 'Mariahilfer Straße 80', '1070', 7, 'Österreich'),
  (9, 'Annenstraße 15', '8020', 8, 'Österreich'),
  (10, 'Getreidegasse 7', '5020', 9, 'Österreich'),
  (11, 'Alexanderplatz 1', '10178', 1, 'Deutschland'),
  (12, 'Landstraßer Hauptstraße 2', '1030', 7, 'Österreich');

INSERT INTO Kontakt (KontaktID, Kontakt, Tel, Mobiltelefon, Fax, eMail, Anrede, Notiz) VALUES
  (1, 'Zentrale Kinowelt', '030 4000-0', NULL, '030 4000-99', 'zentrale@kinowelt.example', NULL, NULL),
  (2, 'Thomas Richter', '030 4000-10', '0171 1000001', NULL, 'richter@kinowelt.example', 'Herr', 'Disposition'),
  (3, 'Sabine Vogt', '040 3000-20', '0172 2000002', NULL, 'vogt@hansakino.example', 'Frau', 'Buchhaltung'),
  (4, 'Markus Huber', '089 2000-30', NULL, NULL, 'huber@alpenlicht.example', 'Herr', NULL),
  (5, 'Eva Schmid', '+43 1 500-40', '+43 664 400004', NULL, 'schmid@donaukino.example', 'Frau', NULL),
  (6, 'Kinobüro Köln', '0221 100-0', NULL, '0221 100-9', 'buero@rheinkino.example', NULL, NULL),
  (7, 'Lena Fischer', '0341 700-50', NULL, NULL, 'fischer@kinoleipzig.example', 'Frau', 'Marketing'),
  (8, 'Paul Wagner', '0941 600-60', NULL, NULL, 'wagner@donaulichtspiele.example', 'Herr', NULL),
  (9, 'Julia Bauer', '+43 316 800-70', NULL, NULL, 'bauer@grazkino.example', 'Frau', 'Disposition');

INSERT INTO Konzern (KonzernID, Konzern, KontaktID, SonstigerKontaktID, AdresseID, Notiz) VALUES
  (1, 'Kinowelt Gruppe', 1, 2, 11, 'Bundesweite Kette'),
  (2, 'Alpenlicht Kinos', 4, 0, 4, NULL),
  (3, 'Donau Kinobetriebe', 5, 9, 12, 'Österreich');

INSERT INTO Betreiber (BetreiberID, Betreiber, KonzernID, KontaktID, BuHKontaktID, MarketingKontaktID, AdresseID,
                       BetreiberNr, Kundennummer, StatusID, BankID, IBAN, Kontoinhaber, UStNr,
                       MahnungVersandart, Einzugsermaechtigung) VALUES
  (1, 'Kinowelt Berlin GmbH', 1, 1, 2, 0, 2, 1001, 10001, 1, 1, 'DE89370400440532013000', 'Kinowelt Berlin GmbH', 'DE123456789', 2, 1),
  (2, 'Hansa Kino Hamburg KG', 0, 3, 3, 0, 3, 1002, 10002, 1, 2, 'DE02200505501015871393', 'Hansa Kino Hamburg KG', 'DE234567890', 0, 0),
  (3, 'Alpenlicht Betriebs GmbH', 2, 4, 0, 0, 4, 1003, 10003, 1, 3, 'DE78701500000000012345', 'Alpenlicht Betriebs GmbH', 'DE345678901', 2, 1),
  (4, 'Rheinkino Köln GmbH', 1, 6, 6, 7, 5, 1004, 10004, 1, 0, NULL, NULL, 'DE456789012', 0, 0),
  (5, 'Donau Kinobetriebe GmbH', 3, 5, 9, 0, 8, 1005, 10005, 1, 0, 'AT611904300234573201', 'Donau Kinobetriebe GmbH', 'ATU12345678', 2, 0);

INSERT INTO Theater (TheaterID, Theater, BetreiberID, KontaktID, DispoKontaktID, AdresseID, TheaterNr,
                     KlassifizierungID, StatusID, ProgrammID, BearbeiterID, EDINr, FFANr, Zone,
                     Abrechnungsziel, Zahlungsziel, TBEmpfaenger, TBVersandart, TBFormularKlein, Garantie) VALUES
  (1, 'Kinowelt am Ku''damm', 1, 1, 2, 2, 1, 1, 1, 1, 1, 5001, 100001, 1, 7, 21, 0, 2, 0, 0),
  (2, 'Kinowelt Alexanderplatz', 1, 1, 2, 11, 2, 1, 1, 1, 1, 5002, 100002, 1, 7, 21, 0, 2, 0, 0),
  (3, 'Hansa Lichtspiele', 2, 3, 3, 3, 3, 2, 1, 2, 2, 5003, 100003, 2, 0, 0, 1, 0, 1, 50),
  (4, 'Alpenlicht München', 3, 4, 4, 4, 4, 1, 1, 1, 2, 5004, 100004, 1, 10, 30, 0, 2, 0, 0),
  (5, 'Rheinkino', 4, 6, 6, 5, 5, 1, 1, 1, 1, 5005, 100005, 2, 0, 0, 0, 2, 0, 0),
  (6, 'Kinoleipzig Passage', 4, 7, 7, 6, 6, 3, 1, 2, 1, 5006, 100006, 3, 0, 0, 0, 0, 1, 0),
  (7, 'Donaulichtspiele Regensburg', 3, 8, 8, 7, 7, 2, 1, 3, 2, 5007, 100007, 3, 0, 0, 0, 0, 0, 0),
  (8, 'Donau Kino Wien', 5, 5, 5, 8, 8, 1, 1, 1, 3, 5008, 0, 1, 14, 30, 1, 2, 0, 0),
  (9, 'Annenkino Graz', 5, 9, 9, 9, 9, 3, 1, 2, 3, 5009, 0, 2, 14, 30, 1, 2, 0, 0),
  (10, 'Festspielkino Salzburg', 5, 5, 9, 10, 10, 2, 1, 2, 3, 5010, 0, 2, 14, 30, 1, 0, 1, 0);

INSERT INTO Haus (HausID, TheaterID, Haus, Sitze, FFANr, Digital, DreiD, RZ, RZProzent) VALUES
  (1, 1, 'Saal 1', 420, 1, 1, 1, 0, 0), (2, 1, 'Saal 2', 210, 2, 1, 0, 0, 0), (3, 1, 'Saal 3', 120, 3, 1, 0, 0, 0),
  (4, 2, 'Saal 1', 380, 1, 1, 1, 0, 0), (5, 2, 'Saal 2', 180, 2, 1, 0, 0, 0),
  (6, 3, 'Großer Saal', 300, 1, 1, 0, 25, 0), (7, 3, 'Studio', 80, 2, 1, 0, 0, 0),
  (8, 4, 'Kino 1', 450, 1, 1, 1, 0, 0.02), (9, 4, 'Kino 2', 250, 2, 1, 1, 0, 0), (10, 4, 'Kino 3', 90, 3, 1, 0, 0, 0),
  (11, 5, 'Saal A', 330, 1, 1, 1, 0, 0), (12, 5, 'Saal B', 150, 2, 1, 0, 0, 0),
  (13, 6, 'Passage 1', 200, 1, 1, 0, 0, 0), (14, 6, 'Passage 2', 60, 2, 1, 0, 0, 0),
  (15, 7, 'Lichtspiele', 240, 1, 1, 0, 0, 0),
  (16, 8, 'Saal 1', 400, 1, 1, 1, 0, 0), (17, 8, 'Saal 2', 200, 2, 1, 0, 0, 0),
  (18, 9, 'Annensaal', 180, 1, 1, 0, 0, 0),
  (19, 10, 'Festspielsaal', 350, 1, 1, 1, 0, 0), (20, 10, 'Studio', 70, 2, 1, 0, 0, 0);

-- Own companies, distributors and bank accounts
INSERT INTO Verleihbank (VerleihbankID, Verleihbank, Kontoname, Kontoinhaber, IBAN, BLZ, BIC, GlaeubigerID, FibuKonto) VALUES
  (1, 'Hausbank Berlin', 'Geschäftskonto', 'Mirandol Filmverleih GmbH', 'DE75512108001245126199', '51210800', 'SOGEDEFFXXX', 'DE98ZZZ09999999999', '1200'),
  (2, 'Hausbank Wien', 'Geschäftskonto AT', 'Mirandol Film Austria GmbH', 'AT483200000012345864', '32000', 'RLNWATWWXXX', 'AT61ZZZ01234567890', '1210');

UPDATE Verleih SET VName = 'Mirandol Filmverleih GmbH', VNameZusatz = 'Filmverleih', VKurzname = 'Mirandol',
  VStrasse = 'Friedrichstraße 100', VPlz = '10117', VOrtID = 1, VOrt = 'Berlin', VTel = '030 1234-0',
  VIBAN = 'DE75512108001245126199', VBIC = 'SOGEDEFFXXX', Abrechnungsziel = 14, Zahlungsziel = 30,
  VerzugszinsSatz = 0.05, VerzugszinsAb = 50, StNr = '27/123/45678', UStNr = 'DE987654321', FFANr = 4711,
  UmsatzSteuerPflichtig = 1, ZEBankID = 1, ReklamelagerID = 4, MinTBNr = 1, MaxTBNr = 999999,
  SMTPServer = 'localhost', SMTPEMailAdress = 'dispo@mirandol.example', SMTPDisplayName = 'Mirandol Disposition',
  SMTPEMailAddressBuH = 'buchhaltung@mirandol.example', SMTPDisplayNameBuH = 'Mirandol Buchhaltung',
  UseSSL = 0, SSLPort = 587, EMailSignature = E'Mit freundlichen Grüßen\nIhr Mirandol-Team'
WHERE VerleihID = 1;

INSERT INTO Verleih (VerleihID, VName, VNameZusatz, VKurzname, VStrasse, VPlz, VOrtID, VOrt, VTel,
                     Abrechnungsziel, Zahlungsziel, VerzugszinsSatz, VerzugszinsAb, UStNr, FFANr,
                     ZEBankID, IsFirma, IsActiveFirma, IsVerleih, InheritEMailSettings, InheritEMailSignature) VALUES
  (2, 'Mirandol Film Austria GmbH', 'Filmverleih', 'Mirandol AT', 'Mariahilfer Straße 80', '1070', 7, 'Wien', '+43 1 999-0',
   14, 30, 0.04, 50, 'ATU87654321', 0, 2, 1, 0, 1, 1, 1),
  (3, 'Nordlicht Pictures GmbH', 'Filmverleih', 'Nordlicht', 'Spitalerstraße 9', '20095', 2, 'Hamburg', '040 777-0',
   14, 30, 0, 0, 'DE111222333', 815, 0, 0, 0, 1, 1, 1),
  (4, 'Cinéma Partenaires SARL', 'Distribution', 'Cinéma Part.', 'Friedrichstraße 100', '10117', 1, 'Berlin', NULL,
   14, 30, 0, 0, NULL, 816, 0, 0, 0, 1, 1, 1);

-- Films with versions, weekly rates and advertising defaults
INSERT INTO Film (FilmID, Titel, Kurztitel, Originaltitel, FilmNr, Laenge, LandID, FSK, VerleihID, Bundesstart,
                  DefaultLMSatz, LMGarantie, FilmlagerID, DigitallagerID, KDMLagerID, ReklamelagerID, EDINr, Aktiv,
                  Trailerdauer, ProzentLizenzgeber, LizVerrechnungart)
SELECT n, t.titel, left(t.titel, 50), t.original, 1000 + n, 85 + (n * 7) % 60, 1 + n % 6,
       n % 5, CASE WHEN n % 5 = 0 THEN 3 WHEN n % 7 = 0 THEN 4 WHEN n % 3 = 0 THEN 2 ELSE 1 END,
       DATE '2025-01-02' + (n * 14), 0.40 + (n % 3) * 0.05, 100 * (n % 4), 1, 1 + (n % 2), 3, 4,
       20000 + n, 1, 120, 0.25, '5,15'
FROM (VALUES
  (1, 'Das Leuchten der Stadt', 'The City Glow'), (2, 'Sommer am Fluss', 'Sommer am Fluss'),
  (3, 'Die letzte Vorstellung', 'The Last Show'), (4, 'Nebel über Hamburg', 'Nebel über Hamburg'),
  (5, 'Der Uhrmacher', 'L''horloger'), (6, 'Wolken aus Glas', 'Wolken aus Glas'),
  (7, 'Kinder des Windes', 'Vindens børn'), (8, 'Das große Rennen', 'The Big Race'),
  (9, 'Stille Wasser', 'Stille Wasser'), (10, 'Ein Tag in Wien', 'Ein Tag in Wien'),
  (11, 'Die Reise zum Mond', 'Journey to the Moon'), (12, 'Zwischen den Zeilen', 'Zwischen den Zeilen'),
  (13, 'Schneeweiß', 'Schneeweiß'), (14, 'Das Geheimnis der Mühle', 'Il segreto del mulino'),
  (15, 'Grenzgänger', 'Grenzgänger'), (16, 'Nachtzug nach Paris', 'Train de nuit'),
  (17, 'Der kleine Drache', 'The Little Dragon'), (18, 'Helle Nächte', 'Lyse nætter'),
  (19, 'Alles auf Anfang', 'Alles auf Anfang'), (20, 'Die Vermessung des Glücks', 'Die Vermessung des Glücks')
) AS t (n, titel, original);

INSERT INTO FilmFassung (FilmID, FassungID, Anzahl, EDINr)
SELECT f.FilmID, v.FassungID, 10 + f.FilmID % 5, NULL
FROM Film f CROSS JOIN (VALUES (1), (3)) AS v (FassungID);
INSERT INTO FilmFassung (FilmID, FassungID, Anzahl) SELECT FilmID, 2, 5 FROM Film WHERE FilmID % 4 = 0;

INSERT INTO FilmLeihmietsatz (FilmID, Woche, Leihmietsatz)
SELECT f.FilmID, w, greatest(0.30, f.DefaultLMSatz - (w - 1) * 0.05)
FROM Film f CROSS JOIN generate_series(1, 4) AS w;

INSERT INTO FilmReklameDetail (FilmID, ReklameartID, Anzahl)
SELECT f.FilmID, r.ReklameartID, r.ReklameartID * 2 FROM Film f CROSS JOIN Reklameart r WHERE r.ReklameartID <= 3;

INSERT INTO FilmVPF (FilmID, VPFFirmaID, VPFBookingSchemeID) SELECT FilmID, 1, 1 FROM Film WHERE FilmID <= 5;

INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (0, 1, 3), (0, 2, 3), (1, 8, 3);

INSERT INTO Kategorie (KategorieID, Kategorie, KategorienGruppeID, Notiz) VALUES
  (10000, 'Familienfilm', 1, NULL), (10001, 'Arthouse-Kino', 5, NULL), (10002, 'Festival', 6, NULL);
INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES
  (10000, 17), (10000, 8), (10001, 3), (10001, 6), (1001, 6), (1003, 7);

-- A handful of engagements: bookings of several films in Berlin, Hamburg, Munich and Vienna,
-- play weeks starting on Thursday (Friday in Austria).
INSERT INTO Einsatz (EinsatzID, TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Erstellung)
VALUES
  (1, 1, 1, 2026, 1, 1, 1, 1, '2026-01-08', '2026-01-14', '2026-01-21', '2026-02-04', 0.45, 100, 5, 0, 15, 25, 0, 4, '2025-12-15'),
  (2, 1, 2, 2026, 1, 1, 1, 1, '2026-01-15', '2026-01-21', '2026-01-28', '2026-02-11', 0.40, 0, 5, 0, 0, 0, 0, 4, '2026-01-12'),
  (3, 2, 1, 2026, 2, 3, 6, 2, '2026-01-08', '2026-01-14', '2026-01-14', '2026-01-14', 0.45, 0, 5, 0, 15, 25, 1, 3, '2025-12-16'),
  (4, 3, 1, 2026, 3, 4, 8, 3, '2026-01-15', '2026-01-21', '2026-01-31', '2026-02-20', 0.475, 150, 5, 0, 15, 25, 0, 5, '2026-01-05'),
  (5, 4, 1, 2026, 10, 8, 16, 5, '2026-01-09', '2026-01-15', '2026-01-29', '2026-02-14', 0.45, 0, 6, 0, 0, 30, 1, 4, '2025-12-20'),
  (6, 5, 1, 2026, 17, 6, 13, 4, '2026-01-22', '2026-01-28', '2026-01-28', '2026-01-28', 0, 250, 5, 0, 0, 25, 0, 2, '2026-01-10'),
  (7, 6, 1, 2026, 5, 5, 11, 4, '2026-01-22', '2026-01-28', '2026-01-28', '2026-01-28', 0.50, 0, 5, 0, 15, 25, 0, 4, '2026-01-11'),
  (8, 7, 1, 2026, 8, 2, 4, 1, '2026-01-29', '2026-02-04', '2026-02-11', '2026-02-25', 0.45, 0, 5, 0, 15, 25, 0, 5, '2026-01-20');
UPDATE Einsatz SET Stornodatum = '2026-01-25', TBStatus = 0 WHERE EinsatzID = 7;

UPDATE EinsatzSerie s SET FassungID = 1, Notiz = 'Start mit Premiere'
WHERE (s.TBNr, s.TBJahr) = (SELECT e.TBNr, e.TBJahr FROM Einsatz e WHERE e.EinsatzID = 1);
UPDATE EinsatzSerie s SET FassungID = CASE WHEN s.TBNr = 4 THEN 3 ELSE 1 END WHERE s.FassungID IS NULL;

INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum)
SELECT e.EinsatzID, e.TBEmpfaenger % 2, CASE WHEN e.LMSatz = 0 THEN 6 ELSE 0 END, 2,
       CASE WHEN e.EinsatzID <= 3 THEN e.Erstellung + 1 END
FROM Einsatz e WHERE e.Stornodatum IS NULL;

-- The first week of booking 1 is settled and invoiced.
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz WHERE EinsatzID = 1;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, FFA, MwStEnthalten)
VALUES (1, '2026-01-19', 1830, 18300.00, 549.00, 1197.20);
UPDATE Einsatz SET Rechnungsnummer = 1, Belegdatum = '2026-01-20' WHERE EinsatzID = 1;
INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart) VALUES (1, 1, 8, 2);

INSERT INTO Zahlungseingang (ZahlungseingangID, BetreiberID, VerleihbankID, Belegdatum, Betrag, Verwendungszweck, ZahlungseingangArtID)
VALUES (1, 1, 1, '2026-02-02', 5000.00, 'RN 1 TB 1-1/26 Kinowelt', 1);
INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, ZahlungseingangID, Notiz)
VALUES (1, '2026-02-02', 4500.00, 1, 1, 'RN 1 TB 1-1/26');

-- Identities continue after the demo keys.
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN
    SELECT c.relname AS tabelle, a.attname AS spalte
    FROM pg_attribute a
    JOIN pg_class c ON c.oid = a.attrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE n.nspname = 'public' AND a.attidentity <> '' AND c.relkind = 'r'
  LOOP
    -- empty tables keep their sequence as it is
    EXECUTE format('SELECT setval(%L, greatest(x.m, (SELECT last_value FROM %s)), true)'
                   ' FROM (SELECT max(%I) AS m FROM %I) x WHERE x.m IS NOT NULL',
                   pg_get_serial_sequence(r.tabelle, r.spalte), pg_get_serial_sequence(r.tabelle, r.spalte),
                   r.spalte, r.tabelle);
  END LOOP;
END $$;
