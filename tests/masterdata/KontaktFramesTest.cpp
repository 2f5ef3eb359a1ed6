// The contact block of the network editors, the read-only contact panel with its copy, mail and
// call buttons, the question before a shared contact is edited and the confirmation of an
// assignment, offscreen against the test database.

#include "KontaktTestSupport.h"
#include "ReferenzEditorTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"
#include "masterdata/KontaktBearbeitenFrameUnit.h"
#include "masterdata/KontaktBearbeitenNeuDialogUnit.h"
#include "masterdata/KontaktFrameUnit.h"
#include "masterdata/KontaktUnit.h"
#include "masterdata/KontaktZuordnenDialogUnit.h"
#include "shell/TAPITelefonListForm.h"
#include "support/ExpectThrow.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/UrlCatcher.h"

#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

namespace {

// Gives each test its own small set of linked contact records in the test database and a recorder
// for messages the code under test sends out. SetUp creates the rows, so tests address contacts,
// operators and cinemas through the ids in fNetz. The fixtures for the panel and for the
// shared-contact question build on this one and extend its SetUp.
class TKontaktFramesTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    // The base class has to be set up first, because Anlegen inserts its rows right away and needs
    // the database for it.
    TDatabaseTest::SetUp();
    fNetz = TKontaktNetz::Anlegen();
  }

  // All ids are 0 until SetUp has run; the contact X is in no role until a test or a derived
  // fixture assigns it.
  TKontaktNetz fNetz;
  TFormServicesRecorder fServices;
};

// Reads one contact back as a single string with the eight columns in this fixed order, joined by
// a bar. A null column appears as "-", so "Büro: Capitol|030 1|-|-|..." means a phone number but
// no mobile number and no fax.
QString Kontaktzeile(int id)
{
  return Row(QStringLiteral("Kontakt"),
             QStringLiteral("Kontakt, Tel, Mobiltelefon, Fax, eMail, EMailCC, EMailBCC, Notiz"), id);
}

} // namespace

// ---- the contact block of the network editors ------------------------------------------------------

// An empty name, also one of blanks, is stored as the placeholder on insert and on update alike;
// every text is trimmed and an empty field is stored as null.
TEST_F(TKontaktFramesTest, BlockStoresPlaceholderForEmptyNameOnInsertAndUpdate)
{
  // The third case shows that only the outer blanks go: " Büro: Capitol " keeps the blank after
  // the colon. The texts are plain char literals with umlauts, hence fromUtf8 wherever they are
  // used.
  const struct
  {
    const char* Name;
    const char* Gespeichert;
  } cases[] = {{"", "Büro: (zu bearbeiten)"}, {"   ", "Büro: (zu bearbeiten)"}, {" Büro: Capitol ", "Büro: Capitol"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TKontaktBearbeitenFrame block;
    block.KontaktEdit()->setText(QString::fromUtf8(c.Name));
    // The memo text has a blank on both sides and a trailing line break; "030 1" is what must
    // reach the table.
    block.TelMemo()->setPlainText(QStringLiteral(" 030 1 \n"));
    block.EMailEdit()->setText(QStringLiteral("buero@capitol.example "));
    block.DoInsert();
    // The newest row has the highest key, so this proves that the block took over the key of its
    // own insert. The Load and DoUpdate below depend on it.
    EXPECT_EQ(block.KontaktID, ExecSQLInt(QStringLiteral("SELECT max(KontaktID) FROM Kontakt")));
    EXPECT_EQ(Kontaktzeile(block.KontaktID),
              QString::fromUtf8(c.Gespeichert) + QStringLiteral("|030 1|-|-|buero@capitol.example|-|-|-"));

    // Loading shows the stored name, placeholder included. The raw name is therefore typed in
    // again afterwards, so that the update has to trim or replace it by itself instead of writing
    // back a value that is already right.
    block.Load();
    EXPECT_EQ(block.KontaktEdit()->text(), QString::fromUtf8(c.Gespeichert));
    block.KontaktEdit()->setText(QString::fromUtf8(c.Name));
    block.FaxMemo()->setPlainText(QStringLiteral("030 9"));
    block.DoUpdate();
    // The phone number and the mail address come from the insert and must survive the update; the
    // fax is the one column that was added.
    EXPECT_EQ(Kontaktzeile(block.KontaktID),
              QString::fromUtf8(c.Gespeichert) + QStringLiteral("|030 1|-|030 9|buero@capitol.example|-|-|-"));
  }
}

// The block writes inside the editor's transaction and takes the key the insert returned: rolled
// back, nothing stays; the editor around it binds none of the block's fields.
TEST_F(TKontaktFramesTest, BlockWritesInTheEditorsTransaction)
{
  const int vorher = Rows(QStringLiteral("Kontakt"));
  TKontaktBearbeitenFrame block;
  block.KontaktEdit()->setText(QStringLiteral("Büro: Roxy"));
  {
    // Nothing commits this scope, so leaving the braces rolls the insert back. The name is read
    // inside the scope, where the row is still visible; the count after it must equal the one
    // taken before.
    TTransactionScope transaction(*noxGlobals);
    block.DoInsert();
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Kontakt FROM Kontakt WHERE KontaktID = ?"), {block.KontaktID}),
              QStringLiteral("Büro: Roxy"));
  }
  EXPECT_EQ(Rows(QStringLiteral("Kontakt")), vorher);
  // An empty name is valid input here, as it turns into the placeholder, so the field must not be
  // marked as mandatory.
  EXPECT_FALSE(block.KontaktEdit()->Mandatory());
  EXPECT_TRUE(block.KontaktEdit()->objectName().startsWith(QLatin1Char('x')));
  EXPECT_TRUE(block.NotizMemo()->objectName().startsWith(QLatin1Char('x')));
}

