// Booking numbers in typed search texts and bank references: the three patterns, the two-digit
// year rules of each routine and the statements built for the payment search.

#include "EinsatzTestData.h"
#include "shell/TBNumberUnit.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>

#include <tuple>

namespace {

// Read once when the test program starts. Search cases whose text names no year expect
// ParseTBSearchText to fill in this value.
const int kThisYear = QDate::currentDate().year();
// the year as the booking numbers show it
const QString kThisYY = QString::number(kThisYear % 100).rightJustified(2, QLatin1Char('0'));

TEST(TBNumber, ExpandTwoDigitYear)
{
  // Each pair is input and expected year. 0 to 79 gain 2000, 80 to 1899 gain 1900 (so 100 becomes
  // 2000 and 1899 becomes 3799), and negative numbers and years from 1900 on come back unchanged.
  const int cases[][2] = {{-5, -5},   {0, 2000},   {24, 2024},   {60, 2060},   {79, 2079},  {80, 1980},
                          {99, 1999}, {100, 2000}, {1899, 3799}, {1900, 1900}, {2024, 2024}};
  for (const auto& c : cases)
    EXPECT_EQ(ExpandTwoDigitYear(c[0]), c[1]) << c[0];
}

TEST(TBNumber, ParseTBNumberFindsTheFirstNumberInNoise)
{
  struct TCase
  {
    const char* Text;
    bool Found;
    int Nr, Woche, Jahr;
  };
  // A number needs three parts, so "1234-2" is a miss. With more digits following, the first
  // complete triple wins: in the second text 4711-3-25 is taken and "RG 1-2" ignored. Slash,
  // backslash, comma and hyphen all separate, with or without blanks around them.
  const TCase cases[] = {
      {"Zahlung TB 1234 / 2 / 24", true, 1234, 2, 2024},
      {"SVWZ+EREF+TB 4711-3-25 KD 99 RG 1-2", true, 4711, 3, 2025},
      {"12\\3\\1999", true, 12, 3, 1999},
      {"TB 15,1,60", true, 15, 1, 2060}, // two-digit years up to 79 lie in this century here
      {"TB 15,1,85", true, 15, 1, 1985},
      {"1-1-24 und 2-1-24", true, 1, 1, 2024},
      {"1234-2", false, -1, -1, -1},
      {"", false, -1, -1, -1},
  };
  for (const auto& c : cases) {
    // The start value -1 is also what the two miss cases expect, so a miss that wrote 0 into an
    // output would show.
    int nr = -1, woche = -1, jahr = -1;
    EXPECT_EQ(ParseTBNumber(QString::fromUtf8(c.Text), nr, woche, jahr), c.Found) << c.Text;
    EXPECT_EQ(nr, c.Nr) << c.Text;
    EXPECT_EQ(woche, c.Woche) << c.Text;
    EXPECT_EQ(jahr, c.Jahr) << c.Text;
  }
}

TEST(TBNumber, TBNumberToList)
{
  // The number part holds at most five digits: in "123456-1-24" the match starts at the second
  // digit and gives 23456. Commas appear in the result but do not separate the input, so "12,3,99"
  // yields an empty text. The year rule is that of ExpandTwoDigitYear, 60 becoming 2060.
  const char* cases[][2] = {
      {"12-3-99", "12,3,1999"},
      {"  4711 / 2 / 2025 ", "4711,2,2025"},
      {"Ref 60-1-60 x", "60,1,2060"},
      {"123456-1-24", "23456,1,2024"},
      {"12,3,99", ""},
      {"kein Treffer", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TBNumberToList(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

struct TSearchCase
{
  const char* Text;
  TTBSearch Expected;
  // A QString, because the cases without a year append kThisYY at run time.
  QString Normalised;
};

TEST(TBNumber, ParseTBSearchText)
{
  // The prefixes RE and ID count in either case. Of "Re 4-3052,99" only the last two numbers are
  // kept. A booking number lacking week or year gets week 1 and this year; a first part that is no
  // number becomes 1, and five parts are too many, so "1 2 3 4 5" falls back to 1, week 1, this
  // year. 2060 stays four digits long because 60 would read back as 1960.
  const TSearchCase cases[] = {
      {"re 3052/23", {0, 0, 0, 3052, 2023, 0}, QStringLiteral("RE 3052/2023")},
      {"RE 17", {0, 0, 0, 17, kThisYear, 0}, QStringLiteral("RE 17")},
      {"Re 4-3052,99", {0, 0, 0, 3052, 1999, 0}, QStringLiteral("RE 3052/1999")},
      {"re  ", {0, 0, 0, 0, kThisYear, 0}, QString()},
      {"id 99", {0, 0, 0, 0, 0, 99}, QStringLiteral("ID 99")},
      {"ID x", {0, 0, 0, 0, 0, 0}, QStringLiteral("ID 0")},
      {"1234 2 24", {1234, 2, 2024, 0, 0, 0}, QStringLiteral("1234-2/24")},
      {"TB-1234-2-24", {1234, 2, 2024, 0, 0, 0}, QStringLiteral("1234-2/24")},
      {"1234/2/60", {1234, 2, 1960, 0, 0, 0}, QStringLiteral("1234-2/60")}, // the search's own pivot is 50
      {"1234\\3\\2019", {1234, 3, 2019, 0, 0, 0}, QStringLiteral("1234-3/19")},
      {"5 1 2007", {5, 1, 2007, 0, 0, 0}, QStringLiteral("5-1/07")},
      // years two digits would read as another century keep their four
      {"5 1 2060", {5, 1, 2060, 0, 0, 0}, QStringLiteral("5-1/2060")},
      {"5 1 1949", {5, 1, 1949, 0, 0, 0}, QStringLiteral("5-1/1949")},
      {"77", {77, 1, kThisYear, 0, 0, 0}, QStringLiteral("77-1/") + kThisYY},
      {"77 3", {77, 3, kThisYear, 0, 0, 0}, QStringLiteral("77-3/") + kThisYY},
      {"ab 3 24", {1, 3, 2024, 0, 0, 0}, QStringLiteral("1-3/24")},
      {"1 2 3 4 5", {1, 1, kThisYear, 0, 0, 0}, QStringLiteral("1-1/") + kThisYY},
      {"   ", {0, 0, 0, 0, 0, 0}, QString()},
  };
  for (const auto& c : cases) {
    TTBSearch search;
    search.TBNr = -7; // every output is reset
    EXPECT_EQ(ParseTBSearchText(QString::fromUtf8(c.Text), search), c.Normalised) << c.Text;
    EXPECT_EQ(search.TBNr, c.Expected.TBNr) << c.Text;
    EXPECT_EQ(search.TBWoche, c.Expected.TBWoche) << c.Text;
    EXPECT_EQ(search.TBJahr, c.Expected.TBJahr) << c.Text;
    EXPECT_EQ(search.Rechnungsnummer, c.Expected.Rechnungsnummer) << c.Text;
    EXPECT_EQ(search.Rechnungsjahr, c.Expected.Rechnungsjahr) << c.Text;
    EXPECT_EQ(search.EinsatzID, c.Expected.EinsatzID) << c.Text;
    // the normalised text, written back into the search field, reads as the same numbers
    TTBSearch again;
    ParseTBSearchText(c.Normalised, again);
    // Rechnungsjahr is left out of the comparison: "re  " yields this year but normalises to an
    // empty text, which has no RE prefix left to bring the year back.
    EXPECT_EQ(std::tie(again.TBNr, again.TBWoche, again.TBJahr, again.Rechnungsnummer, again.EinsatzID),
              std::tie(search.TBNr, search.TBWoche, search.TBJahr, search.Rechnungsnummer, search.EinsatzID))
        << c.Text;
  }
}

TEST(TBNumber, FormatTBNumber)
{
  EXPECT_EQ(FormatTBNumber(QStringLiteral("1234 2 2024")), QStringLiteral("1234-2/24"));
  EXPECT_EQ(FormatTBNumber(QStringLiteral("TB-5-1-05")), QStringLiteral("5-1/05"));
  EXPECT_EQ(FormatTBNumber(QStringLiteral("  ")), QString());
}

TEST(TBNumber, QueriesFromVerwendungszweck)
{
  // The old entry "alt" must be gone afterwards, as the size of 2 shows: the list is replaced, not
  // extended. The statements follow the order of the numbers in the text.
  QStringList statements{QStringLiteral("alt")};
  TBQueriesFromVerwendungszweck(QStringLiteral("RG 12-3-24 und 15-1/85, Danke"), statements);
  ASSERT_EQ(statements.size(), 2);
  EXPECT_TRUE(statements[0].contains(QStringLiteral("WHERE TBNr = 12 AND TBWoche = 3 AND TBJahr = 2024 ")));
  EXPECT_TRUE(statements[1].contains(QStringLiteral("WHERE TBNr = 15 AND TBWoche = 1 AND TBJahr = 1985 ")));

  // Only a full triple counts, here with a hyphen and a slash mixed. The invoice number 3052 and
  // the two-part "2024-01" add no statement.
  TBQueriesFromVerwendungszweck(QStringLiteral("SVWZ+RE 3052 TB 1234-2/24 EREF+NOTPROVIDED KREF+2024-01"), statements);
  ASSERT_EQ(statements.size(), 1);
  EXPECT_TRUE(statements[0].contains(QStringLiteral("WHERE TBNr = 1234 AND TBWoche = 2 AND TBJahr = 2024 ")));

  // blanks around the separators are no booking number in a transfer text
  TBQueriesFromVerwendungszweck(QStringLiteral("Miete 12 - 3 - 24"), statements);
  // Without a booking number the list is not empty but holds one statement that searches by amount
  // through placeholders.
  ASSERT_EQ(statements.size(), 1);
  EXPECT_TRUE(statements[0].contains(QStringLiteral(":Restbetrag1")));
}

class TTBNumberQueries : public TEinsatzTest
{};

TEST_F(TTBNumberQueries, StatementsRunOnTheEngagementView)
{
  // The default TEinsatzWoche is booked as number 90001, week 1 of 2031, which is why the transfer
  // text below names 90001-1-31.
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  QStringList statements;
  TBQueriesFromVerwendungszweck(QStringLiteral("Ueberweisung 90001-1-31"), statements);
  ASSERT_EQ(statements.size(), 1);
  QSqlQuery found = noxGlobals->Run(statements[0]);
  ASSERT_TRUE(found.next());
  EXPECT_EQ(found.value(QStringLiteral("EinsatzID")).toInt(), einsatzID);
  EXPECT_EQ(found.value(QStringLiteral("TBAnzeige")).toString(), QStringLiteral("90001-1/31"));

  TBQueriesFromVerwendungszweck(QStringLiteral("ohne Nummer"), statements);
  QSqlQuery byAmount(noxGlobals->Connection());
  // This statement has two placeholders and cannot run as plain text like the one above. The test
  // asks only that the server accepts it with both bound, not which rows it finds.
  ASSERT_TRUE(byAmount.prepare(statements[0]));
  byAmount.bindValue(QStringLiteral(":Restbetrag1"), 0.0);
  byAmount.bindValue(QStringLiteral(":Restbetrag2"), 100.0);
  EXPECT_TRUE(byAmount.exec());
}

} // namespace
