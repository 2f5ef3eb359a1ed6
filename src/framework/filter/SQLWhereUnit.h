#pragma once
// A plain editor for a free WHERE text that an expert user types; the text can be loaded from and
// saved to .sql files.

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class FilterSQLWhereForm;
}

class TSQLWhereForm : public QDialog
{
  Q_OBJECT

public:
  explicit TSQLWhereForm(QWidget* parent = nullptr);
  ~TSQLWhereForm() override;

  QString Text() const;
  void SetText(const QString& text);
  // Write the memo to, or replace it with, the file; failures raise ENoxError.
  void SaveToFile(const QString& fileName) const;
  void LoadFromFile(const QString& fileName);

private:
  void SpeichernButtonClick();
  void LadenButtonClick();

  std::unique_ptr<Ui::FilterSQLWhereForm> fUi;
};
