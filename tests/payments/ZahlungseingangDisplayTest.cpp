// The receipt module over the demo receipts and receipts of its own: the selections and their
// counters, the sorting, the detail with the bank line's original amount and the stamp, the payment
// list's texts and interest, the booking-number search, the list after an import and its print,
// the enabling of the receipt and payment actions, and the functions that are not built yet.

#include "payments/engine/ZahlungseingangStornoUnit.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "payments/module/ZahlungseingangFilterFormUnit.h"
#include "payments/module/ZahlungseingangServices.h"
#include "payments/receipts/VerzugszinsListeUnit.h"
#include "payments/receipts/ZEManuellUnit.h"
#include "payments/receipts/ZahlungDatenFormV2Unit.h"
#include "payments/statements/KontoauszugFormUnit.h"
#include "payments/statements/KontoauszugServices.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/TempTableDataUnit.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxReportServices.h"
#include "framework/joblog/ProtokollMessageDialog.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "shell/TBSuchenUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"
#include "support/UrlCatcher.h"

#include "ui_ZahlungseingangDetailPanel.h"
#include "ui_ZahlungseingangSummenPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

namespace {

// Drives the receipt window against a test database: a test writes receipts and payments with
// plain SQL, opens the window, triggers its actions and compares list, counters, detail and
// payment list with the database. Fenster creates the window and keeps it in fForm; IDs, Waehlen
// and Zahlung read that window, so they need Fenster to have run. A row written by SQL while the
// window is open shows only after an action or a refresh. Modal dialogs are answered by a
// TModalDriver, which has to exist before the action that opens the dialog. Two tests do without
// the fixture, as they check plain text functions.
class ZahlungseingangDisplayTest : public TDatabaseTest
{
protected:
  // The window is destroyed first, while the database session and the services still exist, and
  // the base class cleans up last. The service tables are emptied in between because tests put
  // lambdas into them that hold references to their own locals; left in place, they would reach
  // the next test pointing at variables that are gone.
  void TearDown() override
  {
    fForm.reset();
    ZahlungseingangServices() = {};
    TBSuchenServices() = {};
    ResetReportServices();
    TDatabaseTest::TearDown();
  }

  int Int(const QString& sql, const QVariantList& params = {}) { return ExecSQLInt(sql, params); }
  // The year is not part of the condition, so a booking number whose week occurs in two years
  // would not be told apart here. Tests that depend on the year read TBJahr separately.
  int Einsatz(int tbNr, int tbWoche)
  {
    return Int(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBWoche = ?"), {tbNr, tbWoche});
  }
  // A receipt of the operator on the own account, today's change.
  int NeuerZE(int betreiberID, int bankID, const QDate& beleg, const QString& betrag, int art = 1)
  {
    // Restbetrag is not written here, yet the tests find a new receipt open with its full amount,
    // so the database fills it. The amount is passed as text, which keeps the cents exact.
    return ExecSQL(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, "
                                  "ZahlungseingangArtID) VALUES (?, ?, ?, ?, ?) RETURNING ZahlungseingangID"),
                   {betreiberID, bankID, beleg, betrag, art});
  }
  // The account is fixed to 1, whatever account the receipt is on. Inserting the payment is enough
  // to lower the receipt's remainder: a receipt of 267.50 with a payment of 267.50 is no longer
  // open afterwards.
  int NeueZahlung(int einsatzID, int zeID, const QString& betrag, const QDate& beleg)
  {
    return ExecSQL(QStringLiteral("INSERT INTO Zahlung (EinsatzID, ZahlungseingangID, BruttoBetrag, Belegdatum, "
                                  "VerleihbankID) VALUES (?, ?, ?, ?, 1) RETURNING ZahlungID"),
                   {einsatzID, zeID, betrag, beleg});
  }
  // Cancels by SQL alone, without the module's own ZahlungseingangStornieren. The payments are
  // deleted before the update, so the remainder of 0 written last stands, whatever the deletion
  // did to it.
  void Stornieren(int zeID)
  {
    ExecSQLCommand(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungseingangID = ?"), {zeID});
    ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Stornodatum = localtimestamp, Restbetrag = 0 WHERE "
                                  "ZahlungseingangID = ?"),
                   {zeID});
  }
  int Anzahl(const char* tabelle) { return Int(QStringLiteral("SELECT count(*) FROM %1").arg(tabelle)); }

  // The window, shown, as the program module opens it.
  TZahlungseingangDisplayForm& Fenster()
  {
    // A second call in the same test replaces the window and destroys the earlier one, which makes
    // references obtained from it invalid.
    fForm = std::make_unique<TZahlungseingangDisplayForm>();
    fForm->show();
    QApplication::processEvents();
    return *fForm;
  }
  // Every row listed, the list counted first.
  QList<int> IDs() const
  {
    // A long list is read in pages, and its number of rows is known only after a count that
    // otherwise follows the first paint. Counting here makes rowCount() final before the loop runs
    // over it.
    fForm->CountList();
    QList<int> ids;
    for (int row = 0; row < fForm->ListModel().rowCount(); ++row)
      ids << fForm->ListModel().ID(row);
    return ids;
  }
  // Takes the same two steps as a click by the user: the row is selected, then the click handler
  // loads the detail. The ASSERT leaves only this helper, not the calling test, so after a failure
  // the test runs on with the wrong receipt active.
  void Waehlen(int id)
  {
    fForm->SelectListItem(id);
    fForm->ListViewClick();
    ASSERT_EQ(fForm->ActiveItem, id);
  }
  // The payment of the engagement in the payment list, by its status text and interest.
  const TZahlungZeile* Zahlung(int einsatzID) const
  {
    // The result points into the window's own payment list, so it is valid only until that list is
    // loaded again; the tests look the payment up anew after each change. The first match is
    // returned, and null when the receipt did not pay the engagement.
    for (const TZahlungZeile& z : fForm->Zahlungen())
      if (z.ID("EinsatzID") == einsatzID)
        return &z;
    return nullptr;
  }

  // Null until Fenster is called. The fixture owns the window rather than the test body, so that
  // TearDown decides when it goes in relation to the services and the session.
  std::unique_ptr<TZahlungseingangDisplayForm> fForm;
};

// ---- selections and counters ---------------------------------------------------------------------

