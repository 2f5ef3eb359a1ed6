// The MT940 reader on files written to a temp folder: what each :61: and :86: line becomes, the
// account checks, the decodings, the limits against hostile files and cut-off files.

#include "payments/engine/KontoauszugUnit.h"

#include "framework/util/TFilterStream.h"
#include "framework/util/noxTypes.h"
#include "support/ExpectThrow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>

#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

namespace {

using testing::HasSubstr;

// The statement builder joins with this line end, and some cases later remove or replace text that
// includes it, so changing it would leave those cases unaltered without an error.
const QString kMT940LineEnd = QStringLiteral("\r\n");

// The closing balance (":62F:" or ":62M:") of a statement that opens with 1.000,00 and whose
// entries add up to `entryCents`.
QString Closing(qint64 entryCents, const QString& tag = QStringLiteral(":62F:"))
{
  // Closing(5000) gives 100000 + 5000 = 105000 cents and so ":62F:C230102EUR1050,00"; an entry sum
  // of -120000 gives -20000 cents and "D230102EUR200,00".
  const qint64 cents = 100000 + entryCents;
  // The sign goes into the D or C mark, so the digits are built from the absolute value; a
  // negative number would also leave a minus in the remainder after the comma.
  const qint64 betrag = cents < 0 ? -cents : cents;
  // The cents are padded to two digits: 100005 becomes "1000,05", whereas "1000,5" would be read
  // as fifty cents.
  return tag + (cents < 0 ? QStringLiteral("D") : QStringLiteral("C"))
         + QStringLiteral("230102EUR%1,%2").arg(betrag / 100).arg(betrag % 100, 2, 10, QLatin1Char('0'));
}

// One statement of account 12345678/1234567890 around the given entry and detail lines; by default
// the entries are one credit of 50,00.
QString Statement(const QStringList& body, const QString& closing = Closing(5000))
{
  QStringList lines{QStringLiteral(":20:STARTUMS"), QStringLiteral(":25:12345678/1234567890"),
                    QStringLiteral(":28C:1/1"), QStringLiteral(":60F:C230101EUR1000,00")};
  lines += body;
  lines += closing;
  lines += QStringLiteral("-");
  // The trailing line end lets two statements be concatenated, with the :20: of the second
  // starting a line of its own.
  return lines.join(kMT940LineEnd) + kMT940LineEnd;
}

// What the reader made of one entry, comparable as a whole.
struct TRead
{
  QDate ValueDate;
  QDate BookingDate;
  qint64 Cents = 0;
  QString Info;
  QString Holder;
  QString Iban;
  QString Bic;
  // Compares all fields, which lets a whole vector of entries be checked against the wanted one in
  // a single assertion.
  bool operator==(const TRead&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of TRead; without it a failed comparison would print the raw bytes of the object.
void PrintTo(const TRead& read, std::ostream* out)
{
  *out << read.ValueDate.toString(Qt::ISODate).toStdString() << ' '
       << read.BookingDate.toString(Qt::ISODate).toStdString() << ' ' << read.Cents << " info=\""
       << read.Info.toStdString() << "\" holder=\"" << read.Holder.toStdString() << "\" iban=\""
       << read.Iban.toStdString() << "\" bic=\"" << read.Bic.toStdString() << '"';
}

// Flattens the entries of all statements into one list, in statement order and then entry order.
// The statement an entry came from is lost, so tests that care about the grouping look at
// Statements directly.
std::vector<TRead> Entries(const TKontoauszug& auszug)
{
  std::vector<TRead> result;
  for (const auto& statement : auszug.Statements)
    for (const auto& entry : statement->Entries)
      result.push_back({entry->ValueDate(), entry->BookingDate(), entry->Amount().Cents(), entry->Info(),
                        entry->AccountHolder, entry->AccountIBAN, entry->AccountBIC});
  return result;
}

// Each test gets a fixture of its own and with it a new temp folder. Within a test the helpers may
// be called repeatedly: the file is overwritten and the import object replaced, so results of an
// earlier read have to be checked before the next one.
class KontoauszugMT940Test : public testing::Test
{
protected:
  QString Write(const QByteArray& bytes)
  {
    // The name is fixed because the log title is compared with it. Truncating on open keeps the
    // tail of a longer earlier file out of a shorter one, and the file is closed, hence flushed,
    // when the function returns and before the reader opens it.
    const QString path = fFolder.filePath(QStringLiteral("auszug.sta"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }

  // Reads the text as the bank's file; a refused file raises or returns false as the reader does.
  bool Read(const QByteArray& bytes)
  {
    // A new object for each read keeps statements, counts, warnings and log lines from adding up.
    // It is stored in the member before the import starts, so that after an exception the tests
    // can still look at what was left in it.
    fAuszug = std::make_unique<TKontoauszug>();
    return fAuszug->ImportMT940File(Write(bytes));
  }

  // For texts with exactly one entry. Any other count is reported as a failure; with none at all
  // an empty TRead is returned, so that the caller's comparisons fail instead of front() being
  // called on an empty vector.
  TRead ReadOne(const QString& text)
  {
    EXPECT_TRUE(Read(text.toUtf8()));
    const std::vector<TRead> entries = Entries(*fAuszug);
    EXPECT_EQ(entries.size(), 1u);
    return entries.empty() ? TRead() : entries.front();
  }

  // The file is refused with a message that contains `part`, and leaves no statement behind.
  void ExpectRefused(const QByteArray& bytes, const std::string& part)
  {
    // This covers refusal by exception. A file refused through the return value false, as with two
    // accounts, would fail here and needs its own checks.
    ExpectThrowsWithMessage<ENoxError>([&] { Read(bytes); }, HasSubstr(part));
    EXPECT_TRUE(fAuszug->Statements.empty());
    EXPECT_EQ(fAuszug->EntryCountIn, 0);
  }

  // QTemporaryDir deletes the folder with its contents when the fixture is destroyed.
  QTemporaryDir fFolder;
  std::unique_ptr<TKontoauszug> fAuszug;
};

TEST_F(KontoauszugMT940Test, EntryLinesGiveDatesAndExactSignedAmounts)
{
  // The amount is given once per case, in signed cents, and serves both as the expected result and
  // as the source of the closing balance.
  struct TCase
  {
    const char* line;
    QDate value;
    QDate booking;
    qint64 cents;
  };
  const QDate jan2(2023, 1, 2);
  // The booking day carries no year, so the nearest one is expected. For value date 2023-06-30 and
  // day 0101, 2023-01-01 is 180 days away and 2024-01-01 is 185, so 2023 wins. For 2023-12-29 and
  // 0102 it is the next year, 4 days off. The day 0229 next to 2024-03-01 exists in 2024 but not
  // in 2023.
  const TCase cases[] = {
      {":61:2301020102CR1234,56NTRFNONREF", jan2, jan2, 123456},
      {":61:2301020102C1234,56NTRF", jan2, jan2, 123456},
      {":61:2301020102D1234,56NTRF", jan2, jan2, -123456},
      {":61:2301020102DR1234,56NTRF", jan2, jan2, -123456},
      // a reversed credit takes money away, a reversed debit gives it back
      {":61:2301020102RC50,00NTRF", jan2, jan2, -5000},
      {":61:2301020102RCR50,00NTRF", jan2, jan2, -5000},
      {":61:2301020102RD50,00NTRF", jan2, jan2, 5000},
      {":61:2301020102RDR50,00NTRF", jan2, jan2, 5000},
      // a mark in lower case is still the bank's credit
      {":61:2301020102c50,00NTRF", jan2, jan2, 5000},
      {":61:2301020102C300,NTRF", jan2, jan2, 30000},
      {":61:2301020102C300,5NTRF", jan2, jan2, 30050},
      {":61:2301020102C0,01", jan2, jan2, 1},
      {":61:2301020102D999999999999999,99NTRF", jan2, jan2, -99999999999999999},
      // the booking day belongs to the year nearest the value date
      {":61:2312290102C50,00NTRF", QDate(2023, 12, 29), QDate(2024, 1, 2), 5000},
      {":61:2401021229D50,00NTRF", QDate(2024, 1, 2), QDate(2023, 12, 29), -5000},
      {":61:2306300101C50,00NTRF", QDate(2023, 6, 30), QDate(2023, 1, 1), 5000},
      {":61:2403010229C50,00NTRF", QDate(2024, 3, 1), QDate(2024, 2, 29), 5000},
      // without the booking day the entry is booked on its value date
      {":61:231229C50,00NTRF", QDate(2023, 12, 29), QDate(2023, 12, 29), 5000},
      {":61:231229RD7,5NTRF", QDate(2023, 12, 29), QDate(2023, 12, 29), 750},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The closing balance is derived from the expected amount so that the statement adds up: for
    // -5000 cents it is C 950,00. The largest amount, fifteen nines before the comma, still fits
    // into a 64-bit number of cents.
    const TRead read = ReadOne(Statement({QString::fromLatin1(c.line)}, Closing(c.cents)));
    EXPECT_EQ(read.ValueDate, c.value);
    EXPECT_EQ(read.BookingDate, c.booking);
    EXPECT_EQ(read.Cents, c.cents);
  }
}

TEST_F(KontoauszugMT940Test, EntryLineThatDoesNotReadRefusesTheFileNamingItsLine)
{
  struct TCase
  {
    const char* line;
    const char* message;
  };
  const TCase cases[] = {
      {":61:2301020230C50,00NTRF", "Zeile 6 der MT940-Datei enthält ein ungültiges Buchungsdatum 0230"},
      {":61:2302300230C50,00NTRF", "Zeile 6 der MT940-Datei enthält ein ungültiges Valutadatum 230230"},
      {":61:2313010101C50,00NTRF", "ungültiges Valutadatum 231301"},
      {":61:2301021301C50,00NTRF", "ungültiges Buchungsdatum 1301"},
      {":61:2301020102X50,00NTRF", "Zeile 6 der MT940-Datei enthält einen Umsatz (:61:), der nicht gelesen"},
      {":61:2301020102R50,00NTRF", "einen Umsatz (:61:), der nicht gelesen"},
      {":61:2301020102C50NTRF", "einen Umsatz (:61:), der nicht gelesen"},
      {":61:2301020102C1,234NTRF", "einen Umsatz (:61:), der nicht gelesen"},
      {":61:2301020102C1,2,3NTRF", "einen Umsatz (:61:), der nicht gelesen"},
      {":61:2301020102C1234567890123456,00", "einen Umsatz (:61:), der nicht gelesen"},
      {":61:23010C50,00", "einen Umsatz (:61:), der nicht gelesen"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    const QString line = QString::fromLatin1(c.line);
    // a good entry before the bad one must not survive either
    ExpectRefused(Statement({QStringLiteral(":61:2301020102C1,00NTRF"), line, QStringLiteral(":86:166?20X")}).toUtf8(),
                  c.message);
  }
}

TEST_F(KontoauszugMT940Test, DetailLinesFillPurposeCounterpartyAndHolder)
{
  struct TCase
  {
    const char* name;
    // The first string carries the :86: tag; the others are raw continuation lines, so a sub-field
    // marker or SVWZ+ can be cut at any character between them.
    QStringList lines;
    const char* info;
    const char* bic;
    const char* iban;
    const char* holder;
  };
  // Purpose sub-fields are joined with a blank, so ?20RE 4711 and ?21TB 12-34 give "RE 4711 TB
  // 12-34", whereas ?33 is appended to ?32 without one: "GMB" and "H UND CO KG" give "GMBH UND CO
  // KG". The texts of ?00 and ?10 do not appear in the purpose. The separator is the character
  // after the three-digit code, so "166/20" works like "166?20". A later SVWZ+ gets a line break
  // in front, after the joining blank.
  const TCase cases[] = {
      {"continuation lines are joined without blanks",
       {":86:166?00GUTSCHRIFT?20RE 4711?21TB 12-34", "?30BANKX?31KONTOX", "?32MUSTER GMBH?33FILIALE"},
       "RE 4711 TB 12-34",
       "BANKX",
       "KONTOX",
       "MUSTER GMBHFILIALE"},
      {"a sub-field marker split across two lines",
       {":86:166?00GUTSCHRIFT?20RE 4711?2", "1TB 12-34?30BANKX?", "31KONTOX?32MUSTER GMBH?3", "3FILIALE"},
       "RE 4711 TB 12-34",
       "BANKX",
       "KONTOX",
       "MUSTER GMBHFILIALE"},
      {"without ?30 and ?31 the purpose ends at the next sub-field",
       {":86:166?20RE 4711?21TB 12-34?32MUSTER GMBH"},
       "RE 4711 TB 12-34",
       "",
       "",
       "MUSTER GMBH"},
      {"without ?32 there is no holder", {":86:166?20RE 4711?30BANKX?31KONTOX"}, "RE 4711", "BANKX", "KONTOX", ""},
      {"without ?20 the other purpose lines still count",
       {":86:166?00GUTSCHRIFT?21TB 12-34?22RE 4711?32MUSTER"},
       "TB 12-34 RE 4711",
       "",
       "",
       "MUSTER"},
      // the holder is ?32 and ?33: the text-key supplement ?34 and the purpose lines ?60..?63 that
      // follow it are no part of the name
      {"the further purpose lines after the holder belong to the purpose",
       {":86:166?20RE 1?30BANKX?31KONTOX?32MUSTER?34997?60TB 2?61TB 3"},
       "RE 1 TB 2 TB 3",
       "BANKX",
       "KONTOX",
       "MUSTER"},
      {"a SEPA credit with its text-key supplement",
       {":86:166?00SEPA-GUTSCHRIFT?109310?20EREF+RE2031-0412?21SVWZ+Filmmiete KW 14?30GENODEF1S04",
        "?31DE02120300000000202051?32KINO PASSAGE GMBH?34997"},
       "EREF+RE2031-0412 \r\nSVWZ+Filmmiete KW 14",
       "GENODEF1S04",
       "DE02120300000000202051",
       "KINO PASSAGE GMBH"},
      {"a name continued in ?33, then ?34 and all four further purpose lines",
       {":86:166?00GUTSCHRIFT?20RE 2031-0415?30BYLADEM1001?31DE44500105175407324931",
        "?32FILMTHEATER AM MARKT GMB?33H UND CO KG?34992?60Abschlag Spielwoche 14?61und 15",
        "?62Restzahlung folgt?63mit RE 2031-0416"},
       "RE 2031-0415 Abschlag Spielwoche 14 und 15 Restzahlung folgt mit RE 2031-0416",
       "BYLADEM1001",
       "DE44500105175407324931",
       "FILMTHEATER AM MARKT GMBH UND CO KG"},
      {"?34 split across two lines",
       {":86:166?20RE 7?32MUSTER GMBH?3", "4997?60TB 1"},
       "RE 7 TB 1",
       "",
       "",
       "MUSTER GMBH"},
      {"a returned debit whose reason follows the name",
       {":86:109?00RETOURE?20RUECKLASTSCHRIFT RE 2031-0399?32KINO LUX?34901?60MS03 SONSTIGE GRUENDE"},
       "RUECKLASTSCHRIFT RE 2031-0399 MS03 SONSTIGE GRUENDE",
       "",
       "",
       "KINO LUX"},
      {"a line break before the SEPA purpose",
       {":86:166?20EREF+4711?21SVWZ+RE 4711?32MUSTER"},
       "EREF+4711 \r\nSVWZ+RE 4711",
       "",
       "",
       "MUSTER"},
      {"SVWZ+ split across two lines",
       {":86:166?20EREF+4711?21SV", "WZ+RE 4711 KREF+1 SVWZ+TB 2"},
       "EREF+4711 \r\nSVWZ+RE 4711 KREF+1 \r\nSVWZ+TB 2",
       "",
       "",
       ""},
      {"no line break before a purpose that opens with SVWZ+", {":86:166?20SVWZ+RE 4711"}, "SVWZ+RE 4711", "", "", ""},
      {"another separator character",
       {":86:166/20RE 4711/21TB 1/30BANKX/32MUSTER"},
       "RE 4711 TB 1",
       "BANKX",
       "",
       "MUSTER"},
      {"a line without sub-fields is the purpose", {":86:Miete Januar 4711"}, "Miete Januar 4711", "", "", ""},
      {"a short line", {":86:RE"}, "RE", "", "", ""},
      {"Umlaute stay", {":86:166?20Miete März?32Müller Straße"}, "Miete März", "", "", "Müller Straße"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry is a credit of 50,00, which matches the default closing balance, so only the
    // detail lines differ between the cases.
    const TRead read = ReadOne(Statement(QStringList{QStringLiteral(":61:2301020102C50,00NTRF")} + c.lines));
    // The expected texts contain umlauts and are therefore decoded as UTF-8; fromLatin1 would turn
    // each of them into two characters.
    EXPECT_EQ(read.Info, QString::fromUtf8(c.info));
    EXPECT_EQ(read.Bic, QString::fromUtf8(c.bic));
    EXPECT_EQ(read.Iban, QString::fromUtf8(c.iban));
    EXPECT_EQ(read.Holder, QString::fromUtf8(c.holder));
  }
}

TEST_F(KontoauszugMT940Test, DetailLinesThatFollowNoEntryCompleteNone)
{
  // the statement's own information (before the first entry, after the closing balance) must not
  // overwrite the purpose of the entry read last
  const QString text = QStringList{QStringLiteral(":20:STARTUMS"),
                                   QStringLiteral(":25:12345678/1234567890"),
                                   QStringLiteral(":86:KONTOINFORMATION"),
                                   QStringLiteral(":28C:1/1"),
                                   QStringLiteral(":60F:C230101EUR1000,00"),
                                   QStringLiteral(":61:2301020102C50,00NTRF"),
                                   QStringLiteral(":86:166?20RE 1?32MUSTER"),
                                   QStringLiteral(":61:2301020102D20,00NTRF"),
                                   QStringLiteral(":62F:C230102EUR1030,00"),
                                   QStringLiteral(":64:C230102EUR1030,00"),
                                   QStringLiteral(":86:SALDENINFORMATION"),
                                   QStringLiteral("-")}
                           .join(kMT940LineEnd);
  ASSERT_TRUE(Read(text.toUtf8()));
  const std::vector<TRead> entries = Entries(*fAuszug);
  // Stops the test on a wrong count, because the lines below index into the vector.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Info, QStringLiteral("RE 1"));
  EXPECT_EQ(entries[0].Holder, QStringLiteral("MUSTER"));
  // The debit has no :86: line of its own. The one after :64: comes when the closing balance has
  // already ended the entries, so the purpose must stay empty.
  EXPECT_EQ(entries[1].Info, QString());
  // The debit is counted too: the number covers entries of both signs.
  EXPECT_EQ(fAuszug->EntryCountIn, 2);
  EXPECT_EQ(fAuszug->ImportFormat, QStringLiteral("MT940"));
  // The title holds the bare file name without the path of the temp folder.
  EXPECT_EQ(fAuszug->Log().Titel(), QStringLiteral("Umsatzimport von MT940-Datei auszug.sta"));
}

TEST_F(KontoauszugMT940Test, AccountLinesNameTheOneOwnAccount)
{
  const QString entry = QStringLiteral(":61:2301020102C50,00NTRF");
  // the currency suffix is the same account: the statement keeps the account as first written
  ASSERT_TRUE(Read(
      (Statement({entry}) + Statement({entry}).replace(QStringLiteral("1234567890"), QStringLiteral("1234567890EUR")))
          .toUtf8()));
  // Both :25: lines name the same account, so their entries are gathered in a single statement
  // instead of one per :20: block.
  ASSERT_EQ(fAuszug->Statements.size(), 1u);
  EXPECT_EQ(fAuszug->Statements[0]->IBAN, QStringLiteral("1234567890"));
  EXPECT_EQ(fAuszug->Statements[0]->BLZ, QStringLiteral("12345678"));
  EXPECT_EQ(fAuszug->Statements[0]->Entries.size(), 2u);

  // With the suffix in the first :25: line it is kept as part of the account, which shows that it
  // is ignored for the comparison but not cut off.
  ASSERT_TRUE(Read(Statement({entry}).replace(QStringLiteral("1234567890"), QStringLiteral("1234567890EUR")).toUtf8()));
  EXPECT_EQ(fAuszug->Statements[0]->IBAN, QStringLiteral("1234567890EUR"));

  // a bank code that is not eight characters long is no German bank code
  ASSERT_TRUE(Read(Statement({entry}).replace(QStringLiteral("12345678/"), QStringLiteral("COBADEFFXXX/")).toUtf8()));
  // COBADEFFXXX has eleven characters, so the bank code stays empty, while the account after the
  // slash is still taken. The replaced text includes the slash because the account number begins
  // with the same eight digits.
  EXPECT_EQ(fAuszug->Statements[0]->BLZ, QString());
  EXPECT_EQ(fAuszug->Statements[0]->IBAN, QStringLiteral("1234567890"));

  // An account line without a slash cannot be split into bank code and account, so an IBAN alone
  // is refused as faulty when it is the first account in the file.
  ExpectRefused(Statement({entry})
                    .replace(QStringLiteral(":25:12345678/1234567890"), QStringLiteral(":25:DE89370400440532013000"))
                    .toUtf8(),
                "MT940-Datei enthält einen fehlerhaften Dateneintrag zu einem Bankkonto.");
  ExpectRefused(Statement({entry}).remove(QStringLiteral(":25:12345678/1234567890\r\n")).toUtf8(),
                "MT940-Datei enthält keinerlei Information zu einem Bankkonto.");
  // The bytes 80 and 81 are not valid UTF-8 here, yet the message is about the missing account:
  // without a byte-order mark such bytes alone do not refuse a file.
  ExpectRefused(QByteArray("%PDF-1.4\n\x80\x81 binary\n"), "keinerlei Information zu einem Bankkonto.");
}

TEST_F(KontoauszugMT940Test, FileOfTwoAccountsIsRefusedWhole)
{
  const QString entry = QStringLiteral(":61:2301020102C50,00NTRF");
  // Another account, another bank code, and an IBAN without a slash. The last one raises an
  // exception when it stands first, but after a readable account it counts as a second account.
  for (const QString& other : {QStringLiteral(":25:12345678/9999999999"), QStringLiteral(":25:87654321/1234567890"),
                               QStringLiteral(":25:DE89370400440532013000")}) {
    SCOPED_TRACE(other.toStdString());
    // This refusal comes as the return value false with a line in the log, not as an exception, so
    // a caller has to check both.
    EXPECT_FALSE(Read(
        (Statement({entry}) + Statement({entry}).replace(QStringLiteral(":25:12345678/1234567890"), other)).toUtf8()));
    // The first statement was complete and readable on its own; it is dropped as well, so that no
    // half of a file is imported.
    EXPECT_TRUE(fAuszug->Statements.empty());
    EXPECT_EQ(fAuszug->EntryCountIn, 0);
    EXPECT_THAT(fAuszug->Log().Lines(),
                testing::Contains(QStringLiteral("Kontoauszug enthält Daten zu mehreren Banken")));
  }
}

TEST_F(KontoauszugMT940Test, EveryEncodingGivesTheSameText)
{
  // Purpose and holder both contain non-ASCII letters, so a wrong decoding shows in either field.
  const QString text = Statement(
      {QStringLiteral(":61:2301020102C50,00NTRF"), QStringLiteral(":86:166?20Miete für März?32Müller Straße 5")});
  // QStringEncoder writes no byte-order mark unless WriteBom is set. The outer QByteArray forces
  // the conversion while the encoder still exists, since encode() returns a lazy result.
  auto encoded = [&](QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return QByteArray(encoder.encode(text));
  };
  struct TCase
  {
    const char* name;
    QByteArray bytes;
  };
  // The first two cases carry no mark, so the encoding has to be told from the bytes: ü is the
  // single byte FC in Windows-1252, which does not occur in valid UTF-8. The last two leave a
  // single LF or CR as the line end, and the file must still split into the same lines.
  const TCase cases[] = {
      {"UTF-8 without byte-order mark", text.toUtf8()},
      {"Windows-1252", TFilterStream::ToWindows1252(text)},
      {"UTF-8 with byte-order mark", encoded(QStringConverter::Utf8)},
      {"UTF-16 little endian", encoded(QStringConverter::Utf16LE)},
      {"UTF-16 big endian", encoded(QStringConverter::Utf16BE)},
      {"line ends LF only", text.toUtf8().replace("\r\n", "\n")},
      {"line ends CR only", TFilterStream::ToWindows1252(text).replace("\r\n", "\r")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Read(c.bytes));
    const std::vector<TRead> entries = Entries(*fAuszug);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Holder, QStringLiteral("Müller Straße 5"));
    EXPECT_EQ(entries[0].Info, QStringLiteral("Miete für März"));
  }
  // The mark declares UTF-8, but the ü follows as the byte FC. The file is refused instead of
  // being read as Windows-1252, as it would be without the mark.
  ExpectRefused(QByteArray("\xEF\xBB\xBF") + TFilterStream::ToWindows1252(text),
                "als UTF-8 gekennzeichnet, enthält aber Bytes, die keine UTF-8-Zeichen sind");
}

TEST_F(KontoauszugMT940Test, EntriesWithoutClosingBalanceAreRefusedAsCutOff)
{
  const QString entry = QStringLiteral(":61:2301020102C50,00NTRF");
  const QString details = QStringLiteral(":86:166?20RE 1");
  const QString whole = Statement({entry, details});
  struct TCase
  {
    const char* name;
    QString text;
    const char* message;
  };
  // Adding 4 to the position keeps ":62F" without its last colon, which is not yet a tag, so the
  // entry counts as still open. The text cut before "EUR1050" has the full tag but no amount, and
  // the message names the balance line instead of the entry.
  const TCase cases[] = {
      {"cut after the details", whole.left(whole.indexOf(QStringLiteral(":62F:"))),
       "Der Kontoauszug in der MT940-Datei ist unvollständig: auf den Umsatz in Zeile 5 folgt kein Schlusssaldo"},
      {"cut inside the closing tag", whole.left(whole.indexOf(QStringLiteral(":62F:")) + 4),
       "auf den Umsatz in Zeile 5 folgt kein Schlusssaldo"},
      {"closing balance without amount", whole.left(whole.indexOf(QStringLiteral("EUR1050"))),
       "Zeile 7 der MT940-Datei enthält einen Schlusssaldo, der nicht gelesen werden kann"},
      {"a later statement begins before the closing balance",
       QString(whole).remove(Closing(5000) + QStringLiteral("\r\n")) + whole,
       "auf den Umsatz in Zeile 5 folgt kein Schlusssaldo"},
      {"the second statement is cut", whole + whole.left(whole.indexOf(QStringLiteral(":62F:"))),
       "auf den Umsatz in Zeile 13 folgt kein Schlusssaldo"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // In the last case the first statement is complete, yet nothing of it may remain, since the
    // refusal applies to the whole file.
    ExpectRefused(c.text.toUtf8(), c.message);
  }
  // an intermediate closing balance closes its entries as well
  ASSERT_TRUE(Read(Statement({entry, details}, Closing(5000, QStringLiteral(":62M:"))).toUtf8()));
  EXPECT_EQ(Entries(*fAuszug).size(), 1u);
}

// The closing balance of each statement is checked against its opening balance plus its entries,
// with the signs of the balances' marks. A statement that does not add up is read all the same: the
// job log warns of it, named by its number and reference, with the difference. A closing balance
// without an opening one, or one that does not read, still refuses the whole file.
TEST_F(KontoauszugMT940Test, BalancesThatDoNotAddUpAreNamedInAWarningAndTheEntriesAreRead)
{
  const QString credit = QStringLiteral(":61:2301020102C50,00NTRF");
  const QString details = QStringLiteral(":86:166?20RE 1");
  const QString good = Statement({credit, details});
  // Takes the text by value because QString::replace changes its object in place; "good" stays as
  // it is for the other cases.
  const auto replaced = [](QString text, const QString& from, const QString& to) { return text.replace(from, to); };
  // At most one of the two texts is filled: message for a file that is refused, warning for one
  // that is read although its balances differ. With both empty the file must be read without a
  // warning.
  struct TCase
  {
    const char* name;
    QString text;
    const char* message; // empty: read
    const char* warning = "";
  };
  const TCase cases[] = {
      {"adds up", good, ""},
      {"debit balances and a reversed credit",
       Statement({QStringLiteral(":61:2301020102RC20,00NTRF"), credit}, QStringLiteral(":62F:D230102EUR70,00"))
           .replace(QStringLiteral(":60F:C230101EUR1000,00"), QStringLiteral(":60F:D230101EUR100,00")),
       ""},
      {"a statement on two pages",
       Statement({credit}, Closing(5000, QStringLiteral(":62M:")))
           + replaced(Statement({credit}, Closing(10000)), QStringLiteral(":60F:C230101EUR1000,00"),
                      QStringLiteral(":60M:C230102EUR1050,00")),
       ""},
      {"one cent off", Statement({credit, details}, QStringLiteral(":62F:C230102EUR1050,01")), "",
       "Der Kontoauszug Nr. 1/1 (Referenz STARTUMS) der MT940-Datei geht nicht auf: Anfangssaldo 1.000,00 und "
       "Umsätze 50,00 ergeben 1.050,00, der Schlusssaldo in Zeile 7 lautet 1.050,01. Die Salden weichen um 0,01 € "
       "ab; die Umsätze wurden trotzdem importiert. Bitte prüfen Sie den Kontoauszug."},
      {"the closing balance's mark", Statement({credit}, QStringLiteral(":62F:D230102EUR1050,00")), "",
       "Anfangssaldo 1.000,00 und Umsätze 50,00 ergeben 1.050,00, der Schlusssaldo in Zeile 6 lautet -1.050,00. Die "
       "Salden weichen um 2.100,00 € ab"},
      {"both balances 0,00 around a debit",
       Statement({QStringLiteral(":61:2301020102D12,35NTRF"), details}, QStringLiteral(":62F:C230102EUR0,00"))
           .replace(QStringLiteral(":60F:C230101EUR1000,00"), QStringLiteral(":60F:C230101EUR0,00")),
       "",
       "Anfangssaldo 0,00 und Umsätze -12,35 ergeben -12,35, der Schlusssaldo in Zeile 7 lautet 0,00. Die Salden "
       "weichen um 12,35 € ab"},
      {"a closing balance with a fraction of a cent", Statement({credit}, QStringLiteral(":62F:C230102EUR1050,001")),
       "Zeile 6 der MT940-Datei enthält einen Schlusssaldo, der nicht gelesen werden kann"},
      {"the second statement of the file",
       good
           + replaced(replaced(good, QStringLiteral(":28C:1/1"), QStringLiteral(":28C:2/1")),
                      QStringLiteral(":20:STARTUMS"), QStringLiteral(":20:ZWEITER")),
       ""},
      {"the second statement does not add up",
       good
           + replaced(replaced(good, QStringLiteral(":28C:1/1"), QStringLiteral(":28C:2/1")), Closing(5000),
                      Closing(500)),
       "",
       "Der Kontoauszug Nr. 2/1 (Referenz STARTUMS) der MT940-Datei geht nicht auf: Anfangssaldo 1.000,00 und "
       "Umsätze 50,00 ergeben 1.050,00, der Schlusssaldo in Zeile 15 lautet 1.005,00. Die Salden weichen um 45,00 € "
       "ab"},
      {"no opening balance", replaced(good, QStringLiteral(":60F:C230101EUR1000,00\r\n"), QString()),
       "Der Kontoauszug Nr. 1/1 (Referenz STARTUMS) der MT940-Datei hat vor dem Schlusssaldo in Zeile 6 keinen "
       "Anfangssaldo (:60F: oder :60M:)."},
      {"an opening balance without amount",
       replaced(good, QStringLiteral(":60F:C230101EUR1000,00"), QStringLiteral(":60F:C230101EUR1000")),
       "Zeile 4 der MT940-Datei enthält einen Anfangssaldo, der nicht gelesen werden kann"},
      {"a new opening balance before the closing one",
       replaced(good, Closing(5000), QStringLiteral(":60M:C230102EUR1050,00\r\n") + Closing(5000)),
       "auf den Umsatz in Zeile 5 folgt kein Schlusssaldo"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.message) {
      ExpectRefused(c.text.toUtf8(), c.message);
      continue;
    }
    ASSERT_TRUE(Read(c.text.toUtf8()));
    EXPECT_FALSE(Entries(*fAuszug).empty());
    const QString lines = fAuszug->Log().Lines().join(QLatin1Char('\n'));
    if (*c.warning) {
      // One warning for the one statement that is off; where a second statement adds up, it must
      // not cause another. The text is expected both in SaldoWarnungen and in the log.
      ASSERT_EQ(fAuszug->SaldoWarnungen.size(), 1);
      EXPECT_THAT(fAuszug->SaldoWarnungen.first().toStdString(), HasSubstr(c.warning));
      EXPECT_THAT(lines.toStdString(), HasSubstr(c.warning));
      EXPECT_EQ(fAuszug->Log().Fehlerlevel(), noxFehlerlevelWarnung);
    } else {
      EXPECT_TRUE(fAuszug->SaldoWarnungen.isEmpty()) << fAuszug->SaldoWarnungen.join(u'\n').toStdString();
      // A file that adds up must leave the log at the info level, so that a raised level keeps its
      // meaning.
      EXPECT_EQ(fAuszug->Log().Fehlerlevel(), noxFehlerlevelInfo);
    }
  }
}

// A file of three statements with details over several lines; cut anywhere, it must give exactly
// the statements whose closing balance it holds, or be refused. A closing balance counts once it
// reads (its amount's decimal comma is there): cut before its last digit, it reads as another
// amount, and the statement's entries come with the warning that the balances differ.
TEST_F(KontoauszugMT940Test, EveryPrefixGivesItsCompleteStatementsOrIsRefused)
{
  // The statements sit inside an envelope that opens here and closes with "-}", so cuts also fall
  // before the first statement, inside the header and after the last balance.
  QString text = QStringLiteral("{1:F01BANKDEFFAXXX0000000000}{2:I940BANKDEFFXXXXN}{4:\r\n");
  // These positions are byte offsets into the UTF-8 text, because the file is cut by bytes and
  // each ß or ü takes two of them.
  std::vector<qsizetype> readableAt;      // where each statement's closing balance has become readable
  std::vector<qsizetype> closedAt;        // where it is complete
  std::vector<std::vector<TRead>> wanted; // the entries of each statement
  for (int day = 1; day <= 3; ++day) {
    const QString d = QStringLiteral("2301%1").arg(day, 2, 10, QLatin1Char('0'));
    // The entries are a credit of 100,55 times-day style and a debit of whole euros: for day 1,
    // 10055 - 100 = 9955 cents, closing at 1099,55. The last digit must not be zero; otherwise a
    // balance cut before it would read as the same amount and give no warning.
    const QString closing = Closing(9900 * day + 55);
    // The first entry has a booking day and a purpose broken between "12-" and "34"; the second
    // has neither a booking day nor decimals. For day 1 the lines begin with
    // ":61:2301010101C100,55" and ":61:230101D1,".
    const QString statement = Statement(
        {
            QStringLiteral(":61:%1%2C%3,55NTRFNONREF").arg(d, d.mid(2), QString::number(100 * day)),
            QStringLiteral(":86:166?00GUTSCHRIFT?20RE %1?21TB 12-").arg(day),
            QStringLiteral("34?30BANKX?31DE0212345678?32Straße %1").arg(day),
            QStringLiteral(":61:%1D%2,NTRF").arg(d).arg(day),
            QStringLiteral(":86:177?20SVWZ+Gebühr"),
        },
        closing);
    text += statement;
    // The statement has already been appended, so its own length is subtracted to get its start,
    // and the offset of the closing balance within it is added.
    const qsizetype closingAt =
        text.toUtf8().size() - statement.toUtf8().size() + statement.toUtf8().indexOf(closing.toUtf8());
    // Just behind the comma "1099," already reads as 1099,00, as an amount without decimals does
    // in an entry line.
    readableAt.push_back(closingAt + closing.toUtf8().indexOf(',') + 1);
    closedAt.push_back(closingAt + closing.toUtf8().size());
    const QDate date(2023, 1, day);
    wanted.push_back({{date, date, 10000 * day + 55, QStringLiteral("RE %1 TB 12-34").arg(day),
                       QStringLiteral("Straße %1").arg(day), QStringLiteral("DE0212345678"), QStringLiteral("BANKX")},
                      {date, date, -100 * day, QStringLiteral("SVWZ+Gebühr"), QString(), QString(), QString()}});
  }
  text += QStringLiteral("-}\r\n");
  const QByteArray bytes = text.toUtf8();

  int accepted = 0;
  // The upper bound is included, so the last round reads the whole file and leaves its result in
  // fAuszug for the check after the loop.
  for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
    const QByteArray prefix = bytes.left(cut);
    std::vector<TRead> expected;
    bool cutInBalance = false;
    // Stops at the first balance that is not yet readable. The flag is overwritten in each round,
    // so it describes the last readable statement, the one the cut can fall into; those before it
    // are complete.
    for (size_t s = 0; s < readableAt.size() && readableAt[s] <= cut; ++s) {
      expected.insert(expected.end(), wanted[s].begin(), wanted[s].end());
      cutInBalance = cut < closedAt[s];
    }
    fAuszug = std::make_unique<TKontoauszug>();
    try {
      // Both ways of refusing are accepted at any cut. What is checked strictly is a prefix that
      // is read: it must give exactly the entries of its closed statements.
      if (!fAuszug->ImportMT940File(Write(prefix)))
        continue;
    } catch (const ENoxError&) {
      EXPECT_TRUE(fAuszug->Statements.empty()) << "cut at " << cut;
      continue;
    }
    ++accepted;
    // Ends the test at the first wrong cut, so that one mistake is not reported for hundreds of
    // positions; the last 40 bytes of the prefix show where the cut fell.
    ASSERT_EQ(Entries(*fAuszug), expected) << "cut at " << cut << ": " << prefix.right(40).toStdString();
    EXPECT_EQ(fAuszug->EntryCountIn, int(expected.size()));
    // a closing balance cut within its amount reads as another amount: the entries, all there, are
    // read, with the warning that the balances differ
    EXPECT_EQ(fAuszug->SaldoWarnungen.size(), cutInBalance ? 1 : 0) << "cut at " << cut;
  }
  // the whole file and the cuts after each closing balance are read, not refused
  EXPECT_GE(accepted, 3);
  // Two entries from each of the three statements, read from the uncut file.
  EXPECT_EQ(Entries(*fAuszug).size(), 6u);
}

TEST_F(KontoauszugMT940Test, OverlongLinesAreRefusedNamingTheLine)
{
  const QString entry = QStringLiteral(":61:2301020102C50,00NTRF");
  // a 1 MB :86: field, as one line and as 10,000 continuation lines of 100 characters
  const QString chunk(100, QLatin1Char('x'));
  QStringList continued{QStringLiteral(":86:166?20") + chunk};
  for (int i = 0; i < 10000; ++i)
    continued += chunk;
  ExpectRefused(Statement({entry, QStringLiteral(":86:166?20") + QString(1000000, QLatin1Char('x'))}).toUtf8(),
                "Zeile 6 der MT940-Datei ist länger als 100.000 Zeichen.");
  ExpectRefused(Statement(QStringList{entry} + continued).toUtf8(),
                "Zeile 6 der MT940-Datei ist länger als 100.000 Zeichen.");
  // up to the limit the field is read
  const QString longest = QStringLiteral(":86:166?20") + QString(100000 - 10, QLatin1Char('y'));
  // The ten characters of ":86:166?20" count towards the limit, so this line has exactly 100.000
  // characters and is still read; its purpose is the remaining 99.990.
  EXPECT_EQ(ReadOne(Statement({entry, longest})).Info.size(), 100000 - 10);
}

TEST_F(KontoauszugMT940Test, FileAbove100MBIsRefusedUnread)
{
  const QString path = fFolder.filePath(QStringLiteral("gross.sta"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // One byte more than the limit. The size is set directly on the file because the Write helper
  // would need all of its content in memory.
  ASSERT_TRUE(file.resize(qint64(100) * 1024 * 1024 + 1)); // sparse: takes no room on disk
  file.close();
  // A local object is enough here, as the file is not written through the fixture's helpers; it is
  // declared outside the lambda so that it can be inspected after the exception.
  TKontoauszug auszug;
  ExpectThrowsWithMessage<ENoxError>([&] { auszug.ImportMT940File(path); },
                                     HasSubstr("Die Datei ist größer als 100 MB: \"" + path.toStdString() + '"'));
  EXPECT_TRUE(auszug.Statements.empty());
}

} // namespace
