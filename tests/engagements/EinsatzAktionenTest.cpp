// The engagement actions against a real database: the refusals of prolongation, edit, undo cancel
// and recalculation; what cancel and undo cancel write; a new engagement from F3 shown by its
// booking; the maintenance entries; the calls into dialogs that later areas build. A small window
// stand-in records what the actions ask of the engagement window.

#include "EinsatzDatenTestSupport.h"

#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzDatenUnitV2.h"
#include "engagements/EinsatzFilterungUnit.h"
#include "engagements/EinsatzServices.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxReportServices.h"
#include "shell/StornoUnit.h"

#include "support/ModalDriver.h"
#include "ui_EinsatzDatenFormV2.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

namespace {

// What the window was asked to do, in order.
struct TFensterProtokoll
{
  // Requests that act on the window are logged here by name, while the lambdas that merely hand
  // out a value log nothing. A test can therefore compare the complete list, order included, and
  // an additional request makes it fail.
  QStringList Aufrufe;
  // Handed out afresh on each call of AktuelleZeile, so a test can change the row between two
  // triggers without building the actions again.
  TEinsatzZeile Zeile;
  TEinsatzListenZahlen Zahlen;
  QString Bedingung;
  bool FilterBeibehalten = false;

  // The lambdas capture this, so the object must stay at its address for as long as actions built
  // on the returned context are alive. A copy or a move would leave them writing to the old place.
  TEinsatzFensterKontext Kontext()
  {
    TEinsatzFensterKontext k;
    k.AktuelleZeile = [this] { return Zeile; };
    k.AktuelleZahlen = [this] { return Zahlen; };
    k.ReRead = [this] { Aufrufe << QStringLiteral("ReRead"); };
    k.ShowBooking = [this](int id) { Aufrufe << QStringLiteral("ShowBooking %1").arg(id); };
    // Logged in the order number-week/year, so number 810 with week 1 of 2031 reads "ZeigeBuchung
    // 810-1/2031".
    k.ZeigeBuchung = [this](int nr, int woche, int jahr) {
      Aufrufe << QStringLiteral("ZeigeBuchung %1-%2/%3").arg(nr).arg(woche).arg(jahr);
    };
    k.LeaveSavedFilter = [this] { Aufrufe << QStringLiteral("LeaveSavedFilter"); };
    k.AutoSearch = [this] { Aufrufe << QStringLiteral("AutoSearch"); };
    k.Resync = [this] { Aufrufe << QStringLiteral("Resync"); };
    k.RefreshList = [this] { Aufrufe << QStringLiteral("RefreshList"); };
    k.CurrentCondition = [this] { return Bedingung; };
    k.FilterWatchdog = [this] { Aufrufe << QStringLiteral("FilterWatchdog"); };
    k.FocusGrid = [this] { Aufrufe << QStringLiteral("FocusGrid"); };
    // Fixed to false, unlike the other queries: no test here switches the automatic search on.
    k.AutoSuchmodus = [] { return false; };
    // Read at call time, which lets the prolongation test switch the setting between two passes
    // over the same actions.
    k.FilterNachProlongationBeibehalten = [this] { return FilterBeibehalten; };
    return k;
  }
};

// The actions are built on a bare QWidget and the recording context instead of the real engagement
// window. A test puts a row into Protokoll, triggers an action, and then checks three things: the
// requests logged there, the texts kept by Recorder, and the stored rows read back through SQL.
class TEinsatzAktionenTest : public TEinsatzDatenTest
{
protected:
  // The base class comes first because Session() is used here, and the widget precedes the actions
  // because they receive its raw pointer.
  void SetUp() override
  {
    TEinsatzDatenTest::SetUp();
    Fenster = std::make_unique<QWidget>();
    Aktionen = std::make_unique<TEinsatzAktionen>(Fenster.get(), Session(), Protokoll.Kontext());
  }
  // The order matters. The service members may still hold lambdas that captured locals of the
  // finished test by reference, so they are dropped first. The actions go before the widget they
  // point to, and the base class clean-up comes last.
  void TearDown() override
  {
    // The services live outside the fixture, so without this assignment a member set by one test
    // would still be set in the next one.
    EinsatzServices() = TEinsatzServices();
    ResetReportServices();
    Aktionen.reset();
    Fenster.reset();
    TEinsatzDatenTest::TearDown();
  }

  // An engagement week of the test cinema, written directly; its key.
  int Woche(int tbNr, int woche, const QString& extra = QString(), const QVariantList& werte = {})
  {
    // Week 1 starts on kDonnerstag and each further week seven days later: week 3 starts 14 days
    // after it and ends six days after its own start.
    const QDate von = kDonnerstag.addDays(7 * (woche - 1));
    QVariantList params{tbNr, woche, kJahr, FilmID, TheaterID, HausID, BetreiberID, von, von.addDays(6)};
    params << werte;
    // The names in extra and the values in werte must match in number and order. "Lizenzdatum,
    // LizBearbeiten" with two values appends both columns and two more placeholders. The
    // two-argument arg() fills both markers in one pass, so text inserted for the first is not
    // searched for the second. LMSatz starts at 0.45; tests that need a flat price set it to 0
    // afterwards.
    return Insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                 "TerminVon, TerminBis, LMSatz%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0.45%2) "
                                 "RETURNING EinsatzID")
                      .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra,
                           QString(QStringLiteral(", ?")).repeated(int(werte.size()))),
                  params);
  }

  // The row as the window's list holds it.
  static TEinsatzZeile Zeile(int einsatzID)
  {
    // The select list and the indexes below belong together: a column added in the middle shifts
    // the values after it. The view is read rather than the table because it also supplies columns
    // such as FilmNr and TBStatusNeu.
    QSqlQuery q =
        noxGlobals->Run(QStringLiteral("SELECT EinsatzID, TBNr, TBWoche, TBJahr, FilmNr, TerminVon, TerminBis, "
                                       "VerleihlandID, Festpreis, Abgeschlossen, DCPOrderID, TBStatusNeu, "
                                       "Stornodatum IS NOT NULL, LizBearbeiten, Lizenzabgerechnet, Fibuexportiert "
                                       "FROM qryEinsatz WHERE EinsatzID = ?"),
                        {einsatzID});
    // A key that finds no row yields this default-constructed value instead of an error, so a
    // caller that depends on the row has to check it.
    TEinsatzZeile z;
    if (!q.next())
      return z;
    z.EinsatzID = q.value(0).toInt();
    z.TBNr = q.value(1).toInt();
    z.TBWoche = q.value(2).toInt();
    z.TBJahr = q.value(3).toInt();
    z.FilmNr = q.value(4).toInt();
    z.TerminVon = q.value(5).toDate();
    z.TerminBis = q.value(6).toDate();
    z.VerleihlandID = q.value(7).toInt();
    // The flags are stored as integers, where anything but 0 counts as set; only the test on
    // Stornodatum below arrives as a real boolean.
    z.Festpreis = q.value(8).toInt() != 0;
    z.Abgeschlossen = q.value(9).toInt() != 0;
    z.DCPOrderID = q.value(10).toString();
    z.TBStatusNeu = q.value(11).toInt();
    z.Storniert = q.value(12).toBool();
    z.LizBearbeiten = q.value(13).toInt() != 0;
    z.Lizenzabgerechnet = q.value(14).toInt();
    z.Fibuexportiert = q.value(15).toInt();
    return z;
  }

  // Takes a snapshot: later writes to the database do not reach Protokoll.Zeile. After an action
  // has changed the row, call this again before an action that should see the new state.
  void Aktuell(int einsatzID) { Protokoll.Zeile = Zeile(einsatzID); }

  // A fingerprint of the table for comparisons before and after an action. concat_ws leaves out
  // NULLs, so setting Stornodatum adds a field and clearing it removes one; both change the text.
  // Columns outside this list, such as LMGarantie, are not covered.
  static QString Einsaetze()
  {
    return ExecSQLString(QStringLiteral(
        "SELECT string_agg(concat_ws(',', EinsatzID, TBNr, TBWoche, Stornodatum, TBStatus, LizBearbeiten, "
        "LizBearbeitenFlag, Lizenzdatum, SW), ';' ORDER BY EinsatzID) FROM Einsatz"));
  }

  // Declared before Aktionen because members are destroyed in reverse order, and the actions hold
  // lambdas that point into it.
  TFensterProtokoll Protokoll;
  std::unique_ptr<QWidget> Fenster;
  std::unique_ptr<TEinsatzAktionen> Aktionen;
};

