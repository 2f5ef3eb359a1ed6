-- What the print-job documents read besides qryTBDruck: the distributor and company data of a
-- document, the invoice lines of an engagement and their VAT totals.

-- The distributor of a document and the company it is issued by. The distributor is aVerleihID,
-- or the company itself when the job names none (dunning letters); one row as long as the company
-- exists. Header, footer and logo are the distributor's letterhead.
CREATE FUNCTION procVerleihdaten(aVerleihID integer, aFirmaID integer)
RETURNS TABLE (
  VerleihID integer, Verleih citext, VNameZusatz citext, VKurzname citext, VStrasse citext, VPlz citext,
  VOrt citext, Verleihland citext, Tel citext, Fax citext, Bank citext, BLZ citext, Konto citext, IBAN citext,
  BIC citext, StNr citext, UStNr citext, FFANr integer, VerzugszinsSatz numeric(18,6),
  ImNamenUndAufRechnung smallint, UmsatzSteuerPflichtig smallint, Header citext, Footer citext,
  Header2 citext, Footer2 citext, ExtraText1 citext, ExtraText2 citext, Logo bytea,
  FirmaID integer, Firma citext, FirmaStrasse citext, FirmaPLZ citext, FirmaOrt citext, FirmaUStNr citext
)
LANGUAGE sql STABLE AS $$
  SELECT v.VerleihID, v.VName, v.VNameZusatz, v.VKurzname, v.VStrasse, v.VPlz,
         COALESCE(vo.Ort, v.VOrt)::citext, vl.Verleihland, v.VTel, v.VFax, v.VBank, v.VBLZ, v.VKonto, v.VIBAN,
         v.VBIC, v.StNr, v.UStNr, v.FFANr, v.VerzugszinsSatz,
         v.ImNamenUndAufRechnung, v.UmsatzSteuerPflichtig, v.Header, v.Footer,
         v.Header2, v.Footer2, v.ExtraText1, v.ExtraText2, v.Logo,
         f.VerleihID, f.VName, f.VStrasse, f.VPlz, COALESCE(fo.Ort, f.VOrt)::citext, f.UStNr
  FROM Verleih f
  LEFT JOIN Ort fo ON fo.OrtID = f.VOrtID AND f.VOrtID > 0
  LEFT JOIN Verleih v ON v.VerleihID = COALESCE(NULLIF(aVerleihID, 0), f.VerleihID)
  LEFT JOIN Ort vo ON vo.OrtID = v.VOrtID AND v.VOrtID > 0
  LEFT JOIN Bezirk vb ON vb.BezirkID = vo.BezirkID
  LEFT JOIN Verleihland vl ON vl.VerleihlandID = vb.VerleihlandID
  WHERE f.VerleihID = aFirmaID
$$;

-- The invoice lines of an engagement, in this order (UNIONID): the film rent (1), the advertising
-- (2, "Reklame"), the SPIO fee (3) and the freight (4), all at the engagement's film-rent VAT rate
-- (none chosen: rate 0), then one line per settlement item (5, 6, ... in the order they were
-- entered), each at its own rate and with its VerrechnungID; VerrechnungID is 0 on the other lines.
-- Rates are fractions as in qryVerrechnung. Lines without an amount are left out.
-- The lines add up to the invoice amount of EinsatzBerechnet to the cent, because they take its
-- film rent and side costs, the items as stored, and the rule by which it computes its VAT:
--   * The VAT of the film rent is computed once on the net total (film rent + side costs), as the
--     settlement computes EinsatzBerechnet.MwSt. The film-rent lines share that one amount: each
--     line's VAT is the rounded VAT of the running net total less that of the lines before it, so
--     the last line's running total is the net total. Rounding every line on its own could drift
--     a cent from it.
--   * An item is stored as a signed gross amount that the cinema keeps (the invoice amount is
--     gross less items), so its line shows the gross negated; its VAT is the VAT contained in the
--     gross, rounded as qryVerrechnung rounds it, and its net is gross less that VAT.
-- Side costs in EinsatzBerechnet are SPIO, advertising and freight, each on a line of its own; the
-- SPIO line is what the side costs leave after advertising and freight, so that the three lines add
-- up to them. Before the first settlement nothing of the film rent is invoiced (EinsatzBerechnet
-- holds 0) and so no advertising or freight.
-- A licence settlement adds no lines: it divides what was invoiced between distributor and
-- licensor and is reported to the licensor, not invoiced to the cinema.
CREATE VIEW qryRechnungsposition AS
SELECT p.UNIONID, p.VerrechnungID, e.EinsatzID, p.Rechnungsposition, p.MwStID,
       p.NettoBetrag::numeric(18,2) AS NettoBetrag, p.MwStSatz::numeric(18,6) AS MwStSatz,
       p.MwSt::numeric(18,2) AS MwSt, (p.NettoBetrag + p.MwSt)::numeric(18,2) AS BruttoBetrag
