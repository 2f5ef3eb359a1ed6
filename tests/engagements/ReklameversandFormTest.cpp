// The dispatch window: it opens empty, finds by booking and invoice number, marks and unmarks the
// whole selection, deletes a dispatch with its lines in one transaction; and the advertising list
// with its stamp, run through a recording double of the query engine.

#include "ReklameTestSupport.h"

#include "engagements/ReklamelisteFilterDialogUnit.h"
#include "engagements/ReklameversandDatenUnit.h"
#include "engagements/ReklameversandDisplayUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxAction.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TBSucheImTest.h"
#include "ui_ReklameversandDatenForm.h"

#include "ui_ReklamelisteFilterDialog.h"
#include "ui_ReklameversandDetailPanel.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

namespace {

// Fixture for the dispatch window: each test gets a fresh, shown form on top of the data from
// TReklameTest. Tests call the form's methods or trigger its actions, then compare the list, the
// detail panel and the database rows. Questions, messages and errors arrive in fRecorder, and
// yes/no answers are put into fRecorder.Answers beforehand.
class TReklameversandFormTest : public TReklameTest
{
protected:
  // The base runs first, so its test data and recorder are in place before the form is
  // constructed.
  void SetUp() override
  {
    TReklameTest::SetUp();
    fForm = std::make_unique<TReklameversandForm>();
    fForm->show();
  }
  // Reverse order of SetUp: the form is destroyed while everything the base set up still exists.
  void TearDown() override
  {
    fForm.reset();
    TReklameTest::TearDown();
  }
  // Reads the dispatch IDs from the list model in row order. Rows whose ID is 0 or less are
  // skipped, so comparisons with this list see dispatches alone.
  QList<int> Liste() const
  {
    QList<int> ids;
    for (int row = 0; row < fForm->ListModel().rowCount(); ++row)
      if (const int id = fForm->ListModel().ID(row); id > 0)
        ids << id;
    return ids;
  }
  // Counts the given dispatches that carry a print date. A head without a value in Druckdatum
  // counts as 0, so a result equal to ids.size() means every one is printed.
  static int Gedruckte(const QList<int>& ids)
  {
    int n = 0;
    for (int id : ids)
      n += Kopf(id).value(QStringLiteral("Druckdatum")).isNull() ? 0 : 1;
    return n;
  }
  // Searches by booking number without the dialog and returns what Suchen reports: false for an
  // unknown number, but true for an engagement that has no dispatch. The remaining fields of the
  // input keep their defaults.
  bool SucheTB(int tbNr, int jahr = 2026)
  {
    TTBNrEingabe eingabe;
    eingabe.TBNr = tbNr;
    eingabe.TBJahr = jahr;
    return fForm->Suchen(eingabe);
  }

