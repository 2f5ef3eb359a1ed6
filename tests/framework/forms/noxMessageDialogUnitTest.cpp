// The context message dialogs and the base dialog with "do not show again", driven offscreen: the
// answers they remember per item, the texts they show and the session flag of the base dialog.

#include "framework/forms/noxMessageDialogUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxBasisMsgDialogForm.h"
#include "framework/forms/noxDialogBasisForm.h"
#include "framework/forms/noxMainWindowServices.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"

#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>

namespace {

// Answers the message dialog with the named button, ticking "remember" first when asked.
std::function<void(QWidget*)> Answer(const char* button, bool remember)
{
  // Both values are captured by copy, because the closure runs after this function has returned.
  // The name is copied only as a pointer, so it has to outlive the closure, as a string literal
  // does.
  return [button, remember](QWidget* dialog) {
    // The tick must come before the click, since the click ends the dialog and with it the chance
    // to have the answer remembered.
    if (remember)
      dialog->findChild<QCheckBox*>(QStringLiteral("MerkenCheckBox"))->setChecked(true);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
  };
}

// Shows the dialog of the context for the item as the shell does: only when nothing is remembered.
int Ask(TnoxMessageDialogContext context, int item, const std::function<void(QWidget*)>& action, bool& shown)
{
  // Remembered answers outlive a single call: asking again for the same context finds them. The
  // tests that remember answers therefore each use a context of their own, so that one does not
  // see what another stored.
  TnoxBasisMsgDialogForm* form = MessageDialogForm(context);
  // The item has to be set first, because MerkModalResult takes no argument and answers for the
  // item set here.
  form->AddMerkID(item);
  // Cleared before the early return, so a remembered answer reports false even when the caller's
  // variable is still true from an earlier call.
  shown = false;
  if (form->MerkModalResult() != noxModalResult::None)
    return form->MerkModalResult();
  // The driver must exist before ShowModal, which does not return until the dialog has been
  // answered.
  TModalDriver driver(action);
  const int result = form->ShowModal();
  shown = driver.Shown();
  return result;
}

TEST(TnoxBasisMsgDialogForm, RemembersTheAnswerPerItem)
{
  bool shown = false;
  EXPECT_EQ(Ask(TnoxMessageDialogContext::TerminLizenz, 12, Answer("OKButton", true), shown), noxModalResult::OK);
  EXPECT_TRUE(shown);
  // film 12 is answered without the dialog, film 13 is asked
  EXPECT_EQ(Ask(TnoxMessageDialogContext::TerminLizenz, 12, Answer("CancelButton", false), shown), noxModalResult::OK);
  EXPECT_FALSE(shown);
  // Cancel is returned here although item 12 holds OK, which shows that the lookup goes by item
  // and not just by context. Without the tick this Cancel is not stored.
  EXPECT_EQ(Ask(TnoxMessageDialogContext::TerminLizenz, 13, Answer("CancelButton", false), shown),
            noxModalResult::Cancel);
  EXPECT_TRUE(shown);
  // the answer of film 12 stays with that film
  EXPECT_EQ(Ask(TnoxMessageDialogContext::TerminLizenz, 12, Answer("CancelButton", false), shown), noxModalResult::OK);
  EXPECT_FALSE(shown);
}

TEST(TnoxBasisMsgDialogForm, NoWithTickRemembersCancelAndWithoutTickNothing)
{
  bool shown = false;
  const auto context = TnoxMessageDialogContext::AutoProlongation;
  EXPECT_EQ(Ask(context, 1, Answer("CancelButton", false), shown), noxModalResult::Cancel);
  // The first Cancel came without a tick, so the dialog has to open a second time; this time the
  // tick stores Cancel.
  EXPECT_EQ(Ask(context, 1, Answer("CancelButton", true), shown), noxModalResult::Cancel);
  EXPECT_TRUE(shown);
  // The action would click OK, yet Cancel comes back: the stored answer returns before a driver is
  // created, and the action is never run.
  EXPECT_EQ(Ask(context, 1, Answer("OKButton", false), shown), noxModalResult::Cancel);
  EXPECT_FALSE(shown);
}

TEST(TnoxBasisMsgDialogForm, ResetAsksAgain)
{
  bool shown = false;
  const auto context = TnoxMessageDialogContext::VersandListeGedruckt;
  Ask(context, 7, Answer("OKButton", true), shown);
  // None is the value Ask takes for "nothing remembered", so storing it for item 7 brings the
  // question back.
  MessageDialogForm(context)->SetMerkModalResult(7, noxModalResult::None);
  // Cancel differs from the OK stored earlier, so the result itself tells a new answer from a
  // remembered one.
  EXPECT_EQ(Ask(context, 7, Answer("CancelButton", false), shown), noxModalResult::Cancel);
  EXPECT_TRUE(shown);
}

TEST(TnoxBasisMsgDialogForm, TickIsClearedBetweenItems)
{
  bool shown = false;
  // Starts as true so that the later check can pass only if the action ran and found the box
  // cleared.
  bool tickAtShow = true;
  const auto context = TnoxMessageDialogContext::EinsatzSerieNotiz;
  // the first item is answered with the tick, the dialog is left with it
  Ask(context, 100, Answer("OKButton", true), shown);
  // the next item starts with a cleared box; OK without ticking must not remember anything
  Ask(
      context, 101,
      [&tickAtShow](QWidget* dialog) {
        tickAtShow = dialog->findChild<QCheckBox*>(QStringLiteral("MerkenCheckBox"))->isChecked();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
      },
      shown);
  EXPECT_FALSE(tickAtShow);
  // Item 101 was answered with OK but without the tick. Had that been remembered, OK would come
  // back here and no dialog would open.
  EXPECT_EQ(Ask(context, 101, Answer("CancelButton", false), shown), noxModalResult::Cancel);
  EXPECT_TRUE(shown);
}

TEST(TnoxBasisMsgDialogForm, EscapeAnswersLikeNo)
{
  bool shown = false;
  const auto context = TnoxMessageDialogContext::EinsatzSerieFassung;
  EXPECT_EQ(Ask(
                context, 5, [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }, shown),
            noxModalResult::Cancel);
  EXPECT_TRUE(shown);
}

// The position passes between two separate form objects. The first is destroyed before the second
// is built, so the position has to be kept outside the form.
TEST(TnoxBasisMsgDialogForm, NextDialogOpensWhereTheLastWasLeft)
{
  QPoint reopened;
  {
    TnoxBasisMsgDialogForm first;
    first.AddMerkID(1);
    TModalDriver driver([](QWidget* dialog) {
      dialog->move(150, 120);
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    first.ShowModal();
    ASSERT_TRUE(driver.Shown());
  }
  TnoxBasisMsgDialogForm second;
  second.AddMerkID(1);
  TModalDriver driver([&reopened](QWidget* dialog) {
    // The position is read before the click, while the dialog is still open where ShowModal placed
    // it.
    reopened = dialog->pos();
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
  });
  second.ShowModal();
  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(reopened, QPoint(150, 120));
}

TEST(TnoxBasisMsgDialogForm, FirstShowIsCentredOverTheMainWindowOrTheScreen)
{
  QWidget mainWindow;
  // Without a window frame the centre would be (619, 439), as QRect halves 300 + 939 and 200 + 679
  // in whole numbers. The check uses frameGeometry, so a frame is counted in.
  mainWindow.setGeometry(300, 200, 640, 480);
  mainWindow.show();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const bool withMainWindow : {true, false}) {
    SCOPED_TRACE(withMainWindow ? "main window" : "no main window");
    if (withMainWindow)
      noxMainWindowServices().MainForm = [&mainWindow] { return &mainWindow; };
    QSettings settings;
    // A stored position would win over centring. Both keys are removed in each round, because the
    // dialog shown in the round before leaves its position behind.
    settings.remove(QStringLiteral("Forms/noxBasisMsgDialogForm_Left"));
    settings.remove(QStringLiteral("Forms/noxBasisMsgDialogForm_Top"));
    TnoxBasisMsgDialogForm dialog;
    dialog.AddMerkID(1);
    QPoint centre;
    TModalDriver driver([&centre](QWidget* shown) {
      // rect() starts at (0, 0), so adding pos() turns the dialog's own centre into screen
      // coordinates.
      centre = shown->pos() + shown->rect().center();
      QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    dialog.ShowModal();
    // Reset ahead of the assertion, which leaves the test on failure; the service would then keep
    // a reference to a destroyed main window. The reset also gives the second round its state
    // without a main window.
    ResetMainWindowServices();
    ASSERT_TRUE(driver.Shown());
    EXPECT_EQ(centre, withMainWindow ? mainWindow.frameGeometry().center() : screen.center());
  }
}

struct TContextCase
{
  TnoxMessageDialogContext Context;
  const char* Caption;
  const char* Text;
  const char* Check;
  const char* Yes;
  const char* No; // "" = no No button
  // True when the label text is expected inside a Verdana font tag, false when it is expected
  // bare.
  bool Verdana;
};

TEST(TnoxBasisMsgDialogForm, ContextsCarryTheirTexts)
{
  const TContextCase cases[] = {
      {TnoxMessageDialogContext::TerminLizenz, "ACHTUNG!",
       "Termin liegt nach Ablauf des Lizenzdatums!<BR>Trotzdem weiter?",
       "Antwort \"Ja, weiter\" für diesen Film merken", "Ja, weiter", "Nein", true},
      {TnoxMessageDialogContext::EinsatzSerieEDelivery, "Information",
       "e-Delivery wurde für alle Einsätze dieser Serie geändert.<BR><BR>Gegebenenfalls muss neu gefiltert werden, "
       "um die Änderung in den Folgeeinsätzen korrekt anzuzeigen.",
       "Diese Meldung nicht mehr anzeigen", "OK", "Abbrechen", false},
      {TnoxMessageDialogContext::KontaktGemerkt, "INFORMATION!",
       "Sie können den ausgewählten Kontakt jetzt beliebig oft als Konzern, Betreiber- oder Theaterkontakt zuordnen.",
       "Diese Information nicht mehr anzeigen", "OK", "", true},
      {TnoxMessageDialogContext::AutoProlongation, "ACHTUNG!",
       "Soll eine automatische Prolongation gemäß der Mindestspielzeit durchgeführt werden?", "Antwort merken", "Ja",
       "Nein", true},
  };
  for (const TContextCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    const TnoxBasisMsgDialogForm* form = MessageDialogForm(c.Context);
    ASSERT_NE(form, nullptr);
    const QString text = QString::fromUtf8(c.Text);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(form->HTMLabel->text(),
              c.Verdana ? QStringLiteral("<FONT face=\"Verdana\">") + text + QStringLiteral("</FONT>") : text);
    EXPECT_EQ(form->MerkenCheckBox->text(), QString::fromUtf8(c.Check));
    EXPECT_EQ(form->OKButton->text(), QString::fromUtf8(c.Yes));
    EXPECT_EQ(form->CancelButton->text(), QString::fromUtf8(c.No));
    // The form is not shown here, so isVisible would be false for every button. isVisibleTo asks
    // whether the button would appear with the form: false for KontaktGemerkt, whose No text is
    // empty, true for the others.
    EXPECT_EQ(form->CancelButton->isVisibleTo(form), *c.No != '\0');
  }
  // A number that belongs to no context gives null instead of a default dialog, so a caller with
  // an unchecked number has to test the result.
  EXPECT_EQ(MessageDialogForm(99), nullptr);
}

TEST(TnoxDialogBasisForm, ShowAgainFlagLivesInTheSessionStore)
{
  TnoxGlobals session;
  // Makes this session the current one; the dialog is never handed a session, yet its flag is read
  // from and written to this one.
  TUseSession use(session);
  TnoxDialogBasisForm dialog;
  EXPECT_TRUE(dialog.DoShow()); // no key yet: shown, and nothing stored under an empty name
  EXPECT_TRUE(session.Text().isEmpty());
  EXPECT_EQ(dialog.AnzeigenCheckBox->text(), QStringLiteral("Diesen Dialog nicht mehr anzeigen"));
  dialog.SetKey(QStringLiteral("HinweisDialog"));
  EXPECT_TRUE(dialog.DoShow());

  // The box has the opposite sense of the flag: it starts unticked while DoShow is true, and
  // ticking it before OK stores "0", which turns DoShow false.
  TModalDriver driver([](QWidget* shown) {
    auto* box = shown->findChild<QCheckBox*>(QStringLiteral("AnzeigenCheckBox"));
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(driver.Shown());
  EXPECT_EQ(session.GetString(QStringLiteral("HinweisDialog")), QStringLiteral("0"));
  EXPECT_FALSE(dialog.DoShow());

  // another dialog under the same key knows it; unreadable values count as "show"
  TnoxDialogBasisForm other;
  other.SetKey(QStringLiteral("HinweisDialog"));
  EXPECT_FALSE(other.DoShow());
  // Overwrites the "0" that both dialogs share. DoShow follows at once, so the value is read from
  // the session on each call and not kept in the dialog.
  session.SetString(QStringLiteral("HinweisDialog"), QStringLiteral("vielleicht"));
  EXPECT_TRUE(other.DoShow());
  // True is written as "-1", not "1", so code that reads the key directly must not compare with
  // "1".
  other.SetDoShow(true);
  EXPECT_EQ(session.GetString(QStringLiteral("HinweisDialog")), QStringLiteral("-1"));
}

} // namespace
