// The manual opens from every help entry of the program through one routine: the address is the
// installation's setting, and without one the user is told instead of nothing happening.

#include "framework/forms/noxHandbuch.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/TFormServicesRecorder.h"
#include "support/UrlCatcher.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QSettings>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

namespace {

const QString kHandbuchKey = QStringLiteral("Einstellungen/HandbuchURL");

// Sets the manual's address for one test and puts the previous one back.
class TSettingScope
{
public:
  explicit TSettingScope(const QString& value) : fBefore(ProgramSettings().value(kHandbuchKey))
  {
    if (value.isNull())
      ProgramSettings().remove(kHandbuchKey);
    else
      ProgramSettings().setValue(kHandbuchKey, value);
  }
  ~TSettingScope()
  {
    if (fBefore.isValid())
      ProgramSettings().setValue(kHandbuchKey, fBefore);
    else
      ProgramSettings().remove(kHandbuchKey);
  }
  TSettingScope(const TSettingScope&) = delete;
  TSettingScope& operator=(const TSettingScope&) = delete;

private:
  QVariant fBefore;
};

// The title bar's help button sends the window into "What's this?" mode; the window opens the manual.
void PressTitleBarHelp(QWidget& window)
{
  QEvent enter(QEvent::EnterWhatsThisMode);
  QCoreApplication::sendEvent(&window, &enter);
}

TEST(noxHandbuch, TitleBarHelpOpensTheConfiguredManual)
{
  TFormServicesRecorder services;
  TUrlCatcher browser(QStringLiteral("https"));
  TSettingScope address(QStringLiteral(" https://handbuch.example/mirandol "));
  QDialog dialog;
  HandbuchHilfeknopf(&dialog);
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
  PressTitleBarHelp(dialog);
  ASSERT_EQ(browser.Opened.size(), 1);
  EXPECT_EQ(browser.Opened.first().toString(), QStringLiteral("https://handbuch.example/mirandol"));
  EXPECT_TRUE(services.Messages.isEmpty());
}

TEST(noxHandbuch, WithoutAnAddressTheUserIsTold)
{
  TFormServicesRecorder services;
  TUrlCatcher browser(QStringLiteral("https"));
  TSettingScope address{QString()};
  QDialog dialog;
  HandbuchHilfeknopf(&dialog);
  PressTitleBarHelp(dialog);
  EXPECT_TRUE(browser.Opened.isEmpty());
  EXPECT_EQ(services.Messages, QStringList({"Für diesen Eintrag ist keine Adresse eingestellt."}));
  // the main window's web entries are hidden then and open nothing without a word
  EXPECT_FALSE(EinstellungsAdresseOeffnen(kHandbuchKey));
  EXPECT_EQ(services.Messages.size(), 1);
}

} // namespace
