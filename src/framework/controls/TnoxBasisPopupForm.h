#pragma once
// Always-on-top window without frame holding one tile-menu group. It opens with the group centred
// under the mouse pointer and closes as soon as it loses the focus.

#include <QtWidgets/QWidget>

class TnoxPopupMenuGroup;

class TnoxBasisPopupForm : public QWidget
{
  Q_OBJECT

public:
  explicit TnoxBasisPopupForm(QWidget* parent = nullptr);

  TnoxPopupMenuGroup* PopupMenuGroup() const { return fPopupMenuGroup; }

protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Chooses caption and tiles before the window is placed; the base has nothing to choose.
  virtual void PrepareMenus() {}
  // Places the group so that every tile lies inside the window, shapes and centres the window.
  void ArrangeAndPlace();

private:
  TnoxPopupMenuGroup* fPopupMenuGroup;
};
