// The licence settlement screens: the run dialog (its paid-until proposal, the marking refused for
// a period the payments are not closed for, all films of a distributor in short-title order, the
// print of the click's rows), the reprint dialog's choices, the recalculation dialog (runs newest
// first, the oldest of three recalculated with the two after it, its spreadsheet), the criteria
// filter, and the film browser's licence actions reaching these dialogs.

#include "engine/LizenzabrechnungTestSupport.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxReportServices.h"
#include "masterdata/FilmFormUnit.h"
#include "masterdata/StammdatenServices.h"
#include "masterdata/VerleihFilmFrame.h"
#include "settlement/LizenzabrechnungDienste.h"
#include "settlement/LizenzabrechnungDruckenUnit.h"
#include "settlement/LizenzabrechnungFilterFormUnit.h"
#include "settlement/LizenzabrechnungNeuBerechnenUnit.h"
#include "settlement/LizenzabrechnungNeuDrucken.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"

#include "ui_LizenzDruckWiederholenFormV2.h"
#include "ui_LizenzabrechnungFilterForm.h"
#include "ui_LizenzabrechnungNeuBerechnenForm.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <vector>

namespace {

// Payments of the month before the server's: the run dialog proposes its last day.
class TLizenzDialogTest : public TLizenzLaufTest
{
protected:
  // The base class prepares the database first. Dates come from the server and not from the local
  // clock, because the dialog's proposal is measured against the server's day.
  void SetUp() override
  {
    TLizenzLaufTest::SetUp();
    Heute = GetServerDate();
    // The first of the current month minus one day: 15 March 2024 gives 29 February 2024.
    // MinBuchungsdatumZahlung is the first day still open for posting, so setting it to the day
    // after closes the month up to and including this date.
    Monatsende = QDate(Heute.year(), Heute.month(), 1).addDays(-1);
    // the payments of the proposed month are closed
    ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatumZahlung = ?"), {Monatsende.addDays(1)});
    // The name starts with "Aa" so that this template sorts first and is the one the dialog
    // preselects.
    Vorlage = Insert(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseReport) "
                                    "VALUES ('Aa Lizenz Test', 800023, 'SELECT * FROM qryLizenzabrechnungV2', 1) "
                                    "RETURNING RADOQueryID"));
    // Records the order and returns its path as if the print had succeeded; no PDF is produced.
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) {
      Auftraege.push_back(auftrag);
      return auftrag.Filepath;
    };
  }
  // The hook captures this fixture and is removed first. The caches go before the base class takes
  // the session down.
  void TearDown() override
  {
    ResetReportServices();
    fCaches.reset();
    TLizenzLaufTest::TearDown();
  }
  // The master-data copies the pickers read, after the test's films exist.
  void Caches() { fCaches = LoadSessionCaches(Session()); }
  // Since nothing is really printed, the order's condition is run against the view the template
  // reads. The count is the number of rows the print would show.
  int Gedruckt(const TRADOAuftrag& auftrag) const
  {
    return ExecSQL(QStringLiteral("SELECT count(*) FROM qryLizenzabrechnungV2 ") + auftrag.SQLWhere);
  }

  QDate Heute, Monatsende;
  int Vorlage = 0;
  // One entry per order handed to the engine. A refused or failed click must leave it unchanged.
  std::vector<TRADOAuftrag> Auftraege;
  std::unique_ptr<TVirtualTableData> fCaches;
};

