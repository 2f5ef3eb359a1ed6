#pragma once
// The canvas of the band designer: the bands of a template as horizontal strips one below the
// other, each with its caption above it, and their objects on them, in millimetres of the page.
// The author selects objects with the mouse (Ctrl adds to the selection), moves them by dragging
// or with the arrow keys (1 mm), resizes them at their lower right corner or with Shift and the
// arrow keys, deletes them with Del, and resizes a band by dragging its lower edge. Objects that
// come from an included template (letterhead, footer) are shown but stay as the include has them.
//
// The scene holds the template being designed; Template() gives it back whole, ready for the
// report engine (expressions compiled) and for SaveReportTemplate. Every edit that would make the
// template unreadable is refused with EReportError and changes nothing.

#include "platform/report/ReportDesignerModel.h"

#include <QtWidgets/QGraphicsItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>

class TReportDesignerScene;

// An item of the canvas that the author resizes by dragging its grip: a left press on the grip
// starts the resize, each move resizes, the release ends it; over the grip the cursor shows it.
class TReportGripItem : public QGraphicsItem
{
public:
  using QGraphicsItem::QGraphicsItem;

protected:
  TReportDesignerScene* Designer() const;
  virtual bool OnGrip(const QPointF& pos) const = 0;
  virtual Qt::CursorShape GripCursor() const = 0;
  virtual void ResizeTo(const QPointF& pos) = 0;
  // After the release that ends a resize.
  virtual void ResizeDone() {}

  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
  bool fResizing = false;
};

class TReportObjectItem : public TReportGripItem
{
public:
  TReportObjectItem(const TReportObject& object, QGraphicsItem* band);
  const TReportObject& Object() const { return fObject; }
  // An object of an included template: not selectable, not moved.
  bool Locked() const { return fObject.IncludeIndex >= 0; }

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
  // The grip is the lower right corner of a selected object.
  bool OnGrip(const QPointF& pos) const override;
  Qt::CursorShape GripCursor() const override { return Qt::SizeFDiagCursor; }
  void ResizeTo(const QPointF& pos) override;
  void ResizeDone() override;

private:
  friend class TReportDesignerScene;
  void SetGeometry(double left, double top, double width, double height);

  TReportObject fObject;
  bool fPlacing = false; // setPos from the model, not from the author
};

class TReportBandItem : public TReportGripItem
{
public:
  TReportBandItem(const TReportBand& band, double width);
  const TReportBand& Band() const { return fBand; } // without its objects
  QList<TReportObjectItem*> ObjectItems() const;

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
  // A press anywhere on the band makes it the current one.
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  // The grip is the band's lower edge.
  bool OnGrip(const QPointF& pos) const override;
  Qt::CursorShape GripCursor() const override { return Qt::SizeVerCursor; }
  void ResizeTo(const QPointF& pos) override;

private:
  friend class TReportDesignerScene;

  TReportBand fBand;
  double fWidth;
};

class TReportDesignerScene : public QGraphicsScene
{
  Q_OBJECT

public:
  // Height of a band's caption strip and the gap below a band, in mm.
  static constexpr double kCaption = 5.0;
  static constexpr double kGap = 1.5;

  explicit TReportDesignerScene(QObject* parent = nullptr);
  ~TReportDesignerScene() override;

  void SetTemplate(const TReportTemplate& aTemplate);
  TReportTemplate Template() const;
  const TReportPageSetup& Page() const { return fTemplate.Page; }
  // The printable width of the page: bands are this wide.
  double BandWidth() const;

  int BandCount() const { return static_cast<int>(fBands.size()); }
  const TReportBand& Band(int index) const { return fBands.at(index)->Band(); }
  TReportBandItem* BandItem(int index) const { return fBands.at(index); }
  QList<TReportObjectItem*> Objects(int band) const { return fBands.at(band)->ObjectItems(); }
  int BandOf(const QGraphicsItem* item) const;

  // Adds a band of `kind` behind the last band of its rank (or of an earlier one); its index.
  int AddBand(TReportBandKind kind, const QString& dataset = {}, const QString& condition = {});
  void RemoveBand(int index);
  // New properties of band `index` (kind, height, dataset, condition, visible, flags; its objects
  // and includes stay).
  void SetBand(int index, TReportBand band);
  void SetBandHeight(int index, double height);

  // A new object at `pos` (mm, relative to the band) with a size fitting its kind; selected.
  TReportObjectItem* AddObject(int band, TReportObjectKind kind, const QPointF& pos, const QString& text = {});
  void SetObject(TReportObjectItem* item, TReportObject object);

  // The band new objects go to: the band of the selection, else the band clicked last.
  int CurrentBand() const { return fCurrentBand; }
  void SetCurrentBand(int index);
  QList<TReportObjectItem*> SelectedObjects() const;

  void MoveSelection(double dx, double dy);
  void ResizeSelection(double dw, double dh);
  void DeleteSelection();

  bool IsModified() const { return fModified; }
  void SetModified(bool modified) { fModified = modified; }

  // Called by the items.
  void ItemEdited();
  void Relayout();

Q_SIGNALS:
  // The template changed (an edit, a move, a new band).
  void Changed();
  // The selection or the current band changed.
  void CurrentChanged();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void SelectionChangedSlot();
  TReportBandItem* NewBandItem(const TReportBand& band);

  TReportTemplate fTemplate; // name and page; bands live in the items
  QList<TReportBandItem*> fBands;
  int fCurrentBand = -1;
  bool fModified = false;
};

// The view on the canvas at the screen's true size (Ctrl + wheel zooms).
class TReportDesignerView : public QGraphicsView
{
  Q_OBJECT

public:
  explicit TReportDesignerView(QWidget* parent = nullptr);
  void SetZoom(double zoom);
  double Zoom() const { return fZoom; }

protected:
  void wheelEvent(QWheelEvent* event) override;

private:
  double fZoom = 1.0;
};
