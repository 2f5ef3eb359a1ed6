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
// The driver takes the first modal window that shows after it was created and that no older driver
// takes (see TWindowWatch); it acts inside the window's event loop. A window that was already open
// when the driver was created is not its window. A dialog that is still open right after the driver
// acted on it (an action that failed half-way, or a button that did not close it) is a test failure
// and is closed, so that the test does not hang. The driver waits for its window as long as it lives.

#include <gtest/gtest.h>

#include "support/WindowWatch.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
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

// The action for a window of the class its parameter names; a window of another class is a failure
// and is closed.
template <class F>
std::function<void(QWidget*)> TypedAction(F action)
{
  using TWindowPointer = typename TParameterOf<decltype(&F::operator())>::Type;
  using TWindow = std::remove_cv_t<std::remove_pointer_t<TWindowPointer>>;
  static_assert(std::is_base_of_v<QWidget, TWindow>, "the action takes a pointer to the window's class");
  return [action = std::move(action)](QWidget* shown) mutable {
    auto* window = qobject_cast<TWindow*>(shown);
    if (!window) {
      ADD_FAILURE() << "expected a " << TWindow::staticMetaObject.className() << ", shown was a "
                    << shown->metaObject()->className();
      TWindowWatch::Close(shown);
      return;
    }
    action(window);
  };
}

} // namespace modal_driver_detail

class TModalDriver
{
public:
  // Closes whatever shows.
  TModalDriver() : TModalDriver([](QWidget* modal) { TWindowWatch::Close(modal); }) {}

  // Acts on a dialog of the class the action takes.
  template <class F>
  requires requires { &F::operator(); }
  explicit TModalDriver(F action) : fAction(modal_driver_detail::TypedAction(std::move(action))) {}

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
  void Act(QWidget* modal)
  {
    fShown = true;
    const QPointer<QWidget> shown(modal);
    fAction(modal);
    if (shown && shown->isVisible()) {
      ADD_FAILURE() << "the " << shown->metaObject()->className() << " stayed open after the test acted on it";
      TWindowWatch::Close(shown);
    }
  }

  std::function<void(QWidget*)> fAction;
  bool fShown = false;
  QString fText;
  QString fTitle;
  QMessageBox::Icon fIcon = QMessageBox::NoIcon;
  // last: destroyed first, with the call it may have pending
  TWindowWatch fWatch{TWindowWatch::kModalWindows, TWindowWatch::kFirstWindow, [this](QWidget* modal) { Act(modal); }};
};