FROM Einsatz e
JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
LEFT JOIN MwSt m ON m.MwStID = e.LMMwStID
CROSS JOIN LATERAL (
  SELECT EXISTS (SELECT 1 FROM Buchung bu WHERE bu.EinsatzID = e.EinsatzID) AS Abgerechnet) a
CROSS JOIN LATERAL (
  SELECT CASE WHEN a.Abgerechnet THEN e.Reklame ELSE 0 END AS Reklame,
         CASE WHEN a.Abgerechnet THEN e.Fracht ELSE 0 END AS Fracht) f
CROSS JOIN LATERAL (
  SELECT round(eb.Filmmiete * COALESCE(m.MwStSatz, 0), 2) AS BisFilmmiete,
         round((eb.Filmmiete + f.Reklame) * COALESCE(m.MwStSatz, 0), 2) AS BisReklame,
         round((eb.Filmmiete + eb.Nebenkosten - f.Fracht) * COALESCE(m.MwStSatz, 0), 2) AS BisSPIO,
         round((eb.Filmmiete + eb.Nebenkosten) * COALESCE(m.MwStSatz, 0), 2) AS BisFracht) s
-- per engagement, so that a document's lines are computed for its own engagement only
CROSS JOIN LATERAL (
  SELECT z.UNIONID, 0 AS VerrechnungID, z.Rechnungsposition::citext AS Rechnungsposition,
         COALESCE(m.MwStID, 0) AS MwStID, z.NettoBetrag, COALESCE(m.MwStSatz, 0) AS MwStSatz, z.MwSt
  FROM (VALUES (1, 'Filmmiete', eb.Filmmiete, s.BisFilmmiete),
               (2, 'Reklame', f.Reklame, s.BisReklame - s.BisFilmmiete),
               (3, 'SPIO', eb.Nebenkosten - f.Fracht - f.Reklame, s.BisSPIO - s.BisReklame),
               (4, 'Fracht', f.Fracht, s.BisFracht - s.BisSPIO)) AS z (UNIONID, Rechnungsposition, NettoBetrag, MwSt)
  WHERE z.NettoBetrag <> 0
  UNION ALL
  SELECT (4 + row_number() OVER (ORDER BY v.VerrechnungID))::integer, v.VerrechnungID, v.Verrechnungart::citext,
         v.MwStID, v.MwSt - v.BruttoBetrag, v.MwStSatz, -v.MwSt
  FROM qryVerrechnung v WHERE v.EinsatzID = e.EinsatzID AND v.BruttoBetrag <> 0) p;

-- The VAT totals of an engagement's invoice lines, one row per rate: sums of the lines, so that
-- net plus VAT over all rates is the invoice amount. MwStSatz is in percent here (19.0000), as the
-- documents print it in their VAT breakdown.
CREATE VIEW qryTBMwStSummen AS
SELECT r.EinsatzID, sum(r.NettoBetrag)::numeric(18,2) AS Netto, sum(r.MwSt)::numeric(18,2) AS MwSt,
       (r.MwStSatz * 100)::numeric(9,4) AS MwStSatz
FROM qryRechnungsposition r
GROUP BY r.EinsatzID, r.MwStSatz;

