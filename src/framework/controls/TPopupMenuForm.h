#pragma once
// The navigation popup of the module windows: the tiles of the calling window's actions above the
// title bar, the module switch below it. Module windows set `CallingForm` (the chain browser also
// `KonzernDisplayMode`) on the one popup window and show it; they bind their actions to the lines
// of their tiles (`Menu(name)->Item(caption)->SetAction`).

#include "framework/controls/TnoxBasisPopupForm.h"
#include "framework/controls/noxControlTypes.h"

#include <QtCore/QPointer>

class TnoxPopupMenu;
class TnoxPopupMenuItem;

class TPopupMenuForm : public TnoxBasisPopupForm
{
  Q_OBJECT

public:
  explicit TPopupMenuForm(QWidget* parent = nullptr);

  QWidget* CallingForm() const { return fCallingForm; }
  void SetCallingForm(QWidget* form) { fCallingForm = form; }
  noxKonzernFormDisplayMode KonzernDisplayMode() const { return fKonzernDisplayMode; }
  void SetKonzernDisplayMode(noxKonzernFormDisplayMode mode) { fKonzernDisplayMode = mode; }

  // A tile by its component name ("EinsatzPopupMenu", "ModulPopupMenu" ...), or none.
  TnoxPopupMenu* Menu(const QString& name) const;
  TnoxPopupMenuItem* KonzernHeaderMenu() const { return fKonzernHeaderMenu; }

protected:
  void PrepareMenus() override;

private:
  void CreateTiles();
  void ChooseTiles(const QString& caption, const QStringList& tiles);
  void ApplyKonzernMode();

  QPointer<QWidget> fCallingForm;
  noxKonzernFormDisplayMode fKonzernDisplayMode = kfdmNone;
  TnoxPopupMenuItem* fKonzernHeaderMenu = nullptr;
};
