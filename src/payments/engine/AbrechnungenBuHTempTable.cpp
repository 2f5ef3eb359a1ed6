#include "payments/engine/AbrechnungenBuHTempTable.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <span>

namespace {

// The session table of a caller's name; names come from scripts too, so only plain identifiers
// pass, short enough for the film sums table's suffix.
QString SitzungsTabelle(const QString& aTablename)
{
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,47}$"));
  const QString name = SessionTempTableName(aTablename);
  if (aTablename.trimmed() == QLatin1String("#") || !identifier.match(name).hasMatch())
    throw ENoxError(QStringLiteral("Der Tabellenname \"") + aTablename
                    + QStringLiteral("\" ist nicht zulässig: erlaubt sind Buchstaben, Ziffern und \"_\"."));
  return name;
}

void TabelleLoeschen(TnoxGlobals& session, const QString& name)
{
  // pg_temp: a permanent table of the same name is never the one dropped
  ExecSQLCommand(session, QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + name);
}

// A journal sum: the expression summed over a line and the lines it takes.
struct TBasiswert
{
  const char* Name;
  QString Ausdruck;
  QString Bedingung;
};

// "f.GruppeID = 1": a journal line of the group.
QString JournalGruppe(noxFibuGruppe gruppe)
{
  return QStringLiteral("f.GruppeID = ") + QString::number(noxCode(gruppe));
}

// "f.GruppeID IN (1,2)": a journal line of one of the groups.
QString JournalGruppen(std::initializer_list<noxFibuGruppe> gruppen)
{
  return QStringLiteral("f.GruppeID IN (") + noxCodeListe(gruppen) + QLatin1Char(')');
}

// A settlement item of the kind: group 3 holds the item's kind as its document type.
QString JournalVerrechnung(noxVerrechnungart art)
{
  return JournalGruppe(noxFibuGruppe::Verrechnung) + QStringLiteral(" AND f.BelegartID = ")
         + QString::number(noxCode(art));
}

// The lines that make the invoice: film rent, side revenues and settlement items.
QString JournalRechnung()
{
  return JournalGruppen({noxFibuGruppe::Filmmiete, noxFibuGruppe::Nebenkosten, noxFibuGruppe::Verrechnung});
}

// The lines a settlement writes: all but the payments.
QString JournalAbrechnung()
{
  return JournalGruppen({noxFibuGruppe::Filmmiete, noxFibuGruppe::Nebenkosten, noxFibuGruppe::Verrechnung,
                         noxFibuGruppe::Besucher, noxFibuGruppe::Kasse});
}

// The values summed from the journal lines, each up to the span's end and up to the previous
// period's end. Every sum keeps the journal's sign: a settlement item positive reduces the invoice
// (deductions), negative raises it (interest as -owed, distributor surcharges). The VAT sums go by
// the rows of table MwSt: 7 = 5 %, 1 = 7 %, 4 = 16 %, 5 = 19 %.
const QList<TBasiswert>& Basiswerte()
{
  static const QList<TBasiswert> werte = [] {
    const QString netto = QStringLiteral("f.NettoBetrag");
    const QString brutto = QStringLiteral("f.BruttoBetrag");
    // The VAT a line adds to the invoice. The journal keeps each settlement item's stored sign, so a
    // cinema deduction is positive and reduces the VAT owed, a surcharge negative.
    const QString rechnungsMwSt = QStringLiteral("CASE WHEN ") + JournalGruppe(noxFibuGruppe::Verrechnung)
                                  + QStringLiteral(" THEN -f.MwSt ELSE f.MwSt END");
    const auto mwst = [](int mwstID) -> QString {
      return JournalRechnung() + QStringLiteral(" AND f.MwStID = ") + QString::number(mwstID);
    };
    return QList<TBasiswert>{
        {"Besucher", brutto, JournalGruppe(noxFibuGruppe::Besucher)},
        {"Kasse", brutto, JournalGruppe(noxFibuGruppe::Kasse)},
        {"FilmmieteNetto", netto, JournalGruppe(noxFibuGruppe::Filmmiete)},
        {"FilmmieteBrutto", brutto, JournalGruppe(noxFibuGruppe::Filmmiete)},
        {"NebenkostenNetto", netto, JournalGruppe(noxFibuGruppe::Nebenkosten)},
        {"NebenkostenBrutto", brutto, JournalGruppe(noxFibuGruppe::Nebenkosten)},
        {"RZNetto", netto, JournalVerrechnung(noxVerrechnungart::RZ)},
        {"RZBrutto", brutto, JournalVerrechnung(noxVerrechnungart::RZ)},
        {"FreikartenNetto", netto, JournalVerrechnung(noxVerrechnungart::Freikarten)},
        {"FreikartenBrutto", brutto, JournalVerrechnung(noxVerrechnungart::Freikarten)},
        {"Verzugszins", netto, JournalVerrechnung(noxVerrechnungart::Verzugszins)},
        {"VerrechnungNetto", netto, JournalGruppe(noxFibuGruppe::Verrechnung)},
        {"VerrechnungBrutto", brutto, JournalGruppe(noxFibuGruppe::Verrechnung)},
        {"MwSt5", rechnungsMwSt, mwst(7)},
        {"MwSt7", rechnungsMwSt, mwst(1)},
        {"MwSt16", rechnungsMwSt, mwst(4)},
        {"MwSt19", rechnungsMwSt, mwst(5)},
        {"Zahlung", brutto, JournalGruppe(noxFibuGruppe::Zahlung)},
    };
  }();
  return werte;
}