  std::unique_ptr<TReklameversandForm> fForm;
};

TEST_F(TReklameversandFormTest, OpensEmptyAndMarkingTheEmptySelectionChangesNothing)
{
  // The count covers the whole table because the window shows no rows: an update that ran without
  // a condition would change dispatches that the list could not reveal.
  const int vorher = Anzahl(QStringLiteral("SELECT count(*) FROM Reklameversand WHERE Druckdatum IS NOT NULL"));
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Reklameversand"));
  EXPECT_TRUE(Liste().isEmpty());
  // A yes is ready in case the question comes up, so an unchanged count cannot be explained by a
  // refusal.
  fRecorder.Answers = {true};
  fForm->MarkierenAction->trigger();
  EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM Reklameversand WHERE Druckdatum IS NOT NULL")), vorher);
}

TEST_F(TReklameversandFormTest, MarkingAppliesToTheWholeSelectionNotOnlyTheChosenRow)
{
  // Two dispatches share the engagement and form the selection for 501. The third has engagement 0
  // and stays outside it, as the control for a mark that reaches too far.
  const int eins = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 7);
  const int zwei = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 3);
  const int anderer = Versand(0, Kino, QDate(2026, 2, 1), 0);
  ASSERT_TRUE(SucheTB(501));
  EXPECT_EQ(Liste().size(), 2);
  // After a search the first listed row is the active one. The other row is therefore not chosen,
  // and a count of 2 after marking proves that the mark went through the whole selection.
  EXPECT_EQ(fForm->ActiveItem, Liste().value(0));
  fRecorder.Answers = {true};
  ASSERT_TRUE(fForm->Markieren(true));
  EXPECT_EQ(fRecorder.Questions.value(0), QStringLiteral("Auswahl: Auswahl als gedruckt markieren?"));
  EXPECT_EQ(Gedruckte({eins, zwei}), 2);
  EXPECT_EQ(Gedruckte({anderer}), 0);
  EXPECT_EQ(Kopf(eins).value(QStringLiteral("Druckdatum")).toDate(), QDate::currentDate());
  // a printed dispatch is not edited any more
  EXPECT_FALSE(fForm->BearbeitenAction->isEnabled());
  EXPECT_FALSE(fForm->Detail().DruckdatumLabel->text().isEmpty());
  // Answering no makes Markieren return false and leaves both print dates in place; the yes
  // further down then clears them and makes the dispatch editable again.
  fRecorder.Answers = {false};
  EXPECT_FALSE(fForm->Markieren(false));
  EXPECT_EQ(Gedruckte({eins, zwei}), 2);
  fRecorder.Answers = {true};
  ASSERT_TRUE(fForm->Markieren(false));
  EXPECT_EQ(Gedruckte({eins, zwei}), 0);
  EXPECT_TRUE(fForm->BearbeitenAction->isEnabled());
}

TEST_F(TReklameversandFormTest, BookingNumberFindsTheDispatchesOfTheEngagementAndShowsTheDetail)
{
  const int id = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 7);
  Zeile(id, Plakat, 20, QStringLiteral("Motiv A"));
  Zeile(id, Flyer, 500);
  ASSERT_TRUE(SucheTB(501));
  EXPECT_EQ(Liste(), QList<int>{id});
  EXPECT_EQ(fForm->ActiveItem, id);
  Ui::ReklameversandDetailPanel& d = fForm->Detail();
  // The delivery date is derived: the start on 08.01.2026 less the 7 days of lead time gives
  // Thursday 01.01.2026.
  EXPECT_EQ(d.LieferterminLabel->text(), QStringLiteral("Do 01.01.2026 (7 Tage vor Einsatz)"));
  EXPECT_EQ(d.TerminVonLabel->text(), QStringLiteral("Do 08.01.2026"));
  EXPECT_EQ(d.LieferungLabel->text(), QStringLiteral("an Theater"));
  EXPECT_EQ(d.IDLabel->text(), QString::number(id));
  // Stops the test here if the row count is wrong, since item(0, 0) on a missing row returns a
  // null pointer that the next checks would dereference.
  ASSERT_EQ(d.ZeilenGrid->rowCount(), 2);
  EXPECT_EQ(d.ZeilenGrid->item(0, 0)->text(), QStringLiteral("AA Testplakat"));
  EXPECT_EQ(d.ZeilenGrid->item(0, 2)->text(), QStringLiteral("Motiv A"));
  // an engagement without dispatch: an empty list, no message
  const int ohne = NewEinsatz(Kino, 502, 1, 2026, QDate(2026, 1, 15));
  ASSERT_GT(ohne, 0);
  // SucheTB leaves the middle part of the booking number unset. Engagement 502 was created with 1
  // there and is still found, so an unset part does not narrow the search.
  EXPECT_TRUE(SucheTB(502));
  EXPECT_TRUE(Liste().isEmpty());
  EXPECT_TRUE(fRecorder.Messages.isEmpty());
  // a number that does not exist is told, the list stays
  EXPECT_FALSE(SucheTB(503));
  // The 0 in the message is that unset middle part of the number.
  EXPECT_EQ(fRecorder.Messages.value(0), QStringLiteral("503-0/2026 nicht vorhanden"));
}

