// The receipt module's actions that make receipts and payments, over the demo data: "Neu aus TB-Nr."
// for a collective invoice of three engagements through the pick list, the status question, the
// quick entry and the payment that follows it, "Neu aus OP Liste", the assistant, "Einsatz ausgl."
// and the receipt edit form; and the open-item pick list with its sorting and its modes.

#include "payments/module/ZEAssistentUnit.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "payments/receipts/OffenePostenListeUnit.h"
#include "payments/receipts/TBSuchenZEUnit.h"
#include "payments/receipts/ZEBetreiberUebernehmenUnit.h"
#include "payments/receipts/ZahlungseingangDatenUnit.h"
#include "payments/receipts/ZahlungseingangNeuaufnahmeUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/TDatumFrameV2.h"
#include "framework/forms/noxAction.h"
#include "shell/TBSuchenUnit.h"
#include "support/BuchungDiesesJahres.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <memory>

namespace {

// Each test drives the receipt window through its own actions. An action that opens a modal dialog
// returns only after that dialog has closed, so the TModalDriver that operates it must exist
// before the action is triggered. Results are then checked in three places: the database, the
// messages and questions recorded by fServices, and the window's own state.
class ZahlungseingangNeuTest : public TDatabaseTest
{
protected:
  // the quick entry's default bank is the active company's, read from the caches
  void SetUp() override
  {
    // The base comes first because the cache loader on the next line takes its session.
    TDatabaseTest::SetUp();
    fCaches = LoadSessionCaches(Session());
  }
  void TearDown() override
  {
    // The window is destroyed while the caches and the database session it was opened with still
    // exist. The search services are global and outlive a test: one test installs a lambda that
    // refers to a dialog on its own stack, and that reference would dangle in the next test if it
    // were not cleared here.
    fForm.reset();
    TBSuchenServices() = {};
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  int Int(const QString& sql, const QVariantList& params = {}) { return ExecSQLInt(sql, params); }
  // The year is not part of the lookup, so it suits booking numbers that occur in one year only;
  // where the year matters a test queries with TBJahr itself.
  int Einsatz(int tbNr, int tbWoche)
  {
    return Int(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBWoche = ?"), {tbNr, tbWoche});
  }
  // The year of a demo booking: the year its first week plays in, which follows the demo's anchor.
  int Jahr(int tbNr)
  {
    return Int(QStringLiteral("SELECT TBJahr FROM Einsatz WHERE TBNr = ? AND TBWoche = 1"), {tbNr});
  }
  // Week 1 of a demo booking as the lists write it ("6106-1/26") or as a payer does ("6106-1-26").
  QString TB(int tbNr, QChar trenner = QLatin1Char('/'))
  {
    // For 6106 in 2026 this gives "6106-1/26". The field width of 2 filled with zeros keeps a year
    // such as 2005 as "05".
    return QStringLiteral("%1-1%2%3").arg(tbNr).arg(trenner).arg(Jahr(tbNr) % 100, 2, 10, QLatin1Char('0'));
  }
  TnoxBetrag Betrag(const QString& sql, const QVariantList& params)
  {
    // The queries cast the amount to text, so no floating-point value comes between the database
    // and the comparison.
    return TnoxBetrag::FromText(ExecSQLString(sql, params));
  }
  int NeuerZE(int betreiberID, const QString& betrag, const QString& zweck = QString())
  {
    // The receipt is dated yesterday and booked on bank 1. Tests pass operator 0 for a receipt
    // that has none yet, which is the state in which an operator can be taken over from an
    // engagement.
    return ExecSQL(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, "
                                  "Verwendungszweck) VALUES (?, 1, current_date - 1, ?, ?) RETURNING "
                                  "ZahlungseingangID"),
                   {betreiberID, betrag, zweck});
  }
  // The demo receipt that pays Rheinkino's three invoices, and the number of the first.
  int SammelZE()
  {
    // The receipt is found by the start of its reference text, so tests need not know its ID; the
    // caller checks that one was found.
    return Int(QStringLiteral("SELECT ZahlungseingangID FROM Zahlungseingang WHERE Verwendungszweck LIKE "
                              "'Sammelzahlung RE %'"));
  }
  QString SammelRechnung()
  {
    // Number and two-digit year of the document date, so number 512 from 2026 would come out as
    // "512/26", ready to be typed after "RE ".
    return ExecSQLString(QStringLiteral("SELECT Rechnungsnummer || '/' || to_char(Belegdatum, 'YY') FROM Einsatz "
                                        "WHERE TBNr = 6106 AND TBWoche = 1"));
  }
  // The other two invoices under the number of the first, as a collective invoice of the three
  // engagements carries it (the demo numbers each week on its own).
  void SammelRechnungAusDreiEinsaetzen()
  {
    // Alias e is the single row of 6106 that supplies the number, and w is the pair that receives
    // it, so the missing join between the two is intended. Only the TBDruck rows with Art 8 are
    // changed.
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck t SET Rechnungsnummer = e.Rechnungsnummer FROM Einsatz e, Einsatz w "
                                  "WHERE e.TBNr = 6106 AND e.TBWoche = 1 AND w.TBNr IN (6107, 6108) AND w.TBWoche = 1 "
                                  "AND t.EinsatzID = w.EinsatzID AND t.Art = 8"));
  }
  QList<int> Zahlungen(int ze)
  {
    QList<int> einsaetze;
    // Ordering by ZahlungID lets a test compare the sequence in which the payments were created as
    // well as the engagements they went to.
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT EinsatzID FROM Zahlung WHERE ZahlungseingangID = ? ORDER BY ZahlungID"), {ze});
    while (query.next())
      einsaetze << query.value(0).toInt();
    return einsaetze;
  }

