// The eTransfer window on its own: the lists of an import and of a booking-number search, the batch
// view and its return, the enabling of the actions, the figures as the panels show them, the mouse
// wheel with the status bar, "Einsatz anzeigen" and the permission to assign, the statement edit
// dialog with its town, cinema and screen lists, the stored file and the raw XML opened through the
// desktop, "Speichere Datei", and the demo database's test buttons.

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "framework/util/noxBetrag.h"
#include "settlement/ETransferFilterFormUnit.h"
#include "settlement/ETransferFormUnit.h"
#include "settlement/ETransferServices.h"
#include "settlement/TheaterabrechnungDatenFormUnit.h"
#include "shell/TBSuchenUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/UrlCatcher.h"

#include "ui_ETransferForm.h"
#include "ui_TheaterabrechnungDatenForm.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

// A moment no demo import has.
const QDateTime kImport(QDate(2031, 5, 5), QTime(10, 15, 30));

// Fixture for the window tests. A test first inserts its files and statements, then opens the
// window with Open and has it load them with ImportAnzeigen, a search or a filter, so rows
// inserted after loading would not be in the list. Demo rows share the tables, which is why
// imports are told apart by the moment kImport.
class TETransferFormTest : public TDatabaseTest
{
protected:
  // The base class goes first because the lines after it already use the session. The tests run as
  // administrator by default, since the edit, raw XML and file buttons are shown to administrators
  // alone; a test about permissions sets the flag itself.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SilentMode = true;
    fCaches = LoadSessionCaches(Session());
    Session().SetUserIsAdmin(true);
  }
  // The window goes first, while the session and the master-data copies still exist. The two
  // service tables are global and hold lambdas that capture locals of the test body, so they are
  // set back to their defaults before another test can call them.
  void TearDown() override
  {
    delete fForm;
    ETransferServices() = TeTransferServices();
    TBSuchenServices() = TTBSuchenServices();
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  // The fixture keeps one window at a time. A test that needs a second one has to delete the first
  // before calling this again, because fForm is simply overwritten.
  TeTransferForm& Open()
  {
    fForm = new TeTransferForm;
    fForm->resize(1260, 800);
    fForm->show();
    // Lets the pending show and layout events run, so that the grid has its real size when a test
    // sends mouse events to it or takes a screenshot.
    QApplication::processEvents();
    return *fForm;
  }

  // Inserts a stored file and returns its new key. Sender and file time stamp are fixed, and other
  // tests expect them as "KINOKASSE 04.05.2031 23:05:09" in the status bar and "KINOKASSE
  // 2031-05-04 23:05:09" in the filter list. Version is 2 because the filter does not offer files
  // of version 1.
  static int Datei(const QString& quelle, const QDateTime& import, const QByteArray& bytes = "<ETRANSFER/>")
  {
    return ExecSQLInt(QStringLiteral("INSERT INTO eTransferDatei (Importquelle, ImportZeitstempel, SENDER, "
                                     "DateiZeitstempel, Version, Datei) VALUES (?, ?, 'KINOKASSE', "
                                     "'2031-05-04 23:05:09', 2, ?) RETURNING eTransferDateiID"),
                      {quelle, import, bytes});
  }

  // The tests fill this by position, so the order of the fields must stay as it is. {15, 1, 1, 0,
  // 0, master} is number 15, week 1, active, without engagement, not a master itself, and a member
  // of the batch of `master`. The defaults describe an active, unassigned statement outside a
  // batch.
  struct TStatement
  {
    int TBNr = 0;
    int TBWoche = 1;
    int Aktiv = 1;
    int EinsatzID = 0;
    int IstStapelMaster = 0;
    int StapelmasterID = 0;
  };
  // The booking number is stored twice, as text and in its parts: {1234, 2} gives TB "1234-2/31"
  // with TBNr 1234, TBWoche 2 and TBJahr 2031. Rates are stored as fractions, 0.45 for 45 %. The
  // raw XML carries the number, so a test can tell whose XML it got.
  static int Abrechnung(int dateiID, const TStatement& s)
  {
    return ExecSQLInt(
        QStringLiteral("INSERT INTO Abrechnung (eTransferDateiID, TB, TBNr, TBWoche, TBJahr, Aktiv, EinsatzID, "
                       "IstStapelMaster, StapelmasterID, TerminVon, TerminBis, LMSatz, MwStSatz, Kasse, Besucher, "
                       "rawxml) VALUES (?, ?, ?, ?, 2031, ?, ?, ?, ?, '2031-05-01', '2031-05-07', 0.45, 0.19, "
                       "1234.5, 120, ?) RETURNING AbrechnungID"),
        {dateiID, QStringLiteral("%1-%2/31").arg(s.TBNr).arg(s.TBWoche), s.TBNr, s.TBWoche, s.Aktiv, s.EinsatzID,
         s.IstStapelMaster, s.StapelmasterID, QStringLiteral("<ABR>\n<TB>%1</TB>\n</ABR>").arg(s.TBNr)});
  }

  // The keys from the top row to the bottom one. Comparing the result with a list therefore checks
  // the sort order too; tests that do not care about the order sort the keys first.
  static QList<int> IDs(const TeTransferForm& form)
  {
    QList<int> ids;
    for (int row = 0; row < form.Liste().Count(); ++row)
      ids << form.Liste().Key(row);
    return ids;
  }
  // Makes the statement current and checks that the window really stands on it. The fatal check
  // leaves this helper but not the calling test, which goes on with its next line.
  static void Gehe(TeTransferForm& form, int abrechnungID)
  {
    form.SetCurrentRow(form.Liste().RowOfID(abrechnungID));
    ASSERT_EQ(form.AbrechnungID(), abrechnungID);
  }
  // One notch is a delta of 120 in Qt, negative towards the user, so -120 moves down the list. The
  // event goes to the viewport, which is the widget that receives the mouse in a scrolling view,
  // and sendEvent returns after it was handled, so the caller can check at once.
  static void Rad(TeTransferForm& form, int delta)
  {
    QWidget* viewport = form.Grid()->viewport();
    // The pixel delta stays empty, so the angle delta alone says how far the wheel was turned.
    QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
  }

  std::unique_ptr<TVirtualTableData> fCaches;
  // Becomes null when the window is deleted. A test may therefore delete the window itself, and
  // the delete in TearDown then does nothing.
  QPointer<TeTransferForm> fForm;
};

} // namespace

