// The master-data browser over the demo data, opened as the program module's action "Stammdaten"
// opens it: every page lists its rows and shows the selected row's details; new, edit and delete go
// through the page's editor and follow the list's selection rule.

#include "masterdata/StammdatenDisplayForm.h"
#include "ReferenzEditorTestSupport.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "masterdata/StammdatenServices.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

#include <cctype>
#include <string>

namespace {

// The tooltip expected on the edit button while a page has no editor to open.
const QString kNotAvailable = QStringLiteral("Diese Funktion ist noch nicht verfügbar.");

// Common ground for the browser tests: Open creates the browser, Show turns to a page and Click
// picks an entry, in that order, since Show and Click work on what the step before has delivered.
class TStammdatenDisplayFormTest : public TDatabaseTest
{
protected:
  // The order matters: the browser goes first, while database and services are still there, then
  // the services, and the base class comes last.
  void TearDown() override
  {
    delete fBrowser.data();
    // A test may have installed a lambda that refers to its own local variables; putting back the
    // defaults keeps later tests from calling it after those are gone.
    StammdatenServices() = TStammdatenServices();
    TDatabaseTest::TearDown();
  }

  // Data prepared by SQL has to be in place before this call if the first page is to show it. The
  // browser belongs to the fixture and is deleted in TearDown unless the test has done so already.
  TStammdatenDisplayForm& Open()
  {
    // the program module keeps the one browser; here the test does
    fBrowser = new TStammdatenDisplayForm();
    fBrowser->show();
    return *fBrowser;
  }

  // Needs an open browser. The page is returned as a modifiable reference, so that a test can put
  // its own function in place of the page's Editor.
  TStammdatenDisplayForm::TPage& Show(const QString& caption)
  {
    TStammdatenDisplayForm::TPage* page = fBrowser->Page(caption);
    EXPECT_NE(page, nullptr) << caption.toStdString();
    fBrowser->SelectPage(fBrowser->PageControl(), page->TabSheet);
    return *page;
  }

  // Selects the entry at `row` as a click would.
  static void Click(const TStammdatenDisplayForm::TPage& page, int row)
  {
    // The row must exist, because its item is dereferenced below; tests that look a row up by text
    // therefore check for -1 first.
    page.ListBox->setCurrentRow(row);
    page.ListBox->item(row)->setSelected(true);
    // Qt sends itemClicked only for a real mouse click, not when code changes the selection, so it
    // is emitted by hand.
    Q_EMIT page.ListBox->itemClicked(page.ListBox->item(row));
  }

  // Keeps the list's order, so an index found in the result is also the row to pass to Click.
  static QStringList Texts(const QListWidget* list)
  {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
      texts.append(list->item(i)->text());
    return texts;
  }

