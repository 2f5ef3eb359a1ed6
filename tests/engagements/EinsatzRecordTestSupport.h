#pragma once
// A small engagement world for the record's tests: a distributor's film, a cinema in a town of a
// distribution country (with a play-week offset of its own when asked), one screen and its
// operator, and engagement weeks of that film in that screen. The session's master-data copies are
// there, as the pickers read them.

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

#include <memory>

class TEinsatzRecordTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SilentMode = true;
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
    FilmID = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                   "('Die Brücke am Fluss', 'Brücke', 4711, 1) RETURNING FilmID"));
  }
  void TearDown() override
  {
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  static int Insert(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = noxGlobals->Run(sql, params);
    query.next();
    return query.value(0).toInt();
  }

  // A distribution country whose play week starts `offset` days after Thursday.
  static int NewLand(int offset)
  {
    return Insert(QStringLiteral("INSERT INTO Verleihland (Verleihland, Kuerzel, SpielwochenOffsetDefault) "
                                 "VALUES ('Testland', 'TL', ?) RETURNING VerleihlandID"),
                  {offset});
  }

  // A cinema with one screen in a town of the country; the screen's key.
  struct TKino
  {
    int TheaterID = 0;
    int HausID = 0;
    int BetreiberID = 0;
  };
  static TKino NewKino(int landID)
  {
    const int bezirk =
        Insert(QStringLiteral(
                   "INSERT INTO Bezirk (Bezirk, Kurzname, VerleihlandID) VALUES ('Nord', 'N', ?) RETURNING BezirkID"),
               {landID});
    const int ort = Insert(QStringLiteral("INSERT INTO Ort (Ort, BezirkID, Einwohner) VALUES ('Flensburg', ?, 90000) "
                                          "RETURNING OrtID"),
                           {bezirk});
    const int adresse =
        Insert(QStringLiteral("INSERT INTO Adresse (Strasse, OrtID) VALUES ('Hafen 1', ?) RETURNING AdresseID"), {ort});
    TKino kino;
    kino.BetreiberID =
        Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Nordkino GmbH') RETURNING BetreiberID"));
    kino.TheaterID = Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID) VALUES "
                                           "('Hafenkino', ?, ?) RETURNING TheaterID"),
                            {kino.BetreiberID, adresse});
    kino.HausID = Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Saal 1') RETURNING HausID"),
                         {kino.TheaterID});
    return kino;
  }

  int NewEinsatz(const TKino& kino, int tbNr, int tbWoche, int tbJahr, const QDate& von) const
  {
    return Insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                 "TerminVon, TerminBis, LMSatz) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0.5) "
                                 "RETURNING EinsatzID"),
                  {tbNr, tbWoche, tbJahr, FilmID, kino.TheaterID, kino.HausID, kino.BetreiberID, von, von.addDays(6)});
  }

  std::unique_ptr<TVirtualTableData> fCaches;
  int FilmID = 0;
};
