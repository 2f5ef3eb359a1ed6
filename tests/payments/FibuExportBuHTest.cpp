// The accounting export over journal lines seeded in an open period: unprinted invoices stop it;
// "Neu" stamps the lines of the engagements not exported yet, builds one row per engagement with
// the journal's sums and VAT split, and marks them as one export that "Neu" then leaves out and
// "Wiederholen" selects again without new stamps; marking keeps an apostrophe, marks nothing when
// another workstation marked part of the selection meanwhile and rolls back with the reason when
// the database refuses; undo frees the engagements and keeps the stamps; the accounts of customers
// 15 and 24; the delivered template reads the table; and the document types' account editor.

#include "payments/accounting/BelegartDatenUnit.h"
#include "payments/accounting/FibuExportBuHFormUnit.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "payments/engine/FibuExportBuHTempTable.h"
#include "support/GeldWelt.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_BelegartDatenForm.h"
#include "ui_FibuExportBuHForm.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

const QString kTag = QStringLiteral("2031-05-15");
const QDate kLizenz(2011, 3, 5);

class TFibuExportBuHTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // the demo's print queue holds unprinted invoices; these tests start with them printed
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE Datum IS NULL AND Art IN (8,9,11)"));
  }

  // One journal line of the engagement.
  void Zeile(int einsatzID, int gruppe, const char* netto, const char* brutto, int mwstID = 5)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, BetreiberID, GruppeID, BelegID, Buchungsdatum, "
                                  "Buchungsperiode, NettoBetrag, MwSt, BruttoBetrag, MwStID) "
                                  "SELECT EinsatzID, BetreiberID, ?, 1, CAST(? AS date), 203105, CAST(? AS numeric), "
                                  "CAST(? AS numeric) - CAST(? AS numeric), CAST(? AS numeric), ? FROM Einsatz "
                                  "WHERE EinsatzID = ?"),
                   {gruppe, kTag, QString::fromLatin1(netto), QString::fromLatin1(brutto), QString::fromLatin1(netto),
                    QString::fromLatin1(brutto), mwstID, einsatzID});
  }

  // The engagements licence-settled in March 2011, which "Lizenzdatum" selects.
  void Lizenz(const QList<int>& ids)
  {
    for (const int id : ids)
      ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Lizenzdatum = ? WHERE EinsatzID = ?"),
                     {QDateTime(kLizenz, QTime(10, 0)), id});
    // the journal the database wrote for them goes: these tests sum only the lines they write
    OhneGeldPruefung("the journal is cleared and written by hand, so no engagement agrees with it");
    ExecSQLOhneTrigger(QStringLiteral("DELETE FROM Fibu"));
  }

  // The dialog on "Neu" by licence date in March 2011, marking ticked, the template run recorded.
  std::unique_ptr<TFibuExportBuHForm> Dialog()
  {
    auto form = std::make_unique<TFibuExportBuHForm>();
    form->FormShow();
    Ui::FibuExportBuHForm& ui = form->Controls();
    ui.LizenzdatumRadioButton->setChecked(true);
    ui.VonDateTimePicker->setDate(QDate(2011, 3, 1));
    ui.BisDateTimePicker->setDate(QDate(2011, 3, 31));
    ui.MarkierenCheckBox->setChecked(true);
    form->VorlageAusfuehren = [this](int id, const QString& titel, const QString& untertitel) {
      fLaeufe << QString::number(id) + QLatin1Char('|') + titel + QLatin1Char('|') + untertitel;
      return true;
    };
    return form;
  }

  static int Exportiert(int einsatzID)
  {
    return ExecSQLInt(QStringLiteral("SELECT FibuExportID FROM Einsatz WHERE EinsatzID = ?"), {einsatzID});
  }
  static QDateTime Stempel(int einsatzID)
  {
    return ExecSQLDateTime(QStringLiteral("SELECT max(Exportstempel) FROM Fibu WHERE EinsatzID = ?"), {einsatzID});
  }
  // The engagements the built table holds (each with a row per invoice document); -1 without a table.
  static int Zeilen()
  {
    return ExecSQLInt(QStringLiteral("SELECT (to_regclass('pg_temp.tmp_fibuexportbuh') IS NOT NULL)::int")) > 0
               ? ExecSQLInt(QStringLiteral("SELECT count(DISTINCT EinsatzID) FROM tmp_FibuExportBuH"))
               : -1;
  }

  QStringList fLaeufe;
};

