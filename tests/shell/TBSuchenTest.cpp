// The booking-number search: the typed text into numbers and condition, the frame's normalised
// text, the dialog's results, its multi-number path and the main window's "Suchen".

#include "framework/controls/TnoxEdit.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "shell/TBSuchenUnit.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TBSucheImTest.h"
#include "support/TFormServicesRecorder.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

struct TSuchFall
{
  const char* Text;
  TTBNrEingabe Erwartet;
  const char* Bedingung; // %1: the current year
};

TEST(TBNrSuche, TextIntoNumbersAndCondition)
{
  const int jahr = QDate::currentDate().year();
  const TSuchFall faelle[] = {
      {"123,45,2024", {123, 45, 2024, 0, 0, 0}, " TBNr =123 AND TBWoche = 45 AND TBJahr = 2024"},
      {"123 45 24", {123, 45, 2024, 0, 0, 0}, " TBNr =123 AND TBWoche = 45 AND TBJahr = 2024"},
      {"  123  ", {123, 1, jahr, 0, 0, 0}, " TBNr =123 AND TBWoche = 1 AND TBJahr = %1"},
      {"RE 815/24", {0, 0, 0, 815, 2024, 0}, " ReNr =815"},
      {"re815", {0, 0, 0, 815, jahr, 0}, " ReNr =815"},
      {"ID 5120", {0, 0, 0, 0, 0, 5120}, " EinsatzID =5120"},
      {"", {0, 0, 0, 0, 0, 0}, ""},
  };
  for (const TSuchFall& fall : faelle) {
    SCOPED_TRACE(fall.Text);
    TTBNrEingabe eingabe;
    TBNrEingabeLesen(QString::fromUtf8(fall.Text), eingabe);
    EXPECT_EQ(eingabe.TBNr, fall.Erwartet.TBNr);
    EXPECT_EQ(eingabe.TBWoche, fall.Erwartet.TBWoche);
    EXPECT_EQ(eingabe.TBJahr, fall.Erwartet.TBJahr);
    EXPECT_EQ(eingabe.ReNr, fall.Erwartet.ReNr);
    EXPECT_EQ(eingabe.ReJahr, fall.Erwartet.ReJahr);
    EXPECT_EQ(eingabe.EinsatzID, fall.Erwartet.EinsatzID);
    QString bedingung = QString::fromUtf8(fall.Bedingung);
    if (bedingung.contains(QStringLiteral("%1")))
      bedingung = bedingung.arg(jahr);
    EXPECT_EQ(TBNrSQLWhere(eingabe), bedingung);
  }
  // a complete booking number wins over an engagement key, and that over an invoice
  EXPECT_EQ(TBNrSQLWhere({5, 2, 2024, 815, 24, 9}), QStringLiteral(" TBNr =5 AND TBWoche = 2 AND TBJahr = 2024"));
  EXPECT_EQ(TBNrSQLWhere({5, 0, 2024, 815, 24, 9}), QStringLiteral(" EinsatzID =9"));
  EXPECT_EQ(TBNrSQLWhere({0, 0, 0, 815, 24, 0}), QStringLiteral(" ReNr =815"));
}

TEST(TBNrSuche, FrameWritesTheNormalisedTextBackWhenLeft)
{
  QWidget host;
  auto* frame = new TTBNrSelectionFrame(&host);
  EXPECT_EQ(frame->TBNrEdit()->toolTip(),
            QStringLiteral("Eingabe von TBNr,Woche,Jahr mit Komma  oder mit Leerzeichen getrennt"));
  EXPECT_EQ(frame->TBNr(), 0);
  frame->TBNrEdit()->setText(QStringLiteral("123 45 24"));
  EXPECT_EQ(frame->TBNr(), 123);
  EXPECT_EQ(frame->SQLWhere(), QStringLiteral(" TBNr =123 AND TBWoche = 45 AND TBJahr = 2024"));
  frame->TBNrEditExitChange();
  QString display;
  TTBNrEingabe eingabe;
  EXPECT_EQ(frame->TBNrEdit()->text(), TBNrEingabeLesen(QStringLiteral("123 45 24"), eingabe));
  frame->Calculate(display);
  EXPECT_EQ(display, frame->TBNrEdit()->text()); // the normalised text reads the same
  EXPECT_EQ(frame->Eingabe().TBWoche, 45);
}

