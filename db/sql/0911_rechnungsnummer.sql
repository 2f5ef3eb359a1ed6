-- Invoice numbers. A numbering range is one calendar year of the document date, or one calendar
-- year per distributor record. Several workstations number invoices at the same time, so the
-- proposal and the storing of a number are serialised per range with a transaction lock: whoever
-- holds it sees every number stored before, and keeps it until its transaction ends.

-- The key of the range's lock: year, and distributor record unless NULL. A SQL function, so that
-- it is inlined where the routines below take the lock themselves: a call of the locking function
-- from them would cost a nested function call and statement for every number.
CREATE FUNCTION fnRechnungsnummerSchluessel(aBelegdatum date, aVerleihID integer)
RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT hashtext(extract(year FROM aBelegdatum)::integer::text || '/' || COALESCE(aVerleihID::text, '*'))
$$;

-- Whether the installation numbers per distributor record and year rather than per year: the
-- customer whose invoices are numbered per distributor (TnoxGlobals::RechnungsnummerModus reads the
-- same customer number from the installation's row when the program logs in).
CREATE FUNCTION fnRechnungsnummerProVerleih()
RETURNS boolean
LANGUAGE sql STABLE SET search_path = public, dbo, pg_temp AS $$
  SELECT COALESCE((SELECT d.Kundennummer = 15 FROM DB d), false)
$$;

-- Takes the lock of the range for the rest of the transaction. Outside a transaction it only
-- serialises the statement that calls it.
CREATE FUNCTION fnRechnungsnummerSperren(aBelegdatum date, aVerleihID integer)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  PERFORM pg_advisory_xact_lock(2125, fnRechnungsnummerSchluessel(aBelegdatum, aVerleihID));
END $$;

-- Takes the locks of several ranges of one document date for the rest of the transaction, in
-- ascending order of their keys: a run that numbers invoices of several distributor records takes
-- them all before its first number, so two runs never hold one range each while waiting for the
-- other's. aVerleihIDs are the distributor records of the run (repeats do not matter); without
-- aProVerleih the whole year is the one range.
CREATE FUNCTION fnRechnungsnummernSperren(aBelegdatum date, aVerleihIDs integer[], aProVerleih boolean)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_schluessel integer;
BEGIN
  FOR v_schluessel IN
    SELECT DISTINCT fnRechnungsnummerSchluessel(aBelegdatum, CASE WHEN aProVerleih THEN COALESCE(v, 0) END)
    FROM unnest(aVerleihIDs) v
    ORDER BY 1
  LOOP
    PERFORM pg_advisory_xact_lock(2125, v_schluessel);
  END LOOP;
END $$;

-- The invoice documents of a range are read by the year of their document date, in the form of
-- the two indexes below: whole-year ranges by number, per-distributor ranges by distributor and
-- number. A search through every print job would cost more than all else a number needs. The
-- predicates keep the literal kinds of fnIstRechnungsart, which the planner inlines and matches.
CREATE INDEX IX_TBDruck_Rechnungsjahr
  ON TBDruck ((extract(year FROM Belegdatum)::integer), Rechnungsnummer) WHERE Art IN (8, 9, 11);
CREATE INDEX IX_TBDruck_Rechnungsjahr_Verleih
  ON TBDruck ((extract(year FROM Belegdatum)::integer), VerleihID, Rechnungsnummer) WHERE Art IN (8, 9, 11);

-- True when an invoice document of the range carries the number (cancelled ones included);
-- with aOhneEinsatzID, documents of that engagement do not count. Number 0 is no number of its own
-- (the document shows the booking number instead), so any number of documents may carry it. The
-- checks below are written in PL/pgSQL, which keeps their plans for the session: a number calls
-- them once or more each.
CREATE FUNCTION fnRechnungsnummerVergeben(aBelegdatum date, aVerleihID integer, aNummer integer,
                                          aOhneEinsatzID integer DEFAULT NULL)
RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN aNummer <> 0 AND EXISTS (
    SELECT 1 FROM TBDruck t
    WHERE t.Rechnungsnummer = aNummer AND fnIstRechnungsart(t.Art)
      AND extract(year FROM t.Belegdatum)::integer = extract(year FROM aBelegdatum)::integer
      AND (aVerleihID IS NULL OR t.VerleihID = aVerleihID)
      AND (aOhneEinsatzID IS NULL OR t.EinsatzID <> aOhneEinsatzID));
END $$;

-- The proposed next number of the range: the highest number among the invoice documents that no
-- cancellation invoice of the same range cancels, plus the smallest step that reaches a number no
-- document of the range carries. Locks the range first. One statement reads the documents from the
-- highest number down and stops at the first one not cancelled: a number is asked for once per
-- invoice, under the range lock, and a cursor with a check per document cost twice as much.
CREATE FUNCTION fnNextRechnungsnummer(aBelegdatum date, aVerleihID integer)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_jahr integer := extract(year FROM aBelegdatum)::integer;
  v_nummer integer;
BEGIN
  PERFORM pg_advisory_xact_lock(2125, fnRechnungsnummerSchluessel(aBelegdatum, aVerleihID));
  -- one statement per kind of range, so that each keeps the plan on its own index
  IF aVerleihID IS NULL THEN
    SELECT t.Rechnungsnummer INTO v_nummer FROM TBDruck t
    WHERE fnIstRechnungsart(t.Art) AND extract(year FROM t.Belegdatum)::integer = v_jahr
      AND t.Rechnungsnummer IS NOT NULL
      AND NOT EXISTS (SELECT 1 FROM TBDruck s
                      WHERE s.StornierteTBDruckID = t.TBDruckID AND fnIstStornorechnungsart(s.Art)
                        AND extract(year FROM s.Belegdatum)::integer = v_jahr)
    ORDER BY t.Rechnungsnummer DESC
    LIMIT 1;
  ELSE
    SELECT t.Rechnungsnummer INTO v_nummer FROM TBDruck t
    WHERE fnIstRechnungsart(t.Art) AND extract(year FROM t.Belegdatum)::integer = v_jahr
      AND t.VerleihID = aVerleihID AND t.Rechnungsnummer IS NOT NULL
      AND NOT EXISTS (SELECT 1 FROM TBDruck s
                      WHERE s.StornierteTBDruckID = t.TBDruckID AND fnIstStornorechnungsart(s.Art)
                        AND extract(year FROM s.Belegdatum)::integer = v_jahr AND s.VerleihID = aVerleihID)
    ORDER BY t.Rechnungsnummer DESC
    LIMIT 1;
  END IF;
  v_nummer := COALESCE(v_nummer, 0);
  LOOP
    v_nummer := v_nummer + 1;
    EXIT WHEN NOT fnRechnungsnummerVergeben(aBelegdatum, aVerleihID, v_nummer);
  END LOOP;
  RETURN v_nummer;
END $$;

-- A number given anew runs the range on: it may close a gap, or be the next free number, but a
-- number beyond that would leave the numbers between without a document, and the books would
-- show invoices missing that never existed. Number 0 (the booking number serves) is always free.
-- Administrators, who own the engagement's number column and write it by hand anyway, may set a
-- range's start (an installation that carries on the numbers of an earlier system does).
-- Under the lock of the range, which fnNextRechnungsnummer takes (again). Who administers is asked
-- only of a number that would leave a gap: nearly every number is the next one.
CREATE FUNCTION fnRechnungsnummerOhneLuecke(aNummer integer, aBelegdatum date, aVerleihID integer)
RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = public, dbo, pg_temp AS $$
DECLARE
  v_naechste integer;
BEGIN
  IF aNummer = 0 THEN
    RETURN;
  END IF;
  v_naechste := fnNextRechnungsnummer(aBelegdatum, aVerleihID);
  IF aNummer > v_naechste AND NOT fnIstAdministrator() THEN
    RAISE EXCEPTION 'Die Rechnungsnummer % ließe eine Lücke in den Rechnungsnummern des Jahres %: die nächste freie Nummer ist %.',
      aNummer, extract(year FROM aBelegdatum)::integer, v_naechste USING ERRCODE = 'check_violation';
  END IF;
END $$;

-- Before a number is stored on an engagement, in the transaction that stores it: takes the lock of
-- the range, then gives 2 when the engagement has an invoice job not yet printed, 1 when a document
-- of another engagement in the range carries the number, 0 when it is free; a number new to the
-- engagement that would leave a gap is refused with an error. The job is looked for
-- under the lock, so that a workstation that numbered the same engagement meanwhile is seen with
-- its committed job. With aProVerleih the range is that of the distributor of the engagement's
-- film. With aSetzen a free number is stored on the engagement with its document date right away.
CREATE FUNCTION fnRechnungsnummerPruefen(aEinsatzID integer, aNummer integer, aBelegdatum date,
                                        aProVerleih boolean, aSetzen boolean)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_verleih integer;
  v_nummer integer;
  v_datum date;
BEGIN
  PERFORM fnEinsatzFreigabePruefen(aEinsatzID);
  IF aProVerleih THEN
    v_verleih := COALESCE((SELECT f.VerleihID FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID
                           WHERE e.EinsatzID = aEinsatzID), 0);
  END IF;
  PERFORM pg_advisory_xact_lock(2125, fnRechnungsnummerSchluessel(aBelegdatum, v_verleih));
  SELECT e.Rechnungsnummer, e.Belegdatum INTO v_nummer, v_datum FROM Einsatz e WHERE e.EinsatzID = aEinsatzID;
  -- a number belongs to an engagement: one that does not exist (any more) gets none, or its job
  -- would stand in the numbering without anything behind it
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Den Einsatz % gibt es nicht (mehr); es wurde keine Rechnungsnummer vergeben.', aEinsatzID
      USING ERRCODE = 'no_data_found';
  END IF;
  -- among the engagement's invoice jobs, not through the print run's index over all open jobs
  -- (see trg_einsatz_invoice_stamp)
  IF EXISTS (WITH j AS MATERIALIZED (SELECT t.Datum FROM TBDruck t
                                     WHERE t.EinsatzID = aEinsatzID AND t.Art IN (8, 9, 11))
             SELECT 1 FROM j WHERE j.Datum IS NULL) THEN
    RETURN 2;
  END IF;
  IF fnRechnungsnummerVergeben(aBelegdatum, v_verleih, aNummer, aEinsatzID) THEN
    RETURN 1;
  END IF;
  IF aNummer IS DISTINCT FROM v_nummer OR extract(year FROM aBelegdatum) IS DISTINCT FROM extract(year FROM v_datum) THEN
    PERFORM fnRechnungsnummerOhneLuecke(aNummer, aBelegdatum, v_verleih);
  END IF;
  IF aSetzen THEN
    UPDATE Einsatz SET Belegdatum = aBelegdatum, Rechnungsnummer = aNummer WHERE EinsatzID = aEinsatzID;
  END IF;
  RETURN 0;
END $$;

-- Gives the engagement the invoice number and its document date, in the caller's transaction. The
-- engagement's number is written by the numbering routines alone (users hold no right on the
-- column), which check it under the lock of its range: a number new to the engagement, or moved
-- into another year, that a document of another engagement in the range carries is refused with 1
-- and nothing is written, one that would leave a gap is refused with an error; 0 when the
-- engagement holds number and date. Number 0 stands for the booking number and is never taken;
-- only a number that is not checked may go without a date. An engagement that does not exist gets
-- no number, and a printed invoice keeps its number (trg_einsatz_rechnung_gedruckt).
CREATE FUNCTION fnRechnungsnummerSetzen(aEinsatzID integer, aNummer integer, aBelegdatum date,
                                        aProVerleih boolean)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_verleih integer;
  v_nummer integer;
  v_datum date;