  // Stands in for the user at questions and messages: Answers are queued before an action is
  // triggered, and Questions, Messages and Errors are read afterwards. Tests clear the lists
  // between steps because entries add up.
  TFormServicesRecorder Recorder;
  // Becomes null by itself once the browser is deleted, so a test may delete it early and TearDown
  // then deletes nothing.
  QPointer<TStammdatenDisplayForm> fBrowser;
};

TEST_F(TStammdatenDisplayFormTest, OpensOnTheCompaniesAndEveryPageShowsDemoRows)
{
  TStammdatenDisplayForm& browser = Open();
  EXPECT_EQ(browser.windowTitle(), QStringLiteral("Sonstige Stammdaten"));
  EXPECT_EQ(browser.PageControl()->currentWidget(), browser.Page(QStringLiteral("Verleihe"))->TabSheet);
  // Nothing has been clicked yet, so opening alone must select the first company and read its
  // details.
  EXPECT_EQ(browser.DetailValue(QStringLiteral("VName")), QStringLiteral("Mirandol Filmverleih GmbH"));

  // Hidden tabs are left out: the expected list is what the user sees, in the order of the tabs.
  QStringList captions;
  for (int i = 0; i < browser.PageControl()->count(); ++i)
    if (browser.PageControl()->isTabVisible(i))
      captions.append(browser.PageControl()->tabText(i));
  EXPECT_EQ(captions,
            QStringList({"Verleihe", "Bearbeiter", "Bezirke", "Film- und Reklamelager", "Klassifizierungen",
                         "Produktionsländer", "Verleihländer", "VPF Firmen", "Verleihkonto", "Banken", "Buchhaltung"}));

  // the first entry of each page is selected and its details are read
  const std::pair<const char*, const char*> firstDetail[] = {
      {"Bearbeiter", "Bearbeiter"},      {"Bezirke", "Bezirk"},         {"Film- und Reklamelager", "Filmlager"},
      {"Klassifizierungen", "Kurzname"}, {"Produktionsländer", "Land"}, {"Verleihländer", "Kuerzel"},
      {"VPF Firmen", "VPFFirma"},        {"Verleihkonto", "IBAN"},      {"Banken", "BIC"}};
  // One telling field per page is enough to show that its details were read. Show alone must
  // already have put the list on row 0.
  for (const auto& [caption, field] : firstDetail) {
    SCOPED_TRACE(caption);
    // The captions contain umlauts and are held as UTF-8 bytes, so they are converted explicitly;
    // the field names are plain ASCII.
    const TStammdatenDisplayForm::TPage& page = Show(QString::fromUtf8(caption));
    ASSERT_GT(page.ListBox->count(), 0);
    EXPECT_EQ(page.ListBox->currentRow(), 0);
    // a "none" row (id 0) leads some lists; it has nothing to show
    if (page.ListBox->item(0)->data(Qt::UserRole).toInt() == 0 && page.ListBox->count() > 1)
      Click(page, 1);
    EXPECT_FALSE(browser.DetailValue(QString::fromLatin1(field)).toString().isEmpty());
    if (QString::fromUtf8(caption) == QStringLiteral("Verleihkonto")) {
      EXPECT_EQ(browser.DetailValue(QStringLiteral("Verleihliste")), QStringLiteral("Mirandol")); // Hausbank Berlin
    }
  }

  Show(QStringLiteral("Buchhaltung"));
  QTableWidget* grid = browser.FibuBelegartGrid();
  ASSERT_EQ(grid->rowCount(), 14);
  EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("0% Verzugzins"));
  EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("10.000"));
  EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("2.650"));
  EXPECT_EQ(grid->item(4, 0)->text(), QStringLiteral("0% Zahlungseingang Hausbank Berlin"));
  EXPECT_EQ(grid->item(4, 1)->text(), QStringLiteral("1.200"));
  EXPECT_EQ(grid->item(4, 2)->text(), QStringLiteral("-"));
  EXPECT_EQ(grid->item(13, 0)->text(), QStringLiteral("19% VPF"));
  EXPECT_EQ(grid->item(13, 1)->text(), QStringLiteral("8.430"));
  // the wheel over the grid steps one row, not past either end
  grid->setCurrentCell(12, 0);
  // A delta of 120 is one notch of a usual mouse wheel, negative towards the user. The event goes
  // to the viewport, where item views receive their wheel events, and sendEvent has handled it
  // before it returns, so the current row can be checked at once.
  const auto wheel = [grid](int delta) {
    QWheelEvent event(QPointF(5, 5), grid->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &event);
  };
  // From row 12 the first notch reaches 13, the last of the 14 rows; the second has to stay there,
  // and the notch upwards returns to 12.
  wheel(-120);
  EXPECT_EQ(grid->currentRow(), 13);
  wheel(-120);
  EXPECT_EQ(grid->currentRow(), 13);
  wheel(120);
  EXPECT_EQ(grid->currentRow(), 12);
}

