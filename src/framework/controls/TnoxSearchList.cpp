/*
 * Lets the user pick one row out of many by typing into three fields. A fill loads the entries,
 * copies them into upper-case search items and runs the search; the hits then select a row by key.
 * Every change of the list's current row goes through `UpdateFromSelection`, which sets the key
 * and the display line, so the choice already changes while the user is still searching. Opening
 * the search therefore remembers the starting row: `Cancel` goes back to it, `Confirm` keeps the
 * new one. The list model and `fEntries` must hold the same rows in the same order, since a row
 * number indexes both.
 */
#include "framework/controls/TnoxSearchList.h"

#include "framework/controls/TnoxControlLook.h"
#include "framework/controls/TnoxEdit.h"

#include <QtCore/QStringListModel>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolTip>

namespace {

// Also part of the search pattern, so it has to match the text that stands between the columns of
// a row.
const QString defaultSeparator = QStringLiteral(" ¦ ");
// Each field is 75 wide with a gap of 8 for the separator label: 75 + 8 = 83, and twice that is
// 166.
constexpr int fieldLeft[3] = {0, 83, 166};
constexpr int rowHeight = 17;

} // namespace

TnoxSearchList::TnoxSearchList(QWidget* parent)
    : QWidget(parent), TnoxScriptable(this), fSearchSeparator(defaultSeparator)
{
  // The children come first, since the steps after it and every later resize use their pointers.
  CreateChildren();
  resize(241, 125);
  ApplyHeaders();
  ApplyLayout();
}

QPushButton* TnoxSearchList::NewButton(const QString& text)
{
  auto* button = new QPushButton(text, this);
  // Without auto-default and focus, a button cannot claim Enter by itself, and a click leaves the
  // focus in the search field or list. `SetDefaultButtons` alone decides which button Enter
  // presses.
  button->setAutoDefault(false);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

void TnoxSearchList::CreateChildren()
{
  for (size_t i = 0; i < fSearchFields.size(); ++i) {
    fHeaderLabels[i] = new QLabel(this);
    fHeaderLabels[i]->setGeometry(fieldLeft[i], 0, 75, 14);
    fSearchFields[i] = new TnoxEdit(this);
    fSearchFields[i]->setGeometry(fieldLeft[i], 14, 75, 21);
    fSearchFields[i]->installEventFilter(this);
    connect(fSearchFields[i], &QLineEdit::textChanged, this, &TnoxSearchList::Search);
  }
  fHeaderLabels[0]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  fHeaderLabels[1]->setAlignment(Qt::AlignCenter);
  fHeaderLabels[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (size_t i = 0; i < fSeparatorLabels.size(); ++i) {
    fSeparatorLabels[i] = new QLabel(QStringLiteral("¦"), this);
    fSeparatorLabels[i]->setAlignment(Qt::AlignCenter);
    fSeparatorLabels[i]->setGeometry(i == 0 ? 75 : 158, 0, 8, 14);
  }
  fDisplayField = new TnoxEdit(this);
  fDisplayField->setReadOnly(true);
  fDisplayField->installEventFilter(this);

  fModel = new QStringListModel(this);
  fList = new QListView(this);
  fList->setModel(fModel);
  fList->setUniformItemSizes(true);
  fList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fList->setSelectionMode(QAbstractItemView::SingleSelection);
  fList->setMouseTracking(true);
  fList->installEventFilter(this);
  // Has to follow `setModel`, which gives the view a new selection model; a connection made
  // earlier would hang on the old one.
  connect(fList->selectionModel(), &QItemSelectionModel::currentChanged, this, &TnoxSearchList::UpdateFromSelection);
  connect(fList, &QAbstractItemView::doubleClicked, this, &TnoxSearchList::Confirm);
  // The hint follows the entry under the mouse, so long rows can be read in full.
  connect(fList, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
    const QString text = index.data().toString();
    if (fList->toolTip() != text) {
      QToolTip::hideText();
      fList->setToolTip(text);
    }
  });

  fSearchButton = NewButton(QStringLiteral("Suchen/Auswählen"));
  connect(fSearchButton, &QPushButton::clicked, this, [this] {
    // The search fields are hidden at rest, so search mode has to be on before the first one is
    // given the focus.
    SetSearching(true);
    fSearchFields[0]->setFocus(Qt::OtherFocusReason);
  });
  fOKButton = NewButton(QStringLiteral("OK"));
  connect(fOKButton, &QPushButton::clicked, this, &TnoxSearchList::Confirm);
  fNewButton = NewButton(QStringLiteral("Neu"));
  connect(fNewButton, &QPushButton::clicked, this, &TnoxSearchList::DoNew);
  fEditButton = NewButton(QStringLiteral("Bearb."));
  connect(fEditButton, &QPushButton::clicked, this, &TnoxSearchList::DoEdit);
  fCancelButton = NewButton(QStringLiteral("Abbr."));
  connect(fCancelButton, &QPushButton::clicked, this, &TnoxSearchList::Cancel);
  fPreviousButton = NewButton(QStringLiteral("<"));
  connect(fPreviousButton, &QPushButton::clicked, this, &TnoxSearchList::PreviousHit);
  fNextButton = NewButton(QStringLiteral(">"));
  connect(fNextButton, &QPushButton::clicked, this, &TnoxSearchList::NextHit);
  fPositionLabel = new QLabel(this);
  QFont small = fPositionLabel->font();
  small.setPointSize(7);
  fPositionLabel->setFont(small);
  fPositionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  fPreviousButton->setEnabled(false);
  fNextButton->setEnabled(false);
}

// ---- layout ------------------------------------------------------------------------------------

void TnoxSearchList::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  ApplyGeometry();
}

