#pragma once
// What the tests of a list window share: the window made and shown, a record selected as a click
// selects it, and the selected row's text. The fixture frees the window in its TearDown, before
// its database goes.

#include "framework/display/noxDisplayListModel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>

template <class TForm>
class TListWindowTest
{
protected:
  TForm& Open()
  {
    fForm = new TForm;
    fForm->show();
    QApplication::processEvents();
    return *fForm;
  }
  void Select(int id) const
  {
    fForm->SelectListItem(id);
    fForm->ListViewClick();
  }
  // The text in `column` of the selected row; "<nichts>" without a selected row.
  QString Selected(int column = 0) const
  {
    const QModelIndex current = fForm->ListView->currentIndex();
    return current.isValid() && fForm->ListView->selectionModel()->isRowSelected(current.row())
               ? fForm->ListModel().Text(current.row(), column)
               : QStringLiteral("<nichts>");
  }

  QPointer<TForm> fForm;
};
