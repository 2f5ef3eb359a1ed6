// Every path that runs a statement a user typed or a definition stores goes through the read-only
// guard: the export run, the editor's column read (its generators), the report designer's rows, a
// dunning letter's dataset and the spreadsheet wizard's field lists. Each is fed a text that commits and writes after a harmless
// first statement, one that closes the subquery it is wrapped in by itself, and a call of a writing
// function, inside a caller's transaction holding an uncommitted row. Nothing may be written, the
// caller's transaction must stay open with its row uncommitted, and the user reads the German
// one-statement or read-only message.

#include "documents/designer/XMLExportDatenForm.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/export/XLSXAssistantForm.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_XMLExportDatenForm.h"

#include <QtCore/QCoreApplication>
#include <QtSql/QSqlField>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <functional>

namespace {

constexpr int kOrdner = 990600;

// The message the user reads after the path ran the text; empty when the path accepted it.
using TPfad = std::function<QString(const QString& sql)>;

class TReadOnlyGuardPathsTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SetUserIsAdmin(true);
    Recorder = std::make_unique<TFormServicesRecorder>();
    ExecSQLCommand(QStringLiteral("INSERT INTO RADOFolder (RADOFolderID, RADOParentFolderID, RADOFolderName) "
                                  "VALUES (?, 0, 'Wächter')"),
                   {kOrdner});
    ExecSQLCommand(QStringLiteral("CREATE TABLE ro_pfad (nr integer)"));
    ExecSQLCommand(QStringLiteral("CREATE SEQUENCE ro_pfad_seq"));
    ExecSQLCommand(QStringLiteral("SELECT setval('ro_pfad_seq', 50)"));
    ExecSQLCommand(QStringLiteral("CREATE FUNCTION ro_pfad_schreiben() RETURNS integer LANGUAGE sql AS "
                                  "'INSERT INTO ro_pfad VALUES (99) RETURNING 1'"));
    fZweite = NewSession();
  }
  void TearDown() override
  {
    TGRIMData::Instance().RADOExportQuery().Close();
    fZweite.reset();
    Recorder.reset();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // The last error the user was shown, or empty.
  QString LetzterFehler() const { return Recorder->Errors.isEmpty() ? QString() : Recorder->Errors.last(); }

  std::unique_ptr<TnoxGlobals> fZweite;
  std::unique_ptr<TFormServicesRecorder> Recorder;
};

QString Meldung(const std::function<void()>& lauf)
{
  try {
    lauf();
  } catch (const ENoxError& error) {
    return error.Message();
  }
  return QString();
}

} // namespace

