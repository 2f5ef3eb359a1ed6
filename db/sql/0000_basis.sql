-- Extensions, collation and schemas every later file relies on.

CREATE EXTENSION IF NOT EXISTS citext;

-- German order without regard to case, for ORDER BY and comparisons that users see.
CREATE COLLATION noxCOLLATION (provider = icu, locale = 'de-DE-u-ks-level2', deterministic = false);

CREATE SCHEMA dbo;
CREATE SCHEMA archiv;
CREATE SCHEMA backup;
