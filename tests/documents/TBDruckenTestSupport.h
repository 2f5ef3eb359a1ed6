#pragma once
// Print jobs on the demo data for the tests of the print-job window, the export and the special
// print: the queue starts empty, engagements are made on demo cinemas, jobs are queued or printed
// at a chosen time with a stored PDF.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/TestDatabase.h"

#include <QtCore/QDateTime>

class TTBDruckTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck"));
  }

  // An engagement in demo cinema `theater` (2: Berlin), played from `von` for a week.
  int Engagement(int theater = 2, const QDate& von = QDate(2026, 3, 5))
  {
    const int haus = ExecSQLInt(QStringLiteral("SELECT min(HausID) FROM Haus WHERE TheaterID = ?"), {theater});
    const int betreiber = ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {theater});
    return ExecSQLInt(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                       "TerminVon, TerminBis) VALUES (?, 1, 2026, 1, ?, ?, ?, ?, ?) RETURNING EinsatzID"),
        {700 + ++fNummer, theater, haus, betreiber, von, von.addDays(6)});
  }
  // A job; printed at `datum` with a stored PDF when `datum` is valid.
  int Job(int einsatz, int art, const QDateTime& datum = {}, int versandart = 0, int empfaenger = 0)
  {
    return ExecSQLInt(
        QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum, DokumentPDF) "
                       "VALUES (?, ?, ?, ?, ?, CASE WHEN ? THEN '\\x25504446'::bytea END) RETURNING TBDruckID"),
        {einsatz, empfaenger, art, versandart,
         datum.isValid() ? QVariant(datum) : QVariant(QMetaType(QMetaType::QDateTime)), datum.isValid()});
  }
  bool Gedruckt(int job)
  {
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE TBDruckID = ? AND Datum IS NOT NULL"), {job})
           == 1;
  }
  bool HatPDF(int job)
  {
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE TBDruckID = ? AND DokumentPDF IS NOT NULL"),
                      {job})
           == 1;
  }
  int ReStatus(int einsatz)
  {
    return ExecSQLInt(QStringLiteral("SELECT ReStatus FROM Einsatz WHERE EinsatzID = ?"), {einsatz});
  }

  int fNummer = 0;
};
