/*
 * Drives a record edit dialog against a real database table: a test opens it without a modal loop,
 * fills its controls, calls OKButtonClick and reads the table back. The save validates, opens a
 * transaction, takes early locks, compares the row under its lock, writes record and details,
 * commits and then runs AfterPost. TTestDatenForm offers hooks along this path, and its subclasses
 * add nested pages, a value outside the binding and typed amounts. A second session plays another
 * workstation, while a recorder collects the messages and errors the user would see.
 */
#include "framework/forms/noxDatenBasisForm.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "support/ExpectThrow.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

#include <functional>

namespace {

// An edit dialog over a table of its own, with one control of each bound kind; the column Extra
// is shown by no control.
class TTestDatenForm : public TnoxDatenBasisForm
{
public:
  // Controls and columns find each other by object name: NameEdit goes with Name and
  // FarbeIDComboBox with FarbeID. A new control therefore needs the column's name in front of its
  // kind.
  TTestDatenForm()
  {
    setObjectName(QStringLiteral("TestDatenForm"));
    setWindowTitle(QStringLiteral("Testsatz"));
    auto* layout = new QFormLayout(ContentPanel());
    NameEdit = Add<TnoxEdit>(layout, QStringLiteral("NameEdit"), QStringLiteral("Name:"));
    // The ampersand marks Qt's shortcut letter. It must not turn up in messages, where the field
    // is expected as plain "Satz".
    SatzEdit = Add<TnoxEdit>(layout, QStringLiteral("SatzEdit"), QStringLiteral("&Satz:"));
    // The column holds the fraction and the edit shows a hundred times as much: 0.125 is displayed
    // as 12,50, and a typed 7,5 is stored as 0.075.
    SatzEdit->SetDataType(noxPercent);
    AktivCheckBox = Add<QCheckBox>(layout, QStringLiteral("AktivCheckBox"));
    FarbeIDComboBox = Add<TnoxComboBox>(layout, QStringLiteral("FarbeIDComboBox"), QStringLiteral("Farbe:"));
    FarbeIDComboBox->SetListSQL(QStringLiteral("SELECT 1 AS ID, 'Rot' AS Bezeichnung UNION SELECT 2, 'Blau'"));
    ArtRadioGroup = Add<TnoxRadioGroup>(layout, QStringLiteral("ArtRadioGroup"));
    ArtRadioGroup->SetItems({QStringLiteral("Brief"), QStringLiteral("E-Mail")});
    // The values run parallel to the items: index 0 (Brief) stands for "0" in the column, index 1
    // (E-Mail) for "1".
    ArtRadioGroup->SetValues({QStringLiteral("0"), QStringLiteral("1")});
    NotizMemo = Add<TnoxMemo>(layout, QStringLiteral("NotizMemo"));
    Unbound = Add<TnoxEdit>(layout, QStringLiteral("Edit1"));
    // a date typed as plain text: only the store reads it as a date
    TerminEdit = Add<TnoxEdit>(layout, QStringLiteral("TerminEdit"), QStringLiteral("Termin von:"));
    QuerySQL = QStringLiteral("SELECT * FROM Testsatz WHERE TestsatzID = :ID");
    // Extra is not among the inserted columns, so it stays null in a row this statement creates.
    InsertSQL = QStringLiteral("INSERT INTO Testsatz (Name, Satz, Aktiv, FarbeID, Art, Notiz, Termin) "
                               "VALUES (:Name, :Satz, :Aktiv, :FarbeID, :Art, :Notiz, :Termin)");
    // Extra is written although no control shows it. The save must therefore supply the row's
    // current value, or it would undo what another workstation put there since loading.
    ModifySQL = QStringLiteral("UPDATE Testsatz SET Name = :Name, Satz = :Satz, Aktiv = :Aktiv, FarbeID = :FarbeID, "
                               "Art = :Art, Notiz = :Notiz, Extra = :Extra, Termin = :Termin "
                               "WHERE TestsatzID = :Old_TestsatzID");
    // The table name is needed to learn a new record's key: a test that clears it gets the row
    // stored but keeps ID -1.
    SetTablename(QStringLiteral("Testsatz"));
    // The script's answer decides alone whether the input is valid. The message parameter is left
    // untouched, so a veto by the script is silent.
    OnValidate = [this](QObject*, bool& isValid, QString&) { isValid = ExecuteScriptRoutine(QStringLiteral("onOK")); };
    InitBasisForm();
  }

  // Opens as a caller would, without a modal loop.
  void Open(int id, noxBearbeitungsModus mode)
  {
    // Preparation comes before show(), so the dialog appears with its record and mode set.
    // Processing the events then lets the pending ones, such as focus changes, finish before a
    // test touches the controls.
    PrepareShow(id, mode, QString(), -1);
    show();
    QApplication::processEvents();
  }

  // Called as soon as the inherited Post has returned, while the save's transaction is still open
  // and the row still locked.
  std::function<void()> BeforePost;
  // What the save runs inside its transaction after the record, and after the commit.
  std::function<void()> Details;
  // Runs after the commit, so what it reads through another session is already visible there.
  std::function<void()> After;

