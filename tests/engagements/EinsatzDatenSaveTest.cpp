// The save of the engagement dialog: what new, edited, prolonged and cloned rows leave in Einsatz,
// EinsatzSerie, Buchung, DispoDiff and TBDruck; every refusal and every "Nein" leaves the database
// as it was; a failure after the row insert leaves no trace; booking numbers from two sessions.

#include "EinsatzDatenTestSupport.h"

#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "shell/ShellImplicitSession.h"
#include "shell/TBNummerUnit.h"
#include "shell/core/RechnungsnummerUnit.h"
#include "support/ModalDriver.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <chrono>
#include <functional>
#include <thread>

namespace {

QSqlRecord EinsatzRecord(int einsatzID)
{
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT * FROM Einsatz WHERE EinsatzID = ?"), {einsatzID});
  query.next();
  return query.record();
}

TEST_F(TEinsatzDatenTest, NewEngagementWritesRowSeriesAndConfirmation)
{
  const int id = Speichern(Neu(kDonnerstag));
  ASSERT_GT(id, 0) << (Recorder->Messages + Recorder->Errors).join(QStringLiteral(" / ")).toStdString();
  const QSqlRecord row = EinsatzRecord(id);
  EXPECT_EQ(row.value("tbnr").toInt(), 1);
  EXPECT_EQ(row.value("tbwoche").toInt(), 1);
  EXPECT_EQ(row.value("tbjahr").toInt(), kJahr);
  EXPECT_DOUBLE_EQ(row.value("lmsatz").toDouble(), 0.45);
  EXPECT_DOUBLE_EQ(row.value("lmgarantie").toDouble(), 150);
  EXPECT_EQ(row.value("betreiberid").toInt(), BetreiberID);
  EXPECT_EQ(row.value("abrechnungstermin").toDate(), kDonnerstag.addDays(6 + 10)); // the cinema's 10 days
  EXPECT_EQ(row.value("zahlungstermin").toDate(), kDonnerstag.addDays(6 + 30));    // the company's 30 days
  EXPECT_TRUE(row.value("belegdatum").isNull());
  EXPECT_EQ(Count(QStringLiteral("SELECT FassungID FROM EinsatzSerie WHERE TBNr = 1 AND TBJahr = ?"), {kJahr}), 3);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Notiz FROM EinsatzSerie WHERE TBNr = 1 AND TBJahr = ?"), {kJahr}),
            QStringLiteral("Kopie vom Lager Nord"));
  EXPECT_EQ(
      Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 0 AND Datum IS NULL"), {id}), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Buchung WHERE EinsatzID = ?"), {id}), 0);

  // the next booking of the year takes the next number
  EXPECT_EQ(EinsatzRecord(Speichern(Neu(kDonnerstag.addDays(7)))).value("tbnr").toInt(), 2);
}

TEST_F(TEinsatzDatenTest, StartInJanuarySavedInDecemberBelongsToTheNewYear)
{
  const int id = Speichern(Neu(QDate(2032, 1, 1))); // a Thursday
  ASSERT_GT(id, 0);
  EXPECT_EQ(EinsatzRecord(id).value("tbjahr").toInt(), 2032);
}

TEST_F(TEinsatzDatenTest, NewFlatPriceBooksAndQueuesTheFlatPriceDocument)
{
  TEinsatzEingabe e = Neu(kDonnerstag);
  e.LMSatz = QStringLiteral("0");
  const int id = Speichern(e);
  ASSERT_GT(id, 0);
  EXPECT_EQ(EinsatzRecord(id).value("belegdatum").toDate(), QDate::currentDate());
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Buchung WHERE EinsatzID = ?"), {id}), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM DispoDiff WHERE EinsatzID = ?"), {id}), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT Art FROM TBDruck WHERE EinsatzID = ?"), {id}), 6);
}

