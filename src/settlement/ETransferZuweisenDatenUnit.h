#pragma once
// "Zuweisen": the dialog in which the user confirms the engagement an imported statement is
// assigned to, or the batch it joins. The statement (left, "Theater") and the chosen engagement
// (right, "Einsatz") stand side by side; beside them the engagements offered, by booking number.
// On OK the chosen engagement's cinema may take the film-board number the statement names.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace Ui {
class ETransferZuweisenDatenForm;
}
class QLabel;
class QListWidget;
class QPushButton;
class TnoxGlobals;

class TeTransferZuweisenDatenForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TeTransferZuweisenDatenForm(TnoxGlobals& session, QWidget* parent = nullptr);
  ~TeTransferZuweisenDatenForm() override;

  // The condition of the engagements offered, a clause on qryEinsatz with its own WHERE (or empty);
  // the preselected engagement; the statement. All are read when the dialog shows.
  void SetEinsatzSQLWhere(const QString& sqlWhere) { fEinsatzSQLWhere = sqlWhere; }
  void SetEinsatzID(int einsatzID) { fEInsatzID = einsatzID; }
  void SetAbrechnungID(int abrechnungID) { fAbrechnungID = abrechnungID; }
  void SetOKCaption(const QString& caption);

  // The engagement chosen: the selected one of the list, else the preselected one.
  int EinsatzID() const { return fEInsatzID; }

  QListWidget* EinsatzListe() const;
  QPushButton* OKButton() const;
  QPushButton* AbbruchButton() const;
  // The value shown in a row ("TB", "Titel", "Termin", "Ort", "LMSatz", "Garantie", "MwStSatz") of
  // the statement's column (`theater`) or the engagement's.
  QLabel* Wert(bool theater, const QString& zeile) const;

  // "&OK": the film-board number question, then closes with OK.
  void OKButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  struct TEinsatz
  {
    int EinsatzID = 0;
    QString TBAnzeige, Titel, Termin, TheaterAnzeige;
    QVariant LMSatz, Garantie, MwStSatz;
    int TheaterID = 0;
    int TheaterFFANr = 0;
  };

  void Laden();
  void EinsatzZeigen(int row);

  TnoxGlobals& fSession;
  std::unique_ptr<Ui::ETransferZuweisenDatenForm> fUi;
  QString fEinsatzSQLWhere;
  int fEInsatzID = 0;
  int fAbrechnungID = 0;
  QString fFNO;
  std::vector<TEinsatz> fEinsaetze;
};
