#pragma once
// The licence settlement: a run settles one film's paid engagements for its licensor, and the split
// of each engagement's shared total between distributor and licensor.
//
// A run (TLizenzabrechnung) selects the film's engagements paid up to a day, stamps their journal
// rows, fills one Lizenzabrechnung row per engagement with the journal's sums and the film's terms,
// computes the shared total and the licensor's percentage, and unless the film is settled by the
// percentage alone (the fast lane) splits every engagement by its rules or the film's script
// (settlement::TEinsatz). Asked to mark, it sets the engagements' licence date and records the run's
// totals. All of it is one transaction: a failure at any step leaves journal stamps, licence rows,
// licence dates, the engagements' "licence processing" flags and the totals as they were. Runs of
// one film are serialised across workstations by an advisory lock, and the engagements are chosen
// only once the lock is held, so that a second workstation finds the first one's engagements
// already settled.

#include "framework/script/noxScripterClass.h"
#include "framework/util/noxBetrag.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QSqlRecord;
class TnoxGlobals;

namespace settlement {

// The terms of one engagement's split and its shared total.
struct TLizenzBedingungen
{
  TnoxBetrag AnteilGesamt;     // G
  TnoxSatz ProzentLizenzgeber; // P, 1 = 100 %
  TnoxBetrag GarantieVerleih;  // GV
  TnoxBetrag GarantieLizenzgeber;
  TnoxBetrag Mindestnetto;
  int GarantieNurErsteWoche = 0; // W1: the distributor's guarantee counts in week 1 only
  int Festanteil = 0;            // FA: the distributor's guarantee comes off before the percentage
  int TBWoche = 1;
};

struct TLizenzAnteile
{
  TnoxBetrag Verleih;
  TnoxBetrag Lizenzgeber;
};

// The licence rules: how the total is shared between distributor and licensor. The two shares add
// up to the total to the cent; products are rounded by RoundDecimals.
TLizenzAnteile LizenzRegeln(const TLizenzBedingungen& b);

// The running totals of one run: the shared totals and licensor's shares of the film up to the
// engagement being split, primed from the first engagement's to-date values.
struct TLizenzLaufSummen
{
  TnoxBetrag AnteilGesamtBisher;
  TnoxBetrag AnteilLizenzgeberBisher;
  TnoxBetrag AnteilVerleihBisher() const { return AnteilGesamtBisher - AnteilLizenzgeberBisher; }
};

// One engagement's licence row as the film's settlement script sees it. The script (the film's
// Script) runs its routine "Lizenzabrechnung"; constants are copies taken at creation, variables are
// read back after the script ran.
class TEinsatz : public TnoxScripterClass
{
public:
  // Without an engagement: the vocabulary and the script only (the licensor dialog's syntax check).
  explicit TEinsatz(const QString& script);
  // The engagement's row of qryLizenzabrechnungV2. With aInitializeClassVars the run's totals start
  // from the row's to-date values.
  TEinsatz(const QSqlRecord& row, const QString& script, bool aInitializeClassVars, TLizenzLaufSummen& summen);
  // Reads the row of the engagement first; a missing row gives zeros everywhere.
  static std::unique_ptr<TEinsatz> Create(TnoxGlobals& session, int id, const QString& script,
                                          bool aInitializeClassVars, TLizenzLaufSummen& summen);
  ~TEinsatz() override;

  // The split: by the script when there is one (its result final when it sets Handled), else by the
  // rules. Adds the total and the licensor's share to the run's totals. False when the script failed
  // (Fehler() says why); nothing is added then.
  bool Lizenzabrechnen();
  // Writes total, terms, remark, licensor's share and the totals after this engagement.
  void LizenzabrechnungToDB(TnoxGlobals& session) const;
  // The routine the script must have; does nothing (the totals are primed only by the constructor).
  void InitClassVariables() {}
  QString Fehler() const { return fFehler; }

  static const QString kRoutine;

  int EinsatzID = 0, TBNr = 0, TBWoche = 0, TBJahr = 0, FilmID = 0, FilmNr = 0;
  QDateTime TerminVon, TerminBis, BezahltDatum;
  TnoxBetrag LMGarantie;
  TnoxSatz LMSatz;
  int fBesucherBisher = 0, fBesucher = 0;
  TnoxBetrag fTheaterBrutto, fTheaterBruttoBisher, fTheaterNetto, fTheaterNettoBisher;
  TnoxBetrag FilmmieteNetto, NebenkostenNetto, FilmmieteBrutto, NebenkostenBrutto;
  TnoxBetrag fRZNetto, fVPFNetto, fZuschlag3DNetto, fBumaGimaNetto, fBumaSecamNetto;
  TnoxBetrag fRZBrutto, fVPFBrutto, fZuschlag3DBrutto, fBumaGimaBrutto, fBumaSecamBrutto;
  TnoxBetrag RechnungsbetragNetto, RechnungsbetragBrutto;
  TnoxBetrag fAnteilGesamt, VerleihBrutto;
  TnoxBetrag fAnteilVerleih, fAnteilLizenzgeber;
  TnoxSatz fProzentLizenzgeber;
  TnoxBetrag GarantieLizenzgeber, GarantieVerleih, Mindestnetto;
  int GarantieNurErsteWoche = 0, Festanteil = 0;
  QString Bemerkung;

private:
  void Laden(const QSqlRecord& row);
  void RegisterVocabulary();
  bool ScriptAusfuehren();