  // The controls are children of the content panel, which deletes them; these pointers are only
  // for access by the tests.
  TnoxEdit* NameEdit;
  TnoxEdit* SatzEdit;
  QCheckBox* AktivCheckBox;
  TnoxComboBox* FarbeIDComboBox;
  TnoxRadioGroup* ArtRadioGroup;
  TnoxMemo* NotizMemo;
  TnoxEdit* Unbound;
  TnoxEdit* TerminEdit;

protected:
  // Passes on the inherited result unchanged, so the hook can watch the save or disturb it by an
  // exception, but cannot alter its answer.
  bool Post() override
  {
    const bool posted = TnoxDatenBasisForm::Post();
    if (BeforePost)
      BeforePost();
    return posted;
  }
  void PostDetails() override
  {
    // An exception from the hook passes through here into the save, which then has to take back
    // the record as well.
    if (Details)
      Details();
  }
  void AfterPost() override
  {
    if (After)
      After();
  }

private:
  // The control with its label (the label's buddy), or with no label at all.
  template <class T>
  T* Add(QFormLayout* layout, const QString& name, const QString& label = QString())
  {
    auto* control = new T(ContentPanel());
    control->setObjectName(name);
    // Given a text, addRow creates the label and makes the control its buddy. Messages take a
    // field's name from there, so a control without a label has none to offer.
    if (label.isEmpty())
      layout->addRow(control);
    else
      layout->addRow(label, control);
    return control;
  }
};

// The test dialog with a page control whose second page holds a second page control; the edit
// OrtEdit stands on the inner second page.
class TTabbedDatenForm : public TTestDatenForm
{
public:
  // Both page controls start on their first page, so OrtEdit is hidden behind two of them. There
  // is no column Ort, so the edit serves the focus tests without taking part in the save.
  TTabbedDatenForm()
  {
    Outer = new QTabWidget(ContentPanel());
    Outer->addTab(new QWidget, QStringLiteral("Allgemein"));
    Inner = new QTabWidget;
    Outer->addTab(Inner, QStringLiteral("Mehr"));
    Inner->addTab(new QWidget, QStringLiteral("Eins"));
    auto* page = new QWidget;
    OrtEdit = new TnoxEdit(page);
    // The pinned focus is stored under this object name; without it there would be nothing to find
    // the control by later.
    OrtEdit->setObjectName(QStringLiteral("OrtEdit"));
    Inner->addTab(page, QStringLiteral("Zwei"));
    static_cast<QFormLayout*>(ContentPanel()->layout())->addRow(Outer);
  }
  QTabWidget* Outer;
  QTabWidget* Inner;
  TnoxEdit* OrtEdit;
};

// The test dialog with the column Extra chosen in a control the binding does not know (a plain
// line edit, as a date frame is no bound control): the dialog fills it from the record it loaded
// and writes it back before the row is written. `VorDemVergleich` runs where the save takes the
// locks that come before the row.
class TAuswahlDatenForm : public TTestDatenForm
{
public:
  TAuswahlDatenForm()
  {
    ExtraAuswahl = new QLineEdit(ContentPanel());
    static_cast<QFormLayout*>(ContentPanel()->layout())->addRow(QStringLiteral("Extra:"), ExtraAuswahl);
  }
  QLineEdit* ExtraAuswahl;
  std::function<void()> VorDemVergleich;

protected:
  void showEvent(QShowEvent* event) override
  {
    // The inherited handling comes first, then the text is taken from the record. Since this hangs
    // on the show event, opening the same dialog again refills the edit; a null column gives an
    // empty text.
    TTestDatenForm::showEvent(event);
    ExtraAuswahl->setText(Record().value(QStringLiteral("Extra")).toString());
  }
  // Called inside the save's transaction before the row is locked and compared.
  void LockBeforeCompare() override
  {
    if (VorDemVergleich)
      VorDemVergleich();
  }
  // the line edit's text is written as the row's Extra (the test dialog's member BeforePost is hidden
  // here)
  void BeforePost() override { EditRecord().setValue(QStringLiteral("Extra"), ExtraAuswahl->text()); }
};

// The test dialog with an amount and a rate typed as numbers; the test adds their columns, with
// the widths the program's amounts and rates have.
class TBetragDatenForm : public TTestDatenForm
{
public:
  // The inherited constructor has already set statements for the full set of columns; these
  // shorter ones replace them. Columns they leave out, such as Aktiv, stay null in a new row.
  TBetragDatenForm()
  {
    BetragEdit = AddNumber(QStringLiteral("BetragEdit"), QStringLiteral("Betrag:"));
    KursEdit = AddNumber(QStringLiteral("KursEdit"), QStringLiteral("Kurs:"));
    InsertSQL = QStringLiteral("INSERT INTO Testsatz (Name, Satz, Betrag, Kurs) VALUES (:Name, :Satz, :Betrag, :Kurs)");
    ModifySQL = QStringLiteral("UPDATE Testsatz SET Name = :Name, Satz = :Satz, Betrag = :Betrag, Kurs = :Kurs "
                               "WHERE TestsatzID = :Old_TestsatzID");
  }
  // Must be run before a dialog of this class loads or saves, as its statements name both columns.
  // Eighteen digits are more than a double is sure to keep, so a detour through floating point
  // would show in the stored text.
  static QString Columns()
  {
    return QStringLiteral("ALTER TABLE Testsatz ADD Betrag numeric(18,2), ADD Kurs numeric(18,6)");
  }

  TnoxEdit* BetragEdit;
  TnoxEdit* KursEdit;

private:
  TnoxEdit* AddNumber(const QString& name, const QString& label)
  {
    auto* edit = new TnoxEdit(ContentPanel());
    edit->setObjectName(name);
    // The number type makes the edit's text subject to validation: a text that is no number is
    // refused before anything is written.
    edit->SetDataType(noxFloat);
    static_cast<QFormLayout*>(ContentPanel()->layout())->addRow(label, edit);
    return edit;
  }
};

// Gives each test a table of its own and reads results directly from it, so the checks see what
// was stored and not what the dialog believes.
class TDatenBasisFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The declared scale decides how values read back: Satz has six decimals, so 0.075 comes out
    // as 0.075000. The length check on Name limits the texts a test can use to twenty characters.
    ExecSQLCommand(
        QStringLiteral("CREATE TABLE Testsatz (TestsatzID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                       "Name citext CHECK (length(Name) <= 20), Satz numeric(18,6), Aktiv smallint, "
                       "FarbeID integer, Art integer, Notiz citext, Extra citext, Termin date)"));
  }

  // Every row gets FarbeID 2, Art 1 and Extra 'frei', values the tests rely on. An invalid
  // QVariant for aktiv is stored as null, which the check box shows as grayed.
  static int InsertRow(const QString& name, const QVariant& satz, const QVariant& aktiv)
  {
    QSqlQuery query = noxGlobals->Run(QStringLiteral("INSERT INTO Testsatz (Name, Satz, Aktiv, FarbeID, Art, Extra) "
                                                     "VALUES (?, ?, ?, 2, 1, 'frei') RETURNING TestsatzID"),
                                      {name, satz, aktiv});
    query.next();
    return query.value(0).toInt();
  }
  // A column name cannot be bound as a parameter, so it is put into the statement directly; pass
  // fixed names only. Null and an empty text cannot be told apart in the result.
  static QString Value(const QString& column, int id)
  {
    return ExecSQLString(QStringLiteral("SELECT %1::text FROM Testsatz WHERE TestsatzID = ?").arg(column), {id});
  }
  static int Rows() { return ExecSQL(QStringLiteral("SELECT count(*) FROM Testsatz")); }

  TFormServicesRecorder fServices;
};

} // namespace

