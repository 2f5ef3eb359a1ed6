// "Abschlüsse": the placeholders of a closing-report template filled from the dialog's fields
// (without regard to case, every occurrence), months and year refused unless they are such numbers,
// and the dialog running each ticked template with its filled statement, or none at all after a
// refusal.

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "settlement/QuibrantAbschlussDruckenUnit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_QuibrantAbschlussFilter.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

// Takes start month, end month, year and film choice in that order. The texts are read as UTF-8 so
// that a case can carry a digit outside ASCII, and a case that leaves out filmNr gets choice 0.
TQuibrantAbschlussFilter Filter(const char* start, const char* ende, const char* jahr, int filmNr = 0)
{
  return {QString::fromUtf8(start), QString::fromUtf8(ende), QString::fromUtf8(jahr), filmNr};
}

TEST(QuibrantAbschlussSQL, EveryPlaceholderIsFilledWhateverItsCase)
{
  // The names stand here in mixed, upper and lower case, and year, end month and film number each
  // come twice. A replacement that minded case or stopped at the first hit would leave a bracket
  // behind.
  const QString vorlage = QStringLiteral(
      "SELECT * FROM qryAbschluss WHERE Monat BETWEEN [Filter.Startmonat] AND [FILTER.ENDMONAT] AND Jahr = "
      "[filter.jahr] AND [Filter.VerleihID] AND [Filter.FilmNr] UNION ALL SELECT * FROM qryAbschlussVorjahr WHERE "
      "Jahr = [Filter.Jahr] - 1 AND Monat <= [filter.endmonat] AND [filter.filmnr]");
  // The month 01 goes in as typed, leading zero included, and the year stands bare, so that the
  // template's own "- 1" still works on it. The inserted conditions bring a blank on both sides,
  // which explains the double blanks expected here.
  EXPECT_EQ(
      QuibrantAbschlussSQL(vorlage, Filter("01", "3", "2019")),
      QStringLiteral("SELECT * FROM qryAbschluss WHERE Monat BETWEEN 01 AND 3 AND Jahr = 2019 AND  VerleihID > 0  "
                     "AND  FilmNr > 0  UNION ALL SELECT * FROM qryAbschlussVorjahr WHERE Jahr = 2019 - 1 AND "
                     "Monat <= 3 AND  FilmNr > 0 "));
  struct TFall
  {
    int FilmNr;
    const char* Bedingung;
  };
  // FilmNr is a choice, not a film number: 0 asks for numbers above 0, 1 for those from 10000 on,
  // 2 for those below 10000.
  for (const TFall& f : {TFall{0, " FilmNr > 0 "}, TFall{1, " FilmNr >= 10000 "}, TFall{2, " FilmNr < 10000 "}})
    EXPECT_EQ(QuibrantAbschlussSQL(QStringLiteral("WHERE [Filter.FilmNr]"), Filter("1", "1", "2020", f.FilmNr)),
              QStringLiteral("WHERE ") + QLatin1String(f.Bedingung));
  // other brackets and unknown names stay as they are
  const QString ohne = QStringLiteral("SELECT \"[Filter]\", '[Filter.Monat]' FROM Film WHERE FilmNr > 0");
  EXPECT_EQ(QuibrantAbschlussSQL(ohne, Filter("1", "1", "2020")), ohne);
}

TEST(QuibrantAbschlussEingabe, OnlyMonthsOneToTwelveAndFourDigitYearsAreAccepted)
{
  const QString start = QStringLiteral("Der Startmonat muss eine Zahl von 1 bis 12 sein.");
  const QString ende = QStringLiteral("Der Endmonat muss eine Zahl von 1 bis 12 sein.");
  const QString jahr = QStringLiteral("Das Jahr muss eine vierstellige Zahl sein.");
  struct TFall
  {
    TQuibrantAbschlussFilter Eingabe;
    // Null stands for accepted input. QString treats null and empty as equal, so the function may
    // return either.
    QString Fehler;
  };
  // A refused row spoils one field and leaves the other two valid, so the message tells which
  // check answered. A leading zero and surrounding blanks pass, but three digits such as 001 do
  // not, nor does the year 0999 although it has four digits.
  const TFall faelle[] = {
      {Filter("01", "12", "2018"), QString()}, {Filter(" 3 ", "3", "2024 "), QString()},
      {Filter("", "1", "2020"), start},        {Filter("0", "1", "2020"), start},
      {Filter("13", "1", "2020"), start},      {Filter("1a", "1", "2020"), start},
      {Filter("-1", "1", "2020"), start},      {Filter("1) OR (1=1", "1", "2020"), start},
      {Filter("٣", "1", "2020"), start}, // a digit, but not one SQL reads
      {Filter("1", "001", "2020"), ende},      {Filter("1", "12; DELETE FROM Film", "2020"), ende},
      {Filter("1", "1", "20"), jahr},          {Filter("1", "1", "20189"), jahr},
      {Filter("1", "1", "0999"), jahr},        {Filter("1", "1", "zwei"), jahr},
      {Filter("1", "1", "2020 OR 1=1"), jahr},
  };
  for (const TFall& f : faelle) {
    // Many rows expect the same message, so the trace names the three inputs. The explicit QString
    // is needed where Qt's string builder is switched on, because + then yields an expression
    // object without toStdString.
    SCOPED_TRACE(
        QString(f.Eingabe.Startmonat + QLatin1Char('|') + f.Eingabe.Endmonat + QLatin1Char('|') + f.Eingabe.Jahr)
            .toStdString());
    EXPECT_EQ(QuibrantAbschlussEingabeFehler(f.Eingabe), f.Fehler);
  }
}