TEST_F(TFibuExportBuHTest, UnprintedInvoicesOfTheExportStopItAndAreNamedThoseOfOthersDoNot)
{
  // two engagements with an invoice document each; only the first is licence-settled in March 2011
  QSqlQuery belege = noxGlobals->Run(QStringLiteral(
      "SELECT DISTINCT ON (EinsatzID) EinsatzID, TBDruckID FROM TBDruck WHERE Art = 8 ORDER BY EinsatzID, TBDruckID "
      "LIMIT 2"));
  QList<int> einsaetze;
  QList<int> druckjobs;
  while (belege.next()) {
    einsaetze << belege.value(0).toInt();
    druckjobs << belege.value(1).toInt();
  }
  belege.finish();
  ASSERT_EQ(einsaetze.size(), 2);
  Lizenz({einsaetze[0]});
  Zeile(einsaetze[0], 1, "100.00", "119.00");
  const auto ungedruckt = [](int tbDruckID) {
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = NULL WHERE TBDruckID = ?"), {tbDruckID});
  };
  const auto name = [](int tbDruckID) {
    return ExecSQLString(QStringLiteral("SELECT fnRechnungsbelegAnzeige(d.TBDruckID) || ' (Einsatz ' || q.TBAnzeige "
                                        "|| ')' FROM TBDruck d JOIN qryEinsatz q ON q.EinsatzID = d.EinsatzID "
                                        "WHERE d.TBDruckID = ?"),
                         {tbDruckID});
  };

  // an unprinted invoice of an engagement outside the export holds nothing up
  ungedruckt(druckjobs[1]);
  TFormServicesRecorder recorder;
  auto form = Dialog();
  form->Controls().MarkierenCheckBox->setChecked(false);
  form->DruckenClick();
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(u'\n').toStdString();
  EXPECT_EQ(fLaeufe.size(), 1);
  ExecSQLCommand(QStringLiteral("DROP TABLE tmp_FibuExportBuH"));
  ExecSQLCommand(QStringLiteral("UPDATE Fibu SET Exportstempel = NULL"));

  // one of its own stops it, and the message names it with its engagement
  ungedruckt(druckjobs[0]);
  form->DruckenClick();
  EXPECT_EQ(recorder.Messages, QStringList{TFibuExportBuHForm::UngedrucktMeldung({name(druckjobs[0])})});
  EXPECT_TRUE(recorder.Messages.value(0).contains(QStringLiteral("(Einsatz ")));
  EXPECT_EQ(Zeilen(), -1);
  EXPECT_EQ(fLaeufe.size(), 1);
  EXPECT_FALSE(Stempel(einsaetze[0]).isValid());
}

