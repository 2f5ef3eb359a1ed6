// "Lizenz-& Agenturabrechnung": the period the licence builder gets and the label it prints, titles,
// subtitles and the condition by customer, company, distributor, film, country and template; the
// dialog's rule of building the session tables only when a builder argument changed; what it hands
// the query engine; a missing or failing builder; and the delivered template over the sums table.

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/script/noxScriptServices.h"
#include "framework/util/noxKunden.h"
#include "masterdata/VerleihFilmFrame.h"
#include "platform/report/PdfProbe.h"
#include "platform/report/Report.h"
#include "settlement/LizenzAgenturDruckenFormUnit.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_LizenzAgenturDruckenForm.h"

#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QPushButton>

#include <array>
#include <functional>
#include <vector>

namespace {

// ---- without database ---------------------------------------------------------------------------

TEST(LizAgenturZeitraum, EachEntryGivesTheBuilderOnePeriodAndItsLabel)
{
  // The entry key carries the kind of period in its size: 1 to 12 is a month, 100 plus n a
  // quarter, 1000 plus n a half-year and 10000 the whole year. So 104 gives quarter 4 and 1002
  // half-year 2, with the other two numbers at 0.
  struct TFall
  {
    int Jahr, Eintrag;
    int Monat, Quartal, Halbjahr;
    const char* Text;
  };
  const TFall faelle[] = {
      {2022, 3, 3, 0, 0, "Monat 3/2022"},
      {2022, 12, 12, 0, 0, "Monat 12/2022"},
      {2021, 102, 0, 2, 0, "Quartal 2/2021"},
      {2021, 104, 0, 4, 0, "Quartal 4/2021"},
      {2021, 1001, 0, 0, 1, "Halbjahr 1/2021"},
      {2021, 1002, 0, 0, 2, "Halbjahr 2/2021"},
      // the whole year is neither a month nor a quarter nor a half-year for the builder
      {2021, 10000, 0, 0, 0, "Jahr 2021"},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Text);
    const TLizAgenturZeitraum z = LizAgenturZeitraum(f.Jahr, f.Eintrag);
    // Comparing the three numbers as one tuple also catches a period that fills two of them at
    // once, such as a quarter that leaves a month behind.
    EXPECT_EQ(std::tuple(z.Monat, z.Quartal, z.Halbjahr), std::tuple(f.Monat, f.Quartal, f.Halbjahr));
    EXPECT_EQ(z.Text, QString::fromLatin1(f.Text));
  }
}

// The company is named in the title when one is chosen and there is more than one to choose from.
// With FirmaCount 1 and FirmaID 1 the title stays plain. The country follows the period after " /
// ".
TEST(LizAgenturTexte, TitleAndSubtitleByCustomerCompanyPeriodAndCountry)
{
  struct TFall
  {
    const char* Wie;
    int Kunde, FirmaCount, FirmaID, Jahr, Eintrag, LandID;
    const char* Titel;
    const char* Untertitel;
  };
  // The rows pair a normal case with its boundary. January 2022 for customer 22 must step back
  // over the year to "Dez. 2021", while quarter 102 for the same customer keeps its own label
  // because the step back applies to months.
  const TFall faelle[] = {
      {"keine Firma", kKundeDemo, 2, 0, 2021, 102, -1, "Lizenzabrechnung", "Quartal 2/2021"},
      {"Firma von zweien", kKundeDemo, 2, 1, 2021, 102, -1, "Lizenzabrechnung Nordstern GmbH", "Quartal 2/2021"},
      {"die einzige Firma", kKundeDemo, 1, 1, 2021, 1001, -1, "Lizenzabrechnung", "Halbjahr 1/2021"},
      {"mit Land", kKundeDemo, 2, 0, 2021, 10000, 2, "Lizenzabrechnung", "Jahr 2021 / Österreich"},
      // key 0 is a country of its own, not "none"
      {"Land 0", kKundeDemo, 2, 0, 2022, 3, 0, "Lizenzabrechnung", "Monat 3/2022 / (kein Verleihland)"},
      // customer 22 names the month before the chosen one, and always itself
      {"22 März", kKundeDonaufilm, 2, 1, 2022, 3, -1, "Lizenzabrechnung Dorvasse", "Feb. 2022"},
      {"22 Januar", kKundeDonaufilm, 1, 0, 2022, 1, -1, "Lizenzabrechnung Dorvasse", "Dez. 2021"},
      {"22 Monat mit Land", kKundeDonaufilm, 1, 0, 2022, 5, 2, "Lizenzabrechnung Dorvasse", "Apr. 2022 / Österreich"},
      {"22 Quartal", kKundeDonaufilm, 1, 0, 2021, 102, -1, "Lizenzabrechnung Dorvasse", "Quartal 2/2021"},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Wie);
    TLizAgenturAuswahl a;
    a.Kundennummer = f.Kunde;
    a.FirmaCount = f.FirmaCount;
    a.FirmaID = f.FirmaID;
    // The name is filled in for every row, even those without a chosen company. A title without it
    // therefore shows that FirmaID and FirmaCount decide, not an empty text.
    a.Firma = QStringLiteral("Nordstern GmbH");
    a.Jahr = f.Jahr;
    a.Zeitraum = f.Eintrag;
    a.VerleihlandID = f.LandID;
    // The country text is set for key -1 as well, so a subtitle without a country proves that the
    // key is what counts. Key 0 has its own text and must appear.
    a.Verleihland = f.LandID == 0 ? QStringLiteral("(kein Verleihland)") : QStringLiteral("Österreich");
    EXPECT_EQ(LizAgenturTitel(a), QString::fromUtf8(f.Titel));
    EXPECT_EQ(LizAgenturUntertitel(a), QString::fromUtf8(f.Untertitel));
  }
}

