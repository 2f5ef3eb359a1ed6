// "Massenprolongation": the list over the caller's condition, the row statuses and their actions,
// the row dialog, and the run that creates each planned week in a transaction of its own, also
// while another workstation prolongs the same rows.

#include "EinsatzRecordTestSupport.h"
#include "engagements/MassenprolongationDatenUnit.h"
#include "engagements/MassenprolongationUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "shell/ProlongationUnit.h"
#include "support/HoldingSession.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace {

using engagements::psAbgeschlossen;
using engagements::psOffen;
using engagements::psProlongiert;
using engagements::psVorgesehen;

// Each test builds its own bookings in 2031, plans them on a real form and reads the outcome back
// with SQL, so the form's state and the stored rows are checked separately. Planning changes only
// the form; Ausfuehren is the step that creates the second weeks. Google Test constructs a new
// fixture per test, so the cinema and the recorder's lists start afresh each time.
class TMassenprolongationTest : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    // The base set-up comes first, before the helpers that create records. Woche later takes
    // FilmID from the base and the three cinema keys from Kino, so it can only be called once this
    // method has finished.
    TEinsatzRecordTest::SetUp();
    Kino = NewKino(NewLand(0));
  }

  // The first week of booking `tbNr` in 2031 (a Thursday's play week).
  int Woche(int tbNr, double satz = 0.5, double garantie = 0, int tbWoche = 1) const
  {
    // Week 1 starts on 6 March 2031 and each further week seven days later: tbWoche = 2 gives 13
    // March, and with the six days added below it ends on 19 March. The note 'alt' is stored so
    // that a test can tell whether a new week copied it.
    const QDate von = QDate(2031, 3, 6).addDays(7 * (tbWoche - 1));
    return Insert(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                       "TerminVon, TerminBis, LMSatz, LMGarantie, Notiz) "
                       "VALUES (?, ?, 2031, ?, ?, ?, ?, ?, ?, ?, ?, 'alt') RETURNING EinsatzID"),
        {tbNr, tbWoche, FilmID, Kino.TheaterID, Kino.HausID, Kino.BetreiberID, von, von.addDays(6), satz, garantie});
  }
  // Counts rows without looking at cancellation, so a cancelled week counts too. The default is
  // week 2, the one a run creates from the listed week 1. Comparing with 1 catches both a missing
  // week and one created twice.
  static int Wochen(int tbNr, int tbWoche = 2)
  {
    return ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBNr = ? AND TBJahr = 2031 AND TBWoche = ?"),
                   {tbNr, tbWoche});
  }
  // Finds the week a run created by its booking number, since the form does not hand out the new
  // key. Meant for bookings with at most one second week; assert a result above 0 before building
  // further checks on it.
  static int Neu(int tbNr)
  {
    return ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBJahr = 2031 AND TBWoche = 2"),
                   {tbNr});
  }
  // A table name cannot be a bound parameter, so it is put into the statement text. Pass only
  // literals from the tests here; the key itself stays bound.
  static int Zeilen(const char* table, int einsatzID)
  {
    return ExecSQL(QStringLiteral("SELECT count(*) FROM %1 WHERE EinsatzID = ?").arg(QLatin1String(table)),
                   {einsatzID});
  }
  // A row's failure reaches the user through the failure route, once per failing row.
  bool FehlerGezeigt(const QString& text) const
  {
    // Exactly one match is required: no report fails, and so does the same failure shown twice.
    // The text need only be part of the error, so details around it may change.
    return std::count_if(Recorder.Errors.cbegin(), Recorder.Errors.cend(),
                         [&](const QString& error) { return error.contains(text); })
           == 1;
  }
  // The label is found by its object name and used without a null check, so the name must be that
  // of an existing label in the form.
  static QString Label(const TMassenprolongationForm& form, const char* name)
  {
    return form.findChild<QLabel*>(QLatin1String(name))->text();
  }
  // Rows are looked up by key because a run reads the list again and positions may shift. Call it
  // anew for each check rather than keeping an index; -1 means the row is not listed.
  static int Zeile(const TMassenprolongationForm& form, int einsatzID)
  {
    for (int row = 0; row < form.Count(); ++row)
      if (form.Einsatz(row).EinsatzID == einsatzID)
        return row;
    return -1;
  }
  // The form on the series of the bookings, as the box-office window opens it.
  static std::unique_ptr<TMassenprolongationForm>
  Oeffnen(const QString& where = QStringLiteral(" WHERE TBJahr = 2031 AND TBWoche = 1 "))
  {
    // The default condition takes week 1 only, so second weeks, whether inserted by a test or
    // created by a run, never become rows of their own. Ordering by TBNr makes row 0 the lowest
    // booking number.
    auto form = std::make_unique<TMassenprolongationForm>();
    form->SetListSQL(where, QStringLiteral(" ORDER BY TBNr"));
    form->show();
    return form;
  }
  // The action works on the current row, so the row has to be selected first. Nothing is written
  // to the database by this; the plan waits in the form until Ausfuehren.
  static void Planen(TMassenprolongationForm& form, int einsatzID)
  {
    form.SetCurrentRow(Zeile(form, einsatzID));
    form.ProlongationAction->trigger();
  }

  TKino Kino;
  // Collects messages, errors and questions in the order they appear. A check on value(0)
  // therefore means the first one of the whole test, and any earlier step that spoke up would make
  // it fail.
  TFormServicesRecorder Recorder;
};