TEST_F(ZahlungseingangDisplayTest, EachSelectionListsItsReceiptsAndCountsThem)
{
  const QDate heute = QDate::currentDate();
  // No receipt of this test has today's document date, and still this one, dated three days back,
  // is expected under "Alle heutigen": that selection goes by the day of the last change, not by
  // Belegdatum.
  const int offen = NeuerZE(2, 1, heute.addDays(-3), QStringLiteral("1000.00"));
  const int bezahlt = NeuerZE(4, 1, heute.addDays(-20), QStringLiteral("267.50"));
  NeueZahlung(Einsatz(5, 1), bezahlt, QStringLiteral("267.50"), heute.addDays(-20));
  // edited yesterday: the stamp trigger is held for the back-dating
  ExecSQLCommand(QStringLiteral("ALTER TABLE Zahlungseingang DISABLE TRIGGER trg_zahlungseingang_stamp"));
  // With the trigger active this update would itself count as a change of today, and the receipt
  // would turn up under "Alle heutigen", where the table below expects it to be missing.
  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Bearbeitungsdatum = localtimestamp - interval '1 day' "
                                "WHERE ZahlungseingangID = ?"),
                 {bezahlt});
  ExecSQLCommand(QStringLiteral("ALTER TABLE Zahlungseingang ENABLE TRIGGER trg_zahlungseingang_stamp"));
  const int storniert = NeuerZE(5, 2, heute.addDays(-2), QStringLiteral("750.00"));
  Stornieren(storniert);
  // The last argument makes this a receipt with ZahlungseingangArtID 0. Nothing was paid from it
  // and it was written today, yet none of the three selections may list it.
  const int ausgebucht = NeuerZE(1, 1, heute.addDays(-40), QStringLiteral("0.01"), 0);

  TZahlungseingangDisplayForm& form = Fenster();
  // One selection with the receipts it must and must not list. A null Aktion stands for the state
  // in which the window opens, so that case has to come first, before any action has changed the
  // selection.
  struct TFall
  {
    const char* Auswahl;
    TnoxAction* Aktion;
    QList<int> Gelistet;
    QList<int> NichtGelistet;
  };
  const TFall faelle[] = {
      {"beim Öffnen", nullptr, {offen}, {bezahlt, storniert, ausgebucht}},
      {"Alle offenen", form.AlleOffenenAction, {offen}, {bezahlt, storniert, ausgebucht}},
      {"Alle heutigen", form.AlleHeutigenAction, {offen, storniert}, {bezahlt, ausgebucht}},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Auswahl);
    if (fall.Aktion)
      fall.Aktion->trigger();
    // The demo data brings receipts of its own, so the lists are checked for containing or missing
    // the test's receipts and not for equality.
    const QList<int> ids = IDs();
    for (int id : fall.Gelistet)
      EXPECT_TRUE(ids.contains(id)) << id;
    for (int id : fall.NichtGelistet)
      EXPECT_FALSE(ids.contains(id)) << id;
    // value(0) gives 0 on an empty list instead of failing, so the comparison also holds a window
    // without rows to having no active receipt.
    EXPECT_EQ(form.ActiveItem, ids.value(0)) << "the first row is active";

    // the counters: every row listed, its amount and its remainder
    QSqlQuery summen = Session().Run(
        QStringLiteral("SELECT count(*), COALESCE(sum(Betrag), 0)::text, COALESCE(sum(Restbetrag), 0)::text FROM "
                       "qryZahlungseingangListe WHERE ZahlungseingangID = ANY (string_to_array(?, ',')::int[])"),
        {[&] {
          // The listed keys travel as one comma-separated text that the server splits into an
          // array, so a single parameter carries a list of any length. The sums are thus taken
          // over exactly the rows the window shows, independent of the condition the window used.
          QStringList texte;
          for (int id : ids)
            texte << QString::number(id);
          return texte.join(QLatin1Char(','));
        }()});
    ASSERT_TRUE(summen.next());
    EXPECT_EQ(form.ZahlungseingangAnzahl(), summen.value(0).toInt());
    EXPECT_EQ(form.ZahlungseingangGesamtbetrag(), TnoxBetrag::FromVariant(summen.value(1)));
    EXPECT_EQ(form.ZahlungseingangRestbetrag(), TnoxBetrag::FromVariant(summen.value(2)));
    EXPECT_EQ(form.Summen().AnzahlLabel->text(), QStringLiteral("%1 Datensätze").arg(ids.size()));
  }
  // the cancelled receipt of 750,00 is not open; restored, it is, with its amount in the sum
  form.AlleOffenenAction->trigger();
  EXPECT_FALSE(IDs().contains(storniert));
  const TnoxBetrag ohne = form.ZahlungseingangGesamtbetrag();
  // Both columns have to be reset. The cancellation set the remainder to 0, so clearing
  // Stornodatum alone would leave a receipt with nothing left on it, which is not open either.
  ExecSQLCommand(
      QStringLiteral("UPDATE Zahlungseingang SET Stornodatum = NULL, Restbetrag = Betrag WHERE ZahlungseingangID = ?"),
      {storniert});
  form.AlleOffenenAction->trigger();
  EXPECT_TRUE(IDs().contains(storniert));
  // Only the restored receipt came in between the two readings, so the sum must grow by its
  // 750.00, which is 75000 cents.
  EXPECT_EQ(form.ZahlungseingangGesamtbetrag() - ohne, TnoxBetrag::FromCents(75000));
  EXPECT_EQ(form.Summen().BetragSummeLabel->text(),
            QLocale(QLocale::German).toString(form.ZahlungseingangGesamtbetrag().ToDouble(), 'f', 2));
}

// Receipt 0 is the placeholder of the payments typed by hand: it belongs to no chain and no
// operator, and yet no filter that matches it brings it into the list, its counter or its sums.
TEST_F(ZahlungseingangDisplayTest, ThePlaceholderReceiptShowsUnderNoFilter)
{
  // The view itself contains the placeholder row, so its absence further down has to come from the
  // window and cannot be a property of the data.
  ASSERT_EQ(Int(QStringLiteral("SELECT count(*) FROM qryZahlungseingangListe WHERE ZahlungseingangID = 0")), 1);
  // An operator with KonzernID 0 belongs to no chain. Its receipt matches the same filter as the
  // placeholder does, which proves below that the filter lists something and leaves out receipt 0
  // alone.
  const int betreiber = ExecSQL(QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID) VALUES ('Lichtspiele "
                                               "Einzeln', 0) RETURNING BetreiberID"));
  const int ohneKonzern = NeuerZE(betreiber, 1, QDate::currentDate().addDays(-1), QStringLiteral("80.00"));
  TZahlungseingangDisplayForm& form = Fenster();

  // the user's filter: Konzern = "(kein Konzern)", chosen in the window's own filter dialog
  QString where;
  // The driver is set up before the action because trigger() comes back only once the dialog is
  // closed; the function runs while the dialog is open. Its ASSERT leaves just this function, and
  // Shown() tells afterwards whether the dialog came up at all.
  TModalDriver dialog([&](TZahlungseingangFilterForm* filter) {
    TFilterTreeItem* konzern = filter->FindKriteriumNode(ZahlungseingangFilterID::Konzern);
    ASSERT_NE(konzern, nullptr);
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = QStringLiteral("=");
    auswahl.Text = QStringLiteral("(kein Konzern)");
    auswahl.Value = QStringLiteral("0");
    // The field name is taken from the tree's own criterion, so the selection is the one the
    // dialog would build and does not depend on a column name spelled out here.
    auswahl.Feldname = konzern->Kriterium()->Feldname;
    filter->AddAuswahl(konzern, auswahl);
    where = filter->GetSQLWhere();
    filter->accept();
  });
  form.FilterAuswahlAction->trigger();
  ASSERT_TRUE(dialog.Shown());
  // Asks the server with the very condition the dialog produced. Without this check the test would
  // also pass if the filter simply did not match receipt 0.
  ASSERT_EQ(Int(QStringLiteral("SELECT count(*) FROM qryZahlungseingangListe") + where
                + QStringLiteral(" AND ZahlungseingangID = 0")),
            1)
      << "the filter matches the placeholder";
  const QList<int> ids = IDs();
  EXPECT_FALSE(ids.contains(0));
  EXPECT_TRUE(ids.contains(ohneKonzern));
  EXPECT_EQ(form.ZahlungseingangAnzahl(), ids.size());
}

// The four receipts share one date, so the remaining sort columns alone decide their order. The
// demo's receipts lie among them in the list, which is why the loops pick out the four before
// comparing.
TEST_F(ZahlungseingangDisplayTest, AColumnClickSortsByThatColumnThenTheOthersAndKeepsTheReceipt)
{
  const QDate tag = QDate::currentDate().addDays(-7);
  // one day, both accounts, two operators, two amounts: every tie-breaker is needed
  const int wienRhein = NeuerZE(4, 2, tag, QStringLiteral("10.00"));
  const int berlinRhein = NeuerZE(4, 1, tag, QStringLiteral("20.00"));
  const int berlinHansa = NeuerZE(2, 1, tag, QStringLiteral("30.00"));
  const int berlinHansaKlein = NeuerZE(2, 1, tag, QStringLiteral("5.00"));
  TZahlungseingangDisplayForm& form = Fenster();
  form.AlleOffenenAction->trigger();
  Waehlen(berlinRhein);

  form.ListViewColumnClick(0);
  // The clicked column leads and the others follow in their fixed order, all ascending.
  EXPECT_EQ(form.ListDBQuerySQLOrderBy, QStringLiteral(" ORDER BY Belegdatum, Bank, Betreiber, Betrag"));
  QList<int> reihe;
  for (int id : IDs())
    if (QList<int>{wienRhein, berlinRhein, berlinHansa, berlinHansaKlein}.contains(id))
      reihe << id;
  // Traced by hand: the date ties, then account 1 comes before account 2, which puts wienRhein
  // last although its 10.00 is not the highest amount. On account 1 operator 2 comes before
  // operator 4, and within operator 2 the 5.00 comes before the 30.00.
  EXPECT_EQ(reihe, (QList<int>{berlinHansaKlein, berlinHansa, berlinRhein, wienRhein}));
  // Sorting rebuilds the list, but the receipt chosen before stays active, and the view's current
  // row has moved along with it to its new place.
  EXPECT_EQ(form.ActiveItem, berlinRhein);
  const QModelIndex aktuell = form.ListView->selectionModel()->currentIndex();
  EXPECT_EQ(form.ListModel().ID(aktuell.row()), berlinRhein);
  // the dates rise over the whole list
  for (int row = 1; row < form.ListModel().rowCount(); ++row)
    EXPECT_LE(QDate::fromString(form.ListModel().Text(row - 1, 0), QStringLiteral("dd.MM.yyyy")),
              QDate::fromString(form.ListModel().Text(row, 0), QStringLiteral("dd.MM.yyyy")));

  // With the account leading, the date moves to second place. As the four tie on the date, their
  // order among themselves must come out the same as before.
  form.ListViewColumnClick(1);
  reihe.clear();
  for (int id : IDs())
    if (QList<int>{wienRhein, berlinRhein, berlinHansa, berlinHansaKlein}.contains(id))
      reihe << id;
  EXPECT_EQ(reihe, (QList<int>{berlinHansaKlein, berlinHansa, berlinRhein, wienRhein}));
  EXPECT_EQ(form.ActiveItem, berlinRhein);
}