TEST_F(TLizenzDialogTest, RunDialogProposesTheLastMonthRunsThePaidWeeksAndPrintsThem)
{
  Film(QStringLiteral("0.3"), QStringLiteral("0"), QStringLiteral("5,16"), QString());
  // Two weeks on either side of the boundary: this one was paid three days before the month's end
  // and is due, the next was paid one day after it and must stay out.
  const int bezahlt = Woche(7001, 1, Monatsende.addDays(-3));
  Woche(7002, 1, Monatsende.addDays(1));
  Caches();
  TLizenzabrechnungFilterForm form;
  // Film and distributor are set before show(), so that the dialog opens with them already chosen
  // in its pickers.
  form.FilmID = FilmID;
  form.VerleihID = 1;
  form.show();
  auto& ui = form.Controls();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Lizenzabrechnung"));
  EXPECT_EQ(ui.BezahltBisDateEdit->date(), Monatsende);
  // A paid-until date in the future is not selectable; the server's day is the last one.
  EXPECT_EQ(ui.BezahltBisDateEdit->maximumDate(), Heute);
  EXPECT_EQ(ui.VerleihFilmFrame->FilmID(), FilmID);
  EXPECT_EQ(ui.FormularComboBox->currentData().toInt(), Vorlage);
  EXPECT_TRUE(ui.DruckenButton->isDefault());
  EXPECT_EQ(ui.InfoLabel->text(),
            QStringLiteral("Der <b>Gesamtanteil</b> berechnet sich aus <b>Filmmiete (netto)</b>  abz. <b>RZ "
                           "(netto)</b> abz. <b>VPF (netto)</b>"));
  // With the mark set, the run also writes the licence date into the week. Without it the run is a
  // trial.
  ui.MarkierenCheckBox->setChecked(true);
  KeepScreenshot(form, QStringLiteral("lizenzabrechnung.png"));

  TFormServicesRecorder recorder;
  ASSERT_TRUE(form.DruckenButtonClick()) << recorder.Errors.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(Auftraege.size(), 1u);
  const TRADOAuftrag& a = Auftraege.front();
  EXPECT_EQ(a.RADOQueryID, Vorlage);
  EXPECT_EQ(a.Title, QStringLiteral("Lizenzabrechnung"));
  EXPECT_EQ(a.Subtitle, QStringLiteral("Einsätze bezahlt bis ") + Monatsende.toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_TRUE(a.Filepath.endsWith(QStringLiteral(".pdf")));
  EXPECT_TRUE(a.Open && a.DownloadTemplateFiles);
  // the print takes exactly the rows of this click
  EXPECT_EQ(Gedruckt(a), 1);
  // The week carries the very timestamp of this click. That shared value is what ties the marked
  // weeks to the run that settled them.
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT Lizenzdatum FROM Einsatz WHERE EinsatzID = ?"), {bezahlt}),
            form.fZeitstempel);
  // The stamp is in whole seconds, so comparing it with a stored value does not depend on
  // fractions of a second.
  EXPECT_EQ(form.fZeitstempel.time().msec(), 0);
  EXPECT_EQ(ui.StatusLabel->text(), QString());
}

// The run raises its failure; the dialog shows it once, prints nothing and leaves the week unmarked.
TEST_F(TLizenzDialogTest, TheDialogShowsAFailingRunOnce)
{
  // The same film as in the successful run but for the semicolon in "5;16". That text cannot be
  // read as a number and makes the run raise its error.
  Film(QStringLiteral("0.3"), QStringLiteral("0"), QStringLiteral("5;16"), QString());
  const int bezahlt = Woche(7001, 1, Monatsende.addDays(-3));
  Caches();
  TLizenzabrechnungFilterForm form;
  form.FilmID = FilmID;
  form.VerleihID = 1;
  form.show();
  form.Controls().MarkierenCheckBox->setChecked(true);

  TFormServicesRecorder recorder;
  EXPECT_FALSE(form.DruckenButtonClick());
  // Exactly one message: the failure must not be reported by the run and then once more by the
  // dialog.
  ASSERT_EQ(recorder.Errors.size(), 1) << recorder.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(recorder.Errors.front().contains(QStringLiteral("das ist keine Nummer")))
      << recorder.Errors.front().toStdString();
  EXPECT_TRUE(Auftraege.empty());
  // The mark was requested, so a date left here would mean that a failed run had counted the week
  // as settled.
  EXPECT_TRUE(
      ExecSQLDateTime(QStringLiteral("SELECT Lizenzdatum FROM Einsatz WHERE EinsatzID = ?"), {bezahlt}).isNull());
  // After the failure the button must be usable again, so that the user can correct the film and
  // retry.
  EXPECT_TRUE(form.Controls().DruckenButton->isEnabled());
}

