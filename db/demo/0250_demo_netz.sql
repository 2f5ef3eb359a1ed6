-- Printed dunning letters, as the dunning run leaves them in the print-job queue: kind 10 with the
-- operator's key in EinsatzID, printed, each with its letter stored as PDF. "Rheinkino Köln GmbH"
-- got a first and a second letter, "Kinowelt Berlin GmbH" one; their dunning pages list them and
-- open the stored letters. Dates follow the day of installation, as the stored letters are kept for
-- the current and the previous year only.

INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Drucktext, Datum, DokumentDatum, DokumentPDF)
VALUES
  (4, 1, 10, 0, 'Mahnung', (current_date - 45) + time '10:15', (current_date - 45) + time '10:15',
   convert_to($pdf$%PDF-1.4
1 0 obj
<< /Type /Catalog /Pages 2 0 R >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R] /Count 1 >>
endobj
3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>
endobj
4 0 obj
<< /Length 161 >>
stream
BT /F1 12 Tf 72 770 Td 16 TL
(Rheinkino K\366ln GmbH) '
(Mahnung) '
() '
(Bitte begleichen Sie die offenen Posten) '
(Ihres Kontos innerhalb von 10 Tagen.) '
ET
endstream
endobj
5 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>
endobj
xref
0 6
0000000000 65535 f 
0000000009 00000 n 
0000000058 00000 n 
0000000115 00000 n 
0000000241 00000 n 
0000000452 00000 n 
trailer
<< /Size 6 /Root 1 0 R >>
startxref
549
%%EOF
$pdf$, 'UTF8')),
  (4, 1, 10, 0, '2. Mahnung', (current_date - 12) + time '09:40', (current_date - 12) + time '09:40',
   convert_to($pdf$%PDF-1.4
1 0 obj
<< /Type /Catalog /Pages 2 0 R >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R] /Count 1 >>
endobj
3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>
endobj
4 0 obj
<< /Length 178 >>
stream
BT /F1 12 Tf 72 770 Td 16 TL
(Rheinkino K\366ln GmbH) '
(2. Mahnung) '
() '
(Die offenen Posten Ihres Kontos sind weiterhin) '
(nicht beglichen. Bitte zahlen Sie umgehend.) '
ET
endstream
endobj
5 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>
endobj
xref
0 6
0000000000 65535 f 
0000000009 00000 n 
0000000058 00000 n 
0000000115 00000 n 
0000000241 00000 n 
0000000469 00000 n 
trailer
<< /Size 6 /Root 1 0 R >>
startxref
566
%%EOF
$pdf$, 'UTF8')),
  (1, 1, 10, 2, 'Mahnung', (current_date - 20) + time '11:05', (current_date - 20) + time '11:05',
   convert_to($pdf$%PDF-1.4
1 0 obj
<< /Type /Catalog /Pages 2 0 R >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R] /Count 1 >>
endobj
3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>
endobj
4 0 obj
<< /Length 159 >>
stream
BT /F1 12 Tf 72 770 Td 16 TL
(Kinowelt Berlin GmbH) '
(Mahnung) '
() '
(Bitte begleichen Sie die offenen Posten) '
(Ihres Kontos innerhalb von 10 Tagen.) '
ET
endstream
endobj
5 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>
endobj
xref
0 6
0000000000 65535 f 
0000000009 00000 n 
0000000058 00000 n 
0000000115 00000 n 
0000000241 00000 n 
0000000450 00000 n 
trailer
<< /Size 6 /Root 1 0 R >>
startxref
547
%%EOF
$pdf$, 'UTF8'));
