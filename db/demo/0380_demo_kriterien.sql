-- Demo data of the criteria filter "Einsatz - Filterung": a second external booking contact, who
-- books for the operator in Berlin (Alpenlicht's is already Christina Berger), and
-- categories of films and cinemas, so that the contact and category criteria list
-- entries and find engagements. The rows of the earlier files stay as they are.

INSERT INTO Kontakt (Kontakt, Tel, eMail, Anrede, Notiz) VALUES
  ('Jonas Albrecht', '030 4400-12', 'albrecht@kinodispo.example', 'Herr', 'Externe Disposition West');

UPDATE Betreiber SET DispoExternKontaktID = (SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Jonas Albrecht')
WHERE BetreiberID = 1;

WITH neu AS (
  INSERT INTO Kategorie (Kategorie, KategorienGruppeID, Notiz) VALUES
    ('Sommerkino', 1, 'Filme für das Freiluftprogramm'),
    ('Erstaufführung', 5, NULL)
  RETURNING KategorieID, Kategorie
)
INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID)
SELECT n.KategorieID, z.ZuordnungID
FROM neu n
JOIN (VALUES ('Sommerkino', 2), ('Sommerkino', 8), ('Erstaufführung', 1), ('Erstaufführung', 3)) AS z (Kategorie, ZuordnungID) ON z.Kategorie = n.Kategorie;
