// Writing read bank statements to table Umsatz: the own account found by bound parameters, the
// duplicate rule under a lock per account and day, one transaction for all rows.

#include "payments/engine/KontoauszugUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"
#include "support/TestDatabase.h"

#include <gmock/gmock.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <cstdlib>
#include <functional>
#include <map>

namespace {

using testing::HasSubstr;

// One statement line in test form. Statement() turns it into an entry in memory and Mt940Datei()
// into file text, so both routes into the table can start from the same data.
struct TEintrag
{
  QDate Buchung;
  // Signed amount, negative for a debit: -5000 ends up as -50.00 in the Betrag column.
  qint64 Cents;
  QString Zweck;
};

// Gives each test two own accounts and an empty Umsatz table, plus builders for statements in
// memory, so the writer can be tested without reading a file.
class TKontoauszugUmsatzTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    // The base class has to run first, because the statements below already use the database.
    TDatabaseTest::SetUp();
    // the writer's cases count every line: the demo's statement lines go
    ExecSQLCommand(QStringLiteral("DELETE FROM Umsatz"));
    // The account number is stored with blanks while Maerz() delivers 0012345678, so a test that
    // finds this account also depends on the comparison ignoring blanks and leading zeros.
    Hausbank = Konto(QStringLiteral("Hausbank"), QStringLiteral("12345678"), QStringLiteral("12 345 678"));
    Zweitbank = Konto(QStringLiteral("Zweitbank"), QStringLiteral("87654321"), QStringLiteral("4711"));
  }

  // Inserts an own account and returns the id the server gave it, fetched by RETURNING in the same
  // statement. The IBAN defaults to empty text, which the CAMT test relies on: an empty IBAN must
  // not find such rows.
  static int Konto(const QString& name, const QString& blz, const QString& kontonummer,
                   const QString& iban = QStringLiteral(""))
  {
    QSqlQuery query = noxGlobals->Run(QStringLiteral("INSERT INTO Verleihbank (Verleihbank, BLZ, Kontonummer, IBAN) "
                                                     "VALUES (?, ?, ?, ?) RETURNING VerleihbankID"),
                                      {name, blz, kontonummer, iban});
    // The result has to be moved onto its single row before a value can be read.
    query.next();
    return query.value(0).toInt();
  }

  // Builds a statement in memory. The own account goes into the IBAN field whatever the format, so
  // for MT940 that field carries the plain account number.
  static std::unique_ptr<TStatement> Statement(const QString& blz, const QString& konto,
                                               const std::vector<TEintrag>& eintraege)
  {
    auto statement = std::make_unique<TStatement>();
    statement->BLZ = blz;
    statement->IBAN = konto;
    for (const TEintrag& e : eintraege) {
      auto entry = std::make_unique<TEntry>();
      entry->FBookingDate = e.Buchung;
      // The value date differs from the booking date on purpose: if the two columns were swapped,
      // the column test would notice.
      entry->FValueDate = e.Buchung.addDays(-1);
      entry->FAmount = TnoxBetrag::FromCents(e.Cents);
      entry->FInfo = e.Zweck;
      // The other party is the same for each entry; the column test looks for these three values
      // in Kontoinhaber, Kontonummer and Bankkennung.
      entry->AccountHolder = QStringLiteral("Kino am Markt");
      entry->AccountIBAN = QStringLiteral("DE02120300000000202051");
      entry->AccountBIC = QStringLiteral("BYLADEM1001");
      statement->Entries.push_back(std::move(entry));
    }
    return statement;
  }

  // Wraps statements as if they had just been read, and takes ownership of them.
  static std::unique_ptr<TKontoauszug> Auszug(const QString& format,
                                              std::vector<std::unique_ptr<TStatement>> statements)
  {
    auto auszug = std::make_unique<TKontoauszug>();
    auszug->ImportFormat = format;
    // A fixed time with milliseconds lets the column test compare the stored time stamp exactly,
    // down to .123.
    auszug->Zeitstempel = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15, 123));
    for (auto& statement : statements) {
      // No file is read here, so the number of entries read has to be set by hand. It is added up
      // before the move, which leaves the pointer null.
      auszug->EntryCountIn += static_cast<int>(statement->Entries.size());
      auszug->Statements.push_back(std::move(statement));
    }
    return auszug;
  }

  static std::unique_ptr<TKontoauszug> Mt940(const QString& blz, const QString& konto,
                                             const std::vector<TEintrag>& eintraege)
  {
    // The vector is filled by push_back because an initializer list would have to copy the
    // unique_ptr.
    std::vector<std::unique_ptr<TStatement>> statements;
    statements.push_back(Statement(blz, konto, eintraege));
    return Auszug(QStringLiteral("MT940"), std::move(statements));
  }

  // The statement of 01.03. and 02.03.2024 on the main account, three lines.
  static std::unique_ptr<TKontoauszug> Maerz()
  {
    // Two of the three lines share 01.03., so a result of 3 also shows that lines of one day
    // within one statement do not block each other.
    return Mt940(QStringLiteral("12345678"), QStringLiteral("0012345678"),
                 {{QDate(2024, 3, 1), 123456, QStringLiteral("RE 4711")},
                  {QDate(2024, 3, 1), -5000, QStringLiteral("Gebühr")},
                  {QDate(2024, 3, 2), 30000, QStringLiteral("TB 12-34")}});
  }

  // Renders each row as account id, day and amount, for instance "7 01.03. -50.00" for id 7.
  // Sorting by UmsatzID makes comparisons check the order of writing too. The condition is pasted
  // into the SQL as it stands, so pass only fixed text.
  static QStringList Zeilen(const QString& where = QStringLiteral("true"))
  {
    QStringList zeilen;
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT VerleihbankID || ' ' || to_char(Buchungsdatum, "
                                                     "'DD.MM.') || ' ' || Betrag FROM Umsatz WHERE ")
                                      + where + QStringLiteral(" ORDER BY UmsatzID"));
    while (query.next())
      zeilen << query.value(0).toString();
    return zeilen;
  }

  // The server assigns the ids, so expected rows are built from these fields and not from fixed
  // numbers.
  int Hausbank = 0;
  int Zweitbank = 0;
};