// The clause begins with " WHERE 1=1 " so that each condition can be appended as " AND ..."
// without asking whether it is the first. The joined text therefore has two blanks before the
// first AND, and the comparison is exact to the blank.
TEST(LizAgenturWhere, ChoicesNarrowAndSomeCustomerTemplatesGetQualifiedColumns)
{
  // The order is fixed: company, distributor, film, then the list of permitted distributors. The
  // chosen distributor and the permitted list both test VerleihID and stand side by side; neither
  // replaces the other.
  const QString alles =
      QStringLiteral(" WHERE 1=1  AND FirmaID = 2 AND VerleihID = 3 AND FilmID = 4 AND VerleihID IN(3,8)");
  const QString qualifiziert = QStringLiteral(
      " WHERE 1=1  AND tmp_LizSumme.FirmaID = 2 AND tmp_LizSumme.VerleihID = 3 AND tmp_LizSumme.FilmID = "
      "4 AND tmp_LizSumme.VerleihID IN(3,8)");
  struct TFall
  {
    int Kunde, Vorlage;
    bool Qualifiziert;
  };
  // Qualification hangs on the pair of customer and template, not on either alone. Template 102
  // qualifies for kKundeDonaufilm but not for customer 23, and 64 does the reverse.
  const TFall faelle[] = {
      {kKundeDonaufilm, 102, true},
      {kKundeDonaufilm, 64, false},
      {23, 64, true},
      {23, 102, false},
      {kKundeMainfilm, 92, true},
      {kKundeMainfilm, 108, true},
      {kKundeMainfilm, 133, true},
      {kKundeMainfilm, 64, false},
      {kKundeDemo, 102, false},
      {kKundeDemo, 92, false},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(std::to_string(f.Kunde) + "/" + std::to_string(f.Vorlage));
    TLizAgenturAuswahl a;
    a.Kundennummer = f.Kunde;
    a.VorlageID = f.Vorlage;
    a.FirmaID = 2;
    a.VerleihID = 3;
    a.FilmID = 4;
    a.ErlaubteVerleihe = QStringLiteral("3,8");
    EXPECT_EQ(LizAgenturWhere(a), f.Qualifiziert ? qualifiziert : alles);
  }
  // nothing chosen: every row; 0 is "none" for company, distributor and film
  TLizAgenturAuswahl keine;
  // A qualifying pair is used on purpose: the first check shows that the pair alone adds no
  // condition, the second that a single choice still gets the table prefix.
  keine.Kundennummer = kKundeDonaufilm;
  keine.VorlageID = 102;
  EXPECT_EQ(LizAgenturWhere(keine), QStringLiteral(" WHERE 1=1 "));
  keine.FilmID = 7;
  EXPECT_EQ(LizAgenturWhere(keine), QStringLiteral(" WHERE 1=1  AND tmp_LizSumme.FilmID = 7"));
}

// ---- the dialog ---------------------------------------------------------------------------------

