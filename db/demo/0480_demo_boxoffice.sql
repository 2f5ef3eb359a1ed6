-- Box-office figures of the last play week, so that the box-office window shows a week as the
-- data service reports it: "Sommer am Fluss" (booking 6201, third week) in Hamburg with every day,
-- a day without admissions confirmed ("Y"); "Acht Tage Regen" in München (8101, second week) with
-- the weekend only; "Acht Tage Regen" in Leipzig (8102), whose series was closed against
-- prolongation, complete; "Die Brücke am Inn" in Berlin (8103, second week) with two days and a
-- day the data service could not report ("E"). The first week of 8101 is prolonged by its second.
-- Earlier files already gave figures to this play week (6101, 6102 in Leipzig).

UPDATE Film SET Boxoffice = 1
WHERE FilmID = 2 OR (VerleihID = 8 AND FilmNr IN (1801, 1802));

WITH letzte AS (
  SELECT e.EinsatzID, e.TBNr, e.TBWoche
  FROM Einsatz e
  WHERE e.SW = fnDemoSpielwoche() - 7
    AND e.TBNr IN (6201, 8101, 8102, 8103)
)
INSERT INTO Boxoffice (EinsatzID, BesDo, BesFr, BesSa, BesSo, BesMo, BesDi, BesMi,
                       KasseDo, KasseFr, KasseSa, KasseSo, KasseMo, KasseDi, KasseMi, FehlerMo, FehlerSa)
SELECT l.EinsatzID, v.BesDo, v.BesFr, v.BesSa, v.BesSo, v.BesMo, v.BesDi, v.BesMi,
       v.KasseDo, v.KasseFr, v.KasseSa, v.KasseSo, v.KasseMo, v.KasseDi, v.KasseMi, v.FehlerMo, v.FehlerSa
FROM letzte l
JOIN (VALUES
  (6201, 64, 118, 201, 187, 0, 41, 52, 576.00, 1121.00, 1909.50, 1776.50, 0.00, 369.00, 468.00, 'Y', ''),
  (8101, 38, 72, 96, 81, NULL, NULL, NULL, 342.00, 684.00, 912.00, 769.50, NULL, NULL, NULL, '', ''),
  (8102, 22, 35, 61, 48, 12, 15, 19, 198.00, 332.50, 579.50, 456.00, 108.00, 135.00, 171.00, '', ''),
  (8103, 17, 29, NULL, NULL, NULL, NULL, NULL, 161.50, 275.50, NULL, NULL, NULL, NULL, NULL, '', 'E')
) AS v (TBNr, BesDo, BesFr, BesSa, BesSo, BesMo, BesDi, BesMi, KasseDo, KasseFr, KasseSa, KasseSo, KasseMo,
        KasseDi, KasseMi, FehlerMo, FehlerSa)
  ON v.TBNr = l.TBNr;

UPDATE Einsatz SET Abgeschlossen = 1
WHERE TBNr = 8102 AND SW = fnDemoSpielwoche() - 7;
