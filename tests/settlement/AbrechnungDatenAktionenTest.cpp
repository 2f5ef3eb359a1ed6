// The settlement dialog's buttons and keys on the real server: the estimate from the box office
// (with its cents), the invoice-number check report, "Neu", the keys F4/F6/F7, the script's
// defaults, the cinema's statement with its takeover and the partial-settlement grid, each as far
// as it reaches what the save is handed.

#include "AbrechnungDatenTestSupport.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "platform/script/TScriptEngine.h"
#include "settlement/MultiAbrechnungFormUnit.h"
#include "settlement/TheaterAbrechnungBox.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/RechnungsnummerUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <functional>

namespace {

// One test replaces the global report service with a lambda that refers to its own locals.
// TearDown puts the service back, or a later test could call into variables that are gone.
class TAbrechnungDatenAktionenTest : public TAbrechnungDatenTest
{
protected:
  void TearDown() override
  {
    ResetReportServices();
    TAbrechnungDatenTest::TearDown();
  }
};

TEST_F(TAbrechnungDatenAktionenTest, TheBoxOfficeEstimateKeepsTheCentsAndChoosesAnInvoice)
{
  const int gemeldet = Einsatz(1);
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Boxoffice = 1"));
  // Two days are reported, so the estimate has to add them up: 40 + 37 = 77 admissions and 312.45
  // + 290.10 = 602.55, which is 60255 cents.
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesDo, BesFr, KasseDo, KasseFr) "
                                "VALUES (?, 40, 37, 312.45, 290.10)"),
                 {gemeldet});
  auto form = Oeffnen(gemeldet);
  form->Panel()->SchaetzButton->click();
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(form->Panel()->BesucherEdit->text(), QStringLiteral("77"));
  EXPECT_EQ(form->Panel()->KasseEdit->text(), QStringLiteral("602,55"));
  EXPECT_EQ(form->Eingabe().Kasse, TnoxBetrag::FromCents(60255));
  // The estimate alone has switched the dialog to printing an invoice; the test did not touch that
  // choice.
  EXPECT_TRUE(form->RechnungDrucken());
  form->CancelButtonClick();

  // An engagement without a Boxoffice row: the button reports that nothing has come in and leaves
  // the admissions at 0. The whole message list is compared, so the successful estimate above must
  // not have left a message either.
  auto ohne = Oeffnen(Einsatz(1));
  ohne->Panel()->SchaetzButton->click();
  EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Bislang in Boxoffice  nicht gemeldet")});
  EXPECT_EQ(ohne->Panel()->BesucherEdit->text(), QStringLiteral("0"));
  ohne->CancelButtonClick();
}

