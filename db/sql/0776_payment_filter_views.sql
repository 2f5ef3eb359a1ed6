-- What the receipt and payment filters select by, appended to the views of receipts and payments
-- (the columns before stay as they are, so everything that reads the views keeps working).

-- A receipt with its operator's chain.
CREATE OR REPLACE VIEW qryZahlungseingang AS
SELECT z.*, za.ZahlungseingangArt, vb.Verleihbank, b.Betreiber,
       bb.BLZ || ' ' || COALESCE(bb.Bank, '') AS BankAnzeige, b.IBAN,
       COALESCE(u.UmsatzID, 0) AS UmsatzID,
       COALESCE(NULLIF(u.Kontoinhaber, ''), 'in Importdatei nicht definiert')::citext AS Kontoinhaber,
       u.Kontoinhaber AS UmsatzKontoinhaber, u.Kontonummer AS UmsatzKontonummer, u.Bankkennung AS UmsatzBankkennung,
       COALESCE((SELECT min(p.ZahlungID) FROM Zahlung p WHERE p.ZahlungseingangID = z.ZahlungseingangID), 0) AS ZahlungID,
       b.KonzernID
FROM Zahlungseingang z
LEFT JOIN ZahlungseingangArt za ON za.ZahlungseingangArtID = z.ZahlungseingangArtID
LEFT JOIN Verleihbank vb ON vb.VerleihbankID = z.VerleihbankID
LEFT JOIN Betreiber b ON b.BetreiberID = z.BetreiberID
LEFT JOIN Bank bb ON bb.BankID = b.BankID
LEFT JOIN LATERAL (SELECT * FROM Umsatz x WHERE x.ZahlungseingangID = z.ZahlungseingangID AND z.ZahlungseingangID > 0
                   ORDER BY x.UmsatzID LIMIT 1) u ON true;

-- A payment with its operator (the engagement's; for a payment without engagement the receipt's)
-- and that operator's chain, its amount, the kind of its receipt and the booking date of its first
-- journal line (NULL while it has none).
CREATE OR REPLACE VIEW qryZahlung AS
SELECT z.ZahlungID, z.EinsatzID, z.Datum, z.Belegdatum, z.VerleihbankID, vb.Verleihbank AS VerleihBank,
       z.BruttoBetrag, z.Notiz, z.ZahlungseingangID, z.VerrechnungID,
       b.KonzernID, b.BetreiberID, z.BruttoBetrag AS Betrag, ze.ZahlungseingangArtID,
       (SELECT f.Buchungsdatum FROM Fibu f WHERE f.GruppeID = 4 AND f.BelegID = z.ZahlungID
        ORDER BY f.FibuID LIMIT 1) AS Buchungsdatum
FROM Zahlung z
LEFT JOIN Verleihbank vb ON vb.VerleihbankID = z.VerleihbankID
LEFT JOIN Zahlungseingang ze ON ze.ZahlungseingangID = z.ZahlungseingangID
LEFT JOIN Einsatz e ON e.EinsatzID = z.EinsatzID
LEFT JOIN Betreiber b ON b.BetreiberID = COALESCE(e.BetreiberID, ze.BetreiberID);
