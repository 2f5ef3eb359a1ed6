// The cache data module over the installed database: its 20 copies and their SELECTs, the start-up
// preload, the session's reads over the copies, and the progress and log windows.

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/forms/VirtualTableLogForm.h"
#include "framework/forms/VirtualTableProgressForm.h"
#include "support/TestDatabase.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

namespace {

// Drives the cache data module against the test database, with a fresh module bound to the session
// for each fixture test. The module publishes its copies and their container as pointers in the
// session, so tests reach a copy either there or through the module's own list. Tests that need
// data insert rows first and then preload, because the copies are read afterwards instead of the
// tables. The container's log doubles as evidence: its lines are counted to detect errors and
// repeated requests. The progress window is tested alone, without a database.
class TVirtualTableDataModule : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fData = std::make_unique<TVirtualTableData>(Session());
    fData->SetConnection(&Session());
  }
  void TearDown() override
  {
    // The module works on the session, and its destructor clears pointers there, so it has to go
    // before the base class takes the database down.
    fData.reset();
    TDatabaseTest::TearDown();
  }

  // Counts log lines, not occurrences: a line holding the text twice adds one. The comparison is
  // case-sensitive.
  int LogCount(const QString& part) const
  {
    int count = 0;
    for (const QString& line : fData->Container()->LogList())
      count += line.contains(part) ? 1 : 0;
    return count;
  }

  std::unique_ptr<TVirtualTableData> fData;
};

TEST_F(TVirtualTableDataModule, CreatesTheCopiesInTheSessionAndRegistersThemByTable)
{
  const TnoxGlobals& s = Session();
  const std::vector<std::pair<TnoxVirtualTable*, const char*>> fields = {
      {s.VTAdresse, "VirtualAdresse"},
      {s.VTBearbeiter, "VirtualBearbeiter"},
      {s.VTBetreiber, "VirtualBetreiber"},
      {s.VTBezirk, "VirtualBezirk"},
      {s.VTFassung, "VirtualFassung"},
      {s.VTFassungTyp, "VirtualFassungTyp"},
      {s.VTFilm, "VirtualFilm"},
      {s.VTFilmlager, "VirtualFilmlager"},
      {s.VTFoerderkopie, "VirtualFoerderkopie"},
      {s.VTHaus, "VirtualHaus"},
      {s.VTKontakt, "VirtualKontakt"},
      {s.VTKonzern, "VirtualKonzern"},
      {s.VTOrt, "VirtualOrt"},
      {s.VTTheater, "VirtualTheater"},
      {s.VTVerleih, "VirtualVerleih"},
      {s.VTVerleihland, "VirtualVerleihland"},
      {s.VTVerrechnungart, "VirtualVerrechnungart"},
      {s.VTVorstellungsart, "VirtualVorstellungsart"},
      {s.VTVPFBookingScheme, "VirtualVPFBookingScheme"},
      {s.VTVPFFirma, "VirtualVPFFirma"},
  };
  for (const auto& [copy, name] : fields) {
    // A null pointer has to end the test here, since the next line dereferences it.
    ASSERT_NE(copy, nullptr) << name;
    EXPECT_EQ(copy->objectName(), QString::fromUtf8(name));
  }
  EXPECT_EQ(fData->VTList().size(), 20u);
  EXPECT_EQ(fData->VTList().front().get(), s.VTAdresse);
  ASSERT_EQ(s.VirtualTableContainer, fData->Container());
  // 17 followed tables plus the first copy without a table
  EXPECT_EQ(fData->Container()->Count(), 18);
  // Copies without a table name share the empty key, and the first one registered keeps it. Of the
  // 20 copies 3 have no table, so 17 named entries plus this one give the 18 above.
  EXPECT_EQ(fData->Container()->Find(QString()), s.VTFassungTyp);
  // The lookup ignores case: the upper-case name finds the copy of Verleih.
  EXPECT_EQ(fData->Container()->Find(QStringLiteral("VERLEIH")), s.VTVerleih);
  // Vorstellungsart has a copy, but one without a table name, so a search by table does not find
  // it.
  EXPECT_EQ(fData->Container()->Find(QStringLiteral("Vorstellungsart")), nullptr);

  // Destroying the module must null the session's pointers; otherwise later readers of the session
  // would follow them into freed objects.
  fData.reset();
  EXPECT_EQ(Session().VTAdresse, nullptr);
  EXPECT_EQ(Session().VirtualTableContainer, nullptr);
}