TEST_F(TEinsatzDatenTest, WithoutPrintJobsNoConfirmationIsQueued)
{
  TEinsatzEingabe e = Neu(kDonnerstag);
  e.Drucken = false;
  const int id = Speichern(e);
  ASSERT_GT(id, 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ?"), {id}), 0);
}

TEST_F(TEinsatzDatenTest, ProlongationAndCloneTakeTheirNumbers)
{
  const int woche1 = Speichern(Neu(kDonnerstag));
  ASSERT_GT(woche1, 0);
  // weeks 3 and 4 exist already: prolonging week 1 gives week 5
  for (int woche : {3, 4})
    ExecSQLCommand(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                  "TerminVon, TerminBis) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {woche, kJahr, FilmID, TheaterID, Haus2ID, BetreiberID, kDonnerstag.addDays(7 * woche),
                    kDonnerstag.addDays(7 * woche + 6)});
  TEinsatzEingabe prolongation = Als(Neu(kDonnerstag.addDays(7)), bmProlongation, woche1);
  prolongation.EDelivery = true;
  const int folge = Speichern(prolongation);
  ASSERT_GT(folge, 0) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(EinsatzRecord(folge).value("tbnr").toInt(), 1);
  EXPECT_EQ(EinsatzRecord(folge).value("tbwoche").toInt(), 5);
  EXPECT_EQ(Count(QStringLiteral("SELECT EDeliveryOverride FROM EinsatzSerie WHERE TBNr = 1 AND TBJahr = ?"), {kJahr}),
            1);

  TEinsatzEingabe klon = Als(Neu(kDonnerstag.addDays(14)), bmKlonung, woche1);
  klon.HausID = Haus2ID;
  const int kopie = Speichern(klon);
  ASSERT_GT(kopie, 0);
  EXPECT_EQ(EinsatzRecord(kopie).value("tbnr").toInt(), 2);
  EXPECT_EQ(EinsatzRecord(kopie).value("tbwoche").toInt(), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM EinsatzSerie WHERE TBJahr = ?"), {kJahr}), 2);
}

TEST_F(TEinsatzDatenTest, EditKeepsNumberAndRecipient)
{
  const int id = Speichern(Neu(kDonnerstag));
  ASSERT_GT(id, 0);
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET TBEmpfaenger = 1 WHERE EinsatzID = ?"), {id});
  TEinsatzEingabe e = Als(Neu(kDonnerstag.addDays(1)), bmBearbeitung, id);
  e.TerminBis = kDonnerstag.addDays(6).toString(QStringLiteral("dd.MM.yyyy"));
  e.LMSatz = QStringLiteral("50");
  e.Seriennotiz = QStringLiteral("Neue Serie");
  ASSERT_EQ(Speichern(e), id);
  const QSqlRecord row = EinsatzRecord(id);
  EXPECT_EQ(row.value("tbnr").toInt(), 1);
  EXPECT_DOUBLE_EQ(row.value("lmsatz").toDouble(), 0.5);
  EXPECT_EQ(row.value("terminvon").toDate(), kDonnerstag.addDays(1));
  EXPECT_EQ(row.value("tbempfaenger").toInt(), 1);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Notiz FROM EinsatzSerie WHERE TBNr = 1 AND TBJahr = ?"), {kJahr}),
            QStringLiteral("Neue Serie"));
}

// The due dates follow the end date and the cinema's terms: new dates or another cinema compute
// them again; an edit that changes neither keeps what was set.
TEST_F(TEinsatzDatenTest, DueDatesFollowNewDatesAndCinema)
{
  const int adresse = ExecSQL(QStringLiteral("SELECT AdresseID FROM Theater WHERE TheaterID = ?"), {TheaterID});
  const int kino2 = Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID, Abrechnungsziel, "
                                          "Zahlungsziel, TBFormularKlein) VALUES ('Lichtspiele', ?, ?, 20, 45, 0) "
                                          "RETURNING TheaterID"),
                           {BetreiberID, adresse});
  const int haus3 =
      Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Studio') RETURNING HausID"), {kino2});
  const struct
  {
    const char* Name;
    std::function<void(TEinsatzEingabe&)> Aendern;
    int Ende;                // days after the start
    int Abrechnung, Zahlung; // days after the end; -1: kept as set
  } faelle[] = {
      {"nur die Notiz", [](TEinsatzEingabe& e) { e.Notiz = QStringLiteral("anders"); }, 6, -1, -1},
      {"neues Ende", [](TEinsatzEingabe&) {}, 3, 10, 30},
      {"anderes Kino",
       [&](TEinsatzEingabe& e) {
         e.TheaterID = kino2;
         e.HausID = haus3;
       },
       6, 20, 45},
  };
  int nr = 0;
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const QDate von = kDonnerstag.addDays(7 * nr++);
    TEinsatzEingabe e = Neu(von);
    const int id = Speichern(e);
    ASSERT_GT(id, 0);
    // set by hand, as a mass change that moved the dates keeps them
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abrechnungstermin = '2031-12-01', Zahlungstermin = "
                                  "'2031-12-24' WHERE EinsatzID = ?"),
                   {id});
    e = Als(e, bmBearbeitung, id);
    fall.Aendern(e);
    if (fall.Ende != 6)
      e.TerminBis = von.addDays(fall.Ende).toString(QStringLiteral("dd.MM.yyyy"));
    ASSERT_EQ(Speichern(e), id) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
    const QSqlRecord row = EinsatzRecord(id);
    const QDate ende = von.addDays(fall.Ende);
    EXPECT_EQ(row.value("abrechnungstermin").toDate(),
              fall.Abrechnung < 0 ? QDate(2031, 12, 1) : ende.addDays(fall.Abrechnung));
    EXPECT_EQ(row.value("zahlungstermin").toDate(),
              fall.Zahlung < 0 ? QDate(2031, 12, 24) : ende.addDays(fall.Zahlung));
  }
}

