-- Demo data of the payments made from the receipt module: one collective invoice of Rheinkino
-- (operator 4) for its three settled weeks 6106-1, 6107-1 and 6108-1, all under one invoice
-- number, and the receipt that pays it naming only that number ("RE <n>/<yy>"), from a payer the
-- import could not match to an operator. "Neu aus TB-Nr." with the invoice number offers the three
-- engagements to choose from, and the first payment offers Rheinkino as the receipt's operator.

DO $$
DECLARE
  v_beleg date := current_date - 5;
  v_nummer integer := fnNextRechnungsnummer(current_date - 5, NULL);
BEGIN
  UPDATE Einsatz SET Rechnungsnummer = v_nummer, Belegdatum = v_beleg
  WHERE EinsatzID IN (SELECT EinsatzID FROM Einsatz WHERE TBNr IN (6106, 6107, 6108) AND TBWoche = 1);
  -- the jobs take number and document date from their engagement
  INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum, Rechnungsnummer, Belegdatum)
  SELECT EinsatzID, 1, 8, 2, Belegdatum + time '10:15', Rechnungsnummer, Belegdatum
  FROM Einsatz WHERE TBNr IN (6106, 6107, 6108) AND TBWoche = 1
  ORDER BY TBNr;
  INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Verwendungszweck, Belegnummer,
                               ZahlungseingangArtID)
  VALUES (0, 1, current_date - 2,
          (SELECT sum(b.Restbetrag) FROM EinsatzBerechnet b JOIN Einsatz e ON e.EinsatzID = b.EinsatzID
           WHERE e.TBNr IN (6106, 6107, 6108) AND e.TBWoche = 1),
          'Sammelrechnung RE ' || v_nummer || '/' || to_char(v_beleg, 'YY') || ' Rheinkino', 'KA 2026/118', 1);
END
$$;
