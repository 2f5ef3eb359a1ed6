/*
 * Maps a dialog kind to a newly created master-data form owned by the caller. The second overload
 * first checks the kind against the list of the asking editor and then hands over to the first, so
 * null means either "not answered here" or "no dialog".
 */
#include "masterdata/DatenFormFactory.h"

#include "masterdata/BankDatenUnit.h"
#include "masterdata/BetreiberDatenUnit.h"
#include "masterdata/FilmDatenUnit.h"
#include "masterdata/KontaktDatenUnit.h"
#include "masterdata/KonzernDatenUnit.h"
#include "masterdata/OrtDatenUnit.h"
#include "masterdata/TheaterDatenUnit.h"

#include <algorithm>

namespace DatenFormFactory {

std::unique_ptr<TnoxDatenBasisForm> CreateDatenForm(noxDatenForm kind)
{
  switch (kind) {
  case dfBetreiber: return std::make_unique<TBetreiberDatenForm>();
  case dfKontakt: return std::make_unique<TKontaktDatenForm>();
  case dfOrt: return std::make_unique<TOrtDatenForm>();
  case dfKonzern: return std::make_unique<TKonzernDatenForm>();
  case dfBank: return std::make_unique<TBankDatenForm>();
  case dfTheater: return std::make_unique<TTheaterDatenForm>();
  case dfFilm: return std::make_unique<TFilmDatenForm>();
  // These kinds are listed instead of using a default, so compilers can warn when a new kind is
  // not handled.
  case dfNone:
  case dfAdresse:
  case dfBezirk: break;
  }
  return nullptr;
}

std::unique_ptr<TnoxDatenBasisForm> CreateDatenForm(noxDatenForm kind, std::initializer_list<noxDatenForm> answered)
{
  // With {dfOrt} as the list, dfBank yields null although a bank dialog exists.
  if (std::find(answered.begin(), answered.end(), kind) == answered.end())
    return nullptr;
  return CreateDatenForm(kind);
}

} // namespace DatenFormFactory
