// The filter dialog: reading out parameters, display text and mandatory values, single criteria,
// "Alles neu", and the interaction of its controls (which controls each kind and operator shows,
// search in the value list, keys).

#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/filter/FilterEingabe.h"
#include "framework/filter/FilterFormUnit.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A database test: showing the dialog lists its presets.
class TFilterDialog : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // Both hooks collect texts instead of opening a message box, which would block the test.
    // Messages holds hints to the user, Errors the failed steps, and tests check that a case lands
    // in the right one.
    noxFormServices().ShowMessage = [this](const QString& text) { Messages << text; };
    noxFormServices().ShowDatabaseError = [this](const QString& prefix, const std::exception& error) {
      Errors << prefix + ExceptionText(error);
    };
    Root = Form.NewRoot();
  }
  void TearDown() override
  {
    // The hooks capture this test object and must not outlive it.
    ResetFormServices();
    TDatabaseTest::TearDown();
  }

  TFilterTreeItem* Add(int gid, const QString& caption, const QString& field, TFilterArt kind,
                       TFilterDatenList daten = {})
  {
    // The form takes over the criterion and gives back its tree node. Without an operator list of
    // its own the criterion offers the operators of its kind. The form's DupCheck() makes it
    // notice an id used twice.
    return Form.AddKriterium(Root, caption,
                             std::make_unique<TFilterKriterium>(gid, field, QString(), daten, std::nullopt,
                                                                Form.DupCheck(), kind, nullptr, false));
  }

  template <typename T>
  T* Child(const char* name)
  {
    // Gives null if no control has that object name and type. The callers use the result
    // unchecked, so a renamed control crashes the test.
    return Form.findChild<T*>(QString::fromLatin1(name));
  }

  void Choose(TFilterTreeItem* node, const QString& operatorCaption = QString())
  {
    // The node has to be chosen first, because that fills the operator list with the operators of
    // its kind. Without a caption the operator preset by the dialog stays.
    Form.TreeView()->setCurrentItem(node);
    if (!operatorCaption.isEmpty()) {
      auto* ops = Child<QListWidget>("OperatorenListBox");
      const auto found = ops->findItems(operatorCaption, Qt::MatchExactly);
      // Ends Choose() alone on a failure; the calling test goes on with the operator it had.
      ASSERT_EQ(found.size(), 1) << operatorCaption.toStdString();
      ops->setCurrentItem(found.first());
    }
  }

  QString Chosen()
  {
    const QListWidgetItem* item = Child<QListWidget>("DatenListBox")->currentItem();
    // A list can have a current row that is not selected, and that counts as no choice here.
    return item && item->isSelected() ? item->text() : QStringLiteral("<keiner>");
  }

  TFilterForm Form;
  TFilterTreeItem* Root = nullptr;
  QStringList Messages;
  QStringList Errors; // the failures of the steps the user asked for
};

// A finished selection for AddAuswahl(), which bypasses the input controls and the checks made on
// typed text.
TFilterAuswahl Sel(const QString& op, const QString& text, const QString& value)
{
  TFilterAuswahl a;
  a.OperatorToken = op;
  a.Text = text;
  a.Value = value;
  return a;
}

TEST_F(TFilterDialog, ParametersDisplayTextAndMandatoryValues)
{
  TFilterTreeItem* ort = Add(1, QStringLiteral("Ort"), QStringLiteral("OrtID"), TFilterArt::IDListe);
  TFilterTreeItem* name = Add(2, QStringLiteral("Name"), QStringLiteral("Name"), TFilterArt::Text);
  // Set on the criterion after it was added, and it takes effect because CheckMandatory() looks at
  // the criteria when called.
  ort->Kriterium()->Mandatory = true;
  EXPECT_EQ(Form.AktuelleFilterungDisplay(), QStringLiteral(" <keine Auswahl>"));
  EXPECT_FALSE(Form.CheckMandatory());
  EXPECT_EQ(Messages, QStringList{QStringLiteral("Bitte geben Sie einen Wert für \"Ort\" ein.")});

  Form.AddAuswahl(ort, Sel(QStringLiteral("="), QStringLiteral("Köln"), QStringLiteral("3")));
  Form.AddAuswahl(name, Sel(QStringLiteral("="), QStringLiteral("A\"B"), QStringLiteral("A\"B")));
  EXPECT_TRUE(Form.CheckMandatory());
  // The field was added as "OrtID": names are found in any spelling, and an unknown name gives an
  // empty text, not an error.
  EXPECT_EQ(Form.GetParamByName(QStringLiteral("ortid")), QStringLiteral("3"));
  EXPECT_EQ(Form.GetParamByName(QStringLiteral("Gibtsnicht")), QString());
  // fDisplay takes the selection's field name, which this test left empty.
  EXPECT_EQ(Form.AktuelleFilterungDisplay(), QStringLiteral("\" = Köln\",\" = A\"\"B\""));
  // The same quote is doubled in the display text but written as an XML entity in the preset.
  EXPECT_TRUE(Form.PresetXML.contains(QStringLiteral("       <Text>A&quot;B</Text>")));
}