TEST_F(TStammdatenDisplayFormTest, CompanyDetailsAndScreenshots)
{
  // Done before the browser opens, so that the first reading already includes it. The rate is
  // stored as a fraction: 0.0825 appears as "8,25" below.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET Aktiv = 0, VerzugszinsSatz = 0.0825 WHERE VerleihID = 2"));
  TStammdatenDisplayForm& browser = Open();
  browser.resize(980, 760);
  const TStammdatenDisplayForm::TPage& page = Show(QStringLiteral("Verleihe"));
  EXPECT_EQ(browser.DetailValue(QStringLiteral("VPlzOrt")), QStringLiteral("10117 Berlin"));
  EXPECT_EQ(browser.DetailValue(QStringLiteral("VerzugszinsSatzAnzeige")), QStringLiteral("5,0"));
  EXPECT_EQ(browser.DetailValue(QStringLiteral("ZE_Kontoname")), QStringLiteral("Geschäftskonto"));
  // The same label is looked at again after the Austrian company is clicked, so its font has to
  // follow the selection in both directions: plain here, struck through there.
  auto* name = browser.findChild<QLabel*>(QStringLiteral("VNameDBLabel"));
  EXPECT_FALSE(name->font().strikeOut());
  EXPECT_FALSE(browser.findChild<QWidget*>(QStringLiteral("TBNummernKreisAnzeigeDBLabel"))->isVisible());

  TPictures pictures;
  KeepScreenshot(pictures.Take(browser, QStringLiteral("Stammdaten-Verleihe.png")),
                 QStringLiteral("Stammdaten-Verleihe.png"));

  // a company outside Germany names its country; an inactive one is struck through
  const int austria = static_cast<int>(Texts(page.ListBox).indexOf(QStringLiteral("Mirandol Film Austria GmbH")));
  // A missing company would give -1, and Click would then dereference an item that does not exist.
  ASSERT_GE(austria, 0);
  Click(page, austria);
  EXPECT_EQ(browser.DetailValue(QStringLiteral("VPlzOrt")), QStringLiteral("1070 Wien / Österreich"));
  EXPECT_EQ(browser.DetailValue(QStringLiteral("VerzugszinsSatzAnzeige")), QStringLiteral("8,25"));
  EXPECT_EQ(browser.DetailValue(QStringLiteral("ZE_IBAN")), QStringLiteral("AT483200000012345864"));
  EXPECT_TRUE(name->font().strikeOut());

  Show(QStringLiteral("Verleihkonto"));
  KeepScreenshot(pictures.Take(browser, QStringLiteral("Stammdaten-Verleihkonto.png")),
                 QStringLiteral("Stammdaten-Verleihkonto.png"));
}

TEST_F(TStammdatenDisplayFormTest, AccountListsItsCompaniesOwnCompaniesFirst)
{
  // Links two further companies to account 1, so that its list has several names to put in order.
  // By alphabet "Cinéma Part." would come before "Mirandol"; the expected text has it the other
  // way round.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET ZEBankID = 1 WHERE VerleihID IN (3, 4)"));
  // accounts known by their IBAN only
  ExecSQLCommand(QStringLiteral("UPDATE Verleihbank SET Kontonummer = NULL"));
  TStammdatenDisplayForm& browser = Open();
  const TStammdatenDisplayForm::TPage& page = Show(QStringLiteral("Verleihkonto"));
  Click(page, 0);
  EXPECT_EQ(browser.DetailValue(QStringLiteral("Verleihliste")), QStringLiteral("Mirandol, Cinéma Part., Nordlicht"));
  // Without an account number the field has no value at all, which is why an empty QVariant is
  // expected and not some text with a gap in it.
  EXPECT_EQ(browser.DetailValue(QStringLiteral("BLZKontonummer")), QVariant()); // no account number
}

