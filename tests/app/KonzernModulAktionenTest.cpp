// The network browser's record actions, filters and panels from end to end in the started program
// over the demo data, with the keys a user presses in its lists: F4 edits an operator and the list
// shows the new name at once, not after the copy's throttle; F6 copies a cinema with its screens'
// names and F5 deletes the copy again; the filter dialog's clause replaces the parent's restriction
// and the filters of the other levels, Ctrl+Shift+1 keeps it and Ctrl+1 brings it back; the cinema
// and operator panels follow the chosen records. Last, pictures of every page for a person to look at.

#include "KonzernModulTest.h"
#include "ModalSequence.h"

#include "app/MainFormUnit.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterTreeItem.h"
#include "masterdata/BetreiberDatenUnit.h"
#include "masterdata/BetreiberwechselUnit.h"
#include "masterdata/KontaktFormUnit.h"
#include "masterdata/KonzernDatenUnit.h"
#include "masterdata/KonzernFilterUnit.h"
#include "masterdata/KonzernFormState.h"
#include "masterdata/KonzernKontaktFrameUnit.h"
#include "masterdata/KonzernwechselUnit.h"
#include "masterdata/ReferenzEditorTestSupport.h"
#include "masterdata/TheaterDatenUnit.h"
#include "shell/PostItListUnit.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/WaitLimit.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>

namespace {

class TKonzernModulAktionenTest : public TKonzernModulTest
{
protected:
  // The browser on the level's page, the entry of that key chosen.
  TKonzernForm* OeffnenAuf(int level, int key)
  {
    TKonzernForm* browser = Oeffnen();
    if (!browser)
      return nullptr;
    browser->PageControl()->setCurrentIndex(level - 1);
    Waehlen(browser, level, key);
    EXPECT_EQ(browser->State().Active(level), key);
    return browser;
  }

