/*
 * Turns a receipt into a payment on one engagement and hands a receipt over to an operator,
 * filling gaps in the operator's bank details from the statement line. Both database routines lock
 * the receipt's row first and decide on what they read under that lock; leaving before Commit
 * stores nothing. The amount rule and the merging of bank details are kept apart as functions that
 * compute on values only, with the bank lookup passed in by the caller.
 */
#include "payments/engine/ZahlungAusTBUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QRegularExpression>
#include <QtSql/QSqlQuery>

namespace {

// Matched in full and case-sensitively, after trimming; a text that merely contains it counts as a
// real value.
const QString kNichtDefiniert = QStringLiteral("in Importdatei nicht definiert");

// A value trimmed of blanks at both ends; the import's stand-in for a missing value counts as none.
QString Wert(const QString& text)
{
  const QString wert = text.trimmed();
  return wert == kNichtDefiniert ? QString() : wert;
}

} // namespace

// Caps the payment at what the engagement still owes, but only while that is positive. A receipt
// with 500.00 left pays 300.00 on an engagement owing 300.00, and 500.00 on one owing 800.00. With
// nothing owed or a credit the receipt's whole remainder is booked, and a negative receipt
// remainder passes through unchanged.
TnoxBetrag ZahlungsbetragAusTB(const TnoxBetrag& zeRestbetrag, const TnoxBetrag& einsatzRestbetrag)
{
  if (einsatzRestbetrag > TnoxBetrag() && einsatzRestbetrag < zeRestbetrag)
    return einsatzRestbetrag;
  return zeRestbetrag;
}

