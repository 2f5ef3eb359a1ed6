#pragma once
// Window positions remembered per window name in the settings group "Forms/": "<name>_Left",
// "<name>_Top" and, for windows that keep their size, "<name>_Width" and "<name>_Height".
// A value that is not stored reads as -1 and the caller keeps its design position.
//
// Windows store and take back their inner position (without the window manager's frame): an X11
// window manager takes a position given to a window whose frame it has not yet drawn as the inner
// one, so a stored frame position moved the window up by its title bar at every opening.

#include <QtCore/QPoint>
#include <QtCore/QString>

class QWidget;

// Stores the window's inner left and top (under the rule of SaveFormPosition).
void StoreFormPosition(const QWidget& form, const QString& formName);
// Places the window at its stored inner position, brought inside its screen; false (and the
// window keeps its place) when nothing is stored.
bool RestoreFormPosition(QWidget& form, const QString& formName);
// Places the window with its inner top-left at `innerTopLeft`, moved as little as needed for the
// whole window with its frame to lie in the available area of its screen (the top left stays in
// reach when the window is larger). Its size stays as it is, or as its layout will make it.
void PlaceFormInside(QWidget& form, QPoint innerTopLeft);

// Reads the stored left and top; a stored value outside the screen (below 0 or beyond the
// screen's extent less 300 pixels) becomes 10 so that the window never opens out of reach.
void LoadFormPosition(const QString& formName, int& left, int& top);
// Writes left and top, only while the session saves window positions (`FormdatenSpeichern`).
void SaveFormPosition(const QString& formName, int left, int top);

// Stored width and height, -1 when not stored.
void LoadFormSize(const QString& formName, int& width, int& height);
void SaveFormSize(const QString& formName, int width, int height);

// Applies what is stored for the window: left and top when not negative, width and height when
// above 0; everything else keeps the window's design geometry.
void RestoreFormGeometry(QWidget& form, const QString& formName);
// Stores the window's position and size (under the same rule as SaveFormPosition).
void StoreFormGeometry(const QWidget& form, const QString& formName);