// Invoicing stamps the document date; an edit of the invoiced engagement keeps it, so that the
// invoice number keeps its year and the invoice search still finds the engagement. A fixed price
// keeps the date of its invoice as well.
TEST_F(TEinsatzDatenTest, EditingAnInvoicedEngagementKeepsItsDocumentDate)
{
  const QDate beleg(2031, 5, 2);
  int nr = 0;
  for (const char* satz : {"45", "0"}) {
    SCOPED_TRACE(satz);
    TEinsatzEingabe e = Neu(kDonnerstag.addDays(7 * nr));
    e.LMSatz = QString::fromLatin1(satz);
    const int id = Speichern(e);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(SetRechnungsnummer(noxDruckart::Rechnung, id, 41 + nr, beleg));
    e = Als(e, bmBearbeitung, id);
    e.Notiz = QStringLiteral("nach der Rechnung");
    e.LMGarantie = QStringLiteral("175,00");
    ASSERT_EQ(Speichern(e), id) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(EinsatzRecord(id).value("belegdatum").toDate(), beleg);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT ReAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {id}),
              QStringLiteral("%1/31").arg(41 + nr));
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT min(EinsatzID) FROM qryRechnung WHERE Rechnungsnummer = ? AND "
                                     "Rechnungsjahr = 2031"),
                      {41 + nr}),
              id);
    ++nr;
  }
}