TEST_F(TLizenzDialogTest, MarkingIsRefusedWhileThePaymentsAreOpenATrialRunIsNot)
{
  // Paid well before both dates tried below, so it is the closing date that decides and not the
  // week's own payment date.
  const int id = Woche(7001, 1, Monatsende.addDays(-3));
  Caches();
  // the last day of the proposed month is open: a day the database's closing would never write,
  // set past its rule, so that the dialog's check shows its boundary to the day
  ExecSQLCommand(QStringLiteral("SET session_replication_role = replica"));
  ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatumZahlung = ?"), {Monatsende});
  // The replica role keeps ordinary triggers from firing. It is switched back at once, so that the
  // runs below work under the normal rules of the database.
  ExecSQLCommand(QStringLiteral("SET session_replication_role = DEFAULT"));
  TLizenzabrechnungFilterForm form;
  form.FilmID = FilmID;
  form.show();
  form.Controls().MarkierenCheckBox->setChecked(true);
  TFormServicesRecorder recorder;
  EXPECT_FALSE(form.DruckenButtonClick());
  // The refusal is a message and not an error, and it comes before any calculation: no settlement
  // row and no print follow.
  EXPECT_EQ(recorder.Messages,
            QStringList({"Der ausgewählte Zeitraum wurde in der Buchhaltung für die Zahlungen noch nicht "
                         "abgeschlossen, die Einsätze können daher nicht lizenzabgerechnet werden."}));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Lizenzabrechnung WHERE EinsatzID = ?"), {id}), 0);
  EXPECT_TRUE(Auftraege.empty());
  // a day before the first open posting day may be marked
  form.Controls().BezahltBisDateEdit->setDate(Monatsende.addDays(-1));
  // The paid-until date is now one day before the first open day and so lies wholly in the closed
  // period. The same click that was refused goes through.
  EXPECT_TRUE(form.DruckenButtonClick());
  EXPECT_EQ(
      ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND Lizenzdatum IS NOT NULL"), {id}), 1);
  // without marking the same day is a trial run
  const int zweite = Woche(7002, 1, Monatsende.addDays(-2));
  form.Controls().BezahltBisDateEdit->setDate(Monatsende);
  form.Controls().MarkierenCheckBox->setChecked(false);
  EXPECT_TRUE(form.DruckenButtonClick());
  // "1 0" means one settlement row but no licence date on the week. A trial run calculates and
  // prints, yet leaves the week to be settled later.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', count(l.EinsatzID), count(e.Lizenzdatum)) FROM Einsatz "
                                         "e LEFT JOIN Lizenzabrechnung l USING (EinsatzID) WHERE e.EinsatzID = ?"),
                          {zweite}),
            QStringLiteral("1 0"));
  // Four steps back the refused click added nothing; the marked run and the trial run account for
  // one order each.
  EXPECT_EQ(Auftraege.size(), 2u);
}

TEST_F(TLizenzDialogTest, WithoutAFilmEveryFilmOfTheDistributorRunsInShortTitleOrder)
{
  // A distributor of its own, so that the three films below are all it has and the counts are
  // exact.
  const int verleih = Insert(QStringLiteral("INSERT INTO Verleih (VName, VKurzname, IsVerleih) VALUES "
                                            "('Nordlicht Filmverleih GmbH', 'Nordlicht', 1) RETURNING VerleihID"));
  QList<int> filme;
  // The titles are inserted out of alphabetical order on purpose. Otherwise a run in key order
  // would look the same as one in short-title order.
  for (const char* titel : {"Zz Moewe", "Zz Adler", "Zz Kranich"}) {
    // The fixture's FilmID is overwritten in each pass because the week created below belongs to
    // that film. The film numbers run from 97300 to 97302.
    FilmID = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID, ProzentLizenzgeber) VALUES "
                                   "(?, ?, ?, ?, 0.25) RETURNING FilmID"),
                    {QString::fromLatin1(titel), QString::fromLatin1(titel), 97300 + int(filme.size()), verleih});
    filme << FilmID;
    // The list has already grown by this film, so the numbers passed are 7102, 7103 and 7104 and
    // do not collide.
    Woche(7101 + int(filme.size()), 1, Monatsende.addDays(-1));
  }
  Caches();
  TLizenzabrechnungFilterForm form;
  form.VerleihID = verleih;
  // 0 means no film chosen, which makes the run take the distributor's films one after the other.
  form.FilmID = 0;
  form.show();
  // The explanation of the share belongs to one film's terms, so without a film the label stays
  // empty.
  EXPECT_EQ(form.Controls().InfoLabel->text(), QString());
  form.Controls().MarkierenCheckBox->setChecked(true);
  ASSERT_TRUE(form.DruckenButtonClick());
  // The keys of the totals rise in the order in which the rows were written. Sorting by them shows
  // the order in which the films were settled.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(f.Kurztitel, ',' ORDER BY s.LizenzabrechnungSummeAEID) "
                                         "FROM LizenzabrechnungSummeAE s JOIN Film f USING (FilmID) WHERE "
                                         "f.VerleihID = ?"),
                          {verleih}),
            QStringLiteral("Zz Adler,Zz Kranich,Zz Moewe"));
  // one licence date for the click, one print of all three
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(DISTINCT Lizenzdatum) FROM LizenzabrechnungSummeAE s JOIN Film f "
                                   "USING (FilmID) WHERE f.VerleihID = ?"),
                    {verleih}),
            1);
  ASSERT_EQ(Auftraege.size(), 1u);
  EXPECT_EQ(Gedruckt(Auftraege.front()), 3);
}