// The demo engagement 7501-1 with one box-office day of 110 admissions and 990,50: the estimate
// proposes the VAT contained and the levy exactly as the same takings typed do, so the invoice it
// preselects charges the rent on the net, (990,50 − 64,80 − 27,77) × 45 % = 404,07 rather than
// 445,73 on the gross, and one OK invoices that.
TEST_F(TAbrechnungDatenAktionenTest, TheBoxOfficeEstimateProposesTheDeductionsAsTypedTakingsDo)
{
  // The engagement comes from the demo data, not from Einsatz(), so the test stops here if that
  // data is absent.
  const int id = ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 7501 AND TBWoche = 1"));
  ASSERT_GT(id, 0);
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesDo, KasseDo) VALUES (?, 110, 990.50)"), {id});
  // Collects the texts of the fields that depend on the takings, so that two dialogs can be
  // compared in one expectation and a difference shows up beside its neighbours.
  const auto vorschlaege = [](const TAbrechnungDatenFormV2& form) {
    const auto* p = form.Panel();
    return QStringList{p->BesucherEdit->text(),
                       p->KasseEdit->text(),
                       p->MwStEnthaltenEdit->text(),
                       p->MwStHinweisLabel->text(),
                       p->FFAEdit->text(),
                       p->FFAHinweisLabel->text(),
                       p->FilmmieteWertLabel->text(),
                       p->RechnungsbetragWertLabel->text()};
  };
  auto getippt = Oeffnen(id);
  Tippen(getippt->Panel()->BesucherEdit, QStringLiteral("110"));
  Tippen(getippt->Panel()->KasseEdit, QStringLiteral("990,50"));
  const QStringList wieGetippt = vorschlaege(*getippt);
  // Cancelled, so that the second dialog opens on the same unsaved engagement and a match cannot
  // come from stored figures.
  getippt->CancelButtonClick();

  auto form = Oeffnen(id);
  auto* p = form->Panel();
  form->Panel()->SchaetzButton->click();
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(vorschlaege(*form), wieGetippt);
  // The amounts are also pinned, since two dialogs could agree on a wrong figure. 990,50 * 7 / 107
  // = 64,80 is the tax contained, and 3 % of the remaining 925,70 is 27,77.
  EXPECT_EQ(p->MwStEnthaltenEdit->text(), QStringLiteral("64,80"));
  EXPECT_EQ(p->FFAEdit->text(), QStringLiteral("27,77"));
  EXPECT_EQ(p->FFAHinweisLabel->text(), QStringLiteral("27,77"));
  EXPECT_EQ(p->FilmmieteWertLabel->text(), QStringLiteral("404,07"));
  ASSERT_TRUE(form->RechnungDrucken());
  // Fetches an invoice number before OK, as the estimate has chosen an invoice.
  p->NeuButton->click();
  form->OKClick();
  // On failure the recorded messages and errors are printed, as they tell why the dialog refused
  // to close.
  ASSERT_EQ(form->result(), QDialog::Accepted) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString()
                                               << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  // Reads back what was stored, not what the dialog shows. concat_ws leaves out NULLs, so a column
  // that was not written would shorten the text and fail the comparison.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws('/', Besucher, Kasse, MwStEnthalten, FFA, Filmmiete, "
                                         "ReStatus) FROM qryEinsatz WHERE EinsatzID = ?"),
                          {id}),
            QStringLiteral("110/990.50/64.80/27.77/404.07/1"));
}

TEST_F(TAbrechnungDatenAktionenTest, TheCheckReportRunsTheDefinitionOfItsGuidOrNamesTheSupport)
{
  TRADOAuftrag gelaufen;
  int laeufe = 0;
  // Stands in for the report run: it keeps a copy of the order and counts the calls, so no report
  // is produced. The members are checked after the click.
  noxReportServices().ExecRADO = [&](const TRADOAuftrag& auftrag) {
    gelaufen = auftrag;
    ++laeufe;
    return QString();
  };
  // The report is identified by its GUID; the numeric key may differ between databases and is
  // therefore looked up.
  const int id = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE "
                                           "GRIMGUID = '{915DEA2E-18D2-4BB5-81CF-4EFC7287A58C}'"));
  ASSERT_GT(id, 0) << "the system definition is installed";
  auto form = Oeffnen(Einsatz(1));
  EXPECT_EQ(form->Panel()->RechnungslisteButton->toolTip(), QStringLiteral("Zeige Rechnungsliste"));
  form->Panel()->RechnungslisteButton->click();
  ASSERT_EQ(laeufe, 1);
  EXPECT_EQ(gelaufen.RADOQueryID, id);
  EXPECT_TRUE(gelaufen.FilterDialog);
  EXPECT_TRUE(gelaufen.DownloadTemplateFiles);
  EXPECT_TRUE(gelaufen.Open);

  // The definition is removed while the dialog is still open. The second click must notice this,
  // so the button may not rely on a key found earlier.
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOQueryID = ?"), {id});
  form->Panel()->RechnungslisteButton->click();
  // Still one run: without the definition no order is passed on, and the user gets the message
  // instead.
  EXPECT_EQ(laeufe, 1);
  EXPECT_EQ(Recorder->Messages,
            QStringList{QStringLiteral("Der Report zur Überprüfung der Rechnungsnummern wurde nicht gefunden\nBitte "
                                       "wenden Sie sich an ")
                        + SupportMailAddress()});
  form->CancelButtonClick();
}