// Runs the refusals in one loop: a second week that is cancelled, one that is live, and a first
// week that is closed. Each has to end with its message, no dialog and an unchanged table.
TEST_F(TEinsatzAktionenTest, ProlongationIsRefusedForATakenNextWeekEvenCancelledAndForAClosedWeek)
{
  struct TFall
  {
    const char* Name;
    // The text is used as a column name that receives kDonnerstag, so "Stornodatum" makes the
    // second week a cancelled one and "Bearbeitungsdatum" leaves it live.
    const char* NaechsteWoche; // how week 2 exists, nullptr for not at all
    int Abgeschlossen;
    QString Meldung;
  };
  // %1 is filled with the booking number at the comparison, so the first case reads
  // 4711/301-2/2031. A taken week is reported with the number of the next week, a closed one with
  // the number of the week itself.
  const TFall faelle[] = {
      {"next week cancelled", "Stornodatum", 0,
       QStringLiteral("Der Einsatz mit der TBNr:\n\n\t4711/%1-2/2031\n\nist bereits vorhanden.\n"
                      "Prolongation nicht möglich!")},
      {"next week live", "Bearbeitungsdatum", 0,
       QStringLiteral("Der Einsatz mit der TBNr:\n\n\t4711/%1-2/2031\n\nist bereits vorhanden.\n"
                      "Prolongation nicht möglich!")},
      {"week closed", nullptr, 1,
       QStringLiteral("Der Einsatz mit der TBNr:\n\n\t4711/%1-1/2031\n\n wurde bereits abgeschlossen.\n"
                      "Prolongation nicht möglich!")},
  };
  int tbNr = 300;
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    // A number of its own per case, 301 to 303, keeps the weeks left by an earlier case from
    // counting as the next week of this one.
    ++tbNr;
    const int erste = Woche(tbNr, 1, QStringLiteral("Abgeschlossen"), {fall.Abgeschlossen});
    if (fall.NaechsteWoche)
      Woche(tbNr, 2, QString::fromLatin1(fall.NaechsteWoche), {kDonnerstag});
    // The window stands on week 1, so the week the prolongation wants is week 2.
    Aktuell(erste);
    Recorder->Messages.clear();
    Protokoll.Aufrufe.clear();
    const QString vorher = Einsaetze();
    // Set up before the trigger, because a modal dialog would hold the trigger call until it is
    // closed.
    TModalDriver keinDialog;
    Aktionen->ProlongationAction->trigger();
    EXPECT_FALSE(keinDialog.Shown());
    EXPECT_EQ(Recorder->Messages, QStringList{fall.Meldung.arg(tbNr)});
    EXPECT_EQ(Einsaetze(), vorher);
    // The focus returns to the list even after a refusal, and nothing is read again because
    // nothing was written.
    EXPECT_EQ(Protokoll.Aufrufe, QStringList{QStringLiteral("FocusGrid")});
  }
}

TEST_F(TEinsatzAktionenTest, ProlongationShowsTheNewWeekUnlessTheFilterIsKept)
{
  // The second pass starts 28 days later. The first series covers its own week and the prolonged
  // one from day 7, so the two do not overlap.
  for (const bool beibehalten : {false, true}) {
    SCOPED_TRACE(beibehalten);
    // a week as the dialog saves it, so that its prolongation is complete
    Aktuell(Speichern(Neu(kDonnerstag.addDays(beibehalten ? 28 : 0))));
    // Guards the rest of the pass: if saving the first week failed, its messages are printed here
    // instead of a misleading failure further down.
    ASSERT_GT(Protokoll.Zeile.EinsatzID, 0) << Recorder->Messages.join(QLatin1Char('/')).toStdString();
    const int tbNr = Protokoll.Zeile.TBNr;
    Protokoll.FilterBeibehalten = beibehalten;
    Protokoll.Aufrufe.clear();
    int neu = 0;
    // The driver runs this lambda while the trigger call is still waiting in the dialog, so neu is
    // filled by the time trigger() returns.
    TModalDriver dialog([&](TEinsatzDatenFormV2* form) {
      EXPECT_EQ(form->Modus(), bmProlongation);
      EXPECT_EQ(form->TBWoche, 2);
      form->OKButton()->click();
      // Read after the click, because the new week has its key only once it is saved, and inside
      // the lambda, while the form surely exists.
      neu = form->ID();
    });
    Aktionen->ProlongationAction->trigger();
    EXPECT_TRUE(Recorder->Messages.isEmpty()) << Recorder->Messages.join(QLatin1Char('/')).toStdString();
    ASSERT_TRUE(dialog.Shown());
    EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('/')).toStdString();
    // Looks the week up by number, week and year, which proves that the key reported by the dialog
    // belongs to the prolongation and not to the first week.
    ASSERT_EQ(ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBWoche = 2 AND TBJahr = ?"),
                      {tbNr, Protokoll.Zeile.TBJahr}),
              neu);
    // With the filter kept, the list is only synchronised. Otherwise the saved filter has to be
    // left before the booking is shown, since the comparison includes the order.
    const QStringList erwartet =
        beibehalten ? QStringList{QStringLiteral("Resync"), QStringLiteral("FocusGrid")}
                    : QStringList{QStringLiteral("LeaveSavedFilter"), QStringLiteral("ShowBooking %1").arg(neu),
                                  QStringLiteral("FocusGrid")};
    EXPECT_EQ(Protokoll.Aufrufe, erwartet);
  }
}

