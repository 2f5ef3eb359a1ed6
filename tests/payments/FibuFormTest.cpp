// The journal window over journal lines seeded in an open period: the six group views with every
// field the window and its criteria filter read, the tabs with their lines, sums and red reversals,
// printing exactly the lines shown, and nothing while none are shown,
// the booking-number search with week and year 0, an invoice number without engagements, the
// distributor added to the filter and the reopening action that only those see whom the database
// lets reopen a period.

#include "payments/accounting/BuchungszeitraumUnit.h"
#include "payments/accounting/FibuFilterFormUnit.h"
#include "payments/accounting/FibuFormUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxReportServices.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "shell/VerleihDataUnit.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"
#include "support/TBSucheImTest.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestRoles.h"

#include "ui_FibuForm.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Far after the demo's journal, so these lines are the latest and lie in an open period.
const QString kJournalTag = QStringLiteral("2031-05-15");

// Fixture that gives the tests a loaded session, one engagement that is not cancelled, and a
// helper that writes journal lines for it. The tests seed their lines first and build the window
// afterwards, because the tabs stay empty until a filter or a number search runs.
class TFibuFormTest : public TDatabaseTest
{
protected:
  // The base class goes first: loading the caches and reading the engagement both need the session
  // it provides.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fCaches = LoadSessionCaches(Session());
    // The lowest key among the engagements without a cancellation date, so repeated runs on the
    // same data pick the same one.
    fEinsatz = ExecSQLInt(QStringLiteral("SELECT min(EinsatzID) FROM Einsatz WHERE Stornodatum IS NULL"));
  }
  void TearDown() override
  {
    // Tests put lambdas into the report services that capture their own local variables by
    // reference. Resetting them here keeps a later test from calling into variables that no longer
    // exist.
    ResetReportServices();
    // the caches serve the session: they go first
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  // One journal line of the engagement; its key.
  int Zeile(int einsatzID, int gruppe, const QString& netto, const QString& mwst, const QString& brutto,
            int belegartID = 0, int stornoFibuID = 0, const QString& datum = kJournalTag)
  {
    OhneGeldPruefung("journal lines inserted by hand have no settlement, item or payment behind them");
    // The row is built by INSERT ... SELECT, so BetreiberID comes from the engagement itself and
    // an unknown EinsatzID inserts nothing. The period is derived from the date: 2031-05-15 gives
    // 202105 plus 1000, that is 203105. Amounts travel as text and are cast to numeric, which
    // avoids floating-point rounding. The placeholders are positional, hence datum appears twice
    // in the list: once for the date, once for the period.
    return ExecSQLInt(
        QStringLiteral("INSERT INTO Fibu (EinsatzID, BetreiberID, GruppeID, BelegID, BelegartID, Buchungsdatum, "
                       "Buchungsperiode, NettoBetrag, MwSt, BruttoBetrag, MwStID, StornoFibuID) "
                       "SELECT EinsatzID, BetreiberID, ?, 1, ?, CAST(? AS date), "
                       "CAST(to_char(CAST(? AS date), 'YYYYMM') AS integer), "
                       "CAST(? AS numeric), CAST(? AS numeric), CAST(? AS numeric), 5, ? FROM Einsatz "
                       "WHERE EinsatzID = ? RETURNING FibuID"),
        {gruppe, belegartID, datum, datum, netto, mwst, brutto, stornoFibuID, einsatzID});
  }

  // Owned by the fixture and filled from the session in SetUp; it must be released before the base
  // class tears down.
  std::unique_ptr<TVirtualTableData> fCaches;
  // Key of the engagement that most seeded lines belong to; 0 until SetUp has read it.
  int fEinsatz = 0;
};