// The values of a settlement row in the order of its columns, in four runs: the takings and rent,
// the gross amounts (whose order differs between the current and the previous period's columns),
// the settlement items and the invoice, and the VAT, payments and remainder. Each table puts its
// own columns between the third run and the fourth.
const char* const kUmsatzWerte[] = {
    "Besucher", "Kasse", "FilmmieteNetto", "FilmmieteBrutto", "NebenkostenNetto", "NebenkostenBrutto", "Netto"};
const char* const kBruttoWerte[] = {"Brutto", "Brutto2", "BruttoNorm"};
const char* const kBruttoBisherWerte[] = {"BruttoNorm", "Brutto", "Brutto2"};
const char* const kVerrechnungWerte[] = {"Cent",
                                         "RZNetto",
                                         "RZBrutto",
                                         "FreikartenNetto",
                                         "FreikartenBrutto",
                                         "VerleihNetto",
                                         "Verzugszins",
                                         "SonstigeVerrechnungNetto",
                                         "SonstigeVerrechnungBrutto",
                                         "VerrechnungNetto",
                                         "VerrechnungBrutto",
                                         "Rechnungsbetrag",
                                         "RechnungsbetragNorm"};
const char* const kMwStWerte[] = {"MwSt5", "MwSt7", "MwSt16", "MwSt19", "Zahlung", "Restbetrag", "RestbetragNorm"};

// The thirty values in the order of the current columns, or (`bisher`) of the previous period's.
QStringList Werte(bool bisher)
{
  QStringList w;
  for (const char* wert : kUmsatzWerte)
    w << QLatin1String(wert);
  for (const char* wert : bisher ? std::span(kBruttoBisherWerte) : std::span(kBruttoWerte))
    w << QLatin1String(wert);
  for (const char* wert : kVerrechnungWerte)
    w << QLatin1String(wert);
  for (const char* wert : kMwStWerte)
    w << QLatin1String(wert);
  return w;
}

// The values that the film sums table adds up, in its column order.
const char* const kFilmSummen[] = {"Kasse",
                                   "FilmmieteNetto",
                                   "FilmmieteBrutto",
                                   "NebenkostenNetto",
                                   "NebenkostenBrutto",
                                   "RZNetto",
                                   "RZBrutto",
                                   "MwSt5",
                                   "MwSt7",
                                   "MwSt16",
                                   "MwSt19",
                                   "SonstigeVerrechnungNetto",
                                   "SonstigeVerrechnungBrutto",
                                   "Rechnungsbetrag"};

QString Typ(const QString& wert)
{
  return wert == QLatin1String("Besucher") ? QStringLiteral("integer") : QStringLiteral("numeric(19,2)");
}

// What every part of the statement is built from: the choice, its span, and the conditions the
// parts share.
struct TAufbau
{
  QString Tabelle; // the session table
  int FirmaID = 0;
  TAbrechnungenBuHZeitraum Zeitraum;
  int Modus = 0;
  int Rechenmodus = 0;
  // the values are their changes since the previous period
  bool Differenzen = false;
  // a journal line that counts as activity: its group
  QString Aktivitaet;
  // a line of the previous state; empty in mode 1, which has none
  QString Vorher;
  // a line within the span, by its lower bound
  QString AbSpanne;
};

TAufbau AufbauVon(const QString& tabelle, const TAbrechnungenBuHAuswahl& a, const TAbrechnungenBuHZeitraum& z)
{
  TAufbau p;
  p.Tabelle = tabelle;
  p.FirmaID = a.FirmaID;
  p.Zeitraum = z;
  p.Modus = a.Modus;
  p.Rechenmodus = a.Rechenmodus;
  p.Differenzen = a.Modus == 3 || (a.Modus == 2 && a.Diff);
  p.Aktivitaet = a.MitZahlungen
                     ? JournalGruppen({noxFibuGruppe::Filmmiete, noxFibuGruppe::Nebenkosten, noxFibuGruppe::Verrechnung,
                                       noxFibuGruppe::Zahlung, noxFibuGruppe::Besucher, noxFibuGruppe::Kasse})
                     : JournalAbrechnung();
  if (a.Modus != 1)
    p.Vorher = QStringLiteral("f.Buchungsperiode <= ") + QString::number(z.Vorperiode);
  p.AbSpanne = QStringLiteral("f.Buchungsperiode >= ") + QString::number(z.Von);
  return p;
}

// A value of the previous state: `ausdruck`, or in mode 1, which has no previous state, the
// constant `keiner`, so that the server neither sums it nor carries it through the derived values.
QString Bisherig(const TAufbau& p, const QString& ausdruck, const char* keiner)
{
  return p.Vorher.isEmpty() ? QLatin1String(keiner) : ausdruck;
}

