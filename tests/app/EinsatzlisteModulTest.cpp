// The engagement lists in the running program on the demo data: "Einsatzliste" prints the demo
// play week through the list of folder 800004 as a PDF that lists its bookings, the engagement
// window's "Ext." filters its list through "Einsatz - Filterung", and a query-engine definition of
// the context "Einsatz" filters through the same dialog.

#include "StartedProgramTest.h"
#include "documents/engine/GRIMFilterStep.h"
#include "engagements/EinsatzFilterFormUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzListeUnit.h"
#include "engagements/EinsatzSummenTestSupport.h"
#include "engagements/EinsatzlisteDruckenUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxReportServices.h"
#include "platform/report/PdfProbe.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/WaitLimit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>

namespace {

// Runs the engagement list features on the demo database and compares what they show with a
// separate query or with sums taken over the rows. Start() comes first in each test, because the
// queries and windows need the running program. Where a modal dialog is involved, a TModalDriver
// is set up before the call that opens it: that call blocks, the lambda works in the dialog
// meanwhile, and Shown() later proves that it ran. Pictures and the PDF copy are kept only when
// MIRANDOL_SCREENSHOTS names a folder.
void Bild(QWidget& widget, const QString& name)
{
  if (const QString ordner = qEnvironmentVariable("MIRANDOL_SCREENSHOTS"); !ordner.isEmpty())
    widget.grab().save(QDir(ordner).filePath(name));
}

class TEinsatzlisteModulTest : public TStartedProgramTest
{};

TEST_F(TEinsatzlisteModulTest, EinsatzlistePrintsTheDemoWeekAsPDF)
{
  ASSERT_TRUE(Start());
  // Collects errors and messages from here on, so that a missing PDF below fails with the
  // program's own explanation.
  TFormServicesRecorder recorder;
  QStringList gezeigt;
  // Receives the path of the finished PDF, which lets the test count the outputs and read the
  // file.
  noxReportServices().ShowPDF = [&gezeigt](const QString& datei) { gezeigt << datei; };
  // The week comes from the database, so the test holds no fixed date that could drift from the
  // demo data.
  const QDate woche = ExecSQLDateTime(QStringLiteral("SELECT fnDemoSpielwoche()::timestamp")).date();
  QString where;
  TModalDriver dialog([&](TEinsatzlisteFilterFormV2* form) {
    auto* picker = form->findChild<TSpielwocheSelectionFrame*>(QStringLiteral("SpielwocheSelectionFrame"));
    picker->SpielwocheComboBox()->setEditText(woche.toString(QStringLiteral("dd.MM.yyyy")));
    // Setting the edit text does not leave the box; the exit handler is called directly so that
    // the typed week is taken over before SQLWhere() is read.
    picker->SpielwocheComboBoxExitChange(picker->SpielwocheComboBox());
    where = form->SQLWhere();
    Bild(*form, QStringLiteral("einsatzliste-filter.png"));
    // OK has to come before cancel: the print needs the dialog's criteria, and the second click
    // makes sure the modal call ends.
    form->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    form->findChild<QPushButton*>(QStringLiteral("AbbruchButton"))->click();
  });
  ASSERT_TRUE(Program().Execute(QStringLiteral("EinsatzlisteDruckenAction")));
  ASSERT_TRUE(dialog.Shown());
  // Exactly one PDF, and a fatal check, because first() below must not be called on an empty list.
  ASSERT_EQ(gezeigt.size(), 1) << recorder.Errors.join(QLatin1Char(10)).toStdString()
                               << recorder.Messages.join(QLatin1Char(10)).toStdString();
  if (const QString ordner = qEnvironmentVariable("MIRANDOL_SCREENSHOTS"); !ordner.isEmpty())
    QFile::copy(gezeigt.first(), QDir(ordner).filePath(QStringLiteral("einsatzliste.pdf")));
  const QString text = PdfText(gezeigt.first());
  EXPECT_TRUE(text.contains(QStringLiteral("Einsatzliste")));
  EXPECT_TRUE(text.contains(QStringLiteral("Spielwoche ") + woche.toString(QStringLiteral("dd.MM.yyyy"))));
  // Reuses the condition read from the dialog, so these rows are selected by the same filter as
  // the print.
  QSqlQuery zeilen = noxGlobals->Run(QStringLiteral("SELECT TBAnzeige, Theater FROM qryEinsatzliste ") + where);
  int anzahl = 0;
  while (zeilen.next()) {
    ++anzahl;
    EXPECT_TRUE(text.contains(zeilen.value(0).toString())) << zeilen.value(0).toString().toStdString();
    EXPECT_TRUE(text.contains(zeilen.value(1).toString())) << zeilen.value(1).toString().toStdString();
  }
  // Without a row the loop above would have checked nothing and still passed.
  EXPECT_GT(anzahl, 0);
  // The total must match the rows counted here: five rows require "Gesamt: 5 Einsätze".
  EXPECT_TRUE(text.contains(QStringLiteral("Gesamt: %1 Einsätze").arg(anzahl))) << text.toStdString();
  // a booking of another week is not on the list
  const QString andere = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatzliste WHERE Spielwoche < ")
                                       + SQLDate(woche.addDays(-14)) + QStringLiteral(" ORDER BY Spielwoche LIMIT 1"));
  // The probe is a booking more than 14 days older: for a week of 15 May, one before 1 May. If
  // there is none the string is empty, and the search would be for a lone blank, which the text
  // surely contains.
  if (!andere.isEmpty()) {
    // The appended blank keeps a short number from matching the start of a longer one, as 12 would
    // in 123.
    EXPECT_FALSE(text.contains(andere + QLatin1Char(' '))) << andere.toStdString();
  }
}

