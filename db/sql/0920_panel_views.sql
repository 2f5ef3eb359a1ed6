-- Views the info panels and the network browser read first: the operator's account with its open
-- items by age, the chain's open items, the dispatch list and the box-office list. They read the
-- engagement view, so they are installed after it.

-- Age class of an open item by the days since its payment date: 0 not yet due, 1 up to 29 days,
-- then 30, 60, 90 and 120 days and more. An item without payment date counts as not due.
CREATE FUNCTION dbo.fnOPStatus(aZahlungstermin date, aStichtag date)
RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
           WHEN aZahlungstermin IS NULL OR aStichtag - aZahlungstermin <= 0 THEN 0
           WHEN aStichtag - aZahlungstermin < 30 THEN 1
           WHEN aStichtag - aZahlungstermin < 60 THEN 30
           WHEN aStichtag - aZahlungstermin < 90 THEN 60
           WHEN aStichtag - aZahlungstermin < 120 THEN 90
           ELSE 120
         END
$$;

-- The account of an operator: its open items (Art 0, one per live engagement with a rest still
-- open, as a debit: the rest negated) and the receipts not yet used up (Art 1, the unassigned rest
-- as a credit). The balance is the sum of Restbetrag.
CREATE VIEW qryKontostand AS
SELECT e.BetreiberID,
       ('OP ' || e.TBNr || '-' || e.TBWoche || '/' || right(e.TBJahr::text, 2))::citext AS Anzeige,
       0 AS Art,
       fnOPStatus(e.Zahlungstermin, current_date) AS OPStatus,
       COALESCE(e.Zahlungstermin, e.TerminBis)::timestamp(3) AS Datum,
       (-eb.Restbetrag)::numeric(18,2) AS Restbetrag,
       (COALESCE(f.Kurztitel, f.Titel) || ' - ' || t.Theater)::citext AS Notiz,
       e.EinsatzID, 0 AS ZahlungseingangID
FROM Einsatz e
JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
JOIN Film f ON f.FilmID = e.FilmID
JOIN Theater t ON t.TheaterID = e.TheaterID
WHERE e.Stornodatum IS NULL AND eb.Restbetrag <> 0
UNION ALL
SELECT z.BetreiberID,
       ('Zahlung ' || COALESCE(NULLIF(z.Belegnummer, ''), z.ZahlungseingangID::text))::citext,
       1,
       0,
       z.Belegdatum::timestamp(3),
       z.Restbetrag,
       (COALESCE(za.ZahlungseingangArt || ': ', '') || COALESCE(z.Verwendungszweck, ''))::citext,
       0, z.ZahlungseingangID
FROM Zahlungseingang z
LEFT JOIN ZahlungseingangArt za ON za.ZahlungseingangArtID = z.ZahlungseingangArtID
WHERE z.Stornodatum IS NULL AND z.ZahlungseingangID > 0 AND z.Restbetrag <> 0;

-- Open items of every operator by age class (the rest of each item in the column of its class),
-- the number of engagements whose settlement is missing (played, due for settlement, by share of
-- takings, neither booked nor licence-settled) and the time of the statistics, which is now.
CREATE VIEW OPStatistik AS
SELECT b.BetreiberID,
       COALESCE(op.OP0, 0)::numeric(18,2) AS OP0, COALESCE(op.OP1, 0)::numeric(18,2) AS OP1,
       COALESCE(op.OP30, 0)::numeric(18,2) AS OP30, COALESCE(op.OP60, 0)::numeric(18,2) AS OP60,
       COALESCE(op.OP90, 0)::numeric(18,2) AS OP90, COALESCE(op.OP120, 0)::numeric(18,2) AS OP120,
       fehlt.AbrechnungFehlt,
       date_trunc('milliseconds', localtimestamp)::timestamp(3) AS Datum
FROM Betreiber b
LEFT JOIN LATERAL (
  SELECT -sum(k.Restbetrag) FILTER (WHERE k.OPStatus = 0) AS OP0,
         -sum(k.Restbetrag) FILTER (WHERE k.OPStatus = 1) AS OP1,
         -sum(k.Restbetrag) FILTER (WHERE k.OPStatus = 30) AS OP30,
         -sum(k.Restbetrag) FILTER (WHERE k.OPStatus = 60) AS OP60,
         -sum(k.Restbetrag) FILTER (WHERE k.OPStatus = 90) AS OP90,
         -sum(k.Restbetrag) FILTER (WHERE k.OPStatus = 120) AS OP120
  FROM qryKontostand k
  WHERE k.BetreiberID = b.BetreiberID AND k.Art = 0
) op ON true
CROSS JOIN LATERAL (
  SELECT count(*)::integer AS AbrechnungFehlt
  FROM Einsatz e
  WHERE e.BetreiberID = b.BetreiberID AND e.Stornodatum IS NULL AND e.Lizenzdatum IS NULL AND e.LMSatz > 0
    AND COALESCE(e.Abrechnungstermin, e.TerminBis) < current_date
    AND NOT EXISTS (SELECT 1 FROM Buchung bu WHERE bu.EinsatzID = e.EinsatzID)
) fehlt;

