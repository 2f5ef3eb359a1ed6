// The licensor dialog and the VPF dialog on the demo data: film 1021 ("Der Pate von St. Pauli") is
// settled by a script and counts the deduction kinds 1 and 5; kind 3 never counts (InLiz 0).

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/FilmVPFDatenUnit.h"
#include "masterdata/LizenzDatenUnit.h"
#include "masterdata/ReferenzEditorTestSupport.h"
#include "masterdata/StammdatenServices.h"
#include "shell/ScriptCodeEditor.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/UrlCatcher.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

namespace {

// Stands in for the settlement object: knows two names of each kind and finds the misspelt
// "begn" as a syntax error at its line and column.
class TTestEinsatz : public TLizenzScriptObjekt
{
public:
  // Takes the script by value and moves it in, so the object keeps its own copy and Compile judges
  // exactly the text it was created with.
  explicit TTestEinsatz(QString script) : fScript(std::move(script)) {}
  QStringList Konstanten() const override { return {QStringLiteral("MwStSatz"), QStringLiteral("Woche")}; }
  QStringList Variablen() const override { return {QStringLiteral("Filmmiete"), QStringLiteral("LizenzgeberAnteil")}; }
  // Searches line by line and stops at the first hit. Line and column count from 1: in "procedure
  // Lizenzabrechnung;\n  begn\nend;" the hit is at index 1, offset 2, so zeile becomes 2 and
  // spalte 3. On success the three output arguments stay untouched.
  bool Compile(QString& meldung, int& zeile, int& spalte) override
  {
    const QStringList lines = fScript.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
      const qsizetype at = lines.at(i).indexOf(QLatin1String("begn"));
      if (at >= 0) {
        meldung = QStringLiteral("Unknown identifier 'begn'");
        zeile = i + 1;
        spalte = int(at) + 1;
        return false;
      }
    }
    return true;
  }

private:
  QString fScript;
};

// Starts each test without a settlement object; a test that needs one calls Register itself before
// it builds its form.
class TLizenzDatenFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The dialogs and the Row helper work with the key FilmID, so the film number is translated
    // once here.
    fFilmID = ExecSQLInt(QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = 1021"));
  }
  void TearDown() override
  {
    // The services outlive the fixture. Without this reset the factory would leak into later
    // tests, and WithoutSettlementObject would depend on the test order.
    StammdatenServices().Einsatz = nullptr;
    TDatabaseTest::TearDown();
  }
  static void Register()
  {
    // A factory, not a shared object: each call wraps the script it is given. The lambda captures
    // nothing, so it holds no reference to the fixture.
    StammdatenServices().Einsatz = [](const QString& script) { return std::make_unique<TTestEinsatz>(script); };
  }
  // Also takes a comma-separated column list; the values then come back joined by "|", as in
  // "0.600000|begn".
  QString Column(const QString& column) const { return Row(QStringLiteral("Film"), column, fFilmID); }
  // Renders the deduction list in display order, with "+" after the name of a checked kind: "RZ2+"
  // is checked, "IKZ" is offered but unchecked.
  static QStringList Offered(const TLizenzDatenForm& form)
  {
    QStringList items;
    for (int i = 0; i < form.AbzuegeListView()->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = form.AbzuegeListView()->topLevelItem(i);
      items.append(item->text(1) + (item->checkState(0) == Qt::Checked ? QStringLiteral("+") : QString()));
    }
    return items;
  }

  int fFilmID = 0;
  TFormServicesRecorder fServices;
};

TEST_F(TLizenzDatenFormTest, FilmWithScriptOpensOnTheScriptPage)
{
  Register();
  TLizenzDatenForm form;
  Open(form, fFilmID, bmBearbeitung);
  EXPECT_EQ(form.PageControl()->currentWidget()->objectName(), QStringLiteral("ScriptTab"));
  // The entry routine can be inserted only while the script is blank, and this film already has
  // one.
  EXPECT_FALSE(form.RumpfButton()->isEnabled());
  EXPECT_TRUE(form.HilfeButton()->isVisible());
  EXPECT_EQ(form.KonstantenListBox()->count(), 2);
  EXPECT_EQ(form.VariablenListBox()->item(1)->text(), QStringLiteral("LizenzgeberAnteil"));
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("ProzentLizenzgeberEdit"))->text(), QStringLiteral("55,00"));
  // Only the first three entries are compared; the first two are the checked ones, which the next
  // line reads back as the keys 1 and 5.
  EXPECT_EQ(Offered(form).mid(0, 3), QStringList({"RZ2+", "RZ+", "IKZ"}));
  EXPECT_EQ(form.CheckedVerrechnungarten(), QStringLiteral("1,5"));
}

