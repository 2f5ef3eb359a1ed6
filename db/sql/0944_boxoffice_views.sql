-- What the box-office window reads beside its list: the film store that sends the print of each
-- live engagement in its play week, by the rule of the dispatch list (the version's analogue,
-- digital or disk depot of the film, else the district's). The window's film-store criterion asks
-- it for the engagements of one depot in the chosen play week.
CREATE VIEW qryVersandlisteBasis AS
SELECT v.EinsatzID, v.FilmlagerID, v.Spielwoche
FROM qryVersandliste v;