TEST_F(TEinsatzAktionenTest, EditOfAnOldDanishEngagementIsRefused)
{
  // Country and date are changed only in the window's row, not in the database: the refusal is
  // decided on what the window holds.
  Protokoll.Zeile = Zeile(Woche(400, 1));
  Protokoll.Zeile.VerleihlandID = 9;
  // The last day that is still refused; the loop below takes the following day, 1 January 2010, as
  // the first accepted one.
  Protokoll.Zeile.TerminVon = QDate(2009, 12, 31);
  {
    // The inner block ends this driver before the loop sets up its own.
    TModalDriver keinDialog;
    Aktionen->BearbeitenAction->trigger();
    EXPECT_FALSE(keinDialog.Shown());
  }
  EXPECT_EQ(Recorder->Messages,
            QStringList{QStringLiteral("Einsätze aus 'Dänemark' vor dem Jahr 2010 können nur noch über die "
                                       "Abrechnung bearbeitet werden.")});

  // the year 2010 itself, and Denmark's neighbours before it, open the dialog
  for (const auto& [landID, von] : {std::pair{9, QDate(2010, 1, 1)}, std::pair{1, QDate(2009, 6, 1)}}) {
    // Each pair changes one side of the condition: country 9 with a date from 2010, then country 1
    // with a date before it. Only both together are refused.
    Protokoll.Zeile.VerleihlandID = landID;
    Protokoll.Zeile.TerminVon = von;
    TModalDriver dialog([](TEinsatzDatenFormV2* form) {
      EXPECT_EQ(form->Modus(), bmBearbeitung);
      form->reject();
    });
    Aktionen->BearbeitenAction->trigger();
    EXPECT_TRUE(dialog.Shown()) << landID << Recorder->Messages.join(QLatin1Char('/')).toStdString()
                                << Recorder->Errors.join(QLatin1Char('/')).toStdString();
  }
  // Still the one message from the refusal: neither opened dialog added another.
  EXPECT_EQ(Recorder->Messages.size(), 1);
}

// Goes through the real key press instead of trigger(), so it also covers that the shortcut works
// once the actions are added to the window.
TEST_F(TEinsatzAktionenTest, F3OpensANewEngagementAndOKShowsItsBooking)
{
  EXPECT_EQ(Aktionen->NeuaufnahmeAction->shortcut(), QKeySequence(Qt::Key_F3));
  // a second F3 would make the key ambiguous: the clone has none
  EXPECT_TRUE(Aktionen->KopierenAction->shortcut().isEmpty());
  // The window stands on booking 500, so the checks for number 0 and week 1 in the dialog show
  // that a new engagement takes over neither from the current row.
  Aktuell(Woche(500, 1));
  for (TnoxAction* action : Aktionen->Actions())
    Fenster->addAction(action);
  // the keys belong to the window: they act while the focus is inside it
  Fenster->setFocusPolicy(Qt::StrongFocus);
  Fenster->show();
  Fenster->activateWindow();
  // Activation is asynchronous. A key sent before the window is active would not reach the
  // shortcut, and the test would fail depending on timing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Fenster.get()));
  Fenster->setFocus();

  int neu = 0;
  TModalDriver dialog([&](TEinsatzDatenFormV2* form) {
    EXPECT_EQ(form->Modus(), bmNeuaufnahme);
    EXPECT_EQ(form->TBNr, 0);
    EXPECT_EQ(form->TBWoche, 1);
    Ui::EinsatzDatenPanel* ui = form->Panel();
    // setCurrentIndex alone does not emit activated, which Qt reserves for a choice made by the
    // user. It is emitted by hand so that the dialog reacts as it would to a real selection.
    const auto waehle = [](TnoxComboBox* box, int key) {
      const int index = box->findData(key);
      box->setCurrentIndex(index);
      Q_EMIT box->activated(index);
    };
    waehle(ui->XFilmComboBox, FilmID);
    waehle(ui->XOrtComboBox, OrtID);
    form->OKButton()->click();
    neu = form->ID();
  });
  // Returns only after the dialog has closed, because the action opens it from within the key
  // event.
  QTest::keyClick(Fenster.get(), Qt::Key_F3);
  ASSERT_TRUE(dialog.Shown());
  ASSERT_GT(neu, 0);
  // The saved engagement received a number of its own rather than the 500 of the row the window
  // stood on.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND TBNr <> 500"), {neu}), 1);
  // Unlike a prolongation without a kept filter, this path asks neither to leave the saved filter
  // nor for the focus.
  EXPECT_EQ(Protokoll.Aufrufe, QStringList{QStringLiteral("ShowBooking %1").arg(neu)});
}

TEST_F(TEinsatzAktionenTest, CancelWritesWhatStornoEinsatzSaysAndDisablesItself)
{
  Aktuell(Woche(600, 1));
  // Works out from the row which actions are enabled; the window does this whenever the current
  // row changes.
  Aktionen->Aktualisieren(Protokoll.Zeile, Protokoll.Zahlen);
  ASSERT_TRUE(Aktionen->StornierenAction->isEnabled());
  // Answers supplies the replies to the confirmation questions in order; here the cancellation is
  // confirmed.
  Recorder->Answers = {true};
  Aktionen->StornierenAction->trigger();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND Stornodatum IS NOT NULL "
                                 "AND TBStatus = 0"),
                  {Protokoll.Zeile.EinsatzID}),
            1);
  EXPECT_EQ(Protokoll.Aufrufe, QStringList{QStringLiteral("ReRead")});
  // Checked while Protokoll.Zeile still holds the row from before the cancellation, so the action
  // must have disabled itself instead of relying on a new pass over the row.
  EXPECT_FALSE(Aktionen->StornierenAction->isEnabled());

  // the next pass over the row, now cancelled, offers the undo
  Aktuell(Protokoll.Zeile.EinsatzID);
  Aktionen->Aktualisieren(Protokoll.Zeile, Protokoll.Zahlen);
  EXPECT_FALSE(Aktionen->StornierenAction->isEnabled());
  EXPECT_TRUE(Aktionen->StornoAufhebenAction->isEnabled());
  // The settlement action changes its caption for a cancelled row.
  EXPECT_EQ(Aktionen->AbrechnungAction->text(), QStringLiteral("Neu eingeben"));
}

TEST_F(TEinsatzAktionenTest, UndoCancelOnALiveRowChangesNothing)
{
  // a licence-settled row with licence editing: the rule enables the button, Shift+F5 reaches it
  // a licence-settled flat price with a DCP order: restoring it would overwrite its booking and mail the depot
  const int id = Woche(700, 1, QStringLiteral("Lizenzdatum, LizBearbeiten, DCPOrderID"),
                       {kDonnerstag.startOfDay(), 1, QStringLiteral("DCP-700")});
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0 WHERE EinsatzID = ?"), {id});
  // These 120 visitors are what an undo would replace with an empty settlement booking, so their
  // survival is checked at the end.
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) VALUES (?, 120, 960.00)"), {id});
  Aktuell(id);
  // Makes sure the prepared row really has the status under which the undo is offered although
  // nothing is cancelled; otherwise the test would prove nothing.
  ASSERT_EQ(Protokoll.Zeile.TBStatusNeu, 8);
  Aktionen->Aktualisieren(Protokoll.Zeile, Protokoll.Zahlen);
  EXPECT_TRUE(Aktionen->StornoAufhebenAction->isEnabled());
  const QString vorher = Stand() + Einsaetze();
  // A yes is held ready so that an unwanted question would be confirmed and its writes would show
  // up in the comparison below.
  Recorder->Answers = {true};
  Aktionen->StornoAufhebenAction->trigger();
  EXPECT_TRUE(Recorder->Questions.isEmpty());
  EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Der Einsatz ist nicht storniert.")});
  EXPECT_EQ(Stand() + Einsaetze(), vorher);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Besucher FROM Buchung WHERE EinsatzID = ?"), {id}), 120);
  EXPECT_TRUE(Protokoll.Aufrufe.isEmpty());
}

