#pragma once
// The statements of an eTransfer file as the import stores them, and three engagements of the demo
// they may be assigned to, for the assignment's tests.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>

#include <vector>

// A statement as the import stores it; by default free, 45 % film rent and 7 % VAT, played from
// Thursday 19.11.2026 to Sunday 22.11.2026 (one play week).
struct TAbrechnung
{
  int EinsatzID = 0;
  int FilmID = 0;
  int FilmNr = 0;
  int EDINr = 0;
  int TheaterID = 0;
  int HausID = 0;
  int HausFFANr = 0;
  QString FNO;
  QString Von = QStringLiteral("2026-11-19");
  QString Bis = QStringLiteral("2026-11-22");
  QString LMSatz = QStringLiteral("0.45");
  QString MwStSatz = QStringLiteral("0.07");
  int Besucher = 100;
  QString Kasse = QStringLiteral("1000.00");
  QString Filmmiete = QStringLiteral("450.00");
  QString TB = QStringLiteral("100-1/26");
};

// The engagement a statement may be assigned to, with its booking-number display and cinema.
struct TEinsatz
{
  int EinsatzID = 0;
  int TheaterID = 0;
  QString TBAnzeige;
};

class ETransferZuweisungTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // the statements of the demo would stand on the engagements the tests use
    ExecSQLCommand(QStringLiteral("DELETE FROM Abrechnung"));
    fDatei = ExecSQLInt(
        QStringLiteral("INSERT INTO eTransferDatei (Importquelle, ImportZeitstempel, SENDER, DateiZeitstempel) "
                       "VALUES ('woche47.xml', '2026-11-27 10:00', 'KINOKASSE', '2026-11-26 23:00') "
                       "RETURNING eTransferDateiID"));
    QSqlQuery q = Session().Run(
        QStringLiteral("SELECT EinsatzID, TheaterID, TBAnzeige FROM qryEinsatz ORDER BY EinsatzID LIMIT 3"));
    while (q.next())
      fEinsatz.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    ASSERT_EQ(fEinsatz.size(), 3U);
  }

  int Neu(const TAbrechnung& a)
  {
    return ExecSQLInt(
        QStringLiteral("INSERT INTO Abrechnung (eTransferDateiID, EinsatzID, FilmID, FilmNr, EDINr, TheaterID, HausID, "
                       "HausFFANr, FNO, TB, TerminVon, TerminBis, LMSatz, MwStSatz, FFASatz, RZ2P, Besucher, Kasse, "
                       "Filmmiete, SPIO, Garantie) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?::date, ?::date, ?::numeric, ?::numeric, 0.03, 0.19, ?, "
                       "?::numeric, ?::numeric, 2.50, 100) RETURNING AbrechnungID"),
        {fDatei, a.EinsatzID, a.FilmID, a.FilmNr, a.EDINr, a.TheaterID, a.HausID, a.HausFFANr, a.FNO, a.TB, a.Von,
         a.Bis, a.LMSatz, a.MwStSatz, a.Besucher, a.Kasse, a.Filmmiete});
  }

  // A column of a statement as its text (dates ISO, amounts as numeric writes them).
  QString Wert(int abrechnungID, const QString& spalte)
  {
    return ExecSQLString(QStringLiteral("SELECT ") + spalte
                             + QStringLiteral("::text FROM Abrechnung WHERE AbrechnungID = ?"),
                         {abrechnungID});
  }
  int Zahl(int abrechnungID, const QString& spalte) { return Wert(abrechnungID, spalte).toInt(); }

  static QString Bedingung(std::initializer_list<int> einsaetze)
  {
    QStringList keys;
    for (int id : einsaetze)
      keys << QString::number(id);
    return QStringLiteral(" WHERE EinsatzID IN (") + keys.join(QLatin1Char(',')) + QLatin1Char(')');
  }

  int fDatei = 0;
  std::vector<TEinsatz> fEinsatz;
};
