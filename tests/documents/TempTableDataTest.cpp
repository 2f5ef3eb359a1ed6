// The report temp tables: the naming and building convention (names checked, dropped before each
// build, caller conditions bracketed), the contact-role tables reached through the module equal the
// contacts' own builders, the invoice register with its cancellation mark, the advertising
// dispatch with one column per kind of material, and two sessions building the same table at once.

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "shell/KontaktFunktionTempTableUnit.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// The rows of a query as one text, for comparing whole tables.
QString Rows(const QString& sql)
{
  // Needs a row order from the caller: the text follows the order the server returns, so two equal
  // tables read without ORDER BY could still compare unequal.
  QSqlQuery query = noxGlobals->Run(sql);
  QString text;
  while (query.next()) {
    // Each value ends in a bar and each row in a line feed, so a row (1, a) becomes "1|a|" and
    // values cannot run together. NULL and the empty text both come out as nothing between two
    // bars.
    for (int i = 0; i < query.record().count(); ++i)
      text += query.value(i).toString() + QLatin1Char('|');
    text += QLatin1Char('\n');
  }
  return text;
}

// Shared base of the tests below that need the database; the name and bracket tests do without it
// and use plain TEST.
class TTempTableDataTest : public TDatabaseTest
{
protected:
  // Hands out the one shared instance, so the tests work on the same module object and keep no
  // state of their own in it.
  TTempTableData& Module() { return TTempTableData::Instance(); }
};

TEST(TTempTableNames, WindowsNamesMapAndAnythingElseIsRefused)
{
  // The leading "#" is exchanged for "tmp_"; a name that already carries the prefix passes
  // unchanged and is not prefixed twice.
  EXPECT_EQ(TempTableName(QStringLiteral("#Rechnung")), QStringLiteral("tmp_Rechnung"));
  EXPECT_EQ(TempTableName(QStringLiteral("tmp_KontaktWoBinIchForm")), QStringLiteral("tmp_KontaktWoBinIchForm"));
  // The name goes into the SQL text as an identifier and cannot be bound as a parameter, so it is
  // refused, not escaped. The list covers a statement separator, the empty name, a lone "#", a
  // space, a double quote and a leading digit.
  for (const char* bad : {"#x; DROP TABLE Film", "", "#", "tmp x", "a\"b", "1abc"})
    ExpectThrowsWithMessage<ENoxError>([&] { TempTableName(QString::fromUtf8(bad)); },
                                       testing::HasSubstr("nicht zulässig"));
}

TEST(TTempTableNames, CallerConditionIsBracketed)
{
  EXPECT_EQ(BracketedWhere(QString()), QString());
  // A keyword with nothing behind it counts as no condition; otherwise the result would be an
  // empty pair of brackets, which the server rejects.
  EXPECT_EQ(BracketedWhere(QStringLiteral("  WHERE  ")), QString());
  // Without the brackets, a further AND would bind to "b = 2" alone. The line feed before the
  // closing bracket keeps a condition that ends in a "--" comment from swallowing that bracket.
  EXPECT_EQ(BracketedWhere(QStringLiteral("WHERE a = 1 OR b = 2")), QStringLiteral(" WHERE (a = 1 OR b = 2\n)"));
  EXPECT_EQ(BracketedWhere(QStringLiteral("where a = 1")), QStringLiteral(" WHERE (a = 1\n)"));
  EXPECT_EQ(BracketedWhere(QStringLiteral("a = 1")), QStringLiteral(" WHERE (a = 1\n)"));
  // a column that merely begins with "where" keeps its name
  EXPECT_EQ(BracketedWhere(QStringLiteral("whereabouts = 1")), QStringLiteral(" WHERE (whereabouts = 1\n)"));
}

