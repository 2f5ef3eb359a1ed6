/*
 * Builds the condition texts that narrow the engagement list and takes finished statements apart
 * again. One group of functions turns criteria, booking numbers or lists of IDs into WHERE
 * clauses; the other works on existing SQL, to put another select in front, to split off the order
 * for paging or to recover the condition. The functions share no changeable state and run nothing
 * themselves; they only return text. Input that does not fit is answered by the return value,
 * mostly an empty one, which the caller has to check.
 */
#include "engagements/EinsatzFilterungUnit.h"

#include "framework/db/noxFunctions.h"
#include "shell/SQLScriptDataUnit.h"
#include "shell/TBNumberUnit.h"

#include <QtCore/QRegularExpression>

namespace {

QString Zahl(int value)
{
  return QString::number(value);
}

QString Status(int code)
{
  return QString::number(code);
}

} // namespace

// Appends to a clause that already has a condition. With nullZaehlt key 0 is a real value and only
// negative keys are skipped; without it 0 also means no choice. OrtID 4 gives " AND
// qryEinsatz.OrtID = 4" either way. The prefix qryEinsatz requires that name in the statement the
// clause is attached to.
void EinsatzIDBedingung(QString& where, const char* column, int id, bool nullZaehlt)
{
  if (nullZaehlt ? id >= 0 : id > 0)
    where += QStringLiteral(" AND qryEinsatz.") + QLatin1String(column) + QStringLiteral(" = ") + Zahl(id);
}

// The argument is the position in the status list, not the status code: position 4 asks for code
// 4, but position 5 for code 3 and position 9 for code 5. Position 0 and unknown ones end in the
// default and add nothing.
QString EinsatzStatusBedingung(int tbStatusAuswahl)
{
  // Carries a blank at both ends, so it can be joined to the parts before and after it.
  static const QString abgerechnet = QStringLiteral(" AND EinsatzID IN(SELECT EinsatzID FROM Abrechnung) ");
  switch (tbStatusAuswahl) {
  case 1: return QStringLiteral(" AND TBStatusNeu = ") + Status(0);
  case 2: return QStringLiteral(" AND TBStatusNeu <> ") + Status(0);
  case 3:
    return QStringLiteral(" AND Archiv = 0 AND (TBStatusNeu = ") + Status(1) + QStringLiteral(" OR TBStatusNeu = ")
           + Status(2) + QStringLiteral(")");
  case 4: return QStringLiteral(" AND Archiv = 0 AND TBStatusNeu = ") + Status(4);
  case 5: return QStringLiteral(" AND Archiv = 0 AND TBStatusNeu = ") + Status(3);
  case 6: return QStringLiteral(" AND Archiv = 0") + abgerechnet;
  case 7:
    // The brackets are needed because AND binds more tightly than OR; without them the billing
    // condition would apply to the second status only.
    return QStringLiteral(" AND (TBStatusNeu = ") + Status(3) + QStringLiteral(" OR TBStatusNeu = ") + Status(1)
           + QStringLiteral(") ") + abgerechnet;
  case 8: return QStringLiteral(" AND AbrechnungFehlerID > 0 ");
  case 9: return QStringLiteral(" AND Archiv = 0 AND TBStatusNeu = ") + Status(5);
  case 10:
    return QStringLiteral(" AND Archiv = 0 AND (TBStatusNeu = ") + Status(3) + QStringLiteral(" OR TBStatusNeu = ")
           + Status(5) + QStringLiteral(") ");
  case 11:
    return QStringLiteral(" AND Archiv = 0 AND (TBStatusNeu = ") + Status(6) + QStringLiteral(" OR TBStatusNeu = ")
           + Status(7) + QStringLiteral(") ");
  case 12: return QStringLiteral(" AND Archiv = 0 AND TBStatusNeu = ") + Status(6) + QStringLiteral(" ");
  case 13: return QStringLiteral(" AND Archiv = 0 AND TBStatusNeu = ") + Status(7) + QStringLiteral(" ");
  case 14: return QStringLiteral(" AND TBStatusNeu = ") + Status(8) + QStringLiteral(" ");
  case 15: return QStringLiteral(" AND schaetzrechnung = 1 ");
  default: return {};
  }
}

