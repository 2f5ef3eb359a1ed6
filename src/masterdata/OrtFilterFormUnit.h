#pragma once
// "Ort - Filter": the filter dialog of the town browser (and of the query engine's context "Ort").
// It only declares its criteria; the WHERE clause is the generic dialog's, to be appended to a
// statement over qryOrt.

#include "framework/filter/FilterFormUnit.h"

class TOrtFilterForm : public TFilterForm
{
  Q_OBJECT
public:
  explicit TOrtFilterForm(QWidget* parent = nullptr);
};
