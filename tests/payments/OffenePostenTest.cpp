// The open-item lists: the collection list's condition over qryOffenePosten for every selection
// and period (the film condition only for a chosen film), what the conditions keep of the live
// data, and the bookkeeping list with its month end and its rule of building the table only when
// year, month, gross method or company changed.

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "masterdata/VerleihFilmFrame.h"
#include "payments/accounting/OffenePostenBuHFormUnit.h"
#include "payments/accounting/OffenePostenFilterDialogUnit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include "AbrechnungenBuHFixture.h"
#include "ui_OffenePostenBuHForm.h"
#include "ui_OffenePostenFilterDialog.h"

#include <vector>

namespace {

// Calls the text builders directly, without a fixture or a database. The strings are compared
// character by character, so the doubled blanks and the order of the conditions count as well; a
// harmless rearrangement in OffenePostenWhere fails here too.
TEST(TOffenePostenWhereTest, SelectionPeriodAndChoicesInTheirOrder)
{
  struct TFall
  {
    const char* Name;
    // Cases name just the fields they change; the others keep the defaults of the struct. The
    // empty first case therefore shows those defaults: open items with OPStatus >= 1, which
    // differs from Zeitraum = 0, where the period condition drops out.
    TOffenePostenAuswahl Auswahl;
    const char* Where;
  };
  // The period is an index, not a number of days: 1 gives OPStatus >= 1, 4 gives 90 and 5 gives
  // 120. For Auswahl 1 a period adds TBStatus = 3 instead of an age. In the last case VerleihID =
  // 4 and the permitted list IN(4,6) stand side by side, so a chosen distributor does not replace
  // the list.
  const TFall faelle[] = {
      {"open, all due", {}, " WHERE 1=1  AND OP<>0.0  AND OPStatus >= 1 "},
      {"open, all", {.Zeitraum = 0}, " WHERE 1=1  AND OP<>0.0 "},
      {"missing, all due", {.Auswahl = 1}, " WHERE 1=1  AND (TBStatus IN(3,1)) AND TBStatus =  3"},
      {"missing, all", {.Auswahl = 1, .Zeitraum = 0}, " WHERE 1=1  AND (TBStatus IN(3,1))"},
      {"open, 90 days, one operator",
       {.Zeitraum = 4, .BetreiberID = 5},
       " WHERE 1=1  AND OP<>0.0  AND OPStatus >= 90  AND BetreiberID = 5"},
      {"no film chosen is film 0", {.Zeitraum = 0, .FilmID = 0}, " WHERE 1=1  AND OP<>0.0 "},
      {"every choice and box",
       {.Zeitraum = 5,
        .KonzernID = 2,
        .BetreiberID = 3,
        .FirmaID = 1,
        .VerleihID = 4,
        .FilmID = 7,
        .BezirkID = 8,
        .BearbeiterID = 9,
        .OhneZweifelhafte = true,
        .OhneMahnsperre = true,
        .OhneZahlungseingang = true,
        .NurEinzugsermaechtigung = true,
        .ErlaubteVerleihe = QStringLiteral("4,6")},
       " WHERE 1=1  AND OP<>0.0  AND OPStatus >= 120  AND KonzernID = 2 AND BetreiberID = 3 AND FirmaID = 1 AND "
       "VerleihID = 4 AND FilmID = 7 AND BezirkID = 8 AND BearbeiterID = 9 AND Zweifelhaft = 0  AND Mahnsperre = 0  AND "
       "Einzugsermaechtigung = 1  AND UnionID = 1  AND VerleihID IN(4,6)"},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Name);
    EXPECT_EQ(OffenePostenWhere(f.Auswahl), QString::fromUtf8(f.Where));
  }
  EXPECT_EQ(OffenePostenTitel(1), QStringLiteral("Abrechnung fehlt"));
  // Period index 3 reads as 60 days, in step with 4 for 90 and 5 for 120 in the conditions above;
  // the second argument follows after a comma.
  EXPECT_EQ(OffenePostenUntertitel(3, QStringLiteral("Filmverleih")), QStringLiteral("älter als 60 Tage, Filmverleih"));
}