template <class T>
T* Child(QWidget* dialog, const char* name)
{
  T* child = dialog->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

class TBSuchenDialogTest : public ::testing::Test
{
protected:
  // the one dialog, which in the program the program module keeps
  void SetUp() override
  {
    TBSuchenServices().Dialog = [this] {
      if (!fDialog)
        fDialog = std::make_unique<TTBSuchenDialog>();
      return fDialog.get();
    };
  }
  void TearDown() override
  {
    TBSuchenServices() = TTBSuchenServices();
    fDialog.reset();
  }

  std::unique_ptr<TTBSuchenDialog> fDialog;
};

TEST_F(TBSuchenDialogTest, MadeOnceAndOkSetsTheResults)
{
  TTBSuchenDialog* dialog = TBSuchenDialog();
  EXPECT_EQ(TBSuchenDialog(), dialog);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("TB Nummer suchen"));
  EXPECT_TRUE(Child<QPushButton>(dialog, "MultiButton")->isHidden());
  EXPECT_EQ(Child<QLabel>(dialog, "TBNrLabel")->text(), QStringLiteral("TB-Nr:"));
  EXPECT_TRUE(Child<QPushButton>(dialog, "OKButton")->isDefault());

  dialog->Frame()->TBNrEdit()->setText(QStringLiteral("RE 815/24"));
  TModalDriver ok([](TTBSuchenDialog* shown) {
    EXPECT_EQ(shown->focusWidget(), shown->Frame()->TBNrEdit());
    EXPECT_EQ(shown->Frame()->TBNrEdit()->selectedText(), QStringLiteral("RE 815/24"));
    shown->OKButtonClick();
  });
  EXPECT_EQ(dialog->exec(), QDialog::Accepted);
  EXPECT_EQ(dialog->ReNr(), 815);
  EXPECT_EQ(dialog->ReJahr(), 2024);
  EXPECT_EQ(dialog->TBNr(), 0);
  EXPECT_EQ(dialog->SQLWhere(), QStringLiteral(" ReNr =815"));

  // an empty entry still closes with OK, with an empty condition
  dialog->Frame()->TBNrEdit()->clear();
  TModalDriver leer([](TTBSuchenDialog* shown) { shown->OKButtonClick(); });
  EXPECT_EQ(dialog->exec(), QDialog::Accepted);
  EXPECT_EQ(dialog->SQLWhere(), QString());
  EXPECT_EQ(dialog->ReNr(), 0);

  TModalDriver abbrechen([](TTBSuchenDialog* shown) { shown->AbbrechenButtonClick(); });
  EXPECT_EQ(dialog->exec(), QDialog::Rejected);
}

TEST_F(TBSuchenDialogTest, SeveralNumbersCloseWithResultAllAndCancelReturnsToTheEdit)
{
  TTBSuchenDialog* dialog = TBSuchenDialog();
  dialog->SetMultiButtonVisible(true);
  dialog->Frame()->TBNrEdit()->setText(QStringLiteral("77"));
  TModalDriver driver([](TTBSuchenDialog* shown) {
    {
      TModalDriver multi([](TTBSuchenMultiForm* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Mehrere TB - Nummern suchen"));
        form->Memo()->setPlainText(QStringLiteral("123-45/24"));
        form->reject();
      });
      shown->MultiButtonClick();
      EXPECT_TRUE(multi.Shown());
    }
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->focusWidget(), shown->Frame()->TBNrEdit());
    EXPECT_EQ(shown->Frame()->TBNrEdit()->selectedText(), QStringLiteral("77"));
    TModalDriver multi([](TTBSuchenMultiForm* form) {
      form->Memo()->setPlainText(QStringLiteral("123-45/24\n124-45/24"));
      form->accept();
    });
    shown->MultiButtonClick();
  });
  EXPECT_EQ(dialog->exec(), kTBSuchenAlle);
  EXPECT_EQ(dialog->MultiZeilen(), QStringList({QStringLiteral("123-45/24"), QStringLiteral("124-45/24")}));
  EXPECT_EQ(dialog->MultiForm(), dialog->MultiForm()); // kept
}