// Collects the column names in one list and selects them from the view behind each group. A column
// that a view lacks makes the statement throw, and the trace names the view concerned. The rows
// are not looked at, so a view without lines passes as well.
TEST_F(TFibuFormTest, EveryGroupViewDeliversTheWindowsColumnsAndEveryFilterField)
{
  // Set before the filter form is built, so the criteria counted below are those of an
  // installation with two companies.
  Session().FirmaCount = 2;
  TFibuFilterForm filter;
  QStringList felder = {QStringLiteral("FibuID"),
                        QStringLiteral("KorrekturFibuID"),
                        QStringLiteral("Fibudatum"),
                        QStringLiteral("Exportdatum"),
                        QStringLiteral("LaufNr"),
                        QStringLiteral("FibuBearbeiter"),
                        QStringLiteral("BetreiberID"),
                        QStringLiteral("Buchungsperiode"),
                        QStringLiteral("GruppeID"),
                        QStringLiteral("EinsatzID"),
                        QStringLiteral("BelegID"),
                        QStringLiteral("BelegartID"),
                        QStringLiteral("Buchungsdatum"),
                        QStringLiteral("NettoBetrag"),
                        QStringLiteral("MwStID"),
                        QStringLiteral("MwStSatz"),
                        QStringLiteral("Notiz"),
                        QStringLiteral("Bearbeitungsdatum"),
                        QStringLiteral("Bearbeiter"),
                        QStringLiteral("MwSt"),
                        QStringLiteral("BruttoBetrag"),
                        QStringLiteral("TBJahr"),
                        QStringLiteral("TBNr"),
                        QStringLiteral("TBWoche"),
                        QStringLiteral("FilmID"),
                        QStringLiteral("Titel"),
                        QStringLiteral("Kurztitel"),
                        QStringLiteral("TBAnzeige"),
                        QStringLiteral("Betreiber"),
                        QStringLiteral("OrtAnzeige"),
                        QStringLiteral("TerminanzeigeKurz"),
                        QStringLiteral("Mandantennummer"),
                        QStringLiteral("Beraternummer"),
                        QStringLiteral("Berater"),
                        QStringLiteral("Belegart"),
                        QStringLiteral("MwStSatzAnzeige"),
                        QStringLiteral("StornoFibuID"),
                        QStringLiteral("VerleihID")};
  QTreeWidgetItem* root = filter.TreeView()->topLevelItem(0);
  // Pins the number of criteria, so the loop cannot pass by adding no fields at all. Adding or
  // removing a criterion means changing this number too.
  ASSERT_EQ(root->childCount(), 25);
  for (int i = 0; i < root->childCount(); ++i)
    felder << static_cast<TFilterTreeItem*>(root->child(i))->Kriterium()->Feldname;
  // A field may stand in the list twice, once as a window column and once as a criterion; a select
  // list allows that.
  for (const TFibuGruppe& gruppe : FibuGruppen()) {
    SCOPED_TRACE(gruppe.View);
    EXPECT_NO_THROW(Session().Run(QStringLiteral("SELECT ") + felder.join(u',') + QStringLiteral(" FROM ")
                                  + QLatin1String(gruppe.View)));
  }
}

// Writes one line per group and compares the number the view computes. Groups 3 and 4 carry a key
// from their own table as BelegartID, the others carry 0.
TEST_F(TFibuFormTest, TheDocumentTypeNumberIsTheGroupTimesHundredPlusKindOrAccount)
{
  const int bank = ExecSQLInt(QStringLiteral("SELECT min(VerleihbankID) FROM Verleihbank"));
  const int art = ExecSQLInt(QStringLiteral("SELECT max(VerrechnungartID) FROM Verrechnungart"));
  // With a bank key of 2, for example, group 4 expects 4 * 100 + 2 = 402; a group whose BelegartID
  // is 0 ends in 00.
  const struct
  {
    int Gruppe;
    int BelegartID;
    int Nummer;
  } faelle[] = {{1, 0, 100}, {2, 0, 200}, {3, art, 300 + art}, {4, bank, 400 + bank}, {5, 0, 500}, {6, 0, 600}};
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Gruppe);
    const int id =
        Zeile(fEinsatz, fall.Gruppe, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"), fall.BelegartID);
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT BelegartNr FROM qryFibu WHERE FibuID = ?"), {id}), fall.Nummer);
    // the filter's document-type list offers the same number
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryFibu WHERE FibuID = ? AND BelegartNr IN (")
                             + QString::number(fall.Nummer) + QStringLiteral(")"),
                         {id}),
              1);
  }
  // For payments BelegartID is the key of a bank, so the view must show that bank's name as the
  // document type. The group 4 line from the loop above supplies a row to read.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Belegart FROM qryFibuZahlungen WHERE BelegartID = ?"), {bank}),
            ExecSQLString(QStringLiteral("SELECT Verleihbank FROM Verleihbank WHERE VerleihbankID = ?"), {bank}));
}