  // With a receipt ID the window is opened and that receipt selected; with 0 it stays as it opens.
  // A second call in the same test destroys the earlier window, so a reference kept from the first
  // call must not be used afterwards.
  TZahlungseingangDisplayForm& Fenster(int ze = 0)
  {
    fForm = std::make_unique<TZahlungseingangDisplayForm>();
    fForm->show();
    QApplication::processEvents();
    if (ze > 0) {
      // The list is switched first, so the receipt is looked up among the rows this action lists.
      // The click handler is called directly after the selection, and the check on ActiveItem
      // reports a receipt that was not reached before later checks fail for less obvious reasons.
      fForm->AlleOffenenAction->trigger();
      fForm->SelectListItem(ze);
      fForm->ListViewClick();
      EXPECT_EQ(fForm->ActiveItem, ze);
    }
    return *fForm;
  }

  // Held for the whole test, because forms opened during it read their defaults from these caches.
  std::unique_ptr<TVirtualTableData> fCaches;
  // Collects the messages and questions the forms raise and supplies the prepared answers.
  // GoogleTest builds a new fixture object for each test, so the lists start empty.
  TFormServicesRecorder fServices;
  std::unique_ptr<TZahlungseingangDisplayForm> fForm;
};

} // namespace

// ---- "Neu aus TB-Nr." -----------------------------------------------------------------------------