// Follows one run from the return value through counters and log to the stored row, reading the
// columns of the first entry back one by one.
TEST_F(TKontoauszugUmsatzTest, WritesEveryColumnOfEachEntryAndLogsTheRun)
{
  auto auszug = Maerz();
  // An apostrophe, a line break and a tab have a special meaning in SQL literals or in COPY text;
  // they must come back unchanged in Verwendungszweck.
  auszug->Statements[0]->Entries[0]->FInfo = QStringLiteral("RE 4711 O'Brien\r\nSVWZ+TB\t12");
  EXPECT_EQ(auszug->SaveToUmsatz(Session()), 3);

  EXPECT_EQ(auszug->EntryCountOut, 3);
  EXPECT_FALSE(auszug->NichtAlleImportiert);
  EXPECT_EQ(auszug->Statements[0]->VerleihbankID, Hausbank);
  // The log takes the account's name from the master data but shows the number as the statement
  // has it, with its leading zeros.
  EXPECT_EQ(auszug->Log().Lines(),
            QStringList({QStringLiteral("Importiere Umsätze für Hausbank (12345678 / 0012345678)"),
                         QStringLiteral("3 von 3 Datensätzen weggeschrieben.")}));
  EXPECT_EQ(auszug->Log().Fehlerlevel(), 0);
  // The writer opened the transaction itself, so it must also have ended it.
  EXPECT_FALSE(noxGlobals->InTransaction());

  // concat_ws skips nulls, so six bars are possible only if all seven text columns hold a value;
  // num_nonnulls confirms the seven. Time stamp and amount are fetched as text so that
  // milliseconds and decimals are compared exactly.
  const QVariantList row = ExecSQLRow(
      *noxGlobals,
      QStringLiteral("SELECT to_char(Zeitstempel, 'YYYY-MM-DD HH24:MI:SS.MS'), ZahlungseingangID, VerleihbankID, "
                     "crc32, concat_ws('|', string20, string25, string28, string60, string61, string62, string86), "
                     "num_nonnulls(string20, string25, string28, string60, string61, string62, string86), VBLZ, "
                     "VKonto, Buchungsdatum, ValutaDatum, Betrag::text, Verwendungszweck, Kontoinhaber, Bankkennung, "
                     "Kontonummer, ImportFormat FROM Umsatz ORDER BY UmsatzID LIMIT 1"),
      {});
  // Stops the test here if the column count is off, since the checks below index into the row.
  ASSERT_EQ(row.size(), 16);
  EXPECT_EQ(row[0].toString(), QStringLiteral("2024-03-05 09:30:15.123"));
  EXPECT_EQ(row[1].toInt(), 0);
  EXPECT_EQ(row[2].toInt(), Hausbank);
  EXPECT_EQ(row[3].toString(), QStringLiteral("0"));
  EXPECT_EQ(row[4].toString(), QStringLiteral("||||||")); // empty, not missing
  EXPECT_EQ(row[5].toInt(), 7);
  EXPECT_EQ(row[6].toString(), QStringLiteral("12345678"));
  EXPECT_EQ(row[7].toString(), QStringLiteral("0012345678"));
  EXPECT_EQ(row[8].toDate(), QDate(2024, 3, 1));
  // The day before 01.03.2024 is 29.02., as 2024 is a leap year.
  EXPECT_EQ(row[9].toDate(), QDate(2024, 2, 29));
  EXPECT_EQ(row[10].toString(), QStringLiteral("1234.56"));
  EXPECT_EQ(row[11].toString(), QStringLiteral("RE 4711 O'Brien\r\nSVWZ+TB\t12"));
  EXPECT_EQ(row[12].toString(), QStringLiteral("Kino am Markt"));
  EXPECT_EQ(row[13].toString(), QStringLiteral("BYLADEM1001"));
  EXPECT_EQ(row[14].toString(), QStringLiteral("DE02120300000000202051"));
  EXPECT_EQ(row[15].toString(), QStringLiteral("MT940"));
  EXPECT_EQ(Zeilen(), QStringList({QStringLiteral("%1 01.03. 1234.56").arg(Hausbank),
                                   QStringLiteral("%1 01.03. -50.00").arg(Hausbank),
                                   QStringLiteral("%1 02.03. 300.00").arg(Hausbank)}));
}

