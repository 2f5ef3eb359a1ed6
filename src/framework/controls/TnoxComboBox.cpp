#include "framework/controls/TnoxComboBox.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/controls/TnoxControlLook.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QStandardItemModel>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QLineEdit>

namespace {

const QString noSelectionText = QStringLiteral("<keine Auswahl>");
const QString noValidChoice = QStringLiteral("keine gültige Auswahl");

} // namespace

TnoxComboBox::TnoxComboBox(QWidget* parent) : QComboBox(parent), TnoxScriptable(this)
{
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // Typed text is completed when the box is left, not while typing: an inline completion would
  // turn "APOLLO" into "Apollo 2" before the exact entry "Apollo" could be found.
  setCompleter(nullptr);
  setMaxVisibleItems(20);
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    if (fKeyType == ktInt)
      ProcessItem();
  });
  connect(lineEdit(), &QLineEdit::textEdited, this, &TnoxComboBox::OnUserEdited);
  ResetProperties();
}

void TnoxComboBox::ResetProperties()
{
  fShowID0 = true;
  fValid = false;
  fItemKey = -1;
  fInitialItemKey = -1;
  fErrorText.clear();
  fListConnection = nullptr;
  fKeyType = ktInt;
  fIDName = QStringLiteral("ID");
  fDescriptionName = QStringLiteral("Bezeichnung");
  fCacheSQL.clear();
  fEntryText.clear();
  fNoSelectionID = 0;
  fNoSelectionDisplayString = noSelectionText;
  setEditText(QString());
  TnoxControlLook::ApplyValidity(this, true);
}

void TnoxComboBox::Reset()
{
  ResetProperties();
  setCurrentIndex(-1);
  ProcessItem();
}

// ---- key ---------------------------------------------------------------------------------------

void TnoxComboBox::ProcessItem()
{
  if (fKeyType != ktInt)
    throw ENoxError(QStringLiteral("String-Key in noxComboBox!"));
  const int index = currentIndex();
  if (index > 0 || (index == 0 && !fShowNoSelection))
    fItemKey = itemData(index).toInt();
  else
    fItemKey = -1;
  TnoxControlLook::ApplyValidity(this, true);
}

int TnoxComboBox::ItemKey()
{
  ProcessItem();
  return fItemKey;
}

void TnoxComboBox::SetItemKey(int key)
{
  fItemKey = key;
  const int index = findData(key);
  if (index != currentIndex())
    setCurrentIndex(index);
  else if (fKeyType == ktInt)
    ProcessItem();
}

QString TnoxComboBox::ItemKeyString()
{
  ProcessItem();
  return QString();
}

void TnoxComboBox::SetItemKeyString(const QString&)
{
  throw ENoxError(QStringLiteral("String-Key in ComboBox"));
}

void TnoxComboBox::SelectItem(int index)
{
  if (index == currentIndex())
    return;
  setCurrentIndex(index);
  ProcessItem();
}

int TnoxComboBox::ListCount() const
{
  const bool hasNoSelection = fShowNoSelection && fShowID0 && count() > 0;
  return count() - (hasNoSelection ? 1 : 0);
}

// ---- filling -----------------------------------------------------------------------------------

void TnoxComboBox::FillList()
{
  if (fListSQL.isEmpty() && !fVirtualTable)
    return;
  TnoxGlobals* session = fListConnection ? fListConnection : noxGlobals;
  if (session && session->Connected()) {
    if (fVirtualTable)
      FillFromCache();
    else
      FillFromDatabase();
  }
  AfterFill();
}

void TnoxComboBox::FillFromDatabase()
{
  TnoxGlobals* session = fListConnection ? fListConnection : noxGlobals;
  QSqlQuery query = session->Run(fListSQL);
  FillFromRows(query);
}

void TnoxComboBox::FillFromCache()
{
  const QString owner = window() != this ? window()->objectName() : QString();
  ClearList();
  fCacheSQL = fListSQL;
  std::unique_ptr<QSqlQuery> query =
      CreateVirtualQuery(fVirtualTable, fListSQL, owner + QLatin1Char('.') + objectName());
  if (!query->exec())
    throw ENoxError(QStringLiteral("Fehler in der Abfrage über ") + fVirtualTable->objectName() + QStringLiteral(": ")
                    + query->lastError().text() + QLatin1Char('\n') + fListSQL);
  FillFromRows(*query);
}

void TnoxComboBox::AfterFill()
{
  if (fShowNoSelection && fShowID0)
    setCurrentIndex(0);
  if (fInitialItemKey != -1) {
    SetItemKey(fInitialItemKey);
    fInitialItemKey = -1;
  }
}

