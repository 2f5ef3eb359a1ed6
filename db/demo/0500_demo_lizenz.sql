-- Demo data of the licence settlement: "Die Insel der Leuchttürme" is shared with its licensor by
-- its own script (40 %, 50 % once the film has had more than 1,000 admissions before the week) and
-- counts the RZ and VPF items (kinds 5 and 16) into the shared total. Four weeks in the Kinowelt
-- Alexanderplatz, all settled and paid, journalled (film rent, side costs, RZ, VPF, admissions,
-- takings); the two weeks of booking 7401 were settled for the licensor in an earlier run. The
-- journal rows stand in for those the accounting writes by trigger. All of it lies months back, so
-- that the lists of this and next week stay as they are.

INSERT INTO Film (Titel, Kurztitel, FilmNr, Laenge, LandID, FSK, VerleihID, Bundesstart, DefaultLMSatz, Aktiv,
                  ProzentLizenzgeber, GarantieVerleih, GarantieLizenzgeber, Mindestnetto, LizVerrechnungart, Script)
VALUES ('Die Insel der Leuchttürme', 'Insel der Leuchttürme, Die', 1031, 104, 1, 0, 1,
        (current_date - 7 * 20)::date, 0.45, 1, 0.40, 0, 0, 0, '5,16',
        E'procedure Lizenzabrechnung;\nbegin\n  ProzentLizenzgeber := 0.4;\n' ||
        E'  if BesucherBisher > 1000 then\n    ProzentLizenzgeber := 0.5;\nend;');

-- Thursdays 20, 19, 12 and 11 weeks back.
WITH woche AS (
  SELECT fnDemoSpielwoche() AS donnerstag
),
plan (TBNr, TBWoche, Zurueck, Besucher, Kasse) AS (
  VALUES (7401, 1, 20, 612, 6426.00), (7401, 2, 19, 455, 4777.50), (7402, 1, 12, 380, 3990.00),
         (7403, 1, 11, 240, 2520.00)
)
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger, VorstellungenTag,
                     Erstellung)
-- a booking's year is the year of its first week
SELECT p.TBNr, p.TBWoche, extract(year FROM w.donnerstag - 7 * max(p.Zurueck) OVER (PARTITION BY p.TBNr))::integer,
       (SELECT FilmID FROM Film WHERE FilmNr = 1031), 2, 4, 1, w.donnerstag - 7 * p.Zurueck,
       w.donnerstag - 7 * p.Zurueck + 6, w.donnerstag - 7 * p.Zurueck + 13, w.donnerstag - 7 * p.Zurueck + 27, 0.45,
       0.00, 5, 1, 4, w.donnerstag - 7 * p.Zurueck - 21
FROM plan p CROSS JOIN woche w
ORDER BY p.TBNr, p.TBWoche;

-- settled three days after each week, paid in full a week later; the planning values kept at the
-- settlement as the settlement keeps them
INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie
FROM Einsatz WHERE FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031)
ORDER BY EinsatzID;
INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, MwStEnthalten)
SELECT e.EinsatzID, e.TerminBis + 3, v.Besucher, v.Kasse, round(v.Kasse * 7 / 107, 2)
FROM Einsatz e
JOIN (VALUES (7401, 1, 612, 6426.00), (7401, 2, 455, 4777.50), (7402, 1, 380, 3990.00), (7403, 1, 240, 2520.00))
  AS v (TBNr, TBWoche, Besucher, Kasse) ON v.TBNr = e.TBNr AND v.TBWoche = e.TBWoche
WHERE e.FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031)
ORDER BY e.EinsatzID;
UPDATE Einsatz SET Belegdatum = TerminBis + 3 WHERE FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031);
INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, Notiz)
SELECT e.EinsatzID, e.TerminBis + 10, e.TerminBis + 10, b.Rechnungsbetrag, 'Überweisung'
FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID
WHERE e.FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031)
ORDER BY e.EinsatzID;

