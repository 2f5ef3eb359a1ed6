// The box-office reports in the running program on the demo data: a stored definition of the
// context "Boxoffice" filters through the box-office criteria form, and "FFA-Meldung" prints the
// demo journal's figures of a month through the template of folder 800005 as a PDF that lists each
// film with its figures of the month and up to its end.

#include "StartedProgramTest.h"
#include "documents/engine/GRIMFilterStep.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxReportServices.h"
#include "platform/report/PdfProbe.h"
#include "settlement/BoxofficeFilterFormV2Unit.h"
#include "settlement/FFADruckenUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

// Checks the program's output against values queried from the same database at run time, so no
// demo figures are written into the tests. One test stores a query definition, answers its filter
// form through the ShowDialog hook and runs the resulting SQL. The other works the FFA dialog,
// catches the path of the PDF through ShowPDF and compares its text with tmp_FFA. Spalte returns
// the first column of a result as strings in query order, so two results compare equal only if
// both are sorted alike.
QStringList Spalte(const QString& sql, const QVariantList& params = {})
{
  QStringList werte;
  QSqlQuery query = noxGlobals->Run(sql, params);
  while (query.next())
    werte << query.value(0).toString();
  return werte;
}

class TBoxofficeBerichteModulTest : public TStartedProgramTest
{
protected:
  void TearDown() override
  {
    // The hook belongs to a shared instance and its lambda refers to locals of the test. It is
    // cleared here so that it is also gone when an ASSERT leaves the test early.
    TGRIMFilterStep::Instance().ShowDialog = {};
    TStartedProgramTest::TearDown();
  }
};

