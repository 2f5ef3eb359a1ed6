-- Views of the receipt windows.

-- A receipt with its kind, bank account, payer and the bank-statement line it came from.
-- Kontoinhaber is the statement line's account holder, or a fixed text when the line names none.
CREATE VIEW qryZahlungseingang AS
SELECT z.*, za.ZahlungseingangArt, vb.Verleihbank, b.Betreiber,
       bb.BLZ || ' ' || COALESCE(bb.Bank, '') AS BankAnzeige, b.IBAN,
       COALESCE(u.UmsatzID, 0) AS UmsatzID,
       COALESCE(NULLIF(u.Kontoinhaber, ''), 'in Importdatei nicht definiert')::citext AS Kontoinhaber,
       u.Kontoinhaber AS UmsatzKontoinhaber, u.Kontonummer AS UmsatzKontonummer, u.Bankkennung AS UmsatzBankkennung,
       COALESCE((SELECT min(p.ZahlungID) FROM Zahlung p WHERE p.ZahlungseingangID = z.ZahlungseingangID), 0) AS ZahlungID
FROM Zahlungseingang z
LEFT JOIN ZahlungseingangArt za ON za.ZahlungseingangArtID = z.ZahlungseingangArtID
LEFT JOIN Verleihbank vb ON vb.VerleihbankID = z.VerleihbankID
LEFT JOIN Betreiber b ON b.BetreiberID = z.BetreiberID
LEFT JOIN Bank bb ON bb.BankID = b.BankID
LEFT JOIN LATERAL (SELECT * FROM Umsatz x WHERE x.ZahlungseingangID = z.ZahlungseingangID AND z.ZahlungseingangID > 0
                   ORDER BY x.UmsatzID LIMIT 1) u ON true;

CREATE VIEW qryZahlungseingangListe AS
SELECT z.ZahlungseingangID, z.Stornodatum, z.Belegdatum, vb.Verleihbank AS Bank, b.Betreiber, z.Betrag, z.Restbetrag,
       z.ZahlungseingangArtID, z.Bearbeitungsdatum, z.BetreiberID, z.VerleihbankID
FROM Zahlungseingang z
LEFT JOIN Verleihbank vb ON vb.VerleihbankID = z.VerleihbankID
LEFT JOIN Betreiber b ON b.BetreiberID = z.BetreiberID;
