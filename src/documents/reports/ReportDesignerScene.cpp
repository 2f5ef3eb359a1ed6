/*
 * Draws a report template as a graphics scene and turns mouse and key input into changes of it.
 * While it is shown, the template lies in pieces: page data in the scene, each band in a top-level
 * item, each object in a child of its band's item. SetTemplate takes it apart and Template()
 * rebuilds it from the items, so an item's own copy is the one that counts. Edits end in
 * ItemEdited, which sets the modified flag and emits Changed. fBands runs from top to bottom, so
 * Relayout must follow a change of the list or of a height.
 */
#include "documents/reports/ReportDesignerScene.h"

#include "platform/report/ReportLayout.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kGrip = 1.5;    // mm: the corner and the edge that resize
constexpr double kMinSize = 1.0; // mm: an object never gets smaller by the mouse
// Pixels per millimetre at 96 dpi, about 3.78: at zoom 1.0 a page 210 mm wide takes about 794
// pixels.
constexpr double kScreenDpmm = 96.0 / 25.4;

// Places and sizes move in steps of a tenth of a millimetre, so the template stays readable.
double Tenth(double value)
{
  return std::round(value * 10.0) / 10.0;
}

// Caption text in mm units: a font of `mm` height drawn in a painter scaled to mm.
void DrawCaption(QPainter& painter, const QRectF& rect, const QString& text, bool bold)
{
  painter.save();
  // A font's pixel size is a whole number, too coarse in millimetres; counted in tenths, 30 gives
  // text of 3 mm.
  painter.scale(0.1, 0.1);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(30);
  font.setBold(bold);
  painter.setFont(font);
  painter.setPen(QColor(0x30, 0x30, 0x50));
  const QRectF scaled(rect.left() * 10 + 10, rect.top() * 10, rect.width() * 10 - 20, rect.height() * 10);
  painter.drawText(scaled, Qt::AlignLeft | Qt::AlignVCenter, text);
  painter.restore();
}

QString BandText(const TReportBand& band)
{
  QString text = ReportBandCaption(band.Kind);
  if (!band.Dataset.isEmpty())
    text += QStringLiteral(": ") + band.Dataset;
  if (!band.Condition.isEmpty())
    text += QStringLiteral(": ") + band.Condition;
  return text;
}

// The size in millimetres that a new object of each kind starts with.
struct TNewObjectSize
{
  TReportObjectKind Kind;
  double Width;
  double Height;
};
// AddObject looks sizes up here. A Line of height 0 is horizontal, since lines run from the top
// left to the bottom right corner.
constexpr TNewObjectSize kNewObjectSizes[] = {{TReportObjectKind::Text, 40, 5},
                                              {TReportObjectKind::Line, 40, 0},
                                              {TReportObjectKind::Rect, 40, 10},
                                              {TReportObjectKind::Image, 30, 20}};

} // namespace

// --- grips -----------------------------------------------------------------------------------

TReportDesignerScene* TReportGripItem::Designer() const
{
  // The cast holds only while these items are put on no other kind of scene. Outside a scene the
  // result is null, which callers check.
  return static_cast<TReportDesignerScene*>(scene());
}

void TReportGripItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
  // a press that starts a resize is the item's alone
  if (event->button() == Qt::LeftButton && OnGrip(event->pos())) {
    // Accepting the press makes this item the mouse grabber, so the moves and the release arrive
    // here too. Without the base call Qt does not start dragging the object.
    fResizing = true;
    event->accept();
    return;
  }
  QGraphicsItem::mousePressEvent(event);
}

void TReportGripItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
  if (fResizing) {
    // Item coordinates start at the top left corner of the object or band body, so the mouse
    // position already is the wanted size.
    ResizeTo(event->pos());
    return;
  }
  QGraphicsItem::mouseMoveEvent(event);
}

void TReportGripItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
  if (!std::exchange(fResizing, false))
    QGraphicsItem::mouseReleaseEvent(event);
  else
    ResizeDone();
}

void TReportGripItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
  setCursor(OnGrip(event->pos()) ? GripCursor() : Qt::ArrowCursor);
}

// --- objects ---------------------------------------------------------------------------------

