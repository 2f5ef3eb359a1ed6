// The weekly rental-rate scale on the demo data: film 1021 ("Der Pate von St. Pauli") has a default
// rate of 50 % and a scale of five weeks.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "masterdata/FilmLeihmietsatzUnit.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <QtGui/QUndoStack>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace {

class TFilmLeihmietsatzTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fFilmID = ExecSQLInt(QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = 1021"));
  }
  static void Open(TFilmLeihmietsatzForm& form, int filmID)
  {
    form.SetID(filmID);
    form.show();
    QApplication::processEvents();
  }
  // "week:rate" per grid row, as shown.
  static QStringList Shown(const TFilmLeihmietsatzForm& form)
  {
    QStringList rows;
    for (int row = 0; row < form.Grid()->rowCount(); ++row)
      rows.append(form.Grid()->item(row, 0)->text() + QLatin1Char(':') + form.Grid()->item(row, 1)->text());
    return rows;
  }
  QString Stored() const
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(Woche || ':' || Leihmietsatz, ' ' ORDER BY Woche) "
                                        "FROM FilmLeihmietsatz WHERE FilmID = ?"),
                         {fFilmID});
  }
  static void SetRow(TFilmLeihmietsatzForm& form, int row, const QString& woche, const QString& satz)
  {
    form.Grid()->item(row, 0)->setText(woche);
    form.Grid()->item(row, 1)->setText(satz);
  }

  int fFilmID = 0;
  TFormServicesRecorder fServices;
};

TEST_F(TFilmLeihmietsatzTest, ShowsTheScaleWithTheDefaultRateAsFirstWeek)
{
  TFilmLeihmietsatzForm form;
  Open(form, fFilmID);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Leihmietstaffel"));
  EXPECT_EQ(form.Film, QStringLiteral("Der Pate von St. Pauli"));
  EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("FilmLabel"))->text(), form.Film);
  EXPECT_EQ(Shown(form), QStringList({"1:50,00", "2:47,50", "3:45,00", "4:40,00", "5:35,00"}));
  EXPECT_FALSE(form.Grid()->item(0, 1)->flags().testFlag(Qt::ItemIsEditable));
  EXPECT_TRUE(form.Grid()->item(1, 1)->flags().testFlag(Qt::ItemIsEditable));
  EXPECT_TRUE(form.ScriptButton()->isHidden());

  // a film without scale rows shows its default rate only
  ExecSQLCommand(QStringLiteral("DELETE FROM FilmLeihmietsatz WHERE FilmID = ?"), {fFilmID});
  TFilmLeihmietsatzForm leer;
  Open(leer, fFilmID);
  EXPECT_EQ(Shown(leer), QStringList({"1:50,00"}));
}

TEST_F(TFilmLeihmietsatzTest, WithoutFilmNothingIsLoaded)
{
  TFilmLeihmietsatzForm form;
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(fServices.Messages, QStringList({"Interner Fehler: FilmID fehlt"}));
  EXPECT_EQ(form.Grid()->rowCount(), 1);
}

// Rates in German notation are stored as fractions; rows with week or rate 0 are dropped and their
// weeks disappear; saving twice leaves one row per week.
TEST_F(TFilmLeihmietsatzTest, SaveRewritesTheScaleOnce)
{
  TFilmLeihmietsatzForm form;
  Open(form, fFilmID);
  SetRow(form, 2, QStringLiteral("3"), QStringLiteral("38,5"));
  SetRow(form, 3, QStringLiteral("4"), QStringLiteral("0")); // rate 0: week 4 goes
  SetRow(form, 4, QStringLiteral(""), QStringLiteral("30")); // no week: week 5 goes
  form.ZeileAnhaengen();
  SetRow(form, 5, QStringLiteral("8"), QStringLiteral("30,25"));
  form.OKActionExecute();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(form.GridWochen(), QStringList({"1", "2", "3", "8"}));
  const QString erwartet = QStringLiteral("1:0.500000 2:0.475000 3:0.385000 8:0.302500");
  EXPECT_EQ(Stored(), erwartet);

  // saved again unchanged: every week once, week 1 included
  TFilmLeihmietsatzForm again;
  Open(again, fFilmID);
  EXPECT_EQ(Shown(again), QStringList({"1:50,00", "2:47,50", "3:38,50", "8:30,25"}));
  again.OKActionExecute();
  ASSERT_EQ(again.result(), QDialog::Accepted);
  EXPECT_EQ(Stored(), erwartet);
}

