// The special print: 350 filtered engagements pass and 351 are refused before anything changes;
// a queued special print reuses the engagement's unprinted job; an immediate one makes a temporary
// job of its own and deletes exactly that one, never the temporary job another workstation's
// immediate print holds; the invoice path thins the selection with the user's consent, numbers in
// one transaction (a failure assigns no number at all), keeps an invoice's existing number and
// gives a cancellation invoice a new one. With other workstations: a run takes the locks of all
// its numbering ranges in one order, a run that lost a deadlock runs once more, and an engagement
// another workstation invoiced meanwhile ends the run with a message.

#include "TBDruckenTestSupport.h"
#include "documents/printjobs/SonderdruckFormUnit.h"
#include "documents/printjobs/SonderdruckUnit.h"
#include "documents/printjobs/TBDruckenFormUnit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "shell/PDFViewerFormUnit.h"
#include "shell/core/TBDruckUnit.h"
#include "support/HoldingSession.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"

#include "ui_SonderdruckForm.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>

namespace {

class TSonderdruckTest : public TTBDruckTest
{
protected:
  int Jobs(const QString& where = QStringLiteral("true"))
  {
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE ") + where);
  }
  // A settled engagement (licence-settled), played in the past.
  int Abgerechnet()
  {
    const int id = Engagement();
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Lizenzdatum = '2026-04-30' WHERE EinsatzID = ?"), {id});
    return id;
  }
  int Rechnungsnummer(int einsatz)
  {
    return ExecSQLInt(QStringLiteral("SELECT COALESCE(Rechnungsnummer, 0) FROM Einsatz WHERE EinsatzID = ?"),
                      {einsatz});
  }
  static QString Wo(const QList<int>& ids)
  {
    QStringList texts;
    for (int id : ids)
      texts << QString::number(id);
    return QStringLiteral(" WHERE EinsatzID IN(") + texts.join(QLatin1Char(',')) + QLatin1Char(')');
  }
};

TEST_F(TSonderdruckTest, AllFilteredEngagementsTakeAtMost350)
{
  EXPECT_EQ(SonderdruckAnzahlFehler(350), QString());
  EXPECT_EQ(SonderdruckAnzahlFehler(351), QStringLiteral("Zuviele Einsätze für diesen Vorgang (mehr als 350)"));
  const int erster = Engagement();
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                     "TerminVon, TerminBis) SELECT 5000 + n, 1, 2026, FilmID, TheaterID, HausID, BetreiberID, "
                     "TerminVon, TerminBis FROM Einsatz, generate_series(1, 350) n WHERE EinsatzID = ?"),
      {erster});
  const struct
  {
    const char* Bedingung;
    bool Gefragt;
  } faelle[] = {{"TBNr BETWEEN 5001 AND 5350", true}, {"TBNr BETWEEN 5000 AND 5350 OR EinsatzID = %1", false}};
  for (const auto& fall : faelle) {
    TFormServicesRecorder recorder;
    TSonderdruckForm form;
    form.SetEinsatzQuery(erster, QString::fromLatin1(fall.Bedingung).arg(erster));
    form.show();
    Ui::SonderdruckForm& ui = *form.Panel();
    ui.HinzufuegenCheckBox->click();
    ui.AnwendenRadioGroup->SetItemIndex(1);
    form.OKButtonClick();
    if (fall.Gefragt) {
      EXPECT_EQ(recorder.Questions, QStringList{QStringLiteral(
                                        "Sonderdruck: Wollen Sie wirklich 350 Druckjobs vom Typ TB-Groß erzeugen?")});
      EXPECT_TRUE(recorder.Messages.isEmpty());
    } else {
      EXPECT_TRUE(recorder.Questions.isEmpty());
      EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Zuviele Einsätze für diesen Vorgang (mehr als 350)")});
    }
    EXPECT_EQ(Jobs(), 0);
  }
}

