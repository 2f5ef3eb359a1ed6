/*
 * Keeps the single services object in a function-local static, built on the first call.
 */
#include "payments/accounting/FibuServices.h"

TFibuServices& FibuServices()
{
  static TFibuServices services;
  return services;
}