// Seeds known amounts in five of the six groups, filters once, and then checks line counts, sum
// texts and colours against them.
TEST_F(TFibuFormTest, AFilterFillsEachTabWithItsGroupSumsAndRedReversals)
{
  // The key is kept because the next line names it as the line it reverses.
  const int miete = Zeile(fEinsatz, 1, QStringLiteral("100.00"), QStringLiteral("19.00"), QStringLiteral("119.00"));
  Zeile(fEinsatz, 1, QStringLiteral("-100.00"), QStringLiteral("-19.00"), QStringLiteral("-119.00"), 0, miete);
  Zeile(fEinsatz, 1, QStringLiteral("1200.00"), QStringLiteral("228.00"), QStringLiteral("1428.00"));
  Zeile(fEinsatz, 2, QStringLiteral("10.00"), QStringLiteral("1.90"), QStringLiteral("11.90"));
  Zeile(fEinsatz, 4, QStringLiteral("500.00"), QStringLiteral("0"), QStringLiteral("500.00"),
        ExecSQLInt(QStringLiteral("SELECT min(VerleihbankID) FROM Verleihbank")));
  Zeile(fEinsatz, 5, QStringLiteral("1234"), QStringLiteral("0"), QStringLiteral("1234"));
  Zeile(fEinsatz, 6, QStringLiteral("8000.00"), QStringLiteral("523.36"), QStringLiteral("8523.36"));

  TFibuForm form;
  for (int gruppe = 1; gruppe <= 6; ++gruppe)
    EXPECT_EQ(form.Liste(gruppe).Count(), 0) << "before the first filter";
  // The date condition keeps out journal lines the engagement already has on other days; without
  // it the counts and sums below would depend on the demo data.
  ASSERT_TRUE(form.DoFilter(QStringLiteral(" WHERE EinsatzID = ") + QString::number(fEinsatz)
                            + QStringLiteral(" AND Buchungsdatum = '") + kJournalTag + QStringLiteral("'")));
  // Indexed by group minus 1. Group 3 gets no line on purpose, so an empty tab is covered next to
  // filled ones.
  const int anzahl[] = {3, 1, 0, 1, 1, 1};
  for (int gruppe = 1; gruppe <= 6; ++gruppe) {
    SCOPED_TRACE(gruppe);
    EXPECT_EQ(form.Liste(gruppe).Count(), anzahl[gruppe - 1]);
    for (int row = 0; row < form.Liste(gruppe).Count(); ++row)
      EXPECT_EQ(form.Liste(gruppe).Zeile(row).value(QStringLiteral("GruppeID")).toInt(), gruppe);
  }
  // A reversal counts as a line of its own but cancels out in the sums: net 100 - 100 + 1200 =
  // 1200, tax 19 - 19 + 228 = 228, gross 119 - 119 + 1428 = 1428.
  EXPECT_EQ(form.Summe(1)->text(),
            QStringLiteral("3 Buchung(en)     Netto: 1.200,00     MwSt: 228,00     Brutto: 1.428,00"));
  // The sum texts differ by tab: payments show gross only, admissions show a whole number of
  // visitors, and group 6 leaves out the tax although its line carries 523.36.
  EXPECT_EQ(form.Summe(4)->text(), QStringLiteral("1 Buchung(en)     Brutto: 500,00"));
  EXPECT_EQ(form.Summe(5)->text(), QStringLiteral("1 Buchung(en)     Besucher: 1.234"));
  EXPECT_EQ(form.Summe(6)->text(), QStringLiteral("1 Buchung(en)     Netto: 8.000,00     Brutto: 8.523,36"));

  // newest first within the day: the reversal, then the reversed line and the first one
  const TFibuListModel& mieten = form.Liste(1);
  int rot = 0;
  for (int row = 0; row < mieten.Count(); ++row) {
    // A line is a reversal when it names another line in StornoFibuID. The line that was reversed
    // keeps 0 there and must not be marked.
    const bool storno = mieten.Zeile(row).value(QStringLiteral("StornoFibuID")).toInt() != 0;
    EXPECT_EQ(mieten.Storniert(row), storno);
    const int brutto = 8; // the gross column of the film-rent tab
    const QVariant farbe = mieten.data(mieten.index(row, brutto), Qt::ForegroundRole);
    // The comparison adds 1 or 0. A cell without a colour of its own returns an invalid variant,
    // which is tested first and adds nothing.
    rot += farbe.isValid() && farbe.value<QColor>() == QColor(Qt::red);
  }
  // Three lines, but just the one that reverses another is red; the line it reverses keeps the
  // normal colour.
  EXPECT_EQ(rot, 1);
  // the admissions show as a count
  EXPECT_EQ(form.Liste(5).data(form.Liste(5).index(0, 2)).toString(), QStringLiteral("1.234"));
}

