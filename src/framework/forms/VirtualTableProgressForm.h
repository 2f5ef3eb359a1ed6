#pragma once
// The small window shown while the master-data copies load at start-up.

#include "framework/util/noxCoreServices.h"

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
  // The bar as the progress display of the framework's core: `done` of `total` steps.
  TnoxProgress Progress() const;

private:
  std::unique_ptr<Ui::VirtualTableProgressForm> fUi;
};
