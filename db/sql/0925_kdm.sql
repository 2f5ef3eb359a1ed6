-- Key coverage of the key window.

-- Week boundaries crossed from aVon to aBis, each week beginning on Sunday: the count the key
-- coverage rules were stated in ("keys end more than a week before", "play weeks spanned").
-- Negative when aBis lies before aVon; NULL when either is NULL.
CREATE FUNCTION fnWochenDiff(aVon date, aBis date)
RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT ((aBis - extract(dow FROM aBis)::integer) - (aVon - extract(dow FROM aVon)::integer)) / 7
$$;
