// The dispatch and return lists and the VPF export in the running program on the demo data: the
// program module's actions open the dialogs, the dispatch list of next play week lists its depots
// with how each receives its list and renders the copying plant's list as a PDF (stamping its
// rows); the e-mail depot is refused until mail dispatch exists; the VPF export writes the file of
// the company without e-mail and refuses the one with e-mail.

#include "StartedProgramTest.h"
#include "documents/engine/GRIMFilterStep.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "engagements/VPFListeFilterDialog.h"
#include "engagements/VersandlisteDruckenUnit.h"
#include "engagements/VersandlisteFilterFormUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/forms/noxReportServices.h"
#include "shell/PDFViewerFormUnit.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"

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
  const QDate woche =
      ExecSQLDateTime(QStringLiteral("SELECT fnSpielwoche(current_date::timestamp, 1)::date + 7")).date();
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
    dialog->Drucken(false);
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
  // the e-mail depot: refused, nothing stamped
  EXPECT_TRUE(recorder.Messages.last().startsWith(QStringLiteral("Der E-Mail-Versand ist noch nicht verfügbar")));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT InVersandliste FROM Einsatz WHERE TBNr = 4101")), 0);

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

TEST_F(TVersandlisteModulTest, VPFExportWritesTheCompanyWithoutMailAndItsLog)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder recorder;
  QTemporaryDir ziel;
  ASSERT_TRUE(ziel.isValid());
  QString ordner;
  QString protokoll;
  TModalDriver vpf([&](TVPFListeFilterForm* dialog) {
    dialog->OrdnerWaehlen = [&ziel](const QString&) { return ziel.path(); };
    DemoWoche(dialog);
    // the test machine's desktop has no program for PDFs: the export's PDF shows in the own viewer
    TModalDriver viewer([](TPDFViewerForm* pdf) { pdf->SchliessenMenu->trigger(); });
    dialog->Exportieren();
    EXPECT_TRUE(viewer.Shown());
    ordner = dialog->FolderName();
    protokoll = dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
    Bild(dialog, "versand-vpfliste.png");
    dialog->reject();
  });
  ASSERT_TRUE(Program().Execute(QStringLiteral("VPFListeAction")));
  ASSERT_TRUE(vpf.Shown());
  EXPECT_TRUE(protokoll.contains(QStringLiteral("Datei exportiert"))) << protokoll.toStdString();
  EXPECT_TRUE(
      protokoll.contains(QStringLiteral("Digital Cinema Partner: Der E-Mail-Versand ist noch nicht verfügbar.")))
      << protokoll.toStdString();
  EXPECT_TRUE(QFile::exists(QDir(ordner).filePath(QStringLiteral("VPF Nord Abrechnung.pdf"))))
      << QDir(ordner).entryList().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(QFile::exists(QDir(ordner).filePath(QStringLiteral("Log.txt"))));
  EXPECT_GT(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBNr = 4101 AND VPFDatum IS NOT NULL")), 0);
}
