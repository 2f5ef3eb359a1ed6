#include "payments/engine/ZahlungseingangBuchungUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "payments/engine/OPUnit.h"
#include "shell/core/TBDruckUnit.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtSql/QSqlQuery>

#include <map>

namespace {

constexpr int kVerrechnungartVerzugszins = noxCode(noxVerrechnungart::Verzugszins);
constexpr int kVerrechnungartAusbuchung = noxCode(noxVerrechnungart::Ausbuchung);
// The journal's group of payments: a payment it holds is never deleted.
constexpr int kFibuGruppeZahlung = noxCode(noxFibuGruppe::Zahlung);
// The SQLSTATE the database's check of a receipt's payments raises (check_violation).
constexpr const char* kSummenVerletzt = "23514";

QString Bezeichnung(const t_OP& op)
{
  return op.TBAnzeige.isEmpty() ? QStringLiteral("Einsatz %1").arg(op.EinsatzID)
                                : QStringLiteral("TB-Nr ") + op.TBAnzeige;
}

bool Gesetzt(const TnoxBetrag& betrag)
{
  return betrag != t_OP::kNichtGesetzt;
}

// A statement that must change exactly the one row of its key; a row gone meanwhile ends the posting.
void EineZeile(TnoxGlobals& session, const QString& sql, const QVariantList& params, const t_OP& op)
{
  QSqlQuery query = session.Run(sql, params);
  if (query.numRowsAffected() != 1)
    throw ENoxError(QStringLiteral("Die Zahlung von %1 (Nr. %2) ist nicht mehr vorhanden. Bitte öffnen Sie den "
                                   "Zahlungseingang neu.")
                        .arg(Bezeichnung(op))
                        .arg(op.ZahlungID));
}

// Raises ENoxError when raising an engagement's payments by `zuwachs` (with new interest `zins`)
// overpays it now although it did not with the remainder the user saw: another workstation's
// payment since loading lowered it. An overpayment the loaded remainder showed stands.
void UeberzahlungPruefen(const QString& bezeichnung, const TnoxBetrag& jetzt, const TnoxBetrag& geladen,
                         const TnoxBetrag& zuwachs, const TnoxBetrag& zins, const QString& abhilfe)
{
  if (zuwachs <= TnoxBetrag() || jetzt >= geladen || jetzt - zuwachs + zins >= TnoxBetrag())
    return;
  throw ENoxError(QStringLiteral("%1: Auf diesen Einsatz wurde inzwischen anderweitig gezahlt; sein Restbetrag ist "
                                 "jetzt %2 (beim Laden %3). Die Zahlung von %4 würde ihn überzahlen. Es wurde nichts "
                                 "gebucht. ")
                      .arg(bezeichnung, jetzt.ListText(), geladen.ListText(), zuwachs.ListText())
                  + abhilfe);
}

// What posting `op` adds to its engagement's payments: a new payment its amount, an earlier one
// the change of its amount.
TnoxBetrag Zahlungszuwachs(const t_OP& op)
{
  const TnoxBetrag diese = Gesetzt(op.dieseZahlung) ? op.dieseZahlung : TnoxBetrag();
  const TnoxBetrag alte = op.ZahlungID > 0 && Gesetzt(op.alteZahlung) ? op.alteZahlung : TnoxBetrag();
  return diese - alte;
}

// The interest row posting `op` writes: its new interest, with a new payment only. Nothing at all
// for an interest of 0,00 or less.
TnoxBetrag NeuerZins(const t_OP& op)
{
  const bool neueZahlung = op.ZahlungID <= 0 && Gesetzt(op.dieseZahlung) && op.dieseZahlung != TnoxBetrag();
  return neueZahlung && op.VZneu > TnoxBetrag() ? op.VZneu : TnoxBetrag();
}

} // namespace

