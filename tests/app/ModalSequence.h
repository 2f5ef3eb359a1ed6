#pragma once
// Acts on a run of modal windows in the order they show: each new modal window gets the next action.
// Shown() lists what showed: a message box as "Meldung: <text>", any other window as
// "<class>: <title>". A modal window without an action left is a test failure and is closed, and
// so is one that stays open 20 s after its action (a test fails instead of hanging).

#include "support/ModalDriver.h"

#include <deque>

class TModalSequence
{
public:
  TModalSequence()
  {
    fTimer.setInterval(10);
    QObject::connect(&fTimer, &QTimer::timeout, [this] { Poll(); });
    fTimer.start();
  }
  TModalSequence(const TModalSequence&) = delete;
  TModalSequence& operator=(const TModalSequence&) = delete;

  // Adds an action for a window of the class its parameter names.
  template <class F>
  TModalSequence& Then(F action)
  {
    using TPointer = typename modal_driver_detail::TParameterOf<decltype(&F::operator())>::Type;
    using TWindow = std::remove_cv_t<std::remove_pointer_t<TPointer>>;
    fActions.push_back([action = std::move(action)](QWidget* modal) mutable {
      auto* window = qobject_cast<TWindow*>(modal);
      if (!window) {
        ADD_FAILURE() << "expected a " << TWindow::staticMetaObject.className() << ", shown was a "
                      << modal->metaObject()->className();
        Close(modal);
        return;
      }
      action(window);
    });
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
  static void Close(QWidget* modal)
  {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->done(QDialog::Rejected);
    else
      modal->close();
  }

  void Poll()
  {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal == fLast && modal->isVisible() && fActed.hasExpired()) {
      ADD_FAILURE() << "the " << modal->metaObject()->className() << " stayed open after its action";
      Close(modal);
      return;
    }
    if (!modal || modal == fLast || !modal->isVisible())
      return;
    fLast = modal;
    fActed = QDeadlineTimer(20000);
    if (auto* box = qobject_cast<QMessageBox*>(modal))
      fShown.append(QStringLiteral("Meldung: ") + box->text());
    else
      fShown.append(QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(": ")
                    + modal->windowTitle());
    if (fActions.empty()) {
      ADD_FAILURE() << "no action left for " << fShown.last().toStdString();
      Close(modal);
      return;
    }
    auto action = std::move(fActions.front());
    fActions.pop_front();
    action(modal);
  }

  QTimer fTimer;
  QPointer<QWidget> fLast;
  QDeadlineTimer fActed;
  std::deque<std::function<void(QWidget*)>> fActions;
  QStringList fShown;
};
