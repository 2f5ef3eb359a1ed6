/*
 * Builds receipt test data straight in the database, without any form. SetUp provides two
 * operators, each with a theatre and a house; a test then creates engagements for them, adds
 * receipts and links the two with payments. The remaining amount is read back from
 * EinsatzBerechnet, so it reflects what the database calculates from those rows.
 */
#pragma once
// Open items for the receipt tests: settled engagements of several operators with a guaranteed
// film rent, optionally charged interest and payments, and receipts that paid on them. Interest
// on arrears is off (rate 0) unless a test sets it.

#include "framework/db/noxImplicitSession.h"
#include "payments/receipts/ZahlungseingangOPListeUnit.h"
#include "shell/EinsatzTestData.h"

#include <QtCore/QDate>

struct TZEBetreiber
{
  int BetreiberID = 0;
  int TheaterID = 0;
  int HausID = 0;
};

class TZahlungseingangFixture : public TEinsatzTest
{
protected:
  void SetUp() override
  {
    // The base must run first: it supplies the operator, theatre and house that make up Eigener,
    // and the film that Posten uses.
    TEinsatzTest::SetUp();
    Zinssatz("0");
    Eigener = {BetreiberID, TheaterID, HausID};
    Anderer = NeuerBetreiber(QStringLiteral("Filmtheater Nord"));
  }

  static void Zinssatz(const char* satz)
  {
    // This changes the one Verleih row that applies to all engagements, so a test that sets a rate
    // affects every item it has created.
    ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = ?::numeric, VerzugszinsAb = 0 "
                                  "WHERE VerleihID = 1"),
                   {QString::fromLatin1(satz)});
  }

  TZEBetreiber NeuerBetreiber(const QString& name) const
  {
    TZEBetreiber b;
    // The order is fixed by the IDs: the theatre needs the operator, and the house needs the
    // theatre.
    b.BetreiberID =
        Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES (?) RETURNING BetreiberID"), {name});
    b.TheaterID = NewTheater(b.BetreiberID);
    b.HausID = NewHaus(b.TheaterID);
    return b;
  }

  // A settled engagement invoiced at `rechnung` (a guarantee, no VAT), due 30 days ago, with
  // interest `zins` charged so far (a negative interest item, as the posting writes it).
  int Posten(const TZEBetreiber& b, int tbNr, int woche, int jahr, const char* rechnung, const char* zins = "0",
             const QDate& von = QDate(2026, 3, 5)) const
  {
    const int id = Insert(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, "
                       "TerminBis, LMSatz, LMGarantie, VorstellungenTag, Zahlungstermin) VALUES (?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, 0.5, ?::numeric, 4, current_date - 30) RETURNING EinsatzID"),
        {tbNr, woche, jahr, FilmID, b.TheaterID, b.HausID, b.BetreiberID, von, von.addDays(6),
         QString::fromLatin1(rechnung)});
    // With takings of 0 the share of 0.5 yields nothing, so the guarantee passed as `rechnung`
    // decides the amount.
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) VALUES (?, 10, 0)"), {id});
    // The comparison is on the text, so only "0" skips the item; "0.00" would insert one. A value
    // of "12.50" is stored as -12.50.
    if (QString::fromLatin1(zins) != QLatin1String("0"))
      ExecSQLCommand(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, BruttoBetrag, VerrechnungartID) "
                                    "VALUES (?, -(?::numeric), 3)"),
                     {id, QString::fromLatin1(zins)});
    return id;
  }

  int Zahlungseingang(const TZEBetreiber& b, const char* betrag, const char* rest,
                      const QString& zweck = QString()) const
  {
    // Amount and remainder are given separately, so a receipt can start out partly used without
    // any payment behind it.
    return Insert(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, Betrag, Restbetrag, Belegdatum, "
                                 "Verwendungszweck) VALUES (?, ?::numeric, ?::numeric, current_date - 2, ?) "
                                 "RETURNING ZahlungseingangID"),
                  {b.BetreiberID, QString::fromLatin1(betrag), QString::fromLatin1(rest), zweck});
  }

  static void Zahlung(int einsatzID, int zahlungseingangID, const char* betrag)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, ZahlungseingangID) "
                                  "VALUES (?, current_date - 2, ?::numeric, ?)"),
                   {einsatzID, QString::fromLatin1(betrag), zahlungseingangID});
  }

  static QString Restbetrag(int einsatzID)
  {
    // Returned as text, so tests compare the exact decimal form.
    return ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ?"),
                         {einsatzID});
  }

  TZEBetreiber Eigener;
  TZEBetreiber Anderer;
};