TnoxBetrag TZahlungseingangBuchung::Ausbuchungsbetrag(TnoxGlobals& session, const t_OP& op)
{
  const QVariantList zeile = ExecSQLRow(
      session, QStringLiteral("SELECT Restbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ?"), {op.EinsatzID});
  if (zeile.isEmpty())
    throw ENoxError(
        QStringLiteral("%1: Den Einsatz gibt es nicht mehr; es kann nichts ausgebucht werden.").arg(Bezeichnung(op)));
  // an interest row is a negative offset and raises the remainder by its amount
  return TnoxBetrag::FromVariant(zeile.value(0)) - Zahlungszuwachs(op) + NeuerZins(op);
}

TZahlungseingangBuchung::TErgebnis TZahlungseingangBuchung::Buchen(TnoxGlobals& session) const
{
  PruefeEingaben(session);
  PruefeRestbetraege(SperreEinsaetze(session));
  // Amounts may move between the receipt's payments in list order, passing through more than the
  // receipt holds on the way; the database checks the receipt's sum once all are written.
  SummenPruefungAufschieben(session);
  // the write-offs as they were asked for, taken under the engagements' locks before anything moves
  const std::vector<std::pair<const t_OP*, TnoxBetrag>> abschreibungen = Abschreibungen(session);
  TErgebnis ergebnis;
  AlteZahlungen(session, ergebnis);
  NeueZahlungen(session, ergebnis);
  Ausbuchen(session, abschreibungen, ergebnis);
  try {
    session.Run(QStringLiteral("SET CONSTRAINTS %1 IMMEDIATE").arg(QString::fromLatin1(kSummenPruefung)));
  } catch (const ENoxDatabaseError& e) {
    // the check's own words, without the server's decoration
    if (e.SqlState() == QLatin1String(kSummenVerletzt))
      throw ENoxError(QStringLiteral("Die Zahlungen übersteigen den Betrag des Zahlungseingangs."));
    throw;
  }
  return ergebnis;
}

// The derived amounts of every engagement this posting writes to are locked first, in ascending
// order as every posting takes them. Another workstation's posting on one of them is waited for,
// and what follows reads its committed payments: the remainders computed by the database's
// triggers and the write-offs count both postings. Returns the remainders read under the lock.
QHash<int, TnoxBetrag> TZahlungseingangBuchung::SperreEinsaetze(TnoxGlobals& session) const
{
  QList<int> einsaetze;
  for (const t_OP* op : AltList) {
    if (op->ZahlungID > 0)
      einsaetze.append(op->EinsatzID);
  }
  for (const t_OP* op : AktuellList) {
    if (op->dieseZahlung != TnoxBetrag())
      einsaetze.append(op->EinsatzID);
  }
  for (const t_OP* op : Ausbuchungen) {
    if (op->auszubuchen)
      einsaetze.append(op->EinsatzID);
  }
  QHash<int, TnoxBetrag> restbetraege;
  if (einsaetze.isEmpty())
    return restbetraege;
  QSqlQuery query = session.Run(QStringLiteral("SELECT EinsatzID, Restbetrag::text FROM EinsatzBerechnet "
                                               "WHERE EinsatzID = ANY(?::integer[]) ORDER BY EinsatzID FOR UPDATE"),
                                {KeyArray(einsaetze)});
  while (query.next())
    restbetraege.insert(query.value(0).toInt(), TnoxBetrag::FromVariant(query.value(1)));
  return restbetraege;
}

