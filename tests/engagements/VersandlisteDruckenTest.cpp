// The dispatch and return lists per film depot: the condition of the choices (a table, each text
// also run on both views), the depot list and how each depot receives its list, and the run per
// depot with the recording double: stamps only after a depot's successful run, never on preview,
// failure or a refused e-mail, and over all depots for a supplementary list only after "Ja".

#include "VersandlisteTestSupport.h"

#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "engagements/VersandlisteDruckenUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxImplicitSession.h"
#include "support/TFormServicesRecorder.h"

#include "ui_VersandlisteFilterDialogV4.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>

namespace {

// One table of choices and expected conditions serves two tests: the first compares the text
// VersandlisteSQLWhere builds, the second runs each text on both views. The fixture behind the
// remaining tests opens the filter dialog for mode 0 (dispatch) or 1 (return), picks a depot and
// calls Drucken(). Orders and listed rows are recorded by the shared test support, and
// Gestempelt() then counts the engagements carrying a given flag. Messages and the question about
// marking a supplementary list are answered by doubles, so nothing waits for a user.
struct TWhereFall
{
  const char* Name;
  TVersandlisteAuswahl Auswahl;
  const char* Where;
};

// Starts from the defaults of the selection with mode and week fixed, then lets the callback
// change single fields. A case therefore shows just what differs; an empty callback is skipped.
TVersandlisteAuswahl Auswahl(int modus, std::function<void(TVersandlisteAuswahl&)> setzen = {})
{
  TVersandlisteAuswahl a;
  a.Modus = modus;
  a.Spielwoche = QDate(2026, 1, 1);
  if (setzen)
    setzen(a);
  return a;
}

// Built once on first use and returned by reference, so both tests work on the same cases. The
// texts are UTF-8 literals and have to go through fromUtf8 before use.
const std::vector<TWhereFall>& WhereFaelle()
{
  static const std::vector<TWhereFall> faelle = {
      {"Versandliste ohne Wahl", Auswahl(0), " WHERE Spielwoche = DATE '2026-01-01'  AND (InVersandlisteAnzeigen = 1)"},
      {"Versandliste mit allem",
       Auswahl(0,
               [](TVersandlisteAuswahl& a) {
                 a.VerleihID = 3;
                 a.VerleihlandID = 4;
                 // Prolongations widen the plain display test: an engagement in week 1 still needs
                 // InVersandlisteAnzeigen = 1, while one in week 2 or later passes without it.
                 a.Prolongationen = true;
                 a.FilmlagerID = 5;
                 a.FassungTypID = 2;
                 a.BasisFassungID = 6;
                 // A positive value is a depot id and asks for engagements delivered
                 // electronically by it. The cases below use -2 for engagements without e-delivery
                 // and -3 for those with any.
                 a.EDelivery = 7;
                 // Each cleared box adds one exclusion, so three cleared boxes give the three "<>"
                 // clauses on FassungTypID.
                 a.Analog = a.Digital = a.Disk = false;
                 a.Ergaenzungsliste = true;
               }),
       " WHERE Spielwoche = DATE '2026-01-01'  AND VerleihID = 3 AND VerleihlandID = 4 AND ((TBWoche = 1 AND "
       "InVersandlisteAnzeigen = 1) OR (TBWoche > 1)) AND FilmlagerID = 5 AND FassungTypID = 2 AND BasisFassungID = 6 "
       "AND EinsatzID IN (SELECT EinsatzID FROM qryEdelivery_Einsatz WHERE qryEdelivery_Einsatz.FilmlagerID = 7) AND "
       "FassungTypID <> 1  AND FassungTypID <> 2  AND FassungTypID <> 3  AND InVersandliste = 0 "},
      {"Depotliste ohne Typen, Filmlager 0",
       Auswahl(0,
               [](TVersandlisteAuswahl& a) {
                 // Zero is a depot key like any other and does produce a clause, so it must not be
                 // taken for "no depot chosen".
                 a.FilmlagerID = 0;
                 a.Digital = false;
                 // Suppresses the exclusions by type: Digital is cleared above, yet the expected
                 // text has no FassungTypID clause.
                 a.OhneTypen = true;
                 a.EDelivery = -2;
               }),
       " WHERE Spielwoche = DATE '2026-01-01'  AND (InVersandlisteAnzeigen = 1) AND FilmlagerID = 0 AND EinsatzID NOT IN "
       "(SELECT EinsatzID FROM qryEdelivery_Einsatz)"},
      {"Nur E-Delivery", Auswahl(0, [](TVersandlisteAuswahl& a) { a.EDelivery = -3; }),
       " WHERE Spielwoche = DATE '2026-01-01'  AND (InVersandlisteAnzeigen = 1) AND EinsatzID IN (SELECT EinsatzID FROM "
       "qryEdelivery_Einsatz)"},
      {"Rücklaufliste ignoriert Prolongation und Typen",
       Auswahl(1,
               [](TVersandlisteAuswahl& a) {
                 // In mode 1 neither of these two choices leaves a trace in the text, and the
                 // supplementary choice tests InRuecklaufliste instead of InVersandliste.
                 a.Prolongationen = true;
                 a.Analog = false;
                 a.Ergaenzungsliste = true;
               }),
       " WHERE Spielwoche = DATE '2026-01-01'  AND InRuecklaufliste = 0 "},
      {"Keine Spielwoche", Auswahl(1, [](TVersandlisteAuswahl& a) { a.Spielwoche = QDate(); }), " WHERE 1=0 "},
  };
  return faelle;
}

TEST(TVersandlisteSQLWhere, BuildsTheConditionOfBothModes)
{
  for (const TWhereFall& fall : WhereFaelle())
    EXPECT_EQ(VersandlisteSQLWhere(fall.Auswahl), QString::fromUtf8(fall.Where)) << fall.Name;
}

// Adds to the shared bookings what the print dialog needs: a prepared dialog, depot selection as a
// user would do it, templates and a scripted answer to the marking question.
class TVersandlisteDruckenTest : public TVersandlisteTest
{
protected:
  std::unique_ptr<TVersandlisteFilterDialogV4> Dialog(int modus)
  {
    auto dialog = std::make_unique<TVersandlisteFilterDialogV4>();
    dialog->Modus = modus;
    // Counts how often the question is asked and returns the scripted answer, so a test can tell
    // "asked and declined" from "not asked".
    dialog->ErgaenzungslisteMarkieren = [this] {
      ++Gefragt;
      return Antwort;
    };
    dialog->Vorbereiten();
    Ui::VersandlisteFilterDialogV4& c = dialog->Controls();
    // this test's country only, so no other week's or demo rows join in
    c.VerleihlandComboBox->SetItemKey(Land);
    c.SpielwocheSelectionFrame->SetLandID(Land);
    c.SpielwocheSelectionFrame->SetInitialDate(Woche(1));
    TnoxComboBox* woche = c.SpielwocheSelectionFrame->SpielwocheComboBox();
    woche->setCurrentIndex(woche->findText(QStringLiteral("01.01.2026")));
    c.SpielwocheSelectionFrame->SpielwocheComboBoxExitChange(woche);
    // Confirms that the week was really taken over. If the text were missing from the box,
    // findText would return -1 and the later checks would fail for a reason hard to see.
    EXPECT_EQ(c.SpielwocheSelectionFrame->NormDate(), Woche(1));
    // The depots on offer depend on week and country, so the list is rebuilt after both have been
    // set.
    dialog->UpdateFilmlagerList();
    return dialog;
  }
  // Qt emits activated only for a user's choice and not for setCurrentIndex, so it is emitted by
  // hand to run the dialog's reaction. The depot must be in the list: findData gives -1 for one
  // without rows.
  static void Lager(TVersandlisteFilterDialogV4& dialog, int id)
  {
    TnoxComboBox* combo = dialog.Controls().FilmlagerComboBox;
    combo->setCurrentIndex(combo->findData(id));
    Q_EMIT combo->activated(combo->currentIndex());
  }
  // The folder separates the two kinds of list: the tests use 800001 for dispatch templates and
  // 800002 for return templates.
  int Vorlage(int ordner, const QString& name)
  {
    return Insert(
        QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES (?, ?) RETURNING RADOQueryID"),
        {name, ordner});
  }
  // Gives the paper depot e-mail dispatch and an address, so both depots can be served by mail and
  // a run over all depots is accepted. Called before Dialog(), because the dialog works out there
  // how each depot is served.
  void BeideLagerPerMail()
  {
    noxGlobals->Run(
        QStringLiteral("UPDATE Filmlager SET Versandart = 1, EMail = 'papier@lager.example' WHERE FilmlagerID = ?"),
        {PDFLager});
  }