QString EinsatzKriterienBedingung(const TEinsatzKriterien& k)
{
  QString where = QStringLiteral(" WHERE EinsatzID > 0 ");
  // The brackets keep an OR inside the week condition from reaching over to the conditions that
  // follow.
  if (!k.Spielwoche.isEmpty())
    where += QStringLiteral(" AND (") + k.Spielwoche + QStringLiteral(") ");
  where += EinsatzStatusBedingung(k.TBStatusAuswahl);
  // Here 0 means not set, so a week or year of 0 never becomes a condition.
  if (k.TBWoche > 0)
    where += QStringLiteral(" AND TBWoche = ") + Zahl(k.TBWoche);
  if (k.TBJahr > 0)
    where += QStringLiteral(" AND TBJahr = ") + Zahl(k.TBJahr);
  // whole days: the start on or after the day, the end on or before it
  if (k.TerminVon.isValid())
    where += QStringLiteral(" AND TerminVon >= ") + SQLDate(k.TerminVon) + QLatin1Char(' ');
  // Compares with the following day so that the whole last day counts: for the 10th the condition
  // is TerminBis < the 11th, and an end at 15:00 on the 10th is still included.
  if (k.TerminBis.isValid())
    where += QStringLiteral(" AND TerminBis < ") + SQLDate(k.TerminBis.addDays(1)) + QLatin1Char(' ');
  EinsatzIDBedingung(where, "FilmID", k.FilmID, false);
  EinsatzIDBedingung(where, "BezirkID", k.BezirkID, true);
  EinsatzIDBedingung(where, "OrtID", k.OrtID, false);
  EinsatzIDBedingung(where, "TheaterID", k.TheaterID, false);
  EinsatzIDBedingung(where, "KonzernID", k.KonzernID, false);
  EinsatzIDBedingung(where, "BetreiberID", k.BetreiberID, false);
  EinsatzIDBedingung(where, "BearbeiterID", k.BearbeiterID, false);
  EinsatzIDBedingung(where, "FassungtypID", k.FassungtypID, false);
  // For the basic and the language version 0 is a value to search for, unlike the version type
  // above, where it means no choice.
  EinsatzIDBedingung(where, "BasisFassungID", k.BasisFassungID, true);
  EinsatzIDBedingung(where, "SprachFassungID", k.SprachFassungID, true);
  EinsatzIDBedingung(where, "FoerderkopieID", k.FoerderkopieID, true);
  EinsatzIDBedingung(where, "VerleihID", k.VerleihID, true);
  EinsatzIDBedingung(where, "VerleihlandID", k.VerleihlandID, true);
  EinsatzIDBedingung(where, "VorstellungsartID", k.VorstellungsartID, false);
  return where;
}

// Number and year are written without a check and always together, so the caller has to supply
// both.
QString EinsatzBuchungBedingung(int tbNr, int tbJahr)
{
  return QStringLiteral(" WHERE EinsatzID > 0  AND TBNR = ") + Zahl(tbNr) + QStringLiteral(" AND TBJAHR = ")
         + Zahl(tbJahr);
}

QStringList EinsatzNummernListe(const QStringList& zeilen)
{
  QStringList nummern;
  for (const QString& zeile : zeilen) {
    const QString text = zeile.trimmed();
    // A line holding just 0 ends the input; the lines after it are not read.
    if (text == QLatin1String("0"))
      break;
    // A line that FormatTBNumber answers with an empty text is passed over and does not stop the
    // list.
    const QString nummer = FormatTBNumber(text);
    if (!nummer.isEmpty())
      nummern.append(QuotedStr(nummer));
  }
  // Done after formatting, so different spellings that lead to the same number count once. The
  // first occurrence keeps its place.
  nummern.removeDuplicates();
  return nummern;
}

// Expects numbers already quoted, as EinsatzNummernListe returns them, and at least one, since an
// empty list would leave IN (). The query returns the IDs in one text such as 12,15,20, the form
// EinsatzIDListeBedingung accepts; with no match string_agg gives NULL.
QString EinsatzNummernSQL(const QStringList& quotierteNummern)
{
  return QStringLiteral("SELECT string_agg(EinsatzID::text, ',' ORDER BY EinsatzID) FROM qryEinsatz "
                        "WHERE TBAnzeigeKurz IN (")
         + quotierteNummern.join(QLatin1Char(',')) + QStringLiteral(")");
}

QString EinsatzIDListeBedingung(const QString& ids)
{
  // Admits only whole numbers separated by commas, so nothing else can get into the clause. "12,
  // 15" becomes " WHERE EinsatzID IN (12,15)"; "12," or an empty text gives an empty result.
  static const QRegularExpression liste(QStringLiteral(R"(^\s*\d+(\s*,\s*\d+)*\s*$)"));
  if (!liste.match(ids).hasMatch())
    return {};
  QString bereinigt = ids;
  bereinigt.remove(QLatin1Char(' '));
  return QStringLiteral(" WHERE EinsatzID IN (") + bereinigt + QStringLiteral(")");
}