// AND binds more tightly than OR, so without brackets the fixed filters would apply only to the
// last alternative of the caller's condition. The line break before the closing bracket ends a
// trailing "--" comment, which would otherwise swallow the bracket and both filters.
TEST(MassenprolongationSQL, CallersConditionIsBracketedAndAnEmptyOneListsNothing)
{
  // The keywords WHERE and ORDER BY may be present or absent, in either case of letters for WHERE.
  // A bare WHERE counts as empty, because a list without the caller's condition would offer every
  // open engagement for prolongation.
  const struct
  {
    const char* Where;
    const char* Order;
    const char* Expected; // the text after FROM qryEinsatz; empty: no statement
  } cases[] = {
      {"", "", ""},
      {"   ", " ORDER BY Titel", ""},
      {" WHERE ", "", ""},
      {" WHERE TBNr = 1 OR TBNr = 2 ", " ORDER BY Titel",
       " WHERE (TBNr = 1 OR TBNr = 2\n) AND TBStatusNeu > 0 AND Abgeschlossen = 0 ORDER BY Titel"},
      {"TBNr = 1", "Titel, TBNr", " WHERE (TBNr = 1\n) AND TBStatusNeu > 0 AND Abgeschlossen = 0 ORDER BY Titel, TBNr"},
      {"where FilmID = 3 -- Film", "", " WHERE (FilmID = 3 -- Film\n) AND TBStatusNeu > 0 AND Abgeschlossen = 0 "},
  };
  for (const auto& c : cases) {
    const QString sql = MassenprolongationListSQL(QString::fromUtf8(c.Where), QString::fromUtf8(c.Order));
    const QString expected = QString::fromUtf8(c.Expected);
    // With no condition the whole statement must be empty, even if an order was given. Otherwise
    // only the end is compared, so the column list before FROM can change without touching these
    // cases.
    if (expected.isEmpty())
      EXPECT_TRUE(sql.isEmpty()) << c.Where;
    else
      EXPECT_TRUE(sql.endsWith(QStringLiteral(" FROM qryEinsatz") + expected)) << sql.toStdString();
  }
}

TEST(MassenprolongationSQL, PanelTexts)
{
  // The limit is 18 characters. A text of exactly 18 stays whole; one of 19 is cut to 18 and gets
  // three dots, which makes the result longer than the input.
  EXPECT_EQ(engagements::MassenprolongationNotizText(QStringLiteral("123456789012345678")),
            QStringLiteral("123456789012345678"));
  EXPECT_EQ(engagements::MassenprolongationNotizText(QStringLiteral("1234567890123456789")),
            QStringLiteral("123456789012345678..."));
  EXPECT_EQ(engagements::ProlongationStatusText(psOffen), QString());
  EXPECT_EQ(engagements::ProlongationStatusText(psProlongiert), QStringLiteral("Prolongiert"));
}

TEST_F(TMassenprolongationTest, OrConditionOfTheCallerKeepsClosedAndOtherRowsOut)
{
  const int offen = Woche(91001);
  const int zu = Woche(91002);
  Woche(91003);
  // Three rows for three reasons: 91001 matches and is open, 91002 matches but is closed here,
  // 91003 is open but not asked for. Only the first may be listed.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abgeschlossen = 1 WHERE EinsatzID = ?"), {zu});
  auto form = Oeffnen(QStringLiteral("WHERE TBNr = 91001 OR TBNr = 91002"));
  ASSERT_EQ(form->Count(), 1);
  EXPECT_EQ(form->Einsatz(0).EinsatzID, offen);
}