// Each bad entry is refused with its message and its control, before anything is written.
TEST_F(TEinsatzDatenTest, BadEntriesAreRefusedAndWriteNothing)
{
  struct TCase
  {
    const char* Name;
    std::function<void(TEinsatzEingabe&)> Aendern;
    const char* Meldung;
    TEinsatzFeld Feld;
  };
  const QString plus7 = kDonnerstag.addDays(7).toString(QStringLiteral("dd.MM.yyyy"));
  const TCase cases[] = {
      {"kein Film", [](TEinsatzEingabe& e) { e.FilmID = -1; }, "Kein gültiger Film", TEinsatzFeld::Film},
      {"unbekannter Ort", [](TEinsatzEingabe& e) { e.OrtID = -1; }, "Kein gültiger Ort", TEinsatzFeld::Ort},
      {"kein Theater", [](TEinsatzEingabe& e) { e.TheaterID = -1; }, "Kein gültiges Theater", TEinsatzFeld::Theater},
      {"kein Haus", [](TEinsatzEingabe& e) { e.HausID = -1; }, "Kein gültiges Haus", TEinsatzFeld::Haus},
      {"keine Fassung", [](TEinsatzEingabe& e) { e.FassungID = -1; }, "Keine gültige Fassung", TEinsatzFeld::Fassung},
      {"Garantie", [](TEinsatzEingabe& e) { e.LMGarantie = QStringLiteral("viel"); }, "Keine gültige Garantie",
       TEinsatzFeld::Garantie},
      {"Fracht leer", [](TEinsatzEingabe& e) { e.Fracht.clear(); }, "Keine gültige Fracht", TEinsatzFeld::Fracht},
      {"Start unmöglich", [](TEinsatzEingabe& e) { e.TerminVon = QStringLiteral("31.02.2025"); },
       "Ungültiges Datum im Feld „Termin von“", TEinsatzFeld::TerminVon},
      {"Ende unmöglich", [](TEinsatzEingabe& e) { e.TerminBis = QStringLiteral("31.02.2025"); },
       "Ungültiges Datum im Feld „Termin bis“", TEinsatzFeld::TerminBis},
      {"Ende vor Start", [this](TEinsatzEingabe& e) { e.TerminBis = kDonnerstag.addDays(-1).toString("dd.MM.yyyy"); },
       "Der Endtermin darf nicht vor dem Starttermin liegen", TEinsatzFeld::TerminVon},
      {"Ende in der nächsten Spielwoche", [&](TEinsatzEingabe& e) { e.TerminBis = plus7; },
       "Spielzeit überschreitet eine Spielwoche", TEinsatzFeld::TerminVon},
      {"Buchstaben in den Spieltagen", [](TEinsatzEingabe& e) { e.Mindestspielzeit = QStringLiteral("7a"); },
       "'7a' ist kein gültiger Integerwert", TEinsatzFeld::Mindestspielzeit},
      {"Leihmiete 100,5", [](TEinsatzEingabe& e) { e.LMSatz = QStringLiteral("100,5"); }, "Leihmiete größer als 100",
       TEinsatzFeld::LMSatz},
  };
  const QString vorher = Stand();
  for (const TCase& c : cases) {
    Recorder->Messages.clear();
    TEinsatzEingabe e = Neu(kDonnerstag);
    c.Aendern(e);
    TEinsatzSpeichern speichern(e);
    EXPECT_FALSE(speichern.Speichern()) << c.Name;
    EXPECT_EQ(Recorder->Messages.value(0), QString::fromUtf8(c.Meldung)) << c.Name;
    EXPECT_EQ(speichern.FehlerFeld(), c.Feld) << c.Name;
    EXPECT_EQ(Stand(), vorher) << c.Name;
  }
}

// The limits that stay open: a full rate, an end six days after the start and a one-day run.
TEST_F(TEinsatzDatenTest, LimitsAreAccepted)
{
  const struct
  {
    const char* Satz;
    int Tage;
  } cases[] = {{"100", 6}, {"100,0", 0}, {"0,5", 3}};
  int woche = 0;
  for (const auto& c : cases) {
    TEinsatzEingabe e = Neu(kDonnerstag.addDays(7 * woche++));
    e.LMSatz = QString::fromLatin1(c.Satz);
    e.TerminBis = QDate::fromString(e.TerminVon, QStringLiteral("dd.MM.yyyy")).addDays(c.Tage).toString("dd.MM.yyyy");
    EXPECT_GT(Speichern(e), 0) << c.Satz << " " << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  }
}

// Typed amounts and rates reach the row exactly, rounded half away from zero: halves that a double
// holds just below (the rate 37.12345 % and a guarantee with 13 digits before the comma) round up.
TEST_F(TEinsatzDatenTest, TypedAmountsAndRatesAreStoredExactly)
{
  const struct
  {
    const char *Satz, *Garantie, *Reklame, *Spio, *Fracht;
    const char* Gespeichert; // LMSatz/LMGarantie/Reklame/Spio/Fracht as the columns read
  } cases[] = {
      {"37,12345", "4.453.987.492.852,225", "1,005", "0,285", "0,1", "0.371235/4453987492852.23/1.01/0.29/0.10"},
      {"42,66665", "150", "0,005", "0,004", "1.234,5", "0.426667/150.00/0.01/0.00/1234.50"},
      {"12,5", "0,1", "0,2", "0,3", "0", "0.125000/0.10/0.20/0.30/0.00"},
  };
  int woche = 0;
  for (const auto& c : cases) {
    TEinsatzEingabe e = Neu(kDonnerstag.addDays(7 * woche++));
    e.LMSatz = QString::fromUtf8(c.Satz);
    e.LMGarantie = QString::fromUtf8(c.Garantie);
    e.Reklame = QString::fromUtf8(c.Reklame);
    e.Spio = QString::fromUtf8(c.Spio);
    e.Fracht = QString::fromUtf8(c.Fracht);
    const int id = Speichern(e);
    ASSERT_GT(id, 0) << c.Satz << " "
                     << (Recorder->Messages + Recorder->Errors).join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws('/', LMSatz, LMGarantie, Reklame, Spio, Fracht) "
                                           "FROM Einsatz WHERE EinsatzID = ?"),
                            {id}),
              QString::fromLatin1(c.Gespeichert))
        << c.Satz;
  }
}

