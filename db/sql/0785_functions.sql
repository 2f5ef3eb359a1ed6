-- Small functions the login, the info windows and the open-item lists call.

-- The name of the database the session works in.
CREATE FUNCTION dbo.getdbname() RETURNS citext
LANGUAGE sql STABLE AS $$ SELECT current_database()::citext $$;

-- The roles the session user belongs to, directly or through other roles, in upper case: the
-- program compares them with its role names. Membership is read from the grants, so a superuser
-- has only the roles it was given.
CREATE FUNCTION dbo.fnUserRoles() RETURNS TABLE (groupname citext)
LANGUAGE sql STABLE AS $$
  WITH RECURSIVE mitglied (roleid) AS (
    SELECT m.roleid FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles u ON u.oid = m.member WHERE u.rolname = session_user
    UNION
    SELECT m.roleid FROM pg_catalog.pg_auth_members m JOIN mitglied g ON g.roleid = m.member
  )
  SELECT DISTINCT upper(r.rolname)::citext FROM mitglied g JOIN pg_catalog.pg_roles r ON r.oid = g.roleid ORDER BY 1
$$;

-- What the info windows show about the server.
CREATE FUNCTION dbo.fnServerInfo()
RETURNS TABLE (ServerName citext, InstanzName citext, Edition citext, ProductVersion citext, ProductLevel citext,
               Collation citext)
LANGUAGE sql STABLE AS $$
  SELECT COALESCE(inet_server_addr()::text, 'localhost')::citext,
         COALESCE(current_setting('cluster_name', true), '')::citext,
         'PostgreSQL'::citext,
         current_setting('server_version')::citext,
         split_part(current_setting('server_version'), ' ', 1)::citext,
         COALESCE((SELECT datcollate FROM pg_catalog.pg_database WHERE datname = current_database()), '')::citext
$$;

-- Label of an engagement status as the lists show it.
CREATE FUNCTION dbo.fnTBStatusText(aStatus integer) RETURNS citext
LANGUAGE sql IMMUTABLE AS $$
  SELECT (CASE aStatus
            WHEN 0 THEN 'STO' WHEN 1 THEN 'TB' WHEN 2 THEN 'FIX' WHEN 3 THEN 'ABR-F' WHEN 4 THEN 'ABG'
            WHEN 5 THEN 'OP' WHEN 6 THEN 'BEZ' WHEN 7 THEN 'ÜBZ' WHEN 8 THEN 'LIZ' WHEN 10 THEN 'RE-STO'
            ELSE 'FEHLER!'
          END)::citext
$$;

-- Whether box-office figures of a week were reported: 0 none (also without a Boxoffice row), 1 some
-- days, 2 all seven. The admissions of the seven days, Thursday to Wednesday, NULL = not reported.
CREATE FUNCTION dbo.fnBoxofficeStatus(aBesDo integer, aBesFr integer, aBesSa integer, aBesSo integer,
                                      aBesMo integer, aBesDi integer, aBesMi integer)
RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE num_nonnulls(aBesDo, aBesFr, aBesSa, aBesSo, aBesMo, aBesDi, aBesMi)
           WHEN 7 THEN 2
           WHEN 0 THEN 0
           ELSE 1
         END
$$;

-- Box-office results per week of the booking series an engagement belongs to: whether figures
-- were reported (fnBoxofficeStatus), the Thursday-to-Sunday and week sums, and the totals of the
-- whole run on every row.
CREATE FUNCTION dbo.procBoxofficeWochenergebnis(aEinsatzID integer)
RETURNS TABLE (EinsatzID integer, TBWoche integer, BoxofficeStatus integer, SummeBesucherDoSo integer,
               SummeKasseDoSo numeric(18,2), SummeBesucher integer, SummeKasse numeric(18,2),
               BesucherGesamtSumme integer, KasseGesamtSumme numeric(18,2))
