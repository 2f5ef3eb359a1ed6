/*
 * Checks how a theatre's statement is assigned to an engagement, and what happens when that
 * engagement already carries one. Most tests create statements with Neu, set up a TModalDriver
 * that operates the dialog, call ETransferZuweisen and then read the rows back from the database.
 * A free engagement takes the statement directly; an occupied one leads to a batch under a master
 * row when the terms agree, and to a refusal when they do not. The driver has to exist before the
 * call, because the call does not return until the dialog is closed.
 */
#include "settlement/engine/ETransferZuweisungUnit.h"

#include "engine/ETransferZuweisungTestSupport.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxBetrag.h"
#include "settlement/ETransferZuweisenDatenUnit.h"
#include "settlement/ETransferZuweisenDialoge.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtCore/QCoreApplication>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>
#include <optional>

TEST_F(ETransferZuweisungTest, TheSecondCompatibleStatementMakesABatchUnderANewMaster)
{
  const TEinsatz& e = fEinsatz[0];
  TAbrechnung erste;
  // This statement already occupies the engagement, which is what turns the second assignment into
  // a batch.
  erste.EinsatzID = e.EinsatzID;
  erste.Besucher = 120;
  erste.Kasse = QStringLiteral("1200.10");
  const int zugewiesen = Neu(erste);
  TAbrechnung zweite;
  zweite.TB = QStringLiteral("100-2/26");
  zweite.Von = QStringLiteral("2026-11-23"); // Monday: same play week, later end
  zweite.Bis = QStringLiteral("2026-11-25");
  zweite.Besucher = 30;
  zweite.Kasse = QStringLiteral("299.95");
  zweite.Filmmiete = QStringLiteral("135.01");
  const int neu = Neu(zweite);

  TFormServicesRecorder recorder;
  QString knopf, liste, theaterTB, einsatzTB;
  // The texts are copied out while the dialog is open and compared after the call, since the
  // dialog belongs to the call under test.
  TModalDriver driver([&](TeTransferZuweisenDatenForm* dialog) {
    knopf = dialog->OKButton()->text();
    // The count is checked first so that a list of another length yields an empty text and a
    // failed comparison instead of a null item being read.
    liste = dialog->EinsatzListe()->count() == 1 ? dialog->EinsatzListe()->item(0)->text() : QString();
    theaterTB = dialog->Wert(true, QStringLiteral("TB"))->text();
    einsatzTB = dialog->Wert(false, QStringLiteral("TB"))->text();
    dialog->OKButtonClick();
  });
  // The condition admits two engagements on purpose, so that a list with one entry shows that the
  // batch offer narrows it.
  const TeTransferZuweisenErgebnis ergebnis =
      ETransferZuweisen(Session(), neu, e.EinsatzID, Bedingung({e.EinsatzID, fEinsatz[1].EinsatzID}), nullptr);
  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(knopf, QStringLiteral("OK, Stapel machen"));
  // the batch offer shows only the engagement that carries the statement
  EXPECT_EQ(liste, e.TBAnzeige);
  EXPECT_EQ(theaterTB, QStringLiteral("100-2/26"));
  EXPECT_EQ(einsatzTB, e.TBAnzeige);
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('\n')).toStdString();

  ASSERT_EQ(ergebnis.Art, TeTransferZuweisung::Stapel);
  const int master = ergebnis.MasterID;
  // The master is a row of its own, created after both statements, hence the higher ID.
  ASSERT_GT(master, neu);
  EXPECT_EQ(Zahl(master, QStringLiteral("IstStapelMaster")), 1);
  EXPECT_EQ(Zahl(master, QStringLiteral("StapelmasterID")), 0);
  EXPECT_EQ(Zahl(master, QStringLiteral("EinsatzID")), e.EinsatzID);
  EXPECT_EQ(Zahl(master, QStringLiteral("Aktiv")), 1);
  EXPECT_EQ(Zahl(master, QStringLiteral("eTransferDateiID")), fDatei);
  // The master takes its booking number from the statement being assigned, not from the one that
  // was there first.
  EXPECT_EQ(Wert(master, QStringLiteral("TB")), QStringLiteral("100-2/26"));
  // sums, the earliest start and the latest end
  EXPECT_EQ(Zahl(master, QStringLiteral("Besucher")), 150);
  // 1200.10 + 299.95 = 1500.05; the visitors above are 120 + 30 = 150.
  EXPECT_EQ(Wert(master, QStringLiteral("Kasse")), QStringLiteral("1500.05"));
  // The first statement keeps the preset rent of 450.00, and 450.00 + 135.01 = 585.01.
  EXPECT_EQ(Wert(master, QStringLiteral("Filmmiete")), QStringLiteral("585.01"));
  EXPECT_EQ(Wert(master, QStringLiteral("SPIO")), QStringLiteral("5.00"));
  EXPECT_EQ(Wert(master, QStringLiteral("Garantie")), QStringLiteral("200.00"));
  EXPECT_EQ(Wert(master, QStringLiteral("TerminVon")), QStringLiteral("2026-11-19"));
  // The second statement ends on the 25th, later than the first, while the start on the 19th is
  // the first one's.
  EXPECT_EQ(Wert(master, QStringLiteral("TerminBis")), QStringLiteral("2026-11-25"));
  // Rates are carried over and not added up: two statements at 0.45 give 0.450000, not 0.900000.
  EXPECT_EQ(Wert(master, QStringLiteral("LMSatz")), QStringLiteral("0.450000"));
  EXPECT_EQ(Wert(master, QStringLiteral("MwStSatz")), QStringLiteral("0.070000"));
  // the master's FFA rate and second RZ rate are not totals: they stay as created
  EXPECT_EQ(Wert(master, QStringLiteral("FFASatz")), QStringLiteral("0.000000"));
  EXPECT_EQ(Wert(master, QStringLiteral("RZ2P")), QStringLiteral("0.000000"));
  // Inside a batch only the master points to the engagement. The members give up their own link,
  // including the one that was assigned before, and point to the master instead.
  for (int mitglied : {zugewiesen, neu}) {
    EXPECT_EQ(Zahl(mitglied, QStringLiteral("StapelmasterID")), master) << mitglied;
    EXPECT_EQ(Zahl(mitglied, QStringLiteral("EinsatzID")), 0) << mitglied;
    EXPECT_EQ(Zahl(mitglied, QStringLiteral("IstStapelMaster")), 0) << mitglied;
  }
  // the module window's list shows the master alone
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryTheaterAbrechnung "
                                      "WHERE Aktiv = 1 AND StapelmasterID = 0")),
            1);
}

