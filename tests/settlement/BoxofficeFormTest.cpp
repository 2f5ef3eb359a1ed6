// The box-office window on its own: the condition and order a filter builds, the enabling of the
// row actions, the film-store criterion on the first filter, the day columns of a Friday week, the
// prolongation checks, closing and reopening, figures by hand with the sums after them, saved
// filters and the history.

#include "BoxofficeTestSupport.h"

#include "app/ModalSequence.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxUtilFunctions.h"
#include "settlement/BoxofficeDatenFormUnit.h"
#include "settlement/BoxofficeFilterUnit.h"
#include "settlement/BoxofficeFormUnit.h"
#include "settlement/BoxofficeImportFormUnit.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "support/FileDialogInput.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include "ui_BoxofficeFilterForm.h"
#include "ui_BoxofficeForm.h"
#include "ui_BoxofficeImportResultForm.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlField>
#include <QtTest/QTest>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListView>

#include <gtest/gtest.h>

// Tests the box-office window from its parts upwards: first the functions that turn filter values
// into WHERE and ORDER BY and a record into cell texts, then the window on a test database. There,
// Filtern answers the filter dialog through a callback, the window lists what the condition finds,
// and the row actions work on the current row. Calls that would leave the window go to callbacks
// or to the recorder. The results are read from the list, the labels, or by SQL.
TEST(BoxofficeBedingungTest, EveryCriterionStandsInsideTheBracketsOfThePlayWeek)
{
  TBoxofficeFilterWerte w;
  w.SpielwocheSQLWhere = QStringLiteral(" (Spielwoche = '2031-03-06') ");
  // Untouched values still restrict the list to country 1. The other criteria stay out of the text
  // until they are set.
  EXPECT_EQ(BoxofficeFilterBedingung(w),
            QStringLiteral(" WHERE ( (Spielwoche = '2031-03-06')  AND VerleihlandID = 1)"));
  w.VerleihlandID = 2;
  w.FilmID = 12;
  w.BezirkID = 5;
  w.OrtID = 7;
  // 0 is a key like any other here and has to appear in the condition.
  w.KonzernID = 0;
  w.BearbeiterID = 3;
  // The depot is tested through a subquery on qryVersandlisteBasis. It repeats the play-week
  // condition, so a dispatch row from another week does not bring an engagement into the list.
  w.FilmlagerID = 2;
  // The two switches add conditions without a value of their own: this one BoxofficeStatus <> 2,
  // the next one Prolongiert = 0 and Abgeschlossen = 0.
  w.NurFehlendeZahlen = true;
  w.OffeneAusblenden = true;
  // The ready list of keys goes between the brackets of IN as it stands.
  w.ErlaubteVerleihIDs = QStringLiteral("8,9");
  EXPECT_EQ(
      BoxofficeFilterBedingung(w),
      QStringLiteral(" WHERE ( (Spielwoche = '2031-03-06')  AND VerleihlandID = 2 AND FilmID = 12 AND BezirkID = 5"
                     " AND OrtID = 7 AND KonzernID = 0 AND BearbeiterID = 3 AND EinsatzID IN (SELECT EinsatzID "
                     "FROM qryVersandlisteBasis WHERE FilmlagerID = 2 AND  (Spielwoche = '2031-03-06') )  AND "
                     "BoxofficeStatus <> 2  AND Prolongiert = 0 AND Abgeschlossen = 0  AND VerleihID IN(8,9) )"));
  // town 0 is no town; depot 0 is a depot
  w = TBoxofficeFilterWerte();
  w.SpielwocheSQLWhere = QStringLiteral("1=1");
  w.OrtID = 0;
  w.FilmlagerID = 0;
  EXPECT_FALSE(BoxofficeFilterBedingung(w).contains(QLatin1String("OrtID")));
  EXPECT_TRUE(BoxofficeFilterBedingung(w).contains(QLatin1String("FilmlagerID = 0")));
}