TEST_F(TFilterDialog, DuplicateIdsAreReportedAndTheCriterionIsKept)
{
  Add(7, QStringLiteral("A"), QStringLiteral("a"), TFilterArt::Ganzzahl);
  Add(7, QStringLiteral("B"), QStringLiteral("b"), TFilterArt::Ganzzahl);
  // The message names the field of the second criterion, not its caption "B". It is a warning, so
  // both criteria remain.
  EXPECT_EQ(Messages, QStringList{QStringLiteral("Doppelte Filter ID 7 bei Filterkriterium b")});
  EXPECT_EQ(Form.Kriterien().size(), 2);
}

TEST_F(TFilterDialog, SingleCriteriaKeepOneSelectionAndAllesNeuKeepsSuppliedLists)
{
  TFilterTreeItem* ja = Add(1, QStringLiteral("Aktiv"), QStringLiteral("Aktiv"), TFilterArt::JaNein);
  // Brings its own value list and its own operator, unlike the criteria made by Add(). There is no
  // statement from which the list could be read again.
  TFilterTreeItem* pick =
      Form.AddKriterium(Root, QStringLiteral("Auswahl"),
                        std::make_unique<TFilterKriterium>(
                            2, QStringLiteral("Art"), QString(), TFilterDatenList{{QStringLiteral("x"), 1}},
                            TFilterOperatorList{{QStringLiteral("gleich"), QStringLiteral("=")}}, Form.DupCheck(),
                            TFilterArt::Parameter, nullptr, false));
  Form.AddAuswahl(ja, Sel(QStringLiteral("="), QStringLiteral("Wahr"), QStringLiteral("1")));
  // A yes/no criterion holds one selection: "Falsch" takes the place of "Wahr" instead of standing
  // beside it.
  Form.AddAuswahl(ja, Sel(QStringLiteral("="), QStringLiteral("Falsch"), QStringLiteral("0")));
  ASSERT_EQ(ja->childCount(), 1);
  EXPECT_EQ(ja->child(0)->text(0), QStringLiteral("= Falsch"));
  Form.AddAuswahl(pick, Sel(QStringLiteral("="), QStringLiteral("x"), QStringLiteral("1")));
  EXPECT_EQ(Form.GetParamByName(QStringLiteral("art")), QStringLiteral("1"));
  // A criterion of the kind Parameter hands out its value by name and adds no condition to the
  // WHERE clause.
  EXPECT_FALSE(Form.GetSQLWhere().contains(QStringLiteral("Art")));
  Form.AllesNeu();
  EXPECT_EQ(ja->childCount(), 0);
  EXPECT_EQ(pick->childCount(), 0);
  // "Alles neu" removes the selections but must leave the supplied list, or the criterion would
  // have nothing left to choose from.
  EXPECT_EQ(pick->Kriterium()->DatenStringList.size(), 1);
  // Without selections the clause is still valid SQL that lets all rows through.
  EXPECT_EQ(Form.GetSQLWhere(), QStringLiteral(" WHERE (1=1 )"));
}