  // The filter dialog (Shift+F2) as a user works it: with a criterion, its value chosen in the tree
  // and the list and Ctrl+Enter to add it and confirm; without one, OK on what the dialog still holds.
  void Filtern(TKonzernForm* browser, int level, int kriterium = 0, int wert = 0)
  {
    bool gewaehlt = false;
    TModalDriver dialog([&](TKonzernFilterForm* form) {
      EXPECT_EQ(form->Modus(), level);
      if (kriterium == 0) {
        form->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        gewaehlt = true;
        return;
      }
      form->TreeView()->setCurrentItem(form->FindKriteriumNode(kriterium));
      auto* werte = form->findChild<QListWidget*>(QStringLiteral("DatenListBox"));
      for (int i = 0; i < werte->count(); ++i)
        if (werte->item(i)->data(Qt::UserRole).toInt() == wert) {
          werte->setCurrentRow(i);
          werte->setFocus();
          QTest::keyClick(werte, Qt::Key_Return, Qt::ControlModifier);
          gewaehlt = true;
          return;
        }
      form->reject();
    });
    Taste(browser, level, Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_TRUE(dialog.Shown());
    EXPECT_TRUE(gewaehlt) << "no value " << wert << " for criterion " << kriterium;
  }

  static QColor Farbe(QListWidget* list) { return list->palette().color(QPalette::Base); }
  static QString Reiter(TKonzernForm* browser, int level) { return browser->PageControl()->tabText(level - 1); }
};

// ---- record actions ----------------------------------------------------------------------------

TEST_F(TKonzernModulAktionenTest, F4EditsTheOperatorAndTheListShowsItsNewNameAtOnce)
{
  ASSERT_TRUE(Start());
  TKonzernForm* browser = OeffnenAuf(kfdmBetreiber, 2);
  ASSERT_NE(browser, nullptr);
  QListWidget* liste = browser->ListBox(kfdmBetreiber);
  ASSERT_TRUE(Eintrag(liste, 2).startsWith(QStringLiteral("Hansa Kino Hamburg KG ¦ ")));
  const QString neu = QStringLiteral("Hansa Filmtheater Hamburg KG");
  {
    TModalDriver editor([&neu](TBetreiberDatenForm* dialog) {
      auto* name = dialog->findChild<TnoxEdit*>(QStringLiteral("BetreiberEdit"));
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->text(), QStringLiteral("Hansa Kino Hamburg KG"));
      name->clear();
      QTest::keyClicks(name, neu);
      dialog->OKButtonClick();
    });
    Taste(browser, kfdmBetreiber, Qt::Key_F4);
    ASSERT_TRUE(editor.Shown());
  }
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Betreiber FROM Betreiber WHERE BetreiberID = 2")), neu);
  // read back at once: the copy's throttle would still show the old name
  EXPECT_TRUE(Eintrag(liste, 2).startsWith(neu + QStringLiteral(" ¦ "))) << Eintrag(liste, 2).toStdString();
  ASSERT_EQ(liste->selectedItems().size(), 1);
  EXPECT_EQ(liste->selectedItems().front()->data(Qt::UserRole), QVariant(2));
  EXPECT_EQ(browser->ActiveBetreiber(), 2);
  EXPECT_EQ(browser->DetailText(kfdmBetreiber, QStringLiteral("Betreiber")), neu);
  EXPECT_TRUE(browser->BreadcrumbText().contains(neu)) << browser->BreadcrumbText().toStdString();
}

// The rows of the session's master-data copy with that key: 1 once the copy holds the record.
int InDerKopie(const char* tabelle, int id)
{
  QSqlQuery query = noxGlobals->VirtualTableContainer->RunVirtual(
      QStringLiteral("SELECT count(*) FROM Virtual%1 WHERE %1ID = %2").arg(QLatin1String(tabelle)).arg(id));
  return query.next() ? query.value(0).toInt() : -1;
}

// F3 on the chain, operator and cinema pages: the editor opens under the record chosen on the level
// above; after OK the new record is in the session's master-data copy at once, in the level's list,
// chosen, and its parents follow it.
TEST_F(TKonzernModulAktionenTest, F3MakesANewChainOperatorAndCinemaThatTheCopyHoldsAtOnce)
{
  ASSERT_TRUE(Start());
  const struct
  {
    int Level;
    int Oben; // the chosen record of the level above
    const char* Tabelle;
    const char* Name;
    QStringList Meldungen;
  } cases[] = {
      {kfdmKonzern, -1, "Konzern", "Lichtblick Kinos", {}},
      {kfdmBetreiber, 1, "Betreiber", "Capitol Betriebs GmbH", {}},
      {kfdmTheater,
       2,
       "Theater",
       "Isar Lichtspiele",
       {QStringLiteral("Sie haben ein neues Theater angelegt. Bitte denken Sie daran, jetzt die Häuser für dieses "
                       "Theater anzulegen.")}},
  };
  TKonzernForm* browser = Oeffnen();
  ASSERT_NE(browser, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tabelle);
    TFormServicesRecorder recorder;
    if (c.Oben > 0) {
      browser->PageControl()->setCurrentIndex(c.Level - 2);
      browser->OhneEinschraenkungAction->trigger();
      Waehlen(browser, c.Level - 1, c.Oben);
    }
    browser->PageControl()->setCurrentIndex(c.Level - 1);
    const QString name = QString::fromUtf8(c.Name);
    bool gezeigt = false;
    const auto ausfuellen = [&](TnoxDatenBasisForm* dialog, const char* feld) {
      gezeigt = true;
      auto* edit = dialog->findChild<TnoxEdit*>(QString::fromLatin1(feld));
      ASSERT_NE(edit, nullptr);
      edit->clear();
      QTest::keyClicks(edit, name);
    };
    std::unique_ptr<TModalDriver> editor;
    if (c.Level == kfdmKonzern)
      editor = std::make_unique<TModalDriver>([&](TKonzernDatenForm* dialog) {
        ausfuellen(dialog, "KonzernEdit");
        Set(*dialog, {{"OrtIDComboBox", 2}});
        dialog->OKButtonClick();
      });
    else if (c.Level == kfdmBetreiber)
      editor = std::make_unique<TModalDriver>([&](TBetreiberDatenForm* dialog) {
        ausfuellen(dialog, "BetreiberEdit");
        Set(*dialog, {{"StatusIDComboBox", 1}, {"OrtIDComboBox", 2}});
        // the operator editor presets no chain: the user chooses the one chosen in the browser
        dialog->findChild<TnoxSearchList*>(QStringLiteral("KonzernIDSearchList"))->SetItemKey(c.Oben);
        dialog->OKButtonClick();
      });
    else
      editor = std::make_unique<TModalDriver>([&](TTheaterDatenForm* dialog) {
        ausfuellen(dialog, "TheaterEdit");
        EXPECT_EQ(dialog->findChild<TnoxSearchList*>(QStringLiteral("BetreiberIDSearchList"))->ItemKey(), c.Oben);
        // what a cinema must have besides its name
        Set(*dialog, {{"KlassifizierungIDComboBox", 1},
                      {"StatusIDComboBox", 1},
                      {"ProgrammIDComboBox", 2},
                      {"BearbeiterIDComboBox", 2},
                      {"FFANrEdit", "4711"},
                      {"ZoneEdit", "2"},
                      {"OrtIDComboBox", 2}});
        dialog->OKButtonClick();
      });
    if (c.Oben > 0) {
      ASSERT_EQ(browser->State().Active(c.Level - 1), c.Oben) << "chosen above before F3";
    }
    const int vorher =
        ExecSQLInt(QStringLiteral("SELECT coalesce(max(%1ID), 0) FROM %1").arg(QLatin1String(c.Tabelle)));
    Taste(browser, c.Level, Qt::Key_F3);
    ASSERT_TRUE(gezeigt);
    const int id = ExecSQLInt(QStringLiteral("SELECT coalesce(max(%1ID), 0) FROM %1").arg(QLatin1String(c.Tabelle)));
    ASSERT_GT(id, vorher) << recorder.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(InDerKopie(c.Tabelle, id), 1);
    EXPECT_EQ(recorder.Messages, c.Meldungen);
    EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(browser->State().Active(c.Level), id);
    QListWidget* liste = browser->ListBox(c.Level);
    EXPECT_TRUE(Eintrag(liste, id).startsWith(name)) << Eintrag(liste, id).toStdString();
    ASSERT_EQ(liste->selectedItems().size(), 1);
    EXPECT_EQ(liste->selectedItems().front()->data(Qt::UserRole), QVariant(id));
    if (c.Oben > 0) {
      EXPECT_EQ(browser->State().Active(c.Level - 1), c.Oben);
    }
    EXPECT_TRUE(browser->BreadcrumbText().contains(name)) << browser->BreadcrumbText().toStdString();
  }
}

