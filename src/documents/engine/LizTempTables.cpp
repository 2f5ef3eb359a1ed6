// The licence and agency settlement tables: tmp_LizEinsatz (one row per licence-settled engagement
// of the films settled in the period, with every earlier settlement of those films), and the film
// sums tmp_LizSumme and tmp_LizSummeGroupMwSt. The engagement rows come from one statement over
// qryLizenzabrechnungV2 with the licence-stamped journal lines summed per engagement; the sums
// from one grouped pass over the engagement rows, so every sum belongs to exactly its own group.

#include "documents/engine/TempTableDataUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QDate>
#include <QtCore/QStringList>

namespace {

QString Zahl(int value)
{
  return QString::number(value);
}

// The VAT columns by journal VAT key: key 7 is 5 %, 1 is 7 %, 4 is 16 %, 5 is 19 %, 6 is 20 %.
struct TMwStSpalte
{
  int MwStID;
  int Satz;
};
const TMwStSpalte kMwSt[] = {{7, 5}, {1, 7}, {4, 16}, {5, 19}, {6, 20}};

// The amounts the film sums add up, in their column order.
const char* const kSummenBetraege[] = {"Kasse",
                                       "Filmmiete",
                                       "FilmmieteNetto",
                                       "FilmmieteMwSt",
                                       "FilmmieteBrutto",
                                       "NebenkostenNetto",
                                       "NebenkostenMwSt",
                                       "NebenkostenBrutto",
                                       "SonstigeVerrechnungNetto",
                                       "SonstigeVerrechnungMwSt",
                                       "SonstigeVerrechnungBrutto",
                                       "RZNetto",
                                       "RZMwSt",
                                       "RZBrutto",
                                       "SkontoNetto",
                                       "SkontoMwSt",
                                       "SkontoBrutto",
                                       "VerleihNetto",
                                       "VerleihMwSt",
                                       "VerleihBrutto",
                                       "AnteilLizenzgeber",
                                       "AnteilVerleih",
                                       "AgenturNetto",
                                       "AgenturMwSt",
                                       "AgenturBrutto",
                                       "RechnungsbetragNetto",
                                       "RechnungsbetragMwSt",
                                       "RechnungsbetragBrutto"};

QString Betrag(const QString& ausdruck)
{
  return QStringLiteral("CAST(") + ausdruck + QStringLiteral(" AS numeric(19,2))");
}

QString Monat(const QString& datum)
{
  return QStringLiteral("CAST(extract(year FROM ") + datum + QStringLiteral(") * 100 + extract(month FROM ") + datum
         + QStringLiteral(") AS integer)");
}

// The period of a licence run: its last month and first and last yyyymm.
struct TLizZeitraum
{
  int LetzterMonat = 12;
  int Von = 0;
  int Bis = 0;
};

TLizZeitraum LizZeitraum(int aJahr, int aMonat, int aQuartal, int aHalbjahr)
{
  if (aJahr < 1901 || aJahr > 2999)
    throw ENoxError(QStringLiteral("Das Jahr %1 ist kein gültiges Abrechnungsjahr.").arg(aJahr));
  // a part of the year: its number within the allowed count, each part `laenge` months long
  const auto teil = [](int nummer, int laenge, const QString& meldung) {
    if (nummer > 12 / laenge)
      throw ENoxError(meldung.arg(nummer));
    return std::pair{laenge * (nummer - 1) + 1, laenge * nummer};
  };
  std::pair<int, int> monate{1, 12};
  if (aMonat >= 1)
    monate = teil(aMonat, 1, QStringLiteral("Der Monat %1 ist ungültig (erlaubt: 1 bis 12)."));
  else if (aQuartal >= 1)
    monate = teil(aQuartal, 3, QStringLiteral("Das Quartal %1 ist ungültig (erlaubt: 1 bis 4)."));
  else if (aHalbjahr >= 1)
    monate = teil(aHalbjahr, 6, QStringLiteral("Das Halbjahr %1 ist ungültig (erlaubt: 1 oder 2)."));
  TLizZeitraum z;
  z.LetzterMonat = monate.second;
  z.Von = 100 * aJahr + monate.first;
  z.Bis = 100 * aJahr + monate.second;
  return z;
}

} // namespace