// These conversions are static and need neither a dialog nor a database, hence a plain TEST
// without the fixture.
TEST(TnoxDatenBasisFormText, PercentAndFloatDisplayAndStore)
{
  EXPECT_EQ(TnoxDatenBasisForm::EditDisplayText(noxPercent, QString(), 0.125), QStringLiteral("12,50"));
  EXPECT_EQ(TnoxDatenBasisForm::EditDisplayText(noxFloat, QString(), 1234.5), QStringLiteral("1234,50"));
  // Halves round as the amounts are stored, also those binary floating point holds a little below.
  EXPECT_EQ(TnoxDatenBasisForm::EditDisplayText(noxFloat, QString(), 1.005), QStringLiteral("1,01"));
  // Halves move away from zero, so -0.285 becomes -0,29 and not -0,28.
  EXPECT_EQ(TnoxDatenBasisForm::EditDisplayText(noxFloat, QString(), -0.285), QStringLiteral("-0,29"));
  // The half arises only after scaling: 0.01005 times 100 is 1.005, which must become 1,01.
  EXPECT_EQ(TnoxDatenBasisForm::EditDisplayText(noxPercent, QString(), 0.01005), QStringLiteral("1,01"));
  // A numeric column's text is shown from its digits, beyond what a double holds.
  EXPECT_EQ(TnoxDatenBasisForm::EditDisplayText(noxFloat, QString(), QStringLiteral("99999999999999.99")),
            QStringLiteral("99999999999999,99"));
  // The shown text reads back as the value: no group separators, which the edits refuse.
  EXPECT_DOUBLE_EQ(TnoxDatenBasisForm::EditStoreValue(noxFloat,
                                                      TnoxDatenBasisForm::EditDisplayText(noxFloat, QString(), 1234.5),
                                                      QMetaType(QMetaType::Double))
                       .toDouble(),
                   1234.5);
  // 0.123450 is 12.345 percent, again a half at the third decimal, and is shown as 12,35.
  EXPECT_EQ(TnoxDatenBasisForm::EditDisplayText(noxPercent, QString(), QStringLiteral("0.123450")),
            QStringLiteral("12,35"));
  // A null value has nothing to display, so the text passed as the second argument comes back.
  EXPECT_EQ(TnoxDatenBasisForm::EditDisplayText(noxPercent, QStringLiteral("0,00"), QVariant()),
            QStringLiteral("0,00"));
  EXPECT_DOUBLE_EQ(
      TnoxDatenBasisForm::EditStoreValue(noxPercent, QStringLiteral("12,50"), QMetaType(QMetaType::Double)).toDouble(),
      0.125);
  // An empty edit means null for a number column, not zero. In "1.234" the point is a German group
  // separator, so the text reads as 1234.
  EXPECT_TRUE(TnoxDatenBasisForm::EditStoreValue(noxNone, QString(), QMetaType(QMetaType::Int)).isNull());
  EXPECT_EQ(TnoxDatenBasisForm::EditStoreValue(noxNone, QStringLiteral("1.234"), QMetaType(QMetaType::Int)).toInt(),
            1234);
  const QString scrambled =
      TnoxDatenBasisForm::EditStoreValue(noxEncrypted, QStringLiteral("geheim"), QMetaType(QMetaType::QString))
          .toString();
  // The stored form is not spelled out here; it has to differ from the typed text and lead back to
  // it.
  EXPECT_NE(scrambled, QStringLiteral("geheim"));
  EXPECT_EQ(TnoxDatenBasisForm::EditDisplayText(noxEncrypted, QString(), scrambled), QStringLiteral("geheim"));
}

TEST_F(TDatenBasisFormTest, NewRecordGetsItsOwnKeyWhileAnotherSessionInserts)
{
  std::unique_ptr<TnoxGlobals> other = NewSession();
  TTestDatenForm form;
  form.Open(-1, bmNeuaufnahme);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Testsatz neu aufnehmen"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Neu: Testsatz"));
  EXPECT_TRUE(form.ResetButton()->isVisible());
  form.NameEdit->setText(QStringLiteral("Eigener"));
  form.SatzEdit->setText(QStringLiteral("7,5"));
  form.FarbeIDComboBox->SetItemKey(2);
  // The other session's row arrives after the dialog's own. A key looked up from then on as the
  // table's highest would belong to Fremder, and the checks by form.ID() would read the wrong row.
  form.BeforePost = [&other] { other->Run(QStringLiteral("INSERT INTO Testsatz (Name) VALUES ('Fremder')")); };
  form.OKButtonClick();

  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Value(QStringLiteral("Name"), form.ID()), QStringLiteral("Eigener"));
  EXPECT_EQ(Value(QStringLiteral("Satz"), form.ID()), QStringLiteral("0.075000"));
  EXPECT_EQ(Value(QStringLiteral("FarbeID"), form.ID()), QStringLiteral("2"));
  EXPECT_EQ(Rows(), 2);
}

TEST_F(TDatenBasisFormTest, LoadsAndStoresPercentAndNullCheckBox)
{
  const int id = InsertRow(QStringLiteral("Alt"), 0.125, QVariant());
  TTestDatenForm form;
  form.Open(id, bmBearbeitung);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Testsatz bearbeiten"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Bearb.: Testsatz"));
  EXPECT_FALSE(form.ResetButton()->isVisible());
  EXPECT_EQ(form.SatzEdit->text(), QStringLiteral("12,50"));
  // Null is neither checked nor unchecked, so it appears as the third, grayed state.
  EXPECT_EQ(form.AktivCheckBox->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(form.FarbeIDComboBox->ItemKey(), 2);
  EXPECT_EQ(form.ArtRadioGroup->Value(), QStringLiteral("1"));
  // Each entry joins the control's object name and its displayed text with a colon.
  EXPECT_TRUE(form.ValueList().contains(QStringLiteral("SatzEdit:12,50")));
  EXPECT_TRUE(form.Unbound->text().isEmpty()); // "Edit1" binds nothing

  form.NameEdit->setText(QStringLiteral("Neu"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Value(QStringLiteral("Satz"), id), QStringLiteral("0.125000"));
  EXPECT_EQ(Value(QStringLiteral("Aktiv"), id), QString()); // left grayed: null
  EXPECT_EQ(Value(QStringLiteral("Name"), id), QStringLiteral("Neu"));
  // The update statement sets Extra too; the old value survives because the save fills it from the
  // row.
  EXPECT_EQ(Value(QStringLiteral("Extra"), id), QStringLiteral("frei"));
}

TEST_F(TDatenBasisFormTest, GrayedToCheckedCountsAsChange)
{
  const int id = InsertRow(QStringLiteral("Alt"), 0.1, QVariant());
  TTestDatenForm form;
  // With SaveAlways off, OK first looks for a change. The two halves of this test differ only in
  // the check box, so going from null to 1 has to be recognized as one.
  form.SaveAlways = false;
  form.Open(id, bmBearbeitung);
  form.OKButtonClick(); // nothing changed: closes with Cancel, writes nothing
  EXPECT_EQ(form.result(), QDialog::Rejected);

  form.Open(id, bmBearbeitung);
  form.AktivCheckBox->setCheckState(Qt::Checked);
  form.OKButtonClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Value(QStringLiteral("Aktiv"), id), QStringLiteral("1"));
}