// Returns the key of the new payment, and throws when receipt or engagement is gone or the receipt
// has nothing left. An invalid booking date is stored as NULL.
int ZahlungAusTBSchreiben(TnoxGlobals& session, int zahlungseingangID, int einsatzID, const QDate& buchungsdatum)
{
  TTransactionScope scope(session);
  // The receipt's row first, as every posting on it: a second workstation on the same receipt
  // waits here and then reads the remainder this payment left.
  const QVariantList ze = ExecSQLRow(session,
                                     QStringLiteral("SELECT Restbetrag::text, VerleihbankID FROM Zahlungseingang "
                                                    "WHERE ZahlungseingangID = ? AND ZahlungseingangID > 0 FOR UPDATE"),
                                     {zahlungseingangID});
  if (ze.isEmpty())
    throw ENoxError(QStringLiteral("Der Zahlungseingang ist nicht mehr vorhanden."));
  const TnoxBetrag zeRest = TnoxBetrag::FromVariant(ze.value(0));
  // Only exactly zero is refused; a negative remainder can still be booked.
  if (zeRest == TnoxBetrag())
    throw ENoxError(kKeinRestbetragMehr);
  if (ExecSQLInt(session, QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ?"), {einsatzID}) == 0)
    throw ENoxError(QStringLiteral("Der Einsatz ist nicht mehr vorhanden."));
  // then the engagement's derived amounts, in the order the allocation posting takes them
  session.Run(QStringLiteral("SELECT EinsatzID FROM EinsatzBerechnet WHERE EinsatzID = ? FOR UPDATE"), {einsatzID});
  // Read after the lock, not before, so that a payment committed while this one waited is already
  // counted in the cap.
  const TnoxBetrag einsatzRest = TnoxBetrag::FromVariant(
      ExecSQLRow(session, QStringLiteral("SELECT Restbetrag::text FROM qryEinsatz WHERE EinsatzID = ?"), {einsatzID})
          .value(0));
  // the money came in on the receipt's own account: the journal books the payment to it
  QSqlQuery insert =
      session.Run(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, "
                                 "VerleihbankID, Notiz, ZahlungseingangID) "
                                 "VALUES (?, ?, ?, ?, '', ?) RETURNING ZahlungID"),
                  {einsatzID, buchungsdatum.isValid() ? QVariant(buchungsdatum) : QVariant(),
                   ZahlungsbetragAusTB(zeRest, einsatzRest).ToVariant(), ze.value(1).toInt(), zahlungseingangID});
  if (!insert.next())
    throw ENoxError(QStringLiteral("Die neue Zahlung hat keinen Schlüssel erhalten."));
  const int zahlungID = insert.value(0).toInt();
  scope.Commit();
  return zahlungID;
}

// ---- operator takeover ---------------------------------------------------------------------------

TBetreiberKonto BetreiberKontoErgaenzen(const QString& betreiber, const TBetreiberKonto& konto,
                                        const TUmsatzKonto& zeile,
                                        const std::function<int(const QString& blz)>& bankZuBLZ)
{
  // Starts from the operator's current details, so whatever no branch below touches is kept.
  TBetreiberKonto neu = konto;
  const QString umsatzKonto = Wert(zeile.Kontonummer);

  if (Wert(konto.Kontoinhaber).isEmpty()) {
    const QString ze = zeile.ZEKontoinhaber.trimmed();
    if (ze == kNichtDefiniert || ze.compare(betreiber.trimmed(), Qt::CaseInsensitive) == 0)
      neu.Kontoinhaber.clear();
    else
      neu.Kontoinhaber = Wert(zeile.Kontoinhaber);
  }

  // Both stay empty unless a German IBAN is adopted for an operator without a bank; the account
  // number and bank steps below depend on that.
  QString blz;
  QString ibanKonto;
  if (Wert(konto.IBAN).isEmpty()) {
    static const QRegularExpression iban(QStringLiteral(R"(^[A-Z][A-Z]\d\d[A-Z0-9]{16,30})"));
    if (iban.match(umsatzKonto).hasMatch()) {
      neu.IBAN = zeile.Kontonummer;
      // A German IBAN holds the bank code in characters 5 to 12 and the account number after it:
      // DE00123456781234567890 gives 12345678 and 1234567890. An operator who already has a bank
      // keeps it, and the IBAN then does not replace the account number.
      if (umsatzKonto.startsWith(QLatin1String("DE")) && konto.BankID == 0) {
        blz = umsatzKonto.mid(4, 8);
        ibanKonto = umsatzKonto.mid(12);
      }
    }
  }

  static const QRegularExpression zweiZiffern(QStringLiteral(R"(^\d\d)"));
  // The number from the IBAN goes before the one on file, so that it matches the bank found
  // through the same IBAN.
  const QString kandidat = !ibanKonto.isEmpty() ? ibanKonto : Wert(konto.Kontonummer);
  bool ganzzahl = false;
  const int nummer = kandidat.toInt(&ganzzahl);
  // A candidate that is empty, not a whole number or zero gives way to the statement's account,
  // provided that begins with two digits; otherwise the number on file stays.
  if (ganzzahl && nummer != 0)
    neu.Kontonummer = kandidat;
  else if (zweiZiffern.match(umsatzKonto).hasMatch())
    neu.Kontonummer = zeile.Kontonummer;

  // The IBAN's bank code wins. The statement's own bank code is used only beside an account
  // beginning with two digits, so an IBAN never brings it in.
  if (konto.BankID == 0) {
    if (!blz.isEmpty())
      neu.BankID = bankZuBLZ(blz);
    else if (zweiZiffern.match(umsatzKonto).hasMatch() && !Wert(zeile.Bankkennung).isEmpty())
      neu.BankID = bankZuBLZ(Wert(zeile.Bankkennung));
  }
  return neu;
}

void BetreiberUebernehmen(TnoxGlobals& session, const TBetreiberUebernahme& uebernahme)
{
  if (uebernahme.BetreiberID <= 0)
    return;
  TTransactionScope scope(session);
  // a workstation that gave the receipt an operator since the question keeps its choice
  const QVariantList ze = ExecSQLRow(session,
                                     QStringLiteral("SELECT BetreiberID FROM Zahlungseingang WHERE ZahlungseingangID = "
                                                    "? FOR UPDATE"),
                                     {uebernahme.ZahlungseingangID});
  // Nothing has been written yet, so a receipt that is gone or already has an operator is left as
  // it was, without an error.
  if (ze.isEmpty() || ze.value(0).toInt() != 0)
    return;
  session.Run(QStringLiteral(" UPDATE Zahlungseingang  SET BetreiberID = ?  WHERE ZahlungseingangID = ? "),
              {uebernahme.BetreiberID, uebernahme.ZahlungseingangID});
  // Without this flag only the receipt gets its operator and the master data stay untouched.
  if (uebernahme.Stammdaten) {
    const QVariantList zeile = ExecSQLRow(session,
                                          QStringLiteral("SELECT Kontoinhaber, UmsatzKontoinhaber, UmsatzKontonummer, "
                                                         "UmsatzBankkennung FROM qryZahlungseingang "
                                                         "WHERE ZahlungseingangID = ?"),
                                          {uebernahme.ZahlungseingangID});
    // the operator's row as it is now, locked: what another workstation entered meanwhile stays
    const QVariantList b = ExecSQLRow(session,
                                      QStringLiteral("SELECT Betreiber, Kontoinhaber, IBAN, Kontonummer, BankID "
                                                     "FROM Betreiber WHERE BetreiberID = ? FOR UPDATE"),
                                      {uebernahme.BetreiberID});
    // Throwing here also keeps the operator set on the receipt above from being committed.
    if (b.isEmpty())
      throw ENoxError(QStringLiteral("Der Betreiber ist nicht mehr vorhanden."));
    const TBetreiberKonto alt{b.value(1).toString(), b.value(2).toString(), b.value(3).toString(), b.value(4).toInt()};
    const TUmsatzKonto umsatz{zeile.value(0).toString(), zeile.value(1).toString(), zeile.value(2).toString(),
                              zeile.value(3).toString()};
    // The lookup runs on the same session, inside this transaction; where several banks share a
    // code, the lowest BankID is taken.
    const TBetreiberKonto neu = BetreiberKontoErgaenzen(b.value(0).toString(), alt, umsatz, [&](const QString& blz) {
      return ExecSQLInt(session, QStringLiteral("SELECT BankID FROM Bank WHERE BLZ = ? ORDER BY BankID LIMIT 1"),
                        {blz});
    });
    // Keeps NULL and empty text apart: a field that was NULL or has been cleared goes back as
    // NULL, not as an empty string.
    const auto text = [](const QString& wert) { return wert.isNull() ? QVariant() : QVariant(wert); };
    session.Run(QStringLiteral("UPDATE Betreiber SET Kontoinhaber = ?, IBAN = ?, Kontonummer = ?, BankID = ? "
                               "WHERE BetreiberID = ?"),
                {text(neu.Kontoinhaber), text(neu.IBAN), text(neu.Kontonummer), neu.BankID, uebernahme.BetreiberID});
  }
  scope.Commit();
}