TEST_F(TSonderdruckTest, QueuedSpecialPrintReusesTheUnprintedJob)
{
  const int einsatz = Engagement();
  const int vorhanden = Job(einsatz, 0);
  bool neu = true;
  EXPECT_EQ(SonderdruckJob(einsatz, 0, noxDruckart::TBgross, 0, true, neu), vorhanden);
  EXPECT_FALSE(neu);
  // another recipient is another job, queued for good
  const int betreiber = SonderdruckJob(einsatz, 1, noxDruckart::TBgross, 2, true, neu);
  EXPECT_TRUE(neu);
  EXPECT_EQ(Jobs(QStringLiteral("Temp = 0 AND Datum IS NULL AND TBVersandart = 2 AND TBDruckID = %1").arg(betreiber)),
            1);
  EXPECT_EQ(Jobs(), 2);
}

TEST_F(TSonderdruckTest, ImmediatePrintDeletesOnlyItsOwnTemporaryJob)
{
  const int einsatz = Engagement();
  // another workstation's immediate print of the same document is under way
  std::unique_ptr<TnoxGlobals> andere = NewSession();
  const int fremd = andere->Run(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Temp, Drucktext) "
                                               "VALUES (?, 0, 0, 1, '') RETURNING TBDruckID"),
                                {einsatz})
                            .next()
                        ? ExecSQLInt(QStringLiteral("SELECT max(TBDruckID) FROM TBDruck"))
                        : 0;
  ASSERT_GT(fremd, 0);
  Session().InternePDFAnzeigeMenuChecked = true;
  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  int eigener = 0;
  {
    // the preview shows while the temporary job still exists
    int waehrend = 0;
    TModalDriver viewer([&](TPDFViewerForm* pdf) {
      waehrend = Jobs(QStringLiteral("Temp = 1"));
      pdf->close();
    });
    eigener = form.Sonderdruck(einsatz, 0, noxDruckart::TBgross, 0, false);
    ASSERT_TRUE(viewer.Shown()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(waehrend, 2);
  }
  EXPECT_GT(eigener, fremd);
  EXPECT_TRUE(recorder.Errors.isEmpty());
  EXPECT_EQ(Jobs(QStringLiteral("TBDruckID = %1").arg(eigener)), 0);
  EXPECT_EQ(Jobs(QStringLiteral("TBDruckID = %1 AND Temp = 1").arg(fremd)), 1);
  EXPECT_EQ(Jobs(), 1);

  // a job that was queued before stays in the queue, unprinted, with its newly stored PDF
  const int queued = Job(einsatz, 1);
  {
    TModalDriver viewer([&](TPDFViewerForm* pdf) { pdf->close(); });
    EXPECT_EQ(form.Sonderdruck(einsatz, 0, noxDruckart::TBklein, 0, false), queued);
    EXPECT_TRUE(viewer.Shown());
  }
  EXPECT_EQ(
      Jobs(QStringLiteral("TBDruckID = %1 AND Datum IS NULL AND Temp = 0 AND DokumentPDF IS NOT NULL").arg(queued)), 1);
}

TEST_F(TSonderdruckTest, InvoicesForASelectionSkipRunningEngagementsAfterAsking)
{
  const int abgerechnet = Abgerechnet();
  const QDate heute = GetServerDate();
  const int laufend = Engagement(2, heute);
  TFormServicesRecorder recorder;
  recorder.Answers = {true};
  EXPECT_TRUE(CreateSonderdruckRechnungenTempTable(Wo({abgerechnet, laufend}), noxDruckart::Rechnung));
  ASSERT_EQ(recorder.Questions.size(), 1);
  EXPECT_EQ(recorder.Questions.first(),
            QStringLiteral(
                "Sonderdruck: Ihre Auswahl enthält:\r\n1 Einsätze die noch nicht gespielt haben.\r\n\r\n"
                "Für diese Einsätze werden keine Rechnungen erzeugt.\r\n\r\nSoll der Vorgang fortgesetzt werden?"));
  EXPECT_GT(Rechnungsnummer(abgerechnet), 0);
  EXPECT_EQ(Rechnungsnummer(laufend), 0);
  EXPECT_EQ(Jobs(QStringLiteral("Art = 8 AND EinsatzID = %1").arg(abgerechnet)), 1);
  EXPECT_EQ(Jobs(QStringLiteral("EinsatzID = %1").arg(laufend)), 0);

  // "no" assigns nothing
  const int zweiter = Abgerechnet();
  recorder.Answers = {false};
  EXPECT_FALSE(CreateSonderdruckRechnungenTempTable(Wo({zweiter, laufend}), noxDruckart::Rechnung));
  EXPECT_EQ(Rechnungsnummer(zweiter), 0);
}

