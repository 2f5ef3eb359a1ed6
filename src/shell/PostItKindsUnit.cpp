/*
 * Fills the table of factories from which TPostItList makes its panels. No panel is built here: an
 * entry is a small function that creates its panel, with the owner the list hands it, when the
 * list is constructed. The list goes through the table once, so a kind registered later gets no
 * panel in it.
 */
#include "shell/PostItKindsUnit.h"

#include "shell/PostItDruckpostenUnit.h"
#include "shell/PostItEinsatzUnit.h"
#include "shell/PostItKontoUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/PostItStammdatenUnit.h"

namespace {

template <typename TKind>
void Register(TPostItSlot slot)
{
  RegisterPostItKind(slot, [](QWidget* owner) -> TPostIt* { return new TKind(owner); });
}

void RegisterKontakt(TPostItSlot slot, TKontaktArt art)
{
  // art is captured by value, because the factory runs after this call has returned.
  RegisterPostItKind(slot, [art](QWidget* owner) -> TPostIt* { return new TKontaktPostIt(art, owner); });
}

} // namespace

void InstallPostItKinds()
{
  // Panels are created by slot index, so the order of these calls has no effect.
  Register<TFilmPostIt>(TPostItSlot::Film);
  Register<TOrtPostIt>(TPostItSlot::Ort);
  Register<TTheaterPostIt>(TPostItSlot::Theater);
  Register<THausPostIt>(TPostItSlot::Haus);
  Register<TOPPostIt>(TPostItSlot::OP);
  Register<TBetreiberPostIt>(TPostItSlot::Betreiber);
  Register<TBoxofficePostIt>(TPostItSlot::Boxoffice);
  Register<TKopienPostIt>(TPostItSlot::Kopien);
  Register<TZahlungPostIt>(TPostItSlot::Zahlung);
  RegisterKontakt(TPostItSlot::KonzernKontakt, TKontaktArt::Konzern);
  RegisterKontakt(TPostItSlot::BetreiberKontakt, TKontaktArt::Betreiber);
  RegisterKontakt(TPostItSlot::BuHKontakt, TKontaktArt::Buchhaltung);
  RegisterKontakt(TPostItSlot::MarketingKontakt, TKontaktArt::Marketing);
  RegisterKontakt(TPostItSlot::TheaterDispoKontakt, TKontaktArt::TheaterDispo);
  RegisterKontakt(TPostItSlot::TheaterKontakt, TKontaktArt::Theater);
  Register<TGuthabenPostIt>(TPostItSlot::Guthaben);
  Register<TFilmlagerPostIt>(TPostItSlot::Filmlager);
  Register<TVerleihlandPostIt>(TPostItSlot::Verleihland);
  Register<TDruckpostenPostIt>(TPostItSlot::Druckposten);
  Register<TBuchungInfoPostIt>(TPostItSlot::BuchungInfo);
}
