#pragma once
// Journal lines for the bookkeeping settlement tests: engagements of a film of their own (so the
// demo journal never mixes in), and Fibu lines inserted directly, all in the year after the
// server's, which no closing of the demo reaches. The windows' tests add the session's master-data
// copies and, for printing, recorded report runs and messages.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxReportServices.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

#include <memory>
#include <vector>

class TAbrechnungenBuHFixture : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Y = GetServerDate().year() + 1;
    FilmA = NeuerFilm();
    FilmB = NeuerFilm();
  }

  static int Wert(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = noxGlobals->Run(sql, params);
    return query.next() ? query.value(0).toInt() : 0;
  }

  // yyyymm of month `m` of the test year (m <= 0 reaches into the years before).
  int Periode(int m) const
  {
    const QDate tag = QDate(Y, 1, 1).addMonths(m - 1);
    return 100 * tag.year() + tag.month();
  }

  int NeuerFilm()
  {
    return Wert(QStringLiteral("INSERT INTO Film (Titel, FilmNr, VerleihID) VALUES (?, (SELECT max(FilmNr) + 1 FROM "
                               "Film), 1) RETURNING FilmID"),
                {QStringLiteral("Buchhaltungsfilm %1").arg(++fFilme)});
  }

  // An engagement of the film at the demo's cinema 9 of operator 5, company 1.
  int NeuerEinsatz(int filmID, const QDate& zahlungstermin = QDate())
  {
    return Wert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                               "FirmaID, TerminVon, TerminBis, Zahlungstermin) VALUES ((SELECT COALESCE(max(TBNr), 0) "
                               "+ 1 FROM Einsatz WHERE TBJahr = ?), 1, ?, ?, 9, 18, 5, 1, ?, ?, ?) RETURNING "
                               "EinsatzID"),
                {Y, Y, filmID, QDate(Y, 1, 1), QDate(Y, 1, 7),
                 zahlungstermin.isValid() ? QVariant(zahlungstermin) : QVariant(QMetaType(QMetaType::QDate))});
  }

  // One journal line; amounts as text so they stay exact.
  void Zeile(int einsatzID, int periode, int gruppe, int belegart, const char* netto, const char* mwst,
             const char* brutto, int mwstID = 5)
  {
    const QDate tag(periode / 100, periode % 100, 1);
    ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, BetreiberID, Belegdatum, Buchungsdatum, "
                                  "Buchungsperiode, GruppeID, BelegartID, NettoBetrag, MwSt, BruttoBetrag, MwStID) "
                                  "VALUES (?, 5, ?, ?, ?, ?, ?, CAST(? AS numeric), CAST(? AS numeric), "
                                  "CAST(? AS numeric), ?)"),
                   {einsatzID, tag, tag, periode, gruppe, belegart, QString::fromLatin1(netto),
                    QString::fromLatin1(mwst), QString::fromLatin1(brutto), mwstID});
  }

  int Y = 0;
  int FilmA = 0;
  int FilmB = 0;

private:
  int fFilme = 0;
};

// A window's test: the session silent (the closing warning goes to the log, not to a message box)
// and its master-data copies loaded as the start-up loads them, for the window's lists.
class TAbrechnungenBuHFensterFixture : public TAbrechnungenBuHFixture
{
protected:
  void SetUp() override
  {
    TAbrechnungenBuHFixture::SetUp();
    Session().SilentMode = true;
    fCaches = LoadSessionCaches(Session());
  }
  void TearDown() override
  {
    ResetReportServices();
    fCaches.reset();
    TAbrechnungenBuHFixture::TearDown();
  }

  std::unique_ptr<TVirtualTableData> fCaches;
};

// A printing window's test besides: the messages are recorded, and each report run is recorded
// instead of rendered (or fails while RADOFehler is set).
class TAbrechnungenBuHDruckFixture : public TAbrechnungenBuHFensterFixture
{
protected:
  void SetUp() override
  {
    TAbrechnungenBuHFensterFixture::SetUp();
    Recorder = std::make_unique<TFormServicesRecorder>();
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) {
      Auftraege.push_back(auftrag);
      if (RADOFehler)
        throw ENoxError(QStringLiteral("Die Vorlage konnte nicht ausgeführt werden."));
      return auftrag.Filepath;
    };
  }
  void TearDown() override
  {
    Recorder.reset();
    TAbrechnungenBuHFensterFixture::TearDown();
  }

  bool RADOFehler = false;
  std::unique_ptr<TFormServicesRecorder> Recorder;
  std::vector<TRADOAuftrag> Auftraege;
};
