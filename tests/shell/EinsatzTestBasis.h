#pragma once
// A small booking world for the tests of the shared engagement routines: a distributor's film, a
// cinema of its own operator with one screen, and engagement weeks of one booking number. The
// session runs in silent mode, so messages land in its start-up log instead of a dialog. Without
// windows: the test programs of the money engines use it as it is, those with windows through
// TEinsatzTest (EinsatzTestData.h), which records the form services too.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/TestDatabase.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

struct TEinsatzWoche
{
  int TBNr = 90001;
  int TBWoche = 1;
  int TBJahr = 2031;
  QDate TerminVon = QDate(2031, 3, 6); // a Thursday
  double LMSatz = 0.5;
  double LMGarantie = 0;
  int Mindestspielzeit = 0;
  int VorstellungenTag = 4;
};

class TEinsatzTestBasis : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    noxGlobals->SilentMode = true;
    BetreiberID =
        Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Kinobetriebe Süd') RETURNING BetreiberID"));
    TheaterID = NewTheater(BetreiberID);
    HausID = NewHaus(TheaterID);
    FilmID = NewFilm(1);
  }

  static int Insert(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = noxGlobals->Run(sql, params);
    query.next();
    return query.value(0).toInt();
  }

  static int NewTheater(int betreiberID, int versandart = 2, int empfaenger = 0)
  {
    return Insert(
        QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, TBVersandart, TBEmpfaenger, Abrechnungsziel, "
                       "Zahlungsziel) VALUES ('Lichtspiele Würzburg', ?, ?, ?, 10, 0) RETURNING TheaterID"),
        {betreiberID, versandart, empfaenger});
  }

  static int NewHaus(int theaterID)
  {
    return Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Saal 1') RETURNING HausID"),
                  {theaterID});
  }

  static int NewFilm(int verleihID)
  {
    return Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                 "('Die Brücke am Fluss', 'Brücke', 4711, ?) RETURNING FilmID"),
                  {verleihID});
  }

  int NewEinsatz(const TEinsatzWoche& w) const
  {
    return Insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                 "TerminVon, TerminBis, LMSatz, LMGarantie, Mindestspielzeit, VorstellungenTag) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING EinsatzID"),
                  {w.TBNr, w.TBWoche, w.TBJahr, FilmID, TheaterID, HausID, BetreiberID, w.TerminVon,
                   w.TerminVon.addDays(6), w.LMSatz, w.LMGarantie, w.Mindestspielzeit, w.VorstellungenTag});
  }

  // A job as the print window leaves it: printed on `datum` (or still open without one).
  static int NewJob(int einsatzID, int art, const QDate& datum = QDate())
  {
    return Insert(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger, Datum) VALUES (?, ?, ?, ?) "
                                 "RETURNING TBDruckID"),
                  {einsatzID, art, art == 10 ? 0 : 1,
                   datum.isValid() ? QVariant(datum) : QVariant(QMetaType::fromType<QDate>())});
  }

  static int Count(const QString& sql, const QVariantList& params = {}) { return ExecSQL(sql, params); }

  // Makes every insert into the table fail, as a broken step would.
  static void BreakInserts(const QString& table)
  {
    ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_kaputt() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN RAISE EXCEPTION 'Schritt gestört'; END $$"));
    ExecSQLCommand(QStringLiteral("CREATE TRIGGER test_kaputt BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION "
                                  "test_kaputt()")
                       .arg(table));
  }

  bool LogContains(const QString& text) const
  {
    for (const QString& line : noxGlobals->ZRLog())
      if (line.contains(text))
        return true;
    return false;
  }

  int BetreiberID = 0;
  int TheaterID = 0;
  int HausID = 0;
  int FilmID = 0;
};
