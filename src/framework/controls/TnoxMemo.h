#pragma once
// Multi-line text field that can be published to the window's script host. With a maximum length
// (the length of the column it is bound to) a paste brings only as much text as still fits: a
// clipboard of a hundred thousand characters never reaches the text layout whole.

#include "framework/controls/TnoxScriptable.h"

#include <QtWidgets/QPlainTextEdit>

class TnoxMemo : public QPlainTextEdit, public TnoxScriptable
{
  Q_OBJECT
  Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

public:
  explicit TnoxMemo(QWidget* parent = nullptr) : QPlainTextEdit(parent), TnoxScriptable(this) {}

  // The most characters a paste may bring the text to; 0: no limit. The edit dialog sets it from the
  // column and refuses a text typed beyond it when saving.
  int MaxLength() const { return fMaxLength; }
  void SetMaxLength(int value) { fMaxLength = value > 0 ? value : 0; }

protected:
  void insertFromMimeData(const QMimeData* source) override;

private:
  int fMaxLength = 0;
};
