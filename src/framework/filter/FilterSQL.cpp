/*
 * Turns the selections made under each filter criterion into SQL text. BuildKriteriumSQL hands
 * them to the piece builder for the criterion's kind, joins the pieces and stores the result in
 * the criterion; ComposeSQLWhere reads those stored texts, so it has to run afterwards. The clause
 * carries values as literals, not as bound parameters, so they are parsed and written out anew, or
 * quoted if they are text. Days and periods become half-open ranges, so that times within the last
 * day still match.
 */
#include "framework/filter/FilterSQL.h"

#include "framework/db/noxFunctions.h"
#include "framework/filter/FilterTypes.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace {

// Stands for a selection whose value or operator can't be used. An empty text would drop the
// condition and let more records through, while this one matches none and, joined by OR, leaves
// the other selections of the criterion in effect.
const QString nothing = QStringLiteral("1=0");

QString Range(const QString& field, const QString& from, const QString& before)
{
  return QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(field, from, before);
}

QString DateRange(const QString& field, const QDate& first, const QDate& after)
{
  return Range(field, SQLDate(first), SQLDate(after));
}

// ---- relative periods -------------------------------------------------------------------------

struct TRelativePeriode
{
  const char* Name;
  const char* Unit; // day, week (Sunday to Saturday), month, quarter, year
  int Back;         // how many units before the base
  bool Spielwoche;  // base is the Thursday that begins the current play week
};

// RelativePeriodSQL compares whole strings, so a selection's value must match a name here letter
// for letter. Back is negative for periods in the future.
const TRelativePeriode relativePerioden[] = {
    {"Heute", "day", 0, false},
    {"Gestern", "day", 1, false},
    {"Vorgestern", "day", 2, false},
    {"dieser Spielwoche", "week", 0, true},
    {"letzter Spielwoche", "week", 1, true},
    {"vorletzter Spielwoche", "week", 2, true},
    {"nächster Spielwoche", "week", -1, true},
    {"übernächster Spielwoche", "week", -2, true},
    {"dieser Woche", "week", 0, false},
    {"letzter Woche", "week", 1, false},
    {"vorletzter Woche", "week", 2, false},
    {"nächste Woche", "week", -1, false},
    {"diesem Monat", "month", 0, false},
    {"letztem Monat", "month", 1, false},
    {"vorletztem Monat", "month", 2, false},
    {"nächstem Monat", "month", -1, false},
    {"diesem Quartal", "quarter", 0, false},
    {"letztem Quartal", "quarter", 1, false},
    {"vorletztem Quartal", "quarter", 2, false},
    {"diesem Jahr", "year", 0, false},
    {"letztem Jahr", "year", 1, false},
    {"vorletztem Jahr", "year", 2, false},
};

// The start of the unit holding the base, moved by `shift` units. Weeks run from Sunday to
// Saturday, as the date differences of the original server counted week boundaries.
QString UnitStart(const QString& unit, const QString& base, int shift)
{
  const QString s = QString::number(shift);
  if (unit == QLatin1String("day"))
    return QStringLiteral("(date_trunc('day', %1) + make_interval(days => %2))").arg(base, s);
  // date_trunc starts weeks on Monday, so the base is moved a day ahead and the result a day back.
  // Sunday 10.03.2024 becomes Monday 11.03. and gives 10.03.; Saturday 16.03. becomes Sunday
  // 17.03., is cut to 11.03. and also gives 10.03.
  if (unit == QLatin1String("week"))
    return QStringLiteral("(date_trunc('week', %1 + interval '1 day') - interval '1 day' + make_interval(weeks => %2))")
        .arg(base, s);
  if (unit == QLatin1String("month"))
    return QStringLiteral("(date_trunc('month', %1) + make_interval(months => %2))").arg(base, s);
  // make_interval has no argument for quarters, so one quarter is three months.
  if (unit == QLatin1String("quarter"))
    return QStringLiteral("(date_trunc('quarter', %1) + make_interval(months => %2))")
        .arg(base, QString::number(3 * shift));
  return QStringLiteral("(date_trunc('year', %1) + make_interval(years => %2))").arg(base, s);
}

