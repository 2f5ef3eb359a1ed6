// The rules of an engagement's yes/no flags, notes and other single columns, which its column types
// carry: a bad value is refused whether it comes with a new row or with an update, and an update
// that sets other columns leaves them alone.

#include "SchemaFixture.h"

#include "SchemaRuleCases.h"
#include "framework/db/noxFunctions.h"

namespace {

class TSchemaEinsatzRegeln : public TSchemaTest
{};

TEST_F(TSchemaEinsatzRegeln, FlagsAndNotesRefuseBadValuesOnInsertAndUpdate)
{
  // The update cases below aim at this row, whose TBNr 700 keeps it apart from the 701 in the
  // insert template.
  const int einsatz = NewEinsatz(fFilmID, fCinema, 700, 1, QStringLiteral("2026-03-05"));
  const QString insert = QStringLiteral(
      "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis, %1) "
      "VALUES (701, 1, 2026, %2, %3, %4, %5, '2026-03-05', '2026-03-11', %6)");
  const auto newRow = [&](const char* column, const QString& value) {
    // QString::arg fills the lowest numbered placeholder left, so the order of these calls decides
    // which key lands in which column.
    return insert.arg(QString::fromLatin1(column))
        .arg(fFilmID)
        .arg(fCinema.TheaterID)
        .arg(fCinema.HausID)
        .arg(fCinema.BetreiberID)
        .arg(value);
  };
  const QString update = QStringLiteral("UPDATE Einsatz SET %1 = %2 WHERE EinsatzID = %3");
  const auto change = [&](const char* column, const QString& value) {
    return update.arg(QString::fromLatin1(column), value).arg(einsatz);
  };
  const QString longNote = QStringLiteral("repeat('x', 256)");
  const QString fullNote = QStringLiteral("repeat('x', 255)");
  // The boundaries come in pairs: 256 characters are refused and 255 pass, LMSatz 1.000001 is
  // refused and 1 passes. The accepted updates stand last and leave the values read back below.
  ExpectRuleCases({
      {newRow("Abgeschlossen", QStringLiteral("2")), true},
      {newRow("Notiz", longNote), true},
      {change("Zweifelhaft", QStringLiteral("2")), true},
      {change("Prolongiert", QStringLiteral("-1")), true},
      {change("Versandnotiz", longNote), true},
      {change("DCPOrderID", longNote), true},
      {change("TBWoche", QStringLiteral("0")), true},
      {change("LMSatz", QStringLiteral("1.000001")), true},
      {change("TBEmpfaenger", QStringLiteral("3")), true},
      {change("ReStatus", QStringLiteral("-1")), true},
      {change("LMSatz", QStringLiteral("1")), false},
      {change("Zweifelhaft", QStringLiteral("1")), false},
      {change("AbrechnungNotiz", fullNote), false},
      {change("Ruecknotiz", QStringLiteral("NULL")), false},
  });
  // Abgeschlossen is named by no update here, so its 0 shows that setting other columns left it
  // alone.
  EXPECT_TRUE(Holds(QStringLiteral("SELECT Zweifelhaft = 1 AND length(AbrechnungNotiz) = 255 AND Ruecknotiz IS NULL "
                                   "AND Abgeschlossen = 0 FROM Einsatz WHERE EinsatzID = ?"),
                    {einsatz}));
  // Both insert cases use TBNr 701, so a single accepted one would show up in this count.
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 0 FROM Einsatz WHERE TBNr = 701")));
}

} // namespace
