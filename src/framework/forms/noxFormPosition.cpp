#include "framework/forms/noxFormPosition.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <initializer_list>

namespace {

// Off-screen positions are pulled back to this coordinate.
constexpr int ReachablePosition = 10;
// A window must keep at least this much of the screen's extent to its right or below it.
constexpr int ScreenMargin = 300;

QString Key(const QString& formName, const char* suffix)
{
  return QStringLiteral("Forms/") + formName + QLatin1String(suffix);
}

int ReadInt(const QSettings& settings, const QString& key)
{
  bool ok = false;
  const int value = settings.value(key).toInt(&ok);
  return ok ? value : -1;
}

// Keeps a stored coordinate on the screen; `extent` <= 0 means the screen is unknown.
int Reachable(int value, int extent)
{
  if (value < 0 || (extent > 0 && value > extent - ScreenMargin))
    return ReachablePosition;
  return value;
}

QSize ScreenSize()
{
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize();
}

bool SavingPositions()
{
  return !noxGlobals || noxGlobals->FormdatenSpeichern;
}

void WritePair(const QString& formName, const char* firstSuffix, int first, const char* secondSuffix, int second)
{
  if (!SavingPositions())
    return;
  QSettings settings = ProgramSettings();
  settings.setValue(Key(formName, firstSuffix), first);
  settings.setValue(Key(formName, secondSuffix), second);
}

// The frame the window manager draws around a window: the window's own once it was shown, else
// that of the window it belongs to or of the active one (a dialog gets the same decoration), else
// none.
QMargins FrameOf(const QWidget& form)
{
  const QWidget* parent = form.parentWidget() ? form.parentWidget()->window() : nullptr;
  for (const QWidget* window : std::initializer_list<const QWidget*>{&form, parent, QApplication::activeWindow()}) {
    if (!window || !window->isVisible())
      continue;
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    if (!frame.isNull())
      return frame;
  }
  return {};
}

const QScreen* ScreenFor(const QWidget& form, QPoint point)
{
  if (const QScreen* screen = QGuiApplication::screenAt(point))
    return screen;
  if (form.parentWidget())
    return form.parentWidget()->screen();
  return QGuiApplication::primaryScreen();
}

} // namespace

void StoreFormPosition(const QWidget& form, const QString& formName)
{
  const QPoint inner = form.geometry().topLeft();
  SaveFormPosition(formName, inner.x(), inner.y());
}

bool RestoreFormPosition(QWidget& form, const QString& formName)
{
  int left = -1;
  int top = -1;
  LoadFormPosition(formName, left, top);
  if (left < 0 && top < 0)
    return false;
  PlaceFormInside(form, QPoint(left >= 0 ? left : form.geometry().x(), top >= 0 ? top : form.geometry().y()));
  return true;
}

void PlaceFormInside(QWidget& form, QPoint innerTopLeft)
{
  const bool resized = form.testAttribute(Qt::WA_Resized);
  // a window not yet sized takes its layout's size when it is shown
  QSize size = form.size();
  if (!resized && form.sizeHint().isValid())
    size = form.sizeHint().expandedTo(form.minimumSize());
  const QMargins frame = FrameOf(form);
  QRect outer = QRect(innerTopLeft, size).marginsAdded(frame);
  if (const QScreen* screen = ScreenFor(form, innerTopLeft)) {
    const QRect area = screen->availableGeometry();
    if (outer.right() > area.right())
      outer.moveRight(area.right());
    if (outer.bottom() > area.bottom())
      outer.moveBottom(area.bottom());
    if (outer.left() < area.left())
      outer.moveLeft(area.left());
    if (outer.top() < area.top())
      outer.moveTop(area.top());
  }
  // The inner geometry, unlike move(), means the same before and after the window manager drew
  // the frame.
  form.setGeometry(QRect(outer.marginsRemoved(frame).topLeft(), form.size()));
  if (!resized)
    form.setAttribute(Qt::WA_Resized, false);
}

void LoadFormPosition(const QString& formName, int& left, int& top)
{
  left = -1;
  top = -1;
  const QSettings settings = ProgramSettings();
  const QSize screen = ScreenSize();
  if (settings.contains(Key(formName, "_Left")))
    left = Reachable(ReadInt(settings, Key(formName, "_Left")), screen.width());
  if (settings.contains(Key(formName, "_Top")))
    top = Reachable(ReadInt(settings, Key(formName, "_Top")), screen.height());
}

void SaveFormPosition(const QString& formName, int left, int top)
{
  WritePair(formName, "_Left", left, "_Top", top);
}

void LoadFormSize(const QString& formName, int& width, int& height)
{
  const QSettings settings = ProgramSettings();
  width = ReadInt(settings, Key(formName, "_Width"));
  height = ReadInt(settings, Key(formName, "_Height"));
}

void SaveFormSize(const QString& formName, int width, int height)
{
  WritePair(formName, "_Width", width, "_Height", height);
}

void RestoreFormGeometry(QWidget& form, const QString& formName)
{
  int width = -1;
  int height = -1;
  LoadFormSize(formName, width, height);
  if (width > 0 || height > 0)
    form.resize(width > 0 ? width : form.width(), height > 0 ? height : form.height());
  RestoreFormPosition(form, formName);
}

void StoreFormGeometry(const QWidget& form, const QString& formName)
{
  StoreFormPosition(form, formName);
  SaveFormSize(formName, form.width(), form.height());
}
