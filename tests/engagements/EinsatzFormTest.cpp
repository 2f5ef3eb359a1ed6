// The engagement window on a real database: start modes, every filter path, the history and saved
// filters, the sums beside the rows shown, the row change and the script's view of the row.

#include "EinsatzRecordTestSupport.h"
#include "EinsatzSummenTestSupport.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzDatenUnitV2.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzListeUnit.h"
#include "engagements/EinsatzSeitenUnit.h"
#include "engagements/EinsatzVokabularUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/BuchungUnit.h"
#include "shell/core/TBDruckUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include "ui_EinsatzDatenFormV2.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace {

// Drives the engagement window on a real database and checks that the condition, the rows shown
// and the sums change together or not at all. A case starts from an emptied Einsatz table and
// cleared filter settings, mostly fills it with Bestand and opens the window with Form, which
// stores the start mode before the window is built. Messages, errors and prompt answers run
// through the recorder, so a case can read what was reported and supply what a user would enter.
// IDs and ExpectSumsDescribeList then read the window back. A derived fixture adds a list of more
// than two pages to test reading in pages.
class EinsatzForm : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    fRecorder = std::make_unique<TFormServicesRecorder>();
    // the template's demo engagements would mix with the rows of each case
    ExecSQLCommand(QStringLiteral("TRUNCATE Einsatz CASCADE"));
    Kino = NewKino(NewLand(0));
    QSettings settings = ProgramSettings();
    settings.remove(QStringLiteral("Einstellungen/Programmstart/Einsatzfilter"));
    // The group named after the database holds LastSQL and LastID, which would otherwise reach the
    // next case.
    settings.remove(Session().Datenbankname());
  }
  void TearDown() override
  {
    // The window goes before the recorder, so that whatever it still does while being destroyed
    // finds the recorder in place.
    fForm.reset();
    fRecorder.reset();
    TEinsatzRecordTest::TearDown();
  }

  // Three bookings: 100 with weeks 1 and 2 (week 2 cancelled), 200 with week 1 and visitors, 300
  // week 1 of 2023.
  void Bestand()
  {
    // All four engagements share one cinema and one film, so a filter can tell them apart only by
    // number, week, year, date, state or id.
    A1 = NewEinsatz(Kino, 100, 1, 2024, QDate(2024, 5, 2));
    A2 = NewEinsatz(Kino, 100, 2, 2024, QDate(2024, 5, 9));
    B1 = NewEinsatz(Kino, 200, 1, 2024, QDate(2024, 5, 2));
    C1 = NewEinsatz(Kino, 300, 1, 2023, QDate(2023, 5, 4));
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = localtimestamp WHERE EinsatzID = ?"), {A2});
    // With the 30 visitors and 240.25 of A1 below, the totals are 150 and 1200.75; A2 and C1 have
    // no figures and add nothing.
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) VALUES (?, 120, 960.50)"), {B1});
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) VALUES (?, 30, 240.25)"), {A1});
  }

  // Stores the start mode, then builds and shows the window, in that order because the mode
  // decides what the window loads as it starts. The reference holds until the next call or
  // TearDown; a case that closes the window itself must release fForm first.
  TEinsatzForm& Form(int startmodus = 0)
  {
    QSettings settings = ProgramSettings();
    settings.setValue(QStringLiteral("Einstellungen/Programmstart/Einsatzfilter"), startmodus);
    settings.sync();
    fForm = std::make_unique<TEinsatzForm>();
    fForm->show();
    return *fForm;
  }

  // Reads each row through the model, in the order shown. In a list read in pages this also makes
  // the model fetch the later pages.
  QList<int> IDs() const
  {
    QList<int> ids;
    for (int i = 0; i < fForm->Liste().Count(); ++i)
      ids.append(fForm->Liste().Zeile(i).EinsatzID);
    return ids;
  }

  // The sums panels agree with the rows shown.
  void ExpectSumsDescribeList()
  {
    // An empty list must leave every panel empty rather than showing zeros. Otherwise the panels
    // are compared with sums reckoned from the rows themselves, which catches sums left over from
    // an earlier filter.
    const QStringList sums = fForm->SummenTexte();
    if (fForm->Liste().Count() == 0) {
      EXPECT_EQ(sums.join(QString()), QString());
      return;
    }
    EXPECT_EQ(sums, EinsatzSummenDerZeilen(fForm->Liste()));
  }

  std::unique_ptr<TFormServicesRecorder> fRecorder;
  // Owned here only while the window is not closed by a case: closing frees the window, so that
  // case has to release the pointer to avoid a second delete.
  std::unique_ptr<TEinsatzForm> fForm;
  TKino Kino;
  // Set by Bestand and 0 until it has run.
  int A1 = 0, A2 = 0, B1 = 0, C1 = 0;
};

TEST_F(EinsatzForm, StartModeOneOnAnEmptyDatabaseFindsNothing)
{
  TEinsatzForm& form = Form(1);
  // The search for the newest booking reports once and leaves no list, no condition and no current
  // row behind.
  EXPECT_EQ(fRecorder->Messages, QStringList{TEinsatzForm::kKeineEinsaetze});
  EXPECT_FALSE(form.ListeOffen());
  EXPECT_EQ(form.GetSQLWhere(), QString());
  EXPECT_EQ(form.Grid()->currentIndex().row(), -1);
}

TEST_F(EinsatzForm, StartModeOneShowsTheNewestBookingOnItsWeek)
{
  Bestand();
  const int neu = NewEinsatz(Kino, 400, 3, 2024, QDate(2024, 6, 6));
  NewEinsatz(Kino, 400, 2, 2024, QDate(2024, 5, 30));
  // Takes week 2 away again, so the booking is left with weeks 3 and 4, and week 4 was inserted
  // last.
  ExecSQLCommand(QStringLiteral("DELETE FROM Einsatz WHERE EinsatzID > ?"), {neu});
  NewEinsatz(Kino, 400, 4, 2024, QDate(2024, 6, 13));
  TEinsatzForm& form = Form(1);
  EXPECT_TRUE(fRecorder->Messages.isEmpty()) << fRecorder->Messages.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(form.Liste().Count(), 2);
  EXPECT_EQ(form.Liste().Zeile(0).TBWoche, 3);
  EXPECT_EQ(form.Liste().Zeile(1).TBWoche, 4);
  // Week 3 heads the list, but the window stands on week 4, the newest engagement.
  EXPECT_EQ(form.Liste().Zeile(form.CurrentRow()).TBWoche, 4);
  // The condition covers the whole booking and does not name the week.
  EXPECT_EQ(form.GetSQLWhere(), EinsatzBuchungBedingung(400, 2024));
  ExpectSumsDescribeList();
  KeepScreenshot(form, QStringLiteral("engform-liste.png"));
}

