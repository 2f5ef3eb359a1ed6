// The mass change: what a run writes row by row, what it refuses, and that a cancelled run and
// bad input leave the database as it was.

#include "EinsatzRecordTestSupport.h"
#include "engagements/DispochefFormUnit.h"
#include "engagements/EinsatzFilterungUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "support/HoldingSession.h"
#include "support/Screenshots.h"

#include "ui_DispochefForm.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

// Thursday: the play week of the home country starts on it.
const QDate kVon(2026, 1, 8);

// Fixture for the mass change, run against a real database. SetUp creates three bookings of one
// play week and replaces the message and question services by recorders, so a run never waits for
// a user. A test builds the window with Form(), ticks rows, types values with Eingeben() and calls
// Ausfuehren(). It then compares single columns through Wert(), the whole state through Stand(),
// and the window's own account through Ergebnis(). TearDown puts the form services back.
class TDispochefTest : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    noxFormServices().ShowMessage = [this](const QString& text) { Meldungen.append(text); };
    // The question is always answered with yes, so a run goes ahead once it asks. An empty Fragen
    // therefore proves that the run stopped before the question.
    noxFormServices().AskYesNo = [this](const QString& text, const QString&) {
      Fragen.append(text);
      return true;
    };
    // Counted before a test can start a run, because Protokolle() subtracts it. Logs of this type
    // that already exist then don't count as the test's own.
    fDemoProtokolle = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Protokoll WHERE ProtokollTyp = 6"));
    Kino = NewKino(1);
    // Three rows of one play week; different rates fix their order in the list.
    A = Einsatz(100, QStringLiteral("0.4"));
    B = Einsatz(101, QStringLiteral("0.5"));
    C = Einsatz(102, QStringLiteral("0.6"));
  }
  void TearDown() override
  {
    // The replaced services capture this fixture, and one test's handler captures a local list.
    // They have to be gone before those objects are.
    ResetFormServices();
    TEinsatzRecordTest::TearDown();
  }

  // Makes week 1 of 2026 for the given number and returns its ID. The rate is a fraction, so "0.4"
  // is shown as 40,0%. With kVon = 08.01.2026 the run ends on 12.01. and payment falls on 07.02.;
  // the expected dates in the tests build on these distances.
  int Einsatz(int tbNr, const QString& satz)
  {
    const int id = NewEinsatz(Kino, tbNr, 1, 2026, kVon);
    // the settlement is not yet due: an overdue one (state 3) leaves the list of the mass change
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = ?, LMGarantie = 100, TerminBis = TerminVon + 4, "
                                  "Zahlungstermin = TerminVon + 30, Abrechnungstermin = current_date + 10 "
                                  "WHERE EinsatzID = ?"),
                   {satz, id});
    return id;
  }

  // SQLWhere has to be set before ListeFuellen(), which reads the candidates with it. The rows
  // come back unticked, so a test must tick what it wants changed.
  std::unique_ptr<TDispochefForm> Form(const QString& where = QStringLiteral(" WHERE TBNr BETWEEN 100 AND 102"))
  {
    auto form = std::make_unique<TDispochefForm>();
    form->SQLWhere = where;
    form->ListeFuellen();
    return form;
  }

  // Fills the three inputs as a user would type them: the rate in percent ("45" becomes 0.45), the
  // guarantee with a decimal comma, the date as TT.MM.JJJJ. An empty string means that this value
  // is not to be changed.
  static void Eingeben(TDispochefForm& form, const QString& satz, const QString& garantie, const QString& termin)
  {
    form.Controls().LMComboBox->setEditText(satz);
    form.Controls().GarantieEdit->setText(garantie);
    form.Controls().TerminEdit->setText(termin);
  }

  // The column name goes into the SQL text itself and only the ID is bound, so pass nothing but
  // fixed column names. The cast to text makes the column's scale part of the comparison: 0.45
  // reads as "0.450000" and 250 as "250.00".
  static QString Wert(const QString& spalte, int id)
  {
    return ExecSQLString(QStringLiteral("SELECT %1::text FROM Einsatz WHERE EinsatzID = ?").arg(spalte), {id});
  }

  // What the database holds of the three rows, to compare before and after.
  static QString Stand()
  {
    // There is no WHERE, so a change to any booking shows up, not just one to A, B or C. Sorting
    // by EinsatzID keeps the string stable between two calls, and the appended count of TBDruck
    // reveals added or removed print rows.
    return ExecSQLString(QStringLiteral(
        "SELECT string_agg(concat_ws('|', EinsatzID, LMSatz, LMGarantie, TerminVon, TerminBis, Zahlungstermin, "
        "Abrechnungstermin), ';' ORDER BY EinsatzID) || (SELECT count(*) FROM TBDruck) FROM Einsatz"));
  }

  // The job logs of mass changes written by the test (the demo data has one of its own).
  int Protokolle() const
  {
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM Protokoll WHERE ProtokollTyp = 6")) - fDemoProtokolle;
  }

  TKino Kino;
  int fDemoProtokolle = 0;
  // IDs of the bookings 100, 101 and 102, with rates 40, 50 and 60 %. The list shows them in this
  // order, so A is row 0, B row 1 and C row 2 for Markieren().
  int A = 0;
  int B = 0;
  int C = 0;
  // Both lists grow over the whole test. A test that looks at several runs one by one has to clear
  // them in between.
  QStringList Meldungen;
  QStringList Fragen;
};

