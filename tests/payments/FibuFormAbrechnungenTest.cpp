// The journal window's monthly evaluation over journal lines seeded in the year after the server's:
// the mode switch, a quarter with and without differences (settlement values and the journal lines
// behind them), only new and only changed settlements, "Aktuelle TB" and lifting it, the search by
// booking number, the restriction to paid and unpaid engagements, and printing the whole evaluation
// whatever the lists show.

#include "payments/accounting/AbrechnungenBuHFormUnit.h"
#include "payments/accounting/FibuFormUnit.h"
#include "payments/accounting/MonatsauswertungBuHRestrictFormUnit.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxBetrag.h"
#include "masterdata/VerleihFilmFrame.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include "AbrechnungenBuHFixture.h"
#include "ui_AbrechnungenBuHForm.h"
#include "ui_FibuForm.h"
#include "ui_MonatsauswertungBuHRestrictForm.h"

#include <QtGui/QColor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>

#include <algorithm>

namespace {

// Drives the journal window through its settlement evaluation the way a user does: journal lines
// are written first, then the filter dialog is answered by a modal driver, and the settlement
// list, the journal tabs and the current row are read back. Auswerten has to run before any
// narrowing, since the buttons for it stay disabled until an evaluation exists. Narrowing by
// engagement or by the restriction dialog changes what the lists show, and lifting it brings the
// whole evaluation back. Printing is caught by replacing the report services, so no report is
// produced.
constexpr int kQuartal1 = 12; // the month box's entry of the first quarter

class TFibuFormAbrechnungenTest : public TAbrechnungenBuHFensterFixture
{
protected:
  // The choices for one run of the settlement dialog; the defaults give the first quarter, new and
  // changed settlements together, as differences.
  struct TAuswertung
  {
    int Monat = kQuartal1;
    // 0 keeps all settlements, 1 only the new ones, 2 only those changed since an earlier period.
    int Auswahl = 0;
    // True evaluates just the lines booked within the period; false adds up everything to the
    // period's end. With 100.00 booked before the quarter and 50.00 in it, the film rent is 50.00
    // or 150.00.
    bool Diff = true;
  };

  // "Filter-Auswahl" with the settlement dialog set to mode 2 of the test year.
  void Auswerten(TFibuForm& form, const TAuswertung& a)
  {
    form.Controls().AbrechnungenRadioButton->click();
    // The driver has to exist before the button is clicked, because the click opens the modal
    // dialog and the driver answers it from inside.
    TModalDriver dialog([&](TAbrechnungenBuHForm* d) {
      Ui::AbrechnungenBuHForm& ui = d->Controls();
      if (ui.JahrComboBox->findData(Y) < 0)
        ui.JahrComboBox->addItem(QString::number(Y), Y); // the test year lies after the server's
      ui.JahrComboBox->setCurrentIndex(ui.JahrComboBox->findData(Y));
      ui.VerleihFilmFrame->SetFirmaID(1);
      ui.AbrechnungenRadioGroup->SetItemIndex(1);
      ui.MonatComboBox->setCurrentIndex(a.Monat);
      ui.RadioGroup->SetItemIndex(a.Auswahl);
      ui.DiffCheckBox->setChecked(a.Diff);
      d->DruckenClick();
    });
    form.Controls().MonatsauswertungButton->click();
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with a window
    // that has no evaluation.
    ASSERT_TRUE(dialog.Shown());
  }

  // The restriction dialog answered with "Zahlungen" ticked or not and the paid choice.
  static void Einschraenken(TFibuForm& form, bool zahlungen, int bezahlt)
  {
    TModalDriver dialog([&](TMonatsauswertungBuHRestrictForm* d) {
      Ui::MonatsauswertungBuHRestrictForm& ui = d->Controls();
      // Each box is set, not just the payment box, because the dialog keeps its choices from one
      // use to the next.
      for (QCheckBox* box : {ui.KasseBesucherCheckBox, ui.FilmmieteRZCheckBox, ui.RechnungsbetragCheckBox,
                             ui.ZahlungCheckBox, ui.RestbetragCheckBox})
        box->setChecked(box == ui.ZahlungCheckBox && zahlungen);
      // 0 takes paid and unpaid engagements, 1 the paid ones, 2 the unpaid ones.
      ui.BezahltRadioGroup->SetItemIndex(bezahlt);
      ui.OKButton->click();
    });
    form.Controls().EinschraenkenButton->click();
    ASSERT_TRUE(dialog.Shown());
  }

  // One ID per row of the settlement list, in the order shown, so the comparisons also check the
  // sorting.
  static QList<int> Einsaetze(const TFibuForm& form)
  {
    QList<int> ids;
    for (int row = 0; row < form.Abrechnungen().Count(); ++row)
      ids << form.Abrechnungen().Zeile(row).value(QStringLiteral("EinsatzID")).toInt();
    return ids;
  }
  // One ID per journal line of the group's tab, so an engagement with two lines there appears
  // twice.
  static QList<int> Journal(const TFibuForm& form, int gruppe)
  {
    QList<int> ids;
    for (int row = 0; row < form.Liste(gruppe).Count(); ++row)
      ids << form.Liste(gruppe).Zeile(row).value(QStringLiteral("EinsatzID")).toInt();
    return ids;
  }
  // Goes through TnoxBetrag so that the amount compares as text with a decimal point, such as
  // "50.00"; the detail page shows its amounts with a comma.
  static QString Spalte(const TFibuForm& form, int row, const char* feld)
  {
    return TnoxBetrag::FromVariant(form.Abrechnungen().Zeile(row).value(QLatin1String(feld))).ToText();
  }
  // Without a current row the index is invalid and its row is -1, which gives 0 here.
  static int AktuellerEinsatz(const TFibuForm& form)
  {
    const int row = form.AbrechnungenGrid()->currentIndex().row();
    return row < 0 ? 0 : form.Abrechnungen().Zeile(row).value(QStringLiteral("EinsatzID")).toInt();
  }
};

TEST_F(TFibuFormAbrechnungenTest, TheModeSwitchShowsTheSettlementBoxAndTabsAndPrintingWaitsForARun)
{
  TFibuForm form;
  Ui::FibuForm& ui = form.Controls();
  QTabWidget* tabs = ui.PageControl;
  // Switching on and then off again also proves that the standard mode gets its boxes back and
  // loses the two settlement tabs.
  for (const bool abrechnungen : {true, false}) {
    SCOPED_TRACE(abrechnungen);
    (abrechnungen ? ui.AbrechnungenRadioButton : ui.StandardRadioButton)->click();
    EXPECT_EQ(ui.SucheGroupBox->isVisibleTo(&form), !abrechnungen);
    EXPECT_EQ(ui.ZeitraumGroupBox->isVisibleTo(&form), !abrechnungen);
    EXPECT_EQ(ui.AbrechnungenGroupBox->isVisibleTo(&form), abrechnungen);
    EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(form.AbrechnungenPage())), abrechnungen);
    EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(form.AbrechnungPage())), abrechnungen);
    EXPECT_EQ(ui.FirmaIDComboBox->isEnabled(), !abrechnungen);
    EXPECT_TRUE(ui.MonatsauswertungButton->isEnabled());
    // These four work on an evaluation, so the mode switch alone must not enable them.
    for (QPushButton* knopf : {ui.EinschraenkenButton, ui.AbrechnungTBButton, ui.AktuelleTBButton, ui.AufhebenButton})
      EXPECT_FALSE(knopf->isEnabled()) << knopf->objectName().toStdString();
  }

  // before any run there is nothing to print, and nothing is built
  ui.AbrechnungenRadioButton->click();
  bool gedruckt = false;
  noxReportServices().ModulDrucken = [&](int, const QString&, const QString&, QWidget*) { gedruckt = true; };
  TFormServicesRecorder recorder;
  form.DruckenActionExecute();
  EXPECT_FALSE(gedruckt);
  EXPECT_EQ(recorder.Messages,
            QStringList{QStringLiteral("Bitte zuerst mit \"Filter-Auswahl\" eine Auswertung wählen.")});
}

