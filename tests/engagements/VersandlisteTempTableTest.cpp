// The dispatch-list table of both modes: every column of its view plus the transfer columns, the
// composition id of the version or else of the film, the e-delivery depots in the dispatch note,
// and the return list without the prolonged engagements.

#include "VersandlisteTestSupport.h"
#include "framework/db/noxImplicitSession.h"

#include <QtSql/QSqlRecord>

namespace {

class TVersandlisteTempTableTest : public TVersandlisteTest
{
protected:
  static QVariant Wert(int tbNr, const QString& spalte)
  {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT %1 FROM tmp_Versandliste WHERE TBNr = ?").arg(spalte), {tbNr});
    return query.next() ? query.value(0) : QVariant();
  }
  static int Bauen(int modus) { return noxReportServices().CreateVersandlisteTempTable(modus, kUnsere); }
  static inline const QString kUnsere = QStringLiteral(" WHERE TBNr BETWEEN 9000 AND 9999");
};

TEST_F(TVersandlisteTempTableTest, DispatchModeTakesTheVersionsCompositionIdElseTheFilmsAndAddsTheTransferColumns)
{
  Buchung(9001, 1, 1, FilmID, Digital);
  Buchung(9002, 1, 1, ZweiterFilm, Digital);
  noxGlobals->Run(QStringLiteral("UPDATE Film SET Default_CPL_UUID = 'film-default' WHERE FilmID IN (?, ?)"),
                  {FilmID, ZweiterFilm});
  noxGlobals->Run(QStringLiteral("INSERT INTO FilmFassung (FilmID, FassungID, CPL_UUID) VALUES (?, ?, 'eigene-cpl')"),
                  {FilmID, Digital});

  EXPECT_EQ(Bauen(0), 2);
  EXPECT_EQ(Wert(9001, QStringLiteral("CPL_UUID")).toString(), QStringLiteral("eigene-cpl"));
  EXPECT_EQ(Wert(9002, QStringLiteral("CPL_UUID")).toString(), QStringLiteral("film-default"));
  const QSqlRecord spalten = noxGlobals->Run(QStringLiteral("SELECT * FROM tmp_Versandliste")).record();
  for (const char* name : {"DCPOrderID", "APIRequestContent", "APIResponseCode", "APIResponseText",
                           "APIResponseContent", "Filmlager", "Terminanzeige", "TheaterHausFFANr"})
    EXPECT_GE(spalten.indexOf(QString::fromLatin1(name)), 0) << name;
  EXPECT_EQ(Wert(9001, QStringLiteral("APIResponseCode")).toInt(), 0);
  EXPECT_EQ(Wert(9001, QStringLiteral("FilmlagerID")).toInt(), PDFLager);
  EXPECT_EQ(Wert(9002, QStringLiteral("FilmlagerID")).toInt(), MailLager);

  // a default composition id as long as the film may hold it, and answers of the order interface
  // longer than 255 characters, fit their columns
  noxGlobals->Run(QStringLiteral("UPDATE Film SET Default_CPL_UUID = repeat('c', 4096) WHERE FilmID = ?"),
                  {ZweiterFilm});
  EXPECT_EQ(Bauen(0), 2);
  EXPECT_EQ(Wert(9002, QStringLiteral("CPL_UUID")).toString(), QString(4096, QLatin1Char('c')));
  noxGlobals->Run(QStringLiteral("UPDATE tmp_Versandliste SET DCPOrderID = repeat('d', 1000), "
                                 "APIResponseText = repeat('t', 1000)"));
  EXPECT_EQ(Wert(9001, QStringLiteral("length(DCPOrderID) + length(APIResponseText)")).toInt(), 2000);
}

TEST_F(TVersandlisteTempTableTest, EDeliveryDepotsJoinTheNoteAndANullNoteStaysNull)
{
  const int kurier = Buchung(9001, 1, 1, FilmID, Digital).first();
  Buchung(9002, 1, 1, ZweiterFilm, Digital);
  const int dx =
      Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager, FilmlagerKuerzel) VALUES ('Datenexpress', 'DX') "
                            "RETURNING FilmlagerID"));
  noxGlobals->Run(QStringLiteral("INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (1, ?, ?)"),
                  {Kino.TheaterID, dx});
  // a note at the column's limit must still take the depots
  noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET Versandnotiz = 'Kurier' WHERE EinsatzID = ?"), {kurier});

  for (int modus : {0, 1}) {
    EXPECT_EQ(Bauen(modus), 2);
    EXPECT_EQ(Wert(9001, QStringLiteral("Versandnotiz")).toString(), QStringLiteral("Kurier  E-Delivery: DX"));
    EXPECT_TRUE(Wert(9002, QStringLiteral("Versandnotiz")).isNull());
  }
  noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET Versandnotiz = repeat('x', 255) WHERE EinsatzID = ?"), {kurier});
  EXPECT_EQ(Bauen(0), 2);
  EXPECT_EQ(Wert(9001, QStringLiteral("Versandnotiz")).toString(),
            QString(255, QLatin1Char('x')) + QStringLiteral("  E-Delivery: DX"));
}

TEST_F(TVersandlisteTempTableTest, ReturnListLeavesOutTheProlongedEngagementsAndAnEmptySelectionGivesAnEmptyTable)
{
  Buchung(9001, 1, 2, FilmID, Digital); // week 1 is prolonged by week 2
  Buchung(9002, 1, 1, ZweiterFilm, Digital);
  const QString woche1 = kUnsere + QStringLiteral(" AND Spielwoche = DATE '2026-01-01'");
  EXPECT_EQ(noxReportServices().CreateVersandlisteTempTable(1, woche1), 1);
  EXPECT_EQ(Zeilen(), QStringList{QStringLiteral("9002/1")});
  EXPECT_EQ(noxReportServices().CreateVersandlisteTempTable(0, woche1), 2);
  // the view offers the flag itself, and a cancelled following week is no prolongation
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Prolongiert FROM qryRuecklaufliste WHERE TBNr = 9001 AND TBWoche = 1")), 1);
  noxGlobals->Run(
      QStringLiteral("UPDATE Einsatz SET Stornodatum = DATE '2026-01-02' WHERE TBNr = 9001 AND TBWoche = 2"));
  EXPECT_EQ(noxReportServices().CreateVersandlisteTempTable(1, woche1), 2);

  EXPECT_EQ(noxReportServices().CreateVersandlisteTempTable(1, QStringLiteral(" WHERE EinsatzID = -1")), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_Versandliste")), 0);

  // a build that fails leaves the list of the run before as it was
  EXPECT_EQ(Bauen(0), 2);
  EXPECT_ANY_THROW(noxReportServices().CreateVersandlisteTempTable(0, QStringLiteral(" WHERE Unbekannt = 1")));
  EXPECT_EQ(Zeilen(), (QStringList{QStringLiteral("9001/1"), QStringLiteral("9002/1")}));
}

} // namespace
