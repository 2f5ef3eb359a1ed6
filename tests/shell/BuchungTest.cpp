// Settlement bookings: the first call writes the planning snapshot and the booking, later calls
// overwrite the newest booking, the snapshot is taken once, the JSON is stored as UTF-8.

#include "EinsatzTestData.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/BuchungUnit.h"

#include <QtSql/QSqlQuery>

namespace {

// Checks how SaveBuchung stores a settlement booking and its planning snapshot. Each test makes an
// engagement with NewEinsatz, passes values from Werte to SaveBuchung and then reads the Buchung
// and DispoDiff tables back with its own SQL, so the stored rows are judged and not just the
// return value. The engagement must exist before the save, because both tables refer to it by
// EinsatzID.
class TBuchung : public TEinsatzTest
{
protected:
  static TBuchungWerte Werte(int einsatzID, int besucher)
  {
    TBuchungWerte w;
    w.EinsatzID = einsatzID;
    w.Besucher = besucher;
    w.Belegdatum = QDateTime(QDate(2031, 3, 20), QTime(0, 0));
    // Amounts are given in whole cents and read back as decimals: 123450 becomes 1234.5, 1234
    // becomes 12.34 and 7 becomes 0.07, which shows that a leading zero in the cents survives.
    w.Kasse = TnoxBetrag::FromCents(123450);
    w.FFA = TnoxBetrag::FromCents(1234);
    w.MwStEnthalten = TnoxBetrag::FromCents(7);
    w.AbrechnungFehlerID = 0;
    w.Schaetzrechnung = true;
    w.Freikarten = 3;
    w.AbrechnungJson = QStringLiteral("{\"Kino\":\"Lichtspiele Würzburg\"}");
    return w;
  }
  int Buchungen(int einsatzID) const
  {
    return Count(QStringLiteral("SELECT count(*) FROM Buchung WHERE EinsatzID = ?"), {einsatzID});
  }
  QString Snapshot(int einsatzID) const
  {
    // Joining with || gives NULL as soon as one column is NULL, so a half-filled snapshot cannot
    // match an expected text. The numeric columns bring their scale along, hence 0.5 reads as
    // 0.500000 and 250 as 250.00.
    return ExecSQLString(
        QStringLiteral("SELECT HausID || '/' || VorstellungenTag || '/' || LMSatz || '/' || LMGarantie "
                       "FROM DispoDiff WHERE EinsatzID = ?"),
        {einsatzID});
  }
};

TEST_F(TBuchung, FirstCallWritesSnapshotAndBooking)
{
  TEinsatzWoche woche;
  woche.LMGarantie = 250;
  const int einsatzID = NewEinsatz(woche);
  ASSERT_TRUE(SaveBuchung(Werte(einsatzID, 100)));
  EXPECT_EQ(Snapshot(einsatzID), QString::number(HausID) + QStringLiteral("/4/0.500000/250.00"));
  QSqlQuery row =
      noxGlobals->Run(QStringLiteral("SELECT Besucher, Kasse, FFA, MwStEnthalten, Schaetzrechnung, Freikarten, "
                                     "Belegdatum::date FROM Buchung WHERE EinsatzID = ?"),
                      {einsatzID});
  // A QSqlQuery stands before its first row after running, so next() must succeed before any value
  // is read.
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toInt(), 100);
  EXPECT_DOUBLE_EQ(row.value(1).toDouble(), 1234.5);
  EXPECT_DOUBLE_EQ(row.value(2).toDouble(), 12.34);
  EXPECT_DOUBLE_EQ(row.value(3).toDouble(), 0.07);
  EXPECT_EQ(row.value(4).toInt(), 1);
  EXPECT_EQ(row.value(5).toInt(), 3);
  EXPECT_EQ(row.value(6).toDate(), QDate(2031, 3, 20));
}

