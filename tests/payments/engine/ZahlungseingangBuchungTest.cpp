// Posting a receipt's allocation inside the transaction that saves the receipt: earlier payments
// updated, deleted or kept at 0, new payments with their interest rows, notices and links,
// write-offs to exactly 0.00, a failure anywhere leaving nothing behind, the database's own rest
// and over-allocation check, and two workstations saving one receipt.

#include "payments/engine/ZahlungseingangBuchungUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "payments/engine/OPUnit.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"
#include "support/TestDatabase.h"
#include "support/ZahlungOhneJournal.h"

#include <gmock/gmock.h>

#include <QtSql/QSqlQuery>

#include <functional>
#include <memory>
#include <vector>

namespace {

using testing::HasSubstr;

const QString kUebersteigt = QStringLiteral("Die Zahlungen übersteigen den Betrag des Zahlungseingangs.");
const QDate kBelegdatum(2026, 4, 1);

TnoxBetrag Euro(const char* text)
{
  return TnoxBetrag::FromText(QString::fromLatin1(text));
}

class TZahlungseingangBuchungTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SilentMode = true;
    Bank = Insert(QStringLiteral("INSERT INTO Verleihbank (Verleihbank) VALUES ('Hausbank') RETURNING VerleihbankID"));
    Betreiber =
        Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Nordkino GmbH') RETURNING BetreiberID"));
    Theater =
        Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Hafenkino', ?) RETURNING TheaterID"),
               {Betreiber});
    Haus =
        Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Saal 1') RETURNING HausID"), {Theater});
    Film = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                 "('Die Brücke am Fluss', 'Brücke', 4711, 1) RETURNING FilmID"));
  }

  static int Insert(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = noxGlobals->Run(sql, params);
    query.next();
    return query.value(0).toInt();
  }

  // A settled engagement whose invoice is the guarantee `rechnung`, without VAT.
  int Einsatz(const char* rechnung)
  {
    const int tbNr = ++fTBNr;
    const int id = Insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, "
                                         "BetreiberID, TerminVon, TerminBis, LMSatz, LMGarantie, LMMwStID, "
                                         "Zahlungstermin) VALUES (?, 9, 2026, ?, ?, ?, ?, '2026-02-26', '2026-03-04', "
                                         "0.5, ?, 0, '2026-03-20') RETURNING EinsatzID"),
                          {tbNr, Film, Theater, Haus, Betreiber, QString::fromLatin1(rechnung)});
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Kasse) VALUES (?, 0)"), {id});
    return id;
  }
  int Eingang(const char* betrag) const
  {
    return Insert(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, "
                                 "Verwendungszweck) VALUES (?, ?, '2026-03-25', ?, 'TB 1-9/26') "
                                 "RETURNING ZahlungseingangID"),
                  {Betreiber, Bank, QString::fromLatin1(betrag)});
  }
  // An earlier payment of the receipt, dated as the receipt was.
  // An earlier payment as it stood before the journal held it: its journal line is taken out after
  // the commit, so that each case decides which journal lines hold it.
  static int Zahlung(int einsatz, int eingang, const char* betrag)
  {
    TTransactionScope scope(*noxGlobals);
    const int id = Insert(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, ZahlungseingangID) "
                                         "VALUES (?, '2026-03-25', ?, ?) RETURNING ZahlungID"),
                          {einsatz, QString::fromLatin1(betrag), eingang});
    scope.Commit();
    ZahlungAusDemJournal(id);
    return id;
  }
  // A new payment of the receipt as its save posts it (journalled at commit); its key.
  int Gezahlt(int einsatz, int eingang, const char* betrag)
  {
    const auto op = Posten(einsatz, betrag);
    TZahlungseingangBuchung buchung = Buchung(eingang);
    buchung.AktuellList = {op.get()};
    Speichern(buchung);
    return ExecSQL(QStringLiteral("SELECT max(ZahlungID) FROM Zahlung WHERE EinsatzID = ? AND ZahlungseingangID = ?"),
                   {einsatz, eingang});
  }
  static QString Rest(int eingang)
  {
    return ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                         {eingang});
  }
  static QString EinsatzRest(int einsatz)
  {
    return ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ?"),
                         {einsatz});
  }
  // Everything a posting writes, as one text to compare before and after.
  static QString Stand()
  {
    return ExecSQLString(QStringLiteral(
        "SELECT concat_ws(' | ', "
        " (SELECT string_agg(concat_ws(',', ZahlungID, EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, "
        "   ZahlungseingangID, VerrechnungID), ';' ORDER BY ZahlungID) FROM Zahlung), "
        " (SELECT string_agg(concat_ws(',', VerrechnungID, EinsatzID, Belegdatum, BruttoBetrag, VerrechnungartID), ';' "
        "   ORDER BY VerrechnungID) FROM Verrechnung), "
        " (SELECT string_agg(concat_ws(',', EinsatzID, VerrechnungID, Art), ';' ORDER BY TBDruckID) FROM TBDruck), "
        " (SELECT string_agg(concat_ws(',', ZahlungseingangID, Restbetrag), ';' ORDER BY ZahlungseingangID) "
        "   FROM Zahlungseingang))"));
  }

  // An open item as the edit form holds it: nothing paid by this receipt yet.
  static std::unique_ptr<t_OP> Posten(int einsatz, const char* diese, const char* vzNeu = "0")
  {
    auto op = std::make_unique<t_OP>();
    op->EinsatzID = einsatz;
    op->TBAnzeige = QStringLiteral("%1-9/26").arg(einsatz);
    op->ZahlungID = 0;
    op->alteZahlung = TnoxBetrag();
    op->andereZahlung = TnoxBetrag();
    op->dieseZahlung = Euro(diese);
    op->Rechnungsbetrag = TnoxBetrag();
    op->Verzugszinsbetrag = TnoxBetrag();
    op->VZneu = Euro(vzNeu);
    return op;
  }
  // The item as the window reads it from the engagement: with its remainder as it stands now.
  static std::unique_ptr<t_OP> Geladen(std::unique_ptr<t_OP> op)
  {
    op->GeladenerRestbetrag = TnoxBetrag::FromText(EinsatzRest(op->EinsatzID));
    return op;
  }
  // An item the receipt had paid on when it was opened.
  static std::unique_ptr<t_OP> AlterPosten(int einsatz, int zahlungID, const char* alt, const char* diese)
  {
    auto op = Posten(einsatz, diese);
    op->alt = true;
    op->ZahlungID = zahlungID;
    op->alteZahlung = Euro(alt);
    return op;
  }

  TZahlungseingangBuchung Buchung(int eingang) const
  {
    TZahlungseingangBuchung buchung;
    buchung.ZahlungseingangID = eingang;
    buchung.VerleihbankID = Bank;
    buchung.Verwendungszweck = QStringLiteral("TB 1-9/26");
    buchung.Belegdatum = kBelegdatum;
    buchung.MerkBelegdatum = QDate(2026, 3, 25);
    return buchung;
  }

  // The save as the edit form runs it: the receipt row, then the posting, in one transaction.
  static TZahlungseingangBuchung::TErgebnis Speichern(TnoxGlobals& session, const TZahlungseingangBuchung& buchung)
  {
    TTransactionScope transaction(session);
    ExecSQLCommand(session, QStringLiteral("UPDATE Zahlungseingang SET Belegdatum = ? WHERE ZahlungseingangID = ?"),
                   {buchung.Belegdatum, buchung.ZahlungseingangID});
    TZahlungseingangBuchung::TErgebnis ergebnis = buchung.Buchen(session);
    transaction.Commit();
    return ergebnis;
  }
  TZahlungseingangBuchung::TErgebnis Speichern(const TZahlungseingangBuchung& buchung)
  {
    return Speichern(Session(), buchung);
  }

  int Bank = 0;
  int Betreiber = 0;
  int Theater = 0;
  int Haus = 0;
  int Film = 0;
  int fTBNr = 1000;
};

