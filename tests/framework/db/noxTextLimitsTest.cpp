#include "framework/db/noxTextLimits.h"
#include "framework/db/noxImplicitSession.h"

#include "framework/db/noxFunctions.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class TTextLimitsTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // Notiz255 is the installation's own domain of notes
    ExecSQLCommand(QStringLiteral(
        "CREATE TABLE Laengen (LaengenID integer PRIMARY KEY, Kurz citext CHECK (length(Kurz) <= 10), "
        "Notiz Notiz255, Code varchar(5), Zwei citext CHECK (length(Zwei) <= 30) CHECK (length(Zwei) <= 12), "
        "\"Gemischt\" citext CHECK (length(\"Gemischt\") <= 7), Frei citext, "
        "Bytes citext CHECK (octet_length(Bytes) <= 40), Betrag numeric(18,2), "
        "Paar citext, Anderes citext, CHECK (length(Paar) + length(Anderes) <= 20))"));
  }
};

} // namespace

TEST_F(TTextLimitsTest, ColumnLengthFromTypeCheckOrDomain)
{
  const struct
  {
    const char* Table;
    const char* Column;
    int Limit;
  } cases[] = {
      {"Laengen", "Kurz", 10},    // a check on the citext column
      {"laengen", "KURZ", 10},    // names in any spelling, as the server folds them
      {"Laengen", "Notiz", 255},  // the domain's check
      {"Laengen", "Code", 5},     // varchar's own length
      {"Laengen", "Zwei", 12},    // the tighter of two checks
      {"Laengen", "Gemischt", 7}, // a quoted column name
      {"Laengen", "Frei", 0},     // no limit
      {"Laengen", "Bytes", 0},    // bytes are no characters
      {"Laengen", "Betrag", 0},   // no text
      {"Laengen", "Paar", 0},     // a check over two columns limits neither alone
      {"Laengen", "Fehlt", 0},    // no such column
      {"Fehlt", "Kurz", 0},       // no such table
      {"Zahlungseingang", "Verwendungszweck", 512},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextColumnLimit(Session(), QString::fromLatin1(c.Table), QString::fromLatin1(c.Column)), c.Limit)
        << c.Table << "." << c.Column;
}

// The catalogue is read once per table and session: a second session reads it afresh.
TEST_F(TTextLimitsTest, ReadOncePerTableAndSession)
{
  EXPECT_EQ(TextColumnLimit(Session(), QStringLiteral("Laengen"), QStringLiteral("Kurz")), 10);
  ExecSQLCommand(QStringLiteral("ALTER TABLE Laengen ADD CHECK (length(Frei) <= 3)"));
  EXPECT_EQ(TextColumnLimit(Session(), QStringLiteral("Laengen"), QStringLiteral("Frei")), 0);
  std::unique_ptr<TnoxGlobals> other = NewSession();
  EXPECT_EQ(TextColumnLimit(*other, QStringLiteral("Laengen"), QStringLiteral("Frei")), 3);
}
