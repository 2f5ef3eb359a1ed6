-- Views over the tables of this installation that the windows read as they stand: the job log,
-- status lists, bookings, settlement items and payments, company records and their mail
-- settings, pick lists, e-delivery depots, credit balances, and the query engine's folders and
-- contexts. Computed texts are citext, so that filters and LIKE ignore case like the tables do.

CREATE VIEW qryProtokoll AS
SELECT p.*,
       (CASE p.ProtokollTyp
          WHEN 0 THEN 'System' WHEN 1 THEN 'Boxoffice-Import' WHEN 2 THEN 'Boxoffice-Import Fehler'
          WHEN 3 THEN 'eTransfer-Import' WHEN 4 THEN 'KDM-Export' WHEN 5 THEN 'Kontoauszug-Import'
          WHEN 6 THEN 'Dispochef' WHEN 7 THEN 'Versandliste' WHEN 8 THEN 'SEPA-Lastschriften'
          WHEN 9 THEN 'API' WHEN 10 THEN 'API-Server Start' WHEN 11 THEN 'API-Server Ende'
          WHEN 12 THEN 'API-Sitzung Start' WHEN 13 THEN 'API-Sitzung Ende'
        END)::citext AS ProtokollTypName,
       (CASE p.Fehlerlevel WHEN 0 THEN 'Information' WHEN 100 THEN 'Warnung' WHEN 200 THEN 'Fehler' END)::citext
         AS FehlerlevelName
FROM Protokoll p;

-- Status of an engagement and invoice state, as the lists label them.
CREATE VIEW qryTBStatusNeu AS
SELECT v.TBStatusNeuID, v.TBStatusNeu::citext AS TBStatusNeu
FROM (VALUES (0, 'STO'), (1, 'TB'), (2, 'FIX'), (3, 'ABR-F'), (4, 'ABG'), (5, 'OP'), (6, 'BEZ'), (7, 'ÜBZ'), (8, 'LIZ'),
            (10, 'RE-STO'))
  AS v (TBStatusNeuID, TBStatusNeu);

CREATE VIEW qryReStatus AS
SELECT v.ReStatusID, v.ReStatus::citext AS ReStatus
FROM (VALUES (0, 'ohne Rechnung'), (1, 'ungedruckt'), (2, 'gedruckt'), (3, 'Storno ungedruckt')) AS v (ReStatusID, ReStatus);

CREATE VIEW qryBuchung AS
SELECT b.* FROM Buchung b;

CREATE VIEW qryZahlung AS
SELECT z.ZahlungID, z.EinsatzID, z.Datum, z.Belegdatum, z.VerleihbankID, vb.Verleihbank AS VerleihBank,
       z.BruttoBetrag, z.Notiz, z.ZahlungseingangID, z.VerrechnungID
FROM Zahlung z
LEFT JOIN Verleihbank vb ON vb.VerleihbankID = z.VerleihbankID;

-- MwSt is the VAT part of the gross amount; an item without VAT has rate 0.
CREATE VIEW qryVerrechnung AS
SELECT v.VerrechnungID, v.EinsatzID, v.Datum, v.Belegdatum, v.IsNetto, v.VerrechnungartID, a.Verrechnungart,
       v.MwStID, v.NettoBetrag,
       round(v.BruttoBetrag - v.BruttoBetrag / (1 + COALESCE(m.MwStSatz, 0)), 2)::numeric(18,2) AS MwSt,
       v.BruttoBetrag, COALESCE(m.MwStSatz, 0)::numeric(18,6) AS MwStSatz,
       COALESCE(m.MwStSatzAnzeige, '')::citext AS MwStSatzAnzeige
FROM Verrechnung v
JOIN Verrechnungart a ON a.VerrechnungartID = v.VerrechnungartID
LEFT JOIN MwSt m ON m.MwStID = v.MwStID;