// After a delete the entry above moves up unless the deleted one was among the first two; the last
// entry's delete selects the new last one.
TEST_F(TStammdatenDisplayFormTest, DeleteSelectsByTheListRule)
{
  // without the "none" row the first entry can be deleted too
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET BankID = 1 WHERE BankID = 0"));
  // Follows the update above, which moves the Betreiber rows from bank 0 to bank 1, so none of
  // them points at the row removed here.
  ExecSQLCommand(QStringLiteral("DELETE FROM Bank WHERE BankID = 0"));
  // Fresh banks that no other row refers to, so that the deletes below are not refused because of
  // a reference.
  for (int i = 1; i <= 5; ++i)
    ExecSQLCommand(QStringLiteral("INSERT INTO Bank (BLZ, Bank) VALUES (?, ?)"),
                   {QStringLiteral("0000000%1").arg(i), QStringLiteral("Testbank %1").arg(i)});
  ExecSQLCommand(QStringLiteral("INSERT INTO Bank (BLZ, Bank) VALUES ('99999999', 'Letzte Bank')"));
  Open();
  const TStammdatenDisplayForm::TPage& page = Show(QStringLiteral("Banken"));

  struct TCase
  {
    int Index;        // -1: the last entry
    int ExpectedFrom; // the entry (index before the delete) selected afterwards; -2: the one before the last
  };
  // Take entries A B C D E. Deleting index 2 (C) selects B above it. In A B D E, deleting index 1
  // (B) selects D, which moves into its place. In A D E, deleting index 0 (A) selects D again.
  // Deleting the last entry selects the one that stood before it.
  const TCase cases[] = {{2, 1}, {1, 2}, {0, 1}, {-1, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    // Read anew in each round, because every delete shortens the list. The expected entry is kept
    // as text, since its index may shift when the row above it goes.
    const QStringList before = Texts(page.ListBox);
    const int index = c.Index < 0 ? static_cast<int>(before.size()) - 1 : c.Index;
    const QString expected = c.ExpectedFrom == -2 ? before.at(before.size() - 2) : before.at(c.ExpectedFrom);
    // The key has to be fetched before the delete, as the item is gone afterwards.
    const int id = page.ListBox->item(index)->data(Qt::UserRole).toInt();
    Click(page, index);
    // Queued before the trigger, because the question is asked and answered while the action runs.
    Recorder.Answers.push_back(true);
    Recorder.Questions.clear();
    fBrowser->LoeschenAction->trigger();
    EXPECT_EQ(Recorder.Questions, QStringList(QStringLiteral("Löschen: Wollen Sie den Datensatz\r\n") + before.at(index)
                                              + QStringLiteral("\r\nwirklich löschen?")));
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Bank WHERE BankID = ?"), {id}), 0);
    EXPECT_EQ(page.ListBox->count(), before.size() - 1);
    ASSERT_NE(page.ListBox->currentItem(), nullptr);
    EXPECT_EQ(page.ListBox->currentItem()->text(), expected);
    // The entry's text begins with the bank code, so the part before the first blank, such as
    // "00000002" in "00000002 Testbank 2", must equal the code in the details. This shows that
    // they follow the new selection.
    EXPECT_EQ(fBrowser->DetailValue(QStringLiteral("BLZ")), expected.section(QLatin1Char(' '), 0, 0));
  }

  // No keeps the row
  const int rows = ExecSQL(QStringLiteral("SELECT count(*) FROM Bank"));
  // With No as the answer the row count must stay as it is, although a deletable entry is
  // selected.
  Recorder.Answers.push_back(false);
  fBrowser->LoeschenAction->trigger();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Bank")), rows);
  EXPECT_TRUE(Recorder.Errors.isEmpty());
}

TEST_F(TStammdatenDisplayFormTest, RowsOthersReferToAreNotDeletedAndRefusedPagesSaySo)
{
  Open();
  const TStammdatenDisplayForm::TPage& bezirke = Show(QStringLiteral("Bezirke"));
  const int nord = static_cast<int>(Texts(bezirke.ListBox).indexOf(QStringLiteral("Nord")));
  ASSERT_GE(nord, 0);
  Click(bezirke, nord);
  // The answer is Yes, so what keeps the row is the reference to it and not the user.
  Recorder.Answers.push_back(true);
  fBrowser->LoeschenAction->trigger();
  EXPECT_EQ(Recorder.Messages, QStringList(QStringLiteral(
                                   "Der Datensatz kann nicht gelöscht werden,\nda sich ein anderer Datensatz darauf "
                                   "bezieht.")));
  // The refusal reaches the user as an ordinary message and must not be reported as an error as
  // well.
  EXPECT_TRUE(Recorder.Errors.isEmpty());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Bezirk WHERE Bezirk = 'Nord'")), 1);
  EXPECT_TRUE(Texts(bezirke.ListBox).contains(QStringLiteral("Nord")));

  // countries of distribution: neither new nor delete
  Recorder.Messages.clear();
  Recorder.Questions.clear();
  const TStammdatenDisplayForm::TPage& laender = Show(QStringLiteral("Verleihländer"));
  Click(laender, 0);
  fBrowser->NeuaufnahmeAction->trigger();
  fBrowser->LoeschenAction->trigger();
  EXPECT_EQ(Recorder.Messages,
            QStringList({QStringLiteral("Neuaufnahme nicht möglich"), QStringLiteral("Löschen nicht möglich")}));
  // The page refuses before asking; a question followed by a refusal would fail here.
  EXPECT_TRUE(Recorder.Questions.isEmpty());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Verleihland WHERE VerleihlandID > 0")),
            laender.ListBox->count());

  Recorder.Messages.clear();
  Show(QStringLiteral("Buchhaltung"));
  fBrowser->NeuaufnahmeAction->trigger();
  EXPECT_EQ(Recorder.Messages, QStringList(QStringLiteral("Neuaufnahme nicht möglich")));
}