TEST(BoxofficeBedingungTest, TheSixSortOrdersAndTheirPanelTexts)
{
  // The position in this table is the index in the dialog's sort box, so the order of the rows
  // matters: the mass prolongation test below picks index 4 and expects the town order. The texts
  // are compared exactly, including blanks at the end.
  const char* const erwartet[6][2] = {
      {" ORDER BY Titel, Ort, Theater ", "Titel - Ort - Theater"},
      {" ORDER BY Titel, Bezirkkurzname, Ort, Theater ", "Titel - Bezirkkurzname - Ort - Theater"},
      {" ORDER BY Titel, Konzern, Ort, Theater", "Titel - Konzern - Ort - Theater"},
      {" ORDER BY Konzern, Ort, Theater, Titel", "Konzern - Ort - Theater - Titel"},
      {" ORDER BY Ort, Theater, Titel", "Ort - Theater - Titel"},
      // the dialog's sixth entry, "Bezirk - Ort - Theater - Film"
      {" ORDER BY Bezirkkurzname, Ort, Theater, Titel", "Bezirkkurzname - Ort - Theater - Titel"},
  };
  for (int index = 0; index < 6; ++index) {
    QString order, panel;
    EXPECT_TRUE(BoxofficeSortierung(index, order, panel));
    EXPECT_EQ(order, QString::fromLatin1(erwartet[index][0])) << index;
    EXPECT_EQ(panel, QString::fromLatin1(erwartet[index][1])) << index;
  }
  QString order, panel;
  // An index outside 0 to 5 returns false but still fills both texts: a usable ORDER BY and an
  // error text for the panel.
  EXPECT_FALSE(BoxofficeSortierung(6, order, panel));
  EXPECT_EQ(order, QStringLiteral(" ORDER BY Kurztitel, Ort, Theater, Haus"));
  EXPECT_EQ(panel, QStringLiteral("Allgemeiner Fehler"));
}

TEST(BoxofficeZeileTest, DayCellsShowFigureAndFlagOrTheFlagAlone)
{
  // Built by hand, so the cell texts are tested without a database.
  QSqlRecord zeile;
  // The field has to be appended first, because setValue by name reaches only a field that exists.
  // It takes its type from the value, also when that value is null.
  const auto feld = [&zeile](const char* name, const QVariant& wert) {
    zeile.append(QSqlField(QString::fromLatin1(name), wert.metaType()));
    zeile.setValue(QString::fromLatin1(name), wert);
  };
  feld("BesDo", 1234);
  // The amount is a text with a decimal point; the cell has to show it the German way as
  // 11.106,50.
  feld("KasseDo", QStringLiteral("11106.50"));
  // The blanks around the flag must not reach the cell, which reads 1.234Y.
  feld("FehlerDo", QStringLiteral(" Y "));
  // Friday's figures are there but null. Its cells show the flag alone, not a 0 before it.
  feld("BesFr", QVariant(QMetaType::fromType<int>()));
  feld("KasseFr", QVariant(QMetaType::fromType<QString>()));
  feld("FehlerFr", QStringLiteral("E"));
  feld("Prolongiert", 1);
  feld("Abgeschlossen", 0);
  EXPECT_EQ(BoxofficeTagText(zeile, 0, false), QStringLiteral("1.234Y"));
  EXPECT_EQ(BoxofficeTagText(zeile, 0, true), QStringLiteral("11.106,50Y"));
  EXPECT_EQ(BoxofficeTagText(zeile, 1, false), QStringLiteral("E"));
  EXPECT_EQ(BoxofficeTagText(zeile, 1, true), QStringLiteral("E"));
  EXPECT_EQ(BoxofficeMarkerText(zeile), QStringLiteral("Prolongiert"));
  // Both marks are set now, and closed goes before prolonged.
  zeile.setValue(QStringLiteral("Abgeschlossen"), 1);
  EXPECT_EQ(BoxofficeMarkerText(zeile), QStringLiteral("ABGESCHLOSSEN"));
  // a Friday week: Friday first, Thursday last; a Wednesday week: Wednesday first
  EXPECT_EQ(BoxofficeTagNamen(1).first(), QStringLiteral("Freitag"));
  EXPECT_EQ(BoxofficeTagNamen(1).last(), QStringLiteral("Donnerstag"));
  EXPECT_EQ(BoxofficeTagNamen(-1).first(), QStringLiteral("Mittwoch"));
  EXPECT_EQ(BoxofficeTagNamen(0).first(), QStringLiteral("Donnerstag"));
  // Translates a column into the weekday index: in a Friday week the last column is (6 + 1) % 7 =
  // 0, Thursday.
  EXPECT_EQ(BoxofficeSpaltenTag(6, 1), 0);
}

