/*
 * Drives the dialog for one category row against the test database, from adding, editing, cloning
 * and viewing to a concurrent change, a refused insert, typing and layout. A test opens the form
 * without a modal loop and sets the text; those that save then call the OK handler directly and
 * compare the dialog result with the row read back by SQL. Messages and errors land in the
 * fixture's recorder, where the tests count them and read their wording.
 */
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/KategorieDatenUnit.h"
#include "support/ScreenCheck.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

class TKategorieDatenFormTest : public TDatabaseTest
{
protected:
  static void Open(TKategorieDatenForm& form, int id, noxBearbeitungsModus mode)
  {
    // The key and the mode have to be in place before the form is shown; a new record is opened
    // with -1 as its key. show() returns at once, unlike exec(), so the test itself can go on to
    // act as the user.
    form.PrepareShow(id, mode, QString(), -1);
    form.show();
    QApplication::processEvents();
  }
  static int NewKategorie(const QString& name, int group)
  {
    // RETURNING makes the insert yield the new key, which ExecSQL hands back as its int result.
    return ExecSQL(
        QStringLiteral("INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES (?, ?) RETURNING KategorieID"),
        {name, group});
  }
  static QString Name(int id)
  {
    return ExecSQLString(QStringLiteral("SELECT Kategorie FROM Kategorie WHERE KategorieID = ?"), {id});
  }
  static int Rows() { return ExecSQL(QStringLiteral("SELECT count(*) FROM Kategorie")); }

  TFormServicesRecorder fServices;
};

} // namespace

TEST_F(TKategorieDatenFormTest, NewRecordIsSavedInTheCallersGroup)
{
  // The table need not be empty at the start, so the test checks the difference and not a fixed
  // count.
  const int before = Rows();
  TKategorieDatenForm form;
  form.SetKategorienGruppeID(5);
  Open(form, -1, bmNeuaufnahme);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Kategorie neu aufnehmen"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Neu: Kategorie"));
  EXPECT_TRUE(form.KategorieEdit()->isEnabled());
  // The blanks around the name are deliberate: the saved name is expected without them.
  form.KategorieEdit()->setText(QStringLiteral("  Keine Werbung "));
  form.OKButtonClick();

  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  // The form was opened with -1; after saving, ID() has to hold the key of the new row, which the
  // query below relies on.
  EXPECT_GT(form.ID(), 0);
  EXPECT_EQ(Rows(), before + 1);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT KategorienGruppeID FROM Kategorie WHERE KategorieID = ?"), {form.ID()}), 5);
  EXPECT_EQ(form.fKategorie, QStringLiteral("Keine Werbung"));
}

TEST_F(TKategorieDatenFormTest, EditCloneAndReadOnlyByMode)
{
  const int id = NewKategorie(QStringLiteral("Sommerkino"), 5);
  TKategorieDatenForm form;
  Open(form, id, bmBearbeitung);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Kategorie bearbeiten"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Bearb.: Kategorie"));
  EXPECT_EQ(form.KategorieEdit()->text(), QStringLiteral("Sommerkino"));
  EXPECT_EQ(form.KategorienGruppeIDEdit()->text(), QStringLiteral("5"));
  EXPECT_EQ(form.fKategorie, QStringLiteral("Sommerkino"));
  form.KategorieEdit()->setText(QStringLiteral("Open Air"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Name(id), QStringLiteral("Open Air"));
  EXPECT_EQ(form.fKategorie, QStringLiteral("Open Air"));

  // The same form object is opened again in another mode, so nothing of the earlier edit may leak
  // into the clone. Cloning starts from the row `id` but saves under a new key, and the source row
  // keeps its name.
  Open(form, id, bmKlonung);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Kategorie klonen"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Klonen: Kategorie"));
  form.KategorieEdit()->setText(QStringLiteral("Open Air 2"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  EXPECT_NE(form.ID(), id);
  EXPECT_EQ(Name(form.ID()), QStringLiteral("Open Air 2"));
  EXPECT_EQ(Name(id), QStringLiteral("Open Air"));

  Open(form, id, bmReadOnly);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Kategorie nur anzeigen"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Nur lesen: Kategorie"));
  EXPECT_FALSE(form.KategorieEdit()->isEnabled());
  // A disabled edit refuses the user's keys but still accepts setText, so the form now holds a
  // changed name. OK must close the form without writing it.
  form.KategorieEdit()->setText(QStringLiteral("verändert"));
  form.OKButtonClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Name(id), QStringLiteral("Open Air"));
}

