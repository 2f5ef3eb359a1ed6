-- Demo data of the invoice register: "Nachtzug nach Paris" settled in seven cinemas (none in
-- Cologne, whose only engagement stays cancelled) from 2024 to this year, each week invoiced under
-- the year's next invoice number. Printed invoices keep their document as PDF, as a print run
-- leaves them: the documents are the program's own, rendered once from these rows and loaded by
-- 0525_demo_rechnungen_pdf.sql (tests/support/demo-rechnungen renders them again). A stored
-- document prints its dates, so the printed weeks lie on fixed days, and their numbers are taken
-- before any invoice whose date follows the day of installation (0530_demo_rechnungsnummern.sql).
-- The Zurich invoice of 2025 is cancelled by a printed cancellation invoice, and what Zurich had
-- paid on it is paid back; the newest invoice (Leipzig, three days back within this year) is not
-- printed yet, so the register renders its draft (it goes by letter: the unprinted run by e-mail
-- stays as the print tests know it). All weeks are paid, so that no operator gets an open item
-- from them. Graz, Vienna and Zurich show their country code; their operators are charged no German
-- VAT on the film rent (reverse charge in Austria). Every week lies at least three days back, so
-- that the lists of this and next week stay as they are.

-- Gives a printed invoice job of the booking its stored document (0525): exactly one job of the
-- kind, printed and still without document, or the documents no longer fit the demo and the
-- installation stops.
CREATE FUNCTION pg_temp.demo_rechnung_dokument(aTBNr integer, aTBWoche integer, aTBJahr integer, aArt integer,
                                               aPDF bytea) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_anzahl integer;
BEGIN
  UPDATE TBDruck t SET DokumentPDF = aPDF, DokumentDatum = t.Datum
  FROM Einsatz e
  WHERE e.EinsatzID = t.EinsatzID AND e.TBNr = aTBNr AND e.TBWoche = aTBWoche AND e.TBJahr = aTBJahr
    AND t.Art = aArt AND t.Datum IS NOT NULL AND t.DokumentPDF IS NULL;
  GET DIAGNOSTICS v_anzahl = ROW_COUNT;
  IF v_anzahl <> 1 THEN
    RAISE EXCEPTION 'Das gespeicherte PDF zu %-%/% (Art %) passt zu % gedruckten Belegen der Demo statt zu einem; '
                    'tests/support/demo-rechnungen erzeugt die PDFs neu.', aTBNr, aTBWoche, aTBJahr, aArt, v_anzahl;
  END IF;
END $$;

DO $$
DECLARE
  erster date := make_date(extract(year FROM current_date)::integer, 1, 2);
  r record;
  v_einsatz integer;
  v_job integer;
  v_storno integer;
  v_nummer integer;