TEST_F(TEinsatzDatenTest, OverlapContainingTheNewPeriodIsFound)
{
  // an existing Thursday-to-Wednesday week on the screen; the new run Friday to Tuesday lies inside it
  ASSERT_GT(Speichern(Neu(kDonnerstag)), 0);
  TEinsatzEingabe innen = Neu(kDonnerstag.addDays(1));
  innen.TerminBis = kDonnerstag.addDays(5).toString(QStringLiteral("dd.MM.yyyy"));
  const QString vorher = Stand();
  Recorder->Questions.clear();
  EXPECT_EQ(Speichern(innen), 0);
  ASSERT_EQ(Recorder->Questions.size(), 1);
  EXPECT_TRUE(Recorder->Questions[0].startsWith(QStringLiteral(
      "Achtung: Für dieses Haus wurde in diesem Zeitraum bereits ein Termin erfasst\n\nDie Brücke am Fluss\n1-1/31\n")))
      << Recorder->Questions[0].toStdString();
  EXPECT_EQ(Stand(), vorher);

  // "Ja" to the screen goes on to the film in the same cinema; "Nein" there stops as well
  Recorder->Questions.clear();
  Recorder->Answers = {true, false};
  innen.HausID = HausID;
  EXPECT_EQ(Speichern(innen), 0);
  ASSERT_EQ(Recorder->Questions.size(), 2);
  EXPECT_TRUE(Recorder->Questions[1].startsWith(QStringLiteral("Achtung: Der Film läuft bereits zu diesem Termin")));
  EXPECT_EQ(Stand(), vorher);

  Recorder->Answers = {true, true};
  EXPECT_GT(Speichern(innen), 0);
}

TEST_F(TEinsatzDatenTest, CopiesWarningCountsOtherEngagementsOnly)
{
  ExecSQLCommand(QStringLiteral("INSERT INTO FilmFassung (FilmID, FassungID, Anzahl) VALUES (?, 3, 1)"), {FilmID});
  const int erster = Speichern(Neu(kDonnerstag));
  ASSERT_GT(erster, 0);
  EXPECT_TRUE(Recorder->Questions.isEmpty());

  // editing the one engagement at exact capacity asks nothing
  TEinsatzEingabe bearbeiten = Als(Neu(kDonnerstag), bmBearbeitung, erster);
  bearbeiten.LMGarantie = QStringLiteral("200");
  EXPECT_EQ(Speichern(bearbeiten), erster);
  EXPECT_TRUE(Recorder->Questions.isEmpty()) << Recorder->Questions.join(QStringLiteral(" / ")).toStdString();

  // a second engagement of the version in that week exceeds the one copy
  TEinsatzEingabe zweiter = Neu(kDonnerstag);
  zweiter.HausID = Haus2ID;
  Recorder->Answers = {true}; // the film already plays in the cinema
  const QString vorher = Stand();
  EXPECT_EQ(Speichern(zweiter), 0);
  ASSERT_EQ(Recorder->Questions.size(), 2);
  EXPECT_TRUE(Recorder->Questions[1].startsWith(QStringLiteral(
      "Achtung: Anzahl der vorhandenen Kopien in dieser Spielwoche für gewählte Fassung überschritten.")));
  EXPECT_EQ(Stand(), vorher);

  // another version of the film has no copies recorded: no warning
  Recorder->Questions.clear();
  Recorder->Answers = {true};
  zweiter.FassungID = 5;
  EXPECT_GT(Speichern(zweiter), 0);
  EXPECT_EQ(Recorder->Questions.size(), 1);
}

