// The telephone list: the number dialled with the kept prefix, the selection message, the prefix kept
// for the next opening, and the two ways a call leaves the program (a tel: address handed to the
// desktop, a configured dial command).

#include "shell/TAPITelefonListForm.h"
#include "shell/TelephonyUnit.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/TFormServicesRecorder.h"
#include "support/UrlCatcher.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

// The second number contains blanks. The tel: address drops them, while the recorder and the dial
// command receive them as they stand.
const QStringList kNummern = {QStringLiteral("0301234567"), QStringLiteral("0171 98 76 54")};

// Records the calls instead of handing them on.
class TRecordingTelephony : public TTelephony
{
public:
  // Keeps a reference, so the list has to outlive this object. The fixture owns the list and
  // replaces the telephony in TearDown, before its members are destroyed.
  explicit TRecordingTelephony(QStringList& calls) : fCalls(calls) {}
  void MakeCall(const QString& number, const QString& calledParty) override
  {
    // Number and contact in one string let a single comparison check both. Without a contact the
    // entry ends in a blank, as in "0301234567 an ".
    fCalls.append(number + QStringLiteral(" an ") + calledParty);
  }

private:
  QStringList& fCalls;
};

class TTAPITelefonListFormTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Cleared before the test as well as after it: a prefix left by an aborted run would be put in
    // front of the expected numbers.
    Settings().remove(QStringLiteral("TAPI"));
    SetTelephony(std::make_unique<TRecordingTelephony>(Calls));
  }
  void TearDown() override
  {
    // The recorder refers to Calls, so it has to be replaced while Calls still exists.
    SetTelephony(nullptr);
    Settings().remove(QStringLiteral("TAPI"));
  }
  // Organisation and application name are the place where the form keeps its prefix, so the tests
  // read and clear the real entry. QSettings cannot be copied; returning it works because the
  // object is built directly in the caller.
  static QSettings Settings() { return QSettings(QStringLiteral("Brasko"), QStringLiteral("Mirandol")); }

  QStringList Calls;
  TFormServicesRecorder Services;
};

