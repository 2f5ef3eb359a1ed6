/*
 * Recognises booking numbers in typed text and in the text of bank transfers. ParseTBSearchText
 * looks at the first two characters and hands over to the invoice, key or booking number reading;
 * FormatTBNumber builds on it. ParseTBNumber, TBNumberToList and TBQueriesFromVerwendungszweck
 * instead search for a number anywhere in the text. Two year rules exist side by side: search
 * texts change century at 50, the other functions at 80, so 60 means 1960 in the one and 2060 in
 * the other.
 */
#include "shell/TBNumberUnit.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace {

// The number of a digit group; 0 when it does not fit an integer.
int GroupNumber(const QRegularExpressionMatch& match, int group)
{
  return match.captured(group).toInt();
}

// The search text's own two-digit rule: 0 to 49 lie in 2000 to 2049, 50 to 99 in 1950 to 1999.
int ExpandSearchYear(int year)
{
  if (year >= 0 && year < 50)
    return year + 2000;
  if (year >= 50 && year < 100)
    return year + 1900;
  return year;
}

// The year as the booking numbers show it, with two digits, where those read back as the same year;
// other years keep all their digits, so that the normalised text always finds the same booking.
QString SearchYearText(int year)
{
  // 2005 is shown as "05", but 1949 stays "1949", because "49" would be read back as 2049.
  if (year >= 1950 && year < 2050)
    return QString::number(year % 100).rightJustified(2, QLatin1Char('0'));
  return QString::number(year);
}

int CurrentYear()
{
  return QDate::currentDate().year();
}

// "re ...": an invoice number, optionally with "/year"; the year defaults to the current one.
QString ParseInvoice(const QString& rest, TTBSearch& search)
{
  // The pattern is not anchored and takes the first match in the rest. A leading "digits-" is
  // matched but dropped: "12-815/24" gives number 815, year 2024 and the text "RE 815/2024".
  static const QRegularExpression pattern(QStringLiteral(R"((?:(\d+)-)?(\d+)(?:[,\/](\d+))?)"));
  // Set before matching, so the current year also stands when no number is found; Rechnungsnummer
  // is then still 0 and the rest comes back without "RE".
  search.Rechnungsjahr = CurrentYear();
  const QRegularExpressionMatch match = pattern.match(rest);
  if (!match.hasMatch())
    return rest;
  search.Rechnungsnummer = GroupNumber(match, 2);
  QString normalised = QStringLiteral("RE ") + match.captured(2);
  // A start of -1 means that no year was typed, which a value of 0 could not tell apart from "/0",
  // read as 2000. Without a typed year the text shows none, although Rechnungsjahr holds the
  // current one.
  if (match.capturedStart(3) >= 0) {
    const int year = GroupNumber(match, 3);
    search.Rechnungsjahr = year < 50 ? year + 2000 : (year < 100 ? year + 1900 : year);
    normalised += QLatin1Char('/') + QString::number(search.Rechnungsjahr);
  }
  return normalised;
}

// A part that reads as a number replaces the default.
void TakeNumber(const QString& part, int& target)
{
  bool ok = false;
  const int value = part.toInt(&ok);
  if (ok)
    target = value;
}

QString ParseBookingNumber(const QString& trimmed, TTBSearch& search)
{
  // Defaults for whatever is not typed or is not a number: "77" is read as number 77, week 1 of
  // the current year.
  search.TBNr = 1;
  search.TBWoche = 1;
  search.TBJahr = CurrentYear();
  QString text = trimmed;
  text.replace(QStringLiteral("   "), QStringLiteral(" "));
  text.replace(QStringLiteral("  "), QStringLiteral(" "));
  for (const QChar separator : {QChar(u' '), QChar(u'-'), QChar(u'/'), QChar(u'\\')})
    text.replace(separator, QLatin1Char(','));
  const QStringList parts = text.split(QLatin1Char(','));
  // With four parts the first is a prefix and is skipped: "TB-1234-2-24" gives 1234, 2 and 24.
  if (parts.size() == 4) {
    TakeNumber(parts[1], search.TBNr);
    TakeNumber(parts[2], search.TBWoche);
    TakeNumber(parts[3], search.TBJahr);
  } else if (parts.size() == 3) {
    TakeNumber(parts[0], search.TBNr);
    TakeNumber(parts[1], search.TBWoche);
    TakeNumber(parts[2], search.TBJahr);
  } else if (parts.size() == 2) {
    TakeNumber(parts[0], search.TBNr);
    TakeNumber(parts[1], search.TBWoche);
  } else {
    // One part, or more than four: only the first counts. split returns at least one element, so
    // parts[0] exists.
    TakeNumber(parts[0], search.TBNr);
  }
  // Expands a typed "24" to 2024; the four-digit default passes through unchanged.
  search.TBJahr = ExpandSearchYear(search.TBJahr);
  return QString::number(search.TBNr) + QLatin1Char('-') + QString::number(search.TBWoche) + QLatin1Char('/')
         + SearchYearText(search.TBJahr);
}

} // namespace

int ExpandTwoDigitYear(int year)
{
  if (year >= 1900 || year < 0)
    return year;
  return year >= 80 ? year + 1900 : year + 2000;
}

