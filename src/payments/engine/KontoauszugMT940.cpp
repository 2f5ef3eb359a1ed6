// The MT940 reader. A file is decoded, its physical lines are joined into logical field lines, the
// one-account check runs, and the entries are built. Everything the reader fills is built aside and
// handed to the import object only when the whole file was read: a refused file leaves no statement
// behind, so nothing of it can be written.
//
// Where the bank's format leaves room, the reader takes the reading that loses nothing:
// - the booking date (MMDD) takes the year that puts it nearest the value date, across a year end;
// - a :61: line without booking date is booked on its value date;
// - the debit/credit mark (C, D, RC, RD, in any case) may be followed by a funds-code letter, and the
//   amount may have 0 to 2 decimals; a :61: line that still does not read ends the run with its line;
// - the :86: sub-fields are read as sub-fields: the purpose is ?20..?29 (and the further purpose
//   lines ?60..?63) up to the next other sub-field, so a missing ?30, ?31 or ?32 does not empty it;
//   a :86: line without sub-fields is taken whole as the purpose; a :86: that does not directly
//   follow its :61: (a statement's closing information) completes no entry;
// - the counterparty's name is ?32 and its continuation ?33 and nothing else: the text-key
//   supplement ?34 and the further purpose lines that banks write after the name are no part of it;
// - entries must be followed by a closing balance (:62F: or :62M:), else the file was cut off;
// - every closing balance must be the opening balance before it (:60F: or :60M:) plus the entries
//   between them: a statement that does not add up, or has no opening balance, was cut or altered
//   and is refused, named by its number (:28C:) and reference (:20:).

#include "payments/engine/KontoauszugUnit.h"

#include "framework/util/TFilterStream.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QVarLengthArray>

#include <cstdlib>
#include <optional>

namespace {

constexpr qint64 kMaxFileBytes = qint64(100) * 1024 * 1024;
constexpr qsizetype kMaxLineChars = 100000;

// The logical lines of a file and the file line each of them starts on.
struct TLogicalLines
{
  QStringList Lines;
  QList<int> LineNumbers;
};

QString Shortened(const QString& line)
{
  constexpr qsizetype kShown = 60;
  return line.size() <= kShown ? line : line.left(kShown) + QChar(0x2026);
}

[[noreturn]] void LineError(int lineNumber, const QString& what, const QString& line)
{
  throw ENoxError(QStringLiteral("Zeile %1 der MT940-Datei enthält %2: \"%3\"")
                      .arg(QString::number(lineNumber), what, Shortened(line)));
}

QString DecodeStrict(const QByteArray& bytes, QStringConverter::Encoding encoding, const QString& name)
{
  QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError())
    throw ENoxError(QStringLiteral("Die MT940-Datei ist als %1 gekennzeichnet, enthält aber Bytes, die keine "
                                   "%1-Zeichen sind. Die Datei wird nicht importiert.")
                        .arg(name));
  return text;
}

// A byte-order mark selects UTF-8 or UTF-16. Without one, bytes that are valid UTF-8 are read as
// UTF-8 and all others as Windows-1252, which is what the banks' Windows programs write.
QString DecodeFile(const QByteArray& bytes)
{
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return DecodeStrict(bytes.mid(3), QStringConverter::Utf8, QStringLiteral("UTF-8"));
  if (bytes.startsWith("\xFF\xFE"))
    return DecodeStrict(bytes.mid(2), QStringConverter::Utf16LE, QStringLiteral("UTF-16"));
  if (bytes.startsWith("\xFE\xFF"))
    return DecodeStrict(bytes.mid(2), QStringConverter::Utf16BE, QStringLiteral("UTF-16"));
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError())
    return text;
  return TFilterStream::FromWindows1252(bytes);
}

