-- Play weeks. A play week starts on Thursday; a distribution country may shift its start by a
-- whole number of days, per year (table SpielwochenOffset) or by default (Verleihland).
-- Countries 0 (none) and 1 (home country) always start on Thursday, as the program computes them.

-- Offset in days from Thursday of the play-week start of a country in a year.
CREATE OR REPLACE FUNCTION dbo.fnSpielwocheOffset(aJahr integer, aVerleihlandID integer)
RETURNS integer
LANGUAGE plpgsql STABLE
AS $$
DECLARE
  versatz integer;
BEGIN
  IF aJahr IS NULL OR aVerleihlandID IS NULL OR aVerleihlandID IN (0, 1) THEN
    RETURN 0;
  END IF;
  SELECT s.OffsetTage INTO versatz
    FROM SpielwochenOffset s
   WHERE s.VerleihlandID = aVerleihlandID AND s.Jahr = aJahr;
  IF versatz IS NULL THEN
    SELECT v.SpielwochenOffsetDefault INTO versatz
      FROM Verleihland v
     WHERE v.VerleihlandID = aVerleihlandID;
  END IF;
  RETURN COALESCE(versatz, 0);
END
$$;

-- The play-week key of a date: the Thursday of the Monday-to-Sunday week that holds the country's
-- play-week start of that date. The real start is the key plus the offset of the country. Keys of
-- the same play week are equal whatever the offset, so they can be compared and grouped.
CREATE OR REPLACE FUNCTION dbo.fnSpielwoche(aDatum timestamp, aVerleihlandID integer)
RETURNS timestamp(3)
LANGUAGE plpgsql STABLE
AS $$
DECLARE
  tag    date;
  beginn date;
BEGIN
  IF aDatum IS NULL THEN
    RETURN NULL;
  END IF;
  tag := aDatum::date;
  -- Start of the play week holding the date: n = ISO weekday + 3 - offset, back by n mod 7 days.
  beginn := tag - ((extract(isodow FROM tag)::integer + 3
                    - dbo.fnSpielwocheOffset(extract(year FROM tag)::integer, aVerleihlandID)) % 7);
  -- Thursday of the Monday-to-Sunday week holding that start.
  RETURN (beginn - (extract(isodow FROM beginn)::integer - 1) + 3)::timestamp(3);
END
$$;
