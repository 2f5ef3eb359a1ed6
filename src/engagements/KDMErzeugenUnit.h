#pragma once
// Creating a key for one row of the key window's work table from a preset, as "Anwenden (F5)",
// "Für alle anwenden" and the gap filling do. Two workstations may apply a preset to the same
// booking at once: the start week is read, the row's status recomputed and the key inserted in one
// transaction under a lock on the booking, so the second one sees the first one's key.

#include <QtCore/QDate>

struct TKDMVorgabe
{
  bool Laenger = false; // keys may run past the booking's last play week
  int Wochen = 0;
  QDate Bezugsdatum; // reference play week
  int Art = 0;       // kind for rows that do not play a whole week
  bool Drucken = false;
  int Theaterwechsel = 0;
};

// What the computation needs of the row.
struct TKDMVorgabeZeile
{
  QDate TerminVon;
  QDate TerminBis;
  QDate SpielwocheBis; // last play week of the booking
  int Status = 2;
};

struct TKDMVorgabeErgebnis
{
  bool Erzeugen = false;
  QDate Spielwoche;
  int Wochen = 0;
  int Art = 0;
};

// The key a preset gives for the row whose keys would start at startWoche: only a red row of a
// booking without cinema change gets one; whole-week rows (or short ones with kind 0) a whole-week
// key clipped to the run unless Laenger, other rows a one-week key of the preset kind for the
// reference week only. Fewer than one week creates nothing.
TKDMVorgabeErgebnis KDMAusVorgabeBerechnen(const TKDMVorgabeZeile& zeile, const TKDMVorgabe& vorgabe,
                                           const QDate& startWoche);

// Takes the booking's key lock for the rest of the open transaction.
void KDMBuchungSperren(int tbNr, int tbJahr);

// The first play week a new key of the booking starts with: the week after its last key, or its
// first play week without keys.
QDate KDMStartWoche(int tbNr, int tbJahr);

// Creates at most one key for the engagement row of tmp_kdmeinsatz, in its own transaction (or a
// savepoint of the caller's). True when a key was written. The row's status is recomputed for the
// shown play week before and after. Errors propagate; nothing of this row stays then.
bool CreateKDMFromPreset(int einsatzID, const QDate& spielwoche, const TKDMVorgabe& vorgabe);