TEST_F(TFilterDialog, ControlsShownPerKindAndOperator)
{
  struct TCase
  {
    TFilterArt Kind;
    const char* Operator;
    // Edit, Edit2, the pickers and Boolean state whether the control is visible. EditEnabled and
    // List state whether it can be used, as the value list is greyed out rather than hidden.
    bool Edit, EditEnabled, Edit2, Picker, Picker2, Boolean, List;
  };
  const TCase cases[] = {
      {TFilterArt::Text, "gleich", true, true, false, false, false, false, true},
      {TFilterArt::Ganzzahl, "gleich", true, true, false, false, false, false, false},
      {TFilterArt::Ganzzahl, "zwischen", true, true, true, false, false, false, false},
      {TFilterArt::Dezimal, "kleiner, gleich", true, true, false, false, false, false, false},
      {TFilterArt::JaNein, "ist", false, false, false, false, false, true, false},
      {TFilterArt::KalenderDatum, "in Periode", true, false, false, false, false, false, true},
      {TFilterArt::KalenderDatum, "zwischen", false, false, false, true, true, false, false},
      {TFilterArt::KalenderDatum, "gleich", false, false, false, true, false, false, false},
      {TFilterArt::KalenderDatum, "ohne Datum (is null)", false, false, false, false, false, true, false},
      {TFilterArt::SpielwochenDatum, "in Periode", true, false, false, false, false, false, true},
      {TFilterArt::IDListe, "ungleich", true, true, false, false, false, false, true},
      {TFilterArt::Zeitstempel, "gleich", true, true, false, false, false, false, true},
      {TFilterArt::Zeitstempel, "ohne Datum (is null)", false, true, false, false, false, true, false},
  };
  // isVisible() is false for the controls of a form that is not shown, so this must come before
  // the checks.
  Form.show();
  for (const TCase& c : cases) {
    // The position in the table gives each node its own id, 100, 101 and so on, since an id used
    // twice would be reported.
    TFilterTreeItem* node = Add(100 + int(&c - cases), QStringLiteral("K"), QStringLiteral("f"), c.Kind);
    Choose(node, QString::fromUtf8(c.Operator));
    const std::string label = std::to_string(FilterArtCode(c.Kind)) + " " + c.Operator;
    EXPECT_EQ(Child<QLineEdit>("AuswahlEdit")->isVisible(), c.Edit) << label;
    // Whether a hidden edit is enabled makes no difference to the user, so EditEnabled has no
    // effect in a row where Edit is false.
    if (c.Edit) {
      EXPECT_EQ(Child<QLineEdit>("AuswahlEdit")->isEnabled(), c.EditEnabled) << label;
    }
    EXPECT_EQ(Child<QLineEdit>("AuswahlEdit2")->isVisible(), c.Edit2) << label;
    EXPECT_EQ(Child<QDateEdit>("DateTimePicker")->isVisible(), c.Picker) << label;
    EXPECT_EQ(Child<QDateEdit>("DateTimePicker2")->isVisible(), c.Picker2) << label;
    EXPECT_EQ(Child<QComboBox>("BooleanComboBox")->isVisible(), c.Boolean) << label;
    EXPECT_EQ(Child<QListWidget>("DatenListBox")->isEnabled(), c.List) << label;
  }
}