// The first run has committed its rows, and the second must recognise both booking days as taken
// and leave out all three entries.
TEST_F(TKontoauszugUmsatzTest, TheSameStatementTwiceWritesNothingTheSecondTime)
{
  ASSERT_EQ(Maerz()->SaveToUmsatz(Session()), 3);

  // A new object starts with fresh counters and an empty log, so only the rows in the table can
  // cause the refusal.
  auto zweiter = Maerz();
  EXPECT_EQ(zweiter->SaveToUmsatz(Session()), 0);
  EXPECT_EQ(Zeilen().size(), 3);
  EXPECT_EQ(zweiter->EntryCountOut, 0);
  EXPECT_TRUE(zweiter->NichtAlleImportiert);
  // Entries left out are removed from the statement; what remains after a run is what was written.
  EXPECT_TRUE(zweiter->Statements[0]->Entries.empty());
  // one reason naming every booking day left out, the error level raised, the last line counts
  // what was read; the message shown with the result carries the reason
  const QString grund = QStringLiteral("Für die Buchungsdaten 01.03.2024 und 02.03.2024 sind bereits Umsätze "
                                       "vorhanden. Umsätze zu diesen Daten werden nicht importiert.");
  // With no entry left to write, the line naming the account being imported does not appear.
  EXPECT_EQ(zweiter->Log().Lines(), QStringList({grund, QStringLiteral("0 von 3 Datensätzen weggeschrieben.")}));
  // Left-out booking days raise the level to 200, whereas an account that is not found gives 100.
  EXPECT_EQ(zweiter->Log().Fehlerlevel(), 200);
  EXPECT_EQ(zweiter->Log().Meldung(), QStringLiteral("\r\n") + grund);

  // one day alone is named as one
  auto dritter = Mt940(QStringLiteral("12345678"), QStringLiteral("0012345678"),
                       {{QDate(2024, 3, 2), 100, QStringLiteral("nochmal")}});
  // Amount and purpose differ from the stored line of that day, yet the entry is refused: the rule
  // compares account and booking day, not content.
  EXPECT_EQ(dritter->SaveToUmsatz(Session()), 0);
  EXPECT_EQ(dritter->Log().Lines().constFirst(),
            QStringLiteral("Für das Buchungsdatum 02.03.2024 sind bereits Umsätze vorhanden. Umsätze zu diesem Datum "
                           "werden nicht importiert."));
  EXPECT_FALSE(noxGlobals->InTransaction());
}

// Mixes taken and free days over two accounts in one run, to show that the duplicate rule decides
// per account and day and not for the whole statement.
TEST_F(TKontoauszugUmsatzTest, AnImportedDayBlocksOnlyThatAccountAndDay)
{
  ASSERT_EQ(Mt940(QStringLiteral("12345678"), QStringLiteral("12345678"),
                  {{QDate(2024, 3, 1), 100, QStringLiteral("schon da")}})
                ->SaveToUmsatz(Session()),
            1);

  // the main account's 01.03. is taken; its 02.03. and the other account's 01.03. are not
  std::vector<std::unique_ptr<TStatement>> statements;
  // The taken day stands before and after the free one, so the writer has to pick out "b" from the
  // middle.
  statements.push_back(Statement(QStringLiteral("12345678"), QStringLiteral("12345678"),
                                 {{QDate(2024, 3, 1), 200, QStringLiteral("a")},
                                  {QDate(2024, 3, 2), 300, QStringLiteral("b")},
                                  {QDate(2024, 3, 1), 400, QStringLiteral("c")}}));
  // The other account has nothing on 01.03. yet, so this entry is written although the same day is
  // blocked for the main account.
  statements.push_back(
      Statement(QStringLiteral("87654321"), QStringLiteral("4711"), {{QDate(2024, 3, 1), 500, QStringLiteral("d")}}));
  // the same statement once more in the run (an archive that holds one file twice)
  statements.push_back(
      Statement(QStringLiteral("87654321"), QStringLiteral("4711"), {{QDate(2024, 3, 1), 500, QStringLiteral("d")}}));
  auto auszug = Auszug(QStringLiteral("MT940"), std::move(statements));
  // Of five entries, "a" and "c" fall on the taken day and the second "d" meets the first one from
  // the same run; "b" and "d" remain.
  EXPECT_EQ(auszug->SaveToUmsatz(Session()), 2);

  // The row written beforehand is exactly 1.00, so the condition leaves it out.
  EXPECT_EQ(Zeilen(QStringLiteral("Betrag > 1")), QStringList({QStringLiteral("%1 02.03. 3.00").arg(Hausbank),
                                                               QStringLiteral("%1 01.03. 5.00").arg(Zweitbank)}));
  // A statement whose entries are all left out stays in the list with none, unlike one whose
  // account is unknown, which is removed.
  ASSERT_EQ(auszug->Statements.size(), 3);
  EXPECT_EQ(auszug->Statements[0]->Entries.size(), 1);
  EXPECT_EQ(auszug->Statements[1]->Entries.size(), 1);
  EXPECT_EQ(auszug->Statements[2]->Entries.size(), 0);
  EXPECT_TRUE(auszug->NichtAlleImportiert);
  EXPECT_EQ(auszug->Log().Lines().last(), QStringLiteral("2 von 5 Datensätzen weggeschrieben."));
}

