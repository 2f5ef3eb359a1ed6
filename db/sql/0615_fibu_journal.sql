-- The accounting journal Fibu and its one writer, procEinsatz2BuH.
--
-- An engagement's journal items and where their figures come from:
--   group 1 film rent        EinsatzBerechnet.Filmmiete, VAT at the rate of the engagement's LMMwStID
--   group 2 side revenues    EinsatzBerechnet.Nebenkosten, likewise
--                            the two share the invoice's one VAT amount, computed on their net sum as
--                            the invoice computes it: group 1 books its own rounded VAT, group 2 the
--                            rest, so that their gross adds up to the invoice's gross to the cent
--   group 3 surcharges       one item per Verrechnung row (BelegID = VerrechnungID, BelegartID = its kind)
--   group 4 payments         one item per Zahlung (BelegID = ZahlungID, BelegartID = VerleihbankID)
--   group 5 admissions       the newest Buchung's Besucher, the count standing in BruttoBetrag
--   group 6 takings          the newest Buchung's Kasse (gross), MwStEnthalten (VAT), net the difference
-- Groups 1, 2, 5 and 6 have one item per engagement; groups 3 and 4 one per document.
-- A cancelled claim (EinsatzBerechnet.RechnungStorniert) has no items of groups 1 to 3: its
-- invoice was taken back, so their live lines are reversed; payments, admissions and takings stay.
--
-- Lines are never changed: a changed item gets a reversal of its live lines (StornoFibuID = the line
-- reversed) and a new line (KorrekturFibuID = the line it replaces); an item gone gets only the
-- reversal. A line is live while it is no reversal and nothing reverses it.

-- Reversals are looked up by the line they reverse. The index holds only reversals, so every lookup
-- names "StornoFibuID <> 0" as well: without it the planner cannot use the index and reads the whole
-- journal for every engagement it journals.
CREATE INDEX IX_Fibu_Storno ON Fibu (StornoFibuID) WHERE StornoFibuID <> 0;

-- What the journal of an engagement should hold now, one row per item. An item whose amounts are all
-- 0 has nothing to book: a payment taken back to 0 leaves only the reversal of what it booked.
CREATE FUNCTION fnFibuSoll(p_EinsatzID integer)
RETURNS TABLE (GruppeID integer, Schluessel integer, BelegID integer, BelegartID integer, MwStID integer,
               Belegdatum date, NettoBetrag numeric(18,2), MwSt numeric(18,2), BruttoBetrag numeric(18,2))
LANGUAGE sql STABLE AS $$
  SELECT s.* FROM (
    -- film rent and side revenues of the settlement (none for a cancelled claim)
    SELECT g.GruppeID, 0, e.EinsatzID, 0, e.LMMwStID, e.Belegdatum, g.Netto, g.MwSt, g.Netto + g.MwSt
    FROM Einsatz e
    JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID AND NOT eb.RechnungStorniert
    LEFT JOIN MwSt m ON m.MwStID = e.LMMwStID
    CROSS JOIN LATERAL (SELECT COALESCE(eb.Filmmiete, 0) AS Filmmiete, COALESCE(eb.Nebenkosten, 0) AS Nebenkosten,
                               COALESCE(m.MwStSatz, 0) AS Satz) x
    CROSS JOIN LATERAL (SELECT round(x.Filmmiete * x.Satz, 2) AS Filmmiete,
                               round((x.Filmmiete + x.Nebenkosten) * x.Satz, 2) AS Gesamt) v
    CROSS JOIN LATERAL (VALUES (1, x.Filmmiete, v.Filmmiete),
                               (2, x.Nebenkosten, v.Gesamt - v.Filmmiete)) AS g (GruppeID, Netto, MwSt)
    WHERE e.EinsatzID = p_EinsatzID
    UNION ALL
    -- admissions and takings of the newest settlement booking
    SELECT g.GruppeID, 0, b.BuchungID, 0, 0, e.Belegdatum, g.Netto, g.MwSt, g.Brutto
    FROM Einsatz e
    JOIN LATERAL (SELECT b2.BuchungID, b2.Besucher, b2.Kasse, b2.MwStEnthalten FROM Buchung b2
                  WHERE b2.EinsatzID = e.EinsatzID ORDER BY b2.BuchungID DESC LIMIT 1) b ON true
    CROSS JOIN LATERAL (VALUES (5, b.Besucher::numeric, 0::numeric, b.Besucher::numeric),
                               (6, b.Kasse - b.MwStEnthalten, b.MwStEnthalten, b.Kasse)) AS g (GruppeID, Netto, MwSt, Brutto)
    WHERE e.EinsatzID = p_EinsatzID
    UNION ALL
    -- surcharges and deductions: a gross item's net is its gross less the VAT it contains
    SELECT 3, v.VerrechnungID, v.VerrechnungID, v.VerrechnungartID, v.MwStID, v.Belegdatum, n.Netto,
           v.BruttoBetrag - n.Netto, v.BruttoBetrag
    FROM Verrechnung v
    LEFT JOIN MwSt m ON m.MwStID = v.MwStID AND v.MwStID > 0
    CROSS JOIN LATERAL (SELECT CASE WHEN v.IsNetto = 1 THEN v.NettoBetrag
                                    ELSE round(v.BruttoBetrag / (1 + COALESCE(m.MwStSatz, 0)), 2) END AS Netto) n
    WHERE v.EinsatzID = p_EinsatzID
      AND NOT EXISTS (SELECT 1 FROM EinsatzBerechnet eb WHERE eb.EinsatzID = p_EinsatzID AND eb.RechnungStorniert)
    UNION ALL
    -- payments carry no VAT
    SELECT 4, z.ZahlungID, z.ZahlungID, z.VerleihbankID, 0, z.Belegdatum, z.BruttoBetrag, 0, z.BruttoBetrag
    FROM Zahlung z
    WHERE z.EinsatzID = p_EinsatzID
  ) AS s (GruppeID, Schluessel, BelegID, BelegartID, MwStID, Belegdatum, NettoBetrag, MwSt, BruttoBetrag)
  WHERE s.NettoBetrag <> 0 OR s.MwSt <> 0 OR s.BruttoBetrag <> 0
