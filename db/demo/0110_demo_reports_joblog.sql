-- Demo data of the shell: two report templates as the workstations fetch them into their report
-- folder (a shared one below Reports\ and a user's own below Reports\Benutzer\), and job-log entries
-- of other users, some of them older than the fourteen days the start-up purge keeps.

INSERT INTO Files (Filepattern, Filename, LastModified, DATA) VALUES
  ('*.rav', 'Reports\Theaterliste.rav', localtimestamp - interval '40 days', convert_to(
'<?xml version="1.0" encoding="UTF-8"?>
<Report Name="Theaterliste" Title="Theaterliste">
  <Page Orientation="Portrait" Margins="15,15,15,15">
    <Band Type="PageHeader" Height="12">
      <Text Left="0" Top="0" Width="120" Font="Arial,12,bold">Theaterliste</Text>
      <Text Left="140" Top="0" Width="40" Align="right">[Date]</Text>
    </Band>
    <Band Type="MasterData" DataSet="Theater" Height="6">
      <Text Left="0" Width="20">[Theater."TheaterNr"]</Text>
      <Text Left="22" Width="80">[Theater."Theater"]</Text>
      <Text Left="104" Width="60">[Theater."Ort"]</Text>
    </Band>
    <Band Type="PageFooter" Height="8">
      <Line Left="0" Top="0" Width="180"/>
      <Text Left="140" Top="2" Width="40" Align="right">Seite [Page]</Text>
    </Band>
  </Page>
</Report>
', 'UTF8')),
  ('*.rav', 'Reports\Benutzer\Dispoliste Anna.rav', localtimestamp - interval '3 days', convert_to(
'<?xml version="1.0" encoding="UTF-8"?>
<Report Name="Dispoliste Anna" Title="Dispoliste der Woche">
  <Page Orientation="Landscape" Margins="10,10,10,10">
    <Band Type="PageHeader" Height="12">
      <Text Left="0" Top="0" Width="160" Font="Arial,12,bold">Dispoliste der Woche</Text>
    </Band>
    <Band Type="MasterData" DataSet="Einsatz" Height="6">
      <Text Left="0" Width="20">[Einsatz."TBNr"]</Text>
      <Text Left="22" Width="90">[Einsatz."Titel"]</Text>
      <Text Left="114" Width="80">[Einsatz."Theater"]</Text>
      <Text Left="196" Width="30" Format="dd.mm.yyyy">[Einsatz."TerminVon"]</Text>
    </Band>
  </Page>
</Report>
', 'UTF8'));

-- Job-log entries of other users: two of this week, three older than fourteen days.
INSERT INTO Protokoll (ProtokollTyp, Titel, Protokoll, Meldung, Fehlerlevel, Zeitstempel, Benutzer, Computer) VALUES
  (6, 'Dispochef Wochenlauf', 'Filmlager Nord: 4 Kopien disponiert', 'Fertig', 0,
   localtimestamp - interval '1 day', 'anna.berger', 'dispo-01'),
  (5, 'Kontoauszug-Import', 'Kontoauszug 2026-014 eingelesen' || chr(10) || '12 Buchungen zugeordnet', 'Fertig', 0,
   localtimestamp - interval '2 days 3 hours', 'jonas.keller', 'buha-02'),
  (4, 'KDM-Export', 'Lichtspiele Würzburg: Schlüssel erstellt', 'Zertifikat läuft bald ab', 100,
   localtimestamp - interval '18 days', 'anna.berger', 'dispo-01'),
  (8, 'SEPA-Lastschriften', 'Lastschriftdatei mit 7 Einzügen erstellt', 'Fertig', 0,
   localtimestamp - interval '25 days', 'jonas.keller', 'buha-02'),
  (5, 'Kontoauszug-Import', 'Kontoauszug 2025-212 eingelesen', 'Datei konnte nicht gelesen werden', 200,
   localtimestamp - interval '31 days', 'petra.lang', 'buha-01');