TEST_F(TEinsatzAktionenTest, UndoCancelOfAFlatPriceWritesTheSettlementBookingAndTellsTheDepot)
{
  const int id = Woche(800, 1, QStringLiteral("DCPOrderID"), {QStringLiteral("DCP-4711")});
  // A rate of 0 turns the engagement into a flat price, the kind for which the undo writes a
  // booking.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0 WHERE EinsatzID = ?"), {id});
  Recorder->Answers = {true};
  // Cancels through the same function the cancel action uses, so the undo starts from a genuine
  // cancellation rather than from a hand-set date.
  ASSERT_TRUE(StornoEinsatz(id));
  Aktuell(id);
  ASSERT_TRUE(Protokoll.Zeile.Storniert);
  // The cancellation left its own question behind, which would spoil the exact comparison of the
  // questions below.
  Recorder->Messages.clear();
  Recorder->Questions.clear();
  QStringList Versandlisten;
  // Records the condition together with the transaction state at the moment of the call. That is
  // how the test can tell a list made after the commit from one made inside the transaction, which
  // a rollback could still contradict.
  noxReportServices().CreateVersandlisteTempTable = [&](int, const QString& where) {
    Versandlisten << where
                         + (Session().InTransaction() ? QStringLiteral(" in Transaktion")
                                                      : QStringLiteral(" nach Commit"));
    return 0;
  };
  // Returns the requested path without producing a report, so the dispatch runs through to its
  // end.
  noxReportServices().ExecRADO = [](const TRADOAuftrag& auftrag) { return auftrag.Filepath; };

  Recorder->Answers = {true};
  Aktionen->StornoAufhebenAction->trigger();
  EXPECT_EQ(Recorder->Questions, QStringList{QStringLiteral("Storno aufheben: Wollen Sie die Stornierung aufheben")});
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND Stornodatum IS NULL"), {id}), 1);
  // The booking has to be one with no visitors and no takings, dated today, with FFAausNetto set
  // and neither an estimate nor free tickets.
  QSqlQuery buchung =
      noxGlobals->Run(QStringLiteral("SELECT Besucher, Kasse, FFAausNetto, Belegdatum::date = current_date, "
                                     "Schaetzrechnung, Freikarten FROM Buchung WHERE EinsatzID = ?"),
                      {id});
  ASSERT_TRUE(buchung.next());
  EXPECT_EQ(buchung.value(0).toInt(), 0);
  EXPECT_EQ(TnoxBetrag::FromVariant(buchung.value(1)), TnoxBetrag());
  EXPECT_EQ(buchung.value(2).toInt(), 1);
  EXPECT_TRUE(buchung.value(3).toBool());
  EXPECT_EQ(buchung.value(4).toInt(), 0);
  EXPECT_EQ(buchung.value(5).toInt(), 0);
  // No second row: the undo wrote exactly one booking.
  EXPECT_FALSE(buchung.next());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT TBStatusNeu FROM qryEinsatz WHERE EinsatzID = ?"), {id}), 2);
  // the depot's dispatch list of this engagement goes out once the restored row is committed
  EXPECT_EQ(Versandlisten, QStringList{QStringLiteral(" WHERE EinsatzID = %1 nach Commit").arg(id)});
  EXPECT_EQ(Protokoll.Aufrufe, QStringList{QStringLiteral("ReRead")});
}

TEST_F(TEinsatzAktionenTest, UndoCancelAnsweredNoOrFailingLeavesTheRowCancelled)
{
  const int id = Woche(810, 1);
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0 WHERE EinsatzID = ?"), {id});
  Recorder->Answers = {true};
  ASSERT_TRUE(StornoEinsatz(id));
  Aktuell(id);
  const QString storniert = Stand() + Einsaetze();

  Recorder->Answers = {false};
  Aktionen->StornoAufhebenAction->trigger();
  EXPECT_EQ(Stand() + Einsaetze(), storniert);
  // Answering no writes nothing, but the window is still asked to show the booking again.
  EXPECT_EQ(Protokoll.Aufrufe, QStringList{QStringLiteral("ZeigeBuchung 810-1/2031")});

  // the settlement booking and the cleared date go together: a failing booking keeps the cancellation
  ExecSQLCommand(QStringLiteral("DELETE FROM Buchung WHERE EinsatzID = ?"), {id});
  const QString ohneBuchung = Stand() + Einsaetze();
  // From here on inserts into Buchung fail with "Schritt gestört". The bookings of the engagement
  // were deleted just before, so the undo has to insert one and runs into the failure.
  BreakInserts(QStringLiteral("Buchung"));
  Protokoll.Aufrufe.clear();
  Recorder->Answers = {true};
  Aktionen->StornoAufhebenAction->trigger();
  EXPECT_EQ(Recorder->Errors.size(), 1);
  EXPECT_TRUE(Recorder->Errors.value(0).contains(QStringLiteral("Schritt gestört")));
  // Equality means that the cleared cancellation date was rolled back along with the booking that
  // failed.
  EXPECT_EQ(Stand() + Einsaetze(), ohneBuchung);
  EXPECT_TRUE(Protokoll.Aufrufe.isEmpty());
}

TEST_F(TEinsatzAktionenTest, RecalculationNeedsAFilterAndTouchesOnlyTheFilteredRows)
{
  const int erste = Woche(900, 1);
  const int zweite = Woche(900, 2);
  const int andere = Woche(901, 1);
  // Plants a recognisably wrong date in SW of all engagements. The trigger is switched off for the
  // update so that it cannot interfere with the planted value, and on again for the recalculation
  // under test.
  const auto falscheSpielwoche = [] {
    ExecSQLCommand(QStringLiteral("ALTER TABLE Einsatz DISABLE TRIGGER trg_einsatz_spielwoche"));
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET SW = '2000-01-06'"));
    ExecSQLCommand(QStringLiteral("ALTER TABLE Einsatz ENABLE TRIGGER trg_einsatz_spielwoche"));
  };
  // Counts how many of the three rows still carry the planted date: 3 means that nothing was
  // recalculated.
  const auto falsch = [&] {
    return Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE SW = '2000-01-06' AND EinsatzID IN (?, ?, ?)"),
                 {erste, zweite, andere});
  };
  falscheSpielwoche();

  // A condition of blanks counts as no filter, just like an empty one; accepting it would
  // recalculate the whole table.
  for (const QString& leer : {QString(), QStringLiteral("   ")}) {
    Protokoll.Bedingung = leer;
    Recorder->Answers = {true};
    Aktionen->NeuBerechnenAction->trigger();
    EXPECT_EQ(falsch(), 3);
  }
  EXPECT_TRUE(Recorder->Questions.isEmpty());
  EXPECT_EQ(Recorder->Messages.size(), 2);
  EXPECT_EQ(Recorder->Messages.value(0),
            QStringLiteral("Ohne Filterung werden keine Einsätze neu berechnet. Bitte zuerst die Einsätze filtern."));
  EXPECT_TRUE(Protokoll.Aufrufe.isEmpty());

  // a condition over the view's columns, as the list builds it
  Protokoll.Bedingung = QStringLiteral(" WHERE qryEinsatz.FilmID = %1 AND qryEinsatz.TBNr = 900 ").arg(FilmID);
  // The question is declined first, then confirmed. The declined one is entry 0 in Questions,
  // which is why the text is checked on entry 1.
  Recorder->Answers = {false};
  Aktionen->NeuBerechnenAction->trigger();
  EXPECT_EQ(falsch(), 3);
  Recorder->Answers = {true};
  Aktionen->NeuBerechnenAction->trigger();
  EXPECT_EQ(Recorder->Questions.value(1),
            QStringLiteral("Neuberechnung: Wollen Sie die Neuberechnung der ausgewählten Einsätze starten?"));
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('/')).toStdString();
  // From 3 to 1: both weeks of booking 900 were corrected, and the row outside the filter kept the
  // planted date.
  EXPECT_EQ(falsch(), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND SW = '2000-01-06'"), {andere}),
            1);
  // The new value has to be the one the database function gives for the start date, not merely
  // something other than the planted one.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID IN (?, ?) AND SW = "
                                 "fnSpielwoche(TerminVon, 1)::date"),
                  {erste, zweite}),
            2);
  // One refresh only, from the confirmed run; the declined one asked nothing of the window.
  EXPECT_EQ(Protokoll.Aufrufe, QStringList{QStringLiteral("RefreshList")});
}