TEST_F(TZahlungseingangBuchungTest, EarlierPaymentsAreUpdatedDeletedOrKeptAtZero)
{
  OhneGeldPruefung("the earlier payments are committed without their journal lines, and each case writes the "
                   "journal line that holds its payment by hand");
  struct TFall
  {
    const char* Name;
    const char* Neu;      // the amount now allocated
    bool DatumVerschoben; // the receipt's document date was moved
    int FibuGruppe;       // a journal line of this group holds the payment; 0 none
    const char* Erwartet; // the payment afterwards ("date amount bank"), empty when deleted
  };
  const TFall faelle[] = {
      {"unchanged amount, moved date", "60.00", true, 0, "2026-04-01 60.00 bank"},
      {"nothing changed", "60.00", false, 0, "2026-03-25 60.00 0"},
      {"amount lowered", "40.00", false, 0, "2026-03-25 40.00 bank"},
      {"taken back", "0.00", false, 0, ""},
      {"taken back, journalled", "0.00", false, 4, "2026-03-25 0.00 bank"},
      {"taken back, journalled in another group", "0.00", false, 1, ""},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int einsatz = Einsatz("500");
    const int eingang = Eingang("100");
    const int zahlung = Zahlung(einsatz, eingang, "60.00");
    if (fall.FibuGruppe != 0)
      ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, BelegID, BruttoBetrag, Buchungsdatum) "
                                    "VALUES (?, ?, ?, 60, current_date)"),
                     {einsatz, fall.FibuGruppe, zahlung});
    const auto op = AlterPosten(einsatz, zahlung, "60.00", fall.Neu);
    TZahlungseingangBuchung buchung = Buchung(eingang);
    if (!fall.DatumVerschoben)
      buchung.Belegdatum = buchung.MerkBelegdatum;
    buchung.AltList = {op.get()};
    Speichern(buchung);

    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', Belegdatum, BruttoBetrag, CASE WHEN VerleihbankID "
                                           "= ? THEN 'bank' ELSE VerleihbankID::text END) FROM Zahlung "
                                           "WHERE ZahlungID = ?"),
                            {Bank, zahlung}),
              QString::fromLatin1(fall.Erwartet));
    EXPECT_EQ(Rest(eingang), TnoxBetrag(Euro("100") - Euro(fall.Neu)).ToText());
  }
}