// Places all parts for both modes, although some overlap; `ApplyLayout` shows only those that
// belong together. The list loses 52 in height, 35 above it and 17 for the button row: at the
// initial height of 125 it is 73 high and ends where the buttons begin, at 108. The third search
// field takes the remaining width, 241 - 166 = 75 at first.
void TnoxSearchList::ApplyGeometry()
{
  const int w = width();
  const int h = height();
  const int bottom = h - rowHeight;
  fList->setGeometry(0, 35, w, h - 52);
  fSearchFields[2]->setGeometry(fieldLeft[2], 14, std::max(w - fieldLeft[2], 0), 21);
  fDisplayField->setGeometry(0, 14, w, 21);
  fSearchButton->setGeometry(0, 35, w, rowHeight);
  fOKButton->setGeometry(0, bottom, 40, rowHeight);
  fNewButton->setGeometry(40, bottom, 40, rowHeight);
  fEditButton->setGeometry(80, bottom, 40, rowHeight);
  fCancelButton->setGeometry(120, bottom, 40, rowHeight);
  fPreviousButton->setGeometry(165, bottom, 12, rowHeight);
  fNextButton->setGeometry(177, bottom, 15, rowHeight);
  fPositionLabel->setGeometry(194, bottom, 47, rowHeight);
}

void TnoxSearchList::ApplyLayout()
{
  // Read-only wins over an open search: only the display line is left, while `fSearching` keeps
  // its value and takes effect again once read-only is lifted.
  const bool searching = fSearching && !fReadOnly;
  const bool atRest = !fSearching && !fReadOnly;
  fDisplayField->setVisible(fReadOnly || atRest);
  fSearchButton->setVisible(atRest);
  for (TnoxEdit* field : fSearchFields)
    field->setVisible(searching);
  for (QWidget* part :
       std::initializer_list<QWidget*>{fList, fOKButton, fCancelButton, fPreviousButton, fNextButton, fPositionLabel})
    part->setVisible(searching);
  fNewButton->setVisible(searching && fShowNew);
  fEditButton->setVisible(searching && fShowNew);
}