// An MT940 file of the main account: one statement of the entries, booked and valued on their day.
QByteArray Mt940Datei(const std::vector<TEintrag>& eintraege)
{
  // The account is written with leading zeros, as in Maerz(), and the opening balance is a credit
  // of 1000,00.
  QString text = QStringLiteral(":20:STARTUMS\r\n:25:12345678/0012345678\r\n:28C:1/1\r\n:60F:C240229EUR1000,00\r\n");
  // The opening balance in cents. Adding up the entries gives a matching closing balance: the five
  // of kFuenf sum to 1500, so 101500 becomes 1015,00.
  qint64 saldo = 100000;
  for (const TEintrag& e : eintraege) {
    // The sign moves into the letter D or C, so the amount itself is written without one: -5000
    // becomes D50,00.
    const qint64 betrag = std::llabs(e.Cents);
    // An entry of 100 cents on 01.03.2024 gives ":61:2403010301C1,00NTRF". The cents are padded to
    // two digits, so 5 cents read 0,05. One arg call fills all places at once, which keeps a
    // percent sign in the purpose from being replaced.
    text += QStringLiteral(":61:%1%2%3%4,%5NTRF\r\n:86:166?20%6\r\n")
                .arg(e.Buchung.toString(QStringLiteral("yyMMdd")), e.Buchung.toString(QStringLiteral("MMdd")),
                     e.Cents < 0 ? QStringLiteral("D") : QStringLiteral("C"), QString::number(betrag / 100),
                     QString::number(betrag % 100).rightJustified(2, u'0'), e.Zweck);
    saldo += e.Cents;
  }
  // The closing balance is marked as a credit, so the entries passed in must not take it below
  // zero.
  text += QStringLiteral(":62F:C240302EUR%1,%2\r\n-\r\n").arg(saldo / 100).arg(saldo % 100, 2, 10, QLatin1Char('0'));
  return text.toUtf8();
}