TEST_F(TDispochefTest, ListsTheActiveRowsOfTheBracketedConditionAndNothingWithoutOne)
{
  // A cancelled row matching the first alternative: appended without brackets the status
  // condition would bind to the second alternative only and list it.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = '2026-01-02' WHERE EinsatzID = ?"), {A});
  auto form = Form(QStringLiteral(" WHERE TBNr = 100 OR TBNr = 101"));
  EXPECT_EQ(form->EinsatzIDs(), QList<int>{B});
  ASSERT_EQ(form->Controls().ListBox->count(), 1);
  EXPECT_EQ(form->Controls().ListBox->item(0)->text(),
            QStringLiteral("101-1/26 - Brücke - 08.01.2026 - 12.01.2026 - 50,0% - 100,00€ - Flensburg - Hafenkino - "
                           "Saal 1"));
  EXPECT_EQ(form->Controls().ListBox->item(0)->checkState(), Qt::Unchecked);

  // An empty condition must list nothing rather than every booking. A valid rate is entered, so
  // the disabled button can only come from the empty list. Calling Ausfuehren() directly goes past
  // the button and shows that the run itself also stops, before the question and without a log.
  auto leer = Form(QString());
  EXPECT_TRUE(leer->EinsatzIDs().isEmpty());
  Eingeben(*leer, QStringLiteral("45"), QString(), QString());
  EXPECT_FALSE(leer->Controls().ExecuteButton->isEnabled());
  leer->Ausfuehren();
  EXPECT_TRUE(Fragen.isEmpty());
  EXPECT_EQ(Protokolle(), 0);
}