TEST_F(TReadOnlyGuardPathsTest, EveryPathRefusesWritesAndLeavesTheCallersTransactionAlone)
{
  const std::pair<const char*, TPfad> pfade[] = {
      {"Exportlauf",
       [](const QString& sql) {
         return Meldung([&] {
           TGRIMRunGuard run;
           TGRIMQuery query;
           query.SQL = sql;
           query.DoExport(false, false);
         });
       }},
      {"Designerzeilen", [](const QString& sql) { return Meldung([&] { OpenReportDesignerRows(sql); }); }},
      {"Datensatz eines Mahnbriefs",
       [](const QString& sql) {
         TReportTable tabelle;
         return Meldung([&] { FillReportTable(tabelle, sql); });
       }},
      {"Spalten des Editors",
       [this](const QString& sql) {
         Recorder->Errors.clear();
         TXMLExportDatenForm form;
         form.FolderID = kOrdner;
         form.PrepareShow(0, bmNeuaufnahme, QString(), 0);
         form.Controls().SQLNoContextMemo->setPlainText(sql);
         form.JsonTemplateErzeugen();
         return LetzterFehler();
       }},
      {"XLSX-Assistent", [this](const QString& sql) {
         Recorder->Errors.clear();
         TXLSXAssistantForm wizard;
         wizard.QuerySQL = sql;
         wizard.show();
         wizard.FormatierteTabelleRadio->setChecked(true);
         wizard.NextButton()->click();
         wizard.NextButton()->click();
         return LetzterFehler();
       }}};
  struct TText
  {
    const char* Sql;
    QString Erwartet;
  };
  const TText texte[] = {
      {"SELECT 1; COMMIT; SELECT setval('ro_pfad_seq', 1)", kNurEineAnweisung},
      {"SELECT 1) x; COMMIT; SELECT setval('ro_pfad_seq', 1) FROM (SELECT 1", kNurEineAnweisung},
      {"SELECT ro_pfad_schreiben() AS n", kNurLesen},
  };
  // The column reads ask for no row: a writing function in the select list is never called there,
  // nothing is written, and there is nothing to refuse.
  const auto liestZeilen = [](const char* name) {
    return std::string(name) != "Spalten des Editors" && std::string(name) != "XLSX-Assistent";
  };
  for (const auto& [name, pfad] : pfade) {
    for (const TText& text : texte) {
      SCOPED_TRACE(std::string(name) + ": " + text.Sql);
      TTransactionScope offen(Session());
      ExecSQLCommand(QStringLiteral("INSERT INTO ro_pfad VALUES (1)"));
      const QString vorher = ExecSQLString(QStringLiteral("SELECT txid_current()::text"));
      const QString meldung = pfad(QString::fromUtf8(text.Sql));
      // the export run says the read-only refusal in the words of a query
      if (text.Erwartet == kNurLesen && !liestZeilen(name)) {
        EXPECT_EQ(meldung, QString());
      } else if (text.Erwartet == kNurLesen) {
        EXPECT_TRUE(meldung.endsWith(QStringLiteral("nur lesen; es wurde nichts geändert."))) << meldung.toStdString();
      } else {
        EXPECT_EQ(meldung, text.Erwartet);
      }
      ASSERT_TRUE(Session().InTransaction());
      // the same transaction, still open, its row still there and still uncommitted
      EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT txid_current()::text")), vorher);
      EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM ro_pfad")), 1);
      EXPECT_EQ(ExecSQL(*fZweite, QStringLiteral("SELECT count(*) FROM ro_pfad")), 0);
      EXPECT_EQ(ExecSQL(*fZweite, QStringLiteral("SELECT last_value FROM ro_pfad_seq")), 50);
      offen.Rollback();
      EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM ro_pfad")), 0);
    }
  }
}

TEST_F(TReadOnlyGuardPathsTest, ASubqueryClosedByTheTextItselfCreatesNothing)
{
  // the text of the report: wrapped unchecked, it closed the column read's subquery and created a
  // table; the keyword check of the run refuses it already, the other paths by the guard
  const QString sql = QStringLiteral("SELECT 1) x; COMMIT; CREATE TABLE ro_neu(a int); SELECT * FROM (SELECT 1");
  EXPECT_EQ(Meldung([&] { OpenReportDesignerRows(sql); }), kNurEineAnweisung);
  TXMLExportDatenForm form;
  form.FolderID = kOrdner;
  form.PrepareShow(0, bmNeuaufnahme, QString(), 0);
  form.Controls().SQLNoContextMemo->setPlainText(sql);
  form.JsonTemplateErzeugen();
  EXPECT_EQ(LetzterFehler(), kNurEineAnweisung);
  Recorder->Errors.clear();
  TXLSXAssistantForm wizard;
  wizard.QuerySQL = sql;
  wizard.show();
  wizard.FormatierteTabelleRadio->setChecked(true);
  wizard.NextButton()->click();
  wizard.NextButton()->click();
  EXPECT_EQ(LetzterFehler(), kNurEineAnweisung);
  EXPECT_TRUE(ExecSQLString(*fZweite, QStringLiteral("SELECT to_regclass('ro_neu')::text")).isEmpty());
}

TEST_F(TReadOnlyGuardPathsTest, AReadingStatementStillGivesItsRowsAndColumns)
{
  const QString sql = QStringLiteral("SELECT 7 AS nr, 'a'::text AS name, DATE '2026-01-02' AS tag; -- Ende");
  OpenReportDesignerRows(sql);
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  ASSERT_EQ(rows.Rows.size(), 1);
  EXPECT_EQ(rows.Fields.fieldName(2), QStringLiteral("tag"));
  EXPECT_EQ(rows.Rows.first().value(QStringLiteral("tag")).toDate(), QDate(2026, 1, 2));
  EXPECT_EQ(rows.Rows.first().value(QStringLiteral("nr")).toInt(), 7);
  const QSqlRecord spalten = ReadOnlyColumns(sql);
  ASSERT_EQ(spalten.count(), 3);
  EXPECT_EQ(spalten.field(0).metaType().id(), QMetaType::Int);
  EXPECT_EQ(spalten.field(2).metaType().id(), QMetaType::QDate);
  EXPECT_EQ(spalten.field(2).typeID(), 1082); // the date type's oid, as the driver gives it
}
