// The contact browser over the demo contacts and, for the role cases, a small network of its own: the list and the
// details with the where-used grid, new and edit through the contact editor, the delete with its
// refusal, its fall-backs, the remembered contact and the filter it leaves, a delete meeting
// another workstation's assignment, remembering a contact, the mail addresses of the list,
// printing through the contact reports, and its picture.

#include "KontaktTestSupport.h"
#include "ReferenzEditorTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxControlLook.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxBasisMsgDialogForm.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxReportServices.h"
#include "masterdata/KontaktDatenUnit.h"
#include "masterdata/KontaktFilterUnit.h"
#include "masterdata/KontaktFormUnit.h"
#include "masterdata/KontaktFrameUnit.h"
#include "masterdata/KontaktUnit.h"
#include "shell/DatabaseErrorUnit.h"
#include "support/HoldingSession.h"
#include "support/ListWindowTest.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <future>
#include <thread>

namespace {

class TKontaktFormTest : public TDatabaseTest, protected TListWindowTest<TKontaktForm>
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
    Recorder = std::make_unique<TFormServicesRecorder>();
    // a refused delete shows the error as the program translates it
    noxFormServices().ShowDatabaseError = [this](const QString& prefix, const std::exception& error) {
      Recorder->Errors.append(prefix + ShowDatabaseError(error, false));
    };
  }
  void TearDown() override
  {
    delete fForm.data();
    ResetReportServices();
    Recorder.reset();
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  // The small network of the role tests beside the demo contacts.
  void Netz() { fNetz = TKontaktNetz::Anlegen(); }

  // The rows as "name <address>", in list order.
  QStringList Rows() const
  {
    QStringList rows;
    const TnoxDisplayListModel& model = fForm->ListModel();
    for (int row = 0; row < model.rowCount(); ++row)
      rows << model.Text(row, 0) + QStringLiteral(" <") + model.Text(row, 1) + QLatin1Char('>');
    return rows;
  }
  // The where-used grid as "record: roles" lines.
  QStringList Verwendung() const
  {
    QStringList rows;
    const QTableWidget* grid = fForm->FunktionGrid();
    for (int row = 0; row < grid->rowCount(); ++row)
      rows << grid->item(row, 0)->text() + QStringLiteral(": ") + grid->item(row, 1)->text();
    return rows;
  }
  // The name the contact panel shows.
  QString PanelName() const
  {
    return fForm->KontaktFrame()->findChild<QLabel*>(QStringLiteral("KontaktDBText"))->text();
  }
  QString PanelText() const { return fForm->KontaktFrame()->ClipboardText(); }
  static bool Exists(int kontaktID)
  {
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM Kontakt WHERE KontaktID = ?"), {kontaktID}) == 1;
  }
  // Role columns whose contact does not exist.
  static int DanglingKeys()
  {
    return ExecSQLInt(QStringLiteral(
        "SELECT count(*) FROM (SELECT KontaktID AS k FROM Konzern UNION ALL SELECT SonstigerKontaktID FROM Konzern "
        "UNION ALL SELECT unnest(ARRAY[KontaktID, BuHKontaktID, MarketingKontaktID, SocialKontaktID, "
        "DispoExternKontaktID]) FROM Betreiber UNION ALL SELECT unnest(ARRAY[KontaktID, DispoKontaktID]) FROM Theater) r "
        "WHERE NOT EXISTS (SELECT 1 FROM Kontakt WHERE KontaktID = r.k)"));
  }

  std::unique_ptr<TVirtualTableData> fCaches;
  std::unique_ptr<TFormServicesRecorder> Recorder;
  TKontaktNetz fNetz;
};

} // namespace

// An ordinary user, who reads no contact's password, loads the copies, the list and a contact's
// details.
TEST_F(TKontaktFormTest, AnOrdinaryUserSeesAContactsDetails)
{
  Netz();
  ExecSQLCommand(QStringLiteral("UPDATE Kontakt SET Passwort = 'geheim' WHERE KontaktID = ?"), {fNetz.X});
  const auto demo = NewDemoSession();
  const TUseSession use(*demo);
  const auto caches = LoadSessionCaches(*demo);
  Open();
  Select(fNetz.X);
  EXPECT_EQ(PanelName(), QStringLiteral("Xaver Test"));
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
}