// The values of one pass over the journal lines up to the span's end, per engagement: the periods,
// the latest keys, and every journal sum up to the span's end (p_) and the previous period's (v_,
// none in mode 1).
QStringList JournalSpalten(const TAufbau& p)
{
  const QString& aktiv = p.Aktivitaet;
  const QString vorher = QStringLiteral(" AND ") + p.Vorher;
  const QString mieteNebenkosten = JournalGruppen({noxFibuGruppe::Filmmiete, noxFibuGruppe::Nebenkosten});
  QStringList a;
  a << QStringLiteral("f.EinsatzID")
    << QStringLiteral("max(f.Buchungsperiode) FILTER (WHERE ") + aktiv + QStringLiteral(") AS Periode")
    << Bisherig(p,
                QStringLiteral("COALESCE(max(f.Buchungsperiode) FILTER (WHERE ") + aktiv + vorher
                    + QStringLiteral("), 0)"),
                "0")
           + QStringLiteral(" AS PeriodeBisher")
    << QStringLiteral("max(CASE WHEN ") + aktiv + QStringLiteral(" AND ") + p.AbSpanne
           + QStringLiteral(" THEN 1 ELSE 0 END) AS ImZeitraum")
    << Bisherig(p,
                QStringLiteral("max(CASE WHEN ") + p.Vorher + QStringLiteral(" AND ") + JournalAbrechnung()
                    + QStringLiteral(" THEN 1 ELSE 0 END)"),
                "0")
           + QStringLiteral(" AS AbrechnungBisher")
    << Bisherig(p, QStringLiteral("max(CASE WHEN ") + p.Vorher + QStringLiteral(" THEN 1 ELSE 0 END)"), "0")
           + QStringLiteral(" AS IrgendwasBisher")
    // the latest line is the one with the highest key: the maximum of [key, value] carries its value
    << QStringLiteral("(max(ARRAY[f.FibuID, f.MwStID]) FILTER (WHERE ") + mieteNebenkosten
           + QStringLiteral("))[2] AS MwStID")
    << Bisherig(p,
                QStringLiteral("(max(ARRAY[f.FibuID, f.MwStID]) FILTER (WHERE ") + mieteNebenkosten + vorher
                    + QStringLiteral("))[2]"),
                "CAST(NULL AS integer)")
           + QStringLiteral(" AS MwStIDBisher")
    << QStringLiteral("(max(ARRAY[f.FibuID, f.Belegdatum - DATE '1900-01-01']) FILTER (WHERE ")
           + JournalGruppe(noxFibuGruppe::Filmmiete) + QStringLiteral("))[2] AS Belegtag")
    << Bisherig(p,
                QStringLiteral("(max(ARRAY[f.FibuID, f.BetreiberID]) FILTER (WHERE ") + p.Vorher
                    + QStringLiteral("))[2]"),
                "CAST(NULL AS integer)")
           + QStringLiteral(" AS BetreiberIDBisher");
  for (const TBasiswert& w : Basiswerte()) {
    const QString summe = QStringLiteral("COALESCE(sum(") + w.Ausdruck + QStringLiteral(") FILTER (WHERE ");
    a << summe + w.Bedingung + QStringLiteral("), 0) AS p_") + QLatin1String(w.Name);
    if (!p.Vorher.isEmpty())
      a << summe + p.Vorher + QStringLiteral(" AND ") + w.Bedingung + QStringLiteral("), 0) AS v_")
               + QLatin1String(w.Name);
  }
  return a;
}

// Only engagements with a line that counts as activity (those with a period) are kept: by a HAVING of
// the journal pass, or by a condition on its rows in the next step. The server guesses the HAVING at
// half a percent of the engagements and the condition at nearly all of them, and plans the wide
// joins after it for that: modes 2 and 3 keep the few engagements active in the span (HAVING),
// mode 1 nearly every one settled so far (condition).
bool AktivImDurchgang(const TAufbau& p)
{
  return p.Modus != 1;
}

// The journal pass: only the engagements (mode 2) or films (mode 3) active in the span are summed
// at all. It reads the journal alone, grouped by engagement in the order of the journal's
// engagement index; the company and the films restrict it through the engagements' keys.
QString JournalSummen(const TAufbau& p)
{
  const QString ende = QString::number(p.Zeitraum.Bis);
  QString von = QStringLiteral("FROM Fibu f WHERE f.Buchungsperiode <= ") + ende;
  const QString imZeitraum = QStringLiteral(" FROM Fibu f WHERE ") + p.AbSpanne
                             + QStringLiteral(" AND f.Buchungsperiode <= ") + ende + QStringLiteral(" AND ")
                             + p.Aktivitaet;
  if (p.Modus == 2)
    von += QStringLiteral(" AND f.EinsatzID IN (SELECT f.EinsatzID") + imZeitraum + QLatin1Char(')');
  QStringList einsatz;
  if (p.FirmaID > 0)
    einsatz << QStringLiteral("e.FirmaID = ") + QString::number(p.FirmaID);
  if (p.Modus == 3)
    einsatz << QStringLiteral("e.FilmID IN (SELECT ea.FilmID FROM Einsatz ea WHERE ea.EinsatzID IN (SELECT f.EinsatzID")
                   + imZeitraum + QStringLiteral("))");
  if (!einsatz.isEmpty())
    von += QStringLiteral(" AND f.EinsatzID IN (SELECT e.EinsatzID FROM Einsatz e WHERE ")
           + einsatz.join(QStringLiteral(" AND ")) + QLatin1Char(')');
  QString anweisung = QStringLiteral("SELECT ") + JournalSpalten(p).join(QStringLiteral(", ")) + QLatin1Char(' ') + von
                      + QStringLiteral(" GROUP BY f.EinsatzID");
  if (AktivImDurchgang(p))
    anweisung += QStringLiteral(" HAVING max(CASE WHEN ") + p.Aktivitaet + QStringLiteral(" THEN 1 ELSE 0 END) = 1");
  return anweisung;
}

