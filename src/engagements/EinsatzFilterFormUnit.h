#pragma once
// "Einsatz - Filterung": the criteria filter of the engagements over qryEinsatz, used by the
// engagement window's "Ext." and by query-engine definitions of the context "Einsatz". The tree
// offers 66 criteria in eight groups plus six category groups; GetSQLWhere assembles them in a
// fixed order, reaching tables outside qryEinsatz (invoices, payments, e-delivery, VPF, the
// operator's external dispo contact) through sub-selects on the engagement or operator id.

#include "engagements/KriterienFilterUnit.h"
#include "framework/filter/FilterFormUnit.h"

namespace EinsatzFilterID {
constexpr int Firmierung = 10056;
constexpr int Spielwoche = 10001;
constexpr int TerminVon = 10002;
constexpr int TerminBis = 10003;
constexpr int TBJahr = 10048;
constexpr int TBWoche = 10049;
constexpr int Spieltage = 10071;
constexpr int Vorstellungsart = 10024;
constexpr int VPFFirma = 10036;
constexpr int EDelivery = 10051;
constexpr int EDeliveryLager = 10050;
constexpr int VPFBookingScheme = 10045;
constexpr int DispoExternKontakt = 10070;
constexpr int Verleih = 10004;
constexpr int Titel = 10005;
constexpr int Kurztitel = 10072;
constexpr int Fassungstyp = 10042;
constexpr int Fassung = 10075;
constexpr int Dimension = 10076;
constexpr int Sprache = 10077;
constexpr int FassungDetail = 10006;
constexpr int Foerderkopie = 10007;
constexpr int Verleihland = 10043;
constexpr int Bundesland = 10057;
constexpr int Bezirk = 10008;
constexpr int Ort = 10009;
constexpr int Einwohner = 10037;
constexpr int Konzern = 10010;
constexpr int Betreiber = 10011;
constexpr int Theater = 10012;
constexpr int Bearbeiter = 10013;
constexpr int Betreiberkontakt = 10066;
constexpr int Dispokontakt = 10035;
constexpr int BelegdatumEinsatz = 10014;
constexpr int Lizenzdatum = 10016;
constexpr int Fibuexportdatum = 10046;
constexpr int Rechnungsbetrag = 10017;
constexpr int BezahltAm = 10058;
constexpr int BelegdatumZahlung = 10047;
constexpr int Leihmietsatz = 10073;
constexpr int Garantie = 10074;
constexpr int Zahlungen = 10018;
constexpr int Restbetrag = 10019;
constexpr int MwStSatz = 10065;
constexpr int Rechnungsnummer = 10067;
constexpr int Rechnungsjahr = 10068;
constexpr int BelegdatumRechnung = 10060;
constexpr int ReStatus = 10061;
constexpr int Stornodatum = 10020;
constexpr int Erstellung = 10021;
constexpr int LetzteBearbeitung = 10022;
constexpr int VPFDatum = 10040;
constexpr int VPFGemeldet = 10041;
constexpr int TBStatus = 10023;
constexpr int EinsatzKategorie1 = 10052;   // and 10053
constexpr int SerieKategorie1 = 10054;     // and 10055
constexpr int FilmKategorie1 = 10031;      // and 10032
constexpr int TheaterKategorie1 = 10025;   // and 10026
constexpr int BetreiberKategorie1 = 10027; // and 10028
constexpr int OrtKategorie1 = 10029;       // and 10030
} // namespace EinsatzFilterID

class TEinsatzFilterFormV2 : public TFilterForm
{
  Q_OBJECT

public:
  explicit TEinsatzFilterFormV2(QWidget* parent = nullptr);

  QString GetSQLWhere() override;
  const TKriterienBaum& Baum() const { return fBaum; }

private:
  QString EDeliveryTeil() const;

  TKriterienBaum fBaum;
  QString fErlaubteVerleihIDs;
};
