-- The contacts' roles as session tables for the network and contact windows. Each call drops its
-- tables and builds them afresh, so a second call replaces the first one's rows; the tables live in
-- the caller's session only (pg_temp) and are named tmp_ + the name the windows use.
--
-- Role labels differ from the editors' captions on purpose: the lists show "Externe Dispo" and
-- "Social" per record, the where-used list "Dispo (Ext)" and "Social Media". Dropping a table that
-- is not there yet is no news, so the functions keep the server's notices to themselves.

-- The contacts of one chain (mode 1), operator (2) or cinema (3) with their roles there:
-- tmp_tempKontaktFunktionKonzern, tmp_tempKontaktFunktionBetreiber or tmp_tempKontaktFunktionTheater,
-- one row per contact with SortNr (its smallest role number) and Funktion (its labels by number).
-- The operator's and the cinema's chain are looked up from the key given; keys not given are -1.
-- The role rows stay in tmp_tempKontakt after the run.
CREATE FUNCTION CreateKontaktFunktionTempTable(aKonzernID integer, aBetreiberID integer, aDisplayMode integer,
                                               aTheaterID integer) RETURNS void
LANGUAGE plpgsql SET client_min_messages = warning AS $$
DECLARE
  vKonzernID integer := COALESCE(aKonzernID, -1);
  vBetreiberID integer := COALESCE(aBetreiberID, -1);
  vTheaterID integer := COALESCE(aTheaterID, -1);
  vTabelle text;
BEGIN
  vTabelle := CASE aDisplayMode
                WHEN 1 THEN 'tmp_tempkontaktfunktionkonzern'
                WHEN 2 THEN 'tmp_tempkontaktfunktionbetreiber'
                WHEN 3 THEN 'tmp_tempkontaktfunktiontheater'
              END;
  IF vTabelle IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'invalid_parameter_value',
      MESSAGE = format('Die Kontaktliste gibt es nur für Konzern (1), Betreiber (2) oder Theater (3), nicht für Modus %s.',
                       COALESCE(aDisplayMode::text, 'NULL'));
  END IF;

  DROP TABLE IF EXISTS pg_temp.tmp_tempkontakt;
  EXECUTE format('DROP TABLE IF EXISTS pg_temp.%I', vTabelle);

  IF vKonzernID <= -1 THEN
    IF vBetreiberID > 0 THEN
      vKonzernID := COALESCE((SELECT b.KonzernID FROM Betreiber b WHERE b.BetreiberID = vBetreiberID), -1);
    ELSIF vTheaterID > 0 THEN
      vBetreiberID := COALESCE((SELECT t.BetreiberID FROM Theater t WHERE t.TheaterID = vTheaterID), -1);
      vKonzernID := COALESCE((SELECT b.KonzernID FROM Betreiber b WHERE b.BetreiberID = vBetreiberID), -1);
    END IF;
  END IF;

  -- One row per contact, label and number; a contact holding one role at several records of the
  -- network keeps that label once.
  CREATE TEMP TABLE tmp_tempKontakt AS
  SELECT k.KontaktID, k.Kontakt, k.Tel, k.Mobiltelefon, k.eMail, k.EMailCC AS eMailCC, k.EMailBCC AS eMailBCC,
         k.Notiz, k.Fax, r.F, CAST('' AS varchar(255)) AS Funktion, r.nr
  FROM (
    SELECT kz.KontaktID, 'Konzernbüro' AS F, 10 AS nr
    FROM Konzern kz
    WHERE kz.KonzernID = vKonzernID
    UNION
    SELECT kk.KontaktID, 'Konzern (Allgemein)', 20
    FROM KonzernKontakt kk
    JOIN Konzern kz ON kz.KonzernID = kk.KonzernID
    WHERE kk.KonzernID = vKonzernID AND kk.KontaktID <> kz.KontaktID
    UNION
    SELECT x.KontaktID, x.F, x.nr
    FROM Betreiber b
    CROSS JOIN LATERAL (VALUES
      (b.KontaktID, 'Betreiberbüro', 30),
      (b.BuHKontaktID, 'Buchhaltung', 40),
      (b.MarketingKontaktID, 'Marketing', 50),
      (b.DispoExternKontaktID, 'Externe Dispo', CASE aDisplayMode WHEN 1 THEN 50 WHEN 2 THEN 40 END),
      (b.SocialKontaktID, 'Social', 60)) AS x (KontaktID, F, nr)
    WHERE x.nr IS NOT NULL
      AND ((aDisplayMode = 1 AND vKonzernID > -1 AND b.KonzernID = vKonzernID)
        OR (aDisplayMode IN (2, 3) AND b.BetreiberID = vBetreiberID))
    UNION
    SELECT x.KontaktID, x.F, x.nr
    FROM Theater t
    CROSS JOIN LATERAL (VALUES
      (t.KontaktID, 'Theaterbüro', 70),
      (t.DispoKontaktID, 'Theaterdispo', 80)) AS x (KontaktID, F, nr)
    WHERE (aDisplayMode = 1 AND vKonzernID > -1
           AND t.BetreiberID IN (SELECT b.BetreiberID FROM Betreiber b WHERE b.KonzernID = vKonzernID))
       OR (aDisplayMode = 2 AND vBetreiberID > 0 AND t.BetreiberID = vBetreiberID)
       OR (aDisplayMode = 3 AND t.TheaterID = vTheaterID)
  ) r
  JOIN Kontakt k ON k.KontaktID = r.KontaktID
  WHERE r.KontaktID > 0;

  -- A chain lists its own contacts and its operators' offices, each with all its labels; the
  -- other roles in its network only add labels to those.
  EXECUTE format($sql$
    CREATE TEMP TABLE %I AS
    SELECT d.KontaktID, d.Kontakt, d.Tel, d.Mobiltelefon, d.eMail, d.eMailCC, d.eMailBCC, d.Notiz, d.Fax,
           min(d.nr) AS SortNr,
           CAST(string_agg(d.F, ', ' ORDER BY d.nr, d.F) AS varchar(255)) AS Funktion
    FROM pg_temp.tmp_tempkontakt d
    WHERE %s <> 1
       OR d.KontaktID IN (SELECT kk.KontaktID FROM KonzernKontakt kk WHERE kk.KonzernID = %s)
       OR d.KontaktID IN (SELECT kz.KontaktID FROM Konzern kz WHERE kz.KonzernID = %s)
       OR d.KontaktID IN (SELECT b.KontaktID FROM Betreiber b WHERE b.KonzernID = %s)
    GROUP BY d.KontaktID, d.Kontakt, d.Tel, d.Mobiltelefon, d.eMail, d.eMailCC, d.eMailBCC, d.Notiz, d.Fax
    ORDER BY SortNr, d.Kontakt
  $sql$, vTabelle, aDisplayMode, vKonzernID, vKonzernID, vKonzernID);
