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

-- The invoice lines of an engagement: film rent and extra costs of its settlement and the freight,
-- each at the engagement's film-rent VAT rate (none chosen: rate 0). UNIONID orders the lines;
-- VerrechnungID is 0 for lines that are no offsetting entry. Rates are fractions as in qryVerrechnung.
-- TODO(settlement issue, film rent and invoicing): Filmmiete and Nebenkosten of EinsatzBerechnet stay
-- NULL until the settlement computes them, and the lines of a licence settlement and the offsetting
-- entries that invoices carry as lines come with that issue; until then the view shows what exists.
CREATE VIEW qryRechnungsposition AS
SELECT p.UNIONID, 0 AS VerrechnungID, e.EinsatzID, p.Rechnungsposition::citext AS Rechnungsposition,
       COALESCE(m.MwStID, 0) AS MwStID, p.NettoBetrag::numeric(18,2) AS NettoBetrag,
       COALESCE(m.MwStSatz, 0)::numeric(18,6) AS MwStSatz,
       round(p.NettoBetrag * COALESCE(m.MwStSatz, 0), 2)::numeric(18,2) AS MwSt,
       (p.NettoBetrag + round(p.NettoBetrag * COALESCE(m.MwStSatz, 0), 2))::numeric(18,2) AS BruttoBetrag
FROM Einsatz e
LEFT JOIN EinsatzBerechnet eb ON eb.EinsatzID = e.EinsatzID
LEFT JOIN MwSt m ON m.MwStID = e.LMMwStID
CROSS JOIN LATERAL (VALUES (1, 'Filmmiete', eb.Filmmiete),
                           (2, 'Nebenkosten', eb.Nebenkosten),
                           (3, 'Fracht', e.Fracht)) AS p (UNIONID, Rechnungsposition, NettoBetrag)
WHERE p.NettoBetrag <> 0;

-- The VAT totals of an engagement's invoice lines, one row per rate. MwStSatz is in percent here
-- (19.0000), as the documents print it in their VAT breakdown.
CREATE VIEW qryTBMwStSummen AS
SELECT r.EinsatzID, sum(r.NettoBetrag)::numeric(18,2) AS Netto, sum(r.MwSt)::numeric(18,2) AS MwSt,
       (r.MwStSatz * 100)::numeric(9,4) AS MwStSatz
FROM qryRechnungsposition r
GROUP BY r.EinsatzID, r.MwStSatz;