TEST_F(TZahlungseingangBuchungTest, NewPaymentWithInterestGetsItsInterestRowNoticeAndLink)
{
  const int mitZins = Einsatz("500");
  const int ohneZins = Einsatz("500");
  const int nichts = Einsatz("500");
  const int eingang = Eingang("300");
  // the whole reference text of the receipt reaches the payment's note
  const QString zweck = QStringLiteral("TB 1-9/26 ").repeated(52).left(512);
  const auto a = Posten(mitZins, "100.00", "2.50");
  const auto b = Posten(ohneZins, "50.00");
  const auto c = Posten(nichts, "0");
  TZahlungseingangBuchung buchung = Buchung(eingang);
  buchung.Verwendungszweck = zweck;
  buchung.AktuellList = {a.get(), b.get(), c.get()};
  const TZahlungseingangBuchung::TErgebnis ergebnis = Speichern(buchung);

  EXPECT_EQ(ergebnis.Neu, 2);
  EXPECT_EQ(ergebnis.Zinsen, 1);
  EXPECT_TRUE(ergebnis.Druckfehler.isEmpty());
  QSqlQuery zins = Session().Run(QStringLiteral("SELECT VerrechnungID, BruttoBetrag::text, Belegdatum, MwStID "
                                                "FROM Verrechnung WHERE EinsatzID = ? AND VerrechnungartID = 3"),
                                 {mitZins});
  ASSERT_TRUE(zins.next());
  const int zinsID = zins.value(0).toInt();
  EXPECT_EQ(zins.value(1).toString(), QStringLiteral("-2.50"));
  EXPECT_EQ(zins.value(2).toDate(), kBelegdatum);
  EXPECT_EQ(zins.value(3).toInt(), 0);
  EXPECT_FALSE(zins.next());
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(concat_ws(',', EinsatzID, Art, TBEmpfaenger), ';') "
                                         "FROM TBDruck WHERE VerrechnungID = ?"),
                          {zinsID}),
            QStringLiteral("%1,7,1").arg(mitZins));
  const QVariantList einsaetze{mitZins, ohneZins, nichts};
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID IN (?, ?, ?)"), einsaetze), 1);
  EXPECT_EQ(
      ExecSQLString(
          QStringLiteral("SELECT string_agg(concat_ws(',', EinsatzID, Belegdatum, BruttoBetrag, "
                         "VerleihbankID, ZahlungseingangID, VerrechnungID, CASE WHEN Notiz = ? THEN 'ganz' END), ';' "
                         "ORDER BY ZahlungID) FROM Zahlung WHERE ZahlungseingangID = ?"),
          {zweck, eingang}),
      QStringLiteral("%1,2026-04-01,100.00,%2,%3,%4,ganz;%5,2026-04-01,50.00,%2,%3,0,ganz")
          .arg(mitZins)
          .arg(Bank)
          .arg(eingang)
          .arg(zinsID)
          .arg(ohneZins));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Verrechnung WHERE EinsatzID IN (?, ?, ?)"), einsaetze), 1);
  EXPECT_EQ(Rest(eingang), QStringLiteral("150.00"));
  // the interest raises what the engagement owes
  EXPECT_EQ(EinsatzRest(mitZins), QStringLiteral("402.50"));
}

TEST_F(TZahlungseingangBuchungTest, NoticeThatCannotBeQueuedIsReportedAndThePostingStands)
{
  const int einsatz = Einsatz("500");
  const int eingang = Eingang("100");
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_druck_gesperrt() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                "RAISE EXCEPTION 'Druckauftrag gesperrt'; END $$; "
                                "CREATE TRIGGER test_druck_gesperrt BEFORE INSERT ON TBDruck FOR EACH ROW "
                                "EXECUTE FUNCTION test_druck_gesperrt()"));
  const auto op = Posten(einsatz, "100.00", "2.50");
  TZahlungseingangBuchung buchung = Buchung(eingang);
  buchung.AktuellList = {op.get()};
  const TZahlungseingangBuchung::TErgebnis ergebnis = Speichern(buchung);

  ASSERT_EQ(ergebnis.Druckfehler.size(), 1);
  EXPECT_THAT(ergebnis.Druckfehler.first().toStdString(), HasSubstr("Druckauftrag gesperrt"));
  EXPECT_THAT(ergebnis.Druckfehler.first().toStdString(),
              testing::StartsWith("TB-Nr " + op->TBAnzeige.toStdString() + ": "));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ?"), {einsatz}), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Zahlung z JOIN Verrechnung v ON v.VerrechnungID = "
                                   "z.VerrechnungID WHERE z.ZahlungseingangID = ? AND v.BruttoBetrag = -2.50"),
                    {eingang}),
            1);
  EXPECT_EQ(Rest(eingang), QStringLiteral("0.00"));
}

