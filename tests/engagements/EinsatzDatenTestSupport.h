#pragma once
// A small booking world for the engagement dialog and its save: a country with offset 0, a town
// with one cinema of its own operator and two screens, a film with the versions 3 and 5, and a
// builder for what the dialog would hand to the save. Messages and questions are recorded; the
// session is silent, so remembered-answer dialogs never open.

#include "engagements/EinsatzSpeichernUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxDatenBasisForm.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

#include <memory>

class TEinsatzDatenTest : public TDatabaseTest
{
protected:
  static constexpr int kJahr = 2031;
  const QDate kDonnerstag{2031, 3, 6};

  void SetUp() override
  {
    TDatabaseTest::SetUp();
    noxGlobals->SilentMode = true;
    Recorder = std::make_unique<TFormServicesRecorder>();
    ExecSQLCommand(QStringLiteral("INSERT INTO Fassung (FassungID, Fassung, FassungSortierung) VALUES "
                                  "(3, 'Deutsch', 1), (5, 'OmU', 2) ON CONFLICT (FassungID) DO NOTHING"));
    const int bezirk = Insert(QStringLiteral("INSERT INTO Bezirk (Bezirk, VerleihlandID) VALUES ('Franken', 1) "
                                             "RETURNING BezirkID"));
    OrtID = Insert(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES ('Würzburg', ?) RETURNING OrtID"), {bezirk});
    const int adresse =
        Insert(QStringLiteral("INSERT INTO Adresse (Strasse, OrtID) VALUES ('Kaiserstraße 1', ?) RETURNING AdresseID"),
               {OrtID});
    BetreiberID =
        Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Kinobetriebe Main') RETURNING BetreiberID"));
    TheaterID = Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID, Abrechnungsziel, "
                                      "TBFormularKlein) VALUES ('Central', ?, ?, 10, 0) RETURNING TheaterID"),
                       {BetreiberID, adresse});
    HausID =
        Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus, Sitze) VALUES (?, 'Saal 1', 200) RETURNING HausID"),
               {TheaterID});
    Haus2ID =
        Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus, Sitze) VALUES (?, 'Saal 2', 80) RETURNING HausID"),
               {TheaterID});
    FilmID = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID, LizenzBis, DefaultLMSatz, "
                                   "LMGarantie) VALUES ('Die Brücke am Fluss', 'Brücke', 4711, 1, '2099-12-31', 0.45, "
                                   "150) RETURNING FilmID"));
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

  static int Count(const QString& sql, const QVariantList& params = {}) { return ExecSQL(sql, params); }

  // What the dialog hands over for a new engagement of one play week from `von`.
  TEinsatzEingabe Neu(const QDate& von) const
  {
    TEinsatzEingabe e;
    e.Modus = bmNeuaufnahme;
    e.FilmID = FilmID;
    e.VerleihlandID = 1;
    e.OrtID = OrtID;
    e.TheaterID = TheaterID;
    e.HausID = HausID;
    e.FassungID = 3;
    e.VorstellungsartID = 1;
    e.MwStID = 5;
    e.TerminVon = von.toString(QStringLiteral("dd.MM.yyyy"));
    e.TerminBis = von.addDays(6).toString(QStringLiteral("dd.MM.yyyy"));
    e.LMSatz = QStringLiteral("45,0");
    e.LMGarantie = QStringLiteral("150,00");
    e.Reklame = QStringLiteral("0,00");
    e.Spio = QStringLiteral("0,75");
    e.Fracht = QStringLiteral("0,00");
    e.Mindestspielzeit = QStringLiteral("7");
    e.VorstellungenTag = QStringLiteral("3");
    e.AnzahlTrailer = QStringLiteral("0");
    e.Seriennotiz = QStringLiteral("Kopie vom Lager Nord");
    e.InVersandlisteAnzeigen = true;
    return e;
  }

  // The same row opened again in another mode.
  static TEinsatzEingabe Als(TEinsatzEingabe e, int modus, int id)
  {
    e.Modus = modus;
    e.ID = id;
    return e;
  }

  // Saves and returns the key; 0 when the save refused.
  int Speichern(const TEinsatzEingabe& e)
  {
    TEinsatzSpeichern speichern(e);
    return speichern.Speichern() ? speichern.EinsatzID() : 0;
  }

  // A fingerprint of every table the save writes, to show that a refusal left nothing behind.
  static QString Stand()
  {
    return ExecSQLString(QStringLiteral(
        "SELECT concat_ws('|', (SELECT string_agg(concat_ws(',', EinsatzID, TBNr, TBWoche, LMSatz, LMGarantie, TerminVon, "
        "TerminBis, Belegdatum, Notiz, Abgeschlossen), ';' ORDER BY EinsatzID) FROM Einsatz), "
        "(SELECT string_agg(concat_ws(',', TBNr, FassungID, Notiz, EDeliveryOverride), ';' ORDER BY TBNr) FROM "
        "EinsatzSerie), (SELECT count(*) FROM Buchung), (SELECT count(*) FROM DispoDiff), "
        "(SELECT string_agg(concat_ws(',', EinsatzID, Art, Datum), ';' ORDER BY TBDruckID) FROM TBDruck))"));
  }

  // Makes every insert into the table fail, as a broken step would.
  static void BreakInserts(const QString& table)
  {
    ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_kaputt() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN RAISE EXCEPTION 'Schritt gestört'; END $$"));
    ExecSQLCommand(QStringLiteral("CREATE TRIGGER test_kaputt BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION "
                                  "test_kaputt()")
                       .arg(table));
  }

  std::unique_ptr<TFormServicesRecorder> Recorder;
  int OrtID = 0;
  int BetreiberID = 0;
  int TheaterID = 0;
  int HausID = 0;
  int Haus2ID = 0;
  int FilmID = 0;
};
