/*
 * Holds the process-wide service pointer, null until SetRADOService stores one; a later call
 * replaces it.
 */
#include "shell/RADOServiceUnit.h"

namespace {
TRADOService* fService = nullptr;
}

TRADOService* RADOService()
{
  return fService;
}

void SetRADOService(TRADOService* service)
{
  fService = service;
}
