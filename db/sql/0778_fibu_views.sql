-- The accounting journal as its window, its criteria filter and its print templates read it.
--
-- qryFibu is every journal line with what it shows and filters by of its engagement: booking
-- number, film, operator, place and dates, the company with its bookkeeping numbers, the version,
-- the chain and the country. Its first columns stay those the film-board report reads (the line,
-- FilmID, VerleihlandID); the rest follow.
--
-- BelegartNr is the document type the filter chooses: the group times 100, plus the surcharge kind
-- for group 3 and the own bank account for group 4. Belegart is its name: the kind of surcharge,
-- the bank account of the payment, or the group's name.
--
-- Lizenzdatum is the licence settlement the line belongs to: the stamp of the licence run on the
-- line where it has one, else the engagement's licence date; EinsatzLizenzdatum and FibuLizenzdatum
-- are the two on their own.
--
-- The six views are the journal groups, one per tab of the journal window.
CREATE OR REPLACE VIEW qryFibu AS
SELECT fi.*, e.FilmID, bz.VerleihlandID,
       m.MwStSatz, m.MwStSatzAnzeige,
       e.TBJahr, e.TBNr, e.TBWoche,
       f.Titel, f.Kurztitel,
       (e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2))::citext AS TBAnzeige,
       be.Betreiber,
       (COALESCE(o.Ort, '') || ' - ' || t.Theater)::citext AS OrtAnzeige,
       (to_char(e.TerminVon, 'DD.MM.') || ' - ' || to_char(e.TerminBis, 'DD.MM.YY'))::citext AS TerminanzeigeKurz,
       fa.Mandantennummer, fa.Beraternummer, fa.Berater,
       (CASE fi.GruppeID
          WHEN 1 THEN 'Filmmiete'
          WHEN 2 THEN 'Nebenerlöse'
          WHEN 3 THEN va.Verrechnungart
          WHEN 4 THEN vb.Verleihbank
          WHEN 5 THEN 'Besucher'
          ELSE 'Kasse' END)::citext AS Belegart,
       fi.GruppeID * 100 + CASE WHEN fi.GruppeID IN (3, 4) THEN COALESCE(fi.BelegartID, 0) ELSE 0 END AS BelegartNr,
       e.FirmaID, f.VerleihID,
       COALESCE(fi.Lizenzstempel, e.Lizenzdatum) AS Lizenzdatum,
       e.Lizenzdatum AS EinsatzLizenzdatum,
       fi.Lizenzstempel AS FibuLizenzdatum,
       e.SW AS Spielwoche, e.TerminVon,
       fs.BasisFassungID, fs.Dimension, fs.SprachFassungID,
       e.VorstellungsartID, t.KonzernID
FROM Fibu fi
JOIN Einsatz e ON e.EinsatzID = fi.EinsatzID
JOIN Film f ON f.FilmID = e.FilmID
JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk bz ON bz.BezirkID = o.BezirkID
LEFT JOIN Betreiber be ON be.BetreiberID = fi.BetreiberID
LEFT JOIN MwSt m ON m.MwStID = fi.MwStID
LEFT JOIN Verleih fa ON fa.VerleihID = e.FirmaID
LEFT JOIN Verrechnungart va ON fi.GruppeID = 3 AND va.VerrechnungartID = fi.BelegartID
LEFT JOIN Verleihbank vb ON fi.GruppeID = 4 AND vb.VerleihbankID = fi.BelegartID
LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr
LEFT JOIN Fassung fs ON fs.FassungID = s.FassungID;

CREATE VIEW qryFibuFilmmieten AS SELECT * FROM qryFibu WHERE GruppeID = 1;
CREATE VIEW qryFibuNebenerloese AS SELECT * FROM qryFibu WHERE GruppeID = 2;
CREATE VIEW qryFibuVerrechnungen AS SELECT * FROM qryFibu WHERE GruppeID = 3;
CREATE VIEW qryFibuZahlungen AS SELECT * FROM qryFibu WHERE GruppeID = 4;
CREATE VIEW qryFibuBesucher AS SELECT * FROM qryFibu WHERE GruppeID = 5;
CREATE VIEW qryFibuKasse AS SELECT * FROM qryFibu WHERE GruppeID = 6;