TEST_F(EinsatzForm, StartModeZeroLoadsNothingAndHidesMstAndStartModeTwoGoesBackInTheHistory)
{
  Bestand();
  {
    TEinsatzForm& form = Form(0);
    EXPECT_FALSE(form.ListeOffen());
    EXPECT_FALSE(form.Delegate().MSTSichtbar());
    EXPECT_TRUE(fRecorder->Messages.isEmpty());
    // Two filters run one after the other, so that the next window has to pick the later one:
    // booking 300 of 2023, not booking 200.
    TEinsatzKriterien k;
    k.TBNr = 200;
    k.TBJahr = 2024;
    ASSERT_TRUE(form.DatensaetzeFiltern(k));
    k.TBNr = 300;
    k.TBJahr = 2023;
    ASSERT_TRUE(form.DatensaetzeFiltern(k));
    form.close(); // writes einsatz.xml and frees the window
    (void)fForm.release();
  }
  TEinsatzForm& form = Form(2);
  EXPECT_TRUE(form.Delegate().MSTSichtbar());
  EXPECT_TRUE(fRecorder->Messages.isEmpty()) << fRecorder->Messages.join(QLatin1Char('|')).toStdString();
  // the last filter of the session before
  EXPECT_EQ(IDs(), QList<int>{C1});
  ExpectSumsDescribeList();
}

TEST_F(EinsatzForm, StartModeTwoWithoutHistorySaysSo)
{
  Form(2);
  // The whole list of messages is compared, so a further message after this one would fail too.
  EXPECT_EQ(fRecorder->Messages, QStringList{QStringLiteral("Letzte Filterung konnte nicht geladen werden")});
}

TEST_F(EinsatzForm, AFailedFilterLeavesConditionListAndSumsTogether)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  TEinsatzKriterien k;
  // 2024 takes in A1, A2 and B1 and leaves out C1 of 2023.
  k.TBJahr = 2024;
  ASSERT_TRUE(form.DatensaetzeFiltern(k));
  // Condition and ids are kept as the yardstick for the three failures that follow.
  const QString condition = form.GetSQLWhere();
  const QList<int> shown = IDs();
  ASSERT_EQ(shown.size(), 3);
  ExpectSumsDescribeList();

  // No engagement lies in 2030. The filter reports that and returns false, and the window must
  // still show 2024 in all three places.
  k.TBJahr = 2030;
  EXPECT_FALSE(form.DatensaetzeFiltern(k));
  EXPECT_EQ(fRecorder->Messages.last(), TEinsatzForm::kKeineEinsaetze);
  EXPECT_EQ(form.GetSQLWhere(), condition);
  EXPECT_EQ(IDs(), shown);
  ExpectSumsDescribeList();

  TEinsatzKriterien buchung;
  buchung.TBNr = 999;
  buchung.TBJahr = 2024;
  EXPECT_FALSE(form.DatensaetzeFiltern(buchung));
  // The criteria name no week, so the message shows week 0.
  EXPECT_EQ(fRecorder->Messages.last(), QStringLiteral("999-0/2024 nicht vorhanden"));
  EXPECT_EQ(form.GetSQLWhere(), condition);
  EXPECT_EQ(IDs(), shown);
  ExpectSumsDescribeList();

  // a condition the server refuses changes nothing either
  TEinsatzKriterien falsch;
  // The text of Spielwoche goes into the statement as it stands, so the unknown column is refused
  // by the server. That arrives as an error, whereas an empty result arrives as a message.
  falsch.Spielwoche = QStringLiteral("GibtEsNicht = 1");
  EXPECT_FALSE(form.DatensaetzeFiltern(falsch));
  EXPECT_EQ(fRecorder->Errors.size(), 1);
  EXPECT_EQ(form.GetSQLWhere(), condition);
  EXPECT_EQ(IDs(), shown);
  ExpectSumsDescribeList();
}

TEST_F(EinsatzForm, CriteriaAndStatusChoicesShowTheirRowsWithMatchingSums)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  TEinsatzKriterien k;
  k.TBStatusAuswahl = 1; // cancelled
  ASSERT_TRUE(form.DatensaetzeFiltern(k));
  EXPECT_EQ(IDs(), QList<int>{A2});
  // isVisibleTo asks whether the button would show if the window did, so the answer does not
  // depend on the window being on screen.
  EXPECT_FALSE(form.Button("StornierenButton")->isVisibleTo(&form));
  EXPECT_TRUE(form.Button("StornoAufhebenButton")->isVisibleTo(&form));
  ExpectSumsDescribeList();
  // Choice 2 is everything not cancelled: A1, B1 and C1.
  k.TBStatusAuswahl = 2;
  ASSERT_TRUE(form.DatensaetzeFiltern(k));
  EXPECT_EQ(IDs().size(), 3);
  EXPECT_TRUE(form.Button("StornierenButton")->isVisibleTo(&form));
  ExpectSumsDescribeList();
  // 30 visitors of A1 and 120 of B1; the next panel is 240.25 + 960.50, written in the German
  // form.
  EXPECT_EQ(form.SummenTexte().at(1), QStringLiteral("150"));
  EXPECT_EQ(form.SummenTexte().at(2), QStringLiteral("1.200,75"));

  // Unticking the box empties the panels; ticking it again fills them, with the number of rows
  // first.
  form.SummenCheckBox()->click();
  EXPECT_EQ(form.SummenTexte().join(QString()), QString());
  form.SummenCheckBox()->click();
  EXPECT_EQ(form.SummenTexte().at(0), QStringLiteral("3"));
}