TEST_F(ZahlungseingangNeuTest, AnInvoiceOfThreeEngagementsIsPickedFromTheListAndItsOperatorTakenOver)
{
  const int ze = SammelZE();
  ASSERT_GT(ze, 0);
  // This has to happen before the number is searched, otherwise the invoice would lead to one
  // engagement and the pick list would not show three rows.
  SammelRechnungAusDreiEinsaetzen();
  // The middle one of the three bookings is chosen, and it is later found by its ID, so the
  // outcome does not depend on the row order.
  const int gewaehlt = Einsatz(6107, 1);
  // Remainder and operator are read before the action runs, because the payment itself changes the
  // remainder it is compared with.
  const TnoxBetrag offen =
      Betrag(QStringLiteral("SELECT Restbetrag::text FROM qryEinsatz WHERE EinsatzID = ?"), {gewaehlt});
  const int betreiber = Int(QStringLiteral("SELECT BetreiberID FROM Einsatz WHERE EinsatzID = ?"), {gewaehlt});
  // The receipt's own date, two days back. The number dialog must show it locked, and the payment
  // must carry it in the end.
  const QDate belegdatum = QDate::currentDate().addDays(-2);
  TZahlungseingangDisplayForm& form = Fenster(ze);

  // The inner drivers live out here so that they survive the callbacks that create them and can
  // still be asked whether their dialog appeared.
  std::unique_ptr<TModalDriver> liste;
  std::unique_ptr<TModalDriver> frage;
  QStringList gesehen;
  // Three dialogs are nested: number, pick list, operator question. Each callback prepares the
  // driver for the next dialog and only then presses OK, since that click does not return until
  // the next dialog is done.
  TModalDriver nummer([&](TTBSuchenZEDialog* d) {
    gesehen << d->windowTitle() << d->Frame()->TBNrEdit()->text();
    EXPECT_TRUE(d->DatumFrame()->BelegdatumGesperrt());
    EXPECT_EQ(d->Belegdatum, belegdatum);
    // The "RE " in front makes the entry an invoice number instead of a booking number.
    d->Frame()->TBNrEdit()->setText(QStringLiteral("RE ") + SammelRechnung());
    KeepScreenshot(*d, QStringLiteral("tb-nummer-zuweisen.png"));
    liste = std::make_unique<TModalDriver>([&](TOffenePostenListeForm* l) {
      QTreeWidget* grid = l->OPGrid();
      gesehen << l->windowTitle() << QString::number(grid->topLevelItemCount());
      EXPECT_FALSE(l->DatumFrame()->isVisibleTo(l)) << "mode 2 hides the date";
      EXPECT_TRUE(l->OKButton()->isEnabled());
      KeepScreenshot(*l, QStringLiteral("offene-posten-rechnung.png"));
      // The row is looked up through the ID column, which stays valid however the list is sorted.
      for (int i = 0; i < grid->topLevelItemCount(); ++i)
        if (grid->topLevelItem(i)->text(TOffenePostenListeForm::sEinsatzID).toInt() == gewaehlt)
          grid->setCurrentItem(grid->topLevelItem(i));
      frage = std::make_unique<TModalDriver>([&](TZEBetreiberUebernehmenForm* f) {
        gesehen << f->BetreiberLabel()->text();
        KeepScreenshot(*f, QStringLiteral("betreiber-uebernehmen.png"));
        EXPECT_TRUE(f->StammdatenCheckBox()->isChecked());
        EXPECT_TRUE(f->OKFuerAlleButton()->isHidden()) << "one engagement: nothing to answer for all";
        f->OKButton()->click();
      });
      l->OKButton()->click();
    });
    d->OKButtonClick();
  });
  form.ZahlungNeuTBAction->trigger();
  ASSERT_TRUE(nummer.Shown());
  ASSERT_TRUE(liste && liste->Shown());
  ASSERT_TRUE(frage && frage->Shown());
  // The entries were appended as the dialogs opened, so this one comparison covers their titles,
  // their order, the empty number field, the three rows and the operator offered. The field is
  // empty although the receipt's text names invoices, because that text holds no booking number.
  EXPECT_EQ(gesehen, (QStringList{QStringLiteral("TB Nummer zuweisen"), QString(), QStringLiteral("Offene Posten"),
                                  QStringLiteral("3"),
                                  QStringLiteral("Aus TB ermittelter Betreiber: ")
                                      + ExecSQLString(QStringLiteral("SELECT Betreiber FROM Betreiber WHERE "
                                                                     "BetreiberID = ?"),
                                                      {betreiber})}));
  EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QStringLiteral(" / ")).toStdString();

  EXPECT_EQ(Zahlungen(ze), QList<int>{gewaehlt});
  const QVariantList zahlung = ExecSQLRow(
      *noxGlobals, QStringLiteral("SELECT BruttoBetrag::text, Belegdatum FROM Zahlung WHERE ZahlungseingangID = ?"),
      {ze});
  // The payment equals the remainder of the picked engagement as it stood before, not the amount
  // of the receipt.
  EXPECT_EQ(TnoxBetrag::FromVariant(zahlung.value(0)), offen);
  EXPECT_EQ(zahlung.value(1).toDate(), belegdatum);
  EXPECT_EQ(Int(QStringLiteral("SELECT BetreiberID FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}),
            betreiber);
  // the window shows the payment, located, and the receipt's row its operator
  EXPECT_EQ(form.ActiveItem, ze);
  // The value is an index into Zahlungen(). The assertion must come before the cast to size_t,
  // which would turn a negative index into a huge one.
  ASSERT_GE(form.AktuelleZahlung(), 0);
  EXPECT_EQ(form.Zahlungen()[size_t(form.AktuelleZahlung())].ID("EinsatzID"), gewaehlt);
  const int row = form.ListModel().RowOfID(ze);
  ASSERT_GE(row, 0);
  // The list row is read from the model without reloading the window here, so it shows that the
  // action itself refreshed the row.
  EXPECT_EQ(form.ListModel().Text(row, 1),
            ExecSQLString(QStringLiteral("SELECT Betreiber FROM Betreiber WHERE BetreiberID = ?"), {betreiber}));
}

// A paid, overpaid, cancelled or licence-settled engagement asks first; No pays nothing, but the
// operator is still offered.
TEST_F(ZahlungseingangNeuTest, AnEngagementThatIsPaidAsksBeforeThePaymentAndStillOffersTheOperator)
{
  // One engagement per status, with the answer given to the question and the wording expected for
  // it.
  struct TFall
  {
    int TBNr;
    int TBWoche;
    bool Ja;
    const char* Frage;
  };
  // The paid engagement is answered with No and the cancelled one with Yes, so both outcomes are
  // covered: no payment at all, and a payment in spite of the warning.
  const TFall faelle[] = {
      {7402, 1, false, "Der Einsatz ist bereits bezahlt"},
      {6, 1, true, "Der Einsatz ist storniert"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Frage);
    const int jahr = Jahr(fall.TBNr);
    const int einsatz =
        Int(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBWoche = ? AND TBJahr = ?"),
            {fall.TBNr, fall.TBWoche, jahr});
    ASSERT_GT(einsatz, 0);
    // The reference text carries the full number, for example "TB 7402-1-2026", from which the
    // dialog fills its field with "7402,1,2026".
    const int ze =
        NeuerZE(0, QStringLiteral("100.00"), QStringLiteral("TB %1-%2-%3").arg(fall.TBNr).arg(fall.TBWoche).arg(jahr));
    TZahlungseingangDisplayForm& form = Fenster(ze);
    // The recorder keeps collecting across the rounds of the loop; without clearing, the second
    // case would also see the question of the first.
    fServices.Questions.clear();
    fServices.Answers = {fall.Ja};
    QString vorbelegt;
    std::unique_ptr<TModalDriver> uebernahme;
    TModalDriver nummer([&](TTBSuchenZEDialog* d) {
      vorbelegt = d->Frame()->TBNrEdit()->text();
      // The takeover is cancelled on purpose, so that the receipt must still have operator 0 at
      // the end of the round whatever the answer was.
      uebernahme =
          std::make_unique<TModalDriver>([](TZEBetreiberUebernehmenForm* f) { f->AbbrechenButton()->click(); });
      d->OKButtonClick();
    });
    form.ZahlungNeuTBAction->trigger();
    EXPECT_EQ(vorbelegt, QStringLiteral("%1,%2,%3").arg(fall.TBNr).arg(fall.TBWoche).arg(jahr));
    EXPECT_EQ(fServices.Questions, QStringList{QStringLiteral("Achtung!: ") + QString::fromUtf8(fall.Frage)
                                               + QStringLiteral(". Wollen Sie die Zahlung trotzdem zuweisen?")});
    EXPECT_EQ(Zahlungen(ze), fall.Ja ? QList<int>{einsatz} : QList<int>{});
    ASSERT_TRUE(uebernahme);
    EXPECT_TRUE(uebernahme->Shown()) << "the operator is offered either way";
    EXPECT_EQ(Int(QStringLiteral("SELECT BetreiberID FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}), 0);
  }
}

// Neither entry finds an engagement: one is an invoice number, the other a full booking number
// written with blanks. Each must produce its own message and no payment.
TEST_F(ZahlungseingangNeuTest, AnInvoiceNumberWithoutEngagementOrAnUnknownBookingIsSaid)
{
  const int ze = NeuerZE(1, QStringLiteral("100.00"));
  TZahlungseingangDisplayForm& form = Fenster(ze);
  // A new driver is built in each round because each trigger opens a new dialog. The messages pile
  // up in the recorder and are compared together after the loop, in the order of the entries.
  for (const QString& eingabe : {QStringLiteral("RE 99999"), QStringLiteral("99999 3 2020")}) {
    TModalDriver nummer([&](TTBSuchenZEDialog* d) {
      d->Frame()->TBNrEdit()->setText(eingabe);
      d->OKButtonClick();
    });
    form.ZahlungNeuTBAction->trigger();
  }
  EXPECT_EQ(fServices.Messages,
            (QStringList{QStringLiteral("Es ist kein Einsatz für Rechnungsnummer 99999 auffindbar."),
                         QStringLiteral("99999-3/2020 nicht vorhanden")}));
  EXPECT_TRUE(Zahlungen(ze).isEmpty());
}

// A bare booking number and one Enter: the number is completed to week 1 of this year, shown as the
// lists write it, and the payment goes to that engagement at once.
TEST_F(ZahlungseingangNeuTest, ABareBookingNumberAndOneEnterPayTheEngagementOfWeekOneOfThisYear)
{
  // Taken from today's date and not from the demo data, whose years follow the anchor and may
  // differ from the year a bare number is completed with.
  const int jahr = QDate::currentDate().year();
  const TBuchungDiesesJahres buchung = NeueBuchungDiesesJahres(*noxGlobals);
  ASSERT_GT(buchung.EinsatzID, 0);
  const QString nummer = QString::number(buchung.TBNr);
  // The receipt already has the operator of the booking, so no takeover dialog is prepared. Its
  // text holds no number, so the field starts empty for the typing below.
  const int ze = NeuerZE(buchung.BetreiberID, QStringLiteral("100.00"), QStringLiteral("Miete"));
  TZahlungseingangDisplayForm& form = Fenster(ze);
  QString gezeigt;
  TModalDriver eingabe([&](TTBSuchenZEDialog* d) {
    TnoxEdit* feld = d->Frame()->TBNrEdit();
    // Real key events are sent instead of setText, so that the Return key takes the same path as
    // for a user.
    QTest::keyClicks(feld, nummer);
    QTest::keyClick(feld, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible()) << "one Enter takes the number";
    gezeigt = feld->text();
  });
  form.ZahlungNeuTBAction->trigger();
  ASSERT_TRUE(eingabe.Shown());
  // For booking 500 in 2026 the field would read "500-1/26".
  EXPECT_EQ(gezeigt, nummer + QStringLiteral("-1/") + QString::number(jahr % 100).rightJustified(2, QLatin1Char('0')));
  EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(Zahlungen(ze), QList<int>{buchung.EinsatzID});
  EXPECT_EQ(form.AktEinsatzID, buchung.EinsatzID);
}

// ---- quick entry ----------------------------------------------------------------------------------

// The booking number in the reference text names the engagement: its operator replaces the one
// chosen, the receipt is stored with its whole amount open, and its payment follows at once.
TEST_F(ZahlungseingangNeuTest, QuickEntryTakesTheEngagementsOperatorAndItsPaymentFollows)
{
  // Film, theatre, house and terms are copied from a demo engagement, while number, week, year and
  // dates are fixed. The new row belongs to operator 2, so it can be told apart from operator 1
  // chosen in the form.
  const int vorlage = Einsatz(6106, 1);
  const int betreiber = 2;
  const int einsatz = ExecSQL(
      QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                     "TerminVon, TerminBis, LMSatz, LMGarantie, VorstellungenTag) SELECT 1234, 12, 2024, FilmID, "
                     "TheaterID, HausID, ?, DATE '2024-03-21', DATE '2024-03-27', LMSatz, LMGarantie, "
                     "VorstellungenTag FROM Einsatz WHERE EinsatzID = ? RETURNING EinsatzID"),
      {betreiber, vorlage});
  ASSERT_GT(einsatz, 0);
  TZahlungseingangDisplayForm& form = Fenster();
  const QDate datum = QDate::currentDate().addDays(-4);

  // Declared outside the callback because the number dialog may appear after the entry form's
  // callback has ended, but still before the action returns.
  std::unique_ptr<TModalDriver> nummer;
  QString vorbelegt;
  TModalDriver erfassung([&](TZahlungseingangDatenNeuaufnahmeForm* f) {
    EXPECT_TRUE(f->windowTitle().startsWith(QStringLiteral("Zahlungseingang"))) << f->windowTitle().toStdString();
    EXPECT_EQ(f->ZahlungseingangartIDComboBox()->ItemKey(), 1);
    EXPECT_EQ(f->DateTimePicker()->maximumDate(), QDate::currentDate());
    f->DateTimePicker()->setDate(datum);
    f->BetragEdit()->setText(QStringLiteral("750,00"));
    // Operator 1 is set before the text is entered, so the check further down can show that the
    // number in the text overrides a choice already made.
    f->BetreiberIDComboBox()->SetItemKey(1);
    // The number is written with blanks and a two-digit year: "1234 - 12 / 24" must be read as
    // booking 1234, week 12, year 2024.
    f->VerwendungszweckMemo()->setPlainText(QStringLiteral("Miete TB 1234 - 12 / 24 danke"));
    f->BelegnummerEdit()->setText(QStringLiteral("KA 77"));
    QApplication::processEvents();
    KeepScreenshot(*f, QStringLiteral("zahlungseingang-schnellerfassung.png"));
    nummer = std::make_unique<TModalDriver>([&](TTBSuchenZEDialog* d) {
      vorbelegt = d->Frame()->TBNrEdit()->text();
      d->OKButtonClick();
    });
    f->OKClick();
  });
  form.NeuaufnahmeAction->trigger();
  ASSERT_TRUE(erfassung.Shown());
  ASSERT_TRUE(nummer && nummer->Shown()) << "the engagement named: its payment follows";
  EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QStringLiteral(" / ")).toStdString();

  // The action does not hand out the new ID. The highest one is the receipt just stored, as
  // nothing else has inserted a receipt since.
  const int ze = Int(QStringLiteral("SELECT max(ZahlungseingangID) FROM Zahlungseingang"));
  const QVariantList zeile = ExecSQLRow(*noxGlobals,
                                        QStringLiteral("SELECT BetreiberID, Betrag::text, Belegdatum, Belegnummer, "
                                                       "ZahlungseingangArtID FROM Zahlungseingang WHERE "
                                                       "ZahlungseingangID = ?"),
                                        {ze});
  EXPECT_EQ(zeile.value(0).toInt(), betreiber) << "the engagement's operator replaces the one chosen";
  EXPECT_EQ(zeile.value(1).toString(), QStringLiteral("750.00"));
  EXPECT_EQ(zeile.value(2).toDate(), datum);
  EXPECT_EQ(zeile.value(3).toString(), QStringLiteral("KA 77"));
  EXPECT_EQ(zeile.value(4).toInt(), 1);
  EXPECT_EQ(vorbelegt, QStringLiteral("1234,12,2024"));
  EXPECT_EQ(Zahlungen(ze), QList<int>{einsatz});
  // After the entry the window has moved to the list of today's receipts with the new one active,
  // although its document date is four days back.
  EXPECT_EQ(form.ListQuerySQLWhere, TZahlungseingangDisplayForm::kWhereHeute);
  EXPECT_EQ(form.ActiveItem, ze);
}

// The entry form is used on its own here, without the receipt window, so that only the storing is
// checked and no payment can reduce the remainder.
TEST_F(ZahlungseingangNeuTest, QuickEntryStoresTheWholeAmountAsRemainder)
{
  TZahlungseingangDatenNeuaufnahmeForm form;
  int id = 0;
  TModalDriver erfassung([](TZahlungseingangDatenNeuaufnahmeForm* f) {
    f->BetragEdit()->setText(QStringLiteral("1234,56"));
    f->BetreiberIDComboBox()->SetItemKey(3);
    f->VerwendungszweckMemo()->setPlainText(QStringLiteral("ohne Buchungsnummer"));
    f->OKClick();
  });
  // ShowMe returns true when the receipt was stored and writes its ID into the first argument. On
  // failure everything the recorder collected is printed, which names the reason.
  ASSERT_TRUE(form.ShowMe(id, bmNeuaufnahme, QString(), -1))
      << (fServices.Errors + fServices.Messages + fServices.Warnings).join(QStringLiteral(" / ")).toStdString();
  ASSERT_GT(id, 0);
  // No booking number in the text means no engagement, and the operator chosen by hand stays in
  // place.
  EXPECT_EQ(form.EinsatzID(), 0);
  const QVariantList zeile = ExecSQLRow(
      *noxGlobals,
      QStringLiteral(
          "SELECT Betrag::text, Restbetrag::text, BetreiberID FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
      {id});
  EXPECT_EQ(zeile.value(0).toString(), QStringLiteral("1234.56"));
  EXPECT_EQ(zeile.value(1).toString(), QStringLiteral("1234.56"));
  EXPECT_EQ(zeile.value(2).toInt(), 3);
}

// The pinned document date, bank and document number come back locked in the next quick entry;
// a released pin forgets its value.
TEST_F(ZahlungseingangNeuTest, QuickEntryPinsKeepDateBankAndDocumentNumberForTheNextReceipts)
{
  const QDate datum = QDate::currentDate().addDays(-6);
  {
    // The block destroys the first form before the second is created, so what the second shows can
    // only come from the remembered values and not from the first form.
    TZahlungseingangDatenNeuaufnahmeForm erste;
    int id = 0;
    TModalDriver pinnen([&](TZahlungseingangDatenNeuaufnahmeForm* f) {
      // The starting state is checked as well: a pin left over from earlier would make the rest of
      // the test meaningless.
      EXPECT_FALSE(f->DatumSpeedButton()->isChecked());
      EXPECT_TRUE(f->VerleihbankIDComboBox()->isEnabled());
      // Each value is in place before its pin is pressed.
      f->DateTimePicker()->setDate(datum);
      f->DatumSpeedButton()->setChecked(true);
      f->VerleihbankIDComboBox()->SetItemKey(2);
      f->BankSpeedButton()->setChecked(true);
      f->BelegnummerEdit()->setText(QStringLiteral("KA 5"));
      f->BelegnummerSpeedButton()->setChecked(true);
      // The entry is cancelled and no receipt is stored, yet the pinned values must be kept.
      f->reject();
    });
    erste.ShowMe(id, bmNeuaufnahme, QString(), -1);
  }
  // The values live in two places: the date in the session globals, the bank and the document
  // number in ZahlungseingangMerker, which is looked up per session.
  EXPECT_EQ(noxGlobals->Belegdatum(), datum);
  EXPECT_EQ(ZahlungseingangMerker.For(*noxGlobals).MerkBankID, 2);
  EXPECT_EQ(ZahlungseingangMerker.For(*noxGlobals).MerkBelegnummer, QStringLiteral("KA 5"));

  TZahlungseingangDatenNeuaufnahmeForm zweite;
  int id = 0;
  TModalDriver pruefen([&](TZahlungseingangDatenNeuaufnahmeForm* f) {
    EXPECT_EQ(f->DateTimePicker()->date(), datum);
    EXPECT_FALSE(f->DateTimePicker()->isEnabled());
    EXPECT_TRUE(f->DatumSpeedButton()->isChecked());
    EXPECT_EQ(f->VerleihbankIDComboBox()->ItemKey(), 2);
    EXPECT_FALSE(f->VerleihbankIDComboBox()->isEnabled());
    EXPECT_EQ(f->BelegnummerEdit()->text(), QStringLiteral("KA 5"));
    EXPECT_FALSE(f->BelegnummerEdit()->isEnabled());
    // All three pins are released and the form is cancelled again; releasing alone must clear the
    // memory, down to an invalid date, bank 0 and an empty number. It also leaves nothing behind
    // for the tests that follow.
    for (QToolButton* pin : {f->DatumSpeedButton(), f->BankSpeedButton(), f->BelegnummerSpeedButton()})
      pin->setChecked(false);
    f->reject();
  });
  zweite.ShowMe(id, bmNeuaufnahme, QString(), -1);
  EXPECT_FALSE(noxGlobals->Belegdatum().isValid());
  EXPECT_EQ(ZahlungseingangMerker.For(*noxGlobals).MerkBankID, 0);
  EXPECT_TRUE(ZahlungseingangMerker.For(*noxGlobals).MerkBelegnummer.isEmpty());
}

// ---- "Neu aus OP Liste", assistant, "Einsatz ausgl.", "Bearbeiten" ------------------------------------

TEST_F(ZahlungseingangNeuTest, FromTheOperatorsOpenItemsThePickedOneIsPaidWithoutTakeover)
{
  const int einsatz = Einsatz(6108, 1);
  // Operator 4 is the one the engagement belongs to, so there is nothing to take over and no
  // driver for that dialog is prepared.
  const int ze = NeuerZE(4, QStringLiteral("5000.00"));
  TZahlungseingangDisplayForm& form = Fenster(ze);
  ASSERT_TRUE(form.ZahlungNeuOPAction->isEnabled());
  TModalDriver liste([&](TOffenePostenListeForm* l) {
    EXPECT_TRUE(l->DatumFrame()->isVisibleTo(l));
    QTreeWidget* grid = l->OPGrid();
    for (int i = 0; i < grid->topLevelItemCount(); ++i)
      if (grid->topLevelItem(i)->text(TOffenePostenListeForm::sEinsatzID).toInt() == einsatz)
        grid->setCurrentItem(grid->topLevelItem(i));
    // The signal is emitted directly, so the double click alone must accept the current row
    // without the OK button.
    Q_EMIT grid->itemDoubleClicked(grid->currentItem(), 0);
  });
  form.ZahlungNeuOPAction->trigger();
  ASSERT_TRUE(liste.Shown());
  EXPECT_EQ(Zahlungen(ze), QList<int>{einsatz});
  // The receipt over 5000.00 pays only the 1238.59 that is open, which leaves 3761.41 of it
  // unassigned.
  EXPECT_EQ(Betrag(QStringLiteral("SELECT BruttoBetrag::text FROM Zahlung WHERE ZahlungseingangID = ?"), {ze}),
            TnoxBetrag::FromCents(123859));
}

// The assistant is filled through its public fields instead of being opened from the window, and
// its question is answered by a callback, so no takeover dialog appears. The 3000.00 of the
// receipt are enough for both engagements.
TEST_F(ZahlungseingangNeuTest, TheAssistantListsOneRowPerExistingBookingNoneTickedAndPaysTheTicked)
{
  // the payer writes the numbers in two ways; 9999 is no booking
  const QString zweck =
      QStringLiteral("TB %1, 9999-1-%2 und %3").arg(TB(6106, QLatin1Char('-')), TB(6106).right(2), TB(6108));
  const int ze = NeuerZE(0, QStringLiteral("3000.00"), zweck);
  TZEAssistentForm assistent;
  // All fields are set before show(), as the rows are there once the form has been shown.
  assistent.ZahlungseingangID = ze;
  assistent.Verwendungszweck = zweck;
  assistent.Belegdatum = QDate::currentDate().addDays(-1);
  assistent.Restbetrag = TnoxBetrag::FromCents(300000);
  // The form runs through its normal show handling without a window appearing on the screen.
  assistent.setAttribute(Qt::WA_DontShowOnScreen);
  assistent.show();
  QApplication::processEvents();
  EXPECT_EQ(assistent.windowTitle(), QStringLiteral("Zahlungseingangs Assistent"));
  KeepScreenshot(assistent, QStringLiteral("zahlungseingangs-assistent.png"));
  QTreeWidget* liste = assistent.EinsatzListView();
  // The text names three numbers, but 9999 has no booking and gets no row.
  ASSERT_EQ(liste->topLevelItemCount(), 2);
  QStringList zeilen;
  for (int i = 0; i < liste->topLevelItemCount(); ++i) {
    // Nothing may be ticked in advance, so the user decides on each payment; the loop then ticks
    // both rows itself.
    EXPECT_EQ(liste->topLevelItem(i)->checkState(0), Qt::Unchecked);
    zeilen << liste->topLevelItem(i)->text(2) + QLatin1Char(' ') + liste->topLevelItem(i)->text(1);
    liste->topLevelItem(i)->setCheckState(0, Qt::Checked);
  }
  EXPECT_EQ(zeilen, (QStringList{TB(6106) + QStringLiteral(" OP"), TB(6108) + QStringLiteral(" ABG")}));

  QList<bool> weitere;
  // The third argument tells whether further engagements follow. It is true at the first one
  // because 6108 is still to come, and the answer given here covers that one too.
  assistent.Lauf.Frage = [&](const QString&, const QString&, bool folgen, bool&) {
    weitere << folgen;
    return kZEOKFuerAlle;
  };
  assistent.OKButtonClick();
  EXPECT_EQ(assistent.result(), int(QDialog::Accepted));
  EXPECT_EQ(weitere, QList<bool>{true}) << "asked once: the first takeover gave the receipt its operator";
  EXPECT_EQ(Zahlungen(ze), (QList<int>{Einsatz(6106, 1), Einsatz(6108, 1)}));
  EXPECT_EQ(assistent.NeueZahlungen().size(), 2);
  EXPECT_EQ(Int(QStringLiteral("SELECT BetreiberID FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}), 4);
  // 1652.27 and then 1238.59 of what is left of 3000.00
  EXPECT_EQ(Betrag(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}),
            TnoxBetrag::FromCents(300000 - 165227 - 123859));

  TZEAssistentForm ohne;
  // Only the text is set. It contains no booking number, so the list must stay empty.
  ohne.Verwendungszweck = QStringLiteral("Miete Dezember");
  ohne.setAttribute(Qt::WA_DontShowOnScreen);
  ohne.show();
  QApplication::processEvents();
  EXPECT_EQ(ohne.EinsatzListView()->topLevelItemCount(), 0) << "no booking number, no search by amount";
}

// The engagement is chosen in the general search dialog. A paid one ends in a message, an open one
// leads on to the edit form.
TEST_F(ZahlungseingangNeuTest, EinsatzAusgleichenOpensTheEditFormForAnOpenEngagementOnly)
{
  TTBSuchenDialog suche;
  // The window is handed this local dialog whenever it asks for one. TearDown clears the service
  // again, since the reference is invalid once the test has returned.
  TBSuchenServices().Dialog = [&suche] { return &suche; };
  TZahlungseingangDisplayForm& form = Fenster();
  const auto suchen = [&](const QString& text) {
    // The text is captured by value, because the driver runs after this lambda has returned and
    // the caller's temporary string is gone.
    return std::make_unique<TModalDriver>([text](TTBSuchenDialog* d) {
      d->Frame()->TBNrEdit()->setText(text);
      d->OKButtonClick();
    });
  };
  const QString bezahlt = QString::number(Jahr(7402));
  auto nichts = suchen(QStringLiteral("7402 1 ") + bezahlt);
  form.EinsatzAusgleichenAction->trigger();
  EXPECT_EQ(
      fServices.Messages,
      QStringList{
          QStringLiteral("TBNr 7402/1/%1 konnte nicht gefunden werden oder hat keine offenen Beträge.").arg(bezahlt)});

  std::unique_ptr<TModalDriver> bearbeiten;
  int tbNr = 0;
  // Written out instead of using suchen, because the driver for the edit form has to be ready
  // before OK is pressed in the search.
  auto offen = std::make_unique<TModalDriver>([&](TTBSuchenDialog* d) {
    d->Frame()->TBNrEdit()->setText(QStringLiteral("6108 1 %1").arg(Jahr(6108)));
    bearbeiten = std::make_unique<TModalDriver>([&](TZahlungseingangDatenForm* e) {
      tbNr = e->TBNr();
      // The form is left without saving; only the engagement it was opened for matters.
      e->reject();
    });
    d->OKButtonClick();
  });
  form.EinsatzAusgleichenAction->trigger();
  ASSERT_TRUE(bearbeiten && bearbeiten->Shown());
  EXPECT_EQ(tbNr, 6108);
}

// The same receipt is edited twice: first while valid, where the form must open with its ID, then
// after it has been cancelled, where only a message may appear.
TEST_F(ZahlungseingangNeuTest, BearbeitenOpensTheReceiptEditFormButNotForACancelledReceipt)
{
  const int ze = NeuerZE(1, QStringLiteral("80.00"));
  TZahlungseingangDisplayForm& form = Fenster(ze);
  int geoeffnet = 0;
  TModalDriver bearbeiten([&](TZahlungseingangDatenForm* e) {
    geoeffnet = e->ZahlungseingangID();
    e->reject();
  });
  form.BearbeitenAction->trigger();
  EXPECT_EQ(geoeffnet, ze);

  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Stornodatum = localtimestamp, Restbetrag = 0 WHERE "
                                "ZahlungseingangID = ?"),
                 {ze});
  // The receipt was changed directly in the database, so the window has to read it again before it
  // can know about the cancellation.
  form.RefreshDetail();
  // The handler is called directly, because triggering a disabled QAction does nothing and the
  // message would then never be reached.
  form.BearbeitenActionExecute();
  EXPECT_EQ(fServices.Messages,
            QStringList{QStringLiteral("Ein stornierter Zahlungseingang kann nicht bearbeitet werden.")});
}

// ---- the open-item pick list ----------------------------------------------------------------------

TEST(OffenePostenListeSortTest, BookingsByYearNumberWeekAndPeriodsByTheirEnd)
{
  // Vor is the comparison under test. AVorB and BVorA state the expected result for both
  // directions; false in both means that neither text is placed before the other.
  struct TFall
  {
    bool (*Vor)(const QString&, const QString&);
    const char* A;
    const char* B;
    bool AVorB;
    bool BVorA;
  };
  // The cases are picked so that plain text order would fail. "12-3/23" precedes "5-1/24" because
  // the year counts first, "5-2/24" precedes "5-10/24" because weeks compare as numbers, and the
  // period starting on 01.02. comes after the one ending on 31.01.24. An empty booking or a period
  // such as "offen" has no rank against a proper one.
  const TFall faelle[] = {
      {TBAnzeigeVor, "12-3/23", "5-1/24", true, false},
      {TBAnzeigeVor, "5-2/24", "5-10/24", true, false},
      {TBAnzeigeVor, "7-1/24", "12-1/24", true, false},
      {TBAnzeigeVor, "", "5-1/24", false, false},
      {TerminAnzeigeVor, "20.12. - 27.12.23", "28.12. - 03.01.24", true, false},
      {TerminAnzeigeVor, "01.02. - 07.02.24", "25.01. - 31.01.24", false, true},
      {TerminAnzeigeVor, "offen", "25.01. - 31.01.24", false, false},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(std::string(fall.A) + " / " + fall.B);
    EXPECT_EQ(fall.Vor(QString::fromUtf8(fall.A), QString::fromUtf8(fall.B)), fall.AVorB);
    // The swapped call matters for sorting: a comparison that answered true both ways would give
    // no usable order.
    EXPECT_EQ(fall.Vor(QString::fromUtf8(fall.B), QString::fromUtf8(fall.A)), fall.BVorA);
  }
}

// One form instance is used for all steps, so it also has to refresh its rows and its OK button
// each time it is shown with another mode or operator.
TEST_F(ZahlungseingangNeuTest, PickListModesOKOnlyWithRowsAndADoubleClickOnNothingDoesNothing)
{
  TOffenePostenListeForm liste;
  liste.setAttribute(Qt::WA_DontShowOnScreen);
  // Hiding and showing again makes the form load its rows for the current mode. The booking
  // numbers are returned sorted, so the checks do not depend on the order in the grid.
  const auto zeigen = [&] {
    liste.hide();
    liste.show();
    QApplication::processEvents();
    QStringList tbs;
    for (int i = 0; i < liste.OPGrid()->topLevelItemCount(); ++i)
      tbs << liste.OPGrid()->topLevelItem(i)->text(TOffenePostenListeForm::sTB);
    tbs.sort();
    return tbs;
  };
  // an operator without open items
  const int ohne =
      ExecSQL(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Neu GmbH') RETURNING BetreiberID"));
  liste.Modus = TOffenePostenListeForm::mBetreiber;
  liste.BetreiberID = ohne;
  EXPECT_TRUE(zeigen().isEmpty());
  EXPECT_FALSE(liste.OKButton()->isEnabled());
  // A null item stands for a double click that hits no row; the handler must neither use it nor
  // close the form.
  Q_EMIT liste.OPGrid()->itemDoubleClicked(nullptr, 0);
  EXPECT_TRUE(liste.isVisible()) << "a double click on an empty list closes nothing";
  EXPECT_EQ(liste.EinsatzID, 0);

  liste.BetreiberID = 4;
  const QStringList offene = zeigen();
  EXPECT_TRUE(offene.contains(TB(6106))) << offene.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(offene.contains(TB(6107)));
  EXPECT_TRUE(liste.OKButton()->isEnabled());
  // a cancelled engagement is no open item, whatever amount it still carries
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = current_date WHERE EinsatzID = ?"),
                 {Einsatz(6107, 1)});
  // The cancelled engagement has to drop out when the list is loaded again.
  EXPECT_FALSE(zeigen().contains(TB(6107)));

  // the engagements of the collective invoice, each once
  SammelRechnungAusDreiEinsaetzen();
  // Number and four-digit year are fetched in one string such as "512 2026" and split at the
  // blank.
  const QStringList nummer = ExecSQLString(QStringLiteral("SELECT Rechnungsnummer || ' ' || extract(year FROM "
                                                          "Belegdatum) FROM Einsatz WHERE TBNr = 6106 AND TBWoche = 1"))
                                 .split(QLatin1Char(' '));
  liste.Modus = TOffenePostenListeForm::mRechnung;
  liste.ReNr = nummer.value(0).toInt();
  liste.ReJahr = nummer.value(1).toInt();
  // 6107 was cancelled above and is still expected here: leaving out cancelled engagements applies
  // to the operator's list, while an invoice lists the engagements it covers. Comparing the whole
  // list also reveals a row that appears twice.
  EXPECT_EQ(zeigen(), (QStringList{TB(6106), TB(6107), TB(6108)}));
  EXPECT_FALSE(liste.DatumFrame()->isVisibleTo(&liste));
  liste.OPGrid()->setCurrentItem(liste.OPGrid()->topLevelItem(0));
  // The row's text tells which booking was taken, whichever came first: from "6106-1/26" the part
  // before the hyphen gives 6106, from which the expected ID and year are looked up.
  const QString tb = liste.OPGrid()->currentItem()->text(TOffenePostenListeForm::sTB);
  liste.OKButtonClick();
  EXPECT_EQ(liste.result(), int(QDialog::Accepted));
  EXPECT_EQ(liste.EinsatzID, Einsatz(tb.section(QLatin1Char('-'), 0, 0).toInt(), 1));
  EXPECT_EQ(liste.TBWoche, 1);
  EXPECT_EQ(liste.TBJahr, Jahr(tb.section(QLatin1Char('-'), 0, 0).toInt()));
}