// The same two weeks are picked out by three different dates, chosen so that the month of payment
// and the month of the licence run differ for both of them.
TEST_F(TLizenzDialogTest, ReprintChoosesByLicenceDayLicenceMonthOrPaymentMonth)
{
  const int maerz = Woche(7001, 1, QDate(2024, 3, 28));
  const int april = Woche(7002, 1, QDate(2024, 4, 2));
  // The first run goes up to 31 March and takes the week paid on the 28th. The week paid on 2
  // April is left for the second run, so each run holds one week.
  ASSERT_TRUE(Lauf(QDateTime(QDate(2024, 4, 3), QTime(8, 0)), true, false, QDate(2024, 3, 31)));
  ASSERT_TRUE(Lauf(QDateTime(QDate(2024, 5, 6), QTime(8, 0)), true, false, QDate(2024, 4, 30)));
  Caches();
  TLizenzDruckWiederholenFormV2 form;
  form.FilmID = FilmID;
  form.show();
  auto& ui = form.Controls();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ausdruck wiederholen"));
  ASSERT_EQ(ui.DatumListBox->count(), 2);
  // The newest run stands first, so row 1 below is the older one of 3 April.
  EXPECT_EQ(ui.DatumListBox->item(0)->text(), QStringLiteral("06.05.2024"));
  EXPECT_EQ(ui.VerleihFilmFrame->FilmID(), FilmID);
  EXPECT_TRUE(ui.DatumPanel->isVisible());
  EXPECT_FALSE(ui.MonatPanel->isVisible());
  KeepScreenshot(form, QStringLiteral("ausdruck-wiederholen.png"));

  // Lists the weeks a condition would print. Without a matching row string_agg yields null, which
  // is read as an empty text.
  const auto gedruckt = [&](const QString& where) {
    return ExecSQLString(QStringLiteral("SELECT string_agg(EinsatzID::text, ',' ORDER BY EinsatzID) FROM "
                                        "qryLizenzabrechnungV2 ")
                         + where);
  };
  ui.DatumListBox->setCurrentRow(1);
  EXPECT_EQ(gedruckt(form.SQLWhere()), QString::number(maerz));
  EXPECT_EQ(form.Untertitel(), QStringLiteral("Lizenzabgerechnet am 03.04.2024"));
  ui.LizenzmonatRadioButton->setChecked(true);
  EXPECT_TRUE(ui.MonatPanel->isVisible());
  // Licence month May finds the run of 6 May and with it the week paid in April. The payment month
  // plays no part here.
  ui.MonatEdit->setValue(5);
  ui.JahrEdit->setValue(2024);
  EXPECT_EQ(gedruckt(form.SQLWhere()), QString::number(april));
  EXPECT_EQ(form.Untertitel(), QStringLiteral("Lizenzabgerechnet im Monat Mai 2024"));
  ui.BezahlmonatRadioButton->setChecked(true);
  // The year is left at 2024 from before. March is now the month of payment and finds the first
  // week, although its licence run was in April.
  ui.MonatEdit->setValue(3);
  EXPECT_EQ(gedruckt(form.SQLWhere()), QString::number(maerz));
  EXPECT_EQ(form.Untertitel(), QStringLiteral("Bezahlt im Monat März 2024"));
  // a country restricts further: the fixture's cinema has none
  ui.LandComboBox->setCurrentIndex(ui.LandComboBox->findData(1));
  EXPECT_EQ(gedruckt(form.SQLWhere()), QString());
  // Back to the entry without a country; the print below would otherwise have no rows under its
  // condition.
  ui.LandComboBox->setCurrentIndex(0);
  ASSERT_TRUE(form.DruckenButtonClick());
  ASSERT_EQ(Auftraege.size(), 1u);
  EXPECT_EQ(Auftraege.front().Subtitle, QStringLiteral("Bezahlt im Monat März 2024"));
  EXPECT_EQ(Auftraege.front().Title, QStringLiteral("Lizenzabrechnung"));
}

