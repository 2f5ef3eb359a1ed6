-- What the shared engagement routines read and write beyond the tables: the key or print order at
-- a film depot, the prolongation flag and the engagement view, the read side of every engagement
-- list, dialog and filter.

-- Order number of the digital copy at the film depot; empty when the engagement has none. A
-- cancellation of such an engagement sends the depot its cancellation dispatch list.
ALTER TABLE Einsatz ADD COLUMN DCPOrderID Notiz255 NOT NULL DEFAULT '';
DO $$
BEGIN
  IF to_regclass('backup.einsatz') IS NOT NULL THEN
    ALTER TABLE backup.Einsatz ADD COLUMN DCPOrderID citext;
    CALL procHistoryTrigger('Einsatz');
  END IF;
END $$;

-- 1 when a later, not cancelled week of the same booking exists, else 0 (a flag: the engagement
-- window reads any other value as "Abgeschlossen").
CREATE FUNCTION dbo.fnProlongiert(aTBNr integer, aTBWoche integer, aTBJahr integer)
RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT (EXISTS (SELECT 1 FROM Einsatz
                  WHERE TBNr = aTBNr AND TBJahr = aTBJahr AND TBWoche > aTBWoche AND Stornodatum IS NULL))::integer
$$;

-- German short weekday name of a date ("Mo" to "So"), as the lists show dates; independent of the
-- server's language settings.
CREATE FUNCTION fnWochentagKurz(aDatum date) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT (ARRAY['Mo', 'Di', 'Mi', 'Do', 'Fr', 'Sa', 'So'])[extract(isodow FROM aDatum)::integer]
$$;