-- Every column of the record but its mail password, which users do not read (each workstation
-- keeps the passwords it sends with); a column added to Verleih is added here too.
CREATE VIEW qryVerleih AS
SELECT v.VerleihID, v.VName, v.VNameZusatz, v.VKurzname, v.VStrasse, v.VPlz, v.VOrtID, v.VOrt, v.VTel, v.VFax,
       v.VBank, v.VBLZ, v.VKonto, v.VIBAN, v.VBIC, v.Abrechnungsziel, v.Zahlungsziel, v.VerzugszinsSatz,
       v.VerzugszinsAb, v.StNr, v.UStNr, v.FFANr, v.ImNamenUndAufRechnung, v.UmsatzSteuerPflichtig, v.Aktiv,
       v.ZEBankID, v.ReklamelagerID, v.MinTBNr, v.MaxTBNr, v.SMTPServer, v.SMTPUserName, v.SMTPEMailAdress,
       v.SMTPDisplayName, v.SMTPEMailAddressBuH, v.SMTPDisplayNameBuH, v.AutoBCC, v.UseSSL, v.SSLPort,
       v.InheritEMailSettings, v.InheritEMailSignature, v.EMailSignature, v.Logo, v.Header, v.Footer, v.Header2,
       v.Footer2, v.ExtraText1, v.ExtraText2, v.Mandantennummer, v.Beraternummer, v.Berater, v.POPServer,
       v.FilmWirdKostenstelle, v.AutomatischeKonten, v.IsFirma, v.IsActiveFirma, v.IsVerleih, v.VerleihChangeUID,
       v.VName AS Verleih, v.VBank AS Bank, v.VBLZ AS BLZ, v.VKonto AS Konto
FROM Verleih v;

-- Mail settings per company record. A record that inherits takes server, login, senders, blind
-- copy and encryption (or its signature) from the main company; EMailKontoID names the record whose
-- server is used, and whose password the sending workstation keeps (the database holds none for users).
CREATE VIEW qryEMailSettings AS
WITH haupt AS (
  SELECT VerleihID, VKurzname, AutoBCC, SMTPEMailAdress, SMTPDisplayName, SMTPEMailAddressBuH, SMTPDisplayNameBuH,
         SMTPServer, SMTPUserName, EMailSignature, UseSSL, SSLPort
  FROM Verleih WHERE VerleihID = (SELECT min(VerleihID) FROM Verleih WHERE IsActiveFirma = 1)
)
SELECT v.VerleihID, v.VKurzname,
       CASE WHEN e THEN h.AutoBCC ELSE v.AutoBCC END AS AutoBCC,
       CASE WHEN e THEN h.SMTPEMailAdress ELSE v.SMTPEMailAdress END AS SMTPEMailAdress,
       CASE WHEN e THEN h.SMTPDisplayName ELSE v.SMTPDisplayName END AS SMTPDisplayName,
       CASE WHEN e THEN h.SMTPEMailAddressBuH ELSE v.SMTPEMailAddressBuH END AS SMTPEMailAddressBuH,
       CASE WHEN e THEN h.SMTPDisplayNameBuH ELSE v.SMTPDisplayNameBuH END AS SMTPDisplayNameBuH,
       CASE WHEN e THEN h.SMTPServer ELSE v.SMTPServer END AS SMTPServer,
       CASE WHEN e THEN h.SMTPUserName ELSE v.SMTPUserName END AS SMTPUserName,
       CASE WHEN s THEN h.EMailSignature ELSE v.EMailSignature END AS EMailSignature,
       CASE WHEN e THEN h.UseSSL ELSE v.UseSSL END AS UseSSL,
       CASE WHEN e THEN h.SSLPort ELSE v.SSLPort END AS SSLPort,
       CASE WHEN e THEN h.VKurzname ELSE v.VKurzname END AS EMailKonto,
       CASE WHEN e THEN h.VerleihID ELSE v.VerleihID END AS EMailKontoID
FROM Verleih v
LEFT JOIN haupt h ON true
CROSS JOIN LATERAL (SELECT v.InheritEMailSettings = 1 AND h.VerleihID IS NOT NULL AS e,
                           v.InheritEMailSignature = 1 AND h.VerleihID IS NOT NULL AS s) AS erben;

-- Pick lists: key ID and up to three fields joined with " ¦ ", as the search lists split them.
CREATE VIEW qryKonzernListe AS
SELECT k.KonzernID AS ID,
       (k.Konzern || ' ¦ ' || COALESCE(o.Ort, '') || ' ¦ ' || COALESCE(a.Strasse, ''))::citext AS Bezeichnung
FROM Konzern k
LEFT JOIN Adresse a ON a.AdresseID = k.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID;

