// The criteria filters of receipts and payments: their clauses, run against the views they filter,
// the booking date of manual payments, and the bank account picked by name, code or number.

#include "payments/module/ZahlungFilterFormUnit.h"
#include "payments/module/ZahlungseingangFilterFormUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "support/TestDatabase.h"
#include "support/ZahlungOhneJournal.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace {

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

TEST(ZahlungFilterWhereTest, ConditionsJoinInTheirOrderAndTheBookingDateByReceipt)
{
  EXPECT_EQ(ComposeZahlungWhere({}), QStringLiteral(" WHERE (ZahlungID > 0  )"));
  EXPECT_EQ(ComposeZahlungWhere({{ZahlungFilterID::Betrag, QString()}}), QStringLiteral(" WHERE (ZahlungID > 0  )"));

  const QMap<int, QString> alle{{ZahlungFilterID::Zahlungseingangart, QStringLiteral("A")},
                                {ZahlungFilterID::Betrag, QStringLiteral("T")},
                                {ZahlungFilterID::Buchungsdatum, QStringLiteral("D")},
                                {ZahlungFilterID::Belegdatum, QStringLiteral("G")},
                                {ZahlungFilterID::Kontonummer, QStringLiteral("N")},
                                {ZahlungFilterID::BLZ, QStringLiteral("L")},
                                {ZahlungFilterID::Verleihbank, QStringLiteral("V")},
                                {ZahlungFilterID::Betreiber, QStringLiteral("B")},
                                {ZahlungFilterID::Konzern, QStringLiteral("K")}};
  EXPECT_EQ(ComposeZahlungWhere(alle),
            QStringLiteral(" WHERE (ZahlungID > 0  AND (K)  AND (B)  AND (V)  AND (L)  AND (N)  AND (G)  AND (T)  AND "
                           "(ZahlungseingangID IN (SELECT ZahlungseingangID FROM qryZahlung WHERE ZahlungseingangID > "
                           "0 AND (D)) OR (ZahlungseingangID = 0 AND (D)))  AND (A)  )"));
}

class ZahlungseingangFilterFormTest : public TDatabaseTest
{
protected:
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
    TTransactionScope scope;
    const int id =
        ExecSQL(QStringLiteral("INSERT INTO Zahlung (EinsatzID, ZahlungseingangID, BruttoBetrag, Belegdatum) "
                               "VALUES (1, ?, ?, current_date) RETURNING ZahlungID"),
                {zeID, betrag});
    scope.Commit();
    return id;
  }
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
  OhneGeldPruefung("Journalzeilen von Hand gesetzt, eine Zahlung absichtlich nicht im Journal");
  const QDate tag(2026, 3, 2);
  // two manual payments share receipt 0; a receipt's second payment is not journalled yet
  const int manuellTreffer = Zahlung(0, QStringLiteral("10.00"));
  const int manuellAnders = Zahlung(0, QStringLiteral("20.00"));
  const int ze = ExecSQL(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag) "
                                        "VALUES (1, 1, current_date, 100) RETURNING ZahlungseingangID"));
  const int eingangTreffer = Zahlung(ze, QStringLiteral("60.00"));
  const int eingangOffen = Zahlung(ze, QStringLiteral("40.00"));
  for (const int zahlung : {manuellTreffer, manuellAnders, eingangTreffer, eingangOffen})
    ZahlungAusDemJournal(zahlung);
  Journal(manuellTreffer, tag);
  Journal(manuellAnders, tag.addDays(1));
  Journal(eingangTreffer, tag);

  TZahlungFilterForm dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zahlungen filtern"));
  Waehlen(dialog, ZahlungFilterID::Buchungsdatum, QStringLiteral("="), tag.toString(QStringLiteral("dd.MM.yyyy")),
          tag.toString(QStringLiteral("dd.MM.yyyy")));
  const QString where = dialog.GetSQLWhere();
  EXPECT_EQ(IDs(QStringLiteral("SELECT ZahlungID FROM qryZahlung") + where),
            (QList<int>{manuellTreffer, eingangTreffer, eingangOffen}))
      << where.toStdString();
}

TEST_F(ZahlungseingangFilterFormTest, EveryCriterionsListAndConditionRunsOnItsView)
{
  // the chain of the demo's first operator, chosen in each dialog
  const int konzern = ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = 1"));
  struct TFall
  {
    const char* Name;
    std::function<TFilterForm*()> Neu;
    QString Caption;
    QString Sicht;
    QString Schluessel;
    int KonzernGID;
    QString Erwartet;
  };
  const TFall faelle[] = {
      {"Zahlungseingang", [] { return new TZahlungseingangFilterForm; }, QStringLiteral("ZahlungseingangFilterForm"),
       QStringLiteral("qryZahlungseingang"), QStringLiteral("ZahlungseingangID"), ZahlungseingangFilterID::Konzern,
       QStringLiteral("SELECT z.ZahlungseingangID FROM Zahlungseingang z JOIN Betreiber b ON b.BetreiberID = "
                      "z.BetreiberID WHERE b.KonzernID = %1")},
      {"Zahlung", [] { return new TZahlungFilterForm; }, QStringLiteral("Zahlungen filtern"),
       QStringLiteral("qryZahlung"), QStringLiteral("ZahlungID"), ZahlungFilterID::Konzern,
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
    for (TFilterKriterium* k : dialog->Kriterien()) {
      SCOPED_TRACE(k->Bezeichnung.toStdString());
      EXPECT_NO_THROW(k->Reload());
    }
    // a condition on every column a criterion names: the view has them all
    const QString probe = QStringLiteral("SELECT count(*) FROM %1 WHERE ").arg(f.Sicht);
    for (TFilterKriterium* k : dialog->Kriterien())
      EXPECT_NO_THROW(ExecSQLInt(probe + k->Feldname + QStringLiteral(" IS NULL"))) << k->Feldname.toStdString();

    Waehlen(*dialog, f.KonzernGID, QStringLiteral("="), QStringLiteral("Konzern"), QString::number(konzern));
    const QList<int> erwartet = IDs(f.Erwartet.arg(konzern));
    ASSERT_FALSE(erwartet.isEmpty());
    EXPECT_EQ(IDs(QStringLiteral("SELECT %1 FROM %2").arg(f.Schluessel, f.Sicht) + dialog->GetSQLWhere()), erwartet);
  }
}

TEST_F(ZahlungseingangFilterFormTest, BankCodeAndAccountNumberPickTheAccountLikeItsName)
{
  QString bedingung;
  QList<int> zeilen;
  for (int gid : {ZahlungFilterID::Verleihbank, ZahlungFilterID::BLZ, ZahlungFilterID::Kontonummer}) {
    SCOPED_TRACE(gid);
    TZahlungFilterForm dialog;
    Waehlen(dialog, gid, QStringLiteral("="), QStringLiteral("Konto"), QStringLiteral("1"));
    const QString where = dialog.GetSQLWhere();
    const QList<int> ids = IDs(QStringLiteral("SELECT ZahlungID FROM qryZahlung") + where);
    if (bedingung.isEmpty()) {
      bedingung = where;
      zeilen = ids;
    }
    EXPECT_EQ(where, bedingung);
    EXPECT_EQ(ids, zeilen);
  }
  EXPECT_TRUE(bedingung.contains(QStringLiteral("VerleihbankID")));
  EXPECT_FALSE(zeilen.isEmpty());
}

} // namespace
