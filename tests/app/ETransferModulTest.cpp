// The booking file in the started program, from end to end: the engagement window's "Im eTransfer
// Format exportieren" writes the file of its condition where the save dialog says (and asks before it
// replaces one, and says why when it wrote none), "Im eTransfer Format mailen" opens the mail window
// whose mail goes through the program's mail dialog to a real mail server, and a print run by
// eTransfer attaches the booking file of its engagements beside the PDF.

#include "ModalSequence.h"
#include "StartedProgramTest.h"
#include "documents/engine/TempTableDataUnit.h"
#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "documents/printjobs/DruckjobVersandUnit.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "settlement/AbrechnungDatenUnit.h"
#include "settlement/ETransferFormUnit.h"
#include "settlement/ETransferImportFormUnit.h"
#include "settlement/ETransferMailFormUnit.h"
#include "settlement/ETransferZuweisenDatenUnit.h"
#include "settlement/TheaterAbrechnungBox.h"
#include "shell/TBSuchenUnit.h"
#include "shell/VerleihMailUnit.h"
#include "shell/core/TBDruckUnit.h"
#include "support/DemoBeispiel.h"
#include "support/FileDialogInput.h"
#include "support/FileSizeLimit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TestCompanyMail.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"
#include "support/WaitLimit.h"

#include <algorithm>
#include <optional>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListView>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>

namespace {

const QByteArray kDeklaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<BOOKINGS>\r\n";

class TETransferModulTest : public TStartedProgramTest
{
protected:
  // The demo's companies send through a local server.
  void MailServer()
  {
    fServer = std::make_unique<TTestSmtpServer>(CompanyMailServerOptions());
    PointCompaniesAtMailServer(*fServer, QStringLiteral(", AutoBCC = NULL"));
  }

