/*
 * Holds the single services object, built on first use; a reset assigns over it, so references
 * stay valid.
 */
#include "framework/util/noxCoreServices.h"

TnoxCoreServices& noxCoreServices()
{
  static TnoxCoreServices services;
  return services;
}

void ResetCoreServices()
{
  noxCoreServices() = TnoxCoreServices();
}
