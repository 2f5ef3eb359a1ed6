#pragma once
// "RADO - Definitions": the module window of the query engine's definitions. It browses the folder
// tree (table RADOFolder) and the definitions (RADOQuery) like a file explorer over qryRADOList: at
// root level the top folders and definitions, inside a folder the "up" entry "..", its subfolders
// and its definitions. The detail page shows the selected definition's statement with its key words
// coloured, the description page its description as Markdown and, inside the example tree (folder
// 800030), the warning that examples are replaced by updates.
//
// "Export" runs the selected definition; new and edit open the definition editor; a definition can
// be deleted, cloned (a copy with a new GUID, its creation GUID kept) and moved ("Verschieben", then
// "Einfügen" in another folder); folders can be created, renamed and deleted (only empty of
// subfolders). Before a folder opens the window script's onFolderOpen may refuse it by setting `ok`
// to false (the script reads `folderid`); administrators and the folder's owner open it anyway. A user
// restricted to certain distributors sees no system folders, only definitions of the context
// "Einsatz", and may only run them. The program module's "RADO" action opens the one window.

#include "framework/display/noxDisplayForm.h"
#include "framework/util/noxCodes.h"

#include <memory>

namespace Ui {
class GRIMFormPages;
}
class QGroupBox;
class QLabel;
class TnoxAction;

class TGRIMForm : public TnoxDisplayForm
{
  Q_OBJECT

public:
  // Kinds of list rows (column Typ of qryRADOList); none: no row selected.
  enum TZeile { kKeine = -1, kHoch = 0, kOrdner = 1, kDefinition = 2 };
  // The top folder of the example definitions, which updates replace.
  static constexpr int kBeispielOrdner = noxCode(noxRADOOrdner::Beispiele);

  explicit TGRIMForm(QWidget* parent = nullptr);
  ~TGRIMForm() override;

  // The list condition for folder `ordner` (0: root level): its subfolders and definitions and,
  // inside a folder, the up entry. For a restricted user no folder of the system tree 800000 and only
  // definitions of the context "Einsatz"; the up entry stays.
  static QString ListCondition(int ordner, bool eingeschraenkt);
  // True when the folder is one of the delivered system folders (800000 to 899999).
  static bool IstSystemordner(int ordner) { return ordner >= 800000 && ordner <= 899999; }

  // ---- window state ------------------------------------------------------------------------
  int FActiveFolderID = 0;
  int fParentFolderID = 0;
  int fFirstLevelFolderID = 0;
  int FActiveCopyID = 0;
  int FActiveCopyFolderID = 0;
  bool fUserHasSwitchedToEdit = false;
  QString fFolderPath;
  // True while the active folder lies in the example tree.
  bool InBeispielordner() const { return fImBeispielordner; }

  // The kind of the row, of the selected row.
  TZeile ZeilenTyp(int row) const;
  TZeile AuswahlTyp() const;
  // The row of a kind and id, -1 without one.
  int ZeileVon(TZeile typ, int id) const;
  // Makes the row of that kind and id the selected one (no row: nothing selected).
  void ZeileWaehlen(TZeile typ, int id);

  // ---- handlers ----------------------------------------------------------------------------
  // A double click or Enter on the row: the up entry leads to the parent folder, a folder opens when
  // the user may open it.
  void ZeileOeffnen(int row);
  // Whether the user may open the folder (script onFolderOpen, administrator, owner).
  bool OrdnerDarfOeffnen(int ordner);
  // Runs an action of a definition on the chosen one; nothing when no definition is chosen.
  void MitDefinition(void (TGRIMForm::*ausfuehren)(int));
  void ExportActionExecute(int id);
  void NeuaufnahmeActionExecute();
  void BearbeitenActionExecute(int id);
  void LoeschenActionExecute(int id);
  void KlonenActionExecute(int id);
  void VerschiebenActionExecute(int id);
  void EinfuegenActionExecute();
  void OrdnerNeuActionExecute();
  void OrdnerBearbeitenActionExecute();
  void OrdnerLoeschenActionExecute();
  void FavoritenHinzufuegenActionExecute(int id);
  void DisplayActionListUpdate() override;
  void NeuLesenOhneAuswahl();
  void NachLoeschenNeuLesen();
  void RefreshList() override;

  TnoxAction* ExportAction = nullptr;
  TnoxAction* VerschiebenAction = nullptr;
  TnoxAction* EinfuegenAction = nullptr;
  TnoxAction* OrdnerNeuAction = nullptr;
  TnoxAction* OrdnerBearbeitenAction = nullptr;
  TnoxAction* OrdnerLoeschenAction = nullptr;
  TnoxAction* FavoritenHinzufuegenAction = nullptr;
  QGroupBox* OrdnerGroupBox = nullptr;
  QGroupBox* FavoritenGroupBox = nullptr;
  QLabel* FolderLabel = nullptr;
  QWidget* BeschreibungPage = nullptr;
  Ui::GRIMFormPages& Pages() const { return *fUi; }

  QSize sizeHint() const override { return {980, 620}; }

protected:
  void FillListItem(TnoxListItem& item, const QSqlQuery& query) override;
  TFilterForm* CreateFilterForm() override;
  void FilterAuswahlActionExecute() override;
  void DetailChanged() override;
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  TScriptValue GetUserVar(const QString& name) override;
  // Enter in the list opens the row there and goes no further: the window's default button must not
  // run as well.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildActions();
  void BuildButtons();
  void BuildList();
  void BuildPages();
  // Rebuilds the list for the folder: no row active, the path shown, the list focused.
  void OrdnerAnzeigen(int ordner);
  // The path of the active folder, its top folder and whether it lies in the example tree.
  void OrdnerpfadLesen();
  // The example warning, the favourites button and the page in front, after each navigation.
  void BeispielordnerAnzeigen();
  // The list read again with the definition selected and its details shown.
  void DefinitionZeigen(int id);
  // The id and name of the selected definition; 0 without one.
  int DefinitionID() const;
  QString DefinitionName() const;
  void EingeschraenktAnzeigen();
  // The program's navigation popup over this window (a right click on the window or its list).
  void NavigationPopupZeigen();

  std::unique_ptr<Ui::GRIMFormPages> fUi;
  QList<TZeile> fZeilenTypen;
  int fOeffnenderOrdner = 0;
  bool fImBeispielordner = false;
  bool fErsteAnzeige = true;
};
