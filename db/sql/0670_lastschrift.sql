-- The older direct-debit list: the due open amounts of operators with a direct-debit mandate that
-- no run has taken yet, one row per engagement, with the operator's account. Overpaid engagements
-- (a negative remainder) are no debits and stay out.
CREATE VIEW qryLastschriftliste AS
SELECT e.EinsatzID,
       (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
       e.TBStatus, e.SW AS Spielwoche, f.Titel, f.VerleihID, e.FirmaID,
       be.BetreiberID, be.Betreiber, be.Kundennummer,
       COALESCE(NULLIF(be.Kontoinhaber, ''), be.Betreiber)::citext AS Kontoinhaber,
       be.IBAN, bk.BIC, bk.Bank,
       eb.Rechnungsbetrag, eb.Restbetrag AS Betrag, e.Zahlungstermin, e.LastschriftDruckDatum
FROM Einsatz e
JOIN Betreiber be ON be.BetreiberID = e.BetreiberID
JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
LEFT JOIN Film f ON f.FilmID = e.FilmID
LEFT JOIN Bank bk ON bk.BankID = be.BankID
WHERE be.Einzugsermaechtigung = 1 AND eb.Restbetrag > 0 AND e.LastschriftDruckDatum IS NULL
  AND e.Stornodatum IS NULL;