TEST_F(TTempTableDataTest, BuildingTwiceReplacesAndNeverTouchesAPermanentTableOfThatName)
{
  // The permanent table holds 7 and the temp table is to hold 2, so each read below shows which of
  // the two it reached.
  ExecSQLCommand(QStringLiteral("CREATE TABLE tmp_Probe (x integer)"));
  ExecSQLCommand(QStringLiteral("INSERT INTO tmp_Probe (x) VALUES (7)"));
  // On this first build no temp table exists yet, so an unqualified DROP of tmp_Probe would
  // resolve to the permanent table.
  BuildTempTable(QStringLiteral("#Probe"), QStringLiteral("SELECT 1 AS x"));
  // The second build meets the temp table of the first and must replace it; it also shows that
  // values can be bound to the building statement.
  BuildTempTable(QStringLiteral("#Probe"), QStringLiteral("SELECT ?::integer AS x"), {2});
  // Both reads name their schema, because PostgreSQL looks in pg_temp first and a bare tmp_Probe
  // would hide the permanent table.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT x FROM pg_temp.tmp_Probe")), 2);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT x FROM public.tmp_Probe")), 7);
}

TEST_F(TTempTableDataTest, ContactRoleTablesEqualTheContactsOwnBuilders)
{
  // Requires an operator with a contact, because the last part of the test looks up that contact's
  // roles.
  const int betreiber = ExecSQLInt(QStringLiteral("SELECT min(BetreiberID) FROM Betreiber WHERE KontaktID > 0"));
  const int konzern = ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?"), {betreiber});
  const int theater =
      ExecSQLInt(QStringLiteral("SELECT min(TheaterID) FROM Theater WHERE BetreiberID = ?"), {betreiber});
  // In each case just the id that belongs to the mode is set, and the other two are -1.
  const struct
  {
    int Konzern, Betreiber, Theater;
    noxKonzernFormDisplayMode Mode;
    QString Table;
  } cases[] = {
      {konzern, -1, -1, kfdmKonzern, QStringLiteral("tmp_tempKontaktFunktionKonzern")},
      {-1, betreiber, -1, kfdmBetreiber, QStringLiteral("tmp_tempKontaktFunktionBetreiber")},
      {-1, -1, theater, kfdmTheater, QStringLiteral("tmp_tempKontaktFunktionTheater")},
  };
  for (const auto& c : cases) {
    // Sorted by SortNr and then Kontakt, so that both builds are read in a comparable order.
    const QString read = QStringLiteral("SELECT * FROM ") + c.Table + QStringLiteral(" ORDER BY SortNr, Kontakt");
    // The contacts' builder runs first and its rows are kept as text, since the module then builds
    // a table of the same name. Mind the argument order: the mode stands before the theatre here
    // and after it in the module's method.
    CreateKontaktFunktionTempTable(c.Konzern, c.Betreiber, c.Mode, c.Theater);
    const QString own = Rows(read);
    Module().CreateKontaktFunktionTempTable(c.Konzern, c.Betreiber, c.Theater, c.Mode);
    EXPECT_EQ(Rows(read), own) << c.Table.toStdString();
    // Two empty tables would also be equal, so the comparison counts only if there are rows.
    EXPECT_FALSE(own.isEmpty()) << c.Table.toStdString();
  }
  // These two modes have no contact-role table; the call must raise an error even though a valid
  // operator id is given.
  for (const noxKonzernFormDisplayMode mode : {kfdmNone, kfdmHaus})
    ExpectThrowsWithMessage<ENoxError>([&] { Module().CreateKontaktFunktionTempTable(-1, betreiber, -1, mode); },
                                       testing::HasSubstr("nur für Konzern, Betreiber oder Theater"));

  const int kontakt = ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Betreiber WHERE BetreiberID = ?"), {betreiber});
  // The caller picks the table name here, unlike the role tables above, whose names follow from
  // the mode.
  CreateKontaktFunktionWoBinIchTempTable(kontakt, QStringLiteral("#KontaktWoBinIchForm"));
  const QString own = Rows(QStringLiteral("SELECT * FROM tmp_KontaktWoBinIchForm ORDER BY Bezeichnung"));
  Module().CreateKontaktFunktionWoBinIchTempTable(kontakt, QStringLiteral("#KontaktWoBinIchForm"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM tmp_KontaktWoBinIchForm ORDER BY Bezeichnung")), own);
  EXPECT_FALSE(own.isEmpty());
}

// Adds one known cancellation to the demo invoices before each test, so the tests can name an
// invoice that must carry the mark.
class TRechnungTempTableTest : public TTempTableDataTest
{
protected:
  // The counts are taken before the insert, as the tests compare against the state without the
  // added cancellation. A failed assertion in here keeps the test body from running.
  void SetUp() override
  {
    TTempTableDataTest::SetUp();
    fRechnungen = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryRechnung"));
    // the demo data cancels invoices of its own
    fSchonStorniert =
        ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryRechnung r WHERE EXISTS (SELECT 1 FROM "
                                  "TBDruck s WHERE s.Art = 11 AND s.StornierteTBDruckID = r.RechnungID)"));
    // A RechnungID of the view is the TBDruckID of the printed document, which is why the same
    // number selects the row to copy from TBDruck below.
    fStorniert = ExecSQLInt(QStringLiteral("SELECT min(RechnungID) FROM qryRechnung"));
    ASSERT_GT(fStorniert, 0);
    // a cancellation invoice that refers to the first invoice
    ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, StornierteTBDruckID, Datum) "
                                  "SELECT EinsatzID, 11, TBDruckID, localtimestamp FROM TBDruck WHERE TBDruckID = ?"),
                   {fStorniert});
  }

  int fRechnungen = 0;
  // Invoices that a document of Art 11 already referred to before SetUp added its own.
  int fSchonStorniert = 0;
  // The invoice cancelled by SetUp, which is the smallest RechnungID.
  int fStorniert = 0;
};