using TBauArgumente = std::array<int, 7>; // company, distributor, country, year, month, quarter, half-year

// Runs the real dialog against the test database, with the table builder and the query engine
// replaced by recorders. A test makes choices, clicks, and then compares Gebaut (what would have
// been built) with Auftraege (what would have been printed).
class TLizAgenturDialogTest : public TDatabaseTest
{
protected:
  // The base class comes first because the caches and the inserts need its session and database.
  // The two hooks are installed before a test opens the dialog.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fCaches = LoadSessionCaches(Session());
    Geliefert = ExecSQL(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800025 AND "
                                       "RADOQueryName = 'Lizenz- und Agenturabrechnung'"));
    // The name starts with "Zz" so that it sorts behind the delivered template, which must stay
    // the first and preselected entry of the list.
    Kurz = Insert(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseReport) "
                                 "VALUES ('Zz Lizenz kurz', 800025, 'SELECT * FROM tmp_LizSumme', 1) "
                                 "RETURNING RADOQueryID"));
    Recorder = std::make_unique<TFormServicesRecorder>();
    noxScriptServices().LizTempTable = [this](int firma, int verleih, int land, int jahr, int monat, int quartal,
                                              int halbjahr) {
      Gebaut.push_back({firma, verleih, land, jahr, monat, quartal, halbjahr});
    };
    // Returning the requested path stands for a successful print. No file is written, so tests
    // look at the recorded order and not at a PDF.
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) {
      Auftraege.push_back(auftrag);
      return auftrag.Filepath;
    };
  }
  // The form goes first, while the services, the recorder and the caches still exist. The hooks
  // capture this fixture and are therefore reset before it ends; the database is closed down last.
  void TearDown() override
  {
    Form.reset();
    ResetReportServices();
    ResetScriptServices();
    Recorder.reset();
    fCaches.reset();
    TDatabaseTest::TearDown();
  }
  // The statement must end in RETURNING, since the first column of the first row is the result.
  // Without a row the result is 0.
  static int Insert(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = noxGlobals->Run(sql, params);
    return query.next() ? query.value(0).toInt() : 0;
  }
  // The new form is constructed before the assignment destroys the old one. A test that opens the
  // dialog a second time and must not have both alive resets Form beforehand.
  void Oeffnen()
  {
    Form = std::make_unique<TLizDorvasseForm>();
    Form->show();
  }
  Ui::LizenzAgenturDruckenForm& Ui() { return Form->Controls(); }
  TVerleihFilmFrame* Frame() { return Ui().VerleihFilmFrame; }
  // findData gives -1 for an unknown key, which would silently clear the choice, so the index is
  // checked first. The ASSERT leaves this helper, not the calling test; the failure is still
  // recorded.
  static void Waehlen(QComboBox* liste, int key)
  {
    const int index = liste->findData(key);
    ASSERT_GE(index, 0) << key;
    liste->setCurrentIndex(index);
  }
  // The year must be in the dialog's list, which runs from the server's year back to eight years
  // before it. 2021 is in the list while the server's year is 2021 to 2029.
  void Zeitraum(int jahr, int eintrag)
  {
    Waehlen(Ui().JahrComboBox, jahr);
    Waehlen(Ui().MonatComboBox, eintrag);
  }
  // The click goes through the button itself, so a button left disabled by an earlier run would do
  // nothing and the expected order would be missing.
  void Klicken() { Ui().OKButton->click(); }

  // Keys of the two templates in folder 800025: the delivered one, looked up by name, and the
  // short one inserted in SetUp.
  int Geliefert = 0, Kurz = 0;
  std::unique_ptr<TVirtualTableData> fCaches;
  std::unique_ptr<TFormServicesRecorder> Recorder;
  // One entry per call of the builder, so its size tells whether a click built the tables again or
  // reused them.
  std::vector<TBauArgumente> Gebaut;
  std::vector<TRADOAuftrag> Auftraege;
  std::unique_ptr<TLizDorvasseForm> Form;
};

