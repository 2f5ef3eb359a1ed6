// The dispatch and return lists and the VPF export in the running program on the demo data: the
// program module's actions open the dialogs, the dispatch list of next play week lists its depots
// with how each receives its list and renders the copying plant's list as a PDF (stamping its
// rows); the e-mail depot is refused until mail dispatch exists; the VPF export writes the file of
// the company without e-mail and refuses the one with e-mail.

#include "StartedProgramTest.h"
#include "documents/engine/GRIMFilterStep.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "engagements/VPFListeFilterDialog.h"
#include "engagements/VersandlisteDruckenUnit.h"
#include "engagements/VersandlisteFilterFormUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestCompanyMail.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

void Bild(QWidget* fenster, const char* name)
{
  // kept for a person to look at, with MIRANDOL_SCREENSHOTS naming a folder
  if (const QString ordner = qEnvironmentVariable("MIRANDOL_SCREENSHOTS"); !ordner.isEmpty())
    fenster->grab().save(QDir(ordner).filePath(QString::fromLatin1(name)));
}

// The demo week: next play week.
void DemoWoche(QWidget* dialog)
{
  const QDate woche = ExecSQLDateTime(QStringLiteral("SELECT fnDemoSpielwoche() + 7")).date();
  auto* frame = dialog->findChild<TSpielwocheSelectionFrame*>();
  auto* wochen = frame->SpielwocheComboBox();
  wochen->setCurrentIndex(wochen->findText(woche.toString(QStringLiteral("dd.MM.yyyy"))));
  frame->SpielwocheComboBoxExitChange(wochen);
}

QStringList Eintraege(QComboBox* combo)
{
  QStringList texte;
  for (int i = 0; i < combo->count(); ++i)
    texte << combo->itemText(i);
  return texte;
}

} // namespace

class TVersandlisteModulTest : public TStartedProgramTest
{};

TEST_F(TVersandlisteModulTest, DispatchAndReturnListsOfTheDemoWeek)
{
  ASSERT_TRUE(Start());
  TTestSmtpServer server(CompanyMailServerOptions());
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"));
  // the query engine's dispatch-list definitions filter with the dispatch-list criteria
  for (const QString& kontext : {QStringLiteral("Versandliste"), QStringLiteral("Rücklaufliste")}) {
    const TGRIMFilterDialog* eintrag = TGRIMFilterDialogs::Instance().Find(kontext);
    ASSERT_NE(eintrag, nullptr);
    std::unique_ptr<TFilterForm> dialog(eintrag->Create(nullptr));
    EXPECT_NE(qobject_cast<TVersandlisteFilterFormV3*>(dialog.get()), nullptr);
  }
  TFormServicesRecorder recorder;
  QStringList gezeigt;
  noxReportServices().ShowPDF = [&gezeigt](const QString& datei) { gezeigt << datei; };
  noxReportServices().OpenFile = [&gezeigt](const QString& datei) { gezeigt << datei; };

  bool mailGezeigt = false;
  QStringList lager;
  TModalDriver versand([&](TVersandlisteFilterDialogV4* dialog) {
    DemoWoche(dialog);
    dialog->UpdateFilmlagerList();
    auto* depots = dialog->findChild<QComboBox*>(QStringLiteral("FilmlagerComboBox"));
    lager = Eintraege(depots);
    Bild(dialog, "versand-versandliste.png");
    depots->setCurrentIndex(depots->findText(QStringLiteral("Kopierwerk West (PDF)")));
    Q_EMIT depots->activated(depots->currentIndex());
    dialog->Drucken(false);
    depots->setCurrentIndex(depots->findText(QStringLiteral("Filmlager Nord (E-Mail)")));
    Q_EMIT depots->activated(depots->currentIndex());
    // the user sees the e-mail depot's mail before it goes
    TModalDriver mail([](TTBEMailForm* form) { form->OKButtonClick(); });
    dialog->Drucken(false);
    mailGezeigt = mail.Shown();
    dialog->reject();
  });
  ASSERT_TRUE(Program().Execute(QStringLiteral("VersandlisteDruckenAction")));
  ASSERT_TRUE(versand.Shown());
  EXPECT_TRUE(lager.contains(QStringLiteral("Kopierwerk West (PDF)"))) << lager.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(lager.contains(QStringLiteral("Filmlager Nord (E-Mail)"))) << lager.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(gezeigt.size(), 1) << recorder.Messages.join(QLatin1Char('\n')).toStdString();
  if (const QString ordner = qEnvironmentVariable("MIRANDOL_SCREENSHOTS"); !ordner.isEmpty())
    QFile::copy(gezeigt.first(), QDir(ordner).filePath(QStringLiteral("versand-versandliste.pdf")));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT InVersandliste FROM Einsatz WHERE TBNr = 4102")), 1);
  // the e-mail depot gets its list by mail, and its engagements are stamped
  EXPECT_TRUE(mailGezeigt);
  EXPECT_EQ(server.Messages(1).size(), 1);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT InVersandliste FROM Einsatz WHERE TBNr = 4101")), 1);

  QString titel;
  TModalDriver ruecklauf([&](TVersandlisteFilterDialogV4* dialog) {
    titel = dialog->windowTitle();
    Bild(dialog, "versand-ruecklaufliste.png");
    dialog->reject();
  });
  ASSERT_TRUE(Program().Execute(QStringLiteral("RuecklauflisteDruckenAction")));
  ASSERT_TRUE(ruecklauf.Shown());
  EXPECT_EQ(titel, QStringLiteral("Rücklaufliste"));
}

