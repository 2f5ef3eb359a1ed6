-- Bank-statement lines of the last days on both own accounts, as two imports left them: payers
-- found by IBAN and by old account number and bank code, one payer the program does not know, a
-- bank charge, one line already turned into a receipt, and one on the day of the manual payment
-- and the prepayment of the panels demo (three days ago), which is therefore locked.

-- The own accounts' old account numbers, as MT940 statements name them.
UPDATE Verleihbank SET Kontonummer = '1245126199' WHERE VerleihbankID = 1;
UPDATE Verleihbank SET Kontonummer = '00012345864' WHERE VerleihbankID = 2;

-- Hansa Kino pays from its old account number.
UPDATE Betreiber SET Kontonummer = '1015871393' WHERE BetreiberID = 2;

INSERT INTO Umsatz (Zeitstempel, VerleihbankID, Buchungsdatum, ValutaDatum, Betrag, Verwendungszweck, Kontoinhaber,
                    Bankkennung, Kontonummer, ImportFormat, VBLZ, VKonto)
VALUES
  (date_trunc('second', localtimestamp) - interval '2 days', 1, current_date - 6, current_date - 6, 3200.00,
   'RN 12 TB 1001-2-26 Kinowelt Filmmiete Februar', 'Kinowelt Berlin GmbH', 'DEUTDEBBXXX',
   'DE89370400440532013000', 'CAMT.053', '', ''),
  (date_trunc('second', localtimestamp) - interval '2 days', 1, current_date - 6, current_date - 6, 1180.40,
   'Filmmiete TB 1002-3-26 Hansa Lichtspiele', 'Hansa Kino Hamburg KG', '20050550', '1015871393', 'CAMT.053', '', ''),
  (date_trunc('second', localtimestamp) - interval '2 days', 1, current_date - 5, current_date - 5, 1800.00,
   'Alpenlicht München TB 1004-4-26', 'Alpenlicht Betriebs GmbH', 'SSKMDEMMXXX', 'DE78701500000000012345',
   'CAMT.053', '', ''),
  (date_trunc('second', localtimestamp) - interval '2 days', 1, current_date - 5, current_date - 5, 450.00,
   'Kinotag Lüneburg Abschlag', 'Kino am Markt Lüneburg', 'NOLADE21LBG', 'DE89240501100007654321',
   'CAMT.053', '', ''),
  (date_trunc('second', localtimestamp) - interval '2 days', 1, current_date - 5, current_date - 5, -12.50,
   'Kontoführung', '', '', '', 'CAMT.053', '', ''),
  (date_trunc('second', localtimestamp) - interval '1 day', 1, current_date - 3, current_date - 3, 300.00,
   'Vorkasse Rheinkino Dezember', 'Rheinkino Köln GmbH', 'COLSDE33XXX', 'DE66370501980012345678', 'CAMT.053', '', ''),
  (date_trunc('second', localtimestamp) - interval '1 day', 2, current_date - 4, current_date - 4, 2750.00,
   'Donau Kino Wien Filmmiete TB 1008-5-26', 'Donau Kinobetriebe GmbH', 'BKAUATWWXXX', 'AT611904300234573201',
   'CAMT.053', '', '');

-- The Alpenlicht line has become a receipt of its operator.
WITH zeile AS (SELECT * FROM Umsatz WHERE Kontonummer = 'DE78701500000000012345'),
     neu AS (INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Restbetrag, Verwendungszweck)
             SELECT 3, VerleihbankID, ValutaDatum, Betrag, Betrag, Verwendungszweck FROM zeile
             RETURNING ZahlungseingangID)
UPDATE Umsatz SET ZahlungseingangID = (SELECT ZahlungseingangID FROM neu)
WHERE UmsatzID = (SELECT UmsatzID FROM zeile);