// A booking opens with its sums read along with its rows: they must be what the sums statement
// reads, and only for that opening; a later display reads them afresh.
TEST_F(EinsatzForm, ABookingBringsItsSumsAlongOnlyForItsOpening)
{
  Bestand();
  // EinsatzBerechnet may already hold a row for A1, so the insert turns into an update on conflict
  // and the amounts are the same either way.
  ExecSQLCommand(QStringLiteral("INSERT INTO EinsatzBerechnet (EinsatzID, Filmmiete, Nebenkosten, Restbetrag) "
                                "VALUES (?, 400.10, 25.05, 12.34) ON CONFLICT (EinsatzID) DO UPDATE SET "
                                "Filmmiete = 400.10, Nebenkosten = 25.05, Restbetrag = 12.34"),
                 {A1});
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag) VALUES (?, 99.99)"), {A1});
  TEinsatzForm& form = Form(0);
  TEinsatzKriterien buchung;
  buchung.TBNr = 100;
  buchung.TBJahr = 2024;
  // Number and year together open a booking, the path that reads the sums along with the rows.
  ASSERT_TRUE(form.DatensaetzeFiltern(buchung));
  EXPECT_EQ(IDs(), (QList<int>{A1, A2}));
  const QStringList mitgelesen = form.SummenTexte();
  // Two rows, with the visitors and takings of A1 alone, as A2 has no figures.
  EXPECT_EQ(mitgelesen.mid(0, 3), (QStringList{QStringLiteral("2"), QStringLiteral("30"), QStringLiteral("240,25")}));
  EXPECT_EQ(mitgelesen.at(5), QStringLiteral("99,99"));
  // read by the sums statement: the same texts
  form.SummenCheckBox()->click();
  // Off and on again drops the sums that came with the booking and has the sums statement read
  // them, so equal texts prove that both ways reckon alike.
  form.SummenCheckBox()->click();
  EXPECT_EQ(form.SummenTexte(), mitgelesen);

  // a change after the opening shows at the next display
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag) VALUES (?, 0.01)"), {A2});
  form.SummenCheckBox()->click();
  form.SummenCheckBox()->click();
  // 99.99 + 0.01, although the rows themselves have not been read again since the booking opened.
  EXPECT_EQ(form.SummenTexte().at(5), QStringLiteral("100,00"));

  // without sums shown the booking opens without them, and ticking the box reads the current ones
  form.SummenCheckBox()->click();
  // Opened with the box unticked, so there are no sums from the opening that the next tick could
  // show by mistake.
  ASSERT_TRUE(form.DatensaetzeFiltern(buchung));
  EXPECT_EQ(form.SummenTexte().join(QString()), QString());
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag) VALUES (?, 1.00)"), {A2});
  form.SummenCheckBox()->click();
  EXPECT_EQ(form.SummenTexte().at(0), QStringLiteral("2"));
  // 100.00 + 1.00: the payment made after the opening is included.
  EXPECT_EQ(form.SummenTexte().at(5), QStringLiteral("101,00"));
  // the rows read again show the payment too
  ASSERT_TRUE(form.DatensaetzeFiltern(buchung));
  // The first opening's rows lacked the later payments; only after this reading do rows and panels
  // agree again.
  ExpectSumsDescribeList();
}

TEST_F(EinsatzForm, SearchByBookingIdAndInvoiceNumbers)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  // The first three arguments are booking number, week and year, the fourth is an EinsatzID and
  // the last two are an invoice number and its year. Zero means that the argument is not searched
  // for.
  ASSERT_TRUE(form.SucheAnwenden(100, 2, 2024, 0, 0, 0));
  EXPECT_EQ(IDs(), (QList<int>{A1, A2}));
  // The week picks the current row only; the list and its condition take in the whole booking.
  EXPECT_EQ(form.EinsatzID(), A2);
  EXPECT_EQ(form.GetSQLWhere(), QStringLiteral(" WHERE EinsatzID > 0 AND TBNR = 100 AND TBJAHR = 2024"));

  // Booking 100 exists but has no week 7. That counts as a failed search, so the list stays as it
  // was.
  EXPECT_FALSE(form.SucheAnwenden(100, 7, 2024, 0, 0, 0));
  EXPECT_EQ(fRecorder->Messages.last(), QStringLiteral("100-7/2024 nicht vorhanden"));
  EXPECT_EQ(IDs(), (QList<int>{A1, A2}));

  ASSERT_TRUE(form.SucheAnwenden(0, 0, 0, C1, 0, 0));
  EXPECT_EQ(IDs(), QList<int>{C1});
  EXPECT_FALSE(form.SucheAnwenden(0, 0, 0, 999999, 0, 0));
  EXPECT_EQ(fRecorder->Messages.last(), QStringLiteral("EinsatzID 999999 nicht vorhanden"));
  EXPECT_FALSE(form.SucheAnwenden(0, 0, 0, 0, 815, 24));
  EXPECT_EQ(fRecorder->Messages.last(), QStringLiteral("Rechnungsnummer 815/24 nicht vorhanden"));
  // Two failed searches later the list and condition are still those of C1.
  EXPECT_EQ(IDs(), QList<int>{C1});
  EXPECT_EQ(form.GetSQLWhere(), QStringLiteral(" WHERE EinsatzID = %1").arg(C1));
}

TEST_F(EinsatzForm, MultiNumberSearchWithoutMatchChangesNothing)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  ASSERT_TRUE(form.SucheMehrereAnwenden({QStringLiteral("100 1 24"), QStringLiteral("300-1/23")}));
  // The rows do not follow the order of entry alone: 300 of 2023 stands before 100 of 2024, and
  // below 100 stands before 200 although the clipboard names 200 first.
  EXPECT_EQ(IDs(), (QList<int>{C1, A1}));
  const QString condition = form.GetSQLWhere();
  ExpectSumsDescribeList();

  EXPECT_FALSE(form.SucheMehrereAnwenden({QStringLiteral("555 1 24"), QStringLiteral("556 1 24")}));
  EXPECT_EQ(fRecorder->Messages.last(), TEinsatzForm::kKeineEinsaetze);
  EXPECT_EQ(form.GetSQLWhere(), condition);
  EXPECT_EQ(IDs(), (QList<int>{C1, A1}));

  // the clipboard follows the same rule and is remembered as the last filter
  ASSERT_TRUE(form.ZwischenablageFiltern(QStringLiteral("200 1 24\r\n100 2 24\n")));
  EXPECT_EQ(IDs(), (QList<int>{A2, B1}));
  EXPECT_FALSE(form.ZwischenablageFiltern(QStringLiteral("9 9 99")));
  EXPECT_EQ(IDs(), (QList<int>{A2, B1}));
  // A search by id shows C1 but is not remembered as the last filter. The call after it therefore
  // brings back the clipboard's rows, and the failed 9 9 99 has not replaced them either.
  ASSERT_TRUE(form.SucheAnwenden(0, 0, 0, C1, 0, 0));
  form.LetztenFilterAnwenden();
  EXPECT_EQ(IDs(), (QList<int>{A2, B1}));
  ExpectSumsDescribeList();
}