// "Konz.wechsel" on the operator page and "Betr.wechsel" on the cinema page, confirmed: the record
// moves, the copy holds the move at once and the browser shows the record under its new parent.
TEST_F(TKonzernModulAktionenTest, ChangesOfChainAndOperatorFromTheBrowser)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder recorder;
  // operator 2 to another chain
  const int betreiber = 2;
  const int alterKonzern =
      ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?"), {betreiber});
  const int neuerKonzern = ExecSQLInt(
      QStringLiteral("SELECT min(KonzernID) FROM Konzern WHERE KonzernID > 0 AND KonzernID <> ?"), {alterKonzern});
  ASSERT_GT(neuerKonzern, 0);
  TKonzernForm* browser = Oeffnen();
  ASSERT_NE(browser, nullptr);
  browser->PageControl()->setCurrentIndex(kfdmBetreiber - 1);
  browser->OhneEinschraenkungAction->trigger();
  Waehlen(browser, kfdmBetreiber, betreiber);
  ASSERT_EQ(browser->ActiveBetreiber(), betreiber);
  {
    recorder.Answers = {true};
    TModalDriver dialog([&](TKonzernwechselForm* form) {
      EXPECT_EQ(form->KonzernIDSearchList()->ItemKey(), alterKonzern);
      form->KonzernIDSearchList()->SetItemKey(neuerKonzern);
      form->OKButtonWithQuestion();
    });
    browser->KonzernwechselAction->trigger();
    ASSERT_TRUE(dialog.Shown());
  }
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?"), {betreiber}),
            neuerKonzern);
  {
    QSqlQuery kopie = noxGlobals->VirtualTableContainer->RunVirtual(
        QStringLiteral("SELECT KonzernID FROM VirtualBetreiber WHERE BetreiberID = %1").arg(betreiber));
    ASSERT_TRUE(kopie.next());
    EXPECT_EQ(kopie.value(0).toInt(), neuerKonzern);
  }
  EXPECT_EQ(browser->ActiveBetreiber(), betreiber);
  EXPECT_EQ(browser->ActiveKonzern(), neuerKonzern);
  EXPECT_TRUE(browser->BreadcrumbText().startsWith(
      ExecSQLString(QStringLiteral("SELECT Konzern FROM Konzern WHERE KonzernID = ?"), {neuerKonzern})))
      << browser->BreadcrumbText().toStdString();

  // a cinema of an operator without unprinted cancellation invoices to another operator
  const int theater = ExecSQLInt(QStringLiteral(
      "SELECT min(t.TheaterID) FROM Theater t WHERE t.BetreiberID > 0 AND NOT EXISTS (SELECT 1 FROM qryTBDruck d "
      "WHERE d.Art = 11 AND d.Datum IS NULL AND d.BetreiberID = t.BetreiberID)"));
  ASSERT_GT(theater, 0);
  const int alterBetreiber =
      ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {theater});
  const int neuerBetreiber =
      ExecSQLInt(QStringLiteral("SELECT min(BetreiberID) FROM Betreiber WHERE BetreiberID > 0 AND BetreiberID <> ?"),
                 {alterBetreiber});
  const int konzernDesNeuen =
      ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?"), {neuerBetreiber});
  browser->PageControl()->setCurrentIndex(kfdmTheater - 1);
  browser->OhneEinschraenkungAction->trigger();
  Waehlen(browser, kfdmTheater, theater);
  ASSERT_EQ(browser->ActiveTheater(), theater);
  {
    recorder.Answers = {true};
    TModalDriver dialog([&](TBetreiberwechselForm* form) {
      EXPECT_EQ(form->BetreiberIDSearchList()->ItemKey(), alterBetreiber);
      form->BetreiberIDSearchList()->SetItemKey(neuerBetreiber);
      form->OKButtonWithQuestion();
    });
    browser->BetreiberwechselAction->trigger();
    ASSERT_TRUE(dialog.Shown());
  }
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(recorder.Warnings.isEmpty()) << recorder.Warnings.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {theater}),
            neuerBetreiber);
  {
    QSqlQuery kopie = noxGlobals->VirtualTableContainer->RunVirtual(
        QStringLiteral("SELECT BetreiberID, KonzernID FROM VirtualTheater WHERE TheaterID = %1").arg(theater));
    ASSERT_TRUE(kopie.next());
    EXPECT_EQ(kopie.value(0).toInt(), neuerBetreiber);
    EXPECT_EQ(kopie.value(1).toInt(), konzernDesNeuen);
  }
  EXPECT_EQ(browser->ActiveTheater(), theater);
  EXPECT_EQ(browser->ActiveBetreiber(), neuerBetreiber);
  EXPECT_EQ(browser->ActiveKonzern(), konzernDesNeuen);
  EXPECT_TRUE(browser->BreadcrumbText().contains(
      ExecSQLString(QStringLiteral("SELECT Betreiber FROM Betreiber WHERE BetreiberID = ?"), {neuerBetreiber})))
      << browser->BreadcrumbText().toStdString();
}

