// The MT940 reader. A file is read block by block: its start must name an account, its encoding is
// found in a first pass, then its physical lines are decoded, joined into logical field lines and
// read one at a time, the account checks running alongside. Everything the reader fills is built
// aside and handed to the import object only when the whole file was read: a refused file leaves
// no statement behind, so nothing of it can be written.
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
// - a closing balance needs the opening balance before it (:60F: or :60M:), else the statement was
//   cut and is refused, named by its number (:28C:) and reference (:20:);
// - the balances are the bank's summary and do not decide what is imported: a closing balance that
//   is not the opening balance plus the entries between them (some banks write 0,00 for both) lets
//   the entries in with a warning naming the statement and the difference. An amount that does not
//   read (a fraction of a cent) still refuses the file.

#include "payments/engine/KontoauszugUnit.h"

#include "framework/util/TFilterStream.h"
#include "framework/util/noxErsterFehler.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <optional>

namespace {

constexpr qsizetype kMaxLineChars = 100000;
constexpr qint64 kMT940Block = 64 * 1024;

// The text encodings of a file: a byte-order mark selects UTF-8 or UTF-16. Without one, a file that
// is valid UTF-8 throughout is read as UTF-8 and all others as Windows-1252, which is what the
// banks' Windows programs write.
enum TMT940Kodierung : int { kMT940Utf8, kMT940Utf8Bom, kMT940Utf16LE, kMT940Utf16BE, kMT940Windows1252 };

struct TMT940Anfang
{
  TMT940Kodierung Kodierung = kMT940Utf8;
  qint64 Bom = 0; // the bytes of the byte-order mark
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

// Decodes a file piece by piece: the bytes of a character cut at a piece's end wait for the next
// piece, so every piece is decoded whole and a character cut at the end of the file is an error.
class TMT940Dekoder
{
public:
  explicit TMT940Dekoder(TMT940Kodierung kodierung) : fKodierung(kodierung) {}

