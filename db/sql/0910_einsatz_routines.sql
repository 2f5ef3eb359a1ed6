-- What the shared engagement routines read and write beyond the tables: the key or print order at
-- a film depot, the prolongation flag and the engagement view with the columns the print jobs,
-- bookings, prolongation, cancellation, booking-number search and info panels read.

-- Order number of the digital copy at the film depot; empty when the engagement has none. A
-- cancellation of such an engagement sends the depot its cancellation dispatch list.
ALTER TABLE Einsatz ADD COLUMN DCPOrderID citext NOT NULL DEFAULT '' CHECK (length(DCPOrderID) <= 255);
DO $$
BEGIN
  IF to_regclass('backup.einsatz') IS NOT NULL THEN
    ALTER TABLE backup.Einsatz ADD COLUMN DCPOrderID citext;
    CALL procHistoryTrigger('Einsatz');
  END IF;
END $$;

-- Non-zero when a later, not cancelled week of the same booking exists.
CREATE FUNCTION dbo.fnProlongiert(aTBNr integer, aTBWoche integer, aTBJahr integer)
RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT count(*)::integer
  FROM Einsatz
  WHERE TBNr = aTBNr AND TBJahr = aTBJahr AND TBWoche > aTBWoche AND Stornodatum IS NULL
$$;

-- The engagement view. The display texts follow the program's booking-number form (number, week,
-- two-digit year) and German dates.
-- TODO(settlement): TBStatusNeu distinguishes here cancelled (0), licence-settled (8), fixed price
-- (2), booked without settlement (1) and settled (4). The states 3 (settlement missing), 5, 6 and 7
-- (open, paid, overpaid) follow the film-rent computation and are added by the settlement work
-- together with the amounts of EinsatzBerechnet, which stay NULL until then.
CREATE VIEW qryEinsatz AS
SELECT
  e.EinsatzID, e.TBNr, e.TBWoche, e.TBJahr, e.TBStatus,
  (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
  (COALESCE(o.Ort, '') || ' - ' || t.Theater || ' - ' || h.Haus)::citext AS OrtAnzeige,
  (to_char(e.TerminVon, 'DD.MM.YYYY') || ' - ' || to_char(e.TerminBis, 'DD.MM.YYYY'))::citext AS TerminAnzeige,
  e.FilmID, f.Titel, f.Kurztitel, f.FilmNr, f.VerleihID, e.FirmaID,
  e.TheaterID, t.Theater, e.HausID, h.Haus, a.OrtID, o.Ort, b.BezirkID, b.VerleihlandID,
  t.KonzernID, e.BetreiberID, be.Betreiber, e.VorstellungsartID,
  e.TerminVon, e.TerminBis, e.Erstellung, e.Abrechnungstermin, e.Zahlungstermin, e.Belegdatum,
  e.LMSatz, e.LMGarantie, e.LMMwStID, e.Spio, e.Reklame, e.Fracht,
  e.Notiz, e.Versandnotiz, e.Ruecknotiz, e.TBEmpfaenger, e.VorstellungenTag, e.Mindestspielzeit,
  e.FoerderkopieID, fk.Foerderkopie, s.EinsatzSerieID, s.FassungID,
  e.Abgeschlossen, e.Stornodatum, e.Lizenzdatum, e.Rechnungsnummer, e.ReStatus, e.DCPOrderID,
  (e.LMSatz = 0)::integer AS Festpreis,
  (e.Stornodatum IS NOT NULL)::integer AS Storniert,
  (bu.BuchungID IS NOT NULL)::integer AS Abgerechnet,
  CASE
    WHEN e.Stornodatum IS NOT NULL THEN 0
    WHEN e.Lizenzdatum IS NOT NULL THEN 8
    WHEN e.LMSatz = 0 THEN 2
    WHEN bu.BuchungID IS NULL THEN 1
    ELSE 4
  END AS TBStatusNeu,
  COALESCE(bu.AbrechnungFehlerID, 0) AS AbrechnungFehlerID,
  COALESCE(bu.Schaetzrechnung, 0) AS Schaetzrechnung,
  COALESCE((SELECT sum(z.BruttoBetrag) FROM Zahlung z WHERE z.EinsatzID = e.EinsatzID), 0)::numeric(18,2) AS Zahlung,
  eb.Rechnungsbetrag AS FilmmieteRechnungsbetrag, eb.Verzugzins, eb.Restbetrag, eb.Bezahltdatum,
  -- the contacts of the engagement's chain, cinema and operator and its play week, which the info
  -- panels follow
  COALESCE(kz.KontaktID, 0) AS KonzernKontaktID, t.KontaktID AS TheaterKontaktID, t.DispoKontaktID,
  COALESCE(be.KontaktID, 0) AS BetreiberKontaktID, COALESCE(be.BuHKontaktID, 0) AS BuHKontaktID,
  COALESCE(be.MarketingKontaktID, 0) AS MarketingKontaktID, e.SW AS Spielwoche,
  -- the figures of the settlement booking and the derived amounts, 0 until there are any, so that
  -- lists ordered by them keep unsettled engagements at the end
  COALESCE(bu.Besucher, 0) AS Besucher, COALESCE(bu.Kasse, 0)::numeric(18,2) AS Kasse,
  COALESCE(eb.Filmmiete, 0)::numeric(18,2) AS Filmmiete,
  COALESCE(eb.Rechnungsbetrag, 0)::numeric(18,2) AS Rechnungsbetrag,
  -- the series insists on a hard disk: its e-delivery depots do not apply
  COALESCE(s.EDeliveryOverride, 0) AS eDeliveryOverride
FROM Einsatz e
JOIN Film f ON f.FilmID = e.FilmID
JOIN Theater t ON t.TheaterID = e.TheaterID
JOIN Haus h ON h.HausID = e.HausID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID
LEFT JOIN Betreiber be ON be.BetreiberID = e.BetreiberID
LEFT JOIN Konzern kz ON kz.KonzernID = t.KonzernID
LEFT JOIN Foerderkopie fk ON fk.FoerderkopieID = e.FoerderkopieID
LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr
LEFT JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
LEFT JOIN LATERAL (
  SELECT b2.BuchungID, b2.AbrechnungFehlerID, b2.Schaetzrechnung, b2.Besucher, b2.Kasse
  FROM Buchung b2 WHERE b2.EinsatzID = e.EinsatzID
  ORDER BY b2.BuchungID DESC LIMIT 1) bu ON true;
