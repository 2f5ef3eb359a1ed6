// A definition's statement, run by the ordinary demo login through the query engine, takes nothing
// for its session beyond its step: the keyword check refuses the advisory-lock functions, a lock a
// called function takes is gone when the step ends, and so is a setting the statement makes for the
// session; the server's refusal of a read-write switch reaches the user in German. Each holds with
// and without a transaction of the caller, and the program's own print-run lock stays held.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QFile>

#include <optional>

namespace {

// the invoice numbering's lock class
constexpr int kNummernSperre = 2125;

class TDefinitionSchrittTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fOrdner = ExecSQL(Session(), QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) "
                                                "VALUES (0, 'Schritt') RETURNING RADOFolderID"));
    // made beforehand by the owner: a read-only transaction creates no function
    ExecSQLCommand(Session(), QStringLiteral("CREATE FUNCTION sperre() RETURNS integer LANGUAGE sql AS "
                                             "'SELECT pg_advisory_lock(2125, 1); SELECT 1'"));
    ExecSQLCommand(Session(), QStringLiteral("CREATE TABLE schritt_probe (nr integer)"));
    ExecSQLCommand(Session(), QStringLiteral("GRANT SELECT, INSERT ON schritt_probe TO zrrole"));
    fDemo = NewDemoSession();
    fUse.emplace(*fDemo);
    fPid = ExecSQL(*fDemo, QStringLiteral("SELECT pg_backend_pid()"));
    TGRIMData::Instance().Steps.ExportJson = [](const QString& file, const QString&) {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write("[]");
    };
  }
  void TearDown() override
  {
    TGRIMData::Instance().Steps = TGRIMSteps();
    fUse.reset();
    fDemo.reset();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  int Definition(const QString& sql)
  {
    return ExecSQL(
        Session(),
        QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, SQLNoContext, "
                       "UseJson) VALUES ('D' || (random() * 1e9)::bigint, ?, 0, ?, 1) RETURNING RADOQueryID"),
        {fOrdner, sql});
  }

  // Runs the stored definition as the demo login, as the definition browser does.
  static bool Ausfuehren(int id)
  {
    QString path;
    return TGRIMData::Instance().ExecRADO(id, QStringLiteral("Titel"), QString(), QString(), QString(), QString(), path,
                                          QString(), QString(), QString(), false, false, QString(), noxReportForm::None,
                                          nullptr);
  }

  // The advisory locks the demo's connection holds, as the server lists them.
  int SperrenDesDemos()
  {
    return ExecSQL(Session(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = ?"),
                   {fPid});
  }

  std::unique_ptr<TnoxGlobals> fDemo;
  std::optional<TUseSession> fUse;
  int fOrdner = 0;
  int fPid = 0;
};

TEST_F(TDefinitionSchrittTest, TheKeywordCheckRefusesTheAdvisoryLockFunctions)
{
  const std::pair<const char*, const char*> faelle[] = {
      {"SELECT pg_advisory_lock(2125, fnRechnungsnummerSchluessel(current_date, NULL)) AS x", "pg_advisory_lock"},
      {"SELECT pg_try_advisory_lock_shared(2125, 1) AS x", "pg_try_advisory_lock_shared"},
  };
  for (const auto& [sql, wort] : faelle) {
    SCOPED_TRACE(sql);
    TFormServicesRecorder recorder;
    EXPECT_FALSE(Ausfuehren(Definition(QString::fromUtf8(sql))));
    const QString meldung =
        QStringLiteral("Unerlaubter Ausdruck \"") + QString::fromUtf8(wort) + QStringLiteral("\" in SQL-Statement!");
    EXPECT_EQ(TGRIMData::Instance().LastErrorMessage(), meldung);
    EXPECT_EQ(recorder.Messages, QStringList{meldung});
    EXPECT_EQ(SperrenDesDemos(), 0);
  }
}

