-- Demo accounting document types: the accounts and counter-accounts of the film-rent invoices and
-- credit notes and of the payments, so that the master-data browser's accounting page shows rows.
-- The id is group × 100 + kind.
INSERT INTO FibuBelegart (FibuBelegartID, Belegart, MwStID, Konto, Gegenkonto, Aktiv) VALUES
  (101, 'Filmmiete', 5, 10000, 8400, 1),
  (102, 'Filmmiete ermäßigt', 1, 10000, 8300, 1),
  (103, 'Reklamekosten', 5, 10000, 8410, 1),
  (201, 'Gutschrift Filmmiete', 5, 8400, 10000, 1),
  (301, 'Zahlungseingang Hausbank Berlin', 0, 1200, 0, 1),
  (302, 'Zahlungseingang Hausbank Wien', 0, 1210, 0, 1);