bool RelativePeriodSQL(const QString& field, const QString& periode, QString& sql)
{
  for (const TRelativePeriode& p : relativePerioden) {
    if (periode != QString::fromUtf8(p.Name))
      continue;
    const QString unit = QString::fromLatin1(p.Unit);
    const QString base =
        p.Spielwoche ? QStringLiteral("fnSpielwoche(localtimestamp, 1)") : QStringLiteral("localtimestamp");
    // The end is the start of the following unit. For "letztem Monat" Back is 1, so the shifts are
    // -1 and 0: from the first of last month up to the first of this one.
    sql = Range(field, UnitStart(unit, base, -p.Back), UnitStart(unit, base, 1 - p.Back));
    return true;
  }
  return false;
}

// ---- dates ------------------------------------------------------------------------------------

bool ReadDate(const QString& text, QDate& date)
{
  date = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
  return date.isValid() || TryStrToDate(text.trimmed(), date);
}

QString DatePiece(const QString& field, const TFilterAuswahl& auswahl)
{
  const QString& op = auswahl.OperatorToken;
  const QString& value = auswahl.Value;
  // The value "0" turns the test round to NOT NULL; every other value asks for records without a
  // date.
  if (op == TFilterOp::OhneDatum)
    return QStringLiteral("(%1 IS %2NULL)")
        .arg(field, value == QLatin1String("0") ? QStringLiteral("NOT ") : QString());
  if (op == TFilterOp::InPeriode) {
    QString sql;
    if (RelativePeriodSQL(field, value, sql))
      return sql;
    QDate first, after;
    // Here this computer's date supplies a year the user left out, while the relative periods
    // above use the server's clock.
    if (IsSpezPeriode(value) && SpezPeriodRange(value, auswahl.Text, QDate::currentDate(), first, after))
      return DateRange(field, first, after);
    return nothing;
  }
  if (op == TFilterOp::Zwischen) {
    const qsizetype dash = value.indexOf(QLatin1String(" - "));
    QDate first, last;
    if (dash < 0 || !ReadDate(value.left(dash), first) || !ReadDate(value.mid(dash + 3), last))
      return nothing;
    // The last day counts in full: "01.03.2024 - 31.03.2024" becomes >= 01.03.2024 and <
    // 01.04.2024.
    return DateRange(field, first, last.addDays(1));
  }
  QDate date;
  if (!ReadDate(value, date))
    return nothing;
  if (op == TFilterOp::Gleich)
    return DateRange(field, date, date.addDays(1));
  if (op == TFilterOp::KleinerGleich)
    return QStringLiteral("%1 < %2").arg(field, SQLDate(date.addDays(1)));
  if (op == TFilterOp::GroesserGleich)
    return QStringLiteral("%1 >= %2").arg(field, SQLDate(date));
  return nothing;
}

// ---- numbers ----------------------------------------------------------------------------------

bool IsComparison(const QString& op)
{
  // NumberPiece puts the operator token itself into the SQL, so a token outside these four must
  // not get through.
  return op == TFilterOp::Gleich || op == TFilterOp::Ungleich || op == TFilterOp::KleinerGleich
         || op == TFilterOp::GroesserGleich;
}

QString NumberPiece(TFilterArt kind, const QString& field, const TFilterAuswahl& auswahl)
{
  const QString& op = auswahl.OperatorToken;
  // A missing number counts as 0, so a search for 0 also finds records where the field is NULL.
  const QString column = QStringLiteral("COALESCE(%1,0)").arg(field);
  if (op == TFilterOp::Zwischen) {
    // The two bounds stand in one value around the word "und": "10 und 20" becomes BETWEEN 10 AND
    // 20, both included. More or fewer than two parts match nothing.
    static const QRegularExpression und(QStringLiteral("und"), QRegularExpression::CaseInsensitiveOption);
    const QStringList parts = auswahl.Value.split(und);
    QString low, high;
    if (parts.size() != 2 || !FilterNumberSQL(kind, parts.at(0), low) || !FilterNumberSQL(kind, parts.at(1), high))
      return nothing;
    return QStringLiteral("%1 BETWEEN %2 AND %3").arg(column, low, high);
  }
  if (op == TFilterOp::InListe) {
    QString normalized;
    NormalizeNumberText(IsDezimalArt(kind), auswahl.Value, QStringLiteral("."), normalized, true, QStringLiteral(","));
    QStringList numbers;
    // One unreadable entry voids the whole list; the readable rest isn't searched on its own.
    // Empty entries from doubled commas are skipped.
    for (const QString& item : normalized.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      QString number;
      if (!FilterNumberSQL(kind, item, number))
        return nothing;
      numbers << number;
    }
    if (numbers.isEmpty())
      return nothing;
    return QStringLiteral("%1 IN (%2)").arg(column, numbers.join(QLatin1Char(',')));
  }
  QString number;
  if (!IsComparison(op) || !FilterNumberSQL(kind, auswahl.Value, number))
    return nothing;
  return QStringLiteral("%1 %2 %3").arg(column, op, number);
}

