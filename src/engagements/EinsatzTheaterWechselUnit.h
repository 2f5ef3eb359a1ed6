#pragma once
// "Theater wechseln": moves a prolonged engagement to another cinema of its operator (for customer
// number 7: of its chain) or of the operator's playing circuit. The engagement dialog's "..." button
// opens it through TheaterWechseln and takes the chosen cinema, its town and its operator into its
// town, cinema and screen lists. The engagement's own cinema is in the list.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QVariant>

#include <memory>
#include <optional>

class QTableWidget;

namespace Ui {
class EinsatzTheaterWechselForm;
}

// The cinema chosen in "Theater wechseln", with its town and operator.
struct TTheaterWechselWahl
{
  int TheaterID = 0;
  int OrtID = 0;
  int BetreiberID = 0;
};

// The cinemas that an engagement may move to: the statement over qryTheater and its bound values.
struct TTheaterWechselAbfrage
{
  QString SQL;
  QVariantList Parameter;
};

class TEinsatzTheaterWechselForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TEinsatzTheaterWechselForm(QWidget* parent = nullptr);
  ~TEinsatzTheaterWechselForm() override;

  // The list for an engagement of that chain and operator; a playing circuit above 0 adds the
  // circuit's cinemas, in circuit order. Customer number 7 lists by chain instead of operator.
  static TTheaterWechselAbfrage Abfrage(int kundennummer, int konzernID, int betreiberID, int abspielringNr);
  // Chooses the list for the engagement's row (the session's customer number); it is read on show.
  void SetEinsatz(int konzernID, int betreiberID, int abspielringNr);

  // The selected row; nothing while the list is empty.
  std::optional<TTheaterWechselWahl> Auswahl() const;
  QTableWidget* Grid() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void LoadGrid();
  void FitColumns();

  std::unique_ptr<Ui::EinsatzTheaterWechselForm> fUi;
  TTheaterWechselAbfrage fAbfrage;
};

// Shows "Theater wechseln" modally for an engagement of that chain, operator and playing circuit;
// the chosen cinema after OK, nothing after "Abbrechen" or when no cinema is listed.
std::optional<TTheaterWechselWahl> TheaterWechseln(QWidget* parent, int konzernID, int betreiberID, int abspielringNr);