// The rows are chosen so that each one left out would show at a definite place: the inactive 20
// and the members 15 and 16 between 10 and 30, the 5 of the earlier import at the top. Number 30
// is inserted before 10, so sorting by key instead of booking number would fail as well.
TEST_F(TETransferFormTest, AfterAnImportExactlyItsActiveStatementsOutsideBatchesByBookingNumber)
{
  const int datei = Datei(QStringLiteral("kino.xml"), kImport);
  const int andere = Datei(QStringLiteral("frueher.xml"), kImport.addSecs(-60));
  const int b30 = Abrechnung(datei, {30});
  const int b10 = Abrechnung(datei, {10});
  Abrechnung(datei, {20, 1, 0});
  // A batch master: active, assigned to engagement 900001 and flagged as master. It appears in the
  // list in place of its members, which point to it through StapelmasterID.
  const int master = Abrechnung(datei, {40, 1, 1, 900001, 1});
  const int mitglied1 = Abrechnung(datei, {15, 1, 1, 0, 0, master});
  const int mitglied2 = Abrechnung(datei, {16, 1, 1, 0, 0, master});
  Abrechnung(andere, {5});

  TFormServicesRecorder recorder;
  TeTransferForm& form = Open();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("e-Transfer"));
  form.ImportAnzeigen(kImport);
  EXPECT_EQ(IDs(form), (QList<int>{b10, b30, master}));
  EXPECT_EQ(form.AbrechnungID(), b10);
  QCoreApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("etransfer-liste.png"));

  // the batch view: the master first, its members after it; the list's actions rest meanwhile
  Gehe(form, b30);
  // An ordinary statement has no batch to open; the action is enabled on a master and, in the
  // batch view, on a member.
  EXPECT_FALSE(form.StapelAction->isEnabled());
  Gehe(form, master);
  ASSERT_TRUE(form.StapelAction->isEnabled());
  EXPECT_EQ(form.Controls().StapelButton->text(), QStringLiteral("Öffnen"));
  form.StapelAction->trigger();
  EXPECT_EQ(IDs(form), (QList<int>{master, mitglied1, mitglied2}));
  EXPECT_EQ(form.AbrechnungID(), master);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("eTransfer - Stapelanzeige"));
  EXPECT_EQ(form.Controls().StapelButton->text(), QStringLiteral("Schließen"));
  for (TnoxAction* action : {form.FilterAction, form.TBAction, form.ImportAction, form.EinsatzAnzeigenAction,
                             form.ZuweisenAction, form.EntfernenAction, form.BearbeitenAction})
    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
  EXPECT_TRUE(form.ErneutUeberpruefenAction->isEnabled());
  QCoreApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("etransfer-stapel.png"));

  // "Schließen" on a member returns to the list of the import, standing on the master
  Gehe(form, mitglied2);
  ASSERT_TRUE(form.StapelAction->isEnabled());
  form.StapelAction->trigger();
  EXPECT_EQ(IDs(form), (QList<int>{b10, b30, master}));
  EXPECT_EQ(form.AbrechnungID(), master);
  // The caption after the return is "eTransfer", while the freshly opened window says
  // "e-Transfer". Both are compared exactly, so a change to one spelling needs its own line
  // changed here.
  EXPECT_EQ(form.windowTitle(), QStringLiteral("eTransfer"));
  EXPECT_EQ(form.Controls().StapelButton->text(), QStringLiteral("Öffnen"));
  EXPECT_TRUE(form.FilterAction->isEnabled());
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('\n')).toStdString();
}

// Three statements carry 1234-2/31 and may be found: an active one, an inactive one and a master.
// The member has the same number and week and is left out for its StapelmasterID alone; 1234-3
// differs in the week and 1240-1 in the number.
TEST_F(TETransferFormTest, TheBookingNumberSearchFindsInactiveStatementsButNeverBatchMembers)
{
  const int datei = Datei(QStringLiteral("kino.xml"), kImport);
  const int aktiv = Abrechnung(datei, {1234, 2});
  const int inaktiv = Abrechnung(datei, {1234, 2, 0});
  const int master = Abrechnung(datei, {1234, 2, 1, 900002, 1});
  Abrechnung(datei, {1234, 2, 1, 0, 0, master});
  Abrechnung(datei, {1234, 3});
  const int zweite = Abrechnung(datei, {1240, 1});

  TFormServicesRecorder recorder;
  TeTransferForm& form = Open();
  // The dialog is a child of the window and is deleted with it. The test keeps the pointer because
  // it fills in the several-numbers form of the same dialog again after the modal run is over.
  TTBSuchenDialog* dialog = new TTBSuchenDialog(&form);
  TBSuchenServices().Dialog = [dialog] { return dialog; };
  // The driver has to be set up before the action is triggered: the trigger opens the modal dialog
  // and does not return until the dialog is closed.
  TModalDriver suche([](TTBSuchenDialog* shown) {
    auto* mehrere = shown->findChild<QPushButton*>(QStringLiteral("MultiButton"));
    ASSERT_NE(mehrere, nullptr);
    EXPECT_TRUE(mehrere->isVisibleTo(shown));
    // The user types number, week and two-digit year with hyphens; 1234-2-31 finds the statements
    // stored as 1234-2/31.
    shown->Frame()->TBNrEdit()->setText(QStringLiteral("1234-2-31"));
    shown->OKButtonClick();
  });
  form.TBAction->trigger();
  ASSERT_TRUE(suche.Shown());
  QList<int> ids = IDs(form);
  // The hits share one booking number, so their order among themselves is not part of what is
  // checked here.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (QList<int>{aktiv, inaktiv, master}));

  // several numbers, one per line; lines that name nothing are left out
  dialog->MultiForm()->Memo()->setPlainText(QStringLiteral("1234-2-31\n\nkeine Nummer\n1240-1-31"));
  ASSERT_TRUE(form.TBSucheAnwenden(*dialog, kTBSuchenAlle));
  // From the four lines typed in, the empty one and "keine Nummer" are skipped. 1234-2-31 gives
  // three statements and 1240-1-31 one more, four together.
  ids = IDs(form);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (QList<int>{aktiv, inaktiv, master, zweite}));

  // nothing to search for leaves the list as it was
  dialog->MultiForm()->Memo()->setPlainText(QStringLiteral("\n"));
  EXPECT_FALSE(form.TBSucheAnwenden(*dialog, kTBSuchenAlle));
  EXPECT_EQ(form.Liste().Count(), 4);
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('\n')).toStdString();
}