TEST_F(TSonderdruckTest, RefusalsEndBeforeAnyNumber)
{
  const int einsatz = Abgerechnet();
  const struct
  {
    int ReStatus;
    noxDruckart Art;
    const char* Meldung;
  } faelle[] = {
      {3, noxDruckart::Rechnung,
       "Die Auswahl enthält Einsätze mit ungedrucktem Stonorechnungen\r\nBitte drucken Sie diese zuerst aus"},
      {2, noxDruckart::Rechnung,
       "Die Auswahl enthält Einsätze mit bereits gedruckten Rechnungen\r\nDiese müssen per Stornorechnung storniert "
       "und anschließend ausgedruckt werden."},
      {1, noxDruckart::Stornorechnung,
       "Die Auswahl enthält Einsätze mit ungedruckten Rechnungen\r\nDiese müssen gedruckt oder gelöscht werden."},
  };
  for (const auto& fall : faelle) {
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET ReStatus = ? WHERE EinsatzID = ?"), {fall.ReStatus, einsatz});
    TFormServicesRecorder recorder;
    EXPECT_FALSE(CreateSonderdruckRechnungenTempTable(Wo({einsatz}), fall.Art));
    EXPECT_EQ(recorder.Messages, QStringList{QString::fromUtf8(fall.Meldung)});
    EXPECT_TRUE(recorder.Questions.isEmpty());
  }
  // a cancellation invoice without an invoice: the only row goes, nothing is left
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET ReStatus = 0 WHERE EinsatzID = ?"), {einsatz});
  TFormServicesRecorder recorder;
  recorder.Answers = {true};
  EXPECT_FALSE(CreateSonderdruckRechnungenTempTable(Wo({einsatz}), noxDruckart::Stornorechnung));
  EXPECT_EQ(recorder.Messages,
            QStringList{QStringLiteral("Keine Einsätze für den Sonderdruck gefunden. Vorgang wird abgebrochen.")});
  EXPECT_EQ(Jobs(), 0);
}

TEST_F(TSonderdruckTest, NumberingIsOneTransactionAndCancellationsGetNewNumbers)
{
  const int erster = Abgerechnet();
  const int zweiter = Abgerechnet();
  // the second engagement's job cannot be queued: the whole selection keeps no number
  ExecSQLCommand(
      QStringLiteral("CREATE FUNCTION pg_temp.fnNein() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$BEGIN IF NEW.EinsatzID = %1 THEN RAISE EXCEPTION 'kein Druckjob'; END IF; RETURN NEW; END$$")
          .arg(zweiter));
  ExecSQLCommand(
      QStringLiteral("CREATE TRIGGER trNein BEFORE INSERT ON TBDruck FOR EACH ROW EXECUTE FUNCTION pg_temp.fnNein()"));
  {
    TFormServicesRecorder recorder;
    EXPECT_FALSE(CreateSonderdruckRechnungenTempTable(Wo({erster, zweiter}), noxDruckart::Rechnung));
    EXPECT_EQ(recorder.Errors.size() + recorder.Messages.size(), 1);
  }
  EXPECT_EQ(Rechnungsnummer(erster), 0);
  EXPECT_EQ(Rechnungsnummer(zweiter), 0);
  EXPECT_EQ(Jobs(), 0);
  ExecSQLCommand(QStringLiteral("DROP TRIGGER trNein ON TBDruck"));

  // an invoice keeps the number the engagement has
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = 4711 WHERE EinsatzID = ?"), {erster});
  TFormServicesRecorder recorder;
  ASSERT_TRUE(CreateSonderdruckRechnungenTempTable(Wo({erster}), noxDruckart::Rechnung));
  EXPECT_EQ(Rechnungsnummer(erster), 4711);
  // printed, it is cancelled with a number of its own
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE EinsatzID = ? AND Art = 8"), {erster});
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET ReStatus = 2 WHERE EinsatzID = ?"), {erster});
  ASSERT_TRUE(CreateSonderdruckRechnungenTempTable(Wo({erster}), noxDruckart::Stornorechnung))
      << recorder.Messages.join(QLatin1Char('|')).toStdString() << recorder.Errors.join(QLatin1Char('|')).toStdString();
  const int storno =
      ExecSQLInt(QStringLiteral("SELECT Rechnungsnummer FROM TBDruck WHERE EinsatzID = ? AND Art = 11"), {erster});
  EXPECT_GT(storno, 0);
  EXPECT_NE(storno, 4711);
}

