-- Views over the master tables that the program's in-memory copies load, and that the master-data
-- windows read. Each view carries its table's <Table>ChangeUID column, so that a copy can fetch just the
-- rows changed since its last load. Counts are correlated subqueries, so that a partial load computes
-- them only for the changed rows; the town view, which counts for every town at start-up, is the exception.

CREATE VIEW qryAdresse AS
SELECT a.*, o.Ort, o.BezirkID, b.VerleihlandID, vl.Verleihland
FROM Adresse a
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID
LEFT JOIN Verleihland vl ON vl.VerleihlandID = b.VerleihlandID;

CREATE VIEW qryBezirk AS
SELECT b.*, vl.Verleihland,
       (SELECT count(*) FROM Ort o WHERE o.BezirkID = b.BezirkID)::integer AS AnzahlOrte
FROM Bezirk b
LEFT JOIN Verleihland vl ON vl.VerleihlandID = b.VerleihlandID;

CREATE VIEW qryFassungtyp AS
SELECT ft.* FROM FassungTyp ft;

CREATE VIEW qryFassung AS
SELECT f.*, ft.FassungTyp, bf.BasisFassung, sf.SprachFassung, tf.TonFassung
FROM Fassung f
LEFT JOIN FassungTyp ft ON ft.FassungTypID = f.FassungTypID
LEFT JOIN BasisFassung bf ON bf.BasisFassungID = f.BasisFassungID
LEFT JOIN SprachFassung sf ON sf.SprachFassungID = f.SprachFassungID
LEFT JOIN TonFassung tf ON tf.TonFassungID = f.TonFassungID;

-- Age ratings are stored as positions in the editor's list.
CREATE VIEW qryFilm AS
SELECT f.*, l.Land, v.VName, v.VKurzname,
       (CASE f.FSK WHEN 1 THEN 'ab 0' WHEN 2 THEN 'ab 6' WHEN 3 THEN 'ab 12' WHEN 4 THEN 'ab 16'
                   WHEN 5 THEN 'ab 18' WHEN 6 THEN 'ab 8' WHEN 7 THEN 'ab 10' WHEN 8 THEN 'ab 14'
                   ELSE '?' END)::citext AS FSKText
FROM Film f
LEFT JOIN Land l ON l.LandID = f.LandID
LEFT JOIN Verleih v ON v.VerleihID = f.VerleihID;

-- A contact's note is called Kontaktnotiz here, as the views that join contacts to other records name it.
CREATE VIEW qryKontakt AS
SELECT k.KontaktID, k.Kontakt, k.Tel, k.Mobiltelefon, k.Fax, k.eMail, k.EMailCC, k.EMailBCC,
       k.Notiz AS Kontaktnotiz, k.Anrede, k.KontaktChangeUID
FROM Kontakt k;