TEST_F(TDatenBasisFormTest, ConcurrentChangeOfShownFieldIsRefused)
{
  const int id = InsertRow(QStringLiteral("Alt"), 0.1, 1);
  std::unique_ptr<TnoxGlobals> other = NewSession();
  TTestDatenForm form;
  form.Open(id, bmBearbeitung);
  // This change is committed at once. The dialog loaded Alt and finds Anderer when it compares, so
  // the save has to stop.
  other->Run(QStringLiteral("UPDATE Testsatz SET Name = 'Anderer' WHERE TestsatzID = ?"), {id});
  form.NameEdit->setText(QStringLiteral("Meiner"));
  bool shownInTransaction = false;
  // Takes the place of the recorder to note the transaction state at the moment of display, and
  // still appends the text so that it can be checked below. Once set, the flag stays set.
  noxFormServices().ShowMessage = [&](const QString& text) {
    shownInTransaction = shownInTransaction || Session().InTransaction();
    fServices.Messages.append(text);
  };
  form.OKButtonClick();
  EXPECT_FALSE(shownInTransaction); // the message waits until the lock is released

  // refused, with what the user typed still on the screen
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.NameEdit->text(), QStringLiteral("Meiner"));
  EXPECT_EQ(fServices.Messages, QStringList{QStringLiteral("Der Datensatz wurde in der Zwischenzeit von einem anderen "
                                                           "Anwender geändert. Bitte versuchen Sie es noch einmal.")});
  EXPECT_EQ(Value(QStringLiteral("Name"), id), QStringLiteral("Anderer"));
  EXPECT_FALSE(Session().InTransaction());
}

// A value the dialog writes from a control the binding does not know is compared as a shown one:
// written back as loaded or changed, it does not overwrite another workstation's change of it;
// without such a change it is saved.
TEST_F(TDatenBasisFormTest, ConcurrentChangeOfAValueWrittenFromAnUnboundControlIsRefused)
{
  // The first two cases show that it makes no difference whether the user touched the value: the
  // other workstation's change decides. The third shows that a change of one's own is not mistaken
  // for a conflict.
  const struct
  {
    const char* Fall;
    const char* Auswahl;  // what the unbound control holds at OK; empty: as loaded
    const char* Anderswo; // Extra set by the other workstation; nullptr: nothing
    const char* ExtraDanach;
  } faelle[] = {
      {"written back as loaded over the other's change", "", "von dort", "von dort"},
      {"changed over the other's change", "meins", "von dort", "von dort"},
      {"changed, nobody else changed it", "meins", nullptr, "meins"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Fall);
    fServices.Messages.clear();
    const int id = InsertRow(QStringLiteral("Alt"), 0.1, 1);
    std::unique_ptr<TnoxGlobals> other = NewSession();
    TAuswahlDatenForm form;
    form.Open(id, bmBearbeitung);
    ASSERT_EQ(form.ExtraAuswahl->text(), QStringLiteral("frei"));
    if (fall.Anderswo)
      other->Run(QStringLiteral("UPDATE Testsatz SET Extra = ? WHERE TestsatzID = ?"),
                 {QString::fromUtf8(fall.Anderswo), id});
    // An empty entry leaves the edit with the loaded "frei", so the dialog would write back
    // exactly what it read.
    if (*fall.Auswahl)
      form.ExtraAuswahl->setText(QString::fromUtf8(fall.Auswahl));
    form.NameEdit->setText(QStringLiteral("Meiner"));
    form.OKButtonClick();

    // A refusal concerns the whole save: Name then stays Alt as well, although nobody else changed
    // it.
    const bool refused = fall.Anderswo != nullptr;
    EXPECT_EQ(form.isVisible(), refused);
    EXPECT_EQ(fServices.Messages, refused ? QStringList{TnoxDatenBasisForm::ConflictText()} : QStringList());
    EXPECT_EQ(Value(QStringLiteral("Extra"), id), QString::fromUtf8(fall.ExtraDanach));
    EXPECT_EQ(Value(QStringLiteral("Name"), id), refused ? QStringLiteral("Alt") : QStringLiteral("Meiner"));
    EXPECT_FALSE(Session().InTransaction());
  }
}

