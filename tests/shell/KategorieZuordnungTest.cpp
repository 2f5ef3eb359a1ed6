/*
 * Tests how categories are assigned to a record: the dialog with the tick list, the frame that
 * shows the names, and the list window that joins the two and repeats a change on another record.
 * The fixture sets up two groups and two records, so that a write reaching too far shows up in the
 * other group or the other record. Results are read from the database through Carried and from the
 * widgets through Ticked or the frame's text. Error cases use triggers that make the server refuse
 * a step, which shows whether the whole change is rolled back.
 */
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayBasisForm.h"
#include "framework/forms/noxAction.h"
#include "shell/FormServicesUnit.h"
#include "shell/KategorieDatenUnit.h"
#include "shell/KategorieDisplayFrameUnit.h"
#include "shell/KategorieZuordnungDatenUnit.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

constexpr int Betreiber = 4; // a group the installation leaves empty
// The second group, there to show that work on the operator group leaves its assignments alone.
constexpr int Konzern = 3;

// Group 4 holds Alpha, Beta, Gamma; record 501 carries Beta (and a chain category of group 3 with
// the same key, which no operator assignment may touch), record 502 carries Beta and Gamma.
class TKategorieZuordnungTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    // The base class comes first, as the inserts below need its database session.
    TDatabaseTest::SetUp();
    Alpha = NewKategorie(QStringLiteral("Alpha"), Betreiber);
    Beta = NewKategorie(QStringLiteral("Beta"), Betreiber);
    Gamma = NewKategorie(QStringLiteral("Gamma"), Betreiber);
    Kette = NewKategorie(QStringLiteral("Kette"), Konzern);
    Assign(Beta, 501);
    Assign(Kette, 501);
    Assign(Beta, 502);
    Assign(Gamma, 502);
  }
  static int NewKategorie(const QString& name, int group)
  {
    return ExecSQL(
        QStringLiteral("INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES (?, ?) RETURNING KategorieID"),
        {name, group});
  }
  static void Assign(int kategorie, int record)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES (?, ?)"),
                   {kategorie, record});
  }
  // The names of the categories the record carries, all groups, sorted.
  static QString Carried(int record)
  {
    // The ORDER BY inside string_agg makes the text comparable: record 501 starts as "Beta,Kette"
    // and 502 as "Beta,Gamma". The names are joined without a blank, unlike in the frame's text.
    return ExecSQLString(
        QStringLiteral("SELECT string_agg(k.Kategorie, ',' ORDER BY k.Kategorie) FROM KategorieZuordnung z "
                       "JOIN Kategorie k ON k.KategorieID = z.KategorieID WHERE z.ZuordnungID = ?"),
        {record});
  }
  static void Open(TKategorieZuordnungDatenForm& form, int record)
  {
    // Group and record are both set before show, so that the list is filled for them when this
    // helper returns.
    form.SetKategorienGruppeID(Betreiber);
    form.SetZuordnungID(record);
    form.show();
    QApplication::processEvents();
  }
  static QStringList Ticked(const TKategorieZuordnungDatenForm& form)
  {
    QStringList names;
    // Reads the check marks in the list, in row order, and not the database; a tick is also
    // separate from the selection that deleting and renaming use.
    for (int row = 0; row < form.KategorieListBox()->count(); ++row)
      if (form.KategorieListBox()->item(row)->checkState() == Qt::Checked)
        names << form.KategorieListBox()->item(row)->text();
    return names;
  }

  TFormServicesRecorder fServices;
  int Alpha = 0;
  int Beta = 0;
  int Gamma = 0;
  int Kette = 0;
};

} // namespace

TEST_F(TKategorieZuordnungTest, LoadsTheGroupWithTheRecordsCategoriesTicked)
{
  TKategorieZuordnungDatenForm form;
  Open(form, 501);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Kategorien bearbeiten"));
  // Record 501 also carries Kette, but that belongs to the other group and must not be listed.
  ASSERT_EQ(form.KategorieListBox()->count(), 3);
  EXPECT_EQ(form.KategorieListBox()->item(0)->text(), QStringLiteral("Alpha"));
  EXPECT_EQ(Ticked(form), QStringList{QStringLiteral("Beta")});
}