END $$;

-- Where one contact is used: one row per record name (a chain, an operator, or a cinema with its town
-- as "Kino/Ort"), Funktion the distinct roles it holds there in the order of the roles. Records of the
-- same name share a row. The table's name is the caller's, tmp_ and a name of letters, digits and
-- underscores.
CREATE FUNCTION CreateKontaktFunktionWoBinIchTempTable(aKontaktID integer, aTablename text) RETURNS void
LANGUAGE plpgsql SET client_min_messages = warning AS $$
DECLARE
  vTabelle text := lower(aTablename);
BEGIN
  IF vTabelle IS NULL OR vTabelle !~ '^tmp_[a-z0-9_]+$' OR length(vTabelle) > 63 OR vTabelle = 'tmp_tempkontakt' THEN
    RAISE EXCEPTION USING ERRCODE = 'invalid_parameter_value',
      MESSAGE = format('Ungültiger Name für die Tabelle der Kontaktverwendung: %s', COALESCE(aTablename, 'NULL'));
  END IF;

  DROP TABLE IF EXISTS pg_temp.tmp_tempkontakt;
  EXECUTE format('DROP TABLE IF EXISTS pg_temp.%I', vTabelle);

  CREATE TEMP TABLE tmp_tempKontakt AS
  SELECT t.Typ, CAST(t.Funktion AS varchar(255)) AS Funktion, t.Bezeichnung
  FROM (
    SELECT 1 AS Typ, 'Konzernbüro' AS Funktion, CAST(kz.Konzern AS citext) AS Bezeichnung
    FROM Konzern kz WHERE kz.KontaktID = aKontaktID
    UNION
    SELECT 2, 'Konzern (Allgemein)', kz.Konzern
    FROM KonzernKontakt kk JOIN Konzern kz ON kz.KonzernID = kk.KonzernID
    WHERE kk.KontaktID = aKontaktID AND kk.KontaktID <> kz.KontaktID
    UNION
    SELECT x.Typ, x.Funktion, b.Betreiber
    FROM Betreiber b
    CROSS JOIN LATERAL (VALUES
      (3, 'Betreiberbüro', b.KontaktID),
      (4, 'Buchhaltung', b.BuHKontaktID),
      (5, 'Dispo (Ext)', b.DispoExternKontaktID),
      (6, 'Marketing', b.MarketingKontaktID),
      (7, 'Social Media', b.SocialKontaktID)) AS x (Typ, Funktion, KontaktID)
    WHERE x.KontaktID = aKontaktID
    UNION
    SELECT x.Typ, x.Funktion, CAST(t.Theater || '/' || t.Ort AS citext)
    FROM qryTheater t
    CROSS JOIN LATERAL (VALUES
      (8, 'Theaterbüro', t.KontaktID),
      (9, 'Theaterdispo', t.DispoKontaktID)) AS x (Typ, Funktion, KontaktID)
    WHERE x.KontaktID = aKontaktID
  ) t;

  EXECUTE format($sql$
    CREATE TEMP TABLE %I AS
    SELECT r.Bezeichnung, CAST(string_agg(r.Funktion, ', ' ORDER BY r.Typ) AS varchar(255)) AS Funktion
    FROM (SELECT d.Bezeichnung, d.Funktion, min(d.Typ) AS Typ
          FROM pg_temp.tmp_tempkontakt d
          GROUP BY d.Bezeichnung, d.Funktion) r
    GROUP BY r.Bezeichnung
    ORDER BY r.Bezeichnung
  $sql$, vTabelle);

  DROP TABLE pg_temp.tmp_tempkontakt;
END $$;
