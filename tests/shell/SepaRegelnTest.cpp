// The days on which euro payments settle, with Easter computed for early, late and ordinary years,
// and the creditor identifier's form and check digits.

#include "shell/core/SepaRegelnUnit.h"

#include <gtest/gtest.h>

namespace {

QDate Tag(const char* text)
{
  return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

TEST(SepaRegelnTest, EasterFallsOnItsSundayInEarlyLateAndOrdinaryYears)
{
  const std::pair<int, const char*> faelle[] = {{2000, "23.04.2000"}, {2008, "23.03.2008"}, {2019, "21.04.2019"},
                                                {2024, "31.03.2024"}, {2026, "05.04.2026"}, {2038, "25.04.2038"},
                                                {2285, "22.03.2285"}};
  for (const auto& [jahr, ostern] : faelle)
    EXPECT_EQ(Ostersonntag(jahr), Tag(ostern)) << jahr;
}

TEST(SepaRegelnTest, ADayWithoutSettlementBecomesTheNextBusinessDay)
{
  const std::pair<const char*, const char*> faelle[] = {
      {"12.03.2026", "12.03.2026"}, // an ordinary Thursday
      {"14.03.2026", "16.03.2026"}, // Saturday
      {"15.03.2026", "16.03.2026"}, // Sunday
      {"03.04.2026", "07.04.2026"}, // Good Friday, the weekend and Easter Monday
      {"06.04.2026", "07.04.2026"}, // Easter Monday
      {"29.03.2024", "02.04.2024"}, // Good Friday of an early Easter
      {"01.05.2026", "04.05.2026"}, // 1 May on a Friday
      {"24.12.2026", "24.12.2026"}, // Christmas Eve settles
      {"25.12.2026", "28.12.2026"}, // both Christmas days and the weekend
      {"26.12.2029", "27.12.2029"}, // 26 December on a Wednesday
      {"31.12.2026", "31.12.2026"}, // New Year's Eve settles
      {"01.01.2027", "04.01.2027"}, // New Year on a Friday
      {"25.05.2026", "25.05.2026"}, // Whit Monday is no TARGET2 holiday
      {"03.10.2025", "03.10.2025"}, // nor a national holiday
  };
  for (const auto& [datum, erwartet] : faelle) {
    EXPECT_EQ(NaechsterBankarbeitstag(Tag(datum)), Tag(erwartet)) << datum;
    EXPECT_EQ(IstBankarbeitstag(Tag(datum)), QString::fromLatin1(datum) == QString::fromLatin1(erwartet)) << datum;
  }
  EXPECT_FALSE(NaechsterBankarbeitstag(QDate()).isValid());
  EXPECT_EQ(
      BankarbeitstagHinweis(Tag("03.04.2026"), Tag("07.04.2026")),
      QStringLiteral("Der 03.04.2026 ist kein Bankarbeitstag (Wochenende oder TARGET2-Feiertag); die "
                     "Lastschriften dieses Tages werden am nächsten Bankarbeitstag, dem 07.04.2026, eingezogen."));
}

TEST(SepaRegelnTest, CreditorIdentifierNeedsItsFormAndCheckDigitsWithoutTheBusinessCode)
{
  const std::pair<const char*, const char*> faelle[] = {
      {"DE98ZZZ09999999999", ""},
      {"de98 zzz 0999 9999 999", ""},        // blanks and case do not count
      {"DE98ABC09999999999", ""},            // nor does the business code for the check digits
      {"AT61ZZZ01234567890", ""},            // another country's form
      {"DE97ZZZ09999999999", "Prüfziffern"}, // one check digit wrong
      {"DE98ZZZ09999999998", "Prüfziffern"}, // one digit of the national id wrong
      {"DE98ZZZ0999999999", "Aufbau"},       // ten digits: the German id has eleven
      {"DE98ZZZ0999999999X", "Aufbau"},      // a letter in the German id
      {"D98ZZZ09999999999", "Aufbau"},       // no country code
      {"DEXXZZZ09999999999", "Aufbau"},      // no check digits
      {"DE98ZZ", "Aufbau"},                  // no national id
      {"DE98ZZZ0999999999/", "Aufbau"},      // a character outside the set
      {"", "keine Gläubiger-ID"},
  };
  for (const auto& [id, grund] : faelle) {
    const QString fehler = GlaeubigerIDFehler(QString::fromUtf8(id));
    if (*grund == 0) {
      EXPECT_TRUE(fehler.isEmpty()) << id << ": " << fehler.toStdString();
    } else {
      EXPECT_TRUE(fehler.contains(QString::fromUtf8(grund))) << id << ": " << fehler.toStdString();
    }
  }
  EXPECT_EQ(GlaeubigerIDFehler(QStringLiteral("DE97ZZZ09999999999")),
            QStringLiteral("Die Gläubiger-ID \"DE97ZZZ09999999999\" hat falsche Prüfziffern."));
}

} // namespace
