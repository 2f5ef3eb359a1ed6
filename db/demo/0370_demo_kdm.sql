-- Demo keys (KDM) on the dispo book's film "Lichter über der Elbe" (film 360, bookings 3601-3606,
-- this play week is week 3 of the six), as the key window shows them in this play week:
--   3601  one key over the whole run, exported for its cinema          -> green
--   3604  one key for this play week only, still to be exported        -> yellow
--   3602  no key                                                        -> red
--   3606  a key for weeks 1-4 exported for the Hansa Lichtspiele; from week 3 the booking plays in
--         the Kinoleipzig Passage, so this week's key went to another cinema -> red
--   3605  a key for week 1 only: the key for the week before is missing
-- The film's key depot "Digitallager Wien" receives its lists by e-mail; "Kopierwerk West" (no
-- e-mail) is the depot whose lists are printed as PDF. The 2D version carries its own CPL id, the
-- 3D version takes the film's default one.

UPDATE Film SET Default_CPL_UUID = 'urn:uuid:5f1c2a3e-8d4b-4c6a-9e21-3600d3d00000' WHERE FilmID = 360;
UPDATE FilmFassung SET CPL_UUID = 'urn:uuid:5f1c2a3e-8d4b-4c6a-9e21-3600d2d00001' WHERE FilmID = 360 AND FassungID = 1;

WITH erste AS (
  SELECT e.TBNr, e.TBJahr, e.SW AS Woche1, e.TheaterID, e.EinsatzID
  FROM Einsatz e WHERE e.FilmID = 360 AND e.TBWoche = 1
),
schluessel (TBNr, AbWoche, Wochen, Drucken, Exportiert) AS (
  VALUES (3601, 1, 6, 1, 1), (3604, 3, 1, 1, 0), (3606, 1, 4, 1, 1), (3605, 1, 1, 0, 0)
)
INSERT INTO KDM (TBNr, TBJahr, Spielwoche, Wochen, Art, Drucken, Druckdatum, ExportDatum, ExportEinsatzID,
                 ExportTheaterID)
SELECT s.TBNr, e.TBJahr, e.Woche1 + 7 * (s.AbWoche - 1), s.Wochen, 0, s.Drucken,
       CASE WHEN s.Exportiert = 1 THEN localtimestamp(0) - interval '16 days' END,
       CASE WHEN s.Exportiert = 1 THEN localtimestamp(0) - interval '16 days' END,
       CASE WHEN s.Exportiert = 1 THEN e.EinsatzID ELSE 0 END,
       CASE WHEN s.Exportiert = 1 THEN e.TheaterID ELSE 0 END
FROM schluessel s JOIN erste e ON e.TBNr = s.TBNr
ORDER BY s.TBNr;
