-- Partner logins: a login that an installation restricts to the films of some distributors reads and
-- writes only those distributors' films, engagements and the money rows of those engagements,
-- whatever client it uses. The program asks fnErlaubteVerleihe() for its own lists, so that the
-- windows and the database never differ.
--
-- The installation's owner and its administrators (members of the owner) are not held by the
-- policies, and neither are the database's own routines and triggers that run with the owner's
-- rights (SECURITY DEFINER): the journal writer, the computation of the engagements' amounts and
-- the invoice stamps keep seeing every row they need.

-- The distributors the session's login may see; NULL: every distributor. The login is the one the
-- session was opened with (session_user): SET ROLE to a group role does not lift the restriction.
CREATE FUNCTION fnErlaubteVerleihe() RETURNS integer[]
LANGUAGE plpgsql STABLE
SET search_path = public, dbo, pg_temp
AS $$
BEGIN
  RETURN (SELECT CASE
                   WHEN d.Kundennummer = 0 AND lower(session_user::text) = 'jxxerqmqfvhvxylpw' THEN ARRAY[8]
                   WHEN d.Kundennummer = 17 AND lower(session_user::text) = 'nhmbqsqznhnidlul' THEN ARRAY[42]
                 END
          FROM public.DB d);
END
$$;

-- The routines that run with the owner's rights and take an engagement's key from their caller (the
-- invoice numbering, the release of a printed invoice) are not held by the policies: they ask here
-- first, so that a partner cannot number or release another distributor's invoice through them. An
-- engagement that does not exist is left to the routine's own message.
CREATE FUNCTION fnEinsatzFreigabePruefen(aEinsatzID integer) RETURNS void
LANGUAGE plpgsql STABLE
SET search_path = public, dbo, pg_temp
AS $$
DECLARE
  v_erlaubt integer[] := fnErlaubteVerleihe();
BEGIN
  -- an unrestricted login, nearly every one, stops at this test; in one condition with the read the
  -- test was planned anew on every call
  IF v_erlaubt IS NULL THEN
    RETURN;
  END IF;
  IF EXISTS (SELECT 1 FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID
             WHERE e.EinsatzID = aEinsatzID AND NOT f.VerleihID = ANY (v_erlaubt)) THEN
    RAISE EXCEPTION 'Der Einsatz % gehört zu einem Verleih, für den Ihre Anmeldung nicht freigegeben ist.', aEinsatzID
      USING ERRCODE = 'insufficient_privilege';
  END IF;
END
$$;

-- A film belongs to the distributor the program's lists filter by (Film.VerleihID), an engagement to
-- its film's distributor, and the money and print rows to their engagement. Each policy asks only
-- for the row one step up, by its key: the policies of that table apply inside the policy as well,
-- so that the distributor is compared in one place, on Film. Every policy starts with
-- "(SELECT fnErlaubteVerleihe()) IS NULL": the sub-select runs once per statement, and an
-- unrestricted login pays one comparison per row. The same expression checks written rows, so that
-- no row is written for, or moved to, another distributor.
DO $$
DECLARE
  v_tabelle text;
  v_bedingung text;
BEGIN
  FOR v_tabelle, v_bedingung IN
    VALUES ('film', 'VerleihID = ANY ((SELECT fnErlaubteVerleihe())::integer[])'),
           ('einsatz', 'EXISTS (SELECT 1 FROM Film f WHERE f.FilmID = Einsatz.FilmID)')
    UNION ALL
    SELECT t, format('EXISTS (SELECT 1 FROM Einsatz e WHERE e.EinsatzID = %I.EinsatzID)', t)
    FROM unnest(ARRAY['buchung', 'verrechnung', 'zahlung', 'fibu', 'einsatzberechnet', 'lastschrift']) AS kind(t)
  LOOP
    EXECUTE format('ALTER TABLE %I ENABLE ROW LEVEL SECURITY', v_tabelle);
    EXECUTE format('CREATE POLICY pol_%1$s_verleih ON %1$I FOR ALL USING (%2$s) WITH CHECK (%2$s)', v_tabelle,
                   '(SELECT fnErlaubteVerleihe()) IS NULL OR ' || v_bedingung);
  END LOOP;
END
$$;

-- A dunning letter (kind 10) keeps the operator's key in EinsatzID: it belongs to the distributor it
-- names; one for all distributors (none named) is not a partner's. Every other print job belongs to
-- its engagement.
ALTER TABLE TBDruck ENABLE ROW LEVEL SECURITY;
CREATE POLICY pol_tbdruck_verleih ON TBDruck FOR ALL
  USING ((SELECT fnErlaubteVerleihe()) IS NULL
         OR CASE WHEN Art = 10 THEN COALESCE(VerleihID = ANY ((SELECT fnErlaubteVerleihe())::integer[]), false)
                 ELSE EXISTS (SELECT 1 FROM Einsatz e WHERE e.EinsatzID = TBDruck.EinsatzID)
            END)
  WITH CHECK ((SELECT fnErlaubteVerleihe()) IS NULL
              OR CASE WHEN Art = 10 THEN COALESCE(VerleihID = ANY ((SELECT fnErlaubteVerleihe())::integer[]), false)
                      ELSE EXISTS (SELECT 1 FROM Einsatz e WHERE e.EinsatzID = TBDruck.EinsatzID)
                 END);

-- Views run with their owner's rights unless told otherwise, and the owner is not held by the
-- policies: every view that reads one of the tables above, directly or through another view, reads
-- with the rights of the user who queries it.
DO $$
DECLARE
  v_sicht regclass;
BEGIN
  FOR v_sicht IN
    WITH RECURSIVE abhaengig(oid) AS (
      SELECT c.oid
      FROM pg_catalog.pg_class c
      WHERE c.relrowsecurity AND c.relnamespace = 'public'::regnamespace
      UNION
      SELECT r.ev_class
      FROM pg_catalog.pg_rewrite r
      JOIN pg_catalog.pg_depend d ON d.classid = 'pg_catalog.pg_rewrite'::regclass AND d.objid = r.oid
      JOIN abhaengig a ON a.oid = d.refobjid
      WHERE r.ev_class <> d.refobjid
    )
    SELECT c.oid::regclass
    FROM abhaengig a
    JOIN pg_catalog.pg_class c ON c.oid = a.oid
    WHERE c.relkind = 'v'
    ORDER BY c.oid
  LOOP
    EXECUTE format('ALTER VIEW %s SET (security_invoker = true)', v_sicht);
  END LOOP;
END
$$;