-- The engagement view: one row per engagement week with its series, film, cinema, settlement and
-- invoice values. The list columns of the engagement window come first, in the order its base
-- SELECT names them; then the values of the edit dialog, the status label and the filters.
-- Spielwoche is the stored play-week key SW, so a condition on it is a condition on an indexed
-- column. TBAnzeigeKurz is exactly the normalised booking number of the program (number, week,
-- two-digit year), which the number lists of the engagement window match against.
-- The settlement amounts come from EinsatzBerechnet (fnEinsatzBerechnen keeps them); the settlement
-- dialog's values follow the list columns at the end. TBStatusNeu follows fnTBStatusNeu, the one
-- rule of every list that shows a state. FilmmieteVerrechnung is the items' sum that the film rent's
-- invoice offsets; Skontoberechnet is the discount the operator's rate gives on the invoice amount
-- without interest and before the discount already booked, as the settlement computes it: interest
-- is stored negative and the discount positive, so that amount is Rechnungsbetrag + Verzugzins +
-- Skonto.
CREATE VIEW qryEinsatz AS
SELECT
  -- the list of the engagement window
  e.EinsatzID, e.TBNr, e.TBWoche, e.TBJahr,
  (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
  (COALESCE(o.Ort, '') || ' - ' || t.Theater || ' - ' || h.Haus)::citext AS OrtAnzeige,
  (to_char(e.TerminVon, 'DD.MM.YYYY') || ' - ' || to_char(e.TerminBis, 'DD.MM.YYYY'))::citext AS TerminAnzeige,
  e.TBStatus, e.LMSatz, e.LMGarantie, m.MwStSatz AS LMMwStSatz, e.Reklame, e.Spio, e.Fracht,
  e.TerminVon, e.TerminBis, e.Abrechnungstermin, e.Zahlungstermin,
  (e.LMSatz = 0)::integer AS Festpreis,
  (e.Stornodatum IS NOT NULL)::integer AS Storniert,
  (e.Lizenzdatum IS NOT NULL)::integer AS Lizenzabgerechnet,
  COALESCE(bu.Besucher, 0) AS Besucher, COALESCE(bu.Kasse, 0)::numeric(18,2) AS Kasse,
  COALESCE(eb.Filmmiete, 0)::numeric(18,2) AS Filmmiete,
  bu.FFA, bu.MwStEnthalten, eb.TheaterNetto, bu.Belegdatum AS BuchungsDatum,
  eb.Nebenkosten, eb.SummeNetto, eb.MwSt, eb.SummeBrutto, eb.Verrechnung,
  COALESCE(eb.Rechnungsbetrag, 0)::numeric(18,2) AS Rechnungsbetrag,
  COALESCE((SELECT sum(z.BruttoBetrag) FROM Zahlung z WHERE z.EinsatzID = e.EinsatzID), 0)::numeric(18,2) AS Zahlung,
  eb.Restbetrag,
  (bu.BuchungID IS NOT NULL)::integer AS Abgerechnet,
  e.BetreiberID, a.OrtID, f.Titel, e.FilmID, o.Ort, o.Einwohner, e.TheaterID, t.Theater, e.HausID, h.Haus,
  b.Bezirk, b.Kurzname AS Bezirkkurzname, f.FilmNr, e.LMMwStID, e.Notiz, e.VorstellungenTag,
  fnTBStatusNeu(e.EinsatzID, e.Stornodatum IS NOT NULL, e.Lizenzdatum IS NOT NULL, e.LMSatz = 0,
                bu.BuchungID IS NOT NULL, e.Abrechnungstermin, e.Zahlungstermin, eb.Restbetrag,
                eb.RechnungStorniert) AS TBStatusNeu,
  be.Betreiber, t.KonzernID, kz.Konzern, f.Laenge AS Laenge2,
  COALESCE(bu.AbrechnungFehlerID, 0) AS AbrechnungFehlerID, af.AbrechnungFehler, eb.OPStatus,
  e.Erstellung, e.Stornodatum, s.FassungID, fa.FassungText, f.Kurztitel, e.FoerderkopieID, fk.Foerderkopie,
  e.Bearbeitungsdatum, e.Belegdatum, e.Versandnotiz, e.Mindestspielzeit, e.Mahnstufe, e.HatReklame,
  e.AnzahlTrailer, bu.VgnSt, bu.AKM, bu.Investschilling, b.VerleihlandID, vl.Verleihland, e.Zweifelhaft,
  t.DispoKontaktID, t.KontaktID AS TheaterKontaktID, COALESCE(be.KontaktID, 0) AS BetreiberKontaktID,
  b.BezirkID, e.SW AS Spielwoche, COALESCE(bu.Schaetzrechnung, 0) AS Schaetzrechnung, f.VerleihID,
  eb.Verrechnung AS FilmmieteVerrechnung, eb.Rechnungsbetrag AS FilmmieteRechnungsbetrag, eb.Verzugzins,
  bu.Theaterabgaben, e.AbrechnungNotiz, e.Ruecknotiz,
  -- the notes of the engagement's categories, then those of its series' categories: what the
  -- notes pages show under "Info"
  (SELECT string_agg(k.Notiz, '; ' ORDER BY k.KategorienGruppeID, k.Kategorie, k.KategorieID)
   FROM KategorieZuordnung z JOIN Kategorie k ON k.KategorieID = z.KategorieID
   WHERE z.ZuordnungID IN (e.EinsatzID, s.EinsatzSerieID) AND COALESCE(k.Notiz, '') <> ''
     AND ((k.KategorienGruppeID = 6 AND z.ZuordnungID = e.EinsatzID)
          OR (k.KategorienGruppeID = 7 AND z.ZuordnungID = s.EinsatzSerieID)))::citext AS InfoText,
  -- rows moved to the archive leave this database: a row here is never an archived one
  0 AS Archiv,
  e.Rechnungsnummer,
  (CASE WHEN e.ReStatus > 0
        THEN e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2) ELSE '' END)::citext AS ReTBAnzeige,
  (CASE WHEN e.Rechnungsnummer > 0
        THEN e.Rechnungsnummer::text || COALESCE('/' || to_char(e.Belegdatum, 'YY'), '') ELSE '' END)::citext AS ReAnzeige,
  bu.Theaterzuschlag AS TheaterZuschlag, t.TheaterNr, fa.FassungTypID, v.VKurzname, e.Lizenzdatum,
  e.FibuExportID AS Fibuexportiert, COALESCE(s.EDeliveryOverride, 0) AS eDeliveryOverride, e.LizBearbeiten,
  s.EinsatzSerieID, e.ReStatus,
  (to_char(e.TerminVon, 'DD.MM.') || ' - ' || to_char(e.TerminBis, 'DD.MM.YY'))::citext AS TerminAnzeigeKurz,
  round((COALESCE(eb.Rechnungsbetrag, 0) + COALESCE(eb.Verzugzins, 0) + COALESCE(eb.Skonto, 0))
        * COALESCE(be.Skontoprozent, 0), 2)::numeric(18,2) AS Skontoberechnet,
  e.Versandnotiz AS Versandnotiz1, e.Notiz AS Notiz1, v.ZEBankID, e.Abgeschlossen, e.DCPOrderID,
  -- the rest of the record and the edit dialog
  (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeigeKurz,
  (fnWochentagKurz(e.TerminVon) || ' ' || to_char(e.TerminVon, 'DD.MM.YYYY')
   || CASE WHEN e.TerminBis <> e.TerminVon
           THEN ' - ' || fnWochentagKurz(e.TerminBis) || ' ' || to_char(e.TerminBis, 'DD.MM.YYYY') ELSE '' END
  )::citext AS TerminanzeigeLang,
  e.FirmaID, e.VorstellungsartID, e.TBEmpfaenger, t.AbspielringNr, s.Notiz AS Seriennotiz,
  e.VorfuehrungGesperrt, e.VPFBookingSchemeID, e.InVersandlisteAnzeigen, e.Prolongiert, e.LizBearbeitenFlag,
  e.InVersandliste, e.InRuecklaufliste, e.ReklameGemeldet, e.AnzahlTrailerGemeldet, e.VPFDatum,
  e.FibuExportID, e.Fibuexportdatum, e.LastschriftDruckDatum, e.LetzteMahnung, e.ReTBDruckID, e.Kopienummer,
  eb.Bezahltdatum,
  -- what the filters select by: editor of the cinema, version, key depot of the film
  t.BearbeiterID, fa.BasisFassungID, fa.SprachFassungID, fa.Dimension, f.KDMLagerID,
  e.FoerderkopieID AS FörderkopieID,
  -- the contacts of the engagement's chain and operator, which the info panels follow
  COALESCE(kz.KontaktID, 0) AS KonzernKontaktID, COALESCE(be.BuHKontaktID, 0) AS BuHKontaktID,
  COALESCE(be.MarketingKontaktID, 0) AS MarketingKontaktID,
  -- the settlement dialog: the rental terms under its names, the screen's RZ terms, the booking's
  -- further inputs, discount and interest, the journal date
  e.LMSatz AS Leihmiete, e.LMGarantie AS Garantie,
  h.RZ AS RZHaus, h.RZProzent AS RZProzentHaus, h.RZBerechnungArt,
  COALESCE(bu.FFAausNetto, 0) AS FFAausNetto, COALESCE(bu.Freikarten, 0) AS Freikarten,
  COALESCE(be.Skontoprozent, 0)::numeric(18,6) AS Skontoprozent, COALESCE(eb.Skonto, 0)::numeric(18,2) AS Skonto,
  eb.Verzugzins AS Verzugszins,
  (SELECT min(fi.Fibudatum) FROM Fibu fi WHERE fi.EinsatzID = e.EinsatzID AND fi.GruppeID = 1) AS Fibudatum,
  -- the film-board numbers the booking file names: the operator's number, the cinema's, the
  -- screen's two digits and the licence number of the film's distributor
  COALESCE(be.BetreiberNr, 0) AS BetreiberFFANr, t.FFANr AS TheaterFFANr, h.FFANr AS HausFFANr,
  COALESCE(v.FFANr, 0) AS VerleihFFANr,
  -- the six-digit number of cinema and screen that the cinemas' statements name
  (t.FFANr * 100 + h.FFANr) AS TheaterHausFFANr,
  -- 1 while nothing but interest on arrears is open: the remainder is positive and not larger than
  -- the interest items (whatever sign they are booked with); the licence run takes such weeks along
  (CASE WHEN eb.Restbetrag > 0 AND COALESCE(eb.Verzugzins, 0) <> 0 AND eb.Restbetrag <= abs(eb.Verzugzins)
        THEN 1 ELSE 0 END) AS NurVerzugszins,
  -- the order of the engagement's company in licence runs: the active (main) company first, then
  -- the others by short name
  (SELECT (CASE WHEN fi.IsActiveFirma = 1 THEN '0' ELSE '1' END) || fi.VKurzname
   FROM Verleih fi WHERE fi.VerleihID = e.FirmaID)::citext AS FirmaReihenfolge
FROM Einsatz e
JOIN Film f ON f.FilmID = e.FilmID
JOIN Theater t ON t.TheaterID = e.TheaterID
JOIN Haus h ON h.HausID = e.HausID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID
LEFT JOIN Verleihland vl ON vl.VerleihlandID = b.VerleihlandID
LEFT JOIN Betreiber be ON be.BetreiberID = e.BetreiberID
LEFT JOIN Konzern kz ON kz.KonzernID = t.KonzernID
LEFT JOIN Verleih v ON v.VerleihID = f.VerleihID
LEFT JOIN MwSt m ON m.MwStID = e.LMMwStID
LEFT JOIN Foerderkopie fk ON fk.FoerderkopieID = e.FoerderkopieID
LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr
LEFT JOIN Fassung fa ON fa.FassungID = s.FassungID
LEFT JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
LEFT JOIN LATERAL (
  SELECT b2.BuchungID, b2.AbrechnungFehlerID, b2.Schaetzrechnung, b2.Besucher, b2.Kasse, b2.FFA, b2.MwStEnthalten,
         b2.Belegdatum, b2.VgnSt, b2.AKM, b2.Investschilling, b2.Theaterabgaben, b2.Theaterzuschlag, b2.FFAausNetto,
         b2.Freikarten
  FROM Buchung b2 WHERE b2.EinsatzID = e.EinsatzID
  ORDER BY b2.BuchungID DESC LIMIT 1) bu ON true
LEFT JOIN AbrechnungFehler af ON af.AbrechnungFehlerID = bu.AbrechnungFehlerID;
