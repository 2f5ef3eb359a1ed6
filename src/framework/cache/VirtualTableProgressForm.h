#pragma once
// The small window shown while the master-data copies load at start-up.

#include <QtWidgets/QDialog>

#include <memory>

class QProgressBar;
namespace Ui {
class VirtualTableProgressForm;
}

class TVirtualTableProgressForm : public QDialog
{
  Q_OBJECT

public:
  explicit TVirtualTableProgressForm(QWidget* parent = nullptr);
  ~TVirtualTableProgressForm() override;

  QProgressBar* ProgressBar() const;

private:
  std::unique_ptr<Ui::VirtualTableProgressForm> fUi;
};
