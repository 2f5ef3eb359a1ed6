#pragma once
// "e-Transfer": the filter dialog of the eTransfer window. Its criteria choose the imported files
// by header (sender and file time stamp) or by file name, or the import date; the window adds that
// only active statements outside batches are listed.

#include "framework/filter/FilterFormUnit.h"

namespace ETransferFilterID {
constexpr int Header = 150001;
constexpr int Datei = 150002;
constexpr int Import = 150003;
} // namespace ETransferFilterID

class TeTransferFilterForm : public TFilterForm
{
  Q_OBJECT

public:
  explicit TeTransferFilterForm(QWidget* parent = nullptr);
};
