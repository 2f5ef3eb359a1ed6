#pragma once
// Assignment dialog "Kategorien bearbeiten": ticks the categories of one group that a record
// carries. OK writes the change for that record and keeps it as two statements with the parameter
// :ZuordnungID (delete the touched categories, insert the ticked ones), so a list window can
// repeat the same change on other records. The dialog also creates, renames and deletes categories.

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

// The change a check list describes: two statements with the parameter :ZuordnungID (delete the
// unticked and the newly ticked categories, insert the newly ticked ones), the names removed and
// added, and the hint of a host's "Wiederholen" button.
struct TKategorieAenderung
{
  QString DeleteSQL;
  QString InsertSQL;
  QString DeleteString;
  QString InsertString;
  QString HintString;
};
TKategorieAenderung KategorieAenderung(const QList<TKategorieDaten>& zeilen);
// "(" + each id followed by "," + "0)": never an empty list.
QString KategorieIDListe(const QList<int>& ids);
// The manual's page opened by the category dialogs' context help (Einstellungen/HandbuchURL).
void KategorieHilfeAnzeigen();

class TKategorieZuordnungDatenForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TKategorieZuordnungDatenForm(QWidget* parent = nullptr);

  int KategorienGruppeID() const { return fKategorienGruppeID; }
  void SetKategorienGruppeID(int id) { fKategorienGruppeID = id; }
  int ZuordnungID() const { return fZuordnungID; }
  void SetZuordnungID(int id) { fZuordnungID = id; }

  QString DeleteSQL;
  QString InsertSQL;
  QString DeleteString;
  QString InsertString;
  QString HintString;

  QListWidget* KategorieListBox() const { return fListBox; }
  // Ticks or unticks the category in the list; false when the group has no such category.
  bool SetChecked(int kategorieID, bool checked);

  // Loads all categories of the group, those of the record ticked.
  void LoadList();
  void OKButtonClick();
  void NeuaufnahmeButtonClick();
  void UmbenennenButtonClick();
  void EntfernenButtonClick();

  // Runs one kept statement for the record `zuordnungID` (empty statements are skipped).
  static void RunForRecord(const QString& statement, int zuordnungID);

protected:
  void showEvent(QShowEvent* event) override;
  // The title bar's help button opens the manual.
  bool event(QEvent* event) override;

private:
  void BuildStatements();
  bool WriteForRecord();
  bool EditKategorie(int id);
  QList<int> SelectedIDs() const;
  QListWidgetItem* FindItem(int kategorieID) const;

  QListWidget* fListBox = nullptr;
  int fKategorienGruppeID = 0;
  int fZuordnungID = 0;
};