TEST_F(TKategorieZuordnungTest, TickAndUntickWriteTheChangeAndKeepItForRepeating)
{
  TKategorieZuordnungDatenForm form;
  Open(form, 501);
  // SetChecked goes by the category's key, not by its row in the list.
  ASSERT_TRUE(form.SetChecked(Alpha, true));
  ASSERT_TRUE(form.SetChecked(Beta, false));
  form.OKButtonClick();

  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  // "Beta,Kette" without Beta and with Alpha gives "Alpha,Kette". Kette survives because saving
  // touches the dialog's own group only, and record 502 keeps its Beta because the delete is bound
  // to the record.
  EXPECT_EQ(Carried(501), QStringLiteral("Alpha,Kette"));
  EXPECT_EQ(Carried(502), QStringLiteral("Beta,Gamma"));
  // The keys are what a repeat on another record needs; the strings hold the same change as names
  // for display.
  EXPECT_EQ(form.Aenderung.Abgewaehlt, QList<int>{Beta});
  EXPECT_EQ(form.Aenderung.Angewaehlt, QList<int>{Alpha});
  EXPECT_EQ(form.Aenderung.InsertString, QStringLiteral("Alpha"));
  EXPECT_EQ(form.Aenderung.DeleteString, QStringLiteral("Beta"));
  EXPECT_EQ(form.Aenderung.HintString, QStringLiteral("Anwählen: Alpha\r\nAbwählen: Beta"));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Typ FROM KategorieZuordnung WHERE ZuordnungID = 501 AND KategorieID = ?"),
                    {Alpha}),
            0);
}

TEST_F(TKategorieZuordnungTest, OKWithoutChangeChangesNothing)
{
  TKategorieZuordnungDatenForm form;
  Open(form, 501);
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.Aenderung.Abgewaehlt.isEmpty());
  EXPECT_TRUE(form.Aenderung.Angewaehlt.isEmpty());
  // With nothing ticked or unticked both halves of the hint are empty, and just the line break
  // between them is left.
  EXPECT_EQ(form.Aenderung.HintString, QStringLiteral("\r\n"));
  EXPECT_EQ(Carried(501), QStringLiteral("Beta,Kette"));
}

TEST_F(TKategorieZuordnungTest, AFailingInsertKeepsTheOldCategoriesAndTheDialogOpen)
{
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION fnRefuse() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'abgelehnt'; END $$"));
  // Created after SetUp, whose own assignments it would refuse. It stops inserts but not deletes,
  // so removing Beta could succeed by itself; the unchanged "Beta,Kette" at the end shows that
  // both steps stand or fall together.
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER trRefuse BEFORE INSERT ON KategorieZuordnung "
                                "FOR EACH ROW EXECUTE FUNCTION fnRefuse()"));
  TKategorieZuordnungDatenForm form;
  Open(form, 501);
  form.SetChecked(Alpha, true);
  form.SetChecked(Beta, false);
  form.OKButtonClick();

  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(fServices.Errors.size(), 1);
  EXPECT_EQ(Carried(501), QStringLiteral("Beta,Kette"));
}

TEST_F(TKategorieZuordnungTest, EntfernenDeletesTheCategoryFromEveryRecordAfterYes)
{
  TKategorieZuordnungDatenForm form;
  Open(form, 501);
  // Deleting works on the selected rows, whatever their ticks; rows are sorted by name, so row 1
  // is Beta.
  form.KategorieListBox()->item(1)->setSelected(true); // Beta
  // No answer is queued in the recorder, which counts as a no.
  form.EntfernenButtonClick();                         // No
  EXPECT_EQ(fServices.Questions, QStringList{QStringLiteral("Kategorie bearbeiten: Ausgewählte Kategorien löschen")});
  EXPECT_EQ(Carried(502), QStringLiteral("Beta,Gamma"));

  fServices.Answers.push_back(true);
  form.KategorieListBox()->item(1)->setSelected(true);
  form.EntfernenButtonClick();
  // The dialog was opened for record 501, yet 502 loses Beta as well, because the category itself
  // is deleted.
  EXPECT_EQ(Carried(501), QStringLiteral("Kette"));
  EXPECT_EQ(Carried(502), QStringLiteral("Gamma"));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Kategorie WHERE KategorieID = ?"), {Beta}), 0);
  EXPECT_EQ(form.KategorieListBox()->count(), 2);
}