// The spreadsheet's named part, read as a spreadsheet program reads it.
QString ZipTeil(const QString& datei, const QString& teil)
{
  QProcess python;
  // The file and the part are passed as separate arguments and not through a shell, so blanks in
  // the path need no quoting. An .xlsx file is a zip archive, which Python opens without further
  // packages.
  python.start(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys,zipfile;sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())"),
       datei, teil});
  // Waits at most 30 seconds. If the program is missing or fails, the text stays empty and the
  // caller's search for its strings fails.
  python.waitForFinished(30000);
  return QString::fromUtf8(python.readAllStandardOutput());
}

TEST_F(TLizenzDialogTest, RecalculationDialogRecalculatesTheChosenRunAndTheLaterOnesOldestFirst)
{
  QList<QDateTime> stempel;
  // Three months, each with a week paid on the 10th, a run up to the 28th and its licence date on
  // the 2nd of the next month. For the first pass that is 10 March, 28 March and 2 April.
  for (int i = 0; i < 3; ++i) {
    Woche(7001 + i, 1, QDate(2024, 3 + i, 10));
    stempel << QDateTime(QDate(2024, 4 + i, 2), QTime(9, 30));
    ASSERT_TRUE(Lauf(stempel.last(), true, false, QDate(2024, 3 + i, 28)));
  }
  TLizenzabrechnungNeuBerechnenForm form;
  form.FFilmID = FilmID;
  form.show();
  auto& ui = form.Controls();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Lizenzabrechnung zurücksetzen"));
  EXPECT_EQ(ui.FilmComboBox->currentText(), QStringLiteral("Brücke"));
  // The film comes from the caller and is shown for information; it cannot be changed here.
  EXPECT_FALSE(ui.FilmComboBox->isEnabled());
  ASSERT_EQ(ui.DatumListBox->count(), 3);
  EXPECT_EQ(ui.DatumListBox->item(0)->text(), QStringLiteral("02.06.2024 09:30:00 - Bezahldatum: 28.05.2024"));
  EXPECT_EQ(ui.DatumListBox->currentRow(), 0);
  ui.GrundMemo->setPlainText(QStringLiteral("Zahlung korrigiert"));
  KeepScreenshot(form, QStringLiteral("lizenzabrechnung-zuruecksetzen.png"));

  TFormServicesRecorder recorder;
  // The list is newest first, so row 2 is the oldest run. Choosing it takes in the two later ones
  // as well, hence the 3 in the question.
  ui.DatumListBox->setCurrentRow(2);
  // cancelled: nothing runs
  ui.OKButton->click();
  ASSERT_EQ(recorder.Questions.size(), 1);
  // The question names the runs oldest first, the reverse of the list, because that is the order
  // in which they are recalculated.
  EXPECT_EQ(recorder.Questions.front(),
            QStringLiteral("Achtung!: Für den Film Brücke\n werden 3 Lizenzabrechnungen neu durchgerechnet.\nDies "
                           "betrifft die folgenden Daten: \n02.04.2024 09:30:00 - Bezahldatum: 28.03.2024\n02.05.2024 "
                           "09:30:00 - Bezahldatum: 28.04.2024\n02.06.2024 09:30:00 - Bezahldatum: 28.05.2024\n"));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM LizenzabrechnungSummeAE WHERE FilmID = ?"), {FilmID}), 3);
  recorder.Answers = {true};
  ui.OKButton->click();
  EXPECT_EQ(recorder.Messages, QStringList({"Es wurden 3 Lizenzabrechnungen neu berechnet"}));
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('|')).toStdString();
  // A recalculation adds new totals and keeps the old ones. The three original rows have the
  // lowest key and the two after it, so keys above the minimum plus 2 are the new rows. Sorted by
  // key they read 04, 05, 06, oldest run first.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(to_char(Lizenzdatum, 'MM') || ' ' || GrundWarum, ',' ORDER "
                                         "BY LizenzabrechnungSummeAEID) FROM LizenzabrechnungSummeAE WHERE FilmID = ? "
                                         "AND LizenzabrechnungSummeAEID > (SELECT min(LizenzabrechnungSummeAEID) + 2 "
                                         "FROM LizenzabrechnungSummeAE WHERE FilmID = ?)"),
                          {FilmID, FilmID}),
            QStringLiteral("04 Neuberechnung: Zahlung korrigiert,05 Neuberechnung: Zahlung korrigiert,06 "
                           "Neuberechnung: Zahlung korrigiert"));

  // the spreadsheet of the run totals, newest licence date first, opened only when written
  QStringList geoeffnet;
  // Collects the paths instead of starting a spreadsheet program. The paths are also how the test
  // finds the written file.
  noxReportServices().OpenFile = [&geoeffnet](const QString& pfad) { geoeffnet << pfad; };
  form.XLSButtonClick();
  ASSERT_EQ(geoeffnet.size(), 1);
  const QString strings = ZipTeil(geoeffnet.front(), QStringLiteral("xl/sharedStrings.xml"));
  // Headings, the film's title and both reasons must be present: "Erstübertragung" from the
  // original rows and the entered text from the recalculated ones.
  for (const char* text : {"Bezahlt bis", "Anteil Lizenzgeber", "Grund Warum", "Die Brücke am Fluss",
                           "Neuberechnung: Zahlung korrigiert", "Erstübertragung"})
    EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
  // Row 7 exists because one heading row is followed by six totals, three original and three
  // recalculated.
  EXPECT_TRUE(
      ZipTeil(geoeffnet.front(), QStringLiteral("xl/worksheets/sheet1.xml")).contains(QStringLiteral("r=\"A7\"")));
  // PostgreSQL looks in the temporary schema first, so this view hides the real one of the same
  // name. It lacks the columns the export needs, which makes the reading fail.
  ExecSQLCommand(QStringLiteral("CREATE TEMP VIEW qryLizenzabrechnungSummeAE AS SELECT 1 AS Kaputt"));
  form.XLSButtonClick();
  // Still the one file from before: a failed export reports its error and opens nothing.
  EXPECT_EQ(geoeffnet.size(), 1);
  EXPECT_EQ(recorder.Errors.size(), 1);
}

