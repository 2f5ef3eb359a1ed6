/*
 * Creates the info panels from their registered factories and keeps them on the current selection.
 * A setter stores its key and hands it to the panels by slot, either as the panel's ID (Bind) or
 * as an additional key (Pass). Cinema, town and operator also look up dependent keys in the cached
 * tables and call further setters with them. SetEinsatzIDWithResync reads the keys of an
 * engagement with one query instead. Loading is a separate step: the WithResync methods set the
 * keys first and then call ResyncAll.
 */
#include "shell/PostItListUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"
#include "shell/PostItSetupFormUnit.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

namespace {

// The list constructed last; a list being destroyed clears it only if it is still the current one.
TPostItList* currentList = nullptr;

// Panel layout of AlleAnordnen, in pixels.
constexpr int kTop = 30;
constexpr int kFirstColumn = 270;
constexpr int kColumnWidth = 280;
// Leaves a gap of 10 pixels below a panel of kPanelHeight.
constexpr int kRowHeight = 220;
constexpr int kPanelHeight = 210;

// Key columns of one row of a copy, found by its indexed column ID (the record's key); 0 for each
// when the copy has no such row.
std::vector<int> CacheKeys(const QStringList& columns, const QString& copyName, int id, TnoxVirtualTable* copy)
{
  // A copy that is not set up is an error; only a missing row counts as having no keys.
  if (!copy || !copy->Container())
    throw ENoxError(QStringLiteral("Keine Virtual Table für die Abfrage: ") + copyName);
  // Sized by the columns from the start, so callers can index the result without a check even when
  // no row is found.
  std::vector<int> keys(std::size_t(columns.size()), 0);
  copy->Sync(QStringLiteral("TPostItList"), false);
  if (const auto row = copy->Container()->KeysByID(copyName, columns, id))
    for (std::size_t i = 0; i < keys.size() && i < row->size(); ++i)
      keys[i] = int((*row)[i]);
  return keys;
}

} // namespace

TPostItKinds& PostItKinds()
{
  // Created on first use, so registration works however early it is called.
  static TPostItKinds kinds;
  return kinds;
}

void RegisterPostItKind(TPostItSlot slot, TPostItFactory factory)
{
  // Registering a slot again replaces its factory; lists that already exist keep their panels.
  PostItKinds()[size_t(slot)] = std::move(factory);
}

TPostItList::TPostItList(TnoxGlobals& session, QWidget* owner, const TPostItKinds& kinds)
    : fSession(session), fOwner(owner)
{
  for (size_t slot = 0; slot < kinds.size(); ++slot) {
    if (!kinds[slot])
      continue;
    TPostIt* panel = kinds[slot](owner);
    // Each panel is held twice: in fPanels for calls that go to all of them, in fSlots for keys
    // meant for one kind.
    Add(panel);
    fSlots[slot] = panel;
  }
  currentList = this;
  // Comes last because it walks the panels and binds one of the slots, so both must be filled.
  LoadFromRegistry();
}

TPostItList::~TPostItList()
{
  if (currentList == this)
    currentList = nullptr;
  // The form holds on to this list, which was passed to it by reference, so it has to go first.
  delete fSetupForm.data();
  // A panel its owner has already destroyed reads as null here, and deleting null does nothing.
  for (const QPointer<TPostIt>& panel : fPanels)
    delete panel.data();
}

TPostItList* TPostItList::Current()
{
  return currentList;
}

void TPostItList::Add(TPostIt* panel)
{
  fPanels.emplace_back(panel);
}

std::vector<TPostIt*> TPostItList::Panels() const
{
  // Destroyed panels are left out, so callers need no null check. The order is that of creation,
  // which also decides the places in AlleAnordnen.
  std::vector<TPostIt*> panels;
  for (const QPointer<TPostIt>& panel : fPanels)
    if (panel)
      panels.push_back(panel);
  return panels;
}

void TPostItList::LoadFromRegistry()
{
  for (TPostIt* panel : Panels())
    panel->LoadFromRegistry();
  // The key setters do not feed this slot, so it gets its fixed ID together with the settings.
  Bind(TPostItSlot::Druckposten, 1);
}

void TPostItList::SaveToRegistry()
{
  for (TPostIt* panel : Panels())
    panel->SaveToRegistry();
}

void TPostItList::SetupFormShow()
{
  // Also true when an earlier form has been deleted, since the QPointer then reads as null; a new
  // one is made.
  if (!fSetupForm)
    fSetupForm = new TPostItSetupForm(*this, fOwner);
  fSetupForm->show();
  fSetupForm->raise();
}

