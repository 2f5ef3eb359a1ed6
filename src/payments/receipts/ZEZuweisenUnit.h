#pragma once
// What the two allocation windows of a receipt ("Zahlungseingang" and the manual allocation) do
// alike with their open items: their set-up, and the allocation run. An allocation run: the marked
// items are allocated on clones, directly or through "Zahlungen zuweisen", new interest is offered
// for what got paid, and the results go back into the items, which move to AktuellList when they
// got an amount. Nothing is written to the database; the receipt's save posts it.

#include "payments/receipts/ZahlungseingangOPListeUnit.h"

#include <QtCore/QDate>
#include <QtGui/QKeySequence>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QToolButton;
class QTreeWidget;
class QWidget;
class TnoxComboBox;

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

// One of each allocation mode and the write-off of an allocation window: its buttons, or the
// actions they show.
template <class T>
struct TZEAusgleich
{
  T* KomplettOVZ = nullptr;
  T* KomplettMVZ = nullptr;
  T* Individuell = nullptr;
  T* AlteZuerst = nullptr;
  T* Ausbuchen = nullptr;
};
using TZEAusgleichKnoepfe = TZEAusgleich<QToolButton>;
using TZEAusgleichAktionen = TZEAusgleich<QAction>;

// Enables each action as the marks and the remainder allow.
void ZEAktionenFreigeben(const TZEAusgleichAktionen& aktionen, const TZEAktionen& erlaubt);

// What an allocation window sets up alike: its controls, and what its actions run.
struct TZEFensterTeile
{
  TnoxComboBox* Art = nullptr;        // the receipt's kind, "none" offered
  TnoxComboBox* Betreiber = nullptr;  // the operators
  QComboBox* AnzeigeFilter = nullptr; // the sets of open items
  TZEAusgleichKnoepfe Knoepfe;
  std::vector<QTreeWidget*> Listen; // the item lists
  bool Haken = false;               // the lists have a check-box column before the items' columns
  std::function<void(noxZuweisungsmodus modus)> Ausgleichen;
  std::function<void()> Ausbuchen;
  std::function<void(int spalte)> SpalteGeklickt; // a click on a list's column header
};

// The controls both windows' forms name alike, the open-item list the only list.
template <class TUi>
TZEFensterTeile ZEFensterTeile(const TUi& ui)
{
  TZEFensterTeile teile;
  teile.Art = ui.ZahlungseingangartIDComboBox;
  teile.AnzeigeFilter = ui.AnzeigeFilterComboBox;
  teile.Knoepfe = {ui.KomplettOVZButton, ui.KomplettMVZButton, ui.IndividuellButton, ui.AlteZuerstButton,
                   ui.AusbuchenButton};
  teile.Listen = {ui.OPListView};
  return teile;
}

// Sets up an allocation window: the title "Zahlungseingang" with the manual's help button, the
// choice lists, the actions of the modes (komplett F5, komplett MVZ F4, individuell F7, alte
// zuerst F6) and of the write-off (F9) with their shortcuts on their buttons, and the lists' column
// widths and sorting by a header click. The current entry of the sets is the window's to choose.
TZEAusgleichAktionen ZEFensterEinrichten(QWidget* form, const TZEFensterTeile& teile);
