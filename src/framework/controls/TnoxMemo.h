#pragma once
// Multi-line text field that can be published to the window's script host.

#include "framework/controls/TnoxScriptable.h"

#include <QtWidgets/QPlainTextEdit>

class TnoxMemo : public QPlainTextEdit, public TnoxScriptable
{
  Q_OBJECT

public:
  explicit TnoxMemo(QWidget* parent = nullptr) : QPlainTextEdit(parent), TnoxScriptable(this) {}
};