TEST_F(TLizAgenturDialogTest, OpensOnTheServersMonthAndPrintsTheSecondQuarterThroughTheChosenTemplate)
{
  Oeffnen();
  const QDate heute = GetServerDate();
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Lizenz-& Agenturabrechnung"));
  EXPECT_EQ(Ui().MonatComboBox->currentData().toInt(), heute.month());
  // 12 months, 4 quarters, 2 half-years and the whole year make 19 entries.
  EXPECT_EQ(Ui().MonatComboBox->count(), 19);
  // An ASSERT, because the item at index 8 is read below. Nine entries cover the server's year and
  // the eight before it.
  ASSERT_EQ(Ui().JahrComboBox->count(), 9);
  EXPECT_EQ(Ui().JahrComboBox->itemData(0).toInt(), heute.year());
  EXPECT_EQ(Ui().JahrComboBox->itemData(8).toInt(), heute.year() - 8);
  EXPECT_EQ(Ui().JahrComboBox->currentIndex(), 0);
  // the folder's templates by name, the first chosen
  ASSERT_GT(Geliefert, 0);
  ASSERT_EQ(Ui().FormularComboBox->count(), 2);
  EXPECT_EQ(Ui().FormularComboBox->currentData().toInt(), Geliefert);
  // countries with towns; none chosen
  TnoxComboBox* land = Ui().VerleihlandComboBox;
  EXPECT_EQ(land->currentIndex(), 0);
  // "No country" is an entry of its own at index 0 with key -1, since key 0 is a real country.
  // Real countries are therefore found at index 1 or later.
  EXPECT_EQ(land->currentData().toInt(), -1);
  EXPECT_GE(land->findText(QStringLiteral("Deutschland")), 1);
  EXPECT_GE(land->findText(QStringLiteral("Österreich")), 1);
  EXPECT_TRUE(Ui().OKButton->isDefault());
  EXPECT_TRUE(Form->windowFlags().testFlag(Qt::WindowContextHelpButtonHint)); // opens the manual
  EXPECT_TRUE(Form->Dirty());

  // every company: two companies in the demo, the active one is proposed
  EXPECT_FALSE(Frame()->FirmaIDComboBox()->isHidden());
  // Key 0 stands for all companies. Without this call the proposed company would turn up in the
  // builder's first argument, the condition and the title.
  Frame()->SetFirmaID(0);
  Zeitraum(2021, 102);
  KeepScreenshot(*Form, QStringLiteral("lizenz-agentur.png"));
  Klicken();
  ASSERT_EQ(Gebaut.size(), 1u) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  // Entry 102 arrives as month 0, quarter 2, half-year 0. "None" is 0 for company and distributor
  // but -1 for the country.
  EXPECT_EQ(Gebaut[0], (TBauArgumente{0, 0, -1, 2021, 0, 2, 0}));
  ASSERT_EQ(Auftraege.size(), 1u);
  const TRADOAuftrag& a = Auftraege.front();
  EXPECT_EQ(a.RADOQueryID, Geliefert);
  EXPECT_EQ(a.Title, QStringLiteral("Lizenzabrechnung"));
  EXPECT_EQ(a.Subtitle, QStringLiteral("Quartal 2/2021"));
  EXPECT_EQ(a.SQLWhere, QStringLiteral(" WHERE 1=1 "));
  // The dialog passes just a condition; select list and order are left to the template.
  EXPECT_TRUE(a.SQLSelect.isEmpty() && a.SQLOrderBy.isEmpty() && a.SQLKomplett.isEmpty());
  EXPECT_TRUE(a.Filepath.endsWith(QStringLiteral(".pdf"))) << a.Filepath.toStdString();
  EXPECT_TRUE(a.Open);
  EXPECT_TRUE(a.DownloadTemplateFiles);
  EXPECT_TRUE(a.ReportForm == noxReportForm::None);
  EXPECT_TRUE(a.EMailTo.isEmpty() && a.EMailCC.isEmpty() && a.DBLog == nullptr);
  EXPECT_FALSE(a.FilterDialog);
  // The click built the tables for the present choices, so they count as current until a builder
  // argument changes.
  EXPECT_FALSE(Form->Dirty());
  // the dialog stays open for the next print
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Ui().OKButton->isEnabled());
  EXPECT_TRUE(Recorder->Messages.isEmpty() && Recorder->Errors.isEmpty());
}