TEST_F(TMassenprolongationTest, EmptyConditionListsAndRunsNothing)
{
  // A row that could be prolonged has to exist, otherwise an unfiltered list would be empty as
  // well and the test would prove nothing.
  Woche(91001);
  auto form = Oeffnen(QStringLiteral("  "));
  EXPECT_EQ(form->Count(), 0);
  EXPECT_FALSE(form->OKButton()->isEnabled());
  EXPECT_FALSE(form->ProlongationAction->isEnabled());
  // Called directly, past the disabled button, to show that the run itself copes with an empty
  // list and creates no week.
  form->Ausfuehren();
  EXPECT_EQ(Wochen(91001), 0);
}

TEST_F(TMassenprolongationTest, StatusTransitionsAndTheirActions)
{
  const int offen = Woche(91001);
  const int prolongiert = Woche(91002);
  const int storniert = Woche(91003);
  const int spaeterZu = Woche(91004);
  Woche(91002, 0.5, 0, 2);
  const int stornoWoche = Woche(91003, 0.5, 0, 2);
  // The second week of 91003 is cancelled, that of 91002 is live. Both stay in the table, so each
  // of the two bookings already has a row for week 2.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = CURRENT_DATE, TBStatus = 0 WHERE EinsatzID = ?"),
                 {stornoWoche});
  auto form = Oeffnen();
  ASSERT_EQ(form->Count(), 4);
  // a next week counts even when it was cancelled
  EXPECT_EQ(form->Einsatz(Zeile(*form, prolongiert)).ProlongationStatus, psProlongiert);
  EXPECT_EQ(form->Einsatz(Zeile(*form, storniert)).ProlongationStatus, psProlongiert);
  // The first number adds planned and already prolonged rows: 0 + 2 here, 1 + 2 = 3 after one row
  // is planned. The OK button looks at planned rows alone, so it stays disabled although two rows
  // count as prolonged.
  EXPECT_EQ(Label(*form, "GesamtLabel"), QStringLiteral("2 von 4"));
  EXPECT_FALSE(form->OKButton()->isEnabled());

  struct TFreigabe
  {
    bool Prolongation, Bearbeiten, Aufheben, Abschliessen, SperrungAufheben;
  };
  // Takes a copy of the five enabled states at this moment. It must be called again after each
  // step, because a stored copy does not follow the actions.
  auto freigabe = [&form] {
    return TFreigabe{form->ProlongationAction->isEnabled(), form->BearbeitenAction->isEnabled(),
                     form->AufhebenAction->isEnabled(), form->AbschliessenAction->isEnabled(),
                     form->SperrungAufhebenAction->isEnabled()};
  };
  // Compares action by action so that a failure names the one that differs; the text passed as wo
  // is the row's status number and tells which step it was.
  auto erwarte = [&](const TFreigabe& f, const TFreigabe& e, const char* wo) {
    EXPECT_EQ(f.Prolongation, e.Prolongation) << wo;
    EXPECT_EQ(f.Bearbeiten, e.Bearbeiten) << wo;
    EXPECT_EQ(f.Aufheben, e.Aufheben) << wo;
    EXPECT_EQ(f.Abschliessen, e.Abschliessen) << wo;
    EXPECT_EQ(f.SperrungAufheben, e.SperrungAufheben) << wo;
  };

  form->SetCurrentRow(Zeile(*form, offen));
  // An open row can be planned, edited or closed. There is no plan to take back and no closing to
  // lift, so those two are disabled.
  erwarte(freigabe(), {true, true, false, true, false}, "0");
  form->ProlongationAction->trigger(); // 0 -> 1
  EXPECT_EQ(form->Einsatz(Zeile(*form, offen)).ProlongationStatus, psVorgesehen);
  // Once planned, the row can no longer be edited or planned again. To change its terms the plan
  // has to be taken back first, which returns it to the open state.
  erwarte(freigabe(), {false, false, true, true, false}, "1");
  EXPECT_EQ(Label(*form, "VorgesehenLabel"), QStringLiteral("1 "));
  EXPECT_EQ(Label(*form, "ProlongiertLabel"), QStringLiteral("2 "));
  EXPECT_EQ(Label(*form, "GesamtLabel"), QStringLiteral("3 von 4"));
  EXPECT_TRUE(form->OKButton()->isEnabled());
  form->AufhebenAction->trigger(); // 1 -> 0
  EXPECT_EQ(form->Einsatz(Zeile(*form, offen)).ProlongationStatus, psOffen);
  EXPECT_FALSE(form->OKButton()->isEnabled());
  // Unlike a plan, closing does not wait for the run. The database is therefore read right after
  // the action, and again after the closing is lifted.
  form->AbschliessenAction->trigger(); // 0 -> 3, at once in the database
  EXPECT_EQ(form->Einsatz(Zeile(*form, offen)).ProlongationStatus, psAbgeschlossen);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Abgeschlossen FROM Einsatz WHERE EinsatzID = ?"), {offen}), 1);
  erwarte(freigabe(), {false, false, false, false, true}, "3");
  form->SperrungAufhebenAction->trigger(); // 3 -> 0
  EXPECT_EQ(form->Einsatz(Zeile(*form, offen)).ProlongationStatus, psOffen);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Abgeschlossen FROM Einsatz WHERE EinsatzID = ?"), {offen}), 0);

  // a row with its next week is not closed
  form->SetCurrentRow(Zeile(*form, prolongiert));
  // Closing stays enabled for a prolonged row; the refusal comes only when the action is
  // triggered, as a message, and neither the status nor the stored flag changes.
  erwarte(freigabe(), {false, false, false, true, false}, "2");
  form->AbschliessenAction->trigger();
  EXPECT_EQ(Recorder.Messages.value(0),
            QStringLiteral("Einsatz wurde bereits prolongiert und kann nicht abgeschlossen werden"));
  EXPECT_EQ(form->Einsatz(Zeile(*form, prolongiert)).ProlongationStatus, psProlongiert);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Abgeschlossen FROM Einsatz WHERE EinsatzID = ?"), {prolongiert}), 0);

  // closed by another workstation after listing: found when the row is reached, and never planned
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abgeschlossen = 1 WHERE EinsatzID = ?"), {spaeterZu});
  form->SetCurrentRow(Zeile(*form, spaeterZu));
  EXPECT_EQ(form->Einsatz(Zeile(*form, spaeterZu)).ProlongationStatus, psAbgeschlossen);
  // The row was open when listed, and the flag was set behind the form's back. Planning must leave
  // it closed, which the run below confirms by creating no week for 91004.
  form->ProlongationAction->trigger();
  EXPECT_EQ(form->Einsatz(Zeile(*form, spaeterZu)).ProlongationStatus, psAbgeschlossen);

  // a successful run: 1 -> 2 after the list is read again
  Planen(*form, offen);
  // The size matters only to the screenshot; the checks do not depend on it.
  form->resize(1000, form->sizeHint().height());
  KeepScreenshot(*form, QStringLiteral("massprol-form.png"));
  form->Ausfuehren();
  EXPECT_EQ(form->Einsatz(Zeile(*form, offen)).ProlongationStatus, psProlongiert);
  // Each booking is counted by itself: 91001 has gained its week, 91002 still has just the one
  // inserted above, and 91004 has none because it was closed.
  EXPECT_EQ(Wochen(91001), 1);
  EXPECT_EQ(Wochen(91002), 1);
  EXPECT_EQ(Wochen(91004), 0);
}