// Buttons by role and mode, then the actions by state of the statement: an unassigned one can be
// edited but not released, an assigned one released but not edited.
TEST_F(TETransferFormTest, AdministratorAndDemoButtonsAndEditingOnlyUnassignedStatements)
{
  const int datei = Datei(QStringLiteral("kino.xml"), kImport);
  const int frei = Abrechnung(datei, {10});
  const int zugewiesen = Abrechnung(datei, {11, 1, 1, 900003});
  struct TFall
  {
    bool Admin, Demo;
  };
  // The four combinations show that the two flags work independently, for example that the demo
  // mode does not bring up the administrator's buttons.
  for (const TFall fall : {TFall{false, false}, TFall{true, false}, TFall{false, true}, TFall{true, true}}) {
    Session().SetUserIsAdmin(fall.Admin);
    Session().SetZRDemo(fall.Demo);
    // The flags are set before the window is created, and each case gets a new window. Whether an
    // open window follows a later change of the flags is not checked.
    TeTransferForm& form = Open();
    // isVisibleTo also takes the parents up to the window into account, so a button inside a
    // hidden group box counts as hidden even if it was not hidden itself.
    const auto sichtbar = [&form](QWidget* widget) { return widget->isVisibleTo(&form); };
    const Ui::ETransferForm& ui = form.Controls();
    // The casts give the elements of the braced list one common type; without them the loop could
    // not deduce the type from a group box and push buttons.
    for (QWidget* adminOnly :
         {static_cast<QWidget*>(ui.TheaterabrechnungGroupBox), static_cast<QWidget*>(ui.BearbeitenButton),
          static_cast<QWidget*>(ui.XMLAnzeigenButton), static_cast<QWidget*>(ui.DateiAnzeigenButton),
          static_cast<QWidget*>(ui.SpeichereDateiButton)})
      EXPECT_EQ(sichtbar(adminOnly), fall.Admin) << adminOnly->objectName().toStdString() << fall.Admin;
    for (QWidget* demoOnly :
         {static_cast<QWidget*>(ui.TestdatenGroupBox), static_cast<QWidget*>(ui.ZweiAbrechnungenButton),
          static_cast<QWidget*>(ui.TheaterEntfernenButton), static_cast<QWidget*>(ui.FilmEntfernenButton)})
      EXPECT_EQ(sichtbar(demoOnly), fall.Demo) << demoOnly->objectName().toStdString() << fall.Demo;
    EXPECT_TRUE(sichtbar(ui.ErneutUeberpruefenButton));
    delete fForm;
  }

  // The last round left both flags on; the administrator flag is set once more for clarity, and
  // the demo mode stays on for the rest of the test.
  Session().SetUserIsAdmin(true);
  TeTransferForm& form = Open();
  form.ImportAnzeigen(kImport);
  Gehe(form, frei);
  EXPECT_TRUE(form.BearbeitenAction->isEnabled());
  EXPECT_TRUE(form.Controls().BearbeitenButton->isEnabled());
  EXPECT_FALSE(form.EntfernenAction->isEnabled());
  Gehe(form, zugewiesen);
  EXPECT_FALSE(form.BearbeitenAction->isEnabled());
  EXPECT_FALSE(form.Controls().BearbeitenButton->isEnabled());
  EXPECT_TRUE(form.EntfernenAction->isEnabled());
  // no engagement window: no assignment whatever the statement
  EXPECT_FALSE(form.ZuweisenAction->isEnabled());
}