QByteArray ReadFileBytes(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ENoxError(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
  if (file.size() > kMaxFileBytes)
    throw ENoxError(QStringLiteral("Die Datei %1 ist größer als 100 MiB und wird nicht als Kontoauszug "
                                   "importiert.")
                        .arg(path));
  // read by what is there: a read of the limit would take 100 MiB of memory for every file
  QByteArray bytes = file.readAll();
  if (bytes.size() > kMaxFileBytes)
    throw ENoxError(QStringLiteral("Die Datei %1 ist größer als 100 MiB und wird nicht als Kontoauszug "
                                   "importiert.")
                        .arg(path));
  return bytes;
}

bool IsDigit(QChar c)
{
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsAsciiLetter(QChar c)
{
  const char16_t u = c.toUpper().unicode();
  return u >= u'A' && u <= u'Z';
}

// ":20:", ":28C:" ...: a field tag at the start of a physical line begins a new logical line.
bool StartsField(QStringView line)
{
  if (line.size() < 4 || line[0] != QLatin1Char(':') || !IsDigit(line[1]) || !IsDigit(line[2]))
    return false;
  if (line[3] == QLatin1Char(':'))
    return true;
  return line.size() >= 5 && IsAsciiLetter(line[3]) && line[4] == QLatin1Char(':');
}

// The end of a SWIFT message ("-" or "-}") closes the current field and carries no data.
bool IsMessageEnd(QStringView line)
{
  const QStringView trimmed = line.trimmed();
  return trimmed == u"-" || trimmed == u"-}";
}

[[noreturn]] void LineTooLong(int lineNumber)
{
  throw ENoxError(QStringLiteral("Zeile %1 der MT940-Datei ist länger als 100.000 Zeichen. Die Datei wird "
                                 "nicht importiert.")
                      .arg(lineNumber));
}

// Physical lines end with CR LF, LF or CR; continuation lines are appended to their field line
// without separator. Text before the first field line stays a logical line of its own.
TLogicalLines JoinLines(const QString& text)
{
  TLogicalLines result;
  bool fieldOpen = false;
  int lineNumber = 0;
  qsizetype position = 0;
  const qsizetype size = text.size();
  while (position < size) {
    qsizetype end = position;
    while (end < size && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
      ++end;
    const QStringView line = QStringView(text).mid(position, end - position);
    ++lineNumber;
    if (end < size && text[end] == QLatin1Char('\r') && end + 1 < size && text[end + 1] == QLatin1Char('\n'))
      ++end;
    position = end + 1;

    if (line.size() > kMaxLineChars)
      LineTooLong(lineNumber);
    if (IsMessageEnd(line)) {
      fieldOpen = false;
      continue;
    }
    if (StartsField(line) || !fieldOpen || result.Lines.isEmpty()) {
      if (line.isEmpty() && !fieldOpen)
        continue;
      result.Lines.append(line.toString());
      result.LineNumbers.append(lineNumber);
      fieldOpen = StartsField(line);
      continue;
    }
    QString& current = result.Lines.last();
    if (current.size() + line.size() > kMaxLineChars)
      LineTooLong(result.LineNumbers.last());
    current += line;
  }
  return result;
}

const QRegularExpression& AccountPattern()
{
  static const QRegularExpression pattern(QStringLiteral("^:25:([^/]+)/([^/]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// The account a :25: line names, a currency suffix "EUR" dropped: the same account whether the
// bank writes the suffix or not.
QString AccountWithoutCurrency(const QString& account)
{
  return account.endsWith(QLatin1String("EUR"), Qt::CaseInsensitive) ? account.chopped(3) : account;
}

// Bank code and account of every :25: line must be the same.
bool HoldsOneAccount(const QStringList& lines)
{
  QString reference;
  for (const QString& line : lines) {
    if (!line.startsWith(QLatin1String(":25:")))
      continue;
    const QRegularExpressionMatch match = AccountPattern().match(line);
    const QString key = match.hasMatch() ? match.captured(1) + AccountWithoutCurrency(match.captured(2)) : QString();
    if (reference.isEmpty())
      reference = key;
    else if (key != reference)
      return false;
  }
  return true;
}

const QRegularExpression& EntryPattern()
{
  // value date, booking date (optional), mark (C, D, RC, RD), funds code (optional), amount; the
  // amount must not go on in digits, or a third decimal would be cut off unseen
  static const QRegularExpression pattern(
      QStringLiteral("^:61:(\\d{6})(\\d{4})?(R?[CD])([A-Z])?(\\d{1,15}),(\\d{0,2})(?![\\d,])"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// An opening (:60F:, :60M:) or closing (:62F:, :62M:) balance: mark (C, D), date, currency, amount.
const QRegularExpression& BalancePattern()
{
  static const QRegularExpression pattern(
      QStringLiteral("^:6[02][FM]:([CD])\\d{6}[A-Z]{3}(\\d{1,15}),(\\d{0,2})(?![\\d,])"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

int Digits(QStringView text)
{
  int value = 0;
  for (const QChar c : text)
    value = value * 10 + (c.unicode() - u'0');
  return value;
}

// The year that puts the booking day nearest the value date; an invalid QDate when the day exists
// in none of the three years around it.
QDate NearestBookingDate(const QDate& valueDate, int month, int day)
{
  QDate best;
  qint64 bestDistance = 0;
  for (int year = valueDate.year() - 1; year <= valueDate.year() + 1; ++year) {
    const QDate candidate(year, month, day);
    if (!candidate.isValid())
      continue;
    const qint64 distance = std::llabs(candidate.daysTo(valueDate));
    if (!best.isValid() || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

void ReadEntryLine(const QString& line, int lineNumber, TEntry& entry)
{
  const QRegularExpressionMatch match = EntryPattern().match(line);
  if (!match.hasMatch())
    LineError(lineNumber, QStringLiteral("einen Umsatz (:61:), der nicht gelesen werden kann"), line);
  const QStringView valueText = match.capturedView(1);
  entry.FValueDate =
      QDate(2000 + Digits(valueText.mid(0, 2)), Digits(valueText.mid(2, 2)), Digits(valueText.mid(4, 2)));
  if (!entry.FValueDate.isValid())
    LineError(lineNumber, QStringLiteral("ein ungültiges Valutadatum %1").arg(valueText), line);
  if (match.capturedLength(2) > 0) {
    const QStringView bookingText = match.capturedView(2);
    entry.FBookingDate =
        NearestBookingDate(entry.FValueDate, Digits(bookingText.mid(0, 2)), Digits(bookingText.mid(2, 2)));
    if (!entry.FBookingDate.isValid())
      LineError(lineNumber, QStringLiteral("ein ungültiges Buchungsdatum %1").arg(bookingText), line);
  } else {
    entry.FBookingDate = entry.FValueDate;
  }
  // C and RD add to the account, D and RC take from it
  const QString mark = match.captured(3).toUpper();
  const bool credit = mark == QLatin1String("C") || mark == QLatin1String("RD");
  QString decimals = match.captured(6);
  while (decimals.size() < 2)
    decimals += QLatin1Char('0');
  const qint64 cents = match.capturedView(5).toLongLong() * 100 + decimals.toLongLong();
  entry.FAmount = TnoxBetrag::FromCents(credit ? cents : -cents);
}

// The signed balance of an opening or closing balance line; `what` names it in the refusal of a line
// that does not read.
TnoxBetrag ReadBalance(const QString& line, int lineNumber, const QString& what)
{
  const QRegularExpressionMatch match = BalancePattern().match(line);
  if (!match.hasMatch())
    LineError(lineNumber, QStringLiteral("einen %1, der nicht gelesen werden kann").arg(what), line);
  QString decimals = match.captured(3);
  while (decimals.size() < 2)
    decimals += QLatin1Char('0');
  const qint64 cents = match.capturedView(2).toLongLong() * 100 + decimals.toLongLong();
  return TnoxBetrag::FromCents(match.captured(1).compare(QLatin1String("D"), Qt::CaseInsensitive) == 0 ? -cents
                                                                                                       : cents);
}

// One statement of the file between its balances: what names it, its opening balance and the sum
// of the entries read since.
struct TBalanceFrame
{
  QString Reference; // :20:
  QString Number;    // :28C:
  std::optional<TnoxBetrag> Opening;
  TnoxBetrag Entries;

  QString Name() const
  {
    QString name = QStringLiteral("Der Kontoauszug");
    if (!Number.isEmpty())
      name += QStringLiteral(" Nr. ") + Number;
    if (!Reference.isEmpty())
      name += QStringLiteral(" (Referenz %1)").arg(Reference);
    return name + QStringLiteral(" der MT940-Datei");
  }
};

// The closing balance must be the opening balance plus the entries between them.
void CheckClosingBalance(const TBalanceFrame& frame, const TnoxBetrag& closing, int lineNumber)
{
  if (!frame.Opening)
    throw ENoxError(QStringLiteral("%1 hat vor dem Schlusssaldo in Zeile %2 keinen Anfangssaldo (:60F: oder :60M:). "
                                   "Die Datei wird nicht importiert.")
                        .arg(frame.Name())
                        .arg(lineNumber));
  if (*frame.Opening + frame.Entries != closing)
    throw ENoxError(SaldoGehtNichtAufText(frame.Name(), *frame.Opening, frame.Entries,
                                          QStringLiteral("der Schlusssaldo in Zeile %1").arg(lineNumber), closing));
}

// The sub-fields of a structured :86: line: the separator is the character after the transaction
// code, each sub-field runs from its separator and two-digit number to the next one. The texts are
// views into the line.
struct TSubField
{
  int Number;
  QStringView Text;
};

bool ReadSubFields(QStringView line, QVarLengthArray<TSubField, 16>& fields)
{
  if (line.size() < 8 || !IsDigit(line[4]) || !IsDigit(line[5]) || !IsDigit(line[6]))
    return false;
  const QChar separator = line[7];
  if (separator.isLetterOrNumber() || separator.isSpace())
    return false;
  auto isMarker = [&](qsizetype at) {
    return line[at] == separator && at + 2 < line.size() && IsDigit(line[at + 1]) && IsDigit(line[at + 2]);
  };
  qsizetype at = 7;
  while (at < line.size() && !isMarker(at))
    ++at;
  while (at < line.size()) {
    const int number = Digits(line.mid(at + 1, 2));
    qsizetype end = at + 3;
    while (end < line.size() && !isMarker(end))
      ++end;
    fields.append({number, line.mid(at + 3, end - at - 3)});
    at = end;
  }
  return !fields.isEmpty();
}

// A line break before every "SVWZ+" (the SEPA purpose proper) that does not open the text.
QString BreakBeforeSvwz(QString text)
{
  static const QString kSvwz = QStringLiteral("SVWZ+");
  qsizetype at = text.indexOf(kSvwz, 1);
  while (at > 0) {
    text.insert(at, QStringLiteral("\r\n"));
    at = text.indexOf(kSvwz, at + 2 + kSvwz.size());
  }
  return text;
}

void ReadDetailsLine(const QString& line, TEntry& entry)
{
  QVarLengthArray<TSubField, 16> fields;
  if (!ReadSubFields(line, fields)) {
    entry.FInfo = BreakBeforeSvwz(line.mid(4).trimmed());
    return;
  }
  QString purpose;
  purpose.reserve(line.size());
  auto addPurpose = [&](QStringView text) {
    if (!purpose.isEmpty())
      purpose += QLatin1Char(' ');
    purpose += text;
  };
  for (const TSubField& field : fields)
    if (field.Number >= 20 && field.Number <= 29)
      addPurpose(field.Text);
  for (const TSubField& field : fields) {
    if (field.Number >= 60 && field.Number <= 63)
      addPurpose(field.Text);
    else if (field.Number == 30)
      entry.AccountBIC = field.Text.toString();
    else if (field.Number == 31)
      entry.AccountIBAN = field.Text.toString();
    else if (field.Number == 32 || field.Number == 33)
      entry.AccountHolder += field.Text;
  }
  entry.FInfo = BreakBeforeSvwz(std::move(purpose));
}

// Reads the logical lines into one statement; raises ENoxError with a German text naming the file
// line. Only a file read whole reaches the import object.
void ParseLines(TKontoauszug& auszug, const QStringList& lines, const QList<int>& lineNumbers)
{
  auto statement = std::make_unique<TStatement>();
  for (const QString& line : lines) {
    if (!line.startsWith(QLatin1String(":25:")))
      continue;
    const QRegularExpressionMatch match = AccountPattern().match(line);
    if (!match.hasMatch())
      throw ENoxError(QStringLiteral("MT940-Datei enthält einen fehlerhaften Dateneintrag zu einem Bankkonto."));
    const QString bankCode = match.captured(1);
    const QString account = match.captured(2);
    if (statement->IBAN.isEmpty()) {
      statement->IBAN = account;
      statement->BLZ = bankCode.size() == 8 ? bankCode : QString();
    } else if (AccountWithoutCurrency(account) != AccountWithoutCurrency(statement->IBAN)) {
      throw ENoxError(QStringLiteral("MT940-Datei enthält Daten zu unterschiedlichen Bankkonten."));
    }
  }
  if (statement->IBAN.isEmpty())
    throw ENoxError(QStringLiteral("MT940-Datei enthält keinerlei Information zu einem Bankkonto."));

  TEntry* openEntry = nullptr; // the entry whose :86: may come next
  int unclosedSince = 0;       // the file line of the first entry not yet followed by a closing balance
  TBalanceFrame frame;
  auto incomplete = [](int since) {
    throw ENoxError(QStringLiteral("Der Kontoauszug in der MT940-Datei ist unvollständig: auf den Umsatz in Zeile "
                                   "%1 folgt kein Schlusssaldo (:62F: oder :62M:). Die Datei wird nicht "
                                   "importiert.")
                        .arg(since));
  };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const int lineNumber = lineNumbers[i];
    if (line.startsWith(QLatin1String(":61:"))) {
      auto entry = std::make_unique<TEntry>();
      ReadEntryLine(line, lineNumber, *entry);
      frame.Entries += entry->Amount();
      openEntry = entry.get();
      statement->Entries.push_back(std::move(entry));
      if (unclosedSince == 0)
        unclosedSince = lineNumber;
      continue;
    }
    if (line.startsWith(QLatin1String(":86:"))) {
      if (openEntry)
        ReadDetailsLine(line, *openEntry);
      openEntry = nullptr;
      continue;
    }
    openEntry = nullptr;
    if (line.startsWith(QLatin1String(":62F:")) || line.startsWith(QLatin1String(":62M:"))) {
      CheckClosingBalance(frame, ReadBalance(line, lineNumber, QStringLiteral("Schlusssaldo")), lineNumber);
      unclosedSince = 0;
      frame.Opening.reset();
      frame.Entries = TnoxBetrag();
      continue;
    }
    const bool opening = line.startsWith(QLatin1String(":60F:")) || line.startsWith(QLatin1String(":60M:"));
    // a new statement, or a new opening balance, before the entries were closed: the file was cut
    if ((opening || line.startsWith(QLatin1String(":20:"))) && unclosedSince != 0)
      incomplete(unclosedSince);
    if (opening) {
      frame.Opening = ReadBalance(line, lineNumber, QStringLiteral("Anfangssaldo"));
      frame.Entries = TnoxBetrag();
    } else if (line.startsWith(QLatin1String(":20:"))) {
      frame = TBalanceFrame();
      frame.Reference = line.mid(4).trimmed();
    } else if (line.startsWith(QLatin1String(":28C:"))) {
      frame.Number = line.mid(5).trimmed();
    }
  }
  if (unclosedSince != 0)
    incomplete(unclosedSince);

  auszug.EntryCountIn += int(statement->Entries.size());
  auszug.Statements.push_back(std::move(statement));
}

} // namespace

bool TKontoauszug::ImportMT940File(const QString& path)
{
  ImportFormat = QStringLiteral("MT940");
  Log().SetTitel(QStringLiteral("Umsatzimport von MT940-Datei ") + QFileInfo(path).fileName());
  // the file's bytes are let go before the lines are built: a file near the limit takes its size
  // several times over in memory as it is
  const QString text = DecodeFile(ReadFileBytes(path));
  TLogicalLines logical = JoinLines(text);
  fFileStringList = logical.Lines;
  if (!HoldsOneAccount(fFileStringList)) {
    Log().Add(QStringLiteral("Kontoauszug enthält Daten zu mehreren Banken"));
    return false;
  }
  ParseLines(*this, fFileStringList, logical.LineNumbers);
  return true;
}

bool TKontoauszug::ParseMT940()
{
  // without the file at hand, the lines are named by their place among the logical lines
  QList<int> numbers;
  numbers.reserve(fFileStringList.size());
  for (qsizetype i = 0; i < fFileStringList.size(); ++i)
    numbers.append(int(i + 1));
  ParseLines(*this, fFileStringList, numbers);
  return true;
}
