/*
 * Turns bank statement lines into payment receipts and words the reasons for lines left without
 * one. UmsatzSperren decides under a row lock whether a line is open; ZEAusUmsatz then finds the
 * payer through ZahlerSuchen, inserts the receipt and links the line to it. ZEErzeugen runs this
 * pair for one line, AlleZEsErzeugen for a list, and AlleZEsMeldung turns the list's result into
 * text with the reasons from Sperrgruende. ZELoeschen and DemoZahlungenZuruecksetzen go the other
 * way and clear the link before they delete a receipt.
 */
#include "payments/engine/KontoauszugZEUnit.h"

#include "payments/engine/KontoauszugUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"

#include <QtCore/QRegularExpression>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// The only operator the query finds, else 0.
int EinzigerTreffer(QSqlQuery query)
{
  if (!query.next())
    return 0;
  const int betreiberID = query.value(0).toInt();
  // A second row makes the match ambiguous, and no payer is better than a guessed one. The queries
  // passed in therefore use LIMIT 2: two rows are enough to tell one match from several.
  return query.next() ? 0 : betreiberID;
}

} // namespace

// Fields are fetched by name, so the column order of the query is free, and Qt compares the names
// without regard to case. A column the query lacks is not reported: it arrives as 0, an empty text
// or an invalid date.
TUmsatzZeile UmsatzZeile(const QSqlRecord& zeile)
{
  TUmsatzZeile z;
  z.UmsatzID = zeile.value(QStringLiteral("UmsatzID")).toInt();
  z.VerleihbankID = zeile.value(QStringLiteral("VerleihbankID")).toInt();
  z.ValutaDatum = zeile.value(QStringLiteral("ValutaDatum")).toDate();
  z.Betrag = TnoxBetrag::FromVariant(zeile.value(QStringLiteral("Betrag")));
  z.Verwendungszweck = zeile.value(QStringLiteral("Verwendungszweck")).toString();
  z.Kontonummer = zeile.value(QStringLiteral("Kontonummer")).toString();
  z.Bankkennung = zeile.value(QStringLiteral("Bankkennung")).toString();
  z.Kontoinhaber = zeile.value(QStringLiteral("Kontoinhaber")).toString();
  return z;
}

int ZahlerSuchen(TnoxGlobals& session, const QString& kontonummer, const QString& bankkennung)
{
  // Only the first two characters decide: an IBAN starts with a country code in letters, an old
  // account number with digits.
  static const QRegularExpression alteKontonummer(QStringLiteral("^\\d\\d"));
  const QString konto = kontonummer.trimmed();
  if (alteKontonummer.match(konto).hasMatch()) {
    // compared as digits: leading zeros fall away, ten-digit numbers need no integer type
    const QString k = Ziffernfolge(konto);
    // Both sides are reduced alike, here by Ziffernfolge and in the query by replace and ltrim:
    // "00 123 450" on the line and "0123450" at the operator both become "123450". A bank code
    // with letters, such as a BIC, gives a null text and ends the search with 0.
    const QString c = Ziffernfolge(bankkennung);
    if (k.isNull() || c.isNull())
      return 0;
    return EinzigerTreffer(session.Run(
        QStringLiteral("SELECT BetreiberID FROM qryBetreiber WHERE ltrim(replace(Kontonummer, ' ', ''), '0') = ? "
                       "AND ltrim(replace(BLZ, ' ', ''), '0') = ? LIMIT 2"),
        {k, c}));
  }
  // an empty IBAN would find every operator without one
  if (konto.isEmpty())
    return 0;
  return EinzigerTreffer(
      session.Run(QStringLiteral("SELECT BetreiberID FROM qryBetreiber WHERE IBAN = ? LIMIT 2"), {kontonummer}));
}

