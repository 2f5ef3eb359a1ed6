#pragma once
// The window that shows the sync log of the master-data copies, lets the user save or clear it and
// change its verbosity.

#include <QtWidgets/QDialog>

#include <memory>

class QDateTime;
class TnoxVirtualTableContainer;
namespace Ui {
class VirtualTableLogForm;
}

class TVirtualTableLogForm : public QDialog
{
  Q_OBJECT

public:
  explicit TVirtualTableLogForm(QWidget* parent = nullptr);
  ~TVirtualTableLogForm() override;

  // The container whose log is shown; set before the window is shown.
  TnoxVirtualTableContainer* FContainer = nullptr;

  // "VitualTableLog-" + the time as yyyymmdd-hhnnss + ".log".
  static QString ProposedFileName(const QDateTime& now);
  // Writes the log list to the file; raises ENoxError when it cannot be written.
  void SaveLog(const QString& fileName) const;
  // Reads the verbosity edit as integer (3 when it is no number) and sets it on the container.
  void SetVerbosityFromEdit();
  void ClearLog();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void SaveClicked();

  std::unique_ptr<Ui::VirtualTableLogForm> fUi;
};
