#pragma once
// A titled group of radio buttons, one per item, each with a stored value (items "Brief",
// "E-Mail" with values "0", "1"). Edit dialogs bind the group to a field through `Value`.

#include "framework/controls/TnoxScriptable.h"

#include <QtCore/QStringList>
#include <QtWidgets/QGroupBox>

class QButtonGroup;
class QVBoxLayout;

class TnoxRadioGroup : public QGroupBox, public TnoxScriptable
{
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(QStringList Values READ Values WRITE SetValues)

public:
  explicit TnoxRadioGroup(QWidget* parent = nullptr);

  const QStringList& Items() const { return fItems; }
  void SetItems(const QStringList& items);
  const QStringList& Values() const { return fValues; }
  void SetValues(const QStringList& values) { fValues = values; }
  // -1 when no item is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // Read: empty when nothing is selected, else the entry of `Values` at the selected index
  // (raises when there is none). Write: selects the first item whose value equals it, or nothing.
  QString Value() const;
  void SetValue(const QString& value);

Q_SIGNALS:
  void ItemIndexChanged(int index);

private:
  QStringList fItems;
  QStringList fValues;
  QString fValue;
  QButtonGroup* fButtons;
  QVBoxLayout* fLayout;
};