// A payment above what is open is allowed: the user sees the item's remainder while allocating
// and may overpay on purpose. What the user did not see is another workstation's payment on the
// same engagement since the items were loaded; when it turns this payment into an overpayment,
// or into a larger one, the posting is refused before anything is written, naming the remainder
// as it stands now.
void TZahlungseingangBuchung::PruefeRestbetraege(const QHash<int, TnoxBetrag>& restbetraege) const
{
  struct TEinsatz
  {
    const t_OP* Posten = nullptr; // the first item of the engagement that was read from it
    TnoxBetrag Zuwachs;           // what this posting adds to the engagement's payments
    TnoxBetrag Zins;              // the new interest it charges
  };
  std::map<int, TEinsatz> einsaetze; // by key: the first engagement refused is the list's first
  const auto erfassen = [&](const t_OP* op, const TnoxBetrag& zuwachs) {
    TEinsatz& einsatz = einsaetze[op->EinsatzID];
    if (!einsatz.Posten && Gesetzt(op->GeladenerRestbetrag))
      einsatz.Posten = op;
    einsatz.Zuwachs += zuwachs;
    einsatz.Zins += NeuerZins(*op);
  };
  for (const t_OP* op : AltList) {
    if (op->ZahlungID > 0)
      erfassen(op, op->dieseZahlung - op->alteZahlung);
  }
  for (const t_OP* op : AktuellList) {
    if (op->dieseZahlung != TnoxBetrag())
      erfassen(op, op->dieseZahlung);
  }
  for (const auto& [einsatzID, einsatz] : einsaetze) {
    if (einsatz.Posten && restbetraege.contains(einsatzID))
      UeberzahlungPruefen(Bezeichnung(*einsatz.Posten), restbetraege.value(einsatzID),
                          einsatz.Posten->GeladenerRestbetrag, einsatz.Zuwachs, einsatz.Zins,
                          QStringLiteral("Bitte passen Sie die Zuweisung an oder öffnen Sie den Zahlungseingang neu."));
  }
}

QString TZahlungseingangBuchung::BuchungsdatumVerschoben(TnoxGlobals& session, int zahlungID)
{
  // the payment's live line: no reversal, and reversed by none
  QSqlQuery query = session.Run(
      QStringLiteral("SELECT z.Belegdatum, f.Buchungsdatum, (SELECT d.MinBuchungsdatumZahlung FROM DB d WHERE "
                     "d.DBID = 1) FROM Zahlung z JOIN Fibu f ON f.GruppeID = ? AND f.BelegID = z.ZahlungID "
                     "AND f.EinsatzID = z.EinsatzID AND f.StornoFibuID = 0 WHERE z.ZahlungID = ? AND NOT EXISTS "
                     "(SELECT 1 FROM Fibu r WHERE r.StornoFibuID = f.FibuID AND r.StornoFibuID <> 0) "
                     "ORDER BY f.FibuID DESC LIMIT 1"),
      {noxCode(noxFibuGruppe::Zahlung), zahlungID});
  if (!query.next())
    return QString();
  const QDate beleg = query.value(0).toDate();
  const QDate gebucht = query.value(1).toDate();
  const QDate offenAb = query.value(2).toDate();
  if (!beleg.isValid() || !gebucht.isValid() || beleg == gebucht)
    return QString();
  const auto datum = [](const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); };
  QString text = QStringLiteral("Das Buchungsdatum der Zahlung wurde auf den %1 verschoben").arg(datum(gebucht));
  if (offenAb.isValid())
    text += QStringLiteral(": der Zahlungszeitraum ist bis %1 abgeschlossen").arg(datum(offenAb.addDays(-1)));
  return text + QStringLiteral(". Das Belegdatum bleibt der %1.").arg(datum(beleg));
}

void TZahlungseingangBuchung::PruefeEinsatz(TnoxGlobals& session, int einsatzID, TnoxBetrag geladenerRestbetrag,
                                            TnoxBetrag zuwachs)
{
  const QVariantList zeile = ExecSQLRow(
      session, QStringLiteral("SELECT Restbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ? FOR UPDATE"),
      {einsatzID});
  if (zeile.isEmpty() || zuwachs <= TnoxBetrag())
    return;
  const TnoxBetrag jetzt = TnoxBetrag::FromVariant(zeile.value(0));
  if (jetzt >= geladenerRestbetrag)
    return;
  const QString tb =
      ExecSQLString(session, QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {einsatzID});
  UeberzahlungPruefen(tb.isEmpty() ? QStringLiteral("Einsatz %1").arg(einsatzID) : QStringLiteral("TB-Nr ") + tb, jetzt,
                      geladenerRestbetrag, zuwachs, TnoxBetrag(),
                      QStringLiteral("Bitte passen Sie den Betrag an oder öffnen Sie die Zahlung neu."));
}

