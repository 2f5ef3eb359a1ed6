-- Demo data of the direct-debit run. Already there from the earlier files: Kinowelt Berlin
-- (customer number 10001, mandate, accounting contact with e-mail) and Alpenlicht (10003, mandate)
-- with settled weeks on the Berlin account whose play weeks ended long ago, Alpenlicht's overpaid
-- week (a negative remainder, never debited), and the operators without mandate (Hansa Kino
-- Hamburg, Rheinkino Köln ...). Added here: Alpenlicht's accounting goes to its office contact, so
-- both operators of a demo run get their pre-notification by mail, and the Vienna account carries
-- its own pre-notification text.

UPDATE Verleihbank SET PrenotificationText =
  E'Sehr geehrte Damen und Herren,\r\n\r\n'
  || E'wir ziehen {Betrag} € für {Verwendungszweck} am {Ausführungsdatum} von Ihrem Konto {IBAN} ein '
  || E'(Mandat {Mandatsreferenz}, Gläubiger-ID {GläubigerID}).\r\n\r\nFreundliche Grüße\r\n{Kontoinhaber}'
WHERE VerleihbankID = 2;