TEST_F(TEinsatzDatenTest, ReleaseDateWarningAndCloneWithUnchangedDates)
{
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Bundesstart = ? WHERE FilmID = ?"), {kDonnerstag.addDays(7), FilmID});
  const QString vorher = Stand();
  EXPECT_EQ(Speichern(Neu(kDonnerstag)), 0);
  EXPECT_EQ(Recorder->Questions.value(0), QStringLiteral("Achtung: Termin liegt vor Bundesstart! Trotzdem weiter?"));
  EXPECT_EQ(Stand(), vorher);

  Recorder->Answers = {true};
  const int id = Speichern(Neu(kDonnerstag));
  ASSERT_GT(id, 0);
  // a clone with the source's dates skips the release check; on another screen nothing else asks
  Recorder->Questions.clear();
  TEinsatzEingabe klon = Als(Neu(kDonnerstag), bmKlonung, id);
  klon.HausID = Haus2ID;
  EXPECT_GT(Speichern(klon), 0);
  EXPECT_TRUE(Recorder->Questions.isEmpty()) << Recorder->Questions.join(QStringLiteral(" / ")).toStdString();
}

// The licence warning speaks of a licence end the play week runs past: a film without one is not
// warned about, and "Nein" to a real warning writes nothing.
TEST_F(TEinsatzDatenTest, LicenceWarningOnlyForALicenceEndThePlayWeekRunsPast)
{
  // the warning is a dialog of its own, which a silent run only logs
  noxGlobals->SilentMode = false;
  ExecSQLCommand(QStringLiteral("UPDATE Film SET LizenzBis = ? WHERE FilmID = ?"), {kDonnerstag.addDays(3), FilmID});
  const QString vorher = Stand();
  {
    TModalDriver nein([](QWidget* dialog) {
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
    });
    EXPECT_EQ(Speichern(Neu(kDonnerstag)), 0);
    EXPECT_TRUE(nein.Shown());
  }
  EXPECT_EQ(Stand(), vorher);

  ExecSQLCommand(QStringLiteral("UPDATE Film SET LizenzBis = NULL WHERE FilmID = ?"), {FilmID});
  TModalDriver keiner;
  EXPECT_GT(Speichern(Neu(kDonnerstag)), 0);
  EXPECT_FALSE(keiner.Shown());
}

// Switching between a percentage and a fixed price replaces the booking and the waiting documents.
TEST_F(TEinsatzDatenTest, FlatPriceTransitions)
{
  TEinsatzEingabe festpreis = Neu(kDonnerstag);
  festpreis.LMSatz = QStringLiteral("0");
  const int id = Speichern(festpreis);
  ASSERT_GT(id, 0);
  const auto jobs = [id] {
    return ExecSQLString(QStringLiteral("SELECT string_agg(Art::text, ',' ORDER BY TBDruckID) FROM TBDruck WHERE "
                                        "EinsatzID = ? AND Datum IS NULL"),
                         {id});
  };
  const auto rows = [id](const char* table) {
    return Count(QStringLiteral("SELECT count(*) FROM %1 WHERE EinsatzID = ?").arg(QString::fromLatin1(table)), {id});
  };

  // flat price → 30 %: the waiting flat-price job, the booking and the snapshot go, a confirmation of
  // the cinema's form comes
  TEinsatzEingabe prozent = Als(festpreis, bmBearbeitung, id);
  prozent.LMSatz = QStringLiteral("30");
  ASSERT_EQ(Speichern(prozent), id) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(jobs(), QStringLiteral("0"));
  EXPECT_EQ(rows("Buchung"), 0);
  EXPECT_EQ(rows("DispoDiff"), 0);
  EXPECT_TRUE(EinsatzRecord(id).value("belegdatum").isNull());

  // 30 % → flat price: every waiting job goes, a new booking with its snapshot and a flat-price document come
  ASSERT_EQ(Speichern(Als(festpreis, bmBearbeitung, id)), id)
      << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(jobs(), QStringLiteral("6"));
  EXPECT_EQ(rows("Buchung"), 1);
  EXPECT_EQ(rows("DispoDiff"), 1);
  EXPECT_EQ(EinsatzRecord(id).value("belegdatum").toDate(), QDate::currentDate());
}