TReportObjectItem::TReportObjectItem(const TReportObject& object, QGraphicsItem* band)
    : TReportGripItem(band), fObject(object)
{
  // Locked objects get no flags, so Qt's default handler ignores a press on them and it goes on to
  // the band beneath.
  if (!Locked()) {
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges | ItemIsFocusable);
    setAcceptHoverEvents(true);
  }
  // ItemSendsGeometryChanges is already set, so setPos calls itemChange. The flag keeps that from
  // rounding a loaded place, such as 12.34 to 12.3, and from reporting an edit.
  fPlacing = true;
  setPos(fObject.Left, fObject.Top);
  fPlacing = false;
}

QRectF TReportObjectItem::boundingRect() const
{
  // Qt also uses this rectangle as the clickable shape, so a line of height 0 can still be hit.
  // The kGrip margin covers the grip beyond the corner: 40 x 5 mm with a thin pen reaches to 41.8
  // and 6.8.
  const double pen = std::max(fObject.LineWidth, 0.3);
  return QRectF(0, 0, fObject.Width, fObject.Height).adjusted(-pen, -pen, pen + kGrip, pen + kGrip);
}

void TReportObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
  Q_UNUSED(option);
  Q_UNUSED(widget);
  const QRectF rect(0, 0, fObject.Width, fObject.Height);
  QPen pen(fObject.Color);
  pen.setWidthF(fObject.LineWidth);
  pen.setCapStyle(Qt::FlatCap);
  switch (fObject.Kind) {
  case TReportObjectKind::Text: {
    if (fObject.Fill.isValid())
      painter->fillRect(rect, fObject.Fill);
    if (!fObject.Frame.isEmpty() && fObject.LineWidth > 0) {
      painter->setPen(pen);
      // "all" needs its own test: read as single letters it would give just the left side.
      const bool all = fObject.Frame == QLatin1String("all");
      if (all || fObject.Frame.contains(u'l'))
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
      if (all || fObject.Frame.contains(u't'))
        painter->drawLine(rect.topLeft(), rect.topRight());
      if (all || fObject.Frame.contains(u'r'))
        painter->drawLine(rect.topRight(), rect.bottomRight());
      if (all || fObject.Frame.contains(u'b'))
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    // drawn in the engine's units so the font has the size it has on paper
    painter->save();
    painter->scale(1.0 / kUnitsPerMm, 1.0 / kUnitsPerMm);
    QFont font = ReportFont(fObject.Font);
    // A size of 10.5 becomes 105. The minimum of 1 is there because Qt does not accept a pixel
    // size of 0.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fObject.Font.Size * 10.0))));
    painter->setFont(font);
    painter->setPen(fObject.Color);
    const QRectF units(0, 0, fObject.Width * kUnitsPerMm, fObject.Height * kUnitsPerMm);
    // Text that does not fit is cut at the object's edge. restore() lifts the clip again, so the
    // selection grip can reach past the corner.
    painter->setClipRect(units);
    painter->drawText(units.adjusted(kTextInset, 0, -kTextInset, 0), ReportTextFlags(fObject), fObject.Text);
    painter->restore();
    break;
  }
  case TReportObjectKind::Line:
    // Without a line width nothing would show, so a dashed line is drawn instead; pen width 0
    // means one pixel at any zoom.
    painter->setPen(fObject.LineWidth > 0 ? pen : QPen(Qt::lightGray, 0, Qt::DashLine));
    painter->drawLine(rect.topLeft(), rect.bottomRight());
    break;
  case TReportObjectKind::Rect:
    painter->setPen(fObject.LineWidth > 0 ? pen : QPen(Qt::lightGray, 0, Qt::DashLine));
    painter->setBrush(fObject.Fill.isValid() ? QBrush(fObject.Fill) : QBrush(Qt::NoBrush));
    painter->drawRect(rect);
    painter->setBrush(Qt::NoBrush);
    break;
  case TReportObjectKind::Image: {
    QImage image;
    if (!fObject.ImageData.isEmpty())
      image.loadFromData(fObject.ImageData);
    // Missing data and data that does not decode both end in the placeholder.
    if (!image.isNull()) {
      QRectF target = rect;
      // The picture is fitted from the top left corner: 200 x 100 pixels in 30 x 20 mm are drawn
      // as 30 x 15.
      if (fObject.KeepAspect)
        target.setSize(QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio));
      painter->drawImage(target, image);
    } else {
      painter->fillRect(rect, QColor(0xee, 0xee, 0xf6));
      DrawCaption(*painter, rect, fObject.Field.isEmpty() ? QStringLiteral("Bild") : fObject.Field, false);
    }
    painter->setPen(QPen(Qt::gray, 0, Qt::DotLine));
    painter->drawRect(rect);
    break;
  }
  }
  if (isSelected()) {
    painter->setPen(QPen(QColor(0x20, 0x60, 0xd0), 0, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
    painter->fillRect(QRectF(fObject.Width - kGrip / 2, fObject.Height - kGrip / 2, kGrip, kGrip),
                      QColor(0x20, 0x60, 0xd0));
  }
}

void TReportObjectItem::SetGeometry(double left, double top, double width, double height)
{
  // Must come before the size changes, because boundingRect() depends on it. No edit is reported
  // from here; that is left to the callers, once they are done.
  prepareGeometryChange();
  fObject.Left = std::max(0.0, Tenth(left));
  fObject.Top = std::max(0.0, Tenth(top));
  fObject.Width = std::max(0.0, Tenth(width));
  fObject.Height = std::max(0.0, Tenth(height));
  fPlacing = true;
  setPos(fObject.Left, fObject.Top);
  fPlacing = false;
  update();
}

QVariant TReportObjectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
  // A drag passes through here twice per step: Qt first asks with ItemPositionChange and uses the
  // place returned, then announces it with ItemPositionHasChanged.
  if (change == ItemPositionChange && !fPlacing) {
    // the reader refuses negative places: an object stays inside its band's left and top edge
    const QPointF wanted = value.toPointF();
    // A drag to (-2.31, 7.46) ends at (0, 7.5).
    return QPointF(std::max(0.0, Tenth(wanted.x())), std::max(0.0, Tenth(wanted.y())));
  }
  if (change == ItemPositionHasChanged && !fPlacing) {
    const QPointF now = value.toPointF();
    // The place was rounded and limited by the step above, so the model and the item agree. A drag
    // therefore reports an edit at each step, not just at the release.
    fObject.Left = now.x();
    fObject.Top = now.y();
    if (Designer() != nullptr)
      Designer()->ItemEdited();
  }
  if (change == ItemSelectedHasChanged)
    update();
  return QGraphicsItem::itemChange(change, value);
}