// "Drucken" prints the lines the tabs show and nothing else. While the tabs show none (before the
// first filter, after a filter that found nothing, after a change of distributor or of mode) it
// says so and opens no print dialog; a line journalled after the filter stays out of the print
// until the next filter shows it.
TEST_F(TFibuFormTest, PrintingPrintsTheLinesTheTabsShowAndNothingWhileTheyShowNone)
{
  // The two lines lie in different groups, so the print has to gather from more than one tab.
  const QList<int> gezeigt = {Zeile(fEinsatz, 1, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")),
                              Zeile(fEinsatz, 6, QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("2"))};
  int aufrufe = 0;
  int ordner = 0;
  QString where;
  noxReportServices().ExecRADO = [](const TRADOAuftrag&) { return QString(); };
  // Stands in for the print dialog and records what the window hands over: the folder and the
  // WHERE clause that selects the lines.
  noxReportServices().ModulDrucken = [&](int folder, const QString& listWhere, const QString&, QWidget*) {
    ++aufrufe;
    ordner = folder;
    where = listWhere;
  };
  // Runs the recorded clause against the journal view and returns the keys it selects at that
  // moment. Because it queries anew, a clause that merely repeated the filter would also pick up
  // lines written after filtering.
  const auto gedruckt = [&] {
    QList<int> ids;
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT FibuID FROM qryFibu ") + where + QStringLiteral(" ORDER BY FibuID"));
    while (query.next())
      ids << query.value(0).toInt();
    return ids;
  };
  TFibuForm form;
  // Checks one situation with empty tabs: no further print call, and exactly one message saying
  // that nothing is shown.
  const auto leer = [&](const char* wann) {
    SCOPED_TRACE(wann);
    TFormServicesRecorder meldungen;
    // Compared as a difference, since this check runs both before and after the one real print.
    const int vorher = aufrufe;
    form.DruckenActionExecute();
    EXPECT_EQ(aufrufe, vorher);
    // Must hold before the first message is read. Inside the lambda a failed assertion leaves only
    // the lambda, not the test.
    ASSERT_EQ(meldungen.Messages.size(), 1);
    EXPECT_THAT(meldungen.Messages.first().toStdString(), ::testing::HasSubstr("zeigt keine Buchungen"));
  };
  leer("before the first filter");

  ASSERT_TRUE(form.DoFilter(QStringLiteral(" WHERE EinsatzID = ") + QString::number(fEinsatz)));
  ASSERT_GT(form.Liste(1).Count(), 0);
  // The expected print: the keys read from all six tabs. They are sorted because the recorded
  // clause is evaluated in key order, while the tabs have an order of their own.
  QList<int> liste;
  for (int gruppe = 1; gruppe <= 6; ++gruppe)
    for (int row = 0; row < form.Liste(gruppe).Count(); ++row)
      liste << form.Liste(gruppe).Zeile(row).value(QStringLiteral("FibuID")).toInt();
  std::sort(liste.begin(), liste.end());
  for (const int id : gezeigt)
    EXPECT_TRUE(liste.contains(id));
  // journalled after the filter: the tabs do not show it, so the print leaves it out
  const int spaeter = Zeile(fEinsatz, 2, QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("3"));
  form.DruckenActionExecute();
  EXPECT_EQ(aufrufe, 1);
  EXPECT_EQ(ordner, 800015);
  // Equality in both directions: no line shown is left out and no other line gets in.
  EXPECT_EQ(gedruckt(), liste) << where.toStdString();
  EXPECT_FALSE(gedruckt().contains(spaeter));

  // No engagement has the key -1. A filter without hits still succeeds and writes sums of zero, so
  // the message must depend on the lines shown and not on whether a filter has run.
  ASSERT_TRUE(form.DoFilter(QStringLiteral(" WHERE EinsatzID = -1")));
  EXPECT_TRUE(form.Summe(1)->text().startsWith(QStringLiteral("0 Buchung(en)")));
  leer("after a filter that found nothing");

  ASSERT_TRUE(form.DoFilter(QStringLiteral(" WHERE EinsatzID = ") + QString::number(fEinsatz)));
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the signal
  // is raised directly.
  Q_EMIT form.Controls().VerleihIDComboBox->activated(0);
  for (int gruppe = 1; gruppe <= 6; ++gruppe)
    EXPECT_EQ(form.Liste(gruppe).Count(), 0);
  leer("after a change of distributor");

  ASSERT_TRUE(form.DoFilter(QStringLiteral(" WHERE EinsatzID = ") + QString::number(fEinsatz)));
  // Switching to the other mode and back ends in the mode where it began, yet the lines shown
  // before do not return; a new filter is needed.
  form.Controls().AbrechnungenRadioButton->click();
  form.Controls().StandardRadioButton->click();
  leer("after a change of mode");
}

TEST_F(TFibuFormTest, ABookingNumberWithWeekAndYearZeroSearchesWeekOneOfThisYear)
{
  // Picks a booking of week 1 in the current year, together with the distributor of its film,
  // which the window is expected to select later.
  const QVariantList einsatz = ExecSQLRow(
      *noxGlobals,
      QStringLiteral("SELECT e.EinsatzID, e.TBNr, f.VerleihID FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID "
                     "WHERE e.TBWoche = 1 AND e.TBJahr = EXTRACT(year FROM current_date) ORDER BY e.EinsatzID LIMIT 1"),
      {});
  ASSERT_FALSE(einsatz.isEmpty());
  const int id = einsatz[0].toInt();
  // the second week of the booking, where there is one, stays out
  const int woche2 = ExecSQLInt(QStringLiteral("SELECT COALESCE(max(EinsatzID), 0) FROM Einsatz WHERE TBNr = ? AND "
                                               "TBWoche = 2 AND TBJahr = EXTRACT(year FROM current_date)"),
                                {einsatz[1]});
  // The engagement searched for gets a line, and so does week 2 of the same booking if it exists.
  // Without that second line the test could not tell one week from the whole booking.
  Zeile(id, 1, QStringLiteral("50"), QStringLiteral("9.50"), QStringLiteral("59.50"));
  if (woche2 > 0)
    Zeile(woche2, 1, QStringLiteral("70"), QStringLiteral("13.30"), QStringLiteral("83.30"));

  TFibuForm form;
  // An earlier filter on group 6 would hide the group 1 line. Finding that line shows that the
  // search replaces the filter instead of narrowing it.
  form.SQLWhere = QStringLiteral(" WHERE GruppeID = 6");
  TTBNrEingabe eingabe;
  // Only the number is filled in; week and year stay as they are in a fresh input.
  eingabe.TBNr = einsatz[1].toInt();
  ASSERT_TRUE(form.TBSuchen(eingabe));
  ASSERT_GT(form.Liste(1).Count(), 0);
  for (int row = 0; row < form.Liste(1).Count(); ++row)
    EXPECT_EQ(form.Liste(1).Zeile(row).value(QStringLiteral("EinsatzID")).toInt(), id);
  // printing takes the booking found, not the filter before
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT string_agg(DISTINCT EinsatzID::text, ',') FROM qryFibu ") + form.SQLWhere),
      QString::number(id))
      << form.SQLWhere.toStdString();
  // The search also moves the distributor box to the distributor of the film found.
  EXPECT_EQ(form.Controls().VerleihIDComboBox->ItemKey(), einsatz[2].toInt());
}