// The rates and the previous values (b_) only where the engagement was settled before.
QString VorherigerStand(const TAufbau& p)
{
  QStringList b{QStringLiteral("a.*"), QStringLiteral("COALESCE(m.MwStSatz, 0) AS p_MwStSatz"),
                Bisherig(p, QStringLiteral("COALESCE(mb.MwStSatz, 0)"), "CAST(0 AS numeric)")
                    + QStringLiteral(" AS v_MwStSatz")};
  for (const TBasiswert& w : Basiswerte())
    b << Bisherig(p,
                  QStringLiteral("CASE WHEN a.AbrechnungBisher = 1 THEN a.v_") + QLatin1String(w.Name)
                      + QStringLiteral(" ELSE 0 END"),
                  "CAST(0 AS numeric)")
             + QStringLiteral(" AS b_") + QLatin1String(w.Name);
  return QStringLiteral("SELECT ") + b.join(QStringLiteral(", "))
         + QStringLiteral(" FROM a LEFT JOIN MwSt m ON m.MwStID = a.MwStID "
                          "LEFT JOIN MwSt mb ON mb.MwStID = a.MwStIDBisher")
         + (AktivImDurchgang(p) ? QString() : QStringLiteral(" WHERE a.Periode IS NOT NULL"));
}

// The values derived from the sums of one state, named with its prefix `stand` ("p_" at the span's
// end, "v_" at the previous period's, which takes its sums from "b_").
QStringList NormWerte(const QString& stand)
{
  const QString q = stand == QLatin1String("p_") ? stand : QStringLiteral("b_");
  const auto w = [&](const char* name) -> QString { return q + QLatin1String(name); };
  const QString satz = stand + QStringLiteral("MwStSatz");
  QStringList c;
  c << w("FilmmieteNetto") + QStringLiteral(" + ") + w("NebenkostenNetto") + QStringLiteral(" AS ") + stand + "Netto"
    << w("FilmmieteBrutto") + QStringLiteral(" + ") + w("NebenkostenBrutto") + QStringLiteral(" AS ") + stand
           + "BruttoNorm"
    // stored with two decimals before the cent difference is taken from it
    << QStringLiteral("CAST((") + w("FilmmieteNetto") + QStringLiteral(" + ") + w("NebenkostenNetto")
           + QStringLiteral(") * (1.0 + ") + satz + QStringLiteral(") AS numeric(19,2)) AS ") + stand + "Brutto2"
    // the cinema's deduction (stored positive) reduces what the distributor earns
    << w("FilmmieteNetto") + QStringLiteral(" - ") + w("RZNetto") + QStringLiteral(" AS ") + stand + "VerleihNetto"
    // the items that are neither RZ nor interest, in the journal's sign
    << w("VerrechnungNetto") + QStringLiteral(" - ") + w("RZNetto") + QStringLiteral(" - ") + w("Verzugszins")
           + QStringLiteral(" AS ") + stand + "SonstigeVerrechnungNetto"
    << w("VerrechnungBrutto") + QStringLiteral(" - ") + w("RZBrutto") + QStringLiteral(" - ") + w("Verzugszins")
           + QStringLiteral(" AS ") + stand + "SonstigeVerrechnungBrutto"
    // as the engagement computes them: the items are subtracted with their stored sign
    << w("FilmmieteBrutto") + QStringLiteral(" + ") + w("NebenkostenBrutto") + QStringLiteral(" - ")
           + w("VerrechnungBrutto") + QStringLiteral(" AS ") + stand + "RechnungsbetragNorm"
    << w("FilmmieteBrutto") + QStringLiteral(" + ") + w("NebenkostenBrutto") + QStringLiteral(" - ")
           + w("VerrechnungBrutto") + QStringLiteral(" - ") + w("Zahlung") + QStringLiteral(" AS ") + stand
           + "RestbetragNorm";
  return c;
}

