#pragma once
// A page-by-page wizard: a page control whose first page welcomes the user, with the buttons
// "< Zurück", "Weiter >", "Fertigstellen" and "Abbrechen". Derived wizards add their pages and decide
// which page follows which; "Fertigstellen" closes with OK, "Abbrechen" and Esc with Cancel.

#include <QtWidgets/QDialog>

#include <memory>

class QPushButton;
class QTabWidget;
class QWidget;
namespace Ui {
class noxAssistantBasisForm;
}

class TnoxAssistantBasisForm : public QDialog
{
  Q_OBJECT
public:
  explicit TnoxAssistantBasisForm(QWidget* parent = nullptr);
  ~TnoxAssistantBasisForm() override;

  QTabWidget* PageControl() const;
  QWidget* WelcomePage() const;
  QPushButton* PreviousButton() const;
  QPushButton* NextButton() const;
  QPushButton* OKButton() const;
  QPushButton* CancelButton() const;

protected:
  void showEvent(QShowEvent* event) override;
  // Makes `page` the only visible page and runs PageShown for it.
  void ShowOnlyPage(QWidget* page);
  virtual void PageShown(QWidget* page);
  virtual void NextPage() {}
  virtual void PreviousPage() {}

private:
  std::unique_ptr<Ui::noxAssistantBasisForm> ui;
};