TEST_F(ETransferZuweisungTest, AThirdStatementJoinsTheMasterAndRemovingTheMasterFreesAllMembers)
{
  const int einsatz = fEinsatz[0].EinsatzID;
  TAbrechnung a;
  a.EinsatzID = einsatz;
  const int erste = Neu(a);
  // Zero stands for "not assigned". The same record is reused, so the second statement equals the
  // first in all other values and the two can be batched.
  a.EinsatzID = 0;
  const int zweite = Neu(a);
  // Makes the batch directly, without the dialog, so the part under test starts with a master
  // already in place.
  const int master = ETransferStapelMachen(Session(), zweite, einsatz);

  // The other two statements have the preset 100 visitors each, so the master must arrive at 100 +
  // 100 + 7 = 207. The later end has to move the master's end along.
  a.Besucher = 7;
  a.Bis = QStringLiteral("2026-11-24");
  const int dritte = Neu(a);
  TModalDriver driver([](TeTransferZuweisenDatenForm* dialog) { dialog->OKButtonClick(); });
  const TeTransferZuweisenErgebnis ergebnis =
      ETransferZuweisen(Session(), dritte, einsatz, QStringLiteral(" WHERE EinsatzID > 0"), nullptr);
  EXPECT_EQ(ergebnis.Art, TeTransferZuweisung::Stapel);
  EXPECT_EQ(ergebnis.MasterID, master);
  // The third statement joins the existing master. A second master for the same engagement would
  // show up in this count.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Abrechnung WHERE IstStapelMaster = 1")), 1);
  EXPECT_EQ(Zahl(dritte, QStringLiteral("StapelmasterID")), master);
  EXPECT_EQ(Zahl(master, QStringLiteral("Besucher")), 207);
  EXPECT_EQ(Wert(master, QStringLiteral("TerminBis")), QStringLiteral("2026-11-24"));
  EXPECT_EQ(Zahl(master, QStringLiteral("EinsatzID")), einsatz);

  // The master's row is deleted, so the call hands back the ID of a freed member, here the first
  // one.
  EXPECT_EQ(ETransferZuweisungEntfernen(Session(), master), erste);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Abrechnung WHERE AbrechnungID = ?"), {master}), 0);
  for (int mitglied : {erste, zweite, dritte}) {
    EXPECT_EQ(Zahl(mitglied, QStringLiteral("StapelmasterID")), 0) << mitglied;
    EXPECT_EQ(Zahl(mitglied, QStringLiteral("EinsatzID")), 0) << mitglied;
  }
  // the engagement is free again
  EXPECT_EQ(ETransferAbrechnungDesEinsatzes(Session(), einsatz), 0);
}