void TTempTableData::CreateLizTempTable(int aFirmaID, int aVerleihID, int aVerleihlandID, int aJahr, int aMonat,
                                        int aQuartal, int aHalbjahr)
{
  // a bad period fails before any statement: the tables of the last run stay
  const TLizZeitraum z = LizZeitraum(aJahr, aMonat, aQuartal, aHalbjahr);

  // up to the period's end on the licence date itself: the server knows how many rows that holds
  // (it cannot tell for a month computed from it), so it plans the rest of the statement on true
  // counts
  const QDate ende = QDate(aJahr, z.LetzterMonat, 1).addMonths(1);
  QString filter =
      QStringLiteral(" WHERE v.Lizenzdatum < TIMESTAMP '") + ende.toString(Qt::ISODate) + QStringLiteral("'");
  if (aFirmaID > 0)
    filter += QStringLiteral(" AND v.FirmaID = ") + Zahl(aFirmaID);
  if (aVerleihID > 0)
    filter += QStringLiteral(" AND v.VerleihID = ") + Zahl(aVerleihID);
  if (aVerleihlandID >= 0)
    filter += QStringLiteral(" AND v.VerleihlandID = ") + Zahl(aVerleihlandID);

  // the journal's licence-stamped lines of each engagement, summed through its index
  // per VAT rate what the invoice charges: surcharge lines (group 3) carry the journal's sign, where a
  // deduction is positive and lowers the invoice, so they count negated
  QStringList fibu;
  const QString verrechnung = QString::number(noxCode(noxFibuGruppe::Verrechnung));
  const QString rechnungsseitig =
      QStringLiteral("sum(CASE WHEN fb.GruppeID = %1 THEN -1 ELSE 1 END * ").arg(verrechnung);
  for (const TMwStSpalte& m : kMwSt) {
    const QString bedingung = QStringLiteral(") FILTER (WHERE fb.MwStID = ") + Zahl(m.MwStID) + QStringLiteral(")");
    const QString n = QStringLiteral("MwSt") + Zahl(m.Satz);
    fibu << rechnungsseitig + QStringLiteral("fb.NettoBetrag") + bedingung + QStringLiteral(" AS ") + n
                + QStringLiteral("Netto")
         << rechnungsseitig + QStringLiteral("(fb.BruttoBetrag - fb.NettoBetrag)") + bedingung + QStringLiteral(" AS ")
                + n
         << rechnungsseitig + QStringLiteral("fb.BruttoBetrag") + bedingung + QStringLiteral(" AS ") + n
                + QStringLiteral("Brutto");
  }
  // other surcharges: neither interest nor the RZ
  const QString sonstige = QStringLiteral(") FILTER (WHERE fb.GruppeID = %1 AND fb.BelegartID NOT IN (%2))")
                               .arg(verrechnung, noxCodeListe({noxVerrechnungart::Verzugszins, noxVerrechnungart::RZ}));
  fibu << QStringLiteral("sum(fb.NettoBetrag") + sonstige + QStringLiteral(" AS SNetto")
       << QStringLiteral("sum(fb.BruttoBetrag - fb.NettoBetrag") + sonstige + QStringLiteral(" AS SMwSt")
       << QStringLiteral("sum(fb.BruttoBetrag") + sonstige + QStringLiteral(" AS SBrutto");

  const QString basis =
      QStringLiteral("SELECT v.*, CASE WHEN v.LizenzMonat BETWEEN %1 AND %2 THEN 1 ELSE 0 END AS InPeriode "
                     "FROM qryLizenzabrechnungV2 v")
          .arg(z.Von)
          .arg(z.Bis)
      + filter;
  const QString r = QStringLiteral("r.");
  const auto betrag = [&](const char* spalte) { return Betrag(r + QLatin1String(spalte)); };
  const auto differenz = [&](const char* brutto, const char* netto) {
    return Betrag(QStringLiteral("COALESCE(r.") + QLatin1String(brutto) + QStringLiteral(", 0) - COALESCE(r.")
                  + QLatin1String(netto) + QStringLiteral(", 0)"));
  };
  const QString agentur =
      QStringLiteral("ROUND(COALESCE(r.AnteilGesamt, 0) * (1 - COALESCE(r.ProzentLizenzgeber, 0)), 2)");

  QStringList s;
  s << QStringLiteral("1 AS Modus") << Zahl(100 * aJahr + z.LetzterMonat) + QStringLiteral(" AS Periode")
    << Zahl(z.LetzterMonat) + QStringLiteral(" AS PeriodeMonat") << Zahl(aJahr) + QStringLiteral(" AS PeriodeJahr")
    << QStringLiteral("r.EinsatzID") << QStringLiteral("r.FirmaID") << QStringLiteral("r.VerleihID")
    << QStringLiteral("vl.VName AS Verleih") << QStringLiteral("r.FilmID") << QStringLiteral("r.FilmNr")
    << QStringLiteral("r.Titel") << QStringLiteral("r.Kurztitel") << QStringLiteral("r.VerleihlandID")
    << QStringLiteral("la.Verleihland") << QStringLiteral("r.TBNr") << QStringLiteral("r.TBWoche")
    << QStringLiteral("r.TBJahr") << QStringLiteral("r.TerminVon") << QStringLiteral("r.TerminBis")
    << QStringLiteral("r.TBAnzeige")
    << QStringLiteral("CAST(to_char(r.TerminVon, 'DD.MM.YYYY') || ' - ' || to_char(r.TerminBis, 'DD.MM.YYYY') AS "
                      "citext) AS TerminAnzeige")
    << QStringLiteral("CAST(COALESCE(r.Ort, '') || ' - ' || COALESCE(r.Theater, '') || ' - ' || COALESCE(r.Haus, '') "
                      "AS citext) AS OrtAnzeige")
    << QStringLiteral("r.ProzentLizenzgeber") << QStringLiteral("r.LMMwStSatz AS VerleihMwStSatz")
    << QStringLiteral("r.LMGarantie") << QStringLiteral("r.LMSatz") << QStringLiteral("r.LMMwStSatz")
    << betrag("NebenkostenNetto") + QStringLiteral(" AS Nebenkosten")
    << betrag("RechnungsbetragBrutto") + QStringLiteral(" AS Rechnungsbetrag")
    << betrag("VerrechnungNetto") + QStringLiteral(" AS VerrechnungNetto")
    << betrag("VerrechnungBrutto") + QStringLiteral(" AS VerrechnungBrutto") << QStringLiteral("r.Besucher")
    << betrag("Kasse") + QStringLiteral(" AS Kasse") << betrag("TheaterNetto") + QStringLiteral(" AS TheaterNetto")
    << betrag("FilmmieteNetto") + QStringLiteral(" AS Filmmiete")
    << betrag("FilmmieteNetto") + QStringLiteral(" AS FilmmieteNetto")
    << differenz("FilmmieteBrutto", "FilmmieteNetto") + QStringLiteral(" AS FilmmieteMwSt")
    << betrag("FilmmieteBrutto") + QStringLiteral(" AS FilmmieteBrutto")
    << betrag("NebenkostenNetto") + QStringLiteral(" AS NebenkostenNetto")
    << differenz("NebenkostenBrutto", "NebenkostenNetto") + QStringLiteral(" AS NebenkostenMwSt")
    << betrag("NebenkostenBrutto") + QStringLiteral(" AS NebenkostenBrutto")
    << betrag("RechnungsbetragNetto") + QStringLiteral(" AS RechnungsbetragNetto")
    << differenz("RechnungsbetragBrutto", "RechnungsbetragNetto") + QStringLiteral(" AS RechnungsbetragMwSt")
    << betrag("RechnungsbetragBrutto") + QStringLiteral(" AS RechnungsbetragBrutto")
    << betrag("RZNetto") + QStringLiteral(" AS RZNetto")
    << differenz("RZBrutto", "RZNetto") + QStringLiteral(" AS RZMwSt")
    << betrag("RZBrutto") + QStringLiteral(" AS RZBrutto") << betrag("SkontoNetto") + QStringLiteral(" AS SkontoNetto")
    << differenz("SkontoBrutto", "SkontoNetto") + QStringLiteral(" AS SkontoMwSt")
    << betrag("SkontoBrutto") + QStringLiteral(" AS SkontoBrutto")
    << Betrag(QStringLiteral("COALESCE(f.SNetto, 0)")) + QStringLiteral(" AS SonstigeVerrechnungNetto")
    << Betrag(QStringLiteral("COALESCE(f.SMwSt, 0)")) + QStringLiteral(" AS SonstigeVerrechnungMwSt")
    << Betrag(QStringLiteral("COALESCE(f.SBrutto, 0)")) + QStringLiteral(" AS SonstigeVerrechnungBrutto");
  for (const char* teil : {"Netto", "", "Brutto"})
    for (const TMwStSpalte& m : kMwSt) {
      const QString name = QStringLiteral("MwSt") + Zahl(m.Satz) + QLatin1String(teil);
      s << Betrag(QStringLiteral("COALESCE(f.") + name + QStringLiteral(", 0)")) + QStringLiteral(" AS ") + name;
    }
  s << betrag("AnteilGesamt") + QStringLiteral(" AS VerleihNetto")
    << differenz("VerleihBrutto", "AnteilGesamt") + QStringLiteral(" AS VerleihMwSt")
    << betrag("VerleihBrutto") + QStringLiteral(" AS VerleihBrutto")
    << betrag("AnteilLizenzgeber") + QStringLiteral(" AS AnteilLizenzgeber")
    << betrag("AnteilVerleih") + QStringLiteral(" AS AnteilVerleih")
    << Betrag(agentur) + QStringLiteral(" AS AgenturNetto")
    // the agency's share always carries 19 % VAT
    << Betrag(Betrag(agentur) + QStringLiteral(" * 0.19")) + QStringLiteral(" AS AgenturMwSt")
    << Betrag(Betrag(agentur) + QStringLiteral(" * 1.19")) + QStringLiteral(" AS AgenturBrutto")
    << QStringLiteral("r.Bezahltdatum AS BezahltDatum") << QStringLiteral("r.Lizenzdatum")
    << QStringLiteral("r.Lizenzdatum AS Abrechnungsdatum")
    << Monat(QStringLiteral("r.Bezahltdatum")) + QStringLiteral(" AS BezahltMonat") << QStringLiteral("r.LizenzMonat")
    << QStringLiteral("r.LizenzMonat AS AbrechnungsMonat") << QStringLiteral("r.InPeriode");

  // Only films settled in the period, with all their earlier rows: one pass over the rows marks each
  // film. The journal sums are looked up per engagement, so no row estimate can turn them into a
  // scan of every engagement's lines for each engagement.
  const QString select =
      QStringLiteral("SELECT ") + s.join(QStringLiteral(", "))
      + QStringLiteral(" FROM (SELECT * FROM (SELECT b.*, max(b.InPeriode) OVER (PARTITION BY b.FilmID) AS "
                       "FilmImZeitraum FROM (")
      + basis + QStringLiteral(") b) w WHERE w.FilmImZeitraum = 1) r LEFT JOIN LATERAL (SELECT ")
      + fibu.join(QStringLiteral(", "))
      + QStringLiteral(" FROM Fibu fb WHERE fb.EinsatzID = r.EinsatzID AND fb.GruppeID IN (1,2,3) AND "
                       "fb.Lizenzstempel IS NOT NULL) f ON true "
                       "LEFT JOIN Verleih vl ON vl.VerleihID = r.VerleihID "
                       "LEFT JOIN Verleihland la ON la.VerleihlandID = r.VerleihlandID");

  // the three tables change together or not at all
  TTransactionScope transaktion(*noxGlobals);
  for (const char* name : {"tmp_LizSumme", "tmp_LizSummeGroupMwSt"})
    ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + QLatin1String(name));
  BuildTempTable(QStringLiteral("#LizEinsatz"), select);
  CreateLizSummenTempTable(aFirmaID, aJahr, aMonat, QStringLiteral("#LizSumme"), 0);
  CreateLizSummenTempTable(aFirmaID, aJahr, aMonat, QStringLiteral("#LizSummeGroupMwSt"), 1);
  transaktion.Commit();
}

