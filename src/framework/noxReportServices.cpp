/*
 * Holds the process-wide report services, created on the first call.
 */
#include "framework/noxReportServices.h"

TnoxReportServices& noxReportServices()
{
  static TnoxReportServices services;
  return services;
}
