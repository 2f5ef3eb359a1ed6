// "Abrechnungen (Buchhaltungsmodul)": the month box and the period each entry stands for, the mode
// rules, the filter mode the journal window uses, the print mode with its rebuild rule, the missing
// template and the button that comes back after a failure.

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "masterdata/VerleihFilmFrame.h"
#include "payments/accounting/AbrechnungenBuHFormUnit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include "AbrechnungenBuHFixture.h"
#include "ui_AbrechnungenBuHForm.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <vector>

namespace {

// Entries 0 to 11 are months, 12 to 15 quarters, 16 and 17 half-years and 18 the whole year; the
// table samples both ends of each range. In each row at most one of the three numbers is set, and
// three zeros mean the year. Index 15 gives quarter 15 - 12 + 1 = 4.
TEST(TAbrechnungenBuHPeriodeTest, MonthBoxEntriesMapToMonthsQuartersHalfYearsAndTheYear)
{
  struct TFall
  {
    int Index, Monat, Quartal, Halbjahr, LetzterMonat;
    const char* Text;
  };
  const TFall faelle[] = {{0, 1, 0, 0, 1, "Monat 1/2024"},       {11, 12, 0, 0, 12, "Monat 12/2024"},
                          {12, 0, 1, 0, 3, "Quartal 1/2024"},    {15, 0, 4, 0, 12, "Quartal 4/2024"},
                          {16, 0, 0, 1, 6, "1. Halbjahr /2024"}, {17, 0, 0, 2, 12, "2. Halbjahr /2024"},
                          {18, 0, 0, 0, 12, "Jahr 2024"}};
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Index);
    const TAbrechnungenBuHPeriode p = AbrechnungenBuHPeriode(f.Index, 2024);
    EXPECT_EQ(p.Monat, f.Monat);
    EXPECT_EQ(p.Quartal, f.Quartal);
    EXPECT_EQ(p.Halbjahr, f.Halbjahr);
    EXPECT_EQ(p.LetzterMonat(), f.LetzterMonat);
    EXPECT_EQ(p.AnzeigeString, QString::fromUtf8(f.Text));
  }
}

// The tests drive the single form instance that AbrechnungenBuHFormInstanz() hands out, so its
// settings would carry over from one test to the next if TearDown did not release it. Every test
// starts with one engagement settled in January of the test year Y.
class TAbrechnungenBuHFormTest : public TAbrechnungenBuHDruckFixture
{
protected:
  void SetUp() override
  {
    TAbrechnungenBuHDruckFixture::SetUp();
    Einsatz = NeuerEinsatz(FilmA);
    Abrechnen(Einsatz, QDate(Y, 1, 15), "100.00");
  }
  void TearDown() override
  {
    AbrechnungenBuHFormFreigeben();
    TAbrechnungenBuHDruckFixture::TearDown();
  }
  // DruckModus is set before show(), because the tests read the caption and the visible controls
  // straight after opening. True means printing, false means collecting filter settings.
  TAbrechnungenBuHForm* Oeffnen(bool druckModus)
  {
    TAbrechnungenBuHForm* form = AbrechnungenBuHFormInstanz();
    form->DruckModus = druckModus;
    form->show();
    QCoreApplication::processEvents();
    return form;
  }
  static Ui::AbrechnungenBuHForm& Ui(TAbrechnungenBuHForm* form) { return form->Controls(); }
  void Zeitraum(TAbrechnungenBuHForm* form, int index)
  {
    const int j = Ui(form).JahrComboBox->findData(Y);
    if (j < 0)
      Ui(form).JahrComboBox->addItem(QString::number(Y), Y); // the test year lies after the server's
    // Looked up again because j is still -1 when the year has just been added.
    Ui(form).JahrComboBox->setCurrentIndex(Ui(form).JahrComboBox->findData(Y));
    Ui(form).MonatComboBox->setCurrentIndex(index);
  }
  // The marker survives only when the next print did not build the table again.
  static void Markieren() { ExecSQLCommand(QStringLiteral("UPDATE tmp_AbrechnungenBuH SET Info = 'Markierung'")); }
  // Counts the rows that still carry the marker: 1 after a print that reused the table, 0 once a
  // new build has written the rows afresh.
  static int Markiert()
  {
    return Wert(QStringLiteral("SELECT count(*) FROM tmp_AbrechnungenBuH WHERE Info = 'Markierung'"));
  }

