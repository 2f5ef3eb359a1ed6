#include "framework/forms/noxMainWindowServices.h"

namespace {

TnoxMainWindowServices DefaultServices()
{
  TnoxMainWindowServices services;
  services.MainForm = []() -> QWidget* { return nullptr; };
  services.ToolBar = [](const QString&) -> QToolBar* { return nullptr; };
  services.HistoryNextButton = []() -> QToolButton* { return nullptr; };
  services.HistoryPreviousButton = []() -> QToolButton* { return nullptr; };
  services.ReklameButton = []() -> QToolButton* { return nullptr; };
  services.ActionList = [] { return QList<QAction*>(); };
  services.FilterProlongationChecked = [] { return false; };
  services.AutoSuchmodusChecked = [] { return false; };
  services.ProtokollEinblendenChecked = [] { return false; };
  services.SetProtokollEinblendenChecked = [](bool) {};
  services.VersionsInfo = [] {};
  return services;
}

} // namespace

TnoxMainWindowServices& noxMainWindowServices()
{
  static TnoxMainWindowServices services = DefaultServices();
  return services;
}

void ResetMainWindowServices()
{
  noxMainWindowServices() = DefaultServices();
}
