/*
 * One line of a popup tile, either a header or a command that can be bound to a QAction. Hovering
 * marks a command as selected, and the colour methods derive its look from that mark and the
 * enabled state. The action's state is fetched by FollowAction before each paint and click, not by
 * a signal. A left click released on the line ends in Click, which hides the window and triggers
 * the action.
 */
#include "framework/controls/TnoxPopupMenuItem.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtGui/QAction>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>

TnoxPopupMenuItem::TnoxPopupMenuItem(QWidget* parent) : TnoxPopupMenuItem(ReadPopupMenuOffset(), parent) {}

// Takes the indent from the caller, so a tile with many lines reads the settings once.
TnoxPopupMenuItem::TnoxPopupMenuItem(int offset, QWidget* parent) : QWidget(parent), fOffset(offset)
{
  QFont itemFont(QStringLiteral("Segoe UI"));
  itemFont.setPointSize(11);
  setFont(itemFont);
  // 17 pixels as designed, or more where the font that stands in for Segoe UI is taller, so that
  // letters below the line are not cut off
  setFixedHeight(std::max(17, QFontMetrics(itemFont).height()));
}

// Gives 3 when the setting is missing or not a number. A stored 1000005 means -5, while 1000000
// itself is still taken as it stands.
int TnoxPopupMenuItem::ReadPopupMenuOffset()
{
  const QSettings settings = ProgramSettings();
  const QVariant stored = settings.value(QStringLiteral("Einstellungen/PopupMenuOffset"));
  if (!stored.isValid())
    return 3;
  bool ok = false;
  const qint64 value = stored.toLongLong(&ok);
  if (!ok)
    return 3;
  // Negative offsets are stored as 1000000 + amount.
  return static_cast<int>(value > 1000000 ? 1000000 - value : value);
}

void TnoxPopupMenuItem::SetCaption(const QString& caption)
{
  if (caption == fCaption)
    return;
  fCaption = caption;
  update();
}

void TnoxPopupMenuItem::SetAction(QAction* action)
{
  fAction = action;
  // The text is copied once, without the "&" that marks a shortcut letter; later changes of the
  // action's text do not reach the line.
  SetCaption(action ? action->text().remove(QLatin1Char('&')) : QStringLiteral("ERROR!!!"));
}

// Without an action the flag keeps its value. A change of the action shows at the next paint of
// the line.
void TnoxPopupMenuItem::FollowAction()
{
  if (fAction)
    fItemEnabled = fAction->isEnabled();
}

QColor TnoxPopupMenuItem::BackgroundColor() const
{
  if (fSelected && fIsMenuItem)
    return QColor(128, 128, 128);
  const QWidget* parent = parentWidget();
  return parent ? parent->palette().color(QPalette::Window) : palette().color(QPalette::Window);
}

QColor TnoxPopupMenuItem::TextColor() const
{
  const QColor grey = palette().color(QPalette::Disabled, QPalette::WindowText);
  // Tested before the selection, so a disabled command stays grey under the mouse. Headers never
  // turn grey here.
  if (fIsMenuItem && !fItemEnabled)
    return grey;
  if (fSelected && fIsMenuItem)
    return QColor(Qt::white);
  return palette().color(QPalette::Active, QPalette::WindowText);
}

void TnoxPopupMenuItem::paintEvent(QPaintEvent*)
{
  FollowAction();
  // Brings a line back to the full width of its parent if it was placed otherwise; the test keeps
  // a correct line from being resized on every paint.
  if (const QWidget* parent = parentWidget(); parent && (x() != 0 || width() != parent->width()))
    setGeometry(0, y(), parent->width(), height());
  QPainter painter(this);
  const QRect area = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(area, BackgroundColor());
  painter.setFont(font());
  painter.setPen(TextColor());
  painter.drawText(fOffset, 2 + QFontMetrics(font()).ascent(), fCaption);
  if (fBar) {
    painter.setPen(Qt::black);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  }
}

void TnoxPopupMenuItem::enterEvent(QEnterEvent* event)
{
  QWidget::enterEvent(event);
  if (!fIsMenuItem)
    return;
  fSelected = true;
  update();
}

void TnoxPopupMenuItem::leaveEvent(QEvent* event)
{
  QWidget::leaveEvent(event);
  if (!fIsMenuItem)
    return;
  fSelected = false;
  update();
}

void TnoxPopupMenuItem::mouseReleaseEvent(QMouseEvent* event)
{
  QWidget::mouseReleaseEvent(event);
  // Releasing outside the line cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Click();
}

void TnoxPopupMenuItem::Click()
{
  FollowAction();
  // Returns before the window is hidden, so a click on a header or a disabled command leaves the
  // popup open.
  if (!fIsMenuItem || (fAction && !fAction->isEnabled()))
    return;
  window()->hide();
  // Handles the pending events, including those from hiding the window, before the action starts,
  // as it may run for long or open a dialog. A command without an action just closes the popup.
  QCoreApplication::processEvents();
  if (fAction)
    fAction->trigger();
}