// A failure in any step takes the whole save back; the same lists saved again post exactly once.
TEST_F(TZahlungseingangBuchungTest, FailureInAnyStepWritesNothingAndSavingAgainPostsOnce)
{
  struct TFall
  {
    const char* Schritt;
    const char* Ausloeser; // the trigger that makes the step fail
  };
  const TFall faelle[] = {
      {"earlier payment updated", "BEFORE UPDATE ON Zahlung FOR EACH ROW"},
      {"earlier payment deleted", "BEFORE DELETE ON Zahlung FOR EACH ROW"},
      {"new payment", "BEFORE INSERT ON Zahlung FOR EACH ROW"},
      {"interest row", "BEFORE INSERT ON Verrechnung FOR EACH ROW WHEN (NEW.VerrechnungartID = 3)"},
      {"write-off", "BEFORE INSERT ON Verrechnung FOR EACH ROW WHEN (NEW.VerrechnungartID = 10)"},
      {"receipt row", "BEFORE UPDATE ON Zahlungseingang FOR EACH ROW"},
  };
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_schritt_faellt() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                "BEGIN RAISE EXCEPTION 'Schritt fällt aus'; END $$"));
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Schritt);
    const int geaendert = Einsatz("500");
    const int geloescht = Einsatz("500");
    const int neu = Einsatz("500");
    const int abzuschreiben = Einsatz("80");
    const int eingang = Eingang("300");
    const auto a = AlterPosten(geaendert, Zahlung(geaendert, eingang, "60.00"), "60.00", "70.00");
    const auto b = AlterPosten(geloescht, Zahlung(geloescht, eingang, "40.00"), "40.00", "0");
    const auto c = Posten(neu, "100.00", "2.50");
    auto d = Posten(abzuschreiben, "30.00");
    d->auszubuchen = true;
    TZahlungseingangBuchung buchung = Buchung(eingang);
    buchung.AltList = {a.get(), b.get()};
    buchung.AktuellList = {c.get(), d.get()};
    buchung.Ausbuchungen = {a.get(), c.get(), d.get()};
    const QString vorher = Stand();

    ExecSQLCommand(QStringLiteral("CREATE TRIGGER test_schritt %1 EXECUTE FUNCTION test_schritt_faellt()")
                       .arg(QLatin1String(fall.Ausloeser)));
    ExpectThrowsWithMessage<ENoxError>([&] { Speichern(buchung); }, HasSubstr("Schritt fällt aus"));
    EXPECT_FALSE(Session().InTransaction());
    EXPECT_EQ(Stand(), vorher);

    ExecSQLCommand(QStringLiteral("DROP TRIGGER test_schritt ON %1")
                       .arg(QString::fromLatin1(fall.Ausloeser).section(QLatin1Char(' '), 3, 3)));
    const TZahlungseingangBuchung::TErgebnis ergebnis = Speichern(buchung);
    EXPECT_EQ(ergebnis.Geaendert, 1);
    EXPECT_EQ(ergebnis.Geloescht, 1);
    EXPECT_EQ(ergebnis.Neu, 2);
    EXPECT_EQ(ergebnis.Zinsen, 1);
    EXPECT_EQ(ergebnis.Ausgebucht, 1);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(concat_ws(':', EinsatzID, BruttoBetrag), ' ' "
                                           "ORDER BY EinsatzID) FROM Zahlung WHERE ZahlungseingangID = ?"),
                            {eingang}),
              QStringLiteral("%1:70.00 %2:100.00 %3:30.00").arg(geaendert).arg(neu).arg(abzuschreiben));
    EXPECT_EQ(
        ExecSQL(QStringLiteral("SELECT count(*) FROM Verrechnung WHERE EinsatzID = ? AND VerrechnungartID = 3"), {neu}),
        1);
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 7"), {neu}), 1);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(BruttoBetrag::text, ' ') FROM Verrechnung "
                                           "WHERE EinsatzID = ? AND VerrechnungartID = 10"),
                            {abzuschreiben}),
              QStringLiteral("50.00"));
    EXPECT_EQ(Rest(eingang), QStringLiteral("100.00"));
  }
}

TEST_F(TZahlungseingangBuchungTest, WriteOffLeavesTheEngagementsRemainderAtZero)
{
  struct TFall
  {
    const char* Name;
    const char* Zahlung;     // what this receipt pays on the item
    const char* VZneu;       // new interest with it
    const char* Geschrieben; // the write-off, empty when none
  };
  // invoice 100.00, interest charged earlier 4.00, paid elsewhere 30.00
  const TFall faelle[] = {
      {"written off without payment", "0", "0", "74.00"},
      {"paid in part with new interest", "50.00", "2.50", "26.50"},
      {"paid exactly", "74.00", "0", ""},
      {"overpaid: the credit goes too", "80.00", "0", "-6.00"},
      {"interest without a payment is not charged", "0", "2.50", "74.00"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int einsatz = Einsatz("100");
    ExecSQLCommand(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, BruttoBetrag, VerrechnungartID) "
                                  "VALUES (?, '2026-03-01', -4.00, 3)"),
                   {einsatz});
    ExecSQLCommand(
        QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag) VALUES (?, '2026-03-02', 30)"),
        {einsatz});
    // the engagement's remainder already counts the interest rows: 100.00 + 4.00 - 30.00
    ASSERT_EQ(EinsatzRest(einsatz), QStringLiteral("74.00"));
    const int eingang = Eingang("100");
    auto op = Posten(einsatz, fall.Zahlung, fall.VZneu);
    op->auszubuchen = true;
    TZahlungseingangBuchung buchung = Buchung(eingang);
    buchung.AktuellList = {op.get()};
    buchung.Ausbuchungen = {op.get(), op.get()}; // shown twice, written off once
    // the question before the write-off names what the save then books
    EXPECT_EQ(TZahlungseingangBuchung::Ausbuchungsbetrag(Session(), *op),
              *fall.Geschrieben ? Euro(fall.Geschrieben) : TnoxBetrag());
    Speichern(buchung);

    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(concat_ws(' ', BruttoBetrag, Belegdatum, MwStID), ';') "
                                           "FROM Verrechnung WHERE EinsatzID = ? AND VerrechnungartID = 10"),
                            {einsatz}),
              *fall.Geschrieben ? QString::fromLatin1(fall.Geschrieben) + QStringLiteral(" 2026-04-01 0") : QString());
    EXPECT_EQ(EinsatzRest(einsatz), QStringLiteral("0.00"));
  }
}

