#pragma once
// The one dialog in which every mail the program sends on the user's behalf with documents attached
// is checked first: recipients, subject and text may be changed, the attachments opened (as copies,
// so the files that will be sent stay untouched), and the mail confirmed or cancelled, also for all
// further mails of a series. The dialog sends nothing; the caller fills it, reads the five texts
// back after it closed and acts on its result.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace Ui {
class TBEMailForm;
}

// The dialog's results; the callers of the whole program compare with these numbers.
enum TTBEMailErgebnis : int {
  mrEMailOK = 1,
  mrEMailAbbruch = 2,
  mrEMailOKFuerAlle = 12,
  mrEMailAbbrechenFuerAlle = 13,
};

class TTBEMailForm : public QDialog
{
  Q_OBJECT

public:
  explicit TTBEMailForm(QWidget* parent = nullptr);
  ~TTBEMailForm() override;

  // The attachment files separated by ";". Setting a new value lists its non-blank entries, one a
  // line, as they are written.
  QString Anhang() const { return FAnhang; }
  void SetAnhang(const QString& anhang);
  QStringList AnhangDateien() const;

  QString To() const;
  void SetTo(const QString& text);
  QString CC() const;
  void SetCC(const QString& text);
  QString BCC() const;
  void SetBCC(const QString& text);
  QString Subject() const;
  void SetSubject(const QString& text);
  QString Body() const;
  void SetBody(const QString& text);
  void SetVersender(const QString& html);

  QLabel* VersenderLabel() const;
  QPlainTextEdit* ToEdit() const;
  QPlainTextEdit* CCEdit() const;
  QPlainTextEdit* BCCEdit() const;
  QLineEdit* SubjectEdit() const;
  QPlainTextEdit* BodyEdit() const;
  QPlainTextEdit* AnhangMemo() const;
  QPushButton* OKButton() const;
  QPushButton* YesToAllButton() const;
  QPushButton* NoToAllButton() const;
  QPushButton* AbbruchButton() const;
  QPushButton* AnhangButton() const;

  void ToEditChange();
  void OKButtonClick() { done(mrEMailOK); }
  void YesToAllButtonClick() { done(mrEMailOKFuerAlle); }
  void NoToAllButtonClick() { done(mrEMailAbbrechenFuerAlle); }
  void AbbruchButtonClick() { done(mrEMailAbbruch); }
  // Copies each listed file to a new temporary file with the same extension and opens the copy.
  // Files that cannot be copied are named in one message.
  void AnhangButtonClick();

  // Opens one file with the desktop's program; tests put in one that records.
  std::function<void(const QString& path)> OpenFile;

public Q_SLOTS:
  // Esc and the window's close box cancel this one mail.
  void reject() override { done(mrEMailAbbruch); }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();

  std::unique_ptr<Ui::TBEMailForm> ui;
  QString FAnhang;
  bool fShown = false;
};