  int Einsatz = 0;
};

// The radio group's index is one less than fModus: index 0 is mode 1, 1 is mode 2 and 2 is mode 3.
// The test goes from mode 2 to 1, to 3 and back to 2, and before each of the first two switches it
// puts controls into a state the new mode must overrule.
TEST_F(TAbrechnungenBuHFormTest, OpensInMode2OnTheServersMonthAndTheModesSetTheirRules)
{
  TAbrechnungenBuHForm* form = Oeffnen(true);
  const QDate heute = GetServerDate();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Abrechnungen (Buchhaltungsmodul)"));
  EXPECT_EQ(Ui(form).AbrechnungenRadioGroup->ItemIndex(), 1);
  ASSERT_EQ(Ui(form).MonatComboBox->count(), 19);
  EXPECT_EQ(Ui(form).MonatComboBox->currentIndex(), heute.month() - 1);
  EXPECT_EQ(Ui(form).MonatComboBox->itemText(12), QStringLiteral("1. Quartal"));
  EXPECT_EQ(Ui(form).MonatComboBox->itemText(18), QStringLiteral("Gesamtes Jahr"));
  // The server's year and the ten before it, newest first, at indexes 0 to 10.
  ASSERT_EQ(Ui(form).JahrComboBox->count(), 11);
  EXPECT_EQ(Ui(form).JahrComboBox->itemData(0).toInt(), heute.year());
  EXPECT_EQ(Ui(form).JahrComboBox->itemData(10).toInt(), heute.year() - 10);
  EXPECT_TRUE(Ui(form).DiffCheckBox->isChecked());
  EXPECT_EQ(Ui(form).Drucken->text(), QStringLiteral("Drucken"));
  EXPECT_FALSE(Ui(form).FormularComboBox->isHidden());
  EXPECT_TRUE(Ui(form).OhneZahlungenCheckBox->isHidden());
  KeepScreenshot(*form, QStringLiteral("abrechnungen-buh.png"));

  // a quarter chosen in mode 2 falls back to the server's month in mode 1, which offers months only
  Ui(form).MonatComboBox->setCurrentIndex(13);
  // Moved off 0 so that the reset expected in mode 1 can be seen.
  Ui(form).RadioGroup->SetItemIndex(2);
  Ui(form).AbrechnungenRadioGroup->SetItemIndex(0);
  EXPECT_EQ(form->fModus, 1);
  EXPECT_EQ(Ui(form).MonatComboBox->count(), 12);
  EXPECT_EQ(Ui(form).MonatComboBox->currentIndex(), heute.month() - 1);
  EXPECT_FALSE(Ui(form).DiffCheckBox->isEnabled());
  EXPECT_FALSE(Ui(form).RadioGroup->isEnabled());
  EXPECT_EQ(Ui(form).RadioGroup->ItemIndex(), 0);
  EXPECT_TRUE(Ui(form).KonzernIDComboBox->isEnabled());

  // mode 3 forces the differences and clears and locks chain and operator
  ASSERT_GT(Ui(form).KonzernIDComboBox->count(), 1);
  // Index 0 is the cleared state, so a second entry is needed to have something for mode 3 to
  // clear.
  ASSERT_GT(Ui(form).BetreiberIDComboBox->count(), 1);
  Ui(form).KonzernIDComboBox->setCurrentIndex(1);
  Ui(form).BetreiberIDComboBox->setCurrentIndex(1);
  // The box is locked in mode 1, but setChecked() also works on a disabled widget; without this
  // step the forced tick would not show.
  Ui(form).DiffCheckBox->setChecked(false);
  Ui(form).AbrechnungenRadioGroup->SetItemIndex(2);
  EXPECT_EQ(form->fModus, 3);
  EXPECT_TRUE(Ui(form).DiffCheckBox->isChecked());
  EXPECT_FALSE(Ui(form).DiffCheckBox->isEnabled());
  EXPECT_EQ(Ui(form).KonzernIDComboBox->currentIndex(), 0);
  EXPECT_EQ(Ui(form).BetreiberIDComboBox->currentIndex(), 0);
  EXPECT_FALSE(Ui(form).KonzernIDComboBox->isEnabled());
  EXPECT_FALSE(Ui(form).BetreiberIDComboBox->isEnabled());
  EXPECT_EQ(Ui(form).MonatComboBox->count(), 19);

  // back in mode 2 everything is open again
  Ui(form).AbrechnungenRadioGroup->SetItemIndex(1);
  EXPECT_TRUE(Ui(form).DiffCheckBox->isEnabled());
  EXPECT_TRUE(Ui(form).RadioGroup->isEnabled());
  EXPECT_TRUE(Ui(form).KonzernIDComboBox->isEnabled());
}