TEST_F(TMassenprolongationTest, FixedPriceCarriesItsGuaranteeAndAShareTakesTheLowerScaleRate)
{
  // A rate of 0 with a guarantee of 250 is the fixed price; a rate of 0.5 with a guarantee of 100
  // is the share. The two rows take different paths through planning and through the run.
  const int fest = Woche(91001, 0, 250);
  const int anteil = Woche(91002, 0.5, 100);
  // The film's scale gives 0.4 for week 2, below the 0.5 of the first week, so the share must drop
  // when its second week is planned.
  ExecSQLCommand(QStringLiteral("INSERT INTO FilmLeihmietsatz (FilmID, Woche, Leihmietsatz) VALUES (?, 2, 0.4)"),
                 {FilmID});
  auto form = Oeffnen();
  Planen(*form, fest);
  Planen(*form, anteil);
  // The references are taken after both rows are planned and used only before the run, because the
  // run reads the list again and the rows they point to may be replaced.
  const engagements::TEinsatz& f = form->Einsatz(Zeile(*form, fest));
  EXPECT_EQ(f.LeihmieteNeu, TnoxSatz());
  // The fixed price keeps rate 0 and carries its 250.00 over, held as 25000 cents. The dates move
  // by seven days, from 6-12 March to 13-19 March.
  EXPECT_EQ(f.GarantieNeu, TnoxBetrag::FromCents(25000));
  EXPECT_EQ(f.TerminVonNeu, QDate(2031, 3, 13));
  EXPECT_EQ(f.TerminBisNeu, QDate(2031, 3, 19));
  const engagements::TEinsatz& a = form->Einsatz(Zeile(*form, anteil));
  // The lower of 0.5 and 0.4 wins, held as 400000 millionths. The old guarantee of 100 is not
  // carried over for a share.
  EXPECT_EQ(a.LeihmieteNeu, TnoxSatz::FromMillionths(400000));
  EXPECT_EQ(a.GarantieNeu, TnoxBetrag());
  form->Ausfuehren();

  const int neuFest = Neu(91001);
  ASSERT_GT(neuFest, 0);
  EXPECT_EQ(ExecSQLFloat(QStringLiteral("SELECT LMGarantie FROM Einsatz WHERE EinsatzID = ?"), {neuFest}), 250.0);
  // The kind of print job and the posting depend on the terms: the fixed price gets a job with Art
  // 6, not yet dated, and one row in Buchung. The share further down gets Art 0 or 1 and no such
  // row.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 6 AND Datum IS NULL"),
                    {neuFest}),
            1);
  EXPECT_EQ(Zeilen("Buchung", neuFest), 1);
  const int neuAnteil = Neu(91002);
  ASSERT_GT(neuAnteil, 0);
  EXPECT_EQ(ExecSQLFloat(QStringLiteral("SELECT LMSatz FROM Einsatz WHERE EinsatzID = ?"), {neuAnteil}), 0.4);
  EXPECT_EQ(ExecSQLFloat(QStringLiteral("SELECT LMGarantie FROM Einsatz WHERE EinsatzID = ?"), {neuAnteil}), 0.0);
  EXPECT_EQ(Zeilen("Buchung", neuAnteil), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art IN (0, 1)"), {neuAnteil}),
            1);
  // the notes of the new week stay empty with "Prolongation"
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND COALESCE(Notiz, '') = ''"),
                    {neuAnteil}),
            1);
}