// ---- a list longer than a page --------------------------------------------------------------------

TEST_F(ZahlungseingangDisplayTest, ALongListIsReadInPagesInItsOrderWithTheKeyLast)
{
  // three days, two operators, two accounts, two amounts: most receipts tie on every sort column
  const QDate tag = QDate::currentDate().addDays(-5);
  // The remainders of i yield 24 combinations of operator, account, day and amount for 450
  // receipts. For example i = 7 gives operator 4, account 2, one day before tag and 10.00. Many
  // rows are therefore equal in all four sort columns.
  for (int i = 0; i < 450; ++i)
    NeuerZE(i % 4 < 2 ? 2 : 4, 1 + i % 2, tag.addDays(-(i % 3)),
            i % 5 == 0 ? QStringLiteral("20.00") : QStringLiteral("10.00"));
  // Reads the expected order from the server with the key as the last sort column. Rows equal in
  // the other columns have no fixed order in SQL, so without a unique last column two page queries
  // could repeat one receipt and miss another.
  const auto erwartet = [&](const QString& where, const char* order) {
    QList<int> ids;
    QSqlQuery query = Session().Run(QStringLiteral("SELECT ZahlungseingangID FROM qryZahlungseingangListe") + where
                                    + QString::fromLatin1(order) + QStringLiteral(", ZahlungseingangID"));
    while (query.next())
      ids << query.value(0).toInt();
    return ids;
  };
  TZahlungseingangDisplayForm& form = Fenster();
  const QList<int> offen = erwartet(TZahlungseingangDisplayForm::kWhereStart, " ORDER BY Belegdatum DESC, Bank, "
                                                                              "Betreiber, Betrag");
  // Guards the test's own premise: the list must span more than two pages, or reading in pages
  // would hardly be exercised.
  ASSERT_GT(offen.size(), 2 * TnoxDisplayListModel::kPageSize);
  ASSERT_NE(form.ListModel().Source(), nullptr) << "the list is read in pages";
  // the counters follow the first paint
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.ListRows()->RowCount() >= 0; }, 5000));
  EXPECT_EQ(form.ListModel().rowCount(), offen.size());
  EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("AnzahlLabel"))->text(),
            QStringLiteral("%1 Datensätze").arg(offen.size()));
  EXPECT_EQ(form.ZahlungseingangAnzahl(), offen.size());

  // scrolled to the end, the last row is the last receipt
  form.ListView->scrollToBottom();
  // Lets the view work off the scrolling, so that the rows at the end are wanted by the painting
  // and not only by the calls below.
  QApplication::processEvents();
  const int letzte = form.ListModel().rowCount() - 1;
  EXPECT_EQ(form.ListModel().ID(letzte), offen.constLast());
  EXPECT_EQ(form.ListModel().Text(letzte, 0),
            ExecSQLString(QStringLiteral("SELECT to_char(Belegdatum, 'DD.MM.YYYY') FROM Zahlungseingang WHERE "
                                         "ZahlungseingangID = ?"),
                          {offen.constLast()}));
  EXPECT_EQ(IDs(), offen);

  // a receipt far down is found, and a header sort keeps it chosen at its new place
  const int gewaehlt = offen.value(430);
  Waehlen(gewaehlt);
  EXPECT_EQ(form.ListView->currentIndex().row(), 430);
  // The amount now leads, and the date behind it sorts ascending, while the window opened with the
  // latest date first. The chosen receipt therefore moves, and its new row is looked up in the
  // expected order.
  form.ListViewColumnClick(2);
  const QList<int> nachBetrag =
      erwartet(TZahlungseingangDisplayForm::kWhereStart, " ORDER BY Betrag, Belegdatum, Bank, Betreiber");
  EXPECT_EQ(IDs(), nachBetrag);
  EXPECT_EQ(form.ActiveItem, gewaehlt);
  EXPECT_EQ(form.ListView->currentIndex().row(), nachBetrag.indexOf(gewaehlt));
}

TEST_F(ZahlungseingangDisplayTest, TheCountersAreTheServersSumsAndACancelledReceiptLeavesThem)
{
  const QDate tag = QDate::currentDate().addDays(-4);
  NeuerZE(2, 1, tag, QStringLiteral("300.00"));
  const int storno = NeuerZE(4, 2, tag, QStringLiteral("125.50"));
  TZahlungseingangDisplayForm& form = Fenster();
  // Asks the server afresh at each call with the window's own condition for open receipts. The
  // sums need no COALESCE, since an open receipt of this test is there both times and a sum over
  // no rows cannot occur.
  const auto serverSummen = [&] {
    return ExecSQLRow(Session(),
                      QStringLiteral("SELECT count(*), sum(Betrag)::text, sum(Restbetrag)::text FROM "
                                     "qryZahlungseingangListe")
                          + TZahlungseingangDisplayForm::kWhereOffen,
                      {});
  };
  form.AlleOffenenAction->trigger();
  const int anzahl = form.ZahlungseingangAnzahl();
  const TnoxBetrag gesamt = form.ZahlungseingangGesamtbetrag();
  const TnoxBetrag rest = form.ZahlungseingangRestbetrag();
  QVariantList summen = serverSummen();
  EXPECT_EQ(anzahl, summen.value(0).toInt());
  EXPECT_EQ(gesamt, TnoxBetrag::FromVariant(summen.value(1)));
  EXPECT_EQ(rest, TnoxBetrag::FromVariant(summen.value(2)));

  // The module's own cancellation is used here, not the fixture's SQL. It runs past the window, so
  // the selection has to be triggered again before list and counters can follow.
  ZahlungseingangStornieren(Session(), storno);
  form.AlleOffenenAction->trigger();
  EXPECT_FALSE(IDs().contains(storno)) << "a cancelled receipt is not open";
  EXPECT_EQ(form.ZahlungseingangAnzahl(), anzahl - 1);
  // Nothing had been paid from this receipt, so amount and remainder both fall by the same 125.50,
  // which is 12550 cents.
  EXPECT_EQ(form.ZahlungseingangGesamtbetrag(), gesamt - TnoxBetrag::FromCents(12550));
  EXPECT_EQ(form.ZahlungseingangRestbetrag(), rest - TnoxBetrag::FromCents(12550));
  summen = serverSummen();
  EXPECT_EQ(form.ZahlungseingangGesamtbetrag(), TnoxBetrag::FromVariant(summen.value(1)));
  EXPECT_EQ(form.Summen().AnzahlLabel->text(), QStringLiteral("%1 Datensätze").arg(anzahl - 1));
}

