/*
 * Holds the one shared set of builders, created empty on first use.
 */
#include "framework/script/noxScriptServices.h"

TnoxScriptServices& noxScriptServices()
{
  static TnoxScriptServices services;
  return services;
}

void ResetScriptServices()
{
  noxScriptServices() = TnoxScriptServices();
}