TEST_F(TKategorieZuordnungTest, RefusedEntfernenIsReportedAndDeletesNothing)
{
  // the server refuses deleting this category: neither its assignments nor the category may go
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'Kategorie gesperrt'; END $$"));
  // The trigger sits on Kategorie and not on the assignments, so deleting those could go through
  // first. Record 502 still carrying Beta shows that they were rolled back.
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Kategorie FOR EACH ROW "
                                "EXECUTE FUNCTION refuse_delete()"));
  TKategorieZuordnungDatenForm form;
  Open(form, 501);
  fServices.Answers.push_back(true);
  form.KategorieListBox()->item(1)->setSelected(true); // Beta
  form.EntfernenButtonClick();
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_TRUE(fServices.Errors.first().contains(QStringLiteral("Kategorie gesperrt")));
  EXPECT_EQ(Carried(502), QStringLiteral("Beta,Gamma"));
  EXPECT_FALSE(noxGlobals->InTransaction());
}

namespace {

// Names the category in the edit dialog that the assignment dialog opens, and confirms it.
void NameKategorie(TKategorieDatenForm* dialog, const QString& name)
{
  dialog->KategorieEdit()->setText(name);
  dialog->OKButtonClick();
}

} // namespace

TEST_F(TKategorieZuordnungTest, NewAndRenamedCategoriesAppearInTheList)
{
  TKategorieZuordnungDatenForm form;
  Open(form, 501);
  {
    // The driver has to be ready before the click, because the handler does not return until the
    // modal dialog is closed.
    TModalDriver driver([](TKategorieDatenForm* dialog) { NameKategorie(dialog, QStringLiteral("Delta")); });
    form.NeuaufnahmeButtonClick();
    // Fails the test if the dialog never opened, in which case the lambda did not run either.
    ASSERT_TRUE(driver.Shown());
  }
  ASSERT_EQ(form.KategorieListBox()->count(), 4);
  // Sorted by name the list is now Alpha, Beta, Delta, Gamma, so the new category stands in row 2.
  EXPECT_EQ(form.KategorieListBox()->item(2)->text(), QStringLiteral("Delta"));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT KategorienGruppeID FROM Kategorie WHERE Kategorie = 'Delta'")), Betreiber);
  // Refilling the list must not lose the tick.
  EXPECT_EQ(Ticked(form), QStringList{QStringLiteral("Beta")});

  form.UmbenennenButtonClick(); // nothing selected: nothing opens
  form.KategorieListBox()->item(0)->setSelected(true);
  {
    TModalDriver driver([](TKategorieDatenForm* dialog) { NameKategorie(dialog, QStringLiteral("Zeta")); });
    form.UmbenennenButtonClick();
    ASSERT_TRUE(driver.Shown());
  }
  // Renaming keeps the key, so the row is still found under Alpha's key.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Kategorie FROM Kategorie WHERE KategorieID = ?"), {Alpha}),
            QStringLiteral("Zeta"));
  // With Alpha renamed the order is Beta, Delta, Gamma, Zeta, which moves the category from row 0
  // to row 3.
  EXPECT_EQ(form.KategorieListBox()->item(3)->text(), QStringLiteral("Zeta"));
}

