-- The objects the query designer offers to authors of free statements, and the database export
-- definitions read: one view per kind of record, each carrying the key columns the designer joins
-- on (an engagement's film, depot, key creator, operator, cinema and screen; a cinema's operator and
-- town; ...). They read only; columns no statement needs (passwords, pictures) are left out.

CREATE VIEW tblEinsatz AS
SELECT e.*, f.FilmlagerID, f.KDMLagerID AS KDMErstellerID, s.FassungID, fa.FassungTypID
FROM Einsatz e
JOIN Film f ON f.FilmID = e.FilmID
LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr
LEFT JOIN Fassung fa ON fa.FassungID = s.FassungID;

-- Categories: one row per record and category; the group says whose records the keys are (1 films,
-- 4 operators, 5 cinemas, 6 engagements, 7 series).
CREATE VIEW qryKategorieZuordnung AS
SELECT z.ZuordnungID, k.KategorienGruppeID, k.KategorieID, k.Kategorie, k.Notiz
FROM KategorieZuordnung z JOIN Kategorie k ON k.KategorieID = z.KategorieID;

CREATE VIEW tblEinsatzkategorie AS
SELECT ZuordnungID AS EinsatzID, KategorieID, Kategorie, Notiz FROM qryKategorieZuordnung WHERE KategorienGruppeID = 6;

-- A series' categories hold for every week of the booking.
CREATE VIEW tblEinsatzseriekategorie AS
SELECT e.EinsatzID, s.EinsatzSerieID, k.KategorieID, k.Kategorie, k.Notiz
FROM EinsatzSerie s
JOIN Einsatz e ON e.TBNr = s.TBNr AND e.TBJahr = s.TBJahr
JOIN qryKategorieZuordnung k ON k.ZuordnungID = s.EinsatzSerieID AND k.KategorienGruppeID = 7;

CREATE VIEW tblFilmKategorie AS
SELECT ZuordnungID AS FilmID, KategorieID, Kategorie, Notiz FROM qryKategorieZuordnung WHERE KategorienGruppeID = 1;

CREATE VIEW tblBetreiberKategorie AS
SELECT ZuordnungID AS BetreiberID, KategorieID, Kategorie, Notiz FROM qryKategorieZuordnung WHERE KategorienGruppeID = 4;

CREATE VIEW tblTheaterKategorie AS
SELECT ZuordnungID AS TheaterID, KategorieID, Kategorie, Notiz FROM qryKategorieZuordnung WHERE KategorienGruppeID = 5;

CREATE VIEW tblEinsatzNotiz AS
SELECT EinsatzID, Notiz, Ruecknotiz, Boxofficenotiz, Abrechnungnotiz, Seriennotiz FROM qryEinsatzNotiz;

CREATE VIEW tblAbrechnung AS
SELECT a.* FROM Abrechnung a;

CREATE VIEW tblEinsatzVPFInfo AS
SELECT EinsatzID, VPFFirmaID, VPFFirma, VPFBookingSchemeID, VPFBookingScheme FROM qryEinsatzVPF;

CREATE VIEW tblFilm AS
SELECT f.* FROM Film f;

-- Operators and cinemas carry the town of their address.
CREATE VIEW tblBetreiber AS
SELECT b.*, a.OrtID
FROM Betreiber b LEFT JOIN Adresse a ON a.AdresseID = b.AdresseID;

CREATE VIEW tblHaus AS
SELECT h.* FROM Haus h;

CREATE VIEW tblTheater AS
SELECT t.*, a.OrtID
FROM Theater t LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID;

CREATE VIEW tblOrt AS
SELECT o.* FROM Ort o;

CREATE VIEW tblBoxoffice AS
SELECT b.* FROM Boxoffice b;

CREATE VIEW tblLizenzabrechnung AS
SELECT l.* FROM Lizenzabrechnung l;

CREATE VIEW tblFilmlager AS
SELECT l.FilmlagerID, l.Filmlager, l.FilmlagerKuerzel, l.Telefon, l.Fax, l.Versandart, l.EMail, l.EMailCC, l.Analog,
       l.Digital, l.Disk
FROM Filmlager l;

-- The depot that creates a film's keys.
CREATE VIEW tblKDMErsteller AS
SELECT l.FilmlagerID AS KDMErstellerID, l.Filmlager AS KDMErsteller, l.FilmlagerKuerzel, l.Telefon, l.EMail, l.EMailCC
FROM Filmlager l;

CREATE VIEW tblVPFFirma AS
SELECT v.* FROM VPFFirma v;

CREATE VIEW tblVerleih AS
SELECT VerleihID, VName, VNameZusatz, VKurzname, VStrasse, VPlz, VOrtID, VOrt, VTel, VFax, VBank, VBLZ, VKonto, VIBAN,
       VBIC, Abrechnungsziel, Zahlungsziel, VerzugszinsSatz, VerzugszinsAb, StNr, UStNr, FFANr, ImNamenUndAufRechnung,
       UmsatzSteuerPflichtig, Aktiv, ZEBankID, ReklamelagerID, MinTBNr, MaxTBNr, SMTPEMailAdress, SMTPDisplayName,
       Header, Footer, Header2, Footer2, ExtraText1, ExtraText2, Mandantennummer, Beraternummer, Berater,
       FilmWirdKostenstelle, AutomatischeKonten, IsFirma, IsActiveFirma, IsVerleih
FROM Verleih;

CREATE VIEW tblFibu AS
SELECT f.* FROM Fibu f;

CREATE VIEW tblVerrechnungDetail AS
SELECT v.*, a.Verrechnungart
FROM Verrechnung v JOIN Verrechnungart a ON a.VerrechnungartID = v.VerrechnungartID;

CREATE VIEW tblZahlung AS
SELECT z.* FROM Zahlung z;