// The engagement window's condition may be text the user typed: the candidates are only read with
// it. A text that tries to write is refused with a German message, lists nothing, and changes
// nothing; a condition ending in a comment still gets its status condition.
TEST_F(TDispochefTest, TheConditionIsOnlyReadAndATextThatWritesIsRefused)
{
  // The write hides inside a function call, so the condition is still a single SELECT and counting
  // statements would not catch it. Only reading in a mode that forbids writes refuses it.
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION probe_schreiben() RETURNS boolean LANGUAGE sql AS "
                                "'UPDATE Einsatz SET LMGarantie = 999 RETURNING true'"));
  const QString vorher = Stand();
  struct TCase
  {
    const char* Bedingung;
    QString Meldung;
  };
  // The first condition is one statement and has to fail on the write itself; the other two fail
  // because they hold more than one. In the second, the carriage return ends the SQL comment, so
  // what follows it counts as statements although it looks commented out.
  const TCase cases[] = {
      {" WHERE TBNr BETWEEN 100 AND 102 AND probe_schreiben()", kNurLesen},
      {" WHERE TBNr = 100 --\r; COMMIT; UPDATE Einsatz SET LMGarantie = 999", kEinsatzNurEineAnweisung},
      {" WHERE TBNr = 100; UPDATE Einsatz SET LMGarantie = 999", kEinsatzNurEineAnweisung},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bedingung);
    Meldungen.clear();
    QStringList fehler;
    noxFormServices().ShowDatabaseError = [&fehler](const QString& prefix, const std::exception& error) {
      const auto* nox = dynamic_cast<const ENoxError*>(&error);
      fehler.append(prefix + (nox ? nox->Message() : QString::fromLocal8Bit(error.what())));
    };
    auto form = Form(QString::fromUtf8(c.Bedingung));
    // The refusal may arrive as a plain message or as a database error. Adding both lists accepts
    // either way but demands exactly one message in total.
    EXPECT_EQ(Meldungen + fehler, QStringList{c.Meldung});
    EXPECT_TRUE(form->EinsatzIDs().isEmpty());
    EXPECT_EQ(Stand(), vorher);
    // A refused read must not leave its transaction open, or later statements of this session
    // would run inside it.
    EXPECT_FALSE(noxGlobals->InTransaction());
  }

  // A cancelled row: the status condition after the comment still leaves it out.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = '2026-01-02' WHERE EinsatzID = ?"), {A});
  // The condition ends in a line comment, so a status condition appended on the same line would
  // become part of that comment. A would then be listed despite its cancellation.
  auto form = Form(QStringLiteral(" WHERE TBNr BETWEEN 100 AND 102 -- drei Buchungen"));
  EXPECT_EQ(form->EinsatzIDs(), QList<int>({B, C}));
  form->AlleMarkieren(true);
  Eingeben(*form, QString(), QStringLiteral("250"), QString());
  form->Ausfuehren();
  EXPECT_EQ(Wert(QStringLiteral("LMGarantie"), B), QStringLiteral("250.00"));
  EXPECT_EQ(Wert(QStringLiteral("LMGarantie"), C), QStringLiteral("250.00"));
  EXPECT_EQ(Wert(QStringLiteral("LMGarantie"), A), QStringLiteral("100.00"));
}

TEST_F(TDispochefTest, SelectionButtons)
{
  auto form = Form();
  // Starting with only row 1 ticked gives the inversion a mixed state to work on: rows 0 and 2 end
  // up ticked, row 1 does not. The two buttons after it then start from a state they have to
  // change.
  form->Markieren(1, true);
  form->Controls().InvertierenButton->click();
  const auto markiert = [&](int i) { return form->Controls().ListBox->item(i)->checkState() == Qt::Checked; };
  EXPECT_TRUE(markiert(0) && !markiert(1) && markiert(2));
  form->Controls().KeinenButton->click();
  EXPECT_FALSE(markiert(0) || markiert(1) || markiert(2));
  form->Controls().AlleButton->click();
  EXPECT_TRUE(markiert(0) && markiert(1) && markiert(2));
}