  QString Text(const QByteArray& stueck, bool dateiEnde)
  {
    QByteArray bytes = fRest + stueck;
    fRest.clear();
    if (fKodierung == kMT940Windows1252)
      return TFilterStream::FromWindows1252(bytes);
    if (!dateiEnde)
      fRest = bytes.right(Angeschnitten(bytes));
    bytes.chop(fRest.size());
    QStringDecoder decoder(Encoding(), QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    fFehler = fFehler || decoder.hasError();
    return text;
  }
  bool Fehler() const { return fFehler; }
  // Checks the piece as Text would decode it, without the text: the first reading of a file only
  // needs to know whether it is UTF-8 throughout.
  void Pruefen(const QByteArray& stueck, bool dateiEnde)
  {
    if (fKodierung != kMT940Utf8) {
      Text(stueck, dateiEnde);
      return;
    }
    QByteArray bytes = fRest + stueck;
    fRest = dateiEnde ? QByteArray() : bytes.right(Angeschnitten(bytes));
    bytes.chop(fRest.size());
    fFehler = fFehler || !QByteArrayView(bytes).isValidUtf8();
  }

private:
  QStringConverter::Encoding Encoding() const
  {
    switch (fKodierung) {
    case kMT940Utf16LE: return QStringConverter::Utf16LE;
    case kMT940Utf16BE: return QStringConverter::Utf16BE;
    default: return QStringConverter::Utf8;
    }
  }
  // The bytes at the end that begin a character the piece does not complete.
  qsizetype Angeschnitten(const QByteArray& bytes) const
  {
    const qsizetype size = bytes.size();
    if (fKodierung == kMT940Utf16LE || fKodierung == kMT940Utf16BE) {
      qsizetype rest = size % 2;
      if (size - rest >= 2) {
        const qsizetype at = size - rest - 2;
        const auto hoch = uchar(bytes[fKodierung == kMT940Utf16LE ? at + 1 : at]);
        if (hoch >= 0xD8 && hoch <= 0xDB) // a high surrogate waits for its low one
          rest += 2;
      }
      return rest;
    }
    for (qsizetype k = 1; k <= std::min<qsizetype>(4, size); ++k) {
      const auto b = uchar(bytes[size - k]);
      if ((b & 0xC0) == 0x80)
        continue;
      const qsizetype laenge = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      return laenge > k ? k : 0;
    }
    return 0;
  }

  TMT940Kodierung fKodierung;
  QByteArray fRest;
  bool fFehler = false;
};

// The next block of the file; `gelesen` counts the bytes so that a file that grows while it is
// read is refused at the limit as well.
QByteArray MT940Block(QIODevice& device, qint64& gelesen, const QString& path)
{
  QByteArray block = device.read(kMT940Block);
  gelesen += block.size();
  if (gelesen > kKontoauszugMaxMB * 1024 * 1024)
    throw ENoxError(KontoauszugZuGrossText(path));
  if (block.isEmpty() && !device.atEnd())
    throw ENoxError(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, device.errorString()));
  return block;
}

// ":25:" at the start of a line of the text.
bool HasAccountLine(const QString& text)
{
  static const QRegularExpression accountLine(QStringLiteral("(^|[\\r\\n]):25:"));
  return text.contains(accountLine);
}

// The byte-order mark; a file larger than its start must name its account there, else it is no
// MT940 file and nothing after the start is read.
TMT940Anfang MT940AnfangPruefen(QIODevice& device)
{
  const QByteArray anfang = device.read(kKontoauszugAnfangBytes);
  TMT940Anfang a;
  if (anfang.startsWith("\xEF\xBB\xBF"))
    a = {kMT940Utf8Bom, 3};
  else if (anfang.startsWith("\xFF\xFE"))
    a = {kMT940Utf16LE, 2};
  else if (anfang.startsWith("\xFE\xFF"))
    a = {kMT940Utf16BE, 2};
  if (device.size() <= kKontoauszugAnfangBytes)
    return a;
  TMT940Dekoder dekoder(a.Kodierung == kMT940Utf8 ? kMT940Windows1252 : a.Kodierung);
  if (!HasAccountLine(dekoder.Text(anfang.mid(a.Bom), false)))
    throw ENoxError(QStringLiteral("Die Datei ist keine MT940-Datei: Ihre ersten %1 KB enthalten keine Kontoangabe "
                                   "(:25:). Die Datei wird nicht importiert.")
                        .arg(kKontoauszugAnfangBytes / 1024));
  return a;
}

// The encoding of the whole file, read once through: a file marked as UTF-8 or UTF-16 must be
// that throughout, and one without a mark is UTF-8 only when all of it is.
TMT940Kodierung MT940KodierungFinden(QIODevice& device, const TMT940Anfang& anfang, const QString& path)
{
  if (!device.seek(anfang.Bom))
    throw ENoxError(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, device.errorString()));
  TMT940Dekoder dekoder(anfang.Kodierung);
  qint64 gelesen = anfang.Bom;
  for (;;) {
    const QByteArray block = MT940Block(device, gelesen, path);
    dekoder.Pruefen(block, block.isEmpty());
    if (dekoder.Fehler() || block.isEmpty())
      break;
  }
  if (!dekoder.Fehler())
    return anfang.Kodierung;
  if (anfang.Kodierung == kMT940Utf8)
    return kMT940Windows1252;
  const QString name = anfang.Kodierung == kMT940Utf8Bom ? QStringLiteral("UTF-8") : QStringLiteral("UTF-16");
  throw ENoxError(QStringLiteral("Die MT940-Datei ist als %1 gekennzeichnet, enthält aber Bytes, die keine "
                                 "%1-Zeichen sind. Die Datei wird nicht importiert.")
                      .arg(name));
}

// The physical lines of the file, decoded block by block; they end with CR LF, LF or CR. A line
// longer than the limit is handed on cut just past it, for the caller to refuse.
class TMT940Zeilen
{
public:
  TMT940Zeilen(QIODevice& device, TMT940Kodierung kodierung, qint64 bom, const QString& path)
      : fDevice(device), fDekoder(kodierung), fGelesen(bom), fPath(path)
  {}