// A blank script is stored as one blank; the next opening shows the fixed terms, and the entry
// routine can be inserted then.
TEST_F(TLizenzDatenFormTest, BlankScriptIsStoredAsOneBlank)
{
  TLizenzDatenForm form;
  Open(form, fFilmID, bmBearbeitung);
  // Blanks around a line break: the text is not empty, yet it has to count as blank both for the
  // button and for storing.
  form.ScriptMemo()->setPlainText(QStringLiteral("  \n "));
  EXPECT_TRUE(form.RumpfButton()->isEnabled());
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Column(QStringLiteral("Script")), QStringLiteral(" "));

  // A second form is needed because the start page follows from the script stored by the first
  // one.
  TLizenzDatenForm again;
  Open(again, fFilmID, bmBearbeitung);
  EXPECT_EQ(again.PageControl()->currentWidget()->objectName(), QStringLiteral("BerechnungTab"));
  EXPECT_TRUE(again.RumpfButton()->isEnabled());
  // Removes the stored blank first, so that the comparison below sees the inserted routine alone.
  again.ScriptMemo()->setPlainText(QString());
  again.RumpfButtonClick();
  EXPECT_EQ(again.ScriptMemo()->toPlainText(), QStringLiteral("procedure Lizenzabrechnung;\nbegin\n\nend;"));
  EXPECT_FALSE(again.RumpfButton()->isEnabled());
}

// The syntax check places the cursor on the error; OK reports it and stores the script all the same.
TEST_F(TLizenzDatenFormTest, InvalidScriptIsReportedAndStored)
{
  Register();
  TLizenzDatenForm form;
  OpenActive(form, fFilmID, bmBearbeitung);
  const QString script = QStringLiteral("procedure Lizenzabrechnung;\n  begn\nend;");
  form.ScriptMemo()->setPlainText(script);
  form.SyntaxCheckButtonClick();
  EXPECT_EQ(fServices.Messages, QStringList({"Script - Error: Unknown identifier 'begn'"}));
  const QTextCursor cursor = form.ScriptMemo()->textCursor();
  EXPECT_EQ(cursor.blockNumber(), 1);
  EXPECT_EQ(cursor.positionInBlock(), 2);

  // The check left the cursor in front of "begn". A double click inserts at the cursor, so it has
  // to move to the end for "Filmmiete" to follow "end;".
  form.ScriptMemo()->moveCursor(QTextCursor::End);
  form.VariablenListBox()->itemDoubleClicked(form.VariablenListBox()->item(0));
  EXPECT_TRUE(form.ScriptMemo()->toPlainText().endsWith(QStringLiteral("end;Filmmiete")));
  // Undoes the insertion, since the stored script is compared with this exact text later.
  form.ScriptMemo()->setPlainText(script);

  // The recorder accumulates; without clearing, the message of the explicit check would still be
  // in the list compared after OK.
  fServices.Messages.clear();
  form.OKButtonClick();
  EXPECT_EQ(fServices.Messages, QStringList({"Script - Error: Unknown identifier 'begn'"}));
  ASSERT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Column(QStringLiteral("Script")), script);

  TLizenzDatenForm ok;
  Open(ok, fFilmID, bmBearbeitung);
  fServices.Messages.clear();
  ok.ScriptMemo()->setPlainText(QStringLiteral("procedure Lizenzabrechnung;\nbegin\nend;"));
  ok.SyntaxCheckButtonClick();
  EXPECT_EQ(fServices.Messages, QStringList({"Syntax OK"}));
}