void TnoxComboBox::FillFromRows(QSqlQuery& query)
{
  const QSqlRecord record = query.record();
  const int idColumn = record.indexOf(fIDName);
  const int textColumn = record.indexOf(fDescriptionName);
  if (idColumn < 0 || textColumn < 0)
    throw ENoxError(
        QStringLiteral("Die Liste von %1 braucht die Spalten %2 und %3.").arg(objectName(), fIDName, fDescriptionName));
  fValid = false;
  fItemKey = -1;
  fErrorText.clear();
  clear();

  std::vector<TEntry> entries;
  const bool withNoSelection = fShowNoSelection && fShowID0;
  if (withNoSelection)
    entries.push_back({fNoSelectionDisplayString, fNoSelectionID});
  int counter = 1;
  QString previous;
  while (query.next()) {
    TEntry entry{query.value(textColumn).toString(), query.value(idColumn).toInt()};
    bool numbered = false;
    if (entry.Text.isEmpty()) {
      counter = 1;
      previous.clear();
    } else if (entry.Text.toLower() == previous) {
      ++counter;
      entry.Text += QLatin1Char('(') + QString::number(counter) + QLatin1Char(')');
      numbered = counter == 2;
    } else {
      counter = 1;
      previous = entry.Text.toLower();
    }
    if (entry.Key != 0)
      entries.push_back(entry);
    else if (fShowID0)
      entries.insert(entries.begin() + (fShowNoSelection ? 1 : 0), entry);
    // Equal neighbours are told apart by number: the first of a run gets "(1)" once the second
    // shows up.
    if (numbered && entries.size() > 1)
      entries[entries.size() - 2].Text += QStringLiteral("(1)");
  }
  AssignEntries(entries);
}

void TnoxComboBox::AssignEntries(const std::vector<TEntry>& entries)
{
  // One insertion for the whole list: adding thousands of rows one by one costs a model update each.
  QList<QStandardItem*> items;
  items.reserve(static_cast<qsizetype>(entries.size()));
  for (const TEntry& entry : entries) {
    auto* item = new QStandardItem(entry.Text);
    item->setData(entry.Key, Qt::UserRole);
    items.append(item);
  }
  const QSignalBlocker blocker(this);
  auto* listModel = qobject_cast<QStandardItemModel*>(model());
  listModel->invisibleRootItem()->appendRows(items);
  // The list comes without a choice; the caller chooses (no-selection entry, initial key).
  setCurrentIndex(-1);
  fItemKey = -1;
}

void TnoxComboBox::FillListKeepKey()
{
  const int key = fInitialItemKey != -1 ? fInitialItemKey : ItemKey();
  FillList();
  if (!(fShowNoSelection && key == -1))
    SetItemKey(key);
}

void TnoxComboBox::ClearList()
{
  clear();
  fItemKey = -1;
  if (fShowNoSelection && fShowID0)
    addItem(fNoSelectionDisplayString, fNoSelectionID);
  setCurrentIndex(0);
}

// ---- validation --------------------------------------------------------------------------------

bool TnoxComboBox::Validate(bool highlight)
{
  bool valid = true;
  const int index = currentIndex();
  if ((fShowNoSelection && index == 0) || index < 0) {
    if (fMandatory) {
      valid = false;
      fErrorText = noValidChoice;
    } else {
      fErrorText.clear();
    }
  }
  fValid = TnoxControlLook::FinishValidation(this, this, valid, fErrorText, OnValidate, highlight);
  return fValid;
}

// ---- new and edit ------------------------------------------------------------------------------

void TnoxComboBox::DoNew()
{
  int id = -1;
  int formReturnVal = 0;
  if (OnNew)
    OnNew(this, fNewForm, id, true, QString(), formReturnVal);
  if (formReturnVal != 1)
    return;
  if (id > 0)
    FillList();
  SetItemKey(id);
  update();
}

void TnoxComboBox::DoEdit()
{
  if (ItemKey() < 0)
    return;
  int id = fItemKey;
  int formReturnVal = 0;
  if (OnEdit)
    OnEdit(this, fNewForm, id, false, QString(), formReturnVal);
  // The dialog may have changed the record even when it was left with cancel: refill always.
  if (id > 0)
    FillList();
  SetItemKey(id);
  update();
}

// ---- keys and focus ----------------------------------------------------------------------------

void TnoxComboBox::keyPressEvent(QKeyEvent* event)
{
  if (TnoxControlLook::HandleFocusKey(this, event)) {
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
  if (!fShowNew)
    return;
  if (event->key() == Qt::Key_F3)
    DoNew();
  else if (event->key() == Qt::Key_F4)
    DoEdit();
}

void TnoxComboBox::focusInEvent(QFocusEvent* event)
{
  const bool entered = fFocus.Enter(event);
  if (entered)
    fEntryText = currentText();
  QComboBox::focusInEvent(event);
  if (fDropDownOnEnter && entered)
    showPopup();
}

void TnoxComboBox::focusOutEvent(QFocusEvent* event)
{
  if (fFocus.Leave(event)) {
    CompleteText();
    Validate(false);
    if (OnExitChange && currentText() != fEntryText)
      OnExitChange(this);
  }
  QComboBox::focusOutEvent(event);
}

void TnoxComboBox::OnUserEdited(const QString& text)
{
  // Typing leaves the chosen entry; the text is matched against the list when the box is left.
  if (currentIndex() < 0)
    return;
  const int cursor = lineEdit()->cursorPosition();
  const QSignalBlocker blocker(this);
  setCurrentIndex(-1);
  fItemKey = -1;
  lineEdit()->setText(text);
  lineEdit()->setCursorPosition(cursor);
}

void TnoxComboBox::CompleteText()
{
  const QString text = currentText();
  if (text.isEmpty())
    return;
  int found = -1;
  for (int i = 0; i < count() && found < 0; ++i)
    if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
      found = i;
  for (int i = 0; i < count() && found < 0; ++i)
    if (itemText(i).startsWith(text, Qt::CaseInsensitive))
      found = i;
  if (found < 0)
    return;
  if (found != currentIndex())
    setCurrentIndex(found);
  else
    setEditText(itemText(found));
  ProcessItem();
}
