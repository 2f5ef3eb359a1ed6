#pragma once
// One line of a tile menu: a header (bold, inert) or a command bound to an action. A command
// lights up under the mouse and, on click, hides the popup window and runs its action.

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAction;

class TnoxPopupMenuItem : public QWidget
{
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool IsMenuItem READ IsMenuItem WRITE SetIsMenuItem)
  Q_PROPERTY(bool Bar READ Bar WRITE SetBar)

public:
  explicit TnoxPopupMenuItem(QWidget* parent = nullptr);
  // With the indent read already by whoever makes many lines at once.
  TnoxPopupMenuItem(int offset, QWidget* parent);

  const QString& Caption() const { return fCaption; }
  void SetCaption(const QString& caption);
  QAction* Action() const { return fAction; }
  // Takes the action's caption; clearing the action shows "ERROR!!!".
  void SetAction(QAction* action);
  bool IsMenuItem() const { return fIsMenuItem; }
  void SetIsMenuItem(bool value) { fIsMenuItem = value; }
  // The item's own enabled flag; follows the action's at every paint.
  bool ItemEnabled() const { return fItemEnabled; }
  void SetItemEnabled(bool value) { fItemEnabled = value; }
  bool Bar() const { return fBar; }
  void SetBar(bool value) { fBar = value; }
  bool Selected() const { return fSelected; }
  int Offset() const { return fOffset; }

  // Text indent and shift of the popup's window shape, from the settings: 3 unless
  // "Einstellungen/PopupMenuOffset" says otherwise (values above 1000000 stand for 1000000 − value).
  static int ReadPopupMenuOffset();

  // The colours the line is drawn with now.
  QColor BackgroundColor() const;
  QColor TextColor() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void FollowAction();
  void Click();

  QString fCaption;
  QPointer<QAction> fAction;
  bool fIsMenuItem = false;
  bool fItemEnabled = true;
  bool fBar = false;
  bool fSelected = false;
  int fOffset = 3;
};