TEST_F(TVirtualTableDataModule, PreloadLoadsEveryFollowedCopyAndEveryCopyLoadsItsSelect)
{
  // Only the first row is an own company. The second keeps the company count different from the
  // number of distributors, so a count over the wrong flag would show.
  Session().Run(QStringLiteral("INSERT INTO Verleih (VName, VKurzname, IsFirma, IsVerleih) VALUES "
                               "('Zweite Firma', 'Zweite', 1, 1), ('Fremder Verleih', 'Fremd', 0, 1)"));
  fData->RunStartupPreload(true);
  EXPECT_EQ(LogCount(QStringLiteral("Fehler")), 0)
      << fData->Container()->LogList().join(QLatin1Char('\n')).toStdString();
  // Preload is expected to load exactly the copies that name a table; the others must still be
  // unloaded for the first-reader check further down.
  for (const auto& copy : fData->VTList())
    EXPECT_EQ(copy->Loaded(), !copy->TableName().isEmpty()) << copy->objectName().toStdString();
  // The expected count comes from the server, so the test does not depend on how many companies
  // the base data holds.
  QSqlQuery firmen = Session().Run(QStringLiteral("SELECT COUNT(*) FROM Verleih WHERE IsFirma = 1"));
  ASSERT_TRUE(firmen.next());
  EXPECT_EQ(Session().FirmaCount, firmen.value(0).toInt());
  EXPECT_GE(Session().FirmaCount, 2);
  EXPECT_GT(fData->GetVirtualTableDataSize(), 0);

  // the copies that are never refreshed load on their first reader
  for (TnoxVirtualTable* copy : {Session().VTFassungTyp, Session().VTVorstellungsart, Session().VTVPFBookingScheme}) {
    copy->Sync(QStringLiteral("Test"), false);
    EXPECT_TRUE(copy->Loaded()) << copy->objectName().toStdString();
  }
  EXPECT_EQ(LogCount(QStringLiteral("Fehler")), 0);
  // the combined display columns are there, joined by the broken bar
  EXPECT_EQ(ExecSQLVirtualTable(QStringLiteral("SELECT COUNT(*) FROM VirtualTheater WHERE TheaterMitOrt IS NULL "
                                               "OR TheaterMitOrt = Theater || ' ¦ ' || Ort"),
                                Session().VTTheater),
            ExecSQLVirtualTable(QStringLiteral("SELECT COUNT(*) FROM VirtualTheater"), Session().VTTheater));
}

TEST_F(TVirtualTableDataModule, CompanyCountIsZeroWithoutOwnCompany)
{
  Session().Run(QStringLiteral("UPDATE Verleih SET IsFirma = 0"));
  // A stale 7 proves that the preload writes the zero itself; starting from 0, a skipped
  // assignment would go unnoticed.
  Session().FirmaCount = 7;
  // with the progress window this time
  fData->RunStartupPreload(false);
  EXPECT_TRUE(Session().VTVerleih->Loaded());
  EXPECT_EQ(Session().FirmaCount, 0);
}

