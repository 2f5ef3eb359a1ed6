#pragma once
// The settlement booking of an engagement: the newest row of Buchung counts. The first booking of
// an engagement also takes the snapshot of its planning values into DispoDiff, once.

#include "framework/util/noxBetrag.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

class TnoxGlobals;

struct TBuchungWerte
{
  int EinsatzID = 0;
  int Besucher = 0;
  bool FFAausNetto = false;
  QDateTime Belegdatum;
  TnoxBetrag Kasse;
  TnoxBetrag FFA;
  TnoxBetrag MwStEnthalten;
  TnoxBetrag VgnSt;
  TnoxBetrag AKM;
  TnoxBetrag Investschilling;
  TnoxBetrag Theaterabgaben;
  TnoxBetrag Theaterzuschlag;
  int AbrechnungFehlerID = 0;
  bool Schaetzrechnung = false;
  int Freikarten = 0;
  QString AbrechnungJson; // stored as UTF-8 bytes
};

// Inserts the engagement's first booking (with the snapshot, unless one exists already) or
// overwrites its newest booking. Database errors are raised; callers that need the snapshot and
// the booking together hold a transaction. Returns true.
bool SaveBuchung(TnoxGlobals& session, const TBuchungWerte& werte);