TEST_F(TKontaktFramesTest, BlockRefusesWhatItCannotLoadOrWrite)
{
  TKontaktBearbeitenFrame block;
  // Both ids are refused with the same text, which names contact 0 even when the id was -1.
  for (int id : {0, -1}) {
    block.KontaktID = id;
    ExpectThrowsWithMessage<ENoxError>([&] { block.Load(); },
                                       QStringLiteral("KontaktBearbeitenFrame: Laden des Kontakts 0 nicht möglich"));
  }
  // No record refers to X in this fixture, so its row can be deleted. The block still holds the
  // key, and the update has to report the missing row instead of silently changing nothing.
  block.KontaktID = fNetz.X;
  ExecSQLCommand(QStringLiteral("DELETE FROM Kontakt WHERE KontaktID = ?"), {fNetz.X});
  ExpectThrowsWithMessage<ENoxError>([&] { block.DoUpdate(); },
                                     QStringLiteral("Der Kontakt ist nicht mehr vorhanden."));
  const int vorher = Rows(QStringLiteral("Kontakt"));
  // 256 characters are one more than the limit of 255. The unchanged row count shows that the
  // refusal leaves no partly filled contact behind.
  block.NotizMemo()->setPlainText(QString(256, QLatin1Char('n')));
  ExpectThrowsWithMessage<ENoxError>([&] { block.DoInsert(); }, QStringLiteral("Notiz: höchstens 255 Zeichen"));
  EXPECT_EQ(Rows(QStringLiteral("Kontakt")), vorher);
}

// ---- the contact panel ---------------------------------------------------------------------------

namespace {

// Adds the table caches to the base fixture, connected to the test session, for the tests that
// open a contact in the panel.
class TKontaktPanelTest : public TKontaktFramesTest
{
protected:
  void SetUp() override
  {
    TKontaktFramesTest::SetUp();
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
  }
  void TearDown() override
  {
    // The caches were built on the session, so they are released before the base class tears down.
    fCaches.reset();
    TKontaktFramesTest::TearDown();
  }

  // Inserts a contact and returns its key. The argument is pasted into the statement as SQL
  // literals in column order, quoted by the caller; this lets a test tell NULL from '' and use E''
  // strings with escapes.
  int Kontakt(const QString& values)
  {
    return ExecSQLInt(QStringLiteral("INSERT INTO Kontakt (Kontakt, Tel, Mobiltelefon, Fax, eMail, EMailCC, EMailBCC, "
                                     "Notiz) VALUES (%1) RETURNING KontaktID")
                          .arg(values));
  }

  std::unique_ptr<TVirtualTableData> fCaches;
};

} // namespace