CREATE VIEW qryBetreiberListe AS
SELECT b.BetreiberID AS ID,
       (b.Betreiber || ' ¦ ' || COALESCE(o.Ort, '') || ' ¦ ' || COALESCE(a.Strasse, ''))::citext AS Bezeichnung
FROM Betreiber b
LEFT JOIN Adresse a ON a.AdresseID = b.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID;

CREATE VIEW qryTheaterListe AS
SELECT t.TheaterID AS ID,
       (t.Theater || ' ¦ ' || COALESCE(o.Ort, '') || ' ¦ ' || COALESCE(a.Strasse, ''))::citext AS Bezeichnung
FROM Theater t
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID;

CREATE VIEW qryBankListe AS
SELECT b.BankID AS ID, (b.BLZ || ' ¦ ' || COALESCE(b.Bank, '') || ' ¦ ' || COALESCE(b.BIC, ''))::citext AS Bezeichnung
FROM Bank b;

CREATE VIEW qryBearbeiterListe AS
SELECT b.BearbeiterID AS ID, b.Bearbeiter::citext AS Bezeichnung FROM Bearbeiter b WHERE b.Aktiv = 1;

CREATE VIEW qryBearbeiterListeStamm AS
SELECT b.BearbeiterID AS ID, b.Bearbeiter::citext AS Bezeichnung FROM Bearbeiter b;

CREATE VIEW qryKlassifizierungListe AS
SELECT k.KlassifizierungID AS ID, k.Klassifizierung::citext AS Bezeichnung FROM Klassifizierung k;

CREATE VIEW qryLandListe AS
SELECT l.LandID AS ID, l.Land::citext AS Bezeichnung FROM Land l;

-- Row 0 is listed too; its callers ask for ID > 0 where they must.
CREATE VIEW qryVerleihbankListe AS
SELECT b.VerleihbankID AS ID,
       (b.Verleihbank || ' ¦ ' || COALESCE(b.IBAN, '') || ' ¦ ' || COALESCE(b.BIC, ''))::citext AS Bezeichnung
FROM Verleihbank b;

CREATE VIEW qryEdelivery AS
SELECT d.Modus, d.ExtID, d.FilmlagerID, l.Filmlager
FROM EDelivery d
JOIN Filmlager l ON l.FilmlagerID = d.FilmlagerID;

-- Credit balances of an operator: the rests of live receipts by kind.
CREATE VIEW qryGuthaben AS
SELECT z.BetreiberID,
       COALESCE(sum(z.Restbetrag) FILTER (WHERE z.ZahlungseingangArtID = 1), 0)::numeric(18,2) AS Guthaben,
       COALESCE(sum(z.Restbetrag) FILTER (WHERE z.ZahlungseingangArtID = 2), 0)::numeric(18,2) AS Vorkasse,
       COALESCE(sum(z.Restbetrag) FILTER (WHERE z.ZahlungseingangArtID = 3), 0)::numeric(18,2) AS Kaution
FROM Zahlungseingang z
WHERE z.Stornodatum IS NULL AND z.ZahlungseingangID > 0
GROUP BY z.BetreiberID;

CREATE VIEW qryLizenzabrechnungSummeAE AS
SELECT s.*, f.Kurztitel, f.Titel, f.FilmNr
FROM LizenzabrechnungSummeAE s
LEFT JOIN Film f ON f.FilmID = s.FilmID;

CREATE VIEW qryFibuBelegart AS
SELECT b.FibuBelegartID, b.Belegart, m.MwStSatz, m.MwStSatzAnzeige, b.Konto, b.Gegenkonto
FROM FibuBelegart b
LEFT JOIN MwSt m ON m.MwStID = b.MwStID;

CREATE VIEW qryFibu AS
SELECT fi.*, e.FilmID, bz.VerleihlandID
FROM Fibu fi
JOIN Einsatz e ON e.EinsatzID = fi.EinsatzID
JOIN Theater t ON t.TheaterID = e.TheaterID
JOIN Adresse a ON a.AdresseID = t.AdresseID
JOIN Ort o ON o.OrtID = a.OrtID
JOIN Bezirk bz ON bz.BezirkID = o.BezirkID;

-- Query engine --------------------------------------------------------------------------------------

-- The legacy name under which the definition reads its context.
CREATE VIEW grimcontext AS
SELECT c.RADOContextID AS GRIMContextID, c.RADOContextName, c.RADOTable FROM RADOContext c;

