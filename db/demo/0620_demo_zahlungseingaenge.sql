-- Receipts as the receipt module shows them: Hansa Kino paid two weeks with one transfer, one of
-- them long overdue and charged with interest; Rheinkino paid a few days late, too little interest
-- to charge; a Donau transfer was cancelled (its payments taken back, nothing left on it).
DO $$
DECLARE
  v_ze integer;
  v_einsatz integer;
  v_termin date;
  v_zahlung integer;
  v_zins numeric(18,2);
  v_verrechnung integer;
BEGIN
  INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Verwendungszweck, Belegnummer,
                               ZahlungseingangArtID)
  VALUES (2, 1, current_date - 2, 11000.00, 'TB 6201-1 und 6301-2 Hansa Lichtspiele', 'HK-2026-118', 1)
  RETURNING ZahlungseingangID INTO v_ze;
  SELECT EinsatzID INTO v_einsatz FROM Einsatz WHERE TBNr = 6201 AND TBWoche = 1;
  INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, ZahlungseingangID, Notiz)
  VALUES (v_einsatz, current_date - 2, 7056.70, 1, v_ze, 'TB 6201-1');
  SELECT EinsatzID, Zahlungstermin INTO v_einsatz, v_termin FROM Einsatz WHERE TBNr = 6301 AND TBWoche = 2;
  INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, ZahlungseingangID, Notiz)
  VALUES (v_einsatz, current_date - 2, 3309.39, 1, v_ze, 'TB 6301-2')
  RETURNING ZahlungID INTO v_zahlung;
  -- the interest of the late week at the company's rate, booked as a deduction dated as the payment
  v_zins := round(3309.39 * (SELECT VerzugszinsSatz FROM Verleih WHERE VerleihID = 1)
                  * ((current_date - 2) - v_termin) / 365, 2);
  INSERT INTO Verrechnung (EinsatzID, Belegdatum, IsNetto, NettoBetrag, BruttoBetrag, MwStID, VerrechnungartID)
  VALUES (v_einsatz, current_date - 2, 0, -v_zins, -v_zins, 0, 3)
  RETURNING VerrechnungID INTO v_verrechnung;
  UPDATE Zahlung SET VerrechnungID = v_verrechnung WHERE ZahlungID = v_zahlung;

  INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Verwendungszweck, ZahlungseingangArtID)
  VALUES (4, 1, current_date - 1, 1600.00, 'Rheinkino TB 6107-1', 1)
  RETURNING ZahlungseingangID INTO v_ze;
  SELECT EinsatzID INTO v_einsatz FROM Einsatz WHERE TBNr = 6107 AND TBWoche = 1;
  INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, ZahlungseingangID, Notiz)
  VALUES (v_einsatz, current_date - 1, 1554.12, 1, v_ze, 'TB 6107-1');

  INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Verwendungszweck, ZahlungseingangArtID)
  VALUES (5, 2, current_date - 4, 2099.60, 'Donau Kino TB 6602-1 (doppelt überwiesen)', 1)
  RETURNING ZahlungseingangID INTO v_ze;
  UPDATE Zahlungseingang SET Stornodatum = localtimestamp - interval '1 day', Restbetrag = 0
  WHERE ZahlungseingangID = v_ze;
END $$;