TEST_F(TETransferFormTest, PanelFiguresWithThousandsSeparatorsAndRatesTimesHundred)
{
  const int datei = Datei(QStringLiteral("kino.xml"), kImport);
  const int id = Abrechnung(datei, {10});
  const int zweite = Abrechnung(datei, {11, 1, 1, 900004});
  // The proposed engagement 900004 is the one the second statement is already assigned to, which
  // is what makes the view report it as taken. The import note has two lines and a closing line
  // break, to show how the panel puts them on one line.
  ExecSQLCommand(QStringLiteral("UPDATE Abrechnung SET LMSatz = 0.475, MwStSatz = 0.07, Kasse = 1234567.8, "
                                "Garantie = 0, RZ2 = 12, RZ2P = 0.19, Besucher = 12345, PotentielleEinsatzID = 900004, "
                                "ImportNotiz = E'TB-Nr wurde nicht erkannt\r\nKeine PIC/EDI Information im Import\r\n' "
                                "WHERE AbrechnungID = ?"),
                 {id});
  // Read from the view rather than the table, because BereitsZugewiesen is worked out there and is
  // no column of the statement.
  QSqlQuery query = Session().Run(QStringLiteral("SELECT * FROM qryTheaterAbrechnung WHERE AbrechnungID = ?"), {id});
  ASSERT_TRUE(query.next());
  const QSqlRecord zeile = query.record();
  // Rates are shown times hundred, with two places for LMSatz (0.475 gives 47,50%) and one for
  // MwStSatz (0.07 gives 7,0%). RZ2 joins its amount with its rate RZ2P. Amounts get thousands
  // separators, the visitor count does not. A guarantee of 0 shows as 0,00, whereas SPIO, which
  // was not set here, stays empty.
  const std::pair<const char*, const char*> faelle[] = {
      {"LMSatz", "47,50%"},
      {"MwStSatz", "7,0%"},
      {"Kasse", "1.234.567,80"},
      {"Garantie", "0,00"},
      {"RZ2", "12,00 (19,0%)"},
      {"Besucher", "12345"},
      {"TB", "10-1/31"},
      {"BereitsZugewiesen", "Eine andere Abrechnung wurde diesem Einsatz bereits zugewiesen"},
      {"ImportNotiz", "TB-Nr wurde nicht erkannt; Keine PIC/EDI Information im Import"},
      {"SPIO", ""},
  };
  for (const auto& [feld, text] : faelle)
    EXPECT_EQ(ETransferPanelText(zeile, QString::fromLatin1(feld)), QString::fromUtf8(text)) << feld;
  // every caption of the panel names a column of the view
  for (const TeTransferPanelFeld& feld : ETransferPanelFelder())
    EXPECT_GE(zeile.indexOf(QString::fromLatin1(feld.Feld)), 0) << feld.Feld;
  // Once the other statement gives up the engagement, the notice has to go. The record read above
  // is a copy, so the row is fetched again.
  ExecSQLCommand(QStringLiteral("UPDATE Abrechnung SET EinsatzID = 0 WHERE AbrechnungID = ?"), {zweite});
  query = Session().Run(QStringLiteral("SELECT * FROM qryTheaterAbrechnung WHERE AbrechnungID = ?"), {id});
  ASSERT_TRUE(query.next());
  EXPECT_EQ(ETransferPanelText(query.record(), QStringLiteral("BereitsZugewiesen")), QString());

  // a batch member proposing its own master's engagement has no other statement there
  const int master = Abrechnung(datei, {12, 1, 1, 900006, 1});
  const int mitglied = Abrechnung(datei, {12, 1, 1, 0, 0, master});
  // The counterpart to the member: same proposal, 900006, but no tie to the master, so for this
  // one the master's assignment counts as another statement's.
  const int fremd = Abrechnung(datei, {12});
  ExecSQLCommand(QStringLiteral("UPDATE Abrechnung SET PotentielleEinsatzID = 900006 WHERE AbrechnungID IN (?, ?)"),
                 {mitglied, fremd});
  const auto zugewiesen = [](int abrechnungID) {
    return ExecSQLInt(QStringLiteral("SELECT BereitsZugewiesen FROM qryTheaterAbrechnung WHERE AbrechnungID = ?"),
                      {abrechnungID});
  };
  EXPECT_EQ(zugewiesen(mitglied), 0);
  EXPECT_EQ(zugewiesen(fremd), 1);
}