// Woche() of the base class dates the engagements, and fGewaehlteWoche decides which play week the
// filter dialog takes.
class TBoxofficeFormTest : public TBoxofficeTest
{
protected:
  void SetUp() override
  {
    TBoxofficeTest::SetUp();
    // the saved filters of this test only
    fOrdner.setPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // Weeks 1 and 2 of number 9201 form one run. Since week 2 exists, fBerlin counts as prolonged
    // and can be neither prolonged nor closed.
    fBerlin = Einsatz(9201, 1, Berlin, Woche(), Woche().addDays(6));
    fBerlin2 = Einsatz(9201, 2, Berlin, Woche().addDays(7), Woche().addDays(13));
    // Starts one day later than Berlin, so its week runs from Friday to Thursday.
    fWien = Einsatz(9202, 1, Wien, Woche().addDays(1), Woche().addDays(7));
    // All seven days are filled. The admissions add up to 10 + 20 + 30 + 40 + 5 + 6 + 7 = 118 and
    // the takings to 1062, which the sums are checked against later.
    ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesDo, BesFr, BesSa, BesSo, BesMo, BesDi, BesMi, "
                                  "KasseDo, KasseFr, KasseSa, KasseSo, KasseMo, KasseDi, KasseMi) VALUES "
                                  "(?, 10, 20, 30, 40, 5, 6, 7, 90, 180, 270, 360, 45, 54, 63)"),
                   {fBerlin});
    // Friday and Thursday have figures, Saturday only a flag: the first, last and second column of
    // a Friday week.
    ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesFr, KasseFr, BesDo, KasseDo, FehlerSa) "
                                  "VALUES (?, 20, 190, 5, 47.50, 'E')"),
                   {fWien});
  }

  // Runs "Filter" with the dialog set by `setzen`.
  void Filtern(TBoxofficeForm& form, const std::function<void(TBoxofficeFilterForm&)>& setzen = {})
  {
    // Takes the place of showing the dialog, so the trigger below does not wait for a user. The
    // callback refers to the parameter `setzen` and is valid only while Filtern runs; each filter
    // therefore goes through a new call.
    form.FilterDialogZeigen = [&setzen](TBoxofficeFilterForm& dialog) {
      // Calling an empty std::function throws. Without `setzen` the dialog is confirmed just as it
      // opens.
      if (setzen)
        setzen(dialog);
      dialog.OKButtonClick();
      return true;
    };
    form.FilterAction->trigger();
  }
  static void Land(TBoxofficeFilterForm& dialog, int land)
  {
    // Choosing the key is followed by the handler that refills districts and towns for the new
    // country.
    dialog.Combo("VerleihlandComboBox")->SetItemKey(land);
    dialog.VerleihlandComboBoxExitChange();
  }
  // Keeps the order of the list, so a comparison covers the sorting as well.
  static QList<int> IDs(const TBoxofficeForm& form)
  {
    QList<int> ids;
    for (int row = 0; row < form.Liste().Count(); ++row)
      ids << form.Liste().Zeile(row).value(QStringLiteral("EinsatzID")).toInt();
    return ids;
  }
  // First part of the booking number in the messages, which is written as film number / number -
  // week / year.
  static QString FilmNr() { return ExecSQLString(QStringLiteral("SELECT FilmNr::text FROM Film WHERE FilmID = 12")); }

  QDir fOrdner;
  int fBerlin = 0, fBerlin2 = 0, fWien = 0;
};

