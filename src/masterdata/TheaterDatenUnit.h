#pragma once
// Edit dialog of one cinema ("Theater") in the modes new, edit, copy and read-only. Besides the
// cinema's own columns it keeps the cinema's postal address (shared rows of Adresse), its office
// contact, its screens, and its running number TheaterNr. A new cinema saved without an operator
// can get an operator made from its own data ("FTB " and the cinema's name).
//
// Everything the user is asked is asked before the save transaction begins; the address, the
// contact, the automatic operator, the running number, the cinema row and the adapted print jobs
// are then written in that one transaction, or nothing is.

#include "framework/forms/noxDatenBasisForm.h"

#include <QtCore/QList>

#include <memory>

namespace Ui {
class TheaterDatenPanel;
}
class TKontaktBearbeitenFrame;
class TnoxGlobals;

// The running number of a new cinema: the highest number plus one, 1 for the first. Takes a lock
// that the session holds until its transaction ends, so that two workstations saving new cinemas at
// the same moment draw different numbers; call it inside the transaction that stores the number.
int NaechsteTheaterNr(TnoxGlobals& session);

// The name of the operator made from a cinema, cut to the length of an operator's name.
QString AutoBetreiberName(const QString& theater);

class TTheaterDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TTheaterDatenForm(QWidget* parent = nullptr);
  ~TTheaterDatenForm() override;

  // True after the validation decided that the save makes an operator of the cinema's data.
  bool fErzeugeBetreiber = false;
  // The recipient of booking confirmations (index of its radio group) as the dialog showed it.
  int TBEmpfaengerMerker = -1;

  // The buttons of the screen list, as the user presses them.
  void HausNeuButtonClick();
  void HausBearbeitenButtonClick();
  void HausNeuMehrereButtonClick();

  // Inserts `anzahl` screens named "<name> 1" … "<name> n" for the cinema in one transaction; on a
  // failure none is inserted and the error propagates after the rollback.
  static void HaeuserAnlegen(int theaterID, const QString& name, int anzahl);

protected:
  void showEvent(QShowEvent* event) override;
  bool Post() override;
  void BeforePost() override;
  std::unique_ptr<TnoxDatenBasisForm> CreateDatenForm(noxDatenForm newForm) override;
  // The screen editor of the screen buttons; none while it is not linked in.
  virtual std::unique_ptr<TnoxDatenBasisForm> CreateHausDatenForm();

private:
  void PruefeEingaben(bool& isValid, QString& errorText);
  static void PruefeZone(QObject* sender, bool& isValid, QString& errorText);
  void Anzeigen();
  void OrtListeEinschraenken();
  void AdresseLaden();
  void KontaktLaden();
  void HaeuserLaden();
  void LandAnzeigen();
  void BetreiberGewaehlt();
  void WieBetreiberAnpassen();
  void NameGeaendert(const QString& name);
  void SpeichereAdresseUndKontakt();
  int ErzeugeBetreiber(int adresseID, int kontaktID);
  void TBsAnpassen(int tbEmpfaenger);
  int HausID() const;

  std::unique_ptr<Ui::TheaterDatenPanel> fUi;
  TKontaktBearbeitenFrame* fKontaktFrame = nullptr;
  std::unique_ptr<TnoxDatenBasisForm> fHausDatenForm;
  // The answer to the question whether unprinted booking confirmations follow a new recipient.
  bool fTBsAnpassen = false;
};