TEST_F(TStammdatenDisplayFormTest, ActionStateFollowsSelectionAndEditorsNotYetThere)
{
  TStammdatenDisplayForm& browser = Open();
  const TStammdatenDisplayForm::TPage& banken = Show(QStringLiteral("Banken"));
  // Both are needed: clearing the selection leaves the current row set, and the test wants
  // neither.
  banken.ListBox->clearSelection();
  banken.ListBox->setCurrentRow(-1);
  browser.UpdateActions();
  EXPECT_FALSE(browser.BearbeitenAction->isEnabled());
  EXPECT_FALSE(browser.LoeschenAction->isEnabled());

  Click(banken, 0); // the "none" row is neither edited nor deleted
  EXPECT_FALSE(browser.LoeschenAction->isEnabled());
  // UpdateActions is not called by the test after a click, so the click itself has to bring the
  // action's state up to date.
  Click(banken, 1);
  EXPECT_TRUE(browser.LoeschenAction->isEnabled());
  // Editor is a callable that may be empty. The expectation is taken from it, so enabled state and
  // tooltip have to agree with whatever the page offers.
  const bool bankEditor = static_cast<bool>(banken.Editor);
  EXPECT_EQ(browser.BearbeitenAction->isEnabled(), bankEditor);
  EXPECT_EQ(browser.findChild<QPushButton*>(QStringLiteral("BearbeitenButton"))->toolTip(),
            bankEditor ? QString() : kNotAvailable);

  // the accounting document types wait for their editor from the accounting area
  Show(QStringLiteral("Buchhaltung"));
  EXPECT_FALSE(browser.BearbeitenAction->isEnabled());
  EXPECT_EQ(browser.findChild<QPushButton*>(QStringLiteral("BearbeitenButton"))->toolTip(), kNotAvailable);
  EXPECT_TRUE(browser.NeuaufnahmeAction->isEnabled()); // only to say that it is not possible
  std::vector<int> opened;
  // Installing the service is all it takes to make editing available on this page. The function
  // only notes the key it is given and returns false, the answer of an editor that has saved
  // nothing.
  StammdatenServices().BelegartDaten = [&opened](int& id, QWidget*) {
    opened.push_back(id);
    return false;
  };
  browser.UpdateActions();
  EXPECT_TRUE(browser.BearbeitenAction->isEnabled());
  EXPECT_TRUE(browser.findChild<QPushButton*>(QStringLiteral("BearbeitenButton"))->toolTip().isEmpty());
  browser.FibuBelegartGrid()->setCurrentCell(2, 0);
  browser.BearbeitenAction->trigger();
  // The key comes from the data stored with column 0 of the current grid row, here row 2, and not
  // from the row number.
  EXPECT_EQ(opened, std::vector<int>({browser.FibuBelegartGrid()->item(2, 0)->data(Qt::UserRole).toInt()}));
}

