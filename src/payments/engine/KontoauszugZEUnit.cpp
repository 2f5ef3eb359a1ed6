#include "payments/engine/KontoauszugZEUnit.h"

#include "payments/engine/KontoauszugUnit.h"

#include "framework/db/noxGlobalsUnit.h"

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
  return query.next() ? 0 : betreiberID;
}

} // namespace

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
  return z;
}

int ZahlerSuchen(TnoxGlobals& session, const QString& kontonummer, const QString& bankkennung)
{
  static const QRegularExpression alteKontonummer(QStringLiteral("^\\d\\d"));
  const QString konto = kontonummer.trimmed();
  if (alteKontonummer.match(konto).hasMatch()) {
    // compared as digits: leading zeros fall away, ten-digit numbers need no integer type
    const QString k = Ziffernfolge(konto);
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
  QSqlQuery linie =
      session.Run(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE UmsatzID = ? FOR UPDATE"), {umsatzID});
  if (!linie.next() || linie.value(0).toInt() != 0)
    return TUmsatzStand::Uebernommen;
  QSqlQuery gesperrt = session.Run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Umsatz u "
                                                  "CROSS JOIN fnKontoauszugSperrtage(u.ValutaDatum, u.ValutaDatum) "
                                                  "WHERE u.UmsatzID = ?)"),
                                   {umsatzID});
  return gesperrt.next() && gesperrt.value(0).toBool() ? TUmsatzStand::Gesperrt : TUmsatzStand::Offen;
}

int ZEAusUmsatz(TnoxGlobals& session, const TUmsatzZeile& zeile)
{
  QSqlQuery linie = session.Run(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE UmsatzID = ? FOR UPDATE"),
                                {zeile.UmsatzID});
  if (!linie.next() || linie.value(0).toInt() != 0)
    return 0;
  QSqlQuery neu = session.Run(
      QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Restbetrag, "
                     "Verwendungszweck) VALUES (?, ?, ?, ?, ?, ?) RETURNING ZahlungseingangID"),
      {ZahlerSuchen(session, zeile.Kontonummer, zeile.Bankkennung), zeile.VerleihbankID, zeile.ValutaDatum,
       zeile.Betrag.ToVariant(), zeile.Betrag.ToVariant(), zeile.Verwendungszweck});
  neu.next();
  const int zahlungseingangID = neu.value(0).toInt();
  session.Run(QStringLiteral("UPDATE Umsatz SET ZahlungseingangID = ? WHERE UmsatzID = ? AND ZahlungseingangID = 0"),
              {zahlungseingangID, zeile.UmsatzID});
  return zahlungseingangID;
}

bool ZELoeschen(TnoxGlobals& session, int umsatzID, int zahlungseingangID)
{
  // receipt 0 stands for "no receipt" and is never deleted
  if (zahlungseingangID <= 0)
    return true;
  session.Run(QStringLiteral("SELECT 1 FROM Zahlungseingang WHERE ZahlungseingangID = ? FOR UPDATE"),
              {zahlungseingangID});
  QSqlQuery zahlungen = session.Run(QStringLiteral("SELECT count(ZahlungID) FROM Zahlung WHERE ZahlungseingangID = ?"),
                                    {zahlungseingangID});
  if (zahlungen.next() && zahlungen.value(0).toInt() != 0)
    return false;
  session.Run(QStringLiteral("UPDATE Umsatz SET ZahlungseingangID = 0 WHERE UmsatzID = ? AND ZahlungseingangID = ?"),
              {umsatzID, zahlungseingangID});
  session.Run(QStringLiteral("DELETE FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {zahlungseingangID});
  return true;
}

void DemoZahlungenZuruecksetzen(TnoxGlobals& session)
{
  session.Run(QStringLiteral("UPDATE Umsatz SET ZahlungseingangID = 0 WHERE ZahlungseingangID <> 0"));
  session.Run(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungseingangID > 0"));
  session.Run(QStringLiteral("DELETE FROM Zahlungseingang WHERE ZahlungseingangID > 0"));
}