// "TB-Nr" (F2): the one booking-number dialog; cancel keeps the filter, one Enter on a booking
// number shows the journal lines of its engagement.
TEST_F(TFibuFormTest, BookingNumberActionShowsTheLinesOneEnterNamesAndCancelKeepsTheFilter)
{
  const QVariantList tb = ExecSQLRow(
      *noxGlobals, QStringLiteral("SELECT TBNr, TBWoche, TBJahr FROM Einsatz WHERE EinsatzID = ?"), {fEinsatz});
  ASSERT_EQ(tb.size(), 3);
  // Number, week and year separated by blanks, in the form the dialog takes as one entry.
  const QString text = QStringLiteral("%1 %2 %3").arg(tb[0].toInt()).arg(tb[1].toInt()).arg(tb[2].toInt());
  Zeile(fEinsatz, 1, QStringLiteral("50"), QStringLiteral("9.50"), QStringLiteral("59.50"));
  TFibuForm form;
  const QString vorher = QStringLiteral(" WHERE GruppeID = 6");
  form.SQLWhere = vorher;
  TTBSucheImTest suche;
  // Prepared before the action is triggered, because the answer has to be waiting when the dialog
  // opens; Shown then tells whether it really appeared.
  auto abbrechen = TTBSucheImTest::Abbrechen(text);
  form.TBAction->trigger();
  ASSERT_TRUE(abbrechen->Shown());
  // Cancelling must leave the clause exactly as it was, not merely equivalent.
  EXPECT_EQ(form.SQLWhere, vorher);

  auto eingabe = TTBSucheImTest::Eingeben(text);
  form.TBAction->trigger();
  ASSERT_TRUE(eingabe->Shown());
  ASSERT_GT(form.Liste(1).Count(), 0);
  for (int row = 0; row < form.Liste(1).Count(); ++row)
    EXPECT_EQ(form.Liste(1).Zeile(row).value(QStringLiteral("EinsatzID")).toInt(), fEinsatz);
}