  bool Naechste(QString& zeile)
  {
    for (;;) {
      if (fPos >= fText.size() && fEnde)
        return false;
      qsizetype ende = fPos;
      while (ende < fText.size() && fText[ende] != QLatin1Char('\n') && fText[ende] != QLatin1Char('\r'))
        ++ende;
      // a line is complete at its end, and a CR only once it is known whether an LF follows
      const bool offen = ende == fText.size() || (fText[ende] == QLatin1Char('\r') && ende + 1 == fText.size());
      if (ende - fPos > kMaxLineChars) {
        zeile = fText.mid(fPos, kMaxLineChars + 1);
        fPos = fText.size();
        return true;
      }
      if (offen && !fEnde) {
        Nachlesen();
        continue;
      }
      zeile = fText.mid(fPos, ende - fPos);
      if (ende + 1 < fText.size() && fText[ende] == QLatin1Char('\r') && fText[ende + 1] == QLatin1Char('\n'))
        ++ende;
      fPos = std::min(ende + 1, fText.size());
      return true;
    }
  }

private:
  void Nachlesen()
  {
    fText.remove(0, fPos);
    fPos = 0;
    const QByteArray block = MT940Block(fDevice, fGelesen, fPath);
    fEnde = block.isEmpty();
    fText += fDekoder.Text(block, fEnde);
  }

