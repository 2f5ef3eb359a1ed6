/*
 * Cancels an engagement in three stages: read it and ask the user, change the database in one
 * transaction, then send the dispatch list to the film depot if the engagement has a DCP order.
 * What was read before the questions may be out of date by the time they are answered, so the
 * transaction locks the row and repeats the refusal checks before its first write. Messages and
 * the mail wait until the transaction is closed. The dispatch part works on `noxGlobals`, even
 * when the cancellation was given another session.
 */
#include "shell/StornoUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxCodes.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/core/TBDruckUnit.h"

#include <QtSql/QSqlQuery>

namespace {

bool Frage(const QString& question)
{
  return noxFormServices().AskYesNo(question, QStringLiteral("Information"));
}

// Shared by the check before the questions and the one under the lock, so the user reads the same
// reason in both cases.
const QString kZahlungGebucht =
    QStringLiteral("Für diesen Einsatz wurde bereits eine Zahlung gebucht. Stornierung ist deshalb nicht möglich");

// The engagement as read before the questions, without a lock. It serves the texts and the choice
// of steps; the payment total is read afresh inside the transaction.
struct TStornoEinsatz
{
  QString TBAnzeige;
  QString Kurztitel;
  QString Ortanzeige;
  QString Terminanzeige;
  bool Prolongiert = false;
  bool Festpreis = false;
  bool Abgerechnet = false;
  int TBStatusNeu = 0;
  TnoxBetrag Zahlung;
  QString DCPOrderID;
};

bool ReadEinsatz(TnoxGlobals& session, int einsatzID, TStornoEinsatz& e)
{
  QSqlQuery query = session.Run(
      QStringLiteral(" SELECT EInsatzID, TBNr, TBWoche, TBJahr, TBAnzeige, Kurztitel, "
                     "dbo.fnProlongiert(TBNr,TBWoche,TBJahr) Prolongiert, Ortanzeige, Terminanzeige, Festpreis, "
                     "Abgerechnet, TBStatusNeu, Zahlung, DCPOrderID FROM qryEinsatz WHERE EinsatzID = ?"),
      {einsatzID});
  if (!query.next())
    return false;
  // Values are fetched by position, starting at 4 because the first four columns are not used
  // here. A column added or moved in the SELECT shifts these indexes.
  e.TBAnzeige = query.value(4).toString();
  e.Kurztitel = query.value(5).toString();
  e.Prolongiert = query.value(6).toInt() != 0;
  e.Ortanzeige = query.value(7).toString();
  e.Terminanzeige = query.value(8).toString();
  e.Festpreis = query.value(9).toInt() != 0;
  e.Abgerechnet = query.value(10).toInt() != 0;
  e.TBStatusNeu = query.value(11).toInt();
  e.Zahlung = TnoxBetrag::FromVariant(query.value(12));
  e.DCPOrderID = query.value(13).toString();
  return true;
}

// Only payments with ZahlungseingangID 0 block a cancellation; those above 0 are deleted by
// RunStorno. A total of 100 made up solely of rows with ZahlungseingangID 7 therefore gives false.
// A total of zero gives false without a query, so direct payments of 50 and -50 do not block
// either.
bool HasDirectPayment(const TnoxGlobals& session, int einsatzID, const TnoxBetrag& zahlung)
{
  return zahlung != TnoxBetrag()
         && ExecSQL(session,
                    QStringLiteral(
                        "SELECT COUNT(zahlungid) result FROM Zahlung WHERE ZahlungseingangID = 0 AND EinsatzID = ?"),
                    {einsatzID})
                > 0;
}

// The extra warning is for settled engagements without a fixed price, whose booking row
// ClearBuchung deletes outright.
QString ConfirmationText(const TStornoEinsatz& e)
{
  QString text;
  if (e.Abgerechnet && !e.Festpreis)
    text = QStringLiteral("Der Einsatz ist bereits abgerechnet!\n\n");
  return text + QStringLiteral("Soll der Einsatz:\n\n") + e.TBAnzeige + QLatin1Char('\n') + e.Kurztitel
         + QLatin1Char('\n') + e.Ortanzeige + QLatin1Char('\n') + e.Terminanzeige
         + QStringLiteral("\n\nwirklich storniert werden?");
}

// Outcome of both the check and the whole run. From CheckLocked, Storniert means only that nothing
// stands in the way; from RunStorno it means that the changes have been made but not yet
// committed.
enum class TStornoSchritt { Storniert, Abgelehnt, ZahlungGebucht };

// Under the row lock the refusals are checked again: another workstation may have cancelled,
// settled the licence or booked a payment since the user was asked.
TStornoSchritt CheckLocked(TnoxGlobals& session, int einsatzID)
{
  // The lock lasts until the transaction ends, so this has to run inside one. The column is true
  // only while both dates are null; a missing row is refused in the same way.
  QSqlQuery query = session.Run(
      QStringLiteral("SELECT Stornodatum IS NULL AND Lizenzdatum IS NULL FROM Einsatz WHERE EinsatzID = ? FOR UPDATE"),
      {einsatzID});
  if (!query.next() || !query.value(0).toBool())
    return TStornoSchritt::Abgelehnt;
  QSqlQuery summe = session.Run(
      QStringLiteral("SELECT COALESCE(SUM(BruttoBetrag), 0) FROM Zahlung WHERE EinsatzID = ?"), {einsatzID});
  // A sum without GROUP BY yields exactly one row, and COALESCE turns "no payments" into 0, so a
  // successful query has a value to read.
  summe.next();
  const TnoxBetrag zahlung = TnoxBetrag::FromVariant(summe.value(0));
  return HasDirectPayment(session, einsatzID, zahlung) ? TStornoSchritt::ZahlungGebucht : TStornoSchritt::Storniert;
}

// A fixed-price booking keeps its row, with visitors, takings, taxes and charges set to zero and
// the settlement data removed; otherwise the row is deleted.
void ClearBuchung(const TnoxGlobals& session, int einsatzID, bool festpreis)
{
  if (festpreis)
    ExecSQLCommand(session,
                   QStringLiteral(" UPDATE Buchung SET Besucher = 0, Kasse = 0.0, FFA = 0.0, FFAausNetto = 0, "
                                  "MwStEnthalten = 0.0, VgnSt = 0.0, AKM = 0.0, Investschilling = 0.0, "
                                  "Theaterabgaben = 0.0, Theaterzuschlag = 0.0, AbrechnungFehlerID = 0, "
                                  "Schaetzrechnung = 0, Freikarten = 0, AbrechnungJson = NULL WHERE EinsatzID = ?"),
                   {einsatzID});
  else
    ExecSQLCommand(session, QStringLiteral("DELETE FROM Buchung WHERE EinsatzID = ?"), {einsatzID});
}

// Must run inside the caller's transaction and does not commit. A refusal returns before the first
// write; a failing statement leaves by exception, and the caller's scope then discards the earlier
// ones.
TStornoSchritt RunStorno(TnoxGlobals& session, int einsatzID, const TStornoEinsatz& e, bool still, bool meldung)
{
  const TStornoSchritt check = CheckLocked(session, einsatzID);
  if (check != TStornoSchritt::Storniert)
    return check;
  // Stornodatum is also what CheckLocked tests, so a second cancellation waiting for the lock is
  // refused once this one has committed.
  ExecSQLCommand(session, QStringLiteral("UPDATE Einsatz SET TBStatus = 0, Stornodatum = ? WHERE EinsatzID = ?"),
                 {GetServerDate(session), einsatzID});
  ExecSQLCommand(session, QStringLiteral(" DELETE FROM DispoDiff WHERE EinsatzID = ?"), {einsatzID});
  ClearBuchung(session, einsatzID, e.Festpreis);
  ExecSQLCommand(session, QStringLiteral("DELETE FROM Zahlung WHERE ZahlungseingangID > 0 AND EinsatzID = ?"),
                 {einsatzID});
  ExecSQLCommand(session, QStringLiteral("DELETE FROM Verrechnung WHERE EinsatzID = ?"), {einsatzID});
  // A quiet cancellation removes the jobs not yet printed, since nothing has gone out. Otherwise a
  // cancellation notice is queued if the user wanted one; if not, the print queue is left as it
  // is.
  if (still) {
    // dunning letters carry an operator key in EinsatzID: they are no jobs of this engagement
    ExecSQLCommand(session, QStringLiteral("DELETE FROM TBDruck WHERE EinsatzID = ? AND Datum IS NULL AND Art <> 10"),
                   {einsatzID});
  } else if (meldung) {
    // The recipient is read on the same session and handed to the queue with the job, which joins
    // this transaction.
    const int empfaenger =
        ExecSQL(session, QStringLiteral("SELECT TBEmpfaenger Result FROM qryEinsatz WHERE EinsatzID = ?"), {einsatzID});
    QueueTBDruck(session, einsatzID, 0, empfaenger, noxDruckart::Storno, QString());
  }
  return TStornoSchritt::Storniert;
}

// The transaction; false after a refusal under the lock or a failure, either reported once it is
// closed (a failure through the windows' failure route).
bool CommitStorno(TnoxGlobals& session, int einsatzID, const TStornoEinsatz& e, bool still, bool meldung)
{
  TStornoSchritt schritt = TStornoSchritt::Abgelehnt;
  const bool ran = RunStep([&] {
    TTransactionScope transaction(session);
    schritt = RunStorno(session, einsatzID, e, still, meldung);
    // On a refusal the scope ends without Commit, which releases the row lock and leaves the data
    // unchanged.
    if (schritt == TStornoSchritt::Storniert)
      transaction.Commit();
  });
  if (!ran)
    return false;
  // Shown only now because a message box inside the scope would hold the lock until the user
  // closed it. The other refusal returns false without a message.
  if (schritt == TStornoSchritt::ZahlungGebucht)
    ShowMessageOrLog(kZahlungGebucht);
  return schritt == TStornoSchritt::Storniert;
}

} // namespace