BEGIN
  PERFORM fnEinsatzFreigabePruefen(aEinsatzID);
  IF aProVerleih THEN
    v_verleih := COALESCE((SELECT f.VerleihID FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID
                           WHERE e.EinsatzID = aEinsatzID), 0);
  END IF;
  IF aBelegdatum IS NOT NULL THEN
    PERFORM pg_advisory_xact_lock(2125, fnRechnungsnummerSchluessel(aBelegdatum, v_verleih));
  END IF;
  SELECT e.Rechnungsnummer, e.Belegdatum INTO v_nummer, v_datum FROM Einsatz e WHERE e.EinsatzID = aEinsatzID;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Den Einsatz % gibt es nicht (mehr); es wurde keine Rechnungsnummer vergeben.', aEinsatzID
      USING ERRCODE = 'no_data_found';
  END IF;
  IF aNummer <> 0 AND (aNummer IS DISTINCT FROM v_nummer
                       OR extract(year FROM aBelegdatum) IS DISTINCT FROM extract(year FROM v_datum)) THEN
    IF aBelegdatum IS NULL THEN
      RAISE EXCEPTION 'Für die Rechnungsnummer fehlt ein gültiges Belegdatum.' USING ERRCODE = 'not_null_violation';
    END IF;
    IF fnRechnungsnummerVergeben(aBelegdatum, v_verleih, aNummer, aEinsatzID) THEN
      RETURN 1;
    END IF;
    PERFORM fnRechnungsnummerOhneLuecke(aNummer, aBelegdatum, v_verleih);
  END IF;
  -- an unchanged engagement is not written: its history keeps no row without a change
  UPDATE Einsatz e SET Belegdatum = aBelegdatum, Rechnungsnummer = aNummer
   WHERE e.EinsatzID = aEinsatzID
     AND (e.Belegdatum IS DISTINCT FROM aBelegdatum OR e.Rechnungsnummer IS DISTINCT FROM aNummer);
  RETURN 0;
