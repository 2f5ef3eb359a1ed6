#include "payments/statements/KontoauszugFilterFormUnit.h"

#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

TKontoauszugFilterForm::TKontoauszugFilterForm(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("KontoauszugFilterForm"))
{
  using namespace KontoauszugFilterID;
  setWindowTitle(QStringLiteral("Kontoauszug"));
  TFilterTreeItem* root = NewRoot(QStringLiteral("Kontoauszug"));
  AddKriterium(root, QStringLiteral("Verleihbank"), Verleihbank, QStringLiteral("VerleihbankID"),
               QStringLiteral("SELECT VerleihbankID ID,Verleihbank Bezeichnung FROM Verleihbank ORDER BY Bezeichnung"),
               TFilterArt::IDListe);
  AddKriterium(root, QStringLiteral("Buchungsdatum"), Buchungsdatum, QStringLiteral("BuchungsDatum"), QString(),
               TFilterArt::KalenderDatum);
  AddKriterium(root, QStringLiteral("Valuta"), Valuta, QStringLiteral("ValutaDatum"), QString(),
               TFilterArt::KalenderDatum);
  AddKriterium(root, QStringLiteral("Kontoinhaber"), Kontoinhaber, QStringLiteral("Kontoinhaber"),
               QStringLiteral("SELECT DISTINCT Kontoinhaber Bezeichnung FROM Umsatz ORDER BY Kontoinhaber"),
               TFilterArt::Text);
  TreeView()->setCurrentItem(root);
}
