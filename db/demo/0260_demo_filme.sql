-- Demo data of the film editor and its dialogs. The films 1 to 20 of the first demo file stay as
-- they are; "Das Leuchten der Stadt" (film 1) has engagements, so its company is locked in the editor.
-- Keys are drawn from the identities, which the first demo file moved past its own rows.

-- A second VPF company, so that a film can have rows of two companies.
INSERT INTO VPFFirma (VPFFirma, EMail) VALUES ('Kinodigital Service', 'vpf@kinodigital.example');

-- A film settled by its own script: the licensor takes 55 % of the net rent, at least 300 €. It
-- started 41 weeks before the demo's play week and is licensed for ten years from its start.
INSERT INTO Film (Titel, Kurztitel, Originaltitel, FilmNr, Laenge, LandID, FSK, FBW, VerleihID, Bundesstart, LizenzBis,
                  DefaultLMSatz, FilmlagerID, DigitallagerID, KDMLagerID, ReklamelagerID, Aktiv, Boxoffice, EDelivery,
                  Trailerlaenge, Trailerdauer, TrailerFSK, Bildformat, Tonformat, ProzentLizenzgeber,
                  GarantieLizenzgeber, Mindestnetto, LizVerrechnungart, Script)
VALUES ('Der Pate von St. Pauli', 'Pate von St. Pauli, Der', 'The Godfather of St. Pauli', 1021, 124, 1, 4, 'bw', 3,
        fnDemoSpielwoche() - 7 * 41, (fnDemoSpielwoche() - 7 * 41 + interval '10 years')::date, 0.50, 1, 3, 3, 4, 1, 1, 1, 45, 95, 3, 'Scope', '5.1', 0.55, 300, 25,
        '1,5',
        E'procedure Lizenzabrechnung;\nbegin\n  AnteilLizenzgeber := Filmmiete * 0.55;\n' ||
        E'  if AnteilLizenzgeber < 300 then\n    AnteilLizenzgeber := 300;\nend;');

-- An inactive film: no longer offered for new engagements.
INSERT INTO Film (Titel, Kurztitel, FilmNr, Laenge, LandID, FSK, VerleihID, Bundesstart, LizenzBis, DefaultLMSatz,
                  Aktiv, Script)
VALUES ('Das Archiv der verlorenen Filme', 'Archiv der verlorenen Filme, Das', 1022, 97, 1, 2, 1, DATE '2014-09-18',
        DATE '2024-09-18', 0.40, 0, ' ');

-- A title that differs from "Sommer am Fluss" (film 2) by one letter only.
INSERT INTO Film (Titel, Kurztitel, FilmNr, Laenge, LandID, FSK, VerleihID, Bundesstart, DefaultLMSatz, Aktiv)
VALUES ('Sommer am Fluß', 'Sommer am Fluß', 1023, 92, 1, 1, 4, fnDemoSpielwoche() - 7 * 27, 0.45, 1);

INSERT INTO FilmFassung (FilmID, FassungID, Anzahl, EDINr, CPL_UUID)
SELECT f.FilmID, v.FassungID, v.Anzahl, v.EDINr, v.CPL
FROM Film f
CROSS JOIN (VALUES (1, 25, 41021, 'urn:uuid:5c1f0e0a-8e5e-4c53-9d1b-2f1a6b7d0001'), (2, 6, NULL, NULL)) AS v (FassungID, Anzahl, EDINr, CPL)
WHERE f.FilmNr = 1021;
INSERT INTO FilmReklameDetail (FilmID, ReklameartID, Anzahl, Notiz)
SELECT f.FilmID, r.ReklameartID, r.Anzahl, r.Notiz
FROM Film f
CROSS JOIN (VALUES (1, 200, 'Motiv Hafen'), (4, 5000, NULL), (5, 40, 'DCP-Trailer 1:35')) AS r (ReklameartID, Anzahl, Notiz)
WHERE f.FilmNr = 1021;

-- Its rate scale: 50 % in the first week, falling to 35 % from the fifth.
INSERT INTO FilmLeihmietsatz (FilmID, Woche, Leihmietsatz)
SELECT f.FilmID, w.Woche, w.Satz
FROM Film f
CROSS JOIN (VALUES (1, 0.50), (2, 0.475), (3, 0.45), (4, 0.40), (5, 0.35)) AS w (Woche, Satz)
WHERE f.FilmNr = 1021;

-- VPF rows of the second company on several films, the new one included.
INSERT INTO FilmVPF (FilmID, VPFFirmaID, VPFBookingSchemeID)
SELECT f.FilmID, v.VPFFirmaID, 7
FROM Film f
CROSS JOIN (SELECT VPFFirmaID FROM VPFFirma WHERE VPFFirma = 'Kinodigital Service') AS v
WHERE f.FilmNr IN (1002, 1003, 1021);
