#pragma once
// The login dialog: user and password, and behind "Erweitern..." the server, the database and the
// server path. The caption names the server and database as they are typed.

#include <QtWidgets/QDialog>

#include <memory>

class QTimer;
namespace Ui {
class PasswortForm;
}

class TPasswortForm : public QDialog
{
  Q_OBJECT

public:
  explicit TPasswortForm(QWidget* parent = nullptr);
  ~TPasswortForm() override;

  QString Benutzer() const;
  void SetBenutzer(const QString& value);
  QString Passwort() const;
  QString Server() const;
  void SetServer(const QString& value);
  QString Datenbank() const;
  void SetDatenbank(const QString& value);
  QString Pfad() const;
  void SetPfad(const QString& value);
  // Accepted and ignored: the dialog shows no alias.
  void SetAliasName(const QString&) {}

  bool Expanded() const { return fExpanded; }
  // Toggles the advanced panel ("Erweitern..." / "Verkleinern...").
  void AdvancedActionExecute();
  Ui::PasswortForm& Form() { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void SetExpanded(bool expanded);
  void UpdateCaption();
  void UpdateCapsLabel();

  std::unique_ptr<Ui::PasswortForm> fUi;
  QString fCaptionBase;
  bool fExpanded = false;
  QTimer* fCapsTimer = nullptr;
};
