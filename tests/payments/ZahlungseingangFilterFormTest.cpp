// The criteria filters of receipts and payments: their clauses, run against the views they filter,
// every receipt criterion through the receipt window's own list, the booking date of manual payments,
// and the bank account picked by name, code or number.

#include "payments/module/ZahlungFilterFormUnit.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "payments/module/ZahlungseingangFilterFormUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/ZahlungOhneJournal.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace {

// Puts one condition into a dialog the way a user's choice would: it finds the criterion's node by
// its id, takes the column from that criterion and adds the choice beneath the node. The ASSERT
// needs a void function and leaves only this helper, so after a failed lookup the calling test
// runs on without the condition.
void Waehlen(TFilterForm& dialog, int gid, const QString& op, const QString& text, const QString& value)
{
  TFilterTreeItem* node = dialog.FindKriteriumNode(gid);
  ASSERT_NE(node, nullptr) << gid;
  TFilterAuswahl auswahl;
  auswahl.OperatorToken = op;
  auswahl.Text = text;
  auswahl.Value = value;
  auswahl.Feldname = node->Kriterium()->Feldname;
  dialog.AddAuswahl(node, auswahl);
}

// Plain letters stand in for real conditions, so the exact string shows where each one lands and
// how it is wrapped. The comparison is literal: the double spaces and the blank before the closing
// bracket count too.
TEST(ZahlungFilterWhereTest, ConditionsJoinInTheirOrderAndTheBookingDateByReceipt)
{
  EXPECT_EQ(ComposeZahlungWhere({}), QStringLiteral(" WHERE (ZahlungID > 0  )"));
  // An entry with an empty condition must vanish just like a missing one. Otherwise the clause
  // would hold an empty pair of brackets, which is not valid SQL.
  EXPECT_EQ(ComposeZahlungWhere({{ZahlungFilterID::Betrag, QString()}}), QStringLiteral(" WHERE (ZahlungID > 0  )"));

  // QMap sorts by key, so the order written here has no influence on the clause.
  const QMap<int, QString> alle{{ZahlungFilterID::Zahlungseingangart, QStringLiteral("A")},
                                {ZahlungFilterID::Betrag, QStringLiteral("T")},
                                {ZahlungFilterID::Buchungsdatum, QStringLiteral("D")},
                                {ZahlungFilterID::Belegdatum, QStringLiteral("G")},
                                {ZahlungFilterID::Kontonummer, QStringLiteral("N")},
                                {ZahlungFilterID::BLZ, QStringLiteral("L")},
                                {ZahlungFilterID::Verleihbank, QStringLiteral("V")},
                                {ZahlungFilterID::Betreiber, QStringLiteral("B")},
                                {ZahlungFilterID::Konzern, QStringLiteral("K")}};
  // D must appear twice. For receipts above 0 it sits in a subselect that brings in all payments
  // of a matching receipt; for receipt 0 it applies to the payment itself, because unrelated
  // manual payments share that number.
  EXPECT_EQ(ComposeZahlungWhere(alle),
            QStringLiteral(" WHERE (ZahlungID > 0  AND (K)  AND (B)  AND (V)  AND (L)  AND (N)  AND (G)  AND (T)  AND "
                           "(ZahlungseingangID IN (SELECT ZahlungseingangID FROM qryZahlung WHERE ZahlungseingangID > "
                           "0 AND (D)) OR (ZahlungseingangID = 0 AND (D)))  AND (A)  )"));
}

class ZahlungseingangFilterFormTest : public TDatabaseTest
{
protected:
  // Reads the first column of a query and sorts it, so two results can be compared whatever order
  // the rows arrive in. Duplicates are kept: a view that returns a row twice fails the comparison.
  QList<int> IDs(const QString& sql)
  {
    QList<int> ids;
    QSqlQuery query = Session().Run(sql);
    while (query.next())
      ids << query.value(0).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // A payment of engagement 1, journalled at its commit; the test takes the lines out once all are
  // made (a later commit journals the engagement again), so that its own lines are the only ones.
  int Zahlung(int zeID, const QString& betrag)
  {
    // The insert has its own transaction because the journalling hangs on the commit, which
    // therefore has to come before the id is handed back.
    TTransactionScope scope(*noxGlobals);
    const int id =
        ExecSQL(QStringLiteral("INSERT INTO Zahlung (EinsatzID, ZahlungseingangID, BruttoBetrag, Belegdatum) "
                               "VALUES (1, ?, ?, current_date) RETURNING ZahlungID"),
                {zeID, betrag});
    scope.Commit();
    return id;
  }
  // Writes a single journal line for a payment, tied to it through BelegID. The amount is always
  // 1, whatever the payment's own amount, since the test using it filters by booking date alone.
  void Journal(int zahlungID, const QDate& buchung)
  {
    // the test's booking day stays open, whatever the demo closed
    ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = NULL, MinBuchungsdatumZahlung = NULL"));
    ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, BelegID, Buchungsdatum, BruttoBetrag) "
                                  "VALUES (1, 4, ?, ?, 1)"),
                   {zahlungID, buchung});
  }
};