// Folder 900027 exists for customer 7 only: the test makes it with two templates, one of them
// without placeholders.
class TQuibrantAbschlussDialogTest : public TDatabaseTest
{
protected:
  // Templates and services are in place before the form is created and shown, so whatever it reads
  // on opening comes from here.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The key is fixed because the form works on folder 900027. The NOT EXISTS keeps the insert
    // from failing on a folder that is already there.
    ExecSQLCommand(QStringLiteral("INSERT INTO RADOFolder (RADOFolderID, RADOParentFolderID, RADOFolderName) "
                                  "SELECT 900027, 800000, 'Abschlussbericht' WHERE NOT EXISTS "
                                  "(SELECT 1 FROM RADOFolder WHERE RADOFolderID = 900027)"));
    Monate = Insert(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext) VALUES "
                                   "('Abschluss Monate', 900027, 'SELECT FilmID FROM Film WHERE [Filter.FilmNr] AND "
                                   "[filter.VERLEIHID] AND extract(year FROM Bundesstart) = [Filter.Jahr] AND "
                                   "extract(month FROM Bundesstart) BETWEEN [Filter.Startmonat] AND "
                                   "[Filter.Endmonat]') RETURNING RADOQueryID"));
    Fest = Insert(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext) VALUES "
                                 "('Abschluss fest', 900027, 'SELECT count(*) FROM Film') RETURNING RADOQueryID"));
    Recorder = std::make_unique<TFormServicesRecorder>();
    // Hands out the statement as stored, with its brackets unfilled, so the filling seen later in
    // the jobs is the form's own work.
    noxReportServices().DefinitionSQL = [](int id) {
      return ExecSQLString(QStringLiteral("SELECT SQLNoContext FROM RADOQuery WHERE RADOQueryID = ?"), {id});
    };
    // No report is run: the job is only kept for the test to look at. The lambda holds the
    // fixture's address, so TearDown has to take it out again.
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) {
      Laeufe << auftrag;
      return QString();
    };
    Form = std::make_unique<TQuibrantAbschlussReportForm>();
    Form->show();
  }
  // The form goes first, while the services and the recorder it was opened with still exist. The
  // database base class is closed last.
  void TearDown() override
  {
    Form.reset();
    ResetReportServices();
    Recorder.reset();
    TDatabaseTest::TearDown();
  }
  // Meant for statements ending in RETURNING: gives the first column of the first row, or 0 when
  // no row comes back.
  static int Insert(const QString& sql)
  {
    QSqlQuery query = noxGlobals->Run(sql);
    return query.next() ? query.value(0).toInt() : 0;
  }
  // The name must match exactly one entry. A failed ASSERT leaves only this helper, so the calling
  // test goes on with the template unticked.
  void Ankreuzen(const QString& name)
  {
    const QList<QListWidgetItem*> items = Form->VorlageListBox->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    items.first()->setCheckState(Qt::Checked);
  }
  // The function may share its name with the namespace, because a name in front of :: is looked up
  // without regard to functions.
  Ui::QuibrantAbschlussFilter& Ui() { return Form->Controls(); }

  int Monate = 0, Fest = 0;
  std::unique_ptr<TFormServicesRecorder> Recorder;
  // Filled by ExecRADO in the order the form starts its jobs; empty means that nothing ran.
  QList<TRADOAuftrag> Laeufe;
  std::unique_ptr<TQuibrantAbschlussReportForm> Form;
};

