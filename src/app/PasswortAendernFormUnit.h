#pragma once
// The password change dialog: the new password twice; OK only while the entries follow the rule.

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class PasswortAendernForm;
}

class TPasswortAendernForm : public QDialog
{
  Q_OBJECT

public:
  explicit TPasswortAendernForm(QWidget* parent = nullptr);
  ~TPasswortAendernForm() override;

  // The rule for OK, on trimmed entries: the superuser login "postgres" needs at least 6
  // characters, every other login at least 8 with a digit; both entries equal.
  static bool PasswortGueltig(const QString& passwort, const QString& bestaetigung, bool superuser);

  // The new password, trimmed.
  QString Passwort() const;
  Ui::PasswortAendernForm& Form() { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void UpdateOK();

  std::unique_ptr<Ui::PasswortAendernForm> fUi;
};

class TVerleihData;

// Changes the password of the session's login: shows the dialog until the change succeeds or the
// user cancels. The old password is proven first by a second connection; the server receives only
// a SCRAM verifier of the new one. True when the password was changed (the program then ends).
bool PasswortAendern(TVerleihData& data);
