#pragma once
// The definition browser and the favourites window of the started program, and a row of the
// browser's list found by its caption.

#include "StartedProgramTest.h"
#include "documents/designer/GRIMFavoritenFormUnit.h"
#include "documents/designer/GRIMFormUnit.h"
#include "framework/display/noxDisplayListModel.h"

class TRADOProgramTest : public TStartedProgramTest
{
protected:
  TGRIMForm* Browser() { return qobject_cast<TGRIMForm*>(Program().ModuleWindow(QStringLiteral("RADO"))); }
  TGRIMFavoritenForm* Favoriten()
  {
    return qobject_cast<TGRIMFavoritenForm*>(Program().ModuleWindow(QStringLiteral("Favoriten")));
  }
  static int Row(const TGRIMForm& form, const QString& caption)
  {
    for (int row = 0; row < form.ListModel().rowCount(); ++row)
      if (form.ListModel().Text(row, 0) == caption)
        return row;
    ADD_FAILURE() << "no row " << caption.toStdString();
    return -1;
  }
};