// Uses the same file name in the folder on each call, so a second call replaces the first content.
// The test of a changed file depends on that.
QString DateiSchreiben(const QTemporaryDir& ordner, const QByteArray& bytes)
{
  const QString pfad = ordner.filePath(QStringLiteral("maerz.sta"));
  QFile datei(pfad);
  // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing. The file is
  // closed, and its buffer written out, when datei goes out of scope at the return.
  EXPECT_TRUE(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
  datei.write(bytes);
  return pfad;
}

// Each amount is unique and so identifies its line. The days alternate, so that leaving out 01.03.
// leaves "c" and "e" with a gap between them. Whole euros keep the expected text simple.
const std::vector<TEintrag> kFuenf = {{QDate(2024, 3, 1), 100, QStringLiteral("a")},
                                      {QDate(2024, 3, 1), 200, QStringLiteral("b")},
                                      {QDate(2024, 3, 2), 300, QStringLiteral("c")},
                                      {QDate(2024, 3, 1), 400, QStringLiteral("d")},
                                      {QDate(2024, 3, 2), 500, QStringLiteral("e")}};

// An import run keeps no entry: it reads the file again as it writes, a COPY of ZeilenJeCopy rows at
// a time. However the rows fall into COPYs, each is written once and in the file's order, also
// when a day already imported is left out between them.
TEST_F(TKontoauszugUmsatzTest, AnImportRunWritesEveryRowOnceWhateverRowsGoIntoOneCopy)
{
  QTemporaryDir ordner;
  const QString datei = DateiSchreiben(ordner, Mt940Datei(kFuenf));
  for (const bool ersterTagDa : {false, true}) {
    // Five rows make five, three, two, one and one COPYs. Sizes 2 and 3 end with a partly filled
    // COPY, 5 fills one exactly, and 10000 is never reached.
    for (const int jeCopy : {1, 2, 3, 5, 10000}) {
      SCOPED_TRACE(testing::Message() << "rows per COPY " << jeCopy << (ersterTagDa ? ", 01.03. imported" : ""));
      // Without this, the rows of the previous round would block both days.
      ExecSQLCommand(QStringLiteral("DELETE FROM Umsatz"));
      if (ersterTagDa) {
        // Takes 01.03. with a single cent, an amount the check below can filter out by Betrag >
        // 0.01.
        ASSERT_EQ(Mt940(QStringLiteral("12345678"), QStringLiteral("0012345678"),
                        {{QDate(2024, 3, 1), 1, QStringLiteral("schon da")}})
                      ->SaveToUmsatz(Session()),
                  1);
      }
      TKontoauszug run;
      run.ZeilenJeCopy = jeCopy;
      // With 01.03. taken, only "c" and "e" of the five entries are left.
      EXPECT_EQ(run.ImportFromFile(Session(), datei), ersterTagDa ? 2 : 5) << run.Log().Meldung().toStdString();
      QStringList erwartet;
      // The expected rows keep the order of kFuenf, so a COPY written out of order would fail the
      // comparison.
      for (const TEintrag& e : kFuenf)
        if (!ersterTagDa || e.Buchung == QDate(2024, 3, 2))
          erwartet << QStringLiteral("%1 %2 %3.00")
                          .arg(Hausbank)
                          .arg(e.Buchung.toString(QStringLiteral("dd.MM.")))
                          .arg(e.Cents / 100);
      EXPECT_EQ(Zeilen(QStringLiteral("Betrag > 0.01")), erwartet);
      EXPECT_THAT(run.Log().Lines().join(u'\n').toStdString(),
                  HasSubstr(QStringLiteral("%1 von 5 Datensätzen weggeschrieben.").arg(erwartet.size()).toStdString()));
      EXPECT_EQ(run.NichtAlleImportiert, ersterTagDa);
      // Guards the access to the first statement in the next line.
      ASSERT_EQ(run.Statements.size(), 1u);
      EXPECT_TRUE(run.Statements[0]->Entries.empty()) << "an import run keeps no entry";
    }
  }
}

// The writer reads the file a second time; a file that is no longer what the first reading found
// writes nothing.
TEST_F(TKontoauszugUmsatzTest, AFileChangedBetweenItsReadingAndItsWritingWritesNothing)
{
  // Each variant differs from the file first read in one respect: the number of entries, a booking
  // day, or an amount.
  std::vector<TEintrag> einMehr = kFuenf;
  einMehr.push_back({QDate(2024, 3, 2), 600, QStringLiteral("f")});
  std::vector<TEintrag> andererTag = kFuenf;
  // Moves the entry of 3,00 to the other day. Length, number of entries and closing balance all
  // stay the same, so none of them can give the change away.
  andererTag[2].Buchung = QDate(2024, 3, 1);
  // The bytes in danach replace the file between the two readings; meldung is a part of the
  // expected message.
  struct TCase
  {
    const char* name;
    QByteArray danach;
    const char* meldung;
  };
  // The last case changes just the amount in the entry's line, while the closing balance stays at
  // 1015,00.
  const TCase cases[] = {
      {"an entry more", Mt940Datei(einMehr), "wurde während des Imports verändert. Es wurde nichts importiert."},
      {"an entry on another day, the same size", Mt940Datei(andererTag),
       "wurde während des Imports verändert. Es wurde nichts importiert."},
      {"an amount changed, the same size", Mt940Datei(kFuenf).replace("C3,00", "C4,00"),
       "wurde während des Imports verändert. Es wurde nichts importiert."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir ordner;
    const QString datei = DateiSchreiben(ordner, Mt940Datei(kFuenf));
    TKontoauszug run;
    int geoeffnet = 0;
    // Replaces how the run opens its file. The second opening belongs to the writing pass, so
    // swapping the content just before it puts the change exactly between reading and writing.
    run.DateiOeffnen = [&](const QString& pfad) -> std::unique_ptr<QIODevice> {
      if (++geoeffnet == 2)
        DateiSchreiben(ordner, c.danach);
      auto file = std::make_unique<QFile>(pfad);
      EXPECT_TRUE(file->open(QIODevice::ReadOnly));
      return file;
    };
    EXPECT_EQ(run.ImportFromFile(Session(), datei), 0);
    // Shows that the second opening took place and the changed bytes were therefore there to be
    // read.
    EXPECT_EQ(geoeffnet, 2);
    EXPECT_THAT(run.Log().Meldung().toStdString(), HasSubstr(c.meldung));
    EXPECT_TRUE(Zeilen().isEmpty());
  }
}

// One look-up: bank code and account as the file has them, and the account they should lead to.
struct TKontoFall
{
  // Becomes part of the test's name, so it must be unique and consist of letters, digits and
  // underscores.
  const char* Name;
  QString BLZ;
  QString Konto;
  const char* Erwartet; // name of the Verleihbank row found, or nullptr
};

// The case's name in test output instead of its bytes.
void PrintTo(const TKontoFall& fall, std::ostream* out)
{
  *out << fall.Name;
}

// Adds the parameter to the fixture, so that each case starts with its two accounts in place.
class TKontoZuordnungTest : public TKontoauszugUmsatzTest, public testing::WithParamInterface<TKontoFall>
{};

// Writes one entry for the given numbers and tells by its account id which row was found. Cases
// without an expected row must write nothing and say why.
TEST_P(TKontoZuordnungTest, ComparesBankCodeAndAccountAsDigitStrings)
{
  const TKontoFall& fall = GetParam();
  // rows that must not spoil the look-up: a number that is no number, rows without numbers
  Konto(QStringLiteral("Kaputt"), QStringLiteral("12345678"), QStringLiteral("12-34"));
  Konto(QStringLiteral("Leer"), QString(), QString());
  Konto(QStringLiteral("Leerzeichen"), QStringLiteral(" "), QStringLiteral(" "));
  // The bank code is stored with a blank, and the account exceeds 2147483647, the largest 32-bit
  // integer.
  const int gross = Konto(QStringLiteral("Groß"), QStringLiteral("1234 5678"), QStringLiteral("9876543210"));
  // Without its leading zeros this account is just 0. It must still match a "0" in the file and
  // not count as empty.
  const int nullen = Konto(QStringLiteral("Nullen"), QStringLiteral("00012345"), QStringLiteral("000"));
  // The parameters are created before a database row exists, so they name the account and its id
  // is looked up here.
  const std::map<QString, int> ids = {
      {QStringLiteral("Hausbank"), Hausbank}, {QStringLiteral("Groß"), gross}, {QStringLiteral("Nullen"), nullen}};

  auto auszug = Mt940(fall.BLZ, fall.Konto, {{QDate(2024, 4, 2), 4200, QStringLiteral("x")}});
  const int geschrieben = auszug->SaveToUmsatz(Session());

  EXPECT_FALSE(noxGlobals->InTransaction());
  if (fall.Erwartet) {
    EXPECT_EQ(geschrieben, 1);
    EXPECT_EQ(Zeilen(), QStringList(QStringLiteral("%1 02.04. 42.00").arg(ids.at(QString::fromUtf8(fall.Erwartet)))));
    EXPECT_EQ(auszug->Log().Fehlerlevel(), 0);
    return;
  }
  EXPECT_EQ(geschrieben, 0);
  EXPECT_TRUE(Zeilen().isEmpty());
  // A statement without an own account is dropped from the list altogether.
  EXPECT_TRUE(auszug->Statements.empty());
  EXPECT_TRUE(auszug->NichtAlleImportiert);
  // The message quotes the account as the file wrote it, and the closing count still includes the
  // entry that was read.
  EXPECT_EQ(auszug->Log().Lines(),
            QStringList({fall.Konto
                             + QStringLiteral(" bei Stammdaten/Verleihbanken nicht gefunden. Kontoauszug wird "
                                              "nicht importiert."),
                         QStringLiteral("0 von 1 Datensätzen weggeschrieben.")}));
  EXPECT_EQ(auszug->Log().Fehlerlevel(), 100);
}

// OtherBankCode combines values that both exist, but in different rows.
// AccountTooLargeForAnyNumber has 30 digits, more than a 64-bit integer can hold, and must end as
// not found and not as a conversion error. Cases with letters or a quote must not match by their
// digits alone.
INSTANTIATE_TEST_SUITE_P(
    Faelle, TKontoZuordnungTest,
    testing::Values(TKontoFall{"LeadingZeros", "12345678", "0012345678", "Hausbank"},
                    TKontoFall{"BlanksInTheFile", "12345678", "12 345 678", "Hausbank"},
                    TKontoFall{"TenDigitsAboveInt32", "12345678", "9876543210", "Groß"},
                    TKontoFall{"TenDigitsWithZero", "12345678", "09876543210", "Groß"},
                    TKontoFall{"ZeroAccountMatchesZero", "12345", "0", "Nullen"},
                    TKontoFall{"OtherBankCode", "87654321", "12345678", nullptr},
                    TKontoFall{"CurrencySuffix", "12345678", "12345678EUR", nullptr},
                    TKontoFall{"EmptyBankCode", "", "12345678", nullptr},
                    TKontoFall{"BankCodeNotANumber", "1234567X", "12345678", nullptr},
                    TKontoFall{"QuoteInBankCode", "1234'678", "12345678", nullptr},
                    TKontoFall{"AccountNotANumber", "12345678", "ABC", nullptr},
                    TKontoFall{"AccountOnlyBlanks", "12345678", " ", nullptr},
                    TKontoFall{"AccountTooLargeForAnyNumber", "12345678", "123456789012345678901234567890", nullptr}),
    [](const testing::TestParamInfo<TKontoFall>& fallInfo) { return std::string(fallInfo.param.Name); });

// These statements carry no bank code, so the account is found by IBAN alone. Three statements
// check a match, a value that looks like SQL, and an empty value.
TEST_F(TKontoauszugUmsatzTest, CamtStatementsFindTheirAccountByIbanAsPlainValue)
{
  // The stored IBAN contains an apostrophe and capitals, while the statement spells it in small
  // letters: the comparison has to ignore case and take the apostrophe literally.
  const int hochkomma = Konto(QStringLiteral("Hochkomma"), QString(), QString(), QStringLiteral("DE89'3704"));
  std::vector<std::unique_ptr<TStatement>> statements;
  statements.push_back(Statement(QString(), QStringLiteral("de89'3704"), {{QDate(2024, 5, 6), 100, QString()}}));
  // Pasted into the SQL text, this value would make the condition true for every account; as a
  // bound parameter it matches none.
  statements.push_back(Statement(QString(), QStringLiteral("x' OR '1'='1"), {{QDate(2024, 5, 6), 200, QString()}}));
  // an empty IBAN must not find the accounts that have none (all rows above)
  statements.push_back(Statement(QString(), QString(), {{QDate(2024, 5, 6), 300, QString()}}));
  auto auszug = Auszug(QStringLiteral("CAMT.053"), std::move(statements));

  EXPECT_EQ(auszug->SaveToUmsatz(Session()), 1);
  EXPECT_EQ(Zeilen(), QStringList(QStringLiteral("%1 06.05. 1.00").arg(hochkomma)));
  // VKonto keeps the spelling of the file. The text ends in a blank and not in "null", which shows
  // that a missing bank code is stored as empty text.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT ImportFormat || ' ' || VKonto || ' ' || coalesce(VBLZ, 'null') "
                                         "FROM Umsatz")),
            QStringLiteral("CAMT.053 de89'3704 "));
  // Without a bank code the brackets hold just the account. The third line begins with a blank
  // because the account it should name is empty.
  EXPECT_EQ(auszug->Log().Lines(),
            QStringList({QStringLiteral("Importiere Umsätze für Hochkomma (de89'3704)"),
                         QStringLiteral("x' OR '1'='1 bei Stammdaten/Verleihbanken nicht gefunden. Kontoauszug wird "
                                        "nicht importiert."),
                         QStringLiteral(" bei Stammdaten/Verleihbanken nicht gefunden. Kontoauszug wird nicht "
                                        "importiert."),
                         QStringLiteral("1 von 3 Datensätzen weggeschrieben.")}));
  EXPECT_EQ(auszug->Log().Fehlerlevel(), 100);
  EXPECT_EQ(auszug->Statements.size(), 1);
}