// The locks that come before rows are taken inside the save's transaction while the row is still
// free; the compare locks it after them.
TEST_F(TDatenBasisFormTest, LocksBeforeTheCompareComeBeforeTheRowLock)
{
  const int id = InsertRow(QStringLiteral("Alt"), 0.1, 1);
  std::unique_ptr<TnoxGlobals> other = NewSession();
  // SKIP LOCKED returns no row instead of waiting, which would hang this single thread. If the row
  // is free, the probe locks it itself, so its transaction must end with the lambda; the dialog's
  // compare would otherwise wait for that lock.
  const auto rowFree = [&] {
    TTransactionScope probe(*other);
    return other->Run(QStringLiteral("SELECT 1 FROM Testsatz WHERE TestsatzID = ? FOR UPDATE SKIP LOCKED"), {id})
        .next();
  };
  TAuswahlDatenForm form;
  form.Open(id, bmBearbeitung);
  int calls = 0;
  bool inTransaction = false;
  bool freeThen = false;
  // The results are only noted here and checked after the save, once it is certain that the hook
  // ran exactly once.
  form.VorDemVergleich = [&] {
    ++calls;
    inTransaction = Session().InTransaction();
    freeThen = rowFree();
  };
  form.NameEdit->setText(QStringLiteral("Meiner"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(inTransaction);
  EXPECT_TRUE(freeThen);
}

TEST_F(TDatenBasisFormTest, ConcurrentChangeOfUnshownFieldIsKept)
{
  const int id = InsertRow(QStringLiteral("Alt"), 0.1, 1);
  std::unique_ptr<TnoxGlobals> other = NewSession();
  TTestDatenForm form;
  form.Open(id, bmBearbeitung);
  // No control shows Extra, so this is no conflict. The save goes ahead and has to write back "von
  // dort", not the "frei" it loaded.
  other->Run(QStringLiteral("UPDATE Testsatz SET Extra = 'von dort' WHERE TestsatzID = ?"), {id});
  form.NameEdit->setText(QStringLiteral("Meiner"));
  form.OKButtonClick();

  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Value(QStringLiteral("Name"), id), QStringLiteral("Meiner"));
  EXPECT_EQ(Value(QStringLiteral("Extra"), id), QStringLiteral("von dort"));
}

TEST_F(TDatenBasisFormTest, RowStaysLockedFromCheckToCommit)
{
  const int id = InsertRow(QStringLiteral("Alt"), 0.1, 1);
  std::unique_ptr<TnoxGlobals> other = NewSession();
  TTestDatenForm form;
  form.Open(id, bmBearbeitung);
  bool locked = false;
  form.BeforePost = [&] {
    // a second save at this moment would have to wait for this one
    const auto refused = ExpectThrows<ENoxDatabaseError>(
        [&] { other->Run(QStringLiteral("SELECT 1 FROM Testsatz WHERE TestsatzID = ? FOR UPDATE NOWAIT"), {id}); });
    // With NOWAIT the server refuses at once instead of blocking the test's only thread. State
    // 55P03, lock not available, tells this refusal from other errors, such as a misspelt
    // statement.
    locked = refused && refused->SqlState() == QLatin1String("55P03");
  };
  form.NameEdit->setText(QStringLiteral("Meiner"));
  form.OKButtonClick();
  EXPECT_TRUE(locked);
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(TDatenBasisFormTest, EmptyListKeepsDialogOpenAndCommitsNothing)
{
  TTestDatenForm form;
  // Replaced before opening, so the list is empty from the start. An empty list cannot offer a
  // valid choice, and the save stops on it.
  form.FarbeIDComboBox->SetListSQL(QStringLiteral("SELECT 1 AS ID, 'x' AS Bezeichnung WHERE false"));
  form.Open(-1, bmNeuaufnahme);
  form.NameEdit->setText(QStringLiteral("Neu"));
  form.OKButtonClick();

  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(form.ID(), -1);
  EXPECT_FALSE(Session().InTransaction());
  ASSERT_EQ(fServices.Messages.size(), 1);
  // The controls are listed by object name here, not by label.
  EXPECT_EQ(
      fServices.Messages.first(),
      QStringLiteral("Komponenten mit leerer Liste:\r\nFarbeIDComboBox, \r\nÄnderungen werden nicht geschrieben."));
}

TEST_F(TDatenBasisFormTest, RefusedCompareStepClosesWithCancelAndWritesNothing)
{
  const struct
  {
    const char* Name;
    std::function<void(TTestDatenForm&)> Break;
    int Messages;
    int Errors;
  } cases[] = {
      {"list emptied after loading", [](TTestDatenForm& form) { form.FarbeIDComboBox->clear(); }, 1, 0},
      {"record cannot be read again",
       [](TTestDatenForm& form) { form.QuerySQL = QStringLiteral("SELECT * FROM KeineTabelle WHERE ID = :ID"); }, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fServices.Messages.clear();
    fServices.Errors.clear();
    const int id = InsertRow(QStringLiteral("Alt"), 0.1, 1);
    TTestDatenForm form;
    form.Open(id, bmBearbeitung);
    form.NameEdit->setText(QStringLiteral("Neu"));
    // The damage is done only after opening, since loading needs the full list and the working
    // query to succeed.
    c.Break(form);
    form.OKButtonClick();

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(fServices.Messages.size(), c.Messages) << fServices.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fServices.Errors.size(), c.Errors);
    EXPECT_EQ(Value(QStringLiteral("Name"), id), QStringLiteral("Alt"));
    EXPECT_FALSE(Session().InTransaction());
  }
}

TEST_F(TDatenBasisFormTest, FocusPinBringsNestedTabPagesForward)
{
  const int id = InsertRow(QStringLiteral("Alt"), 0.1, 1);
  {
    TTabbedDatenForm form;
    form.Open(id, bmBearbeitung);
    form.InitFocusControl();
    // Nothing is stored yet, so the pin is offered but not pressed.
    EXPECT_TRUE(form.FocusControlSpeedButton()->isVisible());
    EXPECT_FALSE(form.FocusControlSpeedButton()->isChecked());
    // Both pages are brought forward before the focus is set, because an edit on a hidden page is
    // not visible and cannot hold it.
    form.Outer->setCurrentIndex(1);
    form.Inner->setCurrentIndex(1);
    form.OrtEdit->setFocus();
    form.FocusControlSpeedButton()->setChecked(true);
  }
  // The entry is kept under the dialog's object name, which the subclass inherits from the test
  // dialog.
  EXPECT_EQ(Session().GetFocusControl(QStringLiteral("TestDatenForm")), QStringLiteral("OrtEdit"));

  TTabbedDatenForm form;
  form.Open(id, bmBearbeitung);
  // Confirms the starting point: without it, the page checks below could pass without anything
  // having been restored.
  ASSERT_EQ(form.Outer->currentIndex(), 0);
  form.InitFocusControl();
  EXPECT_TRUE(form.FocusControlSpeedButton()->isChecked());
  EXPECT_EQ(form.Outer->currentIndex(), 1);
  EXPECT_EQ(form.Inner->currentIndex(), 1);
  // focusWidget() names the child that holds the focus or would get it, so the check does not
  // depend on the window being active.
  EXPECT_EQ(form.focusWidget(), form.OrtEdit);
}

TEST_F(TDatenBasisFormTest, InvalidControlsAreListedAndNothingIsStored)
{
  TTestDatenForm form;
  form.FarbeIDComboBox->SetMandatory(true);
  form.Open(-1, bmNeuaufnahme);
  form.NameEdit->setText(QStringLiteral("Neu"));
  form.SatzEdit->setText(QStringLiteral("zwölf"));
  // Opening may select an entry, so the choice is removed again to make the mandatory field
  // invalid.
  form.FarbeIDComboBox->setCurrentIndex(-1);
  form.OKButtonClick();

  // All invalid controls are gathered into one message, each named by its label, before the save
  // gives up.
  EXPECT_EQ(fServices.Messages, QStringList{QStringLiteral("Fehler beim Überprüfen!\n\n"
                                                           "Satz: zwölf ist keine gültige Fließkommazahl\n"
                                                           "Farbe: keine gültige Auswahl\n")});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.focusWidget(), form.FarbeIDComboBox); // the last invalid control
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(Session().InTransaction());
}

// The focus pin is a picture: a pin sign as text shows as an empty box where the font lacks it.
TEST_F(TDatenBasisFormTest, FocusPinIsAPictureNotAFontSign)
{
  TTestDatenForm form;
  form.Open(InsertRow(QStringLiteral("Alt"), 0.1, QVariant()), bmBearbeitung);
  form.InitFocusControl();
  const QToolButton* pin = form.FocusControlSpeedButton();
  ASSERT_TRUE(pin->isVisible());
  KeepScreenshot(form, QStringLiteral("DatenBasisForm-Pin.png"));
  EXPECT_FALSE(pin->icon().isNull());
  // An icon can be set and still have no image to draw, for instance when its file is absent;
  // asking for a pixmap shows that there is one.
  EXPECT_FALSE(pin->icon().pixmap(16, 16).isNull());
  EXPECT_FALSE(pin->text().contains(QStringLiteral("📌")));
  EXPECT_EQ(pin->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(pin->toolTip(), QStringLiteral("Fokus merken"));
}

// A date that only the store reads is named by the field's label, and the field gets the focus.
TEST_F(TDatenBasisFormTest, UnreadableDateNamesItsFieldAndTakesTheFocus)
{
  TTestDatenForm form;
  form.Open(-1, bmNeuaufnahme);
  form.NameEdit->setText(QStringLiteral("Neu"));
  // The text has the form of a date, but February has no 31st. As a plain text edit it passes the
  // validation and fails only when it is turned into the column's value.
  form.TerminEdit->setText(QStringLiteral("31.02.2025"));
  // The focus is put elsewhere first, so that finding it on TerminEdit afterwards is the dialog's
  // doing.
  form.NameEdit->setFocus();
  form.OKButtonClick();

  // Both lists are joined because either way of reporting will do, as long as the user sees
  // exactly this one notice.
  EXPECT_EQ(fServices.Messages + fServices.Errors,
            QStringList{QStringLiteral("Ungültiges Datum im Feld „Termin von“")});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.focusWidget(), form.TerminEdit);
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(Session().InTransaction());
}

TEST_F(TDatenBasisFormTest, RefusedStatementRollsBackAndKeepsDialogOpen)
{
  // a check that no control knows of: only the server refuses the name
  ExecSQLCommand(QStringLiteral("ALTER TABLE Testsatz ADD CHECK (Name <> 'Verboten')"));
  TTestDatenForm form;
  form.Open(-1, bmNeuaufnahme);
  form.NameEdit->setText(QStringLiteral("Verboten"));
  form.OKButtonClick();

  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(Session().InTransaction());
  ASSERT_EQ(fServices.Errors.size(), 1);
  // Only the prefix is compared; what follows is the server's own text, which can vary with its
  // language.
  EXPECT_TRUE(fServices.Errors.first().startsWith(QStringLiteral("Datenbankfehler: \n\n")));
}

// The rows that belong to a record are written in the record's transaction: a failure among them
// takes the record back too and keeps the dialog open, and OK again stores both exactly once.
TEST_F(TDatenBasisFormTest, FailedDetailsRollBackTheRecordAndOKAgainStoresBothOnce)
{
  ExecSQLCommand(QStringLiteral("CREATE TABLE Testdetail (TestsatzID integer NOT NULL, Text citext)"));
  std::unique_ptr<TnoxGlobals> other = NewSession();
  // Counts through the second session, which sees committed rows only. A detail row still inside
  // the dialog's transaction would give 0.
  const auto details = [&other](int id) {
    return ExecSQL(*other, QStringLiteral("SELECT count(*) FROM Testdetail WHERE TestsatzID = ?"), {id});
  };
  bool shownInTransaction = false;
  // The recorder's own handler is kept so that the replacement can pass the error on to it after
  // noting the transaction state.
  const auto record = noxFormServices().ShowDatabaseError;
  noxFormServices().ShowDatabaseError = [&](const QString& prefix, const std::exception& error) {
    shownInTransaction = Session().InTransaction();
    record(prefix, error);
  };
  // Both ways of saving are run, since an insert has to give back its new key on failure while an
  // update keeps the one it had.
  for (const noxBearbeitungsModus mode : {bmNeuaufnahme, bmBearbeitung}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fServices.Errors.clear();
    const int id = mode == bmBearbeitung ? InsertRow(QStringLiteral("Alt"), 0.1, 1) : -1;
    const int rowsBefore = Rows();
    TTestDatenForm form;
    form.Open(id, mode);
    form.NameEdit->setText(QStringLiteral("Neu"));
    bool fail = true;
    int afterPosts = 0;
    int committedDetails = -1;
    form.Details = [&] {
      ASSERT_GT(form.ID(), 0); // a new record's key is known to its details
      // The detail row goes through the same session as the save and so belongs to its
      // transaction. It is inserted before the throw, so that there is something to roll back.
      ExecSQLCommand(QStringLiteral("INSERT INTO Testdetail (TestsatzID, Text) VALUES (?, 'eins')"), {form.ID()});
      if (fail)
        throw ENoxError(QStringLiteral("Detail abgelehnt"));
    };
    form.After = [&] {
      ++afterPosts;
      committedDetails = details(form.ID());
    };

    form.OKButtonClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(fServices.Errors, QStringList{QStringLiteral("Datenbankfehler: \n\nDetail abgelehnt")});
    EXPECT_FALSE(shownInTransaction);
    EXPECT_FALSE(Session().InTransaction());
    EXPECT_EQ(afterPosts, 0);
    // During the details the new key was known; after the rollback it must be gone and the ID back
    // at -1. Otherwise the next OK would work with a row that does not exist.
    EXPECT_EQ(form.ID(), id);
    EXPECT_EQ(Rows(), rowsBefore);
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Testdetail")), 0);
    if (mode == bmBearbeitung) {
      EXPECT_EQ(Value(QStringLiteral("Name"), id), QStringLiteral("Alt"));
    }

    // The hook holds this flag by reference, so the same open dialog can now be saved without
    // touching its input.
    fail = false;
    form.OKButtonClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(afterPosts, 1);
    EXPECT_EQ(committedDetails, 1); // AfterPost runs once the record and its rows are committed
    EXPECT_EQ(Value(QStringLiteral("Name"), form.ID()), QStringLiteral("Neu"));
    EXPECT_EQ(Rows(), mode == bmNeuaufnahme ? rowsBefore + 1 : rowsBefore);
    // Clears the details for the next mode, whose check after the failed save counts the whole
    // table and expects 0.
    ExecSQLCommand(QStringLiteral("DELETE FROM Testdetail"));
  }
}

TEST_F(TDatenBasisFormTest, ASaveThatLosesADeadlockRunsOnceMoreAndASecondLossSavesNothing)
{
  ExecSQLCommand(QStringLiteral("CREATE TABLE Testdetail (TestsatzID integer NOT NULL, Text citext)"));
  const struct
  {
    const char* Fall;
    // With 1, the first attempt throws and the second passes; with 2, both throw. Two attempts are
    // the limit, so the hook is expected to run twice in either case.
    int Verluste; // how many attempts lose to another workstation
    bool Gespeichert;
  } faelle[] = {{"one deadlock: the second attempt stores record and details once", 1, true},
                {"two deadlocks: nothing is stored, the user is told", 2, false}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    fServices.Errors.clear();
    const int rowsBefore = Rows();
    TTestDatenForm form;
    form.Open(-1, bmNeuaufnahme);
    form.NameEdit->setText(QStringLiteral("Neu"));
    int versuche = 0;
    form.Details = [&] {
      // Inserted before the loss is played: if the first attempt were not rolled back completely,
      // the count at the end would be 2 instead of 1.
      ExecSQLCommand(QStringLiteral("INSERT INTO Testdetail (TestsatzID, Text) VALUES (?, 'eins')"), {form.ID()});
      // 40P01 is PostgreSQL's state for a detected deadlock, and the save tells by it that another
      // attempt is worthwhile.
      if (++versuche <= f.Verluste)
        throw ENoxDatabaseError(QStringLiteral("deadlock detected"), QStringLiteral("40P01"),
                                QStringLiteral("deadlock detected"), QString());
    };
    form.OKButtonClick();
    EXPECT_EQ(versuche, 2);
    EXPECT_FALSE(Session().InTransaction());
    EXPECT_EQ(form.result() == QDialog::Accepted, f.Gespeichert);
    EXPECT_EQ(Rows(), f.Gespeichert ? rowsBefore + 1 : rowsBefore);
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Testdetail")), f.Gespeichert ? 1 : 0);
    // A loss made good by the second attempt is not reported; the user hears only of the final
    // failure.
    EXPECT_EQ(fServices.Errors.size(), f.Gespeichert ? 0 : 1);
    ExecSQLCommand(QStringLiteral("DELETE FROM Testdetail"));
  }
}

TEST_F(TDatenBasisFormTest, ReadOnlyDisablesAndWritesNothing)
{
  const int id = InsertRow(QStringLiteral("Alt"), 0.1, 1);
  TTestDatenForm form;
  form.Open(id, bmReadOnly);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Testsatz nur anzeigen"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Nur lesen: Testsatz"));
  EXPECT_FALSE(form.NameEdit->isEnabled());
  EXPECT_FALSE(form.AktivCheckBox->isEnabled());
  EXPECT_FALSE(form.NotizMemo->isEnabled());
  // setText works on a disabled edit too, so there is a differing text that the save could store
  // by mistake.
  form.NameEdit->setText(QStringLiteral("Neu"));
  form.OKButtonClick();
  // OK simply closes a dialog that is read only and counts as accepted, though nothing was
  // written.
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Value(QStringLiteral("Name"), id), QStringLiteral("Alt"));
}

