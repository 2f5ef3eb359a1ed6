#pragma once
// The print-job window "Drucken - Terminbestätigungen" (its caption names the kind of the current
// run: "Drucken - Rechnungen"): the one place where the queue of documents for cinemas and
// operators is worked off. A reopened run list keeps the run and job the user was on. Left the print runs (one row per kind, dispatch kind and
// print time; the unprinted jobs of a kind and dispatch kind form one run), right the jobs of the
// current run. Its panels print a run or one job through the print-run pipeline, filter the runs,
// return printed runs to unprinted (administrators) and export the stored PDFs.
//
//   ShowTBDruckenForm(aktEinsatzID, parent);      // the engagement window's "Drucken"
//
// The special print uses the window without showing it (Sonderdruck).

#include "documents/printjobs/TBDruckenListen.h"
#include "shell/ZRDatenBasisForm.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <memory>

namespace Ui {
class TBDruckenPanel;
}
class QStandardItemModel;
class TDruckjobPipeline;
enum class noxDruckart;

// The current row of the run list.
struct TDruckLauf
{
  bool Gueltig = false;
  int Art = 0;
  int TBVersandart = 0;
  QDateTime Druckdatum; // invalid for the unprinted run
  int Anzahl = 0;
  bool Gedruckt() const { return Druckdatum.isValid(); }
};

class TTBDruckenFormV4 : public TZRDatenBasisForm
{
  Q_OBJECT

public:
  explicit TTBDruckenFormV4(QWidget* parent = nullptr);
  ~TTBDruckenFormV4() override;

  int AktEinsatzID = 0;
  QString FilterSQL;
  // Failed renderings, kept in the user data folder for the support.
  QStringList LeerTBList;
  QString LeerTBListFileName;
  int LeerTBListCount = 0;

  Ui::TBDruckenPanel* Panel() const { return fUi.get(); }
  QStandardItemModel* LaufModel() const { return fLaeufe; }
  QStandardItemModel* JobModel() const { return fJobs; }
  TDruckLauf AktuellerLauf() const;
  int AktuellerJob() const;
  QList<int> JobIDs() const;

  // Reopens the run list with its current statement and stays on the run and job that were current
  // (the first run when none was).
  void OpenDruckjobsListe();
  void FilterButtonClick();
  void UngedrucktButtonClick();
  void DruckenButtonClick();
  void EinzelnenDruckenButtonClick();
  void EMailButtonClick();
  void AllePDFButtonClick();
  void ZwischenablageButtonClick();
  void SchliessenButtonClick();
  // The export below `zielordner`, without the folder dialog.
  void Exportieren(const QString& zielordner);
  // The text of a distributor field of the current distributor record with its placeholders.
  QString VerleihFeldText(const QString& feld) const;

  // Creates or finds the job of one engagement; unless `aSpool`, renders and shows it at once and
  // deletes the job again when it was made for this print only. The job's id, 0 on failure.
  int Sonderdruck(int aEinsatzID, int aTBEmpfaenger, noxDruckart aDruckArt, int aTBVersandart, bool aSpool);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Verbinden();
  void FormShow();
  void DruckjobsListeAfterScroll();
  void SchliesseListen();
  void FilterGeaendert();
  // The row of the reopened run list for the run that was current (at `zeile`): the same run, else
  // the first of its kind and dispatch kind, else the same row; -1 for an empty list.
  // `gleicherLauf` tells whether the run itself is still there.
  int LaufZeile(const TDruckLauf& lauf, int zeile, bool& gleicherLauf) const;
  // Caption and title line name the kind of the current run.
  void TitelAnpassen();
  void AktuellerEinsatzCheckBoxClick();
  TTBDruckSortierung Sortierung() const;
  // Prints the jobs of the condition; `fehlerText` is the closing message of a failed rendering.
  void DruckeJobs(const QString& where, const QVariantList& params, const QString& orderBy, bool ganzerLauf,
                  const QString& fehlerText);
  void Fortschritt(int position, int maximum);

  std::unique_ptr<Ui::TBDruckenPanel> fUi;
  QStandardItemModel* fLaeufe;
  QStandardItemModel* fJobs;
  QString fListeSQL;
  QSqlRecord fVerleih;
  bool fGezeigt = false;
};

// The engagement window's "Drucken": the window on the engagement (0 for an empty list), modal.
void ShowTBDruckenForm(int aktEinsatzID, QWidget* parent = nullptr);
