-- Demo data of the invoice register: "Nachtzug nach Paris" settled in seven cinemas (none in
-- Cologne, whose only engagement stays cancelled) over this year and the two before, each week
-- invoiced under the year's next invoice number. Printed invoices keep their document as PDF, as a
-- print run leaves them; the Zurich invoice of last year is cancelled by a printed cancellation
-- invoice, and what Zurich had paid on it is paid back; the newest invoice of this year (Leipzig) is
-- not printed yet, so the register renders its draft (it goes by letter: the unprinted run by
-- e-mail stays as the print tests know it). All weeks are paid, so that no operator gets an open
-- item from them. Graz, Vienna and Zurich show
-- their country code. The dates follow the day of installation; every week lies at least three days
-- back, so that the lists of this and next week stay as they are.

DO $$
DECLARE
  y integer := extract(year FROM current_date)::integer;
  erster date := make_date(extract(year FROM current_date)::integer, 1, 2);
  r record;
  v_einsatz integer;
  v_job integer;
  v_nummer integer;
  v_theater text;
BEGIN
  FOR r IN
    SELECT * FROM (VALUES
      (1, 9, 18, 5, make_date(y - 2, 3, 12), 412, 4326.00, true, NULL::date),
      (2, 12, 22, 1, make_date(y - 2, 9, 18), 298, 3129.00, true, NULL::date),
      (3, 13, 23, 6, make_date(y - 1, 5, 7), 366, 5124.00, true, make_date(y - 1, 5, 21)),
      (4, 3, 6, 2, make_date(y - 1, 11, 26), 501, 5260.50, true, NULL::date),
      (5, 11, 21, 2, greatest(erster, current_date - 30), 287, 3013.50, true, NULL::date),
      (6, 8, 16, 5, greatest(erster, current_date - 9), 344, 3612.00, true, NULL::date),
      (7, 6, 13, 4, greatest(erster, current_date - 3), 199, 2089.50, false, NULL::date)
    ) AS p (Nr, TheaterID, HausID, BetreiberID, Belegdatum, Besucher, Kasse, Gedruckt, Storno)
    ORDER BY Nr
  LOOP
    INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                         Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger,
                         VorstellungenTag, Erstellung)
    VALUES (7700 + r.Nr, 1, extract(year FROM r.Belegdatum - 10)::integer, 16, r.TheaterID, r.HausID, r.BetreiberID,
            r.Belegdatum - 10, r.Belegdatum - 4, r.Belegdatum + 3, r.Belegdatum + 17, 0.45, 0.00, 5, 1, 4,
            r.Belegdatum - 31)
    RETURNING EinsatzID INTO v_einsatz;
    -- settled on the document date, the planning values kept as the settlement keeps them
    INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
    SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz WHERE EinsatzID = v_einsatz;
    INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, MwStEnthalten)
    VALUES (v_einsatz, r.Belegdatum, r.Besucher, r.Kasse, round(r.Kasse * 7 / 107, 2));
    v_nummer := fnNextRechnungsnummer(r.Belegdatum, NULL);
    UPDATE Einsatz SET Belegdatum = r.Belegdatum, Rechnungsnummer = v_nummer WHERE EinsatzID = v_einsatz;
    SELECT replace(replace(replace(Theater, 'ä', '\344'), 'ö', '\366'), 'ü', '\374') INTO v_theater
    FROM Theater WHERE TheaterID = r.TheaterID;
    -- the job takes number and document date from the engagement
    INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Drucktext, Datum, DokumentDatum, DokumentPDF)
    VALUES (v_einsatz, 1, 8, CASE WHEN r.Gedruckt THEN 2 ELSE 0 END, 'Rechnung',
            CASE WHEN r.Gedruckt THEN r.Belegdatum + time '11:20' END,
            CASE WHEN r.Gedruckt THEN r.Belegdatum + time '11:20' END,
            CASE WHEN r.Gedruckt THEN pg_temp.demo_brief(ARRAY[
              v_theater, '', 'Rechnung Nr. ' || v_nummer || '/' || extract(year FROM r.Belegdatum),
              'Nachtzug nach Paris, Termin ' || (7700 + r.Nr) || '-1/' || to_char(r.Belegdatum - 10, 'YY'),
              '', 'Besucher ' || r.Besucher || ', Kasse ' || replace(to_char(r.Kasse, 'FM99990.00'), '.', ',') || ' EUR'])
            END)
    RETURNING TBDruckID INTO v_job;
    -- paid ten days after the document date (or yesterday; the Leipzig week ahead of its invoice),
    -- so that no demo operator gets an open item from these weeks
    INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, Notiz)
    SELECT v_einsatz, least(r.Belegdatum + 10, current_date - 1), least(r.Belegdatum + 10, current_date - 1),
           b.Rechnungsbetrag, 'Überweisung'
    FROM EinsatzBerechnet b WHERE b.EinsatzID = v_einsatz;
    IF r.Storno IS NOT NULL THEN
      -- the cancellation invoice has a number of its own and names the invoice it cancels
      v_nummer := fnNextRechnungsnummer(r.Storno, NULL);
      UPDATE Einsatz SET Belegdatum = r.Storno, Rechnungsnummer = v_nummer WHERE EinsatzID = v_einsatz;
      INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Drucktext, Datum, DokumentDatum,
                           DokumentPDF, StornierteTBDruckID)
      VALUES (v_einsatz, 1, 11, 2, 'Stornorechnung', r.Storno + time '09:45', r.Storno + time '09:45',
              pg_temp.demo_brief(ARRAY[v_theater, '', 'Stornorechnung Nr. ' || v_nummer || '/'
                                       || extract(year FROM r.Storno), 'Gutschrift zur Rechnung zum Termin '
                                       || (7700 + r.Nr) || '-1/' || to_char(r.Belegdatum - 10, 'YY')]),
              v_job);
      -- the credit note ends the claim the cinema had paid: the distributor pays the amount back a
      -- week later, so that the week owes nothing either way
      INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, Notiz)
      SELECT v_einsatz, r.Storno + 7, r.Storno + 7, -sum(z.BruttoBetrag), 'Rückzahlung zur Stornorechnung'
      FROM Zahlung z WHERE z.EinsatzID = v_einsatz;
    END IF;
  END LOOP;
END $$;
