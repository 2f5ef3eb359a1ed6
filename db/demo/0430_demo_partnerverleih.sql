-- A partner distributor whose films only it books: the demo login "jxxerqmqfvhvxylpw" (see
-- 0900_demo_login.sql) is restricted to it, so the engagement dialog, the filters and the lists
-- can be tried as a restricted user. Its two films are active and have versions; they started seven
-- and two weeks before the demo's play week.
INSERT INTO Verleih (VerleihID, VName, VNameZusatz, VKurzname, VStrasse, VPlz, VOrtID, VOrt, VTel,
                     Abrechnungsziel, Zahlungsziel, VerzugszinsSatz, VerzugszinsAb, IsFirma, IsActiveFirma, IsVerleih,
                     InheritEMailSettings, InheritEMailSignature)
VALUES (8, 'Achtfilm Verleih GmbH', 'Filmverleih', 'Achtfilm', 'Leopoldstraße 31', '80802', 3, 'München',
        '089 555-80', 14, 30, 0, 0, 0, 0, 1, 1, 1);
-- the key is fixed, so the identity moves past it for the distributors entered later
SELECT setval(pg_get_serial_sequence('verleih', 'verleihid'),
              greatest(8, (SELECT max(VerleihID) FROM Verleih)), true);

INSERT INTO Film (Titel, Kurztitel, FilmNr, Laenge, LandID, FSK, VerleihID, Bundesstart, DefaultLMSatz, LMGarantie,
                  FilmlagerID, DigitallagerID, KDMLagerID, ReklamelagerID, Aktiv)
VALUES ('Acht Tage Regen', 'Acht Tage Regen', 1801, 101, 1, 3, 8, fnDemoSpielwoche() - 7 * 7, 0.45, 150, 1, 1, 3, 4, 1),
       ('Die Brücke am Inn', 'Brücke am Inn, Die', 1802, 94, 1, 1, 8, fnDemoSpielwoche() - 7 * 2, 0.40, 0, 1, 2, 3, 4, 1);

INSERT INTO FilmFassung (FilmID, FassungID, Anzahl)
SELECT f.FilmID, v.FassungID, v.Anzahl
FROM Film f
CROSS JOIN (VALUES (1, 12), (2, 4)) AS v (FassungID, Anzahl)
WHERE f.FilmNr IN (1801, 1802);