TEST_F(TSonderdruckTest, DialogPresetsTheRecipientAndEnablesByKind)
{
  const int einsatz = Engagement();
  const int theater = ExecSQLInt(QStringLiteral("SELECT TheaterID FROM Einsatz WHERE EinsatzID = ?"), {einsatz});
  for (const int empfaenger : {0, 1, 2}) {
    ExecSQLCommand(QStringLiteral("UPDATE Theater SET TBEmpfaenger = ? WHERE TheaterID = ?"), {empfaenger, theater});
    TSonderdruckForm form;
    form.SetEinsatzQuery(einsatz, QString());
    form.show();
    EXPECT_EQ(form.Panel()->EmpfaengerRadioGroup->ItemIndex(), empfaenger == 0 ? 0 : 1) << empfaenger;
  }
  TSonderdruckForm form;
  form.SetEinsatzQuery(einsatz, QString());
  form.show();
  Ui::SonderdruckForm& ui = *form.Panel();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Sonderdruck"));
  EXPECT_FALSE(ui.AnwendenRadioGroup->isEnabled());
  ui.HinzufuegenCheckBox->click();
  EXPECT_TRUE(ui.AnwendenRadioGroup->isEnabled());
  ui.TBArtRadioGroup->SetItemIndex(6); // Schätzrechnung: at once, current engagement only
  EXPECT_FALSE(ui.HinzufuegenCheckBox->isEnabled());
  EXPECT_FALSE(ui.AnwendenRadioGroup->isEnabled());

  // queued for the current engagement without a question; the box is unchecked afterwards
  ui.TBArtRadioGroup->SetItemIndex(3);
  TFormServicesRecorder recorder;
  form.OKButtonClick();
  EXPECT_TRUE(recorder.Questions.isEmpty());
  EXPECT_EQ(Jobs(QStringLiteral("Art = 4 AND Temp = 0 AND EinsatzID = %1").arg(einsatz)), 1);
  EXPECT_FALSE(ui.HinzufuegenCheckBox->isChecked());
  EXPECT_FALSE(ui.AnwendenRadioGroup->isEnabled());
}

} // namespace

// ---- two workstations numbering at once ----------------------------------------------------------

namespace {

class TSonderdruckNebenlaeufigTest : public TSonderdruckTest
{
protected:
  // A settled engagement of a film of the distributor record.
  int AbgerechnetVon(int verleihID)
  {
    const int film = ExecSQLInt(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                               "('Nordlicht', 'Nordlicht', ?, ?) RETURNING FilmID"),
                                {880000 + ++fFilme, verleihID});
    const int id = Abgerechnet();
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET FilmID = ? WHERE EinsatzID = ?"), {film, id});
    return id;
  }
  static int NeuerVerleih()
  {
    return ExecSQLInt(QStringLiteral("INSERT INTO Verleih (VName, VKurzname, IsVerleih) VALUES ('Filmverleih Nord', "
                                     "'Nord', 1) RETURNING VerleihID"));
  }
  // The key of the numbering range of today and the distributor record.
  static int Bereich(int verleihID)
  {
    return ExecSQLInt(QStringLiteral("SELECT fnRechnungsnummerSchluessel(current_date, ?)"), {verleihID});
  }
  int fFilme = 0;
};