TEST_F(TBoxofficeBerichteModulTest, DefinitionsOfTheContextBoxofficeFilterThroughTheBoxofficeCriteria)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder recorder;
  const QStringList filme = Spalte(QStringLiteral("SELECT DISTINCT FilmID FROM qryBoxoffice ORDER BY FilmID"));
  // With a single film, a filter on it would list the same engagements as no filter, and the
  // comparison below would prove nothing.
  ASSERT_GE(filme.size(), 2) << "the demo has box-office films in more than one engagement";
  const int film = filme.first().toInt();
  const QString titel = ExecSQLString(QStringLiteral("SELECT Kurztitel FROM Film WHERE FilmID = ?"), {film});
  // The definition selects only EinsatzID and sorts by it, so the first column of its SQL can be
  // compared directly with the expected list.
  const int id = ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, "
                                        "SQLSelect, SQLOrderBy) VALUES ('Boxoffice je Einsatz', 800014, 12, "
                                        "'EinsatzID', 'EinsatzID') RETURNING RADOQueryID"));
  int gezeigt = 0;
  // Takes the place of the user at the dialog. The call is counted before the form's type is
  // checked, so a form of another type is counted too but answered with false.
  TGRIMFilterStep::Instance().ShowDialog = [&](TFilterForm& dialog) {
    ++gezeigt;
    if (!qobject_cast<TBoxofficeFilterFormV2*>(&dialog))
      return false;
    // The choice carries the film's title as text and its key as value. The field name comes from
    // the criterion itself, so the test does not repeat it.
    TFilterTreeItem* node = dialog.FindKriteriumNode(BoxofficeFilterID::Kurztitel);
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = QStringLiteral("=");
    auswahl.Text = titel;
    auswahl.Value = QString::number(film);
    auswahl.Feldname = node->Kriterium()->Feldname;
    dialog.AddAuswahl(node, auswahl);
    dialog.TreeView()->expandAll();
    dialog.TreeView()->setCurrentItem(node);
    dialog.resize(760, 560);
    KeepScreenshot(dialog, QStringLiteral("boxoffice-kriterien-kontext.png"));
    return true;
  };
  TGRIMQuery query;
  query.LoadFromDB(id);
  EXPECT_EQ(query.ContextName(), QStringLiteral("Boxoffice"));
  ASSERT_TRUE(query.DoFilter()) << query.ErrorMessage.toStdString();
  EXPECT_EQ(gezeigt, 1);
  const QStringList erwartet =
      Spalte(QStringLiteral("SELECT EinsatzID FROM qryBoxoffice WHERE FilmID = ? ORDER BY EinsatzID"), {film});
  // Two empty lists would be equal, so an empty expectation must not get as far as the comparison.
  ASSERT_FALSE(erwartet.isEmpty());
  EXPECT_EQ(Spalte(query.SQL), erwartet) << query.SQL.toStdString();
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TBoxofficeBerichteModulTest, FFAMeldungPrintsEachFilmsMonthAndRunningTotals)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder recorder;
  QStringList gezeigt;
  // Collects the paths in place of showing the PDF, which gives the test both the number of
  // reports and the file to read.
  noxReportServices().ShowPDF = [&gezeigt](const QString& datei) { gezeigt << datei; };
  // the demo's newest journal month that can be closed (the running month cannot); the periods are
  // closed up to it, so no warning stands in the way
  const int periode = ExecSQL(QStringLiteral("SELECT max(Buchungsperiode) FROM Fibu WHERE GruppeID IN (5, 6) "
                                             "AND Buchungsperiode < to_char(current_date, 'YYYYMM')::integer"));
  ASSERT_GT(periode, 0) << "the demo has admissions and takings";
  // The period is written as YYYYMM: 202503 gives year 2025 and month 3.
  const int jahr = periode / 100, monat = periode % 100;
  ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = date_trunc('month', current_date)"));
  TModalDriver dialog([&](TFFAFilterFormV2* form) {
    auto* jahre = form->findChild<QComboBox*>(QStringLiteral("JahrComboBox"));
    auto* monate = form->findChild<QComboBox*>(QStringLiteral("MonatComboBox"));
    // The entries are found by their stored number and not by caption or position. The report is
    // started while the dialog is open, and the second button then closes it.
    jahre->setCurrentIndex(jahre->findData(jahr));
    monate->setCurrentIndex(monate->findData(monat));
    KeepScreenshot(*form, QStringLiteral("ffa-filter-demo.png"));
    form->findChild<QPushButton*>(QStringLiteral("ReportButton"))->click();
    form->findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
  });
  ASSERT_TRUE(Program().Execute(QStringLiteral("FFAMeldungAction")));
  ASSERT_TRUE(dialog.Shown());
  // Exactly one PDF is required before first() is used; on failure the recorded errors and
  // messages say why.
  ASSERT_EQ(gezeigt.size(), 1) << recorder.Errors.join(QLatin1Char('\n')).toStdString()
                               << recorder.Messages.join(QLatin1Char('\n')).toStdString();
  // The PDF is kept only when the environment variable names a folder. QFile::copy does not
  // replace a file that is already there.
  if (const QString ordner = qEnvironmentVariable("MIRANDOL_SCREENSHOTS"); !ordner.isEmpty())
    QFile::copy(gezeigt.first(), QDir(ordner).filePath(QStringLiteral("ffa-meldung.pdf")));
  const QString text = PdfText(gezeigt.first());
  EXPECT_TRUE(text.contains(QStringLiteral("FFA Meldung")));
  // The month is printed without a leading zero, so period 202503 reads "Monat 3/2025".
  EXPECT_TRUE(text.contains(QStringLiteral("Monat %1/%2").arg(monat).arg(jahr))) << text.toStdString();
  const QLocale deutsch(QLocale::German, QLocale::Germany);
  // Read after printing, on the same session. Films with neither admissions nor takings in the
  // month are left out.
  QSqlQuery zeilen = noxGlobals->Run(
      QStringLiteral("SELECT Kurztitel, BesucherMonat, BesucherGesamt, KasseMonat, KasseGesamt, BesucherGesamt3D "
                     "FROM tmp_FFA WHERE SummeMonat <> 0 OR KasseMonat <> 0 ORDER BY Kurztitel"));
  int filme = 0, mit3D = 0;
  while (zeilen.next()) {
    ++filme;
    const QString titel = zeilen.value(0).toString();
    SCOPED_TRACE(titel.toStdString());
    EXPECT_TRUE(text.contains(titel));
    // each figure stands on the film's line, in the order period, running total
    const QString zeile = text.mid(text.indexOf(titel)).section(QLatin1Char('\n'), 0, 0);
    // The figures are written the German way, as in the PDF: 1234 becomes "1.234", and takings of
    // 1234.5 become "1.234,50".
    const QStringList zahlen = {deutsch.toString(zeilen.value(1).toInt()), deutsch.toString(zeilen.value(2).toInt()),
                                deutsch.toString(zeilen.value(3).toDouble(), 'f', 2),
                                deutsch.toString(zeilen.value(4).toDouble(), 'f', 2)};
    qsizetype ab = 0;
    for (const QString& zahl : zahlen) {
      const qsizetype stelle = zeile.indexOf(zahl, ab);
      EXPECT_GE(stelle, 0) << zahl.toStdString() << " in: " << zeile.toStdString();
      // The next search starts behind the start of this hit, which enforces the order from left to
      // right. A hit at 20 moves ab to 21; a miss gives -1 + 1 = 0, and max() keeps the 21.
      ab = std::max(ab, stelle + 1);
    }
    if (zeilen.value(5).toInt() != 0)
      ++mit3D;
  }
  EXPECT_GE(filme, 2);
  EXPECT_GE(mit3D, 1) << "the demo has a 3D version among its takings";
  // The report's own total has to equal the rows counted here, so it must count the same films as
  // the condition above.
  EXPECT_TRUE(text.contains(QStringLiteral("Gesamt: %1 Filme").arg(filme)));
  EXPECT_TRUE(text.contains(QStringLiteral("davon 3D")));
}

} // namespace