TEST_F(TKategorieZuordnungTest, FrameShowsTheGroupsNamesAndRefreshesOnAnotherRecord)
{
  TKategorieDisplayFrame frame;
  frame.SetKategoriengruppeID(Betreiber);
  // A group without a record has nothing to show.
  EXPECT_EQ(frame.Text(), QString());
  frame.SetZuordnungID(502);
  EXPECT_EQ(frame.Text(), QStringLiteral("Beta, Gamma"));
  frame.SetZuordnungID(501);
  EXPECT_EQ(frame.Text(), QStringLiteral("Beta")); // the chain category is of another group
  frame.SetZuordnungID(503);
  EXPECT_EQ(frame.Text(), QString());

  Assign(Alpha, 503);
  frame.SetZuordnungID(503); // the same record: no reload
  EXPECT_EQ(frame.Text(), QString());
  // Goes through the Qt property by name, as generic code would set it. Storing the group does not
  // reload the text.
  frame.setProperty("KategoriengruppeID", Konzern); // stored only
  EXPECT_EQ(frame.Text(), QString());
  // Record 503 carries Alpha, which is of the operator group. The text staying empty shows that
  // the refresh already used the new group; with the old one it would read "Alpha".
  frame.Refresh();
  EXPECT_EQ(frame.Text(), QString());
  frame.setProperty("ZuordnungID", 501);
  EXPECT_EQ(frame.Text(), QStringLiteral("Kette"));
}

TEST_F(TKategorieZuordnungTest, ListWindowRepeatsTheChangeOnAnotherRecord)
{
  InstallShellFormServices();
  // Built after the shell's services are installed, so that it records in their place; the checks
  // below read this recorder and not the fixture's.
  TFormServicesRecorder services;
  TnoxDisplayBasisForm window;
  auto* panel = new QWidget(&window);
  // The window puts its category frame into the child of this name, so the panel must exist before
  // the window is shown.
  panel->setObjectName(QStringLiteral("Panel"));
  window.show();
  QApplication::processEvents();
  // The cast gives null both when the window has no frame and when it is of another type; the
  // assertion then stops the test before the pointer is used.
  auto* frame = qobject_cast<TKategorieDisplayFrame*>(window.ActiveKategorieDisplayFrame.data());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->parentWidget(), panel);
  EXPECT_EQ(frame->objectName(), QStringLiteral("KategorieBasisDisplayFrame"));

  // Window and frame each keep their own group and record, so the test sets both sides, here and
  // again for the second record.
  window.KategoriengruppeID = Betreiber;
  window.ID = 501;
  frame->SetKategoriengruppeID(Betreiber);
  frame->SetZuordnungID(501);
  {
    TModalDriver driver([this](TKategorieZuordnungDatenForm* dialog) {
      dialog->SetChecked(Alpha, true);
      dialog->SetChecked(Beta, false);
      dialog->OKButtonClick();
    });
    window.KategorieBearbeitenActionExecute();
    ASSERT_TRUE(driver.Shown());
  }
  // The action refreshes the frame by itself: the record is the same, so setting it again would
  // not reload.
  EXPECT_EQ(frame->Text(), QStringLiteral("Alpha"));
  // The repeat is available once a change has been made, and its button shows that change as the
  // tool tip.
  EXPECT_TRUE(window.KategorieWiederholenAction->isEnabled());
  ASSERT_NE(window.KategorieWiederholenButton, nullptr);
  EXPECT_EQ(window.KategorieWiederholenButton->toolTip(), QStringLiteral("Anwählen: Alpha\r\nAbwählen: Beta"));

  window.ID = 502;
  frame->SetZuordnungID(502);
  // Applies the stored change without opening the dialog, hence no driver. Record 502 goes from
  // "Beta,Gamma" to "Alpha,Gamma": Beta is taken off, Alpha added, and Gamma, which the change
  // does not name, stays.
  window.KategorieWiederholenActionExecute();
  EXPECT_TRUE(services.Errors.isEmpty()) << services.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Carried(502), QStringLiteral("Alpha,Gamma"));
  EXPECT_EQ(frame->Text(), QStringLiteral("Alpha, Gamma"));
  EXPECT_EQ(Carried(501), QStringLiteral("Alpha,Kette"));
}
