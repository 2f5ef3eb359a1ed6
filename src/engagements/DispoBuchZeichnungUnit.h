#pragma once
// The dispo book's drawing: the copy rows painted once into a body image and a header image of
// week dates (DrawDispoBook, no widgets), and the timeline that shows them in a scroll area and
// only blits them afterwards. The header stays at the top of the visible area while the body
// scrolls under it.

#include "engagements/DispoBuchUnit.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QScrollArea>

#include <functional>

// One image shown at its size; a paint only copies the exposed part.
class TDispoBild : public QWidget
{
  Q_OBJECT

public:
  explicit TDispoBild(QWidget* parent = nullptr);
  // Not owned; nullptr shows nothing. The owner calls again before the image goes.
  void SetBild(const QImage* bild, const QSize& leer);
  const QImage* Bild() const { return fBild; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  const QImage* fBild = nullptr;
};

// Colours given as $00BBGGRR numbers.
QColor DispoFarbe(unsigned bgr);
// District colour: index BezirkID mod 8.
QColor DispoBezirkFarbe(int bezirkID);
// Body font size in points for a cell height: (height - 20) div 5 + 8, truncated towards zero.
int DispoSchriftgroesse(int zellhoehe);

// One legend line: the text with the key it was taken from.
struct TDispoLegendenEintrag
{
  QString Text;
  int ID = 0;
  QColor Farbe;
};

struct TDispoZeichnung
{
  QImage Body;
  QImage Header;
  // The cell height used; lower than asked when the image would exceed 5000 pixels.
  int Zellhoehe = 20;
  bool ZellhoeheVerringert = false;
  int Schriftgroesse = 8;
  // Sorted by text, without duplicates.
  QList<TDispoLegendenEintrag> Bezirke;
  QList<TDispoLegendenEintrag> Fassungen;
};

// The tallest body image; a taller one lowers the cell height.
inline constexpr int kDispoMaxHoehe = 5000;
inline const QString kDispoZuGross =
    QStringLiteral("Die Grafik wird mit den gewählten Parametern zu groß.\r\nDie Zellhöhe wurde deshalb verringert.");

// Paints the rows; row r is copy r + 1.
TDispoZeichnung DrawDispoBook(const QList<TDispoZeile>& dll, const TDispoZeichenParameter& p);
// The same into `z`, whose images are painted over in place while their size stays (a zoom step
// of the other direction, a new display of as many rows): no new memory for a picture of megabytes.
void DrawDispoBook(const QList<TDispoZeile>& dll, const TDispoZeichenParameter& p, TDispoZeichnung& z);

// The x of a day: (d - Tageoffset) * Zellbreite + LeftMargin.
int DispoTagX(const TDispoZeichenParameter& p, const QDate& tag);

// The entry under a body position (row and day); nullptr between bars or beyond the last row.
const Einsatz* DispoEinsatzAn(const QList<TDispoZeile>& dll, const TDispoZeichenParameter& p, int x, int y,
                              int* zeile = nullptr);

// The scroll box of the timeline: body and header as images, header kept on top.
class TDispoBuchTimeline : public QScrollArea
{
  Q_OBJECT

public:
  explicit TDispoBuchTimeline(QWidget* parent = nullptr);

  // Shows the images (not owned); nullptr for an empty timeline.
  void SetImages(const QImage* body, const QImage* header);
  TDispoBild* BodyBild() const { return fBody; }
  TDispoBild* HeaderBild() const { return fHeader; }
  // Puts the header back at the top of the visible area.
  void HeaderNachOben();

  // Body positions (image coordinates) of the last mouse-down and of a double-click.
  std::function<void(int x, int y)> OnBodyDoubleClick;

protected:
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  QWidget* fInhalt = nullptr;
  TDispoBild* fBody = nullptr;
  TDispoBild* fHeader = nullptr;
  int fMouseMerkX = 0;
  int fMouseMerkY = 0;
};