// The cent difference of one state and the gross, invoice and remaining amounts as the computing
// mode shows them.
QStringList RechenWerte(const TAufbau& p, const QString& stand)
{
  const QString cent = QStringLiteral("(") + stand + "Brutto2 - " + stand + "BruttoNorm)";
  QString brutto = stand + "BruttoNorm";
  QString rechnung = stand + "RechnungsbetragNorm";
  QString rest = stand + "RestbetragNorm";
  if (p.Rechenmodus == 2)
    brutto += QStringLiteral(" + ") + cent;
  if (p.Rechenmodus == 2 || p.Rechenmodus == 3) {
    rechnung += QStringLiteral(" + ") + cent;
    rest += QStringLiteral(" + ") + cent;
  }
  if (p.Rechenmodus == 4)
    rest = QStringLiteral("CASE WHEN abs(") + rest + QStringLiteral(") <= 0.02 THEN 0 ELSE ") + rest
           + QStringLiteral(" END");
  return {cent + QStringLiteral(" AS ") + stand + "Cent", brutto + QStringLiteral(" AS ") + stand + "Brutto",
          rechnung + QStringLiteral(" AS ") + stand + "Rechnungsbetrag",
          rest + QStringLiteral(" AS ") + stand + "Restbetrag"};
}

// A value at the span's end.
QString Jetzt(const QString& wert)
{
  return QStringLiteral("d.p_") + wert;
}

// A value at the previous period's end: a derived one from the previous state's derivation, a sum
// from the sums taken only where the engagement was settled before.
QString Vorher(const QString& wert)
{
  static const QSet<QString> abgeleitet{QStringLiteral("Netto"),
                                        QStringLiteral("BruttoNorm"),
                                        QStringLiteral("Brutto2"),
                                        QStringLiteral("VerleihNetto"),
                                        QStringLiteral("SonstigeVerrechnungNetto"),
                                        QStringLiteral("SonstigeVerrechnungBrutto"),
                                        QStringLiteral("RechnungsbetragNorm"),
                                        QStringLiteral("RestbetragNorm"),
                                        QStringLiteral("Cent"),
                                        QStringLiteral("Brutto"),
                                        QStringLiteral("Rechnungsbetrag"),
                                        QStringLiteral("Restbetrag")};
  return (abgeleitet.contains(wert) ? QStringLiteral("d.v_") : QStringLiteral("d.b_")) + wert;
}

// A value as the table shows it: with differences asked for, its change since the previous period.
QString WertAusdruck(const TAufbau& p, const QString& wert)
{
  if (p.Differenzen && wert != QLatin1String("Cent"))
    return QLatin1Char('(') + Jetzt(wert) + QStringLiteral(" - ") + Vorher(wert) + QLatin1Char(')');
  return Jetzt(wert);
}

QString Spalte(const QString& ausdruck, const QString& typ, const QString& name)
{
  return QStringLiteral("CAST(") + ausdruck + QStringLiteral(" AS ") + typ + QStringLiteral(") AS ") + name;
}

// The engagement, its period, its operator now and before, and its document date.
QStringList Kopfspalten(const TAufbau& p)
{
  QStringList s;
  s << QStringLiteral("d.EinsatzID") << QStringLiteral("CAST(d.Periode AS integer) AS Periode")
    << (p.Modus == 3 ? QStringLiteral("CAST(d.ImZeitraum AS integer)") : QStringLiteral("1")) + " AS InPeriode"
    << QStringLiteral("CAST((d.Periode / 100)::text || '/' || lpad((d.Periode % 100)::text, 2, '0') AS "
                      "varchar(255)) AS PeriodeText")
    << QStringLiteral("q.Buchungsdatum") << QStringLiteral("q.TBJahr") << QStringLiteral("q.TBNr")
    << QStringLiteral("q.TBWoche") << QStringLiteral("q.TBAnzeige") << QStringLiteral("q.ReAnzeige")
    << QStringLiteral("q.Zahlungstermin") << QStringLiteral("q.FirmaID") << QStringLiteral("q.VerleihID")
    << QStringLiteral("q.VerleihFFANr AS VLC") << QStringLiteral("q.VKurzname AS Verleih") << QStringLiteral("q.FilmID")
    << QStringLiteral("q.Titel") << QStringLiteral("q.Kurztitel") << QStringLiteral("q.FilmNr")
    << QStringLiteral("q.VerleihlandID") << QStringLiteral("q.Verleihland")
    << QStringLiteral("vl.Kuerzel AS VerleihlandKuerzel") << QStringLiteral("q.OrtAnzeige")
    << QStringLiteral("q.Spielwoche") << QStringLiteral("q.TerminVon") << QStringLiteral("q.TerminBis")
    << QStringLiteral("q.TerminAnzeigeKurz") << QStringLiteral("COALESCE(q.BetreiberID, 0) AS BetreiberID")
    << QStringLiteral("CAST(COALESCE(be.Betreiber, '') AS varchar(255)) AS Betreiber")
    << QStringLiteral("COALESCE(be.Kundennummer, 0) AS Kundennummer")
    << QStringLiteral("CASE WHEN d.IrgendwasBisher = 1 THEN COALESCE(d.BetreiberIDBisher, 0) ELSE 0 END AS "
                      "BetreiberIDBisher")
    << QStringLiteral("CAST(CASE WHEN d.IrgendwasBisher = 1 THEN COALESCE(bb.Betreiber, '') ELSE '' END AS "
                      "varchar(255)) AS BetreiberBisher")
    << QStringLiteral("CASE WHEN d.IrgendwasBisher = 1 THEN COALESCE(bb.Kundennummer, 0) ELSE 0 END AS "
                      "KundennummerBisher")
    << QStringLiteral("COALESCE(be.KonzernID, 0) AS KonzernID")
    << QStringLiteral("CAST(COALESCE(be.Konzern, '') AS varchar(255)) AS Konzern")
    << QStringLiteral("CAST(DATE '1900-01-01' + d.Belegtag AS timestamp(3)) AS Belegdatum")
    << QStringLiteral("0 AS Abgerechnet");
  return s;
}