-- A town's depot is its district's: the district names it by FilmlagerID, so name, telephone and fax
-- come from that depot (the district's own depot text columns are no longer filled).
-- The cinema and screen counts are one grouped join, not subqueries per town: the town copy loads
-- every town at start-up, and a subquery per town cost more than the rest of that load. A partial
-- load of changed towns counts all towns' cinemas once, which is cheap at any size.
CREATE VIEW qryOrt AS
SELECT o.*, o.lfdNr AS OrtNr, bl.Bundesland, b.Bezirk, b.Kurzname AS Bezirkkurzname, b.FilmlagerID,
       fl.Filmlager, fl.Telefon AS FilmlagerTel, fl.Fax AS FilmlagerFax, oa.Ortart, s.Bezeichnung AS Status,
       b.VerleihlandID, vl.Verleihland,
       COALESCE(n.AnzahlTheater, 0)::integer AS AnzahlTheater,
       COALESCE(n.AnzahlHaeuser, 0)::integer AS AnzahlHaeuser
FROM Ort o
LEFT JOIN (SELECT a.OrtID, count(*) AS AnzahlTheater, sum(COALESCE(h.Anzahl, 0)) AS AnzahlHaeuser
           FROM Theater t
           JOIN Adresse a ON a.AdresseID = t.AdresseID
           LEFT JOIN (SELECT TheaterID, count(*) AS Anzahl FROM Haus GROUP BY TheaterID) h ON h.TheaterID = t.TheaterID
           GROUP BY a.OrtID) n ON n.OrtID = o.OrtID
LEFT JOIN Bundesland bl ON bl.BundeslandID = o.BundeslandID
LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID
LEFT JOIN Filmlager fl ON fl.FilmlagerID = b.FilmlagerID
LEFT JOIN Ortart oa ON oa.OrtartID = o.OrtartID
LEFT JOIN Status s ON s.StatusID = o.StatusID
LEFT JOIN Verleihland vl ON vl.VerleihlandID = b.VerleihlandID;

CREATE VIEW qryKonzern AS
SELECT kz.*, k.Kontakt, k.Tel, k.Fax, k.eMail, k.Notiz AS Kontaktnotiz,
       a.Strasse, a.PLZ, a.Land, a.OrtID, o.Ort, o.Einwohner, o.lfdNr, o.Notiz AS Ortnotiz,
       o.BezirkID, b.Bezirk, b.Kurzname, b.Filmlager, b.FilmlagerTel, b.FilmlagerFax,
       o.BundeslandID, bl.Bundesland
FROM Konzern kz
LEFT JOIN Kontakt k ON k.KontaktID = kz.KontaktID
LEFT JOIN Adresse a ON a.AdresseID = kz.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID
LEFT JOIN Bundesland bl ON bl.BundeslandID = o.BundeslandID;

-- Operators show the distribution country of their town (Verleihland); Land is the address's own text.
-- LandID is that country's key under the name the filters use for it.
CREATE VIEW qryBetreiber AS
SELECT be.*, kz.Konzern, k.Kontakt, k.Tel, k.Fax, k.eMail, k.Mobiltelefon, k.Notiz AS Kontaktnotiz,
       a.Strasse, a.PLZ, a.Land, a.OrtID, o.Ort, o.Einwohner, o.lfdNr, o.Notiz AS Ortnotiz,
       o.BezirkID, bz.Bezirk, bz.Kurzname, bz.Filmlager, bz.FilmlagerTel, bz.FilmlagerFax,
       o.BundeslandID, bl.Bundesland, bz.VerleihlandID, bz.VerleihlandID AS LandID, vl.Verleihland,
       s.Bezeichnung AS Status,
       bk.BLZ, bk.Bank, (bk.Bank || ' (' || bk.BLZ || ')')::citext AS BankAnzeige,
       buh.Kontakt AS BuHKontakt, mk.Kontakt AS MarketingKontakt
FROM Betreiber be
LEFT JOIN Konzern kz ON kz.KonzernID = be.KonzernID
LEFT JOIN Kontakt k ON k.KontaktID = be.KontaktID
LEFT JOIN Kontakt buh ON buh.KontaktID = be.BuHKontaktID
LEFT JOIN Kontakt mk ON mk.KontaktID = be.MarketingKontaktID
LEFT JOIN Adresse a ON a.AdresseID = be.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk bz ON bz.BezirkID = o.BezirkID
LEFT JOIN Bundesland bl ON bl.BundeslandID = o.BundeslandID
LEFT JOIN Verleihland vl ON vl.VerleihlandID = bz.VerleihlandID
LEFT JOIN Status s ON s.StatusID = be.StatusID
LEFT JOIN Bank bk ON bk.BankID = be.BankID;

-- As for operators, LandID is the town's distribution country; OrtartID the town's size.
CREATE VIEW qryTheater AS
SELECT t.*, kz.Konzern, be.Betreiber, be.Gesperrt,
       k.Kontakt, k.Tel, k.Fax, k.eMail, k.Mobiltelefon, k.Notiz AS Kontaktnotiz,
       dk.Kontakt AS DispoKontakt, dk.Tel AS DispoTel, dk.Fax AS DispoFax, dk.eMail AS DispoeMail,
       dk.Mobiltelefon AS DispoMobiltelefon,
       a.Strasse, a.PLZ, a.Land, a.OrtID, o.Ort, o.Einwohner, o.lfdNr, o.Notiz AS Ortnotiz, o.OrtartID,
       o.BezirkID, bz.Bezirk, bz.Kurzname, bz.Filmlager, bz.FilmlagerTel, bz.FilmlagerFax,
       o.BundeslandID, bl.Bundesland, bz.VerleihlandID, bz.VerleihlandID AS LandID, vl.Verleihland,
       kl.Klassifizierung, kl.Kurzname AS Klassifizierungkurzname, bb.Bearbeiter, s.Bezeichnung AS Status,
       p.Programm, vf.VPFFirma
FROM Theater t
LEFT JOIN Konzern kz ON kz.KonzernID = t.KonzernID
LEFT JOIN Betreiber be ON be.BetreiberID = t.BetreiberID
LEFT JOIN Kontakt k ON k.KontaktID = t.KontaktID
LEFT JOIN Kontakt dk ON dk.KontaktID = t.DispoKontaktID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk bz ON bz.BezirkID = o.BezirkID
LEFT JOIN Bundesland bl ON bl.BundeslandID = o.BundeslandID
LEFT JOIN Verleihland vl ON vl.VerleihlandID = bz.VerleihlandID
LEFT JOIN Klassifizierung kl ON kl.KlassifizierungID = t.KlassifizierungID
LEFT JOIN Bearbeiter bb ON bb.BearbeiterID = t.BearbeiterID
LEFT JOIN Status s ON s.StatusID = t.StatusID
LEFT JOIN Programm p ON p.ProgrammID = t.ProgrammID
LEFT JOIN VPFFirma vf ON vf.VPFFirmaID = t.VPFFirmaID;

-- TheaterHausFFANr: the six-digit number of cinema and screen that the cinemas' statements name.
CREATE VIEW qryHaus AS
SELECT h.*, t.KonzernID, t.BetreiberID, t.KlassifizierungID, t.FFANr AS TheaterFFANr, vf.VPFFirma,
       (t.FFANr * 100 + h.FFANr) AS TheaterHausFFANr
FROM Haus h
LEFT JOIN Theater t ON t.TheaterID = h.TheaterID
LEFT JOIN VPFFirma vf ON vf.VPFFirmaID = h.VPFFirmaID;

-- The weekday on which the country's play week starts by default (Thursday moved by the offset).
CREATE VIEW qryVerleihland AS
SELECT vl.*,
       (SELECT count(*) FROM Ort o JOIN Bezirk b ON b.BezirkID = o.BezirkID
         WHERE b.VerleihlandID = vl.VerleihlandID)::integer AS AnzahlOrte,
       ((ARRAY['Montag', 'Dienstag', 'Mittwoch', 'Donnerstag', 'Freitag', 'Samstag', 'Sonntag'])
         [4 + vl.SpielwochenOffsetDefault])::citext AS SpielwocheAnfangText
FROM Verleihland vl;

CREATE VIEW qryVorstellungsart AS
SELECT va.* FROM Vorstellungsart va;

CREATE VIEW qryVPFBookingScheme AS
SELECT vb.* FROM VPFBookingScheme vb;