void TZahlungseingangBuchung::PruefeEingaben(const TnoxGlobals& session) const
{
  // Each statement would otherwise commit on its own, and a failure would leave half a posting.
  if (!session.InTransaction())
    throw ENoxError(QStringLiteral("Ein Zahlungseingang wird nur innerhalb einer Transaktion gebucht."));
  if (ZahlungseingangID <= 0)
    throw ENoxError(QStringLiteral("Der Zahlungseingang ist nicht gespeichert; es kann nichts gebucht werden."));
  if (!Belegdatum.isValid())
    throw ENoxError(QStringLiteral("Der Zahlungseingang hat kein gültiges Belegdatum; es wurde nichts gebucht."));
  const auto betragFehlt = [](const t_OP& op, const QString& was) {
    return ENoxError(QStringLiteral("%1: %2 ist nicht gesetzt; es wurde nichts gebucht.").arg(Bezeichnung(op), was));
  };
  for (const t_OP* op : AltList) {
    if (op->ZahlungID > 0 && (!Gesetzt(op->dieseZahlung) || !Gesetzt(op->alteZahlung)))
      throw betragFehlt(*op, QStringLiteral("Der Zahlungsbetrag"));
  }
  for (const t_OP* op : AktuellList) {
    if (!Gesetzt(op->dieseZahlung))
      throw betragFehlt(*op, QStringLiteral("Der Zahlungsbetrag"));
    if (op->dieseZahlung != TnoxBetrag() && op->EinsatzID <= 0)
      throw ENoxError(
          QStringLiteral("%1: Der Posten gehört zu keinem Einsatz; es wurde nichts gebucht.").arg(Bezeichnung(*op)));
  }
}

void TZahlungseingangBuchung::AlteZahlungen(TnoxGlobals& session, TErgebnis& ergebnis) const
{
  // Deleting a payment reverses its journal line in the open period (the journal's deferred
  // triggers); one booked in a closed period is refused by the database, and the posting with it.
  const auto loeschen = [&](const t_OP& op) {
    EineZeile(session, QStringLiteral("DELETE FROM Zahlung WHERE ZahlungID = ? AND ZahlungseingangID = ?"),
              {op.ZahlungID, ZahlungseingangID}, op);
    ++ergebnis.Geloescht;
  };
  for (const t_OP* op : AltList) {
    if (op->ZahlungID <= 0)
      continue;
    if (op->loeschen) {
      loeschen(*op);
      continue;
    }
    if (op->dieseZahlung == op->alteZahlung && Belegdatum == MerkBelegdatum)
      continue;
    const bool imJournal =
        ExecSQL(session, QStringLiteral("SELECT count(*) FROM Fibu WHERE GruppeID = ? AND BelegID = ?"),
                {kFibuGruppeZahlung, op->ZahlungID})
        != 0;
    if (op->dieseZahlung == TnoxBetrag() && !imJournal) {
      loeschen(*op);
      continue;
    }
    // a journalled payment taken back stays, with amount 0, for the journal to reverse
    EineZeile(session,
              QStringLiteral("UPDATE Zahlung SET Belegdatum = ?, BruttoBetrag = ?, VerleihbankID = ? "
                             "WHERE ZahlungID = ? AND ZahlungseingangID = ?"),
              {Belegdatum, op->dieseZahlung.ToVariant(), VerleihbankID, op->ZahlungID, ZahlungseingangID}, *op);
    ++ergebnis.Geaendert;
  }
}

