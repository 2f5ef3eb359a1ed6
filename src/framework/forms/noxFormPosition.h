#pragma once
// Window positions remembered per window name in the settings group "Forms/": "<name>_Left",
// "<name>_Top" and, for windows that keep their size, "<name>_Width" and "<name>_Height".
// A value that is not stored reads as -1 and the caller keeps its design position.

#include <QtCore/QString>

class QWidget;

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