-- Open items of every chain: those of the operators that belong to it now.
CREATE VIEW qryOffenePostenKonzern AS
SELECT k.KonzernID,
       COALESCE((SELECT sum(o.OP0 + o.OP1 + o.OP30 + o.OP60 + o.OP90 + o.OP120)
                 FROM Betreiber b JOIN OPStatistik o ON o.BetreiberID = b.BetreiberID
                 WHERE b.KonzernID = k.KonzernID), 0)::numeric(18,2) AS OPGesamt
FROM Konzern k;

-- The dispatch list: one row per live engagement and play week with the depot that sends its print
-- (by the version's type the film's analogue, digital or disk depot, else the district's), where
-- it goes and whether it was already on a list. eDeliveryKuerzel names the depots that deliver it
-- electronically, by the rule of qryEDelivery_Einsatz (the film's depots, else the cinema's, none for
-- a series that insists on a hard disk), read from the row's own film, cinema and series: going
-- through that view looked the engagement up once more for every row, and the two hashed key lists
-- spare the aggregate the rows without any e-delivery, which are nearly all.
-- The dates are formatted as timestamps without time zone: a date would be turned into a
-- timestamptz for to_char first, through the session's time zone, for the same text.
CREATE VIEW qryVersandliste AS
SELECT e.EinsatzID, e.SW AS Spielwoche, f.VerleihID, bz.VerleihlandID,
       lager.FilmlagerID,
       fa.FassungTypID, fa.BasisFassungID, e.TBWoche, e.InVersandlisteAnzeigen, e.InVersandliste,
       e.InRuecklaufliste, e.FilmID, s.FassungID, e.TBNr, e.TBJahr, e.Versandnotiz,
       (CASE WHEN s.EDeliveryOverride = 1 THEN ''
             WHEN e.FilmID NOT IN (SELECT ExtID FROM EDelivery WHERE Modus = 0)
              AND e.TheaterID NOT IN (SELECT ExtID FROM EDelivery WHERE Modus = 1) THEN ''
             ELSE COALESCE((SELECT string_agg(DISTINCT el.FilmlagerKuerzel, ', ' ORDER BY el.FilmlagerKuerzel)
                            FROM EDelivery d JOIN Filmlager el ON el.FilmlagerID = d.FilmlagerID
                            WHERE COALESCE(el.FilmlagerKuerzel, '') <> ''
                              AND ((d.Modus = 0 AND d.ExtID = e.FilmID)
                                   OR (d.Modus = 1 AND d.ExtID = e.TheaterID
                                       AND NOT EXISTS (SELECT 1 FROM EDelivery fd
                                                       WHERE fd.Modus = 0 AND fd.ExtID = e.FilmID)))), '')
        END)::citext AS eDeliveryKuerzel,
       f.FilmNr, f.Kurztitel, f.Titel, o.Ort, t.Theater, h.Haus,
       (to_char(e.TerminVon::timestamp, 'DD.MM.YYYY') || ' - ' || to_char(e.TerminBis::timestamp, 'DD.MM.YYYY'))::citext AS Terminanzeige,
       (to_char(e.TerminVon::timestamp, 'DD.MM.') || ' - ' || to_char(e.TerminBis::timestamp, 'DD.MM.YY'))::citext AS TerminanzeigeKurz,
       e.TerminVon, e.TerminBis, o.BezirkID, bz.Bezirk, l.Filmlager, l.Telefon AS FilmlagerTelefon,
       l.Fax AS FilmlagerFax, fa.FassungText, e.Notiz, e.Ruecknotiz,
       (e.SW + versatz.Tage) AS SpielwocheTerminVon, (e.SW + versatz.Tage + 6) AS SpielwocheTerminBis,
       v.VKurzname, vl.Verleihland,
       COALESCE(ff.EDINr, f.EDINr) AS EDIFilmNr, t.EDINr AS EDITheaterNr,
       (t.FFANr * 100 + h.FFANr) AS TheaterHausFFANr
FROM Einsatz e
JOIN Film f ON f.FilmID = e.FilmID
JOIN Theater t ON t.TheaterID = e.TheaterID
JOIN Haus h ON h.HausID = e.HausID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk bz ON bz.BezirkID = o.BezirkID
LEFT JOIN Verleihland vl ON vl.VerleihlandID = bz.VerleihlandID
LEFT JOIN Verleih v ON v.VerleihID = f.VerleihID
LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr
LEFT JOIN Fassung fa ON fa.FassungID = s.FassungID
LEFT JOIN FilmFassung ff ON ff.FilmID = e.FilmID AND ff.FassungID = s.FassungID
CROSS JOIN LATERAL (
  SELECT COALESCE(NULLIF(CASE fa.FassungTypID
                           WHEN 2 THEN f.DigitallagerID
                           WHEN 3 THEN f.DisklagerID
                           ELSE f.FilmlagerID
                         END, 0), bz.FilmlagerID, 0) AS FilmlagerID
) lager
LEFT JOIN Filmlager l ON l.FilmlagerID = lager.FilmlagerID
-- the country's play-week offset of that year, read as fnSpielwocheOffset reads it; the view does not
-- call the function, so that the play-week routines stay replaceable on their own. The offset row is
-- read only for the countries that have one, so the planner does not weigh one more join for it.
CROSS JOIN LATERAL (
  SELECT CASE WHEN COALESCE(bz.VerleihlandID, 0) IN (0, 1) THEN 0
              ELSE COALESCE((SELECT so.OffsetTage FROM SpielwochenOffset so
                             WHERE so.VerleihlandID = bz.VerleihlandID AND so.Jahr = extract(year FROM e.SW)::integer),
                            vl.SpielwochenOffsetDefault, 0) END AS Tage
) versatz
WHERE e.Stornodatum IS NULL;

-- The box-office list: one row per engagement of a film followed at the box office, with the day
-- figures where some were reported (NULL = not reported), their week sums and whether they are
-- complete (fnBoxofficeStatus), and what the box-office window shows, filters and sorts by.
CREATE VIEW qryBoxoffice AS
SELECT e.EinsatzID, e.FilmID, e.FilmNr, e.Titel, e.Kurztitel, e.TBNr, e.TBWoche, e.TBJahr, e.TBStatusNeu,
       e.TerminAnzeige AS Terminanzeige, e.TerminVon, e.TerminBis, e.Spielwoche,
       b.BesDo, b.BesFr, b.BesSa, b.BesSo, b.BesMo, b.BesDi, b.BesMi,
       b.KasseDo, b.KasseFr, b.KasseSa, b.KasseSo, b.KasseMo, b.KasseDi, b.KasseMi,
       COALESCE(b.FehlerDo, '') AS FehlerDo, COALESCE(b.FehlerFr, '') AS FehlerFr,
       COALESCE(b.FehlerSa, '') AS FehlerSa, COALESCE(b.FehlerSo, '') AS FehlerSo,
       COALESCE(b.FehlerMo, '') AS FehlerMo, COALESCE(b.FehlerDi, '') AS FehlerDi,
       COALESCE(b.FehlerMi, '') AS FehlerMi,
       (COALESCE(b.BesDo, 0) + COALESCE(b.BesFr, 0) + COALESCE(b.BesSa, 0) + COALESCE(b.BesSo, 0)
        + COALESCE(b.BesMo, 0) + COALESCE(b.BesDi, 0) + COALESCE(b.BesMi, 0)) AS SummeBesucher,
       (COALESCE(b.KasseDo, 0) + COALESCE(b.KasseFr, 0) + COALESCE(b.KasseSa, 0) + COALESCE(b.KasseSo, 0)
        + COALESCE(b.KasseMo, 0) + COALESCE(b.KasseDi, 0) + COALESCE(b.KasseMi, 0))::numeric(18,2) AS SummeKasse,
       fnBoxofficeStatus(b.BesDo, b.BesFr, b.BesSa, b.BesSo, b.BesMo, b.BesDi, b.BesMi) AS BoxofficeStatus,
       e.LMSatz, e.Ort, e.OrtID,
       (COALESCE(e.Ort, '') || ' (' || COALESCE(bz.Kurzname, '') || ')')::citext AS OrtBezirkAnzeige,
       bz.Kurzname AS Bezirkkurzname, e.BezirkID, bz.Bezirk,
       e.Theater, e.TheaterID, (e.Theater || ' - ' || e.Haus)::citext AS TheaterAnzeige, e.Haus, e.HausID,
       e.BetreiberID, e.Betreiber, e.KonzernID, kz.Konzern,
       (COALESCE(kz.Konzern, '') || ' / ' || COALESCE(e.Betreiber, ''))::citext AS KonzernBetreiberAnzeige,
       e.BetreiberKontaktID, e.TheaterKontaktID, e.DispoKontaktID,
       e.VerleihlandID, vl.Verleihland, vl.Kuerzel AS VerleihlandKuerzel,
       (fnProlongiert(e.TBNr, e.TBWoche, e.TBJahr) > 0)::integer AS Prolongiert, e.Abgeschlossen,
       e.FassungID, fa.FassungText, t.BearbeiterID, e.VerleihID, e.FirmaID,
       -- the box-office criteria filter by the kind of show
       e.VorstellungsartID
FROM qryEinsatz e
JOIN Film f ON f.FilmID = e.FilmID AND f.Boxoffice = 1
JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Boxoffice b ON b.EinsatzID = e.EinsatzID
LEFT JOIN Bezirk bz ON bz.BezirkID = e.BezirkID
LEFT JOIN Verleihland vl ON vl.VerleihlandID = e.VerleihlandID
LEFT JOIN Konzern kz ON kz.KonzernID = e.KonzernID
LEFT JOIN Fassung fa ON fa.FassungID = e.FassungID;
