/*
 * Fills the e-Transfer filter dialog with one root and three criteria, two ID lists read by SQL
 * and one calendar date, leaving the handling of the choices to the base class TFilterForm.
 */
#include "settlement/ETransferFilterFormUnit.h"

#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

TeTransferFilterForm::TeTransferFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("eTransferFilterForm"))
{
  setWindowTitle(QStringLiteral("e-Transfer"));
  TFilterTreeItem* root = NewRoot();
  // files of the first format version carry no header worth choosing
  AddKriterium(root, QStringLiteral("Header"), ETransferFilterID::Header, QStringLiteral("eTransferDateiID"),
               QStringLiteral("SELECT eTransferDateiID ID, Sender || ' ' || COALESCE(to_char(Dateizeitstempel, "
                              "'YYYY-MM-DD HH24:MI:SS'), '') Bezeichnung FROM eTransferDatei WHERE Version > 1 "
                              "ORDER BY ImportZeitstempel DESC, eTransferDateiID DESC"),
               TFilterArt::IDListe);
  // Filters on the same column as the header list; only the visible text differs, here the import
  // source instead of sender and time stamp.
  AddKriterium(root, QStringLiteral("Datei"), ETransferFilterID::Datei, QStringLiteral("eTransferDateiID"),
               QStringLiteral("SELECT eTransferDateiID ID, Importquelle Bezeichnung FROM eTransferDatei "
                              "WHERE Version > 1 ORDER BY ImportZeitstempel DESC, eTransferDateiID DESC"),
               TFilterArt::IDListe);
  // A calendar date is entered and not picked from a list, so the query stays empty.
  AddKriterium(root, QStringLiteral("Import"), ETransferFilterID::Import, QStringLiteral("Importzeitstempel"),
               QString(), TFilterArt::KalenderDatum);
  TreeView()->setCurrentItem(root);
}
