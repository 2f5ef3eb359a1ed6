// The settlement from the engagement window in the started program: "Abrechnung" opens the
// settlement dialog on the row's engagement instead of saying that the function is not available;
// a cancelled dialog neither reads the row again nor warns, a saved settlement of a licence-settled
// engagement is read again and warned about. A settlement with an invoice queues the invoice job,
// the row shows the new invoice state, and the queued job prints as the invoice.

#include "ModalSequence.h"
#include "StartedProgramTest.h"
#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "platform/report/PdfProbe.h"
#include "settlement/AbrechnungDatenUnit.h"
#include "shell/core/TBDruckUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/WaitLimit.h"

#include <QtCore/QRegularExpression>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// Builds a cinema and an engagement of its own in the database, then gives TEinsatzAktionen a
// context whose callbacks read and write local variables of the test. What "Abrechnung" does can
// thus be read from those variables and from the tables. A driver set up before the action is
// triggered works the modal dialog that the trigger opens. Each test calls Start() first, because
// the inserts and queries run on the session in noxGlobals.
class TAbrechnungModulTest : public TStartedProgramTest
{
protected:
  // A licence-settled engagement of a cinema of its own, built here.
  static int LizenzabgerechneterEinsatz() { return PruefEinsatz(true); }

  // Inserts parents before children and passes each returned key on to the rows that refer to it,
  // ending with the engagement, whose ID is the result. The flag sets two columns together: a
  // licence date with LizBearbeiten 1, or no date with 0.
  static int PruefEinsatz(bool lizenzabgerechnet)
  {
    // RETURNING makes the insert deliver a row, so next() has to step onto it before value(0) can
    // be read. Without a row the value is invalid and the ID becomes 0.
    const auto insert = [](const QString& sql, const QVariantList& params = {}) {
      QSqlQuery query = noxGlobals->Run(sql, params);
      query.next();
      return query.value(0).toInt();
    };
    const int bezirk = insert(QStringLiteral("INSERT INTO Bezirk (Bezirk, VerleihlandID) VALUES ('Prüfbezirk', 1) "
                                             "RETURNING BezirkID"));
    const int ort =
        insert(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES ('Prüfstadt', ?) RETURNING OrtID"), {bezirk});
    const int adresse = insert(
        QStringLiteral("INSERT INTO Adresse (Strasse, OrtID) VALUES ('Hauptstraße 9', ?) RETURNING AdresseID"), {ort});
    const int betreiber =
        insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Prüfkino GmbH') RETURNING BetreiberID"));
    const int theater = insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID, Abrechnungsziel, "
                                              "TBFormularKlein) VALUES ('Prüfkino', ?, ?, 10, 0) RETURNING TheaterID"),
                               {betreiber, adresse});
    const int haus =
        insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus, Sitze) VALUES (?, 'Saal 1', 90) RETURNING HausID"),
               {theater});
    const int film = insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                           "('Prüffilm', 'Prüffilm', 98765, 1) RETURNING FilmID"));
    // TBNr 98765, week 1 and year 2031 give the "98765-1/31" that the tests look for in the dialog
    // title and on the invoice. A missing licence date is bound as a null that still has the type
    // date.
    return insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                 "TerminVon, TerminBis, LMSatz, LMGarantie, LMMwStID, Lizenzdatum, LizBearbeiten) "
                                 "VALUES (98765, 1, 2031, ?, ?, ?, ?, '2031-03-06', '2031-03-12', 0.45, 150, 1, "
                                 "?, ?) RETURNING EinsatzID"),
                  {film, theater, haus, betreiber,
                   lizenzabgerechnet ? QVariant(QDate(2031, 6, 1)) : QVariant(QMetaType(QMetaType::QDate)),
                   lizenzabgerechnet ? 1 : 0});
  }
};

TEST_F(TAbrechnungModulTest, TheEngagementWindowOpensTheSettlementOnItsRow)
{
  ASSERT_TRUE(Start());
  const int einsatz = LizenzabgerechneterEinsatz();
  QWidget fenster;
  // The row is filled by hand and not read from the database; its flags have to agree with what
  // PruefEinsatz(true) stored.
  TEinsatzZeile zeile;
  zeile.EinsatzID = einsatz;
  zeile.TBStatusNeu = 8;
  zeile.LizBearbeiten = true;
  zeile.Lizenzabgerechnet = 1;
  QStringList aufrufe;
  TEinsatzFensterKontext kontext;
  // The lambdas hold references to zeile and aufrufe, so both are declared before aktionen and
  // outlive it.
  kontext.AktuelleZeile = [&] { return zeile; };
  // This ReRead fetches nothing. It only leaves an entry, so the list shows whether and how often
  // the action asked for a new read.
  kontext.ReRead = [&] { aufrufe << QStringLiteral("ReRead"); };
  TEinsatzAktionen aktionen(&fenster, *noxGlobals, kontext);
  aktionen.Aktualisieren();

  int gesehen = 0;
  QString titel;
  // ID and title are copied out while the dialog is open, and the form is not touched after the
  // trigger.
  TModalDriver driver([&](TAbrechnungDatenFormV2* form) {
    gesehen = form->ID();
    titel = form->TitelLabel()->text();
    EXPECT_EQ(form->parentWidget(), &fenster);
    form->CancelButtonClick();
  });
  aktionen.AbrechnungAction->trigger();
  // Without a dialog, gesehen would still be 0 and titel empty, so the test stops here before
  // comparing them.
  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(gesehen, einsatz);
  EXPECT_EQ(titel, QStringLiteral("Abrechnungsdaten: 98765-1/31"));
  // cancelled: nothing read again, no licence warning
  EXPECT_TRUE(aufrufe.isEmpty());

  // Saving is expected to bring up two modal windows in a row: the settlement dialog, then the
  // warning, which is confirmed with OK.
  TModalSequence folge;
  folge
      .Then([](TAbrechnungDatenFormV2* form) {
        form->findChild<QLineEdit*>(QStringLiteral("BesucherEdit"))->setText(QStringLiteral("100"));
        form->findChild<QLineEdit*>(QStringLiteral("KasseEdit"))->setText(QStringLiteral("1070,00"));
        form->OKClick();
      })
      .ThenOk();
  aktionen.AbrechnungAction->trigger();
  // The record of shown windows is complete only once the whole sequence has run.
  ASSERT_TRUE(QTest::qWaitFor([&folge] { return folge.Done(); }, kWaitLimitMs));
  // Exactly two windows are required, which also guarantees that at(1) below exists.
  ASSERT_EQ(folge.Shown().size(), 2) << folge.Shown().join(QStringLiteral(" / ")).toStdString();
  EXPECT_TRUE(folge.Shown().at(1).startsWith(QStringLiteral("Meldung: Achtung!"))) << folge.Shown().at(1).toStdString();
  EXPECT_TRUE(folge.Shown().at(1).contains(QStringLiteral("bereits Lizenzabgerechnet wurde")));
  // The cancelled run left the list empty, so this single entry comes from the saved settlement.
  EXPECT_EQ(aufrufe, QStringList{QStringLiteral("ReRead")});
  // Joining both columns checks them in one comparison: the typed "1070,00" has to be stored as
  // 1070.00.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT Besucher || '/' || Kasse FROM Buchung WHERE EinsatzID = ?"), {einsatz}),
      QStringLiteral("100/1070.00"));
}

