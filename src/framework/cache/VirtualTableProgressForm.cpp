/*
 * Fills the dialog from its generated form and exposes the bar.
 */
#include "framework/cache/VirtualTableProgressForm.h"

#include "ui_VirtualTableProgressForm.h"

TVirtualTableProgressForm::TVirtualTableProgressForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::VirtualTableProgressForm>())
{
  fUi->setupUi(this);
}

// Defined here because unique_ptr needs the complete form type to delete it.
TVirtualTableProgressForm::~TVirtualTableProgressForm() = default;

QProgressBar* TVirtualTableProgressForm::ProgressBar() const
{
  return fUi->ProgressBar;
}
