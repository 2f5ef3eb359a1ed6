-- Demo contacts that hold no role yet, as the contact browser finds them beside the network's: a
-- press office, a festival, a cinema's box office that answers under its operator's accounting
-- address (so the list's mail addresses hold it once), and a technician reached by telephone only.

INSERT INTO Kontakt (Kontakt, Tel, Mobiltelefon, Fax, eMail, EMailCC, Anrede, Notiz) VALUES
  ('Pressestelle Kinowelt', '030 4000-80', NULL, NULL, 'presse@kinowelt.example', 'zentrale@kinowelt.example', NULL,
   'Pressevorführungen'),
  ('Filmfest Regensburg', '0941 600-90', NULL, '0941 600-99', 'info@filmfest-regensburg.example', NULL, NULL,
   'Festival im Oktober'),
  ('Kasse Hansa Lichtspiele', '040 3000-25', NULL, NULL, 'vogt@hansakino.example', NULL, NULL, NULL),
  ('Stefan Lang', NULL, '+43 664 400050', NULL, NULL, NULL, 'Herr', 'Projektionstechnik Wien');