// Every real contact by name with its address, never the none row, also after a filter is removed;
// the details show the key, the contact panel and where the contact is used with its roles.
TEST_F(TKontaktFormTest, ListsTheRealContactsAndShowsWhereOneIsUsed)
{
  Netz();
  TKontaktForm& form = Open();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Kontakte"));
  const int kontakte = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Kontakt WHERE KontaktID > 0"));
  ASSERT_EQ(form.ListModel().rowCount(), kontakte);
  EXPECT_FALSE(Rows().contains(QStringLiteral("(kein Kontakt) <>")));
  EXPECT_EQ(Rows().first(), QStringLiteral("Betreiberbüro <>"));
  EXPECT_TRUE(Rows().contains(QStringLiteral("Eva Schmid <schmid@donaukino.example>")));
  // the first row is shown
  EXPECT_EQ(Selected(), QStringLiteral("Betreiberbüro"));
  EXPECT_EQ(form.ActiveItem, fNetz.O);
  EXPECT_EQ(Verwendung(), QStringList({"Ohne Konzern GmbH: Betreiberbüro, Buchhaltung",
                                       "Testbetreiber: Betreiberbüro, Buchhaltung"}));

  Select(5);
  EXPECT_EQ(form.DetailText(QStringLiteral("KontaktID")), QStringLiteral("5"));
  EXPECT_EQ(PanelName(), QStringLiteral("Eva Schmid"));
  EXPECT_EQ(Verwendung(),
            QStringList({"Donau Kino Wien/Wien: Theaterbüro, Theaterdispo", "Donau Kinobetriebe: Konzernbüro",
                         "Donau Kinobetriebe GmbH: Betreiberbüro", "Festspielkino Salzburg/Salzburg: Theaterbüro"}));
  // a contact without roles has an empty grid
  Select(fNetz.X);
  EXPECT_EQ(PanelName(), QStringLiteral("Xaver Test"));
  EXPECT_TRUE(Verwendung().isEmpty());

  // the contact filter takes the place of the list's condition
  {
    const int x = fNetz.X;
    TModalDriver driver([x](TKontaktFilterForm* dialog) {
      TFilterAuswahl auswahl;
      auswahl.OperatorToken = QStringLiteral("=");
      auswahl.Text = QStringLiteral("Xaver Test");
      auswahl.Value = QString::number(x);
      dialog->AddAuswahl(dialog->FindKriteriumNode(KontaktFilterID::Kontakt), auswahl);
      dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    form.FilterAuswahlAction->trigger();
    ASSERT_TRUE(driver.Shown());
  }
  ASSERT_EQ(Rows(), QStringList({"Xaver Test <>"}));
  EXPECT_EQ(form.ListView->palette().color(QPalette::Base), TnoxControlLook::FilteredBackground());
  form.AuswahlAufhebenAction->trigger();
  EXPECT_EQ(form.ListQuerySQLWhere, TKontaktForm::ListBedingung);
  EXPECT_EQ(form.ListModel().rowCount(), kontakte);
}

// A new contact is shown alone, as a filter; an edit shows its new address in the row and in the
// panel; deleting the only row of a filtered list removes the filter and shows every contact.
TEST_F(TKontaktFormTest, NewAndEditThroughTheEditorAndDeletingTheLastRowRemovesTheFilter)
{
  TKontaktForm& form = Open();
  const int kontakte = form.ListModel().rowCount();
  {
    TModalDriver driver([](TKontaktDatenForm* editor) {
      Set(*editor, {{"KontaktEdit", "Presse Kinowelt"}, {"eMailEdit", "presse@kinowelt.example"}});
      editor->OKButtonClick();
    });
    form.NeuaufnahmeAction->trigger();
    ASSERT_TRUE(driver.Shown());
  }
  const int presse = ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Presse Kinowelt'"));
  ASSERT_GT(presse, 0);
  EXPECT_EQ(form.ListQuerySQLWhere, QStringLiteral(" WHERE KontaktID = %1").arg(presse));
  EXPECT_EQ(Rows(), QStringList({"Presse Kinowelt <presse@kinowelt.example>"}));
  EXPECT_EQ(form.ActiveItem, presse);
  EXPECT_EQ(form.ListView->palette().color(QPalette::Base), TnoxControlLook::FilteredBackground());
  // the panel reads the contact copy, which already knows the new contact
  EXPECT_EQ(PanelName(), QStringLiteral("Presse Kinowelt"));

  {
    TModalDriver driver([](TKontaktDatenForm* editor) {
      Set(*editor, {{"eMailEdit", "medien@kinowelt.example"}, {"TelMemo", "030 4000-77"}});
      editor->OKButtonClick();
    });
    form.BearbeitenAction->trigger();
    ASSERT_TRUE(driver.Shown());
  }
  EXPECT_EQ(Rows(), QStringList({"Presse Kinowelt <medien@kinowelt.example>"}));
  EXPECT_EQ(PanelText(), QStringLiteral("Presse Kinowelt\nTel:\n030 4000-77\ne-Mail:\nmedien@kinowelt.example"));

  // a cancelled editor changes nothing
  {
    TModalDriver driver([](TKontaktDatenForm* editor) { editor->CancelButtonClick(); });
    form.NeuaufnahmeAction->trigger();
  }
  EXPECT_EQ(form.ListModel().rowCount(), 1);

  Recorder->Answers = {true};
  form.LoeschenAction->trigger();
  EXPECT_EQ(Recorder->Questions, QStringList({"Löschen: Wollen Sie den Kontakt 'Presse Kinowelt' wirklich löschen?"}));
  EXPECT_FALSE(Exists(presse));
  EXPECT_EQ(form.ListQuerySQLWhere, TKontaktForm::ListBedingung);
  EXPECT_EQ(form.ListModel().rowCount(), kontakte);
  EXPECT_EQ(form.ListView->palette().color(QPalette::Base), QApplication::palette(form.ListView).color(QPalette::Base));
  // the whole list shows from its first contact on
  EXPECT_EQ(Selected(),
            ExecSQLString(QStringLiteral("SELECT Kontakt FROM Kontakt WHERE KontaktID > 0 ORDER BY Kontakt LIMIT 1")));
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
}

// The office of a chain, an operator or a cinema is refused before anything is asked, and stays.
TEST_F(TKontaktFormTest, TheOfficeOfAnyRecordIsNotDeleted)
{
  Netz();
  TKontaktForm& form = Open();
  const struct
  {
    const char* Name;
    int KontaktID;
  } cases[] = {{"Konzernbüro", fNetz.KO}, {"Betreiberbüro", fNetz.O}, {"Theaterbüro", fNetz.TO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Recorder->Messages.clear();
    Select(c.KontaktID);
    Recorder->Answers = {true};
    form.LoeschenAction->trigger();
    EXPECT_EQ(Recorder->Messages, QStringList({KontaktHauptkontaktMeldung}));
    EXPECT_TRUE(Recorder->Questions.isEmpty());
    EXPECT_TRUE(Exists(c.KontaktID));
    EXPECT_EQ(form.ActiveItem, c.KontaktID);
  }
  EXPECT_EQ(fNetz.Zustand(), TKontaktNetz::Anfang());
}

// Deleting the remembered contact ends the memory, deleting another keeps it; the accounting role
// falls back to the office, the chain's general contact goes, and the row now at the same place is
// shown.
TEST_F(TKontaktFormTest, DeletingTheRememberedContactClearsTheMemory)
{
  Netz();
  ExecSQLCommand(fNetz.Sql(QStringLiteral("UPDATE Betreiber SET BuHKontaktID = %X WHERE BetreiberID = %B")));
  ExecSQLCommand(fNetz.Sql(QStringLiteral("UPDATE Konzern SET SonstigerKontaktID = %X WHERE KonzernID = %K")));
  const int zweiter = TKontaktNetz::NeuerKontakt(QStringLiteral("Xenia Zweit"));
  TKontaktForm& form = Open();
  KontaktMerker.For(Session()).MerkKontaktID = fNetz.X;
  KontaktMerker.For(Session()).MerkKontakt = QStringLiteral("Xaver Test");

  Select(zweiter);
  Recorder->Answers = {true};
  form.LoeschenAction->trigger();
  EXPECT_FALSE(Exists(zweiter));
  EXPECT_EQ(KontaktMerker.For(Session()).MerkKontaktID, fNetz.X);
  EXPECT_EQ(KontaktMerker.For(Session()).MerkKontakt, QStringLiteral("Xaver Test"));

  Select(fNetz.X);
  const int row = form.ListModel().RowOfID(fNetz.X);
  const int next = form.ListModel().ID(row + 1);
  Recorder->Answers = {true};
  form.LoeschenAction->trigger();
  EXPECT_FALSE(Exists(fNetz.X));
  EXPECT_EQ(KontaktMerker.For(Session()).MerkKontaktID, -1);
  EXPECT_EQ(KontaktMerker.For(Session()).MerkKontakt, QString());
  EXPECT_EQ(fNetz.Zustand(), TKontaktNetz::Anfang());
  EXPECT_EQ(form.ActiveItem, next);
  EXPECT_EQ(form.ListModel().RowOfID(fNetz.X), -1);
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
}

// Another workstation makes X an operator's accountant while the browser deletes X: the delete
// waits for it, fails on the key and rolls back every fall-back; the user reads the translated
// message, the contact stays in the list and in the memory, and no role points to a missing
// contact. The other way round, an assignment of the deleted contact is refused by the key.
TEST_F(TKontaktFormTest, DeleteMeetingAnotherSessionsAssignmentLeavesNoDanglingKey)
{
  Netz();
  ExecSQLCommand(fNetz.Sql(QStringLiteral("UPDATE Theater SET DispoKontaktID = %X WHERE TheaterID = %T")));
  TKontaktForm& form = Open();
  Select(fNetz.X);
  KontaktMerker.For(Session()).MerkKontaktID = fNetz.X;
  const TnoxConnectionParams params = fDatabase->Params();
  const int x = fNetz.X;
  const int betreiber = fNetz.Betreiber;
  THoldingSession other(params, [&](TnoxGlobals& session) {
    session.Run(QStringLiteral("UPDATE Betreiber SET BuHKontaktID = ? WHERE BetreiberID = ?"), {x, betreiber});
  });
  Recorder->Answers = {true};
  form.LoeschenAction->trigger();
  other.Join();
  EXPECT_EQ(Recorder->Errors,
            QStringList({"Sie können diesen Datensatz nicht löschen, weil sich noch andere Datensätze vom Typ "
                         "Betreiber darauf beziehen. Löschen Sie diese bitte zuerst!"}));
  EXPECT_TRUE(Exists(x));
  EXPECT_EQ(fNetz.Zustand(), QStringLiteral("Konzern KO,0 [] | Betreiber O,X,0,0,0 | Theater TO,X | Kein Konzern 0"));
  EXPECT_EQ(DanglingKeys(), 0);
  EXPECT_EQ(KontaktMerker.For(Session()).MerkKontaktID, x);
  EXPECT_EQ(form.ActiveItem, x);
  EXPECT_GE(form.ListModel().RowOfID(x), 0);
  EXPECT_FALSE(Session().InTransaction());

  // deleted first, the contact cannot be assigned afterwards
  ExecSQLCommand(fNetz.Sql(QStringLiteral("UPDATE Betreiber SET BuHKontaktID = KontaktID WHERE BetreiberID = %B")));
  Recorder->Errors.clear();
  Recorder->Answers = {true};
  form.LoeschenAction->trigger();
  ASSERT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  ASSERT_FALSE(Exists(x));
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  EXPECT_THROW(
      andere->Run(QStringLiteral("UPDATE Betreiber SET BuHKontaktID = ? WHERE BetreiberID = ?"), {x, betreiber}),
      ENoxDatabaseError);
  EXPECT_EQ(DanglingKeys(), 0);
}

// "Kontakt merken" keeps key and name in the session for the chain, operator and cinema window and
// tells the user so; without a contact shown it is not offered.
TEST_F(TKontaktFormTest, RememberKeepsTheContactInTheSession)
{
  TKontaktForm& form = Open();
  EXPECT_EQ(form.Sonder1Action->text(), QStringLiteral("Kontakt merken"));
  Select(5);
  ASSERT_TRUE(form.Sonder1Action->isEnabled());
  QString notice;
  {
    TModalDriver driver([&notice](TnoxBasisMsgDialogForm* dialog) {
      notice = dialog->HTMLabel->text();
      dialog->OKButton->click();
    });
    form.findChild<QPushButton*>(QStringLiteral("Sonder1Button"))->click();
    ASSERT_TRUE(driver.Shown());
  }
  EXPECT_TRUE(notice.contains(QStringLiteral("Sie können den ausgewählten Kontakt jetzt beliebig oft als Konzern, "
                                             "Betreiber- oder Theaterkontakt zuordnen.")))
      << notice.toStdString();
  EXPECT_EQ(KontaktMerker.For(Session()).MerkKontaktID, 5);
  EXPECT_EQ(KontaktMerker.For(Session()).MerkKontakt, QStringLiteral("Eva Schmid"));

  form.ListQuerySQLWhere = QStringLiteral(" WHERE KontaktID < 0");
  form.RefreshList();
  form.ListViewClick();
  EXPECT_FALSE(form.Sonder1Action->isEnabled());
}

// The chain, operator and cinema window points the browser at a contact: activation shows it.
TEST_F(TKontaktFormTest, ActivationShowsTheContactTheNetworkWindowPointsAt)
{
  TKontaktForm& form = Open();
  KontaktMerker.For(Session()).CurrentKontaktID = 8;
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&form, &activate);
  EXPECT_EQ(form.ActiveItem, 8);
  EXPECT_EQ(Selected(), QStringLiteral("Paul Wagner"));
  EXPECT_EQ(PanelName(), QStringLiteral("Paul Wagner"));
}

// The addresses of the listed contacts, trimmed, each once and followed by ";"; the list's
// condition is bracketed, so an OR in it lets no contact without address through.
TEST_F(TKontaktFormTest, MailAddressesOfTheListAreDistinctTrimmedAndJoined)
{
  const auto kontakt = [](const char* name, const QVariant& mail) {
    return ExecSQLInt(QStringLiteral("INSERT INTO Kontakt (Kontakt, eMail) VALUES (?, ?) RETURNING KontaktID"),
                      {QString::fromUtf8(name), mail});
  };
  const int eins = kontakt("Mail Eins", QStringLiteral("  eins@mail.example "));
  const int zwei = kontakt("Mail Zwei", QStringLiteral("eins@mail.example"));
  const int drei = kontakt("Mail Drei", QStringLiteral("drei@mail.example;vier@mail.example"));
  const int leer = kontakt("Mail Leer", QStringLiteral(""));
  const int blank = kontakt("Mail Blank", QStringLiteral("   "));
  const int ohne = kontakt("Mail Ohne", QVariant(QMetaType(QMetaType::QString)));
  const auto liste = [](std::initializer_list<int> ids) {
    QStringList texts;
    for (int id : ids)
      texts << QString::number(id);
    return texts.join(QLatin1Char(','));
  };
  const struct
  {
    const char* Name;
    QString Bedingung;
    QString Adressen;
  } cases[] = {
      {"alle", QStringLiteral(" WHERE KontaktID IN (%1)").arg(liste({eins, zwei, drei, leer, blank, ohne})),
       QStringLiteral("drei@mail.example;vier@mail.example;eins@mail.example;")},
      {"mit ODER",
       QStringLiteral(" WHERE KontaktID = %1 OR KontaktID = %2 OR KontaktID = %3").arg(drei).arg(blank).arg(leer),
       QStringLiteral("drei@mail.example;vier@mail.example;")},
      {"ohne Adressen", QStringLiteral(" WHERE KontaktID IN (%1)").arg(liste({leer, blank, ohne})), QString()},
  };
  TKontaktForm& form = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Recorder->Messages.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("alt"));
    form.ListQuerySQLWhere = c.Bedingung;
    form.RefreshList();
    form.EMailDruckenButton->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.Adressen);
    EXPECT_EQ(Recorder->Messages, QStringList({"E-Mail Adressen wurden in die Zwischenablage kopiert."}));
  }
  // the unfiltered list takes every real contact's address
  form.AuswahlAufhebenAction->trigger();
  form.EMailDruckenButton->click();
  const QString alle = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(alle.contains(QStringLiteral(";eins@mail.example;"))) << alle.toStdString();
  EXPECT_EQ(alle.count(QLatin1Char(';')),
            ExecSQLInt(QStringLiteral("SELECT count(DISTINCT Trim(eMail)::citext) FROM Kontakt "
                                      "WHERE KontaktID > 0 AND Trim(eMail) > ''"))
                + 1); // Mail Drei holds two addresses
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
}

