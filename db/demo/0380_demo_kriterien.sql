-- Demo data of the criteria filter "Einsatz - Filterung": a second external booking contact, who
-- books for the operators in Berlin and Cologne (Alpenlicht's is already Christina Berger), and
-- categories of films, cinemas and operators, so that the contact and category criteria list
-- entries and find engagements. The rows of the earlier files stay as they are.

INSERT INTO Kontakt (Kontakt, Tel, eMail, Anrede, Notiz) VALUES
  ('Jonas Albrecht', '030 4400-12', 'albrecht@kinodispo.example', 'Herr', 'Externe Disposition West');

UPDATE Betreiber SET DispoExternKontaktID = (SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Jonas Albrecht')
WHERE BetreiberID IN (1, 4);

WITH neu AS (
  INSERT INTO Kategorie (Kategorie, KategorienGruppeID, Notiz) VALUES
    ('Sommerkino', 1, 'Filme für das Freiluftprogramm'),
    ('Erstaufführung', 5, NULL),
    ('Kinokette', 4, NULL)
  RETURNING KategorieID, Kategorie
)
INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID)
SELECT n.KategorieID, z.ZuordnungID
FROM neu n
JOIN (VALUES ('Sommerkino', 2), ('Sommerkino', 8), ('Erstaufführung', 1), ('Erstaufführung', 3),
             ('Kinokette', 1), ('Kinokette', 3)) AS z (Kategorie, ZuordnungID) ON z.Kategorie = n.Kategorie;