TEST_F(ETransferZuweisungTest, APlainAssignmentTakesTheEngagementChosenInTheDialogAndRunsTheRecheck)
{
  // The statement is given the film's number only; the FilmID checked at the end has to be found
  // by the recheck that runs with the assignment.
  const int film = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film WHERE FilmID > 0 AND FilmNr > 0"));
  TAbrechnung a;
  a.FilmNr = ExecSQLInt(QStringLiteral("SELECT FilmNr FROM Film WHERE FilmID = ?"), {film});
  // Rates are stored as fractions and shown as percentages with a decimal comma: 0.475 appears as
  // 47,50 and 0.19 as 19,00.
  a.LMSatz = QStringLiteral("0.475");
  a.MwStSatz = QStringLiteral("0.19");
  const int id = Neu(a);
  const TEinsatz& ziel = fEinsatz[0];
  const TEinsatz& gewaehlt = fEinsatz[1];

  QStringList vorher, nachher;
  QString listeZuerst;
  TModalDriver driver([&](TeTransferZuweisenDatenForm* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Zuweisen"));
    EXPECT_EQ(dialog->OKButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog->AbbruchButton()->text(), QStringLiteral("Abbruch"));
    EXPECT_EQ(dialog->EinsatzListe()->count(), 3);
    // currentItem is null when nothing is selected; the empty text then fails the comparison with
    // the target.
    listeZuerst = dialog->EinsatzListe()->currentItem() ? dialog->EinsatzListe()->currentItem()->text() : QString();
    for (const char* zeile : {"TB", "LMSatz", "MwStSatz", "Garantie"})
      vorher << dialog->Wert(true, QLatin1String(zeile))->text();
    // Lets pending layout and paint events run, so that the picture shows the finished dialog.
    QCoreApplication::processEvents();
    KeepScreenshot(*dialog, QStringLiteral("ETransferZuweisenDatenForm.png"));
    // the target is preselected; choosing another engagement moves the engagement's column
    for (int row = 0; row < dialog->EinsatzListe()->count(); ++row)
      if (dialog->EinsatzListe()->item(row)->text() == gewaehlt.TBAnzeige)
        dialog->EinsatzListe()->setCurrentRow(row);
    // Read before OK is pressed, because the column has to follow the selection at once.
    nachher << dialog->Wert(false, QStringLiteral("TB"))->text();
    dialog->OKButtonClick();
  });
  // The call names ziel as the target, yet the choice made in the dialog wins: the statement ends
  // up at gewaehlt.
  const TeTransferZuweisenErgebnis ergebnis = ETransferZuweisen(
      Session(), id, ziel.EinsatzID, Bedingung({ziel.EinsatzID, gewaehlt.EinsatzID, fEinsatz[2].EinsatzID}), nullptr);
  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(listeZuerst, ziel.TBAnzeige);
  EXPECT_EQ(vorher, (QStringList{QStringLiteral("100-1/26"), QStringLiteral("47,50"), QStringLiteral("19,00"),
                                 QStringLiteral("100,00")}));
  EXPECT_EQ(nachher, QStringList{gewaehlt.TBAnzeige});
  EXPECT_EQ(ergebnis.Art, TeTransferZuweisung::Zugewiesen);
  EXPECT_EQ(Zahl(id, QStringLiteral("EinsatzID")), gewaehlt.EinsatzID);
  EXPECT_EQ(Zahl(id, QStringLiteral("FilmID")), film);
}

