/*
 * Paints the packed copy rows into two images, a header with the week dates and a body with the
 * engagement bars, and shows both in a scroll area. DrawDispoBook settles the sizes first and then
 * paints back to front: margins, week bands, day lines and last the rows, which also fill the
 * legends. DispoTagX turns a day into a pixel column and DispoEinsatzAn goes the other way, so
 * both need the same cell sizes and margins. The timeline holds pointers to the images and moves
 * the header along with vertical scrolling.
 */
#include "engagements/DispoBuchZeichnungUnit.h"

#include "engagements/EinsatzVokabularUnit.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Colours here and below are written blue-green-red, as DispoFarbe reads them: 0xFF0000 is blue,
// 0x000080 a dark red.
constexpr std::array<unsigned, 8> kBezirkFarben = {0x000000, 0x000080, 0x008000, 0x008080,
                                                   0x3373B8, 0x800080, 0x808000, 0xFF0000};
constexpr unsigned kReferenzwocheBody = 0xD0FFD0;
constexpr unsigned kReferenzwocheHeader = 0xE0FFE0;
constexpr unsigned kWocheGerade = 0xE0FFFF;
constexpr unsigned kWocheUngerade = 0xFFFFFF;
constexpr unsigned kGrau = 0xC0C0C0;

// The legend lists are sorted by text and keep the first entry of every text.
void InLegende(QList<TDispoLegendenEintrag>& legende, const QString& text, int id, const QColor& farbe)
{
  // The binary search relies on the list being sorted already, which inserting at the found
  // position preserves.
  auto pos = std::lower_bound(legende.begin(), legende.end(), text,
                              [](const TDispoLegendenEintrag& e, const QString& t) { return e.Text < t; });
  if (pos != legende.end() && pos->Text == text)
    return;
  legende.insert(pos, TDispoLegendenEintrag{text, id, farbe});
}

// The first entry of a row decides the colour of the whole row: by version if it has one,
// otherwise by district. The legend entry is added on the way, so the legends name just the
// colours in use.
QColor Zeilenfarbe(const Einsatz& erster, TDispoZeichnung& z)
{
  if (erster.FassungID != 0) {
    const QColor farbe = FassungFarbe(erster.FassungID);
    InLegende(z.Fassungen, erster.FassungText, erster.FassungID, farbe);
    return farbe;
  }
  const QColor farbe = DispoBezirkFarbe(erster.BezirkID);
  InLegende(z.Bezirke, erster.Bezirk, erster.BezirkID, farbe);
  return farbe;
}

// Paints one band per week, the reference week included: 1 week before and 2 after give bands 0 to
// 3, with band 1 as the reference.
void Wochenbaender(QPainter& body, QPainter& header, const TDispoZeichenParameter& p, int bodyHoehe)
{
  QFont font(QStringLiteral("Verdana"));
  font.setPointSize(8);
  header.setFont(font);
  for (int q = 0; q <= p.WochenVorher + p.WochenNachher; ++q) {
    const int x1 = p.LeftMargin + 7 * q * p.Zellbreite;
    // QRect built from two points includes both, hence the - 1: with 20-pixel cells and a margin
    // of 25, week 0 covers 25 to 164 and week 1 starts at 165.
    const int x2 = p.LeftMargin + (7 * q + 7) * p.Zellbreite - 1;
    const bool referenz = q == p.WochenVorher;
    const unsigned wochenfarbe = q % 2 == 0 ? kWocheGerade : kWocheUngerade;
    body.fillRect(QRect(QPoint(x1, 0), QPoint(x2, bodyHoehe - 1)),
                  DispoFarbe(referenz ? kReferenzwocheBody : wochenfarbe));
    header.fillRect(QRect(QPoint(x1, 0), QPoint(x2, p.TopMargin - 1)),
                    DispoFarbe(referenz ? kReferenzwocheHeader : wochenfarbe));
    header.setPen(Qt::black);
    const QString datum = p.Tageoffset.addDays(7 * q).toString(QStringLiteral("dd.MM.yyyy"));
    header.drawText(QRect(x1 + 1, 1, x2 - x1, p.TopMargin - 1), Qt::AlignLeft | Qt::AlignTop, datum);
  }
}