  std::unique_ptr<TTestSmtpServer> fServer;
};

TEST_F(TETransferModulTest, TheEngagementWindowExportsItsConditionToTheChosenFile)
{
  ASSERT_TRUE(Start());
  QWidget fenster;
  QString bedingung;
  TEinsatzFensterKontext kontext;
  kontext.AktuelleZeile = [] { return TEinsatzZeile(); };
  kontext.CurrentCondition = [&] { return bedingung; };
  TEinsatzAktionen aktionen(&fenster, *noxGlobals, kontext);

  {
    TModalDriver keine(QMessageBox::Ok);
    aktionen.ETransferExportierenAction->trigger();
    EXPECT_EQ(keine.Text(), QStringLiteral("Keine Filterauswahl vorhanden"));
  }

  const int einsatz = ExecSQLInt(QStringLiteral("SELECT min(EinsatzID) FROM Einsatz WHERE Stornodatum IS NULL"));
  bedingung = QStringLiteral(" WHERE EinsatzID = %1").arg(einsatz);
  const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz});
  QTemporaryDir ordner;
  const QString datei = ordner.filePath(QStringLiteral("buchungen.xml"));
  QStringList filter;
  {
    TModalSequence folge;
    folge.Then([&](QFileDialog* dialog) {
      filter = dialog->nameFilters();
      // typed without extension: the dialog adds ".xml"
      DateinameEingeben(*dialog, ordner.filePath(QStringLiteral("buchungen")));
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    aktionen.ETransferExportierenAction->trigger();
    EXPECT_TRUE(folge.Done());
  }
  EXPECT_EQ(filter, QStringList{QStringLiteral("XML - Files (*.xml)")});
  const QByteArray xml = ReadFileBytes(datei);
  EXPECT_TRUE(xml.startsWith(kDeklaration));
  EXPECT_TRUE(xml.contains(QByteArray("<TB>" + tb.toLatin1() + "</TB>")));
  EXPECT_TRUE(xml.endsWith("</BOOKINGS>"));

  // the file is there: replaced only after the user said yes
  QFile::resize(datei, 10);
  {
    TModalSequence folge;
    folge
        .Then([&](QFileDialog* dialog) {
          DateinameEingeben(*dialog, datei);
          QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        })
        .Then([](QMessageBox* frage) { frage->button(QMessageBox::Yes)->click(); });
    aktionen.ETransferExportierenAction->trigger();
    EXPECT_TRUE(folge.Done()) << folge.Shown().join(u'|').toStdString();
  }
  EXPECT_EQ(ReadFileBytes(datei).size(), xml.size());
}

// What the export could not do reaches the user, and the file it was to replace stays as it was: a
// condition that selects no engagement writes no file and says so; a disk that fills up while the
// file is written is named with the file.
TEST_F(TETransferModulTest, TheEngagementWindowsExportSaysWhyItWroteNoFile)
{
  ASSERT_TRUE(Start());
  QWidget fenster;
  QString bedingung = QStringLiteral(" WHERE EinsatzID = -1");
  TEinsatzFensterKontext kontext;
  kontext.AktuelleZeile = [] { return TEinsatzZeile(); };
  kontext.CurrentCondition = [&] { return bedingung; };
  TEinsatzAktionen aktionen(&fenster, *noxGlobals, kontext);
  QTemporaryDir ordner;
  const QString datei = ordner.filePath(QStringLiteral("buchungen.xml"));
  QFile alt(datei);
  ASSERT_TRUE(alt.open(QIODevice::WriteOnly) && alt.write("alt") == 3);
  alt.close();
  // chooses the file, says yes to replacing it and confirms the message that follows; with `platte`
  // the disk is full from the yes to the message
  std::optional<TFileSizeLimit> voll;
  const auto exportieren = [&](bool platte) {
    TModalSequence folge;
    folge
        .Then([&](QFileDialog* dialog) {
          DateinameEingeben(*dialog, datei);
          QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        })
        .Then([&](QMessageBox* frage) {
          if (platte)
            voll.emplace(100);
          frage->button(QMessageBox::Yes)->click();
        })
        .Then([&](QMessageBox* meldung) {
          voll.reset();
          meldung->button(QMessageBox::Ok)->click();
        });
    aktionen.ETransferExportierenAction->trigger();
    voll.reset();
    EXPECT_TRUE(folge.Done()) << folge.Shown().join(u'|').toStdString();
    return folge.Shown().isEmpty() ? QString() : folge.Shown().last();
  };

  EXPECT_EQ(exportieren(false),
            QStringLiteral("Meldung: Die Filterauswahl enthält keine Einsätze. Es wurde keine Datei geschrieben."));
  EXPECT_EQ(ReadFileBytes(datei), QByteArray("alt"));

  bedingung = QStringLiteral(" WHERE EinsatzID = %1")
                  .arg(ExecSQLInt(QStringLiteral("SELECT min(EinsatzID) FROM Einsatz WHERE Stornodatum IS NULL")));
  const QString meldung = exportieren(true);
  EXPECT_TRUE(meldung.startsWith(QStringLiteral("Meldung: Die Datei %1 kann nicht geschrieben werden: ").arg(datei)))
      << meldung.toStdString();
  EXPECT_EQ(ReadFileBytes(datei), QByteArray("alt"));
  EXPECT_EQ(QDir(ordner.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("buchungen.xml")});
}

TEST_F(TETransferModulTest, TheMailWindowSendsThroughTheProgramsMailDialog)
{
  ASSERT_TRUE(Start());
  MailServer();
  QWidget fenster;
  TEinsatzFensterKontext kontext;
  kontext.AktuelleZeile = [] { return TEinsatzZeile(); };
  kontext.CurrentCondition = [] { return QString(); };
  TEinsatzAktionen aktionen(&fenster, *noxGlobals, kontext);

  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET DispoExternKontaktID = 0"));
  const int kontakt = ExecSQLInt(QStringLiteral("INSERT INTO Kontakt (Kontakt, eMail) VALUES ('Dispo Nord', "
                                                "'nord@dispo.example') RETURNING KontaktID"));
  const int betreiber = ExecSQLInt(
      QStringLiteral(
          "INSERT INTO Betreiber (Betreiber, DispoExternKontaktID) VALUES ('Nordkino', ?) RETURNING BetreiberID"),
      {kontakt});
  QString woche;
  QString wochenText;
  QStringList kontakte;
  QString an, betreff, anhang;
  TModalSequence folge;
  folge.Then([&](TeTransferMailForm* form) {
    wochenText = form->findChild<TSpielwocheSelectionFrame*>()->SpielwocheComboBox()->currentText();
    const QDate spielwoche = form->Spielwoche();
    woche = spielwoche.toString(QStringLiteral("dd.MM.yyyy"));
    for (int i = 0; i < form->KontaktComboBox()->count(); ++i)
      kontakte << form->KontaktComboBox()->itemText(i);
    // an engagement of the office's operator in the week the window offers, at the demo's first cinema
    ExecSQLCommand(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                  "TerminVon, TerminBis, LMSatz, TBEmpfaenger) "
                                  "SELECT 9701, 1, 2099, FilmID, TheaterID, HausID, ?, ?, ?, 0.5, 1 FROM Einsatz "
                                  "ORDER BY EinsatzID LIMIT 1"),
                   {betreiber, spielwoche, spielwoche.addDays(6)});
    KeepScreenshot(*form, QStringLiteral("etransfer-mail.png"));
    // clicked once this action returned, so that the mail dialog is the next window of the sequence
    QTimer::singleShot(0, form, [form] {
      form->EMailButton()->click();
      form->SchliessenButton()->click();
    });
  });
  folge.Then([&](TTBEMailForm* dialog) {
    an = dialog->To();
    betreff = dialog->Subject();
    anhang = dialog->Anhang();
    KeepScreenshot(*dialog, QStringLiteral("etransfer-mail-dialog.png"));
    dialog->OKButton()->click();
  });
  aktionen.ETransferMailenAction->trigger();
  EXPECT_TRUE(folge.Done()) << folge.Shown().join(u'|').toStdString();

  EXPECT_EQ(wochenText, QStringLiteral("nächste Spielwoche"));
  EXPECT_EQ(kontakte,
            (QStringList{QStringLiteral("<alle Kontakte>"), QStringLiteral("Dispo Nord | nord@dispo.example")}));
  EXPECT_EQ(an, QStringLiteral("nord@dispo.example"));
  EXPECT_EQ(betreff, QStringLiteral("eTransfer Datei für Spielwoche ") + woche);
  const QList<QJsonObject> mails = fServer->Messages(1);
  ASSERT_EQ(mails.size(), 1);
  EXPECT_EQ(mails[0][QStringLiteral("headers")].toObject()[QStringLiteral("subject")].toString(), betreff);
  const QJsonArray anhaenge = mails[0][QStringLiteral("attachments")].toArray();
  ASSERT_EQ(anhaenge.size(), 1);
  const QByteArray xml = ReadFileBytes(anhaenge[0].toObject()[QStringLiteral("path")].toString());
  EXPECT_EQ(xml, ReadFileBytes(anhang));
  EXPECT_TRUE(xml.contains("<TB>9701-1/99</TB>"));
}

