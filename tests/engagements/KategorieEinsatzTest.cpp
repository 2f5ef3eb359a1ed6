/*
 * Exercises the dialog that assigns categories to an engagement record, together with the dialog
 * that edits a single category. The fixture stores two categories and their assignments; a test
 * then opens the form on a record, calls its button handlers directly and compares the rows of the
 * tree with the tables Kategorie and KategorieZuordnung. Whatever would wait for a user is
 * prepared beforehand: a TModalDriver fills in the nested dialog, and Recorder.Answers holds the
 * reply to a question. Both must therefore be set up before the handler is called.
 */
#include "engagements/KategorieEinsatzDatenUnit.h"
#include "engagements/KategorieEinsatzZuordnenDatenUnit.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxKunden.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

namespace {

// The SQL texts in this file write the same 6 as a literal, so a change here has to be made there
// too.
constexpr int Einsatzgruppe = 6;

// Engagement categories A and B; records 701 and 702 carry B, 701 also A.
class TKategorieEinsatzTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    A = NewKategorie(QStringLiteral("A-Kategorie"), QStringLiteral("Notiz A"));
    B = NewKategorie(QStringLiteral("B-Kategorie"), QString());
    Zuordnen(A, 701);
    Zuordnen(B, 701);
    Zuordnen(B, 702);
  }
  static int NewKategorie(const QString& name, const QString& notiz)
  {
    return ExecSQL(QStringLiteral("INSERT INTO Kategorie (Kategorie, KategorienGruppeID, Notiz) VALUES (?, 6, ?) "
                                  "RETURNING KategorieID"),
                   {name, notiz});
  }
  // Both arguments are plain ints, category first and record second; swapped ones would still
  // compile.
  static void Zuordnen(int kategorie, int record)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID, Typ) VALUES (?, ?, 0)"),
                   {kategorie, record});
  }
  static int Anzahl(const QString& sql, const QVariantList& params = {}) { return ExecSQL(sql, params); }
  // Group and record are set before show(), and the pending events are processed so that the list
  // is ready when the test reads its rows.
  void Open(TKategorieEinsatzZuordnenDatenForm& form, int record)
  {
    form.SetKategorienGruppeID(Einsatzgruppe);
    form.SetZuordnungID(record);
    form.show();
    QApplication::processEvents();
  }
  // Searches column 1, which holds the name, for an exact match and returns nullptr if there is
  // none. Column 0 carries the tick and, as user data, the KategorieID; columns 2 to 4 show the
  // three notes.
  static QTreeWidgetItem* Zeile(TKategorieEinsatzZuordnenDatenForm& form, const QString& name)
  {
    const auto items = form.KategorieListView()->findItems(name, Qt::MatchExactly, 1);
    return items.isEmpty() ? nullptr : items.first();
  }

  int A = 0;
  int B = 0;
  // Being a member, it exists before SetUp runs and stays in place for the whole test.
  TFormServicesRecorder Recorder;
};

} // namespace