TEST_F(TFibuFormTest, AnInvoiceNumberWithoutEngagementsSaysSoAndChangesNothing)
{
  // Gives the second tab a line, so that an unchanged count afterwards means more than 0 equals 0.
  Zeile(fEinsatz, 2, QStringLiteral("5"), QStringLiteral("0.95"), QStringLiteral("5.95"));
  TFibuForm form;
  ASSERT_TRUE(form.DoFilter(QStringLiteral(" WHERE EinsatzID = ") + QString::number(fEinsatz)));
  const int vorher = form.Liste(2).Count();
  const QString where = form.SQLWhere;
  // With a year the message reads number/year; with year 0 the slash and the year are dropped.
  const struct
  {
    int Jahr;
    const char* Meldung;
  } faelle[] = {{2031, "Rechnungsnummer 987654/2031 nicht vorhanden"}, {0, "Rechnungsnummer 987654 nicht vorhanden"}};
  for (const auto& fall : faelle) {
    // A new recorder for each case, so the list comparison below also proves that exactly one
    // message appeared.
    TFormServicesRecorder recorder;
    TTBNrEingabe eingabe;
    eingabe.ReNr = 987654;
    eingabe.ReJahr = fall.Jahr;
    EXPECT_FALSE(form.TBSuchen(eingabe));
    EXPECT_EQ(recorder.Messages, QStringList{QString::fromUtf8(fall.Meldung)});
    EXPECT_EQ(form.Liste(2).Count(), vorher);
    EXPECT_EQ(form.SQLWhere, where);
  }
}

TEST_F(TFibuFormTest, AnInvoiceNumberShowsTheLinesOfItsEngagements)
{
  // The first invoice that has both a number and an engagement; the search needs the number and
  // its year.
  const QVariantList rechnung = ExecSQLRow(
      *noxGlobals,
      QStringLiteral("SELECT Rechnungsnummer, Rechnungsjahr, EinsatzID FROM qryRechnung WHERE Rechnungsnummer > 0 "
                     "AND EinsatzID > 0 ORDER BY RechnungID LIMIT 1"),
      {});
  ASSERT_FALSE(rechnung.isEmpty());
  const int id = rechnung[2].toInt();
  Zeile(id, 3, QStringLiteral("-20.00"), QStringLiteral("0"), QStringLiteral("-20.00"));
  // A line of a different engagement, as a counterpart the search has to sort out. If the invoice
  // happens to belong to the fixture's engagement, the next key is used instead.
  Zeile(id == fEinsatz ? fEinsatz + 1 : fEinsatz, 3, QStringLiteral("-30.00"), QStringLiteral("0"),
        QStringLiteral("-30.00"));
  TFibuForm form;
  TTBNrEingabe eingabe;
  eingabe.ReNr = rechnung[0].toInt();
  eingabe.ReJahr = rechnung[1].toInt();
  ASSERT_TRUE(form.TBSuchen(eingabe));
  QList<int> erwartet;
  // One invoice number can cover several engagements, so the lines are checked against the whole
  // set rather than against the single key above.
  QSqlQuery ids =
      Session().Run(QStringLiteral("SELECT EinsatzID FROM qryRechnung WHERE Rechnungsnummer = ? AND Rechnungsjahr = ?"),
                    {rechnung[0], rechnung[1]});
  while (ids.next())
    erwartet << ids.value(0).toInt();
  ASSERT_GT(form.Liste(3).Count(), 0);
  for (int row = 0; row < form.Liste(3).Count(); ++row)
    EXPECT_TRUE(erwartet.contains(form.Liste(3).Zeile(row).value(QStringLiteral("EinsatzID")).toInt()));
}