// What the browser does with an editor's answer: a new row is selected and shown, an edited row is
// read again. The stand-in writes the row as an editor's save would.
TEST_F(TStammdatenDisplayFormTest, NewAndEditRefreshTheListFromTheEditorsSave)
{
  TStammdatenDisplayForm& browser = Open();
  TStammdatenDisplayForm::TPage& banken = Show(QStringLiteral("Banken"));
  std::vector<std::pair<int, noxBearbeitungsModus>> calls;
  // An editor gets the key by reference and returns whether it has saved. For a new row it writes
  // the new key back, which is how the browser learns what to select; for an edit it leaves the
  // key as it is.
  banken.Editor = [&calls](int& id, noxBearbeitungsModus mode, QWidget*) {
    calls.emplace_back(id, mode);
    if (mode == bmNeuaufnahme)
      id = ExecSQL(QStringLiteral("INSERT INTO Bank (BLZ, Bank, BIC) VALUES ('50010517', 'ING', 'INGDDEFFXXX') "
                                  "RETURNING BankID"));
    else
      ExecSQLCommand(QStringLiteral("UPDATE Bank SET BIC = 'GEAENDERT' WHERE BankID = ?"), {id});
    return true;
  };
  // Whether an action is enabled depends on the page's Editor, which has just been replaced, so
  // the state is refreshed before triggering.
  browser.UpdateActions();
  browser.NeuaufnahmeAction->trigger();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].second, bmNeuaufnahme);
  ASSERT_NE(banken.ListBox->currentItem(), nullptr);
  // Shows that the list was read again and the new entry selected without any click; its text is
  // the bank code followed by the name.
  EXPECT_EQ(banken.ListBox->currentItem()->text(), QStringLiteral("50010517 ING"));
  EXPECT_EQ(browser.DetailValue(QStringLiteral("BIC")), QStringLiteral("INGDDEFFXXX"));
  const int id = banken.ListBox->currentItem()->data(Qt::UserRole).toInt();

  browser.BearbeitenAction->trigger();
  ASSERT_EQ(calls.size(), 2u);
  // The edit must receive the key of the row selected after the insert, together with the edit
  // mode.
  EXPECT_EQ(calls[1], std::make_pair(id, bmBearbeitung));
  EXPECT_EQ(browser.DetailValue(QStringLiteral("BIC")), QStringLiteral("GEAENDERT"));
  EXPECT_EQ(banken.ListBox->currentItem()->data(Qt::UserRole).toInt(), id);
}

// New and edit through each page's real editor, as a user fills it: the new row is selected and
// shown, the edited row read again, both checked in the database.
struct TBrowserEditorCase
{
  const char* Page;
  // Compared with the class name from the dialog's meta-object, which catches a page wired to the
  // wrong editor.
  const char* Editor; // class of the dialog that opens
  TEingaben Neu;      // empty: only the edit is tried (a new row needs more than the test fills)
  // Also yields the key column: "Bank" is queried by BankID, so the table has to follow that
  // naming.
  QString Table;
  QString Column; // the column the edit changes
  TEingaben Bearbeitung;
  QString Edited; // its value after the edit
};

void PrintTo(const TBrowserEditorCase& c, std::ostream* out)
{
  *out << c.Page;
}

