-- Key coverage of the key window.

-- Week boundaries crossed from aVon to aBis, each week beginning on Sunday: the count the key
-- coverage rules were stated in ("keys end more than a week before", "play weeks spanned").
-- Negative when aBis lies before aVon; NULL when either is NULL.
CREATE FUNCTION fnWochenDiff(aVon date, aBis date)
RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT ((aBis - extract(dow FROM aBis)::integer) - (aVon - extract(dow FROM aVon)::integer)) / 7
$$;

-- The keys as the key lists of the key depots read them: one row per key with its booking, film,
-- version, depots, operator, cinema and address. Booking and cinema are those of the engagement
-- row of the key's first play week, else of the booking's first row. Validity: kinds 0 and 3 as
-- qryKDM computes them; kinds 1 and 2 follow the play days of the engagement row of the key's play
-- week, which the export completes: until then they carry 1 January 1900, so a key whose play week
-- has no engagement row any more is left out of the lists.
CREATE VIEW qryKDMListe AS
SELECT q.KDMID, q.Drucken,
       q.TBNr AS booking_no, q.TBJahr AS booking_year,
       e.TerminVon::timestamp(3) AS booking_start_date, e.TerminBis::timestamp(3) AS booking_end_date,
       CASE WHEN q.Art IN (1, 2) THEN TIMESTAMP '1900-01-01' ELSE q.DatumVon END::timestamp(3) AS key_start_date,
       CASE WHEN q.Art IN (1, 2) THEN TIMESTAMP '1900-01-01' ELSE q.DatumBis END::timestamp(3) AS key_end_date,
       q.Spielwoche::timestamp(3) AS play_week,
       fi.VName AS string_distributor_company,
       f.VerleihID AS id_distributor, v.VKurzname AS code_distributor, v.VName AS string_distributor,
       f.FilmID AS id_title, f.FilmNr::text::citext AS code_title, NULL::citext AS code_edi_title,
       f.Titel AS string_title,
       e.BetreiberID AS id_exhibitor, be.BetreiberNr AS code_ffa_exhibitor, be.Betreiber AS string_exhibitor,
       e.TheaterID AS id_cinema, t.EDINr AS code_edi_cinema, t.FFANr AS code_ffa_cinema, t.Theater AS string_cinema,
       a.OrtID AS id_city, o.Ort AS string_city, a.PLZ AS string_postcode, a.Strasse AS string_street,
       q.Art AS art,
       f.KDMLagerID AS id_kdm_host, kl.Filmlager AS string_kdm_host, f.DigitallagerID AS id_dcp_host,
       s.FassungID AS id_version, fa.Fassung AS string_version,
       q.Druckdatum AS druckdatum
FROM qryKDM q
LEFT JOIN LATERAL (
  SELECT x.* FROM Einsatz x
  WHERE x.TBNr = q.TBNr AND x.TBJahr = q.TBJahr
  ORDER BY (x.SW = q.Spielwoche) DESC, x.TBWoche
  LIMIT 1
) e ON true
LEFT JOIN Film f ON f.FilmID = e.FilmID
LEFT JOIN Verleih v ON v.VerleihID = f.VerleihID
LEFT JOIN Verleih fi ON fi.VerleihID = e.FirmaID
LEFT JOIN Betreiber be ON be.BetreiberID = e.BetreiberID
LEFT JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Filmlager kl ON kl.FilmlagerID = f.KDMLagerID
LEFT JOIN EinsatzSerie s ON s.TBNr = q.TBNr AND s.TBJahr = q.TBJahr
LEFT JOIN Fassung fa ON fa.FassungID = s.FassungID;

-- Builds this session's key list export table tmp_kdmexport, the table the key list definitions of
-- folder 800009 read: with aAusKeyFenster the keys to be exported of the bookings in the key
-- window's work table tmp_kdmeinsatz (one row per key), stamped with aZeitpunkt; without it empty,
-- in the same shape (for checking the definitions against the installation).
CREATE FUNCTION fnKDMExportTabelleAnlegen(aZeitpunkt timestamp, aAusKeyFenster boolean)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  DROP TABLE IF EXISTS tmp_kdmexport;
  EXECUTE
    'CREATE TEMP TABLE tmp_kdmexport AS '
    'SELECT $1::timestamp(3) AS timestamp, l.KDMID AS id_kdm, 0 AS booking_id, l.booking_no, l.booking_year, '
    '  l.booking_start_date, l.booking_end_date, l.key_start_date, l.key_end_date, l.play_week, '
    '  l.string_distributor_company, l.id_distributor, l.code_distributor, l.string_distributor, '
    '  l.id_title, l.code_title, l.code_edi_title, l.string_title, '
    '  l.id_exhibitor, l.code_ffa_exhibitor, l.string_exhibitor, 0 AS id_cinema, '
    '  l.code_edi_cinema, l.code_ffa_cinema, l.string_cinema, '
    '  l.id_city, l.string_city, l.string_postcode, l.string_street, l.art, '
    '  CAST('''' AS varchar(255)) AS CPL_UUID, l.id_kdm_host, l.string_kdm_host, l.id_dcp_host, '
    '  l.id_version, l.string_version, l.druckdatum AS print_datetime, 0 AS update_timestamp '
    'FROM qryKDMListe l WHERE '
    || CASE WHEN aAusKeyFenster
            THEN 'l.Drucken = 1 AND EXISTS (SELECT 1 FROM tmp_kdmeinsatz k '
                 'WHERE k.TBNr = l.booking_no AND k.TBJahr = l.booking_year)'
            ELSE 'false' END
  USING aZeitpunkt;
END $$;