TEST_F(TFibuExportBuHTest, NeuStampsSumsAndMarksThenLeavesOutWhatWiederholenSelectsAgain)
{
  Lizenz({1, 3});
  Zeile(1, 1, "100.00", "119.00");
  Zeile(1, 2, "10.00", "11.90");
  // a surcharge without VAT, negative in the journal as it is stored: it raises the invoice
  Zeile(1, 3, "-5.00", "-5.00", 0);
  Zeile(3, 1, "200.00", "214.00", 1);
  const int exporteVorher = ExecSQLInt(QStringLiteral("SELECT count(*) FROM FibuExport"));

  TFormServicesRecorder recorder;
  recorder.Answers = {true};
  auto form = Dialog();
  form->DruckenClick();
  ASSERT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(u'\n').toStdString();
  EXPECT_EQ(recorder.Questions, QStringList{QStringLiteral("Achtung!: ") + TFibuExportBuHForm::kMarkierenFrage});
  ASSERT_EQ(Zeilen(), 2);
  const QString beschreibung = QStringLiteral("Lizenzdatum: 01.03.2011 - 31.03.2011");
  ASSERT_EQ(fLaeufe.size(), 1);
  EXPECT_TRUE(fLaeufe[0].endsWith(QStringLiteral("|") + beschreibung));
  EXPECT_TRUE(fLaeufe[0].contains(QStringLiteral("|Export (BuH) am ")));

  // the amounts are what the engagement's documents state, whatever the journal's hand-written lines
  // say; each row adds up by rate, and the engagement's rows make its claim
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_FibuExportBuH WHERE RechnungsbetragBrutto <> "
                                      "MwSt7Netto + MwSt7 + MwSt19Netto + MwSt19 + MwSt20Netto + MwSt20 "
                                      "+ MwStSonstigeNetto + MwStSonstige + Steuerfrei")),
            0);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT sum(RechnungsbetragBrutto)::text FROM tmp_FibuExportBuH WHERE "
                                         "EinsatzID = 1")),
            ExecSQLString(QStringLiteral("SELECT Rechnungsbetrag::text FROM qryEinsatz WHERE EinsatzID = 1")));

  // one export record, both engagements carry it, their lines the stamp
  ASSERT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM FibuExport")), exporteVorher + 1);
  const int export_ = ExecSQLInt(QStringLiteral("SELECT max(FibuExportID) FROM FibuExport"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Beschreibung FROM FibuExport WHERE FibuExportID = ?"), {export_}),
            beschreibung);
  EXPECT_EQ(Exportiert(1), export_);
  EXPECT_EQ(Exportiert(3), export_);
  const QDateTime stempel = Stempel(1);
  EXPECT_EQ(stempel, form->fZeitstempel);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID IN (1, 3) AND (Exportstempel IS NULL "
                                      "OR Exportstempel <> ?)"),
                       {stempel}),
            0);

  // the journal filter offers the stamp as an export date
  QSqlQuery daten = noxGlobals->Run(QStringLiteral(
      "SELECT DISTINCT Exportdatum Bezeichnung FROM Fibu WHERE Exportdatum IS NOT NULL ORDER BY Exportdatum DESC"));
  QList<QDateTime> angeboten;
  while (daten.next())
    angeboten << daten.value(0).toDateTime();
  EXPECT_TRUE(angeboten.contains(stempel));

  // the delivered template reads the table
  const QString vorlage = ExecSQLString(QStringLiteral("SELECT SQLNoContext FROM RADOQuery WHERE RADOFolderID = 800027 "
                                                       "AND RADOQueryName = 'Export Buchhaltung XLSX'"));
  ASSERT_FALSE(vorlage.isEmpty());
  QSqlQuery gelesen = noxGlobals->Run(vorlage);
  int gelesenZeilen = 0;
  while (gelesen.next())
    ++gelesenZeilen;
  EXPECT_EQ(gelesenZeilen, ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_FibuExportBuH")));

  // "Neu" leaves the exported engagements out
  recorder.Messages.clear();
  form->DruckenClick();
  EXPECT_EQ(recorder.Messages, QStringList{TFibuExportBuHForm::kKeineDaten});
  EXPECT_EQ(Zeilen(), 0);

  // "Wiederholen" selects exactly that export again, without new stamps and without marking
  recorder.Messages.clear();
  recorder.Questions.clear();
  form->Controls().PageControl->setCurrentWidget(form->Controls().WiederholenTabSheet);
  ASSERT_EQ(form->GewaehlterExport(), export_);
  form->DruckenClick();
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(u'\n').toStdString();
  EXPECT_TRUE(recorder.Questions.isEmpty());
  EXPECT_EQ(Zeilen(), 2);
  EXPECT_EQ(Stempel(1), stempel);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM FibuExport")), exporteVorher + 1);
  // the empty run wrote nothing
  ASSERT_EQ(fLaeufe.size(), 2);
  EXPECT_TRUE(fLaeufe[1].endsWith(QStringLiteral("|") + beschreibung));
}

TEST_F(TFibuExportBuHTest, AnApostropheInTheFilmTitleStillMarks)
{
  Lizenz({1});
  Zeile(1, 1, "100.00", "119.00");
  const int film = ExecSQLInt(QStringLiteral("SELECT FilmID FROM Einsatz WHERE EinsatzID = 1"));
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Kurztitel = 'Ocean''s Eleven' WHERE FilmID = ?"), {film});
  TFormServicesRecorder recorder;
  recorder.Answers = {true};
  auto form = Dialog();
  form->Controls().FilmIDComboBox->SetItemKey(film);
  form->DruckenClick();
  ASSERT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(u'\n').toStdString();
  ASSERT_GT(Exportiert(1), 0);
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT Beschreibung FROM FibuExport WHERE FibuExportID = ?"), {Exportiert(1)}),
      QStringLiteral("Ocean's Eleven, Lizenzdatum: 01.03.2011 - 31.03.2011"));
}

