// The conditions of the engagement list's filter paths, as text and against the server.

#include "EinsatzRecordTestSupport.h"
#include "engagements/EinsatzFilterungUnit.h"
#include "framework/db/noxImplicitSession.h"

#include <gtest/gtest.h>

namespace {

// Pins the exact SQL text that the engagement list's filter functions build, then runs the same
// conditions on a real database. The plain tests compare whole strings, doubled and trailing
// blanks included, so one changed blank fails them. The table of status choices serves both
// halves: the text test compares each entry, and the server test sends each choice through the
// criteria builder and counts rows of qryEinsatz with the result. The database fixture empties
// Einsatz first, so the counts there rest on the rows a case inserts itself.
struct TStatusFall
{
  // The choice handed to the status function; -1, 0 and 16 are in the table as choices that add no
  // condition.
  int Auswahl;
  const char* Text;
};

// Each condition starts with AND because it is appended to a WHERE that already exists, and each
// OR is bracketed so that it cannot loosen the conditions standing before it.
const TStatusFall kStatusFaelle[] = {
    {1, " AND TBStatusNeu = 0"},
    {2, " AND TBStatusNeu <> 0"},
    {3, " AND Archiv = 0 AND (TBStatusNeu = 1 OR TBStatusNeu = 2)"},
    {4, " AND Archiv = 0 AND TBStatusNeu = 4"},
    {5, " AND Archiv = 0 AND TBStatusNeu = 3"},
    {6, " AND Archiv = 0 AND EinsatzID IN(SELECT EinsatzID FROM Abrechnung) "},
    {7, " AND (TBStatusNeu = 3 OR TBStatusNeu = 1)  AND EinsatzID IN(SELECT EinsatzID FROM Abrechnung) "},
    {8, " AND AbrechnungFehlerID > 0 "},
    {9, " AND Archiv = 0 AND TBStatusNeu = 5"},
    {10, " AND Archiv = 0 AND (TBStatusNeu = 3 OR TBStatusNeu = 5) "},
    {11, " AND Archiv = 0 AND (TBStatusNeu = 6 OR TBStatusNeu = 7) "},
    {12, " AND Archiv = 0 AND TBStatusNeu = 6 "},
    {13, " AND Archiv = 0 AND TBStatusNeu = 7 "},
    {14, " AND TBStatusNeu = 8 "},
    {15, " AND schaetzrechnung = 1 "},
    {-1, ""},
    {0, ""},
    {16, ""},
};

TEST(EinsatzFilterung, StatusChoiceAppendsItsCondition)
{
  for (const TStatusFall& fall : kStatusFaelle)
    EXPECT_EQ(EinsatzStatusBedingung(fall.Auswahl), QString::fromLatin1(fall.Text)) << "Auswahl " << fall.Auswahl;
}

TEST(EinsatzFilterung, CriteriaInTheirOrderWithIsoDatesAndZeroAsSetWhereTheRuleSaysSo)
{
  // Criteria nobody has set leave just the base condition, which gives every later part a WHERE to
  // append its AND to.
  TEinsatzKriterien k;
  EXPECT_EQ(EinsatzKriterienBedingung(k), QStringLiteral(" WHERE EinsatzID > 0 "));

  k.Spielwoche = QStringLiteral("Spielwoche = DATE '2024-05-02'");
  // Choice 14 ends in a blank of its own, hence the two blanks before AND TBWoche in the expected
  // text.
  k.TBStatusAuswahl = 14;
  k.TBWoche = 3;
  k.TBJahr = 2024;
  k.TerminVon = QDate(2024, 5, 2);
  // The last day is meant inclusively: 8 May becomes "< 9 May", so a time of day on the 8th still
  // matches.
  k.TerminBis = QDate(2024, 5, 8);
  k.FilmID = 0;   // 0 is "no film"
  k.BezirkID = 0; // 0 is a district
  k.TheaterID = 12;
  // Zero gives a condition for VerleihlandID but none for VorstellungsartID in the expected text.
  k.VerleihlandID = 0;
  k.VorstellungsartID = 0;
  EXPECT_EQ(EinsatzKriterienBedingung(k),
            QStringLiteral(" WHERE EinsatzID > 0  AND (Spielwoche = DATE '2024-05-02')  AND TBStatusNeu = 8 "
                           " AND TBWoche = 3 AND TBJahr = 2024 AND TerminVon >= DATE '2024-05-02'  AND TerminBis < "
                           "DATE '2024-05-09'  AND qryEinsatz.BezirkID = 0 AND qryEinsatz.TheaterID = 12 AND "
                           "qryEinsatz.VerleihlandID = 0"));
}

TEST(EinsatzFilterung, ETransferConditionIsBracketedSoLaterConditionsBindBoth)
{
  // Without an engagement id there is no OR and so no bracket; the zero cinema and the null date
  // drop out.
  EXPECT_EQ(ETransferBedingung(0, 5, 0, QDate()), QStringLiteral(" WHERE 1=1  AND FilmId = 5"));
  EXPECT_EQ(ETransferBedingung(7, 5, 9, QDate(2024, 1, 4)),
            QStringLiteral(" WHERE ((EinsatzID = 7) OR (1 = 1  AND FilmId = 5 AND TheaterID = 9 AND Spielwoche = "
                           "DATE '2024-01-04')) "));
  EXPECT_EQ(RechnungBedingung(0), QString());
  EXPECT_EQ(RechnungBedingung(44), QStringLiteral(" WHERE (EinsatzID = 44)"));
}

TEST(EinsatzFilterung, NumberListNormalisesQuotesAndStopsAtZero)
{
  // Blanks, dash and slash separate alike, so " 123 4 24 " becomes '123-4/24'. The empty entry is
  // skipped, but "0" ends the list, and 55 1 24 behind it is not taken.
  EXPECT_EQ(EinsatzNummernListe({QStringLiteral(" 123 4 24 "), QString(), QStringLiteral("77-1/23"),
                                 QStringLiteral("0"), QStringLiteral("55 1 24")}),
            (QStringList{QStringLiteral("'123-4/24'"), QStringLiteral("'77-1/23'")}));
  EXPECT_TRUE(EinsatzNummernListe({QString(), QStringLiteral("   ")}).isEmpty());
}

TEST(EinsatzFilterung, IdListWithoutIdsIsNoCondition)
{
  EXPECT_EQ(EinsatzIDListeBedingung(QString()), QString());
  EXPECT_EQ(EinsatzIDListeBedingung(QStringLiteral("3, 5,8")), QStringLiteral(" WHERE EinsatzID IN (3,5,8)"));
  // A text that is not purely a list of ids gives no condition at all, not one built from its
  // leading 3.
  EXPECT_EQ(EinsatzIDListeBedingung(QStringLiteral("3);DELETE FROM Einsatz;--")), QString());
}

TEST(EinsatzFilterung, StoredSqlGetsTheCurrentFieldListAndItsWholeCondition)
{
  const QString base = QStringLiteral("SELECT EinsatzID, TBNr FROM qryEinsatz ");
  // Lower case, a line break before the view name and a second FROM in the subquery: only the
  // outer field list may be replaced. The two blanks behind the view name stay and follow the one
  // that ends base.
  const QString alt = QStringLiteral("select EinsatzID, Alt1, Alt2 from\n qryEinsatz  WHERE EinsatzID IN (SELECT "
                                     "EinsatzID FROM qryEinsatz WHERE TBNr = 3) ORDER BY TBNr");
  EXPECT_EQ(
      EinsatzSQLUmschreiben(alt, base),
      base + QStringLiteral("  WHERE EinsatzID IN (SELECT EinsatzID FROM qryEinsatz WHERE TBNr = 3) ORDER BY TBNr"));
  // A statement on another table comes back unchanged.
  EXPECT_EQ(EinsatzSQLUmschreiben(QStringLiteral("SELECT * FROM Film"), base), QStringLiteral("SELECT * FROM Film"));

  // a long condition is taken whole: the sums then count what the list shows
  QString lang = QStringLiteral(" WHERE EinsatzID IN (");
  // The ids alone take 1492 characters up to 400, so the finished condition is well past 1024.
  for (int i = 1; i <= 400; ++i)
    lang += QString::number(i) + QLatin1Char(',');
  lang += QStringLiteral("401)");
  ASSERT_GT(lang.size(), 1024);
  // The sort is cut off whatever its case, while the blank in front of it stays with the
  // condition.
  EXPECT_EQ(EinsatzBedingungAusSQL(base + lang + QStringLiteral(" Order By TBNr")), lang + QLatin1Char(' '));
  EXPECT_EQ(EinsatzBedingungAusSQL(base), QString());
}

TEST(EinsatzFilterung, AListStatementIsReadInPagesOnlyWhenItEndsInItsOwnOrder)
{
  const QString base = QStringLiteral("SELECT EinsatzID, TBNr FROM qryEinsatz ");
  // Rest is what follows the field list. EinsatzID is added as the last sort key so that tied rows
  // keep one order from page to page. An ORDER BY inside brackets is not the statement's own, and
  // a LIMIT, a lock, a semicolon, a quote or a comment around the sort means reading whole.
  struct TFall
  {
    const char* Rest;
    const char* Auswahl; // nullptr: read whole
    const char* Ordnung;
  } faelle[] = {
      {" WHERE TBNr = 3 ORDER BY TerminVon DESC, Kurztitel", " WHERE TBNr = 3 ",
       " ORDER BY TerminVon DESC, Kurztitel, EinsatzID"},
      {" where EinsatzID IN (SELECT EinsatzID FROM Zahlung ORDER BY 1) order  by TBNr",
       " where EinsatzID IN (SELECT EinsatzID FROM Zahlung ORDER BY 1) ", " order  by TBNr, EinsatzID"},
      {" ORDER BY lower(Titel) NULLS LAST", " ", " ORDER BY lower(Titel) NULLS LAST, EinsatzID"},
      {" WHERE TBNr = 3", nullptr, nullptr},
      {" WHERE EinsatzID IN (SELECT EinsatzID FROM Zahlung ORDER BY 1)", nullptr, nullptr},
      {" ORDER BY TBNr LIMIT 10", nullptr, nullptr},
      {" ORDER BY TBNr FOR UPDATE", nullptr, nullptr},
      {" ORDER BY TBNr; DELETE FROM Einsatz", nullptr, nullptr},
      {" ORDER BY Titel = 'x'", nullptr, nullptr},
      {" ORDER BY TBNr -- bis hier", nullptr, nullptr},
      {" WHERE TBNr = 3 /* order by */ ORDER BY TBNr", nullptr, nullptr},
  };
  for (const TFall& fall : faelle) {
    const TEinsatzSeitenSQL sql = EinsatzSeitenSQL(base + QString::fromLatin1(fall.Rest), base);
    if (!fall.Auswahl) {
      EXPECT_FALSE(sql.Gueltig()) << fall.Rest;
      continue;
    }
    EXPECT_EQ(sql.Auswahl, base + QString::fromLatin1(fall.Auswahl)) << fall.Rest;
    EXPECT_EQ(sql.Ordnung, QString::fromLatin1(fall.Ordnung)) << fall.Rest;
  }
  // another field list is read whole: its order may not name the id as an output column
  EXPECT_FALSE(EinsatzSeitenSQL(QStringLiteral("SELECT * FROM qryEinsatz ORDER BY TBNr"), base).Gueltig());
}

TEST(EinsatzFilterung, OnlyOneStatementIsAccepted)
{
  EXPECT_EQ(EinsatzBedingungPruefen(QStringLiteral(" WHERE EinsatzID > 0")), QString());
  // The check returns an empty text for an accepted condition. A semicolon inside quotes or behind
  // a line comment does not start a second statement.
  EXPECT_EQ(EinsatzBedingungPruefen(QStringLiteral(" WHERE Titel = 'a;b' -- ; DELETE")), QString());
  EXPECT_EQ(EinsatzBedingungPruefen(QStringLiteral(" WHERE 1=1; DELETE FROM Einsatz")), kEinsatzNurEineAnweisung);
  // The doubled quote is an escaped one, so the literal runs on to the last quote and swallows
  // both semicolons.
  EXPECT_EQ(EinsatzBedingungPruefen(QStringLiteral(" WHERE Titel = 'x''; DELETE FROM Einsatz; --'")), QString());
}

// Every condition the paths build runs on the server as the list's condition.
class EinsatzFilterungDB : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    // CASCADE also empties the tables that refer to Einsatz.
    ExecSQLCommand(QStringLiteral("TRUNCATE Einsatz CASCADE"));
  }
};