-- The journal: film rent and VAT as settled, side costs none, an RZ of 2 % of the rent and a VPF of
-- 25,00 € the distributor credits, admissions and takings.
WITH woche AS (
  SELECT e.EinsatzID, e.BetreiberID, e.TerminBis + 3 AS Tag, b.Filmmiete, bu.Besucher, bu.Kasse
  FROM Einsatz e JOIN EinsatzBerechnet b ON b.EinsatzID = e.EinsatzID
  JOIN Buchung bu ON bu.EinsatzID = e.EinsatzID
  WHERE e.FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031)
),
zeilen AS (
  SELECT EinsatzID, BetreiberID, Tag, 1 AS GruppeID, NULL::integer AS BelegartID, Filmmiete AS Netto,
         round(Filmmiete * 1.19, 2) AS Brutto, 5 AS MwStID, 'Filmmiete' AS Notiz FROM woche
  UNION ALL
  SELECT EinsatzID, BetreiberID, Tag, 3, 5, -round(Filmmiete * 0.02, 2), -round(round(Filmmiete * 0.02, 2) * 1.19, 2),
         5, 'RZ' FROM woche
  UNION ALL
  SELECT EinsatzID, BetreiberID, Tag, 3, 16, -25.00, -29.75, 5, 'VPF' FROM woche
  UNION ALL
  SELECT EinsatzID, BetreiberID, Tag, 5, NULL, Besucher, Besucher, 0, 'Besucher der Woche' FROM woche
  UNION ALL
  SELECT EinsatzID, BetreiberID, Tag, 6, NULL, round(Kasse / 1.07, 2), Kasse, 1, 'Kasse der Woche' FROM woche
)
INSERT INTO Fibu (EinsatzID, BetreiberID, Fibudatum, Belegdatum, Buchungsdatum, Buchungsperiode, GruppeID, BelegartID,
                  NettoBetrag, MwSt, BruttoBetrag, MwStID, FibuBearbeiter, Bearbeiter, Notiz)
SELECT z.EinsatzID, z.BetreiberID, z.Tag, z.Tag, z.Tag, to_char(z.Tag, 'YYYYMM')::integer, z.GruppeID, z.BelegartID,
       z.Netto, z.Brutto - z.Netto, z.Brutto, z.MwStID, 'Demo', 'Demo', z.Notiz
FROM zeilen z
ORDER BY z.EinsatzID, z.GruppeID, z.BelegartID;

-- The earlier run: booking 7401, paid up to the end of the month of its second payment, settled
-- at 40 % on the first of the month after. Its rows are what the run wrote.
WITH lauf AS (
  SELECT date_trunc('month', max(z.Belegdatum) + interval '1 month')::timestamp(3) + time '09:30' AS Stempel,
         (date_trunc('month', max(z.Belegdatum) + interval '1 month') - interval '1 day')::timestamp(3) AS BezahltBis
  FROM Zahlung z JOIN Einsatz e ON e.EinsatzID = z.EinsatzID
  WHERE e.TBNr = 7401 AND e.FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031)
),
einsaetze AS (
  SELECT e.EinsatzID FROM Einsatz e WHERE e.TBNr = 7401 AND e.FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031)
),
gestempelt AS (
  UPDATE Fibu SET Lizenzstempel = (SELECT Stempel FROM lauf)
  WHERE EinsatzID IN (SELECT EinsatzID FROM einsaetze)
  RETURNING EinsatzID
)
SELECT count(*) FROM gestempelt;
INSERT INTO Lizenzabrechnung (EinsatzID, LMSatz, LMGarantie, Bezahltdatum, Zeitstempel, ProzentLizenzgeber,
                              GarantieVerleih, GarantieLizenzgeber, Mindestnetto, GarantieNurErsteWoche, Festanteil,
                              LMMwStID, LMMwStSatz, Besucher, TheaterBrutto, TheaterNetto, FilmmieteNetto,
                              FilmmieteBrutto, NebenkostenNetto, NebenkostenBrutto, RZNetto, RZBrutto, VPFNetto,
                              VPFBrutto, VerrechnungNetto, VerrechnungBrutto, Bemerkung)
SELECT e.EinsatzID, e.LMSatz, e.LMGarantie, eb.Bezahltdatum, f.Stempel, 0.4, 0, 0, 0, 0, 0, 5, 0.19,
       sum(fi.BruttoBetrag) FILTER (WHERE fi.GruppeID = 5), sum(fi.BruttoBetrag) FILTER (WHERE fi.GruppeID = 6),
       sum(fi.NettoBetrag) FILTER (WHERE fi.GruppeID = 6), sum(fi.NettoBetrag) FILTER (WHERE fi.GruppeID = 1),
       sum(fi.BruttoBetrag) FILTER (WHERE fi.GruppeID = 1), 0, 0,
       sum(fi.NettoBetrag) FILTER (WHERE fi.GruppeID = 3 AND fi.BelegartID = 5),
       sum(fi.BruttoBetrag) FILTER (WHERE fi.GruppeID = 3 AND fi.BelegartID = 5),
       sum(fi.NettoBetrag) FILTER (WHERE fi.GruppeID = 3 AND fi.BelegartID = 16),
       sum(fi.BruttoBetrag) FILTER (WHERE fi.GruppeID = 3 AND fi.BelegartID = 16),
       sum(fi.NettoBetrag) FILTER (WHERE fi.GruppeID = 3), sum(fi.BruttoBetrag) FILTER (WHERE fi.GruppeID = 3), ''
