-- Demo contacts in further roles: a booking contact shared by a cinema and its operator, a chain's
-- general contact that holds no other role, and an operator with marketing and social-media
-- contacts. The rows of 0100_demo_data.sql stay as they are; new contacts are found by name.

INSERT INTO Kontakt (Kontakt, Tel, Mobiltelefon, Fax, eMail, EMailCC, Anrede, Notiz) VALUES
  ('Christina Berger', '089 2000-35', '0160 3000003', NULL, 'dispo@alpenlicht.example', 'huber@alpenlicht.example',
   'Frau', 'Disposition Regensburg'),
  ('Einkauf Alpenlicht', '089 2000-40', NULL, '089 2000-49', 'einkauf@alpenlicht.example', NULL, NULL, NULL),
  ('Martin Gruber', '+43 1 500-45', NULL, NULL, 'marketing@donaukino.example', NULL, 'Herr', 'Marketing'),
  ('Social Media Donau', NULL, '+43 664 400046', NULL, 'social@donaukino.example', NULL, NULL, NULL);

-- Alpenlicht's external booking contact is also the booking contact of its cinema in Regensburg.
UPDATE Betreiber SET DispoExternKontaktID = (SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Christina Berger')
WHERE BetreiberID = 3;
UPDATE Theater SET DispoKontaktID = (SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Christina Berger')
WHERE TheaterID = 7;

-- The chain's trigger lists the general contact in KonzernKontakt.
UPDATE Konzern SET SonstigerKontaktID = (SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Einkauf Alpenlicht')
WHERE KonzernID = 2;

UPDATE Betreiber
SET MarketingKontaktID = (SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Martin Gruber'),
    SocialKontaktID = (SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Social Media Donau')
WHERE BetreiberID = 5;
