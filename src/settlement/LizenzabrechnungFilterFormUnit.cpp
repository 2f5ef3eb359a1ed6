/*
 * Builds the criteria tree of a filter over licence settlements. The constructor does all the
 * work: it creates the root, hangs groups and criteria under it and leaves evaluation to the base
 * class. Each criterion ties a fixed id to a column name and, for lists, to a query that returns
 * ID and Bezeichnung.
 */
#include "settlement/LizenzabrechnungFilterFormUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

TLizenzabrechnungFilterFormV2::TLizenzabrechnungFilterFormV2(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("LizenzabrechnungFilterFormV2"))
{
  setWindowTitle(QStringLiteral("Lizenzabrechnung"));
  TFilterTreeItem* root = NewRoot();
  // Without a session there is no distributor table, and the company group is left out below, so
  // the form can still be constructed.
  TnoxVirtualTable* verleihe = noxGlobals ? noxGlobals->VTVerleih : nullptr;
  if (noxGlobals && noxGlobals->FirmaCount > 1)
    AddKriterium(AddGruppe(root, QStringLiteral("Firma")), QStringLiteral("Firmierung"),
                 LizenzabrechnungFilterID::Firmierung, QStringLiteral("FirmaID"),
                 QStringLiteral("SELECT VerleihID ID,VName Bezeichnung FROM VirtualVerleih WHERE IsFirma = 1 ORDER BY "
                                "Sort COLLATE noxCOLLATION "),
                 TFilterArt::IDListe, false, verleihe);
  // Title and both dates share this group, while distributor and country hang directly on the
  // root.
  TFilterTreeItem* film = AddGruppe(root, QStringLiteral("Film"));
  AddKriterium(film, QStringLiteral("Kurztitel"), LizenzabrechnungFilterID::Kurztitel, QStringLiteral("FilmID"),
               QStringLiteral("SELECT FilmID ID,Kurztitel Bezeichnung FROM Film ORDER BY Bezeichnung"),
               TFilterArt::IDListe);
  // A date is picked from a calendar and not from a list, so the query stays empty.
  AddKriterium(film, QStringLiteral("Lizenzdatum"), LizenzabrechnungFilterID::Lizenzdatum,
               QStringLiteral("Lizenzdatum"), QString(), TFilterArt::KalenderDatum);
  AddKriterium(film, QStringLiteral("Bezahltdatum"), LizenzabrechnungFilterID::Bezahltdatum,
               QStringLiteral("Bezahltdatum"), QString(), TFilterArt::KalenderDatum);
  AddKriterium(root, QStringLiteral("Verleih"), LizenzabrechnungFilterID::Verleih, QStringLiteral("VerleihID"),
               QStringLiteral("SELECT VerleihID ID,VKurzname Bezeichnung FROM Verleih WHERE IsVerleih=1  ORDER BY "
                              "VKurzname"),
               TFilterArt::IDListe);
  AddKriterium(root, QStringLiteral("Verleihland"), LizenzabrechnungFilterID::Verleihland,
               QStringLiteral("VerleihlandID"),
               QStringLiteral("SELECT VerleihlandID ID,Verleihland Bezeichnung FROM Verleihland ORDER BY Verleihland"),
               TFilterArt::IDListe);
  // Comes after the last criterion, because expandAll opens only the items that already exist.
  TreeView()->expandAll();
  TreeView()->setCurrentItem(root);
}