TEST_F(TLizenzDialogTest, CriteriaFilterOffersFilmDatesDistributorAndCountry)
{
  Caches();
  TLizenzabrechnungFilterFormV2 form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Lizenzabrechnung"));
  QStringList kriterien;
  for (TFilterTreeItem* node : form.KriteriumNodes())
    kriterien << node->text(0) + QLatin1Char('=') + node->Kriterium()->Feldname;
  // The company criterion is offered when there is more than one company to choose from, so the
  // expected list depends on the session.
  const QString firma = Session().FirmaCount > 1 ? QStringLiteral("Firmierung=FirmaID,") : QString();
  EXPECT_EQ(kriterien.join(QLatin1Char(',')),
            firma
                + QStringLiteral("Kurztitel=FilmID,Lizenzdatum=Lizenzdatum,Bezahltdatum=Bezahltdatum,"
                                 "Verleih=VerleihID,Verleihland=VerleihlandID"));
  // The criteria are also looked up by their numeric keys, which must keep resolving even if a
  // label changes.
  for (int gid : {90001, 90002, 90003, 90004, 90005})
    EXPECT_NE(form.FindKriteriumNode(gid), nullptr) << gid;
  // without a choice the clause selects every row of the view
  EXPECT_GE(ExecSQL(QStringLiteral("SELECT count(*) FROM qryLizenzabrechnungV2 ") + form.GetSQLWhere()), 0);
}

