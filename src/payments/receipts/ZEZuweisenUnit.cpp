/*
 * Carries out an allocation run on a receipt's open items and sets up the windows that start it.
 * ZEFensterEinrichten fills the boxes, prepares the lists and ties buttons and shortcuts to the
 * callbacks of the window. Those callbacks lead back here: OPsZuweisen works on clones and copies
 * the results into the list at the end, and AusbuchungUmschalten flips an item's write-off flag.
 * Afterwards the window refreshes its view and calls ZEAktionenFreigeben with what is then
 * allowed.
 */
#include "payments/receipts/ZEZuweisenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxRunStep.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "payments/engine/ZuweisungUnit.h"
#include "payments/receipts/VerzugszinsListeUnit.h"
#include "payments/receipts/ZahlungZuweisenUnit.h"
#include "shell/PostItListUnit.h"

#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <utility>

bool OPsZuweisen(TZahlungseingangOPListe& liste, const TZEBedarf& bedarf, const TZEZuweisungsLauf& lauf,
                 QWidget* parent)
{
  std::vector<std::unique_ptr<t_OP>> clones;
  for (const t_OP* op : bedarf.Beteiligte)
    clones.push_back(op->Clone());
  // The stable sort leaves items with the same date in the order they came in.
  if (lauf.Modus == noxZuweisungsmodus::zmAlteZuerst)
    std::stable_sort(clones.begin(), clones.end(),
                     [](const auto& a, const auto& b) { return CompareOP(*a, *b, TZESpalte::Termin) < 0; });
  // Collected after the sort, so the pointers follow the order in which the items are served. The
  // clones own the objects until the function returns.
  std::vector<t_OP*> zeiger;
  for (const auto& clone : clones)
    zeiger.push_back(clone.get());

  const bool komplett =
      lauf.Modus == noxZuweisungsmodus::zmKomplettOVZ || lauf.Modus == noxZuweisungsmodus::zmKomplettMVZ;
  // Skips the dialog only if all three conditions hold. "Alte zuerst" and "individuell" open it in
  // any case, and so does a complete mode with a shortfall.
  if (komplett && !bedarf.Fehlbetrag && lauf.Direkt) {
    TZuweisung zuweisung;
    zuweisung.SetOPList(zeiger);
    zuweisung.SetBetrag(bedarf.Verfuegbar);
    zuweisung.SetZuweisungsmodus(lauf.Modus);
    zuweisung.SetMVZ(lauf.MVZ);
    zuweisung.Zuweisen();
  } else {
    TZahlungZuweisenForm dialog(parent);
    dialog.SetOPList(zeiger);
    dialog.SetBetrag(bedarf.Verfuegbar);
    dialog.SetZuweisungsmodus(lauf.Modus);
    dialog.SetMVZ(lauf.MVZ);
    if (dialog.exec() != QDialog::Accepted)
      return false;
  }

  // the interest of an earlier run belonged to another amount: what this run cannot compute, it
  // does not charge
  for (t_OP* clone : zeiger)
    clone->VZneu = TnoxBetrag();
  RunStep([&] { VerzugszinsenAnbieten(*noxGlobals, zeiger, lauf.Belegdatum, parent); });
  // Rebuilt on each run, so interest from an earlier run leaves no entry. The pointers stored are
  // the list's own items, since the clones are gone after the return.
  liste.VZOPs().clear();
  for (const t_OP* clone : zeiger) {
    if (t_OP* op = liste.Finden(clone->EinsatzID)) {
      op->CopyFrom(*clone);
      if (op->VZneu != TnoxBetrag())
        liste.VZOPs().push_back(op);
    }
  }
  // Comes after the copying, because the items move by the amounts they have just received.
  liste.ZugewieseneUebernehmen();
  return true;
}

// True means the flag was flipped and the view needs a refill. Clearing asks nothing; if the
// amount cannot be determined or the user says no, the item stays unchanged.
bool AusbuchungUmschalten(t_OP& op)
{
  if (!op.auszubuchen) {
    // the amount the save will book, from the routine the posting books it with
    TnoxBetrag betrag;
    if (!RunStep([&] { betrag = TZahlungseingangBuchung::Ausbuchungsbetrag(*noxGlobals, op); }))
      return false;
    const QString frage = QStringLiteral("Der Restbetrag (")
                          + TnoxValueText::FormatNumber(QStringLiteral("0.00"), betrag.ToDezimal())
                          + QStringLiteral(") des ausgewählten Einsatzes wird ausgebucht. Wollen Sie das wirklich?");
    if (!noxFormServices().AskYesNo(frage, QStringLiteral("Achtung!")))
      return false;
  }
  op.auszubuchen = !op.auszubuchen;
  return true;
}

// With a null `op` the panels still get the two IDs; only the film is not set.
void InfoPanelsZeigen(const t_OP* op, int einsatzID, int betreiberID)
{
  TPostItList* panels = TPostItList::Current();
  if (!panels)
    return;
  panels->SetEinsatzID(einsatzID);
  panels->SetBetreiberID(betreiberID);
  if (op)
    panels->SetFilmID(op->FilmID);
}