// The journal books the invoice's gross to the cent, so the dialog no longer warns of a difference;
// it still says where its figures come from.
TEST_F(TAbrechnungenBuHFormTest, TheNoteNamesTheJournalAndWarnsOfNoCentDifference)
{
  TAbrechnungenBuHForm* form = Oeffnen(true);
  QStringList texte;
  for (const QLabel* label : form->findChildren<QLabel*>())
    texte << label->text();
  for (const QAbstractButton* knopf : form->findChildren<QAbstractButton*>())
    texte << knopf->text() << knopf->toolTip();
  texte << form->toolTip() << form->whatsThis();
  // Joined with line breaks, so that a searched phrase cannot arise from the end of one text and
  // the start of the next.
  const QString alles = texte.join(u'\n');
  EXPECT_FALSE(alles.contains(QStringLiteral("abweichen"))) << alles.toStdString();
  EXPECT_FALSE(alles.contains(QStringLiteral("2 Cent"))) << alles.toStdString();
  EXPECT_TRUE(Ui(form).InfoLabel->text().startsWith(QStringLiteral("Die Zahlen stammen aus dem Buchhaltungsjournal")));
}

// In filter mode the button runs no report: it copies the controls into the form's public fields,
// ends the dialog as accepted and leaves the work to whoever opened it.
TEST_F(TAbrechnungenBuHFormTest, FilterModeOnlyCollectsTheSettings)
{
  TAbrechnungenBuHForm* form = Oeffnen(false);
  EXPECT_EQ(Ui(form).Drucken->text(), QStringLiteral("OK, filtern"));
  EXPECT_TRUE(Ui(form).FormularComboBox->isHidden());
  EXPECT_FALSE(Ui(form).OhneZahlungenCheckBox->isHidden());
  KeepScreenshot(*form, QStringLiteral("abrechnungen-buh-filter.png"));
  // Entry 12 is the first quarter, hence Monat 0 and Quartal 1 below.
  Zeitraum(form, 12);
  Ui(form).RadioGroup->SetItemIndex(1);
  // Rechenmodus is this index plus one, so 2 becomes 3, whereas Auswahl takes the index of
  // RadioGroup unchanged.
  Ui(form).BruttoRadioGroup->SetItemIndex(2);
  // The box says "without payments" while the field says "with", so a tick has to arrive as
  // MitZahlungen false.
  Ui(form).OhneZahlungenCheckBox->setChecked(true);
  Ui(form).VerleihFilmFrame->SetFirmaID(1);
  // findData() returns -1 for an unknown operator and would leave the box without a selection; the
  // assertion below then stops the test.
  Ui(form).BetreiberIDComboBox->setCurrentIndex(Ui(form).BetreiberIDComboBox->findData(5));
  const int betreiber = Ui(form).BetreiberIDComboBox->currentData().toInt();
  ASSERT_EQ(betreiber, 5);
  Ui(form).Drucken->click();
  EXPECT_EQ(form->result(), int(QDialog::Accepted));
  EXPECT_EQ(form->Jahr, Y);
  EXPECT_EQ(form->Monat, 0);
  EXPECT_EQ(form->Quartal, 1);
  EXPECT_EQ(form->Halbjahr, 0);
  EXPECT_EQ(form->fModus, 2);
  EXPECT_EQ(form->Auswahl, 1);
  EXPECT_EQ(form->Rechenmodus, 3);
  EXPECT_TRUE(form->Diff);
  EXPECT_FALSE(form->MitZahlungen);
  EXPECT_EQ(form->FirmaID(), 1);
  EXPECT_EQ(form->AnzeigeString, QStringLiteral("Quartal 1/%1").arg(Y));
  // the selection is the journal window's to add; nothing is built or printed here
  EXPECT_EQ(form->SQLWhere, QStringLiteral(" WHERE 1=1  AND FirmaID = 1 AND BetreiberID = %1").arg(betreiber));
  EXPECT_TRUE(Auftraege.empty());
  EXPECT_EQ(Wert(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'tmp_abrechnungenbuh'")), 0);
  // the one instance keeps its settings for the next opener
  EXPECT_EQ(AbrechnungenBuHFormInstanz(), form);
  EXPECT_EQ(Ui(form).MonatComboBox->currentIndex(), 12);
}

// Dirty stands for a table that no longer matches the settings. Month, company, gross choice and
// difference box go into the table and call for a new build, while the choice between new and all
// settlements only alters the condition and the subtitle. The marker written between two prints
// tells the two cases apart.
TEST_F(TAbrechnungenBuHFormTest, PrintBuildsOnceUntilASettingChangesAndWarnsForAnOpenPeriod)
{
  TAbrechnungenBuHForm* form = Oeffnen(true);
  ASSERT_GT(Ui(form).FormularComboBox->count(), 0);
  Ui(form).VerleihFilmFrame->SetFirmaID(0);
  Zeitraum(form, 0);
  Ui(form).RadioGroup->SetItemIndex(1);
  EXPECT_TRUE(form->DruckenClick());
  ASSERT_EQ(Auftraege.size(), 1u) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  const TRADOAuftrag& a = Auftraege.front();
  EXPECT_EQ(a.RADOQueryID, Ui(form).FormularComboBox->currentData().toInt());
  EXPECT_EQ(a.Title, QStringLiteral("Abrechnungen (BuH)"));
  EXPECT_EQ(a.Subtitle, QStringLiteral("Neue Abrechnungen im Januar %1 (Differenz zur Vorperiode)").arg(Y));
  EXPECT_EQ(a.SQLWhere, QStringLiteral(" WHERE 1=1  AND AbrechnungBisher = 0 "));
  EXPECT_TRUE(a.Open && a.DownloadTemplateFiles && a.Filepath.endsWith(QStringLiteral(".pdf")));
  // the period after the server's month is never closed: the warning, and the print all the same
  EXPECT_TRUE(
      noxGlobals->ZRLog()
          .join(QLatin1Char('\n'))
          .contains(QStringLiteral(
              "ACHTUNG! Buchungszeitraum ist nicht abgeschlossen. Ergebnisse können sich durch zukünftige Eingaben ändern.")));
  EXPECT_EQ(Wert(QStringLiteral("SELECT count(*) FROM tmp_AbrechnungenBuH WHERE EinsatzID = ?"), {Einsatz}), 1);
  // Cleared by the successful build, so the next print may use the table as it stands.
  EXPECT_FALSE(form->Dirty);
  EXPECT_TRUE(Ui(form).Drucken->isEnabled());

  Markieren();
  form->DruckenClick();
  EXPECT_EQ(Markiert(), 1) << "printed twice without a change, built twice";
  // the selection and the template only change the print
  Ui(form).RadioGroup->SetItemIndex(0);
  form->DruckenClick();
  EXPECT_EQ(Markiert(), 1);
  EXPECT_EQ(Auftraege.back().Subtitle, QStringLiteral("Abrechnungen im Januar %1 (Differenz zur Vorperiode)").arg(Y));
  // a new month, the company, the gross choice and the difference box each build anew
  const std::vector<std::function<void()>> aenderungen = {
      [&] { Ui(form).MonatComboBox->setCurrentIndex(1); },
      [&] { Ui(form).VerleihFilmFrame->SetFirmaID(1); },
      [&] { Ui(form).BruttoRadioGroup->SetItemIndex(1); },
      [&] { Ui(form).DiffCheckBox->setChecked(false); },
  };
  // The changes add up: each runs on top of the ones before it and gets its own fresh marker
  // first.
  for (size_t i = 0; i < aenderungen.size(); ++i) {
    SCOPED_TRACE(i);
    Markieren();
    aenderungen[i]();
    form->DruckenClick();
    EXPECT_EQ(Markiert(), 0);
  }
  // mode 1 names the month's end
  Ui(form).AbrechnungenRadioGroup->SetItemIndex(0);
  // Set after the mode, because switching modes refills the month box and can move its selection.
  // Index 11 is December, so the subtitle has to name the month of 31 December.
  Ui(form).MonatComboBox->setCurrentIndex(11);
  form->DruckenClick();
  EXPECT_EQ(Auftraege.back().Subtitle, QStringLiteral("Alle Abrechnungen bis zum ")
                                           + QLocale(QLocale::German).toString(QDate(Y, 12, 31), "MMM yyyy"));
}

TEST_F(TAbrechnungenBuHFormTest, WithoutTemplateTheTableIsBuiltAndTheUserTold)
{
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = 800012"));
  TAbrechnungenBuHForm* form = Oeffnen(true);
  EXPECT_EQ(Ui(form).FormularComboBox->count(), 0);
  Zeitraum(form, 0);
  EXPECT_FALSE(form->DruckenClick());
  EXPECT_TRUE(Recorder->Messages.contains(QStringLiteral("Keine Reportvorlage vorhanden")));
  EXPECT_TRUE(Auftraege.empty());
  // DruckenClick() returns false, yet the table holds the engagement: a missing template stops the
  // print and not the build.
  EXPECT_EQ(Wert(QStringLiteral("SELECT count(*) FROM tmp_AbrechnungenBuH WHERE EinsatzID = ?"), {Einsatz}), 1);
  EXPECT_TRUE(Ui(form).Drucken->isEnabled());
}

TEST_F(TAbrechnungenBuHFormTest, AfterAFailingBuildOrRunThePrintButtonComesBack)
{
  TAbrechnungenBuHForm* form = Oeffnen(true);
  Zeitraum(form, 0);
  // the build fails: the view it reads is gone
  ExecSQLCommand(QStringLiteral("ALTER VIEW qryBetreiber RENAME TO qryBetreiberWeg"));
  // The failure does not leave DruckenClick(); it ends up in the recorder's error list and the
  // method returns false.
  EXPECT_FALSE(form->DruckenClick());
  EXPECT_EQ(Recorder->Errors.size(), 1);
  EXPECT_TRUE(Ui(form).Drucken->isEnabled());
  // Still set after the failed build, so the next click builds again instead of printing from a
  // table that was never finished.
  EXPECT_TRUE(form->Dirty);
  EXPECT_TRUE(Auftraege.empty());
  // the run fails
  ExecSQLCommand(QStringLiteral("ALTER VIEW qryBetreiberWeg RENAME TO qryBetreiber"));
  RADOFehler = true;
  EXPECT_FALSE(form->DruckenClick());
  // The job is recorded although its run fails, which shows that the second click got past the
  // build.
  EXPECT_EQ(Auftraege.size(), 1u);
  EXPECT_EQ(Recorder->Errors.size(), 2);
  EXPECT_TRUE(Ui(form).Drucken->isEnabled());
}

} // namespace