TEST_F(TEinsatzlisteModulTest, ExtFiltersTheEngagementWindowByTheExternalDispoContact)
{
  ASSERT_TRUE(Start());
  auto* fenster = qobject_cast<TEinsatzForm*>(StandingWindow());
  ASSERT_NE(fenster, nullptr);
  const int kontakt = ExecSQL(QStringLiteral("SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Jonas Albrecht'"));
  ASSERT_GT(kontakt, 0);
  TModalDriver dialog([&](TEinsatzFilterFormV2* form) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Einsatz - Filterung"));
    TFilterTreeItem* node = form->FindKriteriumNode(EinsatzFilterID::DispoExternKontakt);
    ASSERT_NE(node, nullptr);
    // Built by hand as a complete choice: Text carries the name, Value the contact's ID, and the
    // field name is taken from the criterion itself so that it follows the node's definition.
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = QStringLiteral("=");
    auswahl.Text = QStringLiteral("Jonas Albrecht");
    auswahl.Value = QString::number(kontakt);
    auswahl.Feldname = node->Kriterium()->Feldname;
    form->AddAuswahl(node, auswahl);
    form->TreeView()->setCurrentItem(node);
    Bild(*form, QStringLiteral("einsatz-filterung.png"));
    form->accept();
  });
  fenster->findChild<QPushButton*>(QStringLiteral("ExtButton"))->click();
  ASSERT_TRUE(dialog.Shown());
  // The contact belongs to the operator, not to the engagement, so the expected count goes through
  // Betreiber.
  const int erwartet =
      ExecSQL(QStringLiteral("SELECT count(*) FROM qryEinsatz WHERE BetreiberID IN (SELECT BetreiberID "
                             "FROM Betreiber WHERE DispoExternKontaktID = ?)"),
              {kontakt});
  // Rules out that an empty list matches an expected count of zero.
  ASSERT_GT(erwartet, 0);
  ASSERT_EQ(fenster->Liste().Count(), erwartet) << fenster->GetSQLWhere().toStdString();
  // An equal count could still hide wrong rows, so the operator of each one is looked up in the
  // table Einsatz.
  for (int i = 0; i < fenster->Liste().Count(); ++i) {
    const int betreiber = ExecSQL(QStringLiteral("SELECT BetreiberID FROM Einsatz WHERE EinsatzID = ?"),
                                  {fenster->Liste().Zeile(i).EinsatzID});
    EXPECT_EQ(betreiber, 1);
  }
}