  TFormServicesRecorder Meldungen;
  int Gefragt = 0;
  // The default answer is no; a test that expects stamps over all depots has to set it to true.
  bool Antwort = false;
};

TEST_F(TVersandlisteDruckenTest, EveryConditionRunsOnBothViews)
{
  for (const TWhereFall& fall : WhereFaelle())
    for (const char* view : {"qryVersandliste", "qryRuecklaufliste"})
      EXPECT_GE(
          ExecSQL(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(view)) + QString::fromUtf8(fall.Where)),
          0)
          << fall.Name << " " << view;
}

TEST_F(TVersandlisteDruckenTest, DepotListShowsOnlyDepotsWithRowsAndHowEachReceivesItsList)
{
  Buchung(9001, 1, 1, FilmID, Digital);
  Buchung(9002, 1, 1, ZweiterFilm, Digital);
  // This depot has a mail address but no bookings, so its absence from the list shows that rows
  // decide, not the depot's settings.
  const int leer =
      Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager, Versandart, EMail) VALUES ('Lager Leer', 1, "
                            "'leer@lager.example') RETURNING FilmlagerID"));
  static_cast<void>(leer);
  auto dialog = Dialog(0);
  TnoxComboBox* combo = dialog->Controls().FilmlagerComboBox;
  QStringList texte;
  for (int i = 0; i < combo->count(); ++i)
    texte << combo->itemText(i);
  EXPECT_EQ(texte, (QStringList{QStringLiteral("<alle Filmlager>"), QStringLiteral("Lager Papier (PDF)"),
                                QStringLiteral("Lager Post (E-Mail)")}));
  // e-mail as dispatch kind without an address: the depot gets a PDF
  noxGlobals->Run(QStringLiteral("UPDATE Filmlager SET EMail = NULL WHERE FilmlagerID = ?"), {MailLager});
  dialog->UpdateFilmlagerList();
  EXPECT_EQ(combo->itemText(2), QStringLiteral("Lager Post (PDF)"));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Versandliste"));
}