LANGUAGE sql STABLE AS $$
  WITH woche AS (
    SELECT e.EinsatzID, e.TBWoche,
           fnBoxofficeStatus(b.BesDo, b.BesFr, b.BesSa, b.BesSo, b.BesMo, b.BesDi, b.BesMi) AS BoxofficeStatus,
           COALESCE(b.BesDo, 0) + COALESCE(b.BesFr, 0) + COALESCE(b.BesSa, 0) + COALESCE(b.BesSo, 0) AS BesDoSo,
           COALESCE(b.KasseDo, 0) + COALESCE(b.KasseFr, 0) + COALESCE(b.KasseSa, 0) + COALESCE(b.KasseSo, 0) AS KasseDoSo,
           COALESCE(b.BesMo, 0) + COALESCE(b.BesDi, 0) + COALESCE(b.BesMi, 0) AS BesMoMi,
           COALESCE(b.KasseMo, 0) + COALESCE(b.KasseDi, 0) + COALESCE(b.KasseMi, 0) AS KasseMoMi
    FROM Einsatz x
    JOIN Einsatz e ON e.TBNr = x.TBNr AND e.TBJahr = x.TBJahr
                  AND (e.Stornodatum IS NULL OR e.EinsatzID = x.EinsatzID)
    LEFT JOIN Boxoffice b ON b.EinsatzID = e.EinsatzID
    WHERE x.EinsatzID = aEinsatzID
  )
  SELECT w.EinsatzID, w.TBWoche, w.BoxofficeStatus, w.BesDoSo, w.KasseDoSo::numeric(18,2),
         w.BesDoSo + w.BesMoMi, (w.KasseDoSo + w.KasseMoMi)::numeric(18,2),
         (sum(w.BesDoSo + w.BesMoMi) OVER ())::integer, (sum(w.KasseDoSo + w.KasseMoMi) OVER ())::numeric(18,2)
  FROM woche w
  ORDER BY w.TBWoche
$$;

-- Consistency watchdog of the engagements. Open findings are replaced by the current ones;
-- findings a user acknowledged stay and are not reported again. Returns the number of open
-- findings. The checks:
--  * a live week whose previous week of the series is missing or cancelled;
--  * a settled week without the planning snapshot taken at its first booking;
--  * an unprinted invoice document of a cancelled week;
--  * two live weeks of the same film in the same screen and play week.
CREATE FUNCTION dbo.procWatchdog() RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  v_anzahl integer;
BEGIN
  DELETE FROM Watchdog WHERE Acknowledged = 0;
  INSERT INTO Watchdog (EinsatzID, Meldung)
  SELECT f.EinsatzID, f.Meldung
  FROM (
    SELECT e.EinsatzID, format('Woche %s der Serie %s fehlt oder ist storniert.', e.TBWoche - 1,
                               e.TBNr || '/' || right(e.TBJahr::text, 2)) AS Meldung
    FROM Einsatz e
    WHERE e.Stornodatum IS NULL AND e.TBWoche > 1
      AND NOT EXISTS (SELECT 1 FROM Einsatz v WHERE v.TBNr = e.TBNr AND v.TBJahr = e.TBJahr
                        AND v.TBWoche = e.TBWoche - 1 AND v.Stornodatum IS NULL)
    UNION ALL
    SELECT e.EinsatzID, 'Abgerechnet ohne Dispo-Stand (DispoDiff).'
    FROM Einsatz e
    WHERE EXISTS (SELECT 1 FROM Buchung b WHERE b.EinsatzID = e.EinsatzID)
      AND NOT EXISTS (SELECT 1 FROM DispoDiff d WHERE d.EinsatzID = e.EinsatzID)
    UNION ALL
    SELECT DISTINCT e.EinsatzID, 'Ungedruckte Rechnung für einen stornierten Einsatz.'
    FROM Einsatz e
    JOIN TBDruck t ON t.EinsatzID = e.EinsatzID AND fnIstStornierbareRechnungsart(t.Art) AND t.Datum IS NULL
    WHERE e.Stornodatum IS NOT NULL
    UNION ALL
    SELECT e.EinsatzID, format('Derselbe Film läuft in dieser Spielwoche noch einmal im selben Haus (Serie %s).',
                               d.TBNr || '/' || right(d.TBJahr::text, 2))
    FROM Einsatz e
    JOIN Einsatz d ON d.HausID = e.HausID AND d.FilmID = e.FilmID AND d.SW = e.SW AND d.EinsatzID <> e.EinsatzID
                  AND d.Stornodatum IS NULL
    WHERE e.Stornodatum IS NULL
  ) f
  WHERE NOT EXISTS (SELECT 1 FROM Watchdog w WHERE w.EinsatzID = f.EinsatzID AND w.Meldung = f.Meldung);
  SELECT count(*) INTO v_anzahl FROM Watchdog WHERE Acknowledged = 0;
  RETURN v_anzahl;
END $$;