// A week entered twice, the first week included, and a rate above 100 % are refused before
// anything is written.
TEST_F(TFilmLeihmietsatzTest, BadRowsAreRefusedWhole)
{
  const struct
  {
    const char* Woche;
    const char* Satz;
    const char* Meldung;
  } cases[] = {
      {"3", "20", "Die Woche 3 ist mehrfach eingetragen."},
      {"1", "20", "Die Woche 1 ist mehrfach eingetragen."},
      {"9", "100,01", "Der Leihmietsatz der Woche 9 ist größer als 100 %."},
  };
  const QString vorher = Stored();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meldung);
    fServices.Messages.clear();
    TFilmLeihmietsatzForm form;
    Open(form, fFilmID);
    SetRow(form, 4, QStringLiteral("6"), QStringLiteral("20")); // a change that must not be written either
    form.ZeileAnhaengen();
    SetRow(form, 5, QString::fromLatin1(c.Woche), QString::fromUtf8(c.Satz));
    form.OKActionExecute();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(fServices.Messages, QStringList({QString::fromUtf8(c.Meldung)}));
    EXPECT_EQ(Stored(), vorher);
  }
}

// A cell that cannot be read stops the save with a message naming its row, and every stored week
// stays; a readable row among them is not written either.
TEST_F(TFilmLeihmietsatzTest, UnreadableCellsStopTheSaveAndKeepEveryWeek)
{
  const struct
  {
    const char* Woche;
    const char* Satz;
    const char* Meldung;
  } cases[] = {
      {"3", "38,5 %", "Zeile 3: Der Leihmietsatz \"38,5 %\" ist keine Prozentzahl wie 38,5."},
      {"3", "12a", "Zeile 3: Der Leihmietsatz \"12a\" ist keine Prozentzahl wie 38,5."},
      {"3", "-5", "Zeile 3: Der Leihmietsatz \"-5\" ist keine Prozentzahl wie 38,5."},
      {"12a", "30", "Zeile 6: Die Woche \"12a\" ist keine ganze Zahl ab 1."},
      {"-5", "30", "Zeile 6: Die Woche \"-5\" ist keine ganze Zahl ab 1."},
      {"3,5", "30", "Zeile 3: Die Woche \"3,5\" ist keine ganze Zahl ab 1."},
  };
  const QString vorher = Stored();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meldung);
    fServices.Messages.clear();
    TFilmLeihmietsatzForm form;
    Open(form, fFilmID);
    form.ZeileAnhaengen();
    SetRow(form, 5, QStringLiteral("9"), QStringLiteral("20")); // readable, but not written alone
    SetRow(form, 2, QString::fromUtf8(c.Woche), QString::fromUtf8(c.Satz));
    form.OKActionExecute();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(fServices.Messages, QStringList({QString::fromUtf8(c.Meldung)}));
    EXPECT_EQ(Stored(), vorher);
    // the refused cell is the current one
    const QTableWidgetItem* current = form.Grid()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->text() == QString::fromUtf8(c.Woche) || current->text() == QString::fromUtf8(c.Satz));
  }

  // the same rows readable: saved as shown
  fServices.Messages.clear();
  TFilmLeihmietsatzForm form;
  Open(form, fFilmID);
  form.ZeileAnhaengen();
  SetRow(form, 5, QStringLiteral("9"), QStringLiteral("20"));
  SetRow(form, 2, QStringLiteral("3"), QStringLiteral("38.5"));
  form.OKActionExecute();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Stored(), QStringLiteral("1:0.500000 2:0.475000 3:0.385000 4:0.400000 5:0.350000 9:0.200000"));
}

// What the grid's editor refuses never reaches a cell: a sign, a percent sign, a letter.
TEST_F(TFilmLeihmietsatzTest, TheEditorTakesOnlyNumbers)
{
  TFilmLeihmietsatzForm form;
  Open(form, fFilmID);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTableWidget* grid = form.Grid();
  const struct
  {
    int Spalte;
    const char* Getippt;
    const char* Zelle;
  } cases[] = {
      {1, "38,5 %", "38,5"}, {1, "-12a", "12"}, {1, "7.25", "7.25"}, {0, "-5", "5"}, {0, "12a", "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Getippt);
    grid->setCurrentCell(2, c.Spalte);
    grid->editItem(grid->item(2, c.Spalte));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromUtf8(c.Getippt));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(grid->item(2, c.Spalte)->text(), QString::fromUtf8(c.Zelle));
  }
}