TEST_F(TFibuExportBuHTest, MarkingWhatAnotherWorkstationMarkedMeanwhileMarksNothingAndSaysSo)
{
  Lizenz({1, 3});
  Zeile(1, 1, "100.00", "119.00");
  Zeile(3, 1, "100.00", "119.00");
  TFormServicesRecorder recorder;
  auto form = Dialog();
  form->DruckenClick(); // built, not marked: the question was answered "Nein"
  ASSERT_EQ(Zeilen(), 2);
  const int exporteVorher = ExecSQLInt(QStringLiteral("SELECT count(*) FROM FibuExport"));

  // a colleague exports engagement 3 in between
  std::unique_ptr<TnoxGlobals> kollege = NewSession();
  const int fremd = ExecSQLInt(*kollege, QStringLiteral("INSERT INTO FibuExport (Zeitstempel, Beschreibung) VALUES "
                                                        "(localtimestamp, 'Kollege') RETURNING FibuExportID"));
  ExecSQLCommand(*kollege, QStringLiteral("UPDATE Einsatz SET FibuExportID = ? WHERE EinsatzID = 3"), {fremd});

  EXPECT_FALSE(form->Markieren());
  EXPECT_EQ(recorder.Messages, QStringList{TFibuExportBuHForm::kNichtAlleMarkiert});
  EXPECT_EQ(Exportiert(1), 0);
  EXPECT_EQ(Exportiert(3), fremd);
  // the colleague's export only
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM FibuExport")), exporteVorher + 1);
}

