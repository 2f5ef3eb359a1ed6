/*
 * Keeps the module's hooks in one instance, made at first call.
 */
#include "payments/module/ZahlungseingangServices.h"

TZahlungseingangServices& ZahlungseingangServices()
{
  static TZahlungseingangServices services;
  return services;
}
