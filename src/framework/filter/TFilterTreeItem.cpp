/*
 * Passes ownership of criteria and selections in and out of tree nodes, and recognises such nodes
 * by their item type.
 */
#include "framework/filter/TFilterTreeItem.h"

#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"

TFilterTreeItem::TFilterTreeItem(const QString& text) : QTreeWidgetItem(QStringList{text}, ItemType) {}

TFilterTreeItem::~TFilterTreeItem() = default;

void TFilterTreeItem::SetKriterium(std::unique_ptr<TFilterKriterium> kriterium)
{
  fKriterium = std::move(kriterium);
}

void TFilterTreeItem::SetAuswahl(std::unique_ptr<TFilterAuswahl> auswahl)
{
  fAuswahl = std::move(auswahl);
}

std::unique_ptr<TFilterKriterium> TFilterTreeItem::TakeKriterium()
{
  // The move empties the member, so a node without a selection counts as a group afterwards.
  return std::move(fKriterium);
}

std::unique_ptr<TFilterAuswahl> TFilterTreeItem::TakeAuswahl()
{
  return std::move(fAuswahl);
}

// The type number is the only test before the cast.
TFilterTreeItem* TFilterTreeItem::Of(QTreeWidgetItem* item)
{
  return item && item->type() == ItemType ? static_cast<TFilterTreeItem*>(item) : nullptr;
}
