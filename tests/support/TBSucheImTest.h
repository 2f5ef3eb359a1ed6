#pragma once
// The program's one booking-number dialog for one test, as the program module keeps it, and what a
// user does with it: types a number and presses Enter once, or cancels.
//
//   TTBSucheImTest suche;
//   auto eingabe = suche.Eingeben(QStringLiteral("901 2 2026"));
//   form.SucheAction->trigger();
//   ASSERT_TRUE(eingabe->Shown());

#include "framework/controls/TnoxEdit.h"
#include "shell/TBSuchenUnit.h"
#include "support/ModalDriver.h"

#include <QtTest/QTest>

#include <memory>

class TTBSucheImTest
{
public:
  TTBSucheImTest()
  {
    TBSuchenServices().Dialog = [this] { return &fDialog; };
  }
  ~TTBSucheImTest() { TBSuchenServices().Dialog = nullptr; }
  TTBSucheImTest(const TTBSucheImTest&) = delete;
  TTBSucheImTest& operator=(const TTBSucheImTest&) = delete;

  TTBSuchenDialog& Dialog() { return fDialog; }

  // The next search shown gets `text` typed over what it shows and one Enter, which closes it.
  static std::unique_ptr<TModalDriver> Eingeben(const QString& text)
  {
    return std::make_unique<TModalDriver>([text](TTBSuchenDialog* dialog) {
      Tippen(*dialog, text);
      QTest::keyClick(dialog->Frame()->TBNrEdit(), Qt::Key_Return);
      EXPECT_FALSE(dialog->isVisible()) << "one Enter runs the search";
    });
  }
  // The next search shown gets `text` typed over what it shows and is cancelled.
  static std::unique_ptr<TModalDriver> Abbrechen(const QString& text)
  {
    return std::make_unique<TModalDriver>([text](TTBSuchenDialog* dialog) {
      Tippen(*dialog, text);
      dialog->AbbrechenButtonClick();
    });
  }

private:
  static void Tippen(TTBSuchenDialog& dialog, const QString& text)
  {
    TnoxEdit* feld = dialog.Frame()->TBNrEdit();
    feld->selectAll();
    QTest::keyClicks(feld, text);
  }

  TTBSuchenDialog fDialog;
};
