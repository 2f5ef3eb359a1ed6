#pragma once
// A small world of engagements whose money is made only by the program's own routines: the
// settlement save (AbrechnungSpeichern) settles and invoices, the receipt posting
// (TZahlungseingangBuchung) pays, and the journal follows by the database's deferred triggers at
// each commit. Only master data and the engagements' terms are written by SQL. After every step a
// test may ask the money check whether all sources still agree (GeldStimmt).
//
//   class TMeinTest : public TGeldWelt {};
//   const int e = Einsatz(kDeutschland, 0.5, "200.00", 5);
//   TGeldAbrechnung a;  a.Kasse = "2380.00";  Abrechnen(e, a);
//   GeldStimmt("nach der Abrechnung");

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "payments/engine/OPUnit.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "settlement/engine/AbrechnungSpeichernUnit.h"
#include "support/GeldPruefung.h"
#include "support/TestDatabase.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

#include <memory>
#include <vector>

// What a settlement save gets from the dialog, as decimal texts ("1234.50").
struct TGeldAbrechnung
{
  const char* Kasse = "0";
  const char* MwStEnthalten = "0";
  const char* FFA = "0";
  const char* VgnSt = "0";
  const char* AKM = "0";
  int Besucher = 100;
  // the cinema's deduction taken over from its statement (gross, positive), 0 for none
  const char* RZ = "0";
  // a new item typed in the dialog (signed gross) with its kind and VAT key, 0 for none
  const char* Verrechnung = "0";
  int VerrechnungartID = 0;
  int VerrechnungMwStID = 0;
  TRechnungAktion Aktion = TRechnungAktion::Rechnung;
  int Rechnungsnummer = 0;
  QDate Belegdatum;
  // the levy is taken from the cinema's net ("FFA aus Netto")
  bool FFAausNetto = false;
  // the cinema levies of countries other than Germany and Austria
  const char* Theaterabgaben = "0";
};

// The German percentage settlement the money tests share: takings 2.380,00 with their VAT, the
// film-board levy, the cinema's RZ deduction taken over and a 3D surcharge of 23,80 typed in the
// dialog (kind 17, VAT key 5).
inline TGeldAbrechnung BerlinerAbrechnung()
{
  TGeldAbrechnung a;
  a.Kasse = "2380.00";
  a.MwStEnthalten = "155.70";
  a.FFA = "66.73";
  a.RZ = "35.70";
  a.Verrechnung = "-23.80";
  a.VerrechnungartID = 17;
  a.VerrechnungMwStID = 5;
  return a;
}

// A receipt of the engagement's operator on `datum` that pays `betrag` on it and charges the new
// interest on arrears `zinsen`, saved as the receipt window saves it: the receipt row and its
// posting in one transaction. `zweck` is the receipt's reference text.
inline void EinsatzBezahlen(int einsatzID, const QDate& datum, const char* betrag, const char* zinsen,
                            const QString& zweck)
{
  const int bank = ExecSQLInt(QStringLiteral("SELECT min(VerleihbankID) FROM Verleihbank WHERE VerleihbankID > 0"));
  TTransactionScope transaktion(*noxGlobals);
  TZahlungseingangBuchung buchung;
  buchung.ZahlungseingangID = ExecSQLInt(
      QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Verwendungszweck) "
                     "SELECT BetreiberID, ?, ?, CAST(? AS numeric), ? FROM Einsatz WHERE EinsatzID = ? "
                     "RETURNING ZahlungseingangID"),
      {bank, datum, QString::fromLatin1(betrag), zweck, einsatzID});
  buchung.VerleihbankID = bank;
  buchung.Verwendungszweck = zweck;
  buchung.Belegdatum = datum;
  buchung.MerkBelegdatum = datum;
  t_OP posten;
  posten.EinsatzID = einsatzID;
  posten.ZahlungID = 0;
  posten.alteZahlung = TnoxBetrag();
  posten.andereZahlung = TnoxBetrag();
  posten.Rechnungsbetrag = TnoxBetrag();
  posten.Verzugszinsbetrag = TnoxBetrag();
  posten.dieseZahlung = TnoxBetrag::FromText(QString::fromLatin1(betrag));
  posten.VZneu = TnoxBetrag::FromText(QString::fromLatin1(zinsen));
  buchung.AktuellList = {&posten};
  buchung.Buchen(*noxGlobals);
  transaktion.Commit();
}

