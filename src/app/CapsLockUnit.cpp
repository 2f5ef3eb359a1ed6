#include "app/CapsLockUnit.h"

#include <QtGui/QGuiApplication>

// Xlib's macros (None, Bool, Status ...) clash with Qt's names: its headers come last and only here.
#include <X11/XKBlib.h>

bool CapsLockOn()
{
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display)
    return false;
  const Atom capsLock = XInternAtom(display, "Caps Lock", False);
  int on = 0;
  if (!XkbGetNamedIndicator(display, capsLock, nullptr, &on, nullptr, nullptr))
    return false;
  return on != 0;
}