$$;

-- Every item of an engagement's journal, whether it is to be booked now (fnFibuSoll) or still has
-- live lines, and whether it is booked as it stands: it has exactly one live line, and that line
-- books what the item holds now, for the engagement's operator. The writer reverses the lines of
-- every other item and books it anew; the commit checks ask whether any other item is left. In
-- PL/pgSQL, so that a session plans the comparison once and not at every commit that checks it.
CREATE FUNCTION fnFibuPosten(p_EinsatzID integer)
RETURNS TABLE (GruppeID integer, Schluessel integer, Gebucht boolean)
LANGUAGE plpgsql STABLE SET search_path = public, dbo, pg_temp AS $$
BEGIN
  RETURN QUERY
  WITH ist AS (
    SELECT f.FibuID, f.GruppeID, CASE WHEN f.GruppeID IN (3, 4) THEN f.BelegID ELSE 0 END AS Schluessel
    FROM Fibu f
    WHERE f.EinsatzID = p_EinsatzID AND f.StornoFibuID = 0
      AND NOT EXISTS (SELECT 1 FROM Fibu r WHERE r.StornoFibuID = f.FibuID AND r.StornoFibuID <> 0)
  ), posten AS (
    SELECT i.GruppeID, i.Schluessel, count(*) AS Anzahl, max(i.FibuID) AS FibuID FROM ist i
    GROUP BY i.GruppeID, i.Schluessel
  )
  SELECT COALESCE(p.GruppeID, s.GruppeID), COALESCE(p.Schluessel, s.Schluessel),
         COALESCE(p.Anzahl = 1
                  AND f.BelegID IS NOT DISTINCT FROM s.BelegID AND f.BelegartID IS NOT DISTINCT FROM s.BelegartID
                  AND f.MwStID IS NOT DISTINCT FROM s.MwStID AND f.Belegdatum IS NOT DISTINCT FROM s.Belegdatum
                  AND f.BetreiberID IS NOT DISTINCT FROM e.BetreiberID
                  AND f.NettoBetrag = s.NettoBetrag AND f.MwSt = s.MwSt AND f.BruttoBetrag = s.BruttoBetrag, false)
  FROM posten p
  JOIN Fibu f ON f.FibuID = p.FibuID
  FULL JOIN fnFibuSoll(p_EinsatzID) s ON s.GruppeID = p.GruppeID AND s.Schluessel = p.Schluessel
  LEFT JOIN Einsatz e ON e.EinsatzID = p_EinsatzID;
END $$;

-- The first open day of a group: payments close with MinBuchungsdatumZahlung, everything else with
-- MinBuchungsdatum. NULL: nothing closed.
CREATE FUNCTION fnFibuErsterOffenerTag(p_GruppeID integer, p_Min date, p_MinZahlung date) RETURNS date
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_GruppeID = 4 THEN p_MinZahlung ELSE p_Min END
$$;