// "TB-Nr": the one booking-number dialog; one Enter on a number lists the dispatches of its
// engagement, cancel keeps the list.
TEST_F(TReklameversandFormTest, BookingNumberActionListsWhatOneEnterNamesAndCancelKeepsTheList)
{
  const int id = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 7);
  TTBSucheImTest suche;
  // The driver has to be set up before the action is triggered, because trigger() returns after
  // the dialog has closed. Shown() then proves that the dialog really appeared.
  auto eingabe = TTBSucheImTest::Eingeben(QStringLiteral("501 1 2026"));
  fForm->TBSucheAction->trigger();
  ASSERT_TRUE(eingabe->Shown());
  EXPECT_EQ(Liste(), QList<int>{id});
  EXPECT_EQ(fForm->ActiveItem, id);

  // Engagement 502 exists but has no dispatch. If cancel still ran the typed search, the list
  // would turn empty, so the unchanged list is real evidence.
  const int ohne = NewEinsatz(Kino, 502, 1, 2026, QDate(2026, 1, 15));
  ASSERT_GT(ohne, 0);
  auto abbrechen = TTBSucheImTest::Abbrechen(QStringLiteral("502 1 2026"));
  fForm->TBSucheAction->trigger();
  ASSERT_TRUE(abbrechen->Shown());
  EXPECT_EQ(Liste(), QList<int>{id});
  EXPECT_TRUE(fRecorder.Messages.isEmpty());
}

TEST_F(TReklameversandFormTest, InvoiceNumberSearchStaysWithinTheInvoiceYear)
{
  // Both engagements get the same invoice number 98765 and differ in the document date: 2025-12-20
  // puts one in invoice year 2025, 2026-01-20 puts the other in 2026. A search that ignored the
  // year would list both dispatches.
  const int frueher = NewEinsatz(Kino, 511, 1, 2025, QDate(2025, 12, 4));
  noxGlobals->Run(
      QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = 98765, Belegdatum = DATE '2025-12-20' WHERE EinsatzID = ?"),
      {frueher});
  noxGlobals->Run(
      QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = 98765, Belegdatum = DATE '2026-01-20' WHERE EinsatzID = ?"),
      {EinsatzID});
  const int alt = Versand(frueher, Kino, QDate(2025, 12, 4), 5);
  const int neu = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 5);
  for (const auto& [jahr, erwartet] : {std::pair{2025, alt}, std::pair{2026, neu}}) {
    // Adds the year to a failure message, since both passes run the same lines.
    SCOPED_TRACE(jahr);
    TTBNrEingabe eingabe;
    eingabe.ReNr = 98765;
    eingabe.ReJahr = jahr;
    ASSERT_TRUE(fForm->Suchen(eingabe));
    EXPECT_EQ(Liste(), QList<int>{erwartet});
  }
  // No invoice 98765 is dated 2024, so the search fails although the number exists in two other
  // years. The message names the number without the year.
  TTBNrEingabe fehlt;
  fehlt.ReNr = 98765;
  fehlt.ReJahr = 2024;
  EXPECT_FALSE(fForm->Suchen(fehlt));
  EXPECT_EQ(fRecorder.Messages.value(0), QStringLiteral("Rechnungsnummer 98765 nicht vorhanden"));
}