// Two sessions save the scale of one film one after the other: the later scale stands complete,
// without a week of the earlier one left over or doubled.
TEST_F(TFilmLeihmietsatzTest, TwoSessionsLeaveOneCompleteScale)
{
  std::unique_ptr<TnoxGlobals> other = NewSession();
  TFilmLeihmietsatzForm zweite;
  {
    TUseSession use(*other);
    Open(zweite, fFilmID);
  }
  TFilmLeihmietsatzForm erste;
  Open(erste, fFilmID);
  erste.ZeileAnhaengen();
  SetRow(erste, 5, QStringLiteral("6"), QStringLiteral("30"));
  erste.OKActionExecute();
  ASSERT_EQ(erste.result(), QDialog::Accepted);

  zweite.ZeileLoeschen(4);
  SetRow(zweite, 1, QStringLiteral("7"), QStringLiteral("33"));
  {
    TUseSession use(*other);
    zweite.OKActionExecute();
  }
  ASSERT_EQ(zweite.result(), QDialog::Accepted) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Stored(), QStringLiteral("1:0.500000 3:0.450000 4:0.400000 7:0.330000"));
}

// A save that meets another session's unfinished save of the same scale waits for it on the
// film's row and then writes its own scale whole, instead of failing on the other's weeks.
TEST_F(TFilmLeihmietsatzTest, SaveWaitsForAConcurrentSave)
{
  TFilmLeihmietsatzForm form;
  Open(form, fFilmID);
  form.ZeileLoeschen(4);
  std::promise<void> gesperrt;
  std::future<void> sperre = gesperrt.get_future();
  std::thread andere([this, &gesperrt] {
    std::unique_ptr<TnoxGlobals> session = NewSession();
    const bool extern_ = session->StartTransaction();
    session->Run(QStringLiteral("SELECT FilmID FROM Film WHERE FilmID = ? FOR UPDATE"), {fFilmID});
    session->Run(QStringLiteral("DELETE FROM FilmLeihmietsatz WHERE FilmID = ?"), {fFilmID});
    session->Run(QStringLiteral("INSERT INTO FilmLeihmietsatz (FilmID, Woche, Leihmietsatz) VALUES (?, 1, 0.5), "
                                "(?, 2, 0.45), (?, 9, 0.2)"),
                 {fFilmID, fFilmID, fFilmID});
    gesperrt.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session->Commit(extern_);
  });
  sperre.wait();
  form.OKActionExecute();
  andere.join();
  EXPECT_EQ(form.result(), QDialog::Accepted) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Stored(), QStringLiteral("1:0.500000 2:0.475000 3:0.450000 4:0.400000"));
}

// The grid's own editing: arrow down on the last row appends one, Enter walks left to right, and
// the last ten steps can be undone.
TEST_F(TFilmLeihmietsatzTest, GridKeysAndUndo)
{
  TFilmLeihmietsatzForm form;
  Open(form, fFilmID);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTableWidget* grid = form.Grid();
  grid->setFocus();
  grid->setCurrentCell(4, 1);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->rowCount(), 6);
  EXPECT_EQ(grid->currentRow(), 5);
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(grid->currentColumn(), 1);
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(grid->rowCount(), 7);

  const QStringList vorher = Shown(form);
  form.UndoStack()->clear();
  grid->item(1, 1)->setText(QStringLiteral("46"));
  form.ZeileLoeschen(2);
  form.ZeileEinfuegen(1);
  EXPECT_EQ(grid->item(1, 0)->text(), QString());
  form.UndoStack()->undo();
  form.UndoStack()->undo();
  form.UndoStack()->undo();
  EXPECT_EQ(Shown(form), vorher);
  // the first week's row is neither deleted nor pushed down
  form.ZeileLoeschen(0);
  form.ZeileEinfuegen(0);
  EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("1"));
  EXPECT_EQ(grid->item(1, 0)->text(), QString());

  for (int step = 0; step < 12; ++step)
    grid->item(2, 1)->setText(QString::number(20 + step));
  EXPECT_EQ(form.UndoStack()->count(), 10);
}

TEST_F(TFilmLeihmietsatzTest, ScaleShown)
{
  TFilmLeihmietsatzForm form;
  Open(form, fFilmID);
  QApplication::processEvents();
  const QImage picture = form.grab().toImage();
  ExpectSeen(&form, picture);
  KeepScreenshot(picture, QStringLiteral("filmedit-leihmietstaffel.png"));
}

} // namespace
