#include "framework/controls/TnoxComboBox.h"

#include "framework/controls/TnoxControlLook.h"
#include "framework/util/noxTypes.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QLineEdit>

namespace {

// Equal neighbours are told apart by number: the first of a run gets "(1)" once the second shows
// up. An empty text ends a run.
void NumberEqualNeighbours(std::vector<TnoxListSource::TEntry>& rows)
{
  int counter = 1;
  QString previous;
  for (size_t i = 0; i < rows.size(); ++i) {
    QString& text = rows[i].Text;
    if (text.isEmpty()) {
      counter = 1;
      previous.clear();
    } else if (text.toLower() == previous) {
      ++counter;
      text += QLatin1Char('(') + QString::number(counter) + QLatin1Char(')');
      if (counter == 2)
        rows[i - 1].Text += QStringLiteral("(1)");
    } else {
      counter = 1;
      previous = text.toLower();
    }
  }
}

} // namespace

TnoxComboBox::TnoxComboBox(QWidget* parent) : QComboBox(parent), TnoxScriptable(this), TnoxCheckedInput(this)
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
  // Column names, connection and the no-selection entry go back to those of a new box; the
  // statement, the copy and whether the no-selection entry shows stay.
  TnoxListSource fresh;
  fresh.SetSQL(fSource.SQL());
  fresh.SetVirtualTable(fSource.VirtualTable());
  fresh.SetShowNoSelection(fSource.ShowNoSelection());
  fSource = fresh;
  fValid = false;
  fItemKey = -1;
  fInitialItemKey = -1;
  fErrorText.clear();
  fKeyType = ktInt;
  ForgetEntry();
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
  fItemKey = fSource.IsNoChoice(index) ? -1 : itemData(index).toInt();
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
  return fSource.ChoiceCount(count());
}

// ---- filling -----------------------------------------------------------------------------------

void TnoxComboBox::FillList()
{
  if (!fSource.HasStatement())
    return;
  if (fSource.Connected()) {
    // A failing statement on the master-data copy leaves the list empty; one on the database
    // keeps it.
    if (fSource.VirtualTable())
      ClearList();
    std::vector<TnoxListSource::TEntry> rows = fSource.Read(*this);
    NumberEqualNeighbours(rows);
    fValid = false;
    fItemKey = -1;
    fErrorText.clear();
    clear();
    AssignEntries(fSource.Arrange(std::move(rows)));
  }
  if (fSource.HasNoSelectionEntry())
    setCurrentIndex(0);
  if (fInitialItemKey != -1) {
    SetItemKey(fInitialItemKey);
    fInitialItemKey = -1;
  }
}

void TnoxComboBox::AssignEntries(const std::vector<TnoxListSource::TEntry>& entries)
{
  // One insertion for the whole list: adding thousands of rows one by one costs a model update each.
  QList<QStandardItem*> items;
  items.reserve(static_cast<qsizetype>(entries.size()));
  for (const TnoxListSource::TEntry& entry : entries) {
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
  if (!(fSource.ShowNoSelection() && key == -1))
    SetItemKey(key);
}

void TnoxComboBox::ClearList()
{
  clear();
  fItemKey = -1;
  if (fSource.HasNoSelectionEntry())
    addItem(fSource.NoSelectionText(), fSource.NoSelectionID());
  setCurrentIndex(0);
}

// ---- validation --------------------------------------------------------------------------------

bool TnoxComboBox::Validate(bool highlight)
{
  bool valid = fSource.ValidateChoice(currentIndex(), fMandatory, fErrorText);
  const QString typed = currentText().trimmed();
  if (valid && fCompleteFromList && fSource.IsNoChoice(currentIndex()) && !typed.isEmpty()
      && typed != fSource.NoSelectionText()) {
    valid = false;
    fErrorText = QStringLiteral("„%1“ steht nicht in der Liste. Bitte wählen Sie einen Eintrag der Liste.").arg(typed);
  }
  return FinishValidation(valid, highlight);
}

void TnoxComboBox::SetCompleteFromList(bool value)
{
  fCompleteFromList = value;
  if (!value) {
    setCompleter(nullptr);
    return;
  }
  // A popup only proposes: the text changes when the user picks an entry, never while he types.
  auto* completer = new QCompleter(model(), this);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchContains);
  completer->setCompletionColumn(modelColumn());
  setCompleter(completer);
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
  const bool entered = Entered(event);
  QComboBox::focusInEvent(event);
  if (fDropDownOnEnter && entered)
    showPopup();
}

void TnoxComboBox::focusOutEvent(QFocusEvent* event)
{
  if (Left(event)) {
    CompleteText();
    CheckExit();
    // a typed text that names no entry is marked at once, not only when the window saves
    if (fCompleteFromList && !fValid) {
      Validate(true);
      setToolTip(fErrorText);
    } else if (fCompleteFromList) {
      setToolTip(QString());
    }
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
