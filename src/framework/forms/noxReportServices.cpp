#include "framework/forms/noxReportServices.h"

TnoxReportServices& noxReportServices()
{
  static TnoxReportServices services;
  return services;
}

void ResetReportServices()
{
  noxReportServices() = TnoxReportServices();
}