TEST_F(TReklameversandFormTest, DeletingRemovesHeadAndLinesTogetherAndARefusalKeepsBoth)
{
  // Two dispatches of one engagement with one line each: the database will refuse to delete the
  // first, while the second can go.
  const int bleibt = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 7);
  Zeile(bleibt, Plakat, 5);
  const int geht = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 2);
  Zeile(geht, Flyer, 9);
  // The function raises an error on every call. It lives in pg_temp and must be named with that
  // schema, because PostgreSQL does not search the temporary schema for functions.
  noxGlobals->Run(QStringLiteral("CREATE FUNCTION pg_temp.kopf_behalten() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$BEGIN RAISE EXCEPTION 'Löschen abgelehnt'; END$$"));
  // The WHEN clause limits the refusal to the head of bleibt, so the later deletion of geht passes
  // the same trigger untouched.
  noxGlobals->Run(QStringLiteral("CREATE TRIGGER kopf_behalten BEFORE DELETE ON Reklameversand FOR EACH ROW "
                                 "WHEN (OLD.ReklameversandID = %1) EXECUTE FUNCTION pg_temp.kopf_behalten()")
                      .arg(bleibt));
  ASSERT_TRUE(SucheTB(501));
  // Setting the parameter and then calling the click handler chooses the row as a user would. The
  // following ASSERT ensures that the deletion hits the intended dispatch.
  fForm->SetParameter(bleibt);
  fForm->ListViewClick();
  ASSERT_EQ(fForm->ActiveItem, bleibt);
  fRecorder.Answers = {true};
  fForm->LoeschenAction->trigger();
  EXPECT_EQ(fRecorder.Questions.value(0), QStringLiteral("Löschen: Wollen Sie den Reklameversand wirklich löschen"));
  EXPECT_EQ(fRecorder.Errors.size(), 1);
  // The line is still there after the head was refused. Had the lines been deleted in a
  // transaction of their own, this list would be empty. The text reads item, quantity, motif, the
  // last being empty here.
  EXPECT_EQ(Zeilen(bleibt), QStringList{QStringLiteral("AA Testplakat:5:")});
  EXPECT_EQ(Liste().size(), 2);
  fForm->SetParameter(geht);
  fForm->ListViewClick();
  fRecorder.Answers = {true};
  fForm->LoeschenAction->trigger();
  // Head and lines are both checked, because a deleted head alone would leave lines that no list
  // shows.
  EXPECT_TRUE(Kopf(geht).isEmpty());
  EXPECT_TRUE(Zeilen(geht).isEmpty());
  EXPECT_EQ(Liste(), QList<int>{bleibt});
}

TEST_F(TReklameversandFormTest, PrintHandsTheListsConditionToTheModulePrintDialogAndNotesShowUnchanged)
{
  // Both quote characters, a semicolon, an SQL comment mark and the euro sign: text that would
  // break a statement if it were spliced in, or change if it were converted wrongly on its way to
  // the screen.
  const QString feindlich = QStringLiteral("O'Brien \"Kino\"; DROP TABLE Film;-- 5 €");
  const int id = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 7);
  noxGlobals->Run(QStringLiteral("UPDATE Reklameversand SET Notiz = ? WHERE ReklameversandID = ?"), {feindlich, id});
  Zeile(id, Plakat, 20, feindlich);
  ASSERT_TRUE(SucheTB(501));
  EXPECT_EQ(fForm->Detail().NotizMemo->toPlainText(), feindlich);
  EXPECT_EQ(fForm->Detail().ZeilenGrid->item(0, 2)->text(), feindlich);
  int ordner = 0;
  QString liste, aktuell;
  noxReportServices().ExecRADO = [](const TRADOAuftrag&) { return QString(); };
  // The double stores the arguments instead of opening the print dialog. It captures the locals by
  // reference, so the values can be checked once trigger() has returned.
  noxReportServices().ModulDrucken = [&](int folder, const QString& listWhere, const QString& currentWhere, QWidget*) {
    ordner = folder;
    liste = listWhere;
    aktuell = currentWhere;
  };
  fForm->DruckenAction->trigger();
  EXPECT_EQ(ordner, 800017);
  // The list condition is tested by running it: appended to a plain SELECT it must form a complete
  // clause and find the one listed dispatch.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM qryReklameversand ") + liste), 1);
  EXPECT_EQ(aktuell, QStringLiteral(" WHERE ReklameversandID = %1").arg(id));
}