// Ticks the first and last row and leaves B between them, so a run that went by position or took
// the whole list would show in B's guarantee.
TEST_F(TDispochefTest, AGuaranteeAloneChangesOnlyTheGuaranteeOfTheTickedRowsAndIsLogged)
{
  auto form = Form();
  form->Markieren(0, true);
  form->Markieren(2, true);
  // German notation: the point groups thousands and the comma starts the decimals, so this is
  // 1250.50. The result text writes it back without grouping, as 1250,50€.
  Eingeben(*form, QString(), QStringLiteral("1.250,5"), QString());
  form->Ausfuehren();

  EXPECT_EQ(Fragen, QStringList{QStringLiteral("Wollen Sie wirklich alle markierten Einsätze ändern?\r\n"
                                               "Rückgängigmachen ist nach erfolgtem Durchlauf NICHT möglich!!!")});
  EXPECT_EQ(Wert(QStringLiteral("LMGarantie"), A), QStringLiteral("1250.50"));
  EXPECT_EQ(Wert(QStringLiteral("LMGarantie"), C), QStringLiteral("1250.50"));
  EXPECT_EQ(Wert(QStringLiteral("LMGarantie"), B), QStringLiteral("100.00"));
  EXPECT_EQ(Wert(QStringLiteral("LMSatz"), A), QStringLiteral("0.400000"));
  EXPECT_EQ(Wert(QStringLiteral("TerminVon"), A), QStringLiteral("2026-01-08"));

  // The blank line and the heading for later weeks are there even when no later week exists, so
  // the result of a successful run always ends with them.
  const QStringList erwartet{QStringLiteral("Garantie geändert von 100,00€ auf 1250,50€ bei TB: 100-1/26"),
                             QStringLiteral("Garantie geändert von 100,00€ auf 1250,50€ bei TB: 102-1/26"), QString(),
                             QStringLiteral("Unberücksichtigte Prolongationen:")};
  EXPECT_EQ(form->Ergebnis(), erwartet);
  ASSERT_EQ(Protokolle(), 1);
  const int id = form->Protokoll().ProtokollID();
  // The stored log is the same text as the window's result, joined with CR LF and without a line
  // end after the last line.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Protokoll FROM Protokoll WHERE ProtokollID = ?"), {id}),
            form->Ergebnis().join(QStringLiteral("\r\n")));
  EXPECT_TRUE(
      ExecSQLString(QStringLiteral("SELECT Titel FROM Protokoll WHERE ProtokollTyp = 6 AND ProtokollID = ?"), {id})
          .startsWith(QStringLiteral("Massenänderungen von ")));
  // Only the changed rows are named, in list order, so the unticked B is missing. Until the window
  // is closed with its button this condition stands beside SQLWhere and does not replace it.
  EXPECT_EQ(form->NewSQLWhere(), QStringLiteral(" WHERE EinsatzID in (%1,%2)").arg(A).arg(C));

  // "Schließen" hands the changed rows back to the opener
  form->Controls().CloseButton->click();
  EXPECT_EQ(form->SQLWhere, form->NewSQLWhere());
}

TEST_F(TDispochefTest, ARowSettledMeanwhileIsLoggedAndTheRowsAfterItStillChange)
{
  auto form = Form();
  form->AlleMarkieren(true);
  Eingeben(*form, QStringLiteral("45"), QString(), QString());
  // another workstation settles B after the list was read, and prolongs C
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher) VALUES (?, 12)"), {B});
  NewEinsatz(Kino, 102, 2, 2026, kVon.addDays(7));
  NewEinsatz(Kino, 102, 3, 2026, kVon.addDays(14));
  form->Ausfuehren();

  EXPECT_EQ(Wert(QStringLiteral("LMSatz"), A), QStringLiteral("0.450000"));
  EXPECT_EQ(Wert(QStringLiteral("LMSatz"), B), QStringLiteral("0.500000"));
  EXPECT_EQ(Wert(QStringLiteral("LMSatz"), C), QStringLiteral("0.450000"));
  // the later weeks stay as they are and are listed at the end
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBNr = 102 AND LMSatz = 0.5")), 2);
  // B's error takes its place between the two successes: a refused row is logged and skipped, and
  // does not undo or end the run. The last line names the changed booking and then the week
  // numbers left alone.
  const QStringList erwartet{QStringLiteral("LMSatz geändert von 40,0% auf 45,0% bei TB: 100-1/26"),
                             QStringLiteral("ERROR: Diese TB ist bereits abgerechnet: 101-1/26"),
                             QStringLiteral("LMSatz geändert von 60,0% auf 45,0% bei TB: 102-1/26"),
                             QString(),
                             QStringLiteral("Unberücksichtigte Prolongationen:"),
                             QStringLiteral("102-1/26: 2,3")};
  EXPECT_EQ(form->Ergebnis(), erwartet);
  EXPECT_EQ(Protokolle(), 1);
}

