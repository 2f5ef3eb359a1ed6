-- Demo data of the box-office import: the data service's numbers on films, releases and cinemas
-- and three bookings in last play week (the week before the demo's anchor) whose figures the demo's
-- sample file brings. The file is written at installation for these weeks: fnDemoBoxofficeBeispiel()
-- returns it (six-digit variant), and scripts/run puts it into the data folder as
-- Beispiele/boxoffice_beispiel.txt. Import it from the box-office window's "Starten": "Das Leuchten
-- der Stadt" in the Kinowelt am Ku'damm comes in two releases that are summed, "Sommer am Fluss" in
-- the Elbe-Kino Altona carries flags, and "Die letzte Vorstellung" in the Alpenlicht München reports
-- Monday to Sunday across two play weeks. One record names a cinema number that no cinema carries,
-- so the import asks whether to go on.

-- The films are followed in the box-office window. Every demo film already has a digital number
-- (20000 + film); the first three get an analogue one and their releases numbers of their own.
UPDATE Film SET Boxoffice = 1 WHERE FilmID IN (1, 2, 3);
UPDATE Film SET EDINrAnalog = 30000 + FilmID WHERE FilmID IN (1, 2, 3);
UPDATE FilmFassung SET EDINr = 100000 + FilmID * 100 + FassungID WHERE FilmID IN (1, 2, 3) AND FassungID IN (1, 3);

-- Booking 7501: "Das Leuchten der Stadt", Kinowelt am Ku'damm, Saal 1, last play week.
-- Booking 7502: "Sommer am Fluss", Elbe-Kino Altona, Elbsaal, last play week.
-- Booking 7503: "Die letzte Vorstellung", Alpenlicht München, Kino 1, the two weeks up to last play week.
-- A booking's year is the year of its first week.
WITH woche AS (
  SELECT fnDemoSpielwoche() - 7 AS letzte
),
plan (TBNr, TBWoche, FilmID, TheaterID, HausID, BetreiberID, Zurueck) AS (
  VALUES (7501, 1, 1, 1, 1, 1, 0), (7502, 1, 2, 11, 21, 2, 0), (7503, 1, 3, 4, 8, 3, 1), (7503, 2, 3, 4, 8, 3, 0)
),
termin AS (
  SELECT p.*, w.letzte - 7 * p.Zurueck AS Von,
         extract(year FROM w.letzte - 7 * max(p.Zurueck) OVER (PARTITION BY p.TBNr))::integer AS Jahr
  FROM plan p CROSS JOIN woche w
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger, VorstellungenTag,
                     Erstellung)
SELECT t.TBNr, t.TBWoche, t.Jahr, t.FilmID, t.TheaterID, t.HausID, t.BetreiberID, t.Von, t.Von + 6, t.Von + 13,
       t.Von + 27, 0.45, 0, 5, 0, 4, fnDemoSpielwoche() - 45
FROM termin t
ORDER BY t.TBNr, t.TBWoche;

UPDATE EinsatzSerie s SET FassungID = 1
FROM (VALUES (7501, 0), (7502, 0), (7503, 1)) AS v (TBNr, Zurueck)
WHERE s.TBNr = v.TBNr AND s.TBJahr = extract(year FROM fnDemoSpielwoche() - 7 - 7 * v.Zurueck)::integer;

-- The sample file of the data service for last play week, written now for the anchor and kept as
-- the function's text; its days are counted from that week's Thursday. A record: "D6", the cinema
-- number (10 places), 14 blanks, the last and the first day reported (MMDDYYYY), the version (6) and
-- release number (7), then the takings of each day (10 places and a flag) and the admissions (6
-- places and a flag), the last day first. The header names the day the file was made.
WITH woche AS (
  SELECT fnDemoSpielwoche() - 7 AS w
),
saetze (Nr, Theater, Bis, Von, Zahlen) AS (
  VALUES (1, '0000005001', 6, 0, '0200010100101    702,50     585,00     640,00   1.980,50   2.310,00   1.502,00   1.234,50     80     66     72    230    266    171    142 '),
         (2, '0000005001', 3, 1, '0200010100103    190,50     305,00     210,00                                                 22     35     24                             '),
         (3, '0000005011', 6, 0, '0200020100201    315,00     360,00              1.440,00   1.305,00       0,00       0,00     35     40      0    160    145      0E     0Y'),
         (4, '0000005004', 3, -3, '0200030100301  1.390,00   1.610,00   1.120,00     980,00     395,00     380,00     410,00    155    180    125    110     44     42     45 '),
         (5, '0000005999', 6, 0, '0200010100101     99,00      99,00      99,00      99,00      99,00      99,00      99,00     11     11     11     11     11     11     11 ')
),
datei AS (
  SELECT 'H6 MIRANDOL DEMO BOXOFFICE ' || to_char(w.w + 7, 'YYYYMMDD') || E'\r\n'
         || string_agg('D6' || s.Theater || repeat(' ', 14) || to_char(w.w + s.Bis, 'MMDDYYYY')
                       || to_char(w.w + s.Von, 'MMDDYYYY') || s.Zahlen || E'\r\n', '' ORDER BY s.Nr) AS Text
  FROM saetze s CROSS JOIN woche w
  GROUP BY w.w
)
SELECT format('CREATE FUNCTION fnDemoBoxofficeBeispiel() RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS %L',
              format('SELECT %L::text', d.Text))
FROM datei d
\gexec
COMMENT ON FUNCTION fnDemoBoxofficeBeispiel() IS 'Die Beispieldatei des Boxoffice-Imports für die Spielwoche vor der Demo-Spielwoche';