TEST_F(EinsatzForm, HostileFreeWhereTextsNeverChangeData)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  ASSERT_TRUE(form.SQLWhereAnwenden(QStringLiteral(" WHERE TBJahr = 2024")));
  const QList<int> shown = IDs();
  const QString condition = form.GetSQLWhere();
  const int before = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz"));
  // A setval is not undone by a rollback, so the sequence still shows a call that ran inside a
  // statement that was later rolled back.
  const int sequence = ExecSQLInt(QStringLiteral("SELECT last_value FROM watchdog_watchdogid_seq"));

  // In turn: a second statement, a function call that writes, a quote closed early to open a
  // second statement, and a quote never closed.
  const QString hostile[] = {
      QStringLiteral(" WHERE 1=1; DELETE FROM Einsatz"),
      QStringLiteral(" WHERE EinsatzID > 0 AND setval('watchdog_watchdogid_seq', 500) > 0"),
      QStringLiteral(" WHERE Titel = 'x'; DELETE FROM Einsatz; --'"),
      QStringLiteral(" WHERE Titel = '"),
  };
  for (const QString& where : hostile) {
    // Cleared in each round so that every text has to be reported itself; whether as a message or
    // as an error is left open here.
    fRecorder->Messages.clear();
    fRecorder->Errors.clear();
    EXPECT_FALSE(form.SQLWhereAnwenden(where)) << where.toStdString();
    EXPECT_FALSE(fRecorder->Messages.isEmpty() && fRecorder->Errors.isEmpty()) << where.toStdString();
    EXPECT_EQ(IDs(), shown);
    EXPECT_EQ(form.GetSQLWhere(), condition);
  }
  // Only the last round is still in the recorder: the unclosed quote was reported as an error, not
  // as a message.
  EXPECT_EQ(fRecorder->Messages, QStringList{});
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz")), before);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT last_value FROM watchdog_watchdogid_seq")), sequence);

  // quotes and a comment that hide nothing run as the one condition they are
  EXPECT_TRUE(form.SQLWhereAnwenden(QStringLiteral(" WHERE Titel <> 'a;b' -- ; DELETE FROM Einsatz")));
  // No title is a;b, so the condition holds for all four engagements.
  EXPECT_EQ(IDs().size(), 4);
}

TEST_F(EinsatzForm, HostileSavedFilterIsRefused)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  ASSERT_TRUE(form.SucheAnwenden(0, 0, 0, C1, 0, 0));
  // Answers the prompt for the filter's name, so it must be queued before FilterSpeichern runs.
  fRecorder->TextAnswers.push_back(QStringLiteral("Alt"));
  form.FilterSpeichern(0);
  // Changes the stored statement directly, past the checks of the input paths, so that loading has
  // to refuse it.
  form.FilterStore().MenuFilters().Items(0)->SetSQL(form.BaseSelect()
                                                    + QStringLiteral(" WHERE 1=1; DELETE FROM Einsatz"));
  // Another list than the one saved, so that a filter loaded in spite of the refusal would show.
  ASSERT_TRUE(form.SucheAnwenden(0, 0, 0, B1, 0, 0));
  form.FilterLaden(0);
  EXPECT_EQ(fRecorder->Messages.last(), kEinsatzNurEineAnweisung);
  EXPECT_EQ(IDs(), QList<int>{B1});
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz")), 4);
}

TEST_F(EinsatzForm, FilterDialogPathIsRememberedAsTheLastFilterOfThisDatabase)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  // Puts the window on A1, the id that must later be stored beside the statement.
  ASSERT_TRUE(form.SucheAnwenden(0, 0, 0, A1, 0, 0));
  ASSERT_TRUE(form.FilterDialogAnwenden(QStringLiteral(" WHERE TBJahr = 2024 ")));
  EXPECT_EQ(IDs().size(), 3);
  ExpectSumsDescribeList();
  const QSettings settings = ProgramSettings();
  // The key begins with the database's name, so each database keeps a last filter of its own.
  EXPECT_EQ(settings.value(Session().Datenbankname() + QStringLiteral("/LastSQL")).toString(),
            form.ListSQL().trimmed());
  EXPECT_EQ(settings.value(Session().Datenbankname() + QStringLiteral("/LastID")).toInt(), A1);

  // a hostile text from the dialog or the stored value is refused the same way
  EXPECT_FALSE(form.FilterDialogAnwenden(QStringLiteral(" WHERE 1=1; DELETE FROM Einsatz")));
  EXPECT_EQ(IDs().size(), 3);

  // Shows something else first, so that the filter and the row both have to come from what was
  // stored. The statement refused above must not have taken its place.
  ASSERT_TRUE(form.SucheAnwenden(0, 0, 0, C1, 0, 0));
  form.LetztenFilterAnwenden();
  EXPECT_EQ(IDs().size(), 3);
  EXPECT_EQ(form.EinsatzID(), A1);
  EXPECT_EQ(form.GetSQLWhere().trimmed(), QStringLiteral("WHERE TBJahr = 2024"));

  form.StartmodusWaehlen(2);
  EXPECT_EQ(TEinsatzForm::Startmodus(), 2);
  EXPECT_TRUE(form.MenuAction(QStringLiteral("WatchdogFilterMenu")) != nullptr);
}

TEST_F(EinsatzForm, SavedFiltersKeepTheirRowAndOpenWithTheCurrentFieldList)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  TEinsatzKriterien k;
  k.TBJahr = 2024;
  ASSERT_TRUE(form.DatensaetzeFiltern(k));
  // The current row is saved with the filter, so it is moved before saving; B1 is not the first
  // row of the list.
  form.SetCurrentRow(form.Liste().RowOfID(B1));
  fRecorder->TextAnswers.push_back(QStringLiteral("Jahr 2024"));
  form.FilterSpeichern(3);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Einsatz - Jahr 2024"));
  // Slots count from 0 and the menu entries from 1, so slot 3 is entry 4.
  EXPECT_EQ(form.MenuAction(QStringLiteral("LadenFilter4Menu"))->text(), QStringLiteral("Jahr 2024"));

  // stored with an older column list
  TMenuFilter* slot = form.FilterStore().MenuFilters().Items(3);
  // Only the condition and the sort of this text may survive loading; the checks below expect the
  // current field list in front of them.
  slot->SetSQL(QStringLiteral("SELECT EinsatzID, Weg FROM qryEinsatz ") + form.GetSQLWhere() + kEinsatzSortTBNummer);
  ASSERT_TRUE(form.SucheAnwenden(0, 0, 0, C1, 0, 0));
  // A search that does not come from a saved filter takes the filter's name out of the title.
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Einsatz"));
  form.FilterLaden(3);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Einsatz - Jahr 2024"));
  EXPECT_EQ(IDs().size(), 3);
  // The row comes back with the filter even though C1 was shown in between.
  EXPECT_EQ(form.EinsatzID(), B1);
  EXPECT_TRUE(form.ListSQL().startsWith(form.BaseSelect()));
  EXPECT_EQ(form.GetSQLWhere().trimmed(), EinsatzKriterienBedingung(k).trimmed());
  ExpectSumsDescribeList();
}

