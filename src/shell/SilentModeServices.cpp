/*
 * Creates one table on the first call; later calls share it.
 */
#include "shell/SilentModeServices.h"

TSilentModeServices& SilentModeServices()
{
  static TSilentModeServices services;
  return services;
}