// ---- time stamps and texts ------------------------------------------------------------------

QString TimeStampPiece(const QString& field, const TFilterAuswahl& auswahl)
{
  const QString& op = auswahl.OperatorToken;
  if (op == TFilterOp::OhneDatum)
    return QStringLiteral("(%1 IS %2NULL)")
        .arg(field, auswahl.Value == QLatin1String("0") ? QStringLiteral("NOT ") : QString());
  // The field is compared with one instant, not with a day as in DatePiece: a value without a time
  // stands for midnight.
  QDateTime stamp;
  if (!ReadFilterTimeStamp(auswahl.Value, stamp) || (op != TFilterOp::Gleich && op != TFilterOp::Ungleich))
    return nothing;
  return QStringLiteral("%1 %2 %3").arg(field, op, SQLDateTime(stamp));
}

// All three parts go into one arg call, so a wildcard followed by a digit in the user's text, such
// as "%2", isn't taken for a placeholder. Operators other than Ungleich are treated as a match.
QString TextPiece(const QString& field, const TFilterAuswahl& auswahl)
{
  // ESCAPE '' keeps a backslash an ordinary character; the wildcards stay the user's.
  const QString op =
      auswahl.OperatorToken == TFilterOp::Ungleich ? QStringLiteral("NOT ILIKE") : QStringLiteral("ILIKE");
  return QStringLiteral("%1 %2 %3 ESCAPE ''").arg(field, op, QuotedStr(auswahl.Text));
}

// ---- id lists ---------------------------------------------------------------------------------

void AddID(const TFilterAuswahl& auswahl, QStringList& ids, QStringList& notIDs)
{
  // The id is written back from the parsed number, so no other text reaches the SQL: " 007 "
  // becomes 7. A value that is no integer joins neither list. Operators other than Gleich count as
  // exclusion.
  bool ok = false;
  const int id = auswahl.Value.trimmed().toInt(&ok);
  if (!ok)
    return;
  (auswahl.OperatorToken == TFilterOp::Gleich ? ids : notIDs) << QString::number(id);
}

QString KategorieIn(const QString& ids)
{
  return QStringLiteral("SELECT ZuordnungID FROM KategorieZuordnung WHERE KategorieID IN (%1)").arg(ids);
}

void AddIDPieces(TFilterArt kind, const QString& field, const QStringList& ids, const QStringList& notIDs,
                 QStringList& pieces)
{
  const QString column = kind == TFilterArt::Buchungsstatus ? QStringLiteral("TBStatusNeu") : field;
  const QString idText = ids.join(QLatin1Char(','));
  const QString notText = notIDs.join(QLatin1Char(','));
  // For categories the field holds a record key, not a category id, so the ids are resolved
  // through KategorieZuordnung.
  if (kind == TFilterArt::Kategorie) {
    if (!ids.isEmpty())
      pieces << QStringLiteral("%1 IN (%2)").arg(column, KategorieIn(idText));
    if (!notIDs.isEmpty())
      pieces << QStringLiteral("%1 NOT IN (%2)").arg(column, KategorieIn(notText));
    return;
  }
  if (!ids.isEmpty())
    pieces << QStringLiteral("%1 IN (%2)").arg(column, idText);
  if (!notIDs.isEmpty())
    pieces << QStringLiteral("%1 NOT IN (%2)").arg(column, notText);
}