// A print run by eTransfer: the group's mail carries the PDF and the booking file of its jobs'
// engagements.
TEST_F(TETransferModulTest, APrintRunByETransferAttachesTheBookingFile)
{
  ASSERT_TRUE(Start());
  MailServer();
  const int einsatz = ExecSQLInt(QStringLiteral("SELECT min(EinsatzID) FROM Einsatz WHERE Stornodatum IS NULL"));
  const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz});
  const int job =
      ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, VerleihID) "
                                "VALUES (?, 0, 1, 3, 1) RETURNING TBDruckID"),
                 {einsatz});
  TDruckjobVersand versand(*noxGlobals, nullptr);
  versand.Pipeline().Render = [](int, const QString& datei, const QString&, bool) {
    QPdfWriter writer(datei);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Terminbestätigung"));
  };
  versand.ShowDialog = [](TTBEMailForm&) { return int(mrEMailOKFuerAlle); };
  TDruckjobVersandAuftrag auftrag;
  auftrag.Art = 1;
  auftrag.Versandart = 3;
  auftrag.SqlWhere = UngedruckterLaufWhere(1, 3, auftrag.Params);
  CreateDruckjobTempTable(*noxGlobals, noxDruckart(auftrag.Art), auftrag.SqlWhere, false, false, auftrag.Params);
  ExecSQLCommand(QStringLiteral("UPDATE ") + TempTableName(kDruckjobTempTable)
                     + QStringLiteral(" SET EMail = 'kino@example.org', EMailCC = NULL, EMailBCC = NULL, "
                                      "EMailKontoID = 1 WHERE TBDruckID = ?"),
                 {job});
  ExecSQLCommand(QStringLiteral("DELETE FROM ") + TempTableName(kDruckjobTempTable)
                     + QStringLiteral(" WHERE TBDruckID <> ?"),
                 {job});
  ASSERT_TRUE(versand.SendTempTableJobs(auftrag)) << versand.Protokoll.join(u'\n').toStdString();

  const QList<QJsonObject> mails = fServer->Messages(1);
  ASSERT_EQ(mails.size(), 1);
  EXPECT_TRUE(mails[0][QStringLiteral("headers")].toObject()[QStringLiteral("subject")].toString().endsWith(
      QStringLiteral("(PDF/XML)")));
  QByteArray xml;
  for (const QJsonValue& anhang : mails[0][QStringLiteral("attachments")].toArray())
    if (anhang.toObject()[QStringLiteral("filename")].toString().endsWith(QStringLiteral(".xml")))
      xml = ReadFileBytes(anhang.toObject()[QStringLiteral("path")].toString());
  EXPECT_TRUE(xml.startsWith(kDeklaration));
  EXPECT_TRUE(xml.contains(QByteArray("<TB>" + tb.toLatin1() + "</TB>")));
  EXPECT_TRUE(xml.contains("<CABR>1</CABR>"));
}

