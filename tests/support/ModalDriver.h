#pragma once
// Acts on the next modal dialog once it is shown; tests call the showing routine right after creating
// the driver. It records whether a dialog was shown at all.
//
//   TModalDriver driver([](TKategorieDatenForm* dialog) { ...; dialog->OKButtonClick(); });
//       acts on a dialog of that class (QWidget* for any); another class is a failure
//   TModalDriver box(QMessageBox::Ok);
//       answers a message box with that button and keeps what it said: Text(), Icon(), Title()
//   TModalDriver none;
//       closes whatever shows, for tests that check with Shown() that nothing did
//
// A dialog that is still open after the driver acted on it (an action that failed half-way, or a
// button that did not close it) is a test failure and is closed, so that the test does not hang.

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <functional>
#include <type_traits>
#include <utility>

namespace modal_driver_detail {

// The parameter type of a one-argument callable (a lambda, a std::function).
template <class T>
struct TParameterOf;
template <class C, class R, class A>
struct TParameterOf<R (C::*)(A) const>
{
  using Type = A;
};
template <class C, class R, class A>
struct TParameterOf<R (C::*)(A)>
{
  using Type = A;
};

} // namespace modal_driver_detail

class TModalDriver
{
public:
  // Closes whatever shows.
  TModalDriver() : TModalDriver([](QWidget* modal) { Close(modal); }) {}

  // Acts on a dialog of the class the action takes.
  template <class F>
  requires requires { &F::operator(); }
  explicit TModalDriver(F action)
  {
    using TDialogPointer = typename modal_driver_detail::TParameterOf<decltype(&F::operator())>::Type;
    using TDialog = std::remove_cv_t<std::remove_pointer_t<TDialogPointer>>;
    static_assert(std::is_base_of_v<QWidget, TDialog>, "the action takes a pointer to the dialog's class");
    fAction = [action = std::move(action)](QWidget* modal) mutable {
      auto* dialog = qobject_cast<TDialog*>(modal);
      if (!dialog) {
        ADD_FAILURE() << "expected a " << TDialog::staticMetaObject.className() << ", shown was a "
                      << modal->metaObject()->className();
        return;
      }
      action(dialog);
    };
    Start();
  }

  // Answers a message box with `button`.
  explicit TModalDriver(QMessageBox::StandardButton button)
      : TModalDriver([this, button](QMessageBox* box) {
          fText = box->text();
          fTitle = box->windowTitle();
          fIcon = box->icon();
          QAbstractButton* answer = box->button(button);
          ASSERT_NE(answer, nullptr) << "the message box has no such button: " << fText.toStdString();
          answer->click();
        })
  {}

  TModalDriver(const TModalDriver&) = delete;
  TModalDriver& operator=(const TModalDriver&) = delete;

  bool Shown() const { return fShown; }
  // What the answered message box said.
  const QString& Text() const { return fText; }
  const QString& Title() const { return fTitle; }
  QMessageBox::Icon Icon() const { return fIcon; }

private:
  void Start()
  {
    fDeadline = QDeadlineTimer(10000);
    QTimer::singleShot(0, &fContext, [this] { Act(); });
  }

  static void Close(QWidget* modal)
  {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->done(QDialog::Rejected);
    else
      modal->close();
  }

  void Act()
  {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      if (!fDeadline.hasExpired())
        QTimer::singleShot(10, &fContext, [this] { Act(); });
      return;
    }
    fShown = true;
    const QPointer<QWidget> shown(modal);
    fAction(modal);
    if (shown && shown->isVisible()) {
      ADD_FAILURE() << "the " << shown->metaObject()->className() << " stayed open after the test acted on it";
      Close(shown);
    }
  }

  QObject fContext; // pending timers end with the driver
  std::function<void(QWidget*)> fAction;
  QDeadlineTimer fDeadline;
  bool fShown = false;
  QString fText;
  QString fTitle;
  QMessageBox::Icon fIcon = QMessageBox::NoIcon;
};