TEST_F(ZahlungseingangFilterFormTest, BookingDateSelectsAManualPaymentByItsOwnDateAndAReceiptWhole)
{
  // Declared before any payment exists, since the journal lines set below deliberately do not
  // match the payments.
  OhneGeldPruefung("Journalzeilen von Hand gesetzt, eine Zahlung absichtlich nicht im Journal");
  const QDate tag(2026, 3, 2);
  // two manual payments share receipt 0; a receipt's second payment is not journalled yet
  const int manuellTreffer = Zahlung(0, QStringLiteral("10.00"));
  const int manuellAnders = Zahlung(0, QStringLiteral("20.00"));
  // A receipt of 100, split below into payments of 60 and 40, so that one can be journalled and
  // the other left open.
  const int ze = ExecSQL(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag) "
                                        "VALUES (1, 1, current_date, 100) RETURNING ZahlungseingangID"));
  const int eingangTreffer = Zahlung(ze, QStringLiteral("60.00"));
  const int eingangOffen = Zahlung(ze, QStringLiteral("40.00"));
  // Runs only after the fourth payment, as each further commit for engagement 1 would bring
  // journal lines back.
  for (const int zahlung : {manuellTreffer, manuellAnders, eingangTreffer, eingangOffen})
    ZahlungAusDemJournal(zahlung);
  // The dates decide the result: one manual payment is booked on 2 March, the other on 3 March,
  // and the receipt's 60.00 on 2 March. The 40.00 payment gets no line at all.
  Journal(manuellTreffer, tag);
  Journal(manuellAnders, tag.addDays(1));
  Journal(eingangTreffer, tag);

  TZahlungFilterForm dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zahlungen filtern"));
  Waehlen(dialog, ZahlungFilterID::Buchungsdatum, QStringLiteral("="), tag.toString(QStringLiteral("dd.MM.yyyy")),
          tag.toString(QStringLiteral("dd.MM.yyyy")));
  const QString where = dialog.GetSQLWhere();
  // The manual payment of 3 March must be missing although it shares receipt 0 with a hit, while
  // the unjournalled 40.00 comes along through its receipt. The list is in order of creation,
  // which matches the sorted ids as long as new ids ascend.
  EXPECT_EQ(IDs(QStringLiteral("SELECT ZahlungID FROM qryZahlung") + where),
            (QList<int>{manuellTreffer, eingangTreffer, eingangOffen}))
      << where.toStdString();
}

