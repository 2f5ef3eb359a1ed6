// Error translation against real violations on the server: tables made for the test in their own
// schema, named by the constraint rules of the database.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/FormServicesUnit.h"
#include "support/ExpectThrow.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"

namespace {

const QString DeleteText = QStringLiteral(
    "Sie können diesen Datensatz nicht löschen, weil sich noch andere Datensätze vom Typ %1 darauf beziehen. "
    "Löschen Sie diese bitte zuerst!");
const QString FremderVerleihText = QStringLiteral("Sie dürfen diesen Datensatz vom Typ %1 nicht schreiben: er gehört "
                                                  "zu einem Verleih, für den Ihre Anmeldung nicht freigegeben ist.");

class DatabaseErrorTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ExecSQLCommand(QStringLiteral(
        "CREATE SCHEMA fehlertest;"
        "CREATE TABLE fehlertest.Einsatz (EinsatzID integer PRIMARY KEY);"
        "CREATE TABLE fehlertest.Buchung (BuchungID integer PRIMARY KEY, EinsatzID integer NOT NULL,"
        "  VorEinsatzID integer,"
        "  CONSTRAINT FK_Buchung_Einsatz FOREIGN KEY (EinsatzID) REFERENCES fehlertest.Einsatz (EinsatzID),"
        "  CONSTRAINT FK_TBDruck_Einsatz_Vorlauf FOREIGN KEY (VorEinsatzID) REFERENCES fehlertest.Einsatz (EinsatzID));"
        "CREATE TABLE fehlertest.DispoDiff (DispoDiffID integer PRIMARY KEY, EinsatzID integer NOT NULL,"
        "  CONSTRAINT FK_DispoDiff_Einsatz FOREIGN KEY (EinsatzID) REFERENCES fehlertest.Einsatz (EinsatzID));"
        "CREATE TABLE fehlertest.Film (FilmID integer PRIMARY KEY, Titel citext, Jahr integer,"
        "  CONSTRAINT UQ__Film__Titel UNIQUE (Titel, Jahr));"
        "INSERT INTO fehlertest.Einsatz VALUES (1), (2), (3), (4);"
        "INSERT INTO fehlertest.Buchung VALUES (10, 1, NULL), (11, 4, 3);"
        "INSERT INTO fehlertest.DispoDiff VALUES (20, 2);"
        "INSERT INTO fehlertest.Film VALUES (1, 'Der Rabe (1963)', 1963);"));
  }

  // Runs the statement, which must fail, and returns what the user would read.
  static QString Translated(const QString& sql, QString* untranslated = nullptr)
  {
    SCOPED_TRACE(sql.toStdString());
    const auto error = ExpectThrows<ENoxDatabaseError>([&] { ExecSQLCommand(sql); });
    if (!error)
      return QString();
    if (untranslated)
      *untranslated = error->Message();
    return ShowDatabaseError(*error, false);
  }
};

TEST_F(DatabaseErrorTest, ViolationsBecomeTheGermanTexts)
{
  struct TCase
  {
    const char* Sql;
    QString Expected;
  };
  const TCase cases[] = {
      {"DELETE FROM fehlertest.Einsatz WHERE EinsatzID = 1", DeleteText.arg(QStringLiteral("Buchung"))},
      // the planning snapshot belongs to the engagement for the user
      {"DELETE FROM fehlertest.Einsatz WHERE EinsatzID = 2", DeleteText.arg(QStringLiteral("Einsatz"))},
      // a key with a suffix after the two tables; the kind keeps the program's spelling
      {"DELETE FROM fehlertest.Einsatz WHERE EinsatzID = 3", DeleteText.arg(QStringLiteral("TBDruck"))},
      // the value with its own parentheses, and the key compared without regard to case
      {"INSERT INTO fehlertest.Film VALUES (2, 'DER RABE (1963)', 1963)",
       QStringLiteral("Sie können diesen Datensatz vom Typ Film nicht anlegen, weil es \"DER RABE (1963), 1963\" "
                      "bereits gibt.")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    EXPECT_EQ(Translated(QString::fromLatin1(c.Sql)), c.Expected);
  }
}

// The windows' failure route with the shell's error display installed: a refused write reaches the
// user once, translated, after the caller's prefix; a report run the user ended adds nothing.
TEST_F(DatabaseErrorTest, TheRouteShowsTheTranslatedFailureOnceAfterItsPrefix)
{
  InstallShellFormServices();
  struct TReset
  {
    ~TReset() { ResetFormServices(); }
  } reset;
  const auto duplicate = [] {
    ExecSQLCommand(QStringLiteral("INSERT INTO fehlertest.Film VALUES (2, 'der rabe (1963)', 1963)"));
  };
  const QString shown =
      QStringLiteral("Speichern: Sie können diesen Datensatz vom Typ Film nicht anlegen, weil es \"der rabe (1963), "
                     "1963\" bereits gibt.");

  Session().SilentMode = true;
  Session().ZRLog().clear();
  {
    TModalDriver none;
    EXPECT_FALSE(RunStep(duplicate, QStringLiteral("Speichern: ")));
    EXPECT_FALSE(RunStep([] { throw EReportRunEnded(QStringLiteral("Abgebrochen")); }));
    EXPECT_TRUE(RunStep([] { ExecSQLCommand(QStringLiteral("DELETE FROM fehlertest.Film WHERE FilmID = 2")); }));
    EXPECT_FALSE(none.Shown());
  }
  EXPECT_EQ(Session().ZRLog(), QStringList{shown});

  Session().SilentMode = false;
  TModalDriver box(QMessageBox::Ok);
  EXPECT_FALSE(RunStep(duplicate, QStringLiteral("Speichern: ")));
  EXPECT_TRUE(box.Shown());
  EXPECT_EQ(box.Text(), shown);
  EXPECT_EQ(box.Icon(), QMessageBox::Critical);
}

// The demo's partner login, restricted to distributor 8, pays on an engagement of another
// distributor: the server's own words become the German text.
TEST_F(DatabaseErrorTest, PaymentOnAnotherDistributorsEngagementIsNamed)
{
  const int fremder = ExecSQL(QStringLiteral("SELECT min(e.EinsatzID) FROM Einsatz e JOIN Film f "
                                             "ON f.FilmID = e.FilmID WHERE f.VerleihID <> 8"));
  ASSERT_GT(fremder, 0);
  TnoxGlobals partner;
  partner.Connect(fDatabase->RestrictedDemoParams());
  TUseSession als(partner);
  EXPECT_EQ(Translated(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
                                      "VALUES (%1, current_date, 5, 1)")
                           .arg(fremder)),
            FremderVerleihText.arg(QStringLiteral("Zahlung")));
}

