#pragma once
// Check list of the engagement or series categories ("Kategorien für Einsatz" / "Kategorien für
// Einsatzserie") with their notes. OK writes the change for the record and keeps it as the
// categories of TKategorieAenderung, so that the engagement window can repeat it on another
// record. The dialog also creates, edits and deletes categories.

#include "framework/forms/noxBasisForm.h"
#include "shell/KategorieZuordnungDatenUnit.h"

#include <memory>

namespace Ui {
class KategorieEinsatzZuordnenDatenForm;
}
class QTreeWidget;
class QTreeWidgetItem;

class TKategorieEinsatzZuordnenDatenForm : public TKategorieZuordnungBasisForm
{
  Q_OBJECT

public:
  explicit TKategorieEinsatzZuordnenDatenForm(QWidget* parent = nullptr);
  ~TKategorieEinsatzZuordnenDatenForm() override;

  QTreeWidget* KategorieListView() const;
  // Ticks or unticks the category; false when the list has no such category.
  bool SetChecked(int kategorieID, bool checked);
  // Selects exactly the rows of these categories.
  void SelectKategorien(const QList<int>& ids);

  void LoadList();
  void OKButtonClick();
  void NeuaufnahmeButtonClick();
  void BearbeitenButtonClick();
  void EntfernenButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  QTreeWidgetItem* NewRow(int id, const QString& name, const QString& notiz, const QString& versand,
                          const QString& boxoffice);
  QTreeWidgetItem* FindItem(int kategorieID) const;
  QList<QTreeWidgetItem*> SelectedRows() const;
  void Entfernen(int kategorieID);

  std::unique_ptr<Ui::KategorieEinsatzZuordnenDatenForm> fUi;
};