// The copy takes the screens' names only; the delete takes the copy and its screens and leaves the
// original whole. Both lists read the change back at once.
TEST_F(TKonzernModulAktionenTest, F6CopiesACinemaWithItsScreensAndF5DeletesTheCopy)
{
  ASSERT_TRUE(Start());
  TKonzernForm* browser = OeffnenAuf(kfdmTheater, 1);
  ASSERT_NE(browser, nullptr);
  QListWidget* liste = browser->ListBox(kfdmTheater);
  const QString haeuser = QStringLiteral("SELECT count(*) || '|' || string_agg(Haus, '|' ORDER BY HausID) || '|' || "
                                         "sum(Sitze) FROM Haus WHERE TheaterID = ?");
  const QString original = ExecSQLString(haeuser, {1});
  ASSERT_EQ(original, QStringLiteral("3|Saal 1|Saal 2|Saal 3|750"));

  {
    // in a block of its own: its poll must not answer the later delete question
    TModalSequence modals;
    modals
        .Then([](TTheaterDatenForm* dialog) {
          EXPECT_EQ(Control<TnoxEdit>(*dialog, QStringLiteral("TheaterEdit"))->text(),
                    QStringLiteral("Kinowelt am Ku'damm(2)"));
          Set(*dialog, {{"FFANrEdit", "100099"},
                        {"StrasseEdit", "Tauentzienstraße 9"},
                        {"PLZEdit", "10789"},
                        {"OrtIDComboBox", 1},
                        {"xKontaktEdit", "Büro: Kopie"}});
          dialog->OKButtonClick();
        })
        .Then([](QMessageBox* frage) { frage->button(QMessageBox::Yes)->click(); });
    Taste(browser, kfdmTheater, Qt::Key_F6);
    ASSERT_TRUE(modals.Done()) << modals.Shown().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(modals.Shown().last(),
              QStringLiteral("Meldung: Möchten Sie, dass auch alle Häuser des Theaters kopiert werden?"));
  }

  const int kopie = ExecSQLInt(QStringLiteral("SELECT TheaterID FROM Theater WHERE Theater = ?"),
                               {QStringLiteral("Kinowelt am Ku'damm(2)")});
  ASSERT_GT(kopie, 1);
  EXPECT_EQ(ExecSQLString(haeuser, {kopie}), QStringLiteral("3|Saal 1|Saal 2|Saal 3|0")) << "names only, no seats";
  EXPECT_EQ(ExecSQLString(haeuser, {1}), original);
  EXPECT_EQ(browser->ActiveTheater(), kopie);
  EXPECT_TRUE(Eintrag(liste, kopie).startsWith(QStringLiteral("Kinowelt am Ku'damm(2) ¦ ")))
      << Eintrag(liste, kopie).toStdString();
  EXPECT_EQ(browser->DetailText(kfdmTheater, QStringLiteral("AnzahlLW")), QStringLiteral("3"));

  const QString eintrag = Eintrag(liste, kopie);
  {
    TModalDriver frage(QMessageBox::Yes);
    Taste(browser, kfdmTheater, Qt::Key_F5);
    ASSERT_TRUE(frage.Shown());
    EXPECT_EQ(frage.Text(), QStringLiteral("Wollen Sie den Datensatz\n%1\nwirklich löschen?").arg(eintrag));
  }
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Theater WHERE TheaterID = ?"), {kopie}), 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Haus WHERE TheaterID = ?"), {kopie}), 0);
  EXPECT_EQ(ExecSQLString(haeuser, {1}), original);
  // the operator keeps its other cinemas and was not offered for deletion
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Betreiber WHERE BetreiberID = 1")), 1);
  EXPECT_EQ(Eintrag(liste, kopie), QString());
  // the list, restricted to the operator that followed the chosen cinema, is read again
  EXPECT_EQ(Keys(liste), SqlKeys(QStringLiteral("SELECT TheaterID FROM Theater WHERE BetreiberID = 1")));
  EXPECT_NE(browser->ActiveTheater(), kopie);
}

