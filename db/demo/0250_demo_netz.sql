-- Printed dunning letters, as the dunning run leaves them in the print-job queue: kind 10 with the
-- operator's key in EinsatzID, printed, each with its letter stored as PDF. "Rheinkino Köln GmbH"
-- got a first and a second letter, "Kinowelt Berlin GmbH" one; their dunning pages list them and
-- open the stored letters. Dates follow the day of installation, as the stored letters are kept for
-- the current and the previous year only.

-- A one-page letter in Helvetica with one line per text, its lengths and cross-reference offsets
-- counted here (the texts are ASCII apart from octal escapes such as \366 for ö).
CREATE FUNCTION pg_temp.demo_brief(zeilen text[]) RETURNS bytea
LANGUAGE plpgsql AS $$
DECLARE
  inhalt text := 'BT /F1 12 Tf 72 770 Td 16 TL' || E'\n';
  objekte text[];
  pdf text := E'%PDF-1.4\n';
  offsets text := '';
  zeile text;
BEGIN
  FOREACH zeile IN ARRAY zeilen LOOP
    inhalt := inhalt || '(' || zeile || E') \'\n';
  END LOOP;
  inhalt := inhalt || 'ET';
  objekte := ARRAY[
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>',
    '<< /Length ' || octet_length(inhalt) || E' >>\nstream\n' || inhalt || E'\nendstream',
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>'];
  FOR i IN 1 .. 5 LOOP
    offsets := offsets || lpad(octet_length(pdf)::text, 10, '0') || E' 00000 n \n';
    pdf := pdf || i || E' 0 obj\n' || objekte[i] || E'\nendobj\n';
  END LOOP;
  RETURN convert_to(pdf || E'xref\n0 6\n0000000000 65535 f \n' || offsets
                    || E'trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n' || octet_length(pdf) || E'\n%%EOF\n',
                    'UTF8');
END $$;

INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Drucktext, Datum, DokumentDatum, DokumentPDF)
VALUES
  (4, 1, 10, 0, 'Mahnung', (current_date - 45) + time '10:15', (current_date - 45) + time '10:15',
   pg_temp.demo_brief(ARRAY['Rheinkino K\366ln GmbH', 'Mahnung', '', 'Bitte begleichen Sie die offenen Posten',
                            'Ihres Kontos innerhalb von 10 Tagen.'])),
  (4, 1, 10, 0, '2. Mahnung', (current_date - 12) + time '09:40', (current_date - 12) + time '09:40',
   pg_temp.demo_brief(ARRAY['Rheinkino K\366ln GmbH', '2. Mahnung', '', 'Die offenen Posten Ihres Kontos sind weiterhin',
                            'nicht beglichen. Bitte zahlen Sie umgehend.'])),
  (1, 1, 10, 2, 'Mahnung', (current_date - 20) + time '11:05', (current_date - 20) + time '11:05',
   pg_temp.demo_brief(ARRAY['Kinowelt Berlin GmbH', 'Mahnung', '', 'Bitte begleichen Sie die offenen Posten',
                            'Ihres Kontos innerhalb von 10 Tagen.']));