TEST_F(TRechnungTempTableTest, MarksCancelledInvoicesAndTakesTheCallersCondition)
{
  Module().CreateRechnungTempTable(QString());
  // The view is counted again at this point because SetUp has since added a row to TBDruck.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_Rechnung")),
            ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryRechnung")));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT Storniert FROM tmp_Rechnung WHERE RechnungID = ?"), {fStorniert}), 1);
  // The one extra is the invoice from SetUp; the sum holds as long as the demo data had not
  // cancelled that same invoice.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_Rechnung WHERE Storniert = 1")), fSchonStorniert + 1);
  // every column of the view comes along, Storniert last
  QSqlQuery table = noxGlobals->Run(QStringLiteral("SELECT * FROM tmp_Rechnung LIMIT 0"));
  // LIMIT 0 returns no rows but still describes the columns, which is all that is compared.
  QSqlQuery view = noxGlobals->Run(QStringLiteral("SELECT * FROM qryRechnung LIMIT 0"));
  ASSERT_EQ(table.record().count(), view.record().count() + 1);
  EXPECT_EQ(table.record().fieldName(table.record().count() - 1), QStringLiteral("storniert"));

  // the second call replaces the table; an OR in the caller's condition stays inside its brackets
  Module().CreateRechnungTempTable(QStringLiteral("WHERE RechnungID = %1 OR RechnungID = %1").arg(fStorniert));
  // Both sides of the OR name the same invoice, as arg() fills both places marked %1, so exactly
  // one row remains.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_Rechnung")), 1);
}

TEST_F(TRechnungTempTableTest, TwoSessionsKeepTheirOwnTable)
{
  // Temp tables belong to one database session, so a second session can hold a tmp_Rechnung of its
  // own at the same time.
  auto other = NewSession();
  Module().CreateRechnungTempTable(QStringLiteral("WHERE RechnungID = %1").arg(fStorniert));
  {
    // Makes the other session current until the end of this block; the calls inside take no
    // session argument.
    TUseSession use(*other);
    // The opposite condition to the first session's, so the two tables have no invoice in common.
    Module().CreateRechnungTempTable(QStringLiteral("WHERE RechnungID <> %1").arg(fStorniert));
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_Rechnung WHERE RechnungID = ?"), {fStorniert}), 0);
  }
  // Back in the first session: its table still has its single row, untouched by the build in
  // between.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_Rechnung")), 1);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT RechnungID FROM tmp_Rechnung")), fStorniert);
}

