#pragma once
// The rules every writer of contact roles keeps. A contact is owned by no chain, operator or
// cinema: those records point to it through their role columns, and one contact may hold any number
// of roles at any number of records.
//
// - A record's office (its KontaktID) is replaced, never cleared.
// - A secondary role (accounting, external booking, marketing, social media, the cinema's booking
//   contact) is cleared by writing 0, and only while the contact being edited still holds it.
// - A contact that is the office of any record cannot be deleted; deleting one hands its secondary
//   roles back to the record's office (booking, accounting) or to none, and ends its place as a
//   chain's general contact, in the same transaction as the delete.

#include "framework/db/noxGlobalsUnit.h"

#include <QtCore/QString>

#include <optional>

// The refusal to delete a contact that is a record's office.
inline const QString KontaktHauptkontaktMeldung = QStringLiteral(
    "Dieser Kontakt ist der Hauptkontakt in einem Theater, Betreiber oder Konzern.  Löschen nicht möglich.");

// Chains, operators and cinemas whose office is the contact, summed.
int KontaktHauptkontaktAnzahl(int aKontaktID);

// Records that use the contact, each counted once: chains with it as office, operators with it as
// office, marketing, social-media or external booking contact, cinemas with it as office or booking
// contact.
int KontaktVerwendungAnzahl(int aKontaktID);
// Used by more than one record: the chain, operator and cinema window asks before editing it.
bool KontaktIstGemeinsam(int aKontaktID);

// What the contact windows remember for the session: the contact the network window's contact
// page stands on (which the contact browser selects when shown), the contact marked to be assigned
// elsewhere ("<ohne Kontakt>" while none), the role last chosen per level (chain, operator, cinema;
// 0 none), and the contact the user chose to edit without being asked again.
struct TKontaktMerker
{
  int CurrentKontaktID = 0;
  int MerkKontaktID = 0;
  QString MerkKontakt = QStringLiteral("<ohne Kontakt>");
  int KonzernKontaktMerkModus = 0;
  int BetreiberKontaktMerkModus = 0;
  int TheaterKontaktMerkModus = 0;
  int MerkBearbeitenKontaktID = 0;
};
inline TnoxSessionMemory<TKontaktMerker> KontaktMerker;
// The memory of the process's session.
inline TKontaktMerker& KontaktMerk()
{
  return KontaktMerker.For(*noxGlobals);
}

// The contact the user chose to edit without being asked again (KontaktMerk().MerkBearbeitenKontaktID;
// 0 and -1 both mean none).
bool KontaktOhneFrageBearbeiten(int aKontaktID);

// Deletes the contact after its secondary roles fell back, all in one transaction. Raises ENoxError
// with KontaktHauptkontaktMeldung, changing nothing, when it is a record's office; a database error
// (another session has just given it a role) rolls everything back and propagates.
void KontaktLoeschen(int aKontaktID);

// What a role editor writes into one role column for the contact `aKontaktID`: the contact when
// the role's box was ticked in the editor, 0 when a secondary role's box was cleared there and the
// column (as read inside the save) still holds the contact; nothing otherwise, so that what another
// workstation assigned meanwhile stays.
std::optional<int> KontaktRollenWert(bool aHauptrolle, bool aVorher, bool aJetzt, int aGelesen, int aKontaktID);
