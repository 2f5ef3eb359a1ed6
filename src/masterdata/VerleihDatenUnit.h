#pragma once
// Edit dialog of one company record ("Verleih"): address, bank, terms, interest, the mail server
// with its senders and signature (or those of the main company, by inheritance), letterhead texts
// and logo. Its test mail connects with the values as typed, sends to an address the user gives
// and shows the client's log with the password and the login exchange masked.
//
//   TVerleihDatenForm form;
//   int id = verleihID;
//   form.ShowMe(id, bmBearbeitung, QString(), -1); // or id 0 with bmNeuaufnahme

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class VerleihDatenPanel;
}
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TnoxComboBox;
class TnoxEdit;
enum class TSmtpLogKind;

class TVerleihDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TVerleihDatenForm(QWidget* parent = nullptr);
  ~TVerleihDatenForm() override;

  // Test mail: connect and log in with the dialog's values, ask for the recipient, send, show the
  // log page. Nothing is saved.
  void TestmailButtonClick();
  // The logo from the clipboard (stored as PNG) or cleared, written at once.
  void LogoClipboardButtonClick();
  void LogoClearButtonClick();

  // The test mail's log with every occurrence of the password and the payloads of the login
  // exchange (AUTH's initial response and the client's lines answering 334) replaced by "*****".
  static QString MaskMailLog(const QString& log, const QString& password);

  int ActiveFirmaID() const { return FActiveFirmaID; }
  const QString& ActiveFirma() const { return FActiveFirma; }

  // ---- parts, for callers and tests ---------------------------------------------------------
  QTabWidget* PageControl() const;
  QWidget* MailPanel() const;
  QWidget* SignaturPanel() const;
  QCheckBox* InheritEMailSettingsCheckBox() const;
  QCheckBox* InheritEMailSignatureCheckBox() const;
  QCheckBox* UseSSLCheckBox() const;
  QLabel* SSLPortLabel() const;
  TnoxEdit* Edit(const QString& name) const;
  TnoxComboBox* ZEBankIDComboBox() const;
  TnoxComboBox* VOrtIDComboBox() const;
  QPlainTextEdit* MailLogMemo() const;
  QPushButton* TestmailButton() const;
  QPushButton* LogoClipboardButton() const;
  QPushButton* LogoClearButton() const;
  QLabel* LogoImage() const;

protected:
  void showEvent(QShowEvent* event) override;
  void AfterPost() override;

private:
  void FormShow();
  void PrepareBankList();
  void InheritEMailSettingsCheckBoxClick(bool checked);
  void InheritEMailSignatureCheckBoxClick(bool checked);
  void UpdateSSLPortVisibility();
  void LoadLogo();
  void WriteLogo(const QByteArray& png);
  void OKButtonWithScript();
  void AppendLog(TSmtpLogKind kind, const QString& text);
  void RegisterScriptNames();

  std::unique_ptr<Ui::VerleihDatenPanel> fUi;
  int FActiveFirmaID = 0;
  QString FActiveFirma;
  bool ControlsIgnoreChange = false;
};