void TnoxSearchList::SetHeaders(const QStringList& headers)
{
  fHeaders = headers;
  ApplyHeaders();
}

void TnoxSearchList::SetSearchSeparator(const QString& separator)
{
  if (separator == fSearchSeparator)
    return;
  fSearchSeparator = separator;
  ApplyHeaders();
}

void TnoxSearchList::ApplyHeaders()
{
  for (size_t i = 0; i < fHeaderLabels.size(); ++i)
    fHeaderLabels[i]->setText(static_cast<qsizetype>(i) < fHeaders.size() ? fHeaders.at(static_cast<qsizetype>(i))
                                                                          : QString());
  for (size_t i = 0; i < fSeparatorLabels.size(); ++i) {
    // A separator label stands before header i + 1. With two headers the first label shows the set
    // separator and the second falls back to the plain bar.
    const bool nextHeaderExists = static_cast<qsizetype>(i) + 1 < fHeaders.size();
    fSeparatorLabels[i]->setText(nextHeaderExists ? fSearchSeparator.trimmed() : QStringLiteral("¦"));
  }
}

void TnoxSearchList::SetReadOnly(bool value)
{
  fReadOnly = value;
  ApplyLayout();
}

void TnoxSearchList::SetShowNoSelection(bool value)
{
  fSource.SetShowNoSelection(value);
  // An entry for "no selection" and a mandatory choice exclude each other, so switching one on
  // switches the other off. Switching one off leaves the other alone.
  if (value)
    fMandatory = false;
}

void TnoxSearchList::SetMandatory(bool value)
{
  fMandatory = value;
  if (value)
    fSource.SetShowNoSelection(false);
}

void TnoxSearchList::SetShowNew(bool value)
{
  fShowNew = value;
  ApplyLayout();
}

void TnoxSearchList::SetSearching(bool value)
{
  if (value == fSearching)
    return;
  fSearching = value;
  fSelectionChanged = false;
  // The picker takes the focus itself before the layout changes. Otherwise hiding the focused
  // child would make Qt pass the focus on, possibly out of the picker.
  if (isVisible())
    setFocus(Qt::OtherFocusReason);
  ApplyLayout();
  // Remembered when the search opens, because moving through hits changes the current row at once
  // and `Cancel` needs the old one.
  if (value)
    fSearchStartIndex = ItemIndex();
  SetDefaultButtons(isAncestorOf(QApplication::focusWidget()));
}

// ---- choice ------------------------------------------------------------------------------------

