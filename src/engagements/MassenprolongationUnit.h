#pragma once
// "Massenprolongation": prolongs many engagements by one week in one run. The box-office window
// opens it on the engagements of its filter. Per listed engagement the user plans the next week,
// carried over ("Prolongation") or typed into the row dialog ("Prol. und Bearbeiten"), or closes
// the engagement against prolongation; "&Ausführen" then creates every planned week through
// ProlongEinsatz, each in a transaction of its own, so that one failing row costs only itself.
// Plans live in the window only: closing it drops them.

#include "framework/forms/noxBasisForm.h"
#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtSql/QSqlRecord>

#include <memory>
#include <vector>

class QLabel;
class QModelIndex;
class TnoxAction;
class TMassenprolongationModel;

namespace Ui {
class MassenprolongationForm;
}

namespace engagements {

enum TProlongationStatus {
  psOffen = 0,         // nothing planned
  psVorgesehen = 1,    // planned
  psProlongiert = 2,   // the next week exists (cancelled or not)
  psAbgeschlossen = 3, // closed against prolongation
};

// One listed engagement and the week planned for it.
struct TEinsatz
{
  int EinsatzID = 0;
  int ProlongationStatus = psOffen;
  int OrtNeuID = 0; // kept for the script vocabulary's field list; never set or read
  int TheaterNeuID = 0;
  int VorstellungsartNeuID = 0;
  int HausNeuID = 0;
  TnoxSatz LeihmieteNeu; // fraction: 0.5 is 50 %; 0 is a fixed price
  TnoxBetrag GarantieNeu;
  bool Abgeschlossen = false;
  QString TheaterNeu;
  QString VorstellungsartNeu;
  QString HausNeu;
  QDate TerminVon;
  QDate TerminBis;
  QDate TerminVonNeu;
  QDate TerminBisNeu;
  int FassungID = 0;
  QString Notiz;
  QString Versandnotiz;
  QString Ruecknotiz;
};

// The status as the panel shows it: "Vorgesehen", "Prolongiert", "Abgeschlossen", empty for none.
QString ProlongationStatusText(int status);
// A note as the panel shows it: cut to its first 18 characters and "..." when it is longer.
QString MassenprolongationNotizText(const QString& notiz);

} // namespace engagements

// The list statement over the caller's condition ("WHERE …", a bare condition, or empty) and
// ORDER BY text ("ORDER BY …", a bare column list, or empty): the caller's condition stands in
// brackets before the window's own. Empty when the caller's condition is empty: then nothing is
// listed and nothing can run.
QString MassenprolongationListSQL(const QString& where, const QString& orderBy);

class TMassenprolongationForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TMassenprolongationForm(QWidget* parent = nullptr);
  ~TMassenprolongationForm() override;

  // The engagements to list, as MassenprolongationListSQL takes them; read when the window shows.
  void SetListSQL(const QString& where, const QString& orderBy);

  TnoxAction* ProlongationAction = nullptr;
  TnoxAction* BearbeitenAction = nullptr;
  TnoxAction* AufhebenAction = nullptr;
  TnoxAction* AbschliessenAction = nullptr;
  TnoxAction* SperrungAufhebenAction = nullptr;

  int Count() const { return int(fEinsaetze.size()); }
  const engagements::TEinsatz& Einsatz(int row) const { return fEinsaetze[size_t(row)]; }
  const QSqlRecord& Listenzeile(int row) const { return fZeilen[size_t(row)]; }
  int CurrentRow() const;
  void SetCurrentRow(int row);
  QWidget* Grid() const;
  QWidget* OKButton() const;

  // Reads the list again and rebuilds every row object; plans are dropped.
  void ListeAufbauen();
  // Creates the next week of every planned row, in list order, then reads the list again.
  void Ausfuehren();

  // Asks before dropping plans that were not run; only Yes closes.
  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BindButton(class QPushButton* button, TnoxAction* action);
  void ProlongationActionExecute();
  void BearbeitenActionExecute();
  void AufhebenActionExecute();
  void AbschliessenActionExecute();
  void SperrungAufhebenActionExecute();
  // Reads the closed flag; a closed row gets status 3. True when it is closed.
  bool IstAbgeschlossen(int row);
  // The row, its new values set, is planned for the week after its own.
  void Vorsehen(int row);
  void ZeilenLesen();
  void NaechsteWochenLesen();
  void ZeileGeaendert(int row);
  void CurrentChanged(const QModelIndex& current);
  void Aktualisieren();
  void FocusGrid();

  std::unique_ptr<Ui::MassenprolongationForm> fUi;
  TMassenprolongationModel* fModel = nullptr;
  QString fListSQL;
  std::vector<QSqlRecord> fZeilen;
  std::vector<engagements::TEinsatz> fEinsaetze;
  bool fCheck4Abgeschlossen = false;
};

// Opens "Massenprolongation" modally on the engagements of the caller's condition and order (the
// box-office window's "Massen-Prol."); the caller reads its own list again afterwards.
void MassenprolongationOeffnen(const QString& where, const QString& orderBy, QWidget* parent);
