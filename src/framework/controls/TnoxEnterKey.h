#pragma once
// Enter and Return in a report or filter dialog: on the dialog's start button, or anywhere while the
// user option "Enter-Taste schließt Dialog" (the session's EnterMenuChecked) is on, they start the
// dialog's work; anywhere else they move the focus on to the next control.
//
//   TnoxEnterKey::Install(*this, *ui.ReportButton, [this] { ReportButtonClick(); });

#include <QtCore/QObject>

#include <functional>

class QAbstractButton;
class QWidget;

class TnoxEnterKey : public QObject
{
public:
  enum class TReach {
    // Only the key that the focused control leaves unused (a check box, a plain edit) reaches the
    // dialog; the data-bound controls move the focus on by themselves.
    Dialog,
    // Every control of the dialog, as it stands when installed, hands the key over before using it
    // itself; an open drop-down list keeps it for its choice.
    EveryControl,
  };

  // Lives as long as `dialog`.
  static void Install(QWidget& dialog, QAbstractButton& start, std::function<void()> onStart,
                      TReach reach = TReach::Dialog);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TnoxEnterKey(QWidget& dialog, QAbstractButton& start, std::function<void()> onStart, TReach reach);

  bool Takes(const QObject* watched) const;

  QWidget& fDialog;
  QAbstractButton& fStart;
  std::function<void()> fOnStart;
  TReach fReach;
};
