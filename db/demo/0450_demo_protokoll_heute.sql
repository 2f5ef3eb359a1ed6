-- Job-log entries of the day of installation for the logins the demo is tried with: the job-log
-- window opens on the user's own entries of today. The administrator ran the accounting export,
-- "demo" read a bank statement and the partner distributor's login exported its keys. Kinds and
-- titles differ from those the programs' own runs write, so that counts of those stay apart.
WITH heute AS (
  SELECT date_trunc('day', localtimestamp) AS beginn, localtimestamp(0) AS jetzt
)
INSERT INTO Protokoll (ProtokollTyp, Titel, Protokoll, Meldung, Fehlerlevel, Zeitstempel, Benutzer, Computer)
SELECT v.Typ, v.Titel, v.Protokoll, v.Meldung, v.Fehlerlevel, greatest(h.beginn, h.jetzt - v.Vorher), v.Benutzer,
       v.Computer
FROM heute h
CROSS JOIN (VALUES
  (8, 'SEPA-Lastschriften Dezember', 'Lastschriftdatei mit 5 Einzügen erstellt' || chr(10) || 'Summe 18.240,50 EUR',
   'Fertig', 0, interval '25 minutes', 'postgres', 'zentrale-01'),
  (5, 'Kontoauszug 2026-231', 'Kontoauszug eingelesen' || chr(10) || '3 Buchungen zugeordnet, 1 offen',
   'Eine Zahlung ohne passende Rechnung', 100, interval '10 minutes', 'demo', 'dispo-02'),
  (4, 'Schlüsselexport Achtfilm', 'Acht Tage Regen: Schlüssel für Alpenlicht München erstellt', 'Fertig', 0,
   interval '5 minutes', 'jxxerqmqfvhvxylpw', 'achtfilm-01')
) AS v (Typ, Titel, Protokoll, Meldung, Fehlerlevel, Vorher, Benutzer, Computer);
