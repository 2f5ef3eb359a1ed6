// The delivered definitions that read a session table built by a print dialog of this area (the
// trailer list, the advertising list, the VPF list): each statement is prepared against the table
// that dialog's own builder has just made, so a change of the builder's columns that breaks a
// definition fails here.

#include "documents/engine/GRIMQueryUnit.h"
#include "engagements/ReklamelisteFilterDialogUnit.h"
#include "engagements/TrailerlisteDruckenUnit.h"
#include "engagements/VPFListeFilterDialog.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtSql/QSqlQuery>

namespace {

class TListenDefinitionenTest : public TDatabaseTest
{
protected:
  void TearDown() override
  {
    ResetReportServices();
    TDatabaseTest::TearDown();
  }

  // The delivered definitions whose statement reads `table`.
  static QList<int> DefinitionsReading(const QString& table)
  {
    // all keys first: loading a definition runs statements of its own on the session
    QList<int> delivered;
    QSqlQuery rows =
        noxGlobals->Run(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID BETWEEN 800000 AND 899999 "
                                       "ORDER BY RADOQueryID"));
    while (rows.next())
      delivered << rows.value(0).toInt();
    QList<int> ids;
    for (const int id : delivered) {
      TGRIMQuery definition;
      definition.LoadFromDB(id);
      if (definition.SQL.contains(table, Qt::CaseInsensitive))
        ids << definition.ID;
    }
    return ids;
  }

  // Prepares the statement of every definition in `ids` as a run without criteria sends it.
  static void Prepare(const QList<int>& ids)
  {
    for (const int id : ids) {
      TGRIMQuery definition;
      definition.LoadFromDB(id);
      QString sql = definition.SQL;
      sql.replace(
          QRegularExpression(QStringLiteral("\\[filter\\.[^\\]]*\\]"), QRegularExpression::CaseInsensitiveOption),
          QStringLiteral("NULL"));
      sql.replace(QRegularExpression(QStringLiteral("\\[filter\\]"), QRegularExpression::CaseInsensitiveOption),
                  QString());
      SCOPED_TRACE(sql.toStdString());
      EXPECT_NO_THROW(ExecSQLCommand(QStringLiteral("PREPARE rado_probe AS ") + sql));
      EXPECT_NO_THROW(ExecSQLCommand(QStringLiteral("DEALLOCATE rado_probe")));
    }
  }

  // Lets the dialog's run prepare the definitions at the moment the engine would run them.
  void PrepareWhenRun(const QList<int>& ids)
  {
    noxReportServices().ExecRADO = [this, ids](const TRADOAuftrag&) {
      ++fRuns;
      Prepare(ids);
      return QString();
    };
  }

  int fRuns = 0;
};

TEST_F(TListenDefinitionenTest, ListDefinitionsReadTheTablesTheirDialogsBuild)
{
  TFormServicesRecorder recorder;
  const QList<int> trailer = DefinitionsReading(QStringLiteral("tmp_Trailerliste"));
  ASSERT_FALSE(trailer.isEmpty());
  PrepareWhenRun(trailer);
  TTrailerlisteFilterDialog trailerDialog;
  EXPECT_TRUE(trailerDialog.Report()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(fRuns, 1);

  const QList<int> reklame = DefinitionsReading(QStringLiteral("tmp_Reklameliste"));
  ASSERT_FALSE(reklame.isEmpty());
  PrepareWhenRun(reklame);
  TReklamelisteFilterDialog reklameDialog;
  EXPECT_TRUE(reklameDialog.ReportButtonClick()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(fRuns, 2);

  const QList<int> vpf = DefinitionsReading(QStringLiteral("tmp_vpfexport"));
  ASSERT_FALSE(vpf.isEmpty());
  VPFExportTabelleAnlegen(QDateTime::currentDateTime(), QStringLiteral(" WHERE false"));
  Prepare(vpf);
}

} // namespace
