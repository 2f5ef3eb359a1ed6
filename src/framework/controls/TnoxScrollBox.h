#pragma once
// Scroll area that tells its window about every scroll step of either bar.

#include "framework/controls/TnoxScriptable.h"

#include <QtWidgets/QScrollArea>

#include <functional>

class QScrollBar;

class TnoxScrollBox : public QScrollArea, public TnoxScriptable
{
  Q_OBJECT

public:
  // Scroll codes as the window expects them: 0 line up, 1 line down, 2 page up, 3 page down,
  // 5 thumb drag, 6 to the top, 7 to the bottom. The position is the low byte of the bar's value.
  using TScrollEvent = std::function<void(QObject* sender, qint8 scrollCode, qint8 position, QScrollBar* bar)>;

  explicit TnoxScrollBox(QWidget* parent = nullptr);

  TScrollEvent OnHScroll;
  TScrollEvent OnVScroll;

private:
  void Report(QScrollBar* bar, int action, const TScrollEvent& event);
};