TEST_F(TVirtualTableDataModule, SessionReadsOverTheCompanyAndSettlementKindCopies)
{
  Session().Run(QStringLiteral("INSERT INTO Verleih (VName, VKurzname, IsVerleih) VALUES ('Fremd', 'Fremd', 1)"));
  fData->Preload(nullptr);
  QSqlQuery count = Session().Run(QStringLiteral("SELECT COUNT(*) FROM Verleih WHERE IsVerleih = 1"));
  ASSERT_TRUE(count.next());
  EXPECT_EQ(VerleihCount(Session()), count.value(0).toInt());
  // Rules out that the two counts agree merely because both are 0 or the inserted row is missing
  // from both.
  EXPECT_GE(VerleihCount(Session()), 2);
  EXPECT_EQ(ActiveFirmaID(Session()), 1);

  const QStringList felder = fData->AbzuegeFeldnamenList();
  const QStringList anzeige = fData->AbzuegeAnzeigenamenList();
  // Entries have the form key=text. Key 3 reads differently in the two lists, so returning the
  // same list twice would fail here.
  EXPECT_TRUE(felder.contains(QStringLiteral("3=Verzugszins")));
  EXPECT_TRUE(anzeige.contains(QStringLiteral("3=Verzugzins")));
  EXPECT_EQ(felder.size(), anzeige.size());
  // The second call must be answered without another request to the copy, which is why the log
  // line below is counted once.
  fData->AbzuegeFeldnamenList();
  EXPECT_EQ(LogCount(QStringLiteral("angefordert von: noxGlobals.FillAbzuegeFeldnamenList")), 1);
}

TEST_F(TVirtualTableDataModule, LogWindowShowsSetsSavesAndClearsTheLog)
{
  fData->Preload(nullptr);
  TVirtualTableLogForm form;
  // The container is assigned before the window is shown, because the verbosity and log text
  // checked below come from it.
  form.FContainer = fData->Container();
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Log für Virtual Tables"));
  auto* edit = form.findChild<QLineEdit*>(QStringLiteral("VerbosityEdit"));
  auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
  ASSERT_TRUE(edit && memo);
  EXPECT_EQ(edit->text(), QStringLiteral("3"));
  EXPECT_TRUE(
      memo->toPlainText().contains(QStringLiteral("Sync Tabelle VirtualAdresse, angefordert von: MainForm Preload")));

  struct TCase
  {
    const char* Text;
    int Level;
  };
  // Text that is no number falls back to level 3, and blanks around a number are ignored. The
  // order matters: "x" follows level 1 and the empty text follows level 0, so a result of 3 cannot
  // be the previous level left standing.
  for (const TCase c : {TCase{"1", 1}, TCase{"x", 3}, TCase{" 0 ", 0}, TCase{"", 3}}) {
    edit->setText(QString::fromUtf8(c.Text));
    form.findChild<QPushButton*>(QStringLiteral("VerbosityButton"))->click();
    EXPECT_EQ(fData->Container()->LogVerbosity(), c.Level) << c.Text;
    // The change is logged even when the new level is 0.
    EXPECT_TRUE(fData->Container()->LogList().last().endsWith(QStringLiteral("Logverbosity auf ")
                                                              + QString::number(c.Level) + QStringLiteral(" gesetzt")));
  }

  EXPECT_EQ(TVirtualTableLogForm::ProposedFileName(QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9))),
            QStringLiteral("VitualTableLog-20240131-140509.log"));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("log.log"));
  form.SaveLog(file);
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Every line ends with a line feed, including the last. The file is opened without text
  // translation, so the line ends are compared exactly.
  EXPECT_EQ(QString::fromUtf8(saved.readAll()),
            fData->Container()->LogList().join(QLatin1Char('\n')) + QLatin1Char('\n'));
  // The folder "fehlt" does not exist; saving reports that as an exception and does not create it.
  EXPECT_THROW(form.SaveLog(dir.filePath(QStringLiteral("fehlt/log.log"))), ENoxError);

  // Clearing has to empty both the container's list and the text already shown.
  form.findChild<QPushButton*>(QStringLiteral("LoeschenButton"))->click();
  EXPECT_TRUE(fData->Container()->LogList().isEmpty());
  EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST(TVirtualTableProgress, ShowsItsTextAndBar)
{
  TVirtualTableProgressForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("VirtualTableProgressForm"));
  EXPECT_EQ(form.findChild<QLabel*>()->text(),
            QStringLiteral("Mirandol lädt die für den Betrieb benötigten Daten. Bitte warten."));
  ASSERT_NE(form.ProgressBar(), nullptr);
  // the core's progress moves the bar: done of total
  form.Progress()(1, 4);
  EXPECT_EQ(form.ProgressBar()->maximum(), 4);
  EXPECT_EQ(form.ProgressBar()->value(), 1);
}

} // namespace
