#pragma once
// Four cascading lists that restrict a host's list to film versions: version type, base version,
// language version and dimension. Choosing a type limits the base versions to that type; choosing
// a base version limits the language versions to it. The frame yields a condition over the version
// columns of the host's view, which the host appends to its own WHERE clause with " AND ".

#include <QtWidgets/QFrame>

#include <memory>

namespace Ui {
class FassungSelectionFrame;
}
class TnoxComboBox;

class TFassungSelectionFrame : public QFrame
{
  Q_OBJECT

public:
  explicit TFassungSelectionFrame(QWidget* parent = nullptr);
  ~TFassungSelectionFrame() override;

  // Takes the parent's colour and fills the four lists.
  void Initialize();
  // Nothing chosen in any list; the base versions are all again.
  void Reset();
  // " 1=1 " and a condition for each list with a choice.
  QString SQLWhere() const;

  // The cascade: the type limits the base versions (on every change and on leaving the list), the
  // base version the language versions (on leaving the list).
  void FassungtypComboBoxChange();
  void FassungComboBoxExitChange();

  TnoxComboBox* FassungtypComboBox() const;
  TnoxComboBox* FassungComboBox() const;
  TnoxComboBox* SprachversionComboBox() const;
  TnoxComboBox* DimensionComboBox() const;

private:
  std::unique_ptr<Ui::FassungSelectionFrame> fUi;
  bool fFilling = false;
};
