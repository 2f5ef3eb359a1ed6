// The drivers that answer the suite's dialogs, message boxes and menus: which window goes to which
// driver, when its action runs, and how a window that a test leaves open is reported.

#include "support/ModalDriver.h"
#include "ModalSequence.h"
#include "support/MenuDriver.h"

#include <gtest/gtest-spi.h>

#include <QtCore/QMetaObject>
#include <QtCore/QPoint>
#include <QtCore/QStringList>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>

#include <functional>

namespace {

// Asks its question from its showEvent, before its show() has returned, as windows do that check
// their data when they open.
class TFragtBeimOeffnen : public QDialog
{
public:
  TFragtBeimOeffnen() { setWindowTitle(QStringLiteral("Fragt beim Öffnen")); }
  QMessageBox::StandardButton Antwort = QMessageBox::NoButton;

protected:
  void showEvent(QShowEvent* event) override
  {
    QDialog::showEvent(event);
    Antwort = QMessageBox::question(this, QStringLiteral("Frage"), QStringLiteral("Gleich beim Öffnen?"));
  }
};

// The question comes first, and the window's action runs in the window's own loop, so that an
// action may close it through a queued call.
TEST(TModalDriverTest, AWindowThatAsksWhileItOpensComesAfterItsQuestion)
{
  TFragtBeimOeffnen dialog;
  {
    TModalSequence folge;
    folge.Then([](QMessageBox* frage) { frage->button(QMessageBox::Yes)->click(); }).Then([&dialog](QDialog* fenster) {
      EXPECT_EQ(fenster, &dialog);
      EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
      QMetaObject::invokeMethod(fenster, "accept", Qt::QueuedConnection);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.Antwort, QMessageBox::Yes);
    EXPECT_TRUE(folge.Done());
    EXPECT_EQ(folge.Shown(), (QStringList{QStringLiteral("Meldung: Gleich beim Öffnen?"),
                                          QStringLiteral("QDialog: Fragt beim Öffnen")}));
  }

  TModalDriver frage(QMessageBox::No);
  TModalDriver fenster([](QDialog* shown) { shown->reject(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_EQ(dialog.Antwort, QMessageBox::No);
  EXPECT_EQ(frage.Text(), QStringLiteral("Gleich beim Öffnen?"));
}

// Drivers made ahead take the windows in the order they show, the oldest first; a window that was
// open before the drivers were made is none of theirs.
TEST(TModalDriverTest, DriversMadeAheadTakeTheWindowsInTurnAndNotOneAlreadyOpen)
{
  QDialog offen;
  offen.setWindowTitle(QStringLiteral("schon offen"));
  offen.open();
  QStringList gesehen;
  TModalDriver erster([&gesehen](QDialog* dialog) {
    gesehen << dialog->windowTitle();
    dialog->accept();
  });
  TModalDriver zweiter(QMessageBox::Ok);
  QApplication::processEvents();
  EXPECT_FALSE(erster.Shown());

  QDialog danach;
  danach.setWindowTitle(QStringLiteral("danach"));
  EXPECT_EQ(danach.exec(), QDialog::Accepted);
  QMessageBox::information(nullptr, QStringLiteral("Titel"), QStringLiteral("zuletzt"));
  EXPECT_EQ(gesehen, QStringList{QStringLiteral("danach")});
  EXPECT_EQ(zweiter.Text(), QStringLiteral("zuletzt"));
  EXPECT_TRUE(offen.isVisible());
  offen.close();
}

// What a test leaves open is a failure, and the window is closed so that the test does not hang.
TEST(TModalDriverTest, AWindowLeftOpenFailsTheTestAndIsClosed)
{
  struct TCase
  {
    const char* Fall;
    std::function<bool(QDialog&)> Run; // whether the dialog is closed afterwards
    const char* Meldung;
  };
  const TCase cases[] = {
      {"the driver's action does not close its dialog",
       [](QDialog& dialog) {
         TModalDriver driver([](QDialog*) {});
         return dialog.exec() == QDialog::Rejected;
       },
       "the QDialog stayed open after the test acted on it"},
      {"the driver awaits another class",
       [](QDialog& dialog) {
         TModalDriver driver([](QMessageBox* box) { box->accept(); });
         return dialog.exec() == QDialog::Rejected;
       },
       "expected a QMessageBox, shown was a QDialog"},
      {"the sequence has no action left",
       [](QDialog& dialog) {
         TModalSequence folge;
         return dialog.exec() == QDialog::Rejected;
       },
       "no action left for QDialog: Fenster"},
      {"the test goes on beside a window the sequence acted on",
       [](QDialog& dialog) {
         {
           TModalSequence folge;
           folge.Then([](QDialog*) {});
           dialog.open();
           QApplication::processEvents();
         }
         return !dialog.isVisible();
       },
       "the QDialog stayed open after its action"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Fall);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Fenster"));
    bool geschlossen = false;
    EXPECT_NONFATAL_FAILURE(geschlossen = c.Run(dialog), c.Meldung);
    EXPECT_TRUE(geschlossen);
  }
}

// A popup menu goes to the menu driver, a dialog to the modal driver, whichever was made first.
TEST(TModalDriverTest, MenusAndDialogsGoToTheirOwnDrivers)
{
  TModalDriver dialogDriver([](QDialog* dialog) { dialog->accept(); });
  TMenuDriver menuDriver(QStringLiteral("Zweiter"));
  QMenu menu;
  menu.addAction(QStringLiteral("Erster"));
  QAction* zweiter = menu.addAction(QStringLiteral("Zweiter"));
  EXPECT_EQ(menu.exec(QPoint(10, 10)), zweiter);
  EXPECT_TRUE(menuDriver.Chosen());
  EXPECT_EQ(menuDriver.Items(), (QStringList{QStringLiteral("Erster"), QStringLiteral("Zweiter")}));
  EXPECT_FALSE(dialogDriver.Shown());

  QDialog dialog;
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(dialogDriver.Shown());
}

} // namespace