// The open amount by age, in the column of its class (mode 1 only), and the VAT key and rate. The
// age is the days from the payment date to the span's last day (0 without a payment date).
QStringList OffenePostenSpalten(const TAufbau& p)
{
  const QString tage = QStringLiteral("CASE WHEN q.Zahlungstermin IS NULL THEN 0 ELSE DATE '")
                       + p.Zeitraum.Stichtag.toString(Qt::ISODate) + QStringLiteral("' - q.Zahlungstermin END");
  const QString status = QStringLiteral("CASE WHEN %1 <= 0 THEN 0 WHEN %1 < 30 THEN 1 WHEN %1 < 60 THEN 30 WHEN %1 "
                                        "< 90 THEN 60 WHEN %1 < 120 THEN 90 ELSE 120 END")
                             .arg(tage);
  const QString restbetrag = WertAusdruck(p, QStringLiteral("Restbetrag"));
  QStringList s;
  s << (p.Modus == 1 ? status : QStringLiteral("0")) + QStringLiteral(" AS OPStatus")
    << (p.Modus == 1 ? tage : QStringLiteral("0")) + QStringLiteral(" AS OPTage");
  for (int klasse : {0, 1, 30, 60, 90, 120}) {
    QString op = QStringLiteral("0");
    if (p.Modus == 1)
      op = QStringLiteral("CASE WHEN ") + status + QStringLiteral(" = ") + QString::number(klasse)
           + QStringLiteral(" THEN ") + restbetrag + QStringLiteral(" ELSE 0 END");
    s << Spalte(op, QStringLiteral("numeric(19,2)"), QStringLiteral("OP") + QString::number(klasse));
  }
  s << QStringLiteral("COALESCE(d.MwStID, 0) AS MwStID")
    << QStringLiteral("CAST(d.p_MwStSatz AS numeric(9,4)) AS MwStSatz");
  return s;
}

// The thirty values as the table shows them, the open amounts by age before the VAT columns.
QStringList Wertspalten(const TAufbau& p)
{
  QStringList s;
  for (const QString& name : Werte(false)) {
    if (name == QLatin1String("MwSt5"))
      s << OffenePostenSpalten(p);
    s << Spalte(WertAusdruck(p, name), Typ(name), name);
  }
  return s;
}

// Each value's change since the previous period (mode 1: 0).
QStringList Differenzspalten(const TAufbau& p)
{
  QStringList s;
  for (const QString& name : Werte(false)) {
    if (name == QLatin1String("Cent"))
      continue;
    const QString x = p.Modus == 1 ? QStringLiteral("0") : Jetzt(name) + QStringLiteral(" - ") + Vorher(name);
    s << Spalte(x, Typ(name), name + "Diff");
  }
  return s;
}

// The previous period's values, the VAT key and rate only when the engagement had a line before.
QStringList Bisherspalten()
{
  QStringList s{QStringLiteral("0 AS AbgerechnetBisher")};
  for (const QString& name : Werte(true)) {
    if (name == QLatin1String("MwSt5"))
      s << QStringLiteral("CASE WHEN d.IrgendwasBisher = 1 THEN COALESCE(d.MwStIDBisher, 0) ELSE 0 END AS "
                          "MwStIDBisher")
        << QStringLiteral("CAST(CASE WHEN d.IrgendwasBisher = 1 THEN d.v_MwStSatz ELSE 0 END AS numeric(9,4)) AS "
                          "MwStSatzBisher");
    s << Spalte(Vorher(name), Typ(name), name + "Bisher");
  }
  s << QStringLiteral("CAST('' AS varchar(255)) AS Info")
    << QStringLiteral("CAST(d.PeriodeBisher AS integer) AS PeriodeBisher")
    << QStringLiteral("CAST(d.AbrechnungBisher AS integer) AS AbrechnungBisher")
    << QStringLiteral("CAST(d.IrgendwasBisher AS integer) AS IrgendwasBisher");
  return s;
}