// Each entry fills just enough for a save that raises no message, since the test expects none. The
// edit then changes one column, which is compared as text. "Verleihländer" has no new row to try
// because that page refuses new entries.
const TBrowserEditorCase kBrowserEditors[] = {
    {"Verleihe", "TVerleihDatenForm", {}, "Verleih", "VTel", {{"VTelEdit", "030 4711-0"}}, "030 4711-0"},
    {"Banken",
     "TBankDatenForm",
     {{"BankEdit", "Volksbank Mitte"}, {"BLZEdit", "12345678"}},
     "Bank",
     "BIC",
     {{"BICEdit", "GENODEF1XXX"}},
     "GENODEF1XXX"},
    {"Bearbeiter",
     "TBearbeiterDatenForm",
     {{"BearbeiterEdit", "Eva Roth"}},
     "Bearbeiter",
     "Telefon",
     {{"TelefonEdit", "030 1234-14"}},
     "030 1234-14"},
    {"Bezirke",
     "TBezirkDatenForm",
     {{"BezirkEdit", "Nordrhein"}, {"VerleihlandIDComboBox", 1}},
     "Bezirk",
     "Kurzname",
     {{"KurznameEdit", "NRW"}},
     "NRW"},
    {"Film- und Reklamelager",
     "TFilmlagerDatenForm",
     {{"FilmlagerEdit", "Kinolager West"}, {"VersandartRadioGroup", "0"}},
     "Filmlager",
     "Telefon",
     {{"TelefonEdit", "0221 555-1"}},
     "0221 555-1"},
    {"Klassifizierungen",
     "TKlassifizierungDatenForm",
     {{"KlassifizierungEdit", "Wiederaufführung"}},
     "Klassifizierung",
     "Kurzname",
     {{"KurznameEdit", "WA"}},
     "WA"},
    {"Produktionsländer",
     "TLandDatenForm",
     {{"LandEdit", "Schweden"}},
     "Land",
     "Land",
     {{"LandEdit", "Norwegen"}},
     "Norwegen"},
    {"Verleihländer",
     "TVerleihlandDatenForm",
     {},
     "Verleihland",
     "Notiz",
     {{"NotizMemo", "Rechnung immer beilegen"}},
     "Rechnung immer beilegen"},
    {"VPF Firmen",
     "TVPFFirmaDatenForm",
     {{"VPFFirmaEdit", "Kino Digital AG"}},
     "VPFFirma",
     "EMail",
     {{"EMailEdit", "a@vpf.example"}},
     "a@vpf.example"},
    {"Verleihkonto",
     "TVerleihbankDatenForm",
     {{"VerleihbankEdit", "Postbank"},
      {"KontonameEdit", "Eingänge"},
      {"KontoinhaberEdit", "Mirandol"},
      {"IBANEdit", "DE89370400440532013000"}},
     "Verleihbank",
     "BIC",
     {{"BICEdit", "PBNKDEFFXXX"}},
     "PBNKDEFFXXX"},
};

// Inherits Open, Show, Click and the clean-up from the browser fixture and adds only the
// parameter.
class TStammdatenEditorTest : public TStammdatenDisplayFormTest,
                              public ::testing::WithParamInterface<TBrowserEditorCase>
{};

INSTANTIATE_TEST_SUITE_P(Pages, TStammdatenEditorTest, ::testing::ValuesIn(kBrowserEditors),
                         [](const ::testing::TestParamInfo<TBrowserEditorCase>& param) {
                           // Test names may not contain blanks or umlauts, which the page captions
                           // have, so the editor's class name is used; anything but letters and
                           // digits is dropped.
                           std::string name;
                           for (const char ch : std::string(param.param.Editor))
                             if (std::isalnum(static_cast<unsigned char>(ch)))
                               name += ch;
                           return name;
                         });