TEST_F(TKategorieDatenFormTest, SecondSessionSeesTheConflict)
{
  const int id = NewKategorie(QStringLiteral("Programmkino"), 5);
  std::unique_ptr<TnoxGlobals> second = NewSession();
  // This form reads the row before the other session changes it, so it goes on holding the old
  // state.
  TKategorieDatenForm first;
  Open(first, id, bmBearbeitung);
  {
    // Makes the second session the current one until the end of the block; the form inside it
    // therefore saves as another user would.
    TUseSession use(*second);
    TKategorieDatenForm other;
    Open(other, id, bmBearbeitung);
    other.KategorieEdit()->setText(QStringLiteral("Arthouse"));
    other.OKButtonClick();
    ASSERT_EQ(other.result(), QDialog::Accepted);
  }
  first.KategorieEdit()->setText(QStringLiteral("Studiokino"));
  first.OKButtonClick();

  // The later save must lose: the form closes as rejected with one message, and the name from the
  // second session stays.
  EXPECT_EQ(first.result(), QDialog::Rejected);
  ASSERT_EQ(fServices.Messages.size(), 1);
  EXPECT_TRUE(fServices.Messages.first().startsWith(QStringLiteral("Der Datensatz wurde in der Zwischenzeit")));
  EXPECT_EQ(Name(id), QStringLiteral("Arthouse"));
}

TEST_F(TKategorieDatenFormTest, RefusedInsertRollsBackWithTranslatedError)
{
  const int before = Rows();
  TKategorieDatenForm form;
  form.SetKategorienGruppeID(9); // no such group: the table refuses it
  Open(form, -1, bmNeuaufnahme);
  form.KategorieEdit()->setText(QStringLiteral("Irrläufer"));
  form.OKButtonClick();

  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Rows(), before);
  // A transaction left open after the error would make PostgreSQL refuse the statements that
  // follow in it.
  EXPECT_FALSE(Session().InTransaction());
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_TRUE(fServices.Errors.first().startsWith(QStringLiteral("Datenbankfehler: \n\n")));
}

TEST_F(TKategorieDatenFormTest, BracesAreDroppedAsTyped)
{
  TKategorieDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  // Real key events, since the filter is to be tested as the user types. Of ten characters the two
  // braces are dropped, which leaves eight with the cursor behind the last.
  QTest::keyClicks(form.KategorieEdit(), QStringLiteral("Kino{Nord}"));
  EXPECT_EQ(form.KategorieEdit()->text(), QStringLiteral("KinoNord"));
  EXPECT_EQ(form.KategorieEdit()->cursorPosition(), 8);
}

TEST_F(TKategorieDatenFormTest, SmallestSizeShowsEverythingWhole)
{
  const int id = NewKategorie(QStringLiteral("Kinos ohne Werbekosten"), 5);
  TKategorieDatenForm form;
  Open(form, id, bmBearbeitung);
  form.resize(form.minimumSize());
  TPictures pictures;
  const QImage picture = pictures.Take(form, QStringLiteral("KategorieDatenForm.png"));
  ExpectSeen(form.KategorieEdit(), picture);
  ExpectTextFits(form.KategorieEdit(), form.KategorieEdit()->text(), 6);
  int labels = 0;
  int buttons = 0;
  for (const QWidget* part : form.findChildren<QWidget*>()) {
    // findChildren also returns nested and hidden widgets; hidden ones cannot appear in the
    // picture.
    if (!part->isVisible())
      continue;
    const bool isLabel = qobject_cast<const QLabel*>(part) && !qobject_cast<const QLabel*>(part)->text().isEmpty();
    const bool isButton = qobject_cast<const QPushButton*>(part) != nullptr;
    if (!isLabel && !isButton)
      continue;
    labels += isLabel;
    buttons += isButton;
    ExpectSeen(part, picture);
    ExpectSizeHintFits(part);
  }
  // Without these lower bounds the loop could match nothing and the test would still pass.
  EXPECT_GE(labels, 1);
  EXPECT_GE(buttons, 2);
}