TEST_F(TDefinitionSchrittTest, ALockTakenInACalledFunctionEndsWithTheStep)
{
  const int id = Definition(QStringLiteral("SELECT sperre() AS x"));
  auto andere = NewSession();
  for (const bool aufruferTransaktion : {false, true}) {
    SCOPED_TRACE(aufruferTransaktion ? "in der Transaktion des Aufrufers" : "ohne Transaktion");
    // a print run the program holds meanwhile on the same session
    TDrucklaufSperre drucklauf(*fDemo, 1, 0);
    ASSERT_TRUE(drucklauf.Erhalten());
    {
      std::optional<TTransactionScope> offen;
      if (aufruferTransaktion)
        offen.emplace(*fDemo);
      TFormServicesRecorder recorder;
      ASSERT_TRUE(Ausfuehren(id)) << TGRIMData::Instance().LastErrorMessage().toStdString();
      EXPECT_EQ(SperrenDesDemos(), 0);
      // another workstation numbers invoices at once, without waiting for the demo to end
      EXPECT_EQ(ExecSQLString(*andere, QStringLiteral("SELECT pg_try_advisory_lock(?, 1)::text"), {kNummernSperre}),
                QStringLiteral("true"));
      ExecSQLCommand(*andere, QStringLiteral("SELECT pg_advisory_unlock_all()"));
      EXPECT_EQ(fDemo->InTransaction(), aufruferTransaktion);
    }
    // the print run is still the program's
    TDrucklaufSperre zweiterPlatz(*andere, 1, 0);
    EXPECT_FALSE(zweiterPlatz.Erhalten());
  }
}

TEST_F(TDefinitionSchrittTest, ASettingMadeForTheSessionEndsWithTheStep)
{
  struct TFall
  {
    const char* Name;
    const char* Wert;
  };
  // a temporary table that stands in for a real one; transactions read-only from now on; dates the
  // program no longer reads
  const TFall faelle[] = {
      {"search_path", "pg_temp, public, dbo"},
      {"default_transaction_read_only", "on"},
      {"DateStyle", "SQL, MDY"},
  };
  for (const bool aufruferTransaktion : {false, true}) {
    for (const TFall& fall : faelle) {
      SCOPED_TRACE(std::string(fall.Name) + (aufruferTransaktion ? " in der Transaktion des Aufrufers" : ""));
      const QString lesen = QStringLiteral("SELECT current_setting('%1')").arg(QString::fromUtf8(fall.Name));
      const QString vorher = ExecSQLString(*fDemo, lesen);
      const int id = Definition(QStringLiteral("SELECT set_config('%1', '%2', false) AS x")
                                    .arg(QString::fromUtf8(fall.Name), QString::fromUtf8(fall.Wert)));
      std::optional<TTransactionScope> offen;
      if (aufruferTransaktion)
        offen.emplace(*fDemo);
      TFormServicesRecorder recorder;
      ASSERT_TRUE(Ausfuehren(id)) << TGRIMData::Instance().LastErrorMessage().toStdString();
      EXPECT_EQ(ExecSQLString(*fDemo, lesen), vorher);
      offen.reset();
      EXPECT_EQ(ExecSQLString(*fDemo, lesen), vorher);
    }
  }
  // the demo's session still writes in the transactions it begins
  TTransactionScope schreiben(*fDemo);
  EXPECT_NO_THROW(ExecSQLCommand(*fDemo, QStringLiteral("INSERT INTO schritt_probe VALUES (1)")));
}

TEST_F(TDefinitionSchrittTest, SwitchingOffReadOnlyIsRefusedInGermanAndChangesNothing)
{
  const int id = Definition(QStringLiteral("SELECT set_config('transaction_read_only', 'off', false) AS x"));
  for (const bool aufruferTransaktion : {false, true}) {
    SCOPED_TRACE(aufruferTransaktion ? "in der Transaktion des Aufrufers" : "ohne Transaktion");
    std::optional<TTransactionScope> offen;
    if (aufruferTransaktion)
      offen.emplace(*fDemo);
    TFormServicesRecorder recorder;
    EXPECT_FALSE(Ausfuehren(id));
    const QString meldung = TGRIMData::Instance().LastErrorMessage();
    EXPECT_TRUE(meldung.startsWith(QStringLiteral("Die Anweisung versucht, den Schreibschutz")))
        << meldung.toStdString();
    EXPECT_TRUE(meldung.endsWith(QStringLiteral("es wurde nichts geändert."))) << meldung.toStdString();
    EXPECT_EQ(recorder.Messages, QStringList{meldung});
    // the caller's transaction, or the next one, writes as before
    EXPECT_EQ(fDemo->InTransaction(), aufruferTransaktion);
    TTransactionScope schreiben(*fDemo);
    EXPECT_EQ(ExecSQLString(*fDemo, QStringLiteral("SELECT current_setting('transaction_read_only')")),
              QStringLiteral("off"));
    EXPECT_NO_THROW(ExecSQLCommand(*fDemo, QStringLiteral("INSERT INTO schritt_probe VALUES (1)")));
  }
}

} // namespace