// Until the settlement area registers its object the lists stay empty and the check says so; OK
// still stores terms and script.
TEST_F(TLizenzDatenFormTest, WithoutSettlementObject)
{
  TLizenzDatenForm form;
  Open(form, fFilmID, bmBearbeitung);
  EXPECT_EQ(form.KonstantenListBox()->count(), 0);
  EXPECT_EQ(form.VariablenListBox()->count(), 0);
  form.SyntaxCheckButtonClick();
  EXPECT_EQ(fServices.Messages, QStringList({"Syntax Check ist noch nicht verfügbar."}));
  Set(form, QStringLiteral("ProzentLizenzgeberEdit"), QStringLiteral("60"));
  form.ScriptMemo()->setPlainText(QStringLiteral("begn"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  // The percentage is stored as a fraction: 60 entered becomes 0.600000.
  EXPECT_EQ(Column(QStringLiteral("ProzentLizenzgeber, Script")), QStringLiteral("0.600000|begn"));
}

// Kinds that do not count in the licence settlement are never offered and drop out of the stored
// list; all unchecked stores an empty list.
TEST_F(TLizenzDatenFormTest, DeductionListHoldsWhatIsChecked)
{
  // Unsorted on purpose and including kind 3. It drops out because it is not offered, and 5 and 1
  // are written in list order, which gives "1,5".
  ExecSQLCommand(QStringLiteral("UPDATE Film SET LizVerrechnungart = '3,5,1' WHERE FilmID = ?"), {fFilmID});
  // The expected names come from the database in key order, so the test does not depend on how
  // many kinds the demo data holds.
  const QStringList offered =
      ExecSQLString(
          QStringLiteral(
              "SELECT string_agg(Verrechnungart, ',' ORDER BY VerrechnungartID) FROM Verrechnungart WHERE InLiz > 0"))
          .split(QLatin1Char(','));
  TLizenzDatenForm form;
  Open(form, fFilmID, bmBearbeitung);
  // Has to stop the test on a mismatch: topLevelItem returns null past the end, and the loop
  // dereferences it.
  ASSERT_EQ(form.AbzuegeListView()->topLevelItemCount(), offered.size());
  for (int i = 0; i < offered.size(); ++i)
    EXPECT_EQ(form.AbzuegeListView()->topLevelItem(i)->text(1), offered.at(i));
  EXPECT_FALSE(Offered(form).contains(QStringLiteral("Verzugzins")));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Column(QStringLiteral("LizVerrechnungart")), QStringLiteral("1,5"));

  TLizenzDatenForm keine;
  Open(keine, fFilmID, bmBearbeitung);
  for (int i = 0; i < keine.AbzuegeListView()->topLevelItemCount(); ++i)
    keine.AbzuegeListView()->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  keine.OKButtonClick();
  ASSERT_EQ(keine.result(), QDialog::Accepted);
  EXPECT_EQ(Column(QStringLiteral("LizVerrechnungart")), QString());
}

// The visible "Hilfe" button opens the manual's address; without one it says so and opens nothing.
TEST_F(TLizenzDatenFormTest, HilfeOpensTheManual)
{
  const QString key = QStringLiteral("Einstellungen/HandbuchURL");
  // An invalid QVariant means the key was absent, which decides below between restoring and
  // removing it.
  const QVariant vorher = ProgramSettings().value(key);
  // Must exist before the click that opens an address, so that the https link lands here and not
  // in a browser.
  TUrlCatcher catcher(QStringLiteral("https"));
  TLizenzDatenForm form;
  Open(form, fFilmID, bmBearbeitung);
  ProgramSettings().remove(key);
  form.HilfeButton()->click();
  EXPECT_EQ(fServices.Messages, QStringList({"Für diesen Eintrag ist keine Adresse eingestellt."}));
  EXPECT_TRUE(catcher.Opened.isEmpty());

  ProgramSettings().setValue(key, QStringLiteral("https://handbuch.example/mirandol"));
  form.HilfeButton()->click();
  // Restored before the ASSERT below, which leaves the test at once on failure and would otherwise
  // keep the test address in the settings.
  if (vorher.isValid())
    ProgramSettings().setValue(key, vorher);
  else
    ProgramSettings().remove(key);
  ASSERT_EQ(catcher.Opened.size(), 1);
  EXPECT_EQ(catcher.Opened.first().toString(), QStringLiteral("https://handbuch.example/mirandol"));
}

TEST_F(TLizenzDatenFormTest, ScriptPageShown)
{
  Register();
  TLizenzDatenForm form;
  Open(form, fFilmID, bmBearbeitung);
  form.resize(form.sizeHint().expandedTo(QSize(900, 520)));
  // Lets the resize and layout events run, so that the grabbed picture shows the final
  // arrangement.
  QApplication::processEvents();
  const QImage picture = form.grab().toImage();
  ExpectSeen(&form, picture);
  KeepScreenshot(picture, QStringLiteral("filmedit-lizenz-script.png"));
}

// A new VPF row proposes the first company and booking scheme; an existing row keeps its company.
TEST_F(TLizenzDatenFormTest, VPFRows)
{
  const int film = ExecSQLInt(QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = 1006"));
  TFilmVPFDatenForm neu;
  // A new row has no key to load from (-1), so the film it belongs to is handed over before
  // opening.
  neu.FilmID = film;
  Open(neu, -1, bmNeuaufnahme);
  EXPECT_EQ(neu.VPFFirmaIDComboBox()->currentText(), QStringLiteral("Digital Cinema Partner"));
  EXPECT_EQ(neu.VPFBookingSchemeIDComboBox()->currentText(), QStringLiteral("Standard"));
  neu.OKButtonClick();
  ASSERT_EQ(neu.result(), QDialog::Accepted) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  // After OK the form's ID is the key of the inserted row; the second form opens that same row
  // with it.
  EXPECT_EQ(Row(QStringLiteral("FilmVPF"), QStringLiteral("FilmID, VPFFirmaID, VPFBookingSchemeID"), neu.ID()),
            QStringLiteral("%1|1|1").arg(film));

  TFilmVPFDatenForm bearbeiten;
  Open(bearbeiten, neu.ID(), bmBearbeitung);
  EXPECT_FALSE(bearbeiten.VPFFirmaIDComboBox()->isEnabled());
  // Selects by key, not by position: the stored row changes from "film|1|1" to "film|1|7", with
  // the company untouched.
  bearbeiten.VPFBookingSchemeIDComboBox()->SetItemKey(7);
  bearbeiten.OKButtonClick();
  ASSERT_EQ(bearbeiten.result(), QDialog::Accepted);
  EXPECT_EQ(Row(QStringLiteral("FilmVPF"), QStringLiteral("FilmID, VPFFirmaID, VPFBookingSchemeID"), neu.ID()),
            QStringLiteral("%1|1|7").arg(film));
}

} // namespace