bool TReportObjectItem::OnGrip(const QPointF& pos) const
{
  // An object must be selected before it can be resized. On one of 40 x 5 mm, (41, 4) is on the
  // grip and (38, 5) is not.
  return isSelected() && std::abs(pos.x() - fObject.Width) <= kGrip && std::abs(pos.y() - fObject.Height) <= kGrip;
}

void TReportObjectItem::ResizeTo(const QPointF& pos)
{
  // The 1 mm minimum holds for the mouse alone; ResizeSelection calls SetGeometry directly and can
  // go down to 0.
  SetGeometry(fObject.Left, fObject.Top, std::max(kMinSize, pos.x()), std::max(kMinSize, pos.y()));
}

void TReportObjectItem::ResizeDone()
{
  if (Designer() != nullptr)
    Designer()->ItemEdited();
}

// --- bands -----------------------------------------------------------------------------------

TReportBandItem::TReportBandItem(const TReportBand& band, double width) : fBand(band), fWidth(width)
{
  // The objects live in the child items; a copy kept here would make Template() return them twice.
  fBand.Objects.clear();
  setFlags(ItemIsSelectable);
  setAcceptHoverEvents(true);
}

QList<TReportObjectItem*> TReportBandItem::ObjectItems() const
{
  QList<TReportObjectItem*> result;
  // The cast requires that a band has no children but object items. childItems() follows the
  // stacking order, so Template() keeps the order in which objects are drawn.
  for (QGraphicsItem* child : childItems())
    result.append(static_cast<TReportObjectItem*>(child));
  return result;
}

QRectF TReportBandItem::boundingRect() const
{
  // y = 0 is the top of the body and the caption lies above it: a band 10 mm high reaches from -5
  // to 10.75, the last 0.75 for the grip.
  return QRectF(0, -TReportDesignerScene::kCaption, fWidth, fBand.Height + TReportDesignerScene::kCaption + kGrip / 2);
}

void TReportBandItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
  Q_UNUSED(option);
  Q_UNUSED(widget);
  const QRectF caption(0, -TReportDesignerScene::kCaption, fWidth, TReportDesignerScene::kCaption);
  const bool current = Designer() != nullptr && Designer()->BandOf(this) == Designer()->CurrentBand();
  painter->fillRect(caption, current ? QColor(0xc8, 0xd8, 0xf0) : QColor(0xe4, 0xe8, 0xee));
  DrawCaption(*painter, caption, BandText(fBand), current);
  const QRectF body(0, 0, fWidth, fBand.Height);
  painter->fillRect(body, Qt::white);
  painter->setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DotLine));
  painter->drawRect(body);
  painter->setPen(QPen(QColor(0x70, 0x80, 0xa0), 0.3));
  painter->drawLine(body.bottomLeft(), body.bottomRight());
}

bool TReportBandItem::OnGrip(const QPointF& pos) const
{
  return pos.y() >= fBand.Height - kGrip / 2 && pos.y() <= fBand.Height + kGrip / 2;
}

void TReportBandItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
  // A press that an object accepts does not get here; when it selects the object,
  // SelectionChangedSlot sets the band instead.
  if (Designer() != nullptr)
    Designer()->SetCurrentBand(Designer()->BandOf(this));
  TReportGripItem::mousePressEvent(event);
}

void TReportBandItem::ResizeTo(const QPointF& pos)
{
  // Goes through the scene, since a new height moves the bands below. Each mouse move is reported
  // as an edit, so ResizeDone has nothing left to do.
  if (Designer() != nullptr)
    Designer()->SetBandHeight(Designer()->BandOf(this), std::max(0.0, pos.y()));
}

// --- scene -----------------------------------------------------------------------------------

TReportDesignerScene::TReportDesignerScene(QObject* parent) : QGraphicsScene(parent)
{
  setBackgroundBrush(QColor(0xa8, 0xac, 0xb4));
  connect(this, &QGraphicsScene::selectionChanged, this, &TReportDesignerScene::SelectionChangedSlot);
}

TReportDesignerScene::~TReportDesignerScene()
{
  // the base class removes the items later and would report the lost selection to this object
  blockSignals(true);
  // clear() deletes the items, so the list is emptied first and never holds dead pointers.
  fBands.clear();
  clear();
}

double TReportDesignerScene::BandWidth() const
{
  return fTemplate.Page.Width() - fTemplate.Page.Left - fTemplate.Page.Right;
}

TReportBandItem* TReportDesignerScene::NewBandItem(const TReportBand& band)
{
  auto* item = new TReportBandItem(band, BandWidth());
  // The band item owns its children, so no pointer is kept. addItem then brings them onto the
  // scene together with the band.
  for (const TReportObject& object : band.Objects)
    new TReportObjectItem(object, item);
  addItem(item);
  return item;
}

void TReportDesignerScene::SetTemplate(const TReportTemplate& aTemplate)
{
  // Dropped while the items still exist, so that SelectionChangedSlot does not run in the middle
  // of the deletions. Deleting a band deletes its objects too.
  clearSelection();
  for (TReportBandItem* band : std::as_const(fBands))
    delete band;
  fBands.clear();
  fTemplate = aTemplate;
  // Template() copies fTemplate and appends the bands from the items, so it must hold none itself.
  fTemplate.Bands.clear();
  for (const TReportBand& band : aTemplate.Bands)
    fBands.append(NewBandItem(band));
  fCurrentBand = fBands.isEmpty() ? -1 : 0;
  // Loading is no edit: the flag is reset and Changed is not emitted.
  fModified = false;
  Relayout();
  Q_EMIT CurrentChanged();
}

TReportTemplate TReportDesignerScene::Template() const
{
  TReportTemplate result = fTemplate;
  for (const TReportBandItem* item : fBands) {
    TReportBand band = item->Band();
    for (const TReportObjectItem* object : item->ObjectItems())
      band.Objects.append(object->Object());
    result.Bands.append(band);
  }
  return result;
}

int TReportDesignerScene::BandOf(const QGraphicsItem* item) const
{
  // Climbs to the top-level item, so an object yields the band it lies on. Null or an unlisted
  // item yields -1.
  while (item != nullptr && item->parentItem() != nullptr)
    item = item->parentItem();
  for (int i = 0; i < fBands.size(); ++i)
    if (fBands.at(i) == item)
      return i;
  return -1;
}

void TReportDesignerScene::Relayout()
{
  // Starts one caption down, because a band's origin is the top of its body. Bands of 10 and 8 mm
  // land at 5 and 21.5, y ends at 36 and the scene is 40 high.
  double y = kCaption;
  for (TReportBandItem* band : std::as_const(fBands)) {
    band->setPos(0, y);
    y += band->Band().Height + kCaption + kGap;
  }
  setSceneRect(-4, -2, BandWidth() + 8, std::max(y, 20.0) + 4);
  update();
}

