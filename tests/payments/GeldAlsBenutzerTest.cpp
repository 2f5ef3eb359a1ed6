// The program's money routines as an ordinary user. The database gives its users only the columns
// the program's own paths write and leaves the derived ones to its routines; every routine that
// moves money must still run for a member of zrrole: the settlement with its invoice and
// cancellation invoice numbers, the bank statement and its receipts, the posting, the cancellation
// of a receipt and its taking back, the closing of a month, the dunning run, the direct-debit run
// and the licence settlement. Only master data is seeded by the administrator.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/MahnungFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/PaymentsInstall.h"
#include "payments/accounting/BuchungszeitraumUnit.h"
#include "payments/collection/LastschriftDruckenUnit.h"
#include "payments/engine/KontoauszugUnit.h"
#include "payments/engine/KontoauszugZEUnit.h"
#include "payments/engine/MahnungLaufUnit.h"
#include "payments/engine/ZahlungseingangStornoUnit.h"
#include "settlement/engine/MirandolClassesUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/RechnungsnummerUnit.h"
#include "support/GeldWelt.h"
#include "support/TFormServicesRecorder.h"

#include "ui_FibuAusfuehrenFormV7.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlRecord>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kLastschriftBank = 50;

class TGeldAlsBenutzer : public TGeldWelt
{
protected:
  void SetUp() override
  {
    TGeldWelt::SetUp();
    // master data of the direct-debit run: the distributor's receipt account with a creditor ID,
    // the Berlin cinema's operator with a mandate; the demo's engagements are in an earlier run
    ExecSQLCommand(
        QStringLiteral(
            "INSERT INTO Verleihbank (VerleihbankID, Verleihbank, Kontoname, Kontoinhaber, IBAN, BIC, GlaeubigerID) "
            "VALUES (?, 'Testbank', 'Lastschriftkonto', 'Mirandol Filmverleih GmbH', 'DE89370400440532013000', "
            "'COBADEFFXXX', 'DE98ZZZ09999999999')"),
        {kLastschriftBank});
    ExecSQLCommand(QStringLiteral("UPDATE Verleih SET ZEBankID = ? WHERE VerleihID = 1"), {kLastschriftBank});
    ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET Einzugsermaechtigung = 1 WHERE BetreiberID = "
                                  "(SELECT BetreiberID FROM Theater WHERE TheaterID = ?)"),
                   {kDeutschland});
    ExecSQLOhneTrigger(QStringLiteral("UPDATE Einsatz SET LastschriftDruckDatum = '2000-01-01'"));

    // from here on the test's session is the demo login, an ordinary member of zrrole
    fAdmin = std::move(fSession);
    fSession = NewDemoSession();
    noxGlobals = fSession.get();
    noxGlobals->SilentMode = true;
    ASSERT_EQ(ExecSQLString(QStringLiteral("SELECT current_user || '/' || pg_has_role('zrrole', 'MEMBER')::text || "
                                           "'/' || (SELECT rolsuper FROM pg_roles WHERE rolname = current_user)")),
              QStringLiteral("demo/true/false"));

    // the dunning run reaches the query engine and its letter through the report services
    InstallDocumentsServices();
    InstallMahnungDienste();
    TGRIMData::Instance().DownloadInternalReportTemplates();
    TGRIMData::Instance().DownloadRADOFolder(noxCode(noxRADOOrdner::MahnungenKontoauszuege));
    InstallMahnungForm();
  }
  void TearDown() override
  {
    TGRIMData::Instance().Steps.MahnungReport = nullptr;
    LastschriftServices() = TLastschriftServices();
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    fAdmin.reset();
    TGeldWelt::TearDown();
  }

  // A bank statement in MT940 of `tag` with one credit line of `betrag` ("1000.00").
  int Kontoauszug(const QDate& tag, const QString& betrag)
  {
    const QString datum = tag.toString(QStringLiteral("yyMMdd"));
    const QString mt940 = QString(betrag).replace(QLatin1Char('.'), QLatin1Char(','));
    // the closing balance the bank states: the opening one and the credit
    const QString schluss = (TnoxBetrag::FromCents(100000) + TnoxBetrag::FromText(betrag))
                                .ToText()
                                .replace(QLatin1Char('.'), QLatin1Char(','));
    const QStringList zeilen{QStringLiteral(":20:STARTUMS"),
                             QStringLiteral(":25:51210800/1245126199"),
                             QStringLiteral(":28C:1/1"),
                             QStringLiteral(":60F:C%1EUR1000,00").arg(datum),
                             QStringLiteral(":61:%1%2C%3NTRF").arg(datum, datum.mid(2), mt940),
                             QStringLiteral(":86:166?20Filmmiete als Benutzer"),
                             QStringLiteral(":62F:C%1EUR%2").arg(datum, schluss),
                             QStringLiteral("-")};
    const QString datei = fOrdner.filePath(QStringLiteral("benutzer.sta"));
    QFile out(datei);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(zeilen.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    out.close();
    TKontoauszug auszug;
    return auszug.ImportFromFile(Session(), datei);
  }

  std::unique_ptr<TnoxGlobals> fAdmin;
  QTemporaryDir fOrdner;
  TFormServicesRecorder fDienste;
};