// One-pixel rectangles rather than lines: the raster engine fills a rectangle in one go, while a
// line of thousands of pixels goes span by span.
void Tageslinien(QPainter& body, const TDispoZeichenParameter& p, int bodyHoehe)
{
  const QColor grau = DispoFarbe(kGrau);
  // One line more than there are days, so that the last day is closed on its right too. Each line
  // lies on the last pixel before a day's column.
  for (int q = 0; q <= p.AnzahlDispoTage; ++q) {
    const int x = p.LeftMargin + p.Zellbreite * q - 1;
    body.fillRect(x, 0, 1, bodyHoehe - p.BottomMargin + 1, grau);
  }
}

// Paints one engagement in row r (counted from 0). TerminBis is a play day itself, so the bar ends
// one pixel before the following day: days 7 to 13 at 20 pixels and margin 25 give 165 to 304.
void Balken(QPainter& body, const TDispoZeichenParameter& p, const Einsatz& e, int r, const QColor& farbe, int schrift,
            int ascent)
{
  const int links = DispoTagX(p, e.TerminVon);
  const int rechts = DispoTagX(p, e.TerminBis.addDays(1)) - 1;
  // Starts below the row line above and stops just before the one below: row 0 with height 20 and
  // top margin 20 fills 22 to 39, its line being at 40.
  const int oben = p.TopMargin + p.Zellhoehe * r + 2;
  const int unten = p.TopMargin + (r + 1) * p.Zellhoehe - 1;
  const QRect bar(QPoint(links, oben), QPoint(rechts, unten));
  body.fillRect(bar, farbe);
  // Cuts a long text at the end of the bar. The clipping must be switched off again afterwards, or
  // the next connector and bar would be cut to this one.
  body.setClipRect(bar);
  // Town and cinema go into one arg call, so a percent sign with a digit in the town name is not
  // taken for a placeholder.
  const QString text = QStringLiteral("#%1: %2 %3").arg(r + 1).arg(e.Ort, e.Theater);
  body.drawText(QPoint(links + 1, oben + schrift - 8 + ascent), text);
  body.setClipping(false);
}

// The row must not be empty, as its first entry is read for the colour.
void Zeile(QPainter& body, const TDispoZeichenParameter& p, const TDispoZeile& zeile, int r, int breite,
           TDispoZeichnung& z)
{
  const int y = (r + 1) * p.Zellhoehe + p.TopMargin;
  body.fillRect(p.LeftMargin, y, breite - p.RightMargin - p.LeftMargin + 1, 1, DispoFarbe(kGrau));
  const QColor farbe = Zeilenfarbe(zeile.first(), z);
  const int ascent = body.fontMetrics().ascent();
  body.setPen(Qt::white);
  for (qsizetype i = 0; i < zeile.size(); ++i) {
    const Einsatz& e = zeile[i];
    // The weeks of one booking are joined by a grey connector over the days between them.
    if (i > 0 && zeile[i - 1].TBNr == e.TBNr) {
      // Weeks that follow each other directly give bis = von - 1 and no connector.
      const int von = DispoTagX(p, zeile[i - 1].TerminBis.addDays(1));
      const int bis = DispoTagX(p, e.TerminVon) - 1;
      if (bis >= von)
        body.fillRect(
            QRect(QPoint(von, p.TopMargin + p.Zellhoehe * r + 2), QPoint(bis, p.TopMargin + (r + 1) * p.Zellhoehe - 1)),
            DispoFarbe(kGrau));
    }
    Balken(body, p, e, r, farbe, z.Schriftgroesse, ascent);
  }
}

} // namespace

