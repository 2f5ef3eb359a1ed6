-- Loads one system definition of the query engine from the members of its source folder (see
-- db/install): Config.txt gives column = value lines (Boolean columns 0 or 1), the other members
-- fill their columns; the template workbook Template.xlsx arrives as Base64. A definition is
-- identified by folder and name; the GUIDs are made here when Config.txt names none. Only the
-- installation calls this, inside its one transaction.
CREATE FUNCTION pg_temp.rado_systemdefinition(aFolderID integer, aName text, aMembers jsonb) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  vConfig jsonb := '{}';
  vLine text;
  vGuid text := '{' || upper(gen_random_uuid()::text) || '}';
BEGIN
  FOR vLine IN SELECT unnest(regexp_split_to_array(COALESCE(aMembers ->> 'config.txt', ''), E'\r?\n')) LOOP
    IF position('=' IN vLine) > 1 THEN
      vConfig := vConfig || jsonb_build_object(lower(btrim(split_part(vLine, '=', 1))),
                                               substr(vLine, position('=' IN vLine) + 1));
    END IF;
  END LOOP;
  vConfig := vConfig || jsonb_strip_nulls(jsonb_build_object(
    'sqlnocontext', aMembers -> 'sql.txt', 'sqlselect', aMembers -> 'sqlselect.txt',
    'sqlwhere', aMembers -> 'sqlwhere.txt', 'sqlbatch', aMembers -> 'sqlbatch.txt',
    'vars', aMembers -> 'vars.xml', 'filterxml', aMembers -> 'filter.xml', 'xlsx', aMembers -> 'xlsx.xml',
    'xmltemplate', aMembers -> 'xmltemplate.xml', 'jsontemplate', aMembers -> 'jsontemplate.xml',
    'beschreibung', aMembers -> 'beschreibung.txt', 'emailbody', aMembers -> 'emailbody.txt',
    'report', '\x' || encode(convert_to(aMembers ->> 'report.fr3', 'UTF8'), 'hex'),
    'xlsxtemplate', '\x' || encode(decode(aMembers ->> 'template.xlsx', 'base64'), 'hex')));
  INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                         SQLSelect, SQLWhere, SQLGroupBy, SQLOrderBy, SQLNoContext, UseSQLBatch, SQLBatch,
                         DelphiFunctionCreateData, UseFilter, FilterXML, UseVars, Vars, UseReport, Report, UseXLSX,
                         XLSX, UseXLSXTemplate, XLSXTemplate, UseXML, UseXMLTemplate, XMLTemplate, XMLOpen,
                         GenerateXSD, XMLNamespace, XMLRootname, XMLRowname, UseJson, JsonRootName, UseJsonTemplate,
                         JsonTemplate, EMailSubject, EMailBody, TargetDir, TargetFilename, UsePreview, WarnOverwrite,
                         UseFileDialog, Benutzer)
  SELECT aName, aFolderID, COALESCE(r.RADOContextID, 0), r.Beschreibung, COALESCE(r.RADOGuid, vGuid),
         COALESCE(r.RADOCreationGUID, r.RADOGuid, vGuid), r.SQLSelect, r.SQLWhere, r.SQLGroupBy, r.SQLOrderBy,
         r.SQLNoContext, COALESCE(r.UseSQLBatch, 0), r.SQLBatch, r.DelphiFunctionCreateData, COALESCE(r.UseFilter, 0),
         r.FilterXML, COALESCE(r.UseVars, 0), r.Vars, COALESCE(r.UseReport, 0), r.Report, COALESCE(r.UseXLSX, 0),
         r.XLSX, COALESCE(r.UseXLSXTemplate, 0), r.XLSXTemplate, COALESCE(r.UseXML, 0), COALESCE(r.UseXMLTemplate, 0),
         r.XMLTemplate, COALESCE(r.XMLOpen, 0), COALESCE(r.GenerateXSD, 0), r.XMLNamespace, r.XMLRootname,
         r.XMLRowname, COALESCE(r.UseJson, 0), r.JsonRootName, COALESCE(r.UseJsonTemplate, 0), r.JsonTemplate,
         r.EMailSubject, r.EMailBody, r.TargetDir, r.TargetFilename, COALESCE(r.UsePreview, 0),
         COALESCE(r.WarnOverwrite, 0), COALESCE(r.UseFileDialog, 0), ''
  FROM jsonb_populate_record(NULL::RADOQuery, vConfig) r;
END;
$$;
