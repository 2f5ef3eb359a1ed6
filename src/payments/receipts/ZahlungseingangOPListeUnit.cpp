/*
 * Collects the engagements a payment receipt can be allocated to, and keeps them in separate lists
 * by the way they were found: already paid by this receipt, allocated in this session, named in
 * the reference text, matching the amount, or merely open. A set of engagement keys is passed from
 * search to search, so an engagement found earlier is not added again by a later one. The lists
 * own the items, while the view, the sums and the posting work on plain pointers into them. After
 * an allocation ZugewieseneUebernehmen moves the items that received money to the list the posting
 * reads, and BuchungslistenUebergeben hands the lists over.
 */
#include "payments/receipts/ZahlungseingangOPListeUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxKunden.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "shell/TBNumberUnit.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <algorithm>

namespace {

// The columns every search reads from qryEinsatz, as the records need them.
const QString kSpalten = QStringLiteral(
    "SELECT qryEinsatz.VerleihID, qryEinsatz.EinsatzID, qryEinsatz.TheaterID, qryEinsatz.FilmID, qryEinsatz.HausID, "
    "qryEinsatz.OrtID, qryEinsatz.Betreiber, qryEinsatz.TBStatusNeu, qryEinsatz.TBNr, qryEinsatz.TBWoche, "
    "qryEinsatz.TBJahr, qryEinsatz.TBAnzeige, qryEinsatz.OrtAnzeige, qryEinsatz.TerminAnzeige, "
    "qryEinsatz.Filmmieterechnungsbetrag AS Rechnungsbetrag, qryEinsatz.Verzugzins, qryEinsatz.Restbetrag, "
    "qryEinsatz.Titel, qryEinsatz.Ort, qryEinsatz.Theater, qryEinsatz.TerminVon, qryEinsatz.TerminBis, "
    "qryEinsatz.ZahlungsTermin, ");

// What this receipt paid on each engagement when the form was opened.
const QString kAltSQL =
    kSpalten
    + QStringLiteral("Zahlung.BruttoBetrag AS Bruttobetrag, Zahlung.ZahlungID, Zahlung.Belegdatum AS Zahlungsdatum "
                     "FROM qryEinsatz JOIN Zahlung ON qryEinsatz.EinsatzID = Zahlung.EinsatzID "
                     "WHERE Zahlung.ZahlungseingangID = ? ORDER BY Zahlung.ZahlungID");

// The amount search runs over all operators. The engagement view joins more tables than the
// planner reorders, so a condition on its remainder would read every engagement first: the keys
// come from EinsatzBerechnet's index on the remainder, and the view is read by key.
const QString kBetragSQL =
    kSpalten
    + QStringLiteral("qryEinsatz.Zahlung AS Bruttobetrag, 0 AS ZahlungID, CAST(NULL AS timestamp) AS Zahlungsdatum "
                     "FROM qryEinsatz WHERE qryEinsatz.EinsatzID = ANY (ARRAY(SELECT b.EinsatzID FROM "
                     "EinsatzBerechnet b WHERE b.Restbetrag >= ? AND b.Restbetrag <= ?))");

// The same with the time the payment was entered as its date.
const QString kAltErfassungSQL = QString(kAltSQL).replace(QStringLiteral("Zahlung.Belegdatum AS Zahlungsdatum"),
                                                          QStringLiteral("Zahlung.Datum AS Zahlungsdatum"));

// An open item's columns; the searches add their conditions.
const QString kOPVonSQL =
    kSpalten
    + QStringLiteral("qryEinsatz.Zahlung AS Bruttobetrag, 0 AS ZahlungID, CAST(NULL AS timestamp) AS Zahlungsdatum "
                     "FROM qryEinsatz ");

// The status set is bound as one text parameter such as {2,4,5} and cast to an array, so the
// statement is the same for any number of states. Callers append further conditions with AND.
const QString kOPSQL = kOPVonSQL + QStringLiteral("WHERE qryEinsatz.TBStatusNeu = ANY (?::integer[]) ");

// One row of a search, read by column positions resolved once per statement: a list of a few
// thousand items must cost little beyond reading it.
class TZeile
{
public:
  // The values index both fIndex and the name table in the constructor, so a new column must be
  // put at the same position in both, before Anzahl, which gives the size.
  enum TSpalte {
    VerleihID,
    EinsatzID,
    TheaterID,
    FilmID,
    HausID,
    OrtID,
    TBNr,
    TBWoche,
    TBJahr,
    TBAnzeige,
    TerminAnzeige,
    TerminVon,
    TerminBis,
    ZahlungsTermin,
    Zahlungsdatum,
    Theater,
    Ort,
    Titel,
    Rechnungsbetrag,
    Verzugzins,
    Restbetrag,
    TBStatusNeu,
    Bruttobetrag,
    ZahlungID,
    Anzahl
  };