// The statement window in the program on the demo's statement file: the module button opens the one
// window, a booking-number search lists the demo's batch master without its members, its batch
// view shows them, and "Einsatz anzeigen" on a proposed statement lists its engagement in the
// engagement window and allows the assignment.
class TETransferFensterTest : public TStartedProgramTest
{
protected:
  TeTransferForm* Fenster()
  {
    return qobject_cast<TeTransferForm*>(Program().ModuleWindow(QStringLiteral("eTransfer")));
  }
  // The search of the window's "TB" for one booking number.
  void Suchen(TeTransferForm& fenster, const QString& nummer)
  {
    TModalDriver suche([&nummer](TTBSuchenDialog* dialog) {
      dialog->Frame()->TBNrEdit()->setText(nummer);
      dialog->OKButtonClick();
    });
    fenster.TBAction->trigger();
    ASSERT_TRUE(suche.Shown());
  }
  static QString TB(int tbNr, int tbWoche)
  {
    return QStringLiteral("%1-%2-%3")
        .arg(tbNr)
        .arg(tbWoche)
        .arg(ExecSQLInt(QStringLiteral("SELECT TBJahr FROM Einsatz WHERE TBNr = ? AND TBWoche = ?"), {tbNr, tbWoche}));
  }
  static QStringList Spalte(const TeTransferForm& fenster, const char* feld)
  {
    QStringList werte;
    for (int row = 0; row < fenster.Liste().Count(); ++row)
      werte << fenster.Liste().Zeile(row).value(QLatin1String(feld)).toString();
    return werte;
  }
};