TEST_F(TFibuFormAbrechnungenTest, AQuarterShowsItsSettlementsWithAndWithoutDifferencesAndTheLinesBehindThem)
{
  const int e1 = NeuerEinsatz(FilmA);
  Zeile(e1, Periode(0), 1, 0, "100.00", "19.00", "119.00"); // settled before the quarter
  Zeile(e1, Periode(2), 1, 0, "50.00", "9.50", "59.50");
  const int spaeter = NeuerEinsatz(FilmA);
  // Booked in the period after the quarter, so this engagement must be missing both with and
  // without differences.
  Zeile(spaeter, Periode(4), 1, 0, "70.00", "13.30", "83.30"); // after the quarter

  const struct
  {
    bool Diff;
    const char* Filmmiete;
    // With differences only the line of Periode(2) counts; without them the line of Periode(0)
    // joins it, which makes two.
    int Zeilen; // journal lines behind the evaluation
  } faelle[] = {{true, "50.00", 1}, {false, "150.00", 2}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Diff);
    TFibuForm form;
    TAuswertung a;
    a.Diff = f.Diff;
    Auswerten(form, a);
    EXPECT_EQ(form.Controls().DisplayLabel->text(), QStringLiteral("Buchhaltung - Quartal 1/%1").arg(Y));
    EXPECT_EQ(form.FGefiltertePeriodeVon, Periode(1));
    EXPECT_EQ(form.FGefiltertePeriodeBis, Periode(3));
    ASSERT_EQ(Einsaetze(form), QList<int>{e1});
    EXPECT_EQ(Spalte(form, 0, "FilmmieteNetto"), QLatin1String(f.Filmmiete));
    // The parentheses matter: they build a list of f.Zeilen copies of e1, whereas braces would
    // build a list of the two numbers.
    EXPECT_EQ(Journal(form, 1), QList<int>(f.Zeilen, e1));
    EXPECT_TRUE(form.Controls().EinschraenkenButton->isEnabled());
    EXPECT_FALSE(form.Controls().AufhebenButton->isEnabled());

    // a value that changed since the previous period is red; one that did not stays black
    const TFibuAbrechnungenModel& liste = form.Abrechnungen();
    // The marking compares with the previous period in both modes, so the expected colours do not
    // depend on f.Diff.
    EXPECT_EQ(liste.data(liste.index(0, 6), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(liste.data(liste.index(0, 4), Qt::ForegroundRole).isValid());
    // the detail page shows the previous period beside it
    EXPECT_EQ(form.AbrechnungWert(QStringLiteral("FilmmieteNetto"), true)->text(), QStringLiteral("100,00"));
    EXPECT_TRUE(form.AbrechnungWert(QStringLiteral("FilmmieteNetto"), true)->isVisibleTo(form.AbrechnungPage()));
  }
}

TEST_F(TFibuFormAbrechnungenTest, TheSelectionKeepsOnlyNewOrOnlyChangedSettlements)
{
  const int geaendert = NeuerEinsatz(FilmA);
  // A line before the quarter and one within it make this a changed settlement; the other
  // engagement has its first line inside the quarter and is therefore new.
  Zeile(geaendert, Periode(0), 1, 0, "100.00", "19.00", "119.00");
  Zeile(geaendert, Periode(1), 1, 0, "10.00", "1.90", "11.90");
  const int neu = NeuerEinsatz(FilmA);
  Zeile(neu, Periode(2), 1, 0, "200.00", "38.00", "238.00");
  const struct
  {
    int Auswahl;
    QList<int> Einsaetze;
  } faelle[] = {{0, {geaendert, neu}}, {1, {neu}}, {2, {geaendert}}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Auswahl);
    TFibuForm form;
    TAuswertung a;
    a.Auswahl = f.Auswahl;
    Auswerten(form, a);
    EXPECT_EQ(Einsaetze(form), f.Einsaetze);
    QList<int> journal = Journal(form, 1);
    // Folds several lines of one engagement into one ID. std::unique removes only neighbouring
    // repeats, so this relies on an engagement's lines standing together in the tab.
    journal.erase(std::unique(journal.begin(), journal.end()), journal.end());
    EXPECT_EQ(journal, f.Einsaetze) << "the journal tabs show the same engagements";
  }
}