TEST_F(TEinsatzlisteModulTest, DefinitionsOfTheContextEinsatzFilterThroughTheCriteriaForm)
{
  ASSERT_TRUE(Start());
  TGRIMFilterStep step;
  int gezeigt = 0;
  // Stands in for showing the dialog: it receives the form the step has built, adds the choice and
  // reports success. The counter shows that the step asked once.
  step.ShowDialog = [&gezeigt](TFilterForm& dialog) {
    ++gezeigt;
    TFilterTreeItem* node = dialog.FindKriteriumNode(EinsatzFilterID::EDelivery);
    if (!node)
      return false;
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = QStringLiteral("=");
    auswahl.Text = QStringLiteral("Falsch");
    auswahl.Value = QStringLiteral("0");
    auswahl.Feldname = node->Kriterium()->Feldname;
    dialog.AddAuswahl(node, auswahl);
    return true;
  };
  TGRIMFilterDefinition definition;
  definition.ContextID = 1;
  definition.ContextName = QStringLiteral("Einsatz");
  TGRIMStatement statement;
  // The statement already has a condition and a sort order, so the filter must be combined with
  // both. Split() needs the SQL to be set and runs before DoFilter.
  statement.SQL = QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE EinsatzID > 0 ORDER BY EinsatzID");
  statement.Split();
  ASSERT_TRUE(step.DoFilter(definition, statement));
  EXPECT_EQ(gezeigt, 1);
  // The hook sees only the base type TFilterForm; the cast proves that the context led to the
  // engagement window's own dialog.
  EXPECT_NE(qobject_cast<TEinsatzFilterFormV2*>(step.KeptDialog()), nullptr);
  // Keeps the order of the result, so the comparison below also fails if the filtered statement
  // loses its sorting.
  const auto ids = [](const QString& sql) {
    QStringList list;
    QSqlQuery query = noxGlobals->Run(sql);
    while (query.next())
      list << query.value(0).toString();
    return list;
  };
  const QStringList erwartet =
      ids(QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE EinsatzID > 0 AND EinsatzID "
                         "NOT IN (SELECT EinsatzID FROM qryEDelivery_Einsatz) ORDER BY EinsatzID"));
  ASSERT_FALSE(erwartet.isEmpty());
  EXPECT_EQ(ids(statement.SQL), erwartet) << statement.SQL.toStdString();
}

// The sums below the engagement list add up what its rows show, whichever way the list was opened:
// all demo engagements (more than a page: counted and summed once the first page is painted), one
// booking whose sums come along with its rows, and the sums read again by the check box.
TEST_F(TEinsatzlisteModulTest, FooterSumsAreTheSumsOfTheRowsShown)
{
  ASSERT_TRUE(Start());
  auto* fenster = qobject_cast<TEinsatzForm*>(StandingWindow());
  ASSERT_NE(fenster, nullptr);
  TFormServicesRecorder recorder;
  // repaint() paints at once, unlike update(), and so sets off the counting that follows the first
  // page; the sums are compared only after Gezaehlt() reports it done. `wie` names the pass in a
  // failure.
  const auto erwarteSummen = [&](const char* wie) {
    fenster->Grid()->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([fenster] { return fenster->Liste().Gezaehlt(); }, kWaitLimitMs)) << wie;
    ASSERT_GT(fenster->Liste().Count(), 0) << wie;
    EXPECT_EQ(fenster->SummenTexte(), EinsatzSummenDerZeilen(fenster->Liste()))
        << wie << ": " << fenster->GetSQLWhere().toStdString();
  };
  ASSERT_TRUE(fenster->FilterAusSQLWhere(QStringLiteral(" WHERE EinsatzID > 0 "), 0,
                                         QStringLiteral(" ORDER BY TBJahr, TBNr, TBWoche")));
  // the demo has side costs on its rows: a sum of zeros would prove nothing
  TnoxBetrag nebenkosten;
  int buchung = 0, jahr = 0;
  // Adds up the side costs and remembers the last booking that has some: with 5 on booking 12 and
  // 7 on booking 15 the sum is 12 and booking 15 is used for the last pass.
  for (int i = 0; i < fenster->Liste().Count(); ++i)
    if (const TEinsatzListenZeile& z = fenster->Liste().Zeile(i); z.Nebenkosten != TnoxBetrag()) {
      nebenkosten += z.Nebenkosten;
      buchung = z.TBNr;
      jahr = z.TBJahr;
    }
  ASSERT_NE(nebenkosten, TnoxBetrag());
  erwarteSummen("alle Einsätze");
  KeepScreenshot(*fenster, QStringLiteral("einsatzliste-summen.png"));

  // The first click switches the sums off, which must leave every text empty; the second makes the
  // window read them again.
  fenster->SummenCheckBox()->click();
  EXPECT_EQ(fenster->SummenTexte().join(QString()), QString());
  fenster->SummenCheckBox()->click();
  erwarteSummen("Summen neu gelesen");

  // Number and year are set together, from the same row, so that the narrowed list has side costs
  // to add up.
  TEinsatzKriterien kriterien;
  kriterien.TBNr = buchung;
  kriterien.TBJahr = jahr;
  ASSERT_TRUE(fenster->DatensaetzeFiltern(kriterien));
  erwarteSummen("eine Buchung");
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace
