#pragma once
// What the dialogs of one payment on an engagement share: the engagement, the receipt the payment
// came from, the amount confirmed with OK, what the dialog last read, and the texts of the "Fibu:"
// line for a payment the journal has or has not booked.

#include "framework/util/noxBetrag.h"
#include "shell/ZRDatenBasisForm.h"

#include <QtCore/QDate>

class TEinsatzZahlungDatenForm : public TZRDatenBasisForm
{
  Q_OBJECT

public:
  static const QString kNichtGebucht;
  static const QString kGebucht;

  // The engagement: in new mode the one the caller sets, otherwise the payment's.
  int EinsatzID() const { return fEinsatzID; }
  void SetEinsatzID(int einsatzID) { fEinsatzID = einsatzID; }
  // The amount confirmed with OK.
  const TnoxBetrag& BruttoBetrag() const { return fBruttoBetrag; }

protected:
  explicit TEinsatzZahlungDatenForm(QWidget* parent) : TZRDatenBasisForm(parent) {}

  int fEinsatzID = 0;
  int fZahlungseingangID = 0;
  TnoxBetrag fBruttoBetrag;
  // the engagement's remainder as the user last saw it: on showing, or as "Aus&gleich" read it
  TnoxBetrag fGeladenerRestbetrag;
  QDate fMerkBelegdatum;
  bool fGebucht = false;
};