// The permission to assign belongs to one statement and one engagement window. It is given when
// "Einsatz anzeigen" finds an engagement and is lost by moving to another statement, by closing
// that window and by a search that finds nothing; the test goes through these in turn.
TEST_F(TETransferFormTest, TheWheelMovesOneStatementPerNotchAndEveryMoveWithdrawsTheAssignment)
{
  const int datei = Datei(QStringLiteral("kino_0505.xml"), kImport);
  const int a = Abrechnung(datei, {10});
  const int b = Abrechnung(datei, {11});
  const int c = Abrechnung(datei, {12});
  ExecSQLCommand(QStringLiteral("UPDATE Abrechnung SET PotentielleEinsatzID = 777, FilmID = 12, TheaterID = 3 "
                                "WHERE AbrechnungID = ?"),
                 {a});
  TFormServicesRecorder recorder;
  // the engagement window as the program would hand it over
  auto einsatzFenster = std::make_unique<QWidget>();
  QWidget* fenster = einsatzFenster.get();
  struct TAufruf
  {
    int EinsatzID, FilmID, TheaterID;
    QDate Spielwoche;
  };
  QList<TAufruf> aufrufe;
  bool findet = true;
  TeTransferServices& services = ETransferServices();
  // Captured by reference, so the service answers with whatever `fenster` holds at the time of the
  // call: the first window, null after it was destroyed, later the second one.
  services.EinsatzFenster = [&fenster](bool) { return fenster; };
  // Stands in for the search in the engagement window: it notes what it was asked for and answers
  // with `findet`, which the test switches to false for the last part.
  services.FilterAusETransferModul = [&](int einsatzID, int filmID, int theaterID, const QDate& spielwoche) {
    aufrufe.append({einsatzID, filmID, theaterID, spielwoche});
    return findet;
  };
  // After the window is destroyed the service answers null instead of a pointer to a deleted
  // widget.
  QObject::connect(fenster, &QObject::destroyed, [&fenster] { fenster = nullptr; });

  TeTransferForm& form = Open();
  form.ImportAnzeigen(kImport);
  ASSERT_EQ(IDs(form), (QList<int>{a, b, c}));
  EXPECT_EQ(form.StatusText(2), QStringLiteral("KINOKASSE 04.05.2031 23:05:09"));
  EXPECT_EQ(form.StatusText(4), QStringLiteral("kino_0505.xml"));

  // "Einsatz anzeigen" asks for the proposed engagement with the statement's film, cinema and week
  EXPECT_FALSE(form.ZuweisenAction->isEnabled());
  form.EinsatzAnzeigenAction->trigger();
  // Fatal, because the next lines read the first call and there would be none.
  ASSERT_EQ(aufrufe.size(), 1);
  EXPECT_EQ(aufrufe[0].EinsatzID, 777);
  EXPECT_EQ(aufrufe[0].FilmID, 12);
  EXPECT_EQ(aufrufe[0].TheaterID, 3);
  // The expected week comes from the same view, so the test does not repeat the rule by which a
  // play week follows from the statement's dates.
  EXPECT_EQ(aufrufe[0].Spielwoche,
            ExecSQLDateTime(QStringLiteral("SELECT Spielwoche FROM qryTheaterAbrechnung WHERE AbrechnungID = ?"), {a})
                .date());
  EXPECT_TRUE(form.fZuweisenErlaubt);
  EXPECT_TRUE(form.ZuweisenAction->isEnabled());

  // a notch down: the next statement, the permission gone; at the ends the wheel stops
  Rad(form, -120);
  EXPECT_EQ(form.AbrechnungID(), b);
  EXPECT_FALSE(form.ZuweisenAction->isEnabled());
  Rad(form, -120);
  // The first of the two notches reaches c, the last statement; this one finds nothing below and
  // must neither wrap round to a nor leave the list.
  Rad(form, -120);
  EXPECT_EQ(form.AbrechnungID(), c);
  Rad(form, 120);
  EXPECT_EQ(form.AbrechnungID(), b);
  Rad(form, 120);
  Rad(form, 120);
  EXPECT_EQ(form.AbrechnungID(), a);
  EXPECT_EQ(form.StatusText(4), QStringLiteral("kino_0505.xml"));

  // closing the engagement window withdraws it too
  form.EinsatzAnzeigenAction->trigger();
  EXPECT_TRUE(form.ZuweisenAction->isEnabled());
  // The destroyed signal is sent while reset runs, so the action has to be disabled as soon as
  // this line is done, without the event loop.
  einsatzFenster.reset();
  EXPECT_FALSE(form.ZuweisenAction->isEnabled());
  EXPECT_FALSE(form.fZuweisenErlaubt);

  // nothing found: the message, and no assignment
  QWidget zweitesFenster;
  fenster = &zweitesFenster;
  findet = false;
  form.EinsatzAnzeigenAction->trigger();
  // value(0) gives an empty string if no message was recorded, so the check fails instead of
  // reading past the end.
  EXPECT_EQ(recorder.Messages.value(0),
            QStringLiteral("Zu diesen Film/Theater/Termin wurde kein passender Einsatz gefunden."));
  EXPECT_FALSE(form.ZuweisenAction->isEnabled());
}