class TGeldWelt : public TDatabaseTest
{
protected:
  // the demo's cinemas: Kinowelt Alexanderplatz in Berlin and the Annenkino in Graz
  static constexpr int kDeutschland = 2;
  static constexpr int kOesterreich = 9;

  void SetUp() override
  {
    TDatabaseTest::SetUp();
    noxGlobals->SilentMode = true;
    Heute = GetServerDateTime().date();
    FilmID = Neu(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID, ProzentLizenzgeber, "
                                "GarantieVerleih, GarantieLizenzgeber, Mindestnetto, LizVerrechnungart) "
                                "VALUES ('Der Weg des Geldes', 'Weg des Geldes', 9731, 1, 0.4, 0, 0, 0, '') "
                                "RETURNING FilmID"));
  }

  static int Neu(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = noxGlobals->Run(sql, params);
    query.next();
    return query.value(0).toInt();
  }

  // An engagement of the film in the cinema's first screen: played six weeks ago, due four weeks
  // ago; the rate, the guarantee (a flat price with rate 0) and the VAT key as given.
  int Einsatz(int theaterID, double satz, const char* garantie, int mwstID, const char* reklame = "0",
              const char* fracht = "0")
  {
    const QDate von = Heute.addDays(-42);
    return Neu(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                              "TerminVon, TerminBis, Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, "
                              "Spio, Reklame, Fracht, TBEmpfaenger, VorstellungenTag) "
                              "SELECT ?, 1, ?, ?, t.TheaterID, (SELECT min(HausID) FROM Haus h WHERE h.TheaterID = "
                              "t.TheaterID), t.BetreiberID, ?, ?, ?, ?, ?, CAST(? AS numeric), ?, 0, "
                              "CAST(? AS numeric), CAST(? AS numeric), 1, 4 FROM Theater t WHERE t.TheaterID = ? "
                              "RETURNING EinsatzID"),
               {++fTBNr, von.year(), FilmID, von, von.addDays(6), von.addDays(10), von.addDays(14), satz,
                QString::fromLatin1(garantie), mwstID, QString::fromLatin1(reklame), QString::fromLatin1(fracht),
                theaterID});
  }

  // The settlement dialog's OK: the booking, the engagement's terms as they stand, the items and
  // the invoice action, in one transaction.
  static void Abrechnen(int einsatzID, const TGeldAbrechnung& a)
  {
    const QVariantList e =
        ExecSQLRow(*noxGlobals,
                   QStringLiteral("SELECT LMSatz::text, LMGarantie::text, Spio::text, Reklame::text, "
                                  "Fracht::text, LMMwStID, HausID, VorstellungenTag, ReStatus, "
                                  "ReTBDruckID, Mahnstufe FROM Einsatz WHERE EinsatzID = ?"),
                   {einsatzID});
    TAbrechnungSpeicherWerte w;
    w.Buchung.EinsatzID = einsatzID;
    w.Buchung.Besucher = a.Besucher;
    w.Buchung.Kasse = Euro(a.Kasse);
    w.Buchung.MwStEnthalten = Euro(a.MwStEnthalten);
    w.Buchung.FFA = Euro(a.FFA);
    w.Buchung.VgnSt = Euro(a.VgnSt);
    w.Buchung.AKM = Euro(a.AKM);
    w.Buchung.FFAausNetto = a.FFAausNetto;
    w.Buchung.Theaterabgaben = Euro(a.Theaterabgaben);
    w.Buchung.Belegdatum = QDateTime(a.Belegdatum, QTime(0, 0));
    w.Leihmiete = TnoxSatz::FromText(e.value(0).toString());
    w.Garantie = TnoxBetrag::FromText(e.value(1).toString());
    w.SPIO = TnoxBetrag::FromText(e.value(2).toString());
    w.Reklame = TnoxBetrag::FromText(e.value(3).toString());
    w.Fracht = TnoxBetrag::FromText(e.value(4).toString());
    w.LMMwStID = e.value(5).toInt();
    w.HausID = e.value(6).toInt();
    w.VorstellungenTag = e.value(7).toInt();
    w.ReStatusBeimOeffnen = e.value(8).toInt();
    w.ReTBDruckIDBeimOeffnen = e.value(9).toInt();
    w.Mahnstufe = e.value(10).toInt();
    w.AbrechnungFehlerIDBeimOeffnen =
        ExecSQLInt(QStringLiteral("SELECT COALESCE((SELECT AbrechnungFehlerID FROM Buchung WHERE EinsatzID = ? "
                                  "ORDER BY BuchungID DESC LIMIT 1), 0)"),
                   {einsatzID});
    w.Buchung.AbrechnungFehlerID = w.AbrechnungFehlerIDBeimOeffnen;
    w.RZ = Euro(a.RZ);
    w.NeueVerrechnung = Euro(a.Verrechnung);
    w.NeueVerrechnungartID = a.VerrechnungartID;
    w.NeueVerrechnungMwStID = a.VerrechnungMwStID;
    w.Rechnungsnummer = a.Rechnungsnummer;
    w.Aktion = a.Aktion;
    TTransactionScope transaktion(*noxGlobals);
    AbrechnungSpeichern(*noxGlobals, w);
    transaktion.Commit();
  }

  // The print run's mark on the engagement's queued invoice documents (what makes an invoice
  // printed and so open to cancellation); it moves no money.
  static void RechnungGedruckt(int einsatzID, const QDate& tag)
  {
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = ? WHERE EinsatzID = ? AND Art IN (8, 9, 11) "
                                  "AND Datum IS NULL"),
                   {QDateTime(tag, QTime(10, 0)), einsatzID});
  }

  // An item of a receipt's allocation: this receipt pays `betrag` on the engagement and charges
  // `zinsen` of new interest.
  static std::unique_ptr<t_OP> Posten(int einsatzID, const char* betrag, const char* zinsen = "0")
  {
    auto op = std::make_unique<t_OP>();
    op->EinsatzID = einsatzID;
    op->TBAnzeige = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {einsatzID});
    op->ZahlungID = 0;
    op->alteZahlung = TnoxBetrag();
    op->andereZahlung = TnoxBetrag();
    op->dieseZahlung = Euro(betrag);
    op->Rechnungsbetrag = TnoxBetrag();
    op->Verzugszinsbetrag = TnoxBetrag();
    op->VZneu = Euro(zinsen);
    return op;
  }

  // The receipt edit form's save: the receipt's date, then the posting of its new allocations.
  static void Zuweisen(int zahlungseingangID, const std::vector<const t_OP*>& posten)
  {
    const QVariantList z = ExecSQLRow(*noxGlobals,
                                      QStringLiteral("SELECT VerleihbankID, COALESCE(Verwendungszweck, ''), Belegdatum "
                                                     "FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                                      {zahlungseingangID});
    TZahlungseingangBuchung buchung;
    buchung.ZahlungseingangID = zahlungseingangID;
    buchung.VerleihbankID = z.value(0).toInt();
    buchung.Verwendungszweck = z.value(1).toString();
    buchung.Belegdatum = z.value(2).toDate();
    buchung.MerkBelegdatum = buchung.Belegdatum;
    buchung.AktuellList = posten;
    TTransactionScope transaktion(*noxGlobals);
    buchung.Buchen(*noxGlobals);
    transaktion.Commit();
  }

  static TnoxBetrag Euro(const char* text) { return TnoxBetrag::FromText(QString::fromLatin1(text)); }

  // The engagement's computed invoice amount and remainder, "Rechnung/Rest".
  static QString Stand(int einsatzID)
  {
    return ExecSQLString(QStringLiteral("SELECT Rechnungsbetrag::text || '/' || COALESCE(Restbetrag, 0)::text "
                                        "FROM qryEinsatz WHERE EinsatzID = ?"),
                         {einsatzID});
  }

  // The money check after a step; the step names the failure.
  void GeldStimmt(const char* schritt)
  {
    const QStringList unterschiede = GeldPruefung(Session());
    EXPECT_TRUE(unterschiede.isEmpty()) << schritt << ": " << GeldPruefungText(unterschiede).toStdString();
  }

  QDate Heute;
  int FilmID = 0;

private:
  int fTBNr = 97300;
};