TEST_F(TBoxofficeFormTest, RowActionsWaitForTheFirstFilterAndProlongationForAnOpenRow)
{
  TFormServicesRecorder recorder;
  TBoxofficeForm form;
  form.show();
  for (TnoxAction* action :
       {form.BearbeitungAction, form.ProlongationAction, form.MassenProlAction, form.StornierenAction})
    EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
  // These actions need no listed row and can be triggered in an empty window.
  for (TnoxAction* action :
       {form.FilterAction, form.DruckenAction, form.SperrenAction, form.AufhebenAction, form.StartenAction})
    EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
  EXPECT_FALSE(form.Controls().BearbeitungButton->isEnabled());

  // the engagement window's entry: the film, cinema and play week of the engagement
  form.FilterausEinsatz(fWien);
  // The entry narrows the list to a single engagement, which is then the current row without being
  // selected by hand.
  EXPECT_EQ(IDs(form), QList<int>{fWien});
  EXPECT_EQ(form.EinsatzID(), fWien);
  for (TnoxAction* action :
       {form.BearbeitungAction, form.ProlongationAction, form.MassenProlAction, form.StornierenAction})
    EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
  // a prolonged row (week 2 follows week 1) shows its marker and cannot be prolonged again
  form.FilterausEinsatz(fBerlin);
  EXPECT_EQ(BoxofficeMarkerText(form.AktuelleZeile()), QStringLiteral("Prolongiert"));
  // The prolongation depends on the row, the editing does not: figures can still be entered for a
  // week that has already been prolonged.
  EXPECT_FALSE(form.ProlongationAction->isEnabled());
  EXPECT_TRUE(form.BearbeitungAction->isEnabled());
}

TEST_F(TBoxofficeFormTest, TheFilmStoreCriterionTakesThePlayWeekChosenInTheDialog)
{
  TFormServicesRecorder recorder;
  // Looked up for the Berlin engagement instead of being fixed here, so the test holds for
  // whichever depot serves it.
  const int lager =
      ExecSQL(QStringLiteral("SELECT FilmlagerID FROM qryVersandlisteBasis WHERE EinsatzID = ?"), {fBerlin});
  ASSERT_GT(lager, 0);
  // the depot's rows are those of the dispatch list, play week by play week
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM qryVersandlisteBasis b JOIN qryVersandliste v "
                                   "ON v.EinsatzID = b.EinsatzID AND v.FilmlagerID = b.FilmlagerID "
                                   "AND v.Spielwoche = b.Spielwoche WHERE b.EinsatzID IN (?, ?, ?)"),
                    {fBerlin, fBerlin2, fWien}),
            3);
  TBoxofficeForm form;
  form.show();
  // The point of the case: the window has no play week of its own yet, so the condition for the
  // depot can get the week only from the dialog.
  ASSERT_FALSE(form.Spielwoche.isValid());
  // the first filter of the window, before any play week was listed
  Filtern(form, [lager](TBoxofficeFilterForm& dialog) { dialog.Combo("FilmlagerComboBox")->SetItemKey(lager); });
  EXPECT_EQ(IDs(form), QList<int>{fBerlin});
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join('|').toStdString();
  // another week: the depot's engagements of that week, not of the week listed before
  fGewaehlteWoche = Woche().addDays(7);
  Filtern(form);
  EXPECT_EQ(IDs(form), QList<int>{fBerlin2});
  // a depot without engagements in the week: an empty list, and the sums say so
  Filtern(form, [](TBoxofficeFilterForm& dialog) { dialog.Combo("FilmlagerComboBox")->SetItemKey(4); });
  EXPECT_TRUE(IDs(form).isEmpty());
  // The list has exactly one message, so the two filters before this one raised none.
  EXPECT_EQ(recorder.Messages,
            QStringList{QStringLiteral("Die gewählten Filterkriterien haben keine Ergebnisse gebracht")});
}

