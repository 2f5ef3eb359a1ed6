#include "framework/display/noxDisplayServices.h"

TnoxDisplayServices& noxDisplayServices()
{
  static TnoxDisplayServices services;
  return services;
}

void ResetDisplayServices()
{
  noxDisplayServices() = TnoxDisplayServices();
}
