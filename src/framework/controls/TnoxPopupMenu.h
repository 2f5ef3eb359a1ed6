#pragma once
// A tile of the popup window: a framed panel holding lines (headers and commands) top down.

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QAction;
class TnoxPopupMenuItem;

class TnoxPopupMenu : public QWidget
{
  Q_OBJECT

public:
  explicit TnoxPopupMenu(QWidget* parent = nullptr);

  QColor Color() const { return fColor; }
  void SetColor(const QColor& color);
  // Appends a bold header line or a command line; the tile grows to hold it.
  TnoxPopupMenuItem* AddHeader(const QString& caption);
  TnoxPopupMenuItem* AddCommand(const QString& caption, QAction* action = nullptr);
  QList<TnoxPopupMenuItem*> Items() const;
  // The n-th (0-based) line with this caption, or none.
  TnoxPopupMenuItem* Item(const QString& caption, int occurrence = 0) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  TnoxPopupMenuItem* AddLine(const QString& caption, bool isMenuItem);
  void FitWidth(const TnoxPopupMenuItem* item);

  QColor fColor;
  int fNextTop = 4;
  // The lines' indent, read from the settings once per tile: reading them costs more than making
  // the line.
  int fItemOffset;
};