TEST_F(TAbrechnungDatenAktionenTest, TheCheckReportListsGapsAndDuplicatesOfTheYear)
{
  const int jahr = QDate::currentDate().year();
  const int a = Einsatz(1);
  const int b = Einsatz(1);
  // an installation that numbers per distributor record, and a distributor of the test's own, so
  // that no other invoice document counts
  ExecSQLCommand(QStringLiteral("UPDATE DB SET Kundennummer = 15"));
  // The final query filters on this distributor's key, which keeps the findings apart from other
  // data in the database.
  const int verleih = Insert(QStringLiteral("INSERT INTO Verleih (VName, VKurzname, IsVerleih) VALUES ('Prüfverleih', "
                                            "'Prü', 1) RETURNING VerleihID"));
  // printed invoice documents as earlier runs stamped them: 5 twice, 8, and 1 of the year before
  const struct
  {
    int EinsatzID, Nummer, Jahr;
  } belege[] = {{a, 5, jahr}, {b, 5, jahr}, {a, 8, jahr}, {b, 1, jahr - 1}};
  for (const auto& beleg : belege) {
    const int job = Insert(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum) VALUES "
                                          "(?, 1, 8, localtimestamp) RETURNING TBDruckID"),
                           {beleg.EinsatzID});
    // Each document is dated 1 February of its year, so the year alone decides whether it belongs
    // to the current numbering.
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Rechnungsnummer = ?, Belegdatum = make_date(?, 2, 1), "
                                  "VerleihID = ? WHERE TBDruckID = ?"),
                   {beleg.Nummer, beleg.Jahr, verleih, job});
  }
  // This year's numbers run from 5 to 8: both documents numbered 5 are listed as duplicates, 6 and
  // 7 as gaps, and 8 has no finding. The 1 of the year before neither appears nor opens gaps from
  // 2 to 4. Joining with NULL gives NULL, which string_agg drops, so the "8:" also requires an
  // empty finding and not a NULL one.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT string_agg(Rechnungsnummer || ':' || Befund, ' ' ORDER BY "
                                   "Rechnungsnummer, TBDruckID) FROM qryRechnungsnummernPruefung WHERE VerleihID = ?"),
                    {verleih}),
      QStringLiteral("5:doppelt 5:doppelt 6:Lücke 7:Lücke 8:"));
}

TEST_F(TAbrechnungDatenAktionenTest, NeuProposesTheNextNumberAndChoosesAnInvoice)
{
  auto form = Oeffnen(Einsatz(1));
  // Asked for before the click and with the server's date, so the expectation does not depend on
  // the clock of the machine running the test.
  const int erwartet = GetNextRechnungsnummer(1, GetServerDate());
  // The dialog opens without an invoice chosen, so the true after the click is the work of the
  // button.
  EXPECT_FALSE(form->RechnungDrucken());
  form->Panel()->NeuButton->click();
  EXPECT_EQ(form->Panel()->RechnungsnummerEdit->text(), QString::number(erwartet));
  EXPECT_TRUE(form->RechnungDrucken());
  form->CancelButtonClick();
}

TEST_F(TAbrechnungDatenAktionenTest, KeysFocusTheRateTheAdmissionsAndTheNewItem)
{
  auto form = Oeffnen(Einsatz(1));
  form->activateWindow();
  const struct
  {
    Qt::Key Taste;
    QWidget* Ziel;
  } faelle[] = {{Qt::Key_F4, form->Panel()->LeihmieteEdit},
                {Qt::Key_F7, form->Panel()->NeueVerrechnungEdit},
                {Qt::Key_F6, form->Panel()->BesucherEdit}};
  for (const auto& fall : faelle) {
    // The three keys lead to different edits, so a key that does nothing leaves the focus on the
    // edit before and fails. focusWidget() is asked of the form, which knows its focus child even
    // when the window is not the active one.
    QTest::keyClick(form.get(), fall.Taste);
    EXPECT_EQ(form->focusWidget(), fall.Ziel) << fall.Ziel->objectName().toStdString();
  }
  form->CancelButtonClick();
}