TEST_F(EinsatzForm, HistoryStepsBackToTheRowLastShownAndKeepsThirtyEntries)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  TEinsatzKriterien k;
  k.TBJahr = 2024;
  ASSERT_TRUE(form.DatensaetzeFiltern(k));
  // The row is set after the filter has run, so the history has to note it when the window leaves
  // the list.
  form.SetCurrentRow(form.Liste().RowOfID(A1));
  ASSERT_TRUE(form.SucheAnwenden(0, 0, 0, C1, 0, 0));
  // One step back brings the three rows of 2024 with A1 current, and the step forward returns to
  // C1.
  form.HistoryPreviousExecute();
  EXPECT_EQ(IDs().size(), 3);
  EXPECT_EQ(form.EinsatzID(), A1);
  ExpectSumsDescribeList();
  form.HistoryNextExecute();
  EXPECT_EQ(IDs(), QList<int>{C1});

  THistoryFilters& history = form.FilterStore().HistoryFilters();
  // The 31 entries end in 1000 to 1030. With room for 30, the earlier filters and 1000 drop out,
  // so the oldest entry left is 1001 and the newest 1030.
  for (int i = 0; i < 31; ++i)
    form.AddToHistory(form.BaseSelect() + QStringLiteral(" WHERE EinsatzID = %1").arg(1000 + i), 0, false);
  EXPECT_EQ(history.Count(), THistoryFilters::MaxCount);
  EXPECT_TRUE(history.Items(0)->SQL().endsWith(QStringLiteral("= 1001")));
  EXPECT_TRUE(history.Items(29)->SQL().endsWith(QStringLiteral("= 1030")));
}

TEST_F(EinsatzForm, EntryPointsOfOtherModules)
{
  Bestand();
  ExecSQLCommand(QStringLiteral("INSERT INTO Watchdog (EinsatzID, Meldung) VALUES (?, 'Termin fehlt')"), {B1});
  TEinsatzForm& form = Form(0);
  ASSERT_TRUE(form.WatchdogFiltern());
  EXPECT_EQ(IDs(), QList<int>{B1});
  ExpectSumsDescribeList();

  // With an id given, the window stands on that engagement and turns to its detail page.
  ASSERT_TRUE(form.FilterAusSQLWhere(QStringLiteral(" WHERE TBNr = 100"), A2, kEinsatzSortTBNummer));
  EXPECT_EQ(form.EinsatzID(), A2);
  EXPECT_EQ(form.PageControl()->currentWidget(), form.Page("DetailPage"));
  // No booking has number 555; an entry point reports an empty result by returning false.
  EXPECT_FALSE(form.FilterAusSQLWhere(QStringLiteral(" WHERE TBNr = 555"), 0, QString()));

  // the engagement itself or all of the film in the cinema, and a later condition binds both
  ASSERT_TRUE(form.FilterAusETransferModul(C1, FilmID, 0, QDate()));
  EXPECT_EQ(IDs().size(), 4);
  EXPECT_EQ(form.EinsatzID(), C1);
  // Of the four rows only C1 belongs to 2023, so the condition with a further AND behind it must
  // count one.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryEinsatz ") + form.GetSQLWhere()
                       + QStringLiteral(" AND TBJahr = 2023")),
            1);
  ASSERT_TRUE(form.FilterAusRechnungModul(B1));
  EXPECT_EQ(IDs(), QList<int>{B1});
  ExpectSumsDescribeList();
}

TEST_F(EinsatzForm, SortOrderBeforeAnyFilterShowsAllEngagements)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  // No filter has run yet, so there is no condition to keep and the choice opens every engagement,
  // by number and then week.
  form.SortierungWaehlen(0);
  EXPECT_EQ(IDs(), (QList<int>{A1, A2, B1, C1}));
  form.SortierungWaehlen(2);
  // This sort puts the latest date first, so C1 of 2023 comes last.
  EXPECT_EQ(IDs().last(), C1);
  EXPECT_EQ(form.Sortierung(), kEinsatzSortTermin);
}

TEST_F(EinsatzForm, DetailDataAreReadOnlyOffTheListPage)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  QList<std::pair<int, bool>> calls;
  // Takes the place of the callback and records each call, so the case can see when the pages are
  // asked to show an engagement.
  form.ZeigeEinsatz = [&calls](int id, bool detail) { calls.append({id, detail}); };
  TEinsatzKriterien k;
  k.TBJahr = 2024;
  ASSERT_TRUE(form.DatensaetzeFiltern(k));
  form.SetCurrentRow(1);
  // moving on the list page reads none of the pages
  EXPECT_TRUE(calls.isEmpty());
  const int readBefore = form.DetailDatenGelesen();
  form.PageControl()->setCurrentWidget(form.Page("DetailPage"));
  EXPECT_EQ(calls.last(), std::make_pair(form.EinsatzID(), true));
  form.SetCurrentRow(0);
  EXPECT_EQ(calls.last(), std::make_pair(form.EinsatzID(), true));
  // One reading for turning to the detail page and one for changing the row while it is open.
  EXPECT_EQ(form.DetailDatenGelesen(), readBefore + 2);
}

TEST_F(EinsatzForm, PagesFollowTheCurrentRowAndTheActionsItsState)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  form.resize(1400, 900);
  TEinsatzKriterien k;
  k.TBJahr = 2024;
  ASSERT_TRUE(form.DatensaetzeFiltern(k));
  form.SetCurrentRow(form.Liste().RowOfID(B1));
  EXPECT_TRUE(form.Button("NeuaufnahmeButton")->isEnabled());
  // The payment is inserted after the row was chosen, and the figures for the current row must
  // include it all the same.
  const int zahlung = ExecSQLInt(
      QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag) VALUES (?, 100) RETURNING ZahlungID"), {B1});
  const TEinsatzListenZahlen zahlen = form.AktuelleZahlen();
  EXPECT_EQ(zahlen.Zahlungen, 1);
  EXPECT_EQ(zahlen.ZahlungID, zahlung);
  EXPECT_EQ(zahlen.Verrechnungen, 0);
  EXPECT_EQ(form.AktuelleZeile().EinsatzID, B1);
  // Booking 200, week 1, year 2024.
  EXPECT_EQ(form.AktuelleZeile().TBAnzeige, QStringLiteral("200-1/24"));
  EXPECT_EQ(form.Button("NeuaufnahmeButton")->text(), form.Aktionen().NeuaufnahmeAction->text());
  KeepScreenshot(form, QStringLiteral("engform-liste-b.png"));
  for (const char* page : {"DetailPage", "NotizPage", "DokumentPage", "BoxofficePage"}) {
    // Turning to a page must bring it to B1, although the row was chosen while the list page was
    // open.
    form.PageControl()->setCurrentWidget(form.Page(page));
    EXPECT_EQ(form.Seiten().EinsatzID(), B1);
    KeepScreenshot(form, QStringLiteral("engform-%1.png").arg(QString::fromLatin1(page).toLower()));
  }
  // the cancelled week offers the undo in the cancel button's place
  form.PageControl()->setCurrentWidget(form.Page("ListePage"));
  form.SetCurrentRow(form.Liste().RowOfID(A2));
  EXPECT_FALSE(form.Button("StornierenButton")->isVisibleTo(&form));
  EXPECT_TRUE(form.Button("StornoAufhebenButton")->isVisibleTo(&form));
  // A cancelled week cannot be prolonged, so moving the row to A2 has to switch the action off.
  EXPECT_FALSE(form.Aktionen().ProlongationAction->isEnabled());
}