// The statement that builds the settlement table: the journal pass (a), the previous state (b),
// the derived values of both states (c, d), and the columns of the table.
QString Anweisung(const TAufbau& p)
{
  QStringList c{QStringLiteral("b.*")};
  QStringList d{QStringLiteral("c.*")};
  for (const QString& stand : {QStringLiteral("p_"), QStringLiteral("v_")}) {
    c << NormWerte(stand);
    d << RechenWerte(p, stand);
  }
  const QStringList spalten = Kopfspalten(p) + Wertspalten(p) + Differenzspalten(p) + Bisherspalten();
  return QStringLiteral("CREATE TEMP TABLE ") + p.Tabelle + QStringLiteral(" AS WITH a AS (") + JournalSummen(p)
         + QStringLiteral("), b AS (") + VorherigerStand(p) + QStringLiteral("), c AS (SELECT ")
         + c.join(QStringLiteral(", ")) + QStringLiteral(" FROM b), d AS (SELECT ") + d.join(QStringLiteral(", "))
         + QStringLiteral(" FROM c) SELECT ") + spalten.join(QStringLiteral(", "))
         + QStringLiteral(" FROM d JOIN qryEinsatz q ON q.EinsatzID = d.EinsatzID "
                          "LEFT JOIN Verleihland vl ON vl.VerleihlandID = q.VerleihlandID "
                          "LEFT JOIN qryBetreiber be ON be.BetreiberID = q.BetreiberID "
                          "LEFT JOIN qryBetreiber bb ON bb.BetreiberID = d.BetreiberIDBisher");
}

void SummenAufbauen(TnoxGlobals& session, int aFirmaID, const QString& quelle)
{
  const QString summe = quelle + QStringLiteral("Summe");
  TabelleLoeschen(session, summe);
  QStringList s;
  s << QString::number(aFirmaID) + QStringLiteral(" AS FirmaID")
    << (aFirmaID == 0 ? QStringLiteral("CAST('<ohne Auswahl>' AS varchar(255))")
                      : QStringLiteral("CAST(COALESCE((SELECT VName FROM Verleih WHERE VerleihID = ")
                            + QString::number(aFirmaID) + QStringLiteral("), '') AS varchar(255))"))
           + QStringLiteral(" AS Firma")
    << QStringLiteral("CAST('' AS varchar(255)) AS PeriodeText")
    << QStringLiteral("CAST(max(InPeriode) AS integer) AS InPeriode") << QStringLiteral("VerleihID")
    << QStringLiteral("Verleih") << QStringLiteral("FilmID") << QStringLiteral("FilmNr") << QStringLiteral("Titel")
    << QStringLiteral("CAST(count(*) FILTER (WHERE InPeriode = 1) AS integer) AS Anzahl")
    << QStringLiteral("CAST(count(*) AS integer) AS AnzahlGesamt")
    << QStringLiteral("CAST(count(*) FILTER (WHERE InPeriode = 1) AS integer) AS AnzahlPeriode")
    << QStringLiteral("CAST(count(*) FILTER (WHERE InPeriode = 0) AS integer) AS AnzahlBisher")
    << QStringLiteral("CAST(COALESCE(sum(Besucher), 0) AS integer) AS Besucher")
    << QStringLiteral("CAST(COALESCE(sum(Besucher), 0) + COALESCE(sum(BesucherBisher), 0) AS integer) AS "
                      "BesucherGesamt")
    << QStringLiteral("CAST(COALESCE(sum(Besucher), 0) AS integer) AS BesucherPeriode")
    << QStringLiteral("CAST(COALESCE(sum(BesucherBisher), 0) AS integer) AS BesucherBisher");
  for (const char* wert : kFilmSummen) {
    const QString x = QLatin1String(wert);
    const QString periode = QStringLiteral("COALESCE(sum(") + x + QStringLiteral("), 0)");
    const QString bisher = QStringLiteral("COALESCE(sum(") + x + QStringLiteral("Bisher), 0)");
    s << QStringLiteral("CAST(") + periode + QStringLiteral(" + ") + bisher + QStringLiteral(" AS numeric(19,2)) AS ")
             + x + "Gesamt"
      << QStringLiteral("CAST(") + periode + QStringLiteral(" AS numeric(19,2)) AS ") + x
      << QStringLiteral("CAST(") + periode + QStringLiteral(" AS numeric(19,2)) AS ") + x + "Periode"
      << QStringLiteral("CAST(") + bisher + QStringLiteral(" AS numeric(19,2)) AS ") + x + "Bisher";
  }
  ExecSQLCommand(session, QStringLiteral("CREATE TEMP TABLE ") + summe + QStringLiteral(" AS SELECT ")
                              + s.join(QStringLiteral(", ")) + QStringLiteral(" FROM pg_temp.") + quelle
                              + QStringLiteral(" GROUP BY VerleihID, Verleih, FilmID, FilmNr, Titel"));
  // the film sums cover every engagement of their films; the table keeps those active in the span
  ExecSQLCommand(session, QStringLiteral("DELETE FROM pg_temp.") + quelle + QStringLiteral(" WHERE InPeriode = 0"));
}

// Part `nummer` of a year cut into parts of `laenge` months: its first and last month. A number
// outside the year raises `meldung` with the number.
void Jahresteil(int nummer, int laenge, const QString& meldung, int& erster, int& letzter)
{
  if (nummer < 1 || nummer > 12 / laenge)
    throw ENoxError(meldung.arg(nummer));
  erster = laenge * (nummer - 1) + 1;
  letzter = laenge * nummer;
}

} // namespace

