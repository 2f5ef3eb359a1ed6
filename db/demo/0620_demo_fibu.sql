-- Demo accounting: the accounts of the document types the journal books, and a closed period.
--
-- The journal lines of the demo are written by the database, as every workstation's are: the
-- deferred triggers noted each engagement whose payments, surcharges and settlements the demo files
-- wrote. They are written here, before the closing, so that the oldest ones lie in the closed
-- period as they would after a real closing; later demo files are journalled at the end of the
-- installation, in the open period.
SELECT fnFibuVorgemerkteBuchen();

-- The accounts per document type, numbered group × 100 + kind: film rent and side revenues,
-- the surcharges the demo books, and the payments per bank account.
INSERT INTO FibuBelegart (FibuBelegartID, Belegart, MwStID, Konto, Gegenkonto, Aktiv) VALUES
  (100, 'Filmmiete (Journal)', 5, 10000, 8400, 1),
  (200, 'Nebenerlöse (Journal)', 5, 10000, 8410, 1),
  (303, 'Verzugzins', 0, 10000, 2650, 1),
  (305, 'RZ', 5, 8420, 10000, 1),
  (316, 'VPF', 5, 8430, 10000, 1),
  (400, 'Zahlung (automatisch)', 0, 1200, 10000, 1),
  (401, 'Zahlung Hausbank Berlin', 0, 1200, 10000, 1),
  (402, 'Zahlung Hausbank Wien', 0, 1210, 10000, 1);

-- Bookkeeping has closed everything up to the end of the year before last, payments included, but
-- never the year of the demo's first bookings (booking 1 and its weeks, the base of many examples):
-- the invoice register's oldest weeks and their payments lie in the closed period, all later lines
-- are open. The first of a month, never past the running month, as the database demands.
UPDATE DB SET MinBuchungsdatum = o.Ab, MinBuchungsdatumZahlung = o.Ab
FROM (SELECT make_date(least(extract(year FROM current_date)::integer - 1,
                             (SELECT e.TBJahr FROM Einsatz e WHERE e.EinsatzID = 1)), 1, 1) AS Ab) o
WHERE DBID = 1;