// Refusals found inside the transaction roll it back before they are shown.
TEST_F(TEinsatzDatenTest, PrintedFlatPriceAndSettledRowsRefuseTheSwitch)
{
  TEinsatzEingabe festpreis = Neu(kDonnerstag);
  festpreis.LMSatz = QStringLiteral("0");
  const int gedruckt = Speichern(festpreis);
  ASSERT_GT(gedruckt, 0);
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE EinsatzID = ?"), {gedruckt});
  TEinsatzEingabe prozent = Als(festpreis, bmBearbeitung, gedruckt);
  prozent.LMSatz = QStringLiteral("30");
  prozent.Notiz = QStringLiteral("geändert");
  QString vorher = Stand();
  EXPECT_EQ(Speichern(prozent), 0);
  EXPECT_EQ(Recorder->Messages.value(0), QStringLiteral("Der Einsatz wurde bereits als Festpreisrechnung gedruckt.\n\n"
                                                        "Sie müssen den Einsatz stornieren, und neu erfassen."));
  EXPECT_EQ(Stand(), vorher);
  EXPECT_FALSE(noxGlobals->InTransaction());

  const int abgerechnet = Speichern(Neu(kDonnerstag.addDays(7)));
  ASSERT_GT(abgerechnet, 0);
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher) VALUES (?, 120)"), {abgerechnet});
  Recorder->Messages.clear();
  TEinsatzEingabe zuFestpreis = Als(Neu(kDonnerstag.addDays(7)), bmBearbeitung, abgerechnet);
  zuFestpreis.LMSatz = QStringLiteral("0");
  vorher = Stand();
  EXPECT_EQ(Speichern(zuFestpreis), 0);
  EXPECT_TRUE(Recorder->Messages.value(0).startsWith(
      QStringLiteral("Dieser Einsatz wurde bereits abgerechnet und kann nicht mehr in eine Festpreis-Rechnung")));
  EXPECT_EQ(Stand(), vorher);
}

TEST_F(TEinsatzDatenTest, FailingJobInsertLeavesNoTrace)
{
  TEinsatzEingabe festpreis = Neu(kDonnerstag);
  festpreis.LMSatz = QStringLiteral("0");
  const QString vorher = Stand();
  BreakInserts(QStringLiteral("TBDruck"));
  EXPECT_EQ(Speichern(festpreis), 0);
  EXPECT_EQ(Recorder->Messages.value(0), QStringLiteral("Fehler beim Erzeugen des Druckjobs"));
  EXPECT_EQ(Stand(), vorher);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM EinsatzSerie WHERE TBJahr = ?"), {kJahr}), 0);
  EXPECT_FALSE(noxGlobals->InTransaction());
}

TEST_F(TEinsatzDatenTest, DateChangeNoticeForAPrintedConfirmation)
{
  const int id = Speichern(Neu(kDonnerstag));
  ASSERT_GT(id, 0);
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE EinsatzID = ?"), {id});
  TEinsatzEingabe e = Als(Neu(kDonnerstag), bmBearbeitung, id);
  e.TerminBis = kDonnerstag.addDays(3).toString(QStringLiteral("dd.MM.yyyy"));
  Recorder->Answers = {true};
  ASSERT_EQ(Speichern(e), id);
  EXPECT_EQ(Recorder->Questions.value(0), QStringLiteral("Achtung: Soll der Kunde eine Terminänderung erhalten?"));
  QSqlQuery job =
      noxGlobals->Run(QStringLiteral("SELECT Art, Drucktext FROM TBDruck WHERE EinsatzID = ? AND Datum IS NULL"), {id});
  ASSERT_TRUE(job.next());
  EXPECT_EQ(job.value(0).toInt(), 3);
  EXPECT_EQ(job.value(1).toString(), QStringLiteral("06.03.2031-12.03.2031"));
}

TEST_F(TEinsatzDatenTest, ClosingAProlongedWeekIsNotedAfterTheCommit)
{
  const int id = Speichern(Neu(kDonnerstag));
  ASSERT_GT(id, 0);
  ASSERT_GT(Speichern(Als(Neu(kDonnerstag.addDays(7)), bmProlongation, id)), 0);
  TEinsatzEingabe e = Als(Neu(kDonnerstag), bmBearbeitung, id);
  e.Abgeschlossen = true;
  Recorder->Messages.clear();
  ASSERT_EQ(Speichern(e), id);
  EXPECT_EQ(Recorder->Messages.value(0),
            QStringLiteral("Einsatz ist bereits prolongiert und kann nicht abgeschlossen werden"));
  EXPECT_EQ(EinsatzRecord(id).value("abgeschlossen").toInt(), 0);
}