void TPostItList::ShowAll()
{
  for (TPostIt* panel : Panels())
    panel->setVisible(!panel->Hidden());
}

void TPostItList::HideAll()
{
  for (TPostIt* panel : Panels())
    panel->hide();
}

void TPostItList::Toggle()
{
  if (fHidden) {
    ShowAll();
    fHidden = false;
  } else {
    HideAll();
    fHidden = true;
  }
  // Handles pending events at once, so other handlers may run before this call returns.
  QApplication::processEvents();
}

void TPostItList::RefreshAll()
{
  for (TPostIt* panel : Panels())
    if (panel->isVisible())
      panel->ForceResync();
}

void TPostItList::ResyncAll()
{
  for (TPostIt* panel : Panels())
    if (!panel->PostItName().isEmpty())
      panel->Resync();
}

void TPostItList::ResetAll()
{
  // Reaches the panels directly, because many setters below return early when their key is already
  // 0.
  for (TPostIt* panel : Panels())
    panel->SetID(0);
  SetBetreiberID(0);
  SetFilmID(0);
  // The copies panel starts with -1, not 0, as its version.
  SetFassungID(-1);
  SetBezirkID(0);
  SetTheaterID(0);
  SetOrtID(0);
  SetEinsatzID(0);
  SetHausID(0);
  SetKonzernKontaktID(0);
  SetBetreiberKontaktID(0);
  SetBuHKontaktID(0);
  SetTheaterDispoKontaktID(0);
  SetTheaterKontaktID(0);
  SetSpielwoche(QDate());
  SetVerleihlandID(0);
}

void TPostItList::AlleAnordnen(const QRect& screen)
{
  int left = screen.width() - kFirstColumn;
  int top = kTop;
  int column = 0;
  for (TPostIt* panel : Panels()) {
    if (!panel->isVisible())
      continue;
    // On a screen of 1920 by 1080 the first four panels stand at left 1650 with tops 30, 250, 470
    // and 690. The fifth would start at 910 and end at 1120, so it opens column 1 at top 30 and
    // left 1920 - 560 = 1360.
    if (screen.height() < top + kPanelHeight) {
      ++column;
      top = kTop;
      left = screen.width() - (column * kColumnWidth + kColumnWidth);
    }
    // Positions are worked out from 0; the screen's origin is added only here, so a screen that
    // does not start at 0, 0 works too.
    panel->move(screen.x() + left, screen.y() + top);
    top += kRowHeight;
  }
}

void TPostItList::AlleAnordnen()
{
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    AlleAnordnen(screen->geometry());
}

// ---- keys -----------------------------------------------------------------------------------------

void TPostItList::Bind(TPostItSlot slot, int id) const
{
  if (TPostIt* panel = Slot(slot))
    panel->SetID(id);
}

void TPostItList::Pass(TPostItSlot slot, TPostItKey key, int value) const
{
  if (TPostIt* panel = Slot(slot))
    panel->SetKey(key, value);
}

void TPostItList::Pass(TPostItSlot slot, TPostItKey key, const QDate& value) const
{
  if (TPostIt* panel = Slot(slot))
    panel->SetKey(key, value);
}

void TPostItList::SetEinsatzID(int value)
{
  if (value == FEinsatzID)
    return;
  FEinsatzID = value;
  Pass(TPostItSlot::Boxoffice, TPostItKey::EinsatzID, value);
  // SetFilmID reaches the film panel only, so the box-office panel gets the stored film here. The
  // film therefore has to be set before the engagement.
  Pass(TPostItSlot::Boxoffice, TPostItKey::FilmID, FFilmID);
}

void TPostItList::SetFilmID(int value)
{
  if (value == FFilmID)
    return;
  FFilmID = value;
  Bind(TPostItSlot::Film, value);
}

void TPostItList::SetFassungID(int value)
{
  if (value == FFassungID)
    return;
  FFassungID = value;
  Pass(TPostItSlot::Kopien, TPostItKey::FassungID, value);
}

void TPostItList::SetBezirkID(int value)
{
  // Only stored; no panel is given this key.
  FBezirkID = value;
}

void TPostItList::SetSpielwoche(const QDate& value)
{
  if (value == FSpielwoche)
    return;
  FSpielwoche = value;
  Pass(TPostItSlot::Kopien, TPostItKey::Spielwoche, value);
}

void TPostItList::SetBelegdatum(const QDate& value)
{
  if (value == FBelegdatum)
    return;
  FBelegdatum = value;
  Pass(TPostItSlot::Zahlung, TPostItKey::Belegdatum, value);
}

