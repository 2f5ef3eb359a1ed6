#pragma once
// What a person sees of a window: its picture as the screen shows it, and checks that a widget is
// shown and paints something, and that neither the widget nor its text is cut off.

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <string>

// The widget's class and object name, and its accessible name if any, for failure messages.
inline std::string WidgetName(const QWidget* widget)
{
  std::string name = widget->metaObject()->className();
  if (!widget->objectName().isEmpty())
    name += " " + widget->objectName().toStdString();
  if (!widget->accessibleName().isEmpty())
    name += " \"" + widget->accessibleName().toStdString() + "\"";
  return name;
}

inline bool HasMoreThanOneColour(const QImage& image)
{
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != image.pixel(0, 0))
        return true;
  return false;
}

// Shown, inside its window's picture, and its part of the picture is not of one colour.
inline void ExpectSeen(const QWidget* widget, const QImage& picture)
{
  SCOPED_TRACE(WidgetName(widget));
  EXPECT_TRUE(widget->isVisible());
  const QRect area(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
  EXPECT_TRUE(picture.rect().contains(area))
      << "at " << area.x() << "," << area.y() << " size " << area.width() << "x" << area.height();
  EXPECT_TRUE(HasMoreThanOneColour(picture.copy(area)));
}

// The widget got at least the size it asks for, so that nothing of it need be cut.
inline void ExpectSizeHintFits(const QWidget* widget)
{
  const QSize hint = widget->sizeHint();
  EXPECT_TRUE(hint.width() <= widget->width() && hint.height() <= widget->height())
      << WidgetName(widget) << " asks for " << hint.width() << "x" << hint.height() << ", got " << widget->width()
      << "x" << widget->height();
}

// The text, drawn in the widget's font, fits the widget's width less `margin`.
inline void ExpectTextFits(const QWidget* widget, const QString& text, int margin)
{
  const int needed = QFontMetrics(widget->font()).horizontalAdvance(text) + margin;
  EXPECT_LE(needed, widget->width()) << WidgetName(widget) << " for \"" << text.toStdString() << "\"";
}

// Pictures of a test, in a temporary folder of its own that stays when the test failed, so that a
// person can look at what the checks saw. Failure messages name the folder.
class TPictures
{
public:
  TPictures() : fTrace(__FILE__, __LINE__, "pictures in " + fFolder.path().toStdString()) {}
  ~TPictures()
  {
    if (::testing::Test::HasFailure())
      fFolder.setAutoRemove(false);
  }
  TPictures(const TPictures&) = delete;
  TPictures& operator=(const TPictures&) = delete;

  // The window as the screen shows it (a shaped window only inside its mask), kept as `name`.
  QImage Take(QWidget& window, const QString& name)
  {
    QApplication::processEvents();
    const QPixmap pixmap = window.grab();
    QImage image(pixmap.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!window.mask().isEmpty())
      painter.setClipRegion(window.mask());
    painter.drawPixmap(0, 0, pixmap);
    painter.end();
    image.save(fFolder.filePath(name));
    return image;
  }

private:
  QTemporaryDir fFolder;
  ::testing::ScopedTrace fTrace;
};