// The statement starts in town A and is moved to town B through the dialog, while a second session
// changes the takings. What is stored afterwards must have the new cinema and screen, the same
// film and the other session's takings.
TEST_F(TETransferFormTest, TheEditDialogOffersTheCinemasOfTheTownAndWritesOnlyFilmCinemaAndScreen)
{
  // a town with two cinemas that have screens, and another town with a cinema
  const int ortA = ExecSQLInt(QStringLiteral(
      "SELECT t.OrtID FROM qryTheater t WHERE EXISTS (SELECT 1 FROM Haus h WHERE h.TheaterID = t.TheaterID) "
      "GROUP BY t.OrtID HAVING count(*) >= 2 ORDER BY t.OrtID LIMIT 1"));
  // The towns are looked up in the demo data instead of being fixed; without a suitable one the
  // rest would have nothing to work on.
  ASSERT_GT(ortA, 0);
  const int theaterA = ExecSQLInt(QStringLiteral("SELECT min(TheaterID) FROM qryTheater t WHERE OrtID = ? AND EXISTS "
                                                 "(SELECT 1 FROM Haus h WHERE h.TheaterID = t.TheaterID)"),
                                  {ortA});
  // The highest screen key, so that in a cinema with several screens a dialog that merely picks
  // the lowest one would be noticed.
  const int hausA = ExecSQLInt(QStringLiteral("SELECT max(HausID) FROM Haus WHERE TheaterID = ?"), {theaterA});
  const int ortB = ExecSQLInt(QStringLiteral("SELECT min(t.OrtID) FROM qryTheater t WHERE t.OrtID <> ? AND EXISTS "
                                             "(SELECT 1 FROM Haus h WHERE h.TheaterID = t.TheaterID)"),
                              {ortA});
  ASSERT_GT(ortB, 0);
  const int filmID = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film WHERE FilmID > 0"));
  const int datei = Datei(QStringLiteral("kino.xml"), kImport);
  const int id = Abrechnung(datei, {10});
  ExecSQLCommand(QStringLiteral("UPDATE Abrechnung SET FilmID = ?, TheaterID = ?, HausID = ? WHERE AbrechnungID = ?"),
                 {filmID, theaterA, hausA, id});

  TFormServicesRecorder recorder;
  TeTransferForm& form = Open();
  form.ImportAnzeigen(kImport);
  ASSERT_EQ(form.AbrechnungID(), id);
  std::unique_ptr<TnoxGlobals> andere = NewSession();
  // This body runs while the trigger further down waits in the open dialog, so the order in time
  // is: trigger, these checks, OK, and then the reading of the stored row.
  TModalDriver dialog([&](TTheaterabrechnungDatenForm* shown) {
    Ui::TheaterabrechnungDatenPanel& ui = shown->Controls();
    // the edit dialog base adds the mode to the caption
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Theaterabrechnung bearbeiten"));
    // the statement's film, town, cinema and screen are chosen
    EXPECT_EQ(ui.FilmIDComboBox->ItemKey(), filmID);
    EXPECT_EQ(ui.OrtComboBox->ItemKey(), ortA);
    EXPECT_EQ(ui.TheaterIDComboBox->ItemKey(), theaterA);
    EXPECT_EQ(ui.HausIDComboBox->ItemKey(), hausA);
    EXPECT_EQ(ui.HausIDComboBox->itemText(0), QStringLiteral("<keine Auswahl>"));
    // ListCount leaves out the entry "<keine Auswahl>" at index 0 and so equals the number of
    // cinemas in the town, while count() includes it.
    EXPECT_EQ(ui.TheaterIDComboBox->ListCount(),
              ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryTheater WHERE OrtID = ?"), {ortA}));
    // another town empties cinemas and screens; leaving it lists its cinemas with the first chosen
    ui.OrtComboBox->SetItemKey(ortB);
    EXPECT_EQ(ui.TheaterIDComboBox->ListCount(), 0);
    EXPECT_EQ(ui.HausIDComboBox->ListCount(), 0);
    // Called directly in place of the focus leaving the town field; until then the cinema and
    // screen lists stay empty, as just checked.
    shown->OrtVerlassen();
    ASSERT_GT(ui.TheaterIDComboBox->ListCount(), 0);
    // Starts at 1 because index 0 is the entry for no choice and has no cinema behind it.
    for (int i = 1; i < ui.TheaterIDComboBox->count(); ++i)
      EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT OrtID FROM qryTheater WHERE TheaterID = ?"),
                           {ui.TheaterIDComboBox->itemData(i).toInt()}),
                ortB);
    EXPECT_EQ(ui.TheaterIDComboBox->currentIndex(), 1);
    const int theaterB = ui.TheaterIDComboBox->ItemKey();
    EXPECT_EQ(ui.HausIDComboBox->currentIndex(), 1);
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT TheaterID FROM Haus WHERE HausID = ?"), {ui.HausIDComboBox->ItemKey()}),
              theaterB);
    EXPECT_TRUE(ui.HausIDComboBox->currentText().endsWith(QStringLiteral(" Pl.)")))
        << ui.HausIDComboBox->currentText().toStdString();
    QCoreApplication::processEvents();
    KeepScreenshot(*shown, QStringLiteral("etransfer-theaterabrechnung.png"));
    // meanwhile another workstation corrects the takings: the dialog leaves them alone
    ExecSQLCommand(*andere, QStringLiteral("UPDATE Abrechnung SET Kasse = 999.99 WHERE AbrechnungID = ?"), {id});
    shown->OKButtonClick();
  });
  form.BearbeitenAction->trigger();
  ASSERT_TRUE(dialog.Shown());
  // The screen's own cinema is read next to the one stored in the statement, so a screen of the
  // old cinema left behind would show as two different keys. The inner joins give no row if screen
  // or cinema is missing.
  QSqlQuery query = Session().Run(
      QStringLiteral("SELECT a.FilmID, a.HausID, a.Kasse, h.TheaterID, a.TheaterID, o.OrtID FROM Abrechnung a "
                     "JOIN Haus h ON h.HausID = a.HausID JOIN qryTheater o ON o.TheaterID = a.TheaterID "
                     "WHERE a.AbrechnungID = ?"),
      {id});
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toInt(), filmID);
  EXPECT_NE(query.value(1).toInt(), hausA);
  // The dialog was opened with takings of 1234.5. Had it written back the whole row, this value
  // would stand here instead of the 999.99 saved meanwhile.
  EXPECT_EQ(query.value(2).toString(), QStringLiteral("999.99"));
  EXPECT_EQ(query.value(3).toInt(), query.value(4).toInt());
  EXPECT_EQ(query.value(5).toInt(), ortB);
  // the panel shows the statement as saved
  EXPECT_EQ(form.AktuelleZeile().value(QStringLiteral("HausID")).toInt(), query.value(1).toInt());
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('\n')).toStdString();
}

// A plain function without session or window, hence no fixture. Both kinds of slash separate
// folders on whichever system the test runs. A source that ends in a separator, or is just "..",
// has no name part and gives an empty string.
TEST(ETransferDateinameTest, OnlyTheNamePartOfTheImportSource)
{
  const std::pair<const char*, const char*> faelle[] = {
      {"kino.xml", "kino.xml"},
      {"C:\\Import\\eTransfer\\kino.xml", "kino.xml"},
      {"/home/dispo/import/kino.xml", "kino.xml"},
      {"../../etc/passwd", "passwd"},
      {"..", ""},
      {"C:\\Import\\", ""},
      {"", ""},
  };
  for (const auto& [quelle, name] : faelle)
    EXPECT_EQ(ETransferDateiname(QString::fromLatin1(quelle)), QString::fromLatin1(name)) << quelle;
}