TUmsatzStand UmsatzSperren(TnoxGlobals& session, int umsatzID)
{
  // FOR UPDATE waits until another transaction holding the line has ended and then reads its
  // committed state. A missing row and a row with a receipt give the same answer, since neither
  // can become a receipt.
  QSqlQuery linie =
      session.Run(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE UmsatzID = ? FOR UPDATE"), {umsatzID});
  if (!linie.next() || linie.value(0).toInt() != 0)
    return TUmsatzStand::Uebernommen;
  // The day comes from the stored row, not from the caller's copy of the line. The function is
  // asked for a span of one day, and a single row from it is enough to make EXISTS true.
  QSqlQuery gesperrt = session.Run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Umsatz u "
                                                  "CROSS JOIN fnKontoauszugSperrtage(u.ValutaDatum, u.ValutaDatum) "
                                                  "WHERE u.UmsatzID = ?)"),
                                   {umsatzID});
  return gesperrt.next() && gesperrt.value(0).toBool() ? TUmsatzStand::Gesperrt : TUmsatzStand::Offen;
}

int ZEAusUmsatz(TnoxGlobals& session, const TUmsatzZeile& zeile)
{
  // After UmsatzSperren in the same transaction this lock is already held and costs no waiting. It
  // is taken again so that the check for an existing receipt also holds for a caller that comes
  // here directly.
  QSqlQuery linie = session.Run(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE UmsatzID = ? FOR UPDATE"),
                                {zeile.UmsatzID});
  if (!linie.next() || linie.value(0).toInt() != 0)
    return 0;
  // The values are those of the line as the caller read it; only the receipt link is read again.
  // An unknown or ambiguous payer does not stop the receipt: ZahlerSuchen then gives 0, which is
  // stored as BetreiberID. Restbetrag starts equal to Betrag because nothing has been taken from
  // the receipt yet.
  QSqlQuery neu = session.Run(
      QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Restbetrag, "
                     "Verwendungszweck) VALUES (?, ?, ?, ?, ?, ?) RETURNING ZahlungseingangID"),
      {ZahlerSuchen(session, zeile.Kontonummer, zeile.Bankkennung), zeile.VerleihbankID, zeile.ValutaDatum,
       zeile.Betrag.ToVariant(), zeile.Betrag.ToVariant(), zeile.Verwendungszweck});
  neu.next();
  const int zahlungseingangID = neu.value(0).toInt();
  // Must run in the same transaction as the INSERT. A receipt committed without this link would
  // count as one without a statement line and so be listed by Sperrgruende as a reason for a
  // locked day.
  session.Run(QStringLiteral("UPDATE Umsatz SET ZahlungseingangID = ? WHERE UmsatzID = ? AND ZahlungseingangID = 0"),
              {zahlungseingangID, zeile.UmsatzID});
  return zahlungseingangID;
}

TUmsatzStand ZEErzeugen(TnoxGlobals& session, const TUmsatzZeile& zeile)
{
  // Only a receipt that was made reaches Commit. On the other paths the scope ends without it,
  // having done no more than lock and read.
  TTransactionScope transaktion(session);
  const TUmsatzStand stand = UmsatzSperren(session, zeile.UmsatzID);
  if (stand == TUmsatzStand::Offen && ZEAusUmsatz(session, zeile) > 0)
    transaktion.Commit();
  return stand;
}

TAlleZEsErgebnis AlleZEsErzeugen(TnoxGlobals& session, const std::vector<TUmsatzZeile>& zeilen)
{
  TAlleZEsErgebnis ergebnis;
  if (zeilen.empty())
    return ergebnis;
  QList<int> schluessel;
  for (const TUmsatzZeile& zeile : zeilen)
    schluessel << zeile.UmsatzID;
  // All receipts of the list stand or fall together: an error at the last line also takes back
  // those made for the lines before it.
  RunTransactionRetryingOnce(session, [&] {
    // The body may run twice. Without this reset, 3 receipts counted before a deadlock and 5 made
    // by the second run would be reported as 8.
    ergebnis = {};
    // every line locked first, in ascending key, so two workstations' runs never cross
    session.Run(QStringLiteral("SELECT UmsatzID FROM Umsatz WHERE UmsatzID = ANY(?::integer[]) ORDER BY UmsatzID "
                               "FOR UPDATE"),
                {KeyArray(schluessel)});
    for (const TUmsatzZeile& zeile : zeilen) {
      // Each line is judged just before its receipt is made, so a line that occurs twice in the
      // list gets one receipt: the second look finds the link set by the first and reports
      // Uebernommen.
      const TUmsatzStand stand = UmsatzSperren(session, zeile.UmsatzID);
      if (stand == TUmsatzStand::Offen && ZEAusUmsatz(session, zeile) > 0)
        ++ergebnis.Erzeugt;
      else
        ergebnis.Uebersprungen.push_back({zeile, stand == TUmsatzStand::Offen ? TUmsatzStand::Uebernommen : stand});
    }
    return true;
  });
  return ergebnis;
}