// Another workstation numbers the same two ranges in the other order. It holds the range that comes
// first in the one order; the run waits for that one before it takes any other, so the other
// workstation gets the second range at once, and no deadlock can arise.
TEST_F(TSonderdruckNebenlaeufigTest, RunTakesTheLocksOfAllItsRangesInOneOrder)
{
  noxGlobals->SetNoxKundennummer(15); // one range per distributor record
  const int a = 1;
  const int b = NeuerVerleih();
  const int erster = std::min(Bereich(a), Bereich(b));
  const int zweiter = std::max(Bereich(a), Bereich(b));
  // in booking order the run meets the range that comes second first
  const int vorn = AbgerechnetVon(Bereich(a) == zweiter ? a : b);
  const int hinten = AbgerechnetVon(Bereich(a) == zweiter ? b : a);
  bool zweiterFrei = false;
  TFormServicesRecorder recorder;
  {
    THoldingSession andere(
        fDatabase->Params(),
        [&](TnoxGlobals& session) { session.Run(QStringLiteral("SELECT pg_advisory_xact_lock(2125, ?)"), {erster}); },
        [&](TnoxGlobals& session) {
          QSqlQuery frei = session.Run(QStringLiteral("SELECT pg_try_advisory_xact_lock(2125, ?)"), {zweiter});
          zweiterFrei = frei.next() && frei.value(0).toBool();
        });
    EXPECT_TRUE(CreateSonderdruckRechnungenTempTable(Wo({vorn, hinten}), noxDruckart::Rechnung))
        << recorder.Errors.join(QLatin1Char('|')).toStdString();
    andere.Join();
    EXPECT_TRUE(andere.Waited());
    EXPECT_EQ(andere.AfterWaitError(), QString());
  }
  EXPECT_TRUE(zweiterFrei) << "the run held the second range while it waited for the first";
  EXPECT_EQ(Jobs(QStringLiteral("Art = 8")), 2);
  EXPECT_GT(Rechnungsnummer(vorn), 0);
  EXPECT_GT(Rechnungsnummer(hinten), 0);
}

// A real deadlock on the engagements' rows: the run loses, starts again from the beginning once the
// other workstation has committed, and numbers both engagements.
TEST_F(TSonderdruckNebenlaeufigTest, RunThatLostADeadlockRunsOnceMore)
{
  const int vorn = Abgerechnet();
  const int hinten = Abgerechnet();
  TFormServicesRecorder recorder;
  {
    THoldingSession andere(
        fDatabase->Params(),
        [&](TnoxGlobals& session) {
          // the run, which checks sooner, is the one to find the deadlock
          session.Run(QStringLiteral("SET LOCAL deadlock_timeout = '20s'"));
          session.Run(QStringLiteral("UPDATE Einsatz SET Notiz = 'andere' WHERE EinsatzID = ?"), {hinten});
        },
        [&](TnoxGlobals& session) {
          session.Run(QStringLiteral("UPDATE Einsatz SET Notiz = 'andere' WHERE EinsatzID = ?"), {vorn});
        });
    EXPECT_TRUE(CreateSonderdruckRechnungenTempTable(Wo({vorn, hinten}), noxDruckart::Rechnung))
        << recorder.Errors.join(QLatin1Char('|')).toStdString();
    andere.Join();
    EXPECT_EQ(andere.AfterWaitError(), QString());
  }
  EXPECT_TRUE(recorder.Errors.isEmpty());
  EXPECT_TRUE(recorder.Messages.isEmpty());
  EXPECT_EQ(Jobs(QStringLiteral("Art = 8")), 2);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID IN (?, ?) AND Notiz = 'andere' "
                                      "AND Rechnungsnummer > 0"),
                       {vorn, hinten}),
            2);
}