// Receipts in every state of their remainder. In each selection the counters below the list are the
// rows the list shows: their number, the sum of their amounts as the list shows them, the sum of
// their remainders; "open" lists exactly the receipts with a remainder, to the cent. A payment
// edited from the window that uses a receipt up takes it out of the open list and out of the sums
// at once.
TEST_F(ZahlungseingangDisplayTest, TheSumsBelowTheListAreTheRowsItShows)
{
  // The date is taken from the server's calendar and not from the client's.
  const QDate tag = ExecSQLDateTime(QStringLiteral("SELECT current_date - 3")).date();
  const int einsatz = Einsatz(5, 1);
  // One receipt per state of the remainder. Betrag less Bezahlt is what should be left, 120.01 -
  // 120.00 = 0.01 for instance, and Offen says whether the open list must show it. ID is filled in
  // when the receipt is written.
  struct TZE
  {
    const char* Fall;
    const char* Betrag;
    const char* Bezahlt; // of it, paid to the engagement
    bool Storno;
    bool Offen;
    int ID = 0;
  } zes[] = {
      {"cancelled", "750.00", "0", true, false},        {"fully used", "267.50", "267.50", false, false},
      {"500,00 rest", "800.00", "300.00", false, true}, {"0,01 rest", "120.01", "120.00", false, true},
      {"0,02 rest", "90.02", "90.00", false, true},
  };
  // A Bezahlt of "0" writes no payment row at all. All payments go to the same engagement, so the
  // selection by engagement further down has several of these receipts to list.
  for (TZE& ze : zes) {
    ze.ID = NeuerZE(2, 1, tag, QString::fromLatin1(ze.Betrag));
    if (QString::fromLatin1(ze.Bezahlt) != QLatin1String("0"))
      NeueZahlung(einsatz, ze.ID, QString::fromLatin1(ze.Bezahlt), tag);
    if (ze.Storno)
      ZahlungseingangStornieren(Session(), ze.ID);
  }
  TZahlungseingangDisplayForm& form = Fenster();
  const QLocale deutsch(QLocale::German);
  // Adds up the rows one by one and holds counters and labels against the result. It triggers no
  // selection itself, so it also shows whether the window brought its figures up to date on its
  // own.
  const auto vergleichen = [&] {
    const QList<int> ids = IDs();
    TnoxBetrag betrag;
    TnoxBetrag rest;
    for (int row = 0; row < ids.size(); ++row) {
      // The amount is read back from the German text in the list. A text that cannot be read
      // counts as -0.01, which puts the sum out by a cent and lets the comparison fail instead of
      // passing over the row.
      betrag += TnoxBetrag::FromGermanText(form.ListModel().Text(row, 2)).value_or(TnoxBetrag::FromCents(-1));
      rest += TnoxBetrag::FromText(ExecSQLString(
          QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ids[row]}));
    }
    EXPECT_EQ(form.ZahlungseingangAnzahl(), ids.size());
    EXPECT_EQ(form.ZahlungseingangGesamtbetrag(), betrag);
    EXPECT_EQ(form.ZahlungseingangRestbetrag(), rest);
    EXPECT_EQ(form.Summen().AnzahlLabel->text(), QStringLiteral("%1 Datensätze").arg(ids.size()));
    EXPECT_EQ(form.Summen().BetragSummeLabel->text(), deutsch.toString(betrag.ToDouble(), 'f', 2));
    EXPECT_EQ(form.Summen().RestbetragSummeLabel->text(), deutsch.toString(rest.ToDouble(), 'f', 2));
    return ids;
  };
  // The first entry does nothing on purpose of checking the state after opening, so it has to stay
  // at the head of the table; the later ones change the selection.
  const std::pair<const char*, std::function<void()>> auswahlen[] = {
      {"beim Öffnen", [] {}},
      {"Alle offenen", [&] { form.AlleOffenenAction->trigger(); }},
      {"Alle heutigen", [&] { form.AlleHeutigenAction->trigger(); }},
      {"receipts of the engagement", [&] { form.ShowEinsatzV2(einsatz); }},
  };
  for (const auto& [auswahl, waehlen] : auswahlen) {
    SCOPED_TRACE(auswahl);
    waehlen();
    const QList<int> ids = vergleichen();
    // Only these two selections go by the remainder. The other two go by the day of change and by
    // the engagement, so receipts without a remainder may rightly appear there and only the sums
    // are compared.
    if (QByteArray(auswahl) == "beim Öffnen" || QByteArray(auswahl) == "Alle offenen") {
      for (const TZE& ze : zes)
        EXPECT_EQ(ids.contains(ze.ID), ze.Offen) << ze.Fall;
    }
  }

  // the 500,00 rest used up by raising its payment in the window
  form.AlleOffenenAction->trigger();
  // Refers to the table by position: the third entry, 800.00 with 300.00 paid. Inserting a case
  // before it would silently pick another receipt.
  const TZE& fuenfhundert = zes[2];
  Waehlen(fuenfhundert.ID);
  ASSERT_EQ(form.Zahlungen().size(), 1u);
  form.ZahlungGrid()->setCurrentCell(0, 0);
  // Raising the only payment from 300,00 to 800,00 uses up the receipt of 800.00 completely, so
  // the remainder goes from 500.00 to 0.
  TModalDriver dialog([](TZahlungDatenFormV2* zahlung) {
    zahlung->BetragEdit()->setText(QStringLiteral("800,00"));
    zahlung->OKButton()->click();
  });
  form.ZahlungBearbeitenAction->trigger();
  ASSERT_TRUE(dialog.Shown());
  // No selection is triggered between the edit and this check. The receipt must leave list and
  // sums through the window's own reaction to the saved payment, while the detail goes on showing
  // it.
  EXPECT_FALSE(vergleichen().contains(fuenfhundert.ID)) << "a receipt used up is no longer open";
  KeepScreenshot(form, QStringLiteral("ZahlungseingangSummen.png"));
  EXPECT_EQ(form.ActiveItem, fuenfhundert.ID) << "its detail stays";
  EXPECT_EQ(TnoxBetrag::FromVariant(form.DetailRecord().value(QStringLiteral("Restbetrag"))), TnoxBetrag());
}

// ---- detail and payment list ---------------------------------------------------------------------

TEST(ZahlungseingangTexteTest, StatusTextsOfThePaymentList)
{
  struct TFall
  {
    int EinsatzID, Status, Schaetzrechnung;
    const char* Text;
  };
  // Engagement 0 gives an empty text whatever the status. A Schaetzrechnung of 1 gives SR for
  // status 5 and even for 9, which alone would be an error. The values -1, 9 and 11 show the error
  // text, while 10 between them is a valid status.
  const TFall faelle[] = {
      {0, 5, 0, ""},      {7, 0, 0, "STO"}, {7, 1, 0, "TB"},      {7, 2, 0, "FIX"},
      {7, 3, 0, "ABR-F"}, {7, 4, 0, "ABG"}, {7, 5, 0, "OP"},      {7, 6, 0, "BEZ"},
      {7, 7, 0, "ÜBZ"},   {7, 8, 0, "LIZ"}, {7, 9, 0, "FEHLER!"}, {7, -1, 0, "FEHLER!"},
      {7, 5, 1, "SR"},    {7, 9, 1, "SR"},  {7, 10, 0, "RE-STO"}, {7, 11, 0, "FEHLER!"},
  };
  for (const TFall& f : faelle)
    EXPECT_EQ(ZahlungStatusText(f.EinsatzID, f.Status, f.Schaetzrechnung), QString::fromUtf8(f.Text))
        << f.EinsatzID << " " << f.Status << " " << f.Schaetzrechnung;
}

TEST(ZahlungseingangTexteTest, InterestColumnOfAPayment)
{
  // Builds the numbers from text, so that 50.004 or 0.000000000001 reach the function as exact
  // decimals and not as rounded floating-point values.
  const auto d = [](const char* text) { return TnoxDezimal::FromText(QString::fromLatin1(text)); };
  struct TFall
  {
    int VerrechnungID;
    qint64 VerrechnungCents;
    const char* Zins;
    const char* Text;
  };
  // The cases fix an order of rules. A linked record decides alone, even with amount 0; after that
  // the computed interest is compared unrounded with the minimum of 50. So 50.004 counts as above
  // it although it reads (50,00), and the tiniest amount is "zu gering" and not "nicht fällig".
  // Parentheses mark interest that is only computed.
  const TFall faelle[] = {
      {12, -31915, "0", "319,15"},           // the interest record, negated
      {12, 0, "80", "0,00"},                 // a record wins over the computed interest
      {0, 0, "50.004", "(50,00)"},           // just above the minimum, shown unrounded in the test
      {0, 0, "50", "zu gering"},             // not above it
      {0, 0, "0.000000000001", "zu gering"}, // anything above 0
      {0, 0, "0", "nicht fällig"},           // paid on time
      {0, 0, "1234.567", "(1234,57)"},
  };
  for (const TFall& f : faelle)
    EXPECT_EQ(ZahlungVerzugszinsText(f.VerrechnungID, TnoxBetrag::FromCents(f.VerrechnungCents), d(f.Zins), d("50")),
              QString::fromUtf8(f.Text))
        << f.Zins;
}