TEST_F(TDatenBasisFormTest, CloneInsertsFromSourceAndKeepsIt)
{
  const int id = InsertRow(QStringLiteral("Vorlage"), 0.2, 0);
  TTestDatenForm form;
  form.Open(id, bmKlonung);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Testsatz klonen"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Klonen: Testsatz"));
  form.NameEdit->setText(QStringLiteral("Kopie"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  // The dialog moves on to the key of the new row; were it still the source's, the checks below
  // would read the original.
  EXPECT_NE(form.ID(), id);
  EXPECT_EQ(Value(QStringLiteral("Name"), form.ID()), QStringLiteral("Kopie"));
  // The percentage made the round trip through the edit: 0.2 is shown as 20,00 and divided by 100
  // again on saving.
  EXPECT_EQ(Value(QStringLiteral("Satz"), form.ID()), QStringLiteral("0.200000"));
  EXPECT_EQ(Value(QStringLiteral("Aktiv"), form.ID()), QStringLiteral("0"));
  EXPECT_EQ(Value(QStringLiteral("Name"), id), QStringLiteral("Vorlage"));
}

TEST_F(TDatenBasisFormTest, ScriptOnOkVetoesTheSave)
{
  // For a new record the mode is bmNeuaufnahme and the ID -1, so both halves of the "or" are false
  // and the save is vetoed. For an existing one the routine goes on to ask for the name Alt.
  ExecSQLCommand(QStringLiteral("INSERT INTO Script (Form, Script) VALUES ('TESTDATENFORM', ?)"),
                 {QStringLiteral("procedure onOK;\nbegin\n  OK := (Bearbeitungsmodus <> bmNeuaufnahme) or (ID > 0);\n"
                                 "  if OK then OK := DatenQuery.FieldByName('Name').Value = 'Alt';\nend;\n")});
  TTestDatenForm form;
  form.Open(-1, bmNeuaufnahme);
  form.NameEdit->setText(QStringLiteral("Neu"));
  form.OKButtonClick();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QLatin1Char('|')).toStdString();

  const int id = InsertRow(QStringLiteral("Alt"), 0.1, 1);
  // The vetoed dialog is still visible, and show() on a visible window raises no new show event.
  // Hiding it first makes the second opening a full one.
  form.hide();
  form.Open(id, bmBearbeitung);
  form.NameEdit->setText(QStringLiteral("Neu"));
  form.OKButtonClick();
  // The edit already says Neu, yet the script's test for Alt passes: DatenQuery gives the record
  // as loaded, not the text on the screen.
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Value(QStringLiteral("Name"), id), QStringLiteral("Neu"));
}

