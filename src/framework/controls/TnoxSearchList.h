/*
 * Declares a widget that keeps three things in step: the entries read through its source, the rows
 * its list shows and the key of the chosen row. Statement and connection have to be set before
 * `FillList`; after that the choice can be read or set by key or by row. Search texts lead to
 * hits, hits to a row, and the row to the key. Search mode only changes which parts are visible
 * and which row `Cancel` returns to.
 */
#pragma once
// Picker for large master tables. At rest it shows the chosen row as one read-only line with the
// button "Suchen/Auswählen"; in search mode three search fields (one per column of the row text),
// the list of all rows, navigation between hits and OK / cancel. Typing narrows the hits at once.
// The chosen row's key is `ItemKey`; validation, colours and the related-record dialog (F3 new,
// F4 edit, through `OnNew` / `OnEdit`) work as in the combo box.

#include "framework/controls/TnoxListSource.h"
#include "framework/controls/TnoxScriptable.h"
#include "framework/controls/noxControlTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <array>
#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;
class TnoxEdit;

class TnoxSearchList : public QWidget, public TnoxScriptable
{
  Q_OBJECT
  Q_PROPERTY(QStringList Headers READ Headers WRITE SetHeaders)
  Q_PROPERTY(bool ShowNoSelection READ ShowNoSelection WRITE SetShowNoSelection)
  Q_PROPERTY(bool Mandatory READ Mandatory WRITE SetMandatory)
  Q_PROPERTY(bool ShowNew READ ShowNew WRITE SetShowNew)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(int NewForm READ NewFormValue WRITE SetNewFormValue)
  Q_PROPERTY(QString NewFormCaption READ NewFormCaption WRITE SetNewFormCaption)

public:
  explicit TnoxSearchList(QWidget* parent = nullptr);

  // ---- source --------------------------------------------------------------------------------
  const QString& ListSQL() const { return fSource.SQL(); }
  void SetListSQL(const QString& sql) { fSource.SetSQL(sql); }
  TnoxGlobals* ListConnection() const { return fSource.Connection(); }
  void SetListConnection(TnoxGlobals* session) { fSource.SetConnection(session); }

  // ---- choice --------------------------------------------------------------------------------
  int ItemKey();
  // Selects the first row with this key; for an unknown key nothing is selected and `ItemKey`
  // gives -1.
  void SetItemKey(int key);
  int ItemIndex() const;
  // An index outside the list clears the choice.
  void SetItemIndex(int index);
  // Not const, like `ItemKey`: both first bring key and display line up to date from the list's
  // current row.
  QString ItemValue();
  int ItemCount() const;