bool ParseTBNumber(const QString& text, int& tbNr, int& tbWoche, int& tbJahr)
{
  // Not anchored, so words around the number do not matter: "TB 1234 - 2 / 24" gives 1234, 2 and
  // 2024. A group too large for an int comes out as 0, and the result is still true.
  static const QRegularExpression pattern(QStringLiteral(R"((\d+)\s*[-\/,\\]\s*(\d+)\s*[-\/,\\]\s*(\d+))"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch())
    return false;
  tbNr = GroupNumber(match, 1);
  tbWoche = GroupNumber(match, 2);
  tbJahr = ExpandTwoDigitYear(GroupNumber(match, 3));
  return true;
}

QString TBNumberToList(const QString& text)
{
  // Narrower than ParseTBNumber: the digit counts are limited, and comma and backslash do not
  // separate. The groups pass through int, which drops leading zeros: "0123-02-24" gives
  // "123,2,2024".
  static const QRegularExpression pattern(QStringLiteral(R"((\d{1,5})\s*[-\/]\s*(\d{1,3})\s*[-\/]\s*(\d{2,4}))"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(text.trimmed());
  if (!match.hasMatch())
    return QString();
  return QString::number(GroupNumber(match, 1)) + QLatin1Char(',') + QString::number(GroupNumber(match, 2))
         + QLatin1Char(',') + QString::number(ExpandTwoDigitYear(GroupNumber(match, 3)));
}

void TBQueriesFromVerwendungszweck(const QString& text, QStringList& statements)
{
  // No blanks are allowed inside a number here, and the first separator must be "-". "1234-2-24
  // 1235-1/24" yields two statements; a number named twice yields two equal ones.
  static const QRegularExpression pattern(QStringLiteral(R"((\d{1,5})[-](\d{1,3})[-/](\d{2,4}))"),
                                          QRegularExpression::CaseInsensitiveOption);
  statements.clear();
  QRegularExpressionMatchIterator matches = pattern.globalMatch(text.trimmed());
  // The search by open amount is used only when the text names no booking number, so the caller
  // has the two parameters to fill in this case alone.
  if (!matches.hasNext()) {
    statements.append(QStringLiteral(
        " SELECT *,qryEinsatz.Zahlung as Bruttobetrag, qryEinsatz.Bezahltdatum as Zahlungsdatum, 0 as ZahlungID "
        " FROM qryEinsatz WHERE  Restbetrag >= :Restbetrag1  AND  Restbetrag <= :Restbetrag2  ORDER BY "
        "TBJahr,TBNr,TBWoche"));
    return;
  }
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    // Same rule as ExpandTwoDigitYear: 24 becomes 2024 and 85 becomes 1985. Negative years cannot
    // occur, as the group holds digits only.
    int year = GroupNumber(match, 3);
    if (year < 1900)
      year += year >= 80 ? 1900 : 2000;
    // only digit groups reach the statement, re-formatted as numbers
    statements.append(
        QStringLiteral(" SELECT qryEinsatz.VerleihID, qryEinsatz.EinsatzID, qryEinsatz.TheaterID, qryEinsatz.FilmID, "
                       " qryEinsatz.HausID, qryEinsatz.OrtID, qryEinsatz.Betreiber, qryEinsatz.TBStatus, "
                       "qryEinsatz.TBStatusNeu, qryEinsatz.TBNr,  qryEinsatz.TBWoche, qryEinsatz.TBJahr, "
                       "qryEinsatz.TBAnzeige, qryEinsatz.OrtAnzeige,  qryEinsatz.TerminAnzeige, "
                       "qryEinsatz.Filmmieterechnungsbetrag as Rechnungsbetrag, qryEinsatz.Verzugzins, "
                       "qryEinsatz.Restbetrag,  qryEinsatz.Titel, qryEinsatz.Ort, qryEinsatz.Theater,  "
                       "qryEinsatz.TerminVon,  qryEinsatz.TerminBis, qryEinsatz.ZahlungsTermin,  qryEinsatz.Zahlung as "
                       "Bruttobetrag,  qryEinsatz.Bezahltdatum as Zahlungsdatum, 0 as ZahlungID FROM qryEinsatz  WHERE "
                       "TBNr = ")
        + QString::number(GroupNumber(match, 1)) + QStringLiteral(" AND TBWoche = ")
        + QString::number(GroupNumber(match, 2)) + QStringLiteral(" AND TBJahr = ") + QString::number(year)
        + QStringLiteral(" ORDER BY TBJahr,TBNr,TBWoche"));
  }
}

QString ParseTBSearchText(const QString& text, TTBSearch& search)
{
  // Clears every field first, because callers tell the kind of entry by which numbers are above 0.
  search = TTBSearch();
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return QString();
  const QString head = trimmed.left(2).toLower();
  const QString rest = trimmed.mid(2).trimmed();
  // The prefix is compared in lower case and needs no blank after it, so "RE815/24" is an invoice
  // too.
  if (head == QLatin1String("re"))
    return ParseInvoice(rest, search);
  if (head == QLatin1String("id")) {
    // A rest that is not a plain integer gives key 0 and the text "ID 0".
    search.EinsatzID = rest.toInt();
    return QStringLiteral("ID ") + QString::number(search.EinsatzID);
  }
  return ParseBookingNumber(trimmed, search);
}

QString FormatTBNumber(const QString& text)
{
  if (text.trimmed().isEmpty())
    return QString();
  TTBSearch search;
  ParseTBSearchText(text, search);
  // Always the last two digits, unlike the text from ParseTBSearchText: "5-1-1949" becomes
  // "5-1/49" here and "5-1/1949" there.
  return QString::number(search.TBNr) + QLatin1Char('-') + QString::number(search.TBWoche) + QLatin1Char('/')
         + QString::number(search.TBJahr).right(2);
}
