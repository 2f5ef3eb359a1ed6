-- The cinemas' imported settlement statements as the windows read them: one row per statement
-- (table Abrechnung) with every stored column, the file it came from, the film and the screen it
-- names and the texts the windows show. Its days are read from Tagesinformation by AbrechnungID.
-- Rates are fractions as stored (0.19 is 19 %). The side costs NK are SPIO, advertising and
-- freight, as on the distributor's own settlement, so that the two can be compared side by side;
-- the trailer charge is shown only. Zw.Smme (Netto) is film rent + NK, Brutto is Netto + the
-- statement's VAT amount.

-- The play week of a statement's first day in its cinema's country. The view reads it through
-- this function, so that the play-week routines can be replaced without dropping the view.
CREATE FUNCTION fnAbrechnungSpielwoche(aTerminVon date, aVerleihlandID integer) RETURNS date
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN dbo.fnSpielwoche(aTerminVon::timestamp, aVerleihlandID)::date;
END
$$;

CREATE VIEW qryTheaterAbrechnung AS
SELECT
  a.*,
  f.Titel,
  (COALESCE(f.Titel, 'Film-Nr. ' || COALESCE(a.FilmNr::text, '')))::citext AS TitelAnzeige,
  (CASE WHEN t.TheaterID IS NULL THEN 'FFA-Nr. ' || COALESCE(a.FNO, '')
        ELSE COALESCE(o.Ort || ' - ', '') || t.Theater || COALESCE(' / ' || h.Haus, '') END)::citext AS TheaterAnzeige,
  (to_char(a.TerminVon, 'DD.MM.YYYY') || ' - ' || to_char(a.TerminBis, 'DD.MM.YYYY'))::citext AS TerminAnzeige,
  (to_char(a.TerminVon, 'DD.MM.') || ' - ' || to_char(a.TerminBis, 'DD.MM.YY'))::citext AS TerminAnzeigeKurz,
  -- the engagement's play week once it is assigned, else the week of the first day in the
  -- cinema's country
  COALESCE(e.SW, fnAbrechnungSpielwoche(a.TerminVon, COALESCE(b.VerleihlandID, 0))) AS Spielwoche,
  ad.OrtID,
  (COALESCE(a.SPIO, 0) + COALESCE(a.Reklame, 0) + COALESCE(a.Fracht, 0))::numeric(18,2) AS Nebenkosten,
  (COALESCE(a.Filmmiete, 0) + COALESCE(a.SPIO, 0) + COALESCE(a.Reklame, 0) + COALESCE(a.Fracht, 0))::numeric(18,2)
    AS Netto,
  (COALESCE(a.Filmmiete, 0) + COALESCE(a.SPIO, 0) + COALESCE(a.Reklame, 0) + COALESCE(a.Fracht, 0)
   + COALESCE(a.MwSt, 0))::numeric(18,2) AS Brutto,
  -- another statement already carries the engagement this one is assigned or proposed to; a
  -- batch member's own master is no other statement
  (EXISTS (SELECT 1 FROM Abrechnung x
           WHERE x.AbrechnungID <> a.AbrechnungID AND x.AbrechnungID <> a.StapelmasterID AND x.EinsatzID > 0
             AND x.EinsatzID = CASE WHEN a.EinsatzID > 0 THEN a.EinsatzID ELSE a.PotentielleEinsatzID END))::integer
    AS BereitsZugewiesen,
  d.Sender, d.ImportZeitstempel, d.DateiZeitstempel, d.Importquelle
FROM Abrechnung a
LEFT JOIN eTransferDatei d ON d.eTransferDateiID = a.eTransferDateiID
LEFT JOIN Film f ON f.FilmID = a.FilmID AND a.FilmID > 0
LEFT JOIN Theater t ON t.TheaterID = a.TheaterID AND a.TheaterID > 0
LEFT JOIN Haus h ON h.HausID = a.HausID AND a.HausID > 0
LEFT JOIN Adresse ad ON ad.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = ad.OrtID
LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID
LEFT JOIN Einsatz e ON e.EinsatzID = a.EinsatzID AND a.EinsatzID > 0;
