#pragma once
// What the list windows need from the program shell: the category assignment dialog and the
// one-line category frame. The shell installs both at start; until then category editing says
// that it is not yet available and no frame is shown.

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QWidget;

// What the category assignment dialog hands back after OK: the confirmed change as the ids of the
// categories unticked and newly ticked, and the two-line summary. A list window repeats it on
// another record through KategorieZuordnungSchreiben.
struct TKategorieZuordnung
{
  QList<int> Abgewaehlt;
  QList<int> Angewaehlt;
  QString HintString;
};

// Writes the change for the record `zuordnungID`, both parts or neither: the unticked and the
// newly ticked categories are removed (so the insert never meets an existing row), the newly
// ticked ones added. Raises when the database refuses.
void KategorieZuordnungSchreiben(const TKategorieZuordnung& aenderung, int zuordnungID);

struct TnoxDisplayServices
{
  // The category assignment dialog (record id, category group, parent); nothing on cancel.
  std::function<std::optional<TKategorieZuordnung>(int id, int gruppe, QWidget* parent)> KategorieDialog;
  // Makes the one-line category frame of the list windows (a widget with the properties
  // KategoriengruppeID and ZuordnungID and the invokable Refresh).
  std::function<QWidget*(QWidget* parent)> KategorieFrame;
};

// The services in use; members are empty until the shell sets them.
TnoxDisplayServices& noxDisplayServices();
// Empties them again (tests use it to undo their replacements).
void ResetDisplayServices();
