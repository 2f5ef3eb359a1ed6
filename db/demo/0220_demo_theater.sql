-- Demo data of the cinema editor and the change of operator: the Elbe-Kino Altona of the Hamburg
-- operator takes prepayment, so its fixed-price engagement in two weeks is already invoiced, and a
-- change of operator to any date up to today is refused until that invoice is cancelled.
-- The address row that chain 2, operator 3 and cinema 4 share stays shared.
-- Keys are drawn from the identities, which the first demo file moved past its own rows.

WITH adresse AS (
  INSERT INTO Adresse (Strasse, PLZ, OrtID, Land) VALUES ('Große Bergstraße 160', '22767', 2, '')
  RETURNING AdresseID
), kontakt AS (
  INSERT INTO Kontakt (Kontakt, Tel, eMail) VALUES ('Büro: Elbe-Kino Altona', '040 3890-10', 'buero@elbekino.example')
  RETURNING KontaktID
)
INSERT INTO Theater (Theater, BetreiberID, KontaktID, DispoKontaktID, AdresseID, TheaterNr, KlassifizierungID,
                     StatusID, ProgrammID, BearbeiterID, EDINr, FFANr, Zone, Abrechnungsziel, Zahlungsziel,
                     TBEmpfaenger, TBVersandart, TBFormularKlein, Vorkasse)
SELECT 'Elbe-Kino Altona', 2, k.KontaktID, k.KontaktID, a.AdresseID, (SELECT max(TheaterNr) + 1 FROM Theater),
       2, 1, 2, 2, 5011, 100011, 2, 0, 0, 1, 2, 0, 1
FROM adresse a, kontakt k;

INSERT INTO Haus (TheaterID, Haus, Sitze, FFANr, Digital)
SELECT TheaterID, 'Elbsaal', 220, 1, 1 FROM Theater WHERE Theater = 'Elbe-Kino Altona';

-- The engagement starts on a Thursday eight to fourteen days after the installation. It is invoiced
-- today; the invoice gets its number once the invoices of fixed days have theirs
-- (0530_demo_rechnungsnummern.sql).
WITH termin AS (
  SELECT fnDemoSpielwoche() + 14 AS von
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger,
                     VorstellungenTag, Erstellung, Belegdatum)
SELECT (SELECT max(TBNr) + 1 FROM Einsatz), 1, extract(year FROM termin.von)::integer, 11, t.TheaterID, h.HausID,
       t.BetreiberID, termin.von, termin.von + 6, termin.von + 6, termin.von + 6, 0, 500, 5, 1, 4, current_date,
       current_date
FROM termin, Theater t JOIN Haus h ON h.TheaterID = t.TheaterID
WHERE t.Theater = 'Elbe-Kino Altona';

-- The fixed-price confirmation is printed; the invoice is printed once it has its number.
INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum)
SELECT e.EinsatzID, 1, v.Art, 2, CASE WHEN v.Art = 6 THEN localtimestamp END
FROM Einsatz e JOIN Theater t ON t.TheaterID = e.TheaterID
CROSS JOIN (VALUES (6), (8)) AS v (Art)
WHERE t.Theater = 'Elbe-Kino Altona'
ORDER BY v.Art;