  // ---- looks and behaviour -------------------------------------------------------------------
  const QStringList& Headers() const { return fHeaders; }
  void SetHeaders(const QStringList& headers);
  const QString& SearchSeparator() const { return fSearchSeparator; }
  void SetSearchSeparator(const QString& separator);
  bool Searching() const { return fSearching; }
  // Switches the layout and, on opening, remembers the current row. Closing neither confirms nor
  // restores a choice; `Confirm` and `Cancel` do that before they call it.
  void SetSearching(bool value);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool value);
  bool ShowNoSelection() const { return fSource.ShowNoSelection(); }
  // Turning this on turns `Mandatory` off, and the other way round.
  void SetShowNoSelection(bool value);
  bool Mandatory() const { return fMandatory; }
  void SetMandatory(bool value);
  bool ShowNew() const { return fShowNew; }
  void SetShowNew(bool value);
  noxDatenForm NewForm() const { return fNewForm; }
  void SetNewForm(noxDatenForm form) { fNewForm = form; }
  const QString& NewFormCaption() const { return fNewFormCaption; }
  void SetNewFormCaption(const QString& caption) { fNewFormCaption = caption; }

  // ---- validation ----------------------------------------------------------------------------
  bool IsValid() { return Validate(true); }
  const QString& ErrorText() const { return fErrorText; }
  // Besides returning the result it stores it and sets the error text. A visible picker with an
  // open search is judged as an invalid choice.
  virtual bool Validate(bool highlight);

  // ---- operations ----------------------------------------------------------------------------
  void FillList();
  // Fills again and returns to the key chosen before, if a row still has it.
  void RefreshList();
  // Takes over the rows without a query; this picker keeps its own statement and connection.
  void CopyItemsFrom(const TnoxSearchList& other);
  void Reset();
  void SelectItem(int index);
  void PreviousHit();
  void NextHit();
  void Confirm();
  void Cancel();
  void DoNew();
  void DoEdit();

  // ---- for windows and tests -----------------------------------------------------------------
  TnoxEdit* SearchField(int column) const { return fSearchFields.at(static_cast<size_t>(column)); }
  TnoxEdit* DisplayField() const { return fDisplayField; }
  QListView* List() const { return fList; }
  QLabel* PositionLabel() const { return fPositionLabel; }
  QLabel* HeaderLabel(int column) const { return fHeaderLabels.at(static_cast<size_t>(column)); }
  QPushButton* SearchButton() const { return fSearchButton; }
  int HitCount() const { return static_cast<int>(fHits.size()); }

  // The handler reports through its arguments: the key of the record and the result of the form.
  // `DoNew` accepts only a result of 1, while `DoEdit` refills for any result.
  TnoxNewEvent OnNew;
  TnoxNewEvent OnEdit;
  TnoxValidateEvent OnValidate;
  // Called by `Confirm` before search mode ends.
  TnoxNotifyEvent OnOK;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  int NewFormValue() const { return fNewForm; }
  // The property travels as a plain int and is cast without a range check, so callers have to pass
  // a valid form number.
  void SetNewFormValue(int value) { fNewForm = static_cast<noxDatenForm>(value); }
  void CreateChildren();
  QPushButton* NewButton(const QString& text);
  void ApplyGeometry();
  void ApplyLayout();
  void ApplyHeaders();
  // First half of a fill: drops rows, hits and error text. `FinishFill` is the second half and
  // must follow once the new entries are in place.
  void ResetForFill();
  void FinishFill();
  // Exchanges entries and list rows together; replacing one without the other would make a row
  // number point to the wrong key.
  void SetEntries(std::vector<TnoxListSource::TEntry> entries);
  void UpdateFromSelection();
  void ShowCurrentHit();
  void Search();
  // True means that the key is used up and must not reach the child that has the focus.
  bool HandleSearchKey(QWidget* source, QKeyEvent* event);
  void SetDefaultButtons(bool focused);

  TnoxListSource fSource;
  QStringList fHeaders;
  QString fSearchSeparator;
  bool fSearching = false;
  bool fReadOnly = false;
  bool fMandatory = false;
  bool fShowNew = false;
  noxDatenForm fNewForm = dfNone;
  QString fNewFormCaption;
  bool fValid = false;
  QString fErrorText;
  // Key of the current row as last read, -1 for no choice. `ItemKey` refreshes it, so reading the
  // field directly can give an older value.
  int fItemKey = -1;

  // The entry at position i belongs to list row i.
  std::vector<TnoxListSource::TEntry> fEntries;
  // Upper-case copy of the entry texts with their keys, rebuilt at each fill.
  QList<TSearchItem> fSearchItems;
  // Keys of the matching rows, not row numbers; `ShowCurrentHit` finds the row by key.
  QVariantList fHits;
  // Counted from 0 within `fHits`, while the label counts from 1.
  int fHitPosition = 0;
  // A row number, -1 for none; the row that `Cancel` selects again.
  int fSearchStartIndex = -1;
  bool fSelectionChanged = false;

  // This and the pointers below are children of the widget, so Qt deletes them with it.
  std::array<TnoxEdit*, 3> fSearchFields{};
  TnoxEdit* fDisplayField = nullptr;
  std::array<QLabel*, 3> fHeaderLabels{};
  std::array<QLabel*, 2> fSeparatorLabels{};
  QListView* fList = nullptr;
  QStringListModel* fModel = nullptr;
  QPushButton* fSearchButton = nullptr;
  QPushButton* fOKButton = nullptr;
  QPushButton* fNewButton = nullptr;
  QPushButton* fEditButton = nullptr;
  QPushButton* fCancelButton = nullptr;
  QPushButton* fPreviousButton = nullptr;
  QPushButton* fNextButton = nullptr;
  QLabel* fPositionLabel = nullptr;
};