TEST_F(ZahlungseingangFilterFormTest, EveryCriterionsListAndConditionRunsOnItsView)
{
  // the chain of the demo's first operator, chosen in each dialog
  const int konzern = ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = 1"));
  // One filter dialog with the view it filters and an independent query for the rows it should
  // find.
  struct TFall
  {
    const char* Name;
    // Returns a new dialog that the caller owns; the loop puts it straight into a unique_ptr.
    std::function<TFilterForm*()> Neu;
    QString Caption;
    QString Sicht;
    // further views whose rows the dialog's conditions select
    QStringList AuchSichten;
    // Key column read from the view, the counterpart of the id that Erwartet selects.
    QString Schluessel;
    int KonzernGID;
    // Query with %1 for the KonzernID. It reads the base tables rather than the filtered view, so
    // a fault in the view cannot hide on both sides of the comparison.
    QString Erwartet;
  };
  // A payment finds its operator through its engagement first and through its receipt otherwise,
  // hence the LEFT JOINs and the COALESCE. Its ZahlungID > 0 mirrors the fixed start of the
  // composed clause.
  const TFall faelle[] = {
      {"Zahlungseingang",
       [] { return new TZahlungseingangFilterForm; },
       QStringLiteral("ZahlungseingangFilterForm"),
       QStringLiteral("qryZahlungseingang"),
       {QStringLiteral("qryZahlungseingangListe")},
       QStringLiteral("ZahlungseingangID"),
       ZahlungseingangFilterID::Konzern,
       QStringLiteral("SELECT z.ZahlungseingangID FROM Zahlungseingang z JOIN Betreiber b ON b.BetreiberID = "
                      "z.BetreiberID WHERE b.KonzernID = %1")},
      {"Zahlung",
       [] { return new TZahlungFilterForm; },
       QStringLiteral("Zahlungen filtern"),
       QStringLiteral("qryZahlung"),
       {},
       QStringLiteral("ZahlungID"),
       ZahlungFilterID::Konzern,
       QStringLiteral("SELECT z.ZahlungID FROM Zahlung z LEFT JOIN Einsatz e ON e.EinsatzID = z.EinsatzID LEFT JOIN "
                      "Zahlungseingang ze ON ze.ZahlungseingangID = z.ZahlungseingangID JOIN Betreiber b ON "
                      "b.BetreiberID = COALESCE(e.BetreiberID, ze.BetreiberID) WHERE b.KonzernID = %1 AND "
                      "z.ZahlungID > 0")},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Name);
    std::unique_ptr<TFilterForm> dialog(f.Neu());
    EXPECT_EQ(dialog->windowTitle(), f.Caption);
    EXPECT_EQ(dialog->TreeView()->currentItem(), dialog->TreeView()->topLevelItem(0));
    EXPECT_EQ(dialog->TreeView()->topLevelItem(0)->text(0), QStringLiteral("Filter"));
    // Reload runs for each criterion in turn, and the inner trace names the one that throws.
    for (TFilterKriterium* k : dialog->Kriterien()) {
      SCOPED_TRACE(k->Bezeichnung.toStdString());
      EXPECT_NO_THROW(k->Reload());
    }
    // a condition on every column a criterion names: each view has them all
    for (const QString& sicht : QStringList{f.Sicht} + f.AuchSichten) {
      // Only whether the statement runs matters, so the count is thrown away. An unknown column
      // makes the database reject the query even if no row would match.
      const QString probe = QStringLiteral("SELECT count(*) FROM %1 WHERE ").arg(sicht);
      for (TFilterKriterium* k : dialog->Kriterien())
        EXPECT_NO_THROW(ExecSQLInt(probe + k->Feldname + QStringLiteral(" IS NULL")))
            << sicht.toStdString() << ": " << k->Feldname.toStdString();
    }

    Waehlen(*dialog, f.KonzernGID, QStringLiteral("="), QStringLiteral("Konzern"), QString::number(konzern));
    const QList<int> erwartet = IDs(f.Erwartet.arg(konzern));
    // Without this, a filter that finds nothing would pass against an equally empty expectation.
    ASSERT_FALSE(erwartet.isEmpty());
    // The full clause is run on the main view only; the further views are covered by the column
    // probes above.
    EXPECT_EQ(IDs(QStringLiteral("SELECT %1 FROM %2").arg(f.Schluessel, f.Sicht) + dialog->GetSQLWhere()), erwartet);
  }
}