TEST_F(TVersandlisteDruckenTest, DepotRunStampsItsRowsAfterSuccessAndPreviewStampsNothing)
{
  const QList<int> papier = Buchung(9001, 1, 1, FilmID, Digital);
  const QList<int> post = Buchung(9002, 1, 1, ZweiterFilm, Digital);
  const int standard = Vorlage(800001, QStringLiteral("Versandliste"));
  auto dialog = Dialog(0);
  EXPECT_EQ(dialog->DefaultFormularID(), standard);
  Lager(*dialog, PDFLager);

  // The preview goes first: had it stamped anything, the count of 0 for both bookings would reveal
  // it before the real run sets its flags.
  dialog->Drucken(true);
  ASSERT_EQ(Auftraege.size(), 1);
  EXPECT_EQ(Auftraege[0].ReportForm, noxReportForm::VersandlisteVorschau);
  EXPECT_TRUE(Auftraege[0].Filepath.endsWith(QStringLiteral("Vorschau - Lager Papier (PDF).tmp")));
  EXPECT_EQ(Gestempelt(QStringLiteral("InVersandliste"), papier + post), 0);

  dialog->Drucken(false);
  ASSERT_EQ(Auftraege.size(), 2);
  const TRADOAuftrag& lauf = Auftraege[1];
  EXPECT_EQ(lauf.RADOQueryID, standard);
  EXPECT_EQ(lauf.Title, QStringLiteral("Versandliste"));
  EXPECT_EQ(lauf.Subtitle, QStringLiteral("Spielwoche 01.01.2026"));
  EXPECT_EQ(lauf.Filepath, QStringLiteral("Versandliste.pdf"));
  EXPECT_EQ(lauf.ReportForm, noxReportForm::Versandliste);
  EXPECT_TRUE(lauf.EMailTo.isEmpty());
  ASSERT_NE(lauf.DBLog, nullptr);
  // Listen runs parallel to Auftraege, so index 1 belongs to the real run. It holds only the
  // booking of the chosen depot, and only that one is stamped.
  EXPECT_EQ(Listen[1], QStringList{QStringLiteral("9001/1")});
  EXPECT_EQ(Gestempelt(QStringLiteral("InVersandliste"), papier), 1);
  EXPECT_EQ(Gestempelt(QStringLiteral("InVersandliste"), post), 0);
  // The two lists keep separate flags; printing the dispatch list must not mark an engagement as
  // returned.
  EXPECT_EQ(Gestempelt(QStringLiteral("InRuecklaufliste"), papier), 0);
}