TEST_F(TETransferFensterTest, TheModuleButtonOpensTheOneWindowOnTheDemosStatementFile)
{
  ASSERT_TRUE(Start());
  Ui().eTransferButton->click();
  QPointer<TeTransferForm> fenster = Fenster();
  ASSERT_NE(fenster, nullptr);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Ui().MDIArea->activeSubWindow() == fenster->parentWidget(); }, kWaitLimitMs));
  EXPECT_EQ(fenster->windowTitle(), QStringLiteral("e-Transfer"));
  EXPECT_EQ(fenster->Liste().Count(), 0);
  // a second click brings the same window to the front
  Ui().eTransferButton->click();
  EXPECT_EQ(Fenster(), fenster.data());
  int fensterAnzahl = 0;
  for (QMdiSubWindow* sub : Ui().MDIArea->subWindowList())
    fensterAnzahl += qobject_cast<TeTransferForm*>(sub->widget()) ? 1 : 0;
  EXPECT_EQ(fensterAnzahl, 1);

  // the batch of 6712-1: its master alone, with the totals of its two halves
  Suchen(*fenster, TB(6712, 1));
  ASSERT_EQ(fenster->Liste().Count(), 1);
  const QSqlRecord master = fenster->AktuelleZeile();
  EXPECT_EQ(master.value(QStringLiteral("IstStapelMaster")).toInt(), 1);
  EXPECT_EQ(master.value(QStringLiteral("Besucher")).toInt(), 600);
  EXPECT_EQ(ETransferPanelText(master, QStringLiteral("Kasse")), QStringLiteral("5.905,00"));
  EXPECT_EQ(master.value(QStringLiteral("EinsatzID")).toInt(),
            ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 6712 AND TBWoche = 1")));
  EXPECT_FALSE(fenster->StatusText(2).isEmpty());
  fenster->StapelAction->trigger();
  EXPECT_EQ(Spalte(*fenster, "Besucher"),
            (QStringList{QStringLiteral("600"), QStringLiteral("410"), QStringLiteral("190")}));
  QCoreApplication::processEvents();
  KeepScreenshot(*fenster, QStringLiteral("etransfer-demo-stapel.png"));
  fenster->StapelAction->trigger();
  EXPECT_EQ(fenster->windowTitle(), QStringLiteral("eTransfer"));

  // 6711-2: the statement found by content proposes its engagement; the engagement window lists it
  Suchen(*fenster, TB(6711, 2));
  ASSERT_EQ(fenster->Liste().Count(), 2);
  const int einsatz = ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 6711 AND TBWoche = 2"));
  const int row = Spalte(*fenster, "TB").indexOf(QStringLiteral("6711-2"));
  ASSERT_GE(row, 0);
  fenster->SetCurrentRow(row);
  EXPECT_EQ(fenster->AktuelleZeile().value(QStringLiteral("PotentielleEinsatzID")).toInt(), einsatz);
  EXPECT_FALSE(fenster->ZuweisenAction->isEnabled());
  fenster->EinsatzAnzeigenAction->trigger();
  auto* einsatzFenster = qobject_cast<TEinsatzForm*>(StandingWindow());
  ASSERT_NE(einsatzFenster, nullptr);
  EXPECT_EQ(einsatzFenster->EinsatzID(), einsatz);
  EXPECT_TRUE(fenster->ZuweisenAction->isEnabled());
  QCoreApplication::processEvents();
  KeepScreenshot(Form(), QStringLiteral("etransfer-demo-einsatz.png"));
}