TEST_F(ZahlungseingangDisplayTest, PaymentListShowsInterestAndWhatTheEngagementHadBefore)
{
  const QDate heute = QDate::currentDate();
  // 6107-1 was due five days ago: paid three days after, its interest is far below the minimum;
  // 6108-1 is not due yet and had no payment; engagement 1 had 4.500,00 from the demo's receipt
  const int spaet = Einsatz(6107, 1);
  // The due date is read from the data, so the payment falls three days after it no matter on
  // which day the test runs.
  const QDate termin =
      ExecSQLDateTime(QStringLiteral("SELECT Zahlungstermin FROM Einsatz WHERE EinsatzID = ?"), {spaet}).date();
  const int ze = NeuerZE(4, 1, heute, QStringLiteral("3000.00"));
  NeueZahlung(spaet, ze, QStringLiteral("100.00"), termin.addDays(3));
  const int frueh = Einsatz(6108, 1);
  NeueZahlung(frueh, ze, QStringLiteral("100.00"), heute);
  NeueZahlung(1, ze, QStringLiteral("300.00"), heute);
  // Read after the payment of 300.00 was written, so the 300 are added back: the result is what
  // the engagement still owed before this receipt, which is what the column should show.
  const QString rest1 = ExecSQLString(QStringLiteral("SELECT (Restbetrag + 300)::text FROM EinsatzBerechnet WHERE "
                                                     "EinsatzID = 1"));

  TZahlungseingangDisplayForm& form = Fenster();
  form.AlleHeutigenAction->trigger();
  Waehlen(ze);
  ASSERT_EQ(form.Zahlungen().size(), 3u);
  EXPECT_EQ(form.ZahlungGrid()->rowCount(), 3);
  ASSERT_NE(Zahlung(spaet), nullptr);
  EXPECT_EQ(Zahlung(spaet)->Verzugszins, QStringLiteral("zu gering"));
  ASSERT_NE(Zahlung(frueh), nullptr);
  EXPECT_EQ(Zahlung(frueh)->Verzugszins, QStringLiteral("nicht fällig"));
  EXPECT_EQ(Zahlung(frueh)->ZahlungenBisher, QString()) << "its first payment";
  EXPECT_EQ(Zahlung(frueh)->RestbetragBisher, QString());
  ASSERT_NE(Zahlung(1), nullptr);
  // The 300.00 of the receipt being looked at are not part of the figure; only what came before it
  // counts.
  EXPECT_EQ(Zahlung(1)->ZahlungenBisher, QStringLiteral("4.500,00"));
  EXPECT_EQ(Zahlung(1)->RestbetragBisher,
            QLocale(QLocale::German).toString(TnoxBetrag::FromText(rest1).ToDouble(), 'f', 2));
  EXPECT_EQ(Zahlung(1)->Status, QStringLiteral("OP"));

  // a late week whose payment made an interest record: the record's amount, negated
  const int hansa = NeuerZE(2, 1, heute, QStringLiteral("4000.00"));
  const int zahlung = NeueZahlung(Einsatz(6301, 2), hansa, QStringLiteral("3309.39"), heute);
  const int zins =
      ExecSQL(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, NettoBetrag, BruttoBetrag, "
                             "VerrechnungartID) VALUES (?, ?, -319.15, -319.15, 3) RETURNING VerrechnungID"),
              {Einsatz(6301, 2), heute});
  // The link from the payment to the record is what makes the list show the record's amount. The
  // window reads it only when the receipt is selected again, hence the new trigger and selection
  // below.
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET VerrechnungID = ? WHERE ZahlungID = ?"), {zins, zahlung});
  form.AlleHeutigenAction->trigger();
  Waehlen(hansa);
  ASSERT_NE(Zahlung(Einsatz(6301, 2)), nullptr);
  EXPECT_EQ(Zahlung(Einsatz(6301, 2))->Verzugszins, QStringLiteral("319,15"));
  form.resize(1180, 700);
  QApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("zahlungseingang-zahlungen.png"));
}

TEST_F(ZahlungseingangDisplayTest, DetailShowsTheBankLinesOriginalAmountAndTheCancelledStamp)
{
  // the demo's Alpenlicht receipt came from a statement line of 1.800,00
  const int auszug = Int(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE Kontonummer = "
                                        "'DE78701500000000012345'"));
  // Stops the test when the demo has no such line or when the line has no receipt yet, since the
  // checks below would then run on the placeholder.
  ASSERT_GT(auszug, 0);
  TZahlungseingangDisplayForm& form = Fenster();
  Waehlen(auszug);
  // isVisibleTo asks whether the label would show if the form did, so the answer depends on the
  // panel's own hiding and not on whether the test window is really on screen.
  EXPECT_FALSE(form.Detail().OriginalLabel->isVisibleTo(&form));
  EXPECT_FALSE(form.Detail().OriginalCaptionLabel->isVisibleTo(&form));
  EXPECT_FALSE(form.Detail().OriginalFrame->isVisibleTo(&form));
  EXPECT_TRUE(form.StornoImage()->isHidden());

  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Betrag = 1750 WHERE ZahlungseingangID = ?"), {auszug});
  // The amount was changed past the window, so the detail must be read again. It is now 1.750,00
  // against the 1.800,00 of the bank line, and this difference is what brings up the caption and
  // the original amount.
  form.RefreshDetail();
  EXPECT_TRUE(form.Detail().OriginalLabel->isVisibleTo(&form));
  EXPECT_TRUE(form.Detail().OriginalCaptionLabel->isVisibleTo(&form));
  EXPECT_EQ(form.Detail().OriginalCaptionLabel->text(), QStringLiteral("Original:"));
  EXPECT_EQ(form.Detail().OriginalLabel->text(), QStringLiteral("1.800,00"));
  EXPECT_EQ(form.Detail().BetragLabel->text(), QStringLiteral("1.750,00"));

  const int storniert = NeuerZE(5, 2, QDate::currentDate().addDays(-4), QStringLiteral("2099.60"));
  Stornieren(storniert);
  // a cancelled receipt is not open; today's receipts list it
  form.AlleHeutigenAction->trigger();
  Waehlen(storniert);
  EXPECT_FALSE(form.StornoImage()->isHidden());
  EXPECT_FALSE(form.StornoImage()->pixmap().isNull());
  KeepScreenshot(form, QStringLiteral("zahlungseingang-storniert.png"));
  // Going back to a receipt that is not cancelled has to take the stamp away again, so the image
  // must be set at each selection and not only switched on.
  Waehlen(auszug);
  EXPECT_TRUE(form.StornoImage()->isHidden());
}

// ---- enabling ------------------------------------------------------------------------------------

TEST_F(ZahlungseingangDisplayTest, ActionsFollowTheReceiptsStateAndItsPayments)
{
  const QDate heute = QDate::currentDate();
  const int mitZahlung = NeuerZE(4, 1, heute, QStringLiteral("500.00"));
  NeueZahlung(Einsatz(6107, 1), mitZahlung, QStringLiteral("200.00"), heute);
  const int ohneZahlung = NeuerZE(4, 1, heute, QStringLiteral("400.00"));
  const int storniert = NeuerZE(4, 1, heute, QStringLiteral("300.00"));
  NeueZahlung(Einsatz(6107, 1), storniert, QStringLiteral("100.00"), heute);
  // Sets only the date and leaves payment and remainder as they are, unlike the fixture's
  // Stornieren. This makes the rare state of a cancelled receipt that still has a payment.
  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Stornodatum = localtimestamp WHERE ZahlungseingangID = ?"),
                 {storniert});
  TZahlungseingangDisplayForm& form = Fenster();
  form.AlleHeutigenAction->trigger();

  struct TFall
  {
    const char* Name;
    int ID;
    // The expected state of the actions. Zahlungsaktionen stands for three actions at once:
    // editing a payment, deleting it and showing its booking.
    bool Bearbeiten, Stornieren, StornoAufheben, Loeschen, Zahlungsaktionen;
  };
  const TFall faelle[] = {
      {"mit Zahlung", mitZahlung, true, true, false, false, true},
      {"ohne Zahlung", ohneZahlung, true, true, false, false, false},
      // a cancelled receipt whose payment was left over is still not worked on
      {"storniert", storniert, false, false, true, true, false},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Name);
    Waehlen(f.ID);
    EXPECT_EQ(form.BearbeitenAction->isEnabled(), f.Bearbeiten);
    EXPECT_EQ(form.StornierenAction->isEnabled(), f.Stornieren);
    EXPECT_EQ(form.StornoAufhebenAction->isEnabled(), f.StornoAufheben);
    EXPECT_EQ(form.LoeschenAction->isEnabled(), f.Loeschen);
    for (TnoxAction* a : {form.ZahlungBearbeitenAction, form.ZahlungLoeschenAction, form.TBAnzeigenAction})
      EXPECT_EQ(a->isEnabled(), f.Zahlungsaktionen) << a->objectName().toStdString();
    // These four are enabled for all three receipts, the cancelled one included; the last check of
    // the test shows for AssistentAction that it still needs an active receipt.
    for (TnoxAction* a : {form.AusbuchenAction, form.ZahlungNeuOPAction, form.AssistentAction, form.NeuaufnahmeAction})
      EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // the dunning functions wait for their dialogs
    for (TnoxAction* a : {form.VerzugszinsAction, form.BetrKontoauszugAction}) {
      EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
      EXPECT_EQ(a->toolTip(), kZENichtVerfuegbar);
    }
    // the buttons follow their actions
    auto* knopf = form.findChild<QGroupBox*>(QStringLiteral("ZahlungenGroupBox"))
                      ->findChild<QPushButton*>(QStringLiteral("ZahlungBearbeitenButton"));
    ASSERT_NE(knopf, nullptr);
    EXPECT_EQ(knopf->isEnabled(), f.Zahlungsaktionen);
  }
  // an empty selection leaves nothing to work on
  form.ShowEinsatzV2(999999);
  EXPECT_LE(form.ActiveItem, 0);
  for (TnoxAction* a : {form.BearbeitenAction, form.StornierenAction, form.AssistentAction, form.TBAnzeigenAction})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

