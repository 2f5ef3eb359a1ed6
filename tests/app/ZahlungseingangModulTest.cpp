// The receipt module in the started program on the demo data: the program module's
// "Zahlungseingang" opens one window in the work area with the open receipts; the engagement
// window's "Z.E. bearbeiten" shows the receipts that paid its engagement with the payment located;
// "TB anzeigen" lists a payment's booking in the engagement window; and the query engine's
// definitions of the contexts "Zahlungseingang" and "Zahlung" filter through the receipt and
// payment criteria.

#include "StartedProgramTest.h"
#include "documents/engine/GRIMFilterStep.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "payments/module/ZahlungFilterFormUnit.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "payments/module/ZahlungseingangFilterFormUnit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <algorithm>

namespace {

// Drives the started program through its own actions and compares what the windows show with what
// SQL reads from the demo data. Each test calls Start() first, records messages and errors from
// then on, triggers an action, lets pending events run and then looks the window up by its module
// name. The expected IDs come from queries written in the test, so the module's own filtering is
// measured against an independent source. The filter test answers the dialog through a callback on
// a shared singleton, which has to be cleared after the test.
class TZahlungseingangModulTest : public TStartedProgramTest
{
protected:
  void TearDown() override
  {
    // The hook sits on a singleton and outlives the test, while the lambda set below captures
    // locals by reference. Clearing it here also covers a test that an ASSERT ended early.
    TGRIMFilterStep::Instance().ShowDialog = {};
    TStartedProgramTest::TearDown();
  }

  // Returns null both when the action cannot be executed and when the window found is of another
  // type, so callers assert the result. Calling it again executes the action again, which is how
  // the test shows that the window is reused.
  TZahlungseingangDisplayForm* Modul()
  {
    if (!Program().Execute(QStringLiteral("ZahlungseingangModulAction")))
      return nullptr;
    QApplication::processEvents();
    return qobject_cast<TZahlungseingangDisplayForm*>(Program().ModuleWindow(QStringLiteral("Zahlungseingang")));
  }
  // The demo's receipt of the first booking's invoice.
  static int Kinowelt()
  {
    // The minimum settles on one receipt should the engagement have payments from several;
    // payments without a positive receipt ID are left out.
    return ExecSQLInt(QStringLiteral("SELECT min(ZahlungseingangID) FROM Zahlung WHERE EinsatzID = 1 AND "
                                     "ZahlungseingangID > 0"));
  }
  // Gives the index of the first payment of the engagement, or -1 if there is none. The caller
  // uses it as a grid row, so the grid must list the payments in the order of Zahlungen().
  static int Zeile(const TZahlungseingangDisplayForm& form, int einsatzID)
  {
    for (size_t row = 0; row < form.Zahlungen().size(); ++row)
      if (form.Zahlungen()[row].ID("EinsatzID") == einsatzID)
        return static_cast<int>(row);
    return -1;
  }
  // Reads the first column of any query. Sorting makes two results comparable whatever their row
  // order, and duplicates are kept, so a row listed twice makes the comparison fail.
  static QList<int> IDs(const QString& sql)
  {
    QList<int> ids;
    QSqlQuery query = noxGlobals->Run(sql);
    while (query.next())
      ids << query.value(0).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

TEST_F(TZahlungseingangModulTest, TheModuleOpensOneWindowWithTheOpenReceiptsAndTheirPayments)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder meldungen;
  TZahlungseingangDisplayForm* form = Modul();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Zahlungseingänge"));
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(form->parentWidget()), nullptr);
  EXPECT_EQ(Modul(), form) << "one window for the program";
  EXPECT_TRUE(Ui().ZahlungseingangButton->isEnabled());

  // Open means a remainder other than zero, so a negative remainder counts as well.
  const QList<int> offen =
      IDs(QStringLiteral("SELECT ZahlungseingangID FROM Zahlungseingang WHERE "
                         "ZahlungseingangID > 0 AND ZahlungseingangArtID > 0 AND Restbetrag <> 0"));
  QList<int> gelistet;
  for (int row = 0; row < form->ListModel().rowCount(); ++row)
    gelistet << form->ListModel().ID(row);
  // Sorts the copy and not the model: ID(0) below is still the first row as displayed.
  std::sort(gelistet.begin(), gelistet.end());
  EXPECT_EQ(gelistet, offen);
  EXPECT_EQ(form->ActiveItem, form->ListModel().ID(0));

  const int kinowelt = Kinowelt();
  ASSERT_GT(kinowelt, 0);
  // Selecting and clicking are two calls here; the test goes on once ActiveItem has followed,
  // because the payments read next have to be those of this receipt.
  form->SelectListItem(kinowelt);
  form->ListViewClick();
  ASSERT_EQ(form->ActiveItem, kinowelt);
  const int zeile = Zeile(*form, 1);
  ASSERT_GE(zeile, 0);
  // Makes the payment of engagement 1 the current one, which is why the engagement window is
  // expected to show engagement 1 afterwards.
  form->ZahlungGrid()->setCurrentCell(zeile, 0);
  QApplication::processEvents();
  KeepScreenshot(Form(), QStringLiteral("zahlungseingang-modul.png"));
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();

