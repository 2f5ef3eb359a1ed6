#pragma once
// Acts on a run of modal windows in the order they show: each new modal window gets the next action,
// inside the window's own event loop. Shown() lists what showed: a message box as
// "Meldung: <text>", any other window as "<class>: <title>". A modal window without an action left
// is a test failure and is closed.
//
// A window that is still open when its action returns is no failure by itself: an action may close
// its window through a queued call (QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection))
// or open the next window on top of it. The sequence reports such a window without looking at the
// clock:
// - when the test goes on while the window is open (a window shown without exec()), the end of the
//   sequence is a test failure for every window it acted on that is still open, and closes it;
// - when the window blocks the test (exec()) and never closes, the test cannot end: ctest's per-test
//   timeout fails it, and the test's output names the window, written when its action left it open.

#include "support/ModalDriver.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <deque>
#include <iostream>

class TModalSequence
{
public:
  TModalSequence() = default;
  ~TModalSequence()
  {
    for (const QPointer<QWidget>& window : fActedOn)
      if (window && window->isVisible()) {
        ADD_FAILURE() << "the " << window->metaObject()->className() << " stayed open after its action";
        TWindowWatch::Close(window);
      }
  }
  TModalSequence(const TModalSequence&) = delete;
  TModalSequence& operator=(const TModalSequence&) = delete;

  // Adds an action for a window of the class its parameter names.
  template <class F>
  TModalSequence& Then(F action)
  {
    fActions.push_back(modal_driver_detail::TypedAction(std::move(action)));
    return *this;
  }
  // Answers a message box with OK.
  TModalSequence& ThenOk()
  {
    return Then([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
  }

  const QStringList& Shown() const { return fShown; }
  bool Done() const { return fActions.empty(); }

private:
  void Take(QWidget* modal)
  {
    if (auto* box = qobject_cast<QMessageBox*>(modal))
      fShown.append(QStringLiteral("Meldung: ") + box->text());
    else
      fShown.append(QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(": ")
                    + modal->windowTitle());
    if (fActions.empty()) {
      ADD_FAILURE() << "no action left for " << fShown.last().toStdString();
      TWindowWatch::Close(modal);
      return;
    }
    const QString shown = fShown.last();
    const QPointer<QWidget> window(modal);
    auto action = std::move(fActions.front());
    fActions.pop_front();
    action(modal);
    if (window && window->isVisible()) {
      fActedOn.append(window);
      // ctest shows a test's output when it fails: this names the window a test hung on until its
      // timeout
      std::cerr << "[ sequence ] still open after its action, waiting for it to close: " << shown.toStdString()
                << std::endl;
    }
  }

  std::deque<std::function<void(QWidget*)>> fActions;
  QStringList fShown;
  QList<QPointer<QWidget>> fActedOn;
  // last: destroyed first, with the call it may have pending
  TWindowWatch fWatch{TWindowWatch::kModalWindows, TWindowWatch::kEveryWindow, [this](QWidget* modal) { Take(modal); }};
};