TEST_F(TDispochefTest, ADateChangeKeepsLengthAndDueDatesAndNoticesOnlyPrintedConfirmations)
{
  // B's confirmation was printed and a reminder waits; A never had a printed one
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, Datum) VALUES (?, 0, '2026-01-02')"), {B});
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art) VALUES (?, 1)"), {B});
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art) VALUES (?, 1)"), {A});
  auto form = Form();
  form->Markieren(0, true);
  form->Markieren(1, true);
  Eingeben(*form, QString(), QString(), QStringLiteral("15.01.2026"));
  form->Ausfuehren();

  // The start moves by 7 days and the other dates move with it: the end from 12.01. to 19.01.,
  // payment from 07.02. to 14.02., and the settlement from 10 to 17 days after today.
  for (int id : {A, B}) {
    EXPECT_EQ(Wert(QStringLiteral("TerminVon"), id), QStringLiteral("2026-01-15"));
    EXPECT_EQ(Wert(QStringLiteral("TerminBis"), id), QStringLiteral("2026-01-19"));
    EXPECT_EQ(Wert(QStringLiteral("Zahlungstermin"), id), QStringLiteral("2026-02-14"));
    EXPECT_EQ(Wert(QStringLiteral("Abrechnungstermin"), id),
              ExecSQLString(QStringLiteral("SELECT (current_date + 17)::text")));
  }
  EXPECT_EQ(Wert(QStringLiteral("TerminVon"), C), QStringLiteral("2026-01-08"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(Art::text, ',' ORDER BY TBDruckID) FROM TBDruck "
                                         "WHERE EinsatzID = ?"),
                          {A}),
            QStringLiteral("1"));
  // Among B's undated rows the waiting one of Art 1 is gone, and a single one of Art 3 holds the
  // old period as its text. The dated row is left out by the condition. A, never printed, keeps
  // its Art 1 row unchanged.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(Art || ':' || COALESCE(Drucktext, ''), ',' "
                                         "ORDER BY TBDruckID) FROM TBDruck WHERE EinsatzID = ? AND Datum IS NULL"),
                          {B}),
            QStringLiteral("3:08.01.2026-12.01.2026"));
  EXPECT_EQ(form->Ergebnis().mid(0, 2),
            (QStringList{QStringLiteral("Termin geändert von 08.01.2026 auf 15.01.2026 bei TB: 100-1/26"),
                         QStringLiteral("Termin geändert von 08.01.2026 auf 15.01.2026 bei TB: 101-1/26")}));
}

TEST_F(TDispochefTest, RowsThatWouldLeaveThePlayWeekOrLoseTheirFlatPriceAreRefusedWhole)
{
  // A flat price: rate 0 without a settlement yet
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0 WHERE EinsatzID = ?"), {C});
  auto form = Form();
  // The guarantee of 200 would be acceptable for C on its own, but the rate is not. C must keep
  // both old values, because a row is changed completely or not at all.
  form->AlleMarkieren(true);
  Eingeben(*form, QStringLiteral("45"), QStringLiteral("200"), QString());
  form->Ausfuehren();
  EXPECT_TRUE(form->Ergebnis().contains(QStringLiteral("ERROR: Festpreise können nicht massengeändert werden: "
                                                       "102-1/26")));
  EXPECT_EQ(Wert(QStringLiteral("LMSatz"), C), QStringLiteral("0.000000"));
  EXPECT_EQ(Wert(QStringLiteral("LMGarantie"), C), QStringLiteral("100.00"));
  EXPECT_EQ(Wert(QStringLiteral("LMGarantie"), A), QStringLiteral("200.00"));

  // Sunday + 4 days passes the Wednesday that ends the play week
  auto zweiter = Form(QStringLiteral(" WHERE TBNr = 100"));
  zweiter->Markieren(0, true);
  // 18.01.2026 is a Sunday, and the kept length of 4 days ends on Thursday 22.01., one day after
  // the play week's last Wednesday. The rate of 50 is valid but falls with the date, so A keeps
  // the 0.45 from the first run.
  Eingeben(*zweiter, QStringLiteral("50"), QString(), QStringLiteral("18.01.2026"));
  zweiter->Ausfuehren();
  EXPECT_EQ(zweiter->Ergebnis().value(0),
            QStringLiteral("ERROR: Spielzeit überschreitet eine Spielwoche bei TB: 100-1/26"));
  EXPECT_EQ(Wert(QStringLiteral("TerminVon"), A), QStringLiteral("2026-01-08"));
  EXPECT_EQ(Wert(QStringLiteral("LMSatz"), A), QStringLiteral("0.450000"));
}