TAbrechnungenBuHZeitraum AbrechnungenBuHZeitraum(int aMonat, int aQuartal, int aHalbjahr, int aJahr)
{
  if (aJahr < 1901 || aJahr > 2999)
    throw ENoxError(QStringLiteral("Das Jahr %1 ist kein gültiges Buchungsjahr.").arg(aJahr));
  int erster = 1;
  int letzter = 12;
  if (aMonat != 0)
    Jahresteil(aMonat, 1, QStringLiteral("Der Monat %1 ist ungültig (erlaubt: 1 bis 12)."), erster, letzter);
  else if (aQuartal != 0)
    Jahresteil(aQuartal, 3, QStringLiteral("Das Quartal %1 ist ungültig (erlaubt: 1 bis 4)."), erster, letzter);
  else if (aHalbjahr != 0)
    Jahresteil(aHalbjahr, 6, QStringLiteral("Das Halbjahr %1 ist ungültig (erlaubt: 1 oder 2)."), erster, letzter);
  TAbrechnungenBuHZeitraum z;
  z.Von = 100 * aJahr + erster;
  z.Bis = 100 * aJahr + letzter;
  z.Vorperiode = erster == 1 ? 100 * (aJahr - 1) + 12 : z.Von - 1;
  const QDate ersterTag(aJahr, letzter, 1);
  z.Stichtag = ersterTag.addDays(ersterTag.daysInMonth() - 1);
  return z;
}

TAbrechnungenBuHZeitraum CreateAbrechnungenBuHTempTable(TnoxGlobals& session, const TAbrechnungenBuHAuswahl& auswahl)
{
  // everything is checked before the first statement: a bad call leaves the last tables as they are
  if (auswahl.Modus < 1 || auswahl.Modus > 3)
    throw ENoxError(QStringLiteral("Der Auswahlmodus %1 ist ungültig (erlaubt: 1 bis 3).").arg(auswahl.Modus));
  if (auswahl.Rechenmodus < 1 || auswahl.Rechenmodus > 4)
    throw ENoxError(
        QStringLiteral("Die Brutto-Berechnung %1 ist ungültig (erlaubt: 1 bis 4).").arg(auswahl.Rechenmodus));
  const QString tabelle = SitzungsTabelle(auswahl.Tabelle);
  const TAbrechnungenBuHZeitraum z =
      AbrechnungenBuHZeitraum(auswahl.Monat, auswahl.Quartal, auswahl.Halbjahr, auswahl.Jahr);
  const QString anweisung = Anweisung(AufbauVon(tabelle, auswahl, z));
  // in a transaction of its own (a savepoint inside the caller's): a failure keeps the last tables
  TTransactionScope transaktion(session);
  TabelleLoeschen(session, tabelle);
  TabelleLoeschen(session, tabelle + QStringLiteral("Summe"));
  TabelleLoeschen(session, tabelle + QStringLiteral("FilmSummen"));
  ExecSQLCommand(session, anweisung);
  if (auswahl.Modus == 3)
    SummenAufbauen(session, auswahl.FirmaID, tabelle);
  transaktion.Commit();
  return z;
}

TAbrechnungenBuHZeitraum MonatsauswertungAufbauen(TnoxGlobals& session, const TAbrechnungenBuHAuswahl& auswahl,
                                                  const QString& bedingung,
                                                  const QList<TAbrechnungenBuHJournal>& journal)
{
  const QString tabelle = SitzungsTabelle(auswahl.Tabelle);
  QList<TAbrechnungenBuHJournal> kopien;
  for (const TAbrechnungenBuHJournal& j : journal)
    kopien.append({SitzungsTabelle(j.View), SitzungsTabelle(j.Tabelle)});
  TTransactionScope transaktion(session);
  for (const TAbrechnungenBuHJournal& j : kopien)
    TabelleLoeschen(session, j.Tabelle);
  const TAbrechnungenBuHZeitraum z = CreateAbrechnungenBuHTempTable(session, auswahl);
  ExecSQLCommand(session, QStringLiteral("DELETE FROM ") + tabelle
                              + QStringLiteral(" WHERE EinsatzID NOT IN(SELECT EinsatzID FROM ") + tabelle
                              + QLatin1Char(' ') + bedingung + QLatin1Char(')'));
  // with differences the lines of the span, else every line up to its end
  const QString zeilen =
      QStringLiteral(" WHERE EinsatzID IN (SELECT EinsatzID FROM ") + tabelle + QStringLiteral(") AND (")
      + (auswahl.Diff ? QStringLiteral("Buchungsperiode >= ") + QString::number(z.Von) + QStringLiteral(" AND ")
                      : QString())
      + QStringLiteral("Buchungsperiode <= ") + QString::number(z.Bis) + QLatin1Char(')');
  for (const TAbrechnungenBuHJournal& j : kopien)
    ExecSQLCommand(session, QStringLiteral("CREATE TEMP TABLE ") + j.Tabelle + QStringLiteral(" AS SELECT * FROM ")
                                + j.View + zeilen);
  transaktion.Commit();
  return z;
}

void CreateAbrechnungenBuHSummenTempTable(TnoxGlobals& session, int aFirmaID, const QString& SourceTablename)
{
  const QString quelle = SitzungsTabelle(SourceTablename);
  TTransactionScope transaktion(session);
  SummenAufbauen(session, aFirmaID, quelle);
  transaktion.Commit();
}
