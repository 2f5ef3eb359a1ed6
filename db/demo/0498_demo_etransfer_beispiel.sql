-- The demo's statement file of the eTransfer import, written at installation: the cinema
-- statements of engagement 4 of January 2026 (one found by its booking number, one by film, cinema
-- and period, one that matches nothing), and of the Graz week 6602-1 and the Zurich week 6604-2,
-- whose booking numbers, years and days follow the demo's anchor. fnDemoETransferBeispiel() returns
-- it; it is an ISO-8859-1 file, as the cinemas send it, and scripts/run writes it so into the data
-- folder as Beispiele/etransfer_beispiel.xml. Import it from the engagement window's or the
-- eTransfer window's "Importieren".
WITH woche (TBNr, TBWoche, TB, STD, EDT) AS (
  SELECT e.TBNr, e.TBWoche, e.TBNr || '-' || e.TBWoche || '/' || right(e.TBJahr::text, 2), e.TerminVon, e.TerminBis
  FROM Einsatz e
  WHERE (e.TBNr, e.TBWoche, e.FilmID) IN ((6602, 1, 11), (6604, 2, 11))
),
datei AS (
  SELECT replace(replace(replace(replace(replace(replace(replace(replace(
           $datei$<?xml version="1.0" encoding="ISO-8859-1"?>
<SETTLEMENTS>
 <HEAD>
  <EDATE>@EDATE@</EDATE>
  <ETIME>093000</ETIME>
  <SENDER>DONAU KINO</SENDER>
 </HEAD>
 <ABR>
  <TB>4-1/26</TB>
  <PIC>1010</PIC>
  <EDI>20010</EDI>
  <INH>1005</INH>
  <FNO>AT00000001</FNO>
  <STNOB>ATU12345678</STNOB>
  <UIDV>DE987654321</UIDV>
  <STD>20260109</STD>
  <EDT>20260115</EDT>
  <LMP>4500</LMP>
  <SPIO>0</SPIO>
  <RKL>2500</RKL>
  <TRL>0</TRL>
  <FRC>2000</FRC>
  <FFAP>0</FFAP>
  <MWSTP>1000</MWSTP>
  <GAR>15000</GAR>
  <ADM>412</ADM>
  <BOX>411600</BOX>
  <FRK>6</FRK>
  <FFAB>0</FFAB>
  <THN>374182</THN>
  <LMB>168382</LMB>
  <RZ>0</RZ>
  <IKZ>0</IKZ>
  <MWSTB>16838</MWSTB>
  <RGB>185220</RGB>
  <RZ2P>0</RZ2P>
  <RZ2>0</RZ2>
  <BILLNO>DKW-2026-0117</BILLNO>
  <DET>
   <DAY>20260109</DAY>
   <DADM>48</DADM>
   <DBOX>48000</DBOX>
   <SANZ>2</SANZ>
   <SHW>
    <STM>202601091800</STM>
    <SADM>21</SADM>
    <SBOX>21000</SBOX>
   </SHW>
   <SHW>
    <STM>202601092030</STM>
    <SADM>27</SADM>
    <SBOX>27000</SBOX>
   </SHW>
  </DET>
  <DET>
   <DAY>20260110</DAY>
   <DADM>96</DADM>
   <DBOX>96000</DBOX>
   <SANZ>3</SANZ>
  </DET>
  <DET>
   <DAY>20260111</DAY>
   <DADM>104</DADM>
   <DBOX>104000</DBOX>
   <SANZ>3</SANZ>
  </DET>
  <DET>
   <DAY>20260112</DAY>
   <DADM>38</DADM>
   <DBOX>37600</DBOX>
   <SANZ>2</SANZ>
  </DET>
  <DET>
   <DAY>20260113</DAY>
   <DADM>31</DADM>
   <DBOX>31000</DBOX>
   <SANZ>2</SANZ>
  </DET>
  <DET>
   <DAY>20260114</DAY>
   <DADM>42</DADM>
   <DBOX>42000</DBOX>
   <SANZ>2</SANZ>
  </DET>
  <DET>
   <DAY>20260115</DAY>
   <DADM>53</DADM>
   <DBOX>33000</DBOX>
   <SANZ>2</SANZ>
  </DET>
  <TIC>
   <TTY>Normal</TTY>
   <TAN>340</TAN>
   <TVO>10001</TVO>
   <TBI>10340</TBI>
   <TPR>1050</TPR>
   <TVK>0</TVK>
   <TVG>0</TVG>
   <TST>1</TST>
  </TIC>
  <TIC>
   <TTY>Ermäßigt</TTY>
   <TAN>72</TAN>
   <TVO>20001</TVO>
   <TBI>20072</TBI>
   <TPR>750</TPR>
   <TVK>0</TVK>
   <TVG>0</TVG>
   <TST>0</TST>
  </TIC>
 </ABR>
 <ABR>
  <TB>4711/1/26</TB>
  <PIC>1010</PIC>
  <INH>1005</INH>
  <FNO>AT00000002</FNO>
  <STD>20260110</STD>
  <EDT>20260115</EDT>
  <LMP>4500</LMP>
  <MWSTP>1000</MWSTP>
  <ADM>96</ADM>
  <BOX>86400</BOX>
  <LMB>35345</LMB>
  <MWSTB>3535</MWSTB>
  <RGB>38880</RGB>
  <BILLNO>DKW-2026-0118</BILLNO>
  <DET>
   <DAY>20260110</DAY>
   <DADM>51</DADM>
   <DBOX>45900</DBOX>
   <SANZ>2</SANZ>
  </DET>
  <DET>
   <DAY>20260111</DAY>
   <DADM>45</DADM>
   <DBOX>40500</DBOX>
   <SANZ>2</SANZ>
  </DET>
 </ABR>
 <ABR>
  <TB>@TB6602@</TB>
  <PIC>1011</PIC>
  <INH>1005</INH>
  <FNO>AT00000199</FNO>
  <STD>@STD6602@</STD>
  <EDT>@EDT6602@</EDT>
  <LMP>4000</LMP>
  <MWSTP>1000</MWSTP>
  <ADM>188</ADM>
  <BOX>178600</BOX>
  <LMB>64945</LMB>
  <MWSTB>6495</MWSTB>
  <RGB>71440</RGB>
  <BILLNO>@BILLNO6602@</BILLNO>
 </ABR>
 <ABR>
  <TB>@TB6604@</TB>
  <INH>1005</INH>
  <FNO>CH00000000</FNO>
  <STD>@STD6604@</STD>
  <EDT>@EDT6604@</EDT>
  <LMP>4000</LMP>
  <MWSTP>810</MWSTP>
  <ADM>75</ADM>
  <BOX>116250</BOX>
  <BILLNO>@BILLNO6604@</BILLNO>
 </ABR>
 <ABR>
  <TB>9999/1/26</TB>
  <PIC>1099</PIC>
  <INH>1005</INH>
  <FNO>AT00000001</FNO>
  <STD>20260109</STD>
  <EDT>20260115</EDT>
  <ADM>12</ADM>
  <BOX>10800</BOX>
 </ABR>
 <FOOT>
  <COUNT>5</COUNT>
 </FOOT>
</SETTLEMENTS>
$datei$,
           '@EDATE@', to_char(fnDemoSpielwoche() - 1, 'YYYYMMDD')),
           '@TB6602@', g.TB), '@STD6602@', to_char(g.STD, 'YYYYMMDD')), '@EDT6602@', to_char(g.EDT, 'YYYYMMDD')),
           '@BILLNO6602@', 'AKG-' || to_char(g.EDT, 'YYYY-MMDD')),
           '@TB6604@', z.TB), '@STD6604@', to_char(z.STD, 'YYYYMMDD')), '@EDT6604@', to_char(z.EDT, 'YYYYMMDD')) AS Text,
         z.STD AS ZuerichVon
  FROM woche g, woche z
  WHERE g.TBNr = 6602 AND z.TBNr = 6604
)
SELECT format('CREATE FUNCTION fnDemoETransferBeispiel() RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS %L',
              format('SELECT %L::text', replace(d.Text, '@BILLNO6604@', 'LKZ-' || to_char(d.ZuerichVon, 'IYYY-IW'))))
FROM datei d
\gexec
COMMENT ON FUNCTION fnDemoETransferBeispiel() IS 'Die Beispieldatei des eTransfer-Imports (ISO-8859-1) für die Wochen der Demo';
