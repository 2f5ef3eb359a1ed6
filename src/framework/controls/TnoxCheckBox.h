#pragma once
// Check box that can be published to the window's script host.

#include "framework/controls/TnoxScriptable.h"

#include <QtWidgets/QCheckBox>

class TnoxCheckBox : public QCheckBox, public TnoxScriptable
{
  Q_OBJECT

public:
  explicit TnoxCheckBox(QWidget* parent = nullptr) : QCheckBox(parent), TnoxScriptable(this) {}
  TnoxCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent), TnoxScriptable(this) {}
};