// From the import to the settlement: the window imports the demo's statement file and lists that
// import; the statement the import found by film, cinema and period shows its engagement, which
// already carries the statement found by booking number; "Zuweisen" offers the batch, and the
// settlement dialog of the engagement then shows the batch master with the totals of both.
TEST_F(TETransferFensterTest, AnImportedStatementJoinsABatchThatTheSettlementDialogShows)
{
  ASSERT_TRUE(Start());
  Ui().eTransferButton->click();
  QPointer<TeTransferForm> fenster = Fenster();
  ASSERT_NE(fenster, nullptr);

  QTemporaryDir ordner;
  const QString datei = ordner.filePath(QStringLiteral("etransfer_beispiel.xml"));
  ASSERT_TRUE(DemoBeispielDatei(*noxGlobals, QStringLiteral("fnDemoETransferBeispiel"), datei));
  {
    TModalSequence einlesen;
    einlesen
        .Then([&datei](TeTransferImportForm* form) {
          QTimer::singleShot(0, form, [&datei, form] {
            form->ImportDatei(datei);
            form->CancelButton()->click();
          });
        })
        // the file has statements that the user settles by hand
        .ThenOk();
    fenster->ImportAction->trigger();
    ASSERT_TRUE(einlesen.Done()) << einlesen.Shown().join(u'|').toStdString();
  }
  // that import's statements that were stored, by booking number
  const QStringList tbs = Spalte(*fenster, "TB");
  EXPECT_EQ(tbs.size(), 4) << tbs.join(u' ').toStdString();
  const QStringList nummern = Spalte(*fenster, "TBNr");
  EXPECT_TRUE(std::is_sorted(nummern.cbegin(), nummern.cend(),
                             [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); }));

  const int wien =
      ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 4 AND TBWoche = 1 AND TBJahr = 2026"));
  const int row = tbs.indexOf(QStringLiteral("4711/1/26"));
  ASSERT_GE(row, 0);
  fenster->SetCurrentRow(row);
  const int vorgeschlagen = fenster->AktuelleZeile().value(QStringLiteral("AbrechnungID")).toInt();
  EXPECT_EQ(fenster->AktuelleZeile().value(QStringLiteral("PotentielleEinsatzID")).toInt(), wien);
  fenster->EinsatzAnzeigenAction->trigger();
  auto* einsatzFenster = qobject_cast<TEinsatzForm*>(StandingWindow());
  ASSERT_NE(einsatzFenster, nullptr);
  EXPECT_EQ(einsatzFenster->EinsatzID(), wien);
  ASSERT_TRUE(fenster->ZuweisenAction->isEnabled());

  QString okText;
  {
    TModalDriver zuweisen([&](TeTransferZuweisenDatenForm* dialog) {
      okText = dialog->OKButton()->text();
      QCoreApplication::processEvents();
      KeepScreenshot(*dialog, QStringLiteral("etransfer-zuweisen-stapel.png"));
      dialog->OKButtonClick();
    });
    fenster->ZuweisenAction->trigger();
    ASSERT_TRUE(zuweisen.Shown());
  }
  EXPECT_EQ(okText, QStringLiteral("OK, Stapel machen"));
  const QSqlRecord master = fenster->AktuelleZeile();
  const int masterID = master.value(QStringLiteral("AbrechnungID")).toInt();
  EXPECT_EQ(master.value(QStringLiteral("IstStapelMaster")).toInt(), 1);
  EXPECT_EQ(master.value(QStringLiteral("EinsatzID")).toInt(), wien);
  EXPECT_EQ(master.value(QStringLiteral("Besucher")).toInt(),
            ExecSQL(QStringLiteral("SELECT sum(Besucher) FROM Abrechnung WHERE StapelmasterID = ?"), {masterID}));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT StapelmasterID FROM Abrechnung WHERE AbrechnungID = ?"), {vorgeschlagen}),
            masterID);

  int gezeigt = 0;
  TModalDriver abrechnung([&](TAbrechnungDatenFormV2* form) {
    gezeigt = form->TheaterAbrechnung()->AbrechnungID();
    form->CancelButtonClick();
  });
  einsatzFenster->Aktionen().AbrechnungAction->trigger();
  ASSERT_TRUE(abrechnung.Shown());
  EXPECT_EQ(gezeigt, masterID);
}

} // namespace
