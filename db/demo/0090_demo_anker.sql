-- The demo's one anchor: the play week (Germany) it is installed in. Every play week of the demo
-- follows from it, and so do the sample files written for it; tests read it back to know which
-- weeks the demo filled, whatever day they run on. It is fixed at installation, not computed again.
DO $$
BEGIN
  EXECUTE format('CREATE FUNCTION fnDemoSpielwoche() RETURNS date LANGUAGE sql IMMUTABLE PARALLEL SAFE AS %L',
                 format('SELECT DATE %L', fnSpielwoche(current_date::timestamp, 1)::date));
  COMMENT ON FUNCTION fnDemoSpielwoche() IS 'Die Spielwoche (Donnerstag), in der die Demodaten eingespielt wurden';
END $$;