// The list's condition may be text the user typed: the recalculation only reads it, and writes the
// rows it found by their keys. A text that tries to write, in any of the ways the server offers,
// is refused with a German message and nothing changes.
TEST_F(TEinsatzAktionenTest, RecalculationOnlyReadsTheConditionAndRefusesATextThatWrites)
{
  const int erste = Woche(900, 1);
  const int andere = Woche(901, 1);
  // A function that writes when it is evaluated, so a plain WHERE clause can carry an update. The
  // grant below ensures that a refusal does not come from a missing right to call it.
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION probe_schreiben() RETURNS boolean LANGUAGE sql AS "
                                "'UPDATE Einsatz SET LMGarantie = 999 RETURNING true'"));
  ExecSQLCommand(QStringLiteral("GRANT EXECUTE ON FUNCTION probe_schreiben() TO PUBLIC"));
  // Needed beside Einsaetze(), which does not show LMGarantie, the column these texts try to
  // change.
  const auto stand = [] {
    return ExecSQLString(QStringLiteral("SELECT string_agg(concat_ws(',', EinsatzID, LMGarantie), ';' "
                                        "ORDER BY EinsatzID) FROM Einsatz"));
  };
  const QString vorher = stand();
  struct TCase
  {
    const char* Bedingung;
    QString Meldung; // the message, or empty for the server's refusal shown as a database error
  };
  // The texts differ in how they write: through a function call, through a second statement after
  // a line comment, and through an UPDATE inside WITH. PostgreSQL ends a "--" comment at a
  // carriage return as well as at a line feed, so what follows "\\r" is live SQL again. The last
  // form is refused by the server itself, which accepts a writing WITH only at the top level.
  const TCase cases[] = {
      {" WHERE TBNr = 900 AND probe_schreiben()", kNurLesen},
      {" WHERE TBNr = 900 --\r; COMMIT; UPDATE Einsatz SET LMGarantie = 999", kEinsatzNurEineAnweisung},
      {" WHERE TBNr = 900 --\r\n; UPDATE Einsatz SET LMGarantie = 999", kEinsatzNurEineAnweisung},
      {" WHERE EinsatzID IN (WITH x AS (UPDATE Einsatz SET LMGarantie = 999 RETURNING EinsatzID) "
       "SELECT EinsatzID FROM x)",
       QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bedingung);
    Recorder->Messages.clear();
    Recorder->Errors.clear();
    Protokoll.Aufrufe.clear();
    Protokoll.Bedingung = QString::fromUtf8(c.Bedingung);
    Recorder->Answers = {true};
    Aktionen->NeuBerechnenAction->trigger();
    // The refusal may arrive as a message or as a database error, so both lists are joined and
    // must hold exactly one text between them.
    const QStringList gezeigt = Recorder->Messages + Recorder->Errors;
    ASSERT_EQ(gezeigt.size(), 1);
    if (!c.Meldung.isEmpty()) {
      EXPECT_EQ(gezeigt.first(), c.Meldung);
    }
    EXPECT_EQ(stand(), vorher);
    EXPECT_TRUE(Protokoll.Aufrufe.isEmpty());
    // A refused text must not leave a transaction open, or the next action would run inside it.
    EXPECT_FALSE(Session().InTransaction());
  }

  // A condition that finds nothing writes nothing; the normal one still recalculates its rows.
  ExecSQLCommand(QStringLiteral("ALTER TABLE Einsatz DISABLE TRIGGER trg_einsatz_spielwoche"));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET SW = '2000-01-06' WHERE EinsatzID IN (?, ?)"), {erste, andere});
  ExecSQLCommand(QStringLiteral("ALTER TABLE Einsatz ENABLE TRIGGER trg_einsatz_spielwoche"));
  Recorder->Messages.clear();
  Recorder->Errors.clear();
  // The first condition matches no row. The second ends in a line comment, which must not swallow
  // whatever SQL is placed after the condition.
  for (const char* bedingung : {" WHERE TBNr = 123456 ", " WHERE TBNr = 900 -- nur diese Buchung"}) {
    Protokoll.Bedingung = QString::fromUtf8(bedingung);
    Recorder->Answers = {true};
    Aktionen->NeuBerechnenAction->trigger();
  }
  EXPECT_TRUE((Recorder->Messages + Recorder->Errors).isEmpty())
      << Recorder->Errors.join(QLatin1Char('/')).toStdString();
  // Two rows carried the planted date and one is left; the next check shows that it is the one
  // outside the condition.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE SW = '2000-01-06' AND EinsatzID IN (?, ?)"),
                  {erste, andere}),
            1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE SW = '2000-01-06' AND EinsatzID = ?"), {andere}),
            1);
  // A run that finds no rows still refreshes the list, so there is one entry per condition.
  EXPECT_EQ(Protokoll.Aufrufe, QStringList({QStringLiteral("RefreshList"), QStringLiteral("RefreshList")}));
}

