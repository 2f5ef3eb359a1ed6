#pragma once
// What the two allocation windows of a receipt ("Zahlungseingang" and the manual allocation) do
// alike with their open items. An allocation run: the marked items are allocated on clones,
// directly or through "Zahlungen zuweisen", new interest is offered for what got paid, and the
// results go back into the items, which move to AktuellList when they got an amount. Nothing is
// written to the database; the receipt's save posts it.

#include "payments/receipts/ZahlungseingangOPListeUnit.h"

#include <QtCore/QDate>
#include <QtGui/QKeySequence>

class QAction;
class QToolButton;
class QWidget;

struct TZEZuweisungsLauf
{
  noxZuweisungsmodus Modus = noxZuweisungsmodus::zmNone;
  bool Direkt = false; // a complete allocation the amount covers runs without the dialog
  bool MVZ = false;    // targets include the interest charged so far
  QDate Belegdatum;    // the day the new interest runs to
};

// Runs `lauf` over `bedarf.Beteiligte` of `liste`; false when the dialog was cancelled (the items
// stay as they were). The items in mode "Alte zuerst" are served in play-period order.
bool OPsZuweisen(TZahlungseingangOPListe& liste, const TZEBedarf& bedarf, const TZEZuweisungsLauf& lauf,
                 QWidget* parent);

// Sets or clears an item's write-off; setting asks first, naming the amount the save will book
// (TZahlungseingangBuchung::Ausbuchungsbetrag), and may be refused (false).
bool AusbuchungUmschalten(t_OP& op);

// The info panels follow the item in the list (none: nothing changes).
void InfoPanelsZeigen(const t_OP* op, int einsatzID, int betreiberID);

// An action of an allocation window with its shortcut, shown by `button` with its whole caption.
QAction* ZEAktion(QWidget* form, const QString& text, const QKeySequence& key, QToolButton* button);