  // Construct this after the statement has run, because the positions come from the result's
  // record. It keeps a reference to the query, so the query must outlive it; the row read is the
  // one the query currently stands on.
  explicit TZeile(const QSqlQuery& query) : fQuery(query)
  {
    static const char* const namen[Anzahl] = {
        "VerleihID",     "EinsatzID",   "TheaterID",    "FilmID",          "HausID",
        "OrtID",         "TBNr",        "TBWoche",      "TBJahr",          "TBAnzeige",
        "TerminAnzeige", "TerminVon",   "TerminBis",    "ZahlungsTermin",  "Zahlungsdatum",
        "Theater",       "Ort",         "Titel",        "Rechnungsbetrag", "Verzugzins",
        "Restbetrag",    "TBStatusNeu", "Bruttobetrag", "ZahlungID"};
    // A column the statement does not deliver gets position -1, which Wert turns into an empty
    // value. The look-up ignores case, so the spelling the database returns does not matter.
    const QSqlRecord record = query.record();
    for (int i = 0; i < Anzahl; ++i)
      fIndex[i] = record.indexOf(QLatin1String(namen[i]));
  }

  QVariant Wert(TSpalte spalte) const { return fIndex[spalte] >= 0 ? fQuery.value(fIndex[spalte]) : QVariant(); }
  int Int(TSpalte spalte) const { return Wert(spalte).toInt(); }
  // A date column as a time of day 0:00; in UTC, because a local time would ask the time-zone
  // rules for every row of a long list, and only the date counts.
  QDateTime Zeitpunkt(TSpalte spalte) const
  {
    const QVariant wert = Wert(spalte);
    // Open items have no payment date: their searches select a NULL there, which becomes an
    // invalid QDateTime.
    if (wert.isNull())
      return QDateTime();
    if (wert.metaType().id() == QMetaType::QDate)
      return QDateTime(wert.toDate(), QTime(0, 0), Qt::UTC);
    return wert.toDateTime();
  }
  TnoxBetrag Betrag(TSpalte spalte) const { return TnoxBetrag::FromVariant(Wert(spalte)); }

private:
  const QSqlQuery& fQuery;
  int fIndex[Anzahl];
};

// Fills what paid and open items have in common and clears the marks. The payment fields, the
// interest, ZahlungID and alt are left to AusSuchzeile and AltListLaden, which must set them.
void Stammdaten(t_OP& op, const TZeile& row)
{
  op.VerleihID = row.Int(TZeile::VerleihID);
  op.EinsatzID = row.Int(TZeile::EinsatzID);
  op.TheaterID = row.Int(TZeile::TheaterID);
  op.FilmID = row.Int(TZeile::FilmID);
  op.HausID = row.Int(TZeile::HausID);
  op.OrtID = row.Int(TZeile::OrtID);
  op.TBNr = row.Int(TZeile::TBNr);
  op.TBWoche = row.Int(TZeile::TBWoche);
  op.TBJahr = row.Int(TZeile::TBJahr);
  op.TBAnzeige = row.Wert(TZeile::TBAnzeige).toString();
  op.TerminAnzeige = row.Wert(TZeile::TerminAnzeige).toString();
  op.TerminVon = row.Zeitpunkt(TZeile::TerminVon);
  op.TerminBis = row.Zeitpunkt(TZeile::TerminBis);
  op.Zahlungstermin = row.Zeitpunkt(TZeile::ZahlungsTermin);
  op.Zahlungsdatum = row.Zeitpunkt(TZeile::Zahlungsdatum);
  op.Theater = row.Wert(TZeile::Theater).toString();
  op.Ort = row.Wert(TZeile::Ort).toString();
  op.Titel = row.Wert(TZeile::Titel).toString();
  // The view's invoice amount counts the interest charged so far, because interest items are
  // negative offsets; the item keeps the interest apart (Verzugszinsbetrag), so that its remainder
  // is the engagement's and a complete allocation pays neither more nor less.
  op.Rechnungsbetrag = row.Betrag(TZeile::Rechnungsbetrag) + row.Betrag(TZeile::Verzugzins);
  op.TBStatus = row.Int(TZeile::TBStatusNeu);
  op.GeladenerRestbetrag = row.Betrag(TZeile::Restbetrag);
  op.auszubuchen = false;
  op.selektiert = false;
  op.ZweckFound = false;
  op.BetragFound = false;
  op.VZneu = TnoxBetrag();
}

// An open item from a search row: nothing of it is this receipt's yet.
std::unique_ptr<t_OP> AusSuchzeile(const TZeile& row, bool ohneKleineZinsen)
{
  auto op = std::make_unique<t_OP>();
  Stammdaten(*op, row);
  // In the open-item and amount searches Bruttobetrag is the engagement's total of payments. None
  // of it belongs to this receipt, so it counts entirely as paid by others.
  op->andereZahlung = row.Betrag(TZeile::Bruttobetrag);
  // The view gives the interest as a negative amount. An invoice amount of 110.00 with Verzugzins
  // -10.00 becomes Rechnungsbetrag 100.00 in Stammdaten and Verzugszinsbetrag 10.00 here.
  op->Verzugszinsbetrag = -row.Betrag(TZeile::Verzugzins);
  // The limit is 500 cents: 4.99 is dropped to zero, 5.00 stays. Rechnungsbetrag is not touched by
  // this.
  if (ohneKleineZinsen && op->Verzugszinsbetrag < TnoxBetrag::FromCents(500))
    op->Verzugszinsbetrag = TnoxBetrag();
  op->dieseZahlung = TnoxBetrag();
  op->alteZahlung = TnoxBetrag();
  op->ZahlungID = 0;
  op->alt = false;
  return op;
}

// Compares instead of subtracting, so large values cannot overflow. The int fields of an item are
// widened to this overload too.
int Vergleich(qint64 a, qint64 b)
{
  return a < b ? -1 : (a > b ? 1 : 0);
}

int Vergleich(const QDateTime& a, const QDateTime& b)
{
  return a < b ? -1 : (b < a ? 1 : 0);
}

int Vergleich(const TnoxBetrag& a, const TnoxBetrag& b)
{
  return Vergleich(a.Cents(), b.Cents());
}

// An item counts as marked through its own flag or through being highlighted in the view, whose
// keys the caller passes in. Testing both here makes an item that is both count once in the sums.
bool Markiert(const t_OP* op, const QSet<int>& hervorgehoben)
{
  return op->selektiert || hervorgehoben.contains(op->EinsatzID);
}

} // namespace