bool StornoEinsatz(TnoxGlobals& session, int einsatzID)
{
  TStornoEinsatz e;
  // A missing engagement and the two excluded states end here silently, before any question.
  if (!ReadEinsatz(session, einsatzID, e) || e.TBStatusNeu == 0 || e.TBStatusNeu == 8)
    return false;
  // Spares the user the questions when the answer is already known. The binding check is the one
  // under the lock.
  if (HasDirectPayment(session, einsatzID, e.Zahlung)) {
    ShowMessageOrLog(kZahlungGebucht);
    return false;
  }
  const int gedruckt = ExecSQL(
      session,
      QStringLiteral(
          " SELECT COUNT(EinsatzID) AS Anzahl FROM TBDruck WHERE EinsatzID = ? AND Datum IS NOT NULL AND Art <> 10"),
      {einsatzID});
  // All three conditions must hold: no printed job, no prolongation and no DCP order. A single
  // printed job is enough to make this false and bring up the question about the theatre.
  const bool still = gedruckt == 0 && !e.Prolongiert && e.DCPOrderID.isEmpty();
  // every question before the transaction: no locks are held while the user decides
  if (!Frage(ConfirmationText(e)))
    return false;
  // In the quiet case the question is skipped. Answering no here drops only the notice; the
  // cancellation goes ahead.
  const bool meldung = !still && Frage(QStringLiteral("Soll das Theater eine Stornomeldung erhalten?"));
  if (!CommitStorno(session, einsatzID, e, still, meldung))
    return false;
  // committed: the program's session, on which the query engine works, sees the cancellation
  if (!e.DCPOrderID.isEmpty())
    SendVersandlisteToFilmlager(einsatzID);
  return true;
}

