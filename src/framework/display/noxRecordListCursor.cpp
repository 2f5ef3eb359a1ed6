/*
 * Keeps a list view's current row and moves it by row number, key or wheel notch. The view's own
 * current index is the only position stored, so it is read afresh for every move. Wheel events
 * reach Rad through the filter on the viewport, or from a window that passes on its own.
 */
#include "framework/display/noxRecordListCursor.h"

#include "framework/display/noxRecordListModel.h"
#include "framework/forms/noxBasisForm.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QListView>

TnoxRecordListCursor::TnoxRecordListCursor(QListView& view, TnoxRecordListModel& model, QObject* parent)
    : QObject(parent), fView(view), fModel(model), fViewport(view.viewport())
{
  fView.setModel(&fModel);
  fViewport->installEventFilter(this);
}

int TnoxRecordListCursor::CurrentRow() const
{
  const QModelIndex current = fView.currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TnoxRecordListCursor::SetCurrentRow(int row)
{
  if (row >= 0 && row < fModel.Count())
    fView.setCurrentIndex(fModel.index(row));
}

QSqlRecord TnoxRecordListCursor::Zeile() const
{
  const int row = CurrentRow();
  return row >= 0 && row < fModel.Count() ? fModel.Zeile(row) : QSqlRecord();
}

// On an empty list row 0 fails SetCurrentRow's range check, so no row becomes current and nothing
// is scrolled.
void TnoxRecordListCursor::GeheZu(int key)
{
  const int row = fModel.RowOfID(key);
  SetCurrentRow(row >= 0 ? row : 0);
  if (const int aktuell = CurrentRow(); aktuell >= 0)
    fView.scrollTo(fModel.index(aktuell));
}

void TnoxRecordListCursor::Rad(QWheelEvent* event)
{
  const int row = CurrentRow();
  if (const int ziel = TnoxBasisForm::RadZeile(event, row, fModel.Count()); ziel != row)
    SetCurrentRow(ziel);
  event->accept();
}

bool TnoxRecordListCursor::eventFilter(QObject* watched, QEvent* event)
{
  // compared by address only: the viewport reports events while the view is taken apart, when the view
  // is no scroll area any more
  if (event->type() == QEvent::Wheel && watched == fViewport) {
    Rad(static_cast<QWheelEvent*>(event));
    // Consuming the event keeps the view from scrolling itself on top of the row move.
    return true;
  }
  return QObject::eventFilter(watched, event);
}