// The shortcut works window-wide because the action is added to the form itself. As the button's
// default action it also passes on its enabled state, so disabling the action greys the button.
// The form owns the action.
QAction* ZEAktion(QWidget* form, const QString& text, const QKeySequence& key, QToolButton* button)
{
  auto* action = new QAction(text, form);
  action->setIconText(text); // the buttons show the whole caption, dots included
  action->setShortcut(key);
  action->setShortcutContext(Qt::WindowShortcut);
  form->addAction(action);
  button->setDefaultAction(action);
  return action;
}

namespace {

TZEAusgleichAktionen ZEAusgleichAktionen(QWidget* form, const TZEFensterTeile& teile)
{
  const TZEAusgleichKnoepfe& k = teile.Knoepfe;
  TZEAusgleichAktionen a;
  a.KomplettOVZ = ZEAktion(form, QStringLiteral("komplett...(F5)"), Qt::Key_F5, k.KomplettOVZ);
  a.KomplettMVZ = ZEAktion(form, QStringLiteral("komplett MVZ...(F4)"), Qt::Key_F4, k.KomplettMVZ);
  a.Individuell = ZEAktion(form, QStringLiteral("individuell... (F7)"), Qt::Key_F7, k.Individuell);
  a.AlteZuerst = ZEAktion(form, QStringLiteral("Alte zuerst... (F6)"), Qt::Key_F6, k.AlteZuerst);
  a.Ausbuchen = ZEAktion(form, QStringLiteral("einzelnen OP (F9)"), Qt::Key_F9, k.Ausbuchen);
  const std::pair<QAction*, noxZuweisungsmodus> modi[] = {{a.KomplettOVZ, noxZuweisungsmodus::zmKomplettOVZ},
                                                          {a.KomplettMVZ, noxZuweisungsmodus::zmKomplettMVZ},
                                                          {a.Individuell, noxZuweisungsmodus::zmNone},
                                                          {a.AlteZuerst, noxZuweisungsmodus::zmAlteZuerst}};
  // Each connection keeps its own copy of the callback and ends with the form. The callback must
  // be set, as calling an empty std::function throws.
  for (const auto& [action, modus] : modi)
    QObject::connect(action, &QAction::triggered, form,
                     [ausgleichen = teile.Ausgleichen, modus] { ausgleichen(modus); });
  QObject::connect(a.Ausbuchen, &QAction::triggered, form, [ausbuchen = teile.Ausbuchen] { ausbuchen(); });
  return a;
}

// The widths of the items' columns and of a check-box column before them.
constexpr int kZESpaltenbreiten[] = {80, 44, 168, 150, 150, 82, 82, 70, 70, 82, 40};
constexpr int kZEHakenbreite = 24;

void ZEListeEinrichten(QTreeWidget* view, bool haken, const std::function<void(int)>& spalteGeklickt)
{
  // With check boxes the width 80 goes to column 1 and 40 to column 11, without them to columns 0
  // and 10.
  const int vorne = haken ? 1 : 0;
  if (haken)
    view->setColumnWidth(0, kZEHakenbreite);
  for (int spalte = 0; spalte < int(std::size(kZESpaltenbreiten)); ++spalte)
    view->setColumnWidth(vorne + spalte, kZESpaltenbreiten[spalte]);
  view->header()->setSectionsClickable(true);
  view->header()->setSortIndicatorShown(true);
  // Passes the tree's raw column number, check box column included; the receiver has to subtract
  // it.
  QObject::connect(view->header(), &QHeaderView::sectionClicked, view, spalteGeklickt);
}

} // namespace

// A disabled action ignores its shortcut too, so F4 to F7 and F9 obey the same rules as the
// buttons. All five pointers must be set.
void ZEAktionenFreigeben(const TZEAusgleichAktionen& aktionen, const TZEAktionen& erlaubt)
{
  aktionen.KomplettMVZ->setEnabled(erlaubt.KomplettMVZ);
  aktionen.KomplettOVZ->setEnabled(erlaubt.Komplett);
  aktionen.Individuell->setEnabled(erlaubt.Individuell);
  aktionen.AlteZuerst->setEnabled(erlaubt.AlteZuerst);
  aktionen.Ausbuchen->setEnabled(erlaubt.EinzelnerOP);
}

TZEAusgleichAktionen ZEFensterEinrichten(QWidget* form, const TZEFensterTeile& teile)
{
  form->setWindowTitle(QStringLiteral("Zahlungseingang"));
  HandbuchHilfeknopf(form);
  teile.Art->SetListSQL(kZEArtListeSQL);
  teile.Art->SetShowID0(true);
  teile.Betreiber->SetListSQL(kZEBetreiberListeSQL);
  // The status list travels as the entry's item data, so a window can read it from the current
  // entry.
  for (const TZEAnzeigeFilter& filter : ZEAnzeigeFilter())
    teile.AnzeigeFilter->addItem(filter.Text, filter.Statusliste);
  for (QTreeWidget* view : teile.Listen)
    ZEListeEinrichten(view, teile.Haken, teile.SpalteGeklickt);
  return ZEAusgleichAktionen(form, teile);
}