// ---- filters -----------------------------------------------------------------------------------

// The chain "Kinowelt Gruppe" chosen in the filter dialog on the operators' page, then the cinemas
// restricted to the operator that became active; the dialog, confirmed again on the cinemas' page,
// gives its cinema clause, which replaces that restriction and ends the operators' filter. Saved
// under a name, cleared with "Ausw. aufheben" and loaded again, it shows the same cinemas, also in
// the next browser after this one was closed.
TEST_F(TKonzernModulAktionenTest, FilterDialogReplacesTheRestrictionAndASavedFilterComesBack)
{
  ASSERT_TRUE(Start());
  TKonzernForm* browser = Oeffnen();
  ASSERT_NE(browser, nullptr);
  browser->PageControl()->setCurrentIndex(kfdmBetreiber - 1);
  QListWidget* betreiber = browser->ListBox(kfdmBetreiber);
  QListWidget* kinos = browser->ListBox(kfdmTheater);
  const QString caption = browser->windowTitle();

  Filtern(browser, kfdmBetreiber, 30001, 1);
  EXPECT_EQ(Keys(betreiber), SqlKeys(QStringLiteral("SELECT BetreiberID FROM Betreiber WHERE KonzernID = 1")));
  EXPECT_EQ(Reiter(browser, kfdmBetreiber), QStringLiteral("Betreiber(gefiltert)"));
  EXPECT_EQ(Farbe(betreiber), TKonzernFormState::FilterColor());
  const int aktiv = browser->ActiveBetreiber();
  ASSERT_GT(aktiv, 0);

  // moving down: the cinemas of that operator, on the restriction's colour
  browser->PageControl()->setCurrentIndex(kfdmTheater - 1);
  const QList<int> vomBetreiber =
      SqlKeys(QStringLiteral("SELECT TheaterID FROM Theater WHERE BetreiberID = ?"), {aktiv});
  EXPECT_EQ(Keys(kinos), vomBetreiber);
  EXPECT_EQ(Farbe(kinos), TKonzernFormState::RestrictionColor());

  // the chain's cinemas, whatever operator was chosen
  const QList<int> kinowelt = SqlKeys(QStringLiteral("SELECT t.TheaterID FROM Theater t JOIN Betreiber b ON "
                                                     "b.BetreiberID = t.BetreiberID WHERE b.KonzernID = 1"));
  ASSERT_GT(kinowelt.size(), vomBetreiber.size());
  Filtern(browser, kfdmTheater);
  EXPECT_EQ(Keys(kinos), kinowelt);
  EXPECT_EQ(Reiter(browser, kfdmTheater), QStringLiteral("Theater(gefiltert)"));
  EXPECT_EQ(Farbe(kinos), TKonzernFormState::FilterColor());
  EXPECT_EQ(Reiter(browser, kfdmBetreiber), QStringLiteral("Betreiber")) << "one user filter at a time";
  EXPECT_TRUE(browser->State().Filter(kfdmBetreiber).isEmpty());

  // Ctrl+Shift+1 keeps it as the first saved filter
  {
    TModalDriver name([](QInputDialog* dialog) {
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Filterung speichern"));
      EXPECT_EQ(dialog->labelText(), QStringLiteral("Name der Filterung:"));
      dialog->setTextValue(QStringLiteral("Kinowelt-Kinos"));
      dialog->accept();
    });
    Taste(browser, kfdmTheater, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(name.Shown());
  }
  EXPECT_EQ(browser->windowTitle(), caption + QStringLiteral(" - Kinowelt-Kinos"));
  auto* filterMenu = browser->findChild<QMenu*>(QStringLiteral("FilterMenu"));
  ASSERT_NE(filterMenu, nullptr);
  QStringList gespeichert;
  for (QAction* untermenu : filterMenu->actions())
    if (untermenu->menu())
      gespeichert << untermenu->menu()->actions().front()->text();
  EXPECT_EQ(gespeichert, (QStringList{QStringLiteral("Kinowelt-Kinos"), QStringLiteral("Kinowelt-Kinos")}));

  // "Ausw. aufheben" (Ctrl+Shift+F2): every cinema again
  Taste(browser, kfdmTheater, Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Keys(kinos), SqlKeys(QStringLiteral("SELECT TheaterID FROM Theater WHERE TheaterID > 0")));
  EXPECT_EQ(Reiter(browser, kfdmTheater), QStringLiteral("Theater"));
  EXPECT_EQ(browser->windowTitle(), caption);

  // Ctrl+1: the saved filter is back
  Taste(browser, kfdmTheater, Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(Keys(kinos), kinowelt);
  EXPECT_EQ(Reiter(browser, kfdmTheater), QStringLiteral("Theater(gefiltert)"));
  EXPECT_EQ(browser->windowTitle(), caption + QStringLiteral(" - Kinowelt-Kinos"));
  // the browser alone: no engagement window opened
  EXPECT_EQ(Ui().MDIArea->subWindowList().size(), 1) << "Ctrl+1 stays in the browser";
  EXPECT_EQ(StandingWindow(), nullptr);

  // closed and opened again, the browser offers the saved filter still
  const QPointer<TKonzernForm> geschlossen(browser);
  Ui().MDIArea->activeSubWindow()->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return geschlossen.isNull(); }, kWaitLimitMs));
  browser = Oeffnen();
  ASSERT_NE(browser, nullptr);
  browser->PageControl()->setCurrentIndex(kfdmTheater - 1);
  kinos = browser->ListBox(kfdmTheater);
  EXPECT_EQ(Keys(kinos), SqlKeys(QStringLiteral("SELECT TheaterID FROM Theater WHERE TheaterID > 0")));
  Taste(browser, kfdmTheater, Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(Keys(kinos), kinowelt);
  EXPECT_EQ(browser->windowTitle(), caption + QStringLiteral(" - Kinowelt-Kinos"));
}