TEST_F(TFibuFormTest, TheFilterAddsTheChosenCompanyAndDistributor)
{
  // The distributor hangs on the film, not on the engagement, hence the join; the company is read
  // from the engagement directly.
  const int verleih = ExecSQLInt(QStringLiteral("SELECT f.VerleihID FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID "
                                                "WHERE e.EinsatzID = ?"),
                                 {fEinsatz});
  const int firma = ExecSQLInt(QStringLiteral("SELECT FirmaID FROM Einsatz WHERE EinsatzID = ?"), {fEinsatz});
  Zeile(fEinsatz, 1, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"));
  // Has to be set before the window is built; a second window is built further down for the case
  // of one company.
  Session().FirmaCount = 2;
  TFibuForm form;
  // The window is never shown here, so isVisible would be false in any case. isVisibleTo asks
  // whether the box would appear together with its window.
  EXPECT_TRUE(form.Controls().FirmaIDComboBox->isVisibleTo(&form));
  form.Controls().FirmaIDComboBox->SetItemKey(firma);
  form.Controls().VerleihIDComboBox->SetItemKey(verleih);
  // Replaces the dialog and answers as if the user had confirmed it.
  form.FilterDialogZeigen = [](TFibuFilterForm&) { return true; };
  form.FilterAuswahlActionExecute();
  // Company first, distributor second, both at the end. With company 1 and distributor 3 the
  // clause ends in " AND FirmaID = 1 AND VerleihID = 3"; whatever the filter itself puts before
  // that is left open.
  EXPECT_TRUE(form.SQLWhere.endsWith(QStringLiteral(" AND FirmaID = ") + QString::number(firma)
                                     + QStringLiteral(" AND VerleihID = ") + QString::number(verleih)))
      << form.SQLWhere.toStdString();
  ASSERT_GT(form.Liste(1).Count(), 0);
  for (int row = 0; row < form.Liste(1).Count(); ++row)
    EXPECT_EQ(form.Liste(1).Zeile(row).value(QStringLiteral("VerleihID")).toInt(), verleih);

  // with one company there is neither a choice nor a condition
  Session().FirmaCount = 1;
  TFibuForm eine;
  EXPECT_FALSE(eine.Controls().FirmaIDComboBox->isVisibleTo(&eine));
  // The box is given a key although it is hidden, which shows that the condition depends on the
  // number of companies and not on the content of the box.
  eine.Controls().FirmaIDComboBox->SetItemKey(firma);
  EXPECT_FALSE(eine.MitFirmaUndVerleih(QStringLiteral(" WHERE (1=1 )")).contains(QStringLiteral("FirmaID")));
}

// Reopening a closed period is offered to exactly those whom the database lets reopen one: not to the
// demo login nor to a product administrator, but to a member of the database's owner and to the
// superuser; each session carries the flags its login would set. Closing is offered to everybody.
TEST_F(TFibuFormTest, ReopeningIsOfferedToExactlyThoseTheDatabaseLetsReopen)
{
  // First day of the current month: on the 14th this adds 1 - 14 = -13 days.
  const QDate monat = QDate::currentDate().addDays(1 - QDate::currentDate().day());
  ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?"), {monat.addMonths(-1)});
  const QString owner = ExecSQLString(
      QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()"));
  TTestRoles roles;
  // Gruppen decides the login: empty means the demo login, "-" the session of the fixture, and
  // anything else a role newly created with those memberships.
  const struct
  {
    const char* Wer;
    QString Gruppen; // empty: the demo login
    bool Darf;
  } faelle[] = {
      {"demo", QString(), false},
      {"Produktadministrator", QStringLiteral("zrrole,zradmin"), false},
      {"Administrator", QStringLiteral("zrrole,") + owner, true},
      {"Superuser", QStringLiteral("-"), true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Wer);
    // Declared before everything that uses the session. Objects are destroyed in reverse order, so
    // window, caches and session switch are gone before the connection closes.
    std::unique_ptr<TnoxGlobals> eigene;
    if (f.Gruppen != QLatin1String("-")) {
      TnoxConnectionParams params = fDatabase->Params();
      params.User = f.Gruppen.isEmpty() ? QStringLiteral("demo") : roles.Create(QStringLiteral("fibuform"), f.Gruppen);
      params.Password = f.Gruppen.isEmpty() ? QStringLiteral("demo2026") : QString();
      eigene = std::make_unique<TnoxGlobals>();
      eigene->Connect(params);
    }
    TnoxGlobals& session = eigene ? *eigene : Session();
    // Makes this login's session the current one until the end of the loop pass.
    TUseSession als(session);
    const auto caches = LoadSessionCaches(session);
    const TVerleihData daten;
    // The flags come from what the database says about the login, not from the table above, and
    // are set before the window is built.
    session.SetUserIsAdmin(daten.IsAdmin());
    session.SetUserIsZRAdmin(daten.IsZRAdmin());

    TFibuForm form;
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.Sonder1Action->isVisible(), f.Darf);
    EXPECT_EQ(form.Sonder1Action->isEnabled(), f.Darf);
    // the database's verdict on the same user
    bool geoeffnet = true;
    try {
      // An earlier date opens a closed month. In June, for example, the date stands at 1 May and
      // this tries to move it to 1 April.
      ExecSQLCommand(session, QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?"), {monat.addMonths(-2)});
    } catch (const ENoxDatabaseError& e) {
      geoeffnet = false;
      EXPECT_THAT(e.what(), testing::HasSubstr("Nur Administratoren dürfen"));
    }
    // Ties the window to the database: whoever is offered the action can carry it out, and whoever
    // is not offered it is refused.
    EXPECT_EQ(geoeffnet, f.Darf);
    // closing forward again is everybody's
    ExecSQLCommand(session, QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?"), {monat.addMonths(-1)});

    // The driver must exist before the trigger, since the dialog runs modally inside that call. It
    // rejects the dialog, so no period is closed here.
    TModalDriver abschliessen([](TFibuAusfuehrenFormV7* dialog) { dialog->reject(); });
    form.FibuAusfuehrenAction->trigger();
    EXPECT_TRUE(abschliessen.Shown());
    // The reset dialog is tried only for those to whom the action is offered.
    if (f.Darf) {
      TModalDriver zuruecksetzen([](TBuchungszeitraumZuruecksetzenForm* dialog) { dialog->reject(); });
      form.Sonder1Action->trigger();
      EXPECT_TRUE(zuruecksetzen.Shown());
    }
  }
}

// The company and distributor boxes show each name whole from its first letter, whether the window
// chose it (a number search, the start) or the user picked it.
TEST_F(TFibuFormTest, CompanyAndDistributorBoxesShowEveryNameWhole)
{
  TFibuForm form;
  form.show();
  QApplication::processEvents();
  ASSERT_TRUE(form.Controls().VerleihIDComboBox->isVisible());
  for (TnoxComboBox* box : {form.Controls().FirmaIDComboBox, form.Controls().VerleihIDComboBox}) {
    // The company box may be hidden, depending on the number of companies; the distributor box was
    // required to be visible above, so at least one box is checked.
    if (!box->isVisible())
      continue;
    SCOPED_TRACE(box->objectName().toStdString());
    // With a single entry, changing the selection would prove little.
    ASSERT_GT(box->count(), 1);
    for (int i = 0; i < box->count(); ++i) {
      box->setCurrentIndex(i);
      QApplication::processEvents();
      // Position 0 keeps the beginning of the name in view; with the cursor at the end, a long
      // name would scroll and lose its first letters.
      EXPECT_EQ(box->lineEdit()->cursorPosition(), 0) << box->currentText().toStdString();
      // a line edit keeps 2 px to either side of its text and 1 px for the cursor
      ExpectTextFits(box->lineEdit(), box->currentText(), 5);
    }
  }
}

TEST_F(TFibuFormTest, Screenshot)
{
  // Four consecutive engagement keys, so the picture shows lines of different bookings.
  for (int i = 0; i < 4; ++i)
    Zeile(fEinsatz + i, 1, QStringLiteral("1250.00"), QStringLiteral("237.50"), QStringLiteral("1487.50"));
  const int storno = Zeile(fEinsatz, 1, QStringLiteral("300.00"), QStringLiteral("57.00"), QStringLiteral("357.00"));
  Zeile(fEinsatz, 1, QStringLiteral("-300.00"), QStringLiteral("-57.00"), QStringLiteral("-357.00"), 0, storno);
  Session().SetUserIsAdmin(true);
  TFibuForm form;
  form.resize(form.sizeHint());
  form.show();
  // Filters by day alone, because the lines belong to several engagements.
  ASSERT_TRUE(form.DoFilter(QStringLiteral(" WHERE Buchungsdatum = '") + kJournalTag + QStringLiteral("'")));
  QApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("FibuForm.png"));
  // Four lines plus the reversed one and its reversal make 6. A key without an engagement would
  // have inserted nothing and would show up here.
  EXPECT_EQ(form.Liste(1).Count(), 6);
}

} // namespace
