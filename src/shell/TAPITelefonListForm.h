#pragma once
// The telephone list: a contact's numbers, one of which the user dials, preceded by the outside-line
// prefix ("Amt:") that is kept for the next opening in the setting TAPI/Vorwahl. The call goes to
// the process's telephony (TelephonyUnit.h).

#include <QtWidgets/QDialog>

#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
namespace Ui {
class TAPITelefonListForm;
}

class TTAPITelefonListForm : public QDialog
{
  Q_OBJECT

public:
  explicit TTAPITelefonListForm(QWidget* parent = nullptr);
  // Writes the trimmed prefix back to TAPI/Vorwahl.
  ~TTAPITelefonListForm() override;

  // Shows the numbers of the contact `kontakt` modally, centred on `parent`'s window; true when a
  // number was dialled.
  static bool ShowTelefonListe(const QStringList& numbers, const QString& kontakt, QWidget* parent);

  // The contact's name; the caption becomes "Telefonliste " + name.
  QString Kontakt() const { return fKontakt; }
  void SetKontakt(const QString& name);
  void SetNumbers(const QStringList& numbers);

  // The trimmed prefix followed by the selected number; empty when no number is selected.
  QString NumberToDial() const;
  // Dials the selected number and ends the dialog with OK; without a selection, or when the call
  // cannot be handed over, says so and stays open.
  void Waehlen();

  QLineEdit* VorwahlEdit() const;
  QListWidget* ListBox() const;
  QPushButton* WaehlenButton() const;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::unique_ptr<Ui::TAPITelefonListForm> fUi;
  QString fKontakt;
};