TEST_F(EinsatzForm, F3MakesANewEngagementAndTheWindowShowsItsBooking)
{
  Bestand();
  // a town of the demo's first country with a cinema, and a film of the demo still licensed
  const int ortID = ExecSQLInt(QStringLiteral("SELECT min(o.OrtID) FROM Theater t JOIN Adresse a ON a.AdresseID = "
                                              "t.AdresseID JOIN Ort o ON o.OrtID = a.OrtID JOIN Bezirk b ON "
                                              "b.BezirkID = o.BezirkID WHERE b.VerleihlandID = 1"));
  const int filmID = 1;
  fCaches->Preload(nullptr);
  TEinsatzForm& form = Form(0);
  ASSERT_TRUE(form.SucheAnwenden(0, 0, 0, B1, 0, 0));
  form.activateWindow();
  // Key events reach the grid as intended only in an active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  int neu = 0;
  // Must exist before the key press: the press returns only once the modal dialog is closed, so
  // everything done in the dialog happens in this callback.
  TModalDriver dialog([&](TEinsatzDatenFormV2* daten) {
    EXPECT_EQ(daten->Modus(), bmNeuaufnahme);
    Ui::EinsatzDatenPanel* ui = daten->Panel();
    // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the signal is
    // sent by hand for the dialog to react to the choice.
    const auto waehle = [](TnoxComboBox* box, int key) {
      const int index = box->findData(key);
      box->setCurrentIndex(index);
      Q_EMIT box->activated(index);
    };
    waehle(ui->XFilmComboBox, filmID);
    waehle(ui->XOrtComboBox, ortID);
    daten->OKButton()->click();
    // The id is taken here because the dialog is not available once the key press has returned.
    neu = daten->ID();
    EXPECT_TRUE(fRecorder->Messages.isEmpty()) << fRecorder->Messages.join(QLatin1Char('|')).toStdString();
  });
  QTest::keyClick(form.Grid(), Qt::Key_F3);
  // If the dialog never opened, the callback and its checks would be skipped without a failure.
  ASSERT_TRUE(dialog.Shown());
  ASSERT_GT(neu, 0);
  EXPECT_EQ(form.EinsatzID(), neu);
  EXPECT_GE(form.Liste().RowOfID(neu), 0);
  ExpectSumsDescribeList();
}

TEST_F(EinsatzForm, CancelAndUndoCancelChangeTheRowShown)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  ASSERT_TRUE(form.SucheAnwenden(200, 1, 2024, 0, 0, 0));
  ASSERT_EQ(form.EinsatzID(), B1);
  ASSERT_TRUE(form.Button("StornierenButton")->isEnabled());
  // The answer to the confirmation, set again before the second click because each click asks
  // once.
  fRecorder->Answers = {true};
  form.Button("StornierenButton")->click();
  EXPECT_EQ(
      ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND Stornodatum IS NOT NULL"), {B1}),
      1);
  // 0 is the cancelled state. It is read from the row in the list, so the list must have taken
  // over the change without a new filter.
  EXPECT_EQ(form.Liste().Zeile(form.CurrentRow()).TBStatusNeu, 0);
  EXPECT_TRUE(form.Button("StornoAufhebenButton")->isVisibleTo(&form));
  EXPECT_FALSE(form.Button("StornierenButton")->isVisibleTo(&form));

  fRecorder->Answers = {true};
  form.Button("StornoAufhebenButton")->click();
  EXPECT_EQ(
      ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND Stornodatum IS NULL"), {B1}), 1);
  EXPECT_NE(form.Liste().Zeile(form.CurrentRow()).TBStatusNeu, 0);
  EXPECT_TRUE(form.Button("StornierenButton")->isVisibleTo(&form));
  ExpectSumsDescribeList();
}

// The state the window shows: an invoice taken back by a credit note is cancelled, not paid; a
// flat price shows FIX while it carries only the booking its save wrote, and once its settlement
// brought the cinema's figures it is an open item like any settled engagement. The dunning
// selection follows: the settled flat price is dunned, the one not yet settled is no claim.
TEST_F(EinsatzForm, ACancelledInvoiceAndAFlatPriceShowWhatTheyAre)
{
  // Books visitors and takings for one engagement through the program's own save, not by a plain
  // insert.
  const auto buchung = [](int einsatzID, int besucher, const char* kasse) {
    TBuchungWerte w;
    w.EinsatzID = einsatzID;
    w.Besucher = besucher;
    w.Kasse = TnoxBetrag::FromText(QString::fromLatin1(kasse));
    w.Belegdatum = QDateTime(QDate(2024, 5, 12), QTime(0, 0));
    SaveBuchung(w);
  };
  const int storniert = NewEinsatz(Kino, 400, 1, 2024, QDate(2024, 5, 2));
  buchung(storniert, 120, "960.50");
  QueueTBDruck(storniert, 0, 0, noxDruckart::Rechnung, QString());
  // printed, as the print run marks it, before the credit note takes it back
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE EinsatzID = ?"), {storniert});
  QueueTBDruck(storniert, 0, 0, noxDruckart::Stornorechnung, QString());
  const int festpreis = NewEinsatz(Kino, 500, 1, 2024, QDate(2024, 5, 2));
  const int festpreisAbgerechnet = NewEinsatz(Kino, 600, 1, 2024, QDate(2024, 5, 2));
  // Rate 0 with a guarantee of 250 makes a flat price. The due date is in the past, so only the
  // state decides whether the engagement is dunned.
  for (int id : {festpreis, festpreisAbgerechnet})
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0, LMGarantie = 250, Zahlungstermin = '2024-05-20' "
                                  "WHERE EinsatzID = ?"),
                   {id});
  buchung(festpreis, 0, "0");                  // as the engagement's save books a flat price
  buchung(festpreisAbgerechnet, 96, "768.00"); // as the settlement saves it

  // One row per booking: the expected code, its label and whether qryMahnung lists it.
  const struct
  {
    int TBNr;
    int EinsatzID;
    noxTBStatusNeu Status;
    const char* Label;
    bool Gemahnt;
  } cases[] = {
      {400, storniert, noxTBStatusNeu::RechnungStorniert, "RE-STO", false},
      {500, festpreis, noxTBStatusNeu::Festpreis, "FIX", false},
      {600, festpreisAbgerechnet, noxTBStatusNeu::OffenerPosten, "OP", true},
  };
  TEinsatzForm& form = Form(0);
  for (const auto& c : cases) {
    // Names the booking number in any failure inside the loop.
    SCOPED_TRACE(c.TBNr);
    ASSERT_TRUE(form.SucheAnwenden(c.TBNr, 1, 2024, 0, 0, 0));
    ASSERT_EQ(form.EinsatzID(), c.EinsatzID);
    const TEinsatzListenZeile& zeile = form.Liste().Zeile(form.CurrentRow());
    EXPECT_EQ(zeile.TBStatusNeu, noxCode(c.Status));
    // Only the status code is filled in, so the label has to follow from it alone.
    TTBStatusWerte werte;
    werte.TBStatusNeu = zeile.TBStatusNeu;
    EXPECT_EQ(TBStatusNeuLabel(werte, 0), QString::fromUtf8(c.Label));
    // the lists that label the state in the database say the same
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Status FROM qryEinsatzliste WHERE EinsatzID = ?"), {c.EinsatzID}),
              QString::fromUtf8(c.Label));
    // The number of dunning rows does not matter, only whether there is one.
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryMahnung WHERE EinsatzID = ?"), {c.EinsatzID}) > 0,
              c.Gemahnt);
  }
}

