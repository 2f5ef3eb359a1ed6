#pragma once
// Filter dialog of the job log: type, time stamp and error level; user and computer only for
// product administrators.

#include "framework/filter/FilterFormUnit.h"

class TProtokollFilterForm : public TFilterForm
{
  Q_OBJECT
public:
  explicit TProtokollFilterForm(QWidget* parent = nullptr);
};