TEST_F(TFilterDialog, SpecificPeriodsArePrefilledWithTheCurrentPeriod)
{
  // May lies in the second quarter, hence 2/2025. Months and weeks are padded to two digits,
  // quarters are not.
  EXPECT_EQ(TFilterForm::SpezPeriodeVorgabe(QStringLiteral("Quartal(spez.)"), QDate(2025, 5, 20)),
            QStringLiteral("2/2025"));
  EXPECT_EQ(TFilterForm::SpezPeriodeVorgabe(QStringLiteral("Monat(spez.)"), QDate(2025, 5, 20)),
            QStringLiteral("05/2025"));
  EXPECT_EQ(TFilterForm::SpezPeriodeVorgabe(QStringLiteral("Jahr(spez.)"), QDate(2025, 5, 20)), QStringLiteral("2025"));
  // 3 January 2023 is the Tuesday of the first ISO week of that year, which began on the 2nd.
  EXPECT_EQ(TFilterForm::SpezPeriodeVorgabe(QStringLiteral("Woche(spez.)"), QDate(2023, 1, 3)),
            QStringLiteral("01/2023"));
  // 1 January 2027 lies in week 53 of 2026.
  EXPECT_EQ(TFilterForm::SpezPeriodeVorgabe(QStringLiteral("Woche(spez.)"), QDate(2027, 1, 1)),
            QStringLiteral("53/2026"));

  TFilterTreeItem* datum = Add(1, QStringLiteral("Datum"), QStringLiteral("datum"), TFilterArt::KalenderDatum);
  Form.show();
  Choose(datum, QStringLiteral("in Periode"));
  auto* list = Child<QListWidget>("DatenListBox");
  // Choosing an entry marked "(spez.)" opens the edit and fills in the current period, which the
  // user may overwrite.
  list->setCurrentItem(list->findItems(QStringLiteral("Quartal(spez.)"), Qt::MatchExactly).first());
  EXPECT_TRUE(Form.PeriodeSpezAusgewaehlt());
  EXPECT_TRUE(Child<QLineEdit>("AuswahlEdit")->isEnabled());
  // The expected text is worked out from today's date by the function checked above, since the
  // form uses the current date.
  EXPECT_EQ(Child<QLineEdit>("AuswahlEdit")->text(),
            TFilterForm::SpezPeriodeVorgabe(QStringLiteral("Quartal(spez.)"), QDate::currentDate()));
  Child<QLineEdit>("AuswahlEdit")->setText(QStringLiteral("3/2024"));
  ASSERT_TRUE(Form.HinzufuegenClick());
  EXPECT_EQ(datum->child(0)->text(0), QStringLiteral("in 3/2024"));
  Child<QLineEdit>("AuswahlEdit")->setText(QStringLiteral("x/'2024"));
  // The text is no quarter and holds a quote. It is refused as an error of the step, so it lands
  // in Errors and not in Messages.
  EXPECT_FALSE(Form.HinzufuegenClick());
  EXPECT_TRUE(Messages.isEmpty());
  EXPECT_EQ(Errors.size(), 1);
  // A fixed period needs no input: the edit shows its name and is locked again.
  list->setCurrentItem(list->findItems(QStringLiteral("Gestern"), Qt::MatchExactly).first());
  EXPECT_FALSE(Child<QLineEdit>("AuswahlEdit")->isEnabled());
  EXPECT_EQ(Child<QLineEdit>("AuswahlEdit")->text(), QStringLiteral("Gestern"));
}

TEST_F(TFilterDialog, SearchInTheValueList)
{
  const TFilterDatenList daten = {{QStringLiteral("Berlin"), 1},
                                  {QStringLiteral("Oberhausen"), 2},
                                  {QStringLiteral("Überlingen"), 3},
                                  {QStringLiteral("Bernau"), 4}};
  TFilterTreeItem* ort = Add(1, QStringLiteral("Ort"), QStringLiteral("OrtID"), TFilterArt::IDListe, daten);
  Form.show();
  // Without an operator caption the preset one stays, which for an id list lets the user search
  // the values.
  Choose(ort);
  auto* edit = Child<QLineEdit>("AuswahlEdit");
  EXPECT_EQ(edit->text(), QStringLiteral("Berlin")); // the chosen entry is copied into the edit
  // The edit still holds "Berlin", and the typed keys would be added to it.
  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("ber"));
  EXPECT_EQ(Chosen(), QStringLiteral("Berlin"));
  // A leading percent sign looks for the text anywhere in the entry, in any case: it is found in
  // "Oberhausen", "Überlingen" and "Bernau" too. Without it the search looked at the beginning.
  edit->setText(QStringLiteral("%ber"));
  EXPECT_EQ(Chosen(), QStringLiteral("Berlin"));
  Form.NaechsterClick();
  EXPECT_EQ(Chosen(), QStringLiteral("Oberhausen"));
  Form.NaechsterClick();
  EXPECT_EQ(Chosen(), QStringLiteral("Überlingen"));
  Form.NaechsterClick();
  EXPECT_EQ(Chosen(), QStringLiteral("Bernau"));
  Form.NaechsterClick(); // past the end: no wrap-around, nothing chosen
  EXPECT_EQ(Chosen(), QStringLiteral("<keiner>"));
  // A search without a match takes the choice away. Adding then fails, as the typed text cannot
  // stand in for an id.
  edit->setText(QStringLiteral("xyz"));
  EXPECT_EQ(Chosen(), QStringLiteral("<keiner>"));
  EXPECT_FALSE(Form.HinzufuegenClick()); // an id criterion needs a chosen entry
  edit->setText(QStringLiteral("%ber"));
  // All four entries contain "ber", so four selections arise, and their ids are joined with commas
  // in the order of the list.
  Form.AlleClick();
  EXPECT_EQ(ort->childCount(), 4);
  EXPECT_EQ(ort->Kriterium()->FilterIDs, QStringLiteral("1,2,3,4"));
}

