#pragma once
// Base of the module windows that browse records: the standard menus, buttons and actions of a record
// browser (filter, new, edit, delete, copy, three special actions, categories), the detail query of
// the active record, and helpers that fill list boxes from SQL, from the database or from the
// in-memory copy of a master table. Derived windows attach their handlers to the actions.

#include "framework/controls/noxControlTypes.h"
#include "framework/display/noxDisplayServices.h"
#include "framework/forms/noxBasisForm.h"

#include <QtCore/QPointer>
#include <QtSql/QSqlRecord>

class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QSqlQuery;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class TPopupMenuForm;
class TnoxAction;
class TnoxVirtualTable;

class TnoxDisplayBasisForm : public TnoxBasisForm
{
  Q_OBJECT
public:
  explicit TnoxDisplayBasisForm(QWidget* parent = nullptr);
  ~TnoxDisplayBasisForm() override;

  void SetVirtualTable(TnoxVirtualTable* table);
  TnoxVirtualTable* VirtualTable() const { return fVirtualTable; }

  // Fills the box from `sql` (columns ID and Bezeichnung; rows with ID 0 first), run where the list
  // query in use runs: on the in-memory copy while the window's list is read from it, otherwise on
  // the database. Keeps the selected id, and then "clicks" the box (itemClicked) when its property
  // "noxHasClickHandler" is set; a box without it ends with no entry selected.
  virtual void FillListControl(QListWidget* listBox, const QString& sql, bool highlight);
  // True while the list query in use is the one over the in-memory copy; the database's after
  // creation. The list windows switch it whenever they open their list.
  bool ListBoxQueryIsVirtual() const { return fListBoxQueryVirtual; }
  virtual void SelectPage(QTabWidget* pageControl, QWidget* tabSheet);
  static int GetSelectedID(const QListWidget* listBox);
  static void SelectListBoxItem(QListWidget* listBox, int id);
  // Opens the detail query for the entry selected in the box.
  void OpenDetailQuery(const QListWidget* listBox);
  static void SetFlagLabel(QLabel* label, int style, bool flag);
  // A stored fraction as percent text ("0,25" -> "25"); empty when the value cannot be read.
  static QString GetTextPercent(const QVariant& value);

  // ---- detail query: DetailSQL with the parameter :ID ---------------------------------------
  QString DetailSQL;
  void OpenDetail(int id);
  void CloseDetail();
  bool DetailActive() const { return fDetailActive; }
  const QSqlRecord& DetailRecord() const { return fDetailRecord; }

  // ---- categories ---------------------------------------------------------------------------
  int KategoriengruppeID = 0;
  int ID = 0;
  // The last confirmed category change, which "Wiederholen" writes for the current record.
  TKategorieZuordnung KategorieAenderung;
  QPointer<QWidget> ActiveKategorieDisplayFrame;
  // Puts a new category frame at the top of `host` and makes it the active one (nothing without
  // a factory or host).
  QWidget* InstallKategorieFrame(QWidget* host);
  void KategorieBearbeitenActionExecute();
  // Repeats the last confirmed assignment on the record ID, both statements in one transaction.
  void KategorieWiederholenActionExecute();

  // ---- components ---------------------------------------------------------------------------
  QLabel* DisplayLabel = nullptr;
  QMenuBar* MainMenu = nullptr;
  QMenu* PopupMenu = nullptr;
  QMenu* ModuleMenu = nullptr;
  QGroupBox* SucheGroupBox = nullptr;
  QGroupBox* StammdatenGroupBox = nullptr;
  QGroupBox* SondervorgaengeGroupBox = nullptr;
  QGroupBox* KategorienGroupBox = nullptr;
  QPushButton* KategorieWiederholenButton = nullptr;
  TnoxAction* FilterAuswahlAction = nullptr;
  TnoxAction* AuswahlAufhebenAction = nullptr;
  TnoxAction* NeuaufnahmeAction = nullptr;
  TnoxAction* BearbeitenAction = nullptr;
  TnoxAction* LoeschenAction = nullptr;
  TnoxAction* KlonenAction = nullptr;
  TnoxAction* Sonder1Action = nullptr;
  TnoxAction* Sonder2Action = nullptr;
  TnoxAction* Sonder3Action = nullptr;
  TnoxAction* KategorieBearbeitenAction = nullptr;
  TnoxAction* KategorieWiederholenAction = nullptr;
  TnoxAction* PoestlisAction = nullptr;

protected:
  // The window's working area below the button row; derived windows put their list and pages here.
  QVBoxLayout* ClientLayout() const { return fClientLayout; }
  void showEvent(QShowEvent* event) override;
  // Runs the statement on the in-memory copy when `virtualQuery`, otherwise on the database.
  QSqlQuery RunListQuery(const QString& sql, bool virtualQuery) const;
  // Adds the rows of a list statement (columns ID and Bezeichnung) to a list box, each with its ID.
  static void AddListRows(QListWidget* list, QSqlQuery& query);
  void SetListBoxQueryVirtual(bool value) { fListBoxQueryVirtual = value; }
  void RefreshKategorieFrame() const;
  // The navigation popup over this window with this window as caller, created on first use with the
  // lines of its tile `tile` bound to the window's actions by caption; the chain browser also tells
  // it the level it shows.
  void ShowNavigationPopup(const QString& tile, const QList<std::pair<QString, QAction*>>& lines,
                           noxKonzernFormDisplayMode konzernMode = kfdmNone);
  TPopupMenuForm* NavigationPopup() const;
  // A group box of push buttons for the actions, each following its action's text and enabling.
  QGroupBox* NewButtonBox(const char* name, const QString& caption, const QList<TnoxAction*>& actions);

private:
  TnoxAction* NewAction(const char* name, const QString& caption, const QKeySequence& shortcut, const char* scriptName);
  void BuildMenus();

  TnoxVirtualTable* fVirtualTable = nullptr;
  bool fListBoxQueryVirtual = false;
  bool fDetailActive = false;
  QSqlRecord fDetailRecord;
  QVBoxLayout* fClientLayout = nullptr;
  QPointer<TPopupMenuForm> fNavigationPopup;
};