TEST_F(TAbrechnungModulTest, ASettlementWithInvoiceQueuesTheInvoiceAndTheRowShowsItsState)
{
  ASSERT_TRUE(Start());
  const int einsatz = PruefEinsatz(false);
  // Reads the state from the view each time it is called, so the same lambda serves for the value
  // before, the re-read and the final comparison.
  const auto status = [einsatz] {
    return ExecSQL(QStringLiteral("SELECT TBStatusNeu FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz});
  };
  const int vorher = status();
  QWidget fenster;
  TEinsatzZeile zeile;
  zeile.EinsatzID = einsatz;
  zeile.TBStatusNeu = vorher;
  TEinsatzFensterKontext kontext;
  kontext.AktuelleZeile = [&] { return zeile; };
  // Here ReRead really fetches the state. The row can only change if the action calls it, so the
  // later comparison with vorher covers both the call and the new state.
  kontext.ReRead = [&] { zeile.TBStatusNeu = status(); };
  TEinsatzAktionen aktionen(&fenster, *noxGlobals, kontext);
  aktionen.Aktualisieren();

  QString nummer;
  TModalDriver driver([&](TAbrechnungDatenFormV2* form) {
    form->findChild<QLineEdit*>(QStringLiteral("BesucherEdit"))->setText(QStringLiteral("100"));
    form->findChild<QLineEdit*>(QStringLiteral("KasseEdit"))->setText(QStringLiteral("1070,00"));
    // The order matters: the invoice choice is made first, "NeuButton" then supplies the number,
    // and the number is read before OK ends the dialog.
    form->findChild<TnoxRadioGroup*>(QStringLiteral("RechnungRadioGroup"))->SetItemIndex(1);
    form->findChild<QPushButton*>(QStringLiteral("NeuButton"))->click();
    nummer = form->findChild<QLineEdit*>(QStringLiteral("RechnungsnummerEdit"))->text();
    form->OKClick();
  });
  aktionen.AbrechnungAction->trigger();
  ASSERT_TRUE(driver.Shown());
  ASSERT_FALSE(nummer.isEmpty());
  // the queued invoice: one unprinted job of kind 8 under the number; the row reads its new state
  const int job =
      ExecSQL(QStringLiteral("SELECT max(TBDruckID) FROM TBDruck WHERE EinsatzID = ? AND Art = 8 AND Datum IS NULL"),
              {einsatz});
  // max() over no rows is NULL and not a job ID, so a missing job ends the test before anything is
  // printed.
  ASSERT_GT(job, 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT ReStatus FROM Einsatz WHERE EinsatzID = ?"), {einsatz}), 1);
  EXPECT_NE(zeile.TBStatusNeu, vorher);
  EXPECT_EQ(zeile.TBStatusNeu, status());

  // printed, the job is the invoice of that number with the settled amount
  QVariantList params;
  CreateDruckjobTempTable(*noxGlobals, noxDruckart::Rechnung, EinzelnerJobWhere(job, params), false, false, params);
  TDruckjobPipeline pipeline(*noxGlobals);
  const QList<TDruckjob> jobs = pipeline.Jobs(QString());
  ASSERT_EQ(jobs.size(), 1);
  QString fehler;
  ASSERT_TRUE(pipeline.CreateDocument(jobs.first(), true, fehler)) << fehler.toStdString();
  const QString pdf = TDruckjobPipeline::PdfFile(job);
  KeepScreenshot(PdfPageImage(pdf, 1, 90), QStringLiteral("abrechnung-rechnung.png"));
  const QString text = PdfText(pdf);
  // The number has to be the one read from the dialog, while the two digits after the slash are
  // left open. With 17 as the number, "Rechnungs-Nr. 17/31" followed by white space would match.
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Rechnungs-Nr\\.\\s+%1/\\d\\d\\s").arg(nummer))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("für den Termin 98765-1/31"))) << text.toStdString();
}

} // namespace
