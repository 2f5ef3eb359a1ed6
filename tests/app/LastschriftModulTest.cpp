// The program module's two direct-debit entries open their dialogs; the new method's mail dialog is
// the program's own, and its answers reach the run. A whole run on the demo data from the menu entry:
// built, previewed, stored, its pre-notifications mailed through a local mail server with the
// accounting sender, and exported as a pain.008 file.

#include "StartedProgramTest.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "payments/collection/LastschriftDruckenUnit.h"
#include "payments/engine/LastschriftUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestCompanyMail.h"
#include "support/UrlCatcher.h"

#include "ui_LastschriftDruckenFormV2.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QStandardItemModel>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

// Adds a lookup by caption to the started program, so that a test can begin at the very entry the
// user picks instead of at an action's internal name.
class TLastschriftModulTest : public TStartedProgramTest
{
protected:
  // The main window's menu entry of that caption, searched through all menus.
  QAction* Menueeintrag(const QString& text)
  {
    // The lambda calls itself, so it needs a named type: with auto it could not be used inside its
    // own initializer. It captures itself by reference, which holds because it never outlives this
    // method.
    const std::function<QAction*(const QList<QAction*>&)> suchen = [&](const QList<QAction*>& actions) -> QAction* {
      for (QAction* action : actions) {
        // The comparison is exact, so the caption must be given in full with its trailing dots, as
        // in "Lastschrift (neue Methode)...".
        if (action->text() == text)
          return action;
        // Depth first: a submenu is searched before the entries after it, and the first match
        // wins. A submenu without a match gives nullptr and the loop goes on with its neighbour.
        if (action->menu())
          if (QAction* found = suchen(action->menu()->actions()))
            return found;
      }
      return nullptr;
    };
    return suchen(Form().menuBar()->actions());
  }
};