// The engagement chosen in the dialog already carries a statement: it gets the target's check.
TEST_F(ETransferZuweisungTest, AChosenEngagementWithAStatementIsRefusedOrOffersABatch)
{
  struct TFall
  {
    const char* Name;
    // The new statement has the preset rate of 0.45, so 0.50 on the existing one makes the two
    // incompatible and 0.45 lets them form a batch.
    QString LMSatzDerVorhandenen;
    bool Stapel;
  };
  for (const TFall& fall :
       {TFall{"other rate", QStringLiteral("0.50"), false}, TFall{"same terms", QStringLiteral("0.45"), true}}) {
    SCOPED_TRACE(fall.Name);
    // Both cases use the same engagement, so the statements of the previous case must go first.
    ExecSQLCommand(QStringLiteral("DELETE FROM Abrechnung"));
    const TEinsatz& ziel = fEinsatz[0];
    const TEinsatz& belegt = fEinsatz[1];
    TAbrechnung vorhanden;
    vorhanden.EinsatzID = belegt.EinsatzID;
    vorhanden.LMSatz = fall.LMSatzDerVorhandenen;
    const int vorhandeneID = Neu(vorhanden);
    const int id = Neu(TAbrechnung{});

    TFormServicesRecorder recorder;
    // Declared outside the callback because the second dialog opens only after the callback has
    // returned; a local driver would be gone by then.
    std::unique_ptr<TModalDriver> stapelDialog;
    QString stapelKnopf;
    TModalDriver driver([&](TeTransferZuweisenDatenForm* dialog) {
      for (int row = 0; row < dialog->EinsatzListe()->count(); ++row)
        if (dialog->EinsatzListe()->item(row)->text() == belegt.TBAnzeige)
          dialog->EinsatzListe()->setCurrentRow(row);
      dialog->OKButtonClick();
      // Set up while the first dialog's callback is still running, so it is ready before
      // ETransferZuweisen goes on and offers the batch.
      stapelDialog = std::make_unique<TModalDriver>([&](TeTransferZuweisenDatenForm* zweiter) {
        stapelKnopf = zweiter->OKButton()->text();
        zweiter->OKButtonClick();
      });
    });
    const TeTransferZuweisenErgebnis ergebnis =
        ETransferZuweisen(Session(), id, ziel.EinsatzID, Bedingung({ziel.EinsatzID, belegt.EinsatzID}), nullptr);
    ASSERT_TRUE(driver.Shown());
    if (fall.Stapel) {
      EXPECT_EQ(stapelKnopf, QStringLiteral("OK, Stapel machen"));
      ASSERT_EQ(ergebnis.Art, TeTransferZuweisung::Stapel);
      // The batch belongs to the engagement chosen in the dialog and not to the target the call
      // was started with.
      EXPECT_EQ(Zahl(ergebnis.MasterID, QStringLiteral("EinsatzID")), belegt.EinsatzID);
      EXPECT_EQ(Zahl(id, QStringLiteral("StapelmasterID")), ergebnis.MasterID);
      EXPECT_EQ(Zahl(vorhandeneID, QStringLiteral("StapelmasterID")), ergebnis.MasterID);
      EXPECT_TRUE(recorder.Warnings.isEmpty());
    } else {
      // The pointer is set by the first driver's callback, which the assertion on driver.Shown()
      // has confirmed to have run.
      EXPECT_FALSE(stapelDialog->Shown());
      EXPECT_EQ(ergebnis.Art, TeTransferZuweisung::Keine);
      // Asserted, not just expected, because the next line reads the first element.
      ASSERT_EQ(recorder.Warnings.size(), 1);
      EXPECT_TRUE(recorder.Warnings[0].startsWith(
          QStringLiteral("Zuweisen: Dem gewählten Einsatz ist bereits eine andere Abrechnung zugewiesen.")))
          << recorder.Warnings[0].toStdString();
      EXPECT_EQ(Zahl(id, QStringLiteral("EinsatzID")), 0);
      // A refusal leaves the existing assignment as it was.
      EXPECT_EQ(Zahl(vorhandeneID, QStringLiteral("EinsatzID")), belegt.EinsatzID);
      EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Abrechnung WHERE IstStapelMaster = 1")), 0);
    }
  }
}

