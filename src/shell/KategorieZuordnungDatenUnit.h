#pragma once
// Assignment dialog "Kategorien bearbeiten": ticks the categories of one group that a record
// carries. OK writes the change for that record and keeps it as the categories unticked and newly
// ticked, so a list window can repeat the same change on other records (KategorieZuordnungSchreiben).
// The dialog also creates, renames and deletes categories.

#include "framework/display/noxDisplayServices.h"
#include "framework/forms/noxBasisForm.h"

class QListWidget;
class QListWidgetItem;

// One row of a category check list: the category, its tick now and its tick as loaded.
struct TKategorieDaten
{
  int KategorieID = 0;
  QString Kategorie;
  bool Checked = false;
  bool MerkChecked = false;
};

// The change a check list describes: the categories unticked and newly ticked (what
// KategorieZuordnungSchreiben writes), the names removed and added, and the hint of a host's
// "Wiederholen" button.
struct TKategorieAenderung : TKategorieZuordnung
{
  QString DeleteString;
  QString InsertString;
};
TKategorieAenderung KategorieAenderung(const QList<TKategorieDaten>& zeilen);

// What the category check lists share: the category group and the record, the categories the
// record carries, the change of the last OK and the manual behind the title bar's help button.
class TKategorieZuordnungBasisForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TKategorieZuordnungBasisForm(QWidget* parent = nullptr);

  int KategorienGruppeID() const { return fKategorienGruppeID; }
  void SetKategorienGruppeID(int id) { fKategorienGruppeID = id; }
  int ZuordnungID() const { return fZuordnungID; }
  void SetZuordnungID(int id) { fZuordnungID = id; }

  // The change of the last OK, written for the record.
  TKategorieAenderung Aenderung;

protected:
  // The categories of the group that the record carries; raises when the database refuses.
  QList<int> ZugeordneteKategorien() const;

  int fKategorienGruppeID = 0;
  int fZuordnungID = 0;
};

class TKategorieZuordnungDatenForm : public TKategorieZuordnungBasisForm
{
  Q_OBJECT

public:
  explicit TKategorieZuordnungDatenForm(QWidget* parent = nullptr);

  QListWidget* KategorieListBox() const { return fListBox; }
  // Ticks or unticks the category in the list; false when the group has no such category.
  bool SetChecked(int kategorieID, bool checked);

  // Loads all categories of the group, those of the record ticked.
  void LoadList();
  void OKButtonClick();
  void NeuaufnahmeButtonClick();
  void UmbenennenButtonClick();
  void EntfernenButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void BuildStatements();
  bool WriteForRecord();
  bool EditKategorie(int id);
  QList<int> SelectedIDs() const;
  QListWidgetItem* FindItem(int kategorieID) const;

  QListWidget* fListBox = nullptr;
};