class TOffenePostenTest : public TAbrechnungenBuHDruckFixture
{
protected:
  // Runs a finished condition against the view and returns the distinct statuses in ascending
  // order, so that a test can compare them with a literal list. The condition must bring its own
  // WHERE, because the text is simply put between the table name and ORDER BY.
  static QList<int> Status(const QString& where)
  {
    QList<int> status;
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT DISTINCT TBStatus FROM qryOffenePosten ") + where + " ORDER BY 1");
    while (query.next())
      status << query.value(0).toInt();
    return status;
  }

  int fAlleBetreiber = 0;
};

TEST_F(TOffenePostenTest, TheConditionsKeepWhatTheirTextsSay)
{
  // the demo has settlements missing and overdue (3), missing and not yet due (1), open items of
  // every age and receipts not yet allocated
  EXPECT_EQ(Status(OffenePostenWhere({.Auswahl = 1})), QList<int>{3});
  // Without a period the condition TBStatus = 3 is gone and status 1 comes in as well. The extra
  // parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(Status(OffenePostenWhere({.Auswahl = 1, .Zeitraum = 0})), (QList<int>{1, 3}));
  // open items of every age, and receipts not yet allocated from the receipt module (UnionID 2)
  const QList<int> offen = Status(OffenePostenWhere({.Zeitraum = 0}));
  // Zeitraum 0 leaves OP<>0.0 as the sole condition, so it alone has to keep statuses 1 and 6 out
  // of the list.
  EXPECT_FALSE(offen.contains(1));
  EXPECT_FALSE(offen.contains(6));
  // The count above zero has to come first: it shows that the data holds such receipts, without
  // which the zero in the next check would prove nothing.
  EXPECT_GT(Wert(QStringLiteral("SELECT count(*) FROM qryOffenePosten") + OffenePostenWhere({.Zeitraum = 0})
                 + QStringLiteral(" AND UnionID = 2")),
            0);
  // OhneZahlungseingang adds UnionID = 1, which together with the appended UnionID = 2 can match
  // no row.
  EXPECT_EQ(Wert(QStringLiteral("SELECT count(*) FROM qryOffenePosten")
                 + OffenePostenWhere({.Zeitraum = 0, .OhneZahlungseingang = true})
                 + QStringLiteral(" AND UnionID = 2")),
            0);
  // older than 90 days for one operator: that operator's items of that age only
  const int betreiber = Wert(QStringLiteral("SELECT BetreiberID FROM qryOffenePosten WHERE OP <> 0 AND UnionID = 1 "
                                            "ORDER BY OPStatus DESC LIMIT 1"));
  // The operator comes from the row with the highest OPStatus, so if an open item with UnionID 1
  // has reached 90 days, this query finds some.
  QSqlQuery alt = noxGlobals->Run(QStringLiteral("SELECT BetreiberID, OPStatus, OP FROM qryOffenePosten ")
                                  + OffenePostenWhere({.Zeitraum = 4, .BetreiberID = betreiber}));
  while (alt.next()) {
    EXPECT_EQ(alt.value(0).toInt(), betreiber);
    EXPECT_GE(alt.value(1).toInt(), 90);
    EXPECT_NE(alt.value(2).toString(), QStringLiteral("0.00"));
  }
}