// An earlier payment of the receipt changed and its engagement written off: the amount asked for
// counts the change once, and the write-off leaves 0.00.
TEST_F(TZahlungseingangBuchungTest, WriteOffOfAnEarlierPaymentCountsItsChange)
{
  struct TFall
  {
    const char* Name;
    const char* Neu;         // the earlier payment of 60.00 now
    const char* Geschrieben; // the write-off
  };
  const TFall faelle[] = {
      {"payment lowered", "50.00", "50.00"},
      {"payment raised", "70.00", "30.00"},
      {"payment taken back", "0", "100.00"},
      {"payment unchanged", "60.00", "40.00"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int einsatz = Einsatz("100");
    const int eingang = Eingang("100");
    const int zahlung = Gezahlt(einsatz, eingang, "60.00");

    auto op = AlterPosten(einsatz, zahlung, "60.00", fall.Neu);
    op->auszubuchen = true;
    TZahlungseingangBuchung buchung = Buchung(eingang);
    buchung.AltList = {op.get()};
    buchung.Ausbuchungen = {op.get()};
    EXPECT_EQ(TZahlungseingangBuchung::Ausbuchungsbetrag(Session(), *op), Euro(fall.Geschrieben));
    EXPECT_EQ(Speichern(buchung).Ausgebucht, 1);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(BruttoBetrag::text, ' ') FROM Verrechnung "
                                           "WHERE EinsatzID = ? AND VerrechnungartID = 10"),
                            {einsatz}),
              QString::fromLatin1(fall.Geschrieben));
    EXPECT_EQ(EinsatzRest(einsatz), QStringLiteral("0.00"));
  }
}

// The receipt's amount is held to its payments like the payments to the amount: lowered below what
// they assign (or turned to the other sign) by the edit form's save or by any other writer, it is
// refused with the check's message and nothing changes; lowered together with its payments in one
// save, it stands.
TEST_F(TZahlungseingangBuchungTest, AReceiptsAmountIsNeverLoweredBelowItsPayments)
{
  struct TFall
  {
    const char* Name;
    const char* Betrag;  // the receipt's new amount (it was 100.00, its payment 60.00)
    const char* Zahlung; // the payment as the same save leaves it
    bool Abgelehnt;
  };
  const TFall faelle[] = {
      {"below the payment", "59.99", "60.00", true},
      {"down to the payment", "60.00", "60.00", false},
      {"lowered with its payment", "40.00", "40.00", false},
      {"below the payment lowered with it", "39.99", "40.00", true},
      {"turned negative", "-10.00", "60.00", true},
      {"raised", "120.00", "60.00", false},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int einsatz = Einsatz("500");
    const int eingang = Eingang("100");
    const int zahlung = Gezahlt(einsatz, eingang, "60.00");
    const auto op = AlterPosten(einsatz, zahlung, "60.00", fall.Zahlung);
    TZahlungseingangBuchung buchung = Buchung(eingang);
    buchung.AltList = {op.get()};
    // as the edit form saves: the check deferred, the receipt row, then the posting
    const auto speichern = [&] {
      TTransactionScope transaction(*noxGlobals);
      TZahlungseingangBuchung::SummenPruefungAufschieben(Session());
      ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Betrag = ?::numeric WHERE ZahlungseingangID = ?"),
                     {QString::fromLatin1(fall.Betrag), eingang});
      (void)buchung.Buchen(Session());
      transaction.Commit();
    };
    const QString vorher = Stand();
    if (fall.Abgelehnt) {
      ExpectThrowsWithMessage<ENoxError>(speichern, kUebersteigt);
      EXPECT_EQ(Stand(), vorher);
      EXPECT_FALSE(Session().InTransaction());
      continue;
    }
    speichern();
    EXPECT_EQ(Rest(eingang), (Euro(fall.Betrag) - Euro(fall.Zahlung)).ToText());
  }

  // another writer of the amount meets the same check
  const int einsatz = Einsatz("500");
  const int eingang = Eingang("100");
  Gezahlt(einsatz, eingang, "60.00");
  ExpectThrowsWithMessage<ENoxError>(
      [&] {
        ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Betrag = 50 WHERE ZahlungseingangID = ?"), {eingang});
      },
      HasSubstr(kUebersteigt.toStdString()));
  EXPECT_EQ(Rest(eingang), QStringLiteral("40.00"));
}