TEST_F(TVersandlisteDruckenTest, FailingRunKeepsItsRowsUnstampedAndSavesTheJobLog)
{
  const QList<int> papier = Buchung(9001, 1, 1, FilmID, Digital);
  // The only template is not named after the list, and the run starts with it all the same.
  Vorlage(800001, QStringLiteral("Standard"));
  // Makes the recording double fail for this depot. The order is noted even so, hence one entry in
  // Auftraege below.
  FehlerLager = PDFLager;
  auto dialog = Dialog(0);
  Lager(*dialog, PDFLager);
  dialog->Drucken(false);
  ASSERT_EQ(Auftraege.size(), 1);
  EXPECT_EQ(Gestempelt(QStringLiteral("InVersandliste"), papier), 0);
  EXPECT_TRUE(Meldungen.Messages.contains(
      QStringLiteral("Der Versandlistendruck konnte nicht durchgeführt werden. Bitte schauen Sie im Protokoll nach.")));
  // A failure leaves a record in the database naming the depot, which is where the message sends
  // the user.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Protokoll WHERE ProtokollTyp = 7 AND Fehlerlevel = 200 AND "
                                   "Titel = 'Druck der Versandliste für Filmlager Lager Papier'")),
            1);
  EXPECT_TRUE(dialog->Controls().StatusBar->text().isEmpty());
}

TEST_F(TVersandlisteDruckenTest, EMailDepotGetsItsAddressesAndItsRowsStamped)
{
  const QList<int> post = Buchung(9002, 1, 1, ZweiterFilm, Digital);
  Vorlage(800001, QStringLiteral("Versandliste"));
  auto dialog = Dialog(0);
  Lager(*dialog, MailLager);
  dialog->Drucken(false);
  // A refused e-mail would leave a message here, so the text is printed if the check fails.
  EXPECT_TRUE(Meldungen.Messages.isEmpty()) << Meldungen.Messages.join(' ').toStdString();
  ASSERT_EQ(Auftraege.size(), 1);
  EXPECT_EQ(Auftraege[0].EMailTo, QStringLiteral("post@lager.example"));
  EXPECT_EQ(Auftraege[0].EMailCC, QStringLiteral("cc@lager.example"));
  EXPECT_EQ(Gestempelt(QStringLiteral("InVersandliste"), post), 1);
}

TEST_F(TVersandlisteDruckenTest, AllDepotsRunIsRefusedWhileADepotGetsAPdf)
{
  const QList<int> ids = Buchung(9001, 1, 1, FilmID, Digital) + Buchung(9002, 1, 1, ZweiterFilm, Digital);
  Vorlage(800001, QStringLiteral("Versandliste"));
  auto dialog = Dialog(0);
  // No depot was picked after Dialog(), so this run is for all of them. Lager Papier has no
  // e-mail, and that stops the whole run: Lager Post gets no order either.
  dialog->Drucken(false);
  EXPECT_TRUE(Auftraege.isEmpty());
  EXPECT_EQ(Meldungen.Messages, QStringList{QStringLiteral(
                                    "Für einige Filmlager ist kein E-Mail verfügbar, die Versandliste muss für diese "
                                    "ausgedruckt werden.\r\nAlle Filmlager für diese Spielwoche müssen daher einzeln "
                                    "gedruckt/versendet werden.")});
  EXPECT_EQ(Gestempelt(QStringLiteral("InVersandliste"), ids), 0);
}

TEST_F(TVersandlisteDruckenTest, DepotNamedTemplateWinsOnlyOverAllDepots)
{
  Buchung(9001, 1, 1, FilmID, Digital);
  Buchung(9002, 1, 1, ZweiterFilm, Digital);
  const int standard = Vorlage(800001, QStringLiteral("Versandliste"));
  // Matches the depot "Lager Post" although the case differs. Lager Papier has no template of its
  // own and takes the default.
  const int eigene = Vorlage(800001, QStringLiteral("LAGER POST"));
  const int andere = Vorlage(800001, QStringLiteral("Andere"));
  BeideLagerPerMail();
  auto dialog = Dialog(0);
  dialog->Drucken(false);
  ASSERT_EQ(Auftraege.size(), 2);
  EXPECT_EQ(Auftraege[0].RADOQueryID, standard); // Lager Papier
  EXPECT_EQ(Auftraege[1].RADOQueryID, eigene);   // Lager Post
  // The run visits the depots one by one, and afterwards the box must show "all depots" again.
  EXPECT_EQ(dialog->Controls().FilmlagerComboBox->currentIndex(), 0);

  // a single depot: choosing it offers its template, but the user's choice stands
  Lager(*dialog, MailLager);
  EXPECT_EQ(dialog->Controls().FormularComboBox->currentData().toInt(), eigene);
  dialog->Controls().FormularComboBox->setCurrentIndex(dialog->Controls().FormularComboBox->findData(andere));
  // Takes back the stamps of the first run, so the single run starts from unstamped engagements.
  noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET InVersandliste = 0"));
  dialog->Drucken(false);
  ASSERT_EQ(Auftraege.size(), 3);
  // The depot's own template would match here too. In a run for one depot the template box
  // decides, so the user's pick is used.
  EXPECT_EQ(Auftraege[2].RADOQueryID, andere);
}

TEST_F(TVersandlisteDruckenTest, SupplementaryListOverAllDepotsStampsOnlyAfterYesAndForOneDepotWithoutAsking)
{
  const QList<int> ids = Buchung(9001, 1, 1, FilmID, Digital) + Buchung(9002, 1, 1, ZweiterFilm, Digital);
  Vorlage(800001, QStringLiteral("Versandliste"));
  BeideLagerPerMail();
  auto dialog = Dialog(0);
  dialog->Controls().ErgaenzungslisteCheckBox->setChecked(true);
  dialog->Drucken(false);
  EXPECT_EQ(Auftraege.size(), 2);
  // The question comes once per depot. Two depots were printed, so it was asked twice, and both
  // refusals leave the rows unstamped.
  EXPECT_EQ(Gefragt, 2);
  EXPECT_EQ(Gestempelt(QStringLiteral("InVersandliste"), ids), 0);

  Antwort = true;
  dialog->Drucken(false);
  // As nothing was stamped, the same two bookings are still new, which adds two more orders. The
  // yes then stamps both.
  EXPECT_EQ(Auftraege.size(), 4);
  EXPECT_EQ(Gestempelt(QStringLiteral("InVersandliste"), ids), 2);
  // now nothing is new: the supplementary list finds nothing
  dialog->Drucken(false);
  EXPECT_EQ(Auftraege.size(), 4);
  EXPECT_EQ(Meldungen.Messages.last(), QStringLiteral("Es wurden keine Daten für die Auswahl gefunden."));

  // Booked for the film of the paper depot after everything else was stamped, so it is the one new
  // row.
  const QList<int> neu = Buchung(9003, 1, 1, FilmID, Digital);
  Gefragt = 0;
  // The list is rebuilt first so that the depot with the new booking can be found by Lager().
  dialog->UpdateFilmlagerList();
  Lager(*dialog, PDFLager);
  dialog->Drucken(false);
  EXPECT_EQ(Gefragt, 0);
  // Booking 9001 belongs to the same depot and week but already carries the stamp, so the
  // supplementary list leaves it out.
  EXPECT_EQ(Listen.last(), QStringList{QStringLiteral("9003/1")});
  EXPECT_EQ(Gestempelt(QStringLiteral("InVersandliste"), neu), 1);
}

