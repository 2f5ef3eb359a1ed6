-- Routines of the payments area.

-- The days on which a bank-statement line may not become a receipt: within [aVon, aBis], the
-- document dates of payments entered by hand (without receipt) and of receipts not made from a
-- statement line. Money booked on such a day may already be in the books, so a receipt made from
-- the line could count it twice. Receipt 0 is the "no receipt" row and has no date.
CREATE FUNCTION fnKontoauszugSperrtage(aVon date, aBis date)
RETURNS TABLE (Belegdatum date)
LANGUAGE sql STABLE
AS $$
  SELECT z.Belegdatum FROM Zahlung z
  WHERE z.ZahlungseingangID = 0 AND z.Belegdatum BETWEEN aVon AND aBis
  UNION
  SELECT e.Belegdatum FROM Zahlungseingang e
  WHERE e.ZahlungseingangID > 0 AND e.Belegdatum BETWEEN aVon AND aBis
    AND NOT EXISTS (SELECT 1 FROM Umsatz u WHERE u.ZahlungseingangID = e.ZahlungseingangID)
$$;
