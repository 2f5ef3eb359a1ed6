// The program module's two direct-debit entries open their dialogs; the new method's mail dialog is
// the program's own, and its answers reach the run.

#include "StartedProgramTest.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "framework/forms/noxAction.h"
#include "payments/collection/LastschriftDruckenUnit.h"
#include "payments/collection/LastschriftUnit.h"
#include "support/ModalDriver.h"

#include <QtWidgets/QPlainTextEdit>

namespace {

class TLastschriftModulTest : public TStartedProgramTest
{};

TEST_F(TLastschriftModulTest, BothEntriesOpenTheirDialogsAndTheMailDialogIsTheProgramsOwn)
{
  ASSERT_TRUE(Start());
  const std::pair<const char*, const char*> eintraege[] = {{"LastschriftV2DruckenAction", "Lastschrift drucken"},
                                                           {"LastschriftDruckenAction", "Lastschriftliste drucken"}};
  for (const auto& [aktion, titel] : eintraege) {
    SCOPED_TRACE(aktion);
    TnoxAction* action = Program().Action(QString::fromLatin1(aktion));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    EXPECT_NE(action->toolTip(), QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    TModalDriver driver([titel = QString::fromUtf8(titel)](QDialog* dialog) {
      EXPECT_EQ(dialog->windowTitle(), titel);
      dialog->reject();
    });
    action->trigger();
    EXPECT_TRUE(driver.Shown());
  }

  ASSERT_TRUE(LastschriftServices().EMailDialog);
  TLastschriftMail mail{QStringLiteral("kino@example.org"),
                        {},
                        {},
                        QStringLiteral("SEPA Lastschriftankündigung X"),
                        QStringLiteral("Text")};
  TModalDriver driver([](TTBEMailForm* dialog) {
    EXPECT_EQ(dialog->Subject(), QStringLiteral("SEPA Lastschriftankündigung X"));
    EXPECT_TRUE(dialog->AnhangDateien().isEmpty());
    dialog->SetTo(QStringLiteral("buchhaltung@kino.example"));
    dialog->YesToAllButtonClick();
  });
  EXPECT_EQ(LastschriftServices().EMailDialog(mail, nullptr), int(lmOKFuerAlle));
  EXPECT_EQ(mail.To, QStringLiteral("buchhaltung@kino.example"));
}

} // namespace
