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

-- The invoice documents of a range are read by the year of their document date, in the form of
-- the two indexes below: whole-year ranges by number, per-distributor ranges by distributor and
-- number. A search through every print job would cost more than all else a number needs. The
-- predicates keep the literal kinds of fnIstRechnungsart, which the planner inlines and matches.
CREATE INDEX IX_TBDruck_Rechnungsjahr
  ON TBDruck ((extract(year FROM Belegdatum)::integer), Rechnungsnummer) WHERE Art IN (8, 9, 11);
CREATE INDEX IX_TBDruck_Rechnungsjahr_Verleih
  ON TBDruck ((extract(year FROM Belegdatum)::integer), VerleihID, Rechnungsnummer) WHERE Art IN (8, 9, 11);

-- True when an invoice document of the range carries the number (cancelled ones included);
-- with aOhneEinsatzID, documents of that engagement do not count.
CREATE FUNCTION fnRechnungsnummerVergeben(aBelegdatum date, aVerleihID integer, aNummer integer,
                                          aOhneEinsatzID integer DEFAULT NULL)
RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (
    SELECT 1 FROM TBDruck t
    WHERE t.Rechnungsnummer = aNummer AND fnIstRechnungsart(t.Art)
      AND extract(year FROM t.Belegdatum)::integer = extract(year FROM aBelegdatum)::integer
      AND (aVerleihID IS NULL OR t.VerleihID = aVerleihID)
      AND (aOhneEinsatzID IS NULL OR t.EinsatzID <> aOhneEinsatzID))
$$;

-- True when a cancellation invoice of the range cancels the document.
CREATE FUNCTION fnRechnungStorniert(aTBDruckID integer, aJahr integer, aVerleihID integer)
RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (
    SELECT 1 FROM TBDruck s
    WHERE s.StornierteTBDruckID = aTBDruckID AND fnIstStornorechnungsart(s.Art)
      AND extract(year FROM s.Belegdatum)::integer = aJahr
      AND (aVerleihID IS NULL OR s.VerleihID = aVerleihID))
$$;

-- The proposed next number of the range: the highest number among the invoice documents that no
-- cancellation invoice of the same range cancels, plus the smallest step that reaches a number no
-- document of the range carries. Locks the range first. The documents are read from the highest
-- number down and the first one not cancelled ends the search.
CREATE FUNCTION fnNextRechnungsnummer(aBelegdatum date, aVerleihID integer)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_jahr integer := extract(year FROM aBelegdatum)::integer;
  v_beleg record;
  v_nummer integer := 0;
BEGIN
  PERFORM fnRechnungsnummerSperren(aBelegdatum, aVerleihID);
  IF aVerleihID IS NULL THEN
    FOR v_beleg IN
      SELECT t.TBDruckID, t.Rechnungsnummer FROM TBDruck t
      WHERE fnIstRechnungsart(t.Art) AND extract(year FROM t.Belegdatum)::integer = v_jahr
        AND t.Rechnungsnummer IS NOT NULL
      ORDER BY t.Rechnungsnummer DESC
    LOOP
      IF NOT fnRechnungStorniert(v_beleg.TBDruckID, v_jahr, NULL) THEN
        v_nummer := v_beleg.Rechnungsnummer;
        EXIT;
      END IF;
    END LOOP;
  ELSE
    FOR v_beleg IN
      SELECT t.TBDruckID, t.Rechnungsnummer FROM TBDruck t
      WHERE fnIstRechnungsart(t.Art) AND extract(year FROM t.Belegdatum)::integer = v_jahr
        AND t.VerleihID = aVerleihID AND t.Rechnungsnummer IS NOT NULL
      ORDER BY t.Rechnungsnummer DESC
    LOOP
      IF NOT fnRechnungStorniert(v_beleg.TBDruckID, v_jahr, aVerleihID) THEN
        v_nummer := v_beleg.Rechnungsnummer;
        EXIT;
      END IF;
    END LOOP;
  END IF;
  LOOP
    v_nummer := v_nummer + 1;
    EXIT WHEN NOT fnRechnungsnummerVergeben(aBelegdatum, aVerleihID, v_nummer);
  END LOOP;
  RETURN v_nummer;
END $$;
