#pragma once
// The open items of one receipt while it is edited, without widgets: the lists the edit form shows
// (what the receipt paid when it was opened, what it got since, what the reference text and the
// amount search found, the operator's open items), their loading, order and sums, which actions
// the marks allow, and what a complete allocation needs. The edit form "Zahlungseingang" shows
// them; the posting reads AltList and AktuellList.
//
//   TZahlungseingangOPListe liste(*noxGlobals);
//   TZELadeParameter p;  p.ZahlungseingangID = id; p.Verwendungszweck = ...; p.BetreiberID = ...;
//   liste.LoadOPList(p);
//   for (t_OP* op : liste.Ansicht(verleihID)) ...   // the rows in view order
//
// An engagement is in at most one of the owned lists. All amounts are exact cents.

#include "payments/engine/OPUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <memory>
#include <vector>

class TnoxGlobals;

// What the receipt windows remember for the session: the amount tolerance of the last posted
// receipt, the pinned bank (0: none) and the pinned document number. Every new session starts it
// afresh.
struct TZahlungseingangMerk
{
  TnoxBetrag MerkBetragstoleranz;
  int MerkBankID = 0;
  QString MerkBelegnummer;
};
inline TnoxSessionMemory<TZahlungseingangMerk> ZahlungseingangMerker;

// The pick lists of the receipt windows: kinds of the rest, operators with their town, own bank
// accounts.
inline const QString kZEArtListeSQL =
    QStringLiteral("SELECT ZahlungseingangArtID ID, ZahlungseingangArt Bezeichnung FROM ZahlungseingangArt ORDER BY 1");
inline const QString kZEBetreiberListeSQL =
    QStringLiteral("SELECT BetreiberID ID, Betreiber || ' / ' || COALESCE(Ort, '') Bezeichnung FROM qryBetreiber "
                   "ORDER BY Betreiber, Ort");
inline const QString kZEVerleihbankListeSQL =
    QStringLiteral("SELECT VerleihbankID ID, Verleihbank Bezeichnung FROM Verleihbank ORDER BY Verleihbank");

// The status sets of "anzeigen: ", in the order of the box.
struct TZEAnzeigeFilter
{
  QString Text;
  QString Statusliste; // comma list of TBStatusNeu values
};
const std::vector<TZEAnzeigeFilter>& ZEAnzeigeFilter();
// The set the form starts with, while the box shows its third entry.
inline const QString kZEAnzeigeFilterStart = QStringLiteral("2,4,5");

// A booking number handed to the form as text: digit runs separated by single other characters
// ("1234/12/2024", "1234-12-24"). The week is read only when at least two characters follow its
// separator, the year likewise; a year of one to three digits below 80 lies in 2000 + value,
// otherwise in 1900 + value; no year is the current one. TBWoche is 0 when none was read.
struct TZETBTeile
{
  int TBNr = 0;
  int TBWoche = 0;
  int TBJahr = 0;
};
TZETBTeile ZETBTeileLesen(const QString& text, int aktuellesJahr);

// The short status text of the list ("OP", "ABG" ...; "unbek." for any other value).
QString ZEStatusText(int tbStatus);

// The columns of the list, in view order.
enum class TZESpalte {
  TBNr = 0,
  Status,
  Termin,
  Film,
  Theater,
  Rechnungsbetrag,
  Restbetrag,
  VZBisher,
  VZNeu,
  DieseZahlung,
  Ausbuchen,
};

// The order of two items by a column's key: negative, 0 or positive.
int CompareOP(const t_OP& a, const t_OP& b, TZESpalte spalte);

// The texts of an item's row, one per column in view order.
QStringList ZEZeilenTexte(const t_OP& op);

// The backgrounds of an item's row by its state: marked, already paid before, assigned to this
// receipt, found by the purpose, found by the amount. An invalid colour leaves the list's default.
struct TZEZeilenFarben
{
  QColor Markiert;
  QColor Alt;
  QColor Zugewiesen;
  QColor Zweck;
  QColor Betrag;
};

// The background of an item's row: the first of the states above that it is in.
QColor ZEZeilenfarbe(const t_OP& op, const TZEZeilenFarben& farben);

// An amount as the receipt dialogs show it in their fields and sums (the mask "0.00").
QString ZEBetragText(const TnoxBetrag& betrag);

struct TZELadeParameter
{
  int ZahlungseingangID = 0; // 0 for a new receipt: no earlier payments
  QString Verwendungszweck;
  TnoxBetrag GespeicherterRestbetrag; // the stored remainder; the amount search runs only above 0
  TnoxBetrag Betragstoleranz;
  QString AnzeigeFilter = kZEAnzeigeFilterStart;
  int BetreiberID = -1; // the operator box's key, -1 when none is chosen
};

// Which date of a receipt's payments the records carry as their payment date: the document date
// the payment was booked with, or when it was entered.
enum class TZEZahlungsdatum { Belegdatum, Erfassung };

