-- Demo data of the eTransfer window: one statement file of the data service "CINEDATA" as the
-- import leaves it, with the file's own bytes, for two bookings of "Stille Wasser" that lie in
-- past play weeks, so that the lists of this and next week stay as they are:
--   6711  Alpenlicht München, Kino 2, weeks 1 and 2, five and six weeks back
--   6712  Kinoleipzig Passage, Passage 1, week 1, last week: its settlement is not yet due, so the
--         operator's open items stay as the demo shows them
-- The file's statements, in file order:
--   1  6711-1, assigned to its engagement
--   2  6711-1 again (the cinema's corrected invoice): unassigned, proposing the engagement that
--      the first already carries
--   3  6711-2 with a booking number that cannot be read: unassigned, found by film, cinema and
--      period and proposing that engagement
--   4  6712-1 Thursday to Sunday \ the two halves of one week, combined in a batch whose master
--   5  6712-1 Monday to Wednesday / carries their totals and the assignment
--   6  6711-2 from a screen whose film-board number is unknown: unassigned, no cinema

WITH woche AS (
  SELECT fnDemoSpielwoche() AS diese
),
plan (TBNr, TBWoche, TheaterID, HausID, BetreiberID, Wochen, LMSatz) AS (
  VALUES (6711, 1, 4, 9, 3, 6, 0.45), (6711, 2, 4, 9, 3, 5, 0.40), (6712, 1, 6, 13, 4, 1, 0.45)
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht,
                     TBEmpfaenger, VorstellungenTag, Erstellung)
SELECT p.TBNr, p.TBWoche, extract(year FROM w.diese - 7 * (p.Wochen + p.TBWoche - 1))::integer, 9, p.TheaterID,
       p.HausID, p.BetreiberID, w.diese - 7 * p.Wochen, w.diese - 7 * p.Wochen + 6, w.diese - 7 * p.Wochen + 13,
       w.diese - 7 * p.Wochen + 27, p.LMSatz, 0, 5, 0, 0, 0, 1, 4, w.diese - 7 * p.Wochen - 21
FROM plan p CROSS JOIN woche w
ORDER BY p.TBNr, p.TBWoche;

-- The figures of each statement as the cinema computed them: VAT contained in the takings 19/119,
-- film-board levy 3 % of the net takings, the film rent at the engagement's rate of the rest,
-- 19 % VAT on the film rent.
CREATE TEMP TABLE tmp_demo_etransfer AS
WITH stueck (Nr, TBNr, TBWoche, TBText, FNO, VonTag, BisTag, Besucher, Kasse, Freikarten, Rechnung) AS (
  VALUES (1, 6711, 1, NULL, '000409', 0, 6, 905, 9502.50, 12, 'AM-4711'),
         (2, 6711, 1, NULL, '000409', 0, 6, 905, 9502.50, 12, 'AM-4711-K'),
         (3, 6711, 2, '6711-2', '000409', 0, 6, 640, 6720.00, 8, 'AM-4730'),
         (4, 6712, 1, NULL, '000613', 0, 3, 410, 4100.00, 5, 'KLP-88'),
         (5, 6712, 1, NULL, '000613', 4, 6, 190, 1805.00, 2, 'KLP-89'),
         (6, 6711, 2, NULL, '999901', 0, 6, 655, 6877.50, 9, 'AM-4731')
)
SELECT s.Nr, e.EinsatzID, e.FilmID, f.FilmNr, 1000 + e.BetreiberID AS BetreiberNr, e.TheaterID, e.HausID, e.TBNr, e.TBWoche, e.TBJahr,
       COALESCE(s.TBText, e.TBNr || '-' || e.TBWoche || '/' || right(e.TBJahr::text, 2))::text AS TB, s.FNO,
       e.TerminVon + s.VonTag AS TerminVon, e.TerminVon + s.BisTag AS TerminBis, e.LMSatz, s.Besucher, s.Kasse,
       s.Freikarten, s.Rechnung, round(s.Kasse * 19 / 119, 2) AS MwStEnthalten,
       round((s.Kasse - round(s.Kasse * 19 / 119, 2)) * 0.03, 2) AS FFA
FROM stueck s
JOIN Einsatz e ON e.TBNr = s.TBNr AND e.TBWoche = s.TBWoche AND e.FilmID = 9
JOIN Film f ON f.FilmID = e.FilmID;
ALTER TABLE tmp_demo_etransfer ADD COLUMN TheaterNetto numeric(18,2), ADD COLUMN Filmmiete numeric(18,2),
  ADD COLUMN MwSt numeric(18,2), ADD COLUMN RawXML text;
UPDATE tmp_demo_etransfer SET TheaterNetto = Kasse - MwStEnthalten - FFA;
UPDATE tmp_demo_etransfer SET Filmmiete = round(TheaterNetto * LMSatz, 2);
UPDATE tmp_demo_etransfer SET MwSt = round(Filmmiete * 0.19, 2);

-- Each statement as the file holds it (amounts in hundredths, rates in hundredths of a percent)
-- and as the import writes it back: upper-case names, LF line ends, no indentation.
CREATE FUNCTION pg_temp.demo_hundertstel(wert numeric) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN wert < 0 THEN '-' ELSE '' END
         || lpad(abs(round(wert * 100))::bigint::text, greatest(3, length(abs(round(wert * 100))::bigint::text)), '0')
$$;
UPDATE tmp_demo_etransfer t SET RawXML =
  '<ABR>' || E'\n' ||
  '<TB>' || t.TB || '</TB>' || E'\n' ||
  '<PIC>' || t.FilmNr || '</PIC>' || E'\n' ||
  '<INH>' || t.BetreiberNr || '</INH>' || E'\n' ||
  '<FNO>DE00' || t.FNO || '</FNO>' || E'\n' ||
  '<STNOB>215/5731/0815</STNOB>' || E'\n' ||
  '<UIDV>DE987654321</UIDV>' || E'\n' ||
  '<STD>' || to_char(t.TerminVon, 'YYYYMMDD') || '</STD>' || E'\n' ||
  '<EDT>' || to_char(t.TerminBis, 'YYYYMMDD') || '</EDT>' || E'\n' ||
  '<LMP>' || pg_temp.demo_hundertstel(t.LMSatz * 100) || '</LMP>' || E'\n' ||
  '<FFAP>300</FFAP>' || E'\n' ||
  '<MWSTP>1900</MWSTP>' || E'\n' ||
  '<ADM>' || t.Besucher || '</ADM>' || E'\n' ||
  '<BOX>' || pg_temp.demo_hundertstel(t.Kasse) || '</BOX>' || E'\n' ||
  '<FRK>' || t.Freikarten || '</FRK>' || E'\n' ||
  '<FFAB>' || pg_temp.demo_hundertstel(t.FFA) || '</FFAB>' || E'\n' ||
  '<THN>' || pg_temp.demo_hundertstel(t.TheaterNetto) || '</THN>' || E'\n' ||
  '<LMB>' || pg_temp.demo_hundertstel(t.Filmmiete) || '</LMB>' || E'\n' ||
  '<MWSTB>' || pg_temp.demo_hundertstel(t.MwSt) || '</MWSTB>' || E'\n' ||
  '<RGB>' || pg_temp.demo_hundertstel(t.Filmmiete + t.MwSt) || '</RGB>' || E'\n' ||
  '<BILLNO>' || t.Rechnung || '</BILLNO>' || E'\n' ||
  '</ABR>';

-- The file: its header, the six statements and a footer, as the data service sent it.
INSERT INTO eTransferDatei (Importquelle, ImportZeitstempel, SENDER, EDATE, ETIME, DateiZeitstempel, Version, Datei)
SELECT 'cinedata_' || to_char(w.diese - 32, 'YYYYMMDD') || '.xml', w.diese - 32 + time '09:05:12', 'CINEDATA',
       to_char(w.diese - 32, 'YYYYMMDD'), '061500', w.diese - 32 + time '06:15', 2,
       convert_to('<?xml version="1.0" encoding="UTF-8"?>' || E'\r\n' || '<ETRANSFER>' || E'\r\n' ||
                  '<HEAD>' || E'\r\n' || '<EDATE>' || to_char(w.diese - 32, 'YYYYMMDD') || '</EDATE>' || E'\r\n' ||
                  '<ETIME>061500</ETIME>' || E'\r\n' || '<SENDER>CINEDATA</SENDER>' || E'\r\n' || '</HEAD>' ||
                  E'\r\n' ||
                  (SELECT string_agg(replace(t.RawXML, E'\n', E'\r\n'), E'\r\n' ORDER BY t.Nr) FROM tmp_demo_etransfer t) ||
                  E'\r\n' || '<FOOT><CABR>6</CABR></FOOT>' || E'\r\n' || '</ETRANSFER>' || E'\r\n', 'UTF8')
FROM (SELECT fnDemoSpielwoche() AS diese) w;

INSERT INTO Abrechnung (eTransferDateiID, xmlindex, rawxml, EinsatzID, PotentielleEinsatzID, FilmID, TheaterID, HausID,
                        TB, TBNr, TBWoche, TBJahr, FilmNr, EDINr, BetreiberNr, FNO, HausFFANr, BetreiberStNr, UStNr,
                        TerminVon, TerminBis, LMSatz, FFASatz, MwStSatz, RZ2P, SPIO, Reklame, Trailer, Fracht,
                        Garantie, Besucher, Kasse, Freikarten, FFA, TheaterNetto, Filmmiete, RZ, RZ2, IKZ, MwSt,
                        Rechnungsbetrag, MwStEnthalten, Rechnungsnummer, ImportNotiz)
SELECT d.eTransferDateiID, t.Nr, t.RawXML, CASE WHEN t.Nr = 1 THEN t.EinsatzID ELSE 0 END, t.EinsatzID, t.FilmID,
       CASE WHEN t.Nr = 6 THEN 0 ELSE t.TheaterID END, CASE WHEN t.Nr = 6 THEN 0 ELSE t.HausID END, t.TB, t.TBNr,
       t.TBWoche, t.TBJahr, t.FilmNr, 0, t.BetreiberNr, t.FNO, t.FNO::integer, '215/5731/0815', 'DE987654321', t.TerminVon,
       t.TerminBis, t.LMSatz, 0.03, 0.19, 0, 0, 0, 0, 0, 0, t.Besucher, t.Kasse, t.Freikarten, t.FFA, t.TheaterNetto,
       t.Filmmiete, 0, 0, 0, t.MwSt, t.Filmmiete + t.MwSt, t.MwStEnthalten, t.Rechnung,
       CASE WHEN t.Nr = 3 THEN 'TB-Nr wurde nicht erkannt' || E'\r\n' ELSE '' END
FROM tmp_demo_etransfer t
JOIN eTransferDatei d ON d.SENDER = 'CINEDATA'
ORDER BY t.Nr;

-- The batch of 6712-1: the master carries the assignment, the members' totals, their earliest start
-- and latest end; the members keep their own figures and point to it.
INSERT INTO Abrechnung (IstStapelMaster, eTransferDateiID, EinsatzID, PotentielleEinsatzID, TB, TBNr, TBWoche, TBJahr,
                        FilmID, FilmNr, BetreiberNr, TheaterID, HausID, HausFFANr, FNO, BetreiberStNr, VerleihStNr,
                        UStNr, EDINr, TerminVon, TerminBis, LMSatz, SPIO, Reklame, Trailer, Fracht, FFASatz, MwStSatz,
                        Garantie, Besucher, Kasse, Freikarten, FFA, TheaterNetto, Filmmiete, RZ, IKZ, MwSt,
                        Rechnungsbetrag, RZ2P, RZ2, Rechnungsnummer, ImportNotiz)
SELECT 1, min(a.eTransferDateiID), min(a.PotentielleEinsatzID), 0, min(a.TB), min(a.TBNr), min(a.TBWoche),
       min(a.TBJahr), min(a.FilmID), 0, 0, min(a.TheaterID), min(a.HausID), 0, '', '', '', '', 0, min(a.TerminVon),
       max(a.TerminBis), min(a.LMSatz), sum(a.SPIO), sum(a.Reklame), sum(a.Trailer), sum(a.Fracht), 0, min(a.MwStSatz),
       sum(a.Garantie), sum(a.Besucher), sum(a.Kasse), sum(a.Freikarten), sum(a.FFA), sum(a.TheaterNetto),
       sum(a.Filmmiete), sum(a.RZ), sum(a.IKZ), sum(a.MwSt), sum(a.Rechnungsbetrag), 0, sum(a.RZ2), '', ''
FROM Abrechnung a
JOIN eTransferDatei d ON d.eTransferDateiID = a.eTransferDateiID AND d.SENDER = 'CINEDATA'
WHERE a.TBNr = 6712;
UPDATE Abrechnung a SET StapelmasterID = m.AbrechnungID
FROM Abrechnung m
WHERE m.IstStapelMaster = 1 AND m.TBNr = 6712 AND a.TBNr = 6712 AND a.IstStapelMaster = 0
  AND a.eTransferDateiID = m.eTransferDateiID;

DROP TABLE tmp_demo_etransfer;