  TLizenzLaufSummen fEigeneSummen;
  TLizenzLaufSummen& fSummen;
  QString fScript;
  QString fFehler;
  // the script's variables, read back after it ran; amounts and the rate as exact decimals
  TScriptDecimal vAnteilGesamt, vAnteilLizenzgeber, vProzentLizenzgeber, vGarantieVerleih, vGarantieLizenzgeber,
      vMindestbetrag;
  int vGarantieNurErsteWoche = 0, vFestanteil = 0;
  QString vBemerkung;
};

// Where a run reports what it does: a status text and the progress (position of maximum). Either may
// be empty.
struct TLizenzAnzeige
{
  std::function<void(const QString& text)> Status;
  std::function<void(int position, int maximum)> Fortschritt;
};

class TLizenzabrechnung
{
public:
  // Reads the film's script, short title and kind list. aStempel is the run's licence date (its
  // milliseconds are dropped); in a recalculation the earlier run's. Raises ENoxError when the film
  // does not exist.
  TLizenzabrechnung(TnoxGlobals& session, int aFirmaID, int aFilmID, const QDateTime& aMaxBezahltdatum,
                    const QDateTime& aStempel, const QString& aGrundWarum, bool aMarkieren, bool aNeuberechnen);
  ~TLizenzabrechnung();
  TLizenzabrechnung(const TLizenzabrechnung&) = delete;
  TLizenzabrechnung& operator=(const TLizenzabrechnung&) = delete;

  // Runs the settlement; true when engagements were settled. No engagements give false with the
  // status "Keine Einsätze gefunden" (a recalculation still records a totals row of zeros). A
  // failure rolls everything back and raises ENoxError (the caller's window shows it); Fehler()
  // holds its text. Inside a caller's transaction the run is a savepoint of it.
  bool Execute();

  TLizenzAnzeige Anzeige;
  QString Fehler() const { return fFehler; }
  bool FastLane() const { return FLizenzabrechnungFastLane; }
  const QStringList& AbzuegeList() const { return FAbzuegeList; }
  QDateTime Zeitstempel() const { return fZeitstempel; }
  // The number of engagements the last Execute settled.
  int Anzahl() const { return fAnzahl; }

private:
  void Ausfuehren(bool& gefunden);
  QList<int> Verrechnungsarten() const;
  QString AnteilGesamtSetzen(const QStringList& summen) const;
  void Einzeln();
  void Markieren();
  void LeereSumme(const QDateTime& jetzt);
  void Status(const QString& text) const;
  void Fortschritt(int position, int maximum) const;

  TnoxGlobals& fSession;
  bool FLizenzabrechnungFastLane = false;
  QStringList FAbzuegeList;
  QString fScript;
  int fFilmID = 0, fFirmaID = 0;
  QDateTime fZeitstempel;
  bool fMarkieren = false;
  QDateTime fMaxBezahltdatum;
  bool fNeuberechnen = false;
  QString fKurztitel;
  QString fGrundWarum;
  QString fFehler;
  QDateTime fJetzt;
  int fAnzahl = 0;
};

// One earlier run of a film as the recalculation lists it: its licence date and the paid-until
// date of its totals row (null when it has none).
struct TLizenzLauf
{
  QDateTime Lizenzdatum;
  QDateTime Bezahltdatum;
};
// The film's runs from `abLizenzdatum` on (all when it is null), oldest first or newest first. Each
// run's paid-until date is read from the film's own totals rows.
QList<TLizenzLauf> LizenzLaeufe(TnoxGlobals& session, int filmID, const QDateTime& abLizenzdatum, bool neuesteZuerst);

struct TLizenzNeuberechnung
{
  int Laeufe = 0;
  QStringList Fehler; // one text per failed run
};
// Runs every run of the film from `abLizenzdatum` on again, oldest first, under its licence date
// and paid-until date, with marking and the reason. A failing run ends the recalculation, so that
// the later runs keep their figures instead of being settled on top of its old ones; it is named in
// the result.
TLizenzNeuberechnung LizenzabrechnungenNeuBerechnen(TnoxGlobals& session, int filmID, const QString& grund,
                                                    const TLizenzAnzeige& anzeige, const QDateTime& abLizenzdatum);

} // namespace settlement