TEST_F(TVersandlisteModulTest, VPFExportWritesEachCompanysFileMailsItAndLogs)
{
  ASSERT_TRUE(Start());
  TTestSmtpServer server(CompanyMailServerOptions());
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"));
  TFormServicesRecorder recorder;
  QTemporaryDir ziel;
  ASSERT_TRUE(ziel.isValid());
  QString ordner;
  QString protokoll;
  bool mailGezeigt = false;
  // a file that was not mailed is opened for the user
  QStringList geoeffnet;
  noxReportServices().ShowPDF = [&geoeffnet](const QString& datei) { geoeffnet << datei; };
  noxReportServices().OpenFile = [&geoeffnet](const QString& datei) { geoeffnet << datei; };
  TModalDriver vpf([&](TVPFListeFilterForm* dialog) {
    dialog->OrdnerWaehlen = [&ziel](const QString&) { return ziel.path(); };
    DemoWoche(dialog);
    TModalDriver mail([](TTBEMailForm* form) { form->OKButtonClick(); });
    dialog->Exportieren();
    mailGezeigt = mail.Shown();
    ordner = dialog->FolderName();
    protokoll = dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
    Bild(dialog, "versand-vpfliste.png");
    dialog->reject();
  });
  ASSERT_TRUE(Program().Execute(QStringLiteral("VPFListeAction")));
  ASSERT_TRUE(vpf.Shown());
  EXPECT_TRUE(protokoll.contains(QStringLiteral("Datei exportiert"))) << protokoll.toStdString();
  // the company with an address gets its file by mail
  EXPECT_TRUE(mailGezeigt);
  EXPECT_EQ(server.Messages(1).size(), 1);
  EXPECT_FALSE(protokoll.contains(QStringLiteral("abgebrochen"))) << protokoll.toStdString();
  EXPECT_EQ(geoeffnet.size(), 1) << geoeffnet.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(QFile::exists(QDir(ordner).filePath(QStringLiteral("VPF Nord Abrechnung.pdf"))))
      << QDir(ordner).entryList().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(QFile::exists(QDir(ordner).filePath(QStringLiteral("Log.txt"))));
  EXPECT_GT(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBNr = 4101 AND VPFDatum IS NOT NULL")), 0);
}