TEST_P(TStammdatenEditorTest, NewAndEditGoThroughThePagesEditor)
{
  const TBrowserEditorCase& c = GetParam();
  TStammdatenDisplayForm& browser = Open();
  TStammdatenDisplayForm::TPage& page = Show(QString::fromUtf8(c.Page));
  // Builds the handler that acts as the user in the open dialog. It keeps a reference to the
  // inputs, so these must outlive it; the members of the test parameter do, a temporary list would
  // not.
  const auto fillAndSave = [&c](const TEingaben& eingaben) {
    return [&c, &eingaben](QWidget* dialog) {
      EXPECT_STREQ(dialog->metaObject()->className(), c.Editor);
      auto* form = qobject_cast<TnoxDatenBasisForm*>(dialog);
      // Leaves only the handler, not the test; the checks after the trigger then show that nothing
      // was saved.
      ASSERT_NE(form, nullptr);
      Set(*form, eingaben);
      form->OKButtonClick();
    };
  };
  int id = 0;
  if (!c.Neu.empty()) {
    const int before = Rows(c.Table);
    // Has to be set up before the trigger, because the action returns only after the modal dialog
    // has closed; the handler fills it and presses OK meanwhile.
    TModalDriver neu(fillAndSave(c.Neu));
    browser.NeuaufnahmeAction->trigger();
    ASSERT_TRUE(neu.Shown());
    EXPECT_EQ(Rows(c.Table), before + 1) << Recorder.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(page.ListBox->currentItem(), nullptr);
    id = page.ListBox->currentItem()->data(Qt::UserRole).toInt();
    // The entry selected must be the row just inserted, recognised by the highest key in the
    // table.
    EXPECT_EQ(id, ExecSQL(QStringLiteral("SELECT max(%1ID) FROM %1").arg(c.Table)));
  } else {
    // Pages without a new row edit their first entry instead, so the rest of the test runs the
    // same for both kinds.
    Click(page, 0);
    id = page.ListBox->currentItem()->data(Qt::UserRole).toInt();
  }
  TModalDriver bearbeiten(fillAndSave(c.Bearbeitung));
  browser.BearbeitenAction->trigger();
  ASSERT_TRUE(bearbeiten.Shown());
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT %1::text FROM %2 WHERE %2ID = ?").arg(c.Column, c.Table), {id}),
            c.Edited);
  // Reading the row again after the edit must not move the selection to another entry.
  EXPECT_EQ(page.ListBox->currentItem()->data(Qt::UserRole).toInt(), id);
  EXPECT_TRUE(Recorder.Messages.isEmpty()) << Recorder.Messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(TStammdatenDisplayFormTest, HistoryOfADistrictGoesToTheClipboardForAdministrators)
{
  {
    // First the view of a user without administrator rights. That browser is deleted before the
    // rights change, and the second one opens with them in force.
    TStammdatenDisplayForm& plain = Open();
    EXPECT_FALSE(plain.HistoryAction()->isVisible());
    delete fBrowser.data();
  }
  Session().SetUserIsAdmin(true);
  // Makes a change for the history to report; its new value "NR" is looked for in the copied text.
  ExecSQLCommand(QStringLiteral("UPDATE Bezirk SET Kurzname = 'NR' WHERE BezirkID = 1"));
  TStammdatenDisplayForm& browser = Open();
  EXPECT_TRUE(browser.HistoryAction()->isVisible());
  const TStammdatenDisplayForm::TPage& bezirke = Show(QStringLiteral("Bezirke"));
  Click(bezirke, static_cast<int>(Texts(bezirke.ListBox).indexOf(QStringLiteral("Nord"))));
  browser.HistoryAction()->trigger();
  const QString text = QGuiApplication::clipboard()->text();
  // The text opens with a line of 27 dashes and the table's name, with CR LF line ends throughout
  // this heading.
  EXPECT_TRUE(text.startsWith(QString(27, QLatin1Char('-')) + QStringLiteral("\r\nTabelle Bezirk:\r\n\r\n")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("NR"))) << text.toStdString();
  EXPECT_EQ(Recorder.Messages, QStringList(QStringLiteral("Daten wurden in die Zwischenablage kopiert")));
}

} // namespace
