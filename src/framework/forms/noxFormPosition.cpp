#include "framework/forms/noxFormPosition.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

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

} // namespace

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
  int left = -1;
  int top = -1;
  int width = -1;
  int height = -1;
  LoadFormPosition(formName, left, top);
  LoadFormSize(formName, width, height);
  if (left >= 0 || top >= 0)
    form.move(left >= 0 ? left : form.x(), top >= 0 ? top : form.y());
  if (width > 0 || height > 0)
    form.resize(width > 0 ? width : form.width(), height > 0 ? height : form.height());
}

void StoreFormGeometry(const QWidget& form, const QString& formName)
{
  SaveFormPosition(formName, form.x(), form.y());
  SaveFormSize(formName, form.width(), form.height());
}
