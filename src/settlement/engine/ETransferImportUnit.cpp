/*
 * Reads the statement files that cinemas send and stores each statement with its days, shows and
 * tickets. The bytes are size-checked, decoded and parsed into an element tree before anything is
 * written; the children of the root are then taken in file order. A HEAD stores the row of the
 * file, replacing earlier imports of the same sender and time if the user agrees, and has to come
 * before the ABR elements stored under it. Each ABR is read, matched to an engagement, turned into
 * a row that a hook may change or refuse, and saved in its own transaction. One run record carries
 * the file's ID, the log and the result through all steps.
 */
#include "settlement/engine/ETransferImportUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "settlement/engine/ETransferZuweisungUnit.h"
#include "shell/core/DatabaseErrorText.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QXmlStreamReader>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <cerrno>
#include <iconv.h>
#include <limits>
#include <optional>
#include <set>
#include <tuple>

// ---- the element tree -------------------------------------------------------------------------

const TeTransferKnoten* TeTransferKnoten::Kind(const QString& name) const
{
  // The first match in file order wins, so a repeated element is read from its first occurrence.
  // The pointer leads into Kinder and holds only while that vector is not changed.
  for (const TeTransferKnoten& kind : Kinder)
    if (kind.Name.compare(name, Qt::CaseInsensitive) == 0)
      return &kind;
  return nullptr;
}

// Tells upper from lower case, unlike Kind. The fields of days, shows and tickets are read this
// way, so there <day> does not count as DAY, while the fields of HEAD and ABR are found in either
// case.
const TeTransferKnoten* TeTransferKnoten::KindExakt(const QString& name) const
{
  for (const TeTransferKnoten& kind : Kinder)
    if (kind.Name == name)
      return &kind;
  return nullptr;
}

// A missing element and an empty one both give an empty text; callers for whom the difference
// matters ask Kind as well, as Kopf does for ETIME.
QString TeTransferKnoten::Wert(const QString& name) const
{
  const TeTransferKnoten* kind = Kind(name);
  return kind ? kind->Text : QString();
}

// ---- decoding ---------------------------------------------------------------------------------

namespace {

QString Stelle(qsizetype zeile, qsizetype spalte)
{
  return QStringLiteral(" (Zeile %1, Spalte %2)").arg(zeile).arg(spalte);
}

// Line and column (both from 1) of a byte of the file.
QString ByteStelle(const QByteArray& bytes, qsizetype offset)
{
  qsizetype zeile = 1;
  qsizetype zeilenanfang = 0;
  for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes.at(i) == '\n') {
      ++zeile;
      zeilenanfang = i + 1;
    }
  }
  return Stelle(zeile, offset - zeilenanfang + 1);
}

// Line and column (both from 1) of a character of the text.
QString TextStelle(const QString& text, qsizetype offset)
{
  // Offset 0 needs its own case because lastIndexOf takes a start of -1 as the last character and
  // would search the whole text. When no line feed precedes the offset, -1 + 1 gives the line
  // start 0.
  const qsizetype zeilenanfang = offset > 0 ? text.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1 : 0;
  return Stelle(text.left(offset).count(QLatin1Char('\n')) + 1, offset - zeilenanfang + 1);
}

// The offset of the first byte that does not continue valid UTF-8 (overlong forms, surrogates and
// values above U+10FFFF included); -1 when all is valid.
qsizetype UngueltigesUtf8(const QByteArray& bytes)
{
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype size = bytes.size();
  qsizetype i = 0;
  while (i < size) {
    const unsigned char c = data[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte fixes three things: how many continuation bytes follow, the smallest value
    // that needs this length, and the bits it contributes itself.
    int folgende = 0;
    unsigned int min = 0;
    unsigned int wert = 0;
    // C0 and C1 could only begin overlong forms, so the range starts at C2. Together with stray
    // continuation bytes and everything above F4 they end in the last branch as invalid.
    if (c >= 0xC2 && c <= 0xDF) {
      folgende = 1;
      min = 0x80;
      wert = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      folgende = 2;
      min = 0x800;
      wert = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      folgende = 3;
      min = 0x10000;
      wert = c & 0x07;
    } else {
      return i;
    }
    for (int k = 1; k <= folgende; ++k) {
      // A sequence cut off by the end of the data is reported at its lead byte, like one with a
      // wrong continuation byte.
      if (i + k >= size || (data[i + k] & 0xC0) != 0x80)
        return i;
      // Each continuation byte adds six bits: C3 BC starts with 3, and 3 * 64 + 0x3C gives 0xFC,
      // the letter ü.
      wert = (wert << 6) | (data[i + k] & 0x3F);
    }
    // The minimum catches overlong forms that the lead byte alone does not show, such as E0 80 80,
    // which has three bytes but the value 0.
    if (wert < min || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF))
      return i;
    i += folgende + 1;
  }
  return -1;
}

// Converts with iconv; on a byte the code page does not define, `fehler` is its offset.
QString IconvNachUtf8(const QByteArray& bytes, const char* codepage, qsizetype& fehler)
{
  fehler = -1;
  iconv_t handle = iconv_open("UTF-8", codepage);
  if (handle == reinterpret_cast<iconv_t>(-1))
    throw ENoxError(QStringLiteral("Der Zeichensatz %1 kann nicht umgewandelt werden.").arg(QLatin1String(codepage)));
  QByteArray out;
  // A character of an 8-bit code page takes at most three bytes in UTF-8 (the euro sign, for one,
  // takes exactly three), so a single call to iconv has room for the whole result.
  out.resize(bytes.size() * 3 + 16);
  char* in = const_cast<char*>(bytes.constData());
  size_t inLeft = size_t(bytes.size());
  char* outPtr = out.data();
  size_t outLeft = size_t(out.size());
  const size_t result = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
  // Saved before iconv_close, which may set errno itself. The handle is closed before any of the
  // throws below, so none of them leaks it.
  const int error = errno;
  iconv_close(handle);
  if (result == size_t(-1)) {
    // On an error iconv leaves the input pointer at the byte it could not convert; the distance
    // from the start is the offset the caller reports.
    fehler = in - bytes.constData();
    if (error == E2BIG)
      throw ENoxError(QStringLiteral("Die Datei kann nicht umgewandelt werden."));
    return QString();
  }
  // Cuts off the unused rest of the buffer; without this the text would end in leftover bytes.
  out.resize(out.size() - qsizetype(outLeft));
  return QString::fromUtf8(out);
}

// The encoding named in the XML declaration at the start of the text, in lower case; empty when
// the text has no declaration or the declaration names none.
QString DeklarierteKodierung(const QString& anfang)
{
  if (!anfang.startsWith(QLatin1String("<?xml")))
    return QString();
  const qsizetype ende = anfang.indexOf(QLatin1String("?>"));
  // A declaration without its end mark is searched only within the first 1024 characters, so text
  // further down cannot pass for it.
  const QString deklaration = anfang.left(ende < 0 ? 1024 : ende);
  // The back reference demands the same quote at both ends: encoding='ISO-8859-1' is captured
  // without its quotes and returned as "iso-8859-1".
  static const QRegularExpression kodierung(QStringLiteral("encoding\\s*=\\s*([\"'])([^\"']*)\\1"));
  const QRegularExpressionMatch match = kodierung.match(deklaration);
  return match.hasMatch() ? match.captured(2).trimmed().toLower() : QString();
}

bool IstUtf8(const QString& name)
{
  return name == QLatin1String("utf-8") || name == QLatin1String("utf8");
}

// The prefix test also takes the names that carry a byte order, such as utf-16le. Here and in the
// other name tests the name has to be in lower case already, as DeklarierteKodierung returns it.
bool IstUtf16(const QString& name)
{
  return name.startsWith(QLatin1String("utf-16")) || name.startsWith(QLatin1String("utf16"))
         || name == QLatin1String("ucs-2");
}

// Null means that the name is none of these code pages, which ETransferDekodieren turns into its
// "not supported" error after its other tests have failed.
const char* IconvName(const QString& name)
{
  if (name == QLatin1String("windows-1252") || name == QLatin1String("cp1252") || name == QLatin1String("x-cp1252"))
    return "WINDOWS-1252";
  if (name == QLatin1String("iso-8859-15") || name == QLatin1String("iso8859-15") || name == QLatin1String("latin-9")
      || name == QLatin1String("latin9") || name == QLatin1String("iso_8859-15"))
    return "ISO-8859-15";
  return nullptr;
}

bool IstLatin1(const QString& name)
{
  return name == QLatin1String("iso-8859-1") || name == QLatin1String("iso8859-1") || name == QLatin1String("latin1")
         || name == QLatin1String("latin-1") || name == QLatin1String("iso_8859-1") || name == QLatin1String("l1");
}

bool IstAscii(const QString& name)
{
  return name == QLatin1String("us-ascii") || name == QLatin1String("ascii");
}

// Does not return, so callers can go on below the call as if the bytes had matched the
// declaration.
[[noreturn]] void Widerspruch(const QString& kodierung, const QString& detail)
{
  throw ENoxError(QStringLiteral("Die Datei ist als \"%1\" deklariert, ihre Bytes passen aber nicht dazu: %2 "
                                 "Die Datei wird nicht importiert.")
                      .arg(kodierung, detail));
}

QString Utf16Lesen(const QByteArray& body, QStringDecoder::Encoding encoding)
{
  // Expects the bytes without their byte order mark. Each unit has two bytes, so an odd count
  // means a truncated file, which gets a message of its own.
  if (body.size() % 2 != 0)
    throw ENoxError(QStringLiteral("Die Datei ist kein gültiges UTF-16 (ungerade Anzahl von Bytes). "
                                   "Die Datei wird nicht importiert."));
  QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
  const QString text = decoder(body);
  // Has to follow the assignment above: the decoder works only when its result is converted to a
  // QString, and before that it has no error to show.
  if (decoder.hasError())
    throw ENoxError(QStringLiteral("Die Datei enthält ungültige UTF-16-Zeichen. Die Datei wird nicht importiert."));
  // The mark has already decided the encoding; the declaration is read only to refuse a file that
  // contradicts itself. A declaration without an encoding is accepted.
  const QString kodierung = DeklarierteKodierung(text.left(1024));
  if (!kodierung.isEmpty() && !IstUtf16(kodierung))
    throw ENoxError(QStringLiteral("Die Byte-Order-Markierung der Datei (UTF-16) widerspricht der Deklaration "
                                   "\"%1\". Die Datei wird nicht importiert.")
                        .arg(kodierung));
  return text;
}