TEST_F(TTAPITelefonListFormTest, DialsPrefixAndSelectedNumberWithoutSeparator)
{
  struct TCase
  {
    QString Vorwahl;
    int Row;
    QString Expected;
  };
  // "0" before "0301234567" gives "00301234567" with nothing in between. " 9 " is trimmed to "9"
  // before it joins "0171 98 76 54", whose own blanks stay.
  const TCase cases[] = {
      {QStringLiteral("0"), 0, QStringLiteral("00301234567")},
      {QString(), 0, QStringLiteral("0301234567")},
      {QStringLiteral(" 9 "), 1, QStringLiteral("90171 98 76 54")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Vorwahl.toStdString());
    // The recorder is shared by the rounds, and the comparison below expects exactly one call.
    Calls.clear();
    TTAPITelefonListForm form;
    form.SetNumbers(kNummern);
    form.SetKontakt(QStringLiteral("Kino Lux"));
    form.show();
    // Set even when the case has an empty prefix: the form of the round before stored its own, and
    // this form opened with it.
    form.VorwahlEdit()->setText(c.Vorwahl);
    form.ListBox()->setCurrentRow(c.Row);
    QTest::mouseClick(form.WaehlenButton(), Qt::LeftButton);
    EXPECT_EQ(Calls, QStringList{c.Expected + QStringLiteral(" an Kino Lux")});
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  EXPECT_TRUE(Services.Messages.isEmpty());
}

TEST_F(TTAPITelefonListFormTest, FirstNumberIsSelectedAndKeysDialOrCancel)
{
  {
    TTAPITelefonListForm form;
    form.SetNumbers(kNummern);
    form.show();
    // Neither the test nor the user chose a row, so Enter has something to dial right after
    // opening.
    EXPECT_EQ(form.ListBox()->currentRow(), 0);
    // Enter dials from any control, also from the prefix edit.
    QTest::keyClick(form.VorwahlEdit(), Qt::Key_Return);
    EXPECT_EQ(Calls, QStringList{QStringLiteral("0301234567 an ")});
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  {
    TTAPITelefonListForm form;
    form.SetNumbers(kNummern);
    form.show();
    // Escape goes to the list, which holds the focus keys itself, and still has to reach the
    // dialog as a cancel.
    QTest::keyClick(form.ListBox(), Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
  }
  // The one call is from the first form; Escape in the second added none.
  EXPECT_EQ(Calls.size(), 1);
}

TEST_F(TTAPITelefonListFormTest, WithoutSelectionSaysSoAndStaysOpen)
{
  TTAPITelefonListForm form;
  form.SetNumbers(kNummern);
  form.show();
  // Qt keeps the current row when the selection is cleared. Dialling therefore has to go by the
  // selection, since currentRow() would still name a number.
  form.ListBox()->clearSelection();
  // Key_Enter is the key on the number pad. The test before uses Key_Return, so both are covered.
  QTest::keyClick(form.ListBox(), Qt::Key_Enter);
  EXPECT_EQ(Services.Messages, QStringList{QStringLiteral("Bitte wählen Sie eine Nummer aus.")});
  EXPECT_TRUE(Calls.isEmpty());
  EXPECT_TRUE(form.isVisible());

  // An empty list is the same case.
  TTAPITelefonListForm empty;
  empty.show();
  QTest::mouseClick(empty.WaehlenButton(), Qt::LeftButton);
  // The recorder collects across both forms: one message from the first and one from the empty
  // list.
  EXPECT_EQ(Services.Messages.size(), 2);
  EXPECT_TRUE(empty.isVisible());
}

TEST_F(TTAPITelefonListFormTest, PrefixIsKeptTrimmedForTheNextOpening)
{
  {
    TTAPITelefonListForm first;
    EXPECT_EQ(first.VorwahlEdit()->text(), QString());
    // The form is neither shown nor closed by a button. Leaving the block destroys it, and the
    // prefix has to be stored by then.
    first.VorwahlEdit()->setText(QStringLiteral(" 0 "));
  }
  EXPECT_EQ(Settings().value(QStringLiteral("TAPI/Vorwahl")).toString(), QStringLiteral("0"));
  {
    TTAPITelefonListForm second;
    EXPECT_EQ(second.VorwahlEdit()->text(), QStringLiteral("0"));
    // An emptied prefix has to replace the stored "0". If an empty text were skipped when saving,
    // the third form would show the old one again.
    second.VorwahlEdit()->clear();
  }
  TTAPITelefonListForm third;
  EXPECT_EQ(third.VorwahlEdit()->text(), QString());
}

TEST_F(TTAPITelefonListFormTest, ShownModallyForAContact)
{
  // ShowTelefonListe does not return until the dialog closes, so the steps are handed to the
  // driver beforehand and run while the dialog is open.
  TModalDriver driver([](TTAPITelefonListForm* form) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Telefonliste Kino Lux"));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
    // A double click is a press, then the double-click event on the same entry.
    const QPoint second = form->ListBox()->visualItemRect(form->ListBox()->item(1)).center();
    // Mouse events of an item view arrive at its viewport, and visualItemRect is given in viewport
    // coordinates, so the point fits without conversion.
    QTest::mouseClick(form->ListBox()->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(form->ListBox()->viewport(), Qt::LeftButton, {}, second);
  });
  EXPECT_TRUE(TTAPITelefonListForm::ShowTelefonListe(kNummern, QStringLiteral("Kino Lux"), nullptr));
  EXPECT_TRUE(driver.Shown());
  // Exactly one call after a click and a double click: the single click selects and must not dial.
  EXPECT_EQ(Calls, QStringList{QStringLiteral("0171 98 76 54 an Kino Lux")});

  // The second opening needs a driver of its own. Rejecting the dialog has to come back as false.
  TModalDriver cancel([](TTAPITelefonListForm* form) { form->reject(); });
  EXPECT_FALSE(TTAPITelefonListForm::ShowTelefonListe(kNummern, QStringLiteral("Kino Lux"), nullptr));
}

TEST_F(TTAPITelefonListFormTest, LooksRightWithItsGermanTexts)
{
  TTAPITelefonListForm form;
  form.SetNumbers(kNummern);
  form.SetKontakt(QStringLiteral("Kino Lux"));
  form.show();
  TPictures pictures;
  const QImage picture = pictures.Take(form, QStringLiteral("TAPITelefonListForm.png"));
  const auto* label = form.findChild<QLabel*>(QStringLiteral("VorwahlLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Amt:"));
  EXPECT_EQ(form.WaehlenButton()->text(), QStringLiteral("&Wählen"));
  EXPECT_TRUE(form.WaehlenButton()->isDefault());
  // The casts give the braced list one element type; the four widget classes differ, and the
  // compiler could not deduce one from them.
  for (const QWidget* widget :
       {static_cast<const QWidget*>(label), static_cast<const QWidget*>(form.VorwahlEdit()),
        static_cast<const QWidget*>(form.ListBox()), static_cast<const QWidget*>(form.WaehlenButton())})
    ExpectSeen(widget, picture);
  ExpectSizeHintFits(form.WaehlenButton());
  // The second number is the longer one, 13 characters against 10, so if it fits, the first does
  // too.
  ExpectTextFits(form.ListBox(), kNummern.at(1), 8);
}

// The desktop's telephony, without a recording stand-in.
class TDesktopTelephonyTest : public ::testing::Test
{
protected:
  // No telephony is set here, so a form in these tests dials through the program's default one.
  void SetUp() override { Settings().remove(QStringLiteral("TAPI")); }
  void TearDown() override { Settings().remove(QStringLiteral("TAPI")); }
  static QSettings Settings() { return QSettings(QStringLiteral("Brasko"), QStringLiteral("Mirandol")); }

  TFormServicesRecorder Services;
};

TEST_F(TDesktopTelephonyTest, WithoutDialCommandHandsTelAddressToTheDesktop)
{
  // Has to exist before dialling, so that the address ends up in Opened and no real telephone
  // program starts.
  TUrlCatcher desktop(QStringLiteral("tel"));
  TTAPITelefonListForm form;
  form.SetNumbers(kNummern);
  form.show();
  form.VorwahlEdit()->setText(QStringLiteral("0"));
  form.ListBox()->setCurrentRow(1);
  form.Waehlen();
  ASSERT_EQ(desktop.Opened.size(), 1);
  // Prefix "0" and "0171 98 76 54" become 00171987654: the blanks are removed for the address.
  EXPECT_EQ(desktop.Opened.at(0).toString(), QStringLiteral("tel:00171987654"));
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

// A dial command that writes each argument it got on a line of its own into a file beside it.
class TDialCommandTest : public TDesktopTelephonyTest
{
protected:
  void SetUp() override
  {
    // The base clears the stored settings first, so no dial command from an earlier test is left.
    TDesktopTelephonyTest::SetUp();
    // The umlaut in the file name makes the tests cover a command path outside ASCII as well.
    Script = Folder.filePath(QStringLiteral("wählen.sh"));
    QFile file(Script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // printf repeats its format for each argument, so an argument with blanks stays on one line
    // and a wrongly split one shows up as two. The file is found through $0, whatever the working
    // directory is.
    file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argumente.txt\"\nexit ${EXITCODE:-0}\n");
    // Closed before it is used: the text has to be on disk, and Linux refuses to execute a file
    // that is still open for writing.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // The substitute text tells a command that never ran from one that ran without arguments, which
  // would leave a file with one empty line.
  QString Arguments() const
  {
    QFile file(Folder.filePath(QStringLiteral("argumente.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<keine Datei>");
  }

  QTemporaryDir Folder;
  QString Script;
};

TEST_F(TDialCommandTest, RunsConfiguredCommandWithTheNumberAsOneArgument)
{
  TUrlCatcher desktop(QStringLiteral("tel"));
  // The path is quoted because the folder may contain blanks, and the last argument because it
  // does. The placeholder sits inside a word, so the number has to be filled in without splitting
  // that word.
  Settings().setValue(QStringLiteral("TAPI/Waehlbefehl"),
                      QString(QLatin1Char('"') + Script + QStringLiteral("\" --anruf=%1 \"Mirandol ruft\"")));
  TTAPITelefonListForm form;
  form.SetNumbers(kNummern);
  form.show();
  form.VorwahlEdit()->setText(QStringLiteral("0"));
  form.ListBox()->setCurrentRow(1);
  form.Waehlen();
  // Here the number keeps its blanks, unlike in the tel: address. The file is read directly after
  // Waehlen(), so the command has to be finished when that returns.
  EXPECT_EQ(Arguments(), QStringLiteral("--anruf=00171 98 76 54\nMirandol ruft\n"));
  EXPECT_TRUE(desktop.Opened.isEmpty());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(Services.Messages.isEmpty());
}

TEST_F(TDialCommandTest, FailingCommandIsReportedAndTheListStaysOpen)
{
  struct TCase
  {
    QString Command;
    QString MessageStart;
  };
  // Two different failures: the first command starts and ends with code 3, the second cannot be
  // started at all. The first also has no %1, which is accepted.
  const TCase cases[] = {
      {QStringLiteral("sh -c \"exit 3\""), QStringLiteral("Der Wählbefehl \"sh -c \"exit 3\"\" ist mit dem Code 3")},
      {Folder.filePath(QStringLiteral("fehlt.sh")) + QStringLiteral(" %1"),
       QStringLiteral("File or command not found")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command.toStdString());
    // Each round expects exactly one error, so that of the round before has to go.
    Services.Errors.clear();
    Settings().setValue(QStringLiteral("TAPI/Waehlbefehl"), c.Command);
    TTAPITelefonListForm form;
    form.SetNumbers(kNummern);
    form.show();
    form.Waehlen();
    EXPECT_TRUE(Services.Messages.isEmpty());
    ASSERT_EQ(Services.Errors.size(), 1);
    EXPECT_TRUE(Services.Errors.at(0).startsWith(c.MessageStart)) << Services.Errors.at(0).toStdString();
    // The dialog stays open after a failure, so the user can try again or choose another number.
    EXPECT_TRUE(form.isVisible());
  }
}

TEST(DialCommandLine, KeepsEveryWordAndQuotesWhereNeeded)
{
  struct TCase
  {
    QString Command;
    QString Number;
    QString Expected;
  };
  // A number with a blank gains quotes, "030 123", and one without stays bare. Quotes already
  // needed in the command, as around "/opt/mein dialer", have to survive.
  const TCase cases[] = {
      {QStringLiteral("dial %1"), QStringLiteral("030123"), QStringLiteral("dial 030123")},
      {QStringLiteral("dial %1"), QStringLiteral("030 123"), QStringLiteral("dial \"030 123\"")},
      {QStringLiteral("\"/opt/mein dialer\" -n %1"), QStringLiteral("1"), QStringLiteral("\"/opt/mein dialer\" -n 1")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command.toStdString());
    const QString line = TDesktopTelephony::DialCommandLine(c.Command, c.Number);
    EXPECT_EQ(line, c.Expected);
    // Splitting the finished line again must give as many words as the template had: two for the
    // first two cases, three for the last.
    EXPECT_EQ(QProcess::splitCommand(line).size(), QProcess::splitCommand(c.Command).size());
  }
}

} // namespace