TEST_F(TAbrechnungDatenAktionenTest, AScriptChangesTheDefaultsInItsInitEventAndReadsTheJournalFlag)
{
  // The script has to be stored before the dialog opens, because onInit runs during the opening.
  // Reading Fibugebucht also needs the dialog to have registered that name; otherwise the script
  // would not compile.
  ExecSQLCommand(QStringLiteral("INSERT INTO Script (Form, Script) VALUES ('AbrechnungDatenForm', ?)"),
                 {QStringLiteral("procedure onInit;\nbegin\n  Mindestkartenpreis := 4.5;\n  FFAprozent := 0.05;\n"
                                 "  if Fibugebucht then ShowMessage('gebucht');\nend;\n")});
  auto form = Oeffnen(Einsatz(1));
  EXPECT_TRUE(Recorder->Messages.isEmpty()) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  // The script's numbers arrive in the dialog's exact types: 4.5 as 450 cents and 0.05 as 50000
  // millionths.
  EXPECT_EQ(form->Mindestkartenpreis, TnoxBetrag::FromCents(450));
  EXPECT_EQ(form->FFAProzent, TnoxSatz::FromMillionths(50000));
  EXPECT_FALSE(Recorder->Messages.contains(QStringLiteral("gebucht")));
  Tippen(form->Panel()->BesucherEdit, QStringLiteral("100"));
  // 400 for 100 admissions is 4,00 a ticket, below the 4,50 set by the script. The warning shows
  // that the changed default is used in the check and not merely stored.
  Tippen(form->Panel()->KasseEdit, QStringLiteral("400"));
  EXPECT_TRUE(Recorder->Messages.contains(QStringLiteral("Achtung! Eintrittspreis unter 4,50")));
  form->CancelButtonClick();
}

TEST_F(TAbrechnungDatenAktionenTest, TheStatementIsShownAndItsTakeoverReachesTheSave)
{
  const int id = Einsatz(1, QStringLiteral("0.475"), QStringLiteral("150"), QDate(2031, 3, 6), 1);
  // Plays the part of the cinema's statement for this engagement. It carries two RZ amounts, 100
  // without a rate of its own and 50 with RZ2P 0.19, which lead to the two items checked below.
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Abrechnung (EinsatzID, HausID, TB, TerminVon, TerminBis, LMSatz, MwStSatz, "
                     "FFASatz, Garantie, SPIO, Reklame, Fracht, Trailer, Besucher, Kasse, Freikarten, FFA, "
                     "TheaterNetto, Filmmiete, RZ, RZ2, RZ2P, IKZ, MwSt, Rechnungsbetrag, MwStEnthalten, "
                     "Rechnungsnummer) VALUES (?, ?, '7001-1/31', '2031-03-06', '2031-03-12', 0.475, 0.07, "
                     "0.03, 150, 0.75, 0, 0, 3, 200, 2140.00, 7, 60.00, 1940.00, 921.50, 100, 50, 0.19, 0, "
                     "0, 0, 140.00, 'R-1')"),
      {id, Kinos[1].HausID});
  auto form = Oeffnen(id);
  TTheaterAbrechnungBox* box = form->TheaterAbrechnung();
  ASSERT_TRUE(box->HatAbrechnung());
  EXPECT_TRUE(form->Panel()->TheaterAbrechnungContainer->isVisibleTo(form.get()));
  QCoreApplication::processEvents(); // the shown box's layout request
  KeepScreenshot(*form, QStringLiteral("AbrechnungMitTheaterabrechnung.png"));
  EXPECT_TRUE(box->UebernehmenButton()->isEnabled());
  box->UebernehmenButton()->click();
  // A takeover can be made once; the button goes dead so that a second click cannot enter the
  // items again.
  EXPECT_FALSE(box->UebernehmenButton()->isEnabled());
  EXPECT_EQ(form->Panel()->KasseEdit->text(), QStringLiteral("2140,00"));
  EXPECT_EQ(form->Panel()->BesucherEdit->text(), QStringLiteral("200"));
  EXPECT_EQ(form->Panel()->FreikartenEdit->text(), QStringLiteral("7"));
  EXPECT_EQ(form->Panel()->MwStEnthaltenEdit->text(), QStringLiteral("140,00"));
  // From here on the test looks at the values handed to the save, not at the edits, as a field
  // could show the right text and still not be passed on.
  const TAbrechnungSpeicherWerte werte = form->SpeicherWerte();
  // RZ 100 at the statement's 7 %, the second RZ 50 at 19 %
  EXPECT_EQ(werte.RZ, TnoxBetrag::FromCents(10700));
  // 50 * 1.19 = 59.50, while the first item is 100 * 1.07 = 107.00. Together they make the 166.50
  // expected of Verrechnung below.
  EXPECT_EQ(werte.RZ2, TnoxBetrag::FromCents(5950));
  EXPECT_EQ(werte.RZ2Prozent, TnoxSatz::FromMillionths(190000));
  EXPECT_EQ(werte.Buchung.Kasse, TnoxBetrag::FromCents(214000));
  EXPECT_EQ(werte.Buchung.Freikarten, 7);
  EXPECT_EQ(werte.LMMwStID, 1);
  // the two items count among the surcharges and deductions at once
  EXPECT_EQ(form->Ergebnis().Verrechnung, TnoxBetrag::FromCents(16650));
  form->CancelButtonClick();

  // without a statement the box stays away
  auto ohne = Oeffnen(Einsatz(1));
  EXPECT_FALSE(ohne->TheaterAbrechnung()->HatAbrechnung());
  EXPECT_FALSE(ohne->Panel()->TheaterAbrechnungContainer->isVisibleTo(ohne.get()));
  ohne->CancelButtonClick();
}

