-- Cancelling and deleting a payment receipt ("Stornieren" and "Löschen" of the receipt module).
--
-- CanDelete 0 cancels the receipt: its payments are deleted (the journal reverses them in the open
-- period) and it gets its cancellation date; its rest becomes 0 by the rest rule of the receipt
-- trigger. The interest on arrears its payments charged (the kind-3 items a payment links through
-- Zahlung.VerrechnungID) goes with them, for money never paid was never paid late: an item is
-- deleted, and with it its unprinted notice (by the item's delete trigger); an item the journal
-- holds in a closed period can only be cancelled by the amount 0,00, so it gets that, and its
-- unprinted notice is dropped here. A notice already printed stays; the function returns those, so
-- that the user can correct them by hand. CanDelete 1 deletes a cancelled receipt: the statement
-- line it was made from is freed for a new receipt, and the receipt row goes.
--
-- The receipt row is locked first, so that two workstations cancelling, deleting or paying from
-- one receipt at the same time take turns; the later one finds the receipt as the first left it.
-- A refusal raises its German message, which the window shows as it shows any database error, and
-- leaves everything as it was. A payment whose journal line lies in a closed payment period (booked
-- before DB.MinBuchungsdatumZahlung) cannot be taken back any more, so neither can its receipt.
--
-- fnStorniereZahlungseingang returns one row per printed interest notice of a cancelled receipt
-- (the engagement's booking number as displayed, the notice's print date), none otherwise; the
-- procedure StorniereZahlungseingang does the same for callers that need no answer.
CREATE FUNCTION dbo.fnStorniereZahlungseingang(ZahlungseingangID integer, CanDelete integer)
RETURNS TABLE (TBNummer text, Gedruckt date)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  v_id        integer := fnStorniereZahlungseingang.ZahlungseingangID;
  v_loeschen  integer := fnStorniereZahlungseingang.CanDelete;
  v_storno    timestamp(3);
  v_beleg     citext;
  v_offen_ab  date;
  v_zinsen    integer[];
  v_gesperrt  integer[];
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
    -- the interest items of the payments, in ascending key as rows are locked everywhere
    SELECT COALESCE(array_agg(v.VerrechnungID ORDER BY v.VerrechnungID), '{}')
      INTO v_zinsen
      FROM Verrechnung v
     WHERE v.VerrechnungartID = 3
       AND v.VerrechnungID IN (SELECT z.VerrechnungID FROM Zahlung z
                                WHERE z.ZahlungseingangID = v_id AND z.VerrechnungID > 0);
    PERFORM 1 FROM Verrechnung v WHERE v.VerrechnungID = ANY (v_zinsen) ORDER BY v.VerrechnungID FOR UPDATE;
    -- those the journal holds in a closed period
    SELECT COALESCE(array_agg(DISTINCT f.BelegID), '{}')
      INTO v_gesperrt
      FROM Fibu f CROSS JOIN DB d
     WHERE d.DBID = 1 AND f.GruppeID = 3 AND f.BelegID = ANY (v_zinsen)
       AND f.Buchungsdatum < fnFibuErsterOffenerTag(3, d.MinBuchungsdatum, d.MinBuchungsdatumZahlung);

    RETURN QUERY
      SELECT e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2), t.Datum::date
        FROM TBDruck t JOIN Einsatz e ON e.EinsatzID = t.EinsatzID
       WHERE t.Art = 7 AND t.VerrechnungID = ANY (v_zinsen) AND t.Datum IS NOT NULL
       ORDER BY t.Datum, t.TBDruckID;

    DELETE FROM Zahlung z WHERE z.ZahlungseingangID = v_id;
    DELETE FROM Verrechnung v WHERE v.VerrechnungID = ANY (v_zinsen) AND NOT v.VerrechnungID = ANY (v_gesperrt);
    UPDATE Verrechnung v SET NettoBetrag = 0, BruttoBetrag = 0
     WHERE v.VerrechnungID = ANY (v_gesperrt);
    DELETE FROM TBDruck t WHERE t.Art = 7 AND t.Datum IS NULL AND t.VerrechnungID = ANY (v_gesperrt);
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

CREATE PROCEDURE dbo.StorniereZahlungseingang(ZahlungseingangID integer, CanDelete integer)
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM dbo.fnStorniereZahlungseingang(StorniereZahlungseingang.ZahlungseingangID,
                                         StorniereZahlungseingang.CanDelete);
END $$;

-- Taking a cancellation back ("Storno aufheben"): the receipt is live again, and its rest, kept by
-- the receipt's trigger, is its whole amount, for the cancellation left it no payments. Users hold
-- no right on the cancellation date: only this routine and the cancellation above write it, so
-- that a receipt cannot be cancelled without its payments going or live again with less than they
-- assign. Returns whether a cancelled receipt was found.
CREATE FUNCTION dbo.fnZahlungseingangStornoAufheben(p_ZahlungseingangID integer) RETURNS boolean
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE Zahlungseingang e SET Stornodatum = NULL
   WHERE e.ZahlungseingangID = p_ZahlungseingangID AND e.ZahlungseingangID > 0 AND e.Stornodatum IS NOT NULL;
  RETURN FOUND;
END $$;
