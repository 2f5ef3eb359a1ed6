-- External dispatch offices for the booking files by mail: besides Jonas Albrecht (Kinowelt Berlin)
-- and Christina Berger (Alpenlicht), the office "Kinodispo Nord" handles the bookings of the Hansa
-- Kino Hamburg and of the Rheinkino Köln, with a copy to its second desk; its mail carries the
-- engagements of both operators in one file.
INSERT INTO Kontakt (Kontakt, Tel, eMail, EMailCC, Anrede, Notiz) VALUES
  ('Kinodispo Nord', '040 3300-10', 'buchung@kinodispo-nord.example', 'zweitbuero@kinodispo-nord.example', NULL,
   'Externe Disposition Nord');

UPDATE Betreiber SET DispoExternKontaktID = (SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Kinodispo Nord')
WHERE BetreiberID IN (2, 4);