TEST_F(DatabaseErrorTest, OtherErrorsKeepTheServersText)
{
  const char* statements[] = {
      // a missing parent on insert is not a record in the way
      "INSERT INTO fehlertest.Buchung VALUES (12, 99)",
      "UPDATE fehlertest.Buchung SET EinsatzID = 99",
      "SELECT 1 / 0",
      "DROP TABLE fehlertest.gibtesnicht",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    QString original;
    EXPECT_EQ(Translated(QString::fromLatin1(sql), &original), original);
    EXPECT_FALSE(original.isEmpty());
  }
}

TEST_F(DatabaseErrorTest, TextAloneIsTranslatedAndStateNarrowsIt)
{
  QString original;
  Translated(QStringLiteral("DELETE FROM fehlertest.Einsatz WHERE EinsatzID = 1"), &original);
  EXPECT_EQ(ShowDatabaseError(original, false), DeleteText.arg(QStringLiteral("Buchung")));
  EXPECT_EQ(TranslateDatabaseError(original, QStringLiteral("23503")), DeleteText.arg(QStringLiteral("Buchung")));
  // the same text reported under another state is not a key violation
  EXPECT_EQ(TranslateDatabaseError(original, QStringLiteral("42P01")), original);
}

// The server may speak German: the constraint and the value are found in its text all the same.
TEST_F(DatabaseErrorTest, ServerMessagesInGerman)
{
  if (!TryExecSQLCommand(QStringLiteral("SET lc_messages = 'de_DE.UTF-8'")))
    GTEST_SKIP() << "server cannot switch its messages to German";
  QString original;
  const QString deleted = Translated(QStringLiteral("DELETE FROM fehlertest.Einsatz WHERE EinsatzID = 1"), &original);
  if (!original.contains(QStringLiteral("»")))
    GTEST_SKIP() << "server has no German messages installed";
  EXPECT_EQ(deleted, DeleteText.arg(QStringLiteral("Buchung")));
  EXPECT_EQ(Translated(QStringLiteral("INSERT INTO fehlertest.Film VALUES (2, 'der rabe (1963)', 1963)")),
            QStringLiteral("Sie können diesen Datensatz vom Typ Film nicht anlegen, weil es \"der rabe (1963), 1963\" "
                           "bereits gibt."));
  Translated(QStringLiteral("INSERT INTO fehlertest.Buchung VALUES (12, 99)"), &original);
  EXPECT_EQ(ShowDatabaseError(original, false), original);
}