END $$;

-- Stores a free number on the engagement and queues its invoice or estimate invoice job (aArt 8
-- or 9) for the operator, in the caller's transaction: 2 or 1 when fnRechnungsnummerPruefen
-- refuses, 0 when both are written. The job's dispatch kind is the cinema's at this moment.
-- The engagement is written once, together with the invoice state the new job gives it (an
-- unprinted invoice), so that the job's own upkeep of that state finds nothing left to change and
-- the history keeps one row with the final state.
CREATE FUNCTION fnRechnungSpeichern(aEinsatzID integer, aNummer integer, aBelegdatum date,
                                    aProVerleih boolean, aArt integer)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_pruefung integer;
  v_job integer;
BEGIN
  IF aArt NOT IN (8, 9) THEN
    RAISE EXCEPTION 'fnRechnungSpeichern: Belegart % ist keine Rechnung.', aArt;
  END IF;
  v_pruefung := fnRechnungsnummerPruefen(aEinsatzID, aNummer, aBelegdatum, aProVerleih, false);
  IF v_pruefung <> 0 THEN
    RETURN v_pruefung;
  END IF;
  -- the identity's sequence by its name, found once per session; looking it up by the column
  -- searches the catalog's dependencies on every call
  v_job := nextval('tbdruck_tbdruckid_seq');
  UPDATE Einsatz SET Belegdatum = aBelegdatum, Rechnungsnummer = aNummer, ReStatus = 1, ReTBDruckID = v_job
   WHERE EinsatzID = aEinsatzID;
  INSERT INTO TBDruck (TBDruckID, EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, Old)
  VALUES (v_job, aEinsatzID, 0, 1, aArt,
          COALESCE((SELECT h.TBVersandart FROM Theater h
                    WHERE h.TheaterID = (SELECT e.TheaterID FROM Einsatz e WHERE e.EinsatzID = aEinsatzID)), 0), 0);
  RETURN 0;
