-- Demo data of the direct-debit run. Already there from the earlier files: Kinowelt Berlin
-- (customer number 10001, mandate, accounting contact with e-mail) and Alpenlicht (10003, mandate)
-- with settled weeks on the Berlin account whose play weeks ended long ago, Alpenlicht's overpaid
-- week (a negative remainder, never debited), and the operators without mandate (Hansa Kino
-- Hamburg, Rheinkino Köln ...). Alpenlicht has no accounting contact: the mail dialog of its
-- pre-notification opens without a recipient, which the user types. Added here: the Vienna account
-- carries its own pre-notification text.

UPDATE Verleihbank SET PrenotificationText =
  E'Sehr geehrte Damen und Herren,\r\n\r\n'
  || E'wir ziehen {Betrag} € für {Verwendungszweck} am {Ausführungsdatum} von Ihrem Konto {IBAN} ein '
  || E'(Mandat {Mandatsreferenz}, Gläubiger-ID {GläubigerID}).\r\n\r\nFreundliche Grüße\r\n{Kontoinhaber}'
WHERE VerleihbankID = 2;