QString Windows1252(const QByteArray& bytes, const QString& kodierung)
{
  qsizetype fehler = -1;
  const QString text = IconvNachUtf8(bytes, "WINDOWS-1252", fehler);
  // The message gives the byte as two hexadecimal digits with its line and column, so that the
  // place can be found in the file.
  if (fehler >= 0)
    Widerspruch(kodierung, QStringLiteral("das Byte 0x%1%2 kommt in Windows-1252 nicht vor.")
                               .arg(uint(uchar(bytes.at(fehler))), 2, 16, QLatin1Char('0'))
                               .arg(ByteStelle(bytes, fehler)));
  return text;
}

} // namespace

// The order of tests is byte order mark, zero bytes, declaration, and last a look at the bytes
// themselves. A contradiction between them is an error instead of a guess, because wrongly decoded
// names would go into the database unnoticed.
QString ETransferDekodieren(const QByteArray& bytes)
{
  const auto beginntMit = [&](std::initializer_list<unsigned char> bom) {
    if (bytes.size() < qsizetype(bom.size()))
      return false;
    qsizetype i = 0;
    for (const unsigned char b : bom)
      if (uchar(bytes.at(i++)) != b)
        return false;
    return true;
  };
  // Must come before the UTF-16 tests: the UTF-32 mark FF FE 00 00 begins with FF FE and would
  // otherwise be read as little-endian UTF-16.
  if (beginntMit({0x00, 0x00, 0xFE, 0xFF}) || beginntMit({0xFF, 0xFE, 0x00, 0x00}))
    throw ENoxError(QStringLiteral("Dateien in UTF-32 werden nicht unterstützt. Die Datei wird nicht importiert."));
  if (beginntMit({0xFE, 0xFF}))
    return Utf16Lesen(bytes.mid(2), QStringDecoder::Utf16BE);
  if (beginntMit({0xFF, 0xFE}))
    return Utf16Lesen(bytes.mid(2), QStringDecoder::Utf16LE);
  const bool utf8Bom = beginntMit({0xEF, 0xBB, 0xBF});
  const QByteArray body = utf8Bom ? bytes.mid(3) : bytes;
  // A zero byte among the first characters: 16-bit text whose byte order nothing tells.
  for (qsizetype i = 0; i < qMin<qsizetype>(4, body.size()); ++i)
    if (body.at(i) == '\0')
      throw ENoxError(QStringLiteral("Die Datei scheint UTF-16-kodiert zu sein, hat aber keine Byte-Order-Markierung "
                                     "(BOM). Die Datei wird nicht importiert."));
  // Reading as Latin-1 cannot fail, and the declaration consists of ASCII characters that are the
  // same in the 8-bit encodings accepted here, so the name can be read before the encoding is
  // known.
  const QString kodierung = DeklarierteKodierung(QString::fromLatin1(body.left(1024)));
  const auto utf8 = [&](const QString& name) {
    // The check comes first because fromUtf8 puts replacement characters for bad bytes without
    // reporting them. The offset counts from behind the mark, so its three bytes are added again
    // to give the position in the whole file.
    const qsizetype fehler = UngueltigesUtf8(body);
    if (fehler >= 0)
      Widerspruch(name, QStringLiteral("an dieser Stelle steht kein gültiges UTF-8%1.")
                            .arg(ByteStelle(bytes, fehler + (utf8Bom ? 3 : 0))));
    return QString::fromUtf8(body);
  };
  if (utf8Bom) {
    if (!kodierung.isEmpty() && !IstUtf8(kodierung))
      throw ENoxError(QStringLiteral("Die Byte-Order-Markierung der Datei (UTF-8) widerspricht der Deklaration "
                                     "\"%1\". Die Datei wird nicht importiert.")
                          .arg(kodierung));
    return utf8(QStringLiteral("UTF-8"));
  }
  if (kodierung.isEmpty()) {
    // without a declaration: UTF-8 when the bytes are, else the 8-bit code page of the cinemas' programs
    if (UngueltigesUtf8(body) < 0)
      return QString::fromUtf8(body);
    // A lone byte FC, for example, which is ü in this code page, cannot occur in UTF-8 and leads
    // here. Text that is pure ASCII counts as UTF-8 above and reads the same either way.
    return Windows1252(body, QStringLiteral("windows-1252"));
  }
  if (IstUtf8(kodierung))
    return utf8(kodierung);
  // A file with a UTF-16 mark has left the method further up, and one with zero bytes at its start
  // was refused, so this declaration cannot be true here.
  if (IstUtf16(kodierung))
    Widerspruch(kodierung, QStringLiteral("UTF-16 braucht eine Byte-Order-Markierung (BOM), und die Bytes sind "
                                          "8-Bit-Text."));
  // Latin-1 gives each byte the character of the same number, so there is no invalid byte to look
  // for.
  if (IstLatin1(kodierung))
    return QString::fromLatin1(body);
  if (IstAscii(kodierung)) {
    for (qsizetype i = 0; i < body.size(); ++i)
      if (uchar(body.at(i)) >= 0x80)
        Widerspruch(
            kodierung,
            QStringLiteral("an dieser Stelle steht ein Zeichen außerhalb von ASCII%1.").arg(ByteStelle(body, i)));
    return QString::fromLatin1(body);
  }
  if (const char* codepage = IconvName(kodierung)) {
    // Takes the method of its own because its message names the offending byte; the other code
    // page reports only the position.
    if (qstrcmp(codepage, "WINDOWS-1252") == 0)
      return Windows1252(body, kodierung);
    qsizetype fehler = -1;
    const QString text = IconvNachUtf8(body, codepage, fehler);
    if (fehler >= 0)
      Widerspruch(kodierung, QStringLiteral("ungültiges Byte%1.").arg(ByteStelle(body, fehler)));
    return text;
  }
  throw ENoxError(
      QStringLiteral("Der Zeichensatz \"%1\" der Datei wird nicht unterstützt. Die Datei wird nicht importiert.")
          .arg(kodierung));
}

TeTransferKnoten ETransferParsen(const QString& text)
{
  QXmlStreamReader reader(text);
  TeTransferKnoten wurzel;
  // The path of open elements, from the root to the innermost. Its pointers stay valid although
  // the vectors grow: a new child can only move its siblings, and those are closed and no longer
  // on the path.
  std::vector<TeTransferKnoten*> offen;
  bool wurzelGelesen = false;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    // Refusing every DOCTYPE keeps entity declarations out altogether, so no text of the tree can
    // come from an expanded entity or from another file.
    case QXmlStreamReader::DTD: {
      // the reader stands behind the declaration: the message names where it begins
      const qsizetype anfang = text.lastIndexOf(QLatin1String("<!DOCTYPE"), qsizetype(reader.characterOffset()));
      throw ENoxError(
          QStringLiteral("Die Datei enthält eine Dokumenttyp-Deklaration (DOCTYPE)%1. Dateien mit "
                         "DOCTYPE oder Entitäten werden nicht importiert.")
              .arg(anfang < 0 ? Stelle(reader.lineNumber(), reader.columnNumber()) : TextStelle(text, anfang)));
    }
    case QXmlStreamReader::EntityReference:
      throw ENoxError(QStringLiteral("Die Datei verweist auf die Entität \"%1\"%2. Dateien mit Entitäten werden "
                                     "nicht importiert.")
                          .arg(reader.name().toString(), Stelle(reader.lineNumber(), reader.columnNumber())));
    case QXmlStreamReader::StartElement:
      if (offen.empty()) {
        wurzel.Name = reader.qualifiedName().toString();
        wurzelGelesen = true;
        offen.push_back(&wurzel);
      } else {
        TeTransferKnoten& eltern = *offen.back();
        // The new element is added to its parent first and then put on the path by its address in
        // the vector; the address of a local copy would dangle.
        eltern.Kinder.push_back(TeTransferKnoten{reader.qualifiedName().toString(), QString(), {}});
        offen.push_back(&eltern.Kinder.back());
      }
      break;
    case QXmlStreamReader::Characters:
      if (!offen.empty())
        offen.back()->Text += reader.text();
      break;
    case QXmlStreamReader::EndElement:
      if (!offen.empty()) {
        // Trimmed only when the element is complete. For an element with children this also
        // removes the line breaks and indentation that were collected between them.
        offen.back()->Text = offen.back()->Text.trimmed();
        offen.pop_back();
      }
      break;
    default: break;
    }
  }
  // The loop also ends at the first error. Tested before the root, so that a damaged file gives
  // the reader's reason with its position, and a half-built tree is not returned.
  if (reader.hasError())
    throw ENoxError(QStringLiteral("Die Datei ist kein gültiges XML%1: %2")
                        .arg(Stelle(reader.lineNumber(), reader.columnNumber()), reader.errorString()));
  if (!wurzelGelesen)
    throw ENoxError(QStringLiteral("Die Datei enthält kein XML-Element."));
  return wurzel;
}