-- Definitions with their context and the top-level folder they live under. Every column of the
-- definition but its passwords, which users do not read (FTPPassword, APIPassword: the workstation
-- that runs the definition keeps them); a column added to RADOQuery is added here too.
CREATE VIEW qryRADOQuery AS
WITH RECURSIVE weg (RADOFolderID, FirstLevelFolderID, RADOParentFolderID, Tiefe) AS (
  SELECT f.RADOFolderID, f.RADOFolderID, f.RADOParentFolderID, 0 FROM RADOFolder f
  UNION ALL
  SELECT w.RADOFolderID, p.RADOFolderID, p.RADOParentFolderID, w.Tiefe + 1
  FROM weg w JOIN RADOFolder p ON p.RADOFolderID = w.RADOParentFolderID
  WHERE w.RADOParentFolderID <> 0 AND w.Tiefe < 64
)
SELECT q.RADOQueryID, q.RADOQueryName, q.RADOFolderID, q.RADOContextID, q.Beschreibung, q.RADOGuid,
       q.GRIMGUID, q.RADOCreationGUID, q.SQLSelect, q.SQLWhere, q.SQLGroupBy, q.SQLOrderBy, q.SQLNoContext,
       q.UseSQLBatch, q.SQLBatch, q.DelphiFunctionCreateData, q.UseFilter, q.FilterXML, q.UseVars, q.Vars,
       q.UseReport, q.Report, q.UseXLSX, q.XLSX, q.UseXLSXTemplate, q.XLSXTemplate, q.XLSXTemplateFile,
       q.XLSXTemplateNeedsActivation, q.UseXML, q.UseXMLTemplate, q.XMLTemplate, q.XMLOpen, q.GenerateXSD,
       q.XMLNamespace, q.XMLRootname, q.XMLRowname, q.UseJson, q.JsonRootName, q.UseJsonTemplate,
       q.JsonTemplate, q.UseAPI, q.APIEndpoint, q.APIRequestResourceIdentifier, q.APIUsername,
       q.APIRequestMethod, q.APITokenResourceIdentifier, q.UseFTP, q.UseFTPS, q.FTPHost, q.FTPPort, q.FTPUser,
       q.FTPDir, q.EMailTo, q.EMailCC, q.EMailBCC, q.EMailSubject, q.EMailBody, q.TargetDir, q.TargetFilename,
       q.UsePreview, q.WarnOverwrite, q.UseFileDialog, q.Exe, q.ExeInteractive, q.QueryBuilderActive,
       q.PrintTitleText, q.PrintTitle, q.PrintOrientation, q.PrintCentered, q.PrintFitToPage, q.PrintBorders,
       q.PrintPageNr, q.PrintRepeatFixedRows, q.PrintDate, q.PrintTime, q.UseXSLT, q.XSLT, q.UseHTML,
       q.ReportOpen, q.Benutzer,
       c.RADOContextName, c.RADOTable, w.FirstLevelFolderID, q.RADOQueryID AS GRIMQueryID
FROM RADOQuery q
LEFT JOIN RADOContext c ON c.RADOContextID = q.RADOContextID
LEFT JOIN weg w ON w.RADOFolderID = q.RADOFolderID AND (w.RADOParentFolderID = 0 OR w.Tiefe = 64);

-- One row per list entry of the query window: the "up" entry (Typ 0), folders (1), definitions (2).
CREATE VIEW qryRADOList AS
SELECT 0 AS Typ, 0 AS GRIMID, '..'::citext AS RADOName, ''::citext AS RADOContextName,
       0 AS RADOParentFolderID, 0 AS RADOFolderID, ''::citext AS Benutzer
UNION ALL
SELECT 1, f.RADOFolderID, f.RADOFolderName, ''::citext, f.RADOParentFolderID, f.RADOFolderID, COALESCE(f.Benutzer, '')
FROM RADOFolder f
UNION ALL
SELECT 2, q.RADOQueryID, q.RADOQueryName, COALESCE(c.RADOContextName, ''), 0, q.RADOFolderID, COALESCE(q.Benutzer, '')
FROM RADOQuery q
LEFT JOIN RADOContext c ON c.RADOContextID = q.RADOContextID;

CREATE VIEW qryGRIMlist AS SELECT * FROM qryRADOList;