TEST_F(TEinsatzAktionenTest, LicenceFlagsFollowTheRowAndRefreshTheList)
{
  const int offen = Woche(1000, 1);
  const int gestempelt = Woche(1001, 1, QStringLiteral("Lizenzdatum"), {kDonnerstag.startOfDay()});
  // Gives both flags and whether the licence stamp is missing: "1,1,f" means both flags are set
  // and the stamp is present.
  const auto flags = [](int id) {
    return ExecSQLString(QStringLiteral("SELECT concat_ws(',', LizBearbeiten, LizBearbeitenFlag, Lizenzdatum IS NULL) "
                                        "FROM Einsatz WHERE EinsatzID = ?"),
                         {id});
  };
  // an engagement neither licence-settled nor exported has no licence editing to switch
  Aktuell(offen);
  Aktionen->LizBearbeitenAction->trigger();
  EXPECT_EQ(flags(offen), QStringLiteral("0,0,t"));

  Aktuell(gestempelt);
  Aktionen->LizBearbeitenAction->trigger();
  EXPECT_EQ(flags(gestempelt), QStringLiteral("1,1,f"));
  // Read again because the first trigger changed the stored flags while the window's row kept the
  // old ones. The second trigger then switches LizBearbeiten off but leaves LizBearbeitenFlag set.
  Aktuell(gestempelt);
  Aktionen->LizBearbeitenAction->trigger();
  EXPECT_EQ(flags(gestempelt), QStringLiteral("0,1,f"));
  // Two refreshes for the two switches of the stamped engagement; the attempt on the open one
  // caused none.
  EXPECT_EQ(Protokoll.Aufrufe, (QStringList{QStringLiteral("RefreshList"), QStringLiteral("RefreshList")}));

  // The first trigger is declined and must leave the flags alone; the second is confirmed and
  // clears the stamp together with LizBearbeitenFlag.
  Recorder->Answers = {false, true};
  Aktionen->LizStempelLoeschenAction->trigger();
  EXPECT_EQ(flags(gestempelt), QStringLiteral("0,1,f"));
  Aktionen->LizStempelLoeschenAction->trigger();
  EXPECT_EQ(flags(gestempelt), QStringLiteral("0,0,t"));
  EXPECT_EQ(Recorder->Questions.value(0),
            QStringLiteral("Lizenzstempel: Wollen Sie den Lizenzstempel wirklich entfernen?"));

  // Sets the flag on all engagements first, so that the count of 0 shows the action reaching
  // beyond the current row.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LizBearbeiten = 1"));
  Aktionen->LizBearbeitenAlleAction->trigger();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE LizBearbeiten = 1")), 0);
}

TEST_F(TEinsatzAktionenTest, TheAdministratorsEntriesFollowTheRole)
{
  struct TRolle
  {
    const char* Name;
    bool ZRAdmin;
    bool Admin;
    const char*
        Sichtbar; // LizBearbeiten, LizStempelLoeschen, NeuBerechnen, Watchdog, LizBearbeitenAlle, BuHUebertragen
  };
  // The rights do not simply add up: the ZRAdmin role without the administrator role sees none of
  // these six entries, while a clerk with neither role sees the last two.
  for (const TRolle& rolle : {TRolle{"administrator", true, true, "111111"},
                              TRolle{"ZRAdmin only", true, false, "000000"}, TRolle{"clerk", false, false, "000011"}}) {
    SCOPED_TRACE(rolle.Name);
    Session().SetUserIsAdmin(rolle.Admin);
    Session().SetUserIsZRAdmin(rolle.ZRAdmin);
    // A new set for each role, so that no visibility is carried over from the role before.
    TEinsatzAktionen aktionen(Fenster.get(), Session(), Protokoll.Kontext());
    aktionen.RechteAnwenden();
    QString sichtbar;
    for (TnoxAction* action :
         {aktionen.LizBearbeitenAction, aktionen.LizStempelLoeschenAction, aktionen.NeuBerechnenAction,
          aktionen.WatchdogAction, aktionen.LizBearbeitenAlleAction, aktionen.BuHUebertragenAction}) {
      sichtbar += action->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
      // A hidden entry has to be disabled too, since hiding alone should not be what decides
      // whether it can be used.
      EXPECT_EQ(action->isVisible(), action->isEnabled()) << action->objectName().toStdString();
    }
    EXPECT_EQ(sichtbar, QString::fromLatin1(rolle.Sichtbar));
  }
}

TEST_F(TEinsatzAktionenTest, TheScriptReachesEveryActionButTheReceiptsAndTheInterest)
{
  // Collects the actions closed to scripts. Those that are open have to use their object name as
  // script name, so renaming an object also changes what scripts must call.
  QStringList nicht;
  for (TnoxAction* action : Aktionen->Actions()) {
    if (!action->Scriptable())
      nicht << action->objectName();
    else
      EXPECT_EQ(action->ScriptName(), action->objectName());
  }
  EXPECT_EQ(nicht, (QStringList{QStringLiteral("VerzugszinsAction"), QStringLiteral("ZEbearbeitenAction"),
                                QStringLiteral("ZEKomplettAction")}));
  EXPECT_EQ(Aktionen->ZahlungNeuAction->ScriptDescription(), QStringLiteral("Anlegen einer neuen Zahlung"));
  // Adding or removing an action fails here on purpose, and the list of exceptions above then has
  // to be considered for it as well.
  EXPECT_EQ(Aktionen->Actions().size(), 34u);
}

TEST_F(TEinsatzAktionenTest, CloneOpensTheDialogOnTheCurrentRow)
{
  Aktuell(Woche(1300, 3));
  const QString vorher = Einsaetze();
  TModalDriver dialog([](TEinsatzDatenFormV2* form) {
    // The clone opens with the number and week of the row it copies, unlike a new engagement,
    // which starts at number 0 and week 1.
    EXPECT_EQ(form->Modus(), bmKlonung);
    EXPECT_EQ(form->TBNr, 1300);
    EXPECT_EQ(form->TBWoche, 3);
    form->reject();
  });
  Aktionen->KopierenAction->trigger();
  EXPECT_TRUE(dialog.Shown());
  EXPECT_EQ(Einsaetze(), vorher);
  // The list is synchronised even though the dialog was cancelled, but no booking is shown because
  // none was saved.
  EXPECT_EQ(Protokoll.Aufrufe, QStringList{QStringLiteral("Resync")});
}

TEST_F(TEinsatzAktionenTest, WatchdogCountsItsFindingsAndFiltersThem)
{
  Aktionen->WatchdogAction->trigger();
  EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Watchdog ausgeführt.\nAnzahl der gefundenen Fehler: 0")});
  // With no findings the list keeps its current filter; otherwise the user would be left with an
  // empty list.
  EXPECT_TRUE(Protokoll.Aufrufe.isEmpty());

  Woche(1100, 2); // week 2 of a series without its week 1
  Recorder->Messages.clear();
  Aktionen->WatchdogAction->trigger();
  EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Watchdog ausgeführt.\nAnzahl der gefundenen Fehler: 1")});
  EXPECT_EQ(Protokoll.Aufrufe, QStringList{QStringLiteral("FilterWatchdog")});
}