TEST_F(TDispochefTest, CancellingDuringTheRunLeavesTheDatabaseUnchangedAndWritesNoJobLog)
{
  auto form = Form();
  form->AlleMarkieren(true);
  Eingeben(*form, QStringLiteral("45"), QStringLiteral("10"), QStringLiteral("15.01.2026"));
  const QString vorher = Stand();
  QString waehrendDesLaufs;
  QString imLauf;
  // the third row is reached after two rows were changed inside the open transaction
  QObject::connect(form->Controls().ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int wert) {
    if (wert != 2)
      return;
    imLauf = Wert(QStringLiteral("LMSatz"), A);
    // Wert() reads through the run's own session and sees the uncommitted rate. A second session
    // sees only what is committed, so the two values together prove that nothing was written
    // early.
    auto andere = NewSession();
    QSqlQuery satz = andere->Run(QStringLiteral("SELECT LMSatz::text FROM Einsatz WHERE EinsatzID = %1").arg(A));
    waehrendDesLaufs = satz.next() ? satz.value(0).toString() : QString();
    form->Controls().CancelButton->click();
  });
  form->Ausfuehren();

  // changed in the run's transaction, unseen by another workstation, then undone
  EXPECT_EQ(imLauf, QStringLiteral("0.450000"));
  EXPECT_EQ(waehrendDesLaufs, QStringLiteral("0.400000"));
  EXPECT_EQ(Stand(), vorher);
  EXPECT_EQ(Protokolle(), 0);
  EXPECT_EQ(form->Ergebnis(),
            QStringList{QStringLiteral("Abbrechen durch Benutzer. Alle Änderungen wurden aufgehoben.")});
  // With nothing changed there is no condition to hand back, and so closing the window below
  // leaves the opener's SQLWhere as it was.
  EXPECT_TRUE(form->NewSQLWhere().isEmpty());
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(form->Controls().ProgressBar->value(), 0);
  form->Controls().CloseButton->click();
  EXPECT_EQ(form->SQLWhere, QStringLiteral(" WHERE TBNr BETWEEN 100 AND 102"));
}

TEST_F(TDispochefTest, BadInputIsRefusedBeforeTheQuestionAndChangesNothing)
{
  // Each row has one wrong input and the exact message for it. "abc" as a rate gets the same
  // message as 0, and 100,1 lies just above the highest rate. 31.02.2026 fails as a date, while
  // the two other dates are real but out of range. The last two rows pair a valid rate with a bad
  // guarantee, which must stop the whole run.
  const struct
  {
    const char* Satz;
    const char* Garantie;
    const char* Termin;
    const char* Meldung;
  } faelle[] = {
      {"0", "", "", "Festpreise können nicht massengeändert werden!"},
      {"abc", "", "", "Festpreise können nicht massengeändert werden!"},
      {"100,1", "", "", "Ungültiger Leihmietsatz!"},
      {"-5", "", "", "Ungültiger Leihmietsatz!"},
      {"", "", "1.1.1990", "Ungültiger Starttermin! (zu weit in Vergangenheit oder Zukunft: 1.1.1990)"},
      {"", "", "26.02.2034", "Ungültiger Starttermin! (zu weit in Vergangenheit oder Zukunft: 26.02.2034)"},
      {"", "", "31.02.2026", "Ungültiger Starttermin! (erforderliches Format: TT.MM.JJJJ)"},
      {"45", "abc", "", "Ungültige Garantie!"},
      {"45", "99999999999999999999", "", "Ungültige Garantie!"}, // more than an amount holds
  };
  const QString vorher = Stand();
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Meldung);
    Meldungen.clear();
    auto form = Form();
    form->AlleMarkieren(true);
    Eingeben(*form, QString::fromUtf8(fall.Satz), QString::fromUtf8(fall.Garantie), QString::fromUtf8(fall.Termin));
    form->Ausfuehren();
    EXPECT_EQ(Meldungen, QStringList{QString::fromUtf8(fall.Meldung)});
  }
  // Checked before the accepted run below, which does ask its question and would fill the list.
  EXPECT_TRUE(Fragen.isEmpty());
  EXPECT_EQ(Stand(), vorher);
  EXPECT_EQ(Protokolle(), 0);

  // the edges that are accepted: 100 % and the first start date the program takes
  Meldungen.clear();
  auto form = Form();
  form->Markieren(0, true);
  // 24.07.1998 is a Friday, so with 4 days added the run ends on Tuesday 28.07. and stays within
  // its play week. Only the lower date limit is tested here.
  Eingeben(*form, QStringLiteral("100"), QString(), QStringLiteral("24.07.1998"));
  form->Ausfuehren();
  EXPECT_TRUE(Meldungen.isEmpty()) << Meldungen.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Wert(QStringLiteral("LMSatz"), A), QStringLiteral("1.000000"));
  EXPECT_EQ(Wert(QStringLiteral("TerminVon"), A), QStringLiteral("1998-07-24"));
}

