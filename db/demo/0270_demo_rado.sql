-- Query-engine definitions of a user folder, so that the print dialogs and the engine show real
-- definitions: a list over the context "Betreiber" (its filter dialog is the network filter when
-- no condition is given), a free statement whose condition comes from its flexible filter
-- ([filter]), and one with variables (the number of cinemas, the first one) whose output file takes
-- its name from a field of the first row ({Ort}).
INSERT INTO RADOFolder (RADOFolderID, RADOParentFolderID, RADOFolderName, Benutzer)
VALUES (900200, 0, 'Eigene Listen', '');

INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                       SQLSelect, SQLWhere, SQLOrderBy, UseReport, Report, Benutzer)
VALUES ('Betreiber mit Bank', 900200, 2, 'Betreiber mit Kundennummer und Bankverbindung',
        '{6E1C7B1A-0C1D-4B57-9A0E-1D2C3B4A5F60}', '{6E1C7B1A-0C1D-4B57-9A0E-1D2C3B4A5F60}',
        'BetreiberID, Betreiber, Kundennummer, Bank, IBAN', 'BetreiberID > 0', 'Betreiber', 1,
        convert_to('<?xml version="1.0" encoding="UTF-8"?><Report name="Betreiber mit Bank"><Page/>'
                   '<Band type="PageHeader" height="10"><Text left="0" top="0" width="180" height="7" size="14" '
                   'bold="true">[ReportTitel]</Text></Band>'
                   '<Band type="MasterData" dataset="Query" height="5">'
                   '<Text left="0" top="0" width="70" height="5">[Query."Betreiber"]</Text>'
                   '<Text left="70" top="0" width="25" height="5">[Query."Kundennummer"]</Text>'
                   '<Text left="95" top="0" width="85" height="5">[Query."Bank"] [Query."IBAN"]</Text></Band>'
                   '</Report>', 'UTF8'), '');

INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                       SQLNoContext, UseFilter, FilterXML, UseReport, Report, Benutzer)
VALUES ('Orte nach Filter', 900200, 0, 'Freie Abfrage der Orte; die Bedingung kommt aus dem Filterdialog',
        '{6E1C7B1A-0C1D-4B57-9A0E-1D2C3B4A5F61}', '{6E1C7B1A-0C1D-4B57-9A0E-1D2C3B4A5F61}',
        E'SELECT OrtID, Ort, Bundesland\r\nFROM qryOrt\r\nWHERE 1=1 [filter]\r\nORDER BY Ort', 1,
        '<QUERY><GROUPS><GROUP><CAPTION>Ort</CAPTION><FILTERS>'
        '<FILTER id="1"><FIELD>Ort</FIELD><CAPTION>Ort</CAPTION><TYPE>text</TYPE></FILTER>'
        '<FILTER id="2"><FIELD>Bundesland</FIELD><CAPTION>Bundesland</CAPTION><TYPE>text</TYPE></FILTER>'
        '</FILTERS></GROUP></GROUPS></QUERY>', 1,
        convert_to('<?xml version="1.0" encoding="UTF-8"?><Report name="Orte nach Filter"><Page/>'
                   '<Band type="PageHeader" height="10"><Text left="0" top="0" width="180" height="7" size="14" '
                   'bold="true">[ReportTitel]</Text></Band>'
                   '<Band type="MasterData" dataset="Query" height="5">'
                   '<Text left="0" top="0" width="90" height="5">[Query."Ort"]</Text>'
                   '<Text left="90" top="0" width="90" height="5">[Query."Bundesland"]</Text></Band>'
                   '</Report>', 'UTF8'), '');

INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                       SQLNoContext, UseVars, Vars, UseJson, JsonRootName, TargetDir, TargetFilename, Benutzer)
VALUES ('Theater je Ort', 900200, 0, 'Theater eines Ortes mit Anzahl; die Datei heißt wie der Ort',
        '{6E1C7B1A-0C1D-4B57-9A0E-1D2C3B4A5F62}', '{6E1C7B1A-0C1D-4B57-9A0E-1D2C3B4A5F62}',
        E'SELECT TheaterID, Theater, Ort, count(*) OVER () AS AnzahlTheater\r\nFROM qryTheater\r\nWHERE TheaterID > 0 AND Ort IS NOT NULL\r\nORDER BY Ort, Theater',
        1, '<vars><var name="anzahl" field="AnzahlTheater" function="first" type="integer"/>'
           '<var name="erstes" field="Theater" function="first" type="string"/></vars>',
        1, 'Theater', '{Ort}.json', '{Ort}.json', '');

-- A user's own list beside the delivered one in the cinemas' print folder (800022), so that the
-- network window's print dialog offers a definition with a flexible filter: the cinemas of the
-- network's selection, narrowed to the towns and states chosen in the filter dialog ([filter]).
INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID,
                       SQLNoContext, UseFilter, FilterXML, UseReport, Report, Benutzer)
VALUES ('Theater nach Filter', 800022, 0, 'Theater der Auswahl, eingegrenzt auf Ort und Status im Filterdialog',
        '{6E1C7B1A-0C1D-4B57-9A0E-1D2C3B4A5F63}', '{6E1C7B1A-0C1D-4B57-9A0E-1D2C3B4A5F63}',
        E'SELECT TheaterID, Theater, Ort, Status\r\nFROM qryTheater\r\nWHERE TheaterID > 0 [filter]\r\nORDER BY Ort, Theater', 1,
        '<QUERY><GROUPS><GROUP><CAPTION>Theater</CAPTION><FILTERS>'
        '<FILTER id="1"><FIELD>Ort</FIELD><CAPTION>Ort</CAPTION><TYPE>text</TYPE></FILTER>'
        '<FILTER id="2"><FIELD>Status</FIELD><CAPTION>Status</CAPTION><TYPE>text</TYPE></FILTER>'
        '</FILTERS></GROUP></GROUPS></QUERY>', 1,
        convert_to('<?xml version="1.0" encoding="UTF-8"?><Report name="Theater nach Filter"><Page/>'
                   '<Band type="PageHeader" height="10"><Text left="0" top="0" width="180" height="7" size="14" '
                   'bold="true">[ReportTitel]</Text></Band>'
                   '<Band type="MasterData" dataset="Query" height="5">'
                   '<Text left="0" top="0" width="80" height="5">[Query."Theater"]</Text>'
                   '<Text left="80" top="0" width="60" height="5">[Query."Ort"]</Text>'
                   '<Text left="140" top="0" width="40" height="5">[Query."Status"]</Text></Band>'
                   '</Report>', 'UTF8'), '');