int TnoxSearchList::ItemIndex() const
{
  const QModelIndex current = fList->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TnoxSearchList::SetItemIndex(int index)
{
  if (index == ItemIndex())
    return;
  SelectItem(index);
}

// An index outside the list, such as -1, clears the choice. The final update runs even when the
// row number stays the same, because after a refill the same row may hold another entry.
void TnoxSearchList::SelectItem(int index)
{
  if (index != ItemIndex()) {
    const QModelIndex target = fModel->index(index, 0);
    if (target.isValid()) {
      fList->setCurrentIndex(target);
      fList->scrollTo(target);
    } else {
      fList->selectionModel()->clearSelection();
      // Clearing the selection leaves the current index in place, and that is what `ItemIndex`
      // reads, so it has to be cleared as well.
      fList->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
  }
  UpdateFromSelection();
}

void TnoxSearchList::UpdateFromSelection()
{
  const int index = ItemIndex();
  // This test has to come before the access: an index of -1 cast to size_t would make `at` throw.
  if (!fSource.IsNoChoice(index)) {
    const TnoxListSource::TEntry& entry = fEntries.at(static_cast<size_t>(index));
    fItemKey = entry.Key;
    fDisplayField->setText(entry.Text);
    fDisplayField->setToolTip(entry.Text);
  } else {
    fItemKey = -1;
    fDisplayField->clear();
    fDisplayField->setToolTip(QString());
  }
}

int TnoxSearchList::ItemKey()
{
  UpdateFromSelection();
  return fItemKey;
}

void TnoxSearchList::SetItemKey(int key)
{
  if (key == fItemKey)
    return;
  // Only provisional: `SelectItem` ends by setting the key from the row found. With keys 5, 7, 7 a
  // request for 7 selects row 1, and one for 9 selects nothing and leaves the key at -1.
  fItemKey = key;
  int found = -1;
  for (size_t i = 0; i < fEntries.size() && found < 0; ++i)
    if (fEntries[i].Key == key)
      found = static_cast<int>(i);
  SelectItem(found);
}

QString TnoxSearchList::ItemValue()
{
  UpdateFromSelection();
  return fDisplayField->text();
}

int TnoxSearchList::ItemCount() const
{
  return fSource.ChoiceCount(static_cast<int>(fEntries.size()));
}

// ---- filling -----------------------------------------------------------------------------------

void TnoxSearchList::ResetForFill()
{
  fValid = false;
  fItemKey = 0;
  fErrorText.clear();
  SetEntries(fSource.Arrange({}));
  SelectItem(0);
  fPreviousButton->setEnabled(false);
  fNextButton->setEnabled(false);
  fHitPosition = 0;
  fSearchItems.clear();
  fHits.clear();
}

void TnoxSearchList::SetEntries(std::vector<TnoxListSource::TEntry> entries)
{
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(entries.size()));
  for (const TnoxListSource::TEntry& entry : entries)
    texts.append(entry.Text);
  // The texts are gathered before the entries are moved, as the argument is not usable for that
  // afterwards.
  fEntries = std::move(entries);
  // The selection model stays silent while the rows are exchanged, so `UpdateFromSelection` does
  // not run halfway. Key and display line keep their old content until a later selection updates
  // them.
  const QSignalBlocker blocker(fList->selectionModel());
  fModel->setStringList(texts);
  fList->selectionModel()->clear();
}

void TnoxSearchList::FinishFill()
{
  // Rebuilt from all entries after each fill, so that the hits refer to rows that exist. The
  // search then runs with whatever text the fields still hold.
  fSearchItems.clear();
  fSearchItems.reserve(static_cast<qsizetype>(fEntries.size()));
  for (const TnoxListSource::TEntry& entry : fEntries)
    fSearchItems.append(TSearchItem{entry.Text.toUpper(), entry.Key});
  Search();
}

void TnoxSearchList::FillList()
{
  ResetForFill();
  // Without a statement the list stays as the reset left it, and no search runs. With a statement
  // but no connection nothing is read, yet the search items are still built from the entries of
  // the reset.
  if (!fSource.HasStatement())
    return;
  if (fSource.Connected())
    SetEntries(fSource.Arrange(fSource.Read(*this)));
  FinishFill();
}

void TnoxSearchList::RefreshList()
{
  // Read before the fill, which resets the choice. If the record is gone afterwards, nothing is
  // selected.
  const int key = ItemKey();
  FillList();
  SetItemKey(key);
}

void TnoxSearchList::CopyItemsFrom(const TnoxSearchList& other)
{
  ResetForFill();
  // The other picker's "no selection" entry is left out, because `Arrange` decides by this
  // picker's own setting whether to add one. `other` must be a different picker, since the reset
  // above empties this one's entries first.
  const size_t first = other.fSource.HasNoSelectionEntry() && !other.fEntries.empty() ? 1 : 0;
  SetEntries(fSource.Arrange({other.fEntries.begin() + static_cast<std::ptrdiff_t>(first), other.fEntries.end()}));
  FinishFill();
}

// ---- search ------------------------------------------------------------------------------------

void TnoxSearchList::Search()
{
  bool anyText = false;
  for (const TnoxEdit* field : fSearchFields)
    anyText = anyText || !field->text().trimmed().isEmpty();
  fPreviousButton->setEnabled(anyText);
  fNextButton->setEnabled(anyText);
  const QString percent = QStringLiteral("%");
  // Each field's text is followed by a wildcard, and the parts are joined as in a row. With the
  // default separator, "Mey", an empty field and "Ber" give "Mey% ¦ % ¦ Ber%".
  const QString pattern = fSearchFields[0]->text() + percent + fSearchSeparator + fSearchFields[1]->text() + percent
                          + fSearchSeparator + fSearchFields[2]->text() + percent;
  MatchSearchPattern(pattern, fHits, fSearchItems, fHitPosition);
  ShowCurrentHit();
}

void TnoxSearchList::ShowCurrentHit()
{
  // Without hits the choice is cleared and the label shows the number of all search items, such as
  // "250". With hits it shows the position counted from 1, such as "3/12".
  if (fHits.isEmpty()) {
    SetItemKey(-1);
    fPositionLabel->setText(QString::number(fSearchItems.size()));
    return;
  }
  SetItemKey(fHits.at(fHitPosition).toInt());
  fPositionLabel->setText(QString::number(fHitPosition + 1) + QLatin1Char('/') + QString::number(fHits.size()));
}

void TnoxSearchList::PreviousHit()
{
  if (fHits.isEmpty())
    return;
  // Wraps round: from position 0 of 5 hits it goes to 4. `NextHit` goes from 4 back to 0.
  fHitPosition = fHitPosition > 0 ? fHitPosition - 1 : static_cast<int>(fHits.size()) - 1;
  ShowCurrentHit();
}

void TnoxSearchList::NextHit()
{
  if (fHits.isEmpty())
    return;
  fHitPosition = fHitPosition + 1 < fHits.size() ? fHitPosition + 1 : 0;
  ShowCurrentHit();
}

// ---- validation --------------------------------------------------------------------------------

bool TnoxSearchList::Validate(bool highlight)
{
  // `isHidden` asks about this widget alone. A hidden picker always passes, but one on a tab page
  // that is merely out of view is still checked.
  if (isHidden()) {
    fValid = true;
    return true;
  }
  bool valid = false;
  if (fSearching) // an open search is no choice yet
    fErrorText = TnoxListSource::InvalidChoiceText();
  else
    valid = fSource.ValidateChoice(ItemIndex(), fMandatory, fErrorText);
  fValid = TnoxControlLook::FinishValidation(this, fList, valid, fErrorText, OnValidate, highlight);
  return fValid;
}

// ---- confirm, cancel, new, edit ----------------------------------------------------------------

void TnoxSearchList::Confirm()
{
  const int index = ItemIndex();
  if (index != fSearchStartIndex) {
    // The confirmed row becomes the new starting row, so a later `Cancel` returns to it.
    fSearchStartIndex = index;
    fSelectionChanged = true;
  }
  // Runs while search mode is still on, with the new choice already readable through `ItemKey`.
  if (OnOK)
    OnOK(this);
  SetSearching(false);
  TnoxControlLook::FocusNextControl(this, true);
}

void TnoxSearchList::Cancel()
{
  fSelectionChanged = false;
  // Back to the starting row before the search closes, so that the display line shows the old
  // choice again.
  SelectItem(fSearchStartIndex);
  SetSearching(false);
  TnoxControlLook::FocusNextControl(this, true);
}

void TnoxSearchList::DoNew()
{
  int id = -1;
  int formReturnVal = 0;
  if (OnNew)
    OnNew(this, fNewForm, id, true, fNewFormCaption, formReturnVal);
  // Only a result of 1 goes on; without a handler the result stays 0 and the search is cancelled.
  if (formReturnVal != 1) {
    Cancel();
    return;
  }
  if (id > 0)
    RefreshList();
  // `RefreshList` has selected the former key again, so the new record is chosen afterwards.
  // `SetItemKey` looks through all entries, not just the hits, and thus finds it even if it does
  // not match the search text.
  SetItemKey(id);
  update();
  Confirm();
}

void TnoxSearchList::DoEdit()
{
  // Keys below 1 stand for no record to edit. The call also brings `fItemKey` up to date for the
  // line that copies it.
  if (ItemKey() < 1) {
    Cancel();
    return;
  }
  int id = fItemKey;
  int formReturnVal = 0;
  if (OnEdit)
    OnEdit(this, fNewForm, id, false, fNewFormCaption, formReturnVal);
  // The dialog may have changed the record even when it was left with cancel: refill always.
  if (id > 0)
    RefreshList();
  SetItemKey(id);
  update();
  Confirm();
}

void TnoxSearchList::Reset()
{
  // Clears the choice, the search texts and the error display. The loaded rows and the search mode
  // stay as they are.
  SelectItem(-1);
  for (TnoxEdit* field : fSearchFields)
    field->clear();
  fDisplayField->clear();
  TnoxControlLook::ApplyValidity(fList, true);
  fErrorText.clear();
  fValid = false;
  fSearchStartIndex = -1;
  ApplyLayout();
  fHitPosition = 0;
}

// ---- keys and focus ----------------------------------------------------------------------------

void TnoxSearchList::keyPressEvent(QKeyEvent* event)
{
  // Needed for the time when the picker itself has the focus, as after `SetSearching`; the event
  // filter sees only keys that go to its children. Accepting the key keeps a surrounding dialog
  // from closing on it.
  if (event->key() == Qt::Key_Escape && fSearching) {
    Cancel();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Returns true when the key is used up. F3 and F4 open their dialog but still return false, so the
// focused child receives them too.
bool TnoxSearchList::HandleSearchKey(QWidget* source, QKeyEvent* event)
{
  const int key = event->key();
  if (key == Qt::Key_F3 && fShowNew)
    DoNew();
  else if (key == Qt::Key_F4 && fShowNew)
    DoEdit();
  if (key == Qt::Key_Escape) {
    Cancel();
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    Confirm();
    return true;
  }
  if (key != Qt::Key_Up && key != Qt::Key_Down)
    return false;
  // Ctrl alone with Up or Down steps through the hits; other modifiers leave it a normal arrow
  // key.
  if (event->modifiers() == Qt::ControlModifier) {
    if (key == Qt::Key_Up)
      PreviousHit();
    else
      NextHit();
    return true;
  }
  // The list handles its own arrow keys. The events sent below pass through the event filter again
  // with the list as source, and this exit keeps them from being sent over and over.
  if (source == fList)
    return false;
  // Up and Down in a search field move through the list itself.
  fList->setFocus(Qt::OtherFocusReason);
  QKeyEvent press(QEvent::KeyPress, key, event->modifiers());
  QApplication::sendEvent(fList, &press);
  QKeyEvent release(QEvent::KeyRelease, key, event->modifiers());
  QApplication::sendEvent(fList, &release);
  return true;
}

bool TnoxSearchList::eventFilter(QObject* watched, QEvent* event)
{
  auto* widget = qobject_cast<QWidget*>(watched);
  // Keys typed into the read-only display line are left alone, as are all keys outside search
  // mode.
  if (event->type() == QEvent::KeyPress && fSearching && widget != fDisplayField) {
    if (HandleSearchKey(widget, static_cast<QKeyEvent*>(event)))
      return true;
  } else if (event->type() == QEvent::FocusIn) {
    SetDefaultButtons(true);
  } else if (event->type() == QEvent::FocusOut) {
    // By now the application already names the widget that gains the focus, so moving from one
    // child to another keeps the default button.
    SetDefaultButtons(isAncestorOf(QApplication::focusWidget()));
  }
  return QWidget::eventFilter(watched, event);
}

void TnoxSearchList::SetDefaultButtons(bool focused)
{
  // In a dialog, Enter presses the search button at rest and OK while searching.
  fSearchButton->setDefault(focused && !fSearching);
  fOKButton->setDefault(focused && fSearching);
}
