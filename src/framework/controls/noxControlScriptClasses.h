#pragma once
// Script classes through which window scripts reach the window's controls: one class for controls
// and actions (Enabled, Visible, Text, Caption, Hint, ItemKey, Value, SetFocus) and two derived ones
// that add the list operations of the combo box and the search list.

#include <memory>

class QObject;
class TScriptClass;

// Controls and actions: the instance is the QObject.
std::shared_ptr<const TScriptClass> noxControlScriptClass();
// The combo box: Reset, FillList, FillListKeepKey, ClearList, ProcessItem, SelectItem(Index).
std::shared_ptr<const TScriptClass> noxComboBoxScriptClass();
// The search list: FillList, RefreshList, Reset, SelectItem(Index), CopyItemsFrom(SearchList).
std::shared_ptr<const TScriptClass> noxSearchListScriptClass();
// The class under which a window publishes one of its components.
std::shared_ptr<const TScriptClass> noxScriptClassFor(const QObject* object);