-- What an invoice states as the basis of its film rent, so that the cinema can check the amount:
-- the admissions and takings of the engagement's newest settlement booking, the deductions of the
-- cinema's country as the booking holds them (stored positive and subtracted: in Germany the VAT
-- contained and the film levy, in Austria entertainment tax, AKM and Investschilling, elsewhere the
-- cinema levies; every other deduction is 0 here as in the settlement), the cinema surcharge
-- (added), the basis they leave, and the terms: rate (a fraction) and guarantee, a flat price when
-- the rate is 0. The film rent is the settlement's computed one (EinsatzBerechnet): the guarantee
-- when it is larger than basis × rate, else basis × rate. The levy is subtracted from the basis also
-- where the cinema's net keeps it ("FFA aus Netto"), as the settlement computes the rent. Until the
-- first settlement every figure is 0 (Abgerechnet 0).
CREATE VIEW qryRechnungsgrundlage AS
SELECT e.EinsatzID, (bu.BuchungID IS NOT NULL)::integer AS Abgerechnet,
       COALESCE(bu.Besucher, 0) AS Besucher, COALESCE(bu.Kasse, 0)::numeric(18,2) AS Kasse,
       g.AbzugMwSt, g.AbzugFFA, g.AbzugVgnSt, g.AbzugAKM, g.AbzugInvestschilling, g.AbzugTheaterabgaben,
       g.Theaterzuschlag,
       (COALESCE(bu.Kasse, 0) - g.AbzugMwSt - g.AbzugFFA - g.AbzugVgnSt - g.AbzugAKM - g.AbzugInvestschilling
        - g.AbzugTheaterabgaben + g.Theaterzuschlag)::numeric(18,2) AS Bemessungsgrundlage,
       e.LMSatz, e.LMGarantie, (e.LMSatz = 0)::integer AS Festpreis,
       COALESCE(eb.Filmmiete, 0)::numeric(18,2) AS Filmmiete
FROM Einsatz e
LEFT JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
LEFT JOIN Theater t ON t.TheaterID = e.TheaterID
LEFT JOIN Adresse ad ON ad.AdresseID = t.AdresseID
LEFT JOIN Ort o ON o.OrtID = ad.OrtID
LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID
LEFT JOIN LATERAL (
  SELECT b2.BuchungID, b2.Besucher, b2.Kasse, b2.FFA, b2.MwStEnthalten, b2.VgnSt, b2.AKM, b2.Investschilling,
         b2.Theaterabgaben, b2.Theaterzuschlag
  FROM Buchung b2 WHERE b2.EinsatzID = e.EinsatzID
  ORDER BY b2.BuchungID DESC LIMIT 1) bu ON true
CROSS JOIN LATERAL (SELECT COALESCE(b.VerleihlandID, 0) IN (0, 1) AS Deutschland,
                           COALESCE(b.VerleihlandID, 0) = 2 AS Oesterreich) l
CROSS JOIN LATERAL (
  SELECT (CASE WHEN l.Deutschland THEN COALESCE(bu.MwStEnthalten, 0) ELSE 0 END)::numeric(18,2) AS AbzugMwSt,
         (CASE WHEN l.Deutschland THEN COALESCE(bu.FFA, 0) ELSE 0 END)::numeric(18,2) AS AbzugFFA,
         (CASE WHEN l.Oesterreich THEN COALESCE(bu.VgnSt, 0) ELSE 0 END)::numeric(18,2) AS AbzugVgnSt,
         (CASE WHEN l.Oesterreich THEN COALESCE(bu.AKM, 0) ELSE 0 END)::numeric(18,2) AS AbzugAKM,
         (CASE WHEN l.Oesterreich THEN COALESCE(bu.Investschilling, 0) ELSE 0 END)::numeric(18,2)
           AS AbzugInvestschilling,
         (CASE WHEN l.Deutschland OR l.Oesterreich THEN 0 ELSE COALESCE(bu.Theaterabgaben, 0) END)::numeric(18,2)
           AS AbzugTheaterabgaben,
         COALESCE(bu.Theaterzuschlag, 0)::numeric(18,2) AS Theaterzuschlag) g;
