/*
 * Gives the advertising tests a common fixture on top of the engagement records fixture. SetUp
 * adds the cinema, the engagement and the two kinds with the film's defaults, and the keys stay in
 * members for the tests. Versand and Zeile write rows without going through a dialog, while Kopf
 * and Zeilen read the stored rows, so what a dialog shows and what it saves can be checked
 * separately. A head has to exist before Zeile can add lines under its key.
 */
#pragma once
// A small advertising world: two kinds of material of the test's own, the test film with a default
// of each, a cinema with its operator and an engagement of the film there (play week of 8 January
// 2026), plus helpers that write dispatches directly and read them back.

#include "EinsatzRecordTestSupport.h"
#include "engagements/ReklameversandDatenUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "support/TFormServicesRecorder.h"

#include <QtSql/QSqlRecord>

class TReklameTest : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    // The base goes first because the statements below already need the inherited FilmID.
    TEinsatzRecordTest::SetUp();
    Kino = NewKino(NewLand(0));
    EinsatzID = NewEinsatz(Kino, 501, 1, 2026, QDate(2026, 1, 8));
    Plakat =
        Insert(QStringLiteral("INSERT INTO Reklameart (Reklameart) VALUES ('AA Testplakat') RETURNING ReklameartID"));
    Flyer =
        Insert(QStringLiteral("INSERT INTO Reklameart (Reklameart) VALUES ('AB Testflyer') RETURNING ReklameartID"));
    noxGlobals->Run(QStringLiteral("INSERT INTO FilmReklameDetail (FilmID, ReklameartID, Anzahl, Notiz) VALUES "
                                   "(?, ?, 20, 'Motiv A'), (?, ?, 500, NULL)"),
                    {FilmID, Plakat, FilmID, Flyer});
    // Empties the pinned values, which live outside the fixture and could otherwise preset the
    // dialog in a later test.
    ReklameMerker.For(*noxGlobals) = TReklameMerker();
  }
  void TearDown() override
  {
    ResetReportServices();
    TEinsatzRecordTest::TearDown();
  }

  // A dispatch written directly; its key.
  int Versand(int einsatzID, const TKino& kino, const QDate& termin, int tage, bool gedruckt = false)
  {
    // The film is always the fixture's. The fixed Bearbeitung lets a test notice an edit that
    // changes it, and an unprinted dispatch binds a typed NULL as Druckdatum.
    return Insert(QStringLiteral("INSERT INTO Reklameversand (EinsatzID, FilmID, BetreiberID, TheaterID, Termin, Tage, "
                                 "Druckdatum, Bearbeitung) VALUES (?, ?, ?, ?, ?, ?, ?, TIMESTAMP '2025-12-01 08:00') "
                                 "RETURNING ReklameversandID"),
                  {einsatzID, FilmID, kino.BetreiberID, kino.TheaterID, termin, tage,
                   gedruckt ? QVariant(QDate(2026, 1, 2)) : QVariant(QMetaType(QMetaType::QDate))});
  }
  static void Zeile(int versandID, int artID, int anzahl, const QString& notiz = QString())
  {
    // A null note is stored as NULL, an empty but non-null one as an empty string; Zeilen shows
    // both as nothing after the second colon.
    noxGlobals->Run(
        QStringLiteral("INSERT INTO ReklameversandDetail (ReklameversandID, ReklameartID, Anzahl, Notiz) "
                       "VALUES (?, ?, ?, ?)"),
        {versandID, artID, anzahl, notiz.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(notiz)});
  }
  static QSqlRecord Kopf(int versandID)
  {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT * FROM Reklameversand WHERE ReklameversandID = ?"), {versandID});
    // Without a row the record is empty and its values convert to 0, so make sure the dispatch was
    // saved before trusting a 0.
    return query.next() ? query.record() : QSqlRecord();
  }
  // "kind:quantity:note" per line of the dispatch, by kind name.
  static QStringList Zeilen(int versandID)
  {
    QStringList zeilen;
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT k.Reklameart, d.Anzahl, COALESCE(d.Notiz, '') FROM "
                                                     "ReklameversandDetail d JOIN Reklameart k USING (ReklameartID) "
                                                     "WHERE d.ReklameversandID = ? ORDER BY k.Reklameart"),
                                      {versandID});
    while (query.next())
      zeilen << query.value(0).toString() + QLatin1Char(':') + query.value(1).toString() + QLatin1Char(':')
                    + query.value(2).toString();
    return zeilen;
  }
  static int Anzahl(const QString& sql, const QVariantList& params = {}) { return ExecSQL(sql, params); }

  TFormServicesRecorder fRecorder;
  TKino Kino;
  int EinsatzID = 0;
  int Plakat = 0;
  int Flyer = 0;
};
