#pragma once
// Pick list for a foreign key: rows of (integer key, text) read by SQL from the database or from a
// master-data cache. The chosen row's key is `ItemKey`; the choice is validated (mandatory or not,
// plus the window's own check) and marked in colour; typed text is completed when the user leaves
// the box; with `ShowNew` F3 and F4 open the related record's dialog through `OnNew` / `OnEdit`.

#include "framework/controls/TnoxFocusTracker.h"
#include "framework/controls/TnoxScriptable.h"
#include "framework/controls/noxControlTypes.h"

#include <QtWidgets/QComboBox>

class TnoxGlobals;
class TnoxVirtualTable;

class TnoxComboBox : public QComboBox, public TnoxScriptable
{
  Q_OBJECT
  Q_PROPERTY(bool ShowNoSelection READ ShowNoSelection WRITE SetShowNoSelection)
  Q_PROPERTY(QString NoSelectionDisplayString READ NoSelectionDisplayString WRITE SetNoSelectionDisplayString)
  Q_PROPERTY(bool Mandatory READ Mandatory WRITE SetMandatory)
  Q_PROPERTY(bool ShowNew READ ShowNew WRITE SetShowNew)
  Q_PROPERTY(int NewForm READ NewFormValue WRITE SetNewFormValue)
  Q_PROPERTY(bool DropDownOnEnter READ DropDownOnEnter WRITE SetDropDownOnEnter)
  Q_PROPERTY(int ItemKey READ ItemKey WRITE SetItemKey)

public:
  explicit TnoxComboBox(QWidget* parent = nullptr);

  // ---- source --------------------------------------------------------------------------------
  const QString& ListSQL() const { return fListSQL; }
  void SetListSQL(const QString& sql) { fListSQL = sql; }
  TnoxVirtualTable* VirtualTable() const { return fVirtualTable; }
  void SetVirtualTable(TnoxVirtualTable* table) { fVirtualTable = table; }
  const QString& IDName() const { return fIDName; }
  void SetIDName(const QString& name) { fIDName = name; }
  const QString& DescriptionName() const { return fDescriptionName; }
  void SetDescriptionName(const QString& name) { fDescriptionName = name; }
  // The session whose connection runs `ListSQL`; none means the process session.
  TnoxGlobals* ListConnection() const { return fListConnection; }
  void SetListConnection(TnoxGlobals* session) { fListConnection = session; }

  // ---- choice --------------------------------------------------------------------------------
  // Reading recomputes the key from the selection; writing selects the first entry with that
  // key, or nothing when none has it.
  int ItemKey();
  void SetItemKey(int key);
  int InitialItemKey() const { return fInitialItemKey; }
  void SetInitialItemKey(int key) { fInitialItemKey = key; }
  noxKeyType KeyType() const { return fKeyType; }
  void SetKeyType(noxKeyType type) { fKeyType = type; }
  QString ItemKeyString();
  void SetItemKeyString(const QString& value);

  // ---- no-selection entry ----------------------------------------------------------------------
  bool ShowNoSelection() const { return fShowNoSelection; }
  void SetShowNoSelection(bool value) { fShowNoSelection = value; }
  const QString& NoSelectionDisplayString() const { return fNoSelectionDisplayString; }
  void SetNoSelectionDisplayString(const QString& text) { fNoSelectionDisplayString = text; }
  int NoSelectionID() const { return fNoSelectionID; }
  void SetNoSelectionID(int id) { fNoSelectionID = id; }
  bool ShowID0() const { return fShowID0; }
  void SetShowID0(bool value) { fShowID0 = value; }

  // ---- behaviour -----------------------------------------------------------------------------
  bool Mandatory() const { return fMandatory; }
  void SetMandatory(bool value) { fMandatory = value; }
  bool ShowNew() const { return fShowNew; }
  void SetShowNew(bool value) { fShowNew = value; }
  noxDatenForm NewForm() const { return fNewForm; }
  void SetNewForm(noxDatenForm form) { fNewForm = form; }
  bool DropDownOnEnter() const { return fDropDownOnEnter; }
  void SetDropDownOnEnter(bool value) { fDropDownOnEnter = value; }
  bool SkipListAutoFill() const { return fSkipListAutoFill; }
  void SetSkipListAutoFill(bool value) { fSkipListAutoFill = value; }
  noxDataType DataType() const { return fDataType; }
  void SetDataType(noxDataType type) { fDataType = type; }

  // ---- validation ----------------------------------------------------------------------------
  // Validates with colour marking.
  bool IsValid() { return Validate(true); }
  const QString& ErrorText() const { return fErrorText; }
  virtual bool Validate(bool highlight);

  // Entries without / with the no-selection entry.
  int ListCount() const;
  int ItemCount() const { return count(); }

  // ---- operations ----------------------------------------------------------------------------
  void FillList();
  void FillListKeepKey();
  void ClearList();
  void ProcessItem();
  void SelectItem(int index);
  void Reset();
  virtual void DoNew();
  virtual void DoEdit();

  // ---- events --------------------------------------------------------------------------------
  TnoxNewEvent OnNew;
  TnoxNewEvent OnEdit;
  TnoxValidateEvent OnValidate;
  TnoxNotifyEvent OnExitChange;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  struct TEntry
  {
    QString Text;
    int Key;
  };
  int NewFormValue() const { return fNewForm; }
  void SetNewFormValue(int value) { fNewForm = static_cast<noxDatenForm>(value); }
  void FillFromDatabase();
  void FillFromCache();
  void FillFromRows(class QSqlQuery& query);
  void AssignEntries(const std::vector<TEntry>& entries);
  void AfterFill();
  void CompleteText();
  void ResetProperties();
  void OnUserEdited(const QString& text);

  QString fListSQL;
  QString fCacheSQL;
  TnoxVirtualTable* fVirtualTable = nullptr;
  TnoxGlobals* fListConnection = nullptr;
  QString fIDName;
  QString fDescriptionName;
  int fItemKey = -1;
  int fInitialItemKey = -1;
  noxKeyType fKeyType = ktInt;
  bool fShowNoSelection = false;
  QString fNoSelectionDisplayString;
  int fNoSelectionID = 0;
  bool fShowID0 = true;
  bool fMandatory = false;
  bool fShowNew = false;
  noxDatenForm fNewForm = dfNone;
  bool fDropDownOnEnter = false;
  bool fSkipListAutoFill = false;
  noxDataType fDataType = noxNone;
  bool fValid = false;
  QString fErrorText;
  QString fEntryText;
  TnoxFocusTracker fFocus;
};
