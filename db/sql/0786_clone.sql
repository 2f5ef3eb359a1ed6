-- Copies one row of a table under the name "Kopie von <name>" in one statement and returns the
-- new row's key. The copy takes every column but the key, the columns the server fills itself
-- (generated and always-identity columns) and those the caller may not read or write (passwords);
-- the name is changed while the row is inserted, so a unique name never meets itself, and
-- RETURNING gives this statement's own row, never one that another workstation inserted meanwhile.
-- Column names may be given in any case, as the program spells them; every identifier reaches the
-- statement quoted. No row with the key gives NULL.
CREATE FUNCTION dbo.fnCloneRow(aTable regclass, aIDField text, aNameField text, aID integer)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  vID name;
  vName name;
  vColumns text;
  vValues text;
  vNewID integer;
BEGIN
  SELECT a.attname INTO vID FROM pg_catalog.pg_attribute a
  WHERE a.attrelid = aTable AND a.attnum > 0 AND NOT a.attisdropped AND lower(a.attname) = lower(aIDField)
  ORDER BY (a.attname = aIDField) DESC LIMIT 1;
  IF vID IS NULL THEN
    RAISE EXCEPTION 'Die Spalte "%" gibt es in der Tabelle % nicht.', aIDField, aTable USING ERRCODE = 'undefined_column';
  END IF;
  SELECT a.attname INTO vName FROM pg_catalog.pg_attribute a
  WHERE a.attrelid = aTable AND a.attnum > 0 AND NOT a.attisdropped AND lower(a.attname) = lower(aNameField)
  ORDER BY (a.attname = aNameField) DESC LIMIT 1;
  IF vName IS NULL THEN
    RAISE EXCEPTION 'Die Spalte "%" gibt es in der Tabelle % nicht.', aNameField, aTable USING ERRCODE = 'undefined_column';
  END IF;

  SELECT string_agg(format('%I', a.attname), ', ' ORDER BY a.attnum),
         string_agg(CASE WHEN a.attname = vName THEN format('''Kopie von '' || %I', a.attname)
                         ELSE format('%I', a.attname) END, ', ' ORDER BY a.attnum)
  INTO vColumns, vValues
  FROM pg_catalog.pg_attribute a
  WHERE a.attrelid = aTable AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> vID
    AND a.attgenerated = '' AND a.attidentity <> 'a'
    AND has_column_privilege(aTable, a.attnum, 'SELECT') AND has_column_privilege(aTable, a.attnum, 'INSERT');

  -- regclass prints itself quoted and, off the search path, with its schema.
  EXECUTE format('INSERT INTO %s (%s) SELECT %s FROM %s WHERE %I = $1 RETURNING %I',
                 aTable, vColumns, vValues, aTable, vID, vID)
    INTO vNewID USING aID;
  RETURN vNewID;
END $$;