// A bare number and one Enter: the search runs at once, with the number completed to week 1 of this
// year, and the field keeps it as the lists write booking numbers.
TEST_F(TBSuchenDialogTest, OneEnterSearchesABareNumberAndTheFieldShowsItAsTheListsDo)
{
  const int jahr = QDate::currentDate().year();
  const QString jj = QString::number(jahr % 100).rightJustified(2, QLatin1Char('0'));
  TTBSuchenDialog* dialog = TBSuchenDialog();
  dialog->Frame()->TBNrEdit()->setText(QStringLiteral("123 45 24")); // the last search
  TModalDriver driver([](TTBSuchenDialog* shown) {
    QTest::keyClicks(shown->Frame()->TBNrEdit(), QStringLiteral("6603"));
    QTest::keyClick(shown->Frame()->TBNrEdit(), Qt::Key_Return);
    EXPECT_FALSE(shown->isVisible()) << "one Enter closes the dialog";
  });
  EXPECT_EQ(dialog->exec(), QDialog::Accepted);
  EXPECT_EQ(dialog->TBNr(), 6603);
  EXPECT_EQ(dialog->TBWoche(), 1);
  EXPECT_EQ(dialog->TBJahr(), jahr);
  EXPECT_EQ(dialog->SQLWhere(), QStringLiteral(" TBNr =6603 AND TBWoche = 1 AND TBJahr = %1").arg(jahr));
  EXPECT_EQ(dialog->Frame()->TBNrEdit()->text(), QStringLiteral("6603-1/") + jj);
}

// A window's search for one number: the one dialog without its button for several numbers (which the
// main window's search showed last), the window's search run with what one Enter accepted; cancel
// searches nothing, and without the dialog the user is told.
TEST(TBNummerSuchen, RunsTheWindowsSearchWithWhatOneEnterAcceptedAndNothingElse)
{
  QList<TTBNrEingabe> gesucht;
  const auto suchen = [&gesucht](const TTBNrEingabe& eingabe) { gesucht.append(eingabe); };
  {
    TTBSucheImTest suche;
    suche.Dialog().SetMultiButtonVisible(true);
    auto eingabe = TTBSucheImTest::Eingeben(QStringLiteral("6603"));
    TBNummerSuchen(suchen);
    ASSERT_TRUE(eingabe->Shown());
    EXPECT_TRUE(suche.Dialog().findChild<QPushButton*>(QStringLiteral("MultiButton"))->isHidden());
    ASSERT_EQ(gesucht.size(), 1);
    EXPECT_EQ(gesucht[0].TBNr, 6603);
    EXPECT_EQ(gesucht[0].TBWoche, 1);
    EXPECT_EQ(gesucht[0].TBJahr, QDate::currentDate().year());

    auto abbrechen = TTBSucheImTest::Abbrechen(QStringLiteral("6604"));
    TBNummerSuchen(suchen);
    ASSERT_TRUE(abbrechen->Shown());
    EXPECT_EQ(gesucht.size(), 1);
  }
  TFormServicesRecorder recorder;
  TBNummerSuchen(suchen);
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Diese Funktion ist noch nicht verfügbar.")});
  EXPECT_EQ(gesucht.size(), 1);
}

// A frame inside a form of several fields keeps the forms' Enter: on to the next field, with the
// number written as the lists do.
TEST(TBNrSuche, EnterInAFrameOfAFormMovesOnToTheNextField)
{
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* frame = new TTBNrSelectionFrame(&form);
  auto* naechstes = new TnoxEdit(&form);
  layout->addWidget(frame);
  layout->addWidget(naechstes);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  frame->TBNrEdit()->setFocus();
  QTest::keyClicks(frame->TBNrEdit(), QStringLiteral("77 3 2019"));
  QTest::keyClick(frame->TBNrEdit(), Qt::Key_Return);
  EXPECT_TRUE(naechstes->hasFocus());
  EXPECT_EQ(frame->TBNrEdit()->text(), QStringLiteral("77-3/19"));
}