-- Journals one engagement: compares its items with the net of their live lines and writes only the
-- difference. Returns the number of lines written; an engagement that does not exist gets none.
-- The engagement's row is locked first, so two sessions journal one engagement one after the other
-- and the second sees the first one's lines. The DB row is read FOR SHARE: a closing of a period
-- waits for this transaction, or this one waits for the closing and then books after it.
CREATE FUNCTION procEinsatz2BuH(p_EinsatzID integer) RETURNS integer
LANGUAGE plpgsql SET search_path = public, dbo, pg_temp AS $$
DECLARE
  v_betreiber integer;
  v_min date;
  v_minz date;
  v_storno integer;
  v_neu integer;
BEGIN
  SELECT e.BetreiberID INTO v_betreiber FROM Einsatz e WHERE e.EinsatzID = p_EinsatzID FOR NO KEY UPDATE;
  IF NOT FOUND THEN
    RETURN 0;
  END IF;
  SELECT d.MinBuchungsdatum, d.MinBuchungsdatumZahlung INTO v_min, v_minz FROM DB d WHERE d.DBID = 1 FOR SHARE;

  -- Reverse the live lines of every item that changed or is gone (fnFibuPosten says which are not).
  WITH ist AS (
    SELECT f.*, CASE WHEN f.GruppeID IN (3, 4) THEN f.BelegID ELSE 0 END AS Schluessel
    FROM Fibu f
    WHERE f.EinsatzID = p_EinsatzID AND f.StornoFibuID = 0
      AND NOT EXISTS (SELECT 1 FROM Fibu r WHERE r.StornoFibuID = f.FibuID AND r.StornoFibuID <> 0)
  ), gleich AS (
    SELECT p.GruppeID, p.Schluessel FROM fnFibuPosten(p_EinsatzID) p WHERE p.Gebucht
  )
  INSERT INTO Fibu (KorrekturFibuID, StornoFibuID, BetreiberID, EinsatzID, Fibudatum, Belegdatum, Buchungsdatum,
                    Bearbeitungsdatum, Buchungsperiode, GruppeID, BelegID, BelegartID, NettoBetrag, MwSt,
                    BruttoBetrag, MwStID, FibuBearbeiter, Bearbeiter)
  SELECT 0, i.FibuID, i.BetreiberID, i.EinsatzID, localtimestamp, i.Belegdatum, d.Tag, localtimestamp,
         (extract(year FROM d.Tag) * 100 + extract(month FROM d.Tag))::integer, i.GruppeID, i.BelegID,
         i.BelegartID, -i.NettoBetrag, -i.MwSt, -i.BruttoBetrag, i.MwStID, session_user, session_user
  FROM ist i
  CROSS JOIN LATERAL (SELECT GREATEST(i.Buchungsdatum, fnFibuErsterOffenerTag(i.GruppeID, v_min, v_minz)) AS Tag) d
  WHERE NOT EXISTS (SELECT 1 FROM gleich g WHERE g.GruppeID = i.GruppeID AND g.Schluessel = i.Schluessel)
  ORDER BY i.FibuID;
  GET DIAGNOSTICS v_storno = ROW_COUNT;

  -- Book every item that now has no live line; it replaces the newest line its item booked before.
  INSERT INTO Fibu (KorrekturFibuID, StornoFibuID, BetreiberID, EinsatzID, Fibudatum, Belegdatum, Buchungsdatum,
                    Bearbeitungsdatum, Buchungsperiode, GruppeID, BelegID, BelegartID, NettoBetrag, MwSt,
                    BruttoBetrag, MwStID, FibuBearbeiter, Bearbeiter)
  SELECT COALESCE(alt.FibuID, 0), 0, v_betreiber, p_EinsatzID, localtimestamp, s.Belegdatum, d.Tag, localtimestamp,
         (extract(year FROM d.Tag) * 100 + extract(month FROM d.Tag))::integer, s.GruppeID, s.BelegID,
         s.BelegartID, s.NettoBetrag, s.MwSt, s.BruttoBetrag, s.MwStID, session_user, session_user
  FROM fnFibuSoll(p_EinsatzID) s
  CROSS JOIN LATERAL (SELECT GREATEST(COALESCE(s.Belegdatum, current_date),
                                      fnFibuErsterOffenerTag(s.GruppeID, v_min, v_minz)) AS Tag) d
  LEFT JOIN LATERAL (
    SELECT max(f.FibuID) AS FibuID FROM Fibu f
    WHERE f.EinsatzID = p_EinsatzID AND f.GruppeID = s.GruppeID AND f.StornoFibuID = 0
      AND (s.GruppeID NOT IN (3, 4) OR f.BelegID = s.BelegID)) alt ON true
  WHERE NOT EXISTS (
    SELECT 1 FROM Fibu f
    WHERE f.EinsatzID = p_EinsatzID AND f.GruppeID = s.GruppeID AND f.StornoFibuID = 0
      AND (s.GruppeID NOT IN (3, 4) OR f.BelegID = s.BelegID)
      AND NOT EXISTS (SELECT 1 FROM Fibu r WHERE r.StornoFibuID = f.FibuID AND r.StornoFibuID <> 0))
  ORDER BY s.GruppeID, s.Schluessel;
  GET DIAGNOSTICS v_neu = ROW_COUNT;

  RETURN v_storno + v_neu;