// A statement whose VAT rate table MwSt does not know: the film rent keeps the dialog's VAT (no
// key 0, which would book it without VAT), the user is told which rate was refused, the rest is
// taken over, and the RZ item is made gross with the VAT it is saved under.
TEST_F(TAbrechnungDatenAktionenTest, AStatementRateWithoutItsVATKeyIsNotTakenOver)
{
  // The engagement starts with VAT key 5, which is 19 %, while the statement below says 0.165. RZ2
  // is 0 this time, so a single item is expected.
  const int id = Einsatz(1, QStringLiteral("0.475"), QStringLiteral("150"), QDate(2031, 3, 6), 5);
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Abrechnung (EinsatzID, HausID, TB, TerminVon, TerminBis, LMSatz, MwStSatz, "
                     "FFASatz, Garantie, SPIO, Reklame, Fracht, Trailer, Besucher, Kasse, Freikarten, FFA, "
                     "TheaterNetto, Filmmiete, RZ, RZ2, RZ2P, IKZ, MwSt, Rechnungsbetrag, MwStEnthalten, "
                     "Rechnungsnummer) VALUES (?, ?, '7001-1/31', '2031-03-06', '2031-03-12', 0.475, 0.165, "
                     "0.03, 150, 0.75, 0, 0, 3, 200, 2140.00, 7, 60.00, 1940.00, 921.50, 100, 0, 0, 0, "
                     "0, 0, 140.00, 'R-1')"),
      {id, Kinos[1].HausID});
  auto form = Oeffnen(id);
  auto* p = form->Panel();
  // A precondition: if the dialog did not start with key 5, finding 5 after the takeover would
  // prove nothing.
  ASSERT_EQ(p->LMMwStIDComboBox->ItemKey(), 5);
  // Drops whatever the opening may have reported, because the whole list is compared after the
  // click.
  Recorder->Messages.clear();
  form->TheaterAbrechnung()->UebernehmenButton()->click();
  EXPECT_EQ(Recorder->Messages,
            QStringList{QStringLiteral("Der MwSt.-Satz der Theaterabrechnung (16,5 %) ist in der MwSt.-Tabelle nicht "
                                       "vorhanden und wird nicht übernommen. Die Filmmiete behält ihren MwSt.-Satz "
                                       "(19,0 %).")});
  // Both boxes keep their key, the one for the film rent and the one for the new item. The refused
  // rate must not leave either of them without a choice.
  EXPECT_EQ(p->LMMwStIDComboBox->ItemKey(), 5);
  EXPECT_EQ(p->MwStIDComboBox->ItemKey(), 5);
  EXPECT_EQ(p->KasseEdit->text(), QStringLiteral("2140,00"));
  EXPECT_EQ(p->BesucherEdit->text(), QStringLiteral("200"));
  // The statement's rate stays marked in the box, so the difference remains visible after the
  // takeover.
  EXPECT_TRUE(form->TheaterAbrechnung()->IstHervorgehoben(QStringLiteral("MwStSatz")));

  // saved: the film rent with 19 %, the RZ of 100 net as 119 gross under that key
  p->RechnungRadioGroup->SetItemIndex(0);
  form->OKClick();
  ASSERT_EQ(form->result(), QDialog::Accepted) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString()
                                               << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  // The text reads film rent key, slash, then kind:gross:key for an item. 100 * 1.19 = 119.00
  // under key 5. A second item would show up after a ' | ', so this also proves that the zero RZ2
  // was not saved.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT e.LMMwStID || '/' || string_agg(v.VerrechnungartID || ':' || "
                                         "v.BruttoBetrag || ':' || v.MwStID, ' | ') FROM Einsatz e "
                                         "JOIN Verrechnung v ON v.EinsatzID = e.EinsatzID WHERE e.EinsatzID = ? "
                                         "GROUP BY e.LMMwStID"),
                          {id}),
            QStringLiteral("5/5:119.00:5"));
}