// "Bearbeiten" of a payment opens the payment dialog on it; what it saved shows at once, in the
// receipt's rest and at the same payment.
TEST_F(ZahlungseingangDisplayTest, EditingAPaymentShowsTheSavedAmountAtThatPayment)
{
  const int ze = NeuerZE(4, 1, QDate::currentDate(), QStringLiteral("500.00"));
  const int einsatz = Einsatz(6107, 1);
  // The payment to another engagement comes first, so the edited one is not simply the first row,
  // and a window that jumped back to the top after saving would be noticed.
  NeueZahlung(Einsatz(6106, 1), ze, QStringLiteral("100.00"), QDate::currentDate());
  NeueZahlung(einsatz, ze, QStringLiteral("200.00"), QDate::currentDate());
  TZahlungseingangDisplayForm& form = Fenster();
  form.AlleHeutigenAction->trigger();
  Waehlen(ze);
  // A position in Zahlungen() is also the row in the grid, so the index found here can be set as
  // the current cell. The action works on the payment of that row.
  int row = -1;
  for (size_t i = 0; i < form.Zahlungen().size(); ++i)
    if (form.Zahlungen()[i].ID("EinsatzID") == einsatz)
      row = static_cast<int>(i);
  ASSERT_GE(row, 0);
  form.ZahlungGrid()->setCurrentCell(row, 0);

  TModalDriver dialog([](TZahlungDatenFormV2* zahlung) {
    zahlung->BetragEdit()->setText(QStringLiteral("250,00"));
    zahlung->OKButton()->click();
  });
  form.ZahlungBearbeitenAction->trigger();
  ASSERT_TRUE(dialog.Shown());
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungseingangID = ? AND EinsatzID = ? "
                               "AND BruttoBetrag = 250"),
                {ze, einsatz}),
            1);
  // The remainder was 500 - 100 - 200 = 200. Raising the second payment to 250 leaves 150.00, or
  // 15000 cents, and the detail must show it without a new selection.
  EXPECT_EQ(TnoxBetrag::FromVariant(form.DetailRecord().value(QStringLiteral("Restbetrag"))),
            TnoxBetrag::FromCents(15000));
  const int aktuell = form.AktuelleZahlung();
  ASSERT_GE(aktuell, 0);
  EXPECT_EQ(form.Zahlungen()[static_cast<size_t>(aktuell)].ID("EinsatzID"), einsatz);
}

// ---- searches, the engagement and the import ----------------------------------------------------

TEST_F(ZahlungseingangDisplayTest, ShowEinsatzListsTheEngagementsReceiptsAndLocatesItsPayment)
{
  const QDate heute = QDate::currentDate();
  // 6106-1 has a manual payment (receipt 0) in the demo; two receipts paid it, one of them also 6107-1
  const int einsatz = Einsatz(6106, 1);
  const int andere = Einsatz(6107, 1);
  const int erster = NeuerZE(4, 1, heute.addDays(-2), QStringLiteral("900.00"));
  // The first payment of this receipt goes to the other engagement. The window therefore has to
  // look for the row of the engagement asked for and cannot pass by taking the first one.
  NeueZahlung(andere, erster, QStringLiteral("400.00"), heute.addDays(-2));
  NeueZahlung(einsatz, erster, QStringLiteral("500.00"), heute.addDays(-2));
  const int zweiter = NeuerZE(4, 1, heute.addDays(-1), QStringLiteral("100.00"));
  NeueZahlung(einsatz, zweiter, QStringLiteral("100.00"), heute.addDays(-1));
  // Makes sure the demo still has a manual payment for this engagement. Otherwise the missing row
  // for receipt 0 would prove nothing.
  ASSERT_GT(
      Int(QStringLiteral("SELECT count(*) FROM Zahlung WHERE EinsatzID = ? AND ZahlungseingangID = 0"), {einsatz}), 0);

  TZahlungseingangDisplayForm& form = Fenster();
  form.ShowEinsatzV2(einsatz);
  QList<int> ids = IDs();
  // The keys are sorted because only the set of receipts matters here. The receipt written first
  // has the lower key, so it stands first in the expected list.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (QList<int>{erster, zweiter})) << "no row for the manual payments' receipt 0";
  EXPECT_EQ(form.ActiveItem, IDs().first());
  Waehlen(erster);
  const int row = form.AktuelleZahlung();
  ASSERT_GE(row, 0);
  EXPECT_EQ(form.Zahlungen()[static_cast<size_t>(row)].ID("EinsatzID"), einsatz);
  EXPECT_EQ(form.ZahlungGrid()->currentRow(), row);

  // the filter forgets the engagement
  TModalDriver filter([](QDialog* dialog) { dialog->reject(); });
  // The dialog is cancelled and the engagement is forgotten all the same: opening the filter is
  // enough, not only accepting it.
  form.FilterAuswahlAction->trigger();
  EXPECT_TRUE(filter.Shown());
  EXPECT_EQ(form.AktEinsatzID, 0);
}

TEST_F(ZahlungseingangDisplayTest, BookingNumberSearchTakesWeekOneOfThisYearWhenLeftOpen)
{
  const int jahr = QDate::currentDate().year();
  // Picks a booking that has both week 1 and week 2 this year. With a single week the search could
  // hit the right engagement without applying the rule for an open week.
  QSqlQuery query = Session().Run(QStringLiteral("SELECT TBNr, EinsatzID FROM Einsatz WHERE TBWoche = 1 AND TBJahr = ? "
                                                 "AND TBNr IN (SELECT TBNr FROM Einsatz WHERE TBWoche = 2 AND TBJahr = "
                                                 "?) ORDER BY TBNr LIMIT 1"),
                                  {jahr, jahr});
  ASSERT_TRUE(query.next()) << "the demo has a booking of several weeks this year";
  const int tbNr = query.value(0).toInt();
  const int woche1 = query.value(1).toInt();
  const int ze = NeuerZE(2, 1, QDate::currentDate(), QStringLiteral("100.00"));
  NeueZahlung(woche1, ze, QStringLiteral("100.00"), QDate::currentDate());
  QList<int> erwartet;
  // Receipts of the demo may have paid this engagement too, so the expected list comes from the
  // data and is not just the new receipt. DISTINCT is needed as one receipt can hold several
  // payments, and the condition leaves out the placeholder.
  for (QSqlQuery z = Session().Run(QStringLiteral("SELECT DISTINCT ZahlungseingangID FROM Zahlung WHERE EinsatzID = ? "
                                                  "AND ZahlungseingangID > 0"),
                                   {woche1});
       z.next();)
    erwartet << z.value(0).toInt();
  std::sort(erwartet.begin(), erwartet.end());
  ASSERT_TRUE(erwartet.contains(ze));
  const auto gelistet = [this] {
    QList<int> ids = IDs();
    std::sort(ids.begin(), ids.end());
    return ids;
  };

  TZahlungseingangDisplayForm& form = Fenster();
  // The two zeros stand for week and year left open; they must be taken as week 1 of the current
  // year.
  ASSERT_TRUE(form.TBSuchen(tbNr, 0, 0));
  EXPECT_EQ(form.AktEinsatzID, woche1);
  EXPECT_EQ(gelistet(), erwartet);

  // F2: the shared booking-number dialog, its button for several numbers hidden
  TTBSuchenDialog dialog;
  // The service hands out the address of a local dialog, so the entry is usable only as long as
  // this test runs; TearDown empties it.
  TBSuchenServices().Dialog = [&dialog] { return &dialog; };
  // Shown on purpose before the action runs, so that finding the button hidden proves the action
  // hid it. The driver reads the state while the dialog is open.
  dialog.SetMultiButtonVisible(true);
  // Leaves the engagement's list first, so the search through the dialog has to bring it back and
  // cannot pass on the result of the direct call.
  form.AlleOffenenAction->trigger();
  bool mehrereVersteckt = false;
  TModalDriver eingabe([&](TTBSuchenDialog* d) {
    mehrereVersteckt = d->findChild<QPushButton*>(QStringLiteral("MultiButton"))->isHidden();
    d->Frame()->TBNrEdit()->setText(QString::number(tbNr));
    d->OKButtonClick();
  });
  form.TBSucheAction->trigger();
  ASSERT_TRUE(eingabe.Shown());
  EXPECT_TRUE(mehrereVersteckt);
  EXPECT_EQ(form.AktEinsatzID, woche1);
  EXPECT_EQ(gelistet(), erwartet);

  // a booking that does not exist: said, and the list stays
  TFormServicesRecorder meldungen;
  EXPECT_FALSE(form.TBSuchen(99999, 3, 2020));
  EXPECT_EQ(meldungen.Messages, QStringList{QStringLiteral("99999-3/2020 nicht vorhanden")});
  EXPECT_EQ(gelistet(), erwartet);
}

