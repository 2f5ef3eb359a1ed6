-- Demo data of the towns: Regensburg was entered a month ago and its population brought up to date
-- since, so that its change history shows two versions. The insert's history row is dated back, as
-- the installation writes both versions within moments.

UPDATE backup.ort SET Zeitstempel = Zeitstempel - interval '30 days' WHERE OrtID = 6 AND Typ = 'I';
UPDATE Ort SET Einwohner = 157000, Notiz = 'Einwohnerzahl nach der Fortschreibung 2025' WHERE OrtID = 6;
