#pragma once
// Acts on a modal dialog once it is shown (tests call the showing routine right after creating the
// driver); records whether a dialog was shown at all.

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <functional>

class TModalDriver
{
public:
  explicit TModalDriver(std::function<void(QWidget*)> action) : fAction(std::move(action))
  {
    QTimer::singleShot(0, &fContext, [this] { Act(); });
  }
  TModalDriver(const TModalDriver&) = delete;
  TModalDriver& operator=(const TModalDriver&) = delete;
  bool Shown() const { return fShown; }

private:
  void Act()
  {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      if (++fTries < 100)
        QTimer::singleShot(10, &fContext, [this] { Act(); });
      return;
    }
    fShown = true;
    fAction(modal);
  }

  QObject fContext; // pending timers end with the driver
  std::function<void(QWidget*)> fAction;
  bool fShown = false;
  int fTries = 0;
};