TEST_F(EinsatzForm, ScriptSeesTheRowReadOnlyWithNamesInAnyCase)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  TEinsatzKriterien k;
  k.TBStatusAuswahl = 1;
  ASSERT_TRUE(form.DatensaetzeFiltern(k));
  // A2 is cancelled, and TBSTATUS gives the same 0 as the row.
  EXPECT_EQ(form.GetUserVar(QStringLiteral("TBSTATUS")).ToInteger(), 0);
  EXPECT_EQ(form.GetUserVar(QStringLiteral("EinsatzId")).ToInteger(), A2);
  EXPECT_EQ(form.GetUserVar(QStringLiteral("VerleihLandID")).ToInteger(), form.Liste().Zeile(0).VerleihlandID);
  // The two ids must differ in the test data, so that a mix-up of the two names shows.
  EXPECT_NE(form.GetUserVar(QStringLiteral("VerleihLandID")).ToInteger(), form.Liste().Zeile(0).VerleihID);
  EXPECT_EQ(form.GetUserVar(QStringLiteral("tbanzeige")).ToString(), QStringLiteral("100-2/24"));
  EXPECT_EQ(form.GetUserVarID(QStringLiteral("KonzernID")), 1);
  EXPECT_EQ(form.GetUserVarID(QStringLiteral("Handled")), 1);
  // Known names give 1 in any case, unknown ones -1.
  EXPECT_EQ(form.GetUserVarID(QStringLiteral("gibtsnicht")), -1);
  try {
    form.SetUserVar(QStringLiteral("einsatzid"), TScriptValue(5));
    // Reached only if the assignment did not throw; it then ends the test as failed.
    FAIL() << "written";
  } catch (const ENoxError& error) {
    EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Schreibgeschützte Variable in Script:")));
  }
  EXPECT_EQ(form.EinsatzID(), A2);
}

TEST_F(EinsatzForm, ScriptEventsRunWithTheStatusConstants)
{
  Bestand();
  // Stored before the window is built, since onInit must already run while it starts.
  ExecSQLCommand(QStringLiteral("INSERT INTO Script (Form, Script) VALUES ('EinsatzForm', ?)"),
                 {QStringLiteral("procedure onInit;\nbegin\n  ShowMessage('init');\nend;\n\n"
                                 "procedure onShow;\nbegin\n  ShowMessage('show');\nend;\n\n"
                                 "procedure onAfterScroll;\nbegin\n  if TBStatus = tbsStorniert then "
                                 "ShowMessage('storniert ' + IntToStr(EinsatzID));\nend;\n")});
  TEinsatzForm& form = Form(0);
  TEinsatzKriterien k;
  k.TBStatusAuswahl = 1;
  ASSERT_TRUE(form.DatensaetzeFiltern(k));
  // The whole list is compared: init, show, then one message for the cancelled row after the
  // filter. That last one also proves that the script knows tbsStorniert.
  EXPECT_EQ(fRecorder->Messages,
            (QStringList{QStringLiteral("init"), QStringLiteral("show"), QStringLiteral("storniert %1").arg(A2)}));
}

TEST_F(EinsatzForm, WheelMovesTheRowWithinTheList)
{
  Bestand();
  TEinsatzForm& form = Form(0);
  form.SortierungWaehlen(0);
  ASSERT_EQ(form.CurrentRow(), 0);
  // Sends one notch to the grid's viewport; a positive delta is a turn upwards.
  auto wheel = [&form](int delta) {
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.Grid()->viewport(), &event);
  };
  wheel(120);
  // Turning up on the first row leaves it where it is.
  EXPECT_EQ(form.CurrentRow(), 0);
  wheel(-120);
  wheel(-120);
  EXPECT_EQ(form.CurrentRow(), 2);
  wheel(-120);
  wheel(-120);
  // From row 2 the first notch reaches row 3, the last of four, and the second has nowhere to go.
  EXPECT_EQ(form.CurrentRow(), 3);
}

// A list longer than a page of the list: its first page shows at once; the count and the sums come
// after the first paint, and the rows past the page are read as the grid needs them, in the order
// of the whole statement with rows that tie on every sort key ordered by id.
class EinsatzFormLangeListe : public EinsatzForm
{
protected:
  // Two full pages and 50 rows, so the list has a third page that is only partly filled.
  static constexpr int kAnzahl = TEinsatzListeModel::kSeitenGroesse * 2 + 50;

  // kAnzahl weeks on five play dates of one cinema and film: beyond the date every row ties
  void LangeListe()
  {
    // Every engagement is a booking of its own, and the dates repeat every five: i = 0, 5 and 10
    // all fall on 2 May.
    for (int i = 0; i < kAnzahl; ++i)
      NewEinsatz(Kino, 1000 + i, 1, 2024, QDate(2024, 5, 2).addDays(7 * (i % 5)));
  }
  // The reference order, read in a single statement with the id as last key, against which the
  // rows read in pages are compared.
  static QList<int> GanzeListe()
  {
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT EinsatzID FROM qryEinsatz") + kEinsatzSortTermin
                                      + QStringLiteral(", EinsatzID"));
    QList<int> ids;
    while (query.next())
      ids << query.value(0).toInt();
    return ids;
  }
  // The list's field list built without a window, for the case that tests the model alone.
  static QString BaseSelect()
  {
    return QStringLiteral("SELECT ") + EinsatzListenFelder().join(QStringLiteral(", "))
           + QStringLiteral(" FROM qryEinsatz ");
  }
};