TEST_F(TLizAgenturDialogTest, TablesAreBuiltAgainOnlyWhenABuilderArgumentChanged)
{
  Oeffnen();
  Frame()->SetFirmaID(0);
  Zeitraum(2021, 102);
  Klicken();
  // The second click changes nothing, so it must print from the tables of the first: two orders,
  // one build.
  Klicken();
  EXPECT_EQ(Gebaut.size(), 1u);
  ASSERT_EQ(Auftraege.size(), 2u);

  // another film only narrows the condition; another template only prints differently
  const int film = ExecSQL(QStringLiteral("SELECT min(FilmID) FROM Film WHERE FilmID > 0"));
  Frame()->SetFilmID(film);
  // Checks that the frame accepted the film. Otherwise the missing rebuild below would prove
  // nothing, as no choice would have changed.
  ASSERT_EQ(Frame()->FilmID(), film);
  Waehlen(Ui().FormularComboBox, Kurz);
  EXPECT_FALSE(Form->Dirty());
  Klicken();
  EXPECT_EQ(Gebaut.size(), 1u);
  ASSERT_EQ(Auftraege.size(), 3u);
  EXPECT_EQ(Auftraege.back().SQLWhere, QStringLiteral(" WHERE 1=1  AND FilmID = %1").arg(film));
  EXPECT_EQ(Auftraege.back().RADOQueryID, Kurz);

  // The cases build on each other: each changes one choice and keeps those before it, so their
  // order matters. After "Firma" and "Verleih" the arguments start with 2, 3, and the row "Land"
  // then adds country 2.
  struct TFall
  {
    const char* Was;
    std::function<void()> Aendern;
    TBauArgumente Argumente;
  };
  const TFall faelle[] = {
      {"Firma", [&] { Frame()->SetFirmaID(2); }, {2, 0, -1, 2021, 0, 2, 0}},
      {"Verleih", [&] { Frame()->SetVerleihID(3); }, {2, 3, -1, 2021, 0, 2, 0}},
      {"Land", [&] { Ui().VerleihlandComboBox->SetItemKey(2); }, {2, 3, 2, 2021, 0, 2, 0}},
      {"Jahr", [&] { Waehlen(Ui().JahrComboBox, 2020); }, {2, 3, 2, 2020, 0, 2, 0}},
      {"Halbjahr", [&] { Waehlen(Ui().MonatComboBox, 1002); }, {2, 3, 2, 2020, 0, 0, 2}},
      {"Monat", [&] { Waehlen(Ui().MonatComboBox, 11); }, {2, 3, 2, 2020, 11, 0, 0}},
      {"ganzes Jahr", [&] { Waehlen(Ui().MonatComboBox, 10000); }, {2, 3, 2, 2020, 0, 0, 0}},
      {"kein Land", [&] { Ui().VerleihlandComboBox->setCurrentIndex(0); }, {2, 3, -1, 2020, 0, 0, 0}},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Was);
    // Taken before the change, so that a build started by the change itself, and not by the click,
    // would also break the count of exactly one more.
    const size_t vorher = Gebaut.size();
    f.Aendern();
    // The flag must react to the choice at once, before any click.
    EXPECT_TRUE(Form->Dirty());
    Klicken();
    ASSERT_EQ(Gebaut.size(), vorher + 1);
    EXPECT_EQ(Gebaut.back(), f.Argumente);
    EXPECT_FALSE(Form->Dirty());
  }
  // showing again builds again: another session may have settled licences meanwhile
  Form->hide();
  Form->show();
  EXPECT_TRUE(Form->Dirty());
}

