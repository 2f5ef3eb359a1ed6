-- The return lists per film depot and the VPF booking export.

-- The dispatch lists and the VPF export read a cinema's name, numbers and address key for every row
-- of a play week. The cinema rows are wide (a page holds a handful), so a scan of them costs more
-- than the whole week's engagements; this index answers those columns by itself.
CREATE INDEX IX_Theater_Versandliste ON Theater (TheaterID) INCLUDE (AdresseID, Theater, EDINr, FFANr);

-- The return list: the rows of the dispatch list (the same depot takes the print back) and whether
-- the booking goes on in a later, not cancelled week. The list step drops those rows, because the
-- print stays at the cinema. Spielwoche is the stored play-week key, so a condition on it uses the
-- key's index.
CREATE VIEW qryRuecklaufliste AS
SELECT v.*, fnProlongiert(v.TBNr, v.TBWoche, v.TBJahr) AS Prolongiert
FROM qryVersandliste v;

-- The VPF bookings: one row per engagement (cancelled ones included, so that a cancellation is
-- reported) and VPF company of its film. The engagement's own booking scheme wins over the film's
-- (-1 = none). vpf_timestamp is the engagement's last report; play_week the stored play-week key.
CREATE VIEW qryVPFListe AS
SELECT e.TerminVon AS start_play_date, e.TerminBis AS end_play_date, e.SW AS play_week,
       CASE WHEN e.VPFBookingSchemeID >= 0 THEN e.VPFBookingSchemeID ELSE fv.VPFBookingSchemeID END
         AS vpf_booking_scheme,
       bs.VPFBookingScheme AS string_booking_scheme,
       f.VerleihID, e.FilmID AS id_title, fv.VPFFirmaID, vf.VPFFirma AS string_vpf_company,
       e.VPFDatum AS vpf_timestamp,
       (e.Stornodatum IS NOT NULL)::integer AS booking_cancelled,
       e.EinsatzID AS booking_id,
       COALESCE(va.showcode, 0) AS showcode,
       v.VKurzname AS code_external_distributor, v.VName AS string_distributor,
       f.Titel AS string_title, f.FilmNr AS code_title,
       e.TBJahr AS booking_year, e.TBNr AS booking_no, e.TBWoche AS booking_week,
       t.Theater AS string_cinema, t.FFANr AS code_ffa_cinema,
       h.FFANr AS code_ffa_screen, h.Haus AS string_screen,
       o.Ort AS string_city, e.LMSatz AS rental_rate
FROM Einsatz e
JOIN Film f ON f.FilmID = e.FilmID
JOIN FilmVPF fv ON fv.FilmID = e.FilmID AND fv.VPFFirmaID > 0
JOIN VPFFirma vf ON vf.VPFFirmaID = fv.VPFFirmaID
JOIN Theater t ON t.TheaterID = e.TheaterID
JOIN Haus h ON h.HausID = e.HausID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Verleih v ON v.VerleihID = f.VerleihID
LEFT JOIN Vorstellungsart va ON va.VorstellungsartID = e.VorstellungsartID
LEFT JOIN VPFBookingScheme bs
       ON bs.VPFBookingSchemeID = CASE WHEN e.VPFBookingSchemeID >= 0 THEN e.VPFBookingSchemeID
                                       ELSE fv.VPFBookingSchemeID END;

