#pragma once
// The direct-debit run: the working list tmp_Lastschriftliste of the engagements to collect from
// the operators who gave a mandate, their execution dates, mandate references and pre-notification
// texts; storing the run in table Lastschrift and marking the engagements; mailing the
// pre-notifications; reloading a stored run for a later print.
//
// The list is built set-based in one statement. The mandate reference is the operator's customer
// number padded to at least 8 digits, the run's time stamp as 14 digits and the item's number within
// its operator padded to at least 3 ("00000427/20250312143005/002"); longer numbers stand whole, so
// no two items of a run share a reference. An operator without customer number gets none, and such
// a list cannot be stored. Execution dates are days on which payments settle: a date that is none
// becomes the next one (Verschoben says which). The texts are composed here, never in SQL, and
// written back as one bound parameter; they are composed again whenever the execution dates change.

#include "framework/util/noxBetrag.h"
#include "framework/util/noxCodes.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <exception>
#include <functional>

class TnoxGlobals;

// The own account the run collects to (table Verleihbank).
struct TLastschriftKonto
{
  int VerleihbankID = 0;
  QString Verleihbank;
  QString Kontoname;
  QString Kontoinhaber;
  QString IBAN;
  QString BIC;
  QString GlaeubigerID;
  QString PrenotificationText;
};

// Reads account `verleihbankID`; an unknown id gives an empty account with that id.
TLastschriftKonto LastschriftKontoLesen(TnoxGlobals& session, int verleihbankID);

// The text used when the account has none of its own.
QString LastschriftStandardText();

// The pre-notification of one item: the account's template when it is not blank, else the
// built-in text, with its placeholders (case ignored) replaced: {GläubigerID} and {Kontoinhaber} from
// the account, {Verwendungszweck}, {Betrag} (decimal comma, no fixed decimals), {Mandatsreferenz},
// {IBAN}, {Ausführungsdatum} ("dd.MM.yyyy") from the item. A run composes thousands of texts, so the
// template is taken apart once; values are never searched for placeholders again.
class TPrenotificationVorlage
{
public:
  explicit TPrenotificationVorlage(const TLastschriftKonto& konto);
  QString Text(const QString& verwendungszweck, const TnoxDezimal& betrag, const QString& mandatsreferenz,
               const QString& iban, const QDate& ausfuehrungsdatum) const;
  // the same into `text`, which keeps its buffer from one item to the next
  void Schreiben(QString& text, const QString& verwendungszweck, const TnoxDezimal& betrag,
                 const QString& mandatsreferenz, const QString& iban, const QDate& ausfuehrungsdatum) const;
  // the template's length without its placeholders
  qsizetype Laenge() const { return fLaenge; }

private:
  // a literal piece of the template followed by the item value `Wert` (-1: none)
  struct TStueck
  {
    QString Text;
    int Wert = -1;
  };
  QString GlaeubigerID;
  QString Kontoinhaber;
  QList<TStueck> Stuecke;
  qsizetype fLaenge = 0;
};

// One mail of the pre-notification series as the mail dialog shows it and the user leaves it.
struct TLastschriftMail
{
  QString To;
  QString CC;
  QString BCC;
  QString Subject;
  QString Body;
};

// The mail dialog's results.
enum TLastschriftMailErgebnis : int {
  lmOK = 1,
  lmAbbruch = 2,
  lmOKFuerAlle = 12,
  lmAbbrechenFuerAlle = 13,
};

// What a pre-notification series takes from its caller. The series runs only with a dialog and a
// mail routine; the other two may be empty.
struct TPrenotificationSchritte
{
  // Shows one mail and leaves the user's edits in `mail`; one of TLastschriftMailErgebnis.
  std::function<int(TLastschriftMail& mail)> MailDialog;
  // Sends one mail as company `verleihID`'s accounting sender; true once the mail server took it.
  // The routine tells the user of its own failures.
  std::function<bool(int verleihID, const TLastschriftMail& mail)> Senden;
  // A mail went out, but its row could not be marked sent: the database's error.
  std::function<void(const std::exception& fehler)> Fehler;
  // After each row of the series: rows done and rows in all.
  std::function<void(int erledigt, int gesamt)> Fortschritt;
};

inline constexpr int kLastschriftOrdner = noxCode(noxRADOOrdner::Lastschriftlaeufe);
inline constexpr int kLastschriftlisteOrdner = noxCode(noxRADOOrdner::Listen);

// What a send run did.
struct TPrenotificationErgebnis
{
  int Gesendet = 0;
  int Uebersprungen = 0;
  bool Abgebrochen = false;
  // What the user is told when the series could not start (empty for nothing).
  QString Hinweis;
};

// An engagement a debit list or run left out when marking it: its booking number as the list
// shows it and why.
struct TLastschriftAusgelassen
{
  QString TBAnzeige;
  QString Grund;
};

// A direct-debit run on one session, whose session table tmp_Lastschriftliste it works on.
class TLastschriftlauf
{
public:
  explicit TLastschriftlauf(TnoxGlobals& session) : fSession(&session) {}

  // The run's time stamp; a new list reads the server's time (to the second) unless one is set.
  QDateTime ZeitStempel;
  int Vorlauf = 14;
  // The earliest execution date and the latest one the bank accepts, each a business day.
  QDate MinDatum;
  QDate MaxDatum;
  bool Zahlungszielmodus = false;
  TLastschriftKonto Konto;