// The second text of an entry is put between braces and bound as an integer array, so it must stay
// a plain comma-separated list of numbers. They are the codes ZEStatusText names: "2,4,5" selects
// Fest, ABG and OP.
const std::vector<TZEAnzeigeFilter>& ZEAnzeigeFilter()
{
  static const std::vector<TZEAnzeigeFilter> filter{
      {QStringLiteral("OPs"), QStringLiteral("5")},
      {QStringLiteral("OPs + ABGs"), QStringLiteral("2,4,5")},
      {QStringLiteral("OPs + ABGs + ABRFs"), QStringLiteral("2,3,4,5")},
      {QStringLiteral("OPs + ABGs + ABRFs + TBs"), QStringLiteral("1,2,3,4,5")},
      {QStringLiteral("OPs + ABGs + ABRFs + TBs + BEZs + ÜBZs"), QStringLiteral("1,2,3,4,5,6,7")},
  };
  return filter;
}

// Splits a typed booking number into number, week and year. One character of any kind other than a
// digit separates two parts: "1234/12/2024" gives 1234, 12 and 2024, while "1234/12" gives 1234
// and 12 with the current year.
TZETBTeile ZETBTeileLesen(const QString& text, int aktuellesJahr)
{
  // the digit run from `from`, and where it ends
  const auto lauf = [&text](qsizetype from, qsizetype& ende) {
    // Without a digit at the start position the run is empty and ends where it began. Its toInt is
    // then 0, so a text that does not begin with a digit yields TBNr 0.
    ende = from;
    while (ende < text.size() && text[ende].isDigit())
      ++ende;
    return text.mid(from, ende - from);
  };
  TZETBTeile teile;
  qsizetype ende = 0;
  teile.TBNr = lauf(0, ende).toInt();
  QString jahr;
  // a part counts only when at least two characters follow its separator
  if (ende < text.size() && text.size() - (ende + 1) >= 2) {
    // The second argument moves the end of the run forward, so the next test looks at the
    // separator behind the week. For "1234/5" only one character follows the slash, and the 5 is
    // not read as a week.
    teile.TBWoche = lauf(ende + 1, ende).toInt();
    if (ende < text.size() && text.size() - (ende + 1) >= 2)
      jahr = lauf(ende + 1, ende);
  }
  if (jahr.isEmpty()) {
    teile.TBJahr = aktuellesJahr;
  } else {
    const int wert = jahr.toInt();
    // Short years are split at 80: "24" becomes 2024 and "85" becomes 1985. From four digits on
    // the year is taken as typed.
    teile.TBJahr = jahr.size() >= 4 ? wert : (wert < 80 ? 2000 + wert : 1900 + wert);
  }
  return teile;
}