void TZahlungseingangBuchung::NeueZahlungen(TnoxGlobals& session, TErgebnis& ergebnis) const
{
  for (const t_OP* op : AktuellList) {
    if (op->dieseZahlung == TnoxBetrag())
      continue;
    // The interest row comes first, so that the payment is written with its key: no other
    // workstation's row can come between them.
    int verrechnungID = 0;
    const TnoxBetrag neuerZins = NeuerZins(*op);
    if (neuerZins > TnoxBetrag()) {
      QSqlQuery zins = session.Run(
          QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, BruttoBetrag, VerrechnungartID, MwStID) "
                         "VALUES (?, ?, ?, ?, 0) RETURNING VerrechnungID"),
          {op->EinsatzID, Belegdatum, (-neuerZins).ToVariant(), kVerrechnungartVerzugszins});
      if (!zins.next())
        throw ENoxError(QStringLiteral("Datenbankfehler bei GetIdentity"));
      verrechnungID = zins.value(0).toInt();
      ++ergebnis.Zinsen;
      const TTBDruckResult notiz = InsertTBDruck(session, op->EinsatzID, verrechnungID, TBEmpfaengerBetreiber,
                                                 noxDruckart::Verzugszinsen, QString());
      if (!notiz)
        ergebnis.Druckfehler.append(Bezeichnung(*op) + QStringLiteral(": ") + notiz.Error);
    }
    session.Run(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, Notiz, "
                               "ZahlungseingangID, VerrechnungID) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {op->EinsatzID, Belegdatum, op->dieseZahlung.ToVariant(), VerleihbankID, Verwendungszweck,
                 ZahlungseingangID, verrechnungID});
    ++ergebnis.Neu;
  }
}

std::vector<std::pair<const t_OP*, TnoxBetrag>> TZahlungseingangBuchung::Abschreibungen(TnoxGlobals& session) const
{
  std::vector<std::pair<const t_OP*, TnoxBetrag>> result;
  QSet<int> genommen; // a row shown twice is written off once
  for (const t_OP* op : Ausbuchungen) {
    if (!op->auszubuchen || op->EinsatzID <= 0 || genommen.contains(op->EinsatzID))
      continue;
    genommen.insert(op->EinsatzID);
    // read under the lock taken at the start: with this posting's payments and interest the
    // engagement's remainder is exactly this, and writing it off leaves 0.00 open
    result.emplace_back(op, Ausbuchungsbetrag(session, *op));
  }
  return result;
}

void TZahlungseingangBuchung::Ausbuchen(TnoxGlobals& session,
                                        const std::vector<std::pair<const t_OP*, TnoxBetrag>>& abschreibungen,
                                        TErgebnis& ergebnis) const
{
  for (const auto& [op, betrag] : abschreibungen) {
    if (betrag == TnoxBetrag())
      continue;
    session.Run(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, BruttoBetrag, MwStID, "
                               "VerrechnungartID) VALUES (?, ?, ?, 0, ?)"),
                {op->EinsatzID, Belegdatum, betrag.ToVariant(), kVerrechnungartAusbuchung});
    ++ergebnis.Ausgebucht;
  }
}

void TZahlungseingangBuchung::SummenPruefungAufschieben(TnoxGlobals& session)
{
  session.Run(QStringLiteral("SET CONSTRAINTS %1 DEFERRED").arg(QString::fromLatin1(kSummenPruefung)));
}

void TZahlungseingangBuchung::PruefeUnveraendert(TnoxGlobals& session, int zahlungseingangID,
                                                 TnoxBetrag geladenerBetrag, TnoxBetrag geladenerRestbetrag)
{
  const QVariantList zeile = ExecSQLRow(session,
                                        QStringLiteral("SELECT Betrag::text, Restbetrag::text FROM Zahlungseingang "
                                                       "WHERE ZahlungseingangID = ? FOR UPDATE"),
                                        {zahlungseingangID});
  if (zeile.isEmpty())
    throw ENoxError(QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
  if (TnoxBetrag::FromVariant(zeile.value(0)) != geladenerBetrag
      || TnoxBetrag::FromVariant(zeile.value(1)) != geladenerRestbetrag)
    throw ENoxError(RecordConflictText());
}