TEST_F(TZahlungseingangBuchungTest, DatabaseKeepsTheReceiptsRestAndRefusesOverAllocation)
{
  struct TFall
  {
    const char* Name;
    const char* Betrag;    // the receipt
    const char* Vorher[2]; // its earlier payments
    const char* Neu[3];    // what is allocated now: the two earlier payments, one new
    bool Abgelehnt;
  };
  const TFall faelle[] = {
      {"exactly the amount", "100", {"50", "50"}, {"50", "20", "30"}, false},
      {"one cent more", "100", {"50", "50"}, {"50", "20", "30.01"}, true},
      // raising one payment before the other is lowered passes through more than the amount
      {"moved between payments", "100", {"50", "50"}, {"80", "20", "0"}, false},
      {"below zero", "100", {"50", "50"}, {"0", "0", "-0.01"}, true},
      {"negative receipt within", "-100", {"-50", "-50"}, {"-60", "-40", "0"}, false},
      {"negative receipt beyond", "-100", {"-50", "-50"}, {"-60", "-40", "-0.01"}, true},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int e1 = Einsatz("500");
    const int e2 = Einsatz("500");
    const int eingang = Eingang(fall.Betrag);
    const auto a = AlterPosten(e1, Gezahlt(e1, eingang, fall.Vorher[0]), fall.Vorher[0], fall.Neu[0]);
    const auto b = AlterPosten(e2, Gezahlt(e2, eingang, fall.Vorher[1]), fall.Vorher[1], fall.Neu[1]);
    const auto c = Posten(e2, fall.Neu[2]);
    TZahlungseingangBuchung buchung = Buchung(eingang);
    buchung.AltList = {a.get(), b.get()};
    buchung.AktuellList = {c.get()};
    const QString vorher = Stand();
    if (fall.Abgelehnt) {
      ExpectThrowsWithMessage<ENoxError>([&] { Speichern(buchung); }, kUebersteigt);
      EXPECT_EQ(Stand(), vorher);
      continue;
    }
    Speichern(buchung);
    EXPECT_EQ(Rest(eingang), (Euro(fall.Betrag) - Euro(fall.Neu[0]) - Euro(fall.Neu[1]) - Euro(fall.Neu[2])).ToText());
  }
}

TEST_F(TZahlungseingangBuchungTest, RestIsTheDatabasesOwnAndOtherWritersAreCheckedToo)
{
  const int einsatz = Einsatz("500");
  const int eingang = Eingang("100");
  Zahlung(einsatz, eingang, "30");
  // a figure written by a window is replaced by what the payments leave
  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Restbetrag = 999 WHERE ZahlungseingangID = ?"), {eingang});
  EXPECT_EQ(Rest(eingang), QStringLiteral("70.00"));
  // a payment written by any other routine meets the same check when its transaction ends
  ExpectThrowsWithMessage<ENoxError>([&] { Zahlung(einsatz, eingang, "70.01"); },
                                     HasSubstr(kUebersteigt.toStdString()));
  EXPECT_EQ(Rest(eingang), QStringLiteral("70.00"));
  // a cancelled receipt keeps no rest, and its payments are no longer held to its amount
  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Stornodatum = localtimestamp WHERE ZahlungseingangID = ?"),
                 {eingang});
  EXPECT_EQ(Rest(eingang), QStringLiteral("0.00"));
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET BruttoBetrag = 150 WHERE ZahlungseingangID = ?"), {eingang});
  EXPECT_EQ(Rest(eingang), QStringLiteral("0.00"));
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET BruttoBetrag = 0 WHERE ZahlungseingangID = ?"), {eingang});
  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Stornodatum = NULL WHERE ZahlungseingangID = ?"),
                 {eingang});
  EXPECT_EQ(Rest(eingang), QStringLiteral("100.00"));
}

