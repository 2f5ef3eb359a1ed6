#include "framework/forms/noxFormServices.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace {

bool Silent()
{
  return noxGlobals && noxGlobals->SilentMode;
}

QString ErrorText(const std::exception& error)
{
  if (const auto* nox = dynamic_cast<const ENoxError*>(&error))
    return nox->Message();
  return QString::fromLocal8Bit(error.what());
}

TnoxFormServices DefaultServices()
{
  TnoxFormServices services;
  services.ShowMessage = [](const QString& text) {
    if (!Silent())
      QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Mirandol"), text);
  };
  services.ShowDatabaseError = [](const QString& prefix, const std::exception& error) {
    if (!Silent())
      QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Fehler"), prefix + ErrorText(error));
  };
  services.AskYesNo = [](const QString& text, const QString& title) {
    if (Silent())
      return false;
    return QMessageBox::question(QApplication::activeWindow(), title, text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
  };
  services.EditScript = [](QWidget*, TScriptEngine&, const TnoxDefinitionList&) { return false; };
  services.ToggleInfoPanels = [] {};
  return services;
}

} // namespace

TnoxFormServices& noxFormServices()
{
  static TnoxFormServices services = DefaultServices();
  return services;
}

void ResetFormServices()
{
  noxFormServices() = DefaultServices();
}