TEST_F(TDatenBasisFormTest, HelpListNamesIsMemberOfAndIntegerExecSQL)
{
  TnoxDefinitionList list;
  TnoxDatenBasisForm::GetVariableList(list);
  bool memberOf = false;
  bool execSQL = false;
  // The entries are whole signatures, so name and parameters must match exactly. ExecSQL must also
  // be listed with the result type integer.
  for (const TnoxDefinition& entry : list.Items()) {
    memberOf = memberOf || entry.name == QLatin1String("IsMemberOf(Role : string)");
    execSQL =
        execSQL || (entry.name == QLatin1String("ExecSQL(SQL : string)") && entry._type == QLatin1String("integer"));
    EXPECT_FALSE(entry.name.startsWith(QLatin1String("UserIsMember")));
  }
  EXPECT_TRUE(memberOf);
  EXPECT_TRUE(execSQL);
}

TEST_F(TDatenBasisFormTest, InfoPanelToggleReachesTheInstalledHook)
{
  int toggles = 0;
  noxFormServices().ToggleInfoPanels = [&toggles] { ++toggles; };
  TTestDatenForm form;
  // The action exists as soon as the dialog is constructed; it is found by object name and needs
  // no opened record.
  auto* action = form.findChild<QAction*>(QStringLiteral("PoestlisMenu"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), QStringLiteral("Pöstlis an/aus"));
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
  action->trigger();
  EXPECT_EQ(toggles, 1);
}

