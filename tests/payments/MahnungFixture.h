#pragma once
// Dunning tests: operators of their own with engagements of a film of their own at the demo's cinema
// 9, each engagement brought into the state a case needs (settlement missing, open and due, overpaid)
// by writing its derived amounts directly, and the dunning templates in the template cache with the
// dunning host registered.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/MahnungFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/collection/MahnungLaufUnit.h"
#include "support/TestDatabase.h"

#include <QtCore/QDate>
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
    TGRIMData::Instance().DownloadInternalReportTemplates();
    TGRIMData::Instance().DownloadRADOFolder(kMahnungOrdnerID);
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

  // An engagement of the operator in the state given; open items are due for `tageFaellig` days.
  int NeuerEinsatz(int betreiberID, TZustand zustand, int mahnstufe = 0, const QVariant& letzteMahnung = QVariant(),
                   int tageFaellig = 30)
  {
    const QDate heute = GetServerDate();
    const int id = ExecSQLInt(
        QStringLiteral(
            "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, FirmaID, TerminVon, "
            "TerminBis, Abrechnungstermin, Zahlungstermin, LMSatz, Mahnstufe, LetzteMahnung) VALUES ((SELECT "
            "COALESCE(max(TBNr), 0) + 1 FROM Einsatz WHERE TBJahr = 2020), 1, 2020, ?, 9, 18, ?, 1, ?, ?, ?, ?, 0.4, "
            "?, ?) RETURNING EinsatzID"),
        {FilmID, betreiberID, heute.addDays(-60), heute.addDays(-54), heute.addDays(-40), heute.addDays(-tageFaellig),
         mahnstufe, letzteMahnung.isValid() ? letzteMahnung : QVariant(QMetaType::fromType<QDateTime>())});
    if (zustand == TZustand::AbrechnungFehlt)
      return id;
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID) VALUES (?)"), {id});
    const QString rest = zustand == TZustand::OffenFaellig ? QStringLiteral("100.00") : QStringLiteral("-20.00");
    ExecSQLOhneTrigger(
        QStringLiteral("INSERT INTO EinsatzBerechnet (EinsatzID, Rechnungsbetrag, Zahlung, Restbetrag) "
                       "VALUES (?, 100, 100 - CAST(? AS numeric), CAST(? AS numeric)) "
                       "ON CONFLICT (EinsatzID) DO UPDATE SET Rechnungsbetrag = EXCLUDED.Rechnungsbetrag, "
                       "Zahlung = EXCLUDED.Zahlung, Restbetrag = EXCLUDED.Restbetrag"),
        {id, rest, rest});
    return id;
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
    return ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800011 AND "
                                     "RADOQueryName = ?"),
                      {name});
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