TEST_F(EinsatzFormLangeListe, ShowsItsFirstPageThenEveryRowInOrderWithTheSumsOfAll)
{
  LangeListe();
  const QList<int> ganz = GanzeListe();
  ASSERT_EQ(ganz.size(), kAnzahl);
  // a week on the last page with visitors, so that the sums must take the rows past the first page
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) VALUES (?, 77, 616.00)"),
                 {ganz.last()});
  TEinsatzForm& form = Form(0);
  ASSERT_TRUE(form.FilterAusSQLWhere(QString(), 0, kEinsatzSortTermin));
  // Before the first paint the model knows only its first page, so Count gives the page size and
  // the sums stay empty.
  EXPECT_FALSE(form.Liste().Gezaehlt());
  EXPECT_EQ(form.Liste().Count(), TEinsatzListeModel::kSeitenGroesse);
  EXPECT_EQ(form.SummenTexte().join(QString()), QString());
  EXPECT_EQ(form.EinsatzID(), ganz.first());

  // The paint sets off the count, which then needs the event loop; the wait below lets it run.
  form.Grid()->viewport()->repaint();
  ASSERT_TRUE(QTest::qWaitFor([&form] { return form.Liste().Gezaehlt(); }));
  EXPECT_EQ(form.Liste().Count(), kAnzahl);
  EXPECT_EQ(IDs(), ganz);
  ExpectSumsDescribeList();
  // The one booking with visitors lies on the last page, so sums over the first page alone would
  // show none.
  EXPECT_EQ(form.SummenTexte().value(1), QStringLiteral("77"));

  // without the sums the list is counted all the same
  form.SummenCheckBox()->click();
  // Leaves out booking 1000 only, which gives kAnzahl - 1 rows.
  ASSERT_TRUE(form.FilterAusSQLWhere(QStringLiteral(" WHERE TBNr > 1000"), 0, kEinsatzSortTermin));
  EXPECT_FALSE(form.Liste().Gezaehlt());
  form.Grid()->viewport()->repaint();
  ASSERT_TRUE(QTest::qWaitFor([&form] { return form.Liste().Gezaehlt(); }));
  EXPECT_EQ(form.Liste().Count(), kAnzahl - 1);
  EXPECT_EQ(form.SummenTexte().join(QString()), QString());
  EXPECT_TRUE(fRecorder->Messages.isEmpty()) << fRecorder->Messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(EinsatzFormLangeListe, StandsOnAnEngagementPastTheFirstPageAndReadsItAgainInPlace)
{
  LangeListe();
  const QList<int> ganz = GanzeListe();
  // The third row from the end, inside the last page because that page has 50 rows.
  const int ziel = ganz.at(kAnzahl - 3);
  TEinsatzForm& form = Form(0);
  // opened on a row of the last page: the list is counted at once to list it
  ASSERT_TRUE(form.FilterAusSQLWhere(QString(), ziel, kEinsatzSortTermin));
  EXPECT_TRUE(form.Liste().Gezaehlt());
  EXPECT_EQ(form.CurrentRow(), kAnzahl - 3);
  EXPECT_EQ(form.EinsatzID(), ziel);

  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Mindestspielzeit = 9 WHERE EinsatzID = ?"), {ziel});
  // Reads the changed engagement again; it must keep its row and not be looked up on the first
  // page.
  form.ReRead();
  EXPECT_EQ(form.Liste().Zeile(kAnzahl - 3).Mindestspielzeit, 9);
  EXPECT_EQ(form.Liste().RowOfID(ziel), kAnzahl - 3);
  EXPECT_EQ(form.Liste().RowOfID(-5), -1);
}

TEST_F(EinsatzFormLangeListe, APageThatCannotBeReadShowsEmptyRowsAndHandsOnItsFailure)
{
  LangeListe();
  TEinsatzListeModel model;
  int schritte = 0;
  // Wraps each reading step of the model. The first two, the fill and the count, succeed; from the
  // third on, the reading of a later page, each step throws as if the connection were lost.
  const auto lesen = [&schritte](const std::function<void()>& schritt) {
    if (++schritte > 2)
      throw ENoxError(QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen."));
    schritt();
  };
  const TEinsatzSeitenSQL sql = EinsatzSeitenSQL(BaseSelect() + kEinsatzSortTermin, BaseSelect());
  ASSERT_TRUE(sql.Gueltig());
  ASSERT_EQ(model.FillInPages(sql, lesen), TEinsatzListeModel::kSeitenGroesse);
  model.Zaehlen();
  ASSERT_EQ(model.Count(), kAnzahl);
  std::exception_ptr fehler;
  model.SeiteFehlgeschlagen = [&fehler](std::exception_ptr failure) { fehler = failure; };
  // Row 10 of the second page, which neither the fill nor the count has read.
  const int spaet = TEinsatzListeModel::kSeitenGroesse + 10;
  // The failure does not come out of Zeile, which gives a row with id 0; it goes to the callback
  // instead.
  EXPECT_EQ(model.Zeile(spaet).EinsatzID, 0);
  EXPECT_EQ(model.Text(spaet, etTitel), QString());
  EXPECT_TRUE(fehler);
  // the first page stays, and the failed one is not asked for again until the next fill
  fehler = nullptr;
  EXPECT_NE(model.Zeile(5).EinsatzID, 0);
  // Another row of the same failed page. The callback was reset above and stays untouched, so no
  // further attempt was made.
  EXPECT_EQ(model.Zeile(spaet + 1).EinsatzID, 0);
  EXPECT_FALSE(fehler);
}

TEST_F(EinsatzForm, ClosingFreesTheWindowAndSavesTheFilterStore)
{
  Bestand();
  // A plain pointer, because closing frees the window and an owner here would delete it again.
  auto* form = new TEinsatzForm;
  QPointer<TEinsatzForm> watch(form);
  form->show();
  form->SortierungWaehlen(0);
  form->AddToHistory(form->ListSQL(), 0, false);
  // Copied before closing, as the filter store goes with the window.
  const QString file = form->FilterStore().Filename();
  form->close();
  // The deletion is only posted when the window closes; this delivers it, since no event loop runs
  // here to do so.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
  EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

} // namespace
