-- What the network filter tests on operators and cinemas when it restricts another level's list:
-- the record's own columns and those of its town (OrtID, district, federal state, town size and the
-- district's distribution country as LandID). The lists themselves read qryBetreiber and qryTheater,
-- which join far more tables than the server's planner reorders; keys taken from these slim views
-- are found through the indexes and cost little planning.

CREATE VIEW qryBetreiberFilter AS
SELECT be.*, a.OrtID, o.BezirkID, o.BundeslandID, o.OrtartID, bz.VerleihlandID AS LandID
FROM Betreiber be
LEFT JOIN Adresse a ON a.AdresseID = be.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk bz ON bz.BezirkID = o.BezirkID;

CREATE VIEW qryTheaterFilter AS
SELECT t.*, a.OrtID, o.BezirkID, o.BundeslandID, o.OrtartID, bz.VerleihlandID AS LandID
FROM Theater t
LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = a.OrtID
LEFT JOIN Bezirk bz ON bz.BezirkID = o.BezirkID;
