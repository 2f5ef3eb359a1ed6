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

-- The receipt window's list with the columns its filter selects by beyond the list's own: the
-- operator's chain, the document number and the payer, each as the receipt view names it, so that
-- one condition serves the list and the print definitions that read qryZahlungseingang. The payer
-- is a subquery of its own: only a condition on it reads the statement lines.
CREATE OR REPLACE VIEW qryZahlungseingangListe AS
SELECT z.ZahlungseingangID, z.Stornodatum, z.Belegdatum, vb.Verleihbank AS Bank, b.Betreiber, z.Betrag, z.Restbetrag,
       z.ZahlungseingangArtID, z.Bearbeitungsdatum, z.BetreiberID, z.VerleihbankID,
       b.KonzernID, z.Belegnummer,
       COALESCE(NULLIF((SELECT u.Kontoinhaber FROM Umsatz u
                        WHERE u.ZahlungseingangID = z.ZahlungseingangID AND z.ZahlungseingangID > 0
                        ORDER BY u.UmsatzID LIMIT 1), ''),
                'in Importdatei nicht definiert')::citext AS Kontoinhaber
FROM Zahlungseingang z
LEFT JOIN Verleihbank vb ON vb.VerleihbankID = z.VerleihbankID
LEFT JOIN Betreiber b ON b.BetreiberID = z.BetreiberID;