QStringList Sperrgruende(TnoxGlobals& session, const QDate& tag)
{
  QStringList gruende;
  // ZahlungseingangID 0 marks a payment typed without a receipt. The LEFT JOIN keeps payments that
  // belong to no engagement; their text then ends after the amount.
  QSqlQuery zahlungen = session.Run(
      QStringLiteral(
          "SELECT z.BruttoBetrag, e.TBNr, e.TBWoche, e.TBJahr FROM Zahlung z LEFT JOIN Einsatz e ON "
          "e.EinsatzID = z.EinsatzID WHERE z.ZahlungseingangID = 0 AND z.Belegdatum = ? ORDER BY z.ZahlungID"),
      {tag});
  while (zahlungen.next()) {
    QString text =
        QStringLiteral("Zahlung ohne Zahlungseingang über ") + TnoxBetrag::FromVariant(zahlungen.value(0)).ListText();
    // The year is cut to two digits and padded with a zero: TBNr 12, TBWoche 7 and TBJahr 2005
    // give " auf TB 12-7/05".
    if (!zahlungen.isNull(1))
      text += QStringLiteral(" auf TB %1-%2/%3")
                  .arg(zahlungen.value(1).toInt())
                  .arg(zahlungen.value(2).toInt())
                  .arg(zahlungen.value(3).toInt() % 100, 2, 10, QLatin1Char('0'));
    gruende << text;
  }
  // Receipt 0 is left out because it stands for "no receipt". A receipt without a document number
  // is named by its key, and the join condition keeps BetreiberID 0 from contributing a name.
  QSqlQuery eingaenge =
      session.Run(QStringLiteral("SELECT ze.Betrag, COALESCE(NULLIF(ze.Belegnummer, ''), ze.ZahlungseingangID::text), "
                                 "b.Betreiber FROM Zahlungseingang ze LEFT JOIN Betreiber b ON b.BetreiberID = "
                                 "ze.BetreiberID AND ze.BetreiberID > 0 WHERE ze.ZahlungseingangID > 0 AND "
                                 "ze.Belegdatum = ? AND NOT EXISTS (SELECT 1 FROM Umsatz u WHERE u.ZahlungseingangID = "
                                 "ze.ZahlungseingangID) ORDER BY ze.ZahlungseingangID"),
                  {tag});
  while (eingaenge.next()) {
    // Both texts go into one arg call, so a "%2" inside a document number is not taken for the
    // place of the amount.
    QString text = QStringLiteral("Zahlungseingang ohne Umsatz '%1' über %2")
                       .arg(eingaenge.value(1).toString(), TnoxBetrag::FromVariant(eingaenge.value(0)).ListText());
    if (!eingaenge.value(2).toString().isEmpty())
      text += QStringLiteral(" von ") + eingaenge.value(2).toString();
    gruende << text;
  }
  return gruende;
}