QByteArray ETransferDateiLesen(const QString& fileName)
{
  const QFileInfo info(fileName);
  if (!info.exists() || !info.isFile())
    throw ENoxError(QStringLiteral("Die Datei \"%1\" gibt es nicht.").arg(QDir::toNativeSeparators(fileName)));
  // Tested before opening, so an oversized file is refused without loading any of it.
  if (info.size() > kETransferMaxDateigroesse)
    throw ENoxError(QStringLiteral("Die Datei ist %1 MB groß. eTransfer-Dateien über %2 MB werden nicht importiert.")
                        .arg(QLocale().toString(double(info.size()) / (1024.0 * 1024.0), 'f', 1))
                        .arg(kETransferMaxDateigroesse / (1024 * 1024)));
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw ENoxError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
  // read at most one byte beyond the limit: a file that grew since the check is refused as well
  QByteArray bytes = file.read(kETransferMaxDateigroesse + 1);
  if (bytes.size() > kETransferMaxDateigroesse)
    throw ENoxError(QStringLiteral("eTransfer-Dateien über %1 MB werden nicht importiert.")
                        .arg(kETransferMaxDateigroesse / (1024 * 1024)));
  return bytes;
}

// ---- value readings ---------------------------------------------------------------------------

namespace {

// Accepts the digits 0 to 9 only, whereas QChar::isDigit would also take digits of other scripts.
// An empty text is no number; the callers rely on this for empty parts.
bool NurZiffern(QStringView text)
{
  if (text.isEmpty())
    return false;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
  return true;
}

// A signed whole number of at most 18 digits.
std::optional<qint64> GanzeZahl(const QString& text)
{
  // Blanks around the number are allowed, but not between sign and digits, because the rest is not
  // trimmed again after the sign is removed.
  QStringView wert = QStringView(text).trimmed();
  bool negativ = false;
  if (wert.startsWith(QLatin1Char('-')) || wert.startsWith(QLatin1Char('+'))) {
    negativ = wert.front() == QLatin1Char('-');
    wert = wert.mid(1);
  }
  // Eighteen digits always fit into 64 bits, so neither the conversion nor the change of sign can
  // overflow.
  if (!NurZiffern(wert) || wert.size() > 18)
    return std::nullopt;
  const qint64 zahl = wert.toLongLong();
  return negativ ? -zahl : zahl;
}

} // namespace

// Missing, unreadable and too large values all give 0; a caller that needs to tell them from a
// real 0 has to look at the text itself, as ABRLesen does with HatWert.
int ETransferGanzzahl(const QString& text)
{
  const std::optional<qint64> zahl = GanzeZahl(text);
  if (!zahl || *zahl > std::numeric_limits<int>::max() || *zahl < std::numeric_limits<int>::min())
    return 0;
  return int(*zahl);
}

// The file gives amounts in hundredths without a separator: "1250" is 12.50 and "-150" is -1.50. A
// text with a decimal comma is not a whole number and gives 0.
TnoxBetrag ETransferBetrag(const QString& text)
{
  return TnoxBetrag::FromCents(GanzeZahl(text).value_or(0));
}

TnoxSatz ETransferSatz(const QString& text)
{
  // hundredths of a percent are ten-thousandths of the rate: 1900 is 0.19, i.e. 190000 millionths
  const std::optional<qint64> zahl = GanzeZahl(text);
  // The limit is needed because GanzeZahl lets 18 digits through, while only values up to about 92
  // quadrillion can be multiplied by 100 in 64 bits.
  if (!zahl || *zahl > std::numeric_limits<qint64>::max() / 100 || *zahl < std::numeric_limits<qint64>::min() / 100)
    return TnoxSatz();
  return TnoxSatz::FromMillionths(*zahl * 100);
}

// Separators are dropped before reading, so "12-345" gives 12345. A minus sign goes with them, so
// the result is not negative; Film relies on this when it builds its key.
int ETransferEDI(const QString& text)
{
  QString ziffern;
  for (const QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
      ziffern += c;
  return ETransferGanzzahl(ziffern);
}

// Takes exactly "yyyymmdd". Days that do not exist, such as 20240230, come back as an invalid date
// just like unreadable text, so callers need only isValid.
QDate ETransferDatum(const QString& text)
{
  const QString wert = text.trimmed();
  if (wert.size() != 8 || !NurZiffern(wert))
    return QDate();
  return QDate(wert.left(4).toInt(), wert.mid(4, 2).toInt(), wert.mid(6, 2).toInt());
}

// "1930" gives 19:30:00 and "193045" gives 19:30:45. With any other length from four on, only the
// first four characters count and the seconds are 0. Hours or minutes out of range, such as
// "2400", give an invalid time.
QTime ETransferZeit(const QString& text)
{
  const QString wert = text.trimmed();
  if (wert.size() < 4 || !NurZiffern(wert.left(4)))
    return QTime();
  int sekunden = 0;
  if (wert.size() == 6) {
    if (!NurZiffern(wert.mid(4, 2)))
      return QTime();
    sekunden = wert.mid(4, 2).toInt();
  }
  return QTime(wert.left(2).toInt(), wert.mid(2, 2).toInt(), sekunden);
}

// Keeps the last six characters: "00123456" becomes "123456". The search for the cinema and the
// stored column both use this short form.
QString ETransferFNO(const QString& text)
{
  return text.size() > 6 ? text.right(6) : text;
}

// Reads the last three parts as number, week and year. "12345/07/24" has separators at 5 and 8,
// which gives number 12345, week 7 and year 2024; in "A-12345/07/24" the part before the number is
// ignored. Anything else gives an empty result.
TeTransferTB ETransferTBZerlegen(const QString& tb)
{
  const auto trenner = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('\\'); };
  QList<qsizetype> stellen;
  for (qsizetype i = 0; i < tb.size(); ++i)
    if (trenner(tb.at(i)))
      stellen.append(i);
  if (stellen.size() < 2)
    return {};
  const qsizetype letzter = stellen.at(stellen.size() - 1);
  const qsizetype vorletzter = stellen.at(stellen.size() - 2);
  // With only two separators the number starts at the beginning of the text; -1 makes the formula
  // for its start and length fit this case too.
  const qsizetype davor = stellen.size() >= 3 ? stellen.at(stellen.size() - 3) : -1;
  const QString jahr = tb.mid(letzter + 1).trimmed();
  const QString woche = tb.mid(vorletzter + 1, letzter - vorletzter - 1).trimmed();
  const QString nummer = tb.mid(davor + 1, vorletzter - davor - 1).trimmed();
  // Nine digits are the most that surely fit into an int, so the conversions below cannot fail.
  if (jahr.size() > 4 || !NurZiffern(jahr) || !NurZiffern(woche) || !NurZiffern(nummer) || nummer.size() > 9
      || woche.size() > 9)
    return {};
  TeTransferTB result;
  result.Nr = nummer.toInt();
  result.Woche = woche.toInt();
  result.Jahr = jahr.toInt();
  // Short years are counted from 2000: 24 becomes 2024, while 2024 stays as it is.
  if (result.Jahr < 2000)
    result.Jahr += 2000;
  return result;
}

// ---- the statement row ------------------------------------------------------------------------

namespace {

// One entry of the column table, from which both the insert statement and the empty row are built.
// A new column is therefore added in one place, and the order of the values cannot drift from the
// order of the names.
struct TSpaltenDefinition
{
  const char* Name;
  // Decides the empty value of the column, how Setzen converts what it is given, and whether the
  // insert casts the value to numeric.
  TeTransferZeile::TArt Art;
};

using TSpaltenArt = TeTransferZeile::TArt;
// The columns of the new row, in the order of the insert.
const TSpaltenDefinition kSpalten[] = {
    {"eTransferDateiID", TSpaltenArt::Ganzzahl},
    {"xmlindex", TSpaltenArt::Ganzzahl},
    {"rawxml", TSpaltenArt::Text},
    {"EinsatzID", TSpaltenArt::Ganzzahl},
    {"PotentielleEinsatzID", TSpaltenArt::Ganzzahl},
    {"FilmID", TSpaltenArt::Ganzzahl},
    {"TheaterID", TSpaltenArt::Ganzzahl},
    {"HausID", TSpaltenArt::Ganzzahl},
    {"TB", TSpaltenArt::Text},
    {"TBNr", TSpaltenArt::Ganzzahl},
    {"TBWoche", TSpaltenArt::Ganzzahl},
    {"TBJahr", TSpaltenArt::Ganzzahl},
    {"FilmNr", TSpaltenArt::Ganzzahl},
    {"EDINr", TSpaltenArt::Ganzzahl},
    {"BetreiberNr", TSpaltenArt::Ganzzahl},
    {"FNO", TSpaltenArt::Text},
    {"HausFFANr", TSpaltenArt::Ganzzahl},
    {"BetreiberStNr", TSpaltenArt::Text},
    {"VerleihStNr", TSpaltenArt::Text},
    {"UStNr", TSpaltenArt::Text},
    {"TerminVon", TSpaltenArt::Datum},
    {"TerminBis", TSpaltenArt::Datum},
    {"LMSatz", TSpaltenArt::Satz},
    {"SPIO", TSpaltenArt::Betrag},
    {"Reklame", TSpaltenArt::Betrag},
    {"Trailer", TSpaltenArt::Betrag},
    {"Fracht", TSpaltenArt::Betrag},
    {"FFASatz", TSpaltenArt::Satz},
    {"MwStSatz", TSpaltenArt::Satz},
    {"Garantie", TSpaltenArt::Betrag},
    {"Besucher", TSpaltenArt::Ganzzahl},
    {"Kasse", TSpaltenArt::Betrag},
    {"Freikarten", TSpaltenArt::Ganzzahl},
    {"FFA", TSpaltenArt::Betrag},
    {"TheaterNetto", TSpaltenArt::Betrag},
    {"Filmmiete", TSpaltenArt::Betrag},
    {"RZ", TSpaltenArt::Betrag},
    {"IKZ", TSpaltenArt::Betrag},
    {"MwSt", TSpaltenArt::Betrag},
    {"Rechnungsbetrag", TSpaltenArt::Betrag},
    {"RZ2P", TSpaltenArt::Satz},
    {"RZ2", TSpaltenArt::Betrag},
    {"Rechnungsnummer", TSpaltenArt::Text},
    {"ImportNotiz", TSpaltenArt::Text},
};

QString EinfuegenSQL()
{
  QStringList namen;
  QStringList marken;
  for (const TSpaltenDefinition& spalte : kSpalten) {
    namen << QString::fromLatin1(spalte.Name);
    // Amounts and rates are bound as text so that they keep their exact decimal form; the cast
    // turns that text into a number in the database.
    marken << (spalte.Art == TSpaltenArt::Betrag || spalte.Art == TSpaltenArt::Satz ? QStringLiteral("?::numeric")
                                                                                    : QStringLiteral("?"));
  }
  return QStringLiteral("INSERT INTO Abrechnung (") + namen.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
         + marken.join(QLatin1Char(',')) + QStringLiteral(") RETURNING AbrechnungID");
}

} // namespace

