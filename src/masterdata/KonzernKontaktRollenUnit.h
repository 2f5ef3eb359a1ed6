#pragma once
// The roles in which the network window gives a remembered contact to a chain, operator or cinema:
// per level the role's number, the caption of its menu item, the column it writes and the caption
// of the repeat button. The last role chosen per level lives in the contact memory of the session
// (KontaktMerk(): KonzernKontaktMerkModus, BetreiberKontaktMerkModus, TheaterKontaktMerkModus;
// 0 = none), so it carries over from one record of the level to the next.
//
//   if (const TKonzernKontaktRolle* rolle = KonzernKontaktRolle(kfdmBetreiber, 2))
//     KonzernKontaktZuordnen(*rolle, KontaktMerk().MerkKontaktID, betreiberID); // BuHKontaktID

#include "framework/controls/noxControlTypes.h"

#include <QtCore/QString>

#include <vector>

struct TKonzernKontaktRolle
{
  noxKonzernFormDisplayMode Ebene;
  int Wert;
  QString Menuepunkt;  // "Buchhaltung"
  QString Tabelle;     // "Betreiber"; its key column is the table's name with "ID"
  QString Spalte;      // "BuHKontaktID"
  QString Wiederholen; // "als BuH"
};

// The caption of the repeat button while its level has no role it knows.
inline const QString KonzernKontaktOhneRolle = QStringLiteral("wie vorher");

// Every role, by level and number.
const std::vector<TKonzernKontaktRolle>& KonzernKontaktRollen();
// The role of that number at the level; none for a number the level does not know.
const TKonzernKontaktRolle* KonzernKontaktRolle(noxKonzernFormDisplayMode aEbene, int aWert);
// "als BuH" …, or "wie vorher".
QString KonzernKontaktWiederholenCaption(noxKonzernFormDisplayMode aEbene, int aWert);

// The session's last role of the level; none for screens and for no level.
int* KontaktMerkModus(noxKonzernFormDisplayMode aEbene);

// The refusal when the remembered contact is gone: another workstation has deleted it since.
inline const QString KontaktNichtMehrVorhandenMeldung = QStringLiteral("Der Kontakt ist nicht mehr vorhanden.");
// The refusal when the record is gone.
inline const QString DatensatzNichtMehrVorhandenMeldung = QStringLiteral("Der Datensatz ist nicht mehr vorhanden.");

// Writes the contact into the role's column of the record, in one transaction. The contact is held
// against deletion until the commit; a contact or record already gone raises ENoxError with the
// messages above and writes nothing. Database errors propagate.
void KonzernKontaktZuordnen(const TKonzernKontaktRolle& aRolle, int aKontaktID, int aDatensatzID);

// Takes the contact off the chain's general contacts. The chain's office stays, whatever the
// caller believes it to be: the office is compared with the chain's row as it is now.
void KonzernKontaktEntfernen(int aKonzernID, int aKontaktID);