// Texts as a German-speaking server words them, for servers whose messages are translated.
TEST(DatabaseErrorText, GermanServerTexts)
{
  struct TCase
  {
    const char* Text;
    const char* State;
    QString Expected; // empty: unchanged
  };
  const TCase cases[] = {
      {"FEHLER:  Aktualisieren oder Löschen in Tabelle »einsatz« verletzt Fremdschlüssel-Constraint "
       "»fk_buchung_einsatz« von Tabelle »buchung«\nDETAIL:  Auf Schlüssel (einsatzid)=(1) wird noch aus Tabelle "
       "»buchung« verwiesen.",
       "23503", DeleteText.arg(QStringLiteral("Buchung"))},
      {"FEHLER:  Einfügen oder Aktualisieren in Tabelle »buchung« verletzt Fremdschlüssel-Constraint "
       "»fk_buchung_einsatz«\nDETAIL:  Schlüssel (einsatzid)=(99) ist nicht in Tabelle »einsatz« vorhanden.",
       "23503", QString()},
      {"FEHLER:  doppelter Schlüsselwert verletzt Unique-Constraint »uq__film__titel«\nDETAIL:  Schlüssel "
       "»(titel, jahr)=(Der Rabe (1963), 1963)« existiert bereits.",
       "23505",
       QStringLiteral("Sie können diesen Datensatz vom Typ Film nicht anlegen, weil es \"Der Rabe (1963), 1963\" "
                      "bereits gibt.")},
      // a key that guards a rule says what stands in the way, not which value repeats
      {"FEHLER:  doppelter Schlüsselwert verletzt Unique-Constraint »uq__tbdruck__einsatzid«\nDETAIL:  Schlüssel "
       "»(einsatzid)=(7)« existiert bereits.",
       "23505",
       QStringLiteral("Für diesen Einsatz steht bereits eine ungedruckte Rechnung, Schätzrechnung oder Stornorechnung "
                      "in den Druckjobs. Ein Einsatz kann nur einen ungedruckten Rechnungsbeleg haben.")},
  };
  for (const TCase& c : cases) {
    const QString text = QString::fromUtf8(c.Text);
    SCOPED_TRACE(c.Text);
    const QString expected = c.Expected.isEmpty() ? text : c.Expected;
    EXPECT_EQ(TranslateDatabaseError(text, QString::fromLatin1(c.State)), expected);
    EXPECT_EQ(TranslateDatabaseError(text), expected);
  }
}

// A row that the login's restriction to some distributors keeps it from writing, as the server words
// it in either language; a missing right of another kind keeps the server's text.
TEST(DatabaseErrorText, RowOfAnotherDistributor)
{
  const QString zahlung = FremderVerleihText.arg(QStringLiteral("Zahlung"));
  const struct
  {
    const char* Text;
    QString Expected; // empty: unchanged
  } cases[] = {
      {"ERROR:  new row violates row-level security policy for table \"zahlung\"", zahlung},
      {"ERROR:  new row violates row-level security policy (USING expression) for table \"einsatzberechnet\"",
       FremderVerleihText.arg(QStringLiteral("EinsatzBerechnet"))},
      {"FEHLER:  neue Zeile verletzt Policy für Sicherheit auf Zeilenebene für Tabelle »zahlung«", zahlung},
      {"ERROR:  permission denied for table zahlung", QString()},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.Text);
    SCOPED_TRACE(c.Text);
    const QString expected = c.Expected.isEmpty() ? text : c.Expected;
    EXPECT_EQ(TranslateDatabaseError(text, QStringLiteral("42501")), expected);
    EXPECT_EQ(TranslateDatabaseError(text), expected);
  }
}

TEST(DatabaseErrorText, OutOfMemoryAndDisplayNames)
{
  EXPECT_EQ(TranslateDatabaseError(QStringLiteral("ERROR:  out of memory\nDETAIL:  Failed on request of size 8.")),
            QStringLiteral("Diese Funktion konnte nicht ausgeführt werden, weil Ihr Arbeisspeicher nicht ausreichend "
                           "groß ist."));
  EXPECT_EQ(TranslateDatabaseError(QStringLiteral("FEHLER:  Speicher aufgebraucht"), QStringLiteral("53200")),
            QStringLiteral("Diese Funktion konnte nicht ausgeführt werden, weil Ihr Arbeisspeicher nicht ausreichend "
                           "groß ist."));
  const std::pair<const char*, const char*> names[] = {
      {"dispodiff", "Einsatz"},
      {"DISPODIFF", "Einsatz"},
      {"tbdruck", "TBDruck"},
      {"filmleihmietsatz", "FilmLeihmietsatz"},
      {"Buchung", "Buchung"},
      {"neutabelle", "Neutabelle"},
      {"", ""},
  };
  for (const auto& [name, shown] : names)
    EXPECT_EQ(TableDisplayName(QString::fromLatin1(name)), QString::fromLatin1(shown)) << name;
}

TEST(DatabaseErrorShow, SilentModeLogsAndOtherwiseTheErrorBoxShowsTheText)
{
  TnoxGlobals session;
  TUseSession use(session);
  const QString text = QStringLiteral("ERROR:  etwas ging schief");

  session.SilentMode = true;
  {
    TModalDriver none;
    EXPECT_EQ(ShowDatabaseError(text, true), text);
    EXPECT_FALSE(none.Shown());
    EXPECT_EQ(session.ZRLog(), QStringList{text});
  }

  session.SilentMode = false;
  TModalDriver box(QMessageBox::Ok);
  ShowDatabaseError(text, true);
  EXPECT_TRUE(box.Shown());
  EXPECT_EQ(box.Text(), text);
  EXPECT_EQ(box.Icon(), QMessageBox::Critical);
  EXPECT_EQ(session.ZRLog().size(), 1);
}

} // namespace