TEST_F(TAbrechnungDatenAktionenTest, ThePartialGridHandsItsSumsAndItsTextToTheSettlement)
{
  auto form = Oeffnen(Einsatz(1));
  // Typed before the grid is opened, so that its first line can be checked for having taken the
  // figure over.
  Tippen(form->Panel()->BesucherEdit, QStringLiteral("10"));
  // The driver has to exist before the click, because the grid is modal: the callback fills it and
  // closes it while the click is still being handled.
  TModalDriver erstes([](TMultiAbrechnungForm* grid) {
    // the grid starts with the dialog's figures in its first line
    EXPECT_EQ(grid->Grid()->item(0, TMultiAbrechnungForm::Besucher)->text(), QStringLiteral("10"));
    grid->Grid()->item(1, TMultiAbrechnungForm::Besucher)->setText(QStringLiteral("5"));
    grid->Grid()->item(0, TMultiAbrechnungForm::Kasse)->setText(QStringLiteral("100,50"));
    grid->Grid()->item(1, TMultiAbrechnungForm::Kasse)->setText(QStringLiteral("60,25"));
    grid->Grid()->item(0, TMultiAbrechnungForm::RZ)->setText(QStringLiteral("12,00"));
    grid->findChild<QPushButton*>(QStringLiteral("UebernehmenButton"))->click();
  });
  form->Panel()->MultiAbrechnungButton->click();
  // Had the grid not appeared, the expectations inside the callback would not have run and would
  // have passed unnoticed.
  ASSERT_TRUE(erstes.Shown());
  // 10 + 5 = 15 admissions and 100,50 + 60,25 = 160,75. The sums replace the 10 typed before and
  // are not added to it.
  EXPECT_EQ(form->Panel()->BesucherEdit->text(), QStringLiteral("15"));
  EXPECT_EQ(form->Eingabe().Kasse, TnoxBetrag::FromCents(16075));
  // the RZ becomes the new item, net and of kind RZ
  EXPECT_EQ(form->Panel()->NeueVerrechnungartIDComboBox->ItemKey(), 5);
  EXPECT_TRUE(form->Panel()->NettoCheckBox->isChecked());
  // Compares the amount and not its spelling, so the edit is free to show the decimals as it
  // likes.
  EXPECT_EQ(DeutscheZahl(form->Panel()->NeueVerrechnungEdit->text())->ToText(), QStringLiteral("12.00"));
  const TAbrechnungSpeicherWerte werte = form->SpeicherWerte();
  // The lines travel to the save as a JSON array whose values are the cells' texts. Only the
  // beginning is compared, which leaves the remaining members open.
  EXPECT_TRUE(werte.Buchung.AbrechnungJson.startsWith(QStringLiteral("[{\"Besucher\":\"10\"")))
      << werte.Buchung.AbrechnungJson.toStdString();
  EXPECT_EQ(werte.NeueVerrechnungartID, 5);

  // a second opening shows the grid as it was left
  TModalDriver zweites([](TMultiAbrechnungForm* grid) {
    // The cell is on the second line, which the dialog has no field for, so its value has to come
    // from the lines kept at the takeover.
    EXPECT_EQ(grid->Grid()->item(1, TMultiAbrechnungForm::Kasse)->text(), QStringLiteral("60,25"));
    grid->findChild<QPushButton*>(QStringLiteral("AbbrechenButton"))->click();
  });
  form->Panel()->MultiAbrechnungButton->click();
  ASSERT_TRUE(zweites.Shown());
  // Leaving by "Abbrechen" does not touch the sums taken over before.
  EXPECT_EQ(form->Panel()->BesucherEdit->text(), QStringLiteral("15"));
  form->CancelButtonClick();
}