// The codes are those of TBStatusNeu. Sorting by status goes by the code and not by this text, so
// ABRF (3) comes before ABG (4).
QString ZEStatusText(int tbStatus)
{
  switch (tbStatus) {
  case 1: return QStringLiteral("TB");
  case 2: return QStringLiteral("Fest");
  case 3: return QStringLiteral("ABRF");
  case 4: return QStringLiteral("ABG");
  case 5: return QStringLiteral("OP");
  case 6: return QStringLiteral("BEZ");
  case 7: return QStringLiteral("ÜBZ");
  case 8: return QStringLiteral("LIZ");
  default: return QStringLiteral("unbek.");
  }
}

// Returns a negative, zero or positive value for ascending order; Sortieren turns the direction
// round.
int CompareOP(const t_OP& a, const t_OP& b, TZESpalte spalte)
{
  switch (spalte) {
  case TZESpalte::Status: return Vergleich(a.TBStatus, b.TBStatus);
  case TZESpalte::Termin: {
    // Items that start at the same time are ordered by their end.
    const int von = Vergleich(a.TerminVon, b.TerminVon);
    return von != 0 ? von : Vergleich(a.TerminBis, b.TerminBis);
  }
  // QString's plain compare goes by character code: capitals come before small letters, and
  // umlauts after Z.
  case TZESpalte::Film: return a.Titel.compare(b.Titel);
  case TZESpalte::Theater: return a.Theater.compare(b.Theater);
  case TZESpalte::Rechnungsbetrag: return Vergleich(a.Rechnungsbetrag, b.Rechnungsbetrag);
  case TZESpalte::Restbetrag: return Vergleich(a.Restbetrag(), b.Restbetrag());
  case TZESpalte::VZBisher: return Vergleich(a.Verzugszinsbetrag, b.Verzugszinsbetrag);
  case TZESpalte::VZNeu: return Vergleich(a.VZneu, b.VZneu);
  case TZESpalte::DieseZahlung: return Vergleich(a.dieseZahlung, b.dieseZahlung);
  // Columns without a case of their own sort by booking number: year, then number, then week. So
  // 900 of 2023 comes before 12 of 2024, and within one year 12 in week 40 comes before 13 in week
  // 2.
  default: {
    int c = Vergleich(a.TBJahr, b.TBJahr);
    if (c == 0)
      c = Vergleich(a.TBNr, b.TBNr);
    return c != 0 ? c : Vergleich(a.TBWoche, b.TBWoche);
  }
  }
}

QString ZEBetragText(const TnoxBetrag& betrag)
{
  return TnoxValueText::FormatNumber(QStringLiteral("0.00"), betrag.ToDezimal());
}

// The first match wins, so the order of the tests is the priority. An item found by the reference
// text loses that colour once it has an allocation, and a marked row shows the mark whatever else
// applies. An invalid colour leaves the row at the default.
QColor ZEZeilenfarbe(const t_OP& op, const TZEZeilenFarben& farben)
{
  if (op.selektiert)
    return farben.Markiert;
  if (op.alt)
    return farben.Alt;
  if (op.dieseZahlung != TnoxBetrag())
    return farben.Zugewiesen;
  if (op.ZweckFound)
    return farben.Zweck;
  if (op.BetragFound)
    return farben.Betrag;
  return QColor();
}

// The texts are a snapshot of the item. After a change to its allocation, interest or write-off
// flag the row has to be written again. The order of the entries is fixed and must be kept when
// one is added.
QStringList ZEZeilenTexte(const t_OP& op)
{
  const auto zahl = [](const TnoxBetrag& betrag) {
    return TnoxValueText::FormatNumber(QStringLiteral("0.00"), betrag.ToDezimal());
  };
  return {
      op.TBAnzeige,
      ZEStatusText(op.TBStatus),
      op.TerminAnzeige,
      op.Titel,
      op.Theater + QLatin1Char('/') + op.Ort,
      zahl(op.Rechnungsbetrag),
      zahl(op.Restbetrag()),
      zahl(op.Verzugszinsbetrag),
      zahl(op.VZneu),
      zahl(op.dieseZahlung),
      op.auszubuchen ? QStringLiteral("ja") : QString(),
  };
}

TZahlungseingangOPListe::TZahlungseingangOPListe(TnoxGlobals& session) : fSession(session) {}