// Without the program module there is no dialog to show: the user is told, nothing opens.
TEST_F(TBSuchenDialogTest, WithoutTheProgramsDialogTheSearchSaysSo)
{
  TBSuchenServices().Dialog = nullptr;
  TFormServicesRecorder recorder;
  EXPECT_EQ(TBSuchenDialog(), nullptr);
  TBSuchenAusfuehren(nullptr);
  EXPECT_EQ(recorder.Messages, QStringList(2, QStringLiteral("Diese Funktion ist noch nicht verfügbar.")));
}

TEST_F(TBSuchenDialogTest, MainWindowSearchHandsTheResultToTheEngagementWindow)
{
  QWidget main;
  {
    TFormServicesRecorder recorder;
    TModalDriver driver([](TTBSuchenDialog* shown) {
      EXPECT_FALSE(Child<QPushButton>(shown, "MultiButton")->isHidden());
      shown->Frame()->TBNrEdit()->setText(QStringLiteral("ID 5120"));
      shown->OKButtonClick();
    });
    TBSuchenAusfuehren(&main);
    EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Diese Funktion ist noch nicht verfügbar.")});
  }
  int gezeigt = 0;
  int ergebnis = 0;
  TBSuchenServices().EinsatzAnzeigen = [&](QWidget* parent, TTBSuchenDialog& dialog, int modalResult) {
    EXPECT_EQ(parent, &main);
    gezeigt = dialog.EinsatzID();
    ergebnis = modalResult;
  };
  TTBSuchenDialog* dialog = TBSuchenDialog();
  {
    TModalDriver driver([](TTBSuchenDialog* shown) { shown->OKButtonClick(); });
    TBSuchenAusfuehren(&main);
  }
  EXPECT_EQ(TBSuchenDialog(), dialog); // the same dialog, with the last entry
  EXPECT_EQ(gezeigt, 5120);
  EXPECT_EQ(ergebnis, int(QDialog::Accepted));
  gezeigt = -1;
  {
    TModalDriver driver([](TTBSuchenDialog* shown) { shown->AbbrechenButtonClick(); });
    TBSuchenAusfuehren(&main);
  }
  EXPECT_EQ(gezeigt, -1); // cancel ends the search
}

// What the search shows: the booking number typed stands whole in its field beside the button to
// the list of several; the list shows its three numbers without scrolling.
TEST_F(TBSuchenDialogTest, SearchAndListShowWhatWasTyped)
{
  TTBSuchenDialog* dialog = TBSuchenDialog();
  dialog->SetMultiButtonVisible(true);
  dialog->Frame()->TBNrEdit()->setText(QStringLiteral("123 45 24"));
  dialog->show();
  QApplication::processEvents();
  const QImage suche = dialog->grab().toImage();
  ExpectSeen(dialog->Frame()->TBNrEdit(), suche);
  ExpectTextFits(dialog->Frame()->TBNrEdit(), QStringLiteral("123 45 24"), 6);
  for (const char* name : {"MultiButton", "OKButton", "AbbrechenButton"})
    ExpectSeen(dialog->findChild<QPushButton*>(QString::fromLatin1(name)), suche);
  KeepScreenshot(*dialog, QStringLiteral("engfilter-tbsuchen.png"));
  dialog->hide();
  TTBSuchenMultiForm* multi = dialog->MultiForm();
  multi->Memo()->setPlainText(QStringLiteral("123-45/24\n124-45/24\n125-46/24"));
  multi->show();
  QApplication::processEvents();
  ExpectSeen(multi->Memo(), multi->grab().toImage());
  EXPECT_EQ(multi->Memo()->verticalScrollBar()->maximum(), 0) << "all three numbers in sight";
  EXPECT_EQ(multi->Zeilen().size(), 3);
  KeepScreenshot(*multi, QStringLiteral("engfilter-tbsuchen-multi.png"));
  multi->hide();
}

} // namespace