  QIODevice& fDevice;
  TMT940Dekoder fDekoder;
  qint64 fGelesen;
  QString fPath;
  QString fText;
  qsizetype fPos = 0;
  bool fEnde = false;
};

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

// The closing balance needs its opening balance; when it is not the opening balance plus the entries
// between them, the warning is added to `warnings`.
void CheckClosingBalance(const TBalanceFrame& frame, const TnoxBetrag& closing, int lineNumber, QStringList& warnings)
{
  if (!frame.Opening)
    throw ENoxError(QStringLiteral("%1 hat vor dem Schlusssaldo in Zeile %2 keinen Anfangssaldo (:60F: oder :60M:). "
                                   "Die Datei wird nicht importiert.")
                        .arg(frame.Name())
                        .arg(lineNumber));
  if (*frame.Opening + frame.Entries != closing)
    warnings << SaldenWeichenAbText(frame.Name(), *frame.Opening, frame.Entries,
                                    QStringLiteral("der Schlusssaldo in Zeile %1").arg(lineNumber), closing);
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

// What one reading of a file found: the statement (its account, no entries) and whether the file
// holds one account.
struct TMT940Gelesen
{
  std::unique_ptr<TStatement> Auszug;
  bool EinKonto = true;
  QStringList SaldoWarnungen; // the statements whose balances do not add up
};

// Joins the physical lines into logical field lines and reads them, handing each entry on once it
// is complete. The file is refused as if it had been read whole before any check: a line too long
// ends the reading at once; then two accounts, a faulty account line, no account, and last the first
// fault of the entries and balances, which ends their reading but not that of the account lines.
class TMT940Leser
{
public:
  explicit TMT940Leser(std::function<void(std::unique_ptr<TEntry>)> eintrag)
      : fEintrag(std::move(eintrag)), fAuszug(std::make_unique<TStatement>())
  {}

  // Continuation lines are appended to their field line without separator; text before the first
  // field line stays a logical line of its own.
  void Physisch(const QString& line, int lineNumber)
  {
    if (line.size() > kMaxLineChars)
      LineTooLong(lineNumber);
    if (IsMessageEnd(line)) {
      fFieldOpen = false;
      return;
    }
    if (StartsField(line) || !fFieldOpen || fLogischNr == 0) {
      if (line.isEmpty() && !fFieldOpen)
        return;
      LogischAbgeben();
      fLogisch = line;
      fLogischNr = lineNumber;
      fFieldOpen = StartsField(line);
      return;
    }
    if (fLogisch.size() + line.size() > kMaxLineChars)
      LineTooLong(fLogischNr);
    fLogisch += line;
  }

  TMT940Gelesen Ende()
  {
    LogischAbgeben();
    Versuchen([this] {
      EintragAbgeben();
      if (fUnclosedSince != 0)
        Incomplete(fUnclosedSince);
    });
    if (fMehrereBanken)
      return {nullptr, false, {}};
    if (fKontoFehler)
      throw ENoxError(*fKontoFehler);
    if (fAuszug->IBAN.isEmpty())
      throw ENoxError(QStringLiteral("MT940-Datei enthält keinerlei Information zu einem Bankkonto."));
    fFehler.Werfen();
    return {std::move(fAuszug), true, fSaldoWarnungen};
  }

private:
  [[noreturn]] static void Incomplete(int since)
  {
    throw ENoxError(QStringLiteral("Der Kontoauszug in der MT940-Datei ist unvollständig: auf den Umsatz in Zeile "
                                   "%1 folgt kein Schlusssaldo (:62F: oder :62M:). Die Datei wird nicht "
                                   "importiert.")
                        .arg(since));
  }

  void LogischAbgeben()
  {
    if (fLogischNr == 0)
      return;
    if (fLogisch.startsWith(QLatin1String(":25:")))
      Konto(fLogisch);
    Versuchen([this] { Feld(fLogisch, fLogischNr); });
    fLogischNr = 0;
    fLogisch.clear();
  }

  // Runs one step of the entries' reading until the first fault, which is kept for the end.
  template <typename Schritt>
  void Versuchen(Schritt&& schritt)
  {
    if (!fFehler.Versuchen(std::forward<Schritt>(schritt)))
      fOffen.reset();
  }

  // Bank code and account of every :25: line must be the same, the currency suffix aside.
  void Konto(const QString& line)
  {
    const QRegularExpressionMatch match = AccountPattern().match(line);
    const QString key = match.hasMatch() ? match.captured(1) + AccountWithoutCurrency(match.captured(2)) : QString();
    if (fReferenz.isEmpty())
      fReferenz = key;
    else if (key != fReferenz)
      fMehrereBanken = true;
    if (fKontoFehler)
      return;
    if (!match.hasMatch()) {
      fKontoFehler = QStringLiteral("MT940-Datei enthält einen fehlerhaften Dateneintrag zu einem Bankkonto.");
    } else if (fAuszug->IBAN.isEmpty()) {
      fAuszug->IBAN = match.captured(2);
      fAuszug->BLZ = match.captured(1).size() == 8 ? match.captured(1) : QString();
    } else if (AccountWithoutCurrency(match.captured(2)) != AccountWithoutCurrency(fAuszug->IBAN)) {
      fKontoFehler = QStringLiteral("MT940-Datei enthält Daten zu unterschiedlichen Bankkonten.");
    }
  }

  void EintragAbgeben()
  {
    if (fOffen)
      fEintrag(std::move(fOffen));
  }

  void Feld(const QString& line, int lineNumber)
  {
    if (line.startsWith(QLatin1String(":61:"))) {
      EintragAbgeben();
      auto entry = std::make_unique<TEntry>();
      ReadEntryLine(line, lineNumber, *entry);
      fFrame.Entries += entry->Amount();
      fOffen = std::move(entry);
      if (fUnclosedSince == 0)
        fUnclosedSince = lineNumber;
      return;
    }
    // a :86: completes the entry it directly follows, and no other
    if (line.startsWith(QLatin1String(":86:"))) {
      if (fOffen)
        ReadDetailsLine(line, *fOffen);
      EintragAbgeben();
      return;
    }
    EintragAbgeben();
    if (line.startsWith(QLatin1String(":62F:")) || line.startsWith(QLatin1String(":62M:"))) {
      CheckClosingBalance(fFrame, ReadBalance(line, lineNumber, QStringLiteral("Schlusssaldo")), lineNumber,
                          fSaldoWarnungen);
      fUnclosedSince = 0;
      fFrame.Opening.reset();
      fFrame.Entries = TnoxBetrag();
      return;
    }
    const bool opening = line.startsWith(QLatin1String(":60F:")) || line.startsWith(QLatin1String(":60M:"));
    // a new statement, or a new opening balance, before the entries were closed: the file was cut
    if ((opening || line.startsWith(QLatin1String(":20:"))) && fUnclosedSince != 0)
      Incomplete(fUnclosedSince);
    if (opening) {
      fFrame.Opening = ReadBalance(line, lineNumber, QStringLiteral("Anfangssaldo"));
      fFrame.Entries = TnoxBetrag();
    } else if (line.startsWith(QLatin1String(":20:"))) {
      fFrame = TBalanceFrame();
      fFrame.Reference = line.mid(4).trimmed();
    } else if (line.startsWith(QLatin1String(":28C:"))) {
      fFrame.Number = line.mid(5).trimmed();
    }
  }

  std::function<void(std::unique_ptr<TEntry>)> fEintrag;
  std::unique_ptr<TStatement> fAuszug;
  // the logical line being joined and the file line it starts on (0: none)
  QString fLogisch;
  int fLogischNr = 0;
  bool fFieldOpen = false;
  // the account lines
  QString fReferenz;
  bool fMehrereBanken = false;
  std::optional<QString> fKontoFehler;
  // the entries
  std::unique_ptr<TEntry> fOffen; // the entry whose :86: may come next
  int fUnclosedSince = 0;         // the file line of the first entry not yet followed by a closing balance
  TBalanceFrame fFrame;
  QStringList fSaldoWarnungen;
  TnoxErsterFehler fFehler;
};

// Reads the file from behind its byte-order mark through the reader.
TMT940Gelesen MT940Durchlesen(QIODevice& device, TMT940Kodierung kodierung, qint64 bom, const QString& path,
                              std::function<void(std::unique_ptr<TEntry>)> eintrag)
{
  if (!device.seek(bom))
    throw ENoxError(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, device.errorString()));
  TMT940Zeilen zeilen(device, kodierung, bom, path);
  TMT940Leser leser(std::move(eintrag));
  QString zeile;
  int nummer = 0;
  while (zeilen.Naechste(zeile))
    leser.Physisch(zeile, ++nummer);
  return leser.Ende();
}

} // namespace

