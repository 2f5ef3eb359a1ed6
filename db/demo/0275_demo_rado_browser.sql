-- A user's own folder tree for the definition browser ("RADO"), so that the running program shows
-- folders beside the system tree, a subfolder with its path, a definition of every output kind (a
-- report, a workbook, XML with schema, JSON) over a context and as a free statement, each with a
-- description in Markdown, a folder owned by another user (the login "demo"), and a subfolder of
-- the example tree 800030 whose definition shows the example warning.
INSERT INTO RADOFolder (RADOFolderID, RADOParentFolderID, RADOFolderName, Benutzer) VALUES
  (900300, 0, 'Auswertungen', ''),
  (900301, 900300, 'Monatslisten', ''),
  (900302, 900300, 'Exporte', ''),
  (900310, 0, 'Privat (demo)', 'demo'),
  (900320, 800030, 'Kinobeispiele', '');

-- a report over the context "Einsatz", with grouping and order shown part by part
INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                       SQLSelect, SQLWhere, SQLGroupBy, SQLOrderBy, UseReport, Report, Benutzer)
VALUES ('Besucher je Film', 900300, 1,
        E'# Besucher je Film\n\nSumme der **Besucher** und der *Kasse* je Film über die Einsätze der Auswahl.\n\n'
        '- gruppiert nach Titel\n- sortiert nach den meisten Besuchern',
        '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D50}', '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D50}',
        'Titel, SUM(Besucher) AS Besucher, SUM(Kasse) AS Kasse', 'Besucher > 0', 'Titel',
        'SUM(Besucher) DESC', 1,
        convert_to('<?xml version="1.0" encoding="UTF-8"?><Report name="Besucher je Film"><Page/>'
                   '<Band type="PageHeader" height="10"><Text left="0" top="0" width="180" height="7" size="14" '
                   'bold="true">Besucher je Film</Text></Band>'
                   '<Band type="MasterData" dataset="Query" height="5">'
                   '<Text left="0" top="0" width="110" height="5">[Query."Titel"]</Text>'
                   '<Text left="110" top="0" width="30" height="5" align="right">[Query."Besucher"]</Text>'
                   '<Text left="140" top="0" width="40" height="5" align="right">[Query."Kasse"]</Text></Band>'
                   '</Report>', 'UTF8'), '');

-- a workbook of the cinemas as a free statement
INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                       SQLNoContext, UseXLSX, XLSX, Benutzer)
VALUES ('Kinos mit Ort (Excel)', 900301, 0,
        E'Alle Kinos mit **Ort** als Arbeitsmappe; eine Zeile je Kino.',
        '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D51}', '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D51}',
        E'SELECT TheaterID, Theater, Ort\r\nFROM qryTheater\r\nWHERE TheaterID > 0\r\nORDER BY Ort, Theater', 1,
        '<template version="1"><workbook format="auto" worksheet="Kinos" table="Kinos"><fields>'
        '<field name="TheaterID" show="false"/><field name="Theater" footer="rows"/><field name="*"/>'
        '</fields></workbook></template>', '');

-- the films as XML with a schema beside it, and the towns as JSON
INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                       SQLSelect, SQLOrderBy, UseXML, GenerateXSD, XMLRootname, XMLRowname, TargetDir,
                       TargetFilename, Benutzer)
VALUES ('Filme als XML', 900302, 5, 'Die Filme mit Titel und Kurztitel als XML-Datei mit Schema.',
        '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D52}', '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D52}',
        'FilmID, Titel, Kurztitel', 'Titel', 1, 1, 'Filme', 'Film', 'Filme.xml', 'Filme.xml', '');

INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                       SQLNoContext, UseJson, JsonRootName, Benutzer)
VALUES ('Orte als JSON', 900302, 0, 'Die Orte mit Bundesland als JSON.',
        '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D53}', '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D53}',
        E'SELECT OrtID, Ort, Bundesland\r\nFROM qryOrt\r\nWHERE OrtID > 0\r\nORDER BY Ort', 1, 'Orte', '');

-- the other user's folder: its owner opens it whatever the window script says
INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                       SQLSelect, SQLWhere, SQLOrderBy, UseReport, Report, Benutzer)
VALUES ('Meine Einsätze', 900310, 1, 'Die Einsätze der Auswahl, nach Buchungsnummer.',
        '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D54}', '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D54}',
        'EinsatzID, TBNr, Titel, Theater', '', 'TBNr', 1,
        convert_to('<?xml version="1.0" encoding="UTF-8"?><Report name="Meine Einsätze"><Page/>'
                   '<Band type="MasterData" dataset="Query" height="5">'
                   '<Text left="0" top="0" width="25" height="5">[Query."TBNr"]</Text>'
                   '<Text left="25" top="0" width="80" height="5">[Query."Titel"]</Text>'
                   '<Text left="105" top="0" width="75" height="5">[Query."Theater"]</Text></Band>'
                   '</Report>', 'UTF8'), 'demo');

-- an example below 800030: updates may replace it, so the browser warns
INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                       SQLNoContext, UseJson, JsonRootName, Benutzer)
VALUES ('Kinos je Ort', 900320, 0,
        E'Beispiel: die **Anzahl der Kinos** je Ort.\n\nKopieren Sie das Beispiel, bevor Sie es anpassen.',
        '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D55}', '{8A3C1E20-4B6D-4F1A-9C2E-0D1B2A3C4D55}',
        E'SELECT Ort, COUNT (*) AS Kinos\r\nFROM qryTheater\r\nWHERE TheaterID > 0\r\nGROUP BY Ort\r\nORDER BY Ort',
        1, 'Orte', '');
