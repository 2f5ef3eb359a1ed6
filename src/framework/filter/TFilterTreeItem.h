#pragma once
// A node of a filter dialog's criteria tree. It owns the object it carries: a criterion, a
// selection, or nothing for a group node; deleting the node frees the object.

#include <QtWidgets/QTreeWidgetItem>

#include <memory>

class TFilterAuswahl;
class TFilterKriterium;

class TFilterTreeItem : public QTreeWidgetItem
{
public:
  static constexpr int ItemType = QTreeWidgetItem::UserType + 40;

  explicit TFilterTreeItem(const QString& text);
  ~TFilterTreeItem() override;
  TFilterTreeItem(const TFilterTreeItem&) = delete;
  TFilterTreeItem& operator=(const TFilterTreeItem&) = delete;

  TFilterKriterium* Kriterium() const { return fKriterium.get(); }
  TFilterAuswahl* Auswahl() const { return fAuswahl.get(); }
  bool IsGruppe() const { return !fKriterium && !fAuswahl; }
  void SetKriterium(std::unique_ptr<TFilterKriterium> kriterium);
  void SetAuswahl(std::unique_ptr<TFilterAuswahl> auswahl);
  // Hands the object over to another node.
  std::unique_ptr<TFilterKriterium> TakeKriterium();
  std::unique_ptr<TFilterAuswahl> TakeAuswahl();

  // The node as a filter node; none for foreign items.
  static TFilterTreeItem* Of(QTreeWidgetItem* item);

private:
  std::unique_ptr<TFilterKriterium> fKriterium;
  std::unique_ptr<TFilterAuswahl> fAuswahl;
};
