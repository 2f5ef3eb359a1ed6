#pragma once
// Engagements of a film followed at the box office, in a German cinema (play week from Thursday)
// and an Austrian one (from Friday), in play weeks of 2031 that no demo row uses; and a play-week
// picker standing in for the program's, which gives the condition of a fixed week.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "settlement/BoxofficeServices.h"
#include "support/SessionCaches.h"
#include "support/TestDatabase.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>

class TBoxofficeTest : public TDatabaseTest
{
protected:
  static constexpr int FilmID = 12; // followed at the box office in the demo data
  struct TKino
  {
    int TheaterID, HausID, BetreiberID;
  };
  static constexpr TKino Berlin{1, 2, 1};
  static constexpr TKino Wien{8, 16, 5};
  // A Thursday: the key of its play week in both countries.
  static QDate Woche() { return QDate(2031, 3, 6); }

  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SilentMode = true;
    // the lists of the dialogs read the session's master-data copies
    fCaches = LoadSessionCaches(Session());
    fGewaehlteWoche = Woche();
    BoxofficeServices().SpielwocheWahl = [this](QWidget* parent) {
      TBoxofficeSpielwocheWahl wahl;
      auto* label = new QLabel(parent);
      wahl.Widget = label;
      wahl.SetLandID = [](int) {};
      wahl.SetStartOffset = [](int) {};
      wahl.SQLWhere = [this]() -> QString {
        return QStringLiteral(" (Spielwoche = ") + SQLDate(fGewaehlteWoche) + ") ";
      };
      wahl.Text = [this] { return fGewaehlteWoche.toString(QStringLiteral("dd.MM.yyyy")); };
      wahl.Fehler = [] { return QString(); };
      return wahl;
    };
  }
  void TearDown() override
  {
    BoxofficeServices() = TBoxofficeServices();
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  static int Insert(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = noxGlobals->Run(sql, params);
    query.next();
    return query.value(0).toInt();
  }

  // One week of booking `tbNr` in the cinema, played from `von` to `bis`.
  static int Einsatz(int tbNr, int woche, const TKino& kino, const QDate& von, const QDate& bis)
  {
    return Insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                 "TerminVon, TerminBis, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht) "
                                 "VALUES (?, ?, 2031, ?, ?, ?, ?, ?, ?, 0.45, 0, 1, 0, 0, 0) RETURNING EinsatzID"),
                  {tbNr, woche, FilmID, kino.TheaterID, kino.HausID, kino.BetreiberID, von, bis});
  }

  std::unique_ptr<TVirtualTableData> fCaches;
  QDate fGewaehlteWoche;
};
