-- Cancelling and deleting a payment receipt ("Stornieren" and "Löschen" of the receipt module).
--
-- CanDelete 0 cancels the receipt: its payments are deleted (the journal reverses them in the open
-- period) and it gets its cancellation date; its rest becomes 0 by the rest rule of the receipt
-- trigger. CanDelete 1 deletes a cancelled receipt: the statement line it was made from is freed
-- for a new receipt, and the receipt row goes.
--
-- The receipt row is locked first, so that two workstations cancelling, deleting or paying from
-- one receipt at the same time take turns; the later one finds the receipt as the first left it.
-- A refusal raises its German message, which the window shows as it shows any database error, and
-- leaves everything as it was. A payment whose journal line lies in a closed payment period (booked
-- before DB.MinBuchungsdatumZahlung) cannot be taken back any more, so neither can its receipt.
CREATE PROCEDURE dbo.StorniereZahlungseingang(ZahlungseingangID integer, CanDelete integer)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  v_id        integer := StorniereZahlungseingang.ZahlungseingangID;
  v_loeschen  integer := StorniereZahlungseingang.CanDelete;
  v_storno    timestamp(3);
  v_beleg     citext;
  v_offen_ab  date;
BEGIN
  IF v_id IS NULL OR v_id <= 0 THEN
    RAISE EXCEPTION 'Es ist kein Zahlungseingang ausgewählt.' USING ERRCODE = 'invalid_parameter_value';
  END IF;
  IF v_loeschen IS NULL OR v_loeschen NOT IN (0, 1) THEN
    RAISE EXCEPTION 'Unbekannter Vorgang % für den Zahlungseingang (0 stornieren, 1 löschen).', v_loeschen
      USING ERRCODE = 'invalid_parameter_value';
  END IF;

  SELECT e.Stornodatum, COALESCE(NULLIF(e.Belegnummer, ''), e.ZahlungseingangID::text)
    INTO v_storno, v_beleg
    FROM Zahlungseingang e
   WHERE e.ZahlungseingangID = v_id
     FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Den Zahlungseingang % gibt es nicht mehr; er wurde inzwischen gelöscht.', v_id
      USING ERRCODE = 'no_data_found';
  END IF;

  IF v_loeschen = 0 THEN
    IF v_storno IS NOT NULL THEN
      RAISE EXCEPTION 'Der Zahlungseingang ''%'' ist bereits storniert (am %).', v_beleg,
        to_char(v_storno, 'DD.MM.YYYY') USING ERRCODE = 'check_violation';
    END IF;
    SELECT d.MinBuchungsdatumZahlung INTO v_offen_ab FROM DB d WHERE d.DBID = 1;
    IF v_offen_ab IS NOT NULL AND EXISTS (
         SELECT 1 FROM Zahlung z
           JOIN Fibu f ON f.GruppeID = 4 AND f.BelegID = z.ZahlungID
          WHERE z.ZahlungseingangID = v_id AND f.Buchungsdatum < v_offen_ab) THEN
      RAISE EXCEPTION 'Der Zahlungseingang ''%'' kann nicht storniert werden: eine seiner Zahlungen ist in einer '
                      'abgeschlossenen Zahlungsperiode gebucht (offen ab %).', v_beleg,
                      to_char(v_offen_ab, 'DD.MM.YYYY') USING ERRCODE = 'check_violation';
    END IF;
    DELETE FROM Zahlung z WHERE z.ZahlungseingangID = v_id;
    UPDATE Zahlungseingang e SET Stornodatum = localtimestamp WHERE e.ZahlungseingangID = v_id;
  ELSE
    IF v_storno IS NULL THEN
      RAISE EXCEPTION 'Der Zahlungseingang ''%'' ist nicht storniert; nur ein stornierter Zahlungseingang kann '
                      'gelöscht werden.', v_beleg USING ERRCODE = 'check_violation';
    END IF;
    -- a cancelled receipt has no payments; one that still has some was cancelled by other means,
    -- and deleting it would take money out of the books unseen
    IF EXISTS (SELECT 1 FROM Zahlung z WHERE z.ZahlungseingangID = v_id) THEN
      RAISE EXCEPTION 'Der Zahlungseingang ''%'' hat noch Zahlungen und kann nicht gelöscht werden.', v_beleg
        USING ERRCODE = 'check_violation';
    END IF;
    UPDATE Umsatz u SET ZahlungseingangID = 0 WHERE u.ZahlungseingangID = v_id;
    DELETE FROM Zahlungseingang e WHERE e.ZahlungseingangID = v_id;
  END IF;
END $$;