// Every criterion of the receipt filter, chosen in the window's own filter dialog, lists exactly the
// demo receipts it names in the window; none may fail on a column the list does not have.
TEST_F(ZahlungseingangFilterFormTest, EveryReceiptCriterionListsItsReceiptsInTheWindow)
{
  // Lives across all cases and collects what the windows report, so it must exist before the first
  // window opens.
  TFormServicesRecorder meldungen;
  // one demo receipt edited ten days ago: the stamp trigger is held for the back-dating
  const int alt = ExecSQLInt(QStringLiteral("SELECT ZahlungseingangID FROM Zahlungseingang WHERE Belegnummer = "
                                            "'KA 231/2'"));
  // The back-dating below is keyed by this id, so the test stops here if the demo receipt is not
  // found.
  ASSERT_GT(alt, 0);
  ExecSQLCommand(QStringLiteral("ALTER TABLE Zahlungseingang DISABLE TRIGGER trg_zahlungseingang_stamp"));
  // Ten days lies clearly beyond the five-day limit used later, which gives the Bearbeitungsdatum
  // case at least one hit.
  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Bearbeitungsdatum = localtimestamp - interval '10 days' "
                                "WHERE ZahlungseingangID = ?"),
                 {alt});
  ExecSQLCommand(QStringLiteral("ALTER TABLE Zahlungseingang ENABLE TRIGGER trg_zahlungseingang_stamp"));
  // Turns a date the database returns as ISO text into the form typed in the dialog: 2026-03-02
  // becomes 02.03.2026.
  const auto datum = [this](const char* sql) {
    return QDate::fromString(ExecSQLString(QString::fromLatin1(sql)), Qt::ISODate)
        .toString(QStringLiteral("dd.MM.yyyy"));
  };
  // Taken from a demo receipt instead of being fixed, so the case keeps a hit if the demo dates
  // move.
  const QString belegdatum = datum("SELECT Belegdatum::text FROM Zahlungseingang WHERE Belegnummer = 'KA 231/1'");
  const QString vorFuenfTagen = datum("SELECT (localtimestamp - interval '5 days')::date::text");
  const QString konzern = QString::number(
      ExecSQLInt(QStringLiteral("SELECT b.KonzernID FROM Zahlungseingang z JOIN Betreiber b USING (BetreiberID) WHERE "
                                "z.Belegnummer = 'KA 231/1'")));

  // One criterion with the operator and value entered for it, and a query for the receipts that
  // must then be listed.
  struct TFall
  {
    const char* Name;
    int GID;
    QString Operator;
    // Passed on as both display text and value, written as a user would type it, with decimal
    // comma and German date.
    QString Wert;
    // the receipts it names, read from the tables
    QString Erwartet;
  };
  const QString ze = QStringLiteral("SELECT z.ZahlungseingangID FROM Zahlungseingang z ");
  // Input and expectation differ in form on purpose: "ka 645/%" must find 'KA 645/%', and
  // "2000,00" means 2000. For Bearbeitungsdatum, "<=" covers the whole day: if today is the 20th,
  // the limit is the 15th, and a change at 14:00 on the 15th still counts because it lies before
  // the 16th. OhneDatum with "0" is expected to list the receipts that have a Stornodatum.
  const TFall faelle[] = {
      {"Konzern", ZahlungseingangFilterID::Konzern, QStringLiteral("="), konzern,
       ze + QStringLiteral("JOIN Betreiber b USING (BetreiberID) WHERE b.KonzernID = ") + konzern},
      {"Betreiber", ZahlungseingangFilterID::Betreiber, QStringLiteral("="), QStringLiteral("2"),
       ze + QStringLiteral("WHERE z.BetreiberID = 2")},
      // the payer of the statement line, without regard to case, with the user's wildcard
      {"Kontoinhaber", ZahlungseingangFilterID::Kontoinhaber, QStringLiteral("="), QStringLiteral("alpenlicht%"),
       ze
           + QStringLiteral("WHERE EXISTS (SELECT 1 FROM Umsatz u WHERE u.ZahlungseingangID = z.ZahlungseingangID "
                            "AND u.Kontoinhaber ILIKE 'Alpenlicht%')")},
      {"Verleihbank", ZahlungseingangFilterID::Verleihbank, QStringLiteral("="), QStringLiteral("1"),
       ze + QStringLiteral("WHERE z.VerleihbankID = 1")},
      {"Belegdatum", ZahlungseingangFilterID::Belegdatum, QStringLiteral("="), belegdatum,
       ze
           + QStringLiteral("WHERE z.Belegdatum = (SELECT Belegdatum FROM Zahlungseingang WHERE Belegnummer = "
                            "'KA 231/1')")},
      {"Belegnummer", ZahlungseingangFilterID::Belegnummer, QStringLiteral("="), QStringLiteral("ka 645/%"),
       ze + QStringLiteral("WHERE z.Belegnummer LIKE 'KA 645/%'")},
      {"Betrag", ZahlungseingangFilterID::Betrag, QStringLiteral(">="), QStringLiteral("2000,00"),
       ze + QStringLiteral("WHERE z.Betrag >= 2000")},
      {"Restbetrag", ZahlungseingangFilterID::Restbetrag, QStringLiteral("<="), QStringLiteral("0,02"),
       ze + QStringLiteral("WHERE z.Restbetrag <= 0.02")},
      {"Stornodatum", ZahlungseingangFilterID::Stornodatum, TFilterOp::OhneDatum, QStringLiteral("0"),
       ze + QStringLiteral("WHERE z.Stornodatum IS NOT NULL")},
      {"Bearbeitungsdatum", ZahlungseingangFilterID::Bearbeitungsdatum, QStringLiteral("<="), vorFuenfTagen,
       ze + QStringLiteral("WHERE z.Bearbeitungsdatum < localtimestamp::date - 4")},
      {"Zahlungseingangart", ZahlungseingangFilterID::Zahlungseingangart, QStringLiteral("="), QStringLiteral("0"),
       ze + QStringLiteral("WHERE z.ZahlungseingangArtID = 0")},
  };
  const int alle = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Zahlungseingang"));
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Name);
    // receipt 0, the placeholder of payments typed by hand, is never listed
    const QList<int> erwartet =
        IDs(QStringLiteral("SELECT ZahlungseingangID FROM (%1) genannt WHERE ZahlungseingangID > 0").arg(f.Erwartet));
    ASSERT_FALSE(erwartet.isEmpty());
    ASSERT_LT(erwartet.size(), alle) << "the case tells receipts apart";

    // A new window for each case, so no condition from the previous one is still in force.
    TZahlungseingangDisplayForm fenster;
    fenster.show();
    QApplication::processEvents();
    // Set up before the action is triggered, because the modal dialog holds up the trigger call
    // until it is closed. The handler enters the condition and accepts the dialog, which lets the
    // window go on.
    TModalDriver dialog([&](TZahlungseingangFilterForm* filter) {
      Waehlen(*filter, f.GID, f.Operator, f.Wert, f.Wert);
      filter->accept();
    });
    fenster.FilterAuswahlAction->trigger();
    // Had the dialog never appeared, the comparison below would judge a list that no condition had
    // touched.
    ASSERT_TRUE(dialog.Shown());
    QList<int> gelistet;
    // The ids come from the window's own model, not from a second query, so the way from dialog to
    // list is tested as well. They are sorted because the window may show them in another order.
    for (int row = 0; row < fenster.ListModel().rowCount(); ++row)
      gelistet << fenster.ListModel().ID(row);
    std::sort(gelistet.begin(), gelistet.end());
    EXPECT_EQ(gelistet, erwartet) << fenster.ListQuerySQLWhere.toStdString();
    EXPECT_EQ(fenster.ZahlungseingangAnzahl(), erwartet.size());
    // Something reported to the user fails the case even when the listed ids happen to be right.
    EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(QLatin1Char('\n')).toStdString();
    // Emptied for the next case; otherwise one report would also fail every case after it.
    meldungen.Errors.clear();
    meldungen.Messages.clear();
  }
}