QString StatusPiece(const TFilterAuswahl& auswahl)
{
  // These two statuses are read from a date column instead of TBStatusNeu: 100 with Gleich gives
  // "Stornodatum IS NULL", with another operator "IS NOT NULL"; 108 does the same with
  // Lizenzdatum.
  const bool gleich = auswahl.OperatorToken == TFilterOp::Gleich;
  const QString column =
      auswahl.Value == QLatin1String("100") ? QStringLiteral("Stornodatum") : QStringLiteral("Lizenzdatum");
  return QStringLiteral("%1 IS %2NULL").arg(column, gleich ? QString() : QStringLiteral("NOT "));
}

bool IsStatusFlag(const TFilterAuswahl& auswahl)
{
  return auswahl.Value == QLatin1String("100") || auswahl.Value == QLatin1String("108");
}

} // namespace

bool ReadFilterTimeStamp(const QString& text, QDateTime& stamp)
{
  // The formats go from the fullest to the shortest, and a text has to fit one completely.
  // "05.03.2024 14:30" fails the first two and is read by the third as 14:30:00.000. On false,
  // stamp is left invalid.
  for (const char* format : {"dd.MM.yyyy hh:mm:ss.zzz", "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy"}) {
    stamp = QDateTime::fromString(text.trimmed(), QString::fromLatin1(format));
    if (stamp.isValid())
      return true;
  }
  return false;
}

bool FilterNumberSQL(TFilterArt kind, const QString& text, QString& sqlNumber)
{
  QString subject = text.trimmed();
  if (kind == TFilterArt::Ganzzahl) {
    // Value-list entries of integer criteria are shown with thousands separators.
    subject.remove(QLatin1Char('.'));
    subject.replace(QLatin1Char(','), QLatin1Char('.'));
  } else {
    NormalizeNumberText(IsDezimalArt(kind), subject, QStringLiteral("."), subject, false, QStringLiteral(","));
  }
  // The result goes unquoted into the SQL, so it is put together from the captured sign, digits
  // and fraction alone: "- 5" gives -5 and "+5" gives 5. Text that doesn't fit returns false and
  // leaves sqlNumber untouched.
  static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?)\s*(\d{1,30})(\.\d{1,30})?\s*$)"));
  const QRegularExpressionMatch match = number.match(subject);
  if (!match.hasMatch())
    return false;
  sqlNumber = (match.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString()) + match.captured(2)
              + match.captured(3);
  return true;
}

bool SpezPeriodRange(const QString& periode, const QString& text, const QDate& today, QDate& first, QDate& after)
{
  // The text is part/year: "3/2023" as a month gives 01.03.2023 up to, but not including,
  // 01.04.2023. If the year is left out, that of `today` is used. A year period takes the number
  // after the slash, or the whole text if there is no slash.
  const QString trimmed = text.trimmed();
  const qsizetype slash = trimmed.indexOf(QLatin1Char('/'));
  const bool isYear = periode == QLatin1String("Jahr(spez.)");
  QString partText = slash >= 0 ? trimmed.left(slash) : trimmed;
  QString yearText = slash >= 0 ? trimmed.mid(slash + 1) : QString();
  if (isYear && slash < 0) {
    yearText = trimmed;
    partText.clear();
  }
  bool ok = true;
  const int year = yearText.isEmpty() ? today.year() : yearText.trimmed().toInt(&ok);
  if (!ok || year < 1 || year > 9999)
    return false;
  if (isYear) {
    first = QDate(year, 1, 1);
    after = first.addYears(1);
    return true;
  }
  if (periode == QLatin1String("Quartal(spez.)")) {
    // Only the first character counts, and everything but 2, 3 or 4 means the first quarter, even
    // an empty text. Quarter 3 starts in month 3 * 3 - 2 = 7.
    const QChar digit = partText.isEmpty() ? QChar() : partText.at(0);
    const int quarter = digit >= QLatin1Char('2') && digit <= QLatin1Char('4') ? digit.digitValue() : 1;
    first = QDate(year, 3 * quarter - 2, 1);
    after = first.addMonths(3);
    return true;
  }
  const int part = partText.trimmed().toInt(&ok);
  if (!ok)
    return false;
  if (periode == QLatin1String("Monat(spez.)")) {
    if (part < 1 || part > 12)
      return false;
    first = QDate(year, part, 1);
    after = first.addMonths(1);
    return true;
  }
  if (periode == QLatin1String("Woche(spez.)")) {
    if (part < 1 || part > 53)
      return false;
    first = WeekStartDate(part, year);
    after = first.addDays(7);
    return true;
  }
  return false;
}