void TTempTableData::CreateLizSummenTempTable(int aFirmaID, int aJahr, int aMonat, const QString& aTablename,
                                              int aModus)
{
  if (aModus != 0 && aModus != 1)
    throw ENoxError(QStringLiteral("Der Summenmodus %1 ist ungültig (erlaubt: 0 oder 1).").arg(aModus));
  QStringList gruppe{QStringLiteral("Modus")};
  if (aModus == 1)
    gruppe << QStringLiteral("VerleihMwStSatz");
  gruppe << QStringLiteral("VerleihID") << QStringLiteral("Verleih") << QStringLiteral("FilmID")
         << QStringLiteral("FilmNr") << QStringLiteral("Titel");

  const QString periode = QStringLiteral(" FILTER (WHERE InPeriode = 1)");
  const QString bisher = QStringLiteral(" FILTER (WHERE InPeriode = 0)");
  QStringList s = gruppe;
  s << (aFirmaID != 0 ? QStringLiteral("min(FirmaID)") : QStringLiteral("0")) + QStringLiteral(" AS FirmaID")
    << Zahl(100 * aJahr + aMonat) + QStringLiteral(" AS Periode") << Zahl(aMonat) + QStringLiteral(" AS PeriodeMonat")
    << Zahl(aJahr) + QStringLiteral(" AS PeriodeJahr") << QStringLiteral("max(InPeriode) AS InPeriode")
    << QStringLiteral("max(Abrechnungsdatum) AS Abrechnungsdatum")
    << QStringLiteral("min(BezahltDatum) AS MinBezahltdatum") << QStringLiteral("max(BezahltDatum) AS MaxBezahltdatum")
    << QStringLiteral("min(Lizenzdatum) AS MinLizenzdatum") << QStringLiteral("max(Lizenzdatum) AS MaxLizenzdatum")
    << QStringLiteral("max(ProzentLizenzgeber) AS ProzentLizenzgeber")
    << QStringLiteral("CAST(count(*) AS integer) AS AnzahlGesamt")
    << QStringLiteral("CAST(count(*)") + periode + QStringLiteral(" AS integer) AS Anzahl")
    // the report shows the period's count under this name: it is the count of the period
    << QStringLiteral("CAST(count(*)") + periode + QStringLiteral(" AS integer) AS AnzahlPeriode")
    << QStringLiteral("CAST(count(*)") + bisher + QStringLiteral(" AS integer) AS AnzahlBisher");
  const auto summen = [&](const QString& x) {
    s << Betrag(QStringLiteral("COALESCE(sum(") + x + QStringLiteral("), 0)")) + QStringLiteral(" AS ") + x
             + QStringLiteral("Gesamt")
      << Betrag(QStringLiteral("COALESCE(sum(") + x + QStringLiteral(")") + periode + QStringLiteral(", 0)"))
             + QStringLiteral(" AS ") + x
      << Betrag(QStringLiteral("COALESCE(sum(") + x + QStringLiteral(")") + periode + QStringLiteral(", 0)"))
             + QStringLiteral(" AS ") + x + QStringLiteral("Periode")
      << Betrag(QStringLiteral("COALESCE(sum(") + x + QStringLiteral(")") + bisher + QStringLiteral(", 0)"))
             + QStringLiteral(" AS ") + x + QStringLiteral("Bisher");
  };
  summen(QStringLiteral("Besucher"));
  for (const char* x : kSummenBetraege)
    summen(QLatin1String(x));

  // one row per group, each summed over exactly its own rows; films without a settlement in the
  // period drop out
  BuildTempTable(aTablename, QStringLiteral("SELECT ") + s.join(QStringLiteral(", "))
                                 + QStringLiteral(" FROM pg_temp.tmp_LizEinsatz GROUP BY ")
                                 + gruppe.join(QStringLiteral(", ")) + QStringLiteral(" HAVING max(InPeriode) = 1"));
}
