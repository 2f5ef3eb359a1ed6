#pragma once
// "VPF Liste": reports the bookings of one play week (or two) to each VPF company. The bookings are
// collected into tmp_vpfexport from qryVPFListe; optionally every cinema and screen must have its
// film-board number; then one export per company (its own template of folder 800006, else the
// default one) is written into a new folder "vpf_<server time>", the reported engagements are
// stamped (VPFDatum; cleared for a reported cancellation) and the run's log is left there as
// "Log.txt" (UTF-8).

#include <QtCore/QDateTime>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class VPFListeFilterForm;
}

// Builds tmp_vpfexport: the run's time stamp, every column of qryVPFListe for the condition (a
// complete WHERE clause) and string_showcode, the names of the row's kind of show. Its row count.
int VPFExportTabelleAnlegen(const QDateTime& timeStamp, const QString& where);

class TVPFListeFilterForm : public QDialog
{
  Q_OBJECT

public:
  explicit TVPFListeFilterForm(QWidget* parent = nullptr);
  ~TVPFListeFilterForm() override;

  // Fills the lists and finds the default template; the dialog's show does it once.
  void Vorbereiten();
  // "&Export".
  void Exportieren();
  // The condition over qryVPFListe for the play week's Thursday and the current choices.
  QString SQLWhere(const QDate& woche) const;

  // The chosen parent folder, or empty when cancelled; the default asks with a directory chooser
  // that starts at `start`.
  std::function<QString(const QString& start)> OrdnerWaehlen;

  QString FolderName() const { return fFolderName; }
  QDateTime TimeStamp() const { return fTimeStamp; }
  int DefaultFormularID() const { return FDefaultFormularID; }
  Ui::VPFListeFilterForm& Controls() const { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void Log(const QString& line);
  bool Sammeln(const QDate& woche);
  bool FFANummernPruefen();
  void FirmaExportieren(int firmaID, const QString& firma, const QString& eMail, int vorlage, const QDate& woche);
  void FilmListeFuellen();

  std::unique_ptr<Ui::VPFListeFilterForm> fUi;
  QString fFolderName;
  QDateTime fTimeStamp;
  int FDefaultFormularID = 0;
  bool fVorbereitet = false;
};