  // Builds tmp_Lastschriftliste for a new run over account `Konto`: engagements whose receipt
  // account it is, whose play week started more than a week before the time stamp, with a
  // positive remainder, whose operator gave a mandate and which are in no earlier run. Execution
  // date the earliest one, texts composed. Returns the number of rows.
  int Neu(int vorlauf);
  // Rebuilds tmp_Lastschriftliste from the stored run `zeitstempel`, with the account it was
  // stored with; returns the number of rows.
  int Laden(const QDateTime& zeitstempel);

  // "Zahlungsziel berücksichtigen": sets every row's execution date (unchecked the earliest date;
  // checked the due date within the bank's window, the earliest date for earlier or missing due
  // dates, the due date when it lies after the latest one) and composes the texts again.
  void AusfuehrungsdatenSetzen(bool zahlungsziel);
  // The execution dates the last Neu or AusfuehrungsdatenSetzen moved to the next business day
  // (weekend or TARGET2 holiday: the day it became), and one German line for each.
  QMap<QDate, QDate> Verschoben;
  QString VerschobenText() const;
  // Writes the texts of every row from its current values.
  void TexteSetzen();

  // Rows whose execution date the bank no longer accepts, and rows without mandate reference.
  int ZuSpaet() const;
  int OhneMandatsreferenz() const;

  // Stores the run and marks its engagements, in one transaction (LastschriftlisteMarkieren): an
  // engagement another run or list took meanwhile, or whose remainder is no longer the listed
  // amount, is left out of the list, the stored run and so the file; `Ausgelassen` names them
  // for the caller to show after the commit. When none is left nothing is stored and `fehler`
  // says why. A database error is returned translated in `fehler`. True when stored.
  bool Speichern(QString& fehler);
  // The engagements the last Speichern left out.
  QList<TLastschriftAusgelassen> Ausgelassen;

  // Mails the pre-notifications of the stored run that have not gone out yet, in `Zeile` order,
  // through the caller's mail dialog (shown until the user chooses "OK für Alle") and mail routine,
  // with the accounting sender of the active company. Each row is marked sent, with its date and
  // recipient in the list and in the stored run, once the mail server took its mail; a row skipped
  // or refused stays unsent, and a later call offers it again. A row that cannot be marked goes to
  // `Fehler` and the series goes on.
  TPrenotificationErgebnis PrenotificationsSenden(const TPrenotificationSchritte& schritte);

  // "Lastschrift am dd.MM.yyyy HH:mm:ss"
  QString Titel() const;

private:
  // A row of the stored run whose pre-notification has not gone out, as the mail dialog proposes it.
  struct TPrenotification
  {
    int Zeile;
    QDateTime Zeitstempel;
    TLastschriftMail Mail;
  };
  QList<TPrenotification> OffenePrenotifications() const;
  // Marks the row sent in the list and the stored run, with the mail as it went.
  void PrenotificationVermerken(const TPrenotification& p) const;
  // MinDatum and MaxDatum from the time stamp and the lead.
  void FensterSetzen();
  // Moves every execution date of the list that is no business day to the next one; fills Verschoben.
  void BankarbeitstageSetzen();

  TnoxGlobals* fSession;
};

// The status text of a stored run in the repeat list.
inline const QString kLastschriftNichtAlleGesendet = QStringLiteral("Nicht alle gesendet");
inline const QString kLastschriftGesendet = QStringLiteral("Gesendet");

// Marks the engagements of tmp_Lastschriftliste (columns EinsatzID, TBAnzeige and Betrag, the
// amount listed) as debited at `stempel` ("yyyy-MM-dd HH:mm:ss"; empty: the transaction's time),
// inside the caller's transaction. Their derived amounts are locked first, in ascending order as
// every posting takes them, then the engagements; an engagement marked meanwhile, or whose
// remainder is no longer the amount listed (paid since the list was made), is deleted from the
// list and not marked. Returns those left out, in the order of their keys.
QList<TLastschriftAusgelassen> LastschriftlisteMarkieren(TnoxGlobals& session, const QString& stempel);

// The older list "Lastschriftliste" printed with "gedruckt markieren": its engagements marked
// (LastschriftlisteMarkieren, at the transaction's time) in a transaction of its own, run again
// once after a deadlock. Returns those left out, for the caller to show after the commit.
QList<TLastschriftAusgelassen> LastschriftlisteGedrucktMarkieren(TnoxGlobals& session);

// `einleitung`, then one line per engagement left out: "1234-5/26: inzwischen bezahlt".
QString LastschriftAusgelassenText(const QString& einleitung, const QList<TLastschriftAusgelassen>& ausgelassen);

inline const QString kLastschriftAusgelassenText =
    QStringLiteral("Der Lastschriftlauf wurde ohne die folgenden Einsätze gespeichert; sie sind weder in der "
                   "Lastschriftdatei noch in den Vorabankündigungen enthalten:");
inline const QString kLastschriftNichtsUebrigText =
    QStringLiteral("Keiner der Einsätze der Auswahl kann mehr eingezogen werden; es wurde nichts gespeichert. "
                   "Bitte die Auswahl neu erstellen.");
inline const QString kLastschriftlisteAusgelassenText =
    QStringLiteral("Die folgenden Einsätze der Lastschriftliste wurden nicht als gedruckt markiert; bitte ziehen "
                   "Sie sie nicht nach dieser Liste ein:");