TEST_F(TBoxofficeFormTest, AFridayWeekRunsFridayToThursdayAndEachColumnKeepsItsWeekday)
{
  TBoxofficeForm form;
  form.resize(1180, 780);
  form.show();
  Filtern(form, [](TBoxofficeFilterForm& dialog) { Land(dialog, 1); });
  EXPECT_EQ(form.SpielwocheOffset, 0);
  EXPECT_EQ(form.TagKoepfe().first(), QStringLiteral("Donnerstag"));
  QCoreApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("boxoffice-fenster.png"));

  Filtern(form, [](TBoxofficeFilterForm& dialog) { Land(dialog, 2); });
  // Has to be the only row, because the figures below are read from the current one.
  ASSERT_EQ(IDs(form), QList<int>{fWien});
  EXPECT_EQ(form.VerleihlandID, 2);
  EXPECT_EQ(form.SpielwocheOffset, 1);
  EXPECT_EQ(form.TagKoepfe(),
            (QStringList{"Freitag", "Samstag", "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag"}));
  // The headings are moved, not renamed: the Friday label itself now stands at the left edge.
  EXPECT_EQ(form.Controls().FrHeaderLabel->x(), form.fPanelLeft);
  // the last column holds Thursday's figures, the first Friday's
  const QSqlRecord zeile = form.AktuelleZeile();
  // At offset 1, column 6 is day 0, Thursday, with 5 admissions; column 0 is day 1, Friday, with
  // 190,00; column 1 is day 2, Saturday, which has nothing but its flag.
  EXPECT_EQ(BoxofficeTagText(zeile, BoxofficeSpaltenTag(6, form.SpielwocheOffset), false), QStringLiteral("5"));
  EXPECT_EQ(BoxofficeTagText(zeile, BoxofficeSpaltenTag(0, form.SpielwocheOffset), true), QStringLiteral("190,00"));
  EXPECT_EQ(BoxofficeTagText(zeile, BoxofficeSpaltenTag(1, form.SpielwocheOffset), true), QStringLiteral("E"));
  QCoreApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("boxoffice-fenster-freitag.png"));

  // with the sums off the columns stay as they are
  form.Controls().SummenCheckBox->setChecked(false);
  Filtern(form, [](TBoxofficeFilterForm& dialog) { Land(dialog, 1); });
  // Offset and headings part here: the offset follows the filter, while the headings are
  // rearranged only together with the sums and still begin with Friday.
  EXPECT_EQ(form.SpielwocheOffset, 0);
  EXPECT_EQ(form.TagKoepfe().first(), QStringLiteral("Freitag"));
}

TEST_F(TBoxofficeFormTest, ProlongationIsRefusedWhenTheNextWeekExistsOrTheSeriesIsClosed)
{
  TFormServicesRecorder recorder;
  QList<QVariantList> geoeffnet;
  // Stands in for the engagement dialog and notes its arguments. As long as the list stays empty,
  // a refusal has come before the dialog was opened.
  BoxofficeServices().Prolongation = [&geoeffnet](int id, int nr, int woche, int jahr, QWidget*) {
    geoeffnet.append({id, nr, woche, jahr});
    return false;
  };
  // week 2 was cancelled: the row shows no marker, but a week 2 is there all the same
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = '2031-03-01' WHERE EinsatzID = ?"), {fBerlin2});
  TBoxofficeForm form;
  form.FilterausEinsatz(fBerlin);
  // A cancelled week 2 does not mark the row as prolonged, so the action stays enabled and the
  // check for an existing week has to be made when it is triggered.
  ASSERT_TRUE(form.ProlongationAction->isEnabled());
  form.ProlongationAction->trigger();
  // Names the week that is in the way, 9201-2, and not the listed one.
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Der Einsatz mit der TBNr:\n\n\t") + FilmNr()
                                           + QStringLiteral("/9201-2/2031\n\nist bereits vorhanden.\nProlongation "
                                                            "nicht möglich!")});
  EXPECT_TRUE(geoeffnet.isEmpty());

  // a closed week is not prolonged either (the list may be older than the closing)
  form.FilterausEinsatz(fWien);
  // Written behind the window's back: the row in the list still looks open, so the check has to
  // ask the database.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abgeschlossen = 1 WHERE EinsatzID = ?"), {fWien});
  recorder.Messages.clear();
  form.ProlongationActionExecute();
  // Here the message names the listed week itself, 9202-1, because that one is closed.
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Der Einsatz mit der TBNr:\n\n\t") + FilmNr()
                                           + QStringLiteral("/9202-1/2031\n\n wurde bereits abgeschlossen.\n"
                                                            "Prolongation nicht möglich!")});
  EXPECT_TRUE(geoeffnet.isEmpty());

  // an open week: the engagement dialog for week 2
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abgeschlossen = 0 WHERE EinsatzID = ?"), {fWien});
  recorder.Messages.clear();
  form.ProlongationActionExecute();
  EXPECT_TRUE(recorder.Messages.isEmpty());
  // The dialog is given the key of the current engagement, its number, the week after it (1 + 1 =
  // 2) and the year.
  EXPECT_EQ(geoeffnet, (QList<QVariantList>{{fWien, 9202, 2, 2031}}));
}