// Rebuilds the lists from the database but leaves AktuellList alone, so allocations made since the
// dialog opened survive a reload. The order of the searches decides where an engagement found by
// several of them ends up: the receipt's own payments first, then reference text, amount and open
// items.
void TZahlungseingangOPListe::LoadOPList(const TZELadeParameter& p)
{
  // Clearing destroys the items, so pointers taken earlier from Ansicht or Finden must not be used
  // after a reload.
  fOPList.clear();
  fVZOPs.clear();
  // this customer never charges interest below 5,00
  const bool ohneKleineZinsen = fSession.noxKundennummer() == kKundeRheinfilm;
  // an engagement is in one list only: the first that finds it keeps it
  QSet<int> vorhanden;
  for (const auto& op : fAktuellList)
    vorhanden.insert(op->EinsatzID);

  // With a stored receipt its payments are read afresh, and their allocation starts again from the
  // stored amounts. Without a key the list stays as it is, and its engagements are merely kept out
  // of the searches.
  if (p.ZahlungseingangID > 0) {
    fAltList.clear();
    AltListLaden(p.ZahlungseingangID, TZEZahlungsdatum::Belegdatum, vorhanden);
  } else {
    for (const auto& op : fAltList)
      vorhanden.insert(op->EinsatzID);
  }

  fZweckList.clear();
  if (!p.Verwendungszweck.trimmed().isEmpty()) {
    QStringList statements;
    TBQueriesFromVerwendungszweck(p.Verwendungszweck, statements);
    // without a booking number the routine offers its own amount search: this form has its own
    if (statements.size() == 1 && statements.front().contains(QLatin1String(":Restbetrag1")))
      statements.clear();
    for (const QString& sql : statements) {
      QSqlQuery query = fSession.Run(sql);
      // Built once per statement, because column positions may differ between the statements the
      // reference text produces.
      const TZeile row(query);
      while (query.next()) {
        // The key is added on the first hit, so this also skips an engagement that a second
        // statement finds again.
        if (vorhanden.contains(row.Int(TZeile::EinsatzID)))
          continue;
        auto op = AusSuchzeile(row, ohneKleineZinsen);
        op->ZweckFound = true;
        vorhanden.insert(op->EinsatzID);
        fZweckList.push_back(std::move(op));
      }
    }
  }

  fBetragList.clear();
  if (p.GespeicherterRestbetrag > TnoxBetrag()) {
    // Both bounds are included: a stored remainder of 100.00 with a tolerance of 5.00 finds open
    // remainders from 95.00 to 105.00. With nothing left on the receipt the search is not run.
    QSqlQuery query = fSession.Run(kBetragSQL, {(p.GespeicherterRestbetrag - p.Betragstoleranz).ToVariant(),
                                                (p.GespeicherterRestbetrag + p.Betragstoleranz).ToVariant()});
    const TZeile row(query);
    while (query.next()) {
      if (vorhanden.contains(row.Int(TZeile::EinsatzID)))
        continue;
      auto op = AusSuchzeile(row, ohneKleineZinsen);
      op->BetragFound = true;
      vorhanden.insert(op->EinsatzID);
      fBetragList.push_back(std::move(op));
    }
  }

  // the status set comes from the box's own table; it is bound as an array all the same
  QString sql = kOPSQL;
  QVariantList params{QVariant(QString(QLatin1Char('{') + p.AnzeigeFilter + QLatin1Char('}')))};
  // Operator 0 means no restriction, so the open items of all operators are listed.
  if (p.BetreiberID != 0) {
    sql += QStringLiteral(" AND qryEinsatz.BetreiberID = ?");
    params.append(p.BetreiberID);
  }
  // AltListLaden has already entered these engagements in vorhanden; the condition spares the
  // database from sending their rows at all.
  if (p.ZahlungseingangID > 0) {
    sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Zahlung z WHERE z.EinsatzID = qryEinsatz.EinsatzID "
                          "AND z.ZahlungseingangID = ?)");
    params.append(p.ZahlungseingangID);
  }
  // This call ends with sorting all five lists, so the ones filled above need no sort of their
  // own.
  SuchzeilenAnfuegen(sql, params, vorhanden, ohneKleineZinsen);
}