void TPostItList::SetTheaterID(int value)
{
  if (value == FTheaterID)
    return;
  FTheaterID = value;
  Bind(TPostItSlot::Theater, value);
  Pass(TPostItSlot::Boxoffice, TPostItKey::TheaterID, value);
  Bind(TPostItSlot::TheaterDispoKontakt, value);
  Bind(TPostItSlot::TheaterKontakt, value);
  // The cinema brings its contacts and its town along. SetOrtID in turn looks up FVerleihlandID,
  // so one change of cinema can run through two cached tables.
  const std::vector<int> keys =
      CacheKeys({QStringLiteral("KontaktID"), QStringLiteral("DispoKontaktID"), QStringLiteral("OrtID")},
                QStringLiteral("VirtualTheater"), value, fSession.VTTheater);
  SetTheaterKontaktID(keys[0]);
  SetTheaterDispoKontaktID(keys[1]);
  SetOrtID(keys[2]);
}

void TPostItList::SetOrtID(int value)
{
  if (value == FOrtID)
    return;
  FOrtID = value;
  Bind(TPostItSlot::Ort, value);
  SetVerleihlandID(
      CacheKeys({QStringLiteral("VerleihlandID")}, QStringLiteral("VirtualOrt"), value, fSession.VTOrt)[0]);
}

void TPostItList::SetVerleihlandID(int value)
{
  if (value == FVerleihlandID)
    return;
  FVerleihlandID = value;
  Bind(TPostItSlot::Verleihland, value);
}

void TPostItList::SetHausID(int value)
{
  if (value == FHausID)
    return;
  FHausID = value;
  Bind(TPostItSlot::Haus, value);
}

void TPostItList::SetVerleihbankID(int value)
{
  if (value == FVerleihbankID)
    return;
  FVerleihbankID = value;
  Bind(TPostItSlot::Zahlung, value);
}

void TPostItList::SetBetreiberID(int value)
{
  // There is no check for an equal value here, so every call binds the panels and looks up the
  // contacts again.
  FBetreiberID = value;
  Bind(TPostItSlot::Betreiber, value);
  Bind(TPostItSlot::OP, value);
  Bind(TPostItSlot::Guthaben, value);
  const std::vector<int> keys =
      CacheKeys({QStringLiteral("KontaktID"), QStringLiteral("BuHKontaktID"), QStringLiteral("MarketingKontaktID")},
                QStringLiteral("VirtualBetreiber"), value, fSession.VTBetreiber);
  SetBetreiberKontaktID(keys[0]);
  SetBuHKontaktID(keys[1]);
  SetMarketingKontaktID(keys[2]);
  Pass(TPostItSlot::Zahlung, TPostItKey::BetreiberID, value);
}

void TPostItList::SetKontakt(TPostItSlot slot, int& field, int value, bool bind)
{
  // field is the list's own stored key for this contact. With bind the contact also becomes the
  // panel's ID; for the cinema's contacts that would overwrite the ID set by SetTheaterID.
  field = value;
  Pass(slot, TPostItKey::KontaktID, value);
  if (bind)
    Bind(slot, value);
}

void TPostItList::SetKonzernKontaktID(int value)
{
  SetKontakt(TPostItSlot::KonzernKontakt, FKonzernKontaktID, value, true);
}

void TPostItList::SetBetreiberKontaktID(int value)
{
  SetKontakt(TPostItSlot::BetreiberKontakt, FBetreiberKontaktID, value, true);
}

void TPostItList::SetBuHKontaktID(int value)
{
  SetKontakt(TPostItSlot::BuHKontakt, FBuHKontaktID, value, true);
}

void TPostItList::SetMarketingKontaktID(int value)
{
  SetKontakt(TPostItSlot::MarketingKontakt, FMarketingKontaktID, value, true);
}

// The cinema's two contact panels stay bound to the cinema; they only show the contact.
void TPostItList::SetTheaterDispoKontaktID(int value)
{
  SetKontakt(TPostItSlot::TheaterDispoKontakt, FTheaterDispoKontaktID, value, false);
}

void TPostItList::SetTheaterKontaktID(int value)
{
  SetKontakt(TPostItSlot::TheaterKontakt, FTheaterKontaktID, value, false);
}