TEST_F(TEinsatzAktionenTest, ActionsOfLaterAreasSayTheyAreNotAvailableUntilSet)
{
  Aktuell(Woche(1200, 1));
  const QString vorher = Stand() + Einsaetze();
  // The service members are still empty at this point, so these actions have nothing to call and
  // fall back to the message.
  for (TnoxAction* action : {Aktionen->AbrechnungAction, Aktionen->VerrechnungNeuAction,
                             Aktionen->ZahlungBearbeitenAction, Aktionen->ZEKomplettAction, Aktionen->DruckenAction,
                             Aktionen->BuHUebertragenAction, Aktionen->ProtokollEinblendenAction}) {
    SCOPED_TRACE(action->objectName().toStdString());
    Recorder->Messages.clear();
    action->trigger();
    EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Diese Funktion ist noch nicht verfügbar.")});
  }
  // Triggering a checkable action toggles it, so the check mark has to be taken back when there is
  // no protocol window to show.
  EXPECT_FALSE(Aktionen->ProtokollEinblendenAction->isChecked());
  EXPECT_EQ(Stand() + Einsaetze(), vorher);
  // Only the re-read is ruled out here; other requests, such as the one for the focus, may be in
  // the list.
  EXPECT_FALSE(Protokoll.Aufrufe.contains(QStringLiteral("ReRead")));

  // once the area sets its member the action hands over the row and reads it again after OK
  int gerufen = 0;
  EinsatzServices().Abrechnung = [&](int einsatzID, QWidget* parent) {
    gerufen = einsatzID;
    EXPECT_EQ(parent, Fenster.get());
    return true;
  };
  Protokoll.Aufrufe.clear();
  Aktionen->AbrechnungAction->trigger();
  EXPECT_EQ(gerufen, Protokoll.Zeile.EinsatzID);
  EXPECT_EQ(Protokoll.Aufrufe, (QStringList{QStringLiteral("ReRead"), QStringLiteral("FocusGrid")}));

  // the window warns after a confirmed settlement or surcharge of a licence-settled engagement, read
  // again after the dialog; a cancelled dialog or a payment never warns
  const int liz = Woche(1201, 1, QStringLiteral("Lizenzdatum, LizBearbeiten"), {kDonnerstag.startOfDay(), 1});
  // Compared as a whole, including the mix of "\\r\\n" and the blank before one of the breaks, so
  // a change of the wording has to be made in both places.
  const QString warnung =
      QStringLiteral("Achtung!\r\n\r\nSie haben Daten für einen Einsatz geändert, der bereits "
                     "Lizenzabgerechnet wurde.\r\nDie von Ihnen vorgenommenen Änderungen haben "
                     "keine Auswirkung auf die bereits erfolgte Lizenzabrechnung! \r\nWenn Sie die "
                     "Lizenzabrechnung für diesen Einsatz nachträglich korrigieren wollen, bitte eine "
                     "E-Mail an support@brasko.de schreiben.");
  // Captured by reference below, so each case decides whether the dialogs report OK or cancel. For
  // surcharge and payment, a key of 1 means saved and 0 means cancelled.
  bool bestaetigt = true;
  EinsatzServices().Abrechnung = [&](int, QWidget*) { return bestaetigt; };
  EinsatzServices().Verrechnung = [&](const TVerrechnungAufruf&, QWidget*) { return bestaetigt ? 1 : 0; };
  EinsatzServices().Zahlung = [&](const TZahlungAufruf&, QWidget*) {
    return TZahlungErgebnis{.ZahlungID = bestaetigt ? 1 : 0};
  };
  // The table is filled before the loop moves the window to other rows, so the key in its last
  // entry is still that of booking 1200, which is not licence-settled and must not cause a warning
  // even after OK.
  const struct
  {
    int EinsatzID;
    TnoxAction* Action;
    bool Bestaetigt;
    bool Warnung;
  } faelle[] = {{liz, Aktionen->AbrechnungAction, true, true},
                {liz, Aktionen->AbrechnungAction, false, false},
                {liz, Aktionen->VerrechnungNeuAction, true, true},
                {liz, Aktionen->VerrechnungBearbeitenAction, true, true},
                {liz, Aktionen->VerzugszinsAction, true, false},
                {liz, Aktionen->ZahlungNeuAction, true, false},
                {Protokoll.Zeile.EinsatzID, Aktionen->AbrechnungAction, true, false}};
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Action->objectName().toStdString());
    Aktuell(fall.EinsatzID);
    // Takes the row from the context and enables the actions for it. This has to come before the
    // trigger, because Qt ignores trigger() on a disabled action.
    Aktionen->Aktualisieren();
    bestaetigt = fall.Bestaetigt;
    Recorder->Messages.clear();
    fall.Action->trigger();
    EXPECT_EQ(Recorder->Messages, fall.Warnung ? QStringList{warnung} : QStringList());
  }

  // the eTransfer export needs a filter before it asks its area
  Recorder->Messages.clear();
  // Protokoll.Bedingung was never set in this test, so the list counts as unfiltered.
  Aktionen->ETransferExportierenAction->trigger();
  EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Keine Filterauswahl vorhanden")});
}

// A payment later than the due date offers interest above the session's minimum; the confirmed
// offer enters interest on arrears dated as the payment and hands the payment to the surcharge
// dialog, which links it in its own save; the window itself writes no link. The dialogs are
// recording stand-ins; the payment they "save" is a real row.
TEST_F(TEinsatzAktionenTest, ALatePaymentOffersInterestAboveTheMinimum)
{
  // Eight percent a year, offered only above 10. Thirty days on 10000 give 10000 * 0.08 * 30 / 365
  // = 65.753, shown as 65.75, while 1000 give 6.58 and stay below the minimum.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.08, VerzugszinsAb = 10 WHERE VerleihID = 1"));
  const QDate termin(2026, 1, 1);
  const int einsatzID = Woche(1300, 1);
  Aktuell(einsatzID);
  // Zeile() does not load the due date or the bank, so both are put into the window's row by hand.
  Protokoll.Zeile.ZahlungsTermin = termin;
  Protokoll.Zeile.ZEBankID = 3;

  struct TFall
  {
    const char* Name;
    QDate Belegdatum;
    const char* Brutto;
    bool ZinsBestaetigt;
    int VerrechnungID;          // what the surcharge dialog saves; 0: cancelled
    const char* ZinsGezeigt;    // the interest shown, rounded to cents; empty: no interest window
    int VerrechnungGespeichert; // the payment's link after the window: never written by the window
  } faelle[] = {
      {"on the due date", termin, "10000", true, 77, "", 0},
      {"late, interest 6,58 not above 10", termin.addDays(30), "1000", true, 77, "", 0},
      {"late, window cancelled", termin.addDays(30), "10000", false, 77, "65.75", 0},
      {"late, surcharge saved", termin.addDays(30), "10000", true, 77, "65.75", 0},
      {"late, surcharge cancelled", termin.addDays(30), "10000", true, 0, "65.75", 0},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    QList<TZahlungAufruf> zahlungen;
    QList<TVerrechnungAufruf> verrechnungen;
    QStringList gezeigt;
    int zahlungID = 0;
    // Inserts a real payment because its link to a surcharge is read back from the table at the
    // end of each case.
    EinsatzServices().Zahlung = [&](const TZahlungAufruf& aufruf, QWidget*) {
      zahlungen << aufruf;
      zahlungID = Insert(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag) VALUES (?, ?, ?) "
                                        "RETURNING ZahlungID"),
                         {aufruf.EinsatzID, fall.Belegdatum, QString::fromLatin1(fall.Brutto)});
      // The date and amount returned here are what the interest is worked out from, so they must
      // agree with the inserted row.
      return TZahlungErgebnis{zahlungID, fall.Belegdatum, TnoxBetrag::FromText(QString::fromLatin1(fall.Brutto))};
    };
    EinsatzServices().Verzugszins = [&](const TnoxDezimal& zins, const TnoxSatz& satz, QWidget*) {
      // The interest arrives as a decimal and is rounded to cents only here for the comparison.
      gezeigt << TnoxBetrag::FromDezimal(zins).ToText();
      EXPECT_EQ(satz, TnoxSatz::FromText(u"0.08"));
      return fall.ZinsBestaetigt;
    };
    EinsatzServices().Verrechnung = [&](const TVerrechnungAufruf& aufruf, QWidget*) {
      verrechnungen << aufruf;
      return fall.VerrechnungID;
    };
    Protokoll.Aufrufe.clear();
    Aktionen->AusgleichAction->trigger();

    ASSERT_EQ(zahlungen.size(), 1);
    EXPECT_EQ(zahlungen[0].EinsatzID, einsatzID);
    EXPECT_EQ(zahlungen[0].ZEBankID, 3);
    EXPECT_TRUE(zahlungen[0].Ausgleich);
    // An empty C string starts with the null character, so the dereference tests whether an
    // interest window is expected in this case.
    EXPECT_EQ(gezeigt, *fall.ZinsGezeigt ? QStringList{QString::fromLatin1(fall.ZinsGezeigt)} : QStringList());
    if (*fall.ZinsGezeigt && fall.ZinsBestaetigt) {
      ASSERT_EQ(verrechnungen.size(), 1);
      EXPECT_EQ(verrechnungen[0].EinsatzID, einsatzID);
      EXPECT_EQ(verrechnungen[0].InitModus, 2);
      // The surcharge gets the rounded interest with its sign reversed: 65.75 shown becomes -65.75
      // handed over.
      EXPECT_EQ(verrechnungen[0].Betrag, -TnoxBetrag::FromText(u"65.75"));
      EXPECT_EQ(verrechnungen[0].Belegdatum, fall.Belegdatum);
      // The key of the payment goes along so that the surcharge dialog can set the link when it
      // saves.
      EXPECT_EQ(verrechnungen[0].ZahlungID, zahlungID);
    } else {
      EXPECT_TRUE(verrechnungen.isEmpty());
    }
    // The link stays 0 even when the surcharge reports key 77, because this recording dialog does
    // not write it and the window must not do so either.
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT VerrechnungID FROM Zahlung WHERE ZahlungID = ?"), {zahlungID}),
              fall.VerrechnungGespeichert);
    // The same requests in each case: whether interest was offered, accepted or cancelled makes no
    // difference to how the window is brought up to date.
    EXPECT_EQ(Protokoll.Aufrufe,
              (QStringList{QStringLiteral("ReRead"), QStringLiteral("Resync"), QStringLiteral("FocusGrid")}));
  }
}