TEST_F(TDispochefTest, AConcurrentEditIsWaitedForAndItsValuesAreTheOnesChanged)
{
  auto form = Form();
  form->Markieren(0, true);
  Eingeben(*form, QString(), QString(), QStringLiteral("15.01.2026"));
  // the other workstation shortens A and moves its payment date, and holds that open
  THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
    session.Run(QStringLiteral("UPDATE Einsatz SET TerminBis = TerminVon + 2, Zahlungstermin = TerminVon + 40, "
                               "LMGarantie = 333 WHERE EinsatzID = %1")
                    .arg(A));
  });
  form->Ausfuehren();
  andere.Join();

  // Without this check the dates below could also come from a run that never met the lock.
  EXPECT_TRUE(andere.Waited());
  EXPECT_EQ(Wert(QStringLiteral("TerminVon"), A), QStringLiteral("2026-01-15"));
  // All values follow from the other workstation's edit: 15.01. plus 2 days is 17.01., and plus 40
  // days is 24.02. Working from the old list would give 19.01. and 14.02. The guarantee was not
  // entered, so its 333 has to survive.
  EXPECT_EQ(Wert(QStringLiteral("TerminBis"), A), QStringLiteral("2026-01-17"));
  EXPECT_EQ(Wert(QStringLiteral("Zahlungstermin"), A), QStringLiteral("2026-02-24"));
  EXPECT_EQ(Wert(QStringLiteral("LMGarantie"), A), QStringLiteral("333.00"));
}

TEST_F(TDispochefTest, TheResultFileIsUtf8AndTheWindowClosesWithoutHandingBack)
{
  auto form = Form();
  form->Markieren(0, true);
  Eingeben(*form, QString(), QStringLiteral("5"), QString());
  form->Ausfuehren();
  QTemporaryDir ordner;
  QString vorschlag;
  // Stands in for the file dialog: it records the suggested name and returns a path in the
  // temporary folder, which is removed at the end of the test.
  form->SaveFileName = [&](const QString& name) {
    vorschlag = name;
    return ordner.filePath(QStringLiteral("erg.txt"));
  };
  form->show();
  ASSERT_TRUE(form->Controls().SaveButton->isEnabled());
  KeepScreenshot(*form, QStringLiteral("dispochef-DispochefForm.png"));
  form->Controls().SaveButton->click();

  EXPECT_TRUE(vorschlag.startsWith(QStringLiteral("Massenänderungen")) && vorschlag.endsWith(QStringLiteral(".txt")));
  QFile datei(ordner.filePath(QStringLiteral("erg.txt")));
  ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
  // Compared as bytes, so the encoding of ä and € and the CR LF line ends count too, and a byte
  // order mark would fail. Unlike the log in the database, the file also has a line end after its
  // last line.
  EXPECT_EQ(datei.readAll(), QStringLiteral("Garantie geändert von 100,00€ auf 5,00€ bei TB: 100-1/26\r\n\r\n"
                                            "Unberücksichtigte Prolongationen:\r\n")
                                 .toUtf8());
  EXPECT_EQ(form->result(), QDialog::Rejected);
  // Although a row was changed, saving leaves the opener's condition alone; the new one is taken
  // over by the close button.
  EXPECT_EQ(form->SQLWhere, QStringLiteral(" WHERE TBNr BETWEEN 100 AND 102"));
}

} // namespace
