#pragma once
// "e-Transfer als Mail verschicken": for one play week, every external dispatch office (the contact
// an operator names as its external dispatch) gets one booking file with the engagements of all
// operators it handles, attached to a mail the user checks in the mail dialog before it goes out
// ("OK für Alle" sends the rest unseen, "Abbrechen für Alle" ends the run). The files stay in the
// user's temp folder. Offices without engagements that week get no mail and are named at the end.
//
// The play-week picker and the mail dialog belong to other areas; the program sets them in
// ETransferMailServices() at start.

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class ETransferMailForm;
}
class QComboBox;
class QPushButton;

// One mail as the mail dialog shows it and the user leaves it.
struct TeTransferMail
{
  QString Versender; // the line naming the mail account, rich text
  QString To;
  QString CC;
  QString BCC;
  QString Subject;
  QString Body;
  QString Anhang; // the attached file
};

// The mail dialog's answer.
enum class TeTransferMailAntwort { Senden, Abbruch, AlleSenden, AlleAbbrechen };

struct TeTransferMailServices
{
  // Puts the play-week picker of country 1 into `host`, on this play week (`dieseWoche`) or the next
  // one; returns what reads the chosen week's start (invalid while none is chosen).
  std::function<std::function<QDate()>(QWidget* host, bool dieseWoche)> Spielwoche;
  // Shows the mail dialog with "OK für Alle" and "Abbrechen für Alle"; leaves recipients, subject
  // and body in `mail` as the user edited them.
  std::function<TeTransferMailAntwort(TeTransferMail& mail, QWidget* parent)> EMailDialog;
};

TeTransferMailServices& ETransferMailServices();

class TeTransferMailForm : public QDialog
{
  Q_OBJECT

public:
  explicit TeTransferMailForm(QWidget* parent = nullptr);
  ~TeTransferMailForm() override;

  // The week start the run uses.
  QDate Spielwoche() const;
  // The booking file of contact `kontaktID` for the week starting `spielwoche`.
  static QString DateiName(const QDate& spielwoche, int kontaktID);

  QComboBox* KontaktComboBox() const;
  QPushButton* EMailButton() const;
  QPushButton* SchliessenButton() const;

  // "E-Mail": one run over the chosen contacts (all with "<alle Kontakte>").
  void EMailButtonClick();

private:
  void FormShow();
  void KontakteLaden();
  // The run; false when "Abbrechen für Alle" ended it.
  bool Versenden(const QDate& spielwoche, QStringList& ohneEinsaetze);

  std::unique_ptr<Ui::ETransferMailForm> fUi;
  std::function<QDate()> fSpielwoche;
  TeTransferMailAntwort fModalResultSendMail = TeTransferMailAntwort::Senden;
};