TEST_F(TFibuExportBuHTest, ARefusedMarkRollsBackAndShowsWhy)
{
  Lizenz({1});
  Zeile(1, 1, "100.00", "119.00");
  TFormServicesRecorder recorder;
  auto form = Dialog();
  form->DruckenClick();
  ASSERT_EQ(Zeilen(), 1);
  const int exporteVorher = ExecSQLInt(QStringLiteral("SELECT count(*) FROM FibuExport"));
  form->fBeschreibung = QString(600, QLatin1Char('x')); // longer than the record takes
  EXPECT_FALSE(form->Markieren());
  EXPECT_EQ(recorder.Errors.size(), 1);
  EXPECT_EQ(Exportiert(1), 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM FibuExport")), exporteVorher);
}

TEST_F(TFibuExportBuHTest, UndoFreesTheEngagementsAndKeepsTheStampsForProductAdministratorsOnly)
{
  for (const bool admin : {false, true}) {
    SCOPED_TRACE(admin);
    Session().SetUserIsZRAdmin(admin);
    TFibuExportBuHForm form;
    EXPECT_EQ(!form.Controls().ExportZurueckButton->isHidden(), admin);
  }
  Lizenz({1});
  Zeile(1, 1, "100.00", "119.00");
  TFormServicesRecorder recorder;
  recorder.Answers = {true, true};
  auto form = Dialog();
  form->DruckenClick();
  const int export_ = Exportiert(1);
  ASSERT_GT(export_, 0);
  const QDateTime stempel = Stempel(1);
  form->Controls().PageControl->setCurrentWidget(form->Controls().WiederholenTabSheet);
  ASSERT_EQ(form->GewaehlterExport(), export_);
  form->ExportZurueckButtonClick();
  EXPECT_EQ(recorder.Questions.last(), TFibuExportBuHForm::kCaption + QStringLiteral(": Export wirklich zurücksetzen"));
  EXPECT_TRUE(recorder.Errors.isEmpty());
  EXPECT_EQ(Exportiert(1), 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM FibuExport WHERE FibuExportID = ?"), {export_}), 0);
  EXPECT_EQ(Stempel(1), stempel);
  EXPECT_NE(form->GewaehlterExport(), export_);
}

TEST_F(TFibuExportBuHTest, CustomersFifteenAndTwentyFourGetTheirAccounts)
{
  // engagement 1: Berlin, Germany, 19 %; 3: Hamburg, Germany, 7 %; 5: Vienna, Austria, 19 %
  Lizenz({1, 3, 5});
  Zeile(1, 1, "100.00", "119.00");
  Zeile(3, 1, "100.00", "107.00", 1);
  Zeile(5, 1, "100.00", "119.00");
  const struct
  {
    int Kunde;
    int EinsatzID;
    int Kostenstelle1;
    int Kostenstelle2;
    int Konto;
    int Gegenkonto;
    const char* Notiz;
    bool InsJournal;
  } faelle[] = {
      {15, 1, 1001, 10001, 10001, 4100, "", true},
      {15, 5, 11010, 10005, 10005, 4000, "", true},
      {24, 1, 1001, 10001, 8400, 10100, "8400 = Deutschland mit 19% / 10100 = Kunden aus Berlin", false},
      {24, 3, 1002, 10002, 8300, 10000,
       "8300 = Einnahmen aus Deutschland 7% USt / #10000 = Kunden aus Deutschland, außer Berlin", false},
      {24, 5, 1010, 10005, 8336, 10200,
       "8336 = Einnahmen aus der europäischen Union ( EU Länder) / 10200 = Kunden aus Europa (europäische Union)",
       false},
  };
  TFormServicesRecorder recorder;
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Kunde * 1000 + fall.EinsatzID);
    ExecSQLCommand(QStringLiteral("UPDATE Fibu SET Kostenstelle1 = NULL, Kostenstelle2 = NULL, Konto = NULL, "
                                  "Gegenkonto = NULL WHERE EinsatzID IN (1, 3, 5)"));
    Session().SetNoxKundennummer(fall.Kunde);
    auto form = Dialog();
    form->Controls().MarkierenCheckBox->setChecked(false);
    form->DruckenClick();
    ASSERT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(u'\n').toStdString();
    const QVariantList zeile =
        ExecSQLRow(*noxGlobals,
                   QStringLiteral("SELECT Kostenstelle1, Kostenstelle2, Konto, Gegenkonto, Notiz FROM "
                                  "tmp_FibuExportBuH WHERE EinsatzID = ?"),
                   {fall.EinsatzID});
    ASSERT_EQ(zeile.size(), 5);
    EXPECT_EQ(zeile[0].toInt(), fall.Kostenstelle1);
    EXPECT_EQ(zeile[1].toInt(), fall.Kostenstelle2);
    EXPECT_EQ(zeile[2].toInt(), fall.Konto);
    EXPECT_EQ(zeile[3].toInt(), fall.Gegenkonto);
    EXPECT_EQ(zeile[4].toString(), QString::fromUtf8(fall.Notiz));
    // customer 15 books the journal lines on the same accounts, customer 24 leaves them
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID = ? AND Kostenstelle1 = ? AND "
                                        "Kostenstelle2 = ? AND Konto = ? AND Gegenkonto = ?"),
                         {fall.EinsatzID, fall.Kostenstelle1, fall.Kostenstelle2, fall.Konto, fall.Gegenkonto})
                  > 0,
              fall.InsJournal);
  }
}