  // "TB anzeigen": the engagement window lists the payment's booking and shows its detail
  form->TBAnzeigenAction->trigger();
  QApplication::processEvents();
  auto* einsatz = qobject_cast<TEinsatzForm*>(Program().ModuleWindow(QStringLiteral("Einsatz")));
  ASSERT_NE(einsatz, nullptr);
  EXPECT_EQ(einsatz->EinsatzID(), 1);
  EXPECT_EQ(einsatz->PageControl()->currentWidget(), einsatz->Page("DetailPage"));
  EXPECT_EQ(Ui().MDIArea->activeSubWindow(), einsatz->parentWidget());
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
}

TEST_F(TZahlungseingangModulTest, ZEBearbeitenOfTheEngagementWindowShowsItsReceiptsWithThePaymentLocated)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder meldungen;
  const int einsatzID = 1;
  // The engagement window already stands after the start, so it is taken as it is and not opened
  // through an action.
  auto* einsatz = qobject_cast<TEinsatzForm*>(StandingWindow());
  ASSERT_NE(einsatz, nullptr);
  ASSERT_TRUE(einsatz->FilterAusSQLWhere(QStringLiteral(" WHERE EinsatzID = %1").arg(einsatzID), einsatzID, QString()));
  TnoxAction* ze = einsatz->Aktionen().ZEbearbeitenAction;
  // Checked before trigger(), so that an action left disabled is reported here and not as a
  // missing window further down.
  ASSERT_TRUE(ze->isEnabled());
  ze->trigger();
  QApplication::processEvents();

  auto* form = qobject_cast<TZahlungseingangDisplayForm*>(Program().ModuleWindow(QStringLiteral("Zahlungseingang")));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Ui().MDIArea->activeSubWindow(), form->parentWidget());
  EXPECT_EQ(form->AktEinsatzID, einsatzID);
  ASSERT_EQ(form->ListModel().rowCount(), 1);
  EXPECT_EQ(form->ActiveItem, Kinowelt());
  const int row = form->AktuelleZahlung();
  // Must come before the cast below: a negative row converted to size_t would become a huge index.
  ASSERT_GE(row, 0);
  EXPECT_EQ(form->Zahlungen()[static_cast<size_t>(row)].ID("EinsatzID"), einsatzID);
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
}

TEST_F(TZahlungseingangModulTest, DefinitionsOfTheReceiptAndPaymentContextsFilterThroughTheirCriteria)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder meldungen;
  // One context with its criterion. Spalte serves as both the select list and the sort order of
  // the stored definition, and Erwartet is the query for the IDs the filter should leave.
  struct TFall
  {
    const char* Kontext;
    int ContextID;
    const char* Spalte;
    int BetreiberGID;
    QString Erwartet;
  };
  // the Kinowelt operator's receipts, and the payments of that operator's engagements
  const TFall faelle[] = {
      {"Zahlungseingang", 9, "ZahlungseingangID", ZahlungseingangFilterID::Betreiber,
       QStringLiteral("SELECT ZahlungseingangID FROM Zahlungseingang WHERE BetreiberID = 1")},
      {"Zahlung", 10, "ZahlungID", ZahlungFilterID::Betreiber,
       QStringLiteral("SELECT z.ZahlungID FROM Zahlung z JOIN Einsatz e ON e.EinsatzID = z.EinsatzID WHERE "
                      "e.BetreiberID = 1")},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Kontext);
    // Stores a definition for the context and takes its generated ID from RETURNING, since
    // LoadFromDB below reads it back by that ID.
    const int id =
        ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, SQLSelect, "
                               "SQLOrderBy) VALUES (?, 800016, ?, ?, ?) RETURNING RADOQueryID"),
                {QStringLiteral("Liste %1").arg(QString::fromLatin1(f.Kontext)), f.ContextID,
                 QString::fromLatin1(f.Spalte), QString::fromLatin1(f.Spalte)});
    int gezeigt = 0;
    // Stands in for the user at the dialog: it adds one criterion and confirms with true. The
    // counter shows afterwards that the dialog came up exactly once. The hook is set anew for each
    // case because it refers to that case's variables.
    TGRIMFilterStep::Instance().ShowDialog = [&](TFilterForm& dialog) {
      ++gezeigt;
      // The node is looked up by the case's criterion ID; without one the callback returns false,
      // as node->Kriterium() below needs a node.
      TFilterTreeItem* node = dialog.FindKriteriumNode(f.BetreiberGID);
      if (!node)
        return false;
      TFilterAuswahl auswahl;
      auswahl.OperatorToken = QStringLiteral("=");
      auswahl.Text = QStringLiteral("Kinowelt Berlin GmbH");
      // Has to agree with the BetreiberID = 1 in the expected queries; the text above is the
      // operator's name that goes with it.
      auswahl.Value = QStringLiteral("1");
      auswahl.Feldname = node->Kriterium()->Feldname;
      dialog.AddAuswahl(node, auswahl);
      dialog.TreeView()->expandAll();
      dialog.resize(760, 560);
      KeepScreenshot(dialog, QStringLiteral("zahlungseingang-kontext-%1.png").arg(QString::fromLatin1(f.Kontext)));
      return true;
    };
    TGRIMQuery query;
    query.LoadFromDB(id);
    EXPECT_EQ(query.ContextName(), QString::fromLatin1(f.Kontext));
    ASSERT_TRUE(query.DoFilter()) << query.ErrorMessage.toStdString();
    EXPECT_EQ(gezeigt, 1);
    const QList<int> erwartet = IDs(f.Erwartet);
    // Without this an empty expectation would match a filter that finds nothing, and the
    // comparison below would prove nothing.
    ASSERT_FALSE(erwartet.isEmpty());
    // Runs the SQL the filter produced; its first column is the ID because the definition selects
    // just Spalte.
    EXPECT_EQ(IDs(query.SQL), erwartet) << query.SQL.toStdString();
  }
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
}

} // namespace