// Adds the rows of a search to the open items and enters their keys in vorhanden, which therefore
// has to hold the engagements of the other lists beforehand. It appends; clearing is the caller's
// task.
void TZahlungseingangOPListe::SuchzeilenAnfuegen(const QString& sql, const QVariantList& params, QSet<int>& vorhanden,
                                                 bool ohneKleineZinsen)
{
  QSqlQuery query = fSession.Run(sql, params);
  const TZeile row(query);
  while (query.next()) {
    const int einsatzID = row.Int(TZeile::EinsatzID);
    if (vorhanden.contains(einsatzID))
      continue;
    vorhanden.insert(einsatzID);
    fOPList.push_back(AusSuchzeile(row, ohneKleineZinsen));
  }
  Sortieren();
}

// Reads the payments of the receipt and adds them to AltList without clearing or sorting it. An
// engagement that is already in vorhanden, for instance through AktuellList, is passed over.
void TZahlungseingangOPListe::AltListLaden(int zahlungseingangID, TZEZahlungsdatum datum, QSet<int>& vorhanden)
{
  QSqlQuery query =
      fSession.Run(datum == TZEZahlungsdatum::Belegdatum ? kAltSQL : kAltErfassungSQL, {zahlungseingangID});
  const TZeile row(query);
  while (query.next()) {
    if (vorhanden.contains(row.Int(TZeile::EinsatzID)))
      continue;
    auto op = std::make_unique<t_OP>();
    Stammdaten(*op, row);
    // verzugzins is negative, so subtracting it below adds the interest back to the invoice. With
    // Rechnungsbetrag 100.00, verzugzins -10.00, a remainder of 30.00 and a payment of 50.00 here,
    // others paid 100.00 + 10.00 - 30.00 - 50.00 = 30.00.
    const TnoxBetrag brutto = row.Betrag(TZeile::Bruttobetrag);
    const TnoxBetrag verzugzins = row.Betrag(TZeile::Verzugzins);
    // The small-interest limit of the open items is not applied here: a paid item keeps its
    // interest whatever the amount.
    op->Verzugszinsbetrag = -verzugzins;
    // Both start with the stored payment: alteZahlung keeps what was posted, while dieseZahlung is
    // the value an allocation changes.
    op->alteZahlung = brutto;
    op->dieseZahlung = brutto;
    // what others paid: the engagement's payments but this receipt's
    op->andereZahlung = op->Rechnungsbetrag - verzugzins - row.Betrag(TZeile::Restbetrag) - brutto;
    op->alt = true;
    op->ZahlungID = row.Int(TZeile::ZahlungID);
    vorhanden.insert(op->EinsatzID);
    fAltList.push_back(std::move(op));
  }
}

// Refreshes the receipt's payments alone, with a choice of which date is shown. The items stand in
// the order of their payment keys until the next Sortieren.
void TZahlungseingangOPListe::LoadAltList(int zahlungseingangID, TZEZahlungsdatum datum)
{
  fAltList.clear();
  QSet<int> vorhanden;
  for (const auto& op : fAktuellList)
    vorhanden.insert(op->EinsatzID);
  AltListLaden(zahlungseingangID, datum, vorhanden);
}

void TZahlungseingangOPListe::SucheOPs(const TZEManuellSuche& suche)
{
  // Cleared before the input is tested, so a search without operator and booking number leaves an
  // empty result and not the previous one.
  fOPList.clear();
  fVZOPs.clear();
  const QString tbText = suche.TBText.trimmed();
  if (suche.BetreiberID <= 0 && tbText.isEmpty())
    return;
  const TZETBTeile teile = ZETBTeileLesen(tbText, suche.AktuellesJahr);
  // The operator's items of the status set, or the items of the booking number; only the booking
  // number's branch leaves out what this receipt paid already (the operator's are left out below).
  QString sql = kOPVonSQL
                + QStringLiteral("WHERE (qryEinsatz.BetreiberID = ? AND qryEinsatz.TBStatusNeu = ANY (?::integer[])) "
                                 "OR (qryEinsatz.TBNr = ? AND qryEinsatz.TBJahr = ?");
  // The parameters are bound by position: operator, status set, number, year, then week and
  // receipt if present. A condition added to the text needs its value at the matching place here.
  QVariantList params{suche.BetreiberID, QVariant(QString(QLatin1Char('{') + suche.Statusliste + QLatin1Char('}'))),
                      teile.TBNr, teile.TBJahr};
  // Without a week the booking number matches in any week of its year.
  if (teile.TBWoche > 0) {
    sql += QStringLiteral(" AND qryEinsatz.TBWoche = ?");
    params.append(teile.TBWoche);
  }
  if (suche.ZahlungseingangID > 0) {
    sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Zahlung z WHERE z.EinsatzID = qryEinsatz.EinsatzID "
                          "AND z.ZahlungseingangID = ?)");
    params.append(suche.ZahlungseingangID);
  }
  // Closes the bracket opened before the booking number, so the week and the receipt condition
  // narrow that branch and not the operator's.
  sql += QLatin1Char(')');

  QSet<int> vorhanden;
  for (const TListe* liste : {&fAltList, &fAktuellList})
    for (const auto& op : *liste)
      vorhanden.insert(op->EinsatzID);
  const bool ohneKleineZinsen = fSession.noxKundennummer() == kKundeRheinfilm;
  SuchzeilenAnfuegen(sql, params, vorhanden, ohneKleineZinsen);
}

// The lists follow one another in a fixed order and are sorted within themselves, so sorting a
// column never mixes them. verleihID filters only the open items; zero or less shows them all. The
// pointers remain valid through sorting and through moves between lists, because the lists hold
// unique_ptrs, but not through a reload.
std::vector<t_OP*> TZahlungseingangOPListe::Ansicht(int verleihID) const
{
  std::vector<t_OP*> rows;
  for (const TListe* liste : {&fAltList, &fAktuellList, &fZweckList, &fBetragList})
    for (const auto& op : *liste)
      rows.push_back(op.get());
  for (const auto& op : fOPList)
    if (verleihID <= 0 || op->VerleihID == verleihID)
      rows.push_back(op.get());
  return rows;
}

// Searches the lists themselves and not the view, so it also finds an open item that the verleihID
// filter hides. The result is nullptr when no list has the engagement.
t_OP* TZahlungseingangOPListe::Finden(int einsatzID) const
{
  for (const TListe* liste : {&fAltList, &fAktuellList, &fZweckList, &fBetragList, &fOPList})
    for (const auto& op : *liste)
      if (op->EinsatzID == einsatzID)
        return op.get();
  return nullptr;
}

void TZahlungseingangOPListe::SpalteGeklickt(TZESpalte spalte)
{
  // A second click on the same column reverses the order, a new column starts ascending. This has
  // to be worked out before fSpalte is overwritten.
  fAbsteigend = spalte == fSpalte ? !fAbsteigend : false;
  fSpalte = spalte;
  Sortieren();
}

void TZahlungseingangOPListe::Sortieren()
{
  // The sort is stable, so equal items keep their former order: sorting by film and then by
  // theatre leaves the films in order within a theatre. Descending tests c > 0 and does not negate
  // the ascending test, because equal items must compare as false both ways.
  for (TListe* liste : {&fAltList, &fAktuellList, &fZweckList, &fBetragList, &fOPList})
    std::stable_sort(liste->begin(), liste->end(), [this](const auto& a, const auto& b) {
      const int c = CompareOP(*a, *b, fSpalte);
      return fAbsteigend ? c > 0 : c < 0;
    });
}

// Call this after an allocation, since the posting is handed AltList and AktuellList and would not
// see an amount left on an item in a search list. AltList is not searched, because its items are
// posted from where they are.
void TZahlungseingangOPListe::ZugewieseneUebernehmen()
{
  for (TListe* liste : {&fZweckList, &fBetragList, &fOPList}) {
    for (auto it = liste->begin(); it != liste->end();) {
      if ((*it)->dieseZahlung != TnoxBetrag()) {
        // The item changes owner but not its address, so pointers to it stay good. erase then
        // removes the emptied slot and returns the next position, which is why this branch does
        // not advance the iterator.
        fAktuellList.push_back(std::move(*it));
        it = liste->erase(it);
      } else {
        ++it;
      }
    }
  }
  Sortieren();
}

// Built on Ansicht, so the result has the view's order and its filter: an open item flagged for
// write-off but hidden by verleihID is not included.
std::vector<t_OP*> TZahlungseingangOPListe::Auszubuchen(int verleihID) const
{
  std::vector<t_OP*> result;
  for (t_OP* op : Ansicht(verleihID))
    if (op->auszubuchen)
      result.push_back(op);
  return result;
}

TnoxBetrag TZahlungseingangOPListe::Zugewiesen(const std::vector<t_OP*>& rows)
{
  TnoxBetrag summe;
  for (const t_OP* op : rows)
    summe += op->dieseZahlung;
  return summe;
}

// Adds up the remainders of the marked rows including interest; OVZSumme takes the interest off. A
// row with Restbetrag 110.00 and Verzugszinsbetrag 10.00 adds 110.00 here and 100.00 there.
TnoxBetrag TZahlungseingangOPListe::MVZSumme(const std::vector<t_OP*>& rows, const QSet<int>& hervorgehoben)
{
  TnoxBetrag summe;
  for (const t_OP* op : rows)
    if (Markiert(op, hervorgehoben))
      summe += op->Restbetrag();
  return summe;
}

