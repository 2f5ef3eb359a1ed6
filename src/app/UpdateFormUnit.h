#pragma once
// The update window: why this program does not fit the database or that a newer one exists, with
// the links to the setup download and the version history from the settings.

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class UpdateForm;
}

class TUpdateForm : public QDialog
{
  Q_OBJECT

public:
  explicit TUpdateForm(QWidget* parent = nullptr);
  ~TUpdateForm() override;

  // The texts in the program's mini-HTML; "<size=n>" sets the font size in points.
  void SetInfo(const QString& upper, const QString& lower);
  void SetButtonCaption(const QString& caption);
  // The shown texts as plain text, for the log and for tests.
  QString InfoText() const;
  QString ButtonCaption() const;
  Ui::UpdateForm& Form() { return *fUi; }

private:
  std::unique_ptr<Ui::UpdateForm> fUi;
};
