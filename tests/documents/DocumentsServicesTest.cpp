// The query engine behind the program's seams: with the documents services installed, the report
// dialog lists the demo definitions of its folder and runs one through the engine into the report
// form; the cancellation's depot list reaches the engine with the depot's definition and, by mail,
// its recipients; the start-up download writes the internal templates; the dispatch-list builder
// is the temp-table module's.

#include "documents/engine/GRIMDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/KonzernFormUnit.h"
#include "shell/StornoUnit.h"
#include "support/ExpectThrow.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestCompanyMail.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QListWidget>

namespace {

class TDocumentsServicesTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    InstallDocumentsServices();
    // every run is recorded on its way into the engine
    TnoxReportServices& services = noxReportServices();
    services.ExecRADO = [this, engine = services.ExecRADO](const TRADOAuftrag& auftrag) {
      Runs << auftrag;
      return engine(auftrag);
    };
    services.ShowPDF = [this](const QString& file) { Shown << file; };
    services.OpenFile = [](const QString&) {};
  }
  // The one PDF shown, when it exists and is one.
  bool OnePdfShown() const
  {
    if (Shown.size() != 1)
      return false;
    QFile file(Shown.first());
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
  }
  void TearDown() override
  {
    ResetReportServices();
    TGRIMData::Instance().Steps = TGRIMSteps();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  QList<TRADOAuftrag> Runs;
  QStringList Shown;
};

TEST_F(TDocumentsServicesTest, ReportDialogListsTheFolderAndShowsADefinitionAsPDF)
{
  TFormServicesRecorder recorder;
  TnoxBasisReportForm form;
  form.RADOFolderID = 900200;
  form.SetSQLWhere(QStringLiteral(" WHERE BetreiberID > 0"));
  form.FillVorlagen();
  QStringList names;
  for (int i = 0; i < form.VorlageListBox->count(); ++i)
    names << form.VorlageListBox->item(i)->text();
  EXPECT_EQ(names, (QStringList{QStringLiteral("Betreiber mit Bank"), QStringLiteral("Orte nach Filter"),
                                QStringLiteral("Theater je Ort")}));
  form.VorlageListBox->findItems(QStringLiteral("Betreiber mit Bank"), Qt::MatchExactly)
      .first()
      ->setCheckState(Qt::Checked);
  form.DruckenActionExecute();

  const int id =
      ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOQueryName = 'Betreiber mit Bank'"));
  ASSERT_EQ(Runs.size(), 1);
  EXPECT_EQ(Runs.first().RADOQueryID, id);
  EXPECT_EQ(Runs.first().SQLWhere, QStringLiteral(" WHERE BetreiberID > 0"));
  // the statement ran and the report form made the PDF that is shown
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(OnePdfShown()) << Shown.join(QLatin1Char('|')).toStdString();
  // the definition's template was cached on the way
  EXPECT_TRUE(
      QFileInfo::exists(QDir(GetUserTempFolder())
                            .filePath(QStringLiteral("RADO/Fast/") + QString::number(id) + kReportTemplateExtension)));
}

// The film browser's print folder holds the delivered film list; it runs with the browser's
// condition and is shown as a PDF.
TEST_F(TDocumentsServicesTest, FilmFolderListsTheDeliveredFilmListAndRunsItWithTheBrowsersCondition)
{
  TFormServicesRecorder recorder;
  TnoxBasisReportForm form;
  form.RADOFolderID = 800018;
  form.FillVorlagen();
  ASSERT_EQ(form.VorlageListBox->count(), 2);
  QListWidgetItem* liste = form.VorlageListBox->item(0);
  EXPECT_EQ(liste->text(), QStringLiteral("Filmliste"));
  EXPECT_EQ(form.VorlageListBox->item(1)->text(), QStringLiteral("Filmliste Excel"));
  liste->setCheckState(Qt::Checked);
  form.SetSQLWhere(QStringLiteral(" WHERE Aktiv = 1"));
  form.DruckenActionExecute();
  ASSERT_EQ(Runs.size(), 1);
  EXPECT_EQ(Runs.first().SQLWhere, QStringLiteral(" WHERE Aktiv = 1"));
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(OnePdfShown()) << Shown.join(QLatin1Char('|')).toStdString();
}