// The surcharge dialog opens for the mode of each action: a new surcharge, the current one,
// interest on arrears from nothing and the write-off of the rest amount; editing a payment of an
// engagement closed by its licence settlement (legacy status 8) opens it read-only.
TEST_F(TEinsatzAktionenTest, SurchargeAndPaymentDialogsOpenInTheActionsMode)
{
  Aktuell(Woche(1310, 1));
  // Three distinct values for the rest amount and the two current keys, so that a mix-up between
  // them shows in the calls.
  Protokoll.Zeile.Restbetrag = TnoxBetrag::FromText(u"123.45");
  Protokoll.Zahlen.VerrechnungID = 41;
  Protokoll.Zahlen.ZahlungID = 42;
  QList<TVerrechnungAufruf> verrechnungen;
  EinsatzServices().Verrechnung = [&](const TVerrechnungAufruf& aufruf, QWidget*) {
    // Reports a cancelled dialog, so nothing follows from the call and only its arguments matter.
    verrechnungen << aufruf;
    return 0;
  };
  for (TnoxAction* action : {Aktionen->VerrechnungNeuAction, Aktionen->VerrechnungBearbeitenAction,
                             Aktionen->VerzugszinsAction, Aktionen->AusbuchenAction})
    action->trigger();
  ASSERT_EQ(verrechnungen.size(), 4);
  const int einsatzID = Protokoll.Zeile.EinsatzID;
  // In the order of the triggers above. Only the edit passes the current key 41, and only the
  // write-off passes an amount. Interest opened by its own action has mode 2 and no amount,
  // whereas after a late payment the same mode comes with the amount worked out.
  const struct
  {
    int ID;
    int InitModus;
    TnoxBetrag Betrag;
  } erwartet[] = {{0, 0, {}}, {41, 0, {}}, {0, 2, {}}, {0, 3, TnoxBetrag::FromText(u"123.45")}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(verrechnungen[i].EinsatzID, einsatzID);
    EXPECT_EQ(verrechnungen[i].ID, erwartet[i].ID);
    EXPECT_EQ(verrechnungen[i].InitModus, erwartet[i].InitModus);
    EXPECT_EQ(verrechnungen[i].Betrag, erwartet[i].Betrag);
  }

  QList<TZahlungAufruf> zahlungen;
  EinsatzServices().Zahlung = [&](const TZahlungAufruf& aufruf, QWidget*) {
    zahlungen << aufruf;
    return TZahlungErgebnis{};
  };
  // The decision rests on TBStatus, not on TBStatusNeu: 4 can still be edited, 8 cannot.
  for (int status : {4, 8}) {
    Protokoll.Zeile.TBStatus = status;
    Aktionen->ZahlungBearbeitenAction->trigger();
  }
  ASSERT_EQ(zahlungen.size(), 2);
  // The key comes from the window's figures, which hold the current payment, and not from the row.
  EXPECT_EQ(zahlungen[0].ID, 42);
  EXPECT_FALSE(zahlungen[0].ReadOnly);
  EXPECT_TRUE(zahlungen[1].ReadOnly);
}

// The protocol entry shows and hides the protocol window and enables its two other entries; the
// window shows the protocol again when it is activated while the entry is checked.
TEST_F(TEinsatzAktionenTest, TheProtocolEntryShowsThePaymentProtocolAgainOnActivation)
{
  // Holds the value of each call in order; an attempt to show the protocol that is ignored leaves
  // no entry.
  QList<bool> aufrufe;
  EinsatzServices().ProtokollEinblenden = [&](bool einblenden, QWidget*) { aufrufe << einblenden; };
  // The entry is not checked yet, so activating the window must not bring up a protocol nobody
  // asked for.
  Aktionen->ProtokollWiederEinblenden();
  EXPECT_TRUE(aufrufe.isEmpty());
  Aktionen->ProtokollEinblendenAction->trigger();
  EXPECT_TRUE(Aktionen->ProtokollEinblendenAction->isChecked());
  EXPECT_TRUE(Aktionen->ProtokollZuruecksetzenAction->isEnabled());
  EXPECT_TRUE(Aktionen->SummeFestlegenAction->isEnabled());
  // With the entry checked, the activation shows the protocol a second time, which gives the
  // second true in the list.
  Aktionen->ProtokollWiederEinblenden();
  Aktionen->ProtokollEinblendenAction->trigger();
  EXPECT_FALSE(Aktionen->ProtokollZuruecksetzenAction->isEnabled());
  Aktionen->ProtokollWiederEinblenden();
  // True from the first trigger, true from the activation, false from the second trigger. The
  // activations before the first and after the second trigger add nothing.
  EXPECT_EQ(aufrufe, (QList<bool>{true, true, false}));
}

} // namespace