// ---- panels ------------------------------------------------------------------------------------

class TKonzernPanelTest : public TKonzernModulAktionenTest
{
protected:
  // Every panel on, as a user who left them so.
  TPostItList* PanelsAn()
  {
    TPostItList* panels = Form().PostItList();
    EXPECT_NE(panels, nullptr);
    if (!panels)
      return nullptr;
    for (TPostIt* panel : panels->Panels())
      panel->SetHidden(false);
    panels->ShowAll();
    return panels;
  }
  // The panel shows the text after its timer's next tick.
  static bool Zeigt(TPostIt* panel, const QString& text)
  {
    return QTest::qWaitFor([&] { return panel->ShownPlainText().contains(text); }, kWaitLimitMs);
  }
  static QString Name(const char* sql, int key) { return ExecSQLString(QString::fromLatin1(sql), {key}); }
};

TEST_F(TKonzernPanelTest, CinemaAndOperatorPanelsFollowTheChosenRecords)
{
  ASSERT_TRUE(Start());
  TPostItList* panels = PanelsAn();
  ASSERT_NE(panels, nullptr);
  TPostIt* kino = panels->Slot(TPostItSlot::Theater);
  TPostIt* betreiber = panels->Slot(TPostItSlot::Betreiber);
  ASSERT_NE(kino, nullptr);
  ASSERT_NE(betreiber, nullptr);
  const char* kinoName = "SELECT Theater FROM Theater WHERE TheaterID = ?";
  const char* betreiberName = "SELECT Betreiber FROM Betreiber WHERE BetreiberID = ?";

  TKonzernForm* browser = OeffnenAuf(kfdmTheater, 7);
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(Zeigt(kino, QStringLiteral("Donaulichtspiele Regensburg"))) << kino->ShownPlainText().toStdString();
  EXPECT_TRUE(Zeigt(betreiber, QStringLiteral("Alpenlicht Betriebs GmbH")))
      << betreiber->ShownPlainText().toStdString();

  // one row down with the arrow key: both follow the next cinema
  Taste(browser, kfdmTheater, Qt::Key_Down);
  const int naechstes = browser->ActiveTheater();
  ASSERT_NE(naechstes, 7);
  ASSERT_GT(naechstes, 0);
  EXPECT_TRUE(Zeigt(kino, Name(kinoName, naechstes))) << kino->ShownPlainText().toStdString();
  EXPECT_TRUE(Zeigt(betreiber, Name(betreiberName, browser->ActiveBetreiber())))
      << betreiber->ShownPlainText().toStdString();
  EXPECT_EQ(panels->TheaterID(), naechstes);

  // an operator chosen on its page: the operator panel follows, the cinema panel keeps its cinema
  browser->PageControl()->setCurrentIndex(kfdmBetreiber - 1);
  Waehlen(browser, kfdmBetreiber, 4);
  EXPECT_TRUE(Zeigt(betreiber, QStringLiteral("Rheinkino Köln GmbH"))) << betreiber->ShownPlainText().toStdString();
  EXPECT_EQ(panels->BetreiberID(), 4);
}