// The copy puts the name first and then, for each filled field, its label line and its value.
TEST_F(TKontaktPanelTest, CopyPutsTheFilledFieldsOnTheClipboard)
{
  // The mobile number is an empty string while the other unused fields are NULL; neither kind may
  // leave a label line in the copied text.
  const int nurMail = Kontakt(QStringLiteral("'Ines Post', NULL, '', NULL, 'post@kino.example', NULL, NULL, NULL"));
  const int voll = Kontakt(QStringLiteral("'Volker Voll', '030 1', '0170 2', '030 3', 'a@kino.example', "
                                          "'b@kino.example', 'c@kino.example', 'abends'"));
  TKontaktFrame panel;
  panel.setObjectName(QStringLiteral("KontaktFrame"));
  panel.Init();
  // A known text goes in first, so that a copy which does nothing cannot pass on leftovers of an
  // earlier one.
  QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
  panel.Open(nurMail);
  panel.KopierenButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ines Post\ne-Mail:\npost@kino.example"));
  // the hourglass shows for a moment, as nothing else tells that the copy happened
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // The wait cursor is taken back a moment after the click, not within it, so the test has to let
  // events run, for two seconds at most.
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }, 2000));
  EXPECT_EQ(panel.KopierenButton()->toolTip(), QStringLiteral("In Zwischenablage kopieren"));

  panel.Open(voll);
  panel.KopierenButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("Volker Voll\nTel:\n030 1\nMobil:\n0170 2\nFax:\n030 3\ne-Mail:\na@kino.example\n"
                           "e-Mail CC:\nb@kino.example\ne-Mail BCC:\nc@kino.example\nNotiz:\nabends"));
  EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("KontaktnotizDBText"))->text(), QStringLiteral("abends"));

  panel.Close();
  EXPECT_TRUE(panel.findChild<QLabel*>(QStringLiteral("KontaktDBText"))->text().isEmpty());
  // The second copy set the wait cursor again. It must disappear although the panel has been
  // closed meanwhile, and it must not remain for the next test.
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }, 2000));
}

// The mail button hands the three address lists to the mail program without a subject.
TEST_F(TKontaktPanelTest, MailButtonOpensTheMailProgramWithTheAddresses)
{
  const int id = Kontakt(QStringLiteral("'Mara Mail', NULL, NULL, NULL, 'a@kino.example;b@kino.example', "
                                        "'c@kino.example', 'd@kino.example', NULL"));
  TKontaktFrame panel;
  panel.Init();
  panel.Open(id);
  // Catches the mailto address before the click, so that no mail program is started and the
  // address can be taken apart.
  TUrlCatcher mail(QStringLiteral("mailto"));
  panel.EMailButton()->click();
  ASSERT_EQ(mail.Opened.size(), 1);
  const QUrl url = mail.Opened.front();
  // The semicolon between the two recipients stays as it was stored; the recipients form the path,
  // while the copies travel as query items.
  EXPECT_EQ(url.path(), QStringLiteral("a@kino.example;b@kino.example"));
  const QUrlQuery query(url);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("cc"), QUrl::FullyDecoded), QStringLiteral("c@kino.example"));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("bcc"), QUrl::FullyDecoded), QStringLiteral("d@kino.example"));
  EXPECT_FALSE(query.hasQueryItem(QStringLiteral("subject")));
}

// The call button lists the numbers of the telephone and mobile fields in the telephone list, shown
// modally for the contact; without a number it says so.
TEST_F(TKontaktPanelTest, CallButtonShowsTheNumbersModally)
{
  // The doubled backslash reaches the database as \n, which the E'' string turns into a line
  // break. The telephone field thus holds two numbers on two lines, the second behind the word
  // "Zentrale:". The fax number is there to show that it is not offered.
  const int id = Kontakt(QStringLiteral("'Tom Telefon', E'030 1234-5\\nZentrale: 030 1234-0', '0170 9876543', "
                                        "'030 1234-9', NULL, NULL, NULL, NULL"));
  const int ohne = Kontakt(QStringLiteral("'Nora Nummernlos', 'bitte mailen', NULL, NULL, NULL, NULL, NULL, NULL"));
  TKontaktFrame panel;
  panel.Init();
  panel.Open(ohne);
  // "bitte mailen" contains no number, so the answer is a message, which lands in the recorder,
  // and no list has to be closed here.
  panel.AnrufenButton()->click();
  EXPECT_EQ(fServices.Messages, QStringList{QStringLiteral("Keine gültige Telefonnummer erkannt")});

  panel.Open(id);
  QStringList numbers;
  QString caption;
  bool modal = false;
  // The click below does not return while the modal list is open. The driver must therefore exist
  // beforehand, copy what the test needs out of the form and close it with reject.
  TModalDriver list([&](TTAPITelefonListForm* form) {
    for (int i = 0; i < form->ListBox()->count(); ++i)
      numbers << form->ListBox()->item(i)->text();
    caption = form->windowTitle();
    modal = form->isModal();
    form->reject();
  });
  panel.AnrufenButton()->click();
  EXPECT_TRUE(list.Shown());
  EXPECT_TRUE(modal);
  // The order is that of the fields and of the lines within them: two numbers from the telephone
  // field, then the mobile number. The word before the second number is gone.
  EXPECT_EQ(numbers,
            (QStringList{QStringLiteral("030 1234-5"), QStringLiteral("030 1234-0"), QStringLiteral("0170 9876543")}));
  EXPECT_EQ(caption, QStringLiteral("Telefonliste Tom Telefon"));
}

// ---- the question before a shared contact is edited ----------------------------------------------

namespace {

// Makes X a shared contact with four roles spread over two records, so that the question has
// something to ask about.
class TKontaktBearbeitenNeuTest : public TKontaktFramesTest
{
protected:
  void SetUp() override
  {
    TKontaktFramesTest::SetUp();
    // X is office and booking contact of the cinema and accountant of its operator
    ExecSQLCommand(
        fNetz.Sql(QStringLiteral("UPDATE Theater SET KontaktID = %X, DispoKontaktID = %X WHERE TheaterID = %T")));
    ExecSQLCommand(fNetz.Sql(
        QStringLiteral("UPDATE Betreiber SET BuHKontaktID = %X, MarketingKontaktID = %X WHERE BetreiberID = %B")));
  }

  // Turns the grid into one string per row, the using record before the bar and its roles after
  // it, so a whole list can be compared at once.
  static QStringList GridRows(const TKontaktBearbeitenNeuDialog& dialog)
  {
    QStringList rows;
    const QTableWidget* grid = dialog.KontaktGrid();
    for (int row = 0; row < grid->rowCount(); ++row)
      rows << grid->item(row, 0)->text() + QLatin1Char('|') + grid->item(row, 1)->text();
    return rows;
  }
};

} // namespace

TEST_F(TKontaktBearbeitenNeuTest, ListsWhereTheContactIsUsed)
{
  TKontaktBearbeitenNeuDialog dialog;
  // The contact is set before the dialog is shown, and the grid is read after that.
  dialog.KontaktID = fNetz.X;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kontakt bearbeiten"));
  // Four roles give two rows, as the roles of one record are joined with a comma. A cinema without
  // a town is listed with "(kein Ort)" after its name.
  EXPECT_EQ(GridRows(dialog), (QStringList{QStringLiteral("Testbetreiber|Buchhaltung, Marketing"),
                                           QStringLiteral("Testkino/(kein Ort)|Theaterbüro, Theaterdispo")}));
}