END $$;

-- The engagements whose journal a transaction still has to write. The triggers on the sources note
-- them here as they change (a setting local to the transaction, so a rolled-back statement or
-- savepoint takes its notes with it); the deferred journal trigger writes them at commit.
CREATE FUNCTION fnFibuVormerken(p_EinsatzIDs integer[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_liste text := COALESCE(current_setting('mirandol.fibu_offen', true), '');
  v_neu text := array_to_string(ARRAY(
    SELECT DISTINCT x FROM unnest(p_EinsatzIDs) x
    WHERE x > 0 AND position(',' || x || ',' IN ',' || v_liste || ',') = 0), ',');
BEGIN
  -- an engagement already noted is not noted again: many rows of one engagement keep the note short
  IF v_neu <> '' THEN
    PERFORM set_config('mirandol.fibu_offen', concat_ws(',', NULLIF(v_liste, ''), v_neu), true);
  END IF;
END $$;

-- Writes the journal of every engagement noted so far, in ascending order of the engagement so that
-- two committing sessions lock them in the same order. Later notes of the same transaction are
-- written by a later firing.
CREATE FUNCTION fnFibuVorgemerkteBuchen() RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  v_liste text := NULLIF(current_setting('mirandol.fibu_offen', true), '');
  v_id integer;
  v_n integer := 0;
BEGIN
  IF v_liste IS NULL THEN
    RETURN 0;
  END IF;
  PERFORM set_config('mirandol.fibu_offen', '', true);
  FOR v_id IN SELECT DISTINCT x::integer FROM unnest(string_to_array(v_liste, ',')) x ORDER BY 1 LOOP
    v_n := v_n + procEinsatz2BuH(v_id);
  END LOOP;
  RETURN v_n;
END $$;

-- The first journal of many engagements at once, for bulk loads that switch the row triggers off:
-- the same items and dates as procEinsatz2BuH writes, in one statement. Engagements that already
-- have lines are left to procEinsatz2BuH, which alone compares with what is booked.
CREATE FUNCTION fnFibuErstbuchung(p_EinsatzIDs integer[]) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  v_min date;
  v_minz date;
  v_n integer;
BEGIN
  SELECT d.MinBuchungsdatum, d.MinBuchungsdatumZahlung INTO v_min, v_minz FROM DB d WHERE d.DBID = 1 FOR SHARE;
  INSERT INTO Fibu (KorrekturFibuID, StornoFibuID, BetreiberID, EinsatzID, Fibudatum, Belegdatum, Buchungsdatum,
                    Bearbeitungsdatum, Buchungsperiode, GruppeID, BelegID, BelegartID, NettoBetrag, MwSt,
                    BruttoBetrag, MwStID, FibuBearbeiter, Bearbeiter)
  SELECT 0, 0, e.BetreiberID, e.EinsatzID, localtimestamp, s.Belegdatum, d.Tag, localtimestamp,
         (extract(year FROM d.Tag) * 100 + extract(month FROM d.Tag))::integer, s.GruppeID, s.BelegID,
         s.BelegartID, s.NettoBetrag, s.MwSt, s.BruttoBetrag, s.MwStID, session_user, session_user
  FROM Einsatz e
  CROSS JOIN LATERAL fnFibuSoll(e.EinsatzID) s
  CROSS JOIN LATERAL (SELECT GREATEST(COALESCE(s.Belegdatum, current_date),
                                      fnFibuErsterOffenerTag(s.GruppeID, v_min, v_minz)) AS Tag) d
  WHERE e.EinsatzID = ANY (p_EinsatzIDs)
    AND NOT EXISTS (SELECT 1 FROM Fibu f WHERE f.EinsatzID = e.EinsatzID)
  ORDER BY e.EinsatzID, s.GruppeID, s.Schluessel;
  GET DIAGNOSTICS v_n = ROW_COUNT;
  RETURN v_n;
END $$;