void TPostItList::SetEinsatzIDWithResync(int neuerEinsatzID, int andererBetreiberID)
{
  // Without a connection, keys and panels stay as they are.
  if (!fSession.Connected())
    return;
  // The keys straight from the tables they stand in, each a look-up by key: the engagement view would
  // be planned in full, joins and all, at every row change of the engagement window. Film, cinema and
  // house are never empty keys of an engagement, so every engagement is a row here as in the view.
  const QVariantList row = ExecSQLRow(
      fSession,
      QStringLiteral(
          "SELECT e.EinsatzID, e.FilmID, "
          "(SELECT s.FassungID FROM EinsatzSerie s WHERE s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr), "
          "(SELECT b.BezirkID FROM Adresse a JOIN Ort o ON o.OrtID = a.OrtID JOIN Bezirk b ON b.BezirkID = o.BezirkID "
          "WHERE a.AdresseID = t.AdresseID), "
          "(SELECT a.OrtID FROM Adresse a WHERE a.AdresseID = t.AdresseID), e.TheaterID, e.HausID, e.BetreiberID, "
          "COALESCE((SELECT kz.KontaktID FROM Konzern kz WHERE kz.KonzernID = t.KonzernID), 0), t.KontaktID, "
          "COALESCE(be.KontaktID, 0), COALESCE(be.BuHKontaktID, 0), COALESCE(be.MarketingKontaktID, 0), "
          "t.DispoKontaktID, e.SW "
          "FROM Einsatz e "
          "JOIN Theater t ON t.TheaterID = e.TheaterID "
          "LEFT JOIN Betreiber be ON be.BetreiberID = e.BetreiberID "
          "WHERE e.EinsatzID = ?"),
      {neuerEinsatzID});
  // Without a row every key is 0, as for an empty selection.
  const bool found = !row.isEmpty();
  // Columns count from 0 in the order of the SELECT, so inserting one there shifts the numbers
  // below. A NULL, such as the version of an engagement without a series, becomes 0.
  const auto value = [&](int column) { return found ? row[column].toInt() : 0; };
  // Stored directly, because SetEinsatzID would skip an engagement that is selected again and
  // would pass on the previous film. The box-office panel gets both keys further down.
  FEinsatzID = neuerEinsatzID;
  SetFilmID(value(1));
  // SetFilmID does not reach the copies panel, so it gets the film here, both as a key and as its
  // ID.
  Pass(TPostItSlot::Kopien, TPostItKey::FilmID, FFilmID);
  Bind(TPostItSlot::Kopien, FFilmID);
  SetOrtID(value(4));
  // A changed cinema sets the town once more from the cached table; when both sources agree, that
  // call returns early.
  SetTheaterID(value(5));
  SetHausID(value(6));
  SetFassungID(value(2));
  SetBezirkID(value(3));
  // With 12 given and 7 in the row the operator is 12; with 0 given it is 7.
  SetBetreiberID(andererBetreiberID != 0 ? andererBetreiberID : value(7));
  // The contacts follow SetTheaterID and SetBetreiberID, whose lookups set the same fields from
  // the cached tables. In this order the values of the query are the ones that stay.
  SetTheaterKontaktID(value(9));
  SetKonzernKontaktID(value(8));
  SetBetreiberKontaktID(value(10));
  SetBuHKontaktID(value(11));
  SetMarketingKontaktID(value(12));
  SetTheaterDispoKontaktID(value(13));
  // Without a row the play week is an invalid date, and the copies panel does not load without
  // one.
  SetSpielwoche(found ? row[14].toDate() : QDate());

  // The mode tells the depots panel how to read the ID bound next: 3 means an engagement, 0 a
  // film.
  Pass(TPostItSlot::Filmlager, TPostItKey::Modus, 3);
  Bind(TPostItSlot::Filmlager, neuerEinsatzID);
  Pass(TPostItSlot::Boxoffice, TPostItKey::EinsatzID, neuerEinsatzID);
  Pass(TPostItSlot::Boxoffice, TPostItKey::FilmID, FFilmID);
  Pass(TPostItSlot::BuchungInfo, TPostItKey::EinsatzID, neuerEinsatzID);
  // Comes after all keys are set, so that no panel is asked to load with a mix of old and new
  // ones.
  ResyncAll();
}

void TPostItList::SetBetreiberIDWithResync(int neueBetreiberID)
{
  SetBetreiberID(neueBetreiberID);
  // SetBetreiberID only hands out keys; this call asks the panels to load.
  ResyncAll();
}

void TPostItList::SetFilmIDWithResync(int filmID)
{
  SetFilmID(filmID);
  // An earlier engagement may have left the mode on 3, which would make the panel take the film's
  // ID for an engagement.
  Pass(TPostItSlot::Filmlager, TPostItKey::Modus, 0);
  Bind(TPostItSlot::Filmlager, filmID);
  ResyncAll();
}
