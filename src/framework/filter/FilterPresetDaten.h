#pragma once
// Filter presets in the table Filterpreset: listing the presets a user may load for a dialog,
// reading, writing and deleting one. Every value goes to the server as a bound parameter.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

struct TFilterPresetEintrag
{
  int FilterpresetID = 0;
  // The name as the preset box shows it: name + "-(Öff.)" or "-(Priv.)".
  QString Anzeige;
};

struct TFilterPresetDaten
{
  int FilterpresetID = 0; // 0: a new preset
  QString Filterpreset;
  QString Beschreibung;
  bool Oeffentlich = false;
  QString Filterformname;
  QByteArray Stream;
};

// The presets of the dialog that are public or written by the session's user, by id.
QList<TFilterPresetEintrag> ListFilterPresets(const QString& formName);
// Reads name, description, flag and stream; raises ENoxError when the preset does not exist.
TFilterPresetDaten ReadFilterPreset(int filterpresetID);
// Inserts or updates the preset in one transaction, stamped with the session's user and the
// server time; returns its id. A missing name or too long texts are refused before writing.
int SaveFilterPreset(const TFilterPresetDaten& daten);
void DeleteFilterPreset(int filterpresetID);