QString AlleZEsMeldung(TnoxGlobals& session, const TAlleZEsErgebnis& ergebnis)
{
  // With nothing made and nothing skipped the run goes on to a message, so that an empty list does
  // not end in silence.
  if (ergebnis.Erzeugt > 0 && ergebnis.Uebersprungen.empty())
    return QString();
  const auto datum = [](const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); };
  QStringList zeilen;
  if (ergebnis.Erzeugt == 0)
    zeilen << (ergebnis.Uebersprungen.empty() ? QStringLiteral("Es gibt keinen Umsatz ohne Zahlungseingang.")
                                              : QStringLiteral("Es wurde kein Zahlungseingang erzeugt."));
  else
    zeilen << (ergebnis.Erzeugt == 1 ? QStringLiteral("Es wurde 1 Zahlungseingang erzeugt.")
                                     : QStringLiteral("Es wurden %1 Zahlungseingänge erzeugt.").arg(ergebnis.Erzeugt));
  if (ergebnis.Uebersprungen.empty())
    return zeilen.join(QLatin1Char('\n'));
  zeilen << QString() << QStringLiteral("Übersprungen:");
  bool gesperrt = false;
  for (const TUmsatzUebersprungen& u : ergebnis.Uebersprungen) {
    QString text = QStringLiteral("- Umsatz vom %1 über %2").arg(datum(u.Zeile.ValutaDatum), u.Zeile.Betrag.ListText());
    if (!u.Zeile.Kontoinhaber.trimmed().isEmpty())
      text += QStringLiteral(" von ") + u.Zeile.Kontoinhaber.trimmed();
    // simplified() turns line breaks and runs of blanks in the purpose into single blanks, which
    // keeps each skipped line on one row of the message.
    if (!u.Zeile.Verwendungszweck.trimmed().isEmpty())
      text += QStringLiteral(" (\"") + u.Zeile.Verwendungszweck.simplified() + QStringLiteral("\")");
    if (u.Stand == TUmsatzStand::Uebernommen) {
      zeilen << text + QStringLiteral(": wurde inzwischen an einem anderen Arbeitsplatz übernommen.");
      continue;
    }
    gesperrt = true;
    // arg applies to the literal alone, not to the joined text, so a "%1" in the bank's purpose
    // text stays as it is.
    zeilen << text + QStringLiteral(": der %1 ist gesperrt durch").arg(datum(u.Zeile.ValutaDatum));
    // The reasons are read now, not during the run. If the payments that locked the day have been
    // removed since, no reason follows the heading.
    for (const QString& grund : Sperrgruende(session, u.Zeile.ValutaDatum))
      zeilen << QStringLiteral("    ") + grund;
  }
  if (gesperrt)
    zeilen << QString()
           << QStringLiteral("Ein Tag ist gesperrt, solange an ihm eine Zahlung ohne Zahlungseingang oder ein "
                             "Zahlungseingang ohne Umsatz erfasst ist: dasselbe Geld soll nicht zweimal eingehen. "
                             "Ist es dasselbe Geld, bleibt der Umsatz ohne Zahlungseingang. Sonst wird der Tag frei, "
                             "sobald diese Zahlungen und Zahlungseingänge gelöscht oder auf ihren richtigen Tag gelegt "
                             "sind.");
  return zeilen.join(QLatin1Char('\n'));
}

bool ZELoeschen(TnoxGlobals& session, int umsatzID, int zahlungseingangID)
{
  // receipt 0 stands for "no receipt" and is never deleted
  if (zahlungseingangID <= 0)
    return true;
  TTransactionScope transaktion(session);
  session.Run(QStringLiteral("SELECT 1 FROM Zahlungseingang WHERE ZahlungseingangID = ? FOR UPDATE"),
              {zahlungseingangID});
  // Counted only after the receipt is locked. When payments exist, the routine leaves before its
  // first write.
  QSqlQuery zahlungen = session.Run(QStringLiteral("SELECT count(ZahlungID) FROM Zahlung WHERE ZahlungseingangID = ?"),
                                    {zahlungseingangID});
  if (zahlungen.next() && zahlungen.value(0).toInt() != 0)
    return false;
  // The second condition protects a line that meanwhile points to another receipt: its link stays.
  // Unlinking comes before the DELETE so that the line never refers to a receipt that is gone.
  session.Run(QStringLiteral("UPDATE Umsatz SET ZahlungseingangID = 0 WHERE UmsatzID = ? AND ZahlungseingangID = ?"),
              {umsatzID, zahlungseingangID});
  session.Run(QStringLiteral("DELETE FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {zahlungseingangID});
  transaktion.Commit();
  return true;
}

void DemoZahlungenZuruecksetzen(TnoxGlobals& session)
{
  // Takes in the whole tables of the connected database, with no filter by day or account. The
  // order runs from the references to the receipts themselves, and the conditions on the key spare
  // record 0.
  TTransactionScope transaktion(session);
  session.Run(QStringLiteral("UPDATE Umsatz SET ZahlungseingangID = 0 WHERE ZahlungseingangID <> 0"));
  session.Run(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungseingangID > 0"));
  session.Run(QStringLiteral("DELETE FROM Zahlungseingang WHERE ZahlungseingangID > 0"));
  transaktion.Commit();
}