TEST_F(TQuibrantAbschlussDialogTest, EachTickedTemplateRunsWithItsPlaceholdersFilled)
{
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Abschlüsse"));
  EXPECT_EQ(Form->RADOFolderID, 900027);
  // The state on opening: both months at 01, the current year, and a film list whose three entries
  // match the choices 0, 1 and 2 of the SQL test.
  EXPECT_EQ(Ui().StartmonatEdit->text(), QStringLiteral("01"));
  EXPECT_EQ(Ui().EndmonatEdit->text(), QStringLiteral("01"));
  EXPECT_EQ(Ui().JahrEdit->text(), QString::number(QDate::currentDate().year()));
  EXPECT_EQ(Ui().FilmNrComboBox->currentText(), QStringLiteral("<ohne Auswahl>"));
  EXPECT_EQ(Ui().FilmNrComboBox->count(), 3);
  // the distributor list is there for the scripts, filled and on no selection, but not shown
  EXPECT_FALSE(Ui().VerleihIDComboBox->isVisible());
  EXPECT_GT(Ui().VerleihIDComboBox->count(), 1);
  EXPECT_EQ(Ui().VerleihIDComboBox->currentIndex(), 0);
  EXPECT_EQ(Form->VorlageListBox->count(), 2);

  Ankreuzen(QStringLiteral("Abschluss Monate"));
  Ankreuzen(QStringLiteral("Abschluss fest"));
  Ui().StartmonatEdit->setText(QStringLiteral("2"));
  Ui().EndmonatEdit->setText(QStringLiteral("11"));
  Ui().JahrEdit->setText(QStringLiteral("2025"));
  // The third entry, which must turn into FilmNr < 10000 in the statement below.
  Ui().FilmNrComboBox->setCurrentIndex(2);
  Form->BeschreibungEdit->setText(QStringLiteral("Abschluss 2025"));
  KeepScreenshot(*Form, QStringLiteral("quibrant-abschluesse.png"));
  Form->OKButton->click();
  // This has to be an ASSERT because the next lines index both jobs. The recorded messages are
  // added so that an unexpected refusal shows its reason.
  ASSERT_EQ(Laeufe.size(), 2) << Recorder->Messages.join(QLatin1Char('|')).toStdString();
  // The test does not depend on which template runs first: each job is found by its key.
  const TRADOAuftrag& fest = Laeufe[0].RADOQueryID == Fest ? Laeufe[0] : Laeufe[1];
  const TRADOAuftrag& monate = Laeufe[0].RADOQueryID == Monate ? Laeufe[0] : Laeufe[1];
  EXPECT_EQ(monate.SQLKomplett,
            QStringLiteral("SELECT FilmID FROM Film WHERE  FilmNr < 10000  AND  VerleihID > 0  AND extract(year FROM "
                           "Bundesstart) = 2025 AND extract(month FROM Bundesstart) BETWEEN 2 AND 11"));
  EXPECT_EQ(monate.Title, QStringLiteral("Abschluss Monate"));
  EXPECT_EQ(monate.Subtitle, QStringLiteral("Abschluss 2025"));
  // a template without placeholders runs as it stands
  EXPECT_EQ(fest.SQLKomplett, QStringLiteral("SELECT count(*) FROM Film"));
  // the filled statement is one the server takes
  EXPECT_NO_THROW(ExecSQLCommand(QStringLiteral("PREPARE abschluss AS ") + monate.SQLKomplett));
  EXPECT_TRUE(Recorder->Messages.isEmpty());
}

TEST_F(TQuibrantAbschlussDialogTest, AMonthOrYearThatIsNoSuchNumberIsRefusedAndNothingRuns)
{
  Ankreuzen(QStringLiteral("Abschluss Monate"));
  Ankreuzen(QStringLiteral("Abschluss fest"));
  struct TFall
  {
    const char* Start;
    const char* Jahr;
    const char* Meldung;
  };
  // Each case spoils one field only. The end month is not touched and keeps its opening 01, so it
  // cannot be the cause of a refusal.
  const TFall faelle[] = {
      {"Jan", "2025", "Der Startmonat muss eine Zahl von 1 bis 12 sein."},
      {"1", "2025) OR (1=1", "Das Jahr muss eine vierstellige Zahl sein."},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Meldung);
    // Both cases use the same form and recorder; without this the second comparison would also see
    // the first message.
    Recorder->Messages.clear();
    Ui().StartmonatEdit->setText(QString::fromUtf8(f.Start));
    Ui().JahrEdit->setText(QString::fromUtf8(f.Jahr));
    Form->OKButton->click();
    EXPECT_EQ(Recorder->Messages, QStringList{QString::fromUtf8(f.Meldung)});
    EXPECT_TRUE(Laeufe.isEmpty());
    // what was typed stays for the correction
    EXPECT_EQ(Ui().StartmonatEdit->text(), QString::fromUtf8(f.Start));
    EXPECT_TRUE(Form->isVisible());
  }
  // Only the year is corrected, since the start month is still 1 from the last case. That both
  // templates run now shows that the refusals left the ticks in place.
  Ui().JahrEdit->setText(QStringLiteral("2025"));
  Form->OKButton->click();
  EXPECT_EQ(Laeufe.size(), 2);
}

} // namespace