TEST_F(TLizenzDialogTest, FilmBrowserActionsOpenTheLicenceDialogs)
{
  Woche(7001, 1, Monatsende.addDays(-3));
  // One marked run on the first day of the current month. It gives the reprint and recalculation
  // dialogs a date to list and the undo something to take back.
  ASSERT_TRUE(Lauf(QDateTime(Monatsende.addDays(1), QTime(8, 0)), true, false, Monatsende));
  Caches();
  // The service table is global to the program. This copy is put back at the end so that later
  // tests do not find the licence actions installed.
  TStammdatenServices gesichert = StammdatenServices();
  InstallLizenzabrechnungDienste(StammdatenServices());
  Session().SetUserIsAdmin(true);
  TFormServicesRecorder recorder;
  {
    // The browser lives in an inner block, so it and the dialogs it owns are gone before the
    // services are put back.
    TFilmForm browser;
    browser.show();
    QApplication::processEvents();
    // Narrows the browser's list to the one film; the refresh and the selection after it rely on
    // the film being there.
    browser.ListQuerySQLWhere = QStringLiteral(" WHERE FilmID IN (%1)").arg(FilmID);
    browser.RefreshList();
    browser.SelectListItem(FilmID);
    browser.ListViewClick();
    ASSERT_EQ(browser.ActiveItem, FilmID);
    {
      // The driver must be in place before the action is triggered, because a modal dialog does
      // not return until it is closed. The callback checks the dialog and closes it; Shown() tells
      // whether it appeared at all.
      TModalDriver lauf([this](TLizenzabrechnungFilterForm* dialog) {
        EXPECT_EQ(dialog->Controls().VerleihFilmFrame->FilmID(), FilmID);
        dialog->Controls().SchliessenButton->click();
      });
      browser.LizAusfuehrenAction->trigger();
      EXPECT_TRUE(lauf.Shown());
    }
    // the run dialog stays with the browser
    EXPECT_EQ(browser.findChildren<TLizenzabrechnungFilterForm*>().size(), 1);
    {
      TModalDriver druck([this](TLizenzDruckWiederholenFormV2* dialog) {
        EXPECT_EQ(dialog->FilmID, FilmID);
        // One entry, for the single run made above.
        EXPECT_EQ(dialog->Controls().DatumListBox->count(), 1);
        dialog->Controls().SchliessenButton->click();
      });
      browser.LizNeuDruckenButtonClick();
      EXPECT_TRUE(druck.Shown());
    }
    {
      TModalDriver neu([](TLizenzabrechnungNeuBerechnenForm* dialog) {
        EXPECT_EQ(dialog->Controls().DatumListBox->count(), 1);
        dialog->Controls().AbbrechenButton->click();
      });
      browser.LizZurueckSetzenMenuClick();
      EXPECT_TRUE(neu.Shown());
    }
    // the undo of the last run: its rows go, the recalculation of later runs finds none
    recorder.Answers = {true};
    // The answer queued just before confirms the question. The undo must clear the licence date of
    // the week, so that it can be settled again.
    browser.Sonder3ActionExecute();
    EXPECT_EQ(recorder.Messages, QStringList({"Die letzte Lizenzabrechnung wurde rückgängig gemacht."}))
        << recorder.Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(
        ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE FilmID = ? AND Lizenzdatum IS NOT NULL"), {FilmID}),
        0);
  }
  StammdatenServices() = gesichert;
}

TEST_F(TLizenzDialogTest, TheLicensorDialogsScriptCheckFindsTheErrorsPosition)
{
  // A local service table is enough here, so the global one stays untouched and nothing has to be
  // restored.
  TStammdatenServices services;
  InstallLizenzabrechnungDienste(services);
  // The expression after := is missing in the third line of the script, so the place where the
  // check must stop is known in advance.
  auto objekt = services.Einsatz(QStringLiteral("procedure Lizenzabrechnung;\nbegin\n  AnteilGesamt := ;\nend;"));
  EXPECT_TRUE(objekt->Konstanten().contains(QStringLiteral("BumaSacem")));
  EXPECT_TRUE(objekt->Variablen().contains(QStringLiteral("ProzentLizenzgeber")));
  QString meldung;
  int zeile = 0, spalte = 0;
  EXPECT_FALSE(objekt->Compile(meldung, zeile, spalte));
  EXPECT_FALSE(meldung.isEmpty());
  EXPECT_EQ(zeile, 3);
  EXPECT_GT(spalte, 0);
  // The counterpart with a complete assignment: the check must accept a correct script and not
  // just reject a broken one.
  EXPECT_TRUE(services.Einsatz(Script("ProzentLizenzgeber := 0.4;"))->Compile(meldung, zeile, spalte));
}

} // namespace