TEST_F(TETransferFormTest, StoredFileAndRawXMLOpenThroughTheDesktopAndAllFilesAreSavedByName)
{
  // The byte \xe4 and the \r\n are there to show that the file is stored and written byte for
  // byte: any conversion of the text or its line ends would change them. The hex escape ends at
  // the "<"; a following hex digit would be read as part of it.
  const QByteArray bytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ETRANSFER>\xe4</ETRANSFER>");
  const int datei = Datei(QStringLiteral("C:\\Import\\kino_0505.xml"), kImport, bytes);
  // Imported five seconds earlier, so it is not in the list shown, yet "Speichere Datei" has to
  // save it too. Its source "../weg.xml" points out of the target folder if taken literally.
  const int zweite = Datei(QStringLiteral("../weg.xml"), kImport.addSecs(-5), QByteArray("zwei"));
  Abrechnung(datei, {10});
  Abrechnung(zweite, {11});
  TFormServicesRecorder recorder;
  // Catches the file addresses given to the desktop, so the test can read which file was to be
  // opened. It has to exist before the first action is triggered.
  TUrlCatcher desktop(QStringLiteral("file"));
  TeTransferForm& form = Open();
  form.ImportAnzeigen(kImport);
  ASSERT_EQ(form.Liste().Count(), 1);

  form.DateiAnzeigenAction->trigger();
  ASSERT_EQ(desktop.Opened.size(), 1);
  const QString geoeffnet = desktop.Opened[0].toLocalFile();
  EXPECT_EQ(QFileInfo(geoeffnet).fileName(), QStringLiteral("kino_0505.xml"));
  EXPECT_EQ(QFileInfo(geoeffnet).dir().dirName(), QStringLiteral("eTransfer"));
  QFile file(geoeffnet);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), bytes);
  file.close();

  form.XMLAnzeigenAction->trigger();
  ASSERT_EQ(desktop.Opened.size(), 2);
  QFile xml(desktop.Opened[1].toLocalFile());
  EXPECT_TRUE(xml.fileName().endsWith(QStringLiteral(".txt")));
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
  EXPECT_EQ(xml.readAll(), QByteArray("<ABR>\n<TB>10</TB>\n</ABR>"));

  // every stored file under its name part, inside the chosen folder only
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  // The target is a folder inside the temporary one, so that a file written through "../" would
  // land in `ordner`, where the test can look for it.
  QDir(ordner.path()).mkdir(QStringLiteral("ziel"));
  const QString ziel = QDir(ordner.path()).filePath(QStringLiteral("ziel"));
  // Takes the place of the folder dialog and answers with the target at once.
  form.OrdnerWaehlen = [&ziel](QWidget*) { return ziel; };
  form.SpeichereDateiAction->trigger();
  QFile erste(QDir(ziel).filePath(QStringLiteral("kino_0505.xml")));
  ASSERT_TRUE(erste.open(QIODevice::ReadOnly));
  EXPECT_EQ(erste.readAll(), bytes);
  QFile andere(QDir(ziel).filePath(QStringLiteral("weg.xml")));
  ASSERT_TRUE(andere.open(QIODevice::ReadOnly));
  EXPECT_EQ(andere.readAll(), QByteArray("zwei"));
  EXPECT_FALSE(QFile::exists(QDir(ordner.path()).filePath(QStringLiteral("weg.xml"))));

  // a folder that cannot be written: the file system's reason, no success
  EXPECT_FALSE(form.DateienSpeichern(QDir(ordner.path()).filePath(QStringLiteral("fehlt"))));
  // Fatal, because last() must not be called on an empty list.
  ASSERT_FALSE(recorder.Messages.isEmpty());
  EXPECT_TRUE(recorder.Messages.last().startsWith(QStringLiteral("Die Datei ")))
      << recorder.Messages.last().toStdString();
}

// The three buttons build on each other: the first gives statement a the cinema and film of b, and
// the two that follow take just these away again. Run in another order they would change other
// cinema and film rows than the ones checked.
TEST_F(TETransferFormTest, TheDemoDatabasesTestButtonsPrepareSampleStatements)
{
  Session().SetZRDemo(true);
  const int datei = Datei(QStringLiteral("kino.xml"), kImport);
  const int a = Abrechnung(datei, {10, 1, 1, 900005});
  const int b = Abrechnung(datei, {11, 2});
  const int filmID = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film WHERE FilmID > 0"));
  // A cinema that has a number, so that the 0 expected at the end can only come from the button.
  const int theaterID = ExecSQLInt(QStringLiteral("SELECT min(TheaterID) FROM Theater WHERE FFANr > 0"));
  const int hausID = ExecSQLInt(QStringLiteral("SELECT min(HausID) FROM Haus WHERE TheaterID = ?"), {theaterID});
  // Cinema, screen, film and a rate of 0.35 instead of the usual 0.45, so that each value a takes
  // over differs from what it had or was empty before.
  ExecSQLCommand(QStringLiteral("UPDATE Abrechnung SET FilmID = ?, TheaterID = ?, HausID = ?, LMSatz = 0.35 "
                                "WHERE AbrechnungID = ?"),
                 {filmID, theaterID, hausID, b});
  TFormServicesRecorder recorder;
  TeTransferForm& form = Open();
  form.ImportAnzeigen(kImport);
  ASSERT_EQ(IDs(form), (QList<int>{a, b}));

  // the current statement takes booking number, cinema, screen, film and rate of the next
  form.ZweiAbrechnungenAction->trigger();
  QVariantList zeile = ExecSQLRow(Session(),
                                  QStringLiteral("SELECT TB, TBNr, TBWoche, FilmID, TheaterID, HausID, LMSatz, "
                                                 "EinsatzID FROM Abrechnung WHERE AbrechnungID = ?"),
                                  {a});
  EXPECT_EQ(zeile.value(0).toString(), QStringLiteral("11-2/31"));
  EXPECT_EQ(zeile.value(1).toInt(), 11);
  EXPECT_EQ(zeile.value(2).toInt(), 2);
  EXPECT_EQ(zeile.value(3).toInt(), filmID);
  EXPECT_EQ(zeile.value(4).toInt(), theaterID);
  EXPECT_EQ(zeile.value(5).toInt(), hausID);
  // Compared as rates rather than as text, so the number of decimal places the database returns
  // does not matter.
  EXPECT_TRUE(TnoxSatz::FromVariant(zeile.value(6)) == TnoxSatz::FromVariant(QStringLiteral("0.35")));
  EXPECT_EQ(form.AktuelleZeile().value(QStringLiteral("TB")).toString(), QStringLiteral("11-2/31"));

  // cinema and screen taken away under a random film-board number, the cinema's number cleared
  form.TheaterEntfernenAction->trigger();
  zeile = ExecSQLRow(Session(),
                     QStringLiteral("SELECT EinsatzID, TheaterID, HausID, FNO, HausFFANr FROM Abrechnung "
                                    "WHERE AbrechnungID = ?"),
                     {a});
  EXPECT_EQ(zeile.value(0).toInt(), 0);
  EXPECT_EQ(zeile.value(1).toInt(), 0);
  EXPECT_EQ(zeile.value(2).toInt(), 0);
  const int nummer = zeile.value(3).toInt();
  EXPECT_GE(nummer, 9000);
  EXPECT_LE(nummer, 9998);
  // The screen's number is the cinema's followed by 01: 9123 would give 912301.
  EXPECT_EQ(zeile.value(4).toInt(), nummer * 100 + 1);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT FFANr FROM Theater WHERE TheaterID = ?"), {theaterID}), 0);

  // the film taken away: its EDI number moves to the statement, the film gets 666
  form.FilmEntfernenAction->trigger();
  // The number expected in the statement is the film's key plus 10000, for instance 10012 for film
  // 12.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT EDINr FROM Abrechnung WHERE AbrechnungID = ?"), {a}), filmID + 10000);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT FilmID FROM Abrechnung WHERE AbrechnungID = ?"), {a}), 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT EDINr FROM Film WHERE FilmID = ?"), {filmID}), 666);
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('\n')).toStdString();
}