TEST_F(TFibuFormAbrechnungenTest, CurrentEngagementThenLiftingReturnsToTheWholeListOnIt)
{
  const int e1 = NeuerEinsatz(FilmA);
  const int e2 = NeuerEinsatz(FilmB);
  Zeile(e1, Periode(1), 1, 0, "100.00", "19.00", "119.00");
  Zeile(e2, Periode(2), 1, 0, "200.00", "38.00", "238.00");
  // A second group for the same engagement, so that the narrowing is checked on two journal tabs.
  Zeile(e2, Periode(2), 6, 0, "800.00", "52.34", "852.34");
  TFibuForm form;
  Auswerten(form, TAuswertung{});
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the comma
  // inside the braces.
  ASSERT_EQ(Einsaetze(form), (QList<int>{e1, e2}));

  // Picks the second row on purpose: after lifting, the current row must be e2 again, which a jump
  // to the top of the list would not give.
  form.AbrechnungenGrid()->selectRow(1);
  form.Controls().AktuelleTBButton->click();
  EXPECT_EQ(Einsaetze(form), QList<int>{e2});
  EXPECT_EQ(Journal(form, 1), QList<int>{e2});
  EXPECT_EQ(Journal(form, 6), QList<int>{e2});
  EXPECT_EQ(form.AktEinsatzID, e2);
  // Clicking a disabled button does nothing, so the checks after the click would fail without
  // showing the cause.
  ASSERT_TRUE(form.Controls().AufhebenButton->isEnabled());

  form.Controls().AufhebenButton->click();
  EXPECT_EQ(Einsaetze(form), (QList<int>{e1, e2}));
  EXPECT_EQ(Journal(form, 1), (QList<int>{e1, e2}));
  EXPECT_EQ(AktuellerEinsatz(form), e2);
  // 0 means that the lists are not narrowed to one engagement.
  EXPECT_EQ(form.AktEinsatzID, 0);

  // a booking number only moves the settlement list
  const QVariantList nr = ExecSQLRow(*noxGlobals,
                                     QStringLiteral("SELECT TBNr, TBWoche, TBJahr FROM Einsatz WHERE "
                                                    "EinsatzID = ?"),
                                     {e1});
  // The search takes number, week and year together, so all three are read from the engagement
  // that is to be found.
  TTBNrEingabe eingabe;
  eingabe.TBNr = nr[0].toInt();
  eingabe.TBWoche = nr[1].toInt();
  eingabe.TBJahr = nr[2].toInt();
  EXPECT_TRUE(form.TBSuchen(eingabe));
  // The current row was e2, so reaching e1 shows that the search moved it, while both lists keep
  // their two engagements.
  EXPECT_EQ(AktuellerEinsatz(form), e1);
  EXPECT_EQ(Einsaetze(form), (QList<int>{e1, e2}));
  EXPECT_EQ(Journal(form, 1), (QList<int>{e1, e2}));
}