// The lowest byte is red: 0x3373B8 becomes red 0xB8, green 0x73, blue 0x33.
QColor DispoFarbe(unsigned bgr)
{
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

QColor DispoBezirkFarbe(int bezirkID)
{
  // The remainder of a negative ID is negative, so abs keeps the index within 0 to 7. IDs that
  // differ by 8 share a colour.
  return DispoFarbe(kBezirkFarben[static_cast<std::size_t>(std::abs(bezirkID % 8))]);
}

int DispoSchriftgroesse(int zellhoehe)
{
  // Integer division: heights 20 to 24 give 8 points, 25 gives 9, 15 gives 7.
  return (zellhoehe - 20) / 5 + 8;
}

int DispoTagX(const TDispoZeichenParameter& p, const QDate& tag)
{
  // Days before Tageoffset give columns left of the margin.
  return static_cast<int>(p.Tageoffset.daysTo(tag)) * p.Zellbreite + p.LeftMargin;
}

TDispoZeichnung DrawDispoBook(const QList<TDispoZeile>& dll, const TDispoZeichenParameter& p)
{
  TDispoZeichnung z;
  DrawDispoBook(dll, p, z);
  return z;
}

// Draws into an existing drawing and keeps its images when the size is unchanged. The cell height
// may be reduced here on a local copy of the parameters; the height really used is in z.Zellhoehe,
// which hit-testing with DispoEinsatzAn needs.
void DrawDispoBook(const QList<TDispoZeile>& dll, const TDispoZeichenParameter& param, TDispoZeichnung& z)
{
  TDispoZeichenParameter p = param;
  const int zeilen = static_cast<int>(dll.size());
  const int breite = p.Zellbreite * p.AnzahlDispoTage + p.LeftMargin + p.RightMargin;
  int hoehe = zeilen * p.Zellhoehe + p.TopMargin + p.BottomMargin;
  z.ZellhoeheVerringert = false;
  if (hoehe > kDispoMaxHoehe && zeilen > 0) {
    // Rounding down keeps the new height within the limit. The check for rows above prevents a
    // division by zero.
    p.Zellhoehe = (kDispoMaxHoehe - p.TopMargin - p.BottomMargin) / zeilen;
    z.ZellhoeheVerringert = true;
    hoehe = zeilen * p.Zellhoehe + p.TopMargin + p.BottomMargin;
  }
  z.Zellhoehe = p.Zellhoehe;
  z.Schriftgroesse = DispoSchriftgroesse(p.Zellhoehe);
  z.Bezirke.clear();
  z.Fassungen.clear();
  // A kept or new image has no defined background, so the painting below must cover every pixel.
  // This has to happen before the painters are opened on the images.
  if (z.Body.size() != QSize(breite, hoehe))
    z.Body = QImage(breite, hoehe, QImage::Format_RGB32);
  if (z.Header.size() != QSize(breite, p.TopMargin))
    z.Header = QImage(breite, p.TopMargin, QImage::Format_RGB32);
  z.Header.fill(Qt::white);

  QPainter body(&z.Body);
  QPainter header(&z.Header);
  // the week bands cover everything between the margins; only the margins need white
  const int wochenEnde = p.LeftMargin + 7 * (p.WochenVorher + p.WochenNachher + 1) * p.Zellbreite;
  body.fillRect(0, 0, p.LeftMargin, hoehe, Qt::white);
  // The bands can reach beyond the image when fewer days than whole weeks are shown; the width is
  // then 0 instead of negative.
  body.fillRect(wochenEnde, 0, std::max(0, breite - wochenEnde), hoehe, Qt::white);
  Wochenbaender(body, header, p, hoehe);
  // The line under the header belongs to both images: the header covers the body's top margin.
  body.setPen(Qt::black);
  body.drawLine(p.LeftMargin, p.TopMargin - 1, breite - p.RightMargin, p.TopMargin - 1);
  header.setPen(Qt::black);
  header.drawLine(p.LeftMargin, p.TopMargin - 1, breite - p.RightMargin, p.TopMargin - 1);
  Tageslinien(body, p, hoehe);

  QFont font(QStringLiteral("Arial"));
  // Qt accepts only point sizes above 0.
  font.setPointSize(std::max(1, z.Schriftgroesse));
  body.setFont(font);
  for (int r = 0; r < zeilen; ++r)
    Zeile(body, p, dll[r], r, breite, z);
}

// Finds the engagement under a body position, or null in the margins, below the rows and between
// engagements. The pointer leads into dll and holds only while that list is unchanged; zeile is
// written only on a hit.
const Einsatz* DispoEinsatzAn(const QList<TDispoZeile>& dll, const TDispoZeichenParameter& p, int x, int y, int* zeile)
{
  // Positions before the margins are refused first because integer division rounds towards zero
  // and would count them as row or day 0. A cell height of 0 can result from the reduction in
  // DrawDispoBook.
  if (p.Zellhoehe <= 0 || p.Zellbreite <= 0 || y < p.TopMargin || x < p.LeftMargin)
    return nullptr;
  const int r = (y - p.TopMargin) / p.Zellhoehe;
  if (r >= dll.size())
    return nullptr;
  const QDate tag = p.Tageoffset.addDays((x - p.LeftMargin) / p.Zellbreite);
  for (const Einsatz& e : dll[r]) {
    if (e.TerminVon <= tag && tag <= e.TerminBis) {
      if (zeile)
        *zeile = r;
      return &e;
    }
  }
  return nullptr;
}

// ---- the timeline ------------------------------------------------------------------------------

TDispoBild::TDispoBild(QWidget* parent) : QWidget(parent)
{
  // Qt no longer erases the background, so paintEvent must fill the whole exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Keeps only the pointer: the image must outlive its display here. Call this again after redrawing
// the same image, since update is what brings the new pixels to the screen.
void TDispoBild::SetBild(const QImage* bild, const QSize& leer)
{
  fBild = bild;
  resize(bild ? bild->size() : leer);
  update();
}

void TDispoBild::paintEvent(QPaintEvent* event)
{
  QPainter painter(this);
  if (fBild)
    painter.drawImage(event->rect(), *fBild, event->rect());
  else
    painter.fillRect(event->rect(), Qt::white);
}

TDispoBuchTimeline::TDispoBuchTimeline(QWidget* parent) : QScrollArea(parent)
{
  fInhalt = new QWidget(this);
  fBody = new TDispoBild(fInhalt);
  fBody->setObjectName(QStringLiteral("DispoBodyImage"));
  fHeader = new TDispoBild(fInhalt);
  fHeader->setObjectName(QStringLiteral("DispoHeaderImage"));
  fBody->installEventFilter(this);
  fHeader->installEventFilter(this);
  setWidget(fInhalt);
  setFocusPolicy(Qt::StrongFocus);
  setBackgroundRole(QPalette::Base);
  SetImages(nullptr, nullptr);
}

void TDispoBuchTimeline::SetImages(const QImage* body, const QImage* header)
{
  fBody->SetBild(body, QSize(1, 1));
  fHeader->SetBild(header, QSize(1, 0));
  fBody->move(0, 0);
  // The content is sized by hand after both images, as the scroll area derives its scroll ranges
  // from it.
  fInhalt->resize(std::max(fBody->width(), fHeader->width()), std::max(fBody->height(), fHeader->height()));
  HeaderNachOben();
}

void TDispoBuchTimeline::HeaderNachOben()
{
  // The header lies inside the scrolled content, so it moves sideways with the body by itself;
  // shifting it down by the scroll value cancels the vertical movement.
  fHeader->move(0, verticalScrollBar()->value());
  fHeader->raise();
}

void TDispoBuchTimeline::scrollContentsBy(int dx, int dy)
{
  QScrollArea::scrollContentsBy(dx, dy);
  if (dy != 0)
    HeaderNachOben();
}

void TDispoBuchTimeline::wheelEvent(QWheelEvent* event)
{
  // A usual wheel notch of 120 scrolls 24 pixels vertically, or 60 horizontally with Ctrl.
  const int delta = event->angleDelta().y();
  if (event->modifiers() & Qt::ControlModifier)
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
  else
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta / 5);
  HeaderNachOben();
  event->accept();
}

bool TDispoBuchTimeline::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == fBody || watched == fHeader) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* maus = static_cast<QMouseEvent*>(event);
      const QPoint pos = fBody->mapFrom(static_cast<QWidget*>(watched), maus->position().toPoint());
      // Qt sends a press before the double-click, so the position kept here is the one the
      // double-click below reports.
      fMouseMerkX = pos.x();
      fMouseMerkY = pos.y();
      setFocus();
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == fBody) {
      if (OnBodyDoubleClick)
        OnBodyDoubleClick(fMouseMerkX, fMouseMerkY);
      return true;
    }
  }
  return QScrollArea::eventFilter(watched, event);
}