// Called inside an open transaction, the writer has to leave the decision to the caller: its rows
// stay invisible to others and vanish with the caller's rollback.
TEST_F(TKontoauszugUmsatzTest, InsideACallersTransactionTheWriterDoesNotCommit)
{
  // The result tells whether a transaction was already open. False means this call opened it, and
  // the value is handed back to Rollback, which then really ends it.
  const bool aussen = noxGlobals->StartTransaction();
  ASSERT_FALSE(aussen);
  EXPECT_EQ(Maerz()->SaveToUmsatz(Session()), 3);
  EXPECT_TRUE(noxGlobals->InTransaction());

  // A second session sees committed rows only, so a count of 0 shows that the writer has not
  // committed.
  const auto andere = NewSession();
  EXPECT_EQ(ExecSQL(*andere, QStringLiteral("SELECT count(*) FROM Umsatz")), 0);
  // The writing session sees its own rows before any commit.
  EXPECT_EQ(Zeilen().size(), 3);
  noxGlobals->Rollback(aussen);
  EXPECT_TRUE(Zeilen().isEmpty());
}

// A trigger refuses the third line after two good ones, once in the writer's own transaction and
// once in a caller's. In both cases the first two must be undone as well.
TEST_F(TKontoauszugUmsatzTest, AFailedWriteLeavesNothingAndTheCallersTransactionUsable)
{
  // the server refuses the third line of the run
  noxGlobals->Run(QStringLiteral(
      "CREATE FUNCTION fnUmsatzTestFehler() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF NEW.Verwendungszweck = 'TB 12-34' THEN RAISE EXCEPTION 'Zeile abgelehnt'; END IF; RETURN NEW; END $$"));
  // PostgreSQL fires row triggers for COPY too, so the refusal reaches the writer however it
  // inserts.
  noxGlobals->Run(QStringLiteral("CREATE TRIGGER trUmsatzTestFehler BEFORE INSERT ON Umsatz FOR EACH ROW "
                                 "EXECUTE FUNCTION fnUmsatzTestFehler()"));

  for (const bool imAufrufer : {false, true}) {
    SCOPED_TRACE(imAufrufer ? "inside a caller's transaction" : "own transaction");
    // In the first round no transaction is started and the value stays false.
    const bool aussen = imAufrufer && noxGlobals->StartTransaction();
    // A change the caller made before the import. It must survive the failed write and is checked
    // after the loop.
    if (imAufrufer)
      noxGlobals->Run(QStringLiteral("UPDATE Verleihbank SET Kontoname = 'geändert' WHERE VerleihbankID = ?"),
                      {Zweitbank});
    auto auszug = Maerz();
    // An error from the server is reported through the log and a result of 0, not by an exception.
    EXPECT_EQ(auszug->SaveToUmsatz(Session()), 0);
    EXPECT_EQ(auszug->EntryCountOut, 0);
    EXPECT_EQ(auszug->Log().Fehlerlevel(), 200);
    EXPECT_THAT(auszug->Log().Meldung().toStdString(),
                HasSubstr("Fehler beim Schreiben in die Datenbank: Zeile abgelehnt"));
    EXPECT_TRUE(Zeilen().isEmpty());
    // The writer's own transaction is over, while the caller's is still open.
    EXPECT_EQ(noxGlobals->InTransaction(), imAufrufer);
    if (imAufrufer) {
      // After an error PostgreSQL refuses further statements in a transaction until it is rolled
      // back, at least to a savepoint. The failure must therefore have been confined to the
      // writer's part for the commit below to keep the caller's change.
      EXPECT_FALSE(noxGlobals->TransactionFailed());
      noxGlobals->Commit(aussen);
    }
  }
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Kontoname FROM Verleihbank WHERE VerleihbankID = ?"), {Zweitbank}),
            QStringLiteral("geändert"));
  EXPECT_TRUE(Zeilen().isEmpty());
}