// Checks the dialog in three steps: which criteria it has, what their lists offer, and whether a
// chosen entry leads to the right statements.
TEST_F(TETransferFormTest, TheFilterChoosesFilesByHeaderOrNameAndTheImportDate)
{
  const int datei = Datei(QStringLiteral("kino_0505.xml"), kImport);
  const int andere = Datei(QStringLiteral("kino_0428.xml"), kImport.addDays(-7));
  // files of the first format version are not offered
  ExecSQLCommand(
      QStringLiteral("INSERT INTO eTransferDatei (Importquelle, SENDER, Version) VALUES ('alt.xml', 'ALT', 1)"));
  const int a = Abrechnung(datei, {10});
  Abrechnung(andere, {11});

  TeTransferFilterForm dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("e-Transfer"));
  struct TKriterium
  {
    int GID;
    const char* Caption;
    const char* Feld;
    TFilterArt Art;
  };
  // Header and file name are two ways to the same choice: both criteria filter on eTransferDateiID
  // and differ in the text their lists show.
  const TKriterium erwartet[] = {{150001, "Header", "eTransferDateiID", TFilterArt::IDListe},
                                 {150002, "Datei", "eTransferDateiID", TFilterArt::IDListe},
                                 {150003, "Import", "Importzeitstempel", TFilterArt::KalenderDatum}};
  ASSERT_EQ(dialog.Kriterien().size(), 3);
  for (const TKriterium& k : erwartet) {
    TFilterTreeItem* node = dialog.FindKriteriumNode(k.GID);
    ASSERT_NE(node, nullptr) << k.GID;
    EXPECT_EQ(node->Kriterium()->Bezeichnung, QString::fromLatin1(k.Caption));
    EXPECT_EQ(node->Kriterium()->Feldname, QString::fromLatin1(k.Feld));
    EXPECT_EQ(node->Kriterium()->ftType, k.Art);
  }
  // the lists: newest import first, the header as sender and file time stamp
  const auto liste = [](const QString& sql) {
    // Runs the criterion's own SQL and collects the texts in the order the query returns them,
    // which is the order being checked.
    QStringList texte;
    QSqlQuery query = noxGlobals->Run(sql);
    while (query.next())
      texte << query.value(QStringLiteral("Bezeichnung")).toString();
    return texte;
  };
  const QStringList header = liste(dialog.FindKriteriumNode(150001)->Kriterium()->SQL);
  // Both files have the same sender and time stamp, so this line checks the wording of the header;
  // which file comes first is shown by the names below.
  EXPECT_EQ(header.value(0), QStringLiteral("KINOKASSE 2031-05-04 23:05:09"));
  const QStringList dateien = liste(dialog.FindKriteriumNode(150002)->Kriterium()->SQL);
  EXPECT_EQ(dateien.mid(0, 2), (QStringList{QStringLiteral("kino_0505.xml"), QStringLiteral("kino_0428.xml")}));
  EXPECT_FALSE(dateien.contains(QStringLiteral("alt.xml")));

  // a chosen file gives the statements of that file
  TFilterTreeItem* node = dialog.FindKriteriumNode(150002);
  // Built by hand as a choice in the tree would leave it. The key in Value decides which rows are
  // found; Text is the name shown for it.
  TFilterAuswahl auswahl;
  auswahl.OperatorToken = QStringLiteral("=");
  auswahl.Text = QStringLiteral("kino_0505.xml");
  auswahl.Value = QString::number(datei);
  auswahl.Feldname = node->Kriterium()->Feldname;
  dialog.AddAuswahl(node, auswahl);
  QList<int> ids;
  // GetSQLWhere returns the condition with its WHERE, so further conditions are joined with AND.
  // The two added here leave out inactive statements and batch members.
  QSqlQuery query = Session().Run(QStringLiteral("SELECT AbrechnungID FROM qryTheaterAbrechnung ")
                                  + dialog.GetSQLWhere() + QStringLiteral(" AND Aktiv = 1 AND StapelmasterID = 0 "));
  while (query.next())
    ids << query.value(0).toInt();
  EXPECT_EQ(ids, QList<int>{a});
}
