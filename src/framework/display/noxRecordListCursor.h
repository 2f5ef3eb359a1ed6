#pragma once
// The current row of a panel list (a list view over a TnoxRecordListModel) and the moves every
// module window with such a list makes: to a row, to a key (the first row when the key is not
// listed) and one row per notch of the mouse wheel, over the list or over the window.
//
//   fListe = new TnoxRecordListCursor(*ui.Grid, *fModel, this);
//   void TMyForm::wheelEvent(QWheelEvent* event) { fListe->Rad(event); }

#include <QtCore/QObject>
#include <QtSql/QSqlRecord>

class QListView;
class QWidget;
class QWheelEvent;
class TnoxRecordListModel;

class TnoxRecordListCursor : public QObject
{
public:
  // Shows `model` in `view`; the wheel over the view's viewport moves the current row.
  TnoxRecordListCursor(QListView& view, TnoxRecordListModel& model, QObject* parent = nullptr);

  QListView* View() const { return &fView; }
  // The current row, -1 without one.
  int CurrentRow() const;
  // Makes `row` current; a row outside the list changes nothing.
  void SetCurrentRow(int row);
  // The current row's record; empty without one.
  QSqlRecord Zeile() const;
  // Goes to the row of `key`, the first row when it is not listed, and scrolls it into view.
  void GeheZu(int key);
  // One notch down moves to the next row, one up to the previous one; at the ends nothing.
  void Rad(QWheelEvent* event);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QListView& fView;
  TnoxRecordListModel& fModel;
  QWidget* const fViewport;
};