void TReportDesignerScene::ItemEdited()
{
  fModified = true;
  Q_EMIT Changed();
}

int TReportDesignerScene::AddBand(TReportBandKind kind, const QString& dataset, const QString& condition)
{
  TReportBand band;
  band.Kind = kind;
  band.Height = kind == TReportBandKind::GroupHeader || kind == TReportBandKind::GroupFooter ? 8.0 : 10.0;
  band.Dataset = kind == TReportBandKind::MasterData || kind == TReportBandKind::DetailData ? dataset : QString();
  band.Condition = kind == TReportBandKind::GroupHeader ? condition : QString();
  // Compiled before the list is touched, so an EReportError leaves the scene as it was.
  CompileReportBand(band);
  int index = 0;
  // Runs to the end so that the last match wins: among ranks 1, 2, 2, 4 a new band of rank 2 gets
  // index 3. Without a match it goes to the top.
  for (int i = 0; i < fBands.size(); ++i)
    if (ReportBandRank(fBands.at(i)->Band().Kind) <= ReportBandRank(kind))
      index = i + 1;
  fBands.insert(index, NewBandItem(band));
  fCurrentBand = index;
  Relayout();
  ItemEdited();
  Q_EMIT CurrentChanged();
  return index;
}

void TReportDesignerScene::RemoveBand(int index)
{
  if (index < 0 || index >= fBands.size())
    return;
  clearSelection();
  delete fBands.takeAt(index);
  // With three bands and index 2 current, a removal makes 1 current; removing the only band gives
  // -1, meaning none.
  fCurrentBand = std::min(fCurrentBand, static_cast<int>(fBands.size()) - 1);
  Relayout();
  ItemEdited();
  Q_EMIT CurrentChanged();
}

void TReportDesignerScene::SetBand(int index, TReportBand band)
{
  // The index must be valid here; unlike in SetBandHeight it is not checked.
  TReportBandItem* item = fBands.at(index);
  band.Objects.clear();
  band.Includes = item->fBand.Includes;
  band.Height = std::max(0.0, Tenth(band.Height));
  // Throws before the item is changed, so a refused band leaves the old one in place.
  CompileReportBand(band);
  item->prepareGeometryChange();
  item->fBand = band;
  Relayout();
  ItemEdited();
  Q_EMIT CurrentChanged();
}

void TReportDesignerScene::SetBandHeight(int index, double height)
{
  // BandOf() may hand in -1, which ends here.
  if (index < 0 || index >= fBands.size())
    return;
  TReportBandItem* item = fBands.at(index);
  item->prepareGeometryChange();
  item->fBand.Height = std::max(0.0, Tenth(height));
  Relayout();
  ItemEdited();
}

TReportObjectItem* TReportDesignerScene::AddObject(int band, TReportObjectKind kind, const QPointF& pos,
                                                   const QString& text)
{
  if (band < 0 || band >= fBands.size())
    throw EReportError(QStringLiteral("Bitte zuerst ein Band wählen."));
  TReportObject object;
  object.Kind = kind;
  object.Text = text;
  for (const TNewObjectSize& size : kNewObjectSizes) {
    if (size.Kind == kind) {
      object.Width = size.Width;
      object.Height = size.Height;
    }
  }
  object.Width = std::min(object.Width, BandWidth());
  // On a band 170 mm wide, a 40 mm object placed at 150 moves to 130. The inner max keeps the
  // upper bound from falling below 0, as std::clamp requires.
  object.Left = std::clamp(Tenth(pos.x()), 0.0, std::max(0.0, BandWidth() - object.Width));
  object.Top = std::max(0.0, Tenth(pos.y()));
  CompileReportObject(object);
  auto* item = new TReportObjectItem(object, fBands.at(band));
  clearSelection();
  item->setSelected(true);
  fCurrentBand = band;
  ItemEdited();
  Q_EMIT CurrentChanged();
  return item;
}

void TReportDesignerScene::SetObject(TReportObjectItem* item, TReportObject object)
{
  // The item keeps its include index, so an edit can neither lock nor unlock it.
  object.IncludeIndex = item->fObject.IncludeIndex;
  CompileReportObject(object);
  item->prepareGeometryChange();
  item->fObject = object;
  // Stores the geometry once more, rounded and limited, and moves the item there.
  item->SetGeometry(object.Left, object.Top, object.Width, object.Height);
  ItemEdited();
}

