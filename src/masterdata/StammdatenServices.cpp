#include "masterdata/StammdatenServices.h"

TStammdatenServices& StammdatenServices()
{
  static TStammdatenServices services;
  return services;
}