// After a confirmed opening of the partial grid, an opening left by "Abbrechen", Esc or the
// window's close button loses what it typed: the next opening shows the lines as confirmed, and
// the settlement keeps the confirmed sums and text.
TEST_F(TAbrechnungDatenAktionenTest, ACancelledOpeningOfThePartialGridLosesItsEdits)
{
  auto form = Oeffnen(Einsatz(1));
  // Sets the confirmed state that the rounds below have to come back to: 100,00 and 50,00,
  // together 150,00.
  TModalDriver bestaetigt([](TMultiAbrechnungForm* grid) {
    grid->Grid()->item(0, TMultiAbrechnungForm::Kasse)->setText(QStringLiteral("100,00"));
    grid->Grid()->item(1, TMultiAbrechnungForm::Kasse)->setText(QStringLiteral("50,00"));
    grid->findChild<QPushButton*>(QStringLiteral("UebernehmenButton"))->click();
  });
  form->Panel()->MultiAbrechnungButton->click();
  ASSERT_TRUE(bestaetigt.Shown());
  const QString json = form->SpeicherWerte().Buchung.AbrechnungJson;
  // An empty text here would make the later comparisons with json pass without any lines having
  // been kept.
  ASSERT_FALSE(json.isEmpty());

  // The ways out of the grid that do not confirm it. They reach the dialog by a button click, a
  // key press and a window close, so discarding must not hang on the button alone.
  const struct
  {
    const char* Name;
    std::function<void(TMultiAbrechnungForm*)> Schliessen;
  } wege[] = {
      {"Abbrechen",
       [](TMultiAbrechnungForm* grid) { grid->findChild<QPushButton*>(QStringLiteral("AbbrechenButton"))->click(); }},
      {"Esc", [](TMultiAbrechnungForm* grid) { QTest::keyClick(grid, Qt::Key_Escape); }},
      {"Schließen", [](TMultiAbrechnungForm* grid) { grid->close(); }},
  };
  for (const auto& weg : wege) {
    SCOPED_TRACE(weg.Name);
    TModalDriver abgebrochen([&](TMultiAbrechnungForm* grid) {
      // One edit changes a confirmed cell and the other fills a line that was empty, as both have
      // to be undone.
      grid->Grid()->item(1, TMultiAbrechnungForm::Kasse)->setText(QStringLiteral("999,00"));
      grid->Grid()->item(2, TMultiAbrechnungForm::Besucher)->setText(QStringLiteral("7"));
      weg.Schliessen(grid);
    });
    form->Panel()->MultiAbrechnungButton->click();
    ASSERT_TRUE(abgebrochen.Shown());
    // Taking over the edit would give 100,00 + 999,00 = 1099,00 here.
    EXPECT_EQ(form->Panel()->KasseEdit->text(), QStringLiteral("150,00"));
    EXPECT_EQ(form->SpeicherWerte().Buchung.AbrechnungJson, json);

    // The settlement's figures cannot tell whether the grid itself still holds the dropped edits,
    // so it is opened once more just to look.
    TModalDriver wieder([](TMultiAbrechnungForm* grid) {
      EXPECT_EQ(grid->Grid()->item(1, TMultiAbrechnungForm::Kasse)->text(), QStringLiteral("50,00"));
      EXPECT_EQ(grid->Grid()->item(2, TMultiAbrechnungForm::Besucher)->text(), QString());
      // The row at index TeilZeilen follows the part lines and holds the sums. It has to match the
      // restored cells and not the 1099,00 from the opening before.
      EXPECT_EQ(grid->Grid()->item(TMultiAbrechnungForm::TeilZeilen, TMultiAbrechnungForm::Kasse)->text(),
                QStringLiteral("150,00"));
      // Left without confirming, so the next way out starts from the same confirmed lines.
      grid->findChild<QPushButton*>(QStringLiteral("AbbrechenButton"))->click();
    });
    form->Panel()->MultiAbrechnungButton->click();
    ASSERT_TRUE(wieder.Shown());
  }
  form->CancelButtonClick();
}