void TReportDesignerScene::SetCurrentBand(int index)
{
  if (index == fCurrentBand)
    return;
  fCurrentBand = index;
  update();
  Q_EMIT CurrentChanged();
}

QList<TReportObjectItem*> TReportDesignerScene::SelectedObjects() const
{
  QList<TReportObjectItem*> result;
  for (const TReportBandItem* band : fBands)
    for (TReportObjectItem* object : band->ObjectItems())
      if (object->isSelected())
        result.append(object);
  return result;
}

void TReportDesignerScene::MoveSelection(double dx, double dy)
{
  const QList<TReportObjectItem*> selected = SelectedObjects();
  for (TReportObjectItem* item : selected) {
    const TReportObject& o = item->Object();
    item->SetGeometry(o.Left + dx, o.Top + dy, o.Width, o.Height);
  }
  // SetGeometry keeps itemChange quiet, so moving a whole group counts as one edit.
  if (!selected.isEmpty())
    ItemEdited();
}

void TReportDesignerScene::ResizeSelection(double dw, double dh)
{
  const QList<TReportObjectItem*> selected = SelectedObjects();
  for (TReportObjectItem* item : selected) {
    const TReportObject& o = item->Object();
    item->SetGeometry(o.Left, o.Top, o.Width + dw, o.Height + dh);
  }
  if (!selected.isEmpty())
    ItemEdited();
}

void TReportDesignerScene::DeleteSelection()
{
  // Locked objects cannot be selected and so are never in this list; a selected band is not in it
  // either.
  const QList<TReportObjectItem*> selected = SelectedObjects();
  for (TReportObjectItem* item : selected)
    delete item;
  if (!selected.isEmpty()) {
    ItemEdited();
    Q_EMIT CurrentChanged();
  }
}

void TReportDesignerScene::keyPressEvent(QKeyEvent* event)
{
  if (SelectedObjects().isEmpty()) {
    QGraphicsScene::keyPressEvent(event);
    return;
  }
  const bool resize = event->modifiers().testFlag(Qt::ShiftModifier);
  double dx = 0, dy = 0;
  switch (event->key()) {
  case Qt::Key_Left: dx = -1; break;
  case Qt::Key_Right: dx = 1; break;
  case Qt::Key_Up: dy = -1; break;
  case Qt::Key_Down: dy = 1; break;
  case Qt::Key_Delete:
    DeleteSelection();
    event->accept();
    return;
  default: QGraphicsScene::keyPressEvent(event); return;
  }
  if (resize)
    ResizeSelection(dx, dy);
  else
    MoveSelection(dx, dy);
  // An arrow key left unaccepted would also scroll the view.
  event->accept();
}

void TReportDesignerScene::SelectionChangedSlot()
{
  const QList<QGraphicsItem*> selected = selectedItems();
  if (!selected.isEmpty()) {
    // selectedItems() has no defined order: with objects selected in several bands, one of those
    // bands becomes current. An empty selection leaves the current band alone.
    const int band = BandOf(selected.last());
    if (band >= 0 && band != fCurrentBand) {
      // Set directly and not through SetCurrentBand, so CurrentChanged goes out once.
      fCurrentBand = band;
      update();
    }
  }
  Q_EMIT CurrentChanged();
}

// --- view ------------------------------------------------------------------------------------

TReportDesignerView::TReportDesignerView(QWidget* parent) : QGraphicsView(parent)
{
  setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setFocusPolicy(Qt::StrongFocus);
  SetZoom(1.0);
}

void TReportDesignerView::SetZoom(double zoom)
{
  fZoom = std::clamp(zoom, 0.25, 4.0);
  // Replaces the old transform instead of multiplying it, so fZoom alone decides the scale.
  setTransform(QTransform::fromScale(kScreenDpmm * fZoom, kScreenDpmm * fZoom));
}

void TReportDesignerView::wheelEvent(QWheelEvent* event)
{
  if (event->modifiers().testFlag(Qt::ControlModifier)) {
    // The factors cancel out, so a step up and a step down lead back to the same zoom unless a
    // limit cuts in: 3.5 goes up to 4.0, not 4.375.
    SetZoom(fZoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    event->accept();
    return;
  }
  QGraphicsView::wheelEvent(event);
}
