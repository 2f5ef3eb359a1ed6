#pragma once
// The dunning run: selects the open items and missing settlements of engagements (view qryMahnung)
// into the session table tmp_mahnung, raises their dunning levels there, sets the dunning fees per
// operator and renders the letters from a template of query-engine folder 800011, either into one
// PDF that is shown (PDF mode) or one PDF per operator stored in an unprinted print job of kind 10
// (print-job mode). In a run over many operators an operator whose letter would ask for nothing (its
// "Zu zahlen" not above 0 and no settlement missing) gets no letter and no raise; the run names
// such operators. The raised levels reach the engagements only for letters that were rendered:
// in PDF mode after the one PDF exists, in print-job mode per operator in the transaction that
// stores its job. An operator whose letter could not be rendered gets neither a job nor a raise.
// An engagement that another workstation changed since the run read it (its level, its last
// dunning, or its remainder by a payment) keeps that workstation's values; the run names it.
//
// The run works on the session it is given, the letters' table and rendering through the dunning
// services (MahnungDienste) on that session too.
//
//   TMahnungLaufOptionen o;
//   o.Auswahl.Art = 2;
//   o.VorlageID = 4711;
//   const TMahnungLaufErgebnis e = MahnungLaufen(session, o); // raises ENoxError / server errors

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class TnoxGlobals;

// What the run needs of the query engine, on the run's session; the program fills them. While
// either is empty a run says "Diese Funktion ist noch nicht verfügbar." and writes nothing.
struct TMahnungDienste
{
  // Builds the session table tmp_mahnung for a WHERE clause over qryMahnung (made of numbers
  // only), payments considered up to `zahlungenBis`, with `nurGuthaben` only operators with a
  // credit. Database errors are raised.
  std::function<void(TnoxGlobals& session, const QString& where, const QDate& zahlungenBis, bool nurGuthaben)>
      TabelleErstellen;
  // Renders the letters of template `radoQueryID` for `where` into `outfile`; raises ENoxError with
  // the reason.
  std::function<void(TnoxGlobals& session, int radoQueryID, const QString& outfile, const QString& where, int firmaID,
                     int verleihID, bool downloadTemplate)>
      BriefeErstellen;
};

// The services in use; empty until the program sets them.
TMahnungDienste& MahnungDienste();

// The country groups offered behind the countries, with their keys.
inline constexpr int kVerleihlandGruppeErste = 10001;
inline constexpr int kVerleihlandGruppeLetzte = 10005;
// The text of a country group's key; empty for any other key.
QString VerleihlandGruppeText(int key);

// What the letters are selected by. Every id below 1 (the chain: below 0) means "none chosen".
struct TMahnungAuswahl
{
  int Art = 0;                // 0 "ABRF + OP", 1 "nur ABRF", 2 "nur OP", 3 operators with credit
  bool NichtFaellige = false; // "auch nichtfällige OPs anzeigen"
  int FirmaID = 0;
  int VerleihID = 0;
  int FilmID = 0;
  int KonzernID = -1;
  int BetreiberID = 0;
  int VerleihlandKey = -1; // a country's id or a group key; below 0 none
};

// The WHERE clause over qryMahnung, made of numbers only.
QString BuildMahnungSQL(const TMahnungAuswahl& a);

// Raises the dunning level of every engagement in tmp_mahnung that is missing its settlement or open
// and due (status 3 or 5) by one, with `zeitraum14` only when it was never dunned or last dunned at
// least 14 days ago (an engagement dunned before without a date is not raised then). The raised
// engagements as read before the raise go to the session table tmp_mahnstufe_gelesen.
void ErhoeheMahnstufen(TnoxGlobals& session, bool zeitraum14);

// Builds tmp_mahnung for `where` (kind 3: only operators with credit), raises the levels when asked
// and sets the fee per operator: 10.00 on every row of an operator with an item at level 3, 15.00
// when one is above 3.
void SetMahnkosten(TnoxGlobals& session, const QString& where, const QDate& zahlungenBis, int art, bool erhoehen,
                   bool zeitraum14);

struct TMahnungLaufOptionen
{
  TMahnungAuswahl Auswahl;
  QDate ZahlungenBis = QDate::currentDate();
  bool MahnstufeErhoehen = false;
  bool Zeitraum14 = true;
  bool Druckjobs = false;
  int VorlageID = 0;
  // The status line, told before each step of the run (each operator's letter in print-job mode);
  // the caller may process events there. May be empty.
  std::function<void(const QString&)> Status;
};

struct TMahnungLaufErgebnis
{
  int Zeilen = 0;            // rows of tmp_mahnung; 0: nothing rendered or written
  QString PdfDatei;          // PDF mode: the rendered letters, to be shown
  int Druckjobs = 0;         // print-job mode: jobs stored
  QStringList Uebersprungen; // print-job mode: operators whose letter could not be rendered
  QStringList OhneForderung; // operators left out because their letter would ask for nothing
  QStringList NichtErhoeht;  // TB numbers of engagements changed meanwhile, whose level was left as it is
};

// The run. A server error or, in PDF mode, a failed render raises; nothing of the failed step is
// written. In print-job mode each operator's job and level write-back are committed together.
TMahnungLaufErgebnis MahnungLaufen(TnoxGlobals& session, const TMahnungLaufOptionen& o);

// The message that lists the operators who got no letter because nothing is to be paid and no
// settlement is missing.
QString MahnungOhneForderungText(const QStringList& betreiber);

// The message that lists the operators whose letters were skipped.
QString MahnungUebersprungenText(const QStringList& betreiber);

// The message that lists the engagements whose level was not raised because another workstation
// changed them meanwhile.
QString MahnstufenNichtErhoehtText(const QStringList& einsaetze);