TEST_F(TVersandlisteDruckenTest, ReturnListLeavesOutProlongedEngagementsAndStampsItsOwnFlag)
{
  // Runs through weeks 1 and 2, so in week 1 it is not yet due back. Booking 9004 ends in week 1
  // and is the one expected on the list.
  const QList<int> verlaengert = Buchung(9001, 1, 2, FilmID, Digital);
  const QList<int> endet = Buchung(9004, 1, 1, FilmID, Analog);
  const int standard = Vorlage(800002, QStringLiteral("Rücklaufliste"));
  auto dialog = Dialog(1);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rücklaufliste"));
  EXPECT_FALSE(dialog->Controls().ProlongationenCheckBox->isEnabled());
  // isHidden() tells whether the box itself was hidden; isVisible() would be false for any child
  // of a window that is not shown. The type boxes have no effect in this mode.
  EXPECT_TRUE(dialog->Controls().AnalogCheckBox->isHidden());
  EXPECT_EQ(dialog->DefaultFormularID(), standard);
  Lager(*dialog, PDFLager);
  dialog->Drucken(false);
  ASSERT_EQ(Auftraege.size(), 1);
  EXPECT_EQ(Auftraege[0].Title, QStringLiteral("Rücklaufliste"));
  EXPECT_EQ(Listen[0], QStringList{QStringLiteral("9004/1")});
  EXPECT_EQ(Gestempelt(QStringLiteral("InRuecklaufliste"), endet), 1);
  EXPECT_EQ(Gestempelt(QStringLiteral("InRuecklaufliste"), verlaengert), 0);
  EXPECT_EQ(Gestempelt(QStringLiteral("InVersandliste"), endet), 0);
}

TEST_F(TVersandlisteDruckenTest, TypeBoxesOfADepotAreStoredAndExcludeTheirVersionType)
{
  Buchung(9001, 1, 1, FilmID, Digital);
  Buchung(9004, 1, 1, FilmID, Analog);
  Vorlage(800001, QStringLiteral("Versandliste"));
  auto dialog = Dialog(0);
  // No depot is chosen yet, so there is no record to store the boxes in, and the user is asked to
  // pick one.
  dialog->MerkenClick();
  EXPECT_EQ(Meldungen.Messages.last(), QStringLiteral("Bitte wählen Sie ein Filmlager aus!"));
  // The depot is chosen before the box is cleared, so its selection cannot undo the change made
  // next.
  Lager(*dialog, PDFLager);
  dialog->Controls().AnalogCheckBox->setChecked(false);
  dialog->MerkenClick();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Analog FROM Filmlager WHERE FilmlagerID = ?"), {PDFLager}), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Digital FROM Filmlager WHERE FilmlagerID = ?"), {PDFLager}), 1);
  dialog->Drucken(false);
  ASSERT_EQ(Listen.size(), 1);
  // Both bookings are for the same depot and week. The cleared box removes the analogue one, 9004,
  // and leaves the digital one.
  EXPECT_EQ(Listen[0], QStringList{QStringLiteral("9001/1")});
}

} // namespace