TEST_F(TDatenBasisFormTest, RadioGroupOnBooleanField)
{
  const int id = InsertRow(QStringLiteral("Alt"), 0.1, 1);
  // Changes the column's type under the existing row: its Art of 1 becomes true. The radio group
  // still works with its values "1" and "0", so the dialog has to translate in both directions.
  ExecSQLCommand(QStringLiteral("ALTER TABLE Testsatz ALTER COLUMN Art TYPE boolean USING Art <> 0"));
  TTestDatenForm form;
  form.Open(id, bmBearbeitung);
  EXPECT_EQ(form.ArtRadioGroup->Value(), QStringLiteral("1"));
  form.ArtRadioGroup->SetItemIndex(0);
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Value(QStringLiteral("Art"), id), QStringLiteral("false"));
}

TEST_F(TDatenBasisFormTest, WithoutTableNameNewRecordKeepsTheGivenID)
{
  TTestDatenForm form;
  // Without a table name there is nowhere to ask for the new key. The insert is carried out all
  // the same, so one row exists while the ID stays as given.
  form.SetTablename(QString());
  form.Open(-1, bmNeuaufnahme);
  form.NameEdit->setText(QStringLiteral("Ohne Schlüssel"));
  form.OKButtonClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.ID(), -1);
  EXPECT_EQ(Rows(), 1);
}

// Amounts and rates reach their columns with every digit typed, also beyond what a double holds;
// a percentage is divided exactly, and the column rounds its half away from zero.
TEST_F(TDatenBasisFormTest, TypedDecimalsAreStoredWithEveryDigit)
{
  ExecSQLCommand(TBetragDatenForm::Columns());
  // The first three texts are typed with a decimal comma, the last three are what the columns
  // return, with a point and their full scale.
  struct TFall
  {
    const char* Betrag;
    const char* Kurs;
    const char* Satz;
    const char* BetragGespeichert;
    const char* KursGespeichert;
    const char* SatzGespeichert;
  };
  // In the second case a double would hold the amount as 123456789012345.6875 and store 68 cents
  // as 69. Its percentage divided by 100 is 12345678.901234565, which the six decimals of Satz
  // round to .901235. In the third case -0,00005 percent is -0.0000005, exactly a half in the last
  // place, and becomes -0.000001.
  const TFall faelle[] = {
      {"1234567890123,45", "12345,678901", "7,5", "1234567890123.45", "12345.678901", "0.075000"},
      {"123456789012345,68", "123456789012,345678", "1234567890,1234565", "123456789012345.68", "123456789012.345678",
       "12345678.901235"},
      {"-99999999999999,99", "-0,000001", "-0,00005", "-99999999999999.99", "-0.000001", "-0.000001"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Betrag);
    TBetragDatenForm form;
    form.Open(-1, bmNeuaufnahme);
    form.NameEdit->setText(QStringLiteral("Zahlen"));
    form.BetragEdit->setText(QString::fromUtf8(fall.Betrag));
    form.KursEdit->setText(QString::fromUtf8(fall.Kurs));
    form.SatzEdit->setText(QString::fromUtf8(fall.Satz));
    form.OKButtonClick();
    ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Value(QStringLiteral("Betrag"), form.ID()), QString::fromUtf8(fall.BetragGespeichert));
    EXPECT_EQ(Value(QStringLiteral("Kurs"), form.ID()), QString::fromUtf8(fall.KursGespeichert));
    EXPECT_EQ(Value(QStringLiteral("Satz"), form.ID()), QString::fromUtf8(fall.SatzGespeichert));
  }
}

// Ten cents saved ten times over are still ten cents; a text that is no number is refused with the
// validation message and leaves the stored amount as it was.
TEST_F(TDatenBasisFormTest, AmountSavedAgainStaysAndUnreadableTextKeepsIt)
{
  ExecSQLCommand(TBetragDatenForm::Columns());
  TBetragDatenForm form;
  form.Open(-1, bmNeuaufnahme);
  form.NameEdit->setText(QStringLiteral("Zehn Cent"));
  form.BetragEdit->setText(QStringLiteral("0,10"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  const int id = form.ID();
  // Each round reads the stored amount into the edit and saves it unchanged, so an error in either
  // direction would add up. SaveAlways is not switched off here, so OK without a change still
  // counts as a save.
  for (int i = 0; i < 10; ++i) {
    form.Open(id, bmBearbeitung);
    ASSERT_EQ(form.BetragEdit->text(), QStringLiteral("0,10"));
    form.OKButtonClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Value(QStringLiteral("Betrag"), id), QStringLiteral("0.10"));

  form.Open(id, bmBearbeitung);
  form.BetragEdit->setText(QStringLiteral("0,1,0"));
  form.OKButtonClick();
  // One message in the whole list also shows that the eleven saves before it went through without
  // a word.
  EXPECT_EQ(fServices.Messages,
            QStringList{QStringLiteral("Fehler beim Überprüfen!\n\nBetrag: 0,1,0 ist keine gültige Fließkommazahl\n")});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Value(QStringLiteral("Betrag"), id), QStringLiteral("0.10"));
  EXPECT_FALSE(Session().InTransaction());
}