TEST_F(ETransferZuweisungTest, ATargetWithAStatementOfOtherTermsTakesNoOtherSilently)
{
  TAbrechnung vorhanden;
  vorhanden.EinsatzID = fEinsatz[0].EinsatzID;
  // ends in the next play week
  vorhanden.Bis = QStringLiteral("2026-11-26");
  Neu(vorhanden);
  const int id = Neu(TAbrechnung{});
  TFormServicesRecorder recorder;
  // Has no action for a dialog; it is here to tell whether one was opened.
  TModalDriver keiner;
  const TeTransferZuweisenErgebnis ergebnis =
      ETransferZuweisen(Session(), id, fEinsatz[0].EinsatzID, QString(), nullptr);
  EXPECT_FALSE(keiner.Shown());
  EXPECT_EQ(ergebnis.Art, TeTransferZuweisung::Keine);
  // Unlike an occupied engagement picked in the dialog, which brings a warning, an occupied target
  // with other terms ends the call without any message.
  EXPECT_TRUE(recorder.Warnings.isEmpty() && recorder.Messages.isEmpty() && recorder.Errors.isEmpty());
  EXPECT_EQ(Zahl(id, QStringLiteral("EinsatzID")), 0);
}

TEST_F(ETransferZuweisungTest, AFailureWhileMakingTheBatchRollsBackWhole)
{
  const int einsatz = fEinsatz[0].EinsatzID;
  TAbrechnung a;
  a.EinsatzID = einsatz;
  // the two takings together do not fit the master's column: the totals step fails last
  a.Kasse = QStringLiteral("9999999999999999.00");
  // Each of the two takings is accepted on its own. Their sum, 19999999999999998.00, has one digit
  // more, so the failure comes when the totals are written, after the master and its members have
  // been changed.
  const int zugewiesen = Neu(a);
  a.EinsatzID = 0;
  const int id = Neu(a);

  TFormServicesRecorder recorder;
  TModalDriver driver([](TeTransferZuweisenDatenForm* dialog) { dialog->OKButtonClick(); });
  const TeTransferZuweisenErgebnis ergebnis = ETransferZuweisen(Session(), id, einsatz, QString(), nullptr);
  EXPECT_EQ(ergebnis.Art, TeTransferZuweisung::Keine);
  EXPECT_EQ(recorder.Errors.size(), 1);
  EXPECT_FALSE(Session().InTransaction());
  // Just the two statements: the master's row created on the way has been rolled back with the
  // rest.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Abrechnung")), 2);
  // Making a batch clears this link, so finding it set again shows that the member updates were
  // undone too.
  EXPECT_EQ(Zahl(zugewiesen, QStringLiteral("EinsatzID")), einsatz);
  EXPECT_EQ(Zahl(zugewiesen, QStringLiteral("StapelmasterID")), 0);
  EXPECT_EQ(Zahl(id, QStringLiteral("StapelmasterID")), 0);
  EXPECT_EQ(Zahl(id, QStringLiteral("EinsatzID")), 0);
}