// The row dialog as the user fills it: the rate typed, another cinema chosen, the notes.
struct TDialogEingabe
{
  // Both amounts are text as typed, with a decimal comma, and the rate is in percent: "45" stands
  // for 0.45.
  QString Leihmiete;
  QString Garantie;
  // 0 leaves the cinema box untouched, so the row keeps its own cinema and screen.
  int TheaterID = 0;
  QString Notiz;
};

TEST_F(TMassenprolongationTest, RowDialogRatesAndAnotherOperatorsCinema)
{
  const int hundert = Woche(91001);
  const int zuHoch = Woche(91002);
  const int anderes = Woche(91003);
  // a cinema of another operator in the same town
  const int betreiber =
      Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Ostsee Kino KG') RETURNING BetreiberID"));
  const int theater =
      Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID) SELECT 'Strandkino', "
                            "?, AdresseID FROM Theater WHERE TheaterID = ? RETURNING TheaterID"),
             {betreiber, Kino.TheaterID});
  // The only screen of the new cinema, so it is also the first one. Its 80 seats come back in the
  // text "Düne (80 Pl.)" checked below.
  const int haus = Insert(
      QStringLiteral("INSERT INTO Haus (TheaterID, Haus, Sitze) VALUES (?, 'Düne', 80) RETURNING HausID"), {theater});
  auto form = Oeffnen();
  auto bearbeiten = [&form](int einsatzID, const TDialogEingabe& eingabe) {
    form->SetCurrentRow(Zeile(*form, einsatzID));
    // The driver has to exist before the action is triggered, because the modal dialog keeps
    // trigger from returning. The callback does the typing while the dialog is open.
    TModalDriver driver([&eingabe](TMassenprolongationDatenForm* dialog) {
      EXPECT_EQ(dialog->TitelLabel()->text(), QStringLiteral("Leihmietdaten bearbeiten"));
      auto* satz = dialog->findChild<TnoxEdit*>(QStringLiteral("LeihmieteEdit"));
      // A stored rate of 0.5 is shown as "50,0". This holds for the second call on the same row as
      // well, since the first one was cancelled and left no plan behind.
      EXPECT_EQ(satz->text(), QStringLiteral("50,0"));
      EXPECT_EQ(dialog->findChild<TnoxEdit*>(QStringLiteral("GarantieEdit"))->text(), QStringLiteral("0,00"));
      satz->setText(eingabe.Leihmiete);
      dialog->findChild<TnoxEdit*>(QStringLiteral("GarantieEdit"))->setText(eingabe.Garantie);
      dialog->findChild<TnoxEdit*>(QStringLiteral("NotizEdit"))->setText(eingabe.Notiz);
      if (eingabe.TheaterID > 0) {
        auto* kino = dialog->findChild<TnoxComboBox*>(QStringLiteral("TheaterIDComboBox"));
        // Setting the key in code is followed by calling the exit handler by hand, as if the user
        // had left the box. The choice of screen has to follow the new cinema.
        kino->SetItemKey(eingabe.TheaterID);
        kino->OnExitChange(kino);
      }
      KeepScreenshot(*dialog, QStringLiteral("massprol-dialog.png"));
      dialog->OKButtonClick();
      // A dialog still visible after OK has refused the input. It must be cancelled here,
      // otherwise it would stay open and the trigger call below would not return.
      if (dialog->isVisible())
        dialog->CancelButtonClick();
    });
    form->BearbeitenAction->trigger();
  };

  // unreadable input keeps the dialog open with the field's message and plans nothing
  bearbeiten(hundert, {QStringLiteral("abc"), QStringLiteral("0"), 0, QString()});
  EXPECT_TRUE(Recorder.Messages.join(QLatin1Char('\n')).contains(QStringLiteral("abc ist keine gültige")))
      << Recorder.Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(form->Einsatz(Zeile(*form, hundert)).ProlongationStatus, psOffen);

  // The same row again, now with valid input: "100" becomes 1000000 millionths, exactly the
  // highest rate allowed, "12,50" becomes 1250 cents, and the blanks around the note are removed.
  bearbeiten(hundert, {QStringLiteral("100"), QStringLiteral("12,50"), 0, QStringLiteral("  neu  ")});
  bearbeiten(zuHoch, {QStringLiteral("100,1"), QStringLiteral("0"), 0, QString()});
  bearbeiten(anderes, {QStringLiteral("45"), QStringLiteral("0"), theater, QString()});
  const engagements::TEinsatz& h = form->Einsatz(Zeile(*form, hundert));
  EXPECT_EQ(h.ProlongationStatus, psVorgesehen);
  EXPECT_EQ(h.LeihmieteNeu, TnoxSatz::FromMillionths(1000000));
  EXPECT_EQ(h.GarantieNeu, TnoxBetrag::FromCents(1250));
  EXPECT_EQ(h.Notiz, QStringLiteral("neu"));
  const engagements::TEinsatz& a = form->Einsatz(Zeile(*form, anderes));
  EXPECT_EQ(a.TheaterNeuID, theater);
  EXPECT_EQ(a.HausNeuID, haus); // the new cinema's first screen
  EXPECT_EQ(a.HausNeu, QStringLiteral("Düne (80 Pl.)"));
  // the dialog writes nothing
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBJahr = 2031")), 3);

  form->Ausfuehren();
  EXPECT_EQ(ExecSQLFloat(QStringLiteral("SELECT LMSatz FROM Einsatz WHERE EinsatzID = ?"), {Neu(91001)}), 1.0);
  // The row typed with 100,1 percent gets no second week, is reported once and is open again
  // afterwards. The other two rows of the same run are created all the same.
  EXPECT_EQ(Wochen(91002), 0);
  EXPECT_TRUE(FehlerGezeigt(QStringLiteral("Leihmiete größer als 100")));
  const int neu = Neu(91003);
  ASSERT_GT(neu, 0);
  // The new week must carry the operator of the chosen cinema, not the one of the week it
  // continues; cinema and screen have to match it.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT BetreiberID FROM Einsatz WHERE EinsatzID = ?"), {neu}), betreiber);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT TheaterID FROM Einsatz WHERE EinsatzID = ?"), {neu}), theater);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT HausID FROM Einsatz WHERE EinsatzID = ?"), {neu}), haus);
  EXPECT_EQ(form->Einsatz(Zeile(*form, zuHoch)).ProlongationStatus, psOffen);
}

