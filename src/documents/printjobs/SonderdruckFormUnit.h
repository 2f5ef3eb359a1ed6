#pragma once
// The special print "Sonderdruck": a document of a chosen kind on demand for the engagement
// window's current engagement or all engagements of its filter, either queued or rendered and
// shown at once without leaving a job behind. Invoices and cancellation invoices added to the
// queue get their numbers on the way.
//
//   ShowSonderdruckForm(einsatzID, condition, parent);   // the engagement window's "Sonderdruck"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class SonderdruckForm;
}

// One engagement of the engagement list the dialog works on.
struct TSonderdruckEinsatz
{
  int EinsatzID = 0;
  int TBStatus = 0; // 0: cancelled
  QString TBAnzeige;
};

class TTBDruckenFormV4;

class TSonderdruckForm : public QDialog
{
  Q_OBJECT

public:
  explicit TSonderdruckForm(QWidget* parent = nullptr);
  ~TSonderdruckForm() override;

  // The engagement list: the current engagement and the condition of the filtered engagements
  // over qryEinsatz (empty: the current engagement alone). Read when the dialog is shown.
  void SetEinsatzQuery(int aktEinsatzID, const QString& condition);
  const QList<TSonderdruckEinsatz>& Einsaetze() const { return fEinsaetze; }

  Ui::SonderdruckForm* Panel() const { return fUi.get(); }
  void FormShow();
  // Enabling of the add-to-queue box and the scope choice for the chosen kind.
  void Aktualisieren();
  void OKButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  int Art() const;
  QString ArtCaption() const;
  int Versandart(int einsatzID) const;
  void AlleEinsaetze(TTBDruckenFormV4& druck, int art, int empfaenger, bool spool);

  std::unique_ptr<Ui::SonderdruckForm> fUi;
  int fAktEinsatzID = 0;
  QString fCondition;
  QList<TSonderdruckEinsatz> fEinsaetze;
  bool fGezeigt = false;
};

void ShowSonderdruckForm(int aktEinsatzID, const QString& condition, QWidget* parent = nullptr);