bool StornoEinsatz(int einsatzID)
{
  return StornoEinsatz(*noxGlobals, einsatzID);
}

namespace {

struct TFilmlager
{
  QString EMail;
  QString EMailCC;
  QString Name;
};

// Reads tmp_Versandliste, so the temp table must already have been built on this same session. If
// no depot is found, all fields stay empty.
TFilmlager ReadFilmlager(int einsatzID)
{
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT Versandart, EMail, EMailCC, Filmlager, FilmlagerID FROM Filmlager "
                                     "WHERE FilmlagerID = (SELECT FilmlagerID FROM tmp_Versandliste "
                                     "WHERE EinsatzID = ? LIMIT 1)"),
                      {einsatzID});
  TFilmlager lager;
  if (query.next()) {
    lager.EMail = query.value(1).toString();
    lager.EMailCC = query.value(2).toString();
    lager.Name = query.value(3).toString();
  }
  return lager;
}

void SendVersandliste(const TnoxReportServices& engine, int einsatzID)
{
  // Has to come first: ReadFilmlager finds the depot through the table built here, restricted to
  // this one engagement.
  engine.CreateVersandlisteTempTable(0, QStringLiteral(" WHERE EinsatzID = ") + QString::number(einsatzID));
  const TFilmlager lager = ReadFilmlager(einsatzID);
  // the depot's name is matched as it stands, never as a pattern or as SQL text
  const int vorlage =
      ExecSQL(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ? AND RADOQueryName = ?"),
              {noxCode(noxRADOOrdner::Versandlisten), lager.Name});
  // No positive ID means that no stored definition in the folder bears the depot's name, so there
  // is nothing to run and the user is told which name was looked for.
  if (vorlage <= 0) {
    ShowMessageOrLog(QStringLiteral("Automatische Übermittlung an das Filmlager ") + lager.Name
                     + QStringLiteral(" nicht möglich.\r\nEs wurde keine RADO-Vorlage mit dem Namen ") + lager.Name
                     + QStringLiteral(" gefunden."));
    return;
  }
  TRADOAuftrag auftrag;
  auftrag.RADOQueryID = vorlage;
  auftrag.Title = QStringLiteral("Versandliste - Storno");
  auftrag.Subtitle = auftrag.Title;
  auftrag.Filepath = QStringLiteral("Versandliste.pdf");
  auftrag.EMailTo = lager.EMail;
  auftrag.EMailCC = lager.EMailCC;
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  auftrag.ReportForm = noxReportForm::Versandliste;
  // Has its own step so that a failed dispatch is reported with the depot's name, which the outer
  // step in SendVersandlisteToFilmlager does not know.
  RunStep([&] { engine.ExecRADO(auftrag); }, QStringLiteral("Die Storno-Versandliste konnte nicht an das Filmlager ")
                                                 + lager.Name + QStringLiteral(" übermittelt werden.\r\n"));
}

} // namespace

void SendVersandlisteToFilmlager(int einsatzID)
{
  const TnoxReportServices& engine = noxReportServices();
  // Both services are needed, one to build the list and one to send it, so they are tested
  // together before any work begins.
  if (!engine.ExecRADO || !engine.CreateVersandlisteTempTable) {
    ShowMessageOrLog(QStringLiteral("Die Storno-Versandliste konnte nicht an das Filmlager übermittelt werden: "
                                    "der Versand über die Abfrage-Vorlagen ist nicht eingerichtet."));
    return;
  }
  // Catches failures while the table is built or the depot and template are looked up. The
  // cancellation is already committed by then and stays in force.
  RunStep([&] { SendVersandliste(engine, einsatzID); });
}