TEST_F(TBoxofficeFormTest, ClosingASeriesMarksTheRowAndIsRefusedWhileTheNextWeekExists)
{
  TFormServicesRecorder recorder;
  TBoxofficeForm form;
  form.FilterausEinsatz(fWien);
  // Closing has to reach both the database and the row on the screen, with the marker and the
  // enabling of the actions, without a new filter. The same holds for the reopening below.
  form.SperrenAction->trigger();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Abgeschlossen FROM Einsatz WHERE EinsatzID = ?"), {fWien}), 1);
  EXPECT_EQ(BoxofficeMarkerText(form.AktuelleZeile()), QStringLiteral("ABGESCHLOSSEN"));
  EXPECT_FALSE(form.ProlongationAction->isEnabled());
  form.AufhebenAction->trigger();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Abgeschlossen FROM Einsatz WHERE EinsatzID = ?"), {fWien}), 0);
  EXPECT_EQ(BoxofficeMarkerText(form.AktuelleZeile()), QString());
  EXPECT_TRUE(form.ProlongationAction->isEnabled());

  form.FilterausEinsatz(fBerlin);
  // The closing is open to any row, so the existing week 2 is found only on triggering, and
  // Abgeschlossen stays 0.
  form.SperrenAction->trigger();
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Der Einsatz mit der TBNr:\n\n\t") + FilmNr()
                                           + QStringLiteral("/9201-2/2031\n\nist bereits vorhanden.\nAbschließen "
                                                            "nicht möglich!")});
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Abgeschlossen FROM Einsatz WHERE EinsatzID = ?"), {fBerlin}), 0);
}

TEST_F(TBoxofficeFormTest, FiguresByHandRefreshTheRowAndTheSums)
{
  TFormServicesRecorder recorder;
  TBoxofficeForm form;
  form.show();
  Filtern(form);
  ASSERT_EQ(IDs(form), QList<int>{fBerlin});
  // The sums of the seven days from SetUp, as they stand before the change.
  EXPECT_EQ(form.Text("SummeBesucherLabel"), QStringLiteral("118"));
  EXPECT_EQ(form.Text("SummeKasseLabel"), QStringLiteral("1.062,00"));
  EXPECT_EQ(form.Text("AnzahlLabel"), QStringLiteral("1"));
  EXPECT_EQ(form.Text("ErfasstLabel"), QStringLiteral("100,0 %"));
  // Must be set up before the action, because the day entry opens and closes within trigger().
  TModalDriver tage([](TBoxofficeDatenForm* dialog) {
    // Thursday goes from 10 to 1010 admissions and from 90 to 9090.50 in takings. The sums have to
    // grow by the difference: 118 + 1000 = 1118 and 1062 + 9000.50 = 10062.50.
    dialog->BesEdit(0)->setText(QStringLiteral("1010"));
    dialog->KasseEdit(0)->setText(QStringLiteral("9090,50"));
    dialog->OKButtonClick();
  });
  form.BearbeitungAction->trigger();
  // Separates a dialog that never came up from figures that were not refreshed.
  ASSERT_TRUE(tage.Shown());
  EXPECT_EQ(BoxofficeTagText(form.AktuelleZeile(), 0, false), QStringLiteral("1.010"));
  EXPECT_EQ(form.Text("SummeBesucherLabel"), QStringLiteral("1.118"));
  EXPECT_EQ(form.Text("SummeKasseLabel"), QStringLiteral("10.062,50"));
  // the weekly results of the run: week 1 with figures, week 2 without
  const QTableWidget* wochen = form.Controls().WochenergebnisGrid;
  // The grid has a row for each week of the run, although the list holds only week 1.
  ASSERT_EQ(wochen->rowCount(), 2);
  EXPECT_EQ(wochen->item(0, 1)->text(), QStringLiteral("ok"));
  // 1010 + 20 + 30 + 40 = 1100. Monday to Wednesday add 18, which makes the 1118 of the whole run.
  EXPECT_EQ(wochen->item(0, 2)->text(), QStringLiteral("1.100")); // Thursday to Sunday
  EXPECT_EQ(wochen->item(1, 1)->text(), QString());
  EXPECT_EQ(form.Text("BesucherGesamtLabel"), QStringLiteral("1.118"));
}