TEST_F(TLizAgenturDialogTest, Customer22NamesTheMonthBeforeAndItsTemplateGetsQualifiedColumns)
{
  Session().SetNoxKundennummer(kKundeDonaufilm);
  // The key has to be exactly 102 because the condition's rule looks at the template's key. If the
  // database already has a row 102, it is rewritten and moved into this folder, so the test works
  // either way.
  const int vorlage102 =
      Insert(QStringLiteral("INSERT INTO RADOQuery (RADOQueryID, RADOQueryName, RADOFolderID, SQLNoContext) VALUES "
                            "(102, 'Dorvasse Agentur', 800025, 'SELECT * FROM tmp_LizSumme JOIN Film USING (FilmID)') "
                            "ON CONFLICT (RADOQueryID) DO UPDATE SET RADOQueryName = EXCLUDED.RADOQueryName, "
                            "RADOFolderID = EXCLUDED.RADOFolderID, SQLNoContext = EXCLUDED.SQLNoContext "
                            "RETURNING RADOQueryID"));
  ASSERT_EQ(vorlage102, 102);
  Oeffnen();
  Frame()->SetFirmaID(0);
  Zeitraum(2022, 3);
  Waehlen(Ui().FormularComboBox, 102);
  const int film = ExecSQL(QStringLiteral("SELECT min(FilmID) FROM Film WHERE FilmID > 0"));
  Frame()->SetFilmID(film);
  Klicken();
  ASSERT_EQ(Auftraege.size(), 1u) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  // The builder still gets the chosen month 3. The step back to February is for the printed
  // subtitle alone and must not reach the figures.
  EXPECT_EQ(Gebaut.back(), (TBauArgumente{0, 0, -1, 2022, 3, 0, 0}));
  EXPECT_EQ(Auftraege[0].Title, QStringLiteral("Lizenzabrechnung Dorvasse"));
  EXPECT_EQ(Auftraege[0].Subtitle, QStringLiteral("Feb. 2022"));
  EXPECT_EQ(Auftraege[0].SQLWhere, QStringLiteral(" WHERE 1=1  AND tmp_LizSumme.FilmID = %1").arg(film));
  // the delivered template of the same customer reads the bare names
  Waehlen(Ui().FormularComboBox, Geliefert);
  Klicken();
  ASSERT_EQ(Auftraege.size(), 2u);
  EXPECT_EQ(Auftraege[1].SQLWhere, QStringLiteral(" WHERE 1=1  AND FilmID = %1").arg(film));
}

// Two sources of conditions are checked in turn: the user's own choice of company, and the list of
// distributors a restricted session may see.
TEST_F(TLizAgenturDialogTest, ACompanyOfTwoNamesTheTitleAndARestrictedUserSeesOnlyItsDistributors)
{
  Oeffnen();
  Frame()->SetFirmaID(2);
  Klicken();
  ASSERT_EQ(Auftraege.size(), 1u);
  // Companies are rows of Verleih too, so the expected name is read from there instead of being
  // written into the test.
  const QString firma = ExecSQLString(QStringLiteral("SELECT VName FROM Verleih WHERE VerleihID = 2"));
  EXPECT_EQ(Auftraege[0].Title, QStringLiteral("Lizenzabrechnung ") + firma);
  EXPECT_EQ(Auftraege[0].SQLWhere, QStringLiteral(" WHERE 1=1  AND FirmaID = 2"));
  // The form belongs to the first session and must be gone before another session takes over.
  Form.reset();

  TnoxGlobals eingeschraenkt;
  eingeschraenkt.Connect(fDatabase->RestrictedDemoParams());
  eingeschraenkt.SilentMode = true;
  const auto caches = LoadSessionCaches(eingeschraenkt);
  // Makes the restricted session the current one for this scope. At the end of the test the locals
  // go in reverse order: this switch, then the caches, then the session itself.
  TUseSession benutzen(eingeschraenkt);
  ASSERT_TRUE(eingeschraenkt.UserIsRestricted());
  const QString erlaubt = eingeschraenkt.GetPermittedVerleihIDs();
  Oeffnen();
  Frame()->SetFirmaID(0);
  Klicken();
  ASSERT_EQ(Auftraege.size(), 2u) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  // No company, distributor or film has to be chosen for this part: it comes from the session's
  // rights and stands last in the clause.
  EXPECT_TRUE(Auftraege[1].SQLWhere.endsWith(QStringLiteral(" AND VerleihID IN(") + erlaubt + QLatin1Char(')')))
      << Auftraege[1].SQLWhere.toStdString();
  // Form is a member of the fixture and would outlive the local session and its caches, so it is
  // closed here by hand.
  Form.reset();
}

