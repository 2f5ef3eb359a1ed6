-- Demo data of the payments made from the receipt module: Rheinkino (operator 4) invoiced its three
-- settled weeks 6106-1, 6107-1 and 6108-1 on one day, each week under its own number, and pays
-- them with one receipt that names only the invoice numbers ("RE <n>/<yy>"), from a payer the
-- import could not match to an operator. "Neu aus TB-Nr." with one of the numbers finds its
-- engagement, and the first payment offers Rheinkino as the receipt's operator.

DO $$
DECLARE
  v_beleg date := current_date - 5;
  v_einsatz integer;
  v_nummer integer;
  v_nummern text[] := '{}';
BEGIN
  FOR v_einsatz IN
    SELECT EinsatzID FROM Einsatz WHERE TBNr IN (6106, 6107, 6108) AND TBWoche = 1 ORDER BY TBNr
  LOOP
    v_nummer := fnNextRechnungsnummer(v_beleg, NULL);
    UPDATE Einsatz SET Rechnungsnummer = v_nummer, Belegdatum = v_beleg WHERE EinsatzID = v_einsatz;
    -- the job takes number and document date from its engagement
    INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum)
    VALUES (v_einsatz, 1, 8, 2, v_beleg + time '10:15');
    v_nummern := v_nummern || (v_nummer || '/' || to_char(v_beleg, 'YY'));
  END LOOP;
  INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Verwendungszweck, Belegnummer,
                               ZahlungseingangArtID)
  VALUES (0, 1, current_date - 2,
          (SELECT sum(b.Restbetrag) FROM EinsatzBerechnet b JOIN Einsatz e ON e.EinsatzID = b.EinsatzID
           WHERE e.TBNr IN (6106, 6107, 6108) AND e.TBWoche = 1),
          'Sammelzahlung RE ' || array_to_string(v_nummern, ', ') || ' Rheinkino', 'KA 2026/118', 1);
END
$$;
