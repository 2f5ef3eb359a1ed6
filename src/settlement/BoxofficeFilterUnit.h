#pragma once
// "Boxoffice - Filter": the fixed-field filter dialog of the box-office window. The window makes it
// on first use and keeps it, so its last choices are offered again; after OK it reads the results
// and builds its own condition from them. Country, district and town cascade: another country
// lists its districts and towns, a district only its towns. The booking-number row is there only
// for customer number 7.

#include "settlement/BoxofficeServices.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class BoxofficeFilterForm;
}
class TnoxComboBox;

class TBoxofficeFilterForm : public QDialog
{
  Q_OBJECT

public:
  explicit TBoxofficeFilterForm(QWidget* parent = nullptr);
  ~TBoxofficeFilterForm() override;

  // ---- results, read after OK ---------------------------------------------------------------
  int TBNr() const { return fTBNr; }
  int TBWoche() const { return fTBWoche; }
  int TBJahr() const { return fTBJahr; }
  // The picker's condition on Spielwoche and its text.
  QString SpielwocheSQLWhere() const;
  QString SpielwocheText() const;
  int VerleihlandID() const;
  // -1 for the no-selection entry, else the key.
  int BezirkID() const;
  int OrtID() const;
  int FilmID() const;
  int KonzernID() const;
  int BearbeiterID() const;
  int FilmlagerID() const;
  bool NurFehlendeZahlen() const;
  bool OffeneAusblenden() const;
  int Sortierung() const;

  TnoxComboBox* Combo(const char* name) const;
  Ui::BoxofficeFilterForm& Controls() const { return *fUi; }
  // The picker as the program made it (its widget stays empty without one).
  const TBoxofficeSpielwocheWahl& SpielwocheWahl() const { return fSpielwoche; }

  // The country list was changed and left: districts and towns of the new country.
  void VerleihlandComboBoxExitChange();
  // The district list was changed and left: its towns, or the country's with no district.
  void BezirkComboBoxExitChange();
  void OKButtonClick();

protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

private:
  void OrteFuellen();

  std::unique_ptr<Ui::BoxofficeFilterForm> fUi;
  TBoxofficeSpielwocheWahl fSpielwoche;
  int fTBNr = 0;
  int fTBWoche = 0;
  int fTBJahr = 0;
  bool fKaskade = false;
};