// Both imports carry the same account and days. The lock has to make the second wait for the
// first, so that the first one's rows count as already present.
TEST_F(TKontoauszugUmsatzTest, TwoWorkstationsImportingOneStatementAtOnceWriteItsLinesOnce)
{
  auto erster = Maerz();
  auto zweiter = Maerz();
  // Starts at -1, a value that could not pass for the result of a run if the other import never
  // got to store one.
  int ersterGeschrieben = -1;
  {
    // the other workstation has written the statement and not yet committed
    THoldingSession andere(fDatabase->Params(),
                           [&](TnoxGlobals& session) { ersterGeschrieben = erster->SaveToUmsatz(session); });
    // Called while the other session's rows are still uncommitted. The search for existing days
    // must come after the wait for the lock; done earlier it would find nothing, and three lines
    // would be written twice.
    EXPECT_EQ(zweiter->SaveToUmsatz(Session()), 0);
    andere.Join();
    // Confirms that the two really overlapped; one import simply following the other would also
    // give 0.
    EXPECT_TRUE(andere.Waited());
  }
  EXPECT_EQ(ersterGeschrieben, 3);
  EXPECT_EQ(Zeilen().size(), 3);
  EXPECT_EQ(zweiter->Log().Lines().last(), QStringLiteral("0 von 3 Datensätzen weggeschrieben."));
}

// The counterpart to the previous test: the lock must cover account and day together, so the same
// day on another account stays free.
TEST_F(TKontoauszugUmsatzTest, AnotherAccountsImportOfTheSameDayDoesNotHoldTheWriterUp)
{
  // the other workstation has written the other account's 01.03. and not yet committed
  const auto andere = NewSession();
  // Keeps the other import open, so its locks last until the commit further down.
  const bool aussen = andere->StartTransaction();
  EXPECT_EQ(Mt940(QStringLiteral("87654321"), QStringLiteral("4711"), {{QDate(2024, 3, 1), 100, QStringLiteral("a")}})
                ->SaveToUmsatz(*andere),
            1);
  // waiting for it would fail the write instead of hanging the test
  noxGlobals->Run(QStringLiteral("SET lock_timeout = '5s'"));
  // Maerz() includes 01.03., the very day the other session is holding. A lock on the day alone
  // would run into the timeout here.
  EXPECT_EQ(Maerz()->SaveToUmsatz(Session()), 3);
  andere->Commit(aussen);
  // One line of the other account, visible since its commit, and three of the main account.
  EXPECT_EQ(Zeilen().size(), 4);
}

// A change that may make one entry unfit for its column, with the message expected for it.
struct TUngueltigFall
{
  const char* Name;
  // Applied to a fresh Maerz() statement before it is written.
  std::function<void(TKontoauszug&)> Aendern;
  const char* Meldung; // empty: the run is written
};

void PrintTo(const TUngueltigFall& fall, std::ostream* out)
{
  *out << fall.Name;
}