TEST_F(TBuchung, LaterCallsOverwriteTheNewestBookingAndKeepTheSnapshot)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  ASSERT_TRUE(SaveBuchung(Werte(einsatzID, 100)));
  const QString snapshot = Snapshot(einsatzID);
  // Changes the planned rate after the first save; a snapshot taken again by the second save would
  // read 0.450000 and differ from the text kept above.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0.45 WHERE EinsatzID = ?"), {einsatzID});
  // an older second row, as an import may have left: the newest one is the booking
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher) VALUES (?, 7)"), {einsatzID});
  // The row inserted by hand has the highest BuchungID, so the second save must turn its 7
  // visitors into 222 and leave the first row at 100.
  const int newest = Count(QStringLiteral("SELECT max(BuchungID) FROM Buchung WHERE EinsatzID = ?"), {einsatzID});
  ASSERT_TRUE(SaveBuchung(Werte(einsatzID, 222)));
  EXPECT_EQ(Buchungen(einsatzID), 2);
  EXPECT_EQ(Count(QStringLiteral("SELECT Besucher FROM Buchung WHERE BuchungID = ?"), {newest}), 222);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Buchung WHERE EinsatzID = ? AND Besucher = 100"), {einsatzID}),
            1);
  EXPECT_EQ(Snapshot(einsatzID), snapshot);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM DispoDiff WHERE EinsatzID = ?"), {einsatzID}), 1);
}

TEST_F(TBuchung, ExistingSnapshotStaysAsItWas)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  // The values 9, 0.3 and 10 differ from the engagement's own planning, so overwriting them would
  // show. The booking itself must still be inserted.
  ExecSQLCommand(QStringLiteral("INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie) "
                                "VALUES (?, ?, 9, 0.3, 10)"),
                 {einsatzID, HausID});
  ASSERT_TRUE(SaveBuchung(Werte(einsatzID, 5)));
  EXPECT_EQ(Snapshot(einsatzID), QString::number(HausID) + QStringLiteral("/9/0.300000/10.00"));
  EXPECT_EQ(Buchungen(einsatzID), 1);
}

TEST_F(TBuchung, JsonIsStoredAsUtf8)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  TBuchungWerte w = Werte(einsatzID, 1);
  w.AbrechnungJson = QStringLiteral("{\"Ort\":\"Köln\",\"Straße\":\"Ü\"}");
  ASSERT_TRUE(SaveBuchung(w));
  QSqlQuery row =
      noxGlobals->Run(QStringLiteral("SELECT AbrechnungJson, convert_from(AbrechnungJson, 'UTF8') FROM Buchung "
                                     "WHERE EinsatzID = ?"),
                      {einsatzID});
  ASSERT_TRUE(row.next());
  // Compares the raw bytes first, then the text as the server decodes it, so umlauts are checked
  // on both sides.
  EXPECT_EQ(row.value(0).toByteArray(), w.AbrechnungJson.toUtf8());
  EXPECT_EQ(row.value(1).toString(), w.AbrechnungJson);

  // An empty JSON must be stored as zero bytes and not as NULL; the second count proves that such
  // a row is there.
  w.AbrechnungJson.clear();
  ASSERT_TRUE(SaveBuchung(w));
  EXPECT_EQ(Count(QStringLiteral("SELECT octet_length(AbrechnungJson) FROM Buchung WHERE EinsatzID = ? "
                                 "AND AbrechnungJson IS NOT NULL"),
                  {einsatzID}),
            0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Buchung WHERE EinsatzID = ? AND AbrechnungJson IS NOT NULL"),
                  {einsatzID}),
            1);
}

TEST_F(TBuchung, DatabaseErrorsReachTheCaller)
{
  TBuchungWerte w = Werte(NewEinsatz(TEinsatzWoche()), 1);
  // The engagement is real, so the unknown reason alone makes the save fail, and it must throw
  // rather than return false.
  w.AbrechnungFehlerID = 999; // no such reason
  EXPECT_THROW(SaveBuchung(w), ENoxDatabaseError);
}

} // namespace