TEST_F(ETransferZuweisungTest, TheFilmBoardQuestionSetsTheCinemasNumberOnlyWhileItIsZero)
{
  struct TFall
  {
    const char* Name;
    int Vorher;
    std::optional<int> Inzwischen; // set by another workstation while the dialog is open
    bool Antwort;
    bool Gefragt;
    int Nachher;
  };
  const TEinsatz& e = fEinsatz[0];
  // Builds the cinema's name as the question shows it. In SQL, joining text with NULL gives NULL,
  // so each COALESCE drops a missing town or house together with its separator.
  const QString anzeige = ExecSQLString(
      QStringLiteral("SELECT COALESCE(Ort || ' - ', '') || Theater || COALESCE(' / ' || Haus, '') FROM qryEinsatz "
                     "WHERE EinsatzID = ?"),
      {e.EinsatzID});
  // The cases are a plain yes, a plain no, a yes that comes too late because another session
  // stored 55 first, and a cinema that has a number from the start.
  for (const TFall& fall :
       {TFall{"yes", 0, std::nullopt, true, true, 4711}, TFall{"no", 0, std::nullopt, false, true, 0},
        TFall{"set meanwhile", 0, 55, true, true, 55}, TFall{"already numbered", 66, std::nullopt, true, false, 66}}) {
    SCOPED_TRACE(fall.Name);
    ExecSQLCommand(QStringLiteral("DELETE FROM Abrechnung"));
    // Sets the starting number anew, since the "yes" case leaves 4711 on the same cinema.
    ExecSQLCommand(QStringLiteral("UPDATE Theater SET FFANr = ? WHERE TheaterID = ?"), {fall.Vorher, e.TheaterID});
    TAbrechnung a;
    // The number offered to the cinema is this one without its last two digits: 471101 gives 4711.
    a.FNO = QStringLiteral("471101");
    a.HausFFANr = 471101;
    const int id = Neu(a);

    TFormServicesRecorder recorder;
    recorder.Answers.push_back(fall.Antwort);
    TModalDriver driver([&](TeTransferZuweisenDatenForm* dialog) {
      if (fall.Inzwischen) {
        // A separate session writes the number after the dialog has opened and before OK is
        // pressed, which is the moment the check has to withstand.
        const std::unique_ptr<TnoxGlobals> andere = NewSession();
        ExecSQLCommand(*andere, QStringLiteral("UPDATE Theater SET FFANr = ? WHERE TheaterID = ?"),
                       {*fall.Inzwischen, e.TheaterID});
      }
      dialog->OKButtonClick();
    });
    EXPECT_EQ(ETransferZuweisen(Session(), id, e.EinsatzID, Bedingung({e.EinsatzID}), nullptr).Art,
              TeTransferZuweisung::Zugewiesen);
    // The question also comes in the "set meanwhile" case, so the answer alone must not decide:
    // the number is written only if the cinema still has zero at that point, and 55 stays.
    if (fall.Gefragt)
      EXPECT_EQ(recorder.Questions, QStringList{QStringLiteral("Achtung: Soll die FFANr 4711 für das Theater ")
                                                + anzeige + QStringLiteral(" übernommen werden?")});
    else
      EXPECT_TRUE(recorder.Questions.isEmpty());
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT FFANr FROM Theater WHERE TheaterID = ?"), {e.TheaterID}), fall.Nachher);
  }
}

TEST_F(ETransferZuweisungTest, TwoSessionsAssigningToOneEngagementGiveOneAssignmentAndAMessage)
{
  const int einsatz = fEinsatz[0].EinsatzID;
  TAbrechnung andere;
  // The other statement's rate differs from the preset 0.45, so the two cannot be batched and the
  // loser has to be turned away.
  andere.LMSatz = QStringLiteral("0.50");
  const int andereID = Neu(andere);
  const int id = Neu(TAbrechnung{});

  TFormServicesRecorder recorder;
  // The other session does its assignment first and keeps it open, so that the call below runs
  // into it. ETransferZuordnen returns 0 when the assignment succeeded.
  THoldingSession arbeitsstation(
      fDatabase->Params(), [&](TnoxGlobals& session) { EXPECT_EQ(ETransferZuordnen(session, andereID, einsatz), 0); });
  TModalDriver driver([](TeTransferZuweisenDatenForm* dialog) { dialog->OKButtonClick(); });
  const TeTransferZuweisenErgebnis ergebnis = ETransferZuweisen(Session(), id, einsatz, Bedingung({einsatz}), nullptr);
  // The other session must be finished before the rows are read.
  arbeitsstation.Join();
  // Proves that the two really met. Without the wait the test would pass merely because one ran
  // after the other.
  EXPECT_TRUE(arbeitsstation.Waited());
  EXPECT_EQ(ergebnis.Art, TeTransferZuweisung::Keine);
  EXPECT_EQ(recorder.Warnings.size(), 1);
  EXPECT_EQ(Zahl(andereID, QStringLiteral("EinsatzID")), einsatz);
  EXPECT_EQ(Zahl(id, QStringLiteral("EinsatzID")), 0);
}
