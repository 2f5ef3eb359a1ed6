/*
 * Base fixture that fills the database with depots, versions and films and redirects two report
 * services for the length of a test. Building the list runs the real code, while the query engine
 * is replaced by a lambda that notes each order together with the rows then in tmp_Versandliste. A
 * derived test adds its engagements with Buchung, has the table built, and reads the outcome
 * through Zeilen, Gestempelt or the recorded lists. The redirected services refer to the fixture
 * object, so they must be reset before it goes away.
 */
#pragma once
// A small dispatch world for the depot lists: one play week (Thursday 1 January 2026, country
// without offset) with digital engagements of two films whose prints come from two depots, a PDF
// depot and an e-mail depot, the real dispatch-list builder and a recording double of the query
// engine that can be told to fail for one depot.

#include "EinsatzRecordTestSupport.h"

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

class TVersandlisteTest : public TEinsatzRecordTest
{
protected:
  // First day of play week n, counted from 1: Woche(1) is 1 January 2026 and Woche(2) is 8
  // January.
  static QDate Woche(int n) { return QDate(2026, 1, 1).addDays(7 * (n - 1)); }

  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    Land = NewLand(0);
    Kino = NewKino(Land);
    // The depots are inserted before the films are touched, because the film rows store their ids.
    PDFLager = Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager, Versandart, Analog, Digital, Disk) VALUES "
                                     "('Lager Papier', 0, 1, 1, 1) RETURNING FilmlagerID"));
    // The address is stored with a blank on either side, so a test comparing recipients also
    // notices whether they get trimmed.
    MailLager =
        Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager, Versandart, EMail, EMailCC, Analog, Digital, "
                              "Disk) VALUES ('Lager Post', 1, ' post@lager.example ', 'cc@lager.example', 1, 1, 1) "
                              "RETURNING FilmlagerID"));
    Digital = Insert(QStringLiteral("INSERT INTO Fassung (Fassung, FassungText, FassungTypID) VALUES "
                                    "('Digital DE', 'DD', 2) RETURNING FassungID"));
    Analog = Insert(QStringLiteral("INSERT INTO Fassung (Fassung, FassungText, FassungTypID) VALUES "
                                   "('35 mm DE', '35', 1) RETURNING FassungID"));
    // Both depot columns get the same id, so a film's print comes from one depot whether the
    // booked version is digital or analogue.
    noxGlobals->Run(QStringLiteral("UPDATE Film SET DigitallagerID = ?, FilmlagerID = ? WHERE FilmID = ?"),
                    {PDFLager, PDFLager, FilmID});
    ZweiterFilm = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID, DigitallagerID, "
                                        "FilmlagerID) VALUES ('Der Postweg', 'Post', 4712, 1, ?, ?) RETURNING FilmID"),
                         {MailLager, MailLager});
    // the tests choose their own templates
    noxGlobals->Run(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID IN (800001, 800002, 800006)"));
    TTempTableData& module = TTempTableData::Instance();
    TnoxReportServices& services = noxReportServices();
    services.CreateVersandlisteTempTable = [&module](int modus, const QString& where) {
      return module.CreateVersandlisteTempTable(modus, where);
    };
    services.ExecRADO = [this](const TRADOAuftrag& auftrag) {
      // Order and rows are recorded before the failure check, so a failing order is recorded too
      // and entries with the same index in both lists belong together. The rows are copied now
      // because a later build replaces the table.
      Auftraege << auftrag;
      Listen << Zeilen();
      // FehlerLager 0 switches the failure off; otherwise one row of that depot in the current
      // table is enough to throw.
      if (FehlerLager > 0
          && ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_Versandliste WHERE FilmlagerID = ?"), {FehlerLager}) > 0)
        throw ENoxError(QStringLiteral("Vorlage fehlerhaft"));
      // Only a path is returned; this double writes no file.
      return QStringLiteral("/tmp/Versandliste.pdf");
    };
  }
  void TearDown() override
  {
    // Goes first because the ExecRADO lambda holds this fixture's pointer.
    ResetReportServices();
    TEinsatzRecordTest::TearDown();
  }

  // A booking of `wochen` weeks from play week `ab` of `film` in `fassung`; the engagement ids.
  QList<int> Buchung(int tbNr, int ab, int wochen, int film, int fassung)
  {
    // One series row per call, then one engagement per week. Buchung(9001, 1, 2, ...) gives
    // TBWoche 1 from 1 to 7 January and TBWoche 2 from 8 to 14 January. `ab` moves only the dates;
    // TBWoche starts at 1 regardless.
    Insert(QStringLiteral(
               "INSERT INTO EinsatzSerie (TBNr, TBJahr, FassungID) VALUES (?, 2026, ?) RETURNING EinsatzSerieID"),
           {tbNr, fassung});
    QList<int> ids;
    for (int w = 0; w < wochen; ++w)
      ids << Insert(
          QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                         "TerminVon, TerminBis, LMSatz, InVersandlisteAnzeigen) VALUES "
                         "(?, ?, 2026, ?, ?, ?, ?, ?, ?, 0.5, 1) RETURNING EinsatzID"),
          {tbNr, w + 1, film, Kino.TheaterID, Kino.HausID, Kino.BetreiberID, Woche(ab + w), Woche(ab + w).addDays(6)});
    return ids;
  }

  // "TBNr/TBWoche" of the rows of tmp_Versandliste.
  static QStringList Zeilen()
  {
    QStringList zeilen;
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT TBNr, TBWoche FROM tmp_Versandliste ORDER BY TBNr, TBWoche"));
    while (query.next())
      zeilen << query.value(0).toString() + QLatin1Char('/') + query.value(1).toString();
    return zeilen;
  }
  // Adds up the column over the engagements, which for a 0/1 flag is the number stamped: three ids
  // with two flags set give 2. The column name goes into the SQL text, since a name cannot be
  // bound as a parameter.
  static int Gestempelt(const QString& spalte, const QList<int>& ids)
  {
    int anzahl = 0;
    for (int id : ids)
      anzahl += ExecSQL(QStringLiteral("SELECT %1 FROM Einsatz WHERE EinsatzID = ?").arg(spalte), {id});
    return anzahl;
  }

  int Land = 0;
  TKino Kino;
  int PDFLager = 0;
  int MailLager = 0;
  int Digital = 0;
  int Analog = 0;
  int ZweiterFilm = 0;
  // Set by a test to the id of the depot whose list shall fail.
  int FehlerLager = 0;
  QList<TRADOAuftrag> Auftraege;
  QList<QStringList> Listen;
};