TEST_F(TZahlungseingangBuchungTest, BadInputIsRefusedBeforeAnythingIsWritten)
{
  const int einsatz = Einsatz("500");
  const int eingang = Eingang("100");
  struct TFall
  {
    const char* Name;
    std::function<void(TZahlungseingangBuchung&, t_OP&)> Aendern;
    const char* Meldung;
    bool InTransaktion;
  };
  const std::vector<TFall> faelle = {
      {"outside a transaction", [](TZahlungseingangBuchung&, t_OP&) {},
       "Ein Zahlungseingang wird nur innerhalb einer Transaktion gebucht.", false},
      {"receipt not stored", [](TZahlungseingangBuchung& b, t_OP&) { b.ZahlungseingangID = 0; },
       "Der Zahlungseingang ist nicht gespeichert; es kann nichts gebucht werden.", true},
      {"no document date", [](TZahlungseingangBuchung& b, t_OP&) { b.Belegdatum = QDate(); },
       "Der Zahlungseingang hat kein gültiges Belegdatum; es wurde nichts gebucht.", true},
      {"amount not filled in", [](TZahlungseingangBuchung&, t_OP& op) { op.dieseZahlung = t_OP::kNichtGesetzt; },
       "TB-Nr 1-9/26: Der Zahlungsbetrag ist nicht gesetzt; es wurde nichts gebucht.", true},
      // a payment another workstation deleted meanwhile ends the posting
      {"earlier payment gone",
       [](TZahlungseingangBuchung& b, t_OP& op) {
         op.ZahlungID = 999999;
         op.alteZahlung = Euro("10");
         b.AltList = {&op};
       },
       "Die Zahlung von TB-Nr 1-9/26 (Nr. 999999) ist nicht mehr vorhanden. Bitte öffnen Sie den Zahlungseingang "
       "neu.",
       true},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const auto gut = Posten(einsatz, "10");
    auto schlecht = Posten(einsatz, "20");
    schlecht->TBAnzeige = QStringLiteral("1-9/26");
    TZahlungseingangBuchung buchung = Buchung(eingang);
    buchung.AktuellList = {gut.get(), schlecht.get()};
    fall.Aendern(buchung, *schlecht);
    const QString vorher = Stand();
    ExpectThrowsWithMessage<ENoxError>(
        [&] {
          if (!fall.InTransaktion) {
            buchung.Buchen(Session());
            return;
          }
          TTransactionScope transaction(*noxGlobals);
          buchung.Buchen(Session());
          transaction.Commit();
        },
        QString::fromUtf8(fall.Meldung));
    EXPECT_EQ(Stand(), vorher);
  }
}

// Two workstations open the same receipt and allocate it; the one that saves second waits for the
// first, then finds the receipt changed and writes nothing.
TEST_F(TZahlungseingangBuchungTest, TwoSessionsSavingOneReceiptPostOnceAndTheLaterIsTold)
{
  const int einsatz = Einsatz("500");
  const int eingang = Eingang("100");
  const auto op = Posten(einsatz, "100.00");
  TZahlungseingangBuchung buchung = Buchung(eingang);
  buchung.AktuellList = {op.get()};
  const TnoxBetrag geladen = Euro("100");
  THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
    TZahlungseingangBuchung::PruefeUnveraendert(session, eingang, geladen, geladen);
    ExecSQLCommand(session, QStringLiteral("UPDATE Zahlungseingang SET Belegdatum = ? WHERE ZahlungseingangID = ?"),
                   {kBelegdatum, eingang});
    (void)buchung.Buchen(session);
  });
  ExpectThrowsWithMessage<ENoxError>(
      [&] {
        TTransactionScope transaction(*noxGlobals);
        TZahlungseingangBuchung::PruefeUnveraendert(Session(), eingang, geladen, geladen);
        (void)buchung.Buchen(Session());
        transaction.Commit();
      },
      RecordConflictText());
  andere.Join();
  EXPECT_TRUE(andere.Waited());
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(BruttoBetrag::text, ' ') FROM Zahlung WHERE "
                                         "ZahlungseingangID = ?"),
                          {eingang}),
            QStringLiteral("100.00"));
  EXPECT_EQ(Rest(eingang), QStringLiteral("0.00"));

  // the amount changed meanwhile is a conflict too; a receipt gone is named as such
  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Betrag = 150 WHERE ZahlungseingangID = ?"), {eingang});
  ExpectThrowsWithMessage<ENoxError>(
      [&] { TZahlungseingangBuchung::PruefeUnveraendert(Session(), eingang, geladen, Euro("50")); },
      RecordConflictText());
  TZahlungseingangBuchung::PruefeUnveraendert(Session(), eingang, Euro("150"), Euro("50"));
  ExpectThrowsWithMessage<ENoxError>(
      [&] { TZahlungseingangBuchung::PruefeUnveraendert(Session(), eingang + 1, geladen, geladen); },
      QStringLiteral("Der Datensatz ist nicht mehr vorhanden."));
}

// Two receipts allocated to one engagement at the same time both stand; the engagement is overpaid.
TEST_F(TZahlungseingangBuchungTest, TwoWorkstationsNeverAllocateOneReceiptBeyondItsAmount)
{
  // The payment dialog's own statement, from two workstations at once on one receipt of 100,00:
  // whoever writes a payment, the database counts the other's under the receipt's lock.
  const int einsatzA = Einsatz("150");
  const int einsatzB = Einsatz("150");
  const int eingang = Eingang("100");
  const QString zahlung = QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, "
                                         "Notiz, ZahlungseingangID) VALUES (?, '2026-03-25', 60.00, ?, '', ?)");
  THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
    session.Run(zahlung, {einsatzA, Bank, eingang});
  });
  ExpectThrowsWithMessage<ENoxError>(
      [&] {
        ExecSQLCommand(zahlung, {einsatzB, Bank, eingang});
      },
      testing::HasSubstr(kUebersteigt.toStdString()));
  andere.Join();
  EXPECT_TRUE(andere.Waited());
  EXPECT_EQ(Rest(eingang), QStringLiteral("40.00"));
  EXPECT_EQ(EinsatzRest(einsatzA), QStringLiteral("90.00"));
  EXPECT_EQ(EinsatzRest(einsatzB), QStringLiteral("150.00"));
}