// A cinema without screens leaves the screen list without choice (key -1): the dialog stays open
// and names the list, and nothing is planned with a screen that does not exist.
TEST_F(TMassenprolongationTest, RowDialogWithoutScreenPlansNothing)
{
  const int einsatz = Woche(91001);
  const int ohneSaal =
      Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID) SELECT 'Kino ohne Saal', "
                            "BetreiberID, AdresseID FROM Theater WHERE TheaterID = ? RETURNING TheaterID"),
             {Kino.TheaterID});
  auto form = Oeffnen();
  form->SetCurrentRow(Zeile(*form, einsatz));
  // Both variables start with values the checks below reject, so the test fails if the callback
  // never runs.
  int hausKey = 0;
  bool offen = false;
  TModalDriver driver([&](TMassenprolongationDatenForm* dialog) {
    auto* kino = dialog->findChild<TnoxComboBox*>(QStringLiteral("TheaterIDComboBox"));
    kino->SetItemKey(ohneSaal);
    kino->OnExitChange(kino);
    hausKey = dialog->findChild<TnoxComboBox*>(QStringLiteral("HausIDComboBox"))->ItemKey();
    dialog->OKButtonClick();
    // The visibility is noted before the dialog is cancelled, because by the time the trigger call
    // returns it is closed in either case.
    offen = dialog->isVisible();
    if (offen)
      dialog->CancelButtonClick();
  });
  form->BearbeitenAction->trigger();
  EXPECT_EQ(hausKey, -1);
  EXPECT_TRUE(offen);
  EXPECT_TRUE(Recorder.Messages.join(QLatin1Char('\n')).contains(QStringLiteral("keine gültige Auswahl")))
      << Recorder.Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(form->Einsatz(Zeile(*form, einsatz)).ProlongationStatus, psOffen);
}