TEST_F(TFilterDialog, KeysAddRemoveAndConfirm)
{
  TFilterTreeItem* prozent = Add(1, QStringLiteral("Anteil"), QStringLiteral("Anteil"), TFilterArt::Prozent);
  Form.show();
  Choose(prozent, QStringLiteral("gleich"));
  auto* edit = Child<QLineEdit>("AuswahlEdit");
  edit->setText(QStringLiteral("47,5"));
  // Return in the edit adds the selection, as the button does.
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(prozent->childCount(), 1);
  EXPECT_EQ(prozent->child(0)->text(0), QStringLiteral("= 0,475"));
  // The percentage typed is compared as a fraction. The tree shows it with a decimal comma, the
  // SQL needs a point. COALESCE lets rows without a value count as 0.
  EXPECT_EQ(prozent->Kriterium()->FilterSQL, QStringLiteral("COALESCE(Anteil,0) = 0.475"));
  edit->setText(QStringLiteral("1; DROP"));
  QTest::keyClick(edit, Qt::Key_Return);
  // The refused input adds nothing, and the selection made before it stays.
  EXPECT_EQ(prozent->childCount(), 1);
  EXPECT_TRUE(Messages.isEmpty());
  EXPECT_EQ(Errors.size(), 1);

  Form.TreeView()->setCurrentItem(prozent->child(0));
  QTest::keyClick(Form.TreeView(), Qt::Key_Delete);
  EXPECT_EQ(prozent->childCount(), 0);

  // The tree's current node was the deleted selection, so the criterion and its operator are
  // chosen anew before the next input.
  Choose(prozent, QStringLiteral("gleich"));
  edit->setText(QStringLiteral("10"));
  // With Ctrl held down, Return adds the selection and also accepts the dialog.
  QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(prozent->childCount(), 1);
  EXPECT_EQ(Form.result(), QDialog::Accepted);
}

TEST(TFilterEingabeForm, NumberInputsAcceptOnlyNumbers)
{
  // Stands alone without a dialog, so there is no check for duplicate ids and FormFilterAuswahl()
  // is tested by itself.
  TFilterKriterium zahl(1, QStringLiteral("zahl"), QString(), TFilterDatenList(), std::nullopt, nullptr,
                        TFilterArt::Ganzzahl, nullptr, false, false, false);
  TFilterEingabe e;
  e.OperatorToken = TFilterOp::Zwischen;
  e.InputText = QStringLiteral("5");
  e.UpperInputText = QStringLiteral("10");
  TFilterAuswahl a = FormFilterAuswahl(zahl, e);
  EXPECT_EQ(a.Text, QStringLiteral("5 und 10"));
  e.OperatorToken = TFilterOp::InListe;
  // Semicolons and blanks both separate the numbers. Text gets the tidy list in brackets, while
  // Value keeps the input as typed.
  e.InputText = QStringLiteral("1; 2 3");
  a = FormFilterAuswahl(zahl, e);
  EXPECT_EQ(a.Text, QStringLiteral("(1, 2, 3)"));
  EXPECT_EQ(a.Value, QStringLiteral("1; 2 3"));
  // Each of these has to be refused as a whole, even where it begins with a number: "1) OR (1=1"
  // would otherwise bring SQL of its own into the condition.
  for (const char* bad : {"1) OR (1=1", "abc", "", "1'", "5 und"}) {
    e.OperatorToken = TFilterOp::Gleich;
    e.InputText = QString::fromLatin1(bad);
    EXPECT_THROW(FormFilterAuswahl(zahl, e), ENoxError) << bad;
  }
  e.OperatorToken = TFilterOp::InListe;
  // Separators alone give no number, and an empty list would make an invalid IN condition.
  e.InputText = QStringLiteral(";;");
  EXPECT_THROW(FormFilterAuswahl(zahl, e), ENoxError);
  EXPECT_EQ(PercentToFraction(QStringLiteral("47,5")), QStringLiteral("0,475"));
  // The result is text with a decimal comma. It has two to four decimals in these cases: 50 keeps
  // its zero as 0,50, and 12,3456 is 0,123456, rounded to 0,1235.
  EXPECT_EQ(PercentToFraction(QStringLiteral("50")), QStringLiteral("0,50"));
  EXPECT_EQ(PercentToFraction(QStringLiteral("12,3456")), QStringLiteral("0,1235"));
}

} // namespace