// Two workstations each allocate a receipt to the whole open 327,25 of one engagement, as their
// windows loaded it. The later posting waits for the earlier, then finds the engagement paid and
// is refused: the engagement stays at 0,00 and nothing of the later receipt is written.
TEST_F(TZahlungseingangBuchungTest, TwoReceiptsPayingOneEngagementInFullTheLaterIsRefused)
{
  const int einsatz = Einsatz("327.25");
  const int erster = Eingang("327.25");
  const int zweiter = Eingang("327.25");
  const auto op = Geladen(Posten(einsatz, "327.25"));
  TZahlungseingangBuchung eins = Buchung(erster);
  eins.AktuellList = {op.get()};
  TZahlungseingangBuchung zwei = Buchung(zweiter);
  zwei.AktuellList = {op.get()};
  THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) { (void)eins.Buchen(session); });
  const QString vorher = ExecSQLString(
      QStringLiteral("SELECT concat_ws(',', Belegdatum, Restbetrag) FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
      {zweiter});
  ExpectThrowsWithMessage<ENoxError>(
      [&] { Speichern(zwei); },
      QStringLiteral("TB-Nr %1-9/26: Auf diesen Einsatz wurde inzwischen anderweitig gezahlt; sein Restbetrag ist "
                     "jetzt 0,00 (beim Laden 327,25). Die Zahlung von 327,25 würde ihn überzahlen. Es wurde nichts "
                     "gebucht. Bitte passen Sie die Zuweisung an oder öffnen Sie den Zahlungseingang neu.")
          .arg(einsatz));
  andere.Join();
  EXPECT_TRUE(andere.Waited());
  EXPECT_EQ(EinsatzRest(einsatz), QStringLiteral("0.00"));
  EXPECT_EQ(Rest(erster), QStringLiteral("0.00"));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungseingangID = ?"), {zweiter}), 0);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(',', Belegdatum, Restbetrag) FROM Zahlungseingang "
                                         "WHERE ZahlungseingangID = ?"),
                          {zweiter}),
            vorher);
}

// A payment above the remainder is posted when the loaded figures showed it; when another
// receipt's payment since loading makes it an overpayment, or a larger one, it is refused. A
// remainder that changed but still takes the payment (new interest counted) is no reason to refuse.
TEST_F(TZahlungseingangBuchungTest, OverpaymentStandsOnlyWhenTheLoadedRemainderShowedIt)
{
  struct TFall
  {
    const char* Name;
    const char* Alt;        // this receipt's earlier payment on the engagement, "" for none
    const char* Inzwischen; // another receipt's payment after loading, "" for none
    const char* Diese;      // what this receipt now pays on it
    const char* Zins;       // new interest charged with it
    const char* Jetzt;      // the remainder the refusal names, "" when posted
    const char* Rest;       // the engagement's remainder afterwards
  };
  const TFall faelle[] = {
      {"overpaid as loaded", "", "", "200.00", "0", "", "-50.00"},
      {"overpaid by the other's payment", "", "100.00", "100.00", "0", "50,00", "50.00"},
      {"still fits the lower remainder", "", "100.00", "50.00", "0", "", "0.00"},
      {"fits with the new interest", "", "100.00", "60.00", "10.00", "", "0.00"},
      {"an overpayment seen grows", "", "10.00", "200.00", "0", "140,00", "140.00"},
      {"earlier payment raised", "50.00", "100.00", "60.00", "0", "0,00", "0.00"},
      {"earlier payment lowered", "50.00", "100.00", "40.00", "0", "", "10.00"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int einsatz = Einsatz("150");
    const int eingang = Eingang("200");
    const bool alt = *fall.Alt != 0;
    const int zahlung = alt ? Gezahlt(einsatz, eingang, fall.Alt) : 0;
    // the window loads the item, then another receipt pays on the engagement
    auto op =
        Geladen(alt ? AlterPosten(einsatz, zahlung, fall.Alt, fall.Diese) : Posten(einsatz, fall.Diese, fall.Zins));
    if (*fall.Inzwischen)
      Gezahlt(einsatz, Eingang(fall.Inzwischen), fall.Inzwischen);
    TZahlungseingangBuchung buchung = Buchung(eingang);
    (alt ? buchung.AltList : buchung.AktuellList) = {op.get()};
    if (*fall.Jetzt) {
      const QString stand = Stand();
      ExpectThrowsWithMessage<ENoxError>(
          [&] { Speichern(buchung); },
          HasSubstr(QStringLiteral("sein Restbetrag ist jetzt %1 ").arg(QString::fromUtf8(fall.Jetzt)).toStdString()));
      EXPECT_EQ(Stand(), stand);
    } else {
      Speichern(buchung);
    }
    EXPECT_EQ(EinsatzRest(einsatz), QString::fromLatin1(fall.Rest));
  }
}

} // namespace