BEGIN
  FOR r IN
    WITH woche (Nr, TheaterID, HausID, BetreiberID, Belegdatum, Besucher, Kasse, MwStID, Gedruckt, Storno) AS (
      VALUES
        (1, 9, 18, 5, DATE '2024-03-12', 412, 4326.00, 0, true, NULL::date),
        (2, 12, 22, 1, DATE '2024-09-18', 298, 3129.00, 5, true, NULL::date),
        (3, 13, 23, 6, DATE '2025-05-07', 366, 5124.00, 0, true, DATE '2025-05-21'),
        (4, 3, 6, 2, DATE '2025-11-26', 501, 5260.50, 5, true, NULL::date),
        (5, 11, 21, 2, DATE '2026-11-16', 287, 3013.50, 5, true, NULL::date),
        (6, 8, 16, 5, DATE '2026-12-07', 344, 3612.00, 0, true, NULL::date),
        (7, 6, 13, 4, greatest(erster, current_date - 3), 199, 2089.50, 5, false, NULL::date)
    ),
    -- the register shows invoices of each of the last three years: a year before this one that the
    -- weeks of fixed days leave empty (as they do once the demo is installed a year after them) gets
    -- a printed week in June, Hamburg, whose document was not kept (as printed before documents
    -- were stored)
    luecke AS (
      SELECT 7 + row_number() OVER (ORDER BY j.Jahr) AS Nr, 3, 6, 2, make_date(j.Jahr, 6, 17), 240, 2520.00, 5, true,
             NULL::date
      FROM generate_series(extract(year FROM current_date)::integer - 2, extract(year FROM current_date)::integer - 1)
           AS j (Jahr)
      WHERE NOT EXISTS (SELECT 1 FROM woche w WHERE extract(year FROM w.Belegdatum) = j.Jahr)
    )
    SELECT * FROM woche UNION ALL SELECT * FROM luecke
    ORDER BY Nr
  LOOP
    INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis,
                         Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, TBEmpfaenger,
                         VorstellungenTag, Erstellung)
    VALUES (7700 + r.Nr, 1, extract(year FROM r.Belegdatum - 10)::integer, 16, r.TheaterID, r.HausID, r.BetreiberID,
            r.Belegdatum - 10, r.Belegdatum - 4, r.Belegdatum + 3, r.Belegdatum + 17, 0.45, 0.00, r.MwStID, 1, 4,
            r.Belegdatum - 31)
    RETURNING EinsatzID INTO v_einsatz;
    -- settled on the document date, the planning values kept as the settlement keeps them
    INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie)
    SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz WHERE EinsatzID = v_einsatz;
    INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, MwStEnthalten)
    VALUES (v_einsatz, r.Belegdatum, r.Besucher, r.Kasse, round(r.Kasse * 7 / 107, 2));
    v_nummer := fnNextRechnungsnummer(r.Belegdatum, NULL);
    UPDATE Einsatz SET Belegdatum = r.Belegdatum, Rechnungsnummer = v_nummer WHERE EinsatzID = v_einsatz;
    -- the job takes number and document date from the engagement; a printed one gets its stored
    -- document from 0525
    INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Drucktext, Datum)
    VALUES (v_einsatz, 1, 8, CASE WHEN r.Gedruckt THEN 2 ELSE 0 END, 'Rechnung',
            CASE WHEN r.Gedruckt THEN r.Belegdatum + time '11:20' END)
    RETURNING TBDruckID INTO v_job;
    -- paid ten days after the document date, so that no demo operator gets an open item from these
    -- weeks; a printed week at the latest a week before the installation, so that its payment never
    -- falls on a day of the bank statement's lines (0610), whatever the day; the Leipzig week
    -- yesterday, ahead of its invoice
    INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, Notiz)
    SELECT v_einsatz, t.Tag, t.Tag, b.Rechnungsbetrag, 'Überweisung'
    FROM EinsatzBerechnet b
    CROSS JOIN (SELECT CASE WHEN r.Gedruckt THEN greatest(r.Belegdatum, least(r.Belegdatum + 10, current_date - 7))
                            ELSE least(r.Belegdatum + 10, current_date - 1) END AS Tag) t
    WHERE b.EinsatzID = v_einsatz;
    IF r.Storno IS NOT NULL THEN
      -- the cancellation invoice has a number of its own and names the invoice it cancels; as the
      -- settlement makes it, it is queued before the engagement takes its number (a printed
      -- invoice keeps its number until then), and it is printed after
      v_nummer := fnNextRechnungsnummer(r.Storno, NULL);
      INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Drucktext, StornierteTBDruckID)
      VALUES (v_einsatz, 1, 11, 2, 'Stornorechnung', v_job)
      RETURNING TBDruckID INTO v_storno;
      UPDATE Einsatz SET Belegdatum = r.Storno, Rechnungsnummer = v_nummer WHERE EinsatzID = v_einsatz;
      UPDATE TBDruck SET Datum = r.Storno + time '09:45' WHERE TBDruckID = v_storno;
      -- the credit note ends the claim the cinema had paid: the distributor pays the amount back a
      -- week later, so that the week owes nothing either way
      INSERT INTO Zahlung (EinsatzID, Belegdatum, Datum, BruttoBetrag, Notiz)
      SELECT v_einsatz, r.Storno + 7, r.Storno + 7, -sum(z.BruttoBetrag), 'Rückzahlung zur Stornorechnung'
      FROM Zahlung z WHERE z.EinsatzID = v_einsatz;
    END IF;
  END LOOP;
END $$;
