#pragma once
// The edit dialogs that the master-data editors open for a related record from the "new" and "edit"
// requests of their pick lists (the kinds of `noxDatenForm`). Each editor answers only the kinds it
// knows and takes the dialog from here:
//
//   std::unique_ptr<TnoxDatenBasisForm> TKonzernDatenForm::CreateDatenForm(noxDatenForm kind)
//   {
//     return DatenFormFactory::CreateDatenForm(kind, {dfKontakt, dfOrt, dfKonzern});
//   }

#include "framework/forms/noxDatenBasisForm.h"

#include <initializer_list>
#include <memory>

namespace DatenFormFactory {

// A new dialog for `kind`; none for a kind without a dialog in the tree, and the asking editor then
// says that the dialog could not be opened.
std::unique_ptr<TnoxDatenBasisForm> CreateDatenForm(noxDatenForm kind);

// The same for an editor that answers only the kinds `answered`.
std::unique_ptr<TnoxDatenBasisForm> CreateDatenForm(noxDatenForm kind, std::initializer_list<noxDatenForm> answered);

} // namespace DatenFormFactory
