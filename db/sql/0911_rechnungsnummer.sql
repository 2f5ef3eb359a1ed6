-- Invoice numbers. A numbering range is one calendar year of the document date, or one calendar
-- year per distributor record. Several workstations number invoices at the same time, so the
-- proposal and the storing of a number are serialised per range with a transaction lock: whoever
-- holds it sees every number stored before, and keeps it until its transaction ends.

-- Takes the lock of the range (year, and distributor record unless NULL) for the rest of the
-- transaction. Outside a transaction it only serialises the statement that calls it.
CREATE FUNCTION fnRechnungsnummerSperren(aBelegdatum date, aVerleihID integer)
RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT pg_advisory_xact_lock(2125,
    hashtext(extract(year FROM aBelegdatum)::integer::text || '/' || COALESCE(aVerleihID::text, '*')))
$$;

-- True when an invoice document of the range carries the number (cancelled ones included);
-- with aOhneEinsatzID, documents of that engagement do not count.
CREATE FUNCTION fnRechnungsnummerVergeben(aBelegdatum date, aVerleihID integer, aNummer integer,
                                          aOhneEinsatzID integer DEFAULT NULL)
RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (
    SELECT 1 FROM TBDruck t
    WHERE t.Rechnungsnummer = aNummer AND fnIstRechnungsart(t.Art)
      AND (aOhneEinsatzID IS NULL OR t.EinsatzID <> aOhneEinsatzID)
      AND t.Belegdatum >= date_trunc('year', aBelegdatum)::date
      AND t.Belegdatum < (date_trunc('year', aBelegdatum) + interval '1 year')::date
      AND (aVerleihID IS NULL OR t.VerleihID = aVerleihID))
$$;

-- The proposed next number of the range: the highest number among the invoice documents that no
-- cancellation invoice of the same range cancels, plus the smallest step that reaches a number no
-- document of the range carries. Locks the range first.
CREATE FUNCTION fnNextRechnungsnummer(aBelegdatum date, aVerleihID integer)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_von date := date_trunc('year', aBelegdatum)::date;
  v_bis date := (date_trunc('year', aBelegdatum) + interval '1 year')::date;
  v_nummer integer;
BEGIN
  PERFORM fnRechnungsnummerSperren(aBelegdatum, aVerleihID);
  SELECT COALESCE(max(t.Rechnungsnummer), 0) INTO v_nummer
  FROM TBDruck t
  WHERE fnIstRechnungsart(t.Art) AND t.Belegdatum >= v_von AND t.Belegdatum < v_bis
    AND (aVerleihID IS NULL OR t.VerleihID = aVerleihID)
    AND NOT EXISTS (
      SELECT 1 FROM TBDruck s
      WHERE fnIstStornorechnungsart(s.Art) AND s.StornierteTBDruckID = t.TBDruckID
        AND s.Belegdatum >= v_von AND s.Belegdatum < v_bis
        AND (aVerleihID IS NULL OR s.VerleihID = aVerleihID));
  LOOP
    v_nummer := v_nummer + 1;
    EXIT WHEN NOT fnRechnungsnummerVergeben(aBelegdatum, aVerleihID, v_nummer);
  END LOOP;
  RETURN v_nummer;
END $$;