bool TKontoauszug::ImportMT940File(const QString& path)
{
  ImportFormat = QStringLiteral("MT940");
  Log().SetTitel(QStringLiteral("Umsatzimport von MT940-Datei ") + QFileInfo(path).fileName());
  return MT940Lesen(path);
}

bool TKontoauszug::MT940Lesen(const QString& path)
{
  const std::unique_ptr<QIODevice> device = Oeffnen(path);
  const TMT940Anfang anfang = MT940AnfangPruefen(*device);
  const TMT940Kodierung kodierung = MT940KodierungFinden(*device, anfang, path);
  // everything is built aside and reaches the import object only when the whole file was read
  std::vector<std::unique_ptr<TEntry>> entries;
  std::map<QDate, int> proTag;
  int anzahl = 0;
  TMT940Gelesen gelesen = MT940Durchlesen(*device, kodierung, anfang.Bom, path, [&](std::unique_ptr<TEntry> entry) {
    ++proTag[entry->BookingDate()];
    ++anzahl;
    if (EintraegeBehalten())
      entries.push_back(std::move(entry));
  });
  if (!gelesen.EinKonto) {
    Log().Add(QStringLiteral("Kontoauszug enthält Daten zu mehreren Banken"));
    return false;
  }
  gelesen.Auszug->Entries = std::move(entries);
  gelesen.Auszug->EntriesPerDay = std::move(proTag);
  EntryCountIn += anzahl;
  for (const QString& warnung : std::as_const(gelesen.SaldoWarnungen)) {
    Log().Add(warnung);
    Log().RaiseFehlerlevel(noxFehlerlevelWarnung);
  }
  SaldoWarnungen += gelesen.SaldoWarnungen;
  if (!EintraegeBehalten())
    fGelesen.push_back({path, false, kodierung, device->size(), Statements.size(), 1, gelesen.SaldoWarnungen});
  Statements.push_back(std::move(gelesen.Auszug));
  return true;
}

void TKontoauszug::MT940NochmalLesen(const TGeleseneDatei& datei, const TEintragZiel& eintrag) const
{
  const std::unique_ptr<QIODevice> device = Oeffnen(datei.Pfad);
  if (device->size() != datei.Groesse)
    throw ENoxError(KontoauszugGeaendertText(datei.Pfad));
  const TMT940Anfang anfang = MT940AnfangPruefen(*device);
  const TMT940Gelesen gelesen = MT940Durchlesen(*device, TMT940Kodierung(datei.Kodierung), anfang.Bom, datei.Pfad,
                                                [&](std::unique_ptr<TEntry> entry) { eintrag(0, std::move(entry)); });
  const TStatement& vorher = *Statements[datei.ErsterAuszug];
  if (!gelesen.EinKonto || gelesen.Auszug->IBAN != vorher.IBAN || gelesen.Auszug->BLZ != vorher.BLZ
      || gelesen.SaldoWarnungen != datei.SaldoWarnungen)
    throw ENoxError(KontoauszugGeaendertText(datei.Pfad));
}