FROM Einsatz e
JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
JOIN Fibu fi ON fi.EinsatzID = e.EinsatzID
CROSS JOIN (SELECT min(Lizenzstempel) AS Stempel FROM Fibu WHERE Lizenzstempel IS NOT NULL
            AND EinsatzID IN (SELECT EinsatzID FROM Einsatz WHERE TBNr = 7401)) f
WHERE e.TBNr = 7401 AND e.FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031)
GROUP BY e.EinsatzID, e.LMSatz, e.LMGarantie, eb.Bezahltdatum, f.Stempel
ORDER BY e.EinsatzID;
-- the split: 40 % to the licensor, the distributor's 60 % rounded; running totals in week order
UPDATE Lizenzabrechnung l
SET RechnungsbetragNetto = l.FilmmieteNetto + l.NebenkostenNetto + l.VerrechnungNetto,
    RechnungsbetragBrutto = round((l.FilmmieteNetto + l.NebenkostenNetto) * 1.19, 2) + l.VerrechnungBrutto,
    AnteilGesamt = l.FilmmieteNetto + l.RZNetto + l.VPFNetto,
    VerleihBrutto = l.FilmmieteBrutto + l.RZBrutto + l.VPFBrutto,
    AnteilLizenzgeber = l.FilmmieteNetto + l.RZNetto + l.VPFNetto - round((l.FilmmieteNetto + l.RZNetto + l.VPFNetto) * 0.6, 2),
    BesucherBisher = 0, TheaterBruttoBisher = 0, TheaterNettoBisher = 0
FROM Einsatz e
WHERE e.EinsatzID = l.EinsatzID AND e.FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031);
UPDATE Lizenzabrechnung l
SET AnteilGesamtBisher = s.Gesamt, AnteilLizenzgeberBisher = s.Lizenzgeber
FROM (SELECT l2.EinsatzID, sum(l2.AnteilGesamt) OVER (ORDER BY e2.TBWoche) AS Gesamt,
             sum(l2.AnteilLizenzgeber) OVER (ORDER BY e2.TBWoche) AS Lizenzgeber
      FROM Lizenzabrechnung l2 JOIN Einsatz e2 ON e2.EinsatzID = l2.EinsatzID
      WHERE e2.FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031)) s
WHERE s.EinsatzID = l.EinsatzID;
UPDATE Einsatz e SET Lizenzdatum = l.Zeitstempel
FROM Lizenzabrechnung l
WHERE l.EinsatzID = e.EinsatzID AND e.FilmID = (SELECT FilmID FROM Film WHERE FilmNr = 1031);
INSERT INTO LizenzabrechnungSummeAE (FilmID, FirmaID, Zeitstempel, Lizenzdatum, GrundWarum, BezahltDatum,
                                     AnzahlEinsaetze, SummeBesucher, SummeTheaterBrutto, SummeTheaterNetto,
                                     SummeFilmmieteNetto, SummeFilmmieteBrutto, SummeNebenkostenNetto,
                                     SummeNebenkostenBrutto, SummeVerrechnungNetto, SummeVerrechnungBrutto,
                                     SummeRZNetto, SummeRZBrutto, SummeVPFNetto, SummeVPFBrutto,
                                     SummeRechnungsbetragNetto, SummeRechnungsbetragBrutto, SummeLMGarantie,
                                     SummeAnteilGesamt, SummeVerleihBrutto, SummeAnteilLizenzgeber, SummeAnteilVerleih,
                                     ProzenteLizenzgeber, Benutzer, Computer, LizVerrechnungart, Script)
SELECT v.FilmID, 0, v.Lizenzdatum, v.Lizenzdatum, 'Erstübertragung',
       (date_trunc('month', v.Lizenzdatum) - interval '1 day')::timestamp(3), count(*), sum(v.Besucher)::integer,
       sum(v.TheaterBrutto), sum(v.TheaterNetto), sum(v.FilmmieteNetto), sum(v.FilmmieteBrutto),
       sum(v.NebenkostenNetto), sum(v.NebenkostenBrutto), sum(v.VerrechnungNetto), sum(v.VerrechnungBrutto),
       sum(v.RZNetto), sum(v.RZBrutto), sum(v.VPFNetto), sum(v.VPFBrutto), sum(v.RechnungsbetragNetto),
       sum(v.RechnungsbetragBrutto), sum(v.LMGarantie), sum(v.AnteilGesamt), sum(v.VerleihBrutto),
       sum(v.AnteilLizenzgeber), sum(v.AnteilVerleih), '0.400000', 'demo', 'Demo', f.LizVerrechnungart, f.Script
FROM qryLizenzabrechnungV2 v JOIN Film f ON f.FilmID = v.FilmID
WHERE f.FilmNr = 1031
GROUP BY v.FilmID, v.Lizenzdatum, f.LizVerrechnungart, f.Script;
