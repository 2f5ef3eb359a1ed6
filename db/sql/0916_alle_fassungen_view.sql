-- Every film version the program offers, with the names of its base and language version, for the
-- list of all versions, where the user switches a version's active flag.
CREATE VIEW qryAlleFassungen AS
SELECT f.FassungID, f.Fassung, f.FassungCode, f.FassungSortierung, f.FassungTypID,
       f.BasisFassungID, bf.BasisFassung, f.SprachFassungID, sf.SprachFassung, f.Dimension, f.Aktiv
FROM Fassung f
LEFT JOIN BasisFassung bf ON bf.BasisFassungID = f.BasisFassungID
LEFT JOIN SprachFassung sf ON sf.SprachFassungID = f.SprachFassungID;