void BuildKriteriumSQL(TFilterKriterium& kriterium, const QList<const TFilterAuswahl*>& auswahl)
{
  // Clearing first means a criterion whose selections were all removed ends with an empty
  // FilterSQL, which ComposeSQLWhere skips. Value and fDisplay describe the first selection; a
  // text criterion later replaces Value with its last text.
  kriterium.FilterSQL.clear();
  kriterium.FilterIDs.clear();
  kriterium.NotFilterIDs.clear();
  kriterium.Value.clear();
  kriterium.fDisplay.clear();
  if (auswahl.isEmpty())
    return;
  const TFilterAuswahl& first = *auswahl.first();
  kriterium.Value = first.Value;
  kriterium.fDisplay = first.Feldname + QLatin1Char(' ') + first.OperatorToken + QLatin1Char(' ') + first.Text;

  const TFilterArt kind = kriterium.ftType;
  const QString& field = kriterium.Feldname;
  QStringList pieces;
  QStringList ids, notIDs;
  for (const TFilterAuswahl* a : auswahl) {
    switch (kind) {
    case TFilterArt::Text:
      // A text criterion holds one condition: the last selection's.
      pieces = QStringList{TextPiece(field, *a)};
      kriterium.Value = a->Text;
      break;
    case TFilterArt::Ganzzahl:
    case TFilterArt::Dezimal:
    case TFilterArt::Betrag:
    case TFilterArt::Prozent: pieces << NumberPiece(kind, field, *a); break;
    case TFilterArt::JaNein:
      pieces << field + (a->Value == QLatin1String("1") ? QStringLiteral("=1") : QStringLiteral("=0"));
      break;
    case TFilterArt::SpielwochenDatum:
    case TFilterArt::KalenderDatum: pieces << DatePiece(field, *a); break;
    case TFilterArt::Buchungsstatus:
      if (IsStatusFlag(*a))
        pieces << StatusPiece(*a);
      else
        AddID(*a, ids, notIDs);
      break;
    case TFilterArt::IDListe:
    case TFilterArt::Kategorie: AddID(*a, ids, notIDs); break;
    case TFilterArt::Zeitstempel: pieces << TimeStampPiece(field, *a); break;
    default: break;
    }
  }
  if (kind == TFilterArt::Buchungsstatus || kind == TFilterArt::IDListe || kind == TFilterArt::Kategorie)
    AddIDPieces(kind, field, ids, notIDs, pieces);
  kriterium.FilterIDs = ids.join(QLatin1Char(','));
  kriterium.NotFilterIDs = notIDs.join(QLatin1Char(','));
  if (pieces.isEmpty())
    return;
  // Selections widen each other, except for yes/no: choosing both there gives "=1" AND "=0", which
  // no record meets.
  const QString connective = kind == TFilterArt::JaNein ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
  kriterium.FilterSQL =
      pieces.size() == 1
          ? pieces.first()
          : QLatin1Char('(') + pieces.join(QStringLiteral(") ") + connective + QLatin1Char('(')) + QLatin1Char(')');
}

QString ComposeSQLWhere(const QList<const TFilterKriterium*>& kriterien)
{
  // The 1=1 lets each criterion be added with AND and keeps the clause valid without any: the
  // result is then " WHERE (1=1 )". Each condition gets its own parentheses, so an OR inside one
  // criterion can't reach into the next.
  QString where = QStringLiteral(" WHERE (1=1 ");
  for (const TFilterKriterium* k : kriterien)
    if (k->AutoGetSQLWhere && !k->FilterSQL.isEmpty())
      where += QStringLiteral(" AND (") + k->FilterSQL + QStringLiteral(") ");
  return where + QLatin1Char(')');
}