// A conflict once is run again; a second one is the German message, and nothing of the run remains.
TEST_F(TSonderdruckNebenlaeufigTest, SecondConflictIsAMessageAndLeavesNothing)
{
  const struct
  {
    const char* Fall;
    const char* Bedingung; // when the queued job meets the conflict
    bool Erfolg;
  } faelle[] = {
      {"deadlock once", "nextval('pg_temp.versuch') = 1", true},
      {"serialization failure every time", "true", false},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Fall);
    const int vorn = Abgerechnet();
    const int hinten = Abgerechnet();
    ExecSQLCommand(QStringLiteral("CREATE SEQUENCE pg_temp.versuch"));
    ExecSQLCommand(
        QStringLiteral("CREATE FUNCTION pg_temp.fnKonflikt() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$BEGIN IF NEW.EinsatzID = %1 THEN IF %2 THEN "
                       "RAISE EXCEPTION 'Konflikt' USING ERRCODE = '%3'; END IF; END IF; RETURN NEW; END$$")
            .arg(hinten)
            .arg(QString::fromLatin1(fall.Bedingung), fall.Erfolg ? QStringLiteral("40P01") : QStringLiteral("40001")));
    ExecSQLCommand(QStringLiteral("CREATE TRIGGER trKonflikt BEFORE INSERT ON TBDruck FOR EACH ROW "
                                  "EXECUTE FUNCTION pg_temp.fnKonflikt()"));
    TFormServicesRecorder recorder;
    EXPECT_EQ(CreateSonderdruckRechnungenTempTable(Wo({vorn, hinten}), noxDruckart::Rechnung), fall.Erfolg);
    if (fall.Erfolg) {
      EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('|')).toStdString();
      EXPECT_EQ(Jobs(QStringLiteral("Art = 8")), 2);
      EXPECT_GT(Rechnungsnummer(vorn), 0);
    } else {
      EXPECT_EQ(recorder.Errors, QStringList{ConcurrencyConflictText()});
      EXPECT_EQ(Jobs(), 0);
      EXPECT_EQ(Rechnungsnummer(vorn), 0);
      EXPECT_EQ(Rechnungsnummer(hinten), 0);
    }
    ExecSQLCommand(QStringLiteral("DROP TRIGGER trKonflikt ON TBDruck"));
    ExecSQLCommand(QStringLiteral("DROP FUNCTION pg_temp.fnKonflikt()"));
    ExecSQLCommand(QStringLiteral("DROP SEQUENCE pg_temp.versuch"));
    ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck"));
  }
}

// Another workstation invoices the engagement while the run checks its selection: the run waits
// for it, finds its invoice and ends with a message instead of a duplicate-key error, whether or
// not the engagement had a number before.
TEST_F(TSonderdruckNebenlaeufigTest, EngagementInvoicedMeanwhileEndsTheRunWithAMessage)
{
  for (const int vorherigeNummer : {0, 4711}) {
    SCOPED_TRACE(vorherigeNummer);
    const int einsatz = Abgerechnet();
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = ? WHERE EinsatzID = ?"),
                   {vorherigeNummer, einsatz});
    const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz});
    TFormServicesRecorder recorder;
    {
      THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
        QSqlQuery gespeichert = session.Run(
            QStringLiteral("SELECT fnRechnungSpeichern(?, 900 + ?, current_date, false, 8)"), {einsatz, einsatz});
        ASSERT_TRUE(gespeichert.next());
        ASSERT_EQ(gespeichert.value(0).toInt(), 0);
      });
      EXPECT_FALSE(CreateSonderdruckRechnungenTempTable(Wo({einsatz}), noxDruckart::Rechnung));
      andere.Join();
      EXPECT_TRUE(andere.Waited());
    }
    EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(recorder.Messages,
              QStringList{QStringLiteral("Für den Einsatz %1 hat inzwischen eine andere Arbeitsstation eine Rechnung "
                                         "erzeugt, die noch nicht gedruckt ist. Es wurden keine Rechnungen erzeugt.")
                              .arg(tb)});
    // the other workstation's invoice alone
    EXPECT_EQ(Jobs(QStringLiteral("Art = 8 AND EinsatzID = %1").arg(einsatz)), 1);
    EXPECT_EQ(Rechnungsnummer(einsatz), 900 + einsatz);
  }
}

} // namespace
