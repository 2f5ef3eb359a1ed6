-- Rows and checks of the settlement tables that the database keeps.

-- The derived amounts of engagements, computed as the settlement computes its preview, so that the
-- dialog, the list and the invoice show the same cents. The inputs are the engagement's rental
-- terms and side costs, the rate of its VAT key, its newest Buchung, the distribution country of
-- its cinema (Bezirk.VerleihlandID; no country counts as Germany) and its items and payments.
-- Every amount an invoice shows is rounded to cents half away from zero where it arises
-- (round(numeric, 2) does that): the share of the rent, the VAT. Items arrive rounded.
--   cinema net = takings − the country's deductions + cinema surcharge; in Germany the levy is
--                subtracted too unless "FFA aus Netto"; the basis of the rent always subtracts it
--   film rent  = the guarantee when it is larger than basis × rate, else basis × rate
-- Until the first settlement (no Buchung) nothing is invoiced: film rent, side costs, VAT and gross
-- are 0, so that no open item appears; stored items and payments count as they are.
-- A cancellation invoice ends the claim: while the newest invoice document of the engagement (kind
-- 8, 9 or 11, by key) is a cancellation invoice, RechnungStorniert is set and the claim is 0:
-- Rechnungsbetrag 0, no interest or discount, and the remainder is what was paid, negated: money the
-- operator gets back or that waits for the new invoice. Film rent, side costs, VAT, gross and items
-- stay what the settlement states, because the cancellation invoice prints them (it takes back
-- exactly those figures). A later invoice makes the claim live again. The invoice documents' triggers recompute the row when that changes
-- (fnRechnungStorniert and its triggers come with the print-job table, after this file).
-- Bezahltdatum is the day (document date of the payment) on which the payments, summed in their
-- order, first covered a positive invoice amount of a settled engagement.
-- The states that depend on today (TBStatusNeu 3 and 5) are decided by qryEinsatz, never stored;
-- TBStatusNeu and OPStatus are not kept here.
CREATE FUNCTION fnEinsatzBerechnenMenge(p_EinsatzIDs integer[]) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  -- The rows are locked before they are computed, in a statement of their own: a writer that waited
  -- for another workstation's change of the same engagement then computes from what that one
  -- committed, not from the state before it, and no payment or item drops out of the sums.
  PERFORM 1 FROM EinsatzBerechnet WHERE EinsatzID = ANY (p_EinsatzIDs) ORDER BY EinsatzID FOR UPDATE;
  INSERT INTO EinsatzBerechnet (EinsatzID, TheaterNetto, Filmmiete, Nebenkosten, SummeNetto, MwSt, SummeBrutto,
                                Verrechnung, Zahlung, Rechnungsbetrag, Verzugzins, Skonto, Restbetrag, Bezahltdatum,
                                RechnungStorniert)
  SELECT r.EinsatzID, r.TheaterNetto, r.Filmmiete, r.Nebenkosten, r.Netto, r.MwSt, r.Netto + r.MwSt,
         r.Verrechnung, r.Zahlung, r.Forderung, r.Verzugzins, r.Skonto, r.Forderung - r.Zahlung,
         CASE WHEN r.Abgerechnet AND r.Forderung > 0 THEN (
           SELECT min(p.Tag)::timestamp(3)
           FROM (SELECT COALESCE(z.Belegdatum, z.Datum::date) AS Tag,
                        sum(z.BruttoBetrag) OVER (ORDER BY COALESCE(z.Belegdatum, z.Datum::date), z.ZahlungID) AS Summe
                 FROM Zahlung z WHERE z.EinsatzID = r.EinsatzID) p
           WHERE p.Summe >= r.Forderung) END,
         r.Storniert
  FROM (
    SELECT n.*, CASE WHEN n.Storniert THEN 0 ELSE n.Netto + n.MwSt - n.Verrechnung END AS Forderung
    FROM (
    SELECT f.*, f.Filmmiete + f.Nebenkosten AS Netto, round((f.Filmmiete + f.Nebenkosten) * f.MwStSatz, 2) AS MwSt
    FROM (
      SELECT a.*,
             CASE WHEN NOT a.Abgerechnet THEN 0
                  WHEN a.LMGarantie > round(a.Basis * a.LMSatz, 2) THEN a.LMGarantie
                  ELSE round(a.Basis * a.LMSatz, 2) END AS Filmmiete,
             CASE WHEN a.Abgerechnet THEN a.SeiteKosten ELSE 0 END AS Nebenkosten
      FROM (
        SELECT e.EinsatzID, e.LMSatz, e.LMGarantie, e.Spio + e.Reklame + e.Fracht AS SeiteKosten,
               COALESCE(m.MwStSatz, 0) AS MwStSatz, bu.BuchungID IS NOT NULL AS Abgerechnet,
               k.Ohne - k.FFA AS Basis, CASE WHEN k.FFAausNetto THEN k.Ohne ELSE k.Ohne - k.FFA END AS TheaterNetto,
               st.Storniert,
               COALESCE(v.Verrechnung, 0) AS Verrechnung,
               CASE WHEN st.Storniert THEN 0 ELSE COALESCE(v.Verzugzins, 0) END AS Verzugzins,
               CASE WHEN st.Storniert THEN 0 ELSE COALESCE(v.Skonto, 0) END AS Skonto,
               COALESCE((SELECT sum(z.BruttoBetrag) FROM Zahlung z WHERE z.EinsatzID = e.EinsatzID), 0) AS Zahlung
        FROM Einsatz e
        JOIN Theater t ON t.TheaterID = e.TheaterID
        LEFT JOIN Adresse ad ON ad.AdresseID = t.AdresseID
        LEFT JOIN Ort o ON o.OrtID = ad.OrtID
        LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID
        LEFT JOIN MwSt m ON m.MwStID = e.LMMwStID
        LEFT JOIN LATERAL (
          SELECT b2.BuchungID, b2.Kasse, b2.FFA, b2.FFAausNetto, b2.MwStEnthalten, b2.VgnSt, b2.AKM,
                 b2.Investschilling, b2.Theaterabgaben, b2.Theaterzuschlag
          FROM Buchung b2 WHERE b2.EinsatzID = e.EinsatzID
          ORDER BY b2.BuchungID DESC LIMIT 1) bu ON true
        CROSS JOIN LATERAL (SELECT COALESCE(b.VerleihlandID, 0) IN (0, 1) AS Deutschland,
                                   COALESCE(b.VerleihlandID, 0) = 2 AS Oesterreich) l
        CROSS JOIN LATERAL (
          SELECT CASE WHEN l.Deutschland THEN COALESCE(bu.FFA, 0) ELSE 0 END AS FFA,
                 COALESCE(l.Deutschland AND bu.FFAausNetto = 1, false) AS FFAausNetto,
                 COALESCE(bu.Kasse, 0) + COALESCE(bu.Theaterzuschlag, 0)
                 - CASE WHEN l.Deutschland THEN COALESCE(bu.MwStEnthalten, 0)
                        WHEN l.Oesterreich THEN COALESCE(bu.VgnSt + bu.AKM + bu.Investschilling, 0)
                        ELSE COALESCE(bu.Theaterabgaben, 0) END AS Ohne) k
        LEFT JOIN LATERAL (
          SELECT sum(vr.BruttoBetrag) AS Verrechnung,
                 sum(vr.BruttoBetrag) FILTER (WHERE vr.VerrechnungartID = 3) AS Verzugzins,
                 sum(vr.BruttoBetrag) FILTER (WHERE vr.VerrechnungartID = 15) AS Skonto
          FROM Verrechnung vr WHERE vr.EinsatzID = e.EinsatzID) v ON true
        CROSS JOIN LATERAL (SELECT fnRechnungStorniert(e.EinsatzID) AS Storniert) st
        WHERE e.EinsatzID = ANY (p_EinsatzIDs)) a) f) n) r
  ON CONFLICT (EinsatzID) DO UPDATE SET
    TheaterNetto = EXCLUDED.TheaterNetto, Filmmiete = EXCLUDED.Filmmiete, Nebenkosten = EXCLUDED.Nebenkosten,
    SummeNetto = EXCLUDED.SummeNetto, MwSt = EXCLUDED.MwSt, SummeBrutto = EXCLUDED.SummeBrutto,
    Verrechnung = EXCLUDED.Verrechnung, Zahlung = EXCLUDED.Zahlung, Rechnungsbetrag = EXCLUDED.Rechnungsbetrag,
    Verzugzins = EXCLUDED.Verzugzins, Skonto = EXCLUDED.Skonto, Restbetrag = EXCLUDED.Restbetrag,
    Bezahltdatum = EXCLUDED.Bezahltdatum, RechnungStorniert = EXCLUDED.RechnungStorniert;
