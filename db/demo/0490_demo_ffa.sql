-- Demo journal of admissions (group 5, the count in BruttoBetrag) and takings (group 6) for the
-- film-board report "FFA-Meldung": every live engagement of a cinema in Germany (or without a
-- country) that started since the first day of last month has its week posted in the month it
-- started (booked at the latest on its last day), so that the report of this month and of last
-- month lists real figures. The 3D weeks ("Digital 3D deutsch", bookings 3602 and 6402) sell dearer
-- tickets. Takings carry 7 % VAT.

-- Bookings 4901 and 4902: "Das große Rennen" in 3D and "Schneeweiß" in 2D in the Alpenlicht München,
-- Kino 2 and Kino 3, at a fixed price not yet invoiced, in the week of the 15th of last month. The
-- report of last month, the newest month that can be closed, so lists several films and a 3D
-- version on every day of the year, whichever weeks the bookings around the anchor fall in.
INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                     Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger, VorstellungenTag,
                     Erstellung)
SELECT b.TBNr, 1, extract(year FROM w.von)::integer, b.FilmID, 4, b.HausID, 3, w.von, w.von + 6, w.von + 13, w.von + 27,
       0.00, 350.00, 5, 0, 4, w.von - 30
FROM (VALUES (4901, 8, 9), (4902, 13, 10)) AS b (TBNr, FilmID, HausID)
CROSS JOIN (SELECT fnSpielwoche((date_trunc('month', current_date) - interval '1 month' + interval '14 days')::timestamp,
                                1)::date AS von) w
ORDER BY b.TBNr;
UPDATE EinsatzSerie s SET FassungID = CASE s.TBNr WHEN 4901 THEN 2 ELSE 1 END
FROM Einsatz e
WHERE e.TBNr = s.TBNr AND e.TBJahr = s.TBJahr AND e.TBWoche = 1 AND (e.TBNr, e.FilmID) IN ((4901, 8), (4902, 13));

WITH wochen AS (
  SELECT e.EinsatzID, e.BetreiberID, e.TerminVon, least(e.TerminBis + 3, current_date) AS Gebucht,
         40 + (e.EinsatzID * 37) % 260 AS Besucher,
         CASE WHEN f.Dimension = 3 THEN 12.50 ELSE 8.50 + (e.EinsatzID % 4) * 0.50 END AS Preis
  FROM Einsatz e
  JOIN Theater t ON t.TheaterID = e.TheaterID
  JOIN Adresse a ON a.AdresseID = t.AdresseID
  JOIN Ort o ON o.OrtID = a.OrtID
  JOIN Bezirk b ON b.BezirkID = o.BezirkID
  LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr
  LEFT JOIN Fassung f ON f.FassungID = s.FassungID
  WHERE b.VerleihlandID IN (0, 1) AND e.Stornodatum IS NULL AND e.TBStatus > 0
    AND e.TerminVon >= date_trunc('month', current_date) - interval '1 month' AND e.TerminVon <= current_date
),
zeilen AS (
  SELECT w.EinsatzID, w.BetreiberID, w.TerminVon, w.Gebucht, 5 AS GruppeID, w.Besucher::numeric(18,2) AS Brutto,
         w.Besucher::numeric(18,2) AS Netto, 0 AS MwStID
  FROM wochen w
  UNION ALL
  SELECT w.EinsatzID, w.BetreiberID, w.TerminVon, w.Gebucht, 6, (w.Besucher * w.Preis)::numeric(18,2),
         round(w.Besucher * w.Preis / 1.07, 2), 1
  FROM wochen w
)
INSERT INTO Fibu (EinsatzID, BetreiberID, Fibudatum, Belegdatum, Buchungsdatum, Buchungsperiode, GruppeID,
                  NettoBetrag, MwSt, BruttoBetrag, MwStID, FibuBearbeiter, Bearbeiter, Notiz)
SELECT z.EinsatzID, z.BetreiberID, z.Gebucht, z.Gebucht,
       least(z.Gebucht, (date_trunc('month', z.TerminVon) + interval '1 month - 1 day')::date),
       to_char(z.TerminVon, 'YYYYMM')::integer,
       z.GruppeID, z.Netto, z.Brutto - z.Netto, z.Brutto, z.MwStID, 'Demo', 'Demo',
       CASE z.GruppeID WHEN 5 THEN 'Besucher der Woche' ELSE 'Kasse der Woche' END
FROM zeilen z
ORDER BY z.EinsatzID, z.GruppeID;