TEST_F(TLizAgenturDialogTest, WithoutABuilderOrWithAFailingOneNothingIsPrinted)
{
  // Takes away the recording builder from SetUp. The print hook stays, which shows that a missing
  // builder alone is enough to stop the click.
  ResetScriptServices();
  Oeffnen();
  Klicken();
  EXPECT_EQ(Recorder->Messages,
            QStringList{QStringLiteral("Die Lizenz- und Agenturabrechnung ist noch nicht verfügbar.")});
  EXPECT_TRUE(Auftraege.empty());
  EXPECT_TRUE(Form->Dirty());
  EXPECT_TRUE(Ui().OKButton->isEnabled());

  // a failing build is shown once and tried again at the next click
  bool scheitern = true;
  // The flag is captured by reference, so the test can let the same builder fail first and succeed
  // later without installing another.
  noxScriptServices().LizTempTable = [&](int, int, int, int, int, int, int) {
    if (scheitern)
      throw ENoxError(QStringLiteral("Lizenztabellen kaputt"));
    // The arguments do not matter here; the empty entry just counts the build.
    Gebaut.push_back({});
  };
  Klicken();
  EXPECT_TRUE(Auftraege.empty());
  // The missing builder above was reported as a message, so this is the first entry among the
  // errors.
  ASSERT_EQ(Recorder->Errors.size(), 1);
  EXPECT_TRUE(Recorder->Errors[0].contains(QStringLiteral("Lizenztabellen kaputt")));
  EXPECT_TRUE(Form->Dirty());
  EXPECT_TRUE(Ui().OKButton->isEnabled());
  scheitern = false;
  Klicken();
  EXPECT_EQ(Gebaut.size(), 1u);
  EXPECT_EQ(Auftraege.size(), 1u);

  // a failing print leaves the dialog open and the button usable; the tables stay built
  noxReportServices().ExecRADO = [](const TRADOAuftrag&) -> QString {
    throw ENoxError(QStringLiteral("Vorlage defekt"));
  };
  // Called directly instead of through the button, because the return value is checked as well.
  EXPECT_FALSE(Form->OKButtonClick());
  EXPECT_EQ(Recorder->Errors.size(), 2);
  EXPECT_TRUE(Ui().OKButton->isEnabled());
  EXPECT_TRUE(Form->isVisible());
  // Building and printing are separate steps. The build of the previous click remains valid, so a
  // retry after a failed print need not repeat it.
  EXPECT_FALSE(Form->Dirty());

  // without the query engine nothing is built either
  ResetReportServices();
  // The new year makes a build due. That Gebaut stays at 1 afterwards shows that the engine is
  // looked for before the builder is called.
  Waehlen(Ui().JahrComboBox, 2020);
  Klicken();
  EXPECT_EQ(Recorder->Messages.last(), QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
  EXPECT_EQ(Gebaut.size(), 1u);
}

TEST_F(TLizAgenturDialogTest, WithoutTemplateTheEngineIsAskedWithNone)
{
  // Removes the delivered template and the short one from SetUp, so the list opens without an
  // entry to select.
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = 800025"));
  Oeffnen();
  EXPECT_EQ(Ui().FormularComboBox->count(), 0);
  Klicken();
  ASSERT_EQ(Auftraege.size(), 1u);
  // the engine answers a negative id with "Bitte Vorlage auswählen!"
  EXPECT_LT(Auftraege.front().RADOQueryID, 0);
}

// The delivered template reads the film sums the builder leaves in tmp_LizSumme; a stand-in with
// the builder's columns holds two films of two companies.
TEST_F(TLizAgenturDialogTest, TheDeliveredTemplateReadsTheSumsTableUnderTheDialogsCondition)
{
  QString spalten = QStringLiteral("Modus int, FirmaID int, VerleihID int, Verleih varchar(100), FilmID int, FilmNr "
                                   "int, Titel varchar(255), ProzentLizenzgeber numeric(19,4)");
  // Two names with four endings give eight integer columns; the empty ending yields the bare name,
  // as in AnzahlGesamt, Anzahl, AnzahlPeriode and AnzahlBisher. The default 0 lets the insert name
  // just the columns under test.
  for (const char* x : {"Anzahl", "Besucher"})
    for (const char* teil : {"Gesamt", "", "Periode", "Bisher"})
      spalten += QStringLiteral(", %1%2 int DEFAULT 0").arg(QLatin1String(x), QLatin1String(teil));
  for (const char* x :
       {"VerleihNetto", "AnteilLizenzgeber", "AnteilVerleih", "AgenturNetto", "AgenturMwSt", "AgenturBrutto"})
    for (const char* teil : {"Gesamt", "", "Periode", "Bisher"})
      spalten += QStringLiteral(", %1%2 numeric(19,2) DEFAULT 0").arg(QLatin1String(x), QLatin1String(teil));
  ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_LizSumme (") + spalten + QLatin1Char(')'));
  ExecSQLCommand(QStringLiteral("INSERT INTO tmp_LizSumme (FirmaID, VerleihID, Verleih, FilmID, FilmNr, Titel, "
                                "ProzentLizenzgeber, AnzahlPeriode, AgenturNettoPeriode) VALUES "
                                "(1, 1, 'Mirandol', 11, 1011, 'Zz Adler', 0.25, 3, 12.50), "
                                "(2, 2, 'Mirandol AT', 12, 1012, 'Zz Biber', 0.30, 1, 4.00)"));
  const QString vorlage =
      ExecSQLString(QStringLiteral("SELECT SQLNoContext FROM RADOQuery WHERE RADOQueryID = ?"), {Geliefert});
  // The condition is spliced in before this text. If it were absent, the replacement would change
  // nothing and the template would run unfiltered.
  ASSERT_TRUE(vorlage.contains(QStringLiteral(" ORDER BY "))) << vorlage.toStdString();
  // Puts the condition into the template's SQL, runs the whole as a subquery and joins the rows
  // into one text. In that way the template's own column names and the clause are tested together.
  const auto gelesen = [&](const QString& where) {
    const QString sql = QString(vorlage).replace(QStringLiteral(" ORDER BY "), where + QStringLiteral(" ORDER BY "));
    return ExecSQLString(QStringLiteral("SELECT string_agg(concat_ws(' ', Titel, Prozent, AnzahlPeriode, "
                                        "AgenturNettoPeriode), ',') FROM (")
                         + sql + QStringLiteral(") AS v"));
  };
  TLizAgenturAuswahl a;
  // Without a choice both films come back. The template turns the stored share into a percentage:
  // 0.25 becomes 25.0000 and 0.30 becomes 30.0000.
  EXPECT_EQ(gelesen(LizAgenturWhere(a)), QStringLiteral("Zz Adler 25.0000 3 12.50,Zz Biber 30.0000 1 4.00"));
  a.FirmaID = 2;
  EXPECT_EQ(gelesen(LizAgenturWhere(a)), QStringLiteral("Zz Biber 30.0000 1 4.00"));
  // the qualified names of the customer templates read the same table
  a.Kundennummer = kKundeDonaufilm;
  a.VorlageID = 102;
  a.FirmaID = 0;
  a.FilmID = 11;
  // Film 11 belongs to distributor 1, which is in the list, so its row passes both conditions.
  a.ErlaubteVerleihe = QStringLiteral("1,8");
  EXPECT_EQ(gelesen(LizAgenturWhere(a)), QStringLiteral("Zz Adler 25.0000 3 12.50"));

  // the delivered report lays both films out with the dialog's title and subtitle
  TReportTable zeilen;
  QSqlQuery query = noxGlobals->Run(vorlage);
  QStringList felder;
  // The field names are taken from the result itself, in its order, and the rows below are filled
  // in the same order, so names and values cannot drift apart.
  for (int i = 0; i < query.record().count(); ++i)
    felder << query.record().fieldName(i);
  zeilen.SetFields(felder);
  while (query.next()) {
    QVariantList werte;
    for (int i = 0; i < felder.size(); ++i)
      werte << query.value(i);
    zeilen.AppendRow(werte);
  }
  TReport bericht = TReport::FromXml(
      ExecSQLString(QStringLiteral("SELECT convert_from(Report, 'UTF8') FROM RADOQuery WHERE RADOQueryID = ?"),
                    {Geliefert})
          .toUtf8());
  // The report gets a pointer to the table, so zeilen has to live until the export and the
  // rendering are done. It is declared before the report and thus destroyed after it.
  bericht.AddDataset(QStringLiteral("Query"), &zeilen);
  bericht.SetVariable(QStringLiteral("ReportTitel"), QStringLiteral("Lizenzabrechnung"));
  bericht.SetVariable(QStringLiteral("ReportBeschreibung"), QStringLiteral("Quartal 2/2021 / Deutschland"));
  QTemporaryDir ordner;
  const QString pdf = ordner.filePath(QStringLiteral("liz.pdf"));
  bericht.ExportPdf(pdf);
  KeepScreenshot(bericht.RenderPage(0), QStringLiteral("lizenz-agentur-bericht.png"));
  const QString text = PdfText(pdf);
  // The values show what the layout adds to the data: 25 % comes from the share 0.25, and 16,50 is
  // the total of 12.50 and 4.00, printed with a decimal comma.
  for (const char* teil : {"Lizenzabrechnung", "Quartal 2/2021 / Deutschland", "Zz Adler", "Zz Biber",
                           "Film-Nr. 1011, Lizenzgeber 25 %", "Gesamt: 2 Filme", "12,50", "16,50"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(teil))) << teil << "\n" << text.toStdString();
}

} // namespace