END $$;

-- One engagement; nothing when it does not exist (a payment without engagement has key 0).
CREATE FUNCTION fnEinsatzBerechnen(p_EinsatzID integer) RETURNS void
LANGUAGE sql AS $$
  SELECT fnEinsatzBerechnenMenge(ARRAY[p_EinsatzID])
$$;

-- One trigger function for every table that feeds the derived rows. Rows of Einsatz, Buchung,
-- Verrechnung and Zahlung name their engagement; an insert of many engagements at once (demo data,
-- imports) computes them in one statement. A cinema, address, town or district that moves to
-- another country recomputes the settled engagements behind it.
CREATE FUNCTION trg_einsatz_berechnen() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_LEVEL = 'STATEMENT' THEN
    PERFORM fnEinsatzBerechnenMenge(ARRAY(SELECT n.EinsatzID FROM neu n));
    RETURN NULL;
  END IF;
  CASE TG_TABLE_NAME
  WHEN 'theater' THEN
    PERFORM fnEinsatzBerechnenMenge(ARRAY(
      SELECT e.EinsatzID FROM Einsatz e
      WHERE e.TheaterID = NEW.TheaterID AND EXISTS (SELECT 1 FROM Buchung bu WHERE bu.EinsatzID = e.EinsatzID)));
  WHEN 'adresse' THEN
    PERFORM fnEinsatzBerechnenMenge(ARRAY(
      SELECT e.EinsatzID FROM Theater t JOIN Einsatz e ON e.TheaterID = t.TheaterID
      WHERE t.AdresseID = NEW.AdresseID AND EXISTS (SELECT 1 FROM Buchung bu WHERE bu.EinsatzID = e.EinsatzID)));
  WHEN 'ort' THEN
    PERFORM fnEinsatzBerechnenMenge(ARRAY(
      SELECT e.EinsatzID FROM Adresse ad JOIN Theater t ON t.AdresseID = ad.AdresseID
      JOIN Einsatz e ON e.TheaterID = t.TheaterID
      WHERE ad.OrtID = NEW.OrtID AND EXISTS (SELECT 1 FROM Buchung bu WHERE bu.EinsatzID = e.EinsatzID)));
  WHEN 'bezirk' THEN
    PERFORM fnEinsatzBerechnenMenge(ARRAY(
      SELECT e.EinsatzID FROM Ort o JOIN Adresse ad ON ad.OrtID = o.OrtID JOIN Theater t ON t.AdresseID = ad.AdresseID
      JOIN Einsatz e ON e.TheaterID = t.TheaterID
      WHERE o.BezirkID = NEW.BezirkID AND EXISTS (SELECT 1 FROM Buchung bu WHERE bu.EinsatzID = e.EinsatzID)));
  ELSE
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
      PERFORM fnEinsatzBerechnen(OLD.EinsatzID);
    END IF;
    IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND NEW.EinsatzID IS DISTINCT FROM OLD.EinsatzID) THEN
      PERFORM fnEinsatzBerechnen(NEW.EinsatzID);
    END IF;
  END CASE;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_einsatz_berechnen