TEST_F(TTempTableDataTest, ReklameTableHasOneColumnPerKindWithItsQuantity)
{
  // The name has spaces, brackets and an "ß", so it works as a column name only when quoted.
  const int art = ExecSQLInt(QStringLiteral("INSERT INTO Reklameart (Reklameart) VALUES ('Plakat A1 (groß)') "
                                            "RETURNING ReklameartID"));
  const int film = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film"));
  const int theater = ExecSQLInt(QStringLiteral("SELECT min(TheaterID) FROM Theater"));
  // The operator is copied from the theatre's own row to keep the two consistent. The date 12
  // March with 3 days gives the 9 March expected below.
  const int versand =
      ExecSQLInt(QStringLiteral("INSERT INTO Reklameversand (FilmID, BetreiberID, TheaterID, Termin, Tage) "
                                "SELECT ?, BetreiberID, TheaterID, DATE '2026-03-12', 3 FROM Theater "
                                "WHERE TheaterID = ? RETURNING ReklameversandID"),
                 {film, theater});
  ExecSQLCommand(
      QStringLiteral("INSERT INTO ReklameversandDetail (ReklameversandID, ReklameartID, Anzahl) VALUES (?, ?, 4)"),
      {versand, art});
  TTempTableData::Instance().CreateReklameTempTable(QStringLiteral("WHERE ReklameversandID = %1").arg(versand));
  // The column holds the Anzahl of the detail line, 4, and not the number of lines, which would be
  // 1.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT \"Plakat A1 (groß)\" FROM tmp_Reklameversand")), 4);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_Reklameversand")), 1);
  // the delivery date is the stored date less the days before the engagement
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT to_char(Termin, 'YYYY-MM-DD') FROM tmp_Reklameversand")),
            QStringLiteral("2026-03-09"));
  // a kind without a line of this dispatch counts 0
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT to_jsonb(t) ->> (SELECT min(Reklameart)::text FROM Reklameart "
                                         "WHERE ReklameartID <> ?) FROM tmp_Reklameversand t"),
                          {art}),
            QStringLiteral("0"));
}

TEST_F(TTempTableDataTest, AdvertisingViewAddressesTheChosenRecipient)
{
  // The two addresses must differ, or a mix-up of the recipients would go unnoticed.
  const int theater =
      ExecSQLInt(QStringLiteral("SELECT min(TheaterID) FROM Theater t JOIN Betreiber b USING (BetreiberID) "
                                "WHERE t.AdresseID IS NOT NULL AND b.AdresseID IS NOT NULL "
                                "AND t.AdresseID <> b.AdresseID"));
  ASSERT_GT(theater, 0);
  const int film = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film"));
  // 0 addresses the theatre and 1 the operator.
  for (const int empfaenger : {0, 1}) {
    // The print date is set only for recipient 1; the CASE has no ELSE and gives NULL for 0. Hence
    // Gedruckt must equal empfaenger in the last check.
    const int versand = ExecSQLInt(
        QStringLiteral("INSERT INTO Reklameversand (FilmID, BetreiberID, TheaterID, ReklameEmpfaenger, Druckdatum) "
                       "SELECT ?, BetreiberID, TheaterID, ?, CASE WHEN ? = 1 THEN current_date END FROM Theater "
                       "WHERE TheaterID = ? RETURNING ReklameversandID"),
        {film, empfaenger, empfaenger, theater});
    // Works out name and street straight from the base tables, so the view is not measured against
    // itself.
    const QString expected = ExecSQLString(
        QStringLiteral("SELECT CASE WHEN ? = 1 THEN b.Betreiber ELSE t.Theater END || '|' || a.Strasse FROM Theater t "
                       "JOIN Betreiber b USING (BetreiberID) JOIN Adresse a ON a.AdresseID = CASE WHEN ? = 1 "
                       "THEN b.AdresseID ELSE t.AdresseID END WHERE t.TheaterID = ?"),
        {empfaenger, empfaenger, theater});
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT AdresseEmpfaenger || '|' || AdresseStrasse FROM qryReklameversand "
                                           "WHERE ReklameversandID = ?"),
                            {versand}),
              expected)
        << empfaenger;
    EXPECT_EQ(
        ExecSQLInt(QStringLiteral("SELECT Gedruckt FROM qryReklameversand WHERE ReklameversandID = ?"), {versand}),
        empfaenger);
  }
}

} // namespace
