#pragma once
// Pick list for a foreign key: rows of (integer key, text) read by SQL from the database or from a
// master-data cache. The chosen row's key is `ItemKey`; the choice is validated (mandatory or not,
// plus the window's own check) and marked in colour; typed text is completed when the user leaves
// the box; with `ShowNew` F3 and F4 open the related record's dialog through `OnNew` / `OnEdit`.

#include "framework/controls/TnoxCheckedInput.h"
#include "framework/controls/TnoxListSource.h"
#include "framework/controls/TnoxScriptable.h"

#include <QtWidgets/QComboBox>

class TnoxComboBox : public QComboBox, public TnoxScriptable, public TnoxCheckedInput
{
  Q_OBJECT
  Q_PROPERTY(bool ShowNoSelection READ ShowNoSelection WRITE SetShowNoSelection)
  Q_PROPERTY(QString NoSelectionDisplayString READ NoSelectionDisplayString WRITE SetNoSelectionDisplayString)
  Q_PROPERTY(bool Mandatory READ Mandatory WRITE SetMandatory)
  Q_PROPERTY(bool ShowNew READ ShowNew WRITE SetShowNew)
  Q_PROPERTY(int NewForm READ NewFormValue WRITE SetNewFormValue)
  Q_PROPERTY(bool DropDownOnEnter READ DropDownOnEnter WRITE SetDropDownOnEnter)
  Q_PROPERTY(int ItemKey READ ItemKey WRITE SetItemKey)
  Q_PROPERTY(bool CompleteFromList READ CompleteFromList WRITE SetCompleteFromList)

public:
  explicit TnoxComboBox(QWidget* parent = nullptr);

  // ---- source --------------------------------------------------------------------------------
  const QString& ListSQL() const { return fSource.SQL(); }
  void SetListSQL(const QString& sql) { fSource.SetSQL(sql); }
  TnoxVirtualTable* VirtualTable() const { return fSource.VirtualTable(); }
  void SetVirtualTable(TnoxVirtualTable* table) { fSource.SetVirtualTable(table); }
  const QString& IDName() const { return fSource.IDName(); }
  void SetIDName(const QString& name) { fSource.SetIDName(name); }
  const QString& DescriptionName() const { return fSource.DescriptionName(); }
  void SetDescriptionName(const QString& name) { fSource.SetDescriptionName(name); }
  // The session whose connection runs `ListSQL`; none means the process session.
  TnoxGlobals* ListConnection() const { return fSource.Connection(); }
  void SetListConnection(TnoxGlobals* session) { fSource.SetConnection(session); }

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
  bool ShowNoSelection() const { return fSource.ShowNoSelection(); }
  void SetShowNoSelection(bool value) { fSource.SetShowNoSelection(value); }
  const QString& NoSelectionDisplayString() const { return fSource.NoSelectionText(); }
  void SetNoSelectionDisplayString(const QString& text) { fSource.SetNoSelectionText(text); }
  int NoSelectionID() const { return fSource.NoSelectionID(); }
  void SetNoSelectionID(int id) { fSource.SetNoSelectionID(id); }
  bool ShowID0() const { return fSource.ShowID0(); }
  void SetShowID0(bool value) { fSource.SetShowID0(value); }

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
  // Offers the entries that contain the typed text in a list below the box while the user types,
  // and refuses (Validate) a typed text that names no entry; the text stays for the user to mend.
  bool CompleteFromList() const { return fCompleteFromList; }
  void SetCompleteFromList(bool value);
  noxDataType DataType() const { return fDataType; }
  void SetDataType(noxDataType type) { fDataType = type; }

  // ---- validation ----------------------------------------------------------------------------
  bool Validate(bool highlight) override;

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

protected:
  QString InputText() const override { return currentText(); }
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  int NewFormValue() const { return fNewForm; }
  void SetNewFormValue(int value) { fNewForm = static_cast<noxDatenForm>(value); }
  void AssignEntries(const std::vector<TnoxListSource::TEntry>& entries);
  void CompleteText();
  void ResetProperties();
  void OnUserEdited(const QString& text);

  TnoxListSource fSource;
  int fItemKey = -1;
  int fInitialItemKey = -1;
  noxKeyType fKeyType = ktInt;
  bool fMandatory = false;
  bool fShowNew = false;
  noxDatenForm fNewForm = dfNone;
  bool fDropDownOnEnter = false;
  bool fSkipListAutoFill = false;
  bool fCompleteFromList = false;
  noxDataType fDataType = noxNone;
};