TEST_F(ZahlungseingangDisplayTest, AfterAnImportTheOpenReceiptsOfTodaysLinesStayListedAcrossSorting)
{
  const QDate heute = QDate::currentDate();
  // what an import of today leaves: one line with an open receipt, one whose receipt is used up
  const auto zeile = [&](const QString& betrag) {
    // Creates the receipt and a statement line that points to it, both with the same amount. The
    // line's time stamp of now is what makes it count as imported today.
    const int ze = NeuerZE(2, 1, heute, betrag);
    ExecSQLCommand(QStringLiteral("INSERT INTO Umsatz (Zeitstempel, VerleihbankID, Buchungsdatum, ValutaDatum, Betrag, "
                                  "ZahlungseingangID, Kontoinhaber) VALUES (localtimestamp, 1, ?, ?, ?, ?, 'Hansa')"),
                   {heute, heute, betrag, ze});
    return ze;
  };
  int gezeigt = 0;
  int offen = 0;
  int verbraucht = 0;
  TZahlungseingangDisplayForm& form = Fenster();
  // Takes the place of the bank statement window. The rows are written inside the call, so they
  // appear at the same moment as in a real import: after the action started and before the window
  // builds its list.
  form.KontoauszugDialog = [&](QWidget* parent) {
    EXPECT_EQ(parent, &form);
    ++gezeigt;
    offen = zeile(QStringLiteral("640.00"));
    verbraucht = zeile(QStringLiteral("100.00"));
    NeueZahlung(Einsatz(6201, 1), verbraucht, QStringLiteral("100.00"), heute);
  };
  TFormServicesRecorder meldungen;
  form.ImportierenAction->trigger();
  EXPECT_EQ(gezeigt, 1);
  // Of the two lines only the 640.00 is listed, since the 100.00 of the other were paid out in
  // full. The list is compared whole, so other open receipts must be absent too.
  EXPECT_EQ(IDs(), QList<int>{offen}) << "the demo's lines were imported before today";
  EXPECT_EQ(form.ActiveItem, offen);
  EXPECT_EQ(form.ListDBQuerySQL, TZahlungseingangDisplayForm::kListSQL);
  // The restriction to today's lines must survive both a new sort order and a refresh, each of
  // which runs the query again.
  form.ListViewColumnClick(2);
  EXPECT_EQ(IDs(), QList<int>{offen});
  form.RefreshList();
  EXPECT_EQ(IDs(), QList<int>{offen});
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
}

// "Drucken" after "importieren": the statement is imported and its receipts made in the bank
// statement window, then the list is printed through the print dialog's "Zahlungseingangsliste",
// whose definition reads another view than the list. The PDF handed to the desktop holds the two
// receipts of today's lines and no other open receipt.
TEST_F(ZahlungseingangDisplayTest, DruckenAfterAnImportPrintsTheImportedReceiptsOnly)
{
  InstallDocumentsServices();
  // Connects the statement module with the temporary table it needs for its period. The fixture
  // does not reset this service, so the guard below does it.
  KontoauszugServices().TempTabelleErstellen = [](const QString& name, const QDate& von, const QDate& bis) {
    TTempTableData::Instance().CreateKontoauszugTempTable(name, von, bis);
  };
  // The clean-up sits in a destructor because a failed ASSERT leaves the test at once. It closes
  // the export query, resets the step list and the statement services, and deletes the user data
  // folder, so that nothing of this print reaches another test.
  struct TAufraeumen
  {
    ~TAufraeumen()
    {
      TGRIMData::Instance().RADOExportQuery().Close();
      TGRIMData::Instance().Steps = TGRIMSteps();
      KontoauszugServices() = {};
      DeleteFolderTree(GetUserDataFolder());
    }
  } aufraeumen;
  QTemporaryDir ordner;
  const QString datei = ordner.filePath(QStringLiteral("auszug.sta"));
  // Works on a copy in a temporary folder, so the import never touches the test data itself.
  ASSERT_TRUE(QFile::copy(TestSupportDir() + QStringLiteral("/data/kontoauszug_zwei_gutschriften.sta"), datei));
  // an open receipt of the demo that no line of today made
  const QString anderer = ExecSQLString(
      QStringLiteral("SELECT Verwendungszweck FROM Zahlungseingang z WHERE ZahlungseingangID > 0 AND Restbetrag <> 0 "
                     "AND Stornodatum IS NULL AND Verwendungszweck <> '' ORDER BY ZahlungseingangID LIMIT 1"));
  // An empty text is contained in every text, so with an empty purpose the last check of this test
  // could not tell anything.
  ASSERT_FALSE(anderer.isEmpty());

  TZahlungseingangDisplayForm& form = Fenster();
  // Dialogs within a dialog: the driver for the log message lives inside the one for the statement
  // window and is set up just before the import that shows the message. The window is left with
  // reject() once the receipts are made.
  TModalDriver auszug([&](TKontoauszugForm* k) {
    k->DateiDialog = [&](const QString&) { return datei; };
    TModalDriver protokoll([](TProtokollMessageDialog* d) { d->OKButton->click(); });
    k->ImportAction->trigger();
    EXPECT_TRUE(protokoll.Shown());
    EXPECT_EQ(k->Liste().Count(), 2);
    k->AllZEsAction->trigger();
    k->reject();
  });
  form.ImportierenAction->trigger();
  ASSERT_TRUE(auszug.Shown());
  const QList<int> importiert = IDs();
  ASSERT_EQ(importiert.size(), 2);
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Umsatz WHERE ZahlungseingangID IN (?, ?)"),
                {importiert[0], importiert[1]}),
            2);

  TFormServicesRecorder meldungen;
  // Catches the file address that would otherwise open the PDF on the desktop, so the test can
  // read the file and no viewer starts.
  TUrlCatcher desktop(QStringLiteral("file"));
  // The template is found by its exact name and ticked, OK prints it, and Cancel then leaves the
  // dialog. The size is asserted first, as first() needs an entry.
  TModalDriver drucken([](TModulReportForm* d) {
    const QList<QListWidgetItem*> vorlagen =
        d->VorlageListBox->findItems(QStringLiteral("Zahlungseingangsliste"), Qt::MatchExactly);
    ASSERT_EQ(vorlagen.size(), 1);
    vorlagen.first()->setCheckState(Qt::Checked);
    d->OKButton->click();
    d->CancelButton->click();
  });
  form.DruckenAction->trigger();
  ASSERT_TRUE(drucken.Shown());
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
  ASSERT_EQ(desktop.Opened.size(), 1);
  // simplified() turns line breaks and runs of blanks from the PDF into single blanks, so the
  // texts compared below do not depend on the layout of the page.
  const QString text = PdfText(desktop.Opened.first().toLocalFile()).simplified();
  for (const char* zweck : {"Eingang Nord 640", "Eingang Sued 85"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(zweck))) << zweck << "\n" << text.toStdString();
  // Nothing has been allocated from the two new receipts, so the total of the amounts and the
  // total of the remainders are the same 725,50.
  EXPECT_TRUE(text.contains(QStringLiteral("Gesamt: 2 Zahlungseingänge 725,50 725,50"))) << text.toStdString();
  // Only the first 15 characters are searched for, so the receipt would be noticed even if the
  // print cut its purpose short.
  EXPECT_FALSE(text.contains(anderer.simplified().left(15))) << text.toStdString();
}

