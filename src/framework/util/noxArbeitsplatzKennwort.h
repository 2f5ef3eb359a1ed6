#pragma once
// The passwords the program needs to send: the mail account of a company record and the FTP and
// REST logins of a query-engine definition. They are kept on the workstation, in the program's
// settings, never in the database: every login can call what the program calls, so a password the
// database hands to the sending path it hands to anybody. Each is kept per database and per key of
// its record, so that two databases or two records never share one.
//
// The settings hold them scrambled, and the settings file is readable by its owner alone.

#include <QtCore/QString>

#include <optional>

// What a password belongs to: the record kind and its key.
struct TArbeitsplatzKennwortSchluessel
{
  QString Art; // "Verleih", "RADOQuery/FTP", "RADOQuery/API"
  int ID = 0;
};

// The password kept for `schluessel` in the session's database; nullopt when none was ever kept
// (an emptied one is an empty text).
std::optional<QString> ArbeitsplatzKennwort(const TArbeitsplatzKennwortSchluessel& schluessel);
// Keeps `kennwort` (also an empty one) for `schluessel`. Raises ENoxError when the settings cannot
// be written.
void ArbeitsplatzKennwortSetzen(const TArbeitsplatzKennwortSchluessel& schluessel, const QString& kennwort);
