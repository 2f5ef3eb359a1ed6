#pragma once
// Dunning tests: operators of their own with engagements of a film of their own at the demo's cinema
// 9, each engagement brought into the state a case needs (settlement missing, open and due, overpaid)
// through the program's own routines: the booking of its settlement, the posting of a receipt with
// its payment and interest on arrears; the engagement's amounts and journal follow from them. The
// dunning templates are in the template cache with the dunning host registered.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/MahnungFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/PaymentsInstall.h"
#include "payments/engine/MahnungLaufUnit.h"
#include "payments/engine/OPUnit.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/BuchungUnit.h"
#include "support/GeldWelt.h"
#include "support/TestDatabase.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtSql/QSqlQuery>

class TMahnungFixture : public TDatabaseTest
{
protected:
  enum class TZustand { AbrechnungFehlt, OffenFaellig, Ueberbezahlt };

  void SetUp() override
  {
    TDatabaseTest::SetUp();
    FilmID = ExecSQLInt(QStringLiteral("INSERT INTO Film (Titel, FilmNr, VerleihID) VALUES ('Mahnfilm', "
                                       "(SELECT max(FilmNr) + 1 FROM Film), 1) RETURNING FilmID"));
    // the run reaches the query engine through the report services, as in the program
    InstallDocumentsServices();
    InstallMahnungDienste();
    TGRIMData::Instance().DownloadInternalReportTemplates();
    TGRIMData::Instance().DownloadRADOFolder(noxCode(noxRADOOrdner::MahnungenKontoauszuege));
    InstallMahnungForm();
  }
  void TearDown() override
  {
    TGRIMData::Instance().Steps.MahnungReport = nullptr;
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // A new operator whose letters go to itself, with an address and, when given, an address supplement.
  static int NeuerBetreiber(const QString& name, const QVariant& zusatz = QVariant(QMetaType::fromType<QString>()))
  {
    const int adresse = ExecSQLInt(QStringLiteral("INSERT INTO Adresse (Strasse, PLZ, OrtID) VALUES ('Mahnweg 1', "
                                                  "'10115', (SELECT min(OrtID) FROM Ort WHERE OrtID > 0)) "
                                                  "RETURNING AdresseID"));
    return ExecSQLInt(
        QStringLiteral("INSERT INTO Betreiber (Betreiber, AdresseID, MahnungEmpfaenger, "
                       "MahnungVersandart, Anschriftzusatz) VALUES (?, ?, 1, 2, ?) RETURNING BetreiberID"),
        {name, adresse, zusatz});
  }

  // An engagement of the operator in the state given; open items are due for `tageFaellig` days. A
  // settled one invoices its guarantee of 100,00 with 19 % VAT, 119,00; an overpaid one has 139,00
  // paid on it.
  int NeuerEinsatz(int betreiberID, TZustand zustand, int mahnstufe = 0, const QVariant& letzteMahnung = QVariant(),
                   int tageFaellig = 30)
  {
    const QDate heute = GetServerDate();
    const int id = ExecSQLInt(
        QStringLiteral(
            "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, FirmaID, TerminVon, "
            "TerminBis, Abrechnungstermin, Zahlungstermin, LMSatz, LMGarantie, LMMwStID, Mahnstufe, LetzteMahnung) "
            "VALUES ((SELECT COALESCE(max(TBNr), 0) + 1 FROM Einsatz WHERE TBJahr = 2020), 1, 2020, ?, 9, 18, ?, 1, "
            "?, ?, ?, ?, 0.4, 100, 5, ?, ?) RETURNING EinsatzID"),
        {FilmID, betreiberID, heute.addDays(-60), heute.addDays(-54), heute.addDays(-40), heute.addDays(-tageFaellig),
         mahnstufe, letzteMahnung.isValid() ? letzteMahnung : QVariant(QMetaType::fromType<QDateTime>())});
    if (zustand == TZustand::AbrechnungFehlt)
      return id;
    Abrechnen(id, heute.addDays(-40));
    if (zustand == TZustand::Ueberbezahlt)
      Zahlen(id, heute.addDays(-35), "139.00");
    return id;
  }

  // Books the engagement's settlement through the booking routine, dated `belegdatum`: takings of
  // 100,00, so that the film rent is the guarantee. The engagement's amounts and its journal
  // follow at the commit.
  static void Abrechnen(int einsatzID, const QDate& belegdatum)
  {
    TTransactionScope transaktion(*noxGlobals);
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Belegdatum = ? WHERE EinsatzID = ?"), {belegdatum, einsatzID});
    TBuchungWerte buchung;
    buchung.EinsatzID = einsatzID;
    buchung.Belegdatum = QDateTime(belegdatum, QTime(0, 0));
    buchung.Besucher = 12;
    buchung.Kasse = TnoxBetrag::FromCents(10000);
    SaveBuchung(buchung);
    transaktion.Commit();
  }

  // A receipt of the engagement's operator on `datum` that pays `betrag` on it and charges the new
  // interest on arrears `zinsen`, saved as the receipt window saves it: the receipt row and its
  // posting in one transaction.
  static void Zahlen(int einsatzID, const QDate& datum, const char* betrag, const char* zinsen = "0")
  {
    EinsatzBezahlen(einsatzID, datum, betrag, zinsen, QStringLiteral("Mahntest"));
  }

  // Days ago as a time stamp the server takes, at the current time of day.
  static QVariant VorTagen(int tage)
  {
    return ExecSQLDateTime(QStringLiteral("SELECT localtimestamp - make_interval(days => ?)"), {tage});
  }

  static int Mahnstufe(int einsatzID)
  {
    return ExecSQLInt(QStringLiteral("SELECT Mahnstufe FROM Einsatz WHERE EinsatzID = ?"), {einsatzID});
  }

  static int Vorlage(const QString& name)
  {
    return ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ? AND "
                                     "RADOQueryName = ?"),
                      {noxCode(noxRADOOrdner::MahnungenKontoauszuege), name});
  }

  // The options of a run over this test's film only.
  TMahnungLaufOptionen Optionen() const
  {
    TMahnungLaufOptionen o;
    o.Auswahl.FilmID = FilmID;
    o.VorlageID = Vorlage(QStringLiteral("Mahnung"));
    return o;
  }

  int FilmID = 0;
};