TnoxBetrag TZahlungseingangOPListe::OVZSumme(const std::vector<t_OP*>& rows, const QSet<int>& hervorgehoben)
{
  TnoxBetrag summe;
  for (const t_OP* op : rows)
    if (Markiert(op, hervorgehoben))
      summe += op->Restbetrag() - op->Verzugszinsbetrag;
  return summe;
}

TZEAktionen TZahlungseingangOPListe::Aktionen(const std::vector<t_OP*>& rows, const QSet<int>& hervorgehoben,
                                              const TnoxBetrag& restbetrag)
{
  TZEAktionen aktionen;
  // Without a marked row the allocation flags keep the defaults of TZEAktionen.
  const bool irgendeine =
      std::any_of(rows.begin(), rows.end(), [&](const t_OP* op) { return Markiert(op, hervorgehoben); });
  if (irgendeine) {
    // amounts are whole cents: "at least 0.0001" is "above 0"
    const TnoxBetrag ovz = OVZSumme(rows, hervorgehoben);
    aktionen.KomplettMVZ = true;
    // Komplett needs the receipt's remainder to cover the marked items without interest. With
    // 100.00 marked and 80.00 left it stays off, while Individuell and AlteZuerst are offered
    // because they ask only for a sum above zero.
    aktionen.Komplett = ovz <= restbetrag && ovz > TnoxBetrag();
    aktionen.Individuell = ovz > TnoxBetrag();
    aktionen.AlteZuerst = aktionen.Individuell;
  }
  // This count goes by the highlighted rows alone; items that merely carry the selektiert flag do
  // not count. einziger is read below only when the count is 1, so it is never null there.
  int anzahl = 0;
  const t_OP* einziger = nullptr;
  for (const t_OP* op : rows)
    if (hervorgehoben.contains(op->EinsatzID)) {
      ++anzahl;
      einziger = op;
    }
  aktionen.EinzelnerOP = anzahl == 1 && einziger->Restbetrag() + einziger->Verzugszinsbetrag != TnoxBetrag();
  return aktionen;
}

// Works out, before an allocation run, what the run needs and what it may distribute, without
// changing an item. The marked rows are returned in Beteiligte in the order of rows.
TZEBedarf TZahlungseingangOPListe::Bedarf(const std::vector<t_OP*>& rows, const QSet<int>& hervorgehoben,
                                          noxZuweisungsmodus modus, bool mvz, const TnoxBetrag& restbetragBox,
                                          const TnoxBetrag& betragBox)
{
  TZEBedarf bedarf;
  bedarf.Verfuegbar = restbetragBox;
  for (t_OP* op : rows) {
    if (!Markiert(op, hervorgehoben)) {
      // An unmarked row keeps its allocation, so that money is already spoken for.
      bedarf.Benoetigt += op->dieseZahlung;
      continue;
    }
    // Only the two complete modes have a fixed target per item. In the other modes Benoetigt holds
    // just the allocations of the unmarked rows.
    if (modus == noxZuweisungsmodus::zmKomplettOVZ || modus == noxZuweisungsmodus::zmKomplettMVZ)
      bedarf.Benoetigt += op->Zielbetrag(mvz);
    // The present allocation of a marked row is released for the new run, so it is added to the
    // remainder.
    bedarf.Verfuegbar += op->dieseZahlung;
    bedarf.Beteiligte.push_back(op);
  }
  // Compared with the whole amount and not with Verfuegbar, because Benoetigt includes the
  // unmarked allocations. For a receipt of 100.00 with 40.00 on an unmarked item, a marked target
  // of 70.00 makes 110.00 and falls short, while 60.00 just fits.
  bedarf.Fehlbetrag = bedarf.Benoetigt > betragBox;
  return bedarf;
}

// Passes plain pointers, so liste stays the owner and must neither be reloaded nor destroyed until
// the posting is done. The verleihID filter affects the write-offs only; the allocated items are
// handed over whatever the view shows.
void BuchungslistenUebergeben(const TZahlungseingangOPListe& liste, int verleihID, TZahlungseingangBuchung& buchung)
{
  // Emptied first, so that handing over again for a repeated save does not enter the items twice.
  buchung.AltList.clear();
  buchung.AktuellList.clear();
  buchung.Ausbuchungen.clear();
  for (const auto& op : liste.AltList())
    buchung.AltList.push_back(op.get());
  for (const auto& op : liste.AktuellList())
    buchung.AktuellList.push_back(op.get());
  for (const t_OP* op : liste.Auszubuchen(verleihID))
    buchung.Ausbuchungen.push_back(op);
}