// Printing goes to the contact reports with the list's condition, or with the current contact;
// without the query engine the user is told that printing is not yet available.
TEST_F(TKontaktFormTest, PrintsTheListOrTheCurrentContactThroughTheContactReports)
{
  // the installation delivers "Kontaktliste" in the contact folder; a list of another folder stays out
  ASSERT_EQ(ExecSQLInt(QStringLiteral(
                           "SELECT count(*) FROM RADOQuery WHERE RADOFolderID = ? AND RADOQueryName = 'Kontaktliste'"),
                       {KontaktReportFolderID}),
            1);
  ExecSQLCommand(
      QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES ('Filme eines Kontakts', 800018)"));
  TKontaktForm& form = Open();
  Select(5);
  {
    TModalDriver none;
    form.DruckenButton->click();
    EXPECT_FALSE(none.Shown());
  }
  EXPECT_EQ(Recorder->Messages, QStringList({"Das Drucken von Reports ist noch nicht verfügbar."}));

  QStringList runs;
  noxReportServices().ExecRADO = [&runs](const TRADOAuftrag& auftrag) {
    runs << auftrag.Title + QLatin1Char('|') + auftrag.SQLWhere;
    return QString();
  };
  form.ListQuerySQLWhere = QStringLiteral(" WHERE KontaktID IN (5, 8)");
  form.RefreshList();
  Select(8);
  QStringList vorlagen;
  {
    TModalDriver driver([&vorlagen](TnoxBasisReportForm* report) {
      for (int i = 0; i < report->VorlageListBox->count(); ++i)
        vorlagen << report->VorlageListBox->item(i)->text();
      report->VorlageListBox->item(0)->setCheckState(Qt::Checked);
      report->OKButton->click();
      report->AktuellButton->click();
      report->CancelButton->click();
    });
    form.DruckenButton->click();
    ASSERT_TRUE(driver.Shown());
  }
  EXPECT_EQ(vorlagen, QStringList({"Kontaktliste"}));
  EXPECT_EQ(runs, QStringList({"Kontaktliste| WHERE KontaktID IN (5, 8)", "Kontaktliste| WHERE KontaktID = 8"}));
}

TEST_F(TKontaktFormTest, BrowserPicture)
{
  TKontaktForm& form = Open();
  form.resize(900, 560);
  Select(5);
  QApplication::processEvents();
  const QImage picture = form.grab().toImage();
  KeepScreenshot(picture, QStringLiteral("kontaktform-browser.png"));
  for (const QWidget* widget : {static_cast<QWidget*>(form.ListView), static_cast<QWidget*>(form.FunktionGrid()),
                                static_cast<QWidget*>(form.KontaktFrame()), static_cast<QWidget*>(form.DruckenButton)})
    ExpectSeen(widget, picture);
  // the five rows of the grid show without scrolling
  EXPECT_EQ(Verwendung().size(), 4);
  const QTableWidget* grid = form.FunktionGrid();
  EXPECT_GE(grid->viewport()->height(), 5 * grid->verticalHeader()->defaultSectionSize());
  // contacts have no categories
  EXPECT_TRUE(form.ActiveKategorieDisplayFrame == nullptr || !form.ActiveKategorieDisplayFrame->isVisible());
}

// The list's condition may end in a comment: the own test for blank addresses still applies after
// it, so both read the same addresses, none of them blank.
TEST_F(TKontaktFormTest, MailAddressesOfAConditionEndingInACommentKeepTheBlankTest)
{
  ExecSQLCommand(
      QStringLiteral("UPDATE Kontakt SET EMail = '   ' WHERE KontaktID = (SELECT min(KontaktID) FROM Kontakt "
                     "WHERE KontaktID > 0)"));
  const QString ohne = KontaktEMailAdressen(QStringLiteral(" WHERE KontaktID > 0 "));
  EXPECT_FALSE(ohne.isEmpty());
  EXPECT_EQ(KontaktEMailAdressen(QStringLiteral(" WHERE KontaktID > 0 -- alle Kontakte")), ohne);
  EXPECT_FALSE(ohne.startsWith(QLatin1Char(';')) || ohne.contains(QStringLiteral(";;")));
}