TEST_F(TMassenprolongationTest, FailingJobInsertCostsOnlyItsOwnRow)
{
  // All three rows are fixed prices, so each run step has something to write: a posting, a print
  // job and a DispoDiff row. The failing one is in the middle, which shows that the run goes on
  // after it.
  const int erste = Woche(91001, 0, 100);
  const int kaputt = Woche(91002, 0, 100);
  const int dritte = Woche(91003, 0, 100);
  // The function looks up the booking number through the new print job's EinsatzID. That works
  // because the week was inserted earlier in the same transaction, and it means the error strikes
  // after the week already exists.
  ExecSQLCommand(QStringLiteral(
      "CREATE FUNCTION test_kaputt() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF (SELECT TBNr FROM Einsatz WHERE EinsatzID = NEW.EinsatzID) = 91002 THEN RAISE EXCEPTION 'Schritt gestört'; "
      "END IF; RETURN NEW; END $$"));
  ExecSQLCommand(QStringLiteral(
      "CREATE TRIGGER test_kaputt BEFORE INSERT ON TBDruck FOR EACH ROW EXECUTE FUNCTION test_kaputt()"));
  auto form = Oeffnen();
  for (int id : {erste, kaputt, dritte})
    Planen(*form, id);
  form->Ausfuehren();
  EXPECT_TRUE(FehlerGezeigt(QStringLiteral("Fehler beim Erzeugen des Druckjobs")));
  EXPECT_EQ(Wochen(91002), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Buchung b JOIN Einsatz e ON e.EinsatzID = b.EinsatzID "
                                   "WHERE e.TBNr = 91002 AND e.TBWoche = 2")),
            0);
  // The key of the week that was rolled back is not known here, so the check looks for any
  // DispoDiff row whose engagement no longer exists.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM DispoDiff d WHERE NOT EXISTS (SELECT 1 FROM Einsatz e "
                                   "WHERE e.EinsatzID = d.EinsatzID)")),
            0);
  for (int tbNr : {91001, 91003}) {
    const int neu = Neu(tbNr);
    ASSERT_GT(neu, 0) << tbNr;
    EXPECT_EQ(Zeilen("Buchung", neu), 1);
    EXPECT_EQ(Zeilen("DispoDiff", neu), 1);
    EXPECT_EQ(Zeilen("TBDruck", neu), 1);
  }
  EXPECT_EQ(form->Einsatz(Zeile(*form, kaputt)).ProlongationStatus, psOffen);
  // The failed row's transaction must have been ended as well; one left open would draw later
  // statements into it.
  EXPECT_FALSE(noxGlobals->InTransaction());
}

