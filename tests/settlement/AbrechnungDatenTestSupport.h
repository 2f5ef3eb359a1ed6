#pragma once
// A small settlement world: a cinema with two screens in Germany, one in Austria and one in a third
// country, a film, and engagements of one play week built by each test as it needs them. Messages
// and questions are recorded; the dialog is shown offscreen and driven through its controls.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "settlement/AbrechnungDatenUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_AbrechnungDatenForm.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <memory>

class TAbrechnungDatenTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    noxGlobals->SilentMode = true;
    Recorder = std::make_unique<TFormServicesRecorder>();
    ExecSQLCommand(QStringLiteral("INSERT INTO Verleihland (VerleihlandID, Verleihland, Kuerzel, EULand, "
                                  "ImmerMitRechnung) VALUES (3, 'Schweiz', 'CH', 0, 1) ON CONFLICT DO NOTHING"));
    BetreiberID = Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Kinobetriebe Main') "
                                        "RETURNING BetreiberID"));
    FilmID = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                   "('Die Brücke am Fluss', 'Brücke', 4711, 1) RETURNING FilmID"));
    for (int land : {1, 2, 3}) {
      const int bezirk =
          Insert(QStringLiteral("INSERT INTO Bezirk (Bezirk, VerleihlandID) VALUES (?, ?) RETURNING BezirkID"),
                 {QStringLiteral("Bezirk %1").arg(land), land});
      const int ort = Insert(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES (?, ?) RETURNING OrtID"),
                             {QStringLiteral("Ort %1").arg(land), bezirk});
      const int adresse = Insert(
          QStringLiteral("INSERT INTO Adresse (Strasse, OrtID) VALUES ('Kaiserstraße 1', ?) RETURNING AdresseID"),
          {ort});
      const int theater =
          Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID, Abrechnungsziel, "
                                "TBFormularKlein) VALUES (?, ?, ?, 10, 0) RETURNING TheaterID"),
                 {QStringLiteral("Central %1").arg(land), BetreiberID, adresse});
      const int haus =
          Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus, Sitze) VALUES (?, 'Saal 1', 200) RETURNING HausID"),
                 {theater});
      Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus, Sitze) VALUES (?, 'Saal 2', 80) RETURNING HausID"),
             {theater});
      Kinos[land] = {theater, haus};
    }
  }

  void TearDown() override
  {
    Recorder.reset();
    TDatabaseTest::TearDown();
  }

  static int Insert(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = noxGlobals->Run(sql, params);
    query.next();
    return query.value(0).toInt();
  }

  // An engagement of one week in the country's cinema: rate (fraction), guarantee, film-rent VAT key.
  int Einsatz(int land, const QString& satz = QStringLiteral("0.45"), const QString& garantie = QStringLiteral("150"),
              const QDate& von = QDate(2031, 3, 6), int mwstID = 1)
  {
    static int tbNr = 7000;
    ++tbNr;
    return Insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                 "TerminVon, TerminBis, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht) "
                                 "VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.75, 0, 0) RETURNING EinsatzID"),
                  {tbNr, von.year(), FilmID, Kinos[land].TheaterID, Kinos[land].HausID, BetreiberID, von,
                   von.addDays(6), satz, garantie, mwstID});
  }

  // A settlement booking of the engagement, as an earlier save left it.
  static void Buchung(int einsatzID, int besucher, const QString& kasse, const QString& ffa = QStringLiteral("0"),
                      const QString& mwst = QStringLiteral("0"), int ffaAusNetto = 0)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, FFA, MwStEnthalten, "
                                  "FFAausNetto) VALUES (?, '2031-03-13', ?, ?, ?, ?, ?)"),
                   {einsatzID, besucher, kasse, ffa, mwst, ffaAusNetto});
  }

  // Every table a settlement writes, counted, to show that a stop left nothing behind.
  static QString Zaehlung()
  {
    return ExecSQLString(QStringLiteral(
        "SELECT concat_ws('|', (SELECT count(*) FROM Buchung), (SELECT count(*) FROM DispoDiff), "
        "(SELECT count(*) FROM Verrechnung), (SELECT count(*) FROM TBDruck), "
        "(SELECT string_agg(concat_ws(',', EinsatzID, LMSatz, LMGarantie, Spio, Reklame, Fracht, HausID, Belegdatum, "
        "Rechnungsnummer, AbrechnungNotiz), ';' ORDER BY EinsatzID) FROM Einsatz))"));
  }

  // The dialog opened on the engagement as its callers open it; the test acts while it is shown.
  std::unique_ptr<TAbrechnungDatenFormV2> Oeffnen(int einsatzID)
  {
    auto form = std::make_unique<TAbrechnungDatenFormV2>();
    form->PrepareShow(einsatzID, bmBearbeitung, QString(), -1);
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    QApplication::processEvents();
    return form;
  }

  // Types into an edit as the user would, then leaves it.
  static void Tippen(QLineEdit* edit, const QString& text)
  {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    Q_EMIT edit->editingFinished();
  }

  struct TKino
  {
    int TheaterID = 0;
    int HausID = 0;
  };
  std::map<int, TKino> Kinos;
  std::unique_ptr<TFormServicesRecorder> Recorder;
  int BetreiberID = 0;
  int FilmID = 0;
};