// The links act as their buttons; editing the shared contact with the box ticked remembers it for
// the session, without the box forgets any remembered contact.
TEST_F(TKontaktBearbeitenNeuTest, LinksAndButtonsAnswerAndRememberTheContact)
{
  const struct
  {
    const char* Name;
    std::function<void(TKontaktBearbeitenNeuDialog&)> Act;
    TnoxAntwort Antwort;
    // The remembered id expected afterwards: 5 means untouched, -1 means forgotten, and 0 stands
    // for the id of X, which is not known until the fixture has run.
    int Merk;
  } cases[] = {
      {"Link Bearbeiten", [](auto& d) { Q_EMIT d.FrageLabel()->linkActivated(QStringLiteral("Bearbeiten")); },
       TnoxAntwort::Ja, -1},
      {"Link Bearbeiten gemerkt",
       [](auto& d) {
         d.NichtMehrAnzeigenCheckBox()->setChecked(true);
         Q_EMIT d.FrageLabel()->linkActivated(QStringLiteral("Bearbeiten"));
       },
       TnoxAntwort::Ja, 0},
      {"Link Neu", [](auto& d) { Q_EMIT d.FrageLabel()->linkActivated(QStringLiteral("Neu")); }, TnoxAntwort::Nein, 5},
      {"Knopf Neu", [](auto& d) { d.NeuButton()->click(); }, TnoxAntwort::Nein, 5},
      {"Knopf Bearbeiten", [](auto& d) { d.BearbeitenButton()->click(); }, TnoxAntwort::Ja, -1},
      {"Abbrechen", [](auto& d) { d.AbbrechenButton()->click(); }, TnoxAntwort::Abbrechen, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starts every case with some other contact remembered, so that keeping, clearing and
    // replacing it can be told apart. If this were the id of X, Frage would answer without showing
    // the dialog.
    KontaktMerk().MerkBearbeitenKontaktID = 5;
    TnoxAntwort antwort = TnoxAntwort::Abbrechen;
    // Frage blocks until the dialog is answered, so the action for the case has to be handed to
    // the driver first.
    TModalDriver driver([&](TKontaktBearbeitenNeuDialog* dialog) { c.Act(*dialog); });
    antwort = TKontaktBearbeitenNeuDialog::Frage(fNetz.X, nullptr);
    EXPECT_TRUE(driver.Shown());
    EXPECT_EQ(antwort, c.Antwort);
    EXPECT_EQ(KontaktMerk().MerkBearbeitenKontaktID, c.Merk == 0 ? fNetz.X : c.Merk);
  }
}

// No question for a contact one record uses, nor for the contact the user chose to edit without
// being asked.
TEST_F(TKontaktBearbeitenNeuTest, AsksOnlyForSharedContactsNotRemembered)
{
  // A driver without an action just notes whether a modal dialog appeared.
  TModalDriver none;
  // KO is the office of the chain and has no other role, so editing it affects a single record and
  // the answer is yes at once.
  EXPECT_EQ(TKontaktBearbeitenNeuDialog::Frage(fNetz.KO, nullptr), TnoxAntwort::Ja);
  KontaktMerk().MerkBearbeitenKontaktID = fNetz.X;
  EXPECT_EQ(TKontaktBearbeitenNeuDialog::Frage(fNetz.X, nullptr), TnoxAntwort::Ja);
  // Lets pending events run before the check, so that a dialog opened late would still be noticed.
  QApplication::processEvents();
  EXPECT_FALSE(none.Shown());
}

TEST_F(TKontaktBearbeitenNeuTest, WheelMovesTheListOneRowPerNotch)
{
  // Twelve more operators, "Betreiber 00" to "Betreiber 11", join the two records of the fixture.
  // That makes fourteen rows, more than the small window below can show.
  for (int i = 0; i < 12; ++i)
    ExecSQLCommand(QStringLiteral("INSERT INTO Betreiber (Betreiber, MarketingKontaktID) VALUES (?, ?)"),
                   {QStringLiteral("Betreiber %1").arg(i, 2, 10, QLatin1Char('0')), fNetz.X});
  TKontaktBearbeitenNeuDialog dialog;
  dialog.KontaktID = fNetz.X;
  dialog.resize(580, 330);
  dialog.show();
  QApplication::processEvents();
  QScrollBar* bar = dialog.KontaktGrid()->verticalScrollBar();
  // The bar needs room for more than two steps; otherwise its end could stop the first movement
  // and the value 2 would prove nothing.
  ASSERT_GT(bar->maximum(), 2);
  QWidget* viewport = dialog.KontaktGrid()->viewport();
  const QPointF at(10, 10);
  // Qt counts 120 units for one wheel notch. -240 is two notches down and takes the bar from 0 to
  // 2; the 120 sent later is one notch up and takes it back to 1.
  QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &down);
  EXPECT_EQ(bar->value(), 2);
  QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &up);
  EXPECT_EQ(bar->value(), 1);
}

// ---- the confirmation of an assignment -----------------------------------------------------------