// "Starten" runs the import on the chosen file; after it the list and its sums stay empty until the
// next filter shows the imported figures.
TEST_F(TBoxofficeFormTest, AnImportFromTheWindowEmptiesTheListUntilTheNextFilter)
{
  TFormServicesRecorder recorder;
  TBoxofficeForm form;
  form.show();
  Filtern(form);
  ASSERT_EQ(IDs(form), QList<int>{fBerlin});
  QTemporaryDir ordner;
  const QString datei = ordner.filePath(QStringLiteral("kopfzeilen.txt"));
  {
    // The file object lives only in this block, so the text is written out and the file closed
    // before the import opens it.
    QFile file(datei);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A heading and no data: the import has 0 engagements to report and the figures stay as they
    // are. The list must be emptied all the same.
    file.write("H6 Kopfzeile ohne Daten\r\n");
  }
  QString ergebnis;
  // Two windows open one after the other within a single trigger(), so both answers have to be
  // laid out beforehand, in the order in which the windows appear.
  TModalSequence fenster;
  fenster
      .Then([&](QFileDialog* dialog) {
        DateinameEingeben(*dialog, datei);
        // Called through QDialog, where done() is public; QFileDialog declares its own as
        // protected. The call is virtual and still ends in the file dialog's version.
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
      })
      .Then([&](TBoxofficeImportResultForm* result) {
        // Read before OK is clicked, as the window closes with the click.
        ergebnis = result->Text();
        result->Controls().OKButton->click();
      });
  form.StartenAction->trigger();
  ASSERT_TRUE(fenster.Done());
  EXPECT_TRUE(ergebnis.startsWith(QStringLiteral("Datei enthielt Daten für 0 Einsätze"))) << ergebnis.toStdString();
  EXPECT_TRUE(IDs(form).isEmpty());
  // The label is cleared; a 0 would read like a result.
  EXPECT_EQ(form.Text("SummeBesucherLabel"), QString());
  Filtern(form);
  EXPECT_EQ(IDs(form), QList<int>{fBerlin});
}

