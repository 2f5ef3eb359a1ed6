#pragma once
// Title bar of the popup window with up to four tiles, two above and two below it. Activating it
// places the tiles around the bar and cuts the window down to the bar and its tiles (a window
// mask), so the window shows as a floating cluster of menus.

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include <array>

class TnoxPopupMenu;

class TnoxPopupMenuGroup : public QWidget
{
  Q_OBJECT

public:
  enum TPosition { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

  explicit TnoxPopupMenuGroup(QWidget* parent = nullptr);

  // A tile holds one position only: assigning it clears it from the others. A tile that is
  // replaced moves out of sight.
  void SetMenu(TPosition position, TnoxPopupMenu* menu);
  TnoxPopupMenu* Menu(TPosition position) const { return fMenus.at(position); }
  TnoxPopupMenu* TopLeftMenu() const { return Menu(TopLeft); }
  TnoxPopupMenu* TopRightMenu() const { return Menu(TopRight); }
  TnoxPopupMenu* BottomLeftMenu() const { return Menu(BottomLeft); }
  TnoxPopupMenu* BottomRightMenu() const { return Menu(BottomRight); }

  const QString& Caption() const { return fCaption; }
  void SetCaption(const QString& caption);
  QColor Color() const { return fColor; }
  void SetColor(const QColor& color);
  int Offset() const { return fOffset; }

  // Places the tiles and shapes the owning window; the shape is also returned.
  QRegion Activate();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void ArrangeTiles();
  QRegion Shape() const;

  std::array<QPointer<TnoxPopupMenu>, 4> fMenus;
  QString fCaption;
  QColor fColor;
  int fOffset = 3;
};