TEST_F(TFibuFormAbrechnungenTest, TheRestrictionNarrowsTheListsButPrintingTakesTheWholeEvaluation)
{
  const int bezahlt = NeuerEinsatz(FilmA);
  Zeile(bezahlt, Periode(1), 1, 0, "100.00", "19.00", "119.00");
  // The payment of 119.00 equals the invoice's gross amount, which makes this engagement paid; the
  // other one has no payment line.
  Zeile(bezahlt, Periode(2), 4, 1, "119.00", "0", "119.00");
  const int offen = NeuerEinsatz(FilmB);
  Zeile(offen, Periode(1), 1, 0, "200.00", "38.00", "238.00");
  TFibuForm form;
  TAuswertung a;
  a.Diff = false;
  Auswerten(form, a);
  ASSERT_EQ(Einsaetze(form), (QList<int>{bezahlt, offen}));

  // The two conditions combine: asking for payments among the unpaid engagements leaves nothing,
  // because the only payment belongs to the paid one.
  const struct
  {
    bool Zahlungen;
    int Bezahlt;
    QList<int> Einsaetze;
  } faelle[] = {{false, 1, {bezahlt}}, {false, 2, {offen}}, {true, 0, {bezahlt}}, {true, 2, {}}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.Zahlungen << "/" << f.Bezahlt);
    // The restriction is not lifted between the cases. Going from the paid to the unpaid
    // engagement works only if each one starts from the whole evaluation and not from the list
    // already narrowed.
    Einschraenken(form, f.Zahlungen, f.Bezahlt);
    EXPECT_EQ(Einsaetze(form), f.Einsaetze);
    QList<int> journal = Journal(form, 1);
    EXPECT_EQ(journal, f.Einsaetze);
    EXPECT_TRUE(form.Controls().AufhebenButton->isEnabled());
  }
  // the dialog keeps its choices for the next use
  EXPECT_EQ(MonatsauswertungBuHRestrictFormInstanz()->Controls().BezahltRadioGroup->ItemIndex(), 2);

  int ordner = 0;
  // Starts with a text so that the check for an absent condition passes only if the print hook was
  // called and overwrote it.
  QString where = QStringLiteral("nicht gedruckt");
  noxReportServices().ExecRADO = [](const TRADOAuftrag&) { return QString(); };
  noxReportServices().ModulDrucken = [&](int folder, const QString& listWhere, const QString&, QWidget*) {
    ordner = folder;
    where = listWhere;
  };
  form.DruckenActionExecute();
  EXPECT_EQ(ordner, 800024);
  EXPECT_EQ(where, QString());
  // The last restriction left the lists empty, yet the table for printing holds both engagements.
  EXPECT_EQ(Wert(QStringLiteral("SELECT count(*) FROM tmp_AbrechnungenBuH")), 2);
  // the evaluation's own tables stay: lifting the restriction still works after printing
  form.Controls().AufhebenButton->click();
  EXPECT_EQ(Einsaetze(form), (QList<int>{bezahlt, offen}));
}

TEST_F(TFibuFormAbrechnungenTest, Screenshot)
{
  // Films alternate, three engagements for FilmA and two for FilmB, each with lines before and
  // within the quarter so that the detail page has a previous period to show.
  for (int i = 0; i < 5; ++i) {
    const int einsatz = NeuerEinsatz(i % 2 == 0 ? FilmA : FilmB);
    Zeile(einsatz, Periode(0), 1, 0, "1000.00", "190.00", "1190.00");
    Zeile(einsatz, Periode(0), 6, 0, "4000.00", "261.68", "4261.68");
    Zeile(einsatz, Periode(0), 5, 0, "500", "0", "500");
    Zeile(einsatz, Periode(2), 1, 0, "250.00", "47.50", "297.50");
    Zeile(einsatz, Periode(2), 4, 1, "1190.00", "0", "1190.00");
  }
  TFibuForm form;
  form.resize(form.sizeHint());
  form.show();
  TAuswertung a;
  a.Diff = false;
  Auswerten(form, a);
  // Pending layout and paint events have to run before the picture is taken.
  QApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("FibuFormAbrechnungen.png"));
  form.Controls().PageControl->setCurrentWidget(form.AbrechnungPage());
  QApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("FibuFormAbrechnung.png"));
  EXPECT_EQ(form.Abrechnungen().Count(), 5);
}

} // namespace