TEST_F(TFibuExportBuHTest, TheInvoiceNumberModeSelectsSettledEngagementsOfTheYearAndRange)
{
  TFormServicesRecorder recorder;
  auto form = Dialog();
  Ui::FibuExportBuHForm& ui = form->Controls();
  ui.RechnungsnummerRadioButton->setChecked(true);
  EXPECT_TRUE(ui.RechnungsnummerGroupBox->isVisibleTo(form.get()));
  EXPECT_FALSE(ui.DatumGroupBox->isVisibleTo(form.get()));
  ui.VonEdit->setText(QStringLiteral("1"));
  ui.BisEdit->setText(QStringLiteral("3"));
  ui.JahrEdit->setText(QStringLiteral("2026"));
  ui.MarkierenCheckBox->setChecked(false);
  form->DruckenClick();
  ASSERT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(u'\n').toStdString();
  EXPECT_EQ(form->fBeschreibung, QStringLiteral("Rechnungsnummer: 1 - 3/2026"));
  const int erwartet = ExecSQLInt(QStringLiteral(
      "SELECT count(*) FROM qryEinsatz WHERE TBStatusNeu > 1 AND EXTRACT(year FROM Belegdatum) = 2026 AND "
      "Rechnungsnummer BETWEEN 1 AND 3 AND FibuExportID = 0"));
  ASSERT_GT(erwartet, 0);
  // those, and the engagements of every invoice document in the range, each document a row
  EXPECT_GE(Zeilen(), erwartet);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Art IN (8, 9, 11) AND Rechnungsnummer "
                                      "BETWEEN 1 AND 3 AND EXTRACT(year FROM Belegdatum) = 2026 AND TBDruckID NOT IN "
                                      "(SELECT TBDruckID FROM tmp_FibuExportBuH)")),
            0);

  // a range that is no number is refused before anything is built
  ExecSQLCommand(QStringLiteral("DROP TABLE tmp_FibuExportBuH"));
  ui.BisEdit->setText(QStringLiteral("drei"));
  recorder.Messages.clear();
  form->DruckenClick();
  EXPECT_EQ(recorder.Messages.size(), 1);
  EXPECT_EQ(Zeilen(), -1);
}

TEST_F(TFibuExportBuHTest, TheDocumentTypeEditorSavesTheAccounts)
{
  const int id = ExecSQLInt(QStringLiteral("SELECT min(FibuBelegartID) FROM FibuBelegart"));
  ASSERT_GT(id, 0);
  TFormServicesRecorder recorder;
  TModalDriver driver([](TBelegartDatenForm* form) {
    EXPECT_EQ(form->windowTitle().left(22), QStringLiteral("Aktiv/Konto/Gegenkonto"));
    form->findChild<TnoxEdit*>(QStringLiteral("KontoEdit"))->setText(QStringLiteral("8400"));
    form->findChild<TnoxEdit*>(QStringLiteral("GegenkontoEdit"))->setText(QStringLiteral("10100"));
    KeepScreenshot(*form, QStringLiteral("BelegartDatenForm.png"));
    form->OKButtonClick();
  });
  int belegart = id;
  EXPECT_TRUE(BelegartDatenBearbeiten(belegart, nullptr));
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(u'|').toStdString();
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(u'|').toStdString();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT Konto FROM FibuBelegart WHERE FibuBelegartID = ?"), {id}), 8400);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT Gegenkonto FROM FibuBelegart WHERE FibuBelegartID = ?"), {id}), 10100);
}

TEST_F(TFibuExportBuHTest, Screenshot)
{
  Session().SetUserIsZRAdmin(true);
  TFibuExportBuHForm form;
  form.show();
  QApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("FibuExportBuHForm.png"));
  form.Controls().PageControl->setCurrentWidget(form.Controls().WiederholenTabSheet);
  QApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("FibuExportBuHForm-Wiederholen.png"));
  EXPECT_EQ(form.windowTitle(), TFibuExportBuHForm::kCaption);
  EXPECT_GT(form.Controls().FormularComboBox->count(), 0);
}

// Money made by the program's own routines: a settled and printed invoice paid late with interest,
// and an invoice cancelled by a credit note. Each document is a row with its own number and amounts,
// the interest (booked after the invoice, without VAT) a row of its own; every row adds up, and an
// engagement's rows make its claim.
class TFibuExportBuHGeldTest : public TGeldWelt
{};