TEST_F(TKategorieEinsatzTest, ListShowsNotesAndTicksTheRecordsCategories)
{
  TKategorieEinsatzZuordnenDatenForm form;
  Open(form, 702);
  QTreeWidgetItem* a = Zeile(form, QStringLiteral("A-Kategorie"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(2), QStringLiteral("Notiz A"));
  EXPECT_EQ(a->checkState(0), Qt::Unchecked);
  EXPECT_EQ(Zeile(form, QStringLiteral("B-Kategorie"))->checkState(0), Qt::Checked);
  KeepScreenshot(form, QStringLiteral("engpages-kategorien-einsatz.png"));
}

TEST_F(TKategorieEinsatzTest, OkWritesTheChangeAndKeepsItForRepeatingWithoutDuplicates)
{
  TKategorieEinsatzZuordnenDatenForm form;
  Open(form, 702);
  // Record 702 starts with B only, so this pair gives one assignment to add and one to remove.
  form.SetChecked(A, true);
  form.SetChecked(B, false);
  form.OKButtonClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The hint names the ticked categories first and the unticked ones after a line break.
  EXPECT_EQ(form.Aenderung.HintString, QStringLiteral("Anwählen: A-Kategorie\r\nAbwählen: B-Kategorie"));
  EXPECT_EQ(
      Anzahl(QStringLiteral("SELECT count(*) FROM KategorieZuordnung WHERE ZuordnungID = 702 AND KategorieID = ?"),
             {A}),
      1);
  // 701 already carries A: the repeat removes B and leaves one A
  KategorieZuordnungSchreiben(form.Aenderung, 701);
  // 701 started with A and B. One row in total, together with one row for A below, shows that B is
  // gone and A was not added twice.
  EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM KategorieZuordnung WHERE ZuordnungID = 701")), 1);
  EXPECT_EQ(
      Anzahl(QStringLiteral("SELECT count(*) FROM KategorieZuordnung WHERE ZuordnungID = 701 AND KategorieID = ?"),
             {A}),
      1);
}

TEST_F(TKategorieEinsatzTest, NewCategoryGetsTheKeyItsInsertReturnedAndKeepsOtherTicks)
{
  TKategorieEinsatzZuordnenDatenForm form;
  Open(form, 702);
  // This tick is not saved, as OK is never clicked in this test. Reloading the ticks from the
  // database after the new category would lose it, which the last check would notice.
  form.SetChecked(A, true);
  {
    // The parameter type of the callback names the dialog to be driven. The driver has to exist
    // before NeuaufnahmeButtonClick, which does not return until the nested dialog is closed.
    TModalDriver driver([](TKategorieEinsatzDatenForm* dialog) {
      dialog->KategorieEdit()->setText(QStringLiteral("C-Neu"));
      dialog->NotizEdit()->setText(QStringLiteral(" Notiz C "));
      dialog->BoxofficenotizEdit()->setText(QStringLiteral("Box C"));
      KeepScreenshot(*dialog, QStringLiteral("engpages-kategorie-daten.png"));
      dialog->OKButtonClick();
    });
    form.NeuaufnahmeButtonClick();
  }
  // The note is stored with its outer blanks, while the row below shows it trimmed. The query
  // matches all the entered fields, so it finds the new row only if each was written.
  const int neu =
      ExecSQL(QStringLiteral("SELECT KategorieID FROM Kategorie WHERE Kategorie = 'C-Neu' AND "
                             "KategorienGruppeID = 6 AND Notiz = ' Notiz C ' AND Boxofficenotiz = 'Box C'"));
  ASSERT_GT(neu, 0);
  QTreeWidgetItem* c = Zeile(form, QStringLiteral("C-Neu"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->data(0, Qt::UserRole).toInt(), neu);
  EXPECT_EQ(c->text(2), QStringLiteral("Notiz C"));
  EXPECT_EQ(c->text(4), QStringLiteral("Box C"));
  EXPECT_EQ(Zeile(form, QStringLiteral("A-Kategorie"))->checkState(0), Qt::Checked);
}

TEST_F(TKategorieEinsatzTest, EditReplacesNameAndNotesOfTheRow)
{
  TKategorieEinsatzZuordnenDatenForm form;
  Open(form, 702);
  // Selecting a row is separate from ticking it: editing and removing work on the selection, OK on
  // the ticks.
  form.SelectKategorien({A});
  {
    TModalDriver driver([](TKategorieEinsatzDatenForm* dialog) {
      EXPECT_EQ(dialog->NotizEdit()->text(), QStringLiteral("Notiz A"));
      // The blank at the end is deliberate: the row is looked up as "A-Neu" by exact match, so the
      // list must show the trimmed name.
      dialog->KategorieEdit()->setText(QStringLiteral("A-Neu "));
      dialog->VersandnotizEdit()->setText(QStringLiteral("Versand A"));
      dialog->OKButtonClick();
    });
    form.BearbeitenButtonClick();
  }
  QTreeWidgetItem* a = Zeile(form, QStringLiteral("A-Neu"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(3), QStringLiteral("Versand A"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Versandnotiz FROM Kategorie WHERE KategorieID = ?"), {A}),
            QStringLiteral("Versand A"));
}

TEST_F(TKategorieEinsatzTest, RemoveDeletesCategoryAndAllItsAssignmentsOrNothing)
{
  TKategorieEinsatzZuordnenDatenForm form;
  Open(form, 702);
  // nothing selected: nothing asked, nothing deleted
  form.EntfernenButtonClick();
  EXPECT_TRUE(Recorder.Questions.isEmpty());

  // a failure of the second statement takes back the first
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_kein_loeschen() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'gesperrt'; END $$"));
  // The trigger lets the assignments be deleted and fails only at the category itself, which is
  // the case where a half-done removal could remain.
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER test_kein_loeschen BEFORE DELETE ON Kategorie FOR EACH ROW "
                                "EXECUTE FUNCTION test_kein_loeschen()"));
  form.SelectKategorien({B});
  Recorder.Answers.push_back(true);
  form.EntfernenButtonClick();
  EXPECT_EQ(Recorder.Errors.size(), 1);
  // Both assignments of B, for 701 and 702, are back after the failure, and the row stays in the
  // list as well.
  EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM KategorieZuordnung WHERE KategorieID = ?"), {B}), 2);
  EXPECT_NE(Zeile(form, QStringLiteral("B-Kategorie")), nullptr);

  ExecSQLCommand(QStringLiteral("DROP TRIGGER test_kein_loeschen ON Kategorie"));
  form.SelectKategorien({B});
  Recorder.Answers.push_back(true);
  form.EntfernenButtonClick();
  EXPECT_EQ(Recorder.Questions.last(), QStringLiteral("Kategorie bearbeiten: Ausgewählte Kategorien löschen"));
  EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM KategorieZuordnung WHERE KategorieID = ?"), {B}), 0);
  EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM Kategorie WHERE KategorieID = ?"), {B}), 0);
  EXPECT_EQ(Zeile(form, QStringLiteral("B-Kategorie")), nullptr);
  // Only the assignments of the removed category may go; A keeps its one for 701.
  EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM KategorieZuordnung WHERE KategorieID = ?"), {A}), 1);
}

TEST_F(TKategorieEinsatzTest, CategoryOfFilm433CannotBeRemovedForCustomer22)
{
  // The id is fixed because the protection depends on it. The category may already exist in the
  // database, hence ON CONFLICT.
  ExecSQLCommand(QStringLiteral("INSERT INTO Kategorie (KategorieID, Kategorie, KategorienGruppeID) VALUES "
                                "(2001, 'automatisch', 6) ON CONFLICT (KategorieID) DO NOTHING"));
  Zuordnen(2001, 702);
  // The order matters: the protected customer comes first and leaves the category in place, the
  // second one deletes it. The other way round, nothing would be left to protect.
  for (int kunde : {kKundeDonaufilm, kKundeNordlicht}) {
    Session().SetNoxKundennummer(kunde);
    TKategorieEinsatzZuordnenDatenForm form;
    Open(form, 702);
    form.SelectKategorien({2001});
    // The recorder outlives both passes, so the message of the first would otherwise be counted in
    // the second.
    Recorder.Messages.clear();
    Recorder.Answers.push_back(true);
    form.EntfernenButtonClick();
    const bool geschuetzt = kunde == kKundeDonaufilm;
    EXPECT_EQ(Recorder.Messages,
              geschuetzt ? QStringList{QStringLiteral("Diese Kategorie kann nicht gelöscht werden.")} : QStringList{})
        << kunde;
    EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM Kategorie WHERE KategorieID = 2001")), geschuetzt ? 1 : 0);
  }
}
