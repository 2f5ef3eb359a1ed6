/*
 * Runs a wizard on a tab widget of which one page is visible at a time. Showing the window opens
 * the welcome page through ShowOnlyPage, which ends in PageShown, where the buttons are set for
 * that page.
 */
#include "framework/forms/noxAssistantBasisForm.h"

#include "ui_noxAssistantBasisForm.h"

TnoxAssistantBasisForm::TnoxAssistantBasisForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::noxAssistantBasisForm>())
{
  ui->setupUi(this);
  // NextPage and PreviousPage are empty here, so these two buttons move nothing until a derived
  // wizard overrides them and calls ShowOnlyPage.
  connect(ui->NextButton, &QPushButton::clicked, this, [this] { NextPage(); });
  connect(ui->PreviousButton, &QPushButton::clicked, this, [this] { PreviousPage(); });
  connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TnoxAssistantBasisForm::~TnoxAssistantBasisForm() = default;

QTabWidget* TnoxAssistantBasisForm::PageControl() const
{
  return ui->PageControl;
}
QWidget* TnoxAssistantBasisForm::WelcomePage() const
{
  return ui->WelcomePage;
}
QPushButton* TnoxAssistantBasisForm::PreviousButton() const
{
  return ui->PreviousButton;
}
QPushButton* TnoxAssistantBasisForm::NextButton() const
{
  return ui->NextButton;
}
QPushButton* TnoxAssistantBasisForm::OKButton() const
{
  return ui->OKButton;
}
QPushButton* TnoxAssistantBasisForm::CancelButton() const
{
  return ui->CancelButton;
}

void TnoxAssistantBasisForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  ShowOnlyPage(ui->WelcomePage);
}

void TnoxAssistantBasisForm::ShowOnlyPage(QWidget* page)
{
  QTabWidget* pages = ui->PageControl;
  // The page must already be a tab of PageControl; for a foreign widget the index is -1 and the
  // loop below would hide every page.
  const int shown = pages->indexOf(page);
  // The target is shown and made current before the others are hidden, so the tab widget never has
  // to choose another current page itself.
  pages->setTabVisible(shown, true);
  pages->setCurrentIndex(shown);
  for (int i = 0; i < pages->count(); ++i)
    if (i != shown)
      pages->setTabVisible(i, false);
  PageShown(page);
}

void TnoxAssistantBasisForm::PageShown(QWidget* page)
{
  ui->PreviousButton->setEnabled(page != ui->WelcomePage);
  ui->NextButton->setEnabled(true);
}