// Three criteria offer the same account under different labels. Each is given the value 1, and all
// must produce the same clause and the same payments.
TEST_F(ZahlungseingangFilterFormTest, BankCodeAndAccountNumberPickTheAccountLikeItsName)
{
  QString bedingung;
  QList<int> zeilen;
  // Verleihbank comes first and so supplies the reference that bank code and account number are
  // measured against.
  for (int gid : {ZahlungFilterID::Verleihbank, ZahlungFilterID::BLZ, ZahlungFilterID::Kontonummer}) {
    SCOPED_TRACE(gid);
    TZahlungFilterForm dialog;
    Waehlen(dialog, gid, QStringLiteral("="), QStringLiteral("Konto"), QStringLiteral("1"));
    const QString where = dialog.GetSQLWhere();
    const QList<int> ids = IDs(QStringLiteral("SELECT ZahlungID FROM qryZahlung") + where);
    // True only in the first pass, as the composed clause has text even without conditions.
    if (bedingung.isEmpty()) {
      bedingung = where;
      zeilen = ids;
    }
    EXPECT_EQ(where, bedingung);
    EXPECT_EQ(ids, zeilen);
  }
  // Equality alone would also hold if all three conditions were dropped, so the clause must name
  // the account column and the result must contain rows.
  EXPECT_TRUE(bedingung.contains(QStringLiteral("VerleihbankID")));
  EXPECT_FALSE(zeilen.isEmpty());
}

} // namespace
