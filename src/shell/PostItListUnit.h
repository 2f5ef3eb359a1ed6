#pragma once
// The owner of the info panels. List windows tell it the keys of their current row (engagement,
// cinema, operator, film ...); it hands each key to the panels that show it and looks up the keys
// that follow from it in the master-data copies (a cinema's contacts and town, a town's country,
// an operator's contacts). It shows, hides, arranges and refreshes the panels and keeps their layout.
//
// The panel kinds register a factory in their slot; the list creates the registered kinds in slot
// order, and a slot without a kind simply receives nothing.

#include "shell/PostItSetupFormUnit.h"
#include "shell/PostItUnit.h"

#include <QtCore/QDate>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TnoxGlobals;

// The panels' slots, in the order in which the list creates them.
enum class TPostItSlot {
  Film,
  Ort,
  Theater,
  Haus,
  OP,
  Betreiber,
  Boxoffice,
  Kopien,
  Zahlung,
  KonzernKontakt,
  BetreiberKontakt,
  BuHKontakt,
  MarketingKontakt,
  TheaterDispoKontakt,
  TheaterKontakt,
  Guthaben,
  Filmlager,
  Verleihland,
  Druckposten,
  BuchungInfo,
};
constexpr int PostItSlotCount = 20;

// Makes the panel of one slot, owned by the given main window.
using TPostItFactory = std::function<TPostIt*(QWidget* owner)>;
using TPostItKinds = std::array<TPostItFactory, PostItSlotCount>;

// The kinds of the program, filled by their registration before the list is made.
TPostItKinds& PostItKinds();
void RegisterPostItKind(TPostItSlot slot, TPostItFactory factory);

class TPostItList
{
public:
  // Creates the panels of the given kinds in slot order and loads their layout; the list becomes
  // the process's panel list.
  explicit TPostItList(TnoxGlobals& session, QWidget* owner = nullptr, const TPostItKinds& kinds = PostItKinds());
  // Frees the panels and the set-up window.
  ~TPostItList();
  TPostItList(const TPostItList&) = delete;
  TPostItList& operator=(const TPostItList&) = delete;

  // The process's panel list (the last one made that still lives), or nullptr.
  static TPostItList* Current();
  void Add(TPostIt* panel);
  std::vector<TPostIt*> Panels() const;
  // The panel of a slot, or nullptr when no kind is registered there.
  TPostIt* Slot(TPostItSlot slot) const { return fSlots[size_t(slot)]; }

  // Every panel loads its layout, then the print-items panel is bound (it always is).
  void LoadFromRegistry();
  void SaveToRegistry();
  // The set-up window, made once and shown without waiting.
  void SetupFormShow();
  TPostItSetupForm* SetupForm() const { return fSetupForm; }
  void ShowAll();
  void HideAll();
  // All panels off, or back on except those the user hid.
  void Toggle();
  bool Hidden() const { return fHidden; }
  // Every visible panel reloads now.
  void RefreshAll();
  // Every panel unbound, every key back to its start.
  void ResetAll();
  // The visible panels in columns from the right edge of the screen: 30 pixels from the top, 220
  // apart, the first column 270 pixels from the right edge, the n-th further one n × 280 + 280.
  void AlleAnordnen(const QRect& screen);
  void AlleAnordnen();
  // Every marked visible panel reloads now (as the timer's tick, without touching the timer).
  void ResyncAll();

  // ---- keys -------------------------------------------------------------------------------------
  void SetEinsatzID(int value);
  void SetFilmID(int value);
  void SetFassungID(int value);
  void SetBezirkID(int value);
  void SetTheaterID(int value);
  void SetOrtID(int value);
  void SetHausID(int value);
  void SetBetreiberID(int value);
  void SetKonzernKontaktID(int value);
  void SetBetreiberKontaktID(int value);
  void SetBuHKontaktID(int value);
  void SetMarketingKontaktID(int value);
  void SetTheaterDispoKontaktID(int value);
  void SetTheaterKontaktID(int value);
  void SetVerleihbankID(int value);
  void SetVerleihlandID(int value);
  void SetSpielwoche(const QDate& value);
  void SetBelegdatum(const QDate& value);

  int EinsatzID() const { return FEinsatzID; }
  int FilmID() const { return FFilmID; }
  int FassungID() const { return FFassungID; }
  int BezirkID() const { return FBezirkID; }
  int TheaterID() const { return FTheaterID; }
  int OrtID() const { return FOrtID; }
  int HausID() const { return FHausID; }
  int BetreiberID() const { return FBetreiberID; }
  int KonzernKontaktID() const { return FKonzernKontaktID; }
  int BetreiberKontaktID() const { return FBetreiberKontaktID; }
  int BuHKontaktID() const { return FBuHKontaktID; }
  int MarketingKontaktID() const { return FMarketingKontaktID; }
  int TheaterDispoKontaktID() const { return FTheaterDispoKontaktID; }
  int TheaterKontaktID() const { return FTheaterKontaktID; }
  int VerleihbankID() const { return FVerleihbankID; }
  int VerleihlandID() const { return FVerleihlandID; }
  QDate Spielwoche() const { return FSpielwoche; }
  QDate Belegdatum() const { return FBelegdatum; }

  // The keys of an engagement's row in qryEinsatz, in the order in which they follow from one
  // another (the row's contacts replace those looked up for its cinema and operator); a given
  // other operator replaces the engagement's. Then the marked visible panels reload.
  void SetEinsatzIDWithResync(int neuerEinsatzID, int andererBetreiberID);
  void SetBetreiberIDWithResync(int neueBetreiberID);
  void SetFilmIDWithResync(int filmID);

private:
  void Bind(TPostItSlot slot, int id) const;
  void Pass(TPostItSlot slot, TPostItKey key, int value) const;
  void Pass(TPostItSlot slot, TPostItKey key, const QDate& value) const;
  void SetKontakt(TPostItSlot slot, int& field, int value, bool bind);

  TnoxGlobals& fSession;
  QWidget* fOwner;
  std::vector<QPointer<TPostIt>> fPanels; // the list's own; the owner window may free them first

  std::array<QPointer<TPostIt>, PostItSlotCount> fSlots{};
  QPointer<TPostItSetupForm> fSetupForm;
  bool fHidden = false;

  int FEinsatzID = 0;
  int FFilmID = 0;
  int FFassungID = -1;
  int FBezirkID = -1;
  int FTheaterID = 0;
  int FOrtID = 0;
  int FHausID = 0;
  int FBetreiberID = 0;
  int FKonzernKontaktID = 0;
  int FBetreiberKontaktID = 0;
  int FBuHKontaktID = 0;
  int FMarketingKontaktID = 0;
  int FTheaterDispoKontaktID = 0;
  int FTheaterKontaktID = 0;
  int FVerleihbankID = 0;
  int FVerleihlandID = 0;
  QDate FSpielwoche;
  QDate FBelegdatum;
};
