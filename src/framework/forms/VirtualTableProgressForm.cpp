/*
 * Holds a progress bar in a dialog and hands out a callback that drives it.
 */
#include "framework/forms/VirtualTableProgressForm.h"

#include "ui_VirtualTableProgressForm.h"

TVirtualTableProgressForm::TVirtualTableProgressForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::VirtualTableProgressForm>())
{
  fUi->setupUi(this);
}

TVirtualTableProgressForm::~TVirtualTableProgressForm() = default;

QProgressBar* TVirtualTableProgressForm::ProgressBar() const
{
  return fUi->ProgressBar;
}

TnoxProgress TVirtualTableProgressForm::Progress() const
{
  QProgressBar* bar = fUi->ProgressBar;
  // The callback keeps the bar's pointer and must not be called after the form is gone.
  return [bar](int done, int total) {
    // The maximum goes first, as setValue ignores values beyond the range.
    bar->setMaximum(total);
    bar->setValue(done);
  };
}