TEST_F(TDocumentsServicesTest, CancellationDepotListReachesTheEngineWithTheDepotsDefinition)
{
  const int lager = ExecSQL(QStringLiteral("INSERT INTO Filmlager (Filmlager, EMail, EMailCC) VALUES ('Lager Nord', "
                                           "'nord@example.org', 'kopie@example.org') RETURNING FilmlagerID"));
  const int vorlage =
      ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseJson) "
                             "VALUES ('Lager Nord', 800001, 'SELECT EinsatzID FROM tmp_Versandliste', 1) "
                             "RETURNING RADOQueryID"));
  const int einsatz = ExecSQLInt(QStringLiteral("SELECT min(EinsatzID) FROM Einsatz"));
  // the dispatch-list builder as the dispatch lists will register it
  noxReportServices().CreateVersandlisteTempTable = [lager](int, const QString& where) {
    ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS pg_temp.tmp_Versandliste"));
    ExecSQLCommand(
        QStringLiteral("CREATE TEMP TABLE tmp_Versandliste AS SELECT EinsatzID, %1 AS FilmlagerID FROM Einsatz ")
            .arg(lager)
        + where);
    return 1;
  };
  QString json;
  TGRIMData::Instance().Steps.ExportJson = [&json](const QString& file, const QString&) {
    json = file;
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  };
  TTestSmtpServer server(CompanyMailServerOptions());
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"));
  // silent: the depot messages go to the start-up log instead of a box, and the mail goes without
  // dialog
  Session().SilentMode = true;
  SendVersandlisteToFilmlager(einsatz);
  const QString log = Session().ZRLog().join(QLatin1Char('\n'));

  ASSERT_EQ(Runs.size(), 1);
  EXPECT_EQ(Runs.first().RADOQueryID, vorlage);
  EXPECT_EQ(Runs.first().ReportForm, noxReportForm::Versandliste);
  EXPECT_EQ(Runs.first().EMailTo, QStringLiteral("nord@example.org"));
  EXPECT_TRUE(Runs.first().Open);
  EXPECT_FALSE(json.isEmpty());
  // the export ran, and its output reached the depot's addresses at the mail server
  EXPECT_TRUE(log.isEmpty()) << log.toStdString();
  const QList<QJsonObject> mails = server.Messages(1);
  ASSERT_EQ(mails.size(), 1);
  QStringList empfaenger;
  for (const QJsonValue& value : mails[0][QStringLiteral("rcpt_tos")].toArray())
    empfaenger << value.toString();
  EXPECT_EQ(empfaenger, (QStringList{QStringLiteral("nord@example.org"), QStringLiteral("kopie@example.org")}));
  const QJsonArray anhang = mails[0][QStringLiteral("attachments")].toArray();
  ASSERT_EQ(anhang.size(), 1);
  EXPECT_EQ(anhang[0].toObject()[QStringLiteral("filename")].toString(), QFileInfo(json).fileName());
}

TEST_F(TDocumentsServicesTest, NetworkBrowsersCurrentRecordRunsItsDetailDefinition)
{
  const int theater = ExecSQLInt(QStringLiteral("SELECT min(TheaterID) FROM qryTheater"));
  const int betreiber = ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {theater});
  const int detail =
      ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, UseReport) "
                             "VALUES ('Detail', 800022, 3, 1) RETURNING RADOQueryID"));
  TFormServicesRecorder recorder;
  TKonzernForm form;
  form.SetParameter(kfdmTheater, -1, betreiber, theater, -1);
  form.DruckenAktuellenActionExecute();
  ASSERT_EQ(Runs.size(), 1);
  EXPECT_EQ(Runs.first().RADOQueryID, detail);
  EXPECT_EQ(Runs.first().SQLWhere, QStringLiteral(" WHERE TheaterID = %1").arg(theater));
  // the definition has no template: the error route says once which file it missed
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(recorder.Errors.size(), 1);
  EXPECT_TRUE(recorder.Errors.first().endsWith(QStringLiteral("/RADO/Fast/%1.xml wurde nicht gefunden.").arg(detail)))
      << recorder.Errors.first().toStdString();
}

TEST_F(TDocumentsServicesTest, DefinitionRunByHandCopiesItsOutputToTheTarget)
{
  QTemporaryDir target;
  const int id =
      ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseJson, TargetDir) "
                             "VALUES ('Handlauf', 900200, 'SELECT 1 AS Nr', 1, ?) RETURNING RADOQueryID"),
              {target.filePath(QStringLiteral("ergebnis_{Nr}.json"))});
  TGRIMData::Instance().Steps.ExportJson = [](const QString& file, const QString&) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[{\"Nr\":1}]");
  };
  TFormServicesRecorder recorder;
  EXPECT_TRUE(noxReportServices().ExportDefinition(id)) << recorder.Messages.join(QLatin1Char(' ')).toStdString();
  QFile copied(target.filePath(QStringLiteral("ergebnis_1.json")));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), QByteArray("[{\"Nr\":1}]"));
}

TEST_F(TDocumentsServicesTest, StartUpDownloadWritesTheInternalTemplates)
{
  ExecSQLCommand(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, Report) VALUES "
                                "('Kopfzeile', 801001, convert_to('<Report/>', 'UTF8')), "
                                "('Fuss', 801002, convert_to('<Report/>', 'UTF8'))"));
  noxReportServices().DownloadInternalReportTemplates();
  const QDir fast(QDir(GetUserTempFolder()).filePath(QStringLiteral("RADO/Fast/Vorlagen")));
  EXPECT_TRUE(QFileInfo::exists(fast.filePath(QStringLiteral("Kopfzeile") + kReportTemplateExtension)));
  EXPECT_TRUE(QFileInfo::exists(fast.filePath(QStringLiteral("Internal/Fuss") + kReportTemplateExtension)));
}

TEST_F(TDocumentsServicesTest, DispatchListBuilderIsTheModulesAndDefinitionSQLIsTheAssembledStatement)
{
  // both modes build the session table the templates read, here for a selection without rows
  for (int modus : {0, 1}) {
    EXPECT_EQ(noxReportServices().CreateVersandlisteTempTable(modus, QStringLiteral(" WHERE EinsatzID = -1")), 0);
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_Versandliste")), 0);
  }
  // the mail step is registered with the module
  EXPECT_TRUE(noxReportServices().EMailVersandVerfuegbar());
  const int id =
      ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOQueryName = 'Betreiber mit Bank'"));
  EXPECT_EQ(noxReportServices().DefinitionSQL(id),
            QStringLiteral("SELECT BetreiberID, Betreiber, Kundennummer, Bank, IBAN FROM qryBetreiber WHERE 1=1  "
                           "AND (BetreiberID > 0) ORDER BY Betreiber"));
}

} // namespace