// The ID widens the selection instead of narrowing it. Record 7 with film 3 gives (EinsatzID = 7)
// OR (1 = 1 AND FilmId = 3), so record 7 is found whatever its film; without an ID only the film
// condition remains. The 1=1 gives the parts in rest, which begin with AND, something to follow.
QString ETransferBedingung(int einsatzID, int filmID, int theaterID, const QDate& spielwoche)
{
  QString rest;
  if (filmID > 0)
    rest += QStringLiteral(" AND FilmId = ") + Zahl(filmID);
  if (theaterID > 0)
    rest += QStringLiteral(" AND TheaterID = ") + Zahl(theaterID);
  if (spielwoche.isValid())
    rest += QStringLiteral(" AND Spielwoche = ") + SQLDate(spielwoche);
  if (einsatzID < 1)
    return QStringLiteral(" WHERE 1=1 ") + rest;
  return QStringLiteral(" WHERE ((EinsatzID = ") + Zahl(einsatzID) + QStringLiteral(") OR (1 = 1 ") + rest
         + QStringLiteral(")) ");
}

// Without a valid ID the result is empty, not a condition that finds nothing.
QString RechnungBedingung(int einsatzID)
{
  return einsatzID > 0 ? QStringLiteral(" WHERE (EinsatzID = ") + Zahl(einsatzID) + QStringLiteral(")") : QString();
}

QString EinsatzSQLUmschreiben(const QString& sql, const QString& baseSelect)
{
  // The lazy match stops at the first FROM qryEinsatz, and the dot also covers line breaks, so the
  // captured part reaches to the end of the statement. "SELECT * FROM qryEinsatz WHERE OrtID = 4"
  // leaves "WHERE OrtID = 4" to be put behind baseSelect. A statement that does not match is
  // returned unchanged.
  static const QRegularExpression muster(QStringLiteral(R"(SELECT .*? FROM\s+qryEinsatz (.*))"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption
                                             | QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = muster.match(sql);
  if (!match.hasMatch())
    return sql;
  return baseSelect + QLatin1Char(' ') + match.captured(1);
}

// Splits a statement into the part before its order and the order itself, so that a page can be
// cut out of it. An empty result means that the statement cannot be split with certainty.
TEinsatzSeitenSQL EinsatzSeitenSQL(const QString& sql, const QString& baseSelect)
{
  static const QRegularExpression orderBy(QStringLiteral(R"(\border\s+by\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
  // After the order there must be nothing that no longer belongs to it, such as a limit or a
  // union, because the added sort key would land behind it. Quotes and semicolons are refused for
  // the same reason.
  static const QRegularExpression nachOrdnung(
      QStringLiteral(R"(\b(limit|offset|fetch|for|union|intersect|except|window)\b|['";])"),
      QRegularExpression::CaseInsensitiveOption);
  // a comment could swallow what is appended
  if (!sql.startsWith(baseSelect, Qt::CaseInsensitive) || sql.contains(QLatin1String("--"))
      || sql.contains(QLatin1String("/*")))
    return {};
  // The last match is taken, because earlier ones can belong to subqueries; the bracket count
  // below rules out that the last one does too.
  const qsizetype order = sql.lastIndexOf(orderBy);
  if (order < 0)
    return {};
  const QString ordnung = sql.mid(order).trimmed();
  // the order of the statement itself, not of a subquery in its condition
  if (sql.left(order).count(QLatin1Char('(')) != sql.left(order).count(QLatin1Char(')'))
      || ordnung.count(QLatin1Char('(')) != ordnung.count(QLatin1Char(')')) || ordnung.contains(nachOrdnung))
    return {};
  // EinsatzID as final key makes the order unambiguous. Rows equal in the other keys could
  // otherwise change places between two pages and appear twice or not at all.
  return {sql.left(order), QLatin1Char(' ') + ordnung + QStringLiteral(", EinsatzID")};
}

// Returns the part from the first "where" up to the following "order by", with a blank in front so
// it can be appended: "SELECT * FROM qryEinsatz WHERE OrtID = 4 ORDER BY Ort" gives " WHERE OrtID
// = 4 ". Without a "where" the result is empty.
QString EinsatzBedingungAusSQL(const QString& sql)
{
  const qsizetype where = sql.indexOf(QLatin1String("where"), 0, Qt::CaseInsensitive);
  if (where < 0)
    return {};
  QString condition = sql.mid(where);
  const qsizetype order = condition.indexOf(QLatin1String("order by"), 0, Qt::CaseInsensitive);
  if (order >= 0)
    condition.truncate(order);
  return QLatin1Char(' ') + condition;
}

// Returns the message to show, or an empty text when the condition splits into at most one
// statement.
QString EinsatzBedingungPruefen(const QString& condition)
{
  return TSQLScriptData::SplitStatements(condition).size() > 1 ? kEinsatzNurEineAnweisung : QString();
}