TEST_F(TBoxofficeFormTest, ASavedFilterComesBackWithCtrl1AndTheHistoryStepsBack)
{
  TFormServicesRecorder recorder;
  // The answer to the question for the filter's name. It has to be waiting before the menu action
  // asks.
  recorder.TextAnswers.push_back(QStringLiteral("Wien"));
  {
    TBoxofficeForm form;
    form.show();
    Filtern(form, [](TBoxofficeFilterForm& dialog) { Land(dialog, 2); });
    ASSERT_EQ(IDs(form), QList<int>{fWien});
    // Saves the current filter in the first place. The name goes into the window title and into
    // the menu entry that loads it.
    form.MenuAction(QStringLiteral("FilterSpeichern1Menu"))->trigger();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Boxoffice - Wien"));
    EXPECT_EQ(form.MenuAction(QStringLiteral("FilterLaden1Menu"))->text(), QStringLiteral("Wien"));
    form.close();
  }
  // a new window reads the saved filter from its file
  TBoxofficeForm form;
  form.show();
  EXPECT_EQ(form.MenuAction(QStringLiteral("FilterLaden1Menu"))->text(), QStringLiteral("Wien"));
  Filtern(form, [](TBoxofficeFilterForm& dialog) { Land(dialog, 1); });
  ASSERT_EQ(IDs(form), QList<int>{fBerlin});
  Filtern(form, [](TBoxofficeFilterForm& dialog) {
    Land(dialog, 1);
    // Berlin has figures for all seven days, so this leaves nothing. The empty list becomes the
    // newest entry of the history.
    dialog.Controls().CheckBox->setChecked(true); // only missing figures: none
  });
  EXPECT_TRUE(IDs(form).isEmpty());
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // The key press below goes to the grid, which needs an active window and the focus for the
  // shortcut to work.
  form.Grid()->setFocus();
  QTest::keyClick(form.Grid(), Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(IDs(form), QList<int>{fWien});
  // A loaded filter brings back more than its condition: the offset, the play week shown and the
  // order of the headings come with it.
  EXPECT_EQ(form.SpielwocheOffset, 1);
  EXPECT_EQ(form.Text("SpielwochePanel"), QStringLiteral("06.03.2031"));
  EXPECT_EQ(form.TagKoepfe().first(), QStringLiteral("Freitag"));
  // loading adds no history entry: back from the empty list to the Berlin list
  ASSERT_TRUE(form.HistoryPreviousAction->isEnabled());
  form.HistoryPreviousAction->trigger();
  EXPECT_EQ(IDs(form), QList<int>{fBerlin});
  // The entry from the history was not a saved filter, so the name "Wien" leaves the title.
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Boxoffice"));
  EXPECT_TRUE(form.HistoryNextAction->isEnabled());
  // Forward leads to the empty list again and not to Vienna, since the loaded filter is not part
  // of the history.
  form.HistoryNextAction->trigger();
  EXPECT_TRUE(IDs(form).isEmpty());
}

TEST_F(TBoxofficeFormTest, MassProlongationGetsTheListedEngagementsAsAConditionOfItsOwn)
{
  QString bedingung;
  QString ordnung;
  // Catches the condition and the order that the window hands over to the mass prolongation.
  BoxofficeServices().Massenprolongation = [&](const QString& where, const QString& orderBy, QWidget*) {
    bedingung = where;
    ordnung = orderBy;
  };
  TBoxofficeForm form;
  Filtern(form, [](TBoxofficeFilterForm& dialog) { dialog.Controls().SortierungComboBox->setCurrentIndex(4); });
  form.MassenProlAction->trigger();
  // the condition names the listed engagements and can take further conditions behind it
  ASSERT_TRUE(bedingung.startsWith(QStringLiteral(" WHERE EinsatzID IN (SELECT EinsatzID FROM qryBoxoffice ")));
  // Runs the condition on another view, qryEinsatz. That works because it refers to the list only
  // through EinsatzID. The one hit is week 1 in Berlin.
  EXPECT_EQ(
      ExecSQL(QStringLiteral("SELECT count(*) FROM qryEinsatz ") + bedingung + QStringLiteral(" AND TBWoche = 1")), 1);
  EXPECT_EQ(ordnung, QStringLiteral(" ORDER BY Ort, Theater, Titel"));
}

TEST_F(TBoxofficeFormTest, ACompleteBookingNumberOfCustomer7ListsThatWeekOnly)
{
  // Set before the filter dialog is built, which offers the booking-number row only to this
  // customer.
  Session().SetNoxKundennummer(kKundeRheinfilm);
  TBoxofficeForm form;
  Filtern(form, [](TBoxofficeFilterForm& dialog) {
    // Number, week and year, separated by commas.
    dialog.Controls().TBNrSelectionFrame->TBNrEdit()->setText(QStringLiteral("9201,2,2031"));
  });
  // A complete number replaces all other criteria, the play week included: week 2 is listed
  // although the dialog stands on the week before it.
  EXPECT_EQ(form.fSQLWhere, QStringLiteral(" WHERE EinsatzID = ") + QString::number(fBerlin2));
  EXPECT_EQ(IDs(form), QList<int>{fBerlin2});
  // a number that names no week lists nothing
  Filtern(form, [](TBoxofficeFilterForm& dialog) {
    // The run 9201 has only the weeks 1 and 2.
    dialog.Controls().TBNrSelectionFrame->TBNrEdit()->setText(QStringLiteral("9201,5,2031"));
  });
  // A number not found becomes key 0. The condition stays valid and finds nothing, instead of
  // falling back to the other criteria.
  EXPECT_EQ(form.fSQLWhere, QStringLiteral(" WHERE EinsatzID = 0"));
  EXPECT_TRUE(IDs(form).isEmpty());
}
