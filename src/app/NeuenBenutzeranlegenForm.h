#pragma once
// The new-user dialog: a login name and the password twice. OK is enabled only while the password
// follows the rule for new users.

#include <QtWidgets/QDialog>

#include <memory>

class QAction;
class QLineEdit;
class QPushButton;

namespace Ui {
class NeuenBenutzeranlegenForm;
}

class TNeuenBenutzeranlegenForm : public QDialog
{
  Q_OBJECT

public:
  explicit TNeuenBenutzeranlegenForm(QWidget* parent = nullptr);
  ~TNeuenBenutzeranlegenForm() override;

  // Both entries trimmed, exactly 6 characters long, equal, and with at least one digit 0-9.
  static bool PasswortRegelErfuellt(const QString& passwort1, const QString& passwort2);

  // The entries, trimmed.
  QString Name() const;
  QString Passwort() const;

  QAction* OKAction() const { return fOKAction; }
  QLineEdit* NameEdit() const;
  QLineEdit* PasswortEdit1() const;
  QLineEdit* PasswortEdit2() const;
  QPushButton* OKButton() const;

  // Enables OKAction, and with it the OK button, by the password rule.
  void ActionList1Update();

private:
  std::unique_ptr<Ui::NeuenBenutzeranlegenForm> ui;
  QAction* fOKAction;
};