// Runs each case on the fixture's accounts, so that the look-up succeeds and the check of the
// entries is reached.
class TUngueltigerUmsatzTest : public TKontoauszugUmsatzTest, public testing::WithParamInterface<TUngueltigFall>
{};

// Covers both sides of the limit: text that just fits is written, and text that does not ends the
// run with an exception naming entry and column.
TEST_P(TUngueltigerUmsatzTest, TextTheColumnCannotHoldEndsTheRunNamingEntryAndColumn)
{
  auto auszug = Maerz();
  GetParam().Aendern(*auszug);
  const QString meldung = QString::fromUtf8(GetParam().Meldung);
  if (meldung.isEmpty()) {
    EXPECT_EQ(auszug->SaveToUmsatz(Session()), 3);
    return;
  }
  // Unlike an error from the server, which gives 0, an entry that cannot be stored throws.
  const auto fehler = ExpectThrows<ENoxError>([&] { auszug->SaveToUmsatz(Session()); });
  ASSERT_TRUE(fehler);
  EXPECT_EQ(fehler->Message(), meldung);
  // The two valid entries before a faulty third one are not kept either.
  EXPECT_TRUE(Zeilen().isEmpty());
  EXPECT_FALSE(noxGlobals->InTransaction());
  EXPECT_EQ(auszug->Log().Fehlerlevel(), 200);
  // The log ends with the text of the exception; no closing count follows it.
  EXPECT_EQ(auszug->Log().Lines().last(), meldung);
}

// The entry of 02.03. over 300,00. Messages count from 1, so index 2 appears as "Eintrag 3". The
// statement must have at least three entries, as Maerz() does.
TEntry& Dritter(TKontoauszug& auszug)
{
  return *auszug.Statements[0]->Entries[2];
}

// The emoji case has 512 characters in 1024 UTF-16 units and must fit; 256 times ß takes 512 bytes
// in UTF-8 but is reported as 256. OwnAccountTooLong puts 81 zeros before 8 digits: leading zeros
// do not hinder the look-up, so the 89 characters get as far as the width check. As the own
// account goes into each row, the first entry is the one named. PostgreSQL text cannot hold a null
// character, hence its own message.
INSTANTIATE_TEST_SUITE_P(
    Faelle, TUngueltigerUmsatzTest,
    testing::Values(
        TUngueltigFall{"PurposeAtItsWidth", [](TKontoauszug& a) { Dritter(a).FInfo = QString(512, u'x'); }, ""},
        // the server counts characters, not UTF-16 units
        TUngueltigFall{"PurposeOfWideCharacters",
                       [](TKontoauszug& a) { Dritter(a).FInfo = QStringLiteral("😀").repeated(512); }, ""},
        TUngueltigFall{"PurposeTooLong", [](TKontoauszug& a) { Dritter(a).FInfo = QString(513, u'x'); },
                       "Eintrag 3 des Kontoauszugs zum Konto 0012345678 (Buchungsdatum 02.03.2024, Betrag 300,00): "
                       "Der Text für die Spalte Verwendungszweck ist 513 Zeichen lang, erlaubt sind 512. Es wurde "
                       "nichts importiert."},
        TUngueltigFall{"HolderTooLong", [](TKontoauszug& a) { Dritter(a).AccountHolder = QString(256, u'ß'); },
                       "Eintrag 3 des Kontoauszugs zum Konto 0012345678 (Buchungsdatum 02.03.2024, Betrag 300,00): "
                       "Der Text für die Spalte Kontoinhaber ist 256 Zeichen lang, erlaubt sind 255. Es wurde nichts "
                       "importiert."},
        TUngueltigFall{"AccountTooLong",
                       [](TKontoauszug& a) { a.Statements[0]->Entries[1]->AccountIBAN = QString(51, u'1'); },
                       "Eintrag 2 des Kontoauszugs zum Konto 0012345678 (Buchungsdatum 01.03.2024, Betrag -50,00): "
                       "Der Text für die Spalte Kontonummer ist 51 Zeichen lang, erlaubt sind 50. Es wurde nichts "
                       "importiert."},
        TUngueltigFall{"OwnAccountTooLong",
                       [](TKontoauszug& a) { a.Statements[0]->IBAN = QString(81, u'0') + QStringLiteral("12345678"); },
                       "Eintrag 1 des Kontoauszugs zum Konto "
                       "00000000000000000000000000000000000000000000000000000000000000000000000000000000012345678 "
                       "(Buchungsdatum 01.03.2024, Betrag 1.234,56): Der Text für die Spalte VKonto ist 89 Zeichen "
                       "lang, erlaubt sind 80. Es wurde nichts importiert."},
        TUngueltigFall{
            "NulCharacter",
            [](TKontoauszug& a) { Dritter(a).AccountBIC = QStringLiteral("AB") + QChar(0) + QStringLiteral("C"); },
            "Eintrag 3 des Kontoauszugs zum Konto 0012345678 (Buchungsdatum 02.03.2024, Betrag 300,00): "
            "Der Text für die Spalte Bankkennung enthält ein Nullzeichen. Es wurde nichts importiert."},
        TUngueltigFall{"NoBookingDate", [](TKontoauszug& a) { Dritter(a).FBookingDate = QDate(); },
                       "Eintrag 3 des Kontoauszugs zum Konto 0012345678 hat kein gültiges Buchungsdatum. Es wurde "
                       "nichts importiert."}),
    [](const testing::TestParamInfo<TUngueltigFall>& fallInfo) { return std::string(fallInfo.param.Name); });

} // namespace