TEST_F(EinsatzFilterungDB, EveryBuiltConditionRunsOnTheServer)
{
  const TKino kino = NewKino(NewLand(0));
  const int id = NewEinsatz(kino, 100, 1, 2024, QDate(2024, 5, 2));
  QStringList conditions;
  for (const TStatusFall& fall : kStatusFaelle) {
    TEinsatzKriterien k;
    k.TBStatusAuswahl = fall.Auswahl;
    conditions.append(EinsatzKriterienBedingung(k));
  }
  TEinsatzKriterien alle;
  alle.Spielwoche = QStringLiteral("Spielwoche IS NOT NULL");
  alle.TBWoche = 1;
  alle.TBJahr = 2024;
  alle.TerminVon = QDate(2024, 5, 2);
  alle.TerminBis = QDate(2024, 5, 8);
  alle.FilmID = FilmID;
  alle.BezirkID = 0;
  alle.OrtID = 1;
  alle.TheaterID = kino.TheaterID;
  alle.KonzernID = 1;
  alle.BetreiberID = kino.BetreiberID;
  alle.BearbeiterID = 1;
  alle.FassungtypID = 1;
  alle.BasisFassungID = 0;
  alle.SprachFassungID = 0;
  alle.FoerderkopieID = 0;
  alle.VerleihID = 1;
  alle.VerleihlandID = 1;
  alle.VorstellungsartID = 1;
  conditions << EinsatzKriterienBedingung(alle) << EinsatzBuchungBedingung(100, 2024)
             << ETransferBedingung(id, FilmID, kino.TheaterID, QDate(2024, 5, 2)) + QStringLiteral(" AND TBNr = 100")
             << RechnungBedingung(id) << EinsatzIDListeBedingung(QString::number(id));
  // Only that the server accepts each statement is checked, not how many rows it finds; an unknown
  // column or a wrong type fails here.
  for (const QString& condition : conditions)
    EXPECT_NO_THROW(ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryEinsatz ") + condition))
        << condition.toStdString();

  // the whole period of the engagement matches, a day less at either end does not
  TEinsatzKriterien zeit;
  zeit.TerminVon = QDate(2024, 5, 2);
  zeit.TerminBis = QDate(2024, 5, 8);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryEinsatz ") + EinsatzKriterienBedingung(zeit)), 1);
  // 7 May becomes "< 8 May", which the end of this engagement no longer meets.
  zeit.TerminBis = QDate(2024, 5, 7);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryEinsatz ") + EinsatzKriterienBedingung(zeit)), 0);
}

TEST_F(EinsatzFilterungDB, NumberListFindsTheWeeksOfTheBookingNumbers)
{
  const TKino kino = NewKino(NewLand(0));
  const int a = NewEinsatz(kino, 123, 4, 2024, QDate(2024, 5, 2));
  const int b = NewEinsatz(kino, 77, 1, 2023, QDate(2023, 5, 4));
  // Week 2 of the same booking is not asked for and must be missing from the result.
  NewEinsatz(kino, 77, 2, 2023, QDate(2023, 5, 11));
  const QString ids = ExecSQLString(EinsatzNummernSQL(
      EinsatzNummernListe({QStringLiteral("123 4 24"), QStringLiteral("77-1/23"), QStringLiteral("5 5 25")})));
  // The ids come back in one text, ascending and without blanks; 5-5/25 matches nothing and leaves
  // no trace.
  EXPECT_EQ(ids, QStringLiteral("%1,%2").arg(qMin(a, b)).arg(qMax(a, b)));
  EXPECT_EQ(ExecSQLString(EinsatzNummernSQL({QStringLiteral("'9-9/99'")})), QString());
}

} // namespace