TEST_F(ZahlungseingangDisplayTest, TBAnzeigenAndDruckenPassTheirCallersWhatTheyShow)
{
  const int ze = NeuerZE(4, 1, QDate::currentDate(), QStringLiteral("500.00"));
  NeueZahlung(Einsatz(6107, 1), ze, QStringLiteral("200.00"), QDate::currentDate());
  TZahlungseingangDisplayForm& form = Fenster();
  form.AlleHeutigenAction->trigger();
  Waehlen(ze);

  {
    // No service is set yet, so the action must answer with the message. The block ends the
    // recorder before the second half, where the service is there and gets number, week and year
    // of the payment's booking.
    TFormServicesRecorder meldungen;
    form.TBAnzeigenAction->trigger();
    EXPECT_EQ(meldungen.Messages, QStringList{kZENichtVerfuegbar});
  }
  QList<int> gezeigt;
  ZahlungseingangServices().EinsatzAnzeigen = [&](int nr, int woche, int jahr, QWidget*) {
    gezeigt = {nr, woche, jahr};
  };
  form.TBAnzeigenAction->trigger();
  const QList<int> erwartet{6107, 1,
                            Int(QStringLiteral("SELECT TBJahr FROM Einsatz WHERE EinsatzID = ?"), {Einsatz(6107, 1)})};
  EXPECT_EQ(gezeigt, erwartet);

  int ordner = 0;
  QString where;
  // Both report functions are replaced, so the print ends here with its arguments. TearDown puts
  // them back through ResetReportServices.
  noxReportServices().ExecRADO = [](const TRADOAuftrag&) { return QString(); };
  noxReportServices().ModulDrucken = [&](int folder, const QString& listWhere, const QString&, QWidget*) {
    ordner = folder;
    where = listWhere;
  };
  form.DruckenAction->trigger();
  EXPECT_EQ(ordner, 800016);
  // The print receives the condition of the selection on screen, here the receipts changed today,
  // as that action was triggered last.
  EXPECT_EQ(where, TZahlungseingangDisplayForm::kWhereHeute);
}

} // namespace

TEST_F(ZahlungseingangDisplayTest, HiddenManualAllocationPostsOnTheReceiptAndReloadsItsDetail)
{
  // The amount is far above what one week of a booking costs, so the receipt covers the open item
  // and the allocation needs no further decision.
  const int ze = NeuerZE(4, 1, QDate::currentDate(), QStringLiteral("100000.00"));
  const int einsatz = Einsatz(6107, 1);
  const int jahr = Int(QStringLiteral("SELECT TBJahr FROM Einsatz WHERE EinsatzID = ?"), {einsatz});
  TZahlungseingangDisplayForm& form = Fenster();
  form.AlleHeutigenAction->trigger();
  Waehlen(ze);
  // the button waits for a form script to show it
  EXPECT_FALSE(form.ManuellButton->isVisible());
  // click() does nothing on a disabled button but works on a hidden one, so being enabled is the
  // condition for the click further down.
  ASSERT_TRUE(form.ManuellButton->isEnabled());

  TModalDriver dialog([&](TZEManuellForm* manuell) {
    manuell->TBNrEdit()->setText(QStringLiteral("6107-1-%1").arg(jahr));
    manuell->Suchen();
    ASSERT_EQ(manuell->OPListView()->topLevelItemCount(), 1);
    manuell->OPListView()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    manuell->KomplettMVZAction()->trigger(); // the amount covers it: allocated at once
    manuell->OKButtonClick();
  });
  form.ManuellButton->click();
  ASSERT_TRUE(dialog.Shown());
  EXPECT_EQ(
      Int(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungseingangID = ? AND EinsatzID = ?"), {ze, einsatz}),
      1);
  // The receipt is not selected again after the dialog, so finding the payment here shows that the
  // window reloaded its detail by itself.
  EXPECT_NE(Zahlung(einsatz), nullptr);
}

TEST_F(ZahlungseingangDisplayTest, AnAllocationMovesTheSumsBelowTheList)
{
  // the demo receipt "KA 231/1" pays an open engagement of its own operator through the manual allocation
  const int ze = Int(QStringLiteral("SELECT ZahlungseingangID FROM Zahlungseingang WHERE Belegnummer = 'KA 231/1'"));
  // Takes the smallest open item of the same operator that is below the receipt's remainder. The
  // receipt thus keeps something after the allocation and stays in the open list, which is why
  // count and amount may not change.
  QSqlQuery offen = Session().Run(
      QStringLiteral("SELECT e.TBNr || '-' || e.TBWoche || '-' || e.TBJahr FROM qryEinsatz e JOIN Zahlungseingang z ON "
                     "z.BetreiberID = e.BetreiberID WHERE z.ZahlungseingangID = ? AND e.Restbetrag > 0 AND "
                     "e.Restbetrag < z.Restbetrag ORDER BY e.Restbetrag LIMIT 1"),
      {ze});
  ASSERT_TRUE(offen.next()) << "the demo has an open engagement of the receipt's operator";
  const QString tb = offen.value(0).toString();
  const auto rest = [&] {
    return TnoxBetrag::FromText(ExecSQLString(
        QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}));
  };
  TZahlungseingangDisplayForm& form = Fenster();
  Waehlen(ze);
  // The figures are noted before the dialog opens, because the checks compare differences: the
  // demo's other open receipts are in the sums as well.
  const TnoxBetrag restVorher = rest();
  const TnoxBetrag summeVorher = form.ZahlungseingangRestbetrag();
  const TnoxBetrag gesamtVorher = form.ZahlungseingangGesamtbetrag();
  const int anzahlVorher = form.ZahlungseingangAnzahl();

  TModalDriver dialog([&](TZEManuellForm* manuell) {
    manuell->TBNrEdit()->setText(tb);
    manuell->Suchen();
    ASSERT_EQ(manuell->OPListView()->topLevelItemCount(), 1);
    manuell->OPListView()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // the item may be overdue long enough for interest, by the day the test runs: none is charged,
    // so that only the allocation moves the sums
    TModalDriver zinsen([](TVerzugszinsListeForm* liste) { liste->reject(); });
    manuell->KomplettMVZAction()->trigger();
    manuell->OKButtonClick();
  });
  form.ManuellButton->click();
  ASSERT_TRUE(dialog.Shown());
  // What was allocated is measured on the receipt in the database and not taken from the open
  // item, so the expected sum does not rely on how the dialog splits the amount.
  const TnoxBetrag zugewiesen = restVorher - rest();
  ASSERT_NE(zugewiesen, TnoxBetrag()) << "the allocation paid something";

  // the remainder sum follows the receipt's new remainder; the amount and the count stay
  EXPECT_EQ(form.ZahlungseingangRestbetrag(), summeVorher - zugewiesen);
  EXPECT_EQ(form.ZahlungseingangGesamtbetrag(), gesamtVorher);
  EXPECT_EQ(form.ZahlungseingangAnzahl(), anzahlVorher);
  const QLocale deutsch(QLocale::German);
  EXPECT_EQ(form.Summen().RestbetragSummeLabel->text(),
            deutsch.toString((summeVorher - zugewiesen).ToDouble(), 'f', 2));
  EXPECT_EQ(form.Summen().BetragSummeLabel->text(), deutsch.toString(gesamtVorher.ToDouble(), 'f', 2));
  EXPECT_EQ(form.Summen().AnzahlLabel->text(), QStringLiteral("%1 Datensätze").arg(anzahlVorher));
  // and a refresh comes to the same figures
  form.RefreshList();
  EXPECT_EQ(form.ZahlungseingangRestbetrag(), summeVorher - zugewiesen);
}