// ---- pictures ----------------------------------------------------------------------------------

// The browser on each page, a contact page, the contact browser and the cinema, operator and
// print-items panels, as the screen shows them: each list and detail area is drawn inside the
// window and the breadcrumb's text fits its label. Written where MIRANDOL_SCREENSHOTS names a folder.
TEST_F(TKonzernPanelTest, EachPageTheContactsAndThePanelsAsTheScreenShowsThem)
{
  ASSERT_TRUE(Start());
  Form().showNormal();
  // wide enough for the browser's whole button row, so that its content needs no scrolling
  Form().resize(1920, 1000);
  TPostItList* panels = PanelsAn();
  ASSERT_NE(panels, nullptr);
  TKonzernForm* browser = Oeffnen();
  ASSERT_NE(browser, nullptr);
  Ui().MDIArea->activeSubWindow()->move(0, 0);
  TPictures pictures;
  const int mahnungen = ExecSQLInt(QStringLiteral("SELECT min(EinsatzID) FROM TBDruck WHERE Art = 10 AND Datum IS "
                                                  "NOT NULL AND DokumentPDF IS NOT NULL"));
  ASSERT_GT(mahnungen, 0);

  const struct
  {
    int Level;
    int Key;
    const char* Liste;
    const char* Details;
    const char* Datei;
    bool Mahnungen;
  } seiten[] = {{kfdmKonzern, 1, "KonzernListBox", "KonzernDetailPageControl", "nete2e-konzerne.png", false},
                {kfdmBetreiber, 1, "BetreiberListBox", "BetreiberDetailPageControl", "nete2e-betreiber.png", false},
                {kfdmTheater, 1, "TheaterListBox", "TheaterDetailPageControl", "nete2e-theater.png", false},
                {kfdmHaus, 1, "HausListBox", "HausDetailScroll", "nete2e-haeuser.png", false},
                {kfdmBetreiber, mahnungen, "MahnungListBox", "MahnungHinweisLabel", "nete2e-mahnungen.png", true}};
  for (const auto& s : seiten) {
    SCOPED_TRACE(s.Datei);
    browser->PageControl()->setCurrentIndex(s.Level - 1);
    if (s.Mahnungen)
      browser->OhneEinschraenkungAction->trigger();
    Waehlen(browser, s.Level, s.Key);
    if (s.Mahnungen)
      browser->SelectLevel(5);
    const QImage picture = pictures.Take(Form(), QString::fromLatin1(s.Datei));
    KeepScreenshot(picture, QString::fromLatin1(s.Datei));
    auto* liste = browser->findChild<QListWidget*>(QString::fromLatin1(s.Liste));
    ASSERT_NE(liste, nullptr);
    ExpectSeen(liste, picture);
    EXPECT_GT(Keys(liste).size(), 0);
    ExpectSeen(browser->findChild<QWidget*>(QString::fromLatin1(s.Details)), picture);
    auto* pfad = browser->findChild<QLabel*>(QStringLiteral("BreadcrumbLabel"));
    ExpectTextFits(pfad, pfad->text(), 0);
  }
  // the chain's open items are an amount, written as the operator's are
  browser->PageControl()->setCurrentIndex(kfdmKonzern - 1);
  Waehlen(browser, kfdmKonzern, 1);
  EXPECT_EQ(browser->DetailText(kfdmKonzern, QStringLiteral("OPGesamt")),
            QLocale(QLocale::German)
                .toString(ExecSQLFloat(QStringLiteral("SELECT OPGesamt FROM "
                                                      "qryOffenePostenKonzern WHERE KonzernID = 1")),
                          'f', 2));

  // the cinema's contacts
  browser->PageControl()->setCurrentIndex(kfdmTheater - 1);
  browser->OhneEinschraenkungAction->trigger();
  Waehlen(browser, kfdmTheater, 7);
  KontaktSeite(browser, "Theater");
  {
    const QImage picture = pictures.Take(Form(), QStringLiteral("nete2e-theater-kontakte.png"));
    KeepScreenshot(picture, QStringLiteral("nete2e-theater-kontakte.png"));
    auto* kontakte = browser->findChild<TKonzernKontaktFrame*>(QStringLiteral("TheaterKontaktFrame"));
    ASSERT_NE(kontakte, nullptr);
    ExpectSeen(kontakte->KontaktGrid(), picture);
    EXPECT_GT(kontakte->KontaktGrid()->rowCount(), 0);
  }

  // the panels of that cinema and its operator, and the print items
  const struct
  {
    TPostItSlot Slot;
    QString Text;
    const char* Datei;
  } tafeln[] = {{TPostItSlot::Theater, QStringLiteral("Donaulichtspiele Regensburg"), "nete2e-panel-theater.png"},
                {TPostItSlot::Betreiber, QStringLiteral("Alpenlicht Betriebs GmbH"), "nete2e-panel-betreiber.png"},
                {TPostItSlot::Druckposten, QString(), "nete2e-panel-druckposten.png"}};
  for (const auto& t : tafeln) {
    SCOPED_TRACE(t.Datei);
    TPostIt* panel = panels->Slot(t.Slot);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Zeigt(panel, t.Text)) << panel->ShownPlainText().toStdString();
    const QImage picture = pictures.Take(*panel, QString::fromLatin1(t.Datei));
    KeepScreenshot(picture, QString::fromLatin1(t.Datei));
    ExpectSeen(panel->findChild<QToolButton*>(QStringLiteral("CloseLabel")), picture);
    EXPECT_LE(panel->findChild<QLabel*>(QStringLiteral("InfoHTMLDBText"))->sizeHint().height(), panel->height());
  }

  // the contact browser
  Program().Action(QStringLiteral("KontaktModulAction"))->trigger();
  auto* kontaktForm = qobject_cast<TKontaktForm*>(Ui().MDIArea->activeSubWindow()->widget());
  ASSERT_NE(kontaktForm, nullptr);
  Ui().MDIArea->activeSubWindow()->move(0, 0);
  const QImage picture = pictures.Take(Form(), QStringLiteral("nete2e-kontakte.png"));
  KeepScreenshot(picture, QStringLiteral("nete2e-kontakte.png"));
  for (QTreeView* view : kontaktForm->findChildren<QTreeView*>())
    if (view->isVisible())
      ExpectSeen(view, picture);
}

} // namespace