TEST_F(TLastschriftModulTest, BothEntriesOpenTheirDialogsAndTheMailDialogIsTheProgramsOwn)
{
  ASSERT_TRUE(Start());
  // Each pair holds the action's name in the program and the window title its dialog must carry.
  const std::pair<const char*, const char*> eintraege[] = {{"LastschriftV2DruckenAction", "Lastschrift drucken"},
                                                           {"LastschriftDruckenAction", "Lastschriftliste drucken"}};
  for (const auto& [aktion, titel] : eintraege) {
    SCOPED_TRACE(aktion);
    TnoxAction* action = Program().Action(QString::fromLatin1(aktion));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    EXPECT_NE(action->toolTip(), QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    // The driver has to stand before trigger(), which does not return until the dialog is closed.
    // The init capture gives the handler its own QString, made from the pointer in the structured
    // binding.
    TModalDriver driver([titel = QString::fromUtf8(titel)](QDialog* dialog) {
      EXPECT_EQ(dialog->windowTitle(), titel);
      dialog->reject();
    });
    action->trigger();
    // The title check sits in the handler and would simply not run if no dialog opened; this line
    // turns that silence into a failure.
    EXPECT_TRUE(driver.Shown());
  }

  ASSERT_TRUE(LastschriftServices().EMailDialog);
  TLastschriftMail mail{QStringLiteral("kino@example.org"),
                        {},
                        {},
                        QStringLiteral("SEPA Lastschriftankündigung X"),
                        QStringLiteral("Text")};
  TModalDriver driver([](TTBEMailForm* dialog) {
    EXPECT_EQ(dialog->Subject(), QStringLiteral("SEPA Lastschriftankündigung X"));
    EXPECT_TRUE(dialog->AnhangDateien().isEmpty());
    dialog->SetTo(QStringLiteral("buchhaltung@kino.example"));
    dialog->YesToAllButtonClick();
  });
  // "Yes to all" comes back as lmOKFuerAlle, and the recipient typed by the driver is found in
  // mail, which the dialog service changes in place. The caller therefore has to read the address
  // from mail after the call, not before.
  EXPECT_EQ(LastschriftServices().EMailDialog(mail, nullptr), int(lmOKFuerAlle));
  EXPECT_EQ(mail.To, QStringLiteral("buchhaltung@kino.example"));
}

// The demo's debtors on the Berlin account are Kinowelt Berlin, whose accounting contact has an
// address, and Alpenlicht, whose recipient the user types into the mail dialog.
TEST_F(TLastschriftModulTest, ARunFromTheMenuIsPreviewedStoredMailedAndExportedAsPain008)
{
  ASSERT_TRUE(Start());
  TTestSmtpServer server(CompanyMailServerOptions());
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"));
  TFormServicesRecorder meldungen;
  TUrlCatcher desktop(QStringLiteral("file"));
  QTemporaryDir ziel;
  ASSERT_TRUE(ziel.isValid());
  const QString datei = ziel.filePath(QStringLiteral("lastschrift.xml"));

  // the program's own mail and save dialogs, each answered by a driver as it opens
  struct TGezeigteMail
  {
    // What each mail dialog showed on opening, copied before the driver changes anything. To can
    // be empty here although the mail later went to a typed address.
    QString To, Subject, Body;
  };
  QList<TGezeigteMail> gezeigt;
  // The program's own service is kept in a copy, because the replacement below calls it. Calling
  // through LastschriftServices() there would end in endless recursion.
  const auto programmMail = LastschriftServices().EMailDialog;
  LastschriftServices().EMailDialog = [&](TLastschriftMail& mail, QWidget* parent) {
    // A new driver for each mail, living as long as the one call that opens the dialog.
    TModalDriver driver([&](TTBEMailForm* dialog) {
      gezeigt.append({dialog->To(), dialog->Subject(), dialog->Body()});
      // Only an empty recipient is filled in, so an address that comes from the debtor's contact
      // reaches the server unchanged.
      if (dialog->To().isEmpty())
        dialog->SetTo(QStringLiteral("huber@alpenlicht.example"));
      dialog->OKButtonClick();
    });
    return programmMail(mail, parent);
  };
  const auto programmSpeichern = TGRIMData::Instance().Steps.SaveDialog;
  TGRIMData::Instance().Steps.SaveDialog = [&](const QString& folder, const QString& proposal, const QString& filter,
                                               int filterIndex) {
    // The field "fileNameEdit" belongs to Qt's own file dialog and is not there in a native one,
    // hence the check before the name is set.
    TModalDriver driver([&](QFileDialog* dialog) {
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(datei);
      // done() is protected in QFileDialog but public in QDialog, so the call goes through the
      // base class. It is virtual, so QFileDialog's own version still runs.
      static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    return programmSpeichern(folder, proposal, filter, filterIndex);
  };

  // the program's dialogs come back however the test ends
  struct TZurueck
  {
    std::function<void()> Tun;
    // Runs on a failed ASSERT too, since that is an early return. As the last of these locals it
    // is destroyed first, while the saved services it refers to still exist, and no service is
    // left pointing at variables of this test.
    ~TZurueck() { Tun(); }
  } zurueck{[&] {
    LastschriftServices().EMailDialog = programmMail;
    TGRIMData::Instance().Steps.SaveDialog = programmSpeichern;
  }};

  // Both values are set inside the wizard's handler and read after it. An ASSERT there leaves only
  // the handler; if that happens before the preview, zeilen stays 0 and the ASSERT_GE further down
  // stops the test.
  int zeilen = 0;
  QDateTime zeitstempel;
  QAction* eintrag = Menueeintrag(QStringLiteral("Lastschrift (neue Methode)..."));
  ASSERT_NE(eintrag, nullptr);
  // The handler walks the whole wizard while trigger() below is still waiting: selection, preview,
  // completion, repeat page, cancel. Each page is checked before its controls are used.
  TModalDriver assistent([&](TLastschriftDruckenFormV2* form) {
    Ui::LastschriftDruckenFormV2& ui = form->Controls();
    ui.AbbrechenButton->setFocus();
    form->NextActionExecute();
    ASSERT_EQ(form->AktuelleSeite(), ui.AuswahlPage);
    // findData looks for the bank's key, not its position in the list. A key that is not there
    // gives -1, which clears the selection.
    ui.VerleihbankIDComboBox->setCurrentIndex(ui.VerleihbankIDComboBox->findData(1));
    form->NextActionExecute();
    ASSERT_EQ(form->AktuelleSeite(), ui.VorschauPage);
    // This row count is the measure for everything that follows: stored rows, dialogs, mails and
    // transactions in the file.
    zeilen = form->VorschauModel()->rowCount();
    QCoreApplication::processEvents();
    KeepScreenshot(*form, QStringLiteral("lastschrift-vorschau-demo.png"));
    // The run's time is its key in table Lastschrift; it is taken here because the form can no
    // longer be asked once the wizard is closed.
    zeitstempel = form->Lauf().ZeitStempel;
    // the preview list through the list definition, shown as a PDF
    ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->findText(QStringLiteral("Lastschriftliste")));
    EXPECT_TRUE(form->DruckenActionExecute());
    // stored on the question's yes
    meldungen.Answers.push_back(true);
    form->NextActionExecute();
    ASSERT_EQ(form->AktuelleSeite(), ui.AbschlussPage);
    ui.PreNotificationsRadioGroup->SetItemIndex(0);
    ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->findText(QStringLiteral("SEPA-Lastschriftdatei")));
    EXPECT_TRUE(form->DruckenActionExecute());
    EXPECT_EQ(form->AktuelleSeite(), ui.WiederholenPage);
    ui.AbbrechenButton->click();
  });
  eintrag->trigger();
  ASSERT_TRUE(assistent.Shown());
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
  // The one question is the one about storing, answered from the queue above; a second question
  // anywhere in the run would fail here.
  EXPECT_EQ(meldungen.Questions.size(), 1);

  // both debtors of the demo in the run, which is stored
  ASSERT_GE(zeilen, 2);
  // The SQL below compares with =, so the stored time must be in whole seconds. A row stored with
  // 10:15:30.250 would not be found by 10:15:30.
  const QString stempel = zeitstempel.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Lastschrift WHERE Zeitstempel = ?::timestamp"), {stempel}),
            zeilen);
  // DISTINCT counts a debtor with several items once, and the sorting makes the text predictable:
  // items of debtors 3, 1, 1 give "1,3".
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(DISTINCT BetreiberID::text, ',' ORDER BY "
                                         "BetreiberID::text) FROM Lastschrift WHERE Zeitstempel = ?::timestamp"),
                          {stempel}),
            QStringLiteral("1,3"));
  // the preview was shown as a PDF
  ASSERT_FALSE(desktop.Opened.isEmpty());
  EXPECT_TRUE(desktop.Opened.at(0).toLocalFile().endsWith(QStringLiteral(".pdf")));

  // one dialog and one mail per item, from the accounting sender, as the run stored them
  ASSERT_EQ(gezeigt.size(), zeilen);
  const QList<QJsonObject> mails = server.Messages(zeilen);
  ASSERT_EQ(mails.size(), zeilen);
  // Sorted by Zeile so that row i belongs to dialog i and mail i, which are listed in the order in
  // which they came up.
  QSqlQuery gespeichert = noxGlobals->Run(
      QStringLiteral("SELECT BetreiberEMail, Mandatsreferenz, Prenotification, PrenotificationDatum FROM Lastschrift "
                     "WHERE Zeitstempel = ?::timestamp ORDER BY Zeile"),
      {stempel});
  for (int i = 0; gespeichert.next(); ++i) {
    SCOPED_TRACE(i);
    const QString betreff = QStringLiteral("SEPA Lastschriftankündigung ") + gespeichert.value(1).toString();
    EXPECT_EQ(gezeigt[i].Subject, betreff);
    EXPECT_EQ(gespeichert.value(3).toDate(), zeitstempel.date());
    const QJsonObject& mail = mails[i];
    EXPECT_EQ(mail[QStringLiteral("mail_from")].toString(), QStringLiteral("buchhaltung@mirandol.example"));
    EXPECT_EQ(mail[QStringLiteral("rcpt_tos")].toArray().first().toString(), gespeichert.value(0).toString());
    EXPECT_EQ(mail[QStringLiteral("headers")].toObject()[QStringLiteral("subject")].toString(), betreff);
    // The stored pre-notification is the reference for both the mail that arrived and the dialog's
    // text. All are split by TextLines first, so lines are compared and not the raw strings.
    EXPECT_EQ(TTestSmtpServer::TextLines(mail[QStringLiteral("body")].toString()),
              TTestSmtpServer::TextLines(gespeichert.value(2).toString()));
    EXPECT_EQ(TTestSmtpServer::TextLines(gezeigt[i].Body), TTestSmtpServer::TextLines(gespeichert.value(2).toString()));
  }
  const QStringList empfaenger = [&] {
    QStringList an;
    for (const QJsonObject& mail : mails)
      an << mail[QStringLiteral("rcpt_tos")].toArray().first().toString();
    return an;
  }();
  // The first address came from the debtor's contact, the second was typed by the driver, so it
  // proves that the dialog's answer reached the mail. contains() leaves the order of the debtors
  // open.
  EXPECT_TRUE(empfaenger.contains(QStringLiteral("richter@kinowelt.example"))) << empfaenger.join(u' ').toStdString();
  EXPECT_TRUE(empfaenger.contains(QStringLiteral("huber@alpenlicht.example"))) << empfaenger.join(u' ').toStdString();

  // the pain.008 file of the run: every item, Alpenlicht's account accepted
  QFile xml(datei);
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
  const QString inhalt = QString::fromUtf8(xml.readAll());
  EXPECT_TRUE(inhalt.contains(QStringLiteral("xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.08\"")));
  // One such element stands for each collected item, so a run of 2 rows needs exactly 2 of them
  // and the number 2 in NbOfTxs.
  EXPECT_EQ(inhalt.count(QStringLiteral("<DrctDbtTxInf>")), zeilen);
  EXPECT_TRUE(inhalt.contains(QStringLiteral("<NbOfTxs>%1</NbOfTxs>").arg(zeilen)));
  // The database adds the amounts as exact decimals, and the cast fixes two places: 119.5 becomes
  // "119.50", the form the file has to show.
  EXPECT_TRUE(
      inhalt.contains(QStringLiteral("<CtrlSum>%1</CtrlSum>")
                          .arg(ExecSQLString(QStringLiteral("SELECT SUM(Betrag)::numeric(19,2)::text FROM Lastschrift "
                                                            "WHERE Zeitstempel = ?::timestamp"),
                                             {stempel}))));
  EXPECT_TRUE(inhalt.contains(QStringLiteral("<IBAN>DE78701500000000012345</IBAN>")));
}

} // namespace