// One road through every money routine, step by step as demo; each step needs the ones before it,
// so the first refusal ends the road with its step and the database's message.
TEST_F(TGeldAlsBenutzer, EveryMoneyRoutineRunsForAnOrdinaryUser)
{
  const QDate beleg = Heute.addDays(-30);
  int berlin = 0;
  int storno = 0;
  int fest = 0;
  int eingang = 0;
  TGeldAbrechnung a = BerlinerAbrechnung();
  // the next free numbers of the range, as the settlement's "Neu" proposes them
  const int erste = GetNextRechnungsnummer(Session(), 1, beleg);
  a.Rechnungsnummer = erste;
  a.Belegdatum = beleg;
  TGeldAbrechnung s;
  s.Kasse = "1190.00";
  s.Rechnungsnummer = erste + 1;
  s.Belegdatum = beleg;

  const struct
  {
    const char* Name;
    std::function<void()> Tun;
  } schritte[] = {
      {"Abrechnung mit Rechnung",
       [&] {
         berlin = Einsatz(kDeutschland, 0.5, "200.00", 5, "20.00", "15.00");
         Abrechnen(berlin, a);
         storno = Einsatz(kDeutschland, 0.5, "0", 5);
         Abrechnen(storno, s);
         // a flat price of 300,00 at 7 %, left open for the dunning and the direct-debit run
         fest = Einsatz(kDeutschland, 0, "300.00", 1);
         TGeldAbrechnung f;
         f.Kasse = "800.00";
         f.Rechnungsnummer = erste + 2;
         f.Belegdatum = beleg;
         Abrechnen(fest, f);
         EXPECT_EQ(Stand(fest), QStringLiteral("321.00/321.00"));
         EXPECT_EQ(Stand(berlin), QStringLiteral("1313.51/1313.51"));
         EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID IN (?, ?) AND Art = 8 "
                                             "AND Rechnungsnummer IN (?, ?)"),
                              {berlin, storno, erste, erste + 1}),
                   2);
       }},
      {"Stornorechnung mit eigener Nummer",
       [&] {
         RechnungGedruckt(storno, beleg);
         s.Aktion = TRechnungAktion::Stornorechnung;
         s.Belegdatum = beleg.addDays(2);
         s.Rechnungsnummer = GetNextRechnungsnummer(Session(), 1, s.Belegdatum);
         Abrechnen(storno, s);
         EXPECT_EQ(Stand(storno), QStringLiteral("0.00/0.00"));
         EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT Rechnungsnummer FROM Einsatz WHERE EinsatzID = ?"), {storno}),
                   s.Rechnungsnummer);
         EXPECT_EQ(GetNextRechnungsnummer(1, s.Belegdatum), s.Rechnungsnummer + 1);
       }},
      {"Kontoauszug und Zahlungseingang",
       [&] {
         // the latest day without a statement on which no money was entered by hand
         const QDate tag =
             ExecSQLDateTime(QStringLiteral("SELECT max(d) FROM generate_series(current_date - 30, current_date - 1, "
                                            "interval '1 day') d WHERE NOT EXISTS (SELECT 1 FROM Umsatz u WHERE "
                                            "u.Buchungsdatum::date = d::date) AND d::date NOT IN (SELECT Belegdatum "
                                            "FROM fnKontoauszugSperrtage(current_date - 30, current_date - 1))"))
                 .date();
         ASSERT_EQ(Kontoauszug(tag, QStringLiteral("1313.51")), 1);
         ASSERT_FALSE(Session().InTransaction()) << "the import ends its transaction";
         TUmsatzZeile zeile;
         {
           QSqlQuery umsatz =
               Session().Run(QStringLiteral("SELECT * FROM Umsatz WHERE Verwendungszweck LIKE '%als Benutzer%'"));
           ASSERT_TRUE(umsatz.next());
           zeile = UmsatzZeile(umsatz.record());
         }
         TTransactionScope transaktion(*noxGlobals);
         eingang = ZEAusUmsatz(Session(), zeile);
         transaktion.Commit();
         ASSERT_GT(eingang, 0);
       }},
      {"Zahlungseingang buchen",
       [&] {
         const auto posten = Posten(berlin, "1313.51");
         Zuweisen(eingang, {posten.get()});
         EXPECT_EQ(Stand(berlin), QStringLiteral("1313.51/0.00"));
       }},
      {"Zahlungseingang stornieren",
       [&] {
         EXPECT_TRUE(ZahlungseingangStornieren(Session(), eingang).isEmpty());
         EXPECT_EQ(Stand(berlin), QStringLiteral("1313.51/1313.51"));
       }},
      {"Storno aufheben und wieder buchen",
       [&] {
         ZahlungseingangStornoAufheben(Session(), eingang);
         EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT (Stornodatum IS NULL)::text || '/' || Restbetrag::text "
                                                "FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                                 {eingang}),
                   QStringLiteral("true/1313.51"));
         const auto posten = Posten(berlin, "1313.51");
         Zuweisen(eingang, {posten.get()});
         EXPECT_EQ(Stand(berlin), QStringLiteral("1313.51/0.00"));
       }},
      {"Monatsabschluss",
       [&] {
         TFibuAusfuehrenFormV7 abschluss;
         auto& ui = abschluss.Controls();
         ui.BuchungenComboBox->setCurrentIndex(ui.BuchungenComboBox->count() - 1);
         ui.ZahlungenComboBox->setCurrentIndex(ui.ZahlungenComboBox->count() - 1);
         abschluss.AnwendenActionExecute();
         EXPECT_TRUE(abschluss.Geaendert());
       }},
      {"Mahnlauf",
       [&] {
         TMahnungLaufOptionen mahnung;
         mahnung.Auswahl.FilmID = FilmID;
         mahnung.Druckjobs = true;
         mahnung.VorlageID = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ? "
                                                       "AND RADOQueryName = 'Mahnung'"),
                                        {noxCode(noxRADOOrdner::MahnungenKontoauszuege)});
         EXPECT_GE(MahnungLaufen(Session(), mahnung).Druckjobs, 1);
       }},
      {"Lastschriftlauf",
       [&] {
         ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET SW = TerminVon, LastschriftDruckDatum = NULL "
                                       "WHERE EinsatzID = ?"),
                        {fest});
         TLastschriftlauf lauf(Session());
         lauf.Konto = LastschriftKontoLesen(Session(), kLastschriftBank);
         lauf.ZeitStempel = QDateTime(Heute, QTime(9, 0));
         ASSERT_EQ(lauf.Neu(14), 1);
         QString fehler;
         EXPECT_TRUE(lauf.Speichern(fehler)) << fehler.toStdString();
         EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Lastschrift WHERE EinsatzID = ?"), {fest}), 1);
       }},
      {"Lizenzabrechnung",
       [&] {
         settlement::TLizenzabrechnung lauf(Session(), 0, FilmID, QDateTime(Heute, QTime(23, 59)), GetServerDateTime(),
                                            QStringLiteral("Als Benutzer"), true, false);
         EXPECT_TRUE(lauf.Execute()) << lauf.Fehler().toStdString();
         EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND Lizenzdatum IS NOT "
                                             "NULL"),
                              {berlin}),
                   1);
       }},
  };
  for (const auto& schritt : schritte) {
    SCOPED_TRACE(schritt.Name);
    try {
      schritt.Tun();
    } catch (const std::exception& e) {
      FAIL() << schritt.Name << ": " << e.what();
    }
    if (HasFailure())
      return;
    GeldStimmt(schritt.Name);
  }
  EXPECT_TRUE(fDienste.Errors.isEmpty()) << fDienste.Errors.join(u'\n').toStdString();
}

} // namespace