TEST_F(TFibuExportBuHGeldTest, EveryInvoiceCreditNoteAndLaterItemIsARowOfItsOwnThatAddsUp)
{
  const QDate beleg = Heute.addDays(-30);
  const int berlin = Einsatz(kDeutschland, 0.5, "200.00", 5, "20.00", "15.00");
  TGeldAbrechnung a = BerlinerAbrechnung();
  a.Rechnungsnummer = 9701;
  a.Belegdatum = beleg;
  Abrechnen(berlin, a);
  RechnungGedruckt(berlin, beleg);
  const QString rechnung =
      ExecSQLString(QStringLiteral("SELECT Rechnungsbetrag::text FROM qryEinsatz WHERE EinsatzID = ?"), {berlin});
  EinsatzBezahlen(berlin, beleg.addDays(20), "1000.00", "12.34", QStringLiteral("9701 Teilzahlung"));

  const int storno = Einsatz(kDeutschland, 0.5, "0", 5);
  TGeldAbrechnung s;
  s.Kasse = "1190.00";
  s.Rechnungsnummer = 9702;
  s.Belegdatum = beleg;
  Abrechnen(storno, s);
  RechnungGedruckt(storno, beleg);
  const QString storniert =
      ExecSQLString(QStringLiteral("SELECT Rechnungsbetrag::text FROM qryEinsatz WHERE EinsatzID = ?"), {storno});
  s.Aktion = TRechnungAktion::Stornorechnung;
  s.Rechnungsnummer = 9703;
  s.Belegdatum = beleg.addDays(2);
  Abrechnen(storno, s);
  RechnungGedruckt(storno, beleg.addDays(2));

  TFibuExportBuHAuswahl auswahl;
  auswahl.Modus = 1;
  auswahl.RechnungsnummerVon = 9701;
  auswahl.RechnungsnummerBis = 9703;
  auswahl.Jahr = beleg.year();
  ASSERT_EQ(CreateFibuExportBuHTempTable(*noxGlobals, auswahl).Zeilen, 4);

  const QString jahr = beleg.toString(QStringLiteral("yy"));
  const struct
  {
    int EinsatzID;
    QString Belegart;
    int Nummer;
    QString Beleg;
    QString Storniert;
    QString Brutto;
    QString Steuerfrei;
  } erwartet[] = {
      {berlin, QStringLiteral("Rechnung"), 9701, QStringLiteral("9701/") + jahr, QString(), rechnung,
       QStringLiteral("0.00")},
      {berlin, QStringLiteral("Verzugzins"), 9701, QStringLiteral("9701/") + jahr, QString(), QStringLiteral("12.34"),
       QStringLiteral("12.34")},
      {storno, QStringLiteral("Rechnung"), 9702, QStringLiteral("9702/") + jahr, QString(), storniert,
       QStringLiteral("0.00")},
      {storno, QStringLiteral("Stornorechnung"), 9703, QStringLiteral("9703/") + jahr, QStringLiteral("9702/") + jahr,
       QStringLiteral("-") + storniert, QStringLiteral("0.00")},
  };
  QSqlQuery zeilen = noxGlobals->Run(QStringLiteral(
      "SELECT EinsatzID, Belegart::text, Rechnungsnummer, ReAnzeige::text, StornierteRechnung::text, "
      "RechnungsbetragBrutto::text, Steuerfrei::text, "
      "(MwSt7Netto + MwSt7 + MwSt19Netto + MwSt19 + MwSt20Netto + MwSt20 + MwStSonstigeNetto + MwStSonstige "
      "+ Steuerfrei)::text, (RechnungsbetragNetto + MwSt7 + MwSt19 + MwSt20 + MwStSonstige)::text, "
      "(FilmmieteBrutto + NebenkostenBrutto - VerrechnungBrutto)::text "
      "FROM tmp_FibuExportBuH ORDER BY EinsatzID, VerrechnungID, TBDruckID"));
  for (const auto& e : erwartet) {
    SCOPED_TRACE(QString(e.Beleg + QLatin1Char(' ') + e.Belegart).toStdString());
    ASSERT_TRUE(zeilen.next());
    EXPECT_EQ(zeilen.value(0).toInt(), e.EinsatzID);
    EXPECT_EQ(zeilen.value(1).toString(), e.Belegart);
    EXPECT_EQ(zeilen.value(2).toInt(), e.Nummer);
    EXPECT_EQ(zeilen.value(3).toString(), e.Beleg);
    EXPECT_EQ(zeilen.value(4).toString(), e.Storniert);
    EXPECT_EQ(zeilen.value(5).toString(), e.Brutto);
    EXPECT_EQ(zeilen.value(6).toString(), e.Steuerfrei);
    // net and VAT by rate plus the VAT-free items, net plus VAT, and the parts: each the gross
    EXPECT_EQ(zeilen.value(7).toString(), e.Brutto);
    EXPECT_EQ(zeilen.value(8).toString(), e.Brutto);
    EXPECT_EQ(zeilen.value(9).toString(), e.Brutto);
  }
  EXPECT_FALSE(zeilen.next());
}

} // namespace