TEST_F(TReklameversandFormTest, NewDispatchIsListedAloneAndAnEditKeepsItChosen)
{
  // The callback fills in the dialog while trigger() is still waiting for it, so the driver is
  // created first. A film is chosen and no engagement.
  TModalDriver neu([this](TReklameversandDatenForm* dialog) {
    dialog->Controls().FilmIDComboBox->SetItemKey(FilmID);
    dialog->Controls().NotizMemo->setPlainText(QStringLiteral("frei"));
    dialog->OKButtonClick();
  });
  fForm->NeuaufnahmeAction->trigger();
  ASSERT_TRUE(neu.Shown());
  // The new ID is not handed out by the dialog, so it is read back as the highest one for this
  // film.
  const int id = ExecSQL(QStringLiteral("SELECT max(ReklameversandID) FROM Reklameversand WHERE FilmID = ?"), {FilmID});
  EXPECT_EQ(Liste(), QList<int>{id});
  EXPECT_EQ(fForm->ActiveItem, id);
  // A dispatch without an engagement has no booking number, and the panel shows a dash instead.
  EXPECT_EQ(fForm->Detail().TBLabel->text(), QStringLiteral("-"));
  TModalDriver bearbeiten([](TReklameversandDatenForm* dialog) {
    dialog->Controls().NotizMemo->setPlainText(QStringLiteral("geändert"));
    dialog->OKButtonClick();
  });
  fForm->BearbeitenAction->trigger();
  ASSERT_TRUE(bearbeiten.Shown());
  EXPECT_EQ(fForm->ActiveItem, id);
  EXPECT_EQ(fForm->Detail().NotizMemo->toPlainText(), QStringLiteral("geändert"));
}

// ---- the advertising list --------------------------------------------------------------------

class TReklamelisteTest : public TReklameTest
{
protected:
  // Prepares three engagements that need material: EinsatzID is open, Gemeldet is already
  // reported, Storniert is cancelled. The flag is first cleared everywhere, so the lists can be
  // compared with exact IDs.
  void SetUp() override
  {
    TReklameTest::SetUp();
    // only the test's engagements need material
    noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET HatReklame = 0"));
    Gemeldet = NewEinsatz(Kino, 521, 1, 2026, QDate(2026, 1, 8));
    Storniert = NewEinsatz(Kino, 522, 1, 2026, QDate(2026, 1, 8));
    noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET HatReklame = 1 WHERE EinsatzID IN (?, ?, ?)"),
                    {EinsatzID, Gemeldet, Storniert});
    noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET ReklameGemeldet = 1 WHERE EinsatzID = ?"), {Gemeldet});
    noxGlobals->Run(
        QStringLiteral("UPDATE Einsatz SET TBStatus = 0, Stornodatum = DATE '2026-01-02' WHERE EinsatzID = ?"),
        {Storniert});
    const int versand = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 7);
    Zeile(versand, Plakat, 20);
    // The template is looked up by folder and name. The first test asserts that the result is
    // above 0, as without a template no report would run.
    Vorlage = ExecSQL(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800026 "
                                     "AND RADOQueryName = 'Reklameliste'"));
    // Stands in for the report run. It reads tmp_Reklameliste during the call, when the rows for
    // this run are in place, and records them before it may throw. A failing run therefore also
    // takes an index in Laeufe and Gelistet.
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) {
      Laeufe.append(auftrag);
      QList<int> ids;
      QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT EinsatzID FROM tmp_Reklameliste ORDER BY EinsatzID"));
      while (query.next())
        ids << query.value(0).toInt();
      Gelistet.append(ids);
      if (Fehlschlagen)
        throw ENoxError(QStringLiteral("Drucker nicht erreichbar"));
      return QStringLiteral("/tmp/reklameliste.pdf");
    };
  }
  // Returns the reported engagements among the three booking numbers of this fixture, so flags on
  // other rows of the database do not disturb the comparison.
  static QList<int> Gemeldete()
  {
    QList<int> ids;
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE ReklameGemeldet = 1 AND TBNr IN "
                                       "(501, 521, 522) ORDER BY EinsatzID"));
    while (query.next())
      ids << query.value(0).toInt();
    return ids;
  }

  int Gemeldet = 0;
  int Storniert = 0;
  int Vorlage = 0;
  // When set, the double throws after recording its call, which imitates a printer error.
  bool Fehlschlagen = false;
  QList<TRADOAuftrag> Laeufe;
  // The engagement IDs of each run, at the same index as the order in Laeufe.
  QList<QList<int>> Gelistet;
};