// Drives the dialog through its controls and reads the print job it hands to the recorder, so the
// path from radio groups and combo boxes to title, subtitle and condition is covered, not just the
// text functions.
TEST_F(TOffenePostenTest, CollectionListDialogPrintsItsConditionWithTitleAndPeriod)
{
  TOffenePostenFilterDialog dialog;
  dialog.show();
  QCoreApplication::processEvents();
  Ui::OffenePostenFilterDialog& ui = dialog.Controls();
  // Taken before a chain is chosen, as the size to compare the narrowed list with.
  fAlleBetreiber = ui.BetreiberComboBox->count();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Offene Posten - Filter"));
  EXPECT_EQ(ui.AuswahlRadioGroup->ItemIndex(), 0);
  // Index 1 is the same period that an untouched TOffenePostenAuswahl carries, so dialog and
  // struct start from the same list.
  EXPECT_EQ(ui.ZeitraumRadioGroup->ItemIndex(), 1);
  EXPECT_GT(ui.FormularComboBox->count(), 0);
  KeepScreenshot(dialog, QStringLiteral("offene-posten-filter.png"));
  // a chain narrows the operators to its own
  ui.KonzernComboBox->setCurrentIndex(ui.KonzernComboBox->findData(1));
  const int konzern = ui.KonzernComboBox->currentData().toInt();
  // findData gives -1 when the chain is not in the list, and the current data would then read as
  // 0; the test stops here instead of checking operators against no chain.
  ASSERT_EQ(konzern, 1);
  EXPECT_LT(ui.BetreiberComboBox->count(), fAlleBetreiber);
  // Starts at 1 because the entry at index 0 is not checked as an operator of the chain.
  for (int i = 1; i < ui.BetreiberComboBox->count(); ++i)
    EXPECT_EQ(Wert(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?"),
                   {ui.BetreiberComboBox->itemData(i).toInt()}),
              konzern);
  // Takes the chain back before printing, so that the job is made from the selection and the
  // period set next.
  ui.KonzernComboBox->setCurrentIndex(0);
  ui.AuswahlRadioGroup->SetItemIndex(1);
  ui.ZeitraumRadioGroup->SetItemIndex(0);
  ui.ReportButton->click();
  // An assertion that stops the test, since the lines below read element 0; the recorder's errors
  // tell why no job arrived.
  ASSERT_EQ(Auftraege.size(), 1u) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Auftraege[0].Title, QStringLiteral("Abrechnung fehlt"));
  EXPECT_EQ(Auftraege[0].Subtitle, QStringLiteral("Alle"));
  EXPECT_TRUE(Auftraege[0].SQLWhere.startsWith(QStringLiteral(" WHERE 1=1  AND (TBStatus IN(3,1))")));
  EXPECT_FALSE(Auftraege[0].SQLWhere.contains(QStringLiteral("FilmID")));
  EXPECT_EQ(Auftraege[0].RADOQueryID, ui.FormularComboBox->currentData().toInt());
  // the delivered template's statement runs under the dialog's condition
  const QString sql = QStringLiteral("SELECT count(*) FROM (SELECT * FROM qryOffenePosten ") + Auftraege[0].SQLWhere
                      + QStringLiteral(") x");
  // Running the condition inside a subquery shows that the database accepts it and that it leaves
  // rows to print.
  EXPECT_GT(Wert(sql), 0);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(TOffenePostenTest, BookkeepingListBuildsOnlyWhenDirtyAndDueByTheMonthsEnd)
{
  // December is the month whose end must not slip into a wrong year: month 12 of 2024 has to give
  // 2024-12-31.
  TOffenePostenBuHAuswahl dezember;
  dezember.Jahr = 2024;
  dezember.Monat = 12;
  dezember.NurFaellige = true;
  EXPECT_EQ(OffenePostenBuHWhere(dezember),
            QStringLiteral(" WHERE Restbetrag <> 0.0  AND  Zahlungstermin  <= DATE '2024-12-31'"));
  EXPECT_TRUE(OffenePostenBuHUntertitel(dezember).startsWith(QStringLiteral("Alle fälligen, Stand Dez")));

  const int offen = NeuerEinsatz(FilmA, QDate(Y, 1, 15));
  // One open row of 100.00 plus 19.00, so 119.00 is the remaining amount looked for in the built
  // table further down.
  Zeile(offen, Periode(1), 1, 0, "100.00", "19.00", "119.00");
  TOffenePostenBuHForm dialog;
  dialog.show();
  QCoreApplication::processEvents();
  Ui::OffenePostenBuHForm& ui = dialog.Controls();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Offene Posten (Buchhaltungsmodul)"));
  EXPECT_EQ(ui.JahrComboBox->count(), 5);
  // The preset month follows the server's date, not the workstation's clock; the index counts from
  // 0, hence the minus one.
  EXPECT_EQ(ui.MonatComboBox->currentIndex(), GetServerDate().month() - 1);
  EXPECT_EQ(ui.BruttoRadioGroup->ItemIndex(), 3);
  KeepScreenshot(dialog, QStringLiteral("offene-posten-buh.png"));
  // The fixture's year is appended and picked by its position at the end, so the test does not
  // depend on which five years the dialog offers.
  ui.JahrComboBox->addItem(QString::number(Y), Y);
  ui.JahrComboBox->setCurrentIndex(ui.JahrComboBox->count() - 1);
  // Index 1 is February, so items due up to the last day of February belong to the list.
  ui.MonatComboBox->setCurrentIndex(1);
  ui.VerleihFilmFrame->SetFirmaID(0);
  ui.RadioGroup->SetItemIndex(1);
  EXPECT_TRUE(dialog.DruckenClick());
  ASSERT_EQ(Auftraege.size(), 1u) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Auftraege[0].Title, QStringLiteral("Offene Posten (BuH)"));
  // The last day is reckoned as 1 March minus one day, which gives the 28th or the 29th depending
  // on the year.
  EXPECT_EQ(Auftraege[0].SQLWhere, QStringLiteral(" WHERE Restbetrag <> 0.0  AND  Zahlungstermin  <= DATE '")
                                       + QDate(Y, 3, 1).addDays(-1).toString(Qt::ISODate) + QLatin1Char('\''));
  // the payment month is not closed: warned, printed all the same
  EXPECT_TRUE(noxGlobals->ZRLog().join(QLatin1Char('\n')).contains(QStringLiteral("ACHTUNG! Buchungszeitraum")));
  // mode 1 with the remaining amount by age at the end of February
  QSqlQuery row = noxGlobals->Run(
      QStringLiteral("SELECT Restbetrag::text, OP30::text FROM tmp_OffenePostenBuH WHERE EinsatzID = ?"), {offen});
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toString(), QStringLiteral("119.00"));
  // The whole remaining amount stands in OP30, so nothing of the 119.00 was put into another age
  // column.
  EXPECT_EQ(row.value(1).toString(), QStringLiteral("119.00"));

  // Marks the rows of the built table. A rebuild writes them anew without the mark, so the number
  // of marked rows tells whether the table was built again.
  ExecSQLCommand(QStringLiteral("UPDATE tmp_OffenePostenBuH SET Info = 'Markierung'"));
  const auto markiert = [] {
    return Wert(QStringLiteral("SELECT count(*) FROM tmp_OffenePostenBuH WHERE Info = 'Markierung'"));
  };
  dialog.DruckenClick();
  EXPECT_GT(markiert(), 0) << "printed twice without a change, built twice";
  // The choice between all and due items only changes the condition of the print, so the table and
  // its marks must survive it.
  ui.RadioGroup->SetItemIndex(0);
  dialog.DruckenClick();
  EXPECT_GT(markiert(), 0);
  // The month is one of the values the table is built from; the marks have to be gone after this
  // print.
  ui.MonatComboBox->setCurrentIndex(2);
  dialog.DruckenClick();
  EXPECT_EQ(markiert(), 0);
  // another company: built anew, restricted to it
  ExecSQLCommand(QStringLiteral("UPDATE tmp_OffenePostenBuH SET Info = 'Markierung'"));
  // The rebuild for the month wiped the marks, which is why they were set again before the company
  // changes.
  ui.VerleihFilmFrame->SetFirmaID(1);
  dialog.DruckenClick();
  EXPECT_EQ(markiert(), 0);
  EXPECT_EQ(Wert(QStringLiteral("SELECT count(*) FROM tmp_OffenePostenBuH WHERE FirmaID <> 1")), 0);
  // Five calls of DruckenClick gave five jobs: skipping the build must not skip the print.
  EXPECT_EQ(Auftraege.size(), 5u);
}

} // namespace