namespace {

TEST_F(TFilterDialog, TheDialogKeepsItsPositionUnderItsComponentName)
{
  QPoint innen;
  {
    // The inner block destroys the first form before the second is made, so the position has to
    // come from what was kept under the shared component name.
    TFilterForm first(nullptr, QStringLiteral("PositionFilterForm"));
    first.show();
    first.move(10, 60);
    // geometry() leaves out the window frame, pos() includes it. Both are compared below, so that
    // restoring does not shift the window by the width of its frame.
    innen = first.geometry().topLeft();
    first.hide();
  }
  TFilterForm second(nullptr, QStringLiteral("PositionFilterForm"));
  second.show();
  EXPECT_EQ(second.geometry().topLeft(), innen);
  EXPECT_EQ(second.pos(), QPoint(10, 60));
}

} // namespace

namespace {

TEST_F(TFilterDialog, ValueListsComeFromTheDatabaseOrAMasterDataCopy)
{
  Session().Run(QStringLiteral("CREATE TABLE FKProbe (FKProbeID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "Name citext)"));
  Session().Run(QStringLiteral("CALL procChangeTracking('FKProbe', 'FKProbeID')"));
  Session().Run(QStringLiteral("INSERT INTO FKProbe (FKProbeID, Name) VALUES (5, 'Zeta'), (6, 'alpha')"));
  // No value list is given (std::nullopt), so the criterion reads it with its statement when it is
  // constructed.
  TFilterKriterium direct(1, QStringLiteral("FKProbeID"),
                          QStringLiteral("SELECT FKProbeID ID, Name Bezeichnung FROM FKProbe ORDER BY Name"),
                          std::nullopt, std::nullopt, nullptr, TFilterArt::IDListe, nullptr, false);
  // Sorted by the citext name, "alpha" comes before "Zeta". By plain character codes the capital Z
  // would come first.
  EXPECT_EQ(direct.DatenStringList, TFilterDatenList({{QStringLiteral("alpha"), 6}, {QStringLiteral("Zeta"), 5}}));

  TnoxVirtualTableContainer container;
  TnoxVirtualTable copy(QStringLiteral("VirtualFKProbe"), &container, QStringLiteral("FKProbeID"),
                        QStringLiteral("SELECT FKProbeID ID, * FROM FKProbe ORDER BY FKProbeID"),
                        QStringLiteral("FKProbe"));
  // The copy needs the session before the criterion below reads its values from it.
  copy.SetConnection(&Session());
  // The statement selects from the copy by the name VirtualFKProbe and asks for a collation, so
  // that the order is the same as from the database.
  TFilterKriterium cached(
      2, QStringLiteral("FKProbeID"),
      QStringLiteral("SELECT ID, Name Bezeichnung FROM VirtualFKProbe ORDER BY Name COLLATE noxCOLLATION"),
      std::nullopt, std::nullopt, nullptr, TFilterArt::IDListe, &copy, false);
  EXPECT_EQ(cached.DatenStringList, direct.DatenStringList);

  // For a booking status two fixed entries follow those of the statement, here 100 and 108 after
  // the single id 2.
  TFilterKriterium status(3, QStringLiteral("x"), QStringLiteral("SELECT 2 ID, 'Option' Bezeichnung"), std::nullopt,
                          std::nullopt, nullptr, TFilterArt::Buchungsstatus, nullptr, false);
  EXPECT_EQ(status.DatenStringList, TFilterDatenList({{QStringLiteral("Option"), 2},
                                                      {QStringLiteral("Nicht STO"), 100},
                                                      {QStringLiteral("Nicht LIZ"), 108}}));
  EXPECT_THROW(TFilterKriterium(4, QStringLiteral("x"), QStringLiteral("SELECT 1.5 RESULT"), std::nullopt, std::nullopt,
                                nullptr, TFilterArt::Dezimal, nullptr, false),
               ENoxError);
}

} // namespace