AFTER INSERT ON Einsatz REFERENCING NEW TABLE AS neu
FOR EACH STATEMENT EXECUTE FUNCTION trg_einsatz_berechnen();

CREATE TRIGGER trg_einsatz_berechnen_update
AFTER UPDATE OF LMSatz, LMGarantie, Spio, Reklame, Fracht, LMMwStID, Stornodatum, Lizenzdatum, TheaterID ON Einsatz
FOR EACH ROW
WHEN (OLD.LMSatz IS DISTINCT FROM NEW.LMSatz OR OLD.LMGarantie IS DISTINCT FROM NEW.LMGarantie
      OR OLD.Spio IS DISTINCT FROM NEW.Spio OR OLD.Reklame IS DISTINCT FROM NEW.Reklame
      OR OLD.Fracht IS DISTINCT FROM NEW.Fracht OR OLD.LMMwStID IS DISTINCT FROM NEW.LMMwStID
      OR OLD.Stornodatum IS DISTINCT FROM NEW.Stornodatum OR OLD.Lizenzdatum IS DISTINCT FROM NEW.Lizenzdatum
      OR OLD.TheaterID IS DISTINCT FROM NEW.TheaterID)
EXECUTE FUNCTION trg_einsatz_berechnen();

CREATE TRIGGER trg_buchung_berechnen
AFTER INSERT OR UPDATE OR DELETE ON Buchung
FOR EACH ROW EXECUTE FUNCTION trg_einsatz_berechnen();

CREATE TRIGGER trg_theater_berechnen
AFTER UPDATE OF AdresseID ON Theater
FOR EACH ROW WHEN (OLD.AdresseID IS DISTINCT FROM NEW.AdresseID)
EXECUTE FUNCTION trg_einsatz_berechnen();