TEST_F(TReklamelisteTest, SupplementaryListTakesOnlyUnreportedEngagementsAndMarksThemOnlyAfterSuccess)
{
  ASSERT_GT(Vorlage, 0);
  TReklamelisteFilterDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Reklameliste"));
  EXPECT_TRUE(dialog.Controls().ErgaenzungslisteCheckBox->isChecked());
  EXPECT_FALSE(dialog.Controls().MeldenCheckBox->isChecked());
  // without marking: listed, not stamped, so listed again next time
  ASSERT_TRUE(dialog.ReportButtonClick());
  ASSERT_EQ(Laeufe.size(), 1);
  EXPECT_EQ(Laeufe[0].RADOQueryID, Vorlage);
  EXPECT_EQ(Laeufe[0].Title, QStringLiteral("Reklameliste"));
  EXPECT_EQ(Laeufe[0].ReportForm, noxReportForm::None);
  EXPECT_TRUE(Laeufe[0].Open);
  // Gemeldet is left out because it is already reported, Storniert because it is cancelled.
  EXPECT_EQ(Gelistet[0], QList<int>{EinsatzID});
  EXPECT_EQ(Gemeldete(), QList<int>{Gemeldet});
  // a failing run stamps nothing and says so
  dialog.Controls().MeldenCheckBox->setChecked(true);
  Fehlschlagen = true;
  EXPECT_FALSE(dialog.ReportButtonClick());
  EXPECT_EQ(fRecorder.Errors,
            QStringList{QStringLiteral("Die Reklameliste wurde nicht erstellt: Drucker nicht erreichbar")});
  EXPECT_EQ(Gemeldete(), QList<int>{Gemeldet});
  // the successful run stamps exactly its rows
  Fehlschlagen = false;
  ASSERT_TRUE(dialog.ReportButtonClick());
  // Index 2 is the third run: 0 was the run without marking and 1 the one that failed.
  EXPECT_EQ(Gelistet[2], QList<int>{EinsatzID});
  EXPECT_EQ(Gemeldete(), (QList<int>{EinsatzID, Gemeldet}));
  // the full list takes the reported ones too, never the cancelled one
  dialog.Controls().ErgaenzungslisteCheckBox->setChecked(false);
  dialog.Controls().MeldenCheckBox->setChecked(false);
  ASSERT_TRUE(dialog.ReportButtonClick());
  // EinsatzID was stamped by the previous run and is listed again, so with the supplementary box
  // off the stamp no longer matters.
  EXPECT_EQ(Gelistet[3], (QList<int>{EinsatzID, Gemeldet}));
}

TEST_F(TReklamelisteTest, MissingTemplateRunsNothing)
{
  // Renaming the template makes the lookup by name fail. Marking is switched on below, so a stamp
  // set without a report would show up in Gemeldete().
  noxGlobals->Run(QStringLiteral("UPDATE RADOQuery SET RADOQueryName = 'Reklameliste alt' WHERE RADOQueryID = ?"),
                  {Vorlage});
  TReklamelisteFilterDialog dialog;
  dialog.Controls().MeldenCheckBox->setChecked(true);
  EXPECT_FALSE(dialog.ReportButtonClick());
  EXPECT_EQ(fRecorder.Messages.value(0), QStringLiteral("Vorlage nicht gefunden"));
  EXPECT_TRUE(Laeufe.isEmpty());
  EXPECT_EQ(Gemeldete(), QList<int>{Gemeldet});
}

TEST_F(TReklameversandFormTest, Screenshots)
{
  const int id = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 7);
  Zeile(id, Plakat, 20, QStringLiteral("Motiv A"));
  Zeile(id, Flyer, 500);
  ASSERT_TRUE(SucheTB(501));
  fForm->resize(1100, 640);
  // Lets pending resize and paint events run before the picture is taken.
  QCoreApplication::processEvents();
  KeepScreenshot(*fForm, QStringLiteral("reklame-reklameversand-fenster.png"));
  TReklamelisteFilterDialog liste;
  liste.show();
  QCoreApplication::processEvents();
  KeepScreenshot(liste, QStringLiteral("reklame-reklameliste.png"));
  EXPECT_EQ(Liste(), QList<int>{id});
}

} // namespace