// The open-item search of the manual allocation: the operator's items of the status set, or the
// items of one booking number typed as text ("1234", "1234-12", "1234-12-26").
struct TZEManuellSuche
{
  int BetreiberID = -1; // -1 when none is chosen
  QString TBText;
  QString Statusliste = kZEAnzeigeFilterStart;
  int ZahlungseingangID = 0;
  int AktuellesJahr = 0;
};

// Which allocation actions the marks allow.
struct TZEAktionen
{
  bool KomplettMVZ = false;
  bool Komplett = false;
  bool Individuell = false;
  bool AlteZuerst = false;
  bool EinzelnerOP = false;
};

// What an allocation of the marked items starts from.
struct TZEBedarf
{
  TnoxBetrag Verfuegbar; // the unallocated rest plus what the taking-part items hold
  TnoxBetrag Benoetigt;  // what the items would hold after a complete allocation
  bool Fehlbetrag = false;
  std::vector<t_OP*> Beteiligte; // the highlighted or marked items, in view order
};

class TZahlungseingangOPListe
{
public:
  using TListe = std::vector<std::unique_ptr<t_OP>>;

  explicit TZahlungseingangOPListe(TnoxGlobals& session);

  // Reloads every list but AktuellList from the database; errors propagate.
  void LoadOPList(const TZELadeParameter& parameter);
  // Reloads AltList alone: what the receipt paid.
  void LoadAltList(int zahlungseingangID, TZEZahlungsdatum datum = TZEZahlungsdatum::Belegdatum);
  // Replaces OPList by the items `suche` finds that are in neither AltList nor AktuellList; nothing
  // is searched (and OPList stays empty) without an operator and without a booking number. A typed
  // week is compared exactly; without one every week of the number and year is found.
  void SucheOPs(const TZEManuellSuche& suche);
  // Drops what was allocated since opening (a change of the operator).
  void AktuellVerwerfen() { fAktuellList.clear(); }

  const TListe& AltList() const { return fAltList; }
  const TListe& AktuellList() const { return fAktuellList; }
  const TListe& ZweckList() const { return fZweckList; }
  const TListe& BetragList() const { return fBetragList; }
  const TListe& OPList() const { return fOPList; }
  std::vector<t_OP*>& VZOPs() { return fVZOPs; }

  // The rows in view order: AltList, AktuellList, ZweckList, BetragList, then the items of OPList
  // of the distributor (all when verleihID <= 0).
  std::vector<t_OP*> Ansicht(int verleihID) const;
  t_OP* Finden(int einsatzID) const;

  // Sorts every list on its own. A click on the sorted column reverses the order; another column
  // starts ascending.
  void SpalteGeklickt(TZESpalte spalte);
  void Sortieren();
  TZESpalte SortierteSpalte() const { return fSpalte; }
  bool Absteigend() const { return fAbsteigend; }

  // Moves every item of the search lists that got an amount into AktuellList.
  void ZugewieseneUebernehmen();

  // The items to write off, in view order.
  std::vector<t_OP*> Auszubuchen(int verleihID) const;

  // ---- figures of a view ----------------------------------------------------------------------
  // The sum of dieseZahlung over the rows.
  static TnoxBetrag Zugewiesen(const std::vector<t_OP*>& rows);
  // Sums over the highlighted or marked rows: with interest (the items' Restbetrag) and without.
  static TnoxBetrag MVZSumme(const std::vector<t_OP*>& rows, const QSet<int>& hervorgehoben);
  static TnoxBetrag OVZSumme(const std::vector<t_OP*>& rows, const QSet<int>& hervorgehoben);
  // The actions the rows allow with `restbetrag` unallocated.
  static TZEAktionen Aktionen(const std::vector<t_OP*>& rows, const QSet<int>& hervorgehoben,
                              const TnoxBetrag& restbetrag);
  // What an allocation in `modus` needs: the unmarked rows keep their amounts, the marked ones in
  // the complete modes get their target with the same interest flag as the allocation itself, so
  // that a direct run never hands out more than the receipt holds.
  static TZEBedarf Bedarf(const std::vector<t_OP*>& rows, const QSet<int>& hervorgehoben, noxZuweisungsmodus modus,
                          bool mvz, const TnoxBetrag& restbetragBox, const TnoxBetrag& betragBox);

private:
  void AltListLaden(int zahlungseingangID, TZEZahlungsdatum datum, QSet<int>& vorhanden);
  // Appends the engagements the search statement finds that are not listed yet, then sorts.
  void SuchzeilenAnfuegen(const QString& sql, const QVariantList& params, QSet<int>& vorhanden, bool ohneKleineZinsen);

  TnoxGlobals& fSession;
  TListe fAltList;
  TListe fAktuellList;
  TListe fZweckList;
  TListe fBetragList;
  TListe fOPList;
  std::vector<t_OP*> fVZOPs;
  TZESpalte fSpalte = TZESpalte::TBNr;
  bool fAbsteigend = false;
};

class TZahlungseingangBuchung;

// Hands a receipt window's open items to its posting: the receipt's payments as opened, the new
// allocations and the write-offs among the rows of the distributor `verleihID` (all when <= 0).
void BuchungslistenUebergeben(const TZahlungseingangOPListe& liste, int verleihID, TZahlungseingangBuchung& buchung);
