/*
 * Holds the table through which other windows reach the main window, and switches the main
 * window's tool bars to suit a given form. Every member starts out callable, so callers need not
 * test the functions themselves, but they must expect null from those that return a pointer.
 * ShowMainToolbar goes through the same table and therefore does nothing visible while the
 * defaults are in place.
 */
#include "framework/forms/noxMainWindowServices.h"

#include <QtCore/QHash>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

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
  // Replaces the whole set in place, so no function that refers to a departed main window stays
  // behind, while references to the table remain valid.
  noxMainWindowServices() = DefaultServices();
}

void ShowMainToolbar(const QWidget* form)
{
  static const QString listToolBars[] = {QStringLiteral("EinsatzToolBar"),      QStringLiteral("FilmToolBar"),
                                         QStringLiteral("OrtToolBar"),          QStringLiteral("KonzernToolBar"),
                                         QStringLiteral("BoxofficeToolBar"),    QStringLiteral("StammdatenToolBar"),
                                         QStringLiteral("QueryExecutorToolBar")};
  // Forms may share a bar, as KDMForm and QueryExecutorForm do. A new bar must also be entered in
  // listToolBars above, or it would stay visible when another form takes over.
  static const QHash<QString, QString> toolBarOfForm = {
      {QStringLiteral("EinsatzForm"), QStringLiteral("EinsatzToolBar")},
      {QStringLiteral("FilmForm"), QStringLiteral("FilmToolBar")},
      {QStringLiteral("OrtForm"), QStringLiteral("OrtToolBar")},
      {QStringLiteral("KonzernForm"), QStringLiteral("KonzernToolBar")},
      {QStringLiteral("BoxofficeForm"), QStringLiteral("BoxofficeToolBar")},
      {QStringLiteral("StammdatenDisplayForm"), QStringLiteral("StammdatenToolBar")},
      {QStringLiteral("QueryExecutorForm"), QStringLiteral("QueryExecutorToolBar")},
      {QStringLiteral("KDMForm"), QStringLiteral("QueryExecutorToolBar")}};
  const auto& toolBar = noxMainWindowServices().ToolBar;
  for (const QString& name : listToolBars)
    if (QToolBar* bar = toolBar(name))
      bar->hide();
  // A null form is looked up under the empty name. Like any form not in the table, it leaves all
  // the listed bars hidden.
  const auto found = toolBarOfForm.constFind(form ? form->objectName() : QString());
  if (found == toolBarOfForm.constEnd())
    return;
  QToolBar* bar = toolBar(found.value());
  if (!bar)
    return;
  // For a bar the main window already manages, addToolBar only moves it, here back to the top
  // area.
  if (auto* mainWindow = qobject_cast<QMainWindow*>(bar->parentWidget()))
    mainWindow->addToolBar(Qt::TopToolBarArea, bar);
  // The loop above has hidden this bar as well, so it has to be shown explicitly.
  bar->show();
}