CREATE TRIGGER trg_adresse_berechnen
AFTER UPDATE OF OrtID ON Adresse
FOR EACH ROW WHEN (OLD.OrtID IS DISTINCT FROM NEW.OrtID)
EXECUTE FUNCTION trg_einsatz_berechnen();

CREATE TRIGGER trg_ort_berechnen
AFTER UPDATE OF BezirkID ON Ort
FOR EACH ROW WHEN (OLD.BezirkID IS DISTINCT FROM NEW.BezirkID)
EXECUTE FUNCTION trg_einsatz_berechnen();

CREATE TRIGGER trg_bezirk_berechnen
AFTER UPDATE OF VerleihlandID ON Bezirk
FOR EACH ROW WHEN (OLD.VerleihlandID IS DISTINCT FROM NEW.VerleihlandID)
EXECUTE FUNCTION trg_einsatz_berechnen();

-- A settlement kind's Feldname must name a Netto/Brutto column pair of Lizenzabrechnung, or the
-- licence run would fail on the first film that lists the kind.
CREATE FUNCTION trg_verrechnungart_feldname() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF COALESCE(NEW.Feldname, '') <> '' AND (
       SELECT count(*) FROM pg_catalog.pg_attribute a
       WHERE a.attrelid = 'lizenzabrechnung'::regclass AND NOT a.attisdropped
         AND a.attname IN (lower(NEW.Feldname || 'netto'), lower(NEW.Feldname || 'brutto'))) <> 2 THEN
    RAISE EXCEPTION 'Zum Feldnamen "%" gibt es keine Spalten %Netto und %Brutto in der Lizenzabrechnung.',
      NEW.Feldname, NEW.Feldname, NEW.Feldname
      USING ERRCODE = 'check_violation';
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_verrechnungart_feldname
BEFORE INSERT OR UPDATE OF Feldname ON Verrechnungart
FOR EACH ROW EXECUTE FUNCTION trg_verrechnungart_feldname();

-- A flat price shows "FIX" (state 2) until it is settled. Every flat price gets a booking without
-- figures when it is saved, so that booking alone does not settle it: it is settled once its newest
-- booking carries the cinema's figures (admissions or takings, as the settlement enters them) or it
-- has an invoice document (invoice, estimate invoice or cancellation invoice). PL/pgSQL, because the
-- print-job table is made after the views that call it; the state asks it only for flat prices.
CREATE FUNCTION fnFestpreisUnabgerechnet(p_EinsatzID integer) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN NOT EXISTS (SELECT 1 FROM TBDruck t WHERE t.EinsatzID = p_EinsatzID AND fnIstRechnungsart(t.Art))
     AND NOT EXISTS (SELECT 1
                     FROM (SELECT b.Besucher, b.Kasse FROM Buchung b WHERE b.EinsatzID = p_EinsatzID
                           ORDER BY b.BuchungID DESC LIMIT 1) n
                     WHERE n.Besucher <> 0 OR n.Kasse <> 0);
END $$;

-- The state of an engagement (TBStatusNeu), the one rule of the engagement view, the open items and
-- the dunning selection, decided from today and never stored. In this order: cancelled 0,
-- licence-settled 8, a flat price not yet settled 2; not settled: 3 when the settlement is overdue
-- (Abrechnungstermin before today), else 1; settled: 7 overpaid (remainder below 0, also the payments
-- of a cancelled invoice that wait to be returned), 10 invoice cancelled (a cancellation invoice
-- ended the claim and nothing is to be returned), 6 paid (remainder 0), 5 open and due
-- (Zahlungstermin before today), else 4 open.
CREATE FUNCTION fnTBStatusNeu(p_EinsatzID integer, p_Storniert boolean, p_Lizenzabgerechnet boolean,
                              p_Festpreis boolean, p_Abgerechnet boolean, p_Abrechnungstermin date,
                              p_Zahlungstermin date, p_Restbetrag numeric, p_RechnungStorniert boolean)
RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE
           WHEN p_Storniert THEN 0
           WHEN p_Lizenzabgerechnet THEN 8
           WHEN p_Festpreis AND fnFestpreisUnabgerechnet(p_EinsatzID) THEN 2
           WHEN NOT p_Abgerechnet THEN CASE WHEN p_Abrechnungstermin < localtimestamp::date THEN 3 ELSE 1 END
           WHEN p_Restbetrag < 0 THEN 7
           WHEN COALESCE(p_RechnungStorniert, false) THEN 10
           WHEN p_Restbetrag = 0 THEN 6
           WHEN p_Zahlungstermin < localtimestamp::date THEN 5
           ELSE 4
         END
$$;
