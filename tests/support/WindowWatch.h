#pragma once
// Hands the windows a test makes the program show to the test's drivers, by their events rather than
// by looking at the clock: an event filter on the application notices each modal top-level window
// (or each popup menu) as it is shown, and hands it on through a queued call, so that the driver's
// action runs inside the window's own event loop, once show() has returned and exec() is running.
//
// The filter hands a window on at QEvent::ShowToParent, which Qt sends at the end of show(), after
// the Show event and after the platform window appeared. A window that opens another one from its
// showEvent (a dialog that asks something at once) thus comes after that other one, as the user sees
// them; at the Show event it would come first and be acted on before its show() returned.
//
// Every window goes to one watch only: the oldest watch alive that still takes windows of its kind.
// A test that awaits several windows in turn may create their drivers ahead, in the order the
// windows show; a driver created inside an action gets the windows that action opens. A watch stays
// armed until it is destroyed: a window that never shows is simply not taken, and a window that
// shows while no watch takes it blocks its test until ctest's per-test timeout ends it.

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TWindowWatch : public QObject
{
public:
  enum TKind {
    kModalWindows, // top-level windows with a modality: dialogs, message boxes, file dialogs
    kMenus         // popup menus
  };
  enum TTakes {
    kFirstWindow, // the first window shown after the watch was created
    kEveryWindow  // every window shown while the watch lives
  };

  TWindowWatch(TKind kind, TTakes takes, std::function<void(QWidget*)> take)
      : fKind(kind), fTaking(true), fTakesEvery(takes == kEveryWindow), fTake(std::move(take))
  {
    Watches().push_back(this);
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~TWindowWatch() override { std::erase(Watches(), this); }
  TWindowWatch(const TWindowWatch&) = delete;
  TWindowWatch& operator=(const TWindowWatch&) = delete;

  // Closes a window without a choice, as Esc or its close button would.
  static void Close(QWidget* window)
  {
    if (auto* dialog = qobject_cast<QDialog*>(window))
      dialog->done(QDialog::Rejected);
    else
      window->close();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    // Every watch filters, but only the oldest hands out, so that one showing reaches one watch.
    if (event->type() != QEvent::ShowToParent || Watches().front() != this || !watched->isWidgetType())
      return false;
    auto* window = static_cast<QWidget*>(watched);
    const std::optional<TKind> kind = KindOf(window);
    if (!kind)
      return false;
    const auto taker = std::find_if(Watches().cbegin(), Watches().cend(), [&kind](const TWindowWatch* watch) {
      return watch->fKind == *kind && watch->fTaking;
    });
    if (taker != Watches().cend())
      (*taker)->Claim(window);
    return false;
  }

private:
  static std::vector<TWindowWatch*>& Watches()
  {
    static std::vector<TWindowWatch*> watches; // oldest first
    return watches;
  }

  static std::optional<TKind> KindOf(const QWidget* window)
  {
    if (!window->isWindow())
      return std::nullopt;
    if (window->windowType() == Qt::Popup)
      return qobject_cast<const QMenu*>(window) ? std::optional(kMenus) : std::nullopt;
    return window->windowModality() != Qt::NonModal ? std::optional(kModalWindows) : std::nullopt;
  }

  void Claim(QWidget* window)
  {
    fTaking = fTakesEvery;
    // Queued: the routine that showed the window has not yet entered the window's event loop; the
    // call runs in that loop. Pending calls end with the watch.
    QMetaObject::invokeMethod(
        this,
        [this, shown = QPointer<QWidget>(window)] {
          if (shown && shown->isVisible()) {
            fTake(shown);
            return;
          }
          // gone again before its loop ran: nothing to act on, the watch waits for the next one
          fTaking = true;
        },
        Qt::QueuedConnection);
  }

  const TKind fKind;
  bool fTaking;
  const bool fTakesEvery;
  std::function<void(QWidget*)> fTake;
};