// Shown until the user switches it off for the session; remembering a contact switches it on again.
TEST_F(TKontaktFramesTest, AssignmentConfirmationCanBeSwitchedOffForTheSession)
{
  {
    // Each driver lives in its own block, so it is gone before the next one is set up for the same
    // dialog class.
    TModalDriver cancel([](TKontaktZuordnenDialog* dialog) {
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kontakt zuordnen"));
      EXPECT_EQ(dialog->Key(), QStringLiteral("KontaktZuordnenDialogDoShow"));
      EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("FrageLabel")), nullptr);
      EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("FrageLabel"))->text(),
                QStringLiteral("Soll dieser Kontakt zugeordnet werden?"));
      dialog->AbbruchButton->click();
    });
    EXPECT_FALSE(TKontaktZuordnenDialog::Bestaetigen(nullptr));
    EXPECT_TRUE(cancel.Shown());
  }
  {
    // Ticking the box does not change the answer given now: OK still confirms this assignment, and
    // the effect starts with the next call.
    TModalDriver off([](TKontaktZuordnenDialog* dialog) {
      dialog->AnzeigenCheckBox->click();
      dialog->OKButton->click();
    });
    EXPECT_TRUE(TKontaktZuordnenDialog::Bestaetigen(nullptr));
    EXPECT_TRUE(off.Shown());
  }
  {
    TModalDriver none;
    // While switched off, the confirmation counts as given. It is called twice to show that the
    // setting is not used up by the first call.
    EXPECT_TRUE(TKontaktZuordnenDialog::Bestaetigen(nullptr));
    EXPECT_TRUE(TKontaktZuordnenDialog::Bestaetigen(nullptr));
    QApplication::processEvents();
    EXPECT_FALSE(none.Shown());
  }
  TKontaktZuordnenDialog::WiederAnzeigen();
  // The box starts unticked when the dialog returns, so a plain OK does not switch the
  // confirmation off again.
  TModalDriver again([](TKontaktZuordnenDialog* dialog) {
    EXPECT_FALSE(dialog->AnzeigenCheckBox->isChecked());
    dialog->OKButton->click();
  });
  EXPECT_TRUE(TKontaktZuordnenDialog::Bestaetigen(nullptr));
  EXPECT_TRUE(again.Shown());
}

// What a person sees of the question, over the demo contact that a cinema and its operator share.
TEST_F(TKontaktFramesTest, SharedContactQuestionOverDemoDataShowsWhole)
{
  const int berger = ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Christina Berger'"));
  ASSERT_GT(berger, 0);
  EXPECT_TRUE(KontaktIstGemeinsam(berger));
  TKontaktBearbeitenNeuDialog dialog;
  dialog.KontaktID = berger;
  dialog.show();
  QApplication::processEvents();
  const QTableWidget* grid = dialog.KontaktGrid();
  // The checks below read the cells of both rows directly, so the test must stop here if a row is
  // missing.
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 0)->text() + QLatin1Char('|') + grid->item(0, 1)->text(),
            QStringLiteral("Alpenlicht Betriebs GmbH|Dispo (Ext)"));
  EXPECT_EQ(grid->item(1, 0)->text() + QLatin1Char('|') + grid->item(1, 1)->text(),
            QStringLiteral("Donaulichtspiele Regensburg/Regensburg|Theaterdispo"));
  TPictures pictures;
  const QImage picture = pictures.Take(dialog, QStringLiteral("KontaktBearbeitenNeuDialog.png"));
  KeepScreenshot(picture, QStringLiteral("KontaktBearbeitenNeuDialog.png"));
  for (const QWidget* part : dialog.findChildren<QWidget*>()) {
    // The search goes through all levels and also finds inner parts of the grid and plain
    // containers. Labels, buttons, check boxes and the grid itself are what the user has to see in
    // full.
    const bool shown = qobject_cast<const QLabel*>(part) || qobject_cast<const QPushButton*>(part)
                       || qobject_cast<const QCheckBox*>(part) || part == grid;
    if (!shown || !part->isVisible())
      continue;
    ExpectSeen(part, picture);
    // A wrapping label is measured at its actual width: the height its text needs there must not
    // exceed the height it has. Its size hint may assume another width. The grid is left out of
    // both size checks, since it can scroll.
    if (const auto* label = qobject_cast<const QLabel*>(part); label && label->wordWrap())
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << WidgetName(label);
    else if (part != grid)
      ExpectSizeHintFits(part);
  }
  EXPECT_TRUE(dialog.BearbeitenButton()->hasFocus());
}