END $$;

-- Whether the engagement's invoice stands printed: its newest invoice document is a printed invoice
-- or estimate invoice. Its number and document date are then on the paper the cinema holds.
-- In PL/pgSQL, which keeps its plan for the session: every change of an engagement's number asks
-- it, and a SQL function with a sub-select is never inlined but parsed and planned in each
-- transaction anew, which cost more than the read.
CREATE FUNCTION fnRechnungGedruckt(aEinsatzID integer)
RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = public, dbo, pg_temp AS $$
BEGIN
  RETURN COALESCE((SELECT t.Datum IS NOT NULL AND fnIstStornierbareRechnungsart(t.Art) FROM TBDruck t
                   WHERE t.EinsatzID = aEinsatzID AND fnIstRechnungsart(t.Art)
                   ORDER BY t.TBDruckID DESC LIMIT 1), false);
END $$;

-- The number of a printed invoice is neither cleared, nor replaced, nor moved into another year,
-- whoever writes it: the numbers of the range would no longer say which invoice the cinema holds.
-- The engagement gets another number only once its printed invoice is cancelled or released:
--  * the cancellation invoice is queued first and then takes the new number (the engagement's
--    newest invoice document is then the unprinted cancellation invoice);
--  * the settlement's release for editing (fnRechnungBearbeitungFreigeben) turns the printed
--    invoice back into an unprinted one, which the next print run renders anew.
CREATE FUNCTION trg_einsatz_rechnung_gedruckt() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, dbo, pg_temp AS $$
BEGIN
  IF fnRechnungGedruckt(OLD.EinsatzID) THEN
    RAISE EXCEPTION 'Die Rechnung zu %-%/% ist bereits gedruckt: Rechnungsnummer und Belegjahr bleiben, wie sie '
                    'gedruckt wurden. Eine andere Rechnungsnummer erhält der Einsatz nur mit einer Stornorechnung.',
      OLD.TBNr, OLD.TBWoche, right(OLD.TBJahr::text, 2) USING ERRCODE = 'check_violation';
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_einsatz_rechnung_gedruckt
BEFORE UPDATE OF Rechnungsnummer, Belegdatum ON Einsatz
FOR EACH ROW
WHEN (OLD.Rechnungsnummer IS DISTINCT FROM NEW.Rechnungsnummer
      OR extract(year FROM OLD.Belegdatum) IS DISTINCT FROM extract(year FROM NEW.Belegdatum))
EXECUTE FUNCTION trg_einsatz_rechnung_gedruckt();