TeTransferZeile::TeTransferZeile()
{
  // Each column gets a value of its own type, so a column that nobody sets is still bound
  // correctly. A date has no neutral value and starts as a null that still carries the type date.
  for (const TSpaltenDefinition& spalte : kSpalten) {
    QVariant leer;
    switch (spalte.Art) {
    case TArt::Text: leer = QString(); break;
    case TArt::Ganzzahl: leer = 0; break;
    case TArt::Datum: leer = QVariant(QMetaType(QMetaType::QDate)); break;
    case TArt::Betrag: leer = TnoxBetrag().ToText(); break;
    case TArt::Satz: leer = TnoxSatz().ToText(); break;
    }
    fSpalten.push_back({QString::fromLatin1(spalte.Name), spalte.Art, leer});
  }
}

// Ignores case, as SQL does with these column names, so a hook may write them in either way. The
// result is also the position of the value in the insert.
int TeTransferZeile::Index(const QString& name) const
{
  for (size_t i = 0; i < fSpalten.size(); ++i)
    if (fSpalten[i].Name.compare(name, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

// An unknown name is an error and not an empty value, so a mistyped column in a hook shows at
// once.
QVariant TeTransferZeile::Wert(const QString& name) const
{
  const int index = Index(name);
  if (index < 0)
    throw ENoxError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
  return fSpalten[size_t(index)].Wert;
}

void TeTransferZeile::Setzen(const QString& name, const QVariant& value)
{
  const int index = Index(name);
  if (index < 0)
    throw ENoxError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
  Setzen(index, value);
}

// Converts to the type of the column whatever comes in, so the insert finds the expected type even
// after a hook has set a value. What cannot be read as a number becomes 0 in a whole-number
// column. The index is not checked and has to come from Index or a loop up to Anzahl.
void TeTransferZeile::Setzen(int index, const QVariant& value)
{
  TSpalte& spalte = fSpalten[size_t(index)];
  switch (spalte.Art) {
  case TArt::Text: spalte.Wert = value.toString(); break;
  case TArt::Ganzzahl: spalte.Wert = value.toInt(); break;
  case TArt::Datum: spalte.Wert = value.toDate(); break;
  case TArt::Betrag:
    // a number set by a script is rounded to cents; a text (the exact form) is taken as it stands
    spalte.Wert = value.metaType().id() == QMetaType::QString ? TnoxBetrag::FromText(value.toString()).ToText()
                                                              : TnoxBetrag::FromDouble(value.toDouble()).ToText();
    break;
  case TArt::Satz:
    spalte.Wert = value.metaType().id() == QMetaType::QString ? TnoxSatz::FromText(value.toString()).ToText()
                                                              : TnoxSatz::FromDouble(value.toDouble()).ToText();
    break;
  }
}

// The values in the order of the placeholders; the index has to lie between 0 and Anzahl() - 1.
QVariant TeTransferZeile::Parameter(int index) const
{
  return fSpalten[size_t(index)].Wert;
}

// ---- the import -------------------------------------------------------------------------------

namespace {

// Appended directly to the booking number in the log, hence the leading blank.
const QString kKeineUebereinstimmung = QStringLiteral(" Keine Übereinstimmung");
// Shared by the early test in ZuweisungPruefen and the binding one in Speichern, so the user reads
// the same reason whichever of them finds the other statement.
const QString kEinsatzBelegt = QStringLiteral("Diesem Einsatz wurde bereits eine andere Abrechnung zugeordnet");

// The statement element written back: names in upper case, values as read (escaped so that the
// text stays XML), LF line ends, no indentation.
void RohXml(const TeTransferKnoten& knoten, QString& out)
{
  const QString name = knoten.Name.toUpper();
  if (knoten.Kinder.empty()) {
    // Empty elements take the short form, which also covers elements that held nothing but blanks,
    // since the parser has trimmed them.
    if (knoten.Text.isEmpty())
      out += QLatin1Char('<') + name + QStringLiteral("/>\n");
    else
      out += QLatin1Char('<') + name + QLatin1Char('>') + knoten.Text.toHtmlEscaped() + QStringLiteral("</") + name
             + QStringLiteral(">\n");
    return;
  }
  out += QLatin1Char('<') + name + QStringLiteral(">\n");
  // Children are written in file order by the same method, so the stored text keeps the nesting to
  // any depth.
  for (const TeTransferKnoten& kind : knoten.Kinder)
    RohXml(kind, out);
  out += QStringLiteral("</") + name + QStringLiteral(">\n");
}

// Used to decide whether an EDI field names a film at all: a field holding only blanks or
// separators gives an empty text and counts as absent.
QString Ziffern(const QString& text)
{
  QString result;
  for (const QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
      result += c;
  return result;
}

// A date of the file that must be there: missing or empty is the reader's "XML - Knoten NULL".
QDate PflichtDatum(const TeTransferKnoten& eltern, const QString& name)
{
  // Called while a statement is being saved, so each exception here undoes the whole statement and
  // not just the day it belongs to.
  const TeTransferKnoten* knoten = eltern.KindExakt(name);
  if (!knoten || knoten->Text.isEmpty())
    throw ENoxError(QStringLiteral("XML - Knoten NULL"));
  const QDate datum = ETransferDatum(knoten->Text);
  if (!datum.isValid())
    throw ENoxError(QStringLiteral("Ungültiges Datum in <%1>: %2").arg(name, knoten->Text));
  return datum;
}

// A show's time: "yyyymmdd" with optional "hhmm" or "hhmmss".
QDateTime VorstellungsZeit(const TeTransferKnoten& show)
{
  const TeTransferKnoten* knoten = show.KindExakt(QStringLiteral("STM"));
  if (!knoten || knoten->Text.isEmpty())
    throw ENoxError(QStringLiteral("XML - Knoten NULL"));
  const QString wert = knoten->Text;
  const QDate datum = ETransferDatum(wert.left(8));
  // A show given with its date alone is stored at midnight: "20240315" gives 00:00 on 15 March
  // 2024, "202403151930" gives 19:30.
  QTime zeit(0, 0);
  if (wert.size() > 8)
    zeit = ETransferZeit(wert.mid(8));
  // The length is tested as well because ETransferZeit ignores surplus characters; without the
  // test a time with five digits would pass as one with four.
  if (!datum.isValid() || !zeit.isValid() || (wert.size() != 8 && wert.size() != 12 && wert.size() != 14))
    throw ENoxError(QStringLiteral("Ungültiges Datum in <STM>: %1").arg(wert));
  return QDateTime(datum, zeit);
}

// A missing element gives an empty text, which the number and amount readings turn into 0. Days,
// shows and tickets may therefore lack any field except their dates.
QString WertExakt(const TeTransferKnoten& eltern, const QString& name)
{
  const TeTransferKnoten* knoten = eltern.KindExakt(name);
  return knoten ? knoten->Text : QString();
}

// Deletes the earlier imports of a file with their statements, inside the caller's transaction.
// A batch master of such a file goes with it, and its members of other files become free
// statements; a master of another file that loses members here keeps the totals of the members it
// still has.
void DateienLoeschen(TnoxGlobals& session, const QList<int>& dateiIDs)
{
  // the engagements of the file's statements and of the batches their members belong to are locked
  // first, in ascending order, as every assignment and every change of a batch takes them
  std::set<int> gesperrt;
  for (const int id : dateiIDs) {
    QSqlQuery einsaetze =
        session.Run(QStringLiteral("SELECT EinsatzID FROM Abrechnung WHERE eTransferDateiID = ? AND EinsatzID > 0 "
                                   "UNION SELECT m.EinsatzID FROM Abrechnung a JOIN Abrechnung m "
                                   "ON m.AbrechnungID = a.StapelmasterID WHERE a.eTransferDateiID = ? "
                                   "AND m.EinsatzID > 0"),
                    {id, id});
    while (einsaetze.next())
      gesperrt.insert(einsaetze.value(0).toInt());
  }
  for (const int einsatzID : gesperrt)
    ETransferEinsatzSperren(session, einsatzID);

  // Batch masters that lost a member. They are summed again only after all files are deleted,
  // because a master may itself belong to a later file of the list.
  std::set<int> master;
  for (const int id : dateiIDs) {
    // Has to run while the masters still exist, since the inner query finds them by their file.
    // Members that lose their master here then return 0 from the delete below and are not
    // collected.
    session.Run(QStringLiteral("UPDATE Abrechnung SET StapelmasterID = 0 WHERE StapelmasterID IN "
                               "(SELECT AbrechnungID FROM Abrechnung WHERE eTransferDateiID = ?)"),
                {id});
    // The days go before the statements, because they are found through the statements' rows.
    session.Run(QStringLiteral("DELETE FROM Tagesinformation WHERE AbrechnungID IN "
                               "(SELECT AbrechnungID FROM Abrechnung WHERE eTransferDateiID = ?)"),
                {id});
    // Returning the master of each deleted row is the last chance to learn which batches need new
    // totals.
    QSqlQuery geloescht =
        session.Run(QStringLiteral("DELETE FROM Abrechnung WHERE eTransferDateiID = ? RETURNING StapelmasterID"), {id});
    while (geloescht.next())
      if (geloescht.value(0).toInt() > 0)
        master.insert(geloescht.value(0).toInt());
    session.Run(QStringLiteral("DELETE FROM eTransferDatei WHERE eTransferDateiID = ?"), {id});
  }
  for (const int masterID : master) {
    const QVariantList zeile = ExecSQLRow(
        session, QStringLiteral("SELECT EinsatzID FROM Abrechnung WHERE AbrechnungID = ? AND IstStapelMaster = 1"),
        {masterID});
    if (zeile.isEmpty())
      continue; // it went with its file
    // a batch that took a member of the file after the locks above has committed: its lock is free
    if (const int einsatzID = zeile.at(0).toInt(); einsatzID > 0 && gesperrt.insert(einsatzID).second)
      ETransferEinsatzSperren(session, einsatzID);
    ETransferStapelSummieren(session, masterID);
  }
}

// The days with their shows and the ticket kinds of a stored statement.
void TageUndKartenSpeichern(TnoxGlobals& session, const TeTransferKnoten& abr, int abrechnungID)
{
  // Takes only days and ticket kinds, with their names in capitals; the single fields of the
  // statement have already gone into its own row.
  for (const TeTransferKnoten& kind : abr.Kinder) {
    if (kind.Name == QLatin1String("DET")) {
      // The returned key ties the shows to their day, so the day has to be inserted before them.
      // Its date is the only field it cannot do without.
      const QVariantList tag = ExecSQLRow(
          session,
          QStringLiteral("INSERT INTO Tagesinformation (AbrechnungID, Datum, Besucher, Kasse, Vorstellungen) "
                         "VALUES (?, ?, ?, ?::numeric, ?) RETURNING TagesinformationID"),
          {abrechnungID, PflichtDatum(kind, QStringLiteral("DAY")),
           ETransferGanzzahl(WertExakt(kind, QStringLiteral("DADM"))),
           ETransferBetrag(WertExakt(kind, QStringLiteral("DBOX"))).ToText(),
           ETransferGanzzahl(WertExakt(kind, QStringLiteral("SANZ")))});
      if (tag.isEmpty())
        throw ENoxError(QStringLiteral("Der Tag wurde nicht gespeichert."));
      for (const TeTransferKnoten& show : kind.Kinder) {
        if (show.Name != QLatin1String("SHW"))
          continue;
        ExecSQLRow(session,
                   QStringLiteral("INSERT INTO Vorstellung (TagesinformationID, Datum, Besucher, Kasse) "
                                  "VALUES (?, ?, ?, ?::numeric) RETURNING VorstellungID"),
                   {tag.at(0).toInt(), VorstellungsZeit(show),
                    ETransferGanzzahl(WertExakt(show, QStringLiteral("SADM"))),
                    ETransferBetrag(WertExakt(show, QStringLiteral("SBOX"))).ToText()});
      }
    } else if (kind.Name == QLatin1String("TIC")) {
      // Ticket kinds hang on the statement itself and not on a day. Unreadable counts and prices
      // are stored as 0.
      ExecSQLRow(session,
                 QStringLiteral("INSERT INTO Karte (AbrechnungID, Karte, Anzahl, NummerVon, NummerBis, Preis, "
                                "Vorverkauf, KasseVorverkauf, AnzahlStorno) VALUES (?, ?, ?, ?, ?, ?::numeric, "
                                "?::numeric, ?, ?) RETURNING KarteID"),
                 {abrechnungID, WertExakt(kind, QStringLiteral("TTY")),
                  ETransferGanzzahl(WertExakt(kind, QStringLiteral("TAN"))),
                  ETransferGanzzahl(WertExakt(kind, QStringLiteral("TVO"))),
                  ETransferGanzzahl(WertExakt(kind, QStringLiteral("TBI"))),
                  ETransferBetrag(WertExakt(kind, QStringLiteral("TPR"))).ToText(),
                  ETransferBetrag(WertExakt(kind, QStringLiteral("TVK"))).ToText(),
                  ETransferGanzzahl(WertExakt(kind, QStringLiteral("TVG"))),
                  ETransferGanzzahl(WertExakt(kind, QStringLiteral("TST")))});
    }
  }
}

} // namespace

// The state of one import run, created anew by each call of Importieren and handed to every step,
// so that nothing of one file reaches the next.
struct TeTransferImport::TLauf
{
  TeTransferImportErgebnis Ergebnis;
  QString Dateiname;
  // The file exactly as read, before decoding; Kopf stores these bytes with the file's row.
  QByteArray Bytes;
  // Stays 0 until a HEAD has been stored, and ABRLesen refuses statements as long as it is. A
  // further HEAD in the same file replaces it, and the statements after it belong to the new row.
  int DateiID = 0;
  // The lines logged so far; MeldungenSpeichern writes them to the database at the end.
  QStringList Protokoll;
};

// Each hook may be left empty. Without Log or Fortschritt nothing is reported, without
// VorSpeichern every row is saved unchanged, and without Ueberschreiben a file that is already
// known is refused.
TeTransferImport::TeTransferImport(TnoxGlobals& session, TeTransferImportHooks hooks)
    : fSession(session), fHooks(std::move(hooks))
{}

QString TeTransferImport::UeberschreibenFrage(const QString& sender, const QString& edate, const QString& etime)
{
  return QStringLiteral("Die Datei mit Header '") + sender + QLatin1Char('*') + edate + QLatin1Char('*') + etime
         + QStringLiteral("' wurde bereits importiert\r\nSoll die Datei überschrieben werden?\r\nDabei gehen alle "
                          "vorhandenen Zuordnungen verloren.");
}

// Keeps the line for the database and shows it at once. Lines logged after MeldungenSpeichern
// reach only the hook.
void TeTransferImport::Log(TLauf& lauf, const QString& line)
{
  lauf.Protokoll.append(line);
  if (fHooks.Log)
    fHooks.Log(line);
}

TeTransferImportErgebnis TeTransferImport::Importieren(const QString& fileName)
{
  TLauf lauf;
  TeTransferImportErgebnis& ergebnis = lauf.Ergebnis;
  lauf.Dateiname = fileName;
  const QFileInfo info(fileName);
  // The time comes from the server, so imports from workstations with different clocks stay
  // comparable.
  ergebnis.Zeitstempel = GetServerDateTime(fSession, false);
  Log(lauf, QStringLiteral("Importiere Datei ") + info.fileName());
  Log(lauf, QStringLiteral("Verzeichnis ") + QDir::toNativeSeparators(info.absolutePath()));

  TeTransferKnoten wurzel;
  try {
    // Reading, decoding and parsing finish before the first row is written, so a file that fails
    // here leaves the database as it was.
    lauf.Bytes = ETransferDateiLesen(fileName);
    wurzel = ETransferParsen(ETransferDekodieren(lauf.Bytes));
  } catch (const ENoxError& error) {
    ergebnis.Status = TeTransferImportErgebnis::TStatus::Abgebrochen;
    ergebnis.Abbruchgrund = error.Message();
    Log(lauf, error.Message());
    Log(lauf, QStringLiteral("Vorgang abgebrochen"));
    return ergebnis;
  }

  // Tells the handler below whether the list of errors has already been logged, so that an
  // exception from saving the log adds one line and does not repeat the whole list.
  bool fehlerGeschrieben = false;
  const auto fehlerSchreiben = [&] {
    // Set even when there are no errors, because the place for the list has then passed all the
    // same.
    fehlerGeschrieben = true;
    if (ergebnis.Fehler.isEmpty())
      return;
    Log(lauf, QString());
    Log(lauf, QStringLiteral("Aufgetretene Fehler"));
    for (const QString& fehler : std::as_const(ergebnis.Fehler))
      Log(lauf, fehler);
  };
  try {
    // Only direct children of the root are looked at; the name of the root itself does not matter.
    const int anzahl = int(wurzel.Kinder.size());
    if (anzahl == 0)
      Log(lauf, QStringLiteral("Keine gültigen Datensätze in Datei gefunden."));
    for (int index = 0; index < anzahl; ++index) {
      const TeTransferKnoten& knoten = wurzel.Kinder[size_t(index)];
      if (knoten.Name.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0) {
        // A refused or failed header ends the run. Statements stored under an earlier HEAD of the
        // same file remain.
        if (!Kopf(lauf, knoten)) {
          ergebnis.Status = TeTransferImportErgebnis::TStatus::Abgebrochen;
          return ergebnis;
        }
      } else if (knoten.Name.compare(QLatin1String("ABR"), Qt::CaseInsensitive) == 0) {
        // The position among the root's children is stored as xmlindex, so skipped elements count
        // as well and the index leads back to the element in the file.
        Abrechnung(lauf, knoten, index);
      } else if (knoten.Name == QLatin1String("SHW")) {
        Log(lauf, QStringLiteral("Vorstellungsangaben <SHW> außerhalb eines Tages <DET> wurden ignoriert."));
      }
      if (fHooks.Fortschritt)
        fHooks.Fortschritt(index + 1, anzahl);
    }
    Log(lauf, QString());
    Log(lauf, QStringLiteral("Import abgeschlossen"));
    // An existing folder counts as success. A failure is only added to the list of errors, as the
    // statements are already stored by then.
    if (!QDir().mkpath(QDir(info.absolutePath()).filePath(QStringLiteral("Imported")))) {
      ergebnis.Fehler << QStringLiteral("Der Ordner \"Imported\" konnte in %1 nicht angelegt werden.")
                             .arg(QDir::toNativeSeparators(info.absolutePath()));
    }
    // Before the log is saved, so that the list of errors is part of the stored text.
    fehlerSchreiben();
    MeldungenSpeichern(lauf);
    ergebnis.Status = TeTransferImportErgebnis::TStatus::Importiert;
  } catch (const std::exception& error) {
    // What was committed before the exception stays: each header and each statement has its own
    // transaction. The result therefore keeps the IDs collected so far even with this status.
    const QString zeile = QStringLiteral("Kritischer Fehler: ") + DatabaseErrorText(error);
    ergebnis.Fehler << zeile;
    ergebnis.Status = TeTransferImportErgebnis::TStatus::Fehler;
    if (fehlerGeschrieben)
      Log(lauf, zeile);
    else
      fehlerSchreiben();
  }
  return ergebnis;
}

// Checks the header, asks about an earlier import and stores the file's row; false ends the run.
// When the user declines, the reason in the result stays empty, which tells this case from a
// failure.
bool TeTransferImport::Kopf(TLauf& lauf, const TeTransferKnoten& head)
{
  TeTransferImportErgebnis& ergebnis = lauf.Ergebnis;
  const QString sender = head.Wert(QStringLiteral("SENDER"));
  const QString edate = head.Wert(QStringLiteral("EDATE"));
  QString etime = head.Wert(QStringLiteral("ETIME"));
  const QDate datum = ETransferDatum(edate);
  // ETIME has to be there but may be unreadable, while the sender and a valid date are
  // indispensable, because together with the time they identify the file.
  if (!head.Kind(QStringLiteral("ETIME")) || sender.isEmpty() || !datum.isValid()) {
    Log(lauf, QStringLiteral("Ungültiges HEAD-Format"));
    Log(lauf, QStringLiteral("Vorgang abgebrochen"));
    ergebnis.Abbruchgrund = QStringLiteral("Ungültiges HEAD-Format");
    return false;
  }
  QTime zeit = ETransferZeit(etime);
  if (!zeit.isValid()) {
    // The replacement is also what the question shows and the row stores, so text and timestamp
    // agree.
    etime = QStringLiteral("000000");
    zeit = QTime(0, 0);
  }
  const QDateTime stempel(datum, zeit);
  const QString frueherSQL = QStringLiteral("SELECT eTransferDateiID FROM eTransferDatei WHERE SENDER = ? AND "
                                            "DateiZeitstempel = ? ORDER BY eTransferDateiID");
  // Runs twice, once before the question and once under the lock. The fixed order lets the two
  // lists be compared directly.
  const auto frueher = [&] {
    QList<int> ids;
    QSqlQuery query = fSession.Run(frueherSQL, {sender, stempel});
    while (query.next())
      ids << query.value(0).toInt();
    return ids;
  };
  const QList<int> bekannt = frueher();
  if (!bekannt.isEmpty()) {
    // asked before the transaction: nothing is held open while the user thinks
    if (!fHooks.Ueberschreiben || !fHooks.Ueberschreiben(UeberschreibenFrage(sender, edate, etime))) {
      Log(lauf, QStringLiteral("Vorgang abgebrochen"));
      Log(lauf, QString());
      return false;
    }
  }
  int dateiID = 0;
  try {
    // an overwrite locks the engagements of what it deletes; a deadlock is run again once
    RunTransactionRetryingOnce(fSession, [&] {
      // a second workstation importing the same file waits here, and then finds this one's row
      fSession.Run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(?, 0))"),
                   {QString(QStringLiteral("eTransferDatei*") + sender.toLower() + QLatin1Char('*')
                            + stempel.toString(Qt::ISODate))});
      // Compares with the list the user was asked about. If another import has added or replaced a
      // row meanwhile, the answer no longer applies, and the exception stops the run before
      // anything is deleted.
      if (frueher() != bekannt)
        throw ENoxError(QStringLiteral("Die Datei mit Header '%1*%2*%3' wurde gerade an einem anderen Arbeitsplatz "
                                       "importiert. Es wurde nichts gespeichert; bitte starten Sie den Import erneut.")
                            .arg(sender, edate, etime));
      // Deleting and inserting share one transaction, so a failed insert brings the earlier import
      // back. An empty list deletes nothing.
      DateienLoeschen(fSession, bekannt);
      QSqlQuery insert = fSession.Run(
          QStringLiteral("INSERT INTO eTransferDatei (Importquelle, ImportZeitstempel, SENDER, EDATE, ETIME, "
                         "DateiZeitstempel, Version, Datei, Meldungen, CRC) VALUES (?, ?, ?, ?, ?, ?, 2, ?, NULL, '') "
                         "RETURNING eTransferDateiID"),
          {QFileInfo(lauf.Dateiname).fileName(), ergebnis.Zeitstempel, sender, edate, etime, stempel, lauf.Bytes});
      if (!insert.next())
        throw ENoxError(QStringLiteral("Die Datei wurde nicht gespeichert."));
      dateiID = insert.value(0).toInt();
      return true;
    });
  } catch (const std::exception& error) {
    const QString text = DatabaseErrorText(error);
    ergebnis.Abbruchgrund = text;
    Log(lauf, text);
    Log(lauf, QStringLiteral("Vorgang abgebrochen"));
    return false;
  }
  // Taken over only after the transaction has succeeded; a failed attempt must not leave the ID of
  // a row that was rolled back, since statements would then refer to it.
  lauf.DateiID = dateiID;
  ergebnis.DateiIDs << dateiID;
  Log(lauf,
      QStringLiteral("Beginne Import der Datei: ") + sender + QLatin1Char('*') + edate + QLatin1Char('*') + etime);
  Log(lauf, QString());
  return true;
}

int TeTransferImport::Film(int filmNr, int edi)
{
  // the key tells which reading: film numbers positive, EDI numbers negative
  const qint64 key = filmNr > 0 ? qint64(filmNr) : -qint64(edi);
  // Neither number was readable, so there is nothing to search for. Otherwise film number 4711
  // gives the key 4711 and EDI number 4711 the key -4711, which lets one cache hold both.
  if (key == 0)
    return 0;
  // Misses are kept as 0 too, so an unknown film costs its queries once. A film entered later is
  // not noticed by the same import object if its number has been asked for before.
  if (const auto it = fFilme.constFind(key); it != fFilme.constEnd())
    return *it;
  int film = 0;
  if (filmNr > 0) {
    film = ExecSQL(fSession,
                   QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = ? AND FilmID > 0 ORDER BY FilmID "
                                  "LIMIT 1"),
                   {filmNr});
  } else {
    // The film's own two EDI columns come before those of its versions. If several films share a
    // number, the lowest FilmID wins, so repeated imports decide alike.
    film = ExecSQL(fSession,
                   QStringLiteral("SELECT FilmID FROM Film WHERE (EDINr = ? OR EDINrAnalog = ?) AND FilmID > 0 "
                                  "ORDER BY FilmID LIMIT 1"),
                   {edi, edi});
    if (film == 0)
      film = ExecSQL(fSession,
                     QStringLiteral("SELECT FilmID FROM FilmFassung WHERE EDINr = ? AND FilmID > 0 ORDER BY FilmID "
                                    "LIMIT 1"),
                     {edi});
  }
  fFilme.insert(key, film);
  return film;
}

// Gives the cinema and its screen; the screen is 0 when only the cinema is known, and both are 0
// when nothing fits. Results, including misses, are cached under the short number.
std::pair<int, int> TeTransferImport::Theater(const QString& fno)
{
  if (const auto it = fTheater.constFind(fno); it != fTheater.constEnd())
    return *it;
  std::pair<int, int> result{0, 0};
  const int hausFFANr = ETransferGanzzahl(fno);
  // Signed numbers would pass the conversion above, so the digits are tested separately. For
  // "123456" the query looks for cinema 1234 with screen 56, since 1234 * 100 + 56 = 123456.
  if (NurZiffern(fno) && hausFFANr > 0) {
    // the six digits are the cinema's film-board number times 100 plus the screen's
    const QVariantList haus =
        ExecSQLRow(fSession,
                   QStringLiteral("SELECT h.TheaterID, h.HausID FROM Haus h JOIN Theater t ON t.TheaterID = "
                                  "h.TheaterID WHERE t.FFANr * 100 + h.FFANr = ? AND h.TheaterID > 0 "
                                  "ORDER BY h.TheaterID, h.HausID LIMIT 1"),
                   {hausFFANr});
    if (!haus.isEmpty())
      result = {haus.at(0).toInt(), haus.at(1).toInt()};
    // The second attempt drops the screen: "123456" with an unknown screen 56 still finds cinema
    // 1234.
    const int theaterFFANr = ETransferGanzzahl(fno.left(4));
    // a cinema number 0 would name every cinema that has none
    if (result.first == 0 && theaterFFANr > 0)
      result = {ExecSQL(fSession,
                        QStringLiteral("SELECT TheaterID FROM Theater WHERE FFANr = ? AND TheaterID > 0 "
                                       "ORDER BY TheaterID LIMIT 1"),
                        {theaterFFANr}),
                0};
  }
  fTheater.insert(fno, result);
  return result;
}

// What the import reads of one statement element and finds for it, handed from step to step.
struct TeTransferImport::TABR
{
  TABR(const TeTransferKnoten& knoten, int xmlIndex) : Knoten(knoten), XmlIndex(xmlIndex) {}

  // A reference into the element tree of Importieren, so this record must not outlive that tree.
  const TeTransferKnoten& Knoten;
  int XmlIndex;
  QString TB;
  QDate Von;
  QDate Bis;
  // booking number, week and year: read from TB, or those of the engagement found by film,
  // cinema and period
  TeTransferTB Teile;
  // the statement names its film (by PIC or EDI)
  bool FilmBezug = false;
  // The numbers as read from the file, 0 when absent or unreadable; Film below is the key found
  // with them in the database. Both are stored, so an unknown film can still be traced by its
  // number.
  int FilmNr = 0;
  int EDINr = 0;
  int Film = 0;
  QString FNO;
  int Theater = 0;
  // Stays 0 when the cinema was found but not the screen; the assignment does not depend on it.
  int Haus = 0;
  // the engagement found, which the statement proposes; whether by its booking number, and then
  // that engagement's film and cinema
  int Einsatz = 0;
  bool PerTB = false;
  int EinsatzFilm = 0;
  int EinsatzTheater = 0;
  // the engagement the statement is stored for (0: only proposed)
  int EinsatzID = 0;
  // The rate after the correction in Hinweise; Zeile takes it from here and not from the element.
  QString RZ2P;
  // Go into the column ImportNotiz. Plain errors from ABRFehler are listed and logged but not
  // stored with the statement.
  QStringList Notizen;
};

void TeTransferImport::Abrechnung(TLauf& lauf, const TeTransferKnoten& knoten, int xmlIndex)
{
  TABR abr(knoten, xmlIndex);
  // The second test runs only when the first succeeds, as the search needs the period. Both have
  // logged their reason when they return false.
  if (!ABRLesen(lauf, abr) || !EinsatzSuchen(lauf, abr))
    return;
  Log(lauf, QStringLiteral("TB-Nr ") + abr.TB + QStringLiteral(" importiert"));
  ZuweisungPruefen(lauf, abr);
  Hinweise(lauf, abr);
  // Built after the two steps above, because it copies the engagement, the corrected rate and the
  // notes that they fill in.
  TeTransferZeile row = Zeile(lauf, abr);
  // The hook sees the finished row and may change it; if it refuses, the statement is dropped
  // without an entry among the errors.
  if (fHooks.VorSpeichern && !fHooks.VorSpeichern(row))
    return;
  Speichern(lauf, knoten, row, abr.TB);
}

// The booking number, the fields every statement needs and its period; false, with the error
// listed and logged, when the statement cannot be imported.
bool TeTransferImport::ABRLesen(TLauf& lauf, TABR& abr)
{
  TeTransferImportErgebnis& ergebnis = lauf.Ergebnis;
  const TeTransferKnoten& knoten = abr.Knoten;
  const QString tb = knoten.Wert(QStringLiteral("TB"));
  abr.TB = tb;
  const auto fehlendesFeld = [&](const QString& fehler, const QString& name) {
    ergebnis.Fehler << fehler;
    Log(lauf, QStringLiteral("TB-Nr ") + tb + QStringLiteral(" wurde wegen eines fehlenden Feldes nicht importiert (")
                  + name + QLatin1Char(')'));
  };
  if (tb.isEmpty()) {
    fehlendesFeld(QStringLiteral("Ungültiger Knoten <ABR>: Fehlende TBNr in ") + tb, QStringLiteral("<TB>"));
    return false;
  }
  // Only the first missing field is reported, since one is enough to refuse the statement.
  for (const char* pflicht : {"INH", "FNO", "STD", "EDT"}) {
    const QString name = QString::fromLatin1(pflicht);
    if (!knoten.HatWert(name)) {
      fehlendesFeld(QStringLiteral("Ungültiger Knoten <ABR>: ") + name + QStringLiteral(" fehlt in ") + tb, name);
      return false;
    }
  }
  // Without a stored header there is no file row the statement could refer to.
  if (lauf.DateiID == 0) {
    ergebnis.Fehler << QStringLiteral("Ungültiger Knoten <ABR>: Vor ") + tb + QStringLiteral(" steht kein <HEAD>");
    Log(lauf,
        QStringLiteral("TB-Nr ") + tb + QStringLiteral(" wurde nicht importiert, weil kein <HEAD> vor ihr steht"));
    return false;
  }
  abr.Von = ETransferDatum(knoten.Wert(QStringLiteral("STD")));
  abr.Bis = ETransferDatum(knoten.Wert(QStringLiteral("EDT")));
  // Both dates are checked here because the search by period and the row use them without a
  // further test.
  for (const auto& [name, datum] :
       {std::pair{QStringLiteral("STD"), abr.Von}, std::pair{QStringLiteral("EDT"), abr.Bis}}) {
    if (!datum.isValid()) {
      ergebnis.Fehler << QStringLiteral("Ungültiger Knoten <ABR>: Ungültiges Datum in <%1> (%2) in %3")
                             .arg(name, knoten.Wert(name), tb);
      Log(lauf, QStringLiteral("TB-Nr ") + tb
                    + QStringLiteral(" wurde wegen eines ungültigen Datums nicht importiert (") + name
                    + QLatin1Char(')'));
      return false;
    }
  }
  return true;
}

// The film and the cinema the statement names, and the engagement it settles: the one of its
// booking number, else the one of its film and cinema that covers its period. False, logged, when
// there is none.
bool TeTransferImport::EinsatzSuchen(TLauf& lauf, TABR& abr)
{
  const TeTransferKnoten& knoten = abr.Knoten;
  abr.Teile = ETransferTBZerlegen(abr.TB);
  const QString edi = Ziffern(knoten.Wert(QStringLiteral("EDI")));
  const bool mitPIC = knoten.HatWert(QStringLiteral("PIC"));
  // Asks only whether the statement names a film, not whether that film is known; ZuweisungPruefen
  // treats the two cases differently.
  abr.FilmBezug = mitPIC || !edi.isEmpty();
  abr.FilmNr = ETransferGanzzahl(knoten.Wert(QStringLiteral("PIC")));
  abr.EDINr = ETransferEDI(edi);
  // A film number takes precedence. If it is there but unknown, the EDI number is not tried, and
  // the film stays 0.
  abr.Film = !abr.FilmBezug ? 0 : mitPIC ? Film(abr.FilmNr, 0) : Film(0, abr.EDINr);
  abr.FNO = ETransferFNO(knoten.Wert(QStringLiteral("FNO")));
  std::tie(abr.Theater, abr.Haus) = Theater(abr.FNO);

  if (abr.Teile.Nr > 0) {
    // All three parts have to match, because the same number can come back in another week or
    // year. The film and cinema are read along for the comparison in ZuweisungPruefen.
    const QVariantList zeile =
        ExecSQLRow(fSession,
                   QStringLiteral("SELECT EinsatzID, FilmID, TheaterID FROM Einsatz WHERE TBNr = ? "
                                  "AND TBWoche = ? AND TBJahr = ? AND EinsatzID > 0 "
                                  "ORDER BY EinsatzID LIMIT 1"),
                   {abr.Teile.Nr, abr.Teile.Woche, abr.Teile.Jahr});
    if (!zeile.isEmpty()) {
      abr.Einsatz = zeile.at(0).toInt();
      abr.EinsatzFilm = zeile.at(1).toInt();
      abr.EinsatzTheater = zeile.at(2).toInt();
    }
  }
  // Fixed here, since the search below also fills Einsatz and the two ways have to stay
  // distinguishable: only an engagement found by its number can be assigned directly.
  abr.PerTB = abr.Einsatz > 0;
  if (!abr.PerTB && abr.Film > 0 && abr.Theater > 0) {
    // The engagement has to cover the whole period: one from 1 to 14 March fits a statement for 7
    // to 13 March, but not one for 12 to 18 March.
    const QVariantList zeile =
        ExecSQLRow(fSession,
                   QStringLiteral("SELECT EinsatzID, TBNr, TBWoche, TBJahr FROM Einsatz WHERE FilmID = ? AND "
                                  "TheaterID = ? AND TerminVon <= ? AND TerminBis >= ? AND EinsatzID > 0 "
                                  "ORDER BY EinsatzID LIMIT 1"),
                   {abr.Film, abr.Theater, abr.Von, abr.Bis});
    if (!zeile.isEmpty()) {
      abr.Einsatz = zeile.at(0).toInt();
      // The row then carries the number of the engagement found, while the column TB keeps the
      // text of the file.
      abr.Teile = {zeile.at(1).toInt(), zeile.at(2).toInt(), zeile.at(3).toInt()};
    }
  }
  if (abr.Einsatz == 0) {
    // Goes to the log only and not into the list of errors.
    Log(lauf, QStringLiteral("TB-Nr ") + abr.TB + kKeineUebereinstimmung);
    return false;
  }
  return true;
}

// An error of the statement: listed and logged.
void TeTransferImport::ABRFehler(TLauf& lauf, const TABR& abr, const QString& text)
{
  // Reports a problem without stopping the statement; whether it is stored is up to the caller.
  const QString zeile = QStringLiteral("TB-Nr ") + abr.TB + QStringLiteral(": ") + text;
  lauf.Ergebnis.Fehler << zeile;
  Log(lauf, zeile);
}

// A note of the statement: stored with it, listed and logged.
void TeTransferImport::ABRNotiz(TLauf& lauf, TABR& abr, const QString& text)
{
  abr.Notizen << text;
  ABRFehler(lauf, abr, text);
}

// Whether the statement is stored for the engagement found: only one found by its booking number,
// of its film and cinema, that carries no other statement yet. Every other statement is stored as
// a proposal, with the reason.
void TeTransferImport::ZuweisungPruefen(TLauf& lauf, TABR& abr)
{
  // Of these branches only the last sets EinsatzID; in all others it stays 0 and the engagement
  // remains a mere proposal. The query for another statement comes last, when everything else
  // fits. Its answer can be outdated by the time of saving, so Speichern asks again under the
  // lock.
  if (abr.FilmBezug && abr.PerTB) {
    if (abr.Film == 0 && abr.Theater == 0)
      ABRFehler(lauf, abr, QStringLiteral("Keinen gültigen Film/Theater gefunden"));
    else if (abr.Film == 0)
      ABRFehler(lauf, abr, QStringLiteral("Keinen gültigen Film gefunden"));
    else if (abr.Theater == 0)
      ABRFehler(lauf, abr, QStringLiteral("Kein gültiges Theater gefunden"));
    else if (abr.Film != abr.EinsatzFilm || abr.Theater != abr.EinsatzTheater)
      // the booking number names another film's or cinema's engagement: a typing error of the
      // cinema, which the user settles by hand
      ABRFehler(lauf, abr, QStringLiteral("Film oder Theater der Abrechnung passen nicht zum Einsatz dieser TB-Nr"));
    else if (ETransferAbrechnungDesEinsatzes(fSession, abr.Einsatz) > 0)
      ABRFehler(lauf, abr, kEinsatzBelegt);
    else
      abr.EinsatzID = abr.Einsatz;
    return;
  }
  // At most one of these two notes applies: without a match by number the engagement was found
  // through its film, and then the statement names one.
  if (!abr.PerTB)
    ABRNotiz(lauf, abr, QStringLiteral("TB-Nr wurde nicht erkannt"));
  if (!abr.FilmBezug)
    ABRNotiz(lauf, abr, QStringLiteral("Keine PIC/EDI Information im Import"));
}

// The notes on values the import corrects or leaves out: a second RZ rate written as a whole
// percentage, shows outside a day.
void TeTransferImport::Hinweise(TLauf& lauf, TABR& abr)
{
  const TeTransferKnoten& knoten = abr.Knoten;
  abr.RZ2P = knoten.Wert(QStringLiteral("RZ2P"));
  // Rates come in hundredths of a percent, so one or two digits would mean less than one percent.
  // "50" is taken as 50 percent and becomes "5000", which ETransferSatz reads as 0.5; "750" stays
  // 7.5 percent, and "0" is left alone.
  if (knoten.Kind(QStringLiteral("RZ2P")) && abr.RZ2P.size() < 3 && ETransferGanzzahl(abr.RZ2P) != 0) {
    ABRNotiz(lauf, abr,
             QStringLiteral("Ungültiger Wert in <RZ2P>: ") + abr.RZ2P + QLatin1Char('.')
                 + QStringLiteral(" Wert wurde korrigiert. Bitte überprüfen!"));
    // After the note, which has to show the value as it stood in the file.
    abr.RZ2P += QStringLiteral("00");
  }
  // Collected in a flag so that the note appears once, however many such shows there are.
  bool showsAusserhalb = false;
  for (const TeTransferKnoten& kind : knoten.Kinder)
    showsAusserhalb = showsAusserhalb || kind.Name == QLatin1String("SHW");
  if (showsAusserhalb)
    ABRNotiz(lauf, abr, QStringLiteral("Vorstellungsangaben <SHW> außerhalb eines Tages <DET> wurden ignoriert."));
}

// The row the statement becomes.
TeTransferZeile TeTransferImport::Zeile(const TLauf& lauf, const TABR& abr)
{
  const TeTransferKnoten& knoten = abr.Knoten;
  TeTransferZeile row;
  // These helpers set columns by name, so a name that is not in the column table raises an
  // exception instead of losing the value.
  const auto text = [&](const char* spalte, const QString& wert) { row.Setzen(QString::fromLatin1(spalte), wert); };
  const auto zahl = [&](const char* spalte, int wert) { row.Setzen(QString::fromLatin1(spalte), wert); };
  const auto betrag = [&](const char* spalte, const char* element) {
    // Passed on as text, which Setzen takes exactly; a floating-point number would be rounded on
    // the way.
    row.Setzen(QString::fromLatin1(spalte), ETransferBetrag(knoten.Wert(QString::fromLatin1(element))).ToText());
  };
  const auto satz = [&](const char* spalte, const QString& wert) {
    row.Setzen(QString::fromLatin1(spalte), ETransferSatz(wert).ToText());
  };
  const auto ganz = [&](const char* spalte, const char* element) {
    zahl(spalte, ETransferGanzzahl(knoten.Wert(QString::fromLatin1(element))));
  };
  zahl("eTransferDateiID", lauf.DateiID);
  zahl("xmlindex", abr.XmlIndex);
  QString roh;
  // The whole element is kept next to the columns read from it, including fields that have no
  // column.
  RohXml(knoten, roh);
  text("rawxml", roh);
  zahl("EinsatzID", abr.EinsatzID);
  // Set for assigned and unassigned statements alike, so a statement with EinsatzID 0 still names
  // the engagement it probably belongs to.
  zahl("PotentielleEinsatzID", abr.Einsatz);
  zahl("FilmID", abr.Film);
  zahl("TheaterID", abr.Theater);
  zahl("HausID", abr.Haus);
  text("TB", abr.TB);
  zahl("TBNr", abr.Teile.Nr);
  zahl("TBWoche", abr.Teile.Woche);
  zahl("TBJahr", abr.Teile.Jahr);
  zahl("FilmNr", abr.FilmNr);
  zahl("EDINr", abr.EDINr);
  ganz("BetreiberNr", "INH");
  text("FNO", abr.FNO);
  zahl("HausFFANr", ETransferGanzzahl(abr.FNO));
  text("BetreiberStNr", knoten.Wert(QStringLiteral("STNOB")));
  text("VerleihStNr", knoten.Wert(QStringLiteral("STNOV")));
  text("UStNr", knoten.Wert(QStringLiteral("UIDV")));
  row.Setzen(QStringLiteral("TerminVon"), abr.Von);
  row.Setzen(QStringLiteral("TerminBis"), abr.Bis);
  satz("LMSatz", knoten.Wert(QStringLiteral("LMP")));
  betrag("SPIO", "SPIO");
  betrag("Reklame", "RKL");
  betrag("Trailer", "TRL");
  betrag("Fracht", "FRC");
  satz("FFASatz", knoten.Wert(QStringLiteral("FFAP")));
  satz("MwStSatz", knoten.Wert(QStringLiteral("MWSTP")));
  // A fixed sum above zero takes the place of the guarantee: FIX 50000 stores 500.00 whatever GAR
  // says, while a missing, zero or negative FIX lets GAR count.
  const TnoxBetrag fix = ETransferBetrag(knoten.Wert(QStringLiteral("FIX")));
  row.Setzen(QStringLiteral("Garantie"),
             (fix > TnoxBetrag() ? fix : ETransferBetrag(knoten.Wert(QStringLiteral("GAR")))).ToText());
  ganz("Besucher", "ADM");
  betrag("Kasse", "BOX");
  ganz("Freikarten", "FRK");
  betrag("FFA", "FFAB");
  betrag("TheaterNetto", "THN");
  betrag("Filmmiete", "LMB");
  betrag("RZ", "RZ");
  betrag("IKZ", "IKZ");
  betrag("MwSt", "MWSTB");
  betrag("Rechnungsbetrag", "RGB");
  satz("RZ2P", abr.RZ2P);
  betrag("RZ2", "RZ2");
  text("Rechnungsnummer", knoten.Wert(QStringLiteral("BILLNO")));
  QString notizText;
  for (const QString& zeile : abr.Notizen)
    notizText += zeile + QStringLiteral("\r\n");
  text("ImportNotiz", notizText);
  return row;
}

void TeTransferImport::Speichern(TLauf& lauf, const TeTransferKnoten& abr, TeTransferZeile& row, const QString& tb)
{
  static const QString einfuegen = EinfuegenSQL();
  // Read from the row and not from the search result, because the hook may have assigned another
  // engagement or removed the assignment.
  const int einsatzID = row.Wert(QStringLiteral("EinsatzID")).toInt();
  int abrechnungID = 0;
  bool belegt = false;
  try {
    // the statement with all its days, shows and tickets, or nothing of it
    RunTransactionRetryingOnce(fSession, [&] {
      // Built anew on each attempt, so that an engagement cleared in a first attempt does not stay
      // cleared in the repetition. The row itself is not changed.
      QVariantList werte;
      werte.reserve(row.Anzahl());
      for (int i = 0; i < row.Anzahl(); ++i)
        werte << row.Parameter(i);
      // the engagement's lock, then the test: another import or an assignment may have given the
      // engagement a statement since the test before the hook, and this one then stays unassigned
      belegt = false;
      if (einsatzID > 0) {
        ETransferEinsatzSperren(fSession, einsatzID);
        belegt = ETransferAbrechnungDesEinsatzes(fSession, einsatzID) > 0;
        // Only the assignment is cleared; PotentielleEinsatzID still names the engagement, so the
        // statement is stored as a proposal.
        if (belegt)
          werte[row.Index(QStringLiteral("EinsatzID"))] = 0;
      }
      const QVariantList neu = ExecSQLRow(fSession, einfuegen, werte);
      if (neu.isEmpty())
        throw ENoxError(QStringLiteral("Die Abrechnung wurde nicht gespeichert."));
      abrechnungID = neu.at(0).toInt();
      // Inside the same transaction: a day without a valid date raises an exception here and takes
      // the statement row back with it.
      TageUndKartenSpeichern(fSession, abr, abrechnungID);
      return true;
    });
  } catch (const std::exception& error) {
    // Stays with this one statement; the import goes on with the next. The error is only listed
    // here and reaches the log with the list at the end of the run.
    lauf.Ergebnis.Fehler << QStringLiteral("Fehler beim Import von TB ") + tb + QLatin1Char('\n')
                                + DatabaseErrorText(error);
    return;
  }
  // Added after the transaction, so a repeated or failed attempt leaves no ID of a row that does
  // not exist. The message about the occupied engagement waits for the same reason and is not
  // given twice.
  lauf.Ergebnis.AbrechnungIDs << abrechnungID;
  if (belegt) {
    const QString zeile = QStringLiteral("TB-Nr ") + tb + QStringLiteral(": ") + kEinsatzBelegt;
    lauf.Ergebnis.Fehler << zeile;
    Log(lauf, zeile);
  }
}

void TeTransferImport::MeldungenSpeichern(const TLauf& lauf)
{
  // Without a stored header there is no row that could take the log.
  if (lauf.Ergebnis.DateiIDs.isEmpty())
    return;
  const QString datei = NewTempFileName();
  QDir().mkpath(QFileInfo(datei).absolutePath());
  {
    // The block closes the file at its end and so writes out what is still buffered, before the
    // file is read again below.
    QFile file(datei);
    if (!file.open(QIODevice::WriteOnly))
      throw ENoxError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                          .arg(QDir::toNativeSeparators(datei), file.errorString()));
    file.write(lauf.Protokoll.join(QStringLiteral("\r\n")).toUtf8());
  }
  QSqlRecord record;
  // A record with this one field stands in for a query row, as the value is needed only as a
  // parameter of the update below.
  record.append(QSqlField(QStringLiteral("Meldungen"), QMetaType(QMetaType::QByteArray)));
  SaveFileToBlob(record, QStringLiteral("Meldungen"), datei, true);
  QFile::remove(datei);
  // A file with several headers has several rows, and each of them receives the log of the whole
  // run.
  for (const int id : lauf.Ergebnis.DateiIDs)
    fSession.Run(QStringLiteral("UPDATE eTransferDatei SET Meldungen = ? WHERE eTransferDateiID = ?"),
                 {record.value(0), id});
}
