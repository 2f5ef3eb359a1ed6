/*
 * Fills the criteria tree of the town filter in one pass of the constructor. NewRoot supplies the
 * root, AddKriterium hangs a criterion below it with its caption, number, field and choice
 * statement, and AddGruppe opens a branch for the categories. Copy hands over the session's
 * in-memory table for the lists that are read from one.
 */
#include "masterdata/OrtFilterFormUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

// The in-memory copy of a master table, when the session has its copies.
TnoxVirtualTable* Copy(TnoxVirtualTable* TnoxGlobals::*member)
{
  // The pointer to member lets the constructor name a table without touching noxGlobals; with no
  // session the result is null.
  return noxGlobals ? noxGlobals->*member : nullptr;
}

} // namespace

TOrtFilterForm::TOrtFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("OrtFilterForm"))
{
  setWindowTitle(QStringLiteral("Ort - Filter"));
  TFilterTreeItem* root = NewRoot();
  // Lists of towns, countries, districts and depots read the in-memory copies; the others are
  // small tables read from the database.
  AddKriterium(root, QStringLiteral("Ort"), 40001, QStringLiteral("OrtID"),
               QStringLiteral("SELECT OrtID ID,Ort Bezeichnung FROM VirtualOrt ORDER BY Bezeichnung COLLATE "
                              "noxCOLLATION "),
               TFilterArt::IDListe, false, Copy(&TnoxGlobals::VTOrt));
  // AnzahlOrte > 0 keeps countries without towns out of the choice.
  AddKriterium(root, QStringLiteral("Verleihland"), 40012, QStringLiteral("VerleihlandID"),
               QStringLiteral("SELECT VerleihlandID ID,Verleihland Bezeichnung FROM VirtualVerleihland  WHERE "
                              "AnzahlOrte > 0 ORDER BY Bezeichnung COLLATE noxCOLLATION "),
               TFilterArt::IDListe, false, Copy(&TnoxGlobals::VTVerleihland));
  // No table is passed here, so the statement reads the database and sorts without noxCOLLATION,
  // which belongs to the statements on the Virtual tables.
  AddKriterium(root, QStringLiteral("Bundesland"), 40002, QStringLiteral("BundeslandID"),
               QStringLiteral("SELECT BundeslandID ID,Bundesland Bezeichnung FROM Bundesland ORDER BY Bezeichnung"),
               TFilterArt::IDListe);
  AddKriterium(root, QStringLiteral("Bezirk"), 40003, QStringLiteral("BezirkID"),
               QStringLiteral("SELECT BezirkID ID,Bezirk Bezeichnung FROM VirtualBezirk WHERE AnzahlOrte > 0  ORDER "
                              "BY Bezeichnung COLLATE noxCOLLATION "),
               TFilterArt::IDListe, false, Copy(&TnoxGlobals::VTBezirk));
  AddKriterium(root, QStringLiteral("Filmlager"), 40004, QStringLiteral("FilmlagerID"),
               QStringLiteral("SELECT FilmlagerID ID,Filmlager Bezeichnung FROM VirtualFilmlager  ORDER BY "
                              "Bezeichnung COLLATE noxCOLLATION "),
               TFilterArt::IDListe, false, Copy(&TnoxGlobals::VTFilmlager));
  // Sorted by OrtartID, not by caption, so the ids decide the order shown.
  AddKriterium(root, QStringLiteral("Größe"), 40005, QStringLiteral("OrtartID"),
               QStringLiteral("SELECT OrtartID ID,Ortart Bezeichnung FROM Ortart ORDER BY OrtartID"),
               TFilterArt::IDListe);
  AddKriterium(root, QStringLiteral("Status"), 40006, QStringLiteral("StatusID"),
               QStringLiteral("SELECT StatusID ID,Bezeichnung FROM Status ORDER BY StatusID"), TFilterArt::IDListe);
  // A whole number is entered here, so there is no choice statement.
  AddKriterium(root, QStringLiteral("Einwohner"), 40007, QStringLiteral("Einwohner"), QString(), TFilterArt::Ganzzahl);
  TFilterTreeItem* kategorie = AddGruppe(root, QStringLiteral("Kategorie"));
  // The closing 2 is the same number that TOrtForm sets as KategoriengruppeID.
  AddKategorieKriterien(kategorie, 40008, 4, QStringLiteral("OrtID"), 2);
  TreeView()->setCurrentItem(root);
}
