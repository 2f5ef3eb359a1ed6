/*
 * Starts and stops an optional plug-in through its exported `Init` and `Exit`. A single
 * process-wide slot holds the library from a completed start until unloading; its being filled is
 * the loaded state. Loading first unloads, so a repeated start ends the previous one before
 * connecting again.
 */
#include "framework/db/noxCustomerLibrary.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxCoreServices.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QByteArray>
#include <QtCore/QLibrary>
#include <QtSql/QSqlDatabase>

#include <memory>

namespace {

std::unique_ptr<QLibrary>& CustomerLibrary()
{
  static std::unique_ptr<QLibrary> library;
  return library;
}

void ShowCustomerPluginMissing()
{
  const QString message =
      QStringLiteral("noxZRCB5.DLL nicht gefunden. Wenden Sie sich bitte an Ihren Systemadministrator");
  const auto& showWarning = noxCoreServices().ShowWarning;
  if (noxGlobals->SilentMode || !showWarning)
    WriteEventLog(QStringLiteral("Mirandol"), message, TEventLogType::Error);
  else
    showWarning(message);
}

} // namespace

bool LoadCustomerPlugin()
{
  // Comes before the customer check, so a change to another customer also ends a plug-in still
  // running.
  UnloadCustomerPlugin();
  if (noxGlobals->noxKundennummer() != kKundeRheinfilm)
    return true;
  auto library = std::make_unique<QLibrary>(QStringLiteral("noxZRCB5"));
  using TInit = void (*)(int, const char*, const char*, const char*, const char*, const char*);
  // A library that loads but exports no `Init` counts as missing too.
  const auto init = library->load() ? reinterpret_cast<TInit>(library->resolve("Init")) : nullptr;
  if (!init) {
    ShowCustomerPluginMissing();
    return false;
  }
  const QSqlDatabase& connection = noxGlobals->Connection();
  // The byte arrays are named locals because `init` gets bare pointers into them, which must stay
  // valid throughout the call.
  const QByteArray server = noxGlobals->Servername().toLocal8Bit();
  const QByteArray database = SessionDatabaseName().toLocal8Bit();
  const QByteArray login = connection.userName().toLocal8Bit();
  const QByteArray password = connection.password().toLocal8Bit();
  const QByteArray folder = GetUserDataFolder().toLocal8Bit();
  init(0, server.constData(), database.constData(), login.constData(), password.constData(), folder.constData());
  CustomerLibrary() = std::move(library);
  return true;
}

void UnloadCustomerPlugin()
{
  // Emptying the slot first makes a second call return at once.
  std::unique_ptr<QLibrary> library = std::move(CustomerLibrary());
  if (!library)
    return;
  using TExit = void (*)();
  if (const auto exitRoutine = reinterpret_cast<TExit>(library->resolve("Exit")))
    exitRoutine();
  // Must follow `Exit`, whose code lies in the library; destroying a QLibrary alone would not
  // unload it.
  library->unload();
}

bool CustomerPluginLoaded()
{
  return CustomerLibrary() != nullptr;
}