// Sums beyond a thousand: the grid's footer groups them as a German list does, the settlement's
// edits get them as an edit takes an amount, and the amount arrives whole.
TEST_F(TAbrechnungDatenAktionenTest, ThePartialGridsThousandsReachTheSettlementWhole)
{
  auto form = Oeffnen(Einsatz(1));
  TModalDriver teile([](TMultiAbrechnungForm* grid) {
    grid->Grid()->item(0, TMultiAbrechnungForm::Besucher)->setText(QStringLiteral("900"));
    grid->Grid()->item(1, TMultiAbrechnungForm::Besucher)->setText(QStringLiteral("450"));
    // Typed with the grouping dot, which has to be read as a thousand and not as a decimal point.
    grid->Grid()->item(0, TMultiAbrechnungForm::Kasse)->setText(QStringLiteral("1.000,00"));
    grid->Grid()->item(1, TMultiAbrechnungForm::Kasse)->setText(QStringLiteral("350,50"));
    // Checked while the grid is open: the sum row follows the cells as soon as they change, before
    // anything is taken over.
    EXPECT_EQ(grid->Grid()->item(TMultiAbrechnungForm::TeilZeilen, TMultiAbrechnungForm::Kasse)->text(),
              QStringLiteral("1.350,50"));
    EXPECT_EQ(grid->Grid()->item(TMultiAbrechnungForm::TeilZeilen, TMultiAbrechnungForm::Besucher)->text(),
              QStringLiteral("1.350"));
    grid->findChild<QPushButton*>(QStringLiteral("UebernehmenButton"))->click();
  });
  form->Panel()->MultiAbrechnungButton->click();
  ASSERT_TRUE(teile.Shown());
  // The same sum without the grouping dot. Passing on the footer's "1.350,50" as it stands would
  // hand the edit a text in the list's format.
  EXPECT_EQ(form->Panel()->KasseEdit->text(), QStringLiteral("1350,50"));
  EXPECT_EQ(form->Panel()->BesucherEdit->text(), QStringLiteral("1350"));
  // 1000.00 + 350.50 = 1350.50, so 135050 cents; a dot taken for the decimal sign would leave
  // little more than one euro.
  EXPECT_EQ(form->Eingabe().Kasse, TnoxBetrag::FromCents(135050));
  // The admissions go the same way, 900 + 450, and are checked at the value handed to the save,
  // where a misread "1.350" would end as 1.
  EXPECT_EQ(form->SpeicherWerte().Buchung.Besucher, 1350);
  form->CancelButtonClick();
}

} // namespace