// Whole weeks of minimum playing time add the remaining weeks; the question is asked once.
TEST_F(TEinsatzDatenTest, AutomaticProlongationByMinimumPlayingTime)
{
  noxGlobals->SetAutoProlongation(true);
  struct
  {
    const char* Tage;
    int Wochen;
  } const cases[] = {{"21", 3}, {"20", 1}};
  int nr = 0;
  for (const auto& c : cases) {
    TEinsatzEingabe e = Neu(kDonnerstag.addDays(35 * nr++));
    e.Mindestspielzeit = QString::fromLatin1(c.Tage);
    Recorder->Answers = {true};
    const int id = Speichern(e);
    ASSERT_GT(id, 0) << c.Tage;
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBNr = ? AND TBJahr = ?"),
                    {EinsatzRecord(id).value("tbnr"), kJahr}),
              c.Wochen)
        << c.Tage;
  }
  EXPECT_TRUE(noxGlobals->AutoProlongationApproved);
  EXPECT_EQ(Recorder->Questions.size(), 1);

  // "Nein" to the approval switches the function off and adds no weeks
  noxGlobals->AutoProlongationApproved = false;
  Recorder->Questions.clear();
  Recorder->Answers.clear();
  TEinsatzEingabe e = Neu(kDonnerstag.addDays(140));
  e.Mindestspielzeit = QStringLiteral("21");
  const int id = Speichern(e);
  ASSERT_GT(id, 0);
  EXPECT_EQ(Recorder->Questions.size(), 1);
  EXPECT_FALSE(noxGlobals->AutoProlongation());
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBNr = ? AND TBJahr = ?"),
                  {EinsatzRecord(id).value("tbnr"), kJahr}),
            1);
}

// A failed automatic prolongation rolls back to its savepoint; the engagement itself stays.
TEST_F(TEinsatzDatenTest, FailedAutomaticProlongationKeepsTheEngagement)
{
  noxGlobals->SetAutoProlongation(true);
  noxGlobals->AutoProlongationApproved = true;
  // the third week cannot be written
  ExecSQLCommand(
      QStringLiteral("CREATE FUNCTION test_woche3() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "IF NEW.TBWoche = 3 THEN RAISE EXCEPTION 'Woche 3 gestört'; END IF; RETURN NEW; END $$"));
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER test_woche3 BEFORE INSERT ON Einsatz FOR EACH ROW EXECUTE FUNCTION "
                                "test_woche3()"));
  TEinsatzEingabe e = Neu(kDonnerstag);
  e.Mindestspielzeit = QStringLiteral("21");
  const int id = Speichern(e);
  ASSERT_GT(id, 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBJahr = ?"), {kJahr}), 1);
  EXPECT_TRUE(Recorder->Messages.contains(QStringLiteral(
      "Die automatischen Prolongationen konnte nicht durchgeführt werden.\r\nBitte führen Sie die Prolongationen "
      "händisch durch.")));
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ?"), {id}), 1);
}

// A second workstation holds the year's number lock with a new row not yet committed; the save
// waits for it and takes the following number.
TEST_F(TEinsatzDatenTest, TwoSessionsSavingAtOnceGetDifferentNumbers)
{
  TnoxGlobals& andere = Session();
  andere.StartTransaction();
  const int nummer = NaechsteTBNr(andere, kJahr);
  andere.Run(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                            "TerminVon, TerminBis) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?)"),
             {nummer, kJahr, FilmID, TheaterID, Haus2ID, BetreiberID, kDonnerstag, kDonnerstag.addDays(6)});
  const TEinsatzEingabe e = Neu(kDonnerstag.addDays(7));
  int gespeichert = 0;
  std::thread platz([&] {
    std::unique_ptr<TnoxGlobals> session = NewSession();
    session->SilentMode = true;
    TUseSession use(*session);
    gespeichert = Speichern(e);
    if (gespeichert > 0)
      gespeichert = ExecSQL(QStringLiteral("SELECT TBNr FROM Einsatz WHERE EinsatzID = ?"), {gespeichert});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  andere.Commit(false);
  platz.join();
  EXPECT_EQ(gespeichert, nummer + 1);
}

} // namespace
