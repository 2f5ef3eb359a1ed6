#pragma once
// The message dialog whose answer the user may let the program remember per item (a film, an
// engagement, a contact) for the rest of the run: an HTML text, a Yes button, an optional No
// button and the check box "remember".

#include <QtCore/QHash>
#include <QtWidgets/QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// Modal results of the message dialogs as the callers compare them.
namespace noxModalResult {
constexpr int None = 0;
constexpr int OK = 1;
constexpr int Cancel = 2;
} // namespace noxModalResult

class TnoxBasisMsgDialogForm : public QDialog
{
  Q_OBJECT

public:
  explicit TnoxBasisMsgDialogForm(QWidget* parent = nullptr);
  ~TnoxBasisMsgDialogForm() override;

  // Makes `value` the current item. A remembered answer for it becomes MerkModalResult and the
  // dialog's result; otherwise the item is registered without an answer.
  void AddMerkID(int value);
  // Stores (adds or replaces) the answer for an item; None forgets it.
  void SetMerkModalResult(int aMerkID, int aMerkModalResult);
  int MerkModalResult() const { return fMerkModalResult; }
  int MerkID() const { return fMerkID; }

  // Shows the dialog modally with a cleared check box, so that a tick left from an earlier item
  // never remembers the answer for this one; returns the modal result.
  int ShowModal();

  QLabel* HTMLabel = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QCheckBox* MerkenCheckBox = nullptr;

public Q_SLOTS:
  void reject() override;

private Q_SLOTS:
  void OKButtonClick();
  void CancelButtonClick();

private:
  void PlaceOverMainWindow();

  QHash<int, int> fMerklist; // item id -> remembered modal result (None = no answer)
  int fMerkModalResult = noxModalResult::None;
  int fMerkID = 0;
  int FFormLeft = -1;
  int FFormTop = -1;
  bool fShown = false;
};
