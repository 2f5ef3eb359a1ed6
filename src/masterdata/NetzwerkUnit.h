#pragma once
// Rules of the cinema network that the chain, operator and cinema editors apply while they save: the
// postal address row that several records may share, and the name of the office contact that follows
// the record's name while it is typed.

#include <QtCore/QString>

// The records that hold an address row.
enum class TAdresseHalter { Konzern, Betreiber, Theater };

// The address as the editor holds it. `Land` is the chain's free country text; operators and cinemas
// show their town's distribution country instead and store an empty text.
struct TNetzwerkAdresse
{
  QString Strasse;
  QString PLZ;
  int OrtID = 0;
  QString Land;
};

// How many chains, operators and cinemas point to the address row.
int AdresseReferenzen(int adresseID);

// Saves the address of the record `id` of the holder's table inside the caller's save transaction (or
// a transaction of its own) and returns the key the record must point to. Street, postcode and the
// chain's country text are stored trimmed.
// - A new record (id 0 or less, also a copied cinema) gets a new row.
// - An existing record whose row only it uses has that row changed in place.
// - An existing record whose row others share (or the "none" row 0) gets a new row and is pointed to
//   it; the others keep the old row unchanged.
// Raises ENoxError when the record is no longer there; the caller's save then rolls back whole.
int SaveAdresse(TAdresseHalter halter, int id, const TNetzwerkAdresse& adresse);

// The office contact's name once the record's name became `name`: "Büro: " followed by the name while
// the contact's name is empty or still begins with "Büro: "; a name the user gave the contact stays.
QString BueroKontaktName(const QString& kontaktName, const QString& name);