TEST_F(TMassenprolongationTest, TwoWorkstationsCreateEachNextWeekOnce)
{
  const int erste = Woche(91001);
  const int zweite = Woche(91002);
  std::unique_ptr<TnoxGlobals> zweiterPlatz = NewSession();
  zweiterPlatz->SilentMode = true;
  auto unsere = Oeffnen();
  std::unique_ptr<TMassenprolongationForm> andere;
  {
    // The second session is current only inside this block. The form is opened and its rows are
    // planned there, so both workstations hold plans for the same two bookings before anyone runs.
    TUseSession use(*zweiterPlatz);
    andere = Oeffnen();
    for (int id : {erste, zweite})
      Planen(*andere, id);
  }
  for (int id : {erste, zweite})
    Planen(*unsere, id);
  // The log may already hold entries, so its length is noted now and compared after the run. An
  // unchanged length means that the skipped row was not reported.
  const qsizetype geloggt = noxGlobals->ZRLog().size();
  {
    // a third workstation prolongs the first row and holds its transaction open: our run waits
    // on the row and then skips it without a message
    THoldingSession halter(fDatabase->Params(), [erste](TnoxGlobals& session) {
      // Locking the row first is what makes our run wait. The second week inserted next becomes
      // visible to it only once this transaction has ended.
      session.Run(QStringLiteral("SELECT 1 FROM Einsatz WHERE EinsatzID = ? FOR UPDATE"), {erste});
      session.Run(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                 "TerminVon, TerminBis, LMSatz) SELECT TBNr, 2, TBJahr, FilmID, TheaterID, HausID, "
                                 "BetreiberID, TerminVon + 7, TerminBis + 7, LMSatz FROM Einsatz WHERE EinsatzID = ?"),
                  {erste});
    });
    unsere->Ausfuehren();
    halter.Join();
    // Without this check the test could pass although the two runs never met. It proves that there
    // really was a wait.
    EXPECT_TRUE(halter.Waited());
  }
  // One week each, but from different hands: that of 91001 comes from the holding session, that of
  // 91002 from our own run.
  EXPECT_EQ(Wochen(91001), 1);
  EXPECT_EQ(Wochen(91002), 1);
  EXPECT_EQ(noxGlobals->ZRLog().size(), geloggt);
  {
    // the second workstation planned before those runs: it creates nothing twice, and says nothing
    TUseSession use(*zweiterPlatz);
    andere->Ausfuehren();
    EXPECT_TRUE(zweiterPlatz->ZRLog().isEmpty()) << zweiterPlatz->ZRLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(andere->Einsatz(Zeile(*andere, erste)).ProlongationStatus, psProlongiert);
    EXPECT_EQ(andere->Einsatz(Zeile(*andere, zweite)).ProlongationStatus, psProlongiert);
    // The form is destroyed while its own session is still the current one, not after the block
    // has switched back.
    andere.reset();
  }
  EXPECT_EQ(Wochen(91001), 1);
  EXPECT_EQ(Wochen(91002), 1);
  EXPECT_TRUE(Recorder.Errors.isEmpty());
}

TEST_F(TMassenprolongationTest, WheelMovesTheCurrentRowByOne)
{
  for (int tbNr : {91001, 91002, 91003})
    Woche(tbNr);
  auto form = Oeffnen();
  ASSERT_EQ(form->CurrentRow(), 0);
  QWidget* viewport = qobject_cast<QAbstractScrollArea*>(form->Grid())->viewport();
  auto drehen = [viewport](int delta) {
    // 120 is one notch of a wheel in Qt's units, and a negative value turns towards the user, here
    // to the next row. The event goes to the viewport, where a scroll area receives its wheel
    // input.
    QWheelEvent rad(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &rad);
  };
  // From row 0 the three turns down lead to 1, 2 and again 2, as there is no fourth row. One turn
  // up then gives 1.
  drehen(-120);
  EXPECT_EQ(form->CurrentRow(), 1);
  drehen(-120);
  drehen(-120); // the last row stays current
  EXPECT_EQ(form->CurrentRow(), 2);
  drehen(120);
  EXPECT_EQ(form->CurrentRow(), 1);
}

TEST_F(TMassenprolongationTest, ClosingWithPlansAsksFirst)
{
  const int id = Woche(91001);
  auto form = Oeffnen();
  Planen(*form, id);
  form->reject(); // the recorder answers No
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Recorder.Questions.value(0),
            QStringLiteral("ACHTUNG: Sie haben die Prolongationen noch nicht ausgeführt!\nTrotzdem schließen?"));
  // The queued answer serves the next question, so the second attempt closes the form. The plan is
  // dropped with it and no week is written.
  Recorder.Answers.push_back(true);
  form->reject();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Wochen(91001), 0);
}

} // namespace
