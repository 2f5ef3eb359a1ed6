/*
 * Registers the master-data windows under their action names, so that the registry can build and
 * prepare each one when it is wanted. An entry holds a factory and, for the network, film and town
 * browsers, a step that runs before showing. That step fetches the current engagement at that
 * moment, not at installation, so a browser follows whatever engagement is current when it opens.
 */
#include "masterdata/MasterdataInstall.h"

#include "masterdata/FilmFormUnit.h"
#include "masterdata/KontaktFormUnit.h"
#include "masterdata/KonzernFormUnit.h"
#include "masterdata/OrtFormUnit.h"
#include "masterdata/StammdatenDisplayForm.h"
#include "masterdata/StammdatenServices.h"
#include "shell/ProgramRegistry.h"

namespace {

// The service is a callable that may be unset; a default-constructed engagement then stands in, so
// callers need no check of their own.
TAktuellerEinsatz AktuellerEinsatz()
{
  const auto& aktuell = StammdatenServices().AktuellerEinsatz;
  return aktuell ? aktuell() : TAktuellerEinsatz();
}

// The chain, operator and cinema actions open the one network browser on their level, on the
// records of the engagement window's current engagement.
void RegisterKonzernForm(TProgramRegistry& registry, const QString& name, noxKonzernFormDisplayMode modus)
{
  TProgramRegistry::TModuleWindow window;
  window.Window = QStringLiteral("KonzernForm");
  window.Factory = [](QWidget* parent) -> QWidget* { return new TKonzernForm(parent); };
  // `modus` is captured by value because the callback outlives this call; it is all that differs
  // between the three network actions.
  window.BeforeShow = [modus](QWidget* made) {
    // A widget of another type, or null, is left as it is.
    if (auto* browser = qobject_cast<TKonzernForm*>(made)) {
      const TAktuellerEinsatz aktuell = AktuellerEinsatz();
      browser->SetParameter(quint8(modus), aktuell.KonzernID, aktuell.BetreiberID, aktuell.TheaterID, aktuell.HausID);
    }
  };
  registry.RegisterModuleWindow(name, window);
}

// The film and town browsers open on the film and town of the engagement window's current
// engagement.
template <class TBrowser>
void RegisterEinsatzBrowser(TProgramRegistry& registry, const QString& name, int TAktuellerEinsatz::*feld)
{
  TProgramRegistry::TModuleWindow window;
  window.Factory = [](QWidget* parent) -> QWidget* { return new TBrowser(parent); };
  // `feld` selects which key of the engagement is passed on: registered with
  // &TAktuellerEinsatz::FilmID, the film browser receives FilmID, read afresh at each call.
  window.BeforeShow = [feld](QWidget* made) {
    if (auto* browser = qobject_cast<TBrowser*>(made))
      browser->SetParameter(AktuellerEinsatz().*feld);
  };
  registry.RegisterModuleWindow(name, window);
}

} // namespace

void InstallMasterdata(TProgramRegistry& registry)
{
  registry.RegisterModuleWindow(QStringLiteral("KontaktModulAction"),
                                [](QWidget* parent) -> QWidget* { return new TKontaktForm(parent); });
  RegisterEinsatzBrowser<TFilmForm>(registry, QStringLiteral("FilmModulAction"), &TAktuellerEinsatz::FilmID);
  RegisterKonzernForm(registry, QStringLiteral("KonzernModulAction"), kfdmKonzern);
  RegisterKonzernForm(registry, QStringLiteral("BetreiberModulAction"), kfdmBetreiber);
  RegisterKonzernForm(registry, QStringLiteral("TheaterModulAction"), kfdmTheater);
  RegisterEinsatzBrowser<TOrtForm>(registry, QStringLiteral("OrtModulAction"), &TAktuellerEinsatz::OrtID);
  registry.RegisterModuleWindow(QStringLiteral("StammdatenModulAction"),
                                [](QWidget* parent) -> QWidget* { return new TStammdatenDisplayForm(parent); });
}
