// The film browser over the demo data and a few films of its own: the similar-titles check, sorting
// by column, the detail pages, delete with its box-office statistics (also against another session
// booking the film), the undo of the last licence run, the settlement actions that later areas
// provide, the administrator rules, and its pictures.

#include "OrtTestSupport.h"
#include "ReferenzEditorTestSupport.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/display/noxDisplayServices.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/FilmDatenUnit.h"
#include "masterdata/FilmFormDaten.h"
#include "masterdata/FilmFormUnit.h"
#include "masterdata/FilmLeihmietsatzUnit.h"
#include "masterdata/FilmVPFDatenUnit.h"
#include "masterdata/LizenzDatenUnit.h"
#include "masterdata/StammdatenServices.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/KategorieDisplayFrameUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/PostItUnit.h"
#include "shell/core/LizenzSperreUnit.h"
#include "support/HoldingSession.h"
#include "support/ListWindowTest.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <future>
#include <thread>

namespace {

// ---- similar titles, without database ----------------------------------------------------------

TEST(FilmTitelTest, BoundedDistanceAgreesWithThePlainDistanceUpToTheLimit)
{
  // The samples cover an empty text, single letters, swapped neighbours, one changed letter, a
  // longer continuation and wholly different words. The two loops pair every text with every text,
  // so each pair is tried in both orders and each text also against itself.
  const QStringList texte = {"",
                             "A",
                             "AB",
                             "BA",
                             "DER PATE",
                             "DIE PATE",
                             "PATE, DER",
                             "DER PATE 2",
                             "KINDER DES WINDES",
                             "KINDER DES WIND",
                             "XYZ",
                             "ABCDEFGHIJ",
                             "ABDCEFGHJI",
                             "STILLE WASSER"};
  for (const QString& a : texte)
    for (const QString& b : texte) {
      // The unlimited distance depends on the pair alone, so it is computed once and serves as the
      // reference for all seven limits.
      const int plain = LevenshteinDistance(a, b);
      // The bounded variant must give the exact distance up to the limit and exactly limit + 1 for
      // anything beyond it. "DER PATE" and "DIE PATE" are 2 apart: limit 0 gives 1, limit 1 gives
      // 2, and from limit 2 on it stays 2. The empty text against "ABCDEFGHIJ" is 10 apart, so
      // limit 6 gives 7.
      for (int limit = 0; limit <= 6; ++limit)
        EXPECT_EQ(BoundedLevenshteinDistance(a, b, limit), std::min(plain, limit + 1))
            << a.toStdString() << " / " << b.toStdString() << " limit " << limit;
    }
}

// A hit is listed once from each side. The lines follow the position of the first title in the
// input and then that of the second, not the alphabet; a title is not paired with itself.
TEST(FilmTitelTest, SimilarTitlesListBothOrdersInPositionOrder)
{
  struct TCase
  {
    const char* Name;
    QStringList Titel;
    // Largest distance that still counts as similar, inclusive.
    int Distanz;
    // Expected lines in their exact order, each as title, distance in brackets, title, with both
    // titles in the spelling of the input.
    QStringList Zeilen;
  };
  // The comparison ignores case but the output keeps it, hence "Alpha" and "ALPHA" at distance 0.
  // "Der Pate 2" needs two insertions to come from "Der Pate", so it is left out at distance 1 and
  // appears at distance 2. The second case also pairs titles of different lengths, such as "Der
  // Pate" and "Der Pat".
  const TCase cases[] = {
      {"Distanz 0: nur die Groß-/Kleinschreibung",
       {"Alpha", "Beta", "ALPHA", "alphA"},
       0,
       {"Alpha-(0)-ALPHA", "Alpha-(0)-alphA", "ALPHA-(0)-Alpha", "ALPHA-(0)-alphA", "alphA-(0)-Alpha",
        "alphA-(0)-ALPHA"}},
      {"Distanz 1 über Längen hinweg",
       {"Der Pate", "Der Pate 2", "Der Pati", "Der Pat"},
       1,
       {"Der Pate-(1)-Der Pati", "Der Pate-(1)-Der Pat", "Der Pati-(1)-Der Pate", "Der Pati-(1)-Der Pat",
        "Der Pat-(1)-Der Pate", "Der Pat-(1)-Der Pati"}},
      {"Distanz 2 nimmt den Fortsetzungstitel dazu",
       {"Der Pate", "Der Pate 2"},
       2,
       {"Der Pate-(2)-Der Pate 2", "Der Pate 2-(2)-Der Pate"}},
      {"nichts Ähnliches", {"Stille Wasser", "Wolken aus Glas"}, 3, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(AehnlicheFilmtitel(c.Titel, c.Distanz), c.Zeilen);
  }
}

// Covers the two ends of the check that need no database: reading the distance the user typed, and
// wording the result.
TEST(FilmTitelTest, TheTypedDistanceAndTheMessages)
{
  // Surrounding blanks are ignored and 0 is a valid distance of its own. A word, a negative number
  // and a decimal fraction all fall back to the standard distance 3.
  const std::pair<const char*, int> eingaben[] = {{"3", 3}, {" 2 ", 2}, {"0", 0}, {"zwei", 3}, {"-1", 3}, {"1,5", 3}};
  for (const auto& [eingabe, distanz] : eingaben)
    EXPECT_EQ(AehnlichkeitsDistanz(QString::fromUtf8(eingabe)), distanz) << eingabe;
  // An empty result names the distance and says nothing about the clipboard.
  EXPECT_EQ(AehnlicheFilmtitelMeldung({}, 2),
            QStringLiteral("Keine ähnlichen Filmtitel mit Distanz 2 oder kleiner gefunden!"));
  // With hits the message has two header lines, a blank line and then the hits, each closed by a
  // line break, the last one too. The browser test further down compares the clipboard with this
  // same text.
  EXPECT_EQ(AehnlicheFilmtitelMeldung({"A-(0)-a", "a-(0)-A"}, 0),
            QStringLiteral("Ähnliche Filmtitel mit Distanz 0 oder kleiner gefunden!\nErgebnisliste wurde in die "
                           "Zwischenablage kopiert.\n\nA-(0)-a\na-(0)-A\n"));
}

// ---- the browser ---------------------------------------------------------------------------------

class TFilmFormTest : public TOrtTest, protected TListWindowTest<TFilmForm>
{
protected:
  // The error handler is set after the base set-up, so that it is the one in force during the
  // test. It stores the prefix and the translated text in Recorder->Errors, which lets the tests
  // compare the exact wording the user would read.
  void SetUp() override
  {
    TOrtTest::SetUp();
    noxFormServices().ShowDatabaseError = [this](const QString& prefix, const std::exception& error) {
      Recorder->Errors.append(prefix + ShowDatabaseError(error, false));
    };
  }
  // The window goes first, while the services and the database behind it still exist.
  // AdministratorRules has deleted its last window by then, and deleting a null pointer does
  // nothing.
  void TearDown() override
  {
    delete fForm.data();
    // The services are shared state, and several tests install lambdas that capture their own
    // local variables by reference. Putting back a default object keeps the next test from calling
    // into variables that are gone.
    StammdatenServices() = TStammdatenServices{};
    TOrtTest::TearDown();
  }

  // Only the given films in the list, read from the database.
  void Only(const QList<int>& ids) const
  {
    // The IDs go into the SQL text itself, so the list must hold at least one: PostgreSQL does not
    // accept an empty IN ().
    QStringList keys;
    for (int id : ids)
      keys << QString::number(id);
    // A condition in ListQuerySQLWhere is what moves the list from the cache to the database, as
    // the sorting test checks through ListQueryIsVirtual. It takes effect with the RefreshList
    // that follows, and the window must already be open.
    fForm->ListQuerySQLWhere = QStringLiteral(" WHERE FilmID IN (%1)").arg(keys.join(QLatin1Char(',')));
    fForm->RefreshList();
  }
  // Returns the texts of one column from top to bottom as shown, so a comparison with it checks
  // the sort order along with the content.
  QStringList Column(int column) const
  {
    QStringList texts;
    for (int row = 0; row < fForm->ListModel().rowCount(); ++row)
      texts << fForm->ListModel().Text(row, column);
    return texts;
  }
  // Inserts a film of company 1 straight into the table, past the dialogs, and returns the ID the
  // database assigned. Tests that depend on the ID use this value, since it is not fixed.
  static int NewFilm(const QString& titel, const QString& kurztitel, int nr, int aktiv = 1)
  {
    return ExecSQL(
        QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID, Aktiv) VALUES (?, ?, ?, 1, ?) "
                       "RETURNING FilmID"),
        {titel, kurztitel, nr, aktiv});
  }
  // Books the film into a fixed theatre and week and returns the new EinsatzID. Without a licence
  // date the engagement counts as not yet settled. The cast gives the parameter a type even when
  // it is null and keeps three decimals of the seconds, which the undo tests rely on.
  static int NewEinsatz(int filmID, int tbNr, const QVariant& lizenzdatum = QVariant())
  {
    return ExecSQL(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                  "TerminVon, TerminBis, Lizenzdatum) VALUES (?, 1, 2031, ?, 1, 1, 1, '2031-01-09', "
                                  "'2031-01-15', CAST(? AS timestamp(3))) RETURNING EinsatzID"),
                   {tbNr, filmID, lizenzdatum});
  }
  static int Count(const QString& sql, const QVariantList& params = {}) { return ExecSQL(sql, params); }
};

TEST_F(TFilmFormTest, ListOverCacheAndDatabaseAndColumnSorting)
{
  // title order, short-title order and number order all differ; 9 < 10 < 100 only as numbers
  const int a = NewFilm(QStringLiteral("Zz Alpha"), QStringLiteral("Mitte"), 100);
  // Beta has the smallest number and the first short title, although its title comes second. Each
  // sort order therefore puts the three films in a different sequence.
  const int b = NewFilm(QStringLiteral("Zz Beta"), QStringLiteral("Anfang"), 9);
  const int c = NewFilm(QStringLiteral("Zz Gamma"), QStringLiteral("Zuletzt"), 10);
  // The films are inserted before the window opens, so that its first list already holds them.
  TFilmForm& form = Open();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Stammdaten: Filme"));
  EXPECT_TRUE(form.ListQueryIsVirtual());
  // Without a condition the list shows every film of the table, active or not.
  EXPECT_EQ(form.ListModel().rowCount(), Count(QStringLiteral("SELECT count(*) FROM Film")));
  const int row = form.ListModel().RowOfID(a);
  // RowOfID gives -1 for a film that is not in the list, so the row is checked before it is used
  // as an index.
  ASSERT_GE(row, 0);
  EXPECT_EQ(form.ListModel().Text(row, 0), QStringLiteral("100"));
  EXPECT_EQ(form.ListModel().Text(row, 1), QStringLiteral("Zz Alpha"));

  // over the cache: the three films' places relative to each other
  const auto order = [&form](std::initializer_list<int> ids) {
    // The demo films may stand between the three, so only their relative places are compared: the
    // row numbers, taken in the order of the given IDs, must not decrease.
    QList<int> rows;
    for (int id : ids)
      rows << form.ListModel().RowOfID(id);
    return std::is_sorted(rows.begin(), rows.end());
  };
  // Gamma is selected before the sorting, to show that the selection follows the film and not the
  // row.
  Select(c);
  EXPECT_TRUE(order({a, b, c}));
  // Emitting the header's signal stands for a click on the column. Column 1 displays the title but
  // sorts by the short title: Anfang, Mitte, Zuletzt, which is Beta, Alpha, Gamma.
  Q_EMIT form.ListView->header()->sectionClicked(1);
  EXPECT_TRUE(form.ListQueryIsVirtual());
  EXPECT_TRUE(order({b, a, c}));
  EXPECT_EQ(form.ActiveItem, c);
  // Column 0 sorts by the number as a number: 9, 10, 100. Sorted as text, 10 and 100 would come
  // before 9.
  Q_EMIT form.ListView->header()->sectionClicked(0);
  EXPECT_TRUE(order({b, c, a}));
  EXPECT_EQ(form.ActiveItem, c);

  // over the database
  Only({a, b, c});
  EXPECT_FALSE(form.ListQueryIsVirtual());
  // The order by number chosen over the cache stays in force when the list changes over to the
  // database.
  EXPECT_EQ(Column(0), QStringList({"9", "10", "100"}));
  Q_EMIT form.ListView->header()->sectionClicked(1);
  EXPECT_EQ(Column(1), QStringList({"Zz Beta", "Zz Alpha", "Zz Gamma"}));
  // The selected film has also survived the changeover and the new sorting, although the rows were
  // read again.
  EXPECT_EQ(Selected(1), QStringLiteral("Zz Gamma"));
}

TEST_F(TFilmFormTest, DetailPagesShowTheFilm)
{
  // The last argument makes the film inactive, which the struck-out title below depends on.
  const int film = NewFilm(QStringLiteral("Der Uhrmacher von Wien"), QStringLiteral("Uhrmacher von Wien, Der"), 77, 0);
  // Raw values whose display is checked below. A trailer of 95 seconds reads 1:35, an analogue
  // number of 0 becomes a dash in "-/20077", the share 0.425 reads "42,5 %" and 0.3 reads "30 %"
  // without a decimal place.
  ExecSQLCommand(
      QStringLiteral("UPDATE Film SET Trailerdauer = 95, EDINrAnalog = 0, EDINr = 20077, DefaultLMSatz = 0.425, "
                     "ProzentLizenzgeber = 0.3, Festanteil = 1, GarantieNurErsteWoche = 1, "
                     "GarantieVerleih = 1234.5, LizVerrechnungart = '5, 1', FilmlagerID = 1, "
                     "DigitallagerID = 2 WHERE FilmID = ?"),
      {film});
  ExecSQLCommand(QStringLiteral("INSERT INTO FilmLeihmietsatz (FilmID, Woche, Leihmietsatz) VALUES (?, 1, 0.425), "
                                "(?, 2, 0.375), (?, 3, 0.3)"),
                 {film, film, film});
  ExecSQLCommand(QStringLiteral("INSERT INTO FilmVPF (FilmID, VPFFirmaID, VPFBookingSchemeID) VALUES (?, 1, 7)"),
                 {film});
  // Version 3 is inserted before version 1, yet the grid is expected to begin with version 1 and
  // its 12 copies, so the order of insertion does not decide.
  ExecSQLCommand(QStringLiteral("INSERT INTO FilmFassung (FilmID, FassungID, Anzahl) VALUES (?, 3, 4), (?, 1, 12)"),
                 {film, film});
  // The two e-delivery depots, 3 and 1, differ from the pair 1 and 2 entered on the film row
  // itself. The depot text can therefore only be right if it comes from this table.
  ExecSQLCommand(QStringLiteral("INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (0, ?, 3), (0, ?, 1)"),
                 {film, film});
  // The list of notes is created before the browser, so that it is there when a film is selected.
  // Its FilmID then has to follow the browser's current film.
  TPostItList panels(Session(), nullptr, TPostItKinds{});
  TFilmForm& form = Open();
  EXPECT_EQ(form.PageControl1->currentWidget(), form.DetailPage);
  Select(film);
  EXPECT_EQ(panels.FilmID(), film);
  // Once stopped, the timer cannot fire in the middle of the checks that follow.
  PostItTimer()->stop();

  // Field name and expected text. A null text means that the field only has to show something; the
  // film's ID, for one, is known only at run time and is compared separately after the loop.
  const std::pair<const char*, const char*> texte[] = {
      {"FilmIDText", nullptr},
      {"TrailerdauerAnzeige", "1:35"},
      {"RentrakVersionCode", "-/20077"},
      {"DefaultLMSatz", "42,5 %"},
      {"ProzentLizenzgeber", "30 %"},
      {"FestanteilText", "Festanteil"},
      {"GarantieNurErsteWocheText", "Nur erste Woche"},
      {"GarantieVerleih", "1.234,50"},
      {"Abzuege", "RZ, RZ2"},
      {"Analog", nullptr},
      {"Digital", nullptr},
  };
  for (const auto& [feld, text] : texte) {
    SCOPED_TRACE(feld);
    const QString shown = form.DetailText(QString::fromLatin1(feld));
    if (text)
      EXPECT_EQ(shown, QString::fromUtf8(text));
    else
      EXPECT_FALSE(shown.isEmpty());
  }
  EXPECT_EQ(form.DetailText(QStringLiteral("FilmIDText")), QStringLiteral("ID: %1").arg(film));
  // The expected text is built from the depot table, so the test does not depend on the depots'
  // names, only on their alphabetical order and the comma between them.
  EXPECT_EQ(form.DetailText(QStringLiteral("EDeliveryLager")),
            ExecSQLString(QStringLiteral("SELECT string_agg(Filmlager, ', ' ORDER BY Filmlager) FROM Filmlager "
                                         "WHERE FilmlagerID IN (1, 3)")));
  // the inactive film's title is struck out; an active one's not
  EXPECT_TRUE(form.TitelLabel()->font().strikeOut());
  QStringList staffel;
  for (int i = 0; i < form.LMStaffelListBox()->count(); ++i)
    staffel << form.LMStaffelListBox()->item(i)->text();
  // The scale always shows one decimal place and no percent sign: 0.3 reads "30,0" here but "30 %"
  // among the details.
  EXPECT_EQ(staffel, QStringList({"W1: 42,5", "W2: 37,5", "W3: 30,0"}));
  // The row count is asserted, not just expected, because item() returns null for a cell that does
  // not exist and the next lines dereference it.
  ASSERT_EQ(form.VPFGrid()->rowCount(), 1);
  EXPECT_EQ(form.VPFGrid()->item(0, 0)->text(), QStringLiteral("Digital Cinema Partner"));
  EXPECT_EQ(form.VPFGrid()->item(0, 1)->text(), QStringLiteral("Ohne Export"));
  ASSERT_EQ(form.FassungenGrid()->rowCount(), 2);
  EXPECT_EQ(form.FassungenGrid()->item(0, 0)->text(), QStringLiteral("Digital 2D deutsch"));
  EXPECT_EQ(form.FassungenGrid()->item(0, 1)->text(), QStringLiteral("12"));
  // With exactly one film selected both licence actions are available, even for an inactive film.
  EXPECT_TRUE(form.LizBearbeitenAction->isEnabled());
  EXPECT_TRUE(form.LizAusfuehrenAction->isEnabled());

  // an active film: plain title, the other depots and no deductions
  Select(1);
  EXPECT_FALSE(form.TitelLabel()->font().strikeOut());
  EXPECT_EQ(form.DetailText(QStringLiteral("Titel")), QStringLiteral("Das Leuchten der Stadt"));
  EXPECT_EQ(panels.FilmID(), 1);
  // two rows chosen: no licence actions
  form.ListView->selectionModel()->select(form.ListView->model()->index(form.ListModel().RowOfID(film), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The select call above adds the first film to the selection instead of replacing it. The
  // licence actions work on a single film, so two selected rows switch them off.
  EXPECT_FALSE(form.LizBearbeitenAction->isEnabled());
  EXPECT_FALSE(form.LizAusfuehrenAction->isEnabled());
  PostItTimer()->stop();
}

TEST_F(TFilmFormTest, DeleteTakesTheStatisticsAlongAndARefusedDeleteKeepsThem)
{
  // In title order the films stand as Erster, Gebucht, Zweiter. That makes Zweiter the last row,
  // which the second half of the test needs.
  const int erster = NewFilm(QStringLiteral("Zz Erster"), QString(), 801);
  const int zweiter = NewFilm(QStringLiteral("Zz Zweiter"), QString(), 802);
  const int gebucht = NewFilm(QStringLiteral("Zz Gebucht"), QString(), 803);
  // This engagement refers to the film by key, so the database refuses to delete the film while it
  // exists.
  NewEinsatz(gebucht, 9001);
  // Two statistics rows for each film, so that a partial delete or one that reaches another film
  // shows in the counts.
  for (int film : {erster, zweiter, gebucht})
    ExecSQLCommand(QStringLiteral("INSERT INTO BoxofficeStatistik (FilmID, TheaterID, OrtID, Datum, SummeBesucher) "
                                  "VALUES (?, 1, 1, '2031-01-10', 120), (?, 2, 2, '2031-01-10', 80)"),
                   {film, film});
  const auto statistik = [](int film) {
    return ExecSQL(QStringLiteral("SELECT count(*) FROM BoxofficeStatistik WHERE FilmID = ?"), {film});
  };
  TFilmForm& form = Open();
  Only({erster, zweiter, gebucht});
  ASSERT_EQ(Column(1), QStringList({"Zz Erster", "Zz Gebucht", "Zz Zweiter"}));

  // the engagement refers to the film: the translated message, film and statistics stay
  Select(gebucht);
  // Answers holds the replies to the coming questions. When nothing is left in it a question
  // counts as answered with No, which the tests use further down by triggering an action without
  // setting a reply.
  Recorder->Answers = {true};
  form.LoeschenAction->trigger();
  EXPECT_EQ(Recorder->Questions, QStringList({"Löschen: Wollen Sie den Film 'Zz Gebucht' wirklich löschen"}));
  EXPECT_EQ(Recorder->Errors,
            QStringList({"Sie können diesen Datensatz nicht löschen, weil sich noch andere Datensätze vom Typ Einsatz "
                         "darauf beziehen. Löschen Sie diese bitte zuerst!"}));
  // Statistics and film are deleted in one transaction. The film's refusal therefore brings back
  // statistics rows that were already deleted, and no transaction may stay open afterwards.
  EXPECT_EQ(statistik(gebucht), 2);
  EXPECT_EQ(form.ListModel().rowCount(), 3);
  EXPECT_EQ(form.ActiveItem, gebucht);
  EXPECT_FALSE(Session().InTransaction());

  // the last row goes: the new last row is chosen; No keeps the film
  Recorder->Errors.clear();
  Select(zweiter);
  // No reply is prepared, so this attempt ends with No and all three rows stay.
  form.LoeschenAction->trigger();
  EXPECT_EQ(form.ListModel().rowCount(), 3);
  Recorder->Answers = {true};
  // The other page is opened first, so that the return to the detail page after the delete can be
  // seen.
  form.PageControl1->setCurrentWidget(form.SonstigesPage);
  form.LoeschenAction->trigger();
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Film WHERE FilmID = ?"), {zweiter}), 0);
  EXPECT_EQ(statistik(zweiter), 0);
  // The delete is limited to the chosen film; the statistics of the first one are untouched.
  EXPECT_EQ(statistik(erster), 2);
  EXPECT_EQ(Column(1), QStringList({"Zz Erster", "Zz Gebucht"}));
  EXPECT_EQ(Selected(1), QStringLiteral("Zz Gebucht"));
  EXPECT_EQ(form.PageControl1->currentWidget(), form.DetailPage);
  // the cache knows at once
  form.ListQuerySQLWhere.clear();
  // With the condition cleared the list comes from the cache again. The -1 below shows that the
  // deleted film has left the cache too, without a restart or a separate reload.
  form.RefreshList();
  EXPECT_EQ(form.ListModel().RowOfID(zweiter), -1);
}

// Another workstation books an engagement of the film while the browser deletes it: the delete
// waits for it, fails on the key and rolls back the statistics' delete with it.
TEST_F(TFilmFormTest, DeleteMeetingAnotherSessionsBookingKeepsTheStatistics)
{
  const int film = NewFilm(QStringLiteral("Zz Umkämpft"), QString(), 804);
  ExecSQLCommand(QStringLiteral("INSERT INTO BoxofficeStatistik (FilmID, TheaterID, OrtID, Datum) "
                                "VALUES (?, 1, 1, '2031-01-10')"),
                 {film});
  TFilmForm& form = Open();
  Only({film});
  Select(film);
  const TnoxConnectionParams params = fDatabase->Params();
  // The second session keeps its transaction with the new engagement open while the browser
  // deletes. In PostgreSQL, inserting a row that refers to a film locks that film's key, so the
  // delete has to wait and then finds the engagement committed.
  THoldingSession other(params, [&](TnoxGlobals& session) {
    session.Run(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                               "TerminVon, TerminBis) VALUES (9002, 1, 2031, ?, 1, 1, 1, '2031-01-09', '2031-01-15')"),
                {film});
  });
  Recorder->Answers = {true};
  form.LoeschenAction->trigger();
  // Joins the other session before anything is checked, so that its work is over and the counts
  // below are final.
  other.Join();
  EXPECT_EQ(Recorder->Errors,
            QStringList({"Sie können diesen Datensatz nicht löschen, weil sich noch andere Datensätze vom Typ Einsatz "
                         "darauf beziehen. Löschen Sie diese bitte zuerst!"}));
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM BoxofficeStatistik WHERE FilmID = ?"), {film}), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Film WHERE FilmID = ?"), {film}), 1);
  EXPECT_EQ(form.ActiveItem, film);
  EXPECT_FALSE(Session().InTransaction());
}

// A film with two runs a millisecond apart and an engagement without run, each run with its
// settlement line and accounting line.
class TLizenzRueckgaengigTest : public TFilmFormTest
{
protected:
  // The undo entry is visible to administrators only, hence the right is set before any window
  // opens. The two runs differ in the last millisecond digit, .123 and .124: an undo that compared
  // whole seconds would take back both.
  void SetUp() override
  {
    TFilmFormTest::SetUp();
    Session().SetUserIsAdmin(true);
    Film = NewFilm(QStringLiteral("Zz Lizenzfilm"), QString(), 805);
    Frueher = NewEinsatz(Film, 9101, QStringLiteral("2031-02-01 10:00:00.123"));
    Letzter = NewEinsatz(Film, 9102, QStringLiteral("2031-02-01 10:00:00.124"));
    Offen = NewEinsatz(Film, 9103);
    // Each settled engagement gets one settlement line and one accounting line. The accounting
    // stamp is copied from the engagement inside the database, so both carry the same millisecond.
    // The open engagement gets neither.
    for (int einsatz : {Frueher, Letzter}) {
      ExecSQLCommand(QStringLiteral("INSERT INTO Lizenzabrechnung (EinsatzID) VALUES (?)"), {einsatz});
      ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, Lizenzstempel, Buchungsdatum) "
                                    "SELECT EinsatzID, 1, Lizenzdatum, current_date FROM Einsatz WHERE EinsatzID = ?"),
                     {einsatz});
    }
  }
  // Per engagement of the film: licence date set, settlement line, stamped accounting line.
  QString Zustand() const
  {
    // The engagements come in the order of their numbers 9101, 9102, 9103, that is earlier run,
    // last run, open one. "1,1,1" means dated, one settlement line, one stamped accounting line;
    // "0,0,0" means nothing of the kind.
    return ExecSQLString(
        QStringLiteral(
            "SELECT string_agg(concat_ws(',', (e.Lizenzdatum IS NOT NULL)::int, "
            "(SELECT count(*) FROM Lizenzabrechnung l WHERE l.EinsatzID = e.EinsatzID), "
            "(SELECT count(*) FROM Fibu f WHERE f.EinsatzID = e.EinsatzID AND f.Lizenzstempel IS NOT NULL)), "
            "' | ' ORDER BY e.TBNr) FROM Einsatz e WHERE e.FilmID = ?"),
        {Film});
  }
  // The list is reduced to the film before it is selected, so the undo works on this film alone.
  // Services a test wants to observe are installed before the action is triggered.
  TFilmForm& OpenOnFilm()
  {
    TFilmForm& form = Open();
    Only({Film});
    Select(Film);
    return form;
  }

  int Film = 0;
  int Frueher = 0;
  int Letzter = 0;
  int Offen = 0;
  // The state SetUp leaves behind. Tests in which the undo is declined, unavailable or fails
  // compare against it to show that nothing was changed.
  const QString Anfang = QStringLiteral("1,1,1 | 1,1,1 | 0,0,0");
};

TEST_F(TLizenzRueckgaengigTest, WithoutRecalculationNothingStarts)
{
  TFilmForm& form = OpenOnFilm();
  ASSERT_TRUE(form.Sonder3Action->isVisible());
  // A Yes lies ready although no question is expected: if the undo did go ahead, it would run
  // through and show in the state below.
  Recorder->Answers = {true};
  form.Sonder3Action->trigger();
  EXPECT_EQ(Recorder->Messages, QStringList({"Letzte Lizenzabrechnung rückgängig ist noch nicht verfügbar."}));
  EXPECT_TRUE(Recorder->Questions.isEmpty());
  EXPECT_EQ(Zustand(), Anfang);
}

TEST_F(TLizenzRueckgaengigTest, UndoesTheLastRunToTheMillisecondCommitsAndThenSaysSo)
{
  // One recorded call of the recalculation, with the arguments it received and whether its session
  // was inside a transaction at that moment.
  struct TAufruf
  {
    int FilmID;
    QString Notiz;
    QDateTime AbDatum;
    bool InTransaktion;
  };
  QList<TAufruf> aufrufe;
  StammdatenServices().LizenzabrechnungenNeuBerechnen = [&](TnoxGlobals& session, int filmID, const QString& notiz,
                                                            const QDateTime& ab) {
    aufrufe.append({filmID, notiz, ab, session.InTransaction()});
  };
  // when the message shows, another session already sees the undo
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  QString gesehen;
  // Replaces the handler but still records the text, because the messages are checked below. While
  // the message is showing it also counts, through the other session, the film's dated
  // engagements.
  noxFormServices().ShowMessage = [&](const QString& text) {
    Recorder->Messages.append(text);
    QSqlQuery query = andere->Run(
        QStringLiteral("SELECT count(*) FROM Einsatz WHERE FilmID = ? AND Lizenzdatum IS NOT NULL"), {Film});
    query.next();
    // Before the commit the other session would still count 2 dated engagements, afterwards 1. The
    // word "offen" is added if the browser's own transaction is still running, so the expected "1"
    // proves both points at once.
    gesehen = query.value(0).toString() + (Session().InTransaction() ? QStringLiteral(" offen") : QString());
  };
  TFilmForm& form = OpenOnFilm();

  // No ends without change
  form.Sonder3Action->trigger();
  // No reply was prepared, so this first attempt is declined. The question shows the run's time in
  // whole seconds, while the undo itself works to the millisecond.
  EXPECT_EQ(Recorder->Questions,
            QStringList({"Lizenzabrechnung rückggängig: Soll die Lizenzabrechnung für Zz Lizenzfilm vom 01.02.2031 "
                         "10:00:00 wirklich rückgängig gemacht werden?"}));
  EXPECT_EQ(Zustand(), Anfang);
  EXPECT_TRUE(aufrufe.isEmpty());

  Recorder->Answers = {true};
  form.Sonder3Action->trigger();
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  // Only the middle engagement, that of the .124 run, has lost its date, its settlement line and
  // its accounting stamp. The run one millisecond earlier is complete.
  EXPECT_EQ(Zustand(), QStringLiteral("1,1,1 | 0,0,0 | 0,0,0"));
  ASSERT_EQ(aufrufe.size(), 1);
  EXPECT_EQ(aufrufe[0].FilmID, Film);
  EXPECT_EQ(aufrufe[0].Notiz, QStringLiteral("Rückgängig gemacht"));
  // The recalculation is told to start from the undone run's time, and the milliseconds must
  // survive the way there.
  EXPECT_EQ(aufrufe[0].AbDatum.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
            QStringLiteral("2031-02-01 10:00:00.124"));
  // The recalculation belongs to the undo's transaction, so that a failure in it can still take
  // everything back, as the next test shows.
  EXPECT_TRUE(aufrufe[0].InTransaktion);
  EXPECT_EQ(Recorder->Messages, QStringList({"Die letzte Lizenzabrechnung wurde rückgängig gemacht."}));
  EXPECT_EQ(gesehen, QStringLiteral("1"));
}

TEST_F(TLizenzRueckgaengigTest, AFailingRecalculationRollsEverythingBack)
{
  // The recalculation first changes rows of its own and then throws. This way the test sees
  // whether the rollback covers its work as well as the undo's.
  StammdatenServices().LizenzabrechnungenNeuBerechnen = [](TnoxGlobals&, int, const QString&, const QDateTime&) {
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LizBearbeiten = 1"));
    throw ENoxError(QStringLiteral("Neuberechnung fehlgeschlagen"));
  };
  TFilmForm& form = OpenOnFilm();
  Recorder->Answers = {true};
  form.Sonder3Action->trigger();
  EXPECT_EQ(Recorder->Errors, QStringList({"Neuberechnung fehlgeschlagen"}));
  // The success message must not appear, since it is only due after a commit.
  EXPECT_TRUE(Recorder->Messages.isEmpty());
  EXPECT_EQ(Zustand(), Anfang);
  // Counts over all films, because the update above had no condition. A result of 0 shows that the
  // recalculation's own change is gone too.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE LizBearbeiten = 1")), 0);
  EXPECT_FALSE(Session().InTransaction());
}

// A licence run of the film on another workstation holds the film's lock and then marks the film's
// engagements: the undo waits for the whole run instead of marking rows first and then waiting for
// the lock (the two would deadlock).
TEST_F(TLizenzRueckgaengigTest, WaitsForARunOfTheFilmBeforeTouchingItsRows)
{
  StammdatenServices().LizenzabrechnungenNeuBerechnen = [](TnoxGlobals& session, int filmID, const QString&,
                                                           const QDateTime&) {
    LockLizenzlaufFilm(session, filmID); // as the real run does first
  };
  // The first function takes the film's lock and keeps it; the second runs in the same transaction
  // once the undo is waiting. If the undo had already changed engagement rows by then, this update
  // would wait for the undo while the undo waits for the lock, and PostgreSQL would abort one of
  // the two.
  THoldingSession lauf(
      fDatabase->Params(), [this](TnoxGlobals& session) { LockLizenzlaufFilm(session, Film); },
      [this](TnoxGlobals& session) {
        session.Run(QStringLiteral("UPDATE Einsatz SET LizBearbeiten = 0 WHERE FilmID = ?"), {Film});
      });
  TFilmForm& form = OpenOnFilm();
  Recorder->Answers = {true};
  form.Sonder3Action->trigger();
  lauf.Join();
  // Shows that the undo really met the lock. Without this check the test could also pass if the
  // two sessions never overlapped.
  EXPECT_TRUE(lauf.Waited());
  // Neither side was chosen as the victim of a deadlock: the run finished its update, and the undo
  // went on to its success message.
  EXPECT_TRUE(lauf.AfterWaitError().isEmpty()) << lauf.AfterWaitError().toStdString();
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Recorder->Messages, QStringList({"Die letzte Lizenzabrechnung wurde rückgängig gemacht."}));
}

TEST_F(TLizenzRueckgaengigTest, AFilmWithoutRunsOnlySaysSo)
{
  // The service is installed so that the undo gets past the check for availability and reaches the
  // question whether a run exists. With no run it must stop there, before asking the user or
  // calling the recalculation.
  StammdatenServices().LizenzabrechnungenNeuBerechnen = [](TnoxGlobals&, int, const QString&, const QDateTime&) {
    FAIL() << "keine Neuberechnung ohne Lauf";
  };
  TFilmForm& form = Open();
  Select(2);
  Recorder->Answers = {true};
  form.Sonder3Action->trigger();
  EXPECT_EQ(Recorder->Messages, QStringList({"Bislang keine Lizenzabrechnung vorhanden."}));
  EXPECT_TRUE(Recorder->Questions.isEmpty());
}

TEST_F(TFilmFormTest, SettlementActionsWithoutTheirAreaSayNotAvailableAndChangeNothing)
{
  // As administrator, so that the undo, the recalculation and the list of versions are not turned
  // away for lack of rights before their message can appear.
  Session().SetUserIsAdmin(true);
  TFilmForm& form = Open();
  Select(1);
  // Four counts joined into one text, taken before and after all the actions. A single comparison
  // then shows that none of the tables has gained or lost a row.
  const QString vorher = ExecSQLString(QStringLiteral(
      "SELECT concat_ws('/', (SELECT count(*) FROM Einsatz WHERE Lizenzdatum IS NOT NULL), "
      "(SELECT count(*) FROM Lizenzabrechnung), (SELECT count(*) FROM EDelivery), (SELECT count(*) FROM Fassung))"));
  // The first entry is also the beginning of the expected message. Some actions are triggered
  // through their button and others through the menu entry, so the connection of those buttons is
  // tested along the way.
  const std::pair<const char*, std::function<void()>> aktionen[] = {
      {"Ausführen", [&form] { form.findChild<QPushButton*>(QStringLiteral("LizAusfuehrenButton"))->click(); }},
      {"Neu drucken", [&form] { form.findChild<QPushButton*>(QStringLiteral("LizNeuDruckenButton"))->click(); }},
      {"Lizenzabrechnungen neu berechnen", [&form] { form.LizZurueckSetzenMenu->trigger(); }},
      {"Letzte Lizenzabrechnung rückgängig", [&form] { form.Sonder3Action->trigger(); }},
      {"eDelivery", [&form] { form.findChild<QPushButton*>(QStringLiteral("EDeliveryButton"))->click(); }},
      {"Alle im Programm verfügbaren Fassungen", [&form] { form.AlleFassungenMenu->trigger(); }},
  };
  for (const auto& [funktion, ausloesen] : aktionen) {
    SCOPED_TRACE(funktion);
    Recorder->Messages.clear();
    // A Yes is prepared each time, so an action that asked first and then went to work would not
    // be stopped by the default No.
    Recorder->Answers = {true};
    ausloesen();
    EXPECT_EQ(Recorder->Messages,
              QStringList({QString::fromUtf8(funktion) + QStringLiteral(" ist noch nicht verfügbar.")}));
  }
  EXPECT_TRUE(Recorder->Questions.isEmpty());
  EXPECT_TRUE(Recorder->Errors.isEmpty());
  EXPECT_EQ(
      ExecSQLString(QStringLiteral(
          "SELECT concat_ws('/', (SELECT count(*) FROM Einsatz WHERE Lizenzdatum IS NOT NULL), "
          "(SELECT count(*) FROM Lizenzabrechnung), (SELECT count(*) FROM EDelivery), (SELECT count(*) FROM Fassung))")),
      vorher);
}

TEST_F(TFilmFormTest, SettlementActionsReachTheirAreaWithCompanyAndFilm)
{
  const int ohneLauf = NewFilm(QStringLiteral("Zz Ohne Lauf"), QString(), 806);
  const int mitLauf = NewFilm(QStringLiteral("Zz Mit Lauf"), QString(), 807);
  // NewFilm books films under company 1. Moving this one to company 2 shows that the company
  // passed on is the film's own.
  ExecSQLCommand(QStringLiteral("UPDATE Film SET VerleihID = 2 WHERE FilmID = ?"), {mitLauf});
  NewEinsatz(mitLauf, 9201, QStringLiteral("2031-03-01 08:00:00"));
  QStringList aufrufe;
  TStammdatenServices& dienste = StammdatenServices();
  // The film's ID is assigned by the database, so the record says "mit" for the film with a run
  // and gives the plain number otherwise.
  dienste.LizenzabrechnungFilter = [&](int verleih, int film, QWidget*) {
    aufrufe << QStringLiteral("Lauf %1/%2")
                   .arg(verleih)
                   .arg(film == mitLauf ? QStringLiteral("mit") : QString::number(film));
  };
  dienste.LizenzDruckWiederholen = [&](int film, QWidget*) {
    aufrufe << QStringLiteral("Druck %1").arg(film == mitLauf ? QStringLiteral("mit") : QString::number(film));
  };
  TFilmForm& form = Open();
  Only({ohneLauf, mitLauf});
  Select(mitLauf);
  form.LizAusfuehrenAction->trigger();
  form.LizNeuDruckenButtonClick();
  Select(ohneLauf);
  // For a film without a run, reprinting is still offered but receives -1 in place of the film's
  // ID, while the film with a run is passed on itself.
  form.LizNeuDruckenButtonClick();
  EXPECT_EQ(aufrufe, QStringList({"Lauf 2/mit", "Druck mit", "Druck -1"}));
  EXPECT_TRUE(Recorder->Messages.isEmpty());
}

TEST_F(TFilmFormTest, AdministratorRules)
{
  // The session's rights and customer number, followed by the three menu entries expected to be
  // visible under them.
  struct TCase
  {
    const char* Name;
    bool Admin;
    bool ZRAdmin;
    int Kunde;
    bool Rueckgaengig;
    bool NeuBerechnen;
    bool Fassungen;
  };
  // An administrator gets all three entries whatever the customer number. The product
  // administrator's right counts only together with customer 17 and then opens the recalculation
  // alone; customer 17 without that right opens nothing.
  const TCase cases[] = {
      {"Benutzer", false, false, 0, false, false, false},
      {"Produktadministrator", false, true, 0, false, false, false},
      {"Produktadministrator bei Kunde 17", false, true, 17, false, true, false},
      {"Benutzer bei Kunde 17", false, false, 17, false, false, false},
      {"Administrator", true, false, 0, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The rights are set before the window is opened, and each case gets a window of its own, so
    // nothing carries over from the case before.
    Session().SetUserIsAdmin(c.Admin);
    Session().SetUserIsZRAdmin(c.ZRAdmin);
    Session().SetNoxKundennummer(c.Kunde);
    TFilmForm& form = Open();
    EXPECT_EQ(form.Sonder3Action->isVisible(), c.Rueckgaengig);
    EXPECT_EQ(form.LizZurueckSetzenMenu->isVisible(), c.NeuBerechnen);
    EXPECT_EQ(form.AlleFassungenMenu->isVisible(), c.Fassungen);
    // a hidden entry does nothing when reached anyway
    Select(1);
    Recorder->Messages.clear();
    // The methods are called directly, past the hidden menu entries, to show that they check the
    // rights themselves.
    form.Sonder3ActionExecute();
    form.AlleFassungenMenuClick();
    // No service is installed here, so each permitted call leaves one message that it is not
    // available and a refused one leaves none. The administrator gets 1 + 1 = 2; the product
    // administrator at customer 17 gets 0, since neither of the two methods called is open to him.
    EXPECT_EQ(Recorder->Messages.size(), int(c.Rueckgaengig) + int(c.Fassungen));
    delete fForm.data();
  }
}

TEST_F(TFilmFormTest, SimilarTitlesFromTheDatabaseGoToTheClipboard)
{
  // The same title as a demo film in capitals, which makes a pair at distance 0.
  NewFilm(QStringLiteral("KINDER DES WINDES"), QString(), 808);
  TFilmForm& form = Open();
  QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
  // cancelled: nothing
  form.Sonder2Action->trigger();
  // No text reply is prepared, which counts as cancelling the input. The check then ends without a
  // message.
  EXPECT_EQ(Recorder->Questions, QStringList({"Eingabe erforderlich!: Bitte geben Sie die maximale Distanz für die "
                                              "Ähnlichkeitsprüfung ein (Standard = 3): "}));
  EXPECT_TRUE(Recorder->Messages.isEmpty());
  Recorder->TextAnswers = {QStringLiteral("0")};
  form.Sonder2Action->trigger();
  ASSERT_EQ(Recorder->Messages.size(), 1);
  const QString meldung = Recorder->Messages[0];
  EXPECT_TRUE(
      meldung.startsWith(QStringLiteral("Ähnliche Filmtitel mit Distanz 0 oder kleiner gefunden!\nErgebnisliste "
                                        "wurde in die Zwischenablage kopiert.\n\n")))
      << meldung.toStdString();
  // the demo film first, as it was entered first; both orders
  EXPECT_TRUE(meldung.contains(QStringLiteral("\nKinder des Windes-(0)-KINDER DES WINDES\n"
                                              "KINDER DES WINDES-(0)-Kinder des Windes\n")))
      << meldung.toStdString();
  // At distance 0 only titles that differ in nothing but case may appear, so a title without such
  // a twin must be absent.
  EXPECT_FALSE(meldung.contains(QStringLiteral("Stille Wasser")));
  // The clipboard receives the whole message including its header, not just the list of pairs.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), meldung);
}

TEST_F(TFilmFormTest, VPFRowDeleteAsksAndKeepsTheOtherRows)
{
  const int film = NewFilm(QStringLiteral("Zz VPF"), QString(), 809);
  // A second partner whose name sorts before that of partner 1, so that the first grid row is the
  // one inserted last.
  const int vpf2 =
      ExecSQL(QStringLiteral("INSERT INTO VPFFirma (VPFFirma) VALUES ('Anderer Partner') RETURNING VPFFirmaID"));
  ExecSQLCommand(
      QStringLiteral("INSERT INTO FilmVPF (FilmID, VPFFirmaID, VPFBookingSchemeID) VALUES (?, 1, 1), (?, ?, 7)"),
      {film, film, vpf2});
  TFilmForm& form = Open();
  Select(film);
  ASSERT_EQ(form.VPFGrid()->rowCount(), 2);
  form.VPFGrid()->selectRow(0); // "Anderer Partner" sorts first
  form.findChild<QPushButton*>(QStringLiteral("VPFLoeschenButton"))->click();
  // The first click is answered with No, so the grid keeps both rows; only the second click, with
  // a Yes, deletes.
  EXPECT_EQ(Recorder->Questions, QStringList({"Löschen: Datensatz löschen?"}));
  EXPECT_EQ(form.VPFGrid()->rowCount(), 2);
  Recorder->Answers = {true};
  form.findChild<QPushButton*>(QStringLiteral("VPFLoeschenButton"))->click();
  // Exactly the row of partner 1 is left: the delete took the selected row and not all rows of the
  // film.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT string_agg(VPFFirmaID::text, ',') FROM FilmVPF WHERE FilmID = ?"), {film}),
      QStringLiteral("1"));
  ASSERT_EQ(form.VPFGrid()->rowCount(), 1);
  // The window opened on the detail page, so the browser must show "Sonstiges" once the row has
  // been deleted.
  EXPECT_EQ(form.PageControl1->currentWidget(), form.SonstigesPage);
}

// The film's dialogs from the browser: a new film is shown alone as a filter of its own, an edit
// refreshes its row, the rate scale and the licensor terms show on "Sonstiges" afterwards, and two
// VPF rows are added.
TEST_F(TFilmFormTest, TheFilmsDialogsFromTheBrowser)
{
  TFilmForm& form = Open();
  // Starts on another film, so that the move to the new one can be seen.
  Select(3);
  {
    // The driver has to exist before the action is triggered, because a modal dialog only returns
    // once it is closed. Each dialog gets a block of its own, so that its driver is gone before
    // the next one is set up.
    TModalDriver editor([](TFilmDatenForm* dialog) {
      Set(*dialog, {{"TitelEdit", "Zz Neuer Film"}, {"FilmNrEdit", "4712"}, {"VerleihIDComboBox", 1}});
      dialog->OKButtonClick();
    });
    form.NeuaufnahmeAction->trigger();
    ASSERT_TRUE(editor.Shown());
  }
  // The film is looked up by the number typed into the dialog, independently of what the browser
  // shows. If saving was refused, the assertion below prints the recorded messages.
  const int film = ExecSQL(QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = 4712"));
  ASSERT_GT(film, 0) << Recorder->Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Column(1), QStringList({"Zz Neuer Film"}));
  EXPECT_EQ(form.ActiveItem, film);
  // The new film becomes the list's only condition. The list is thereby read from the database and
  // shows this one row.
  EXPECT_EQ(form.ListQuerySQLWhere, QStringLiteral(" WHERE FilmID = %1").arg(film));

  {
    TModalDriver editor([](TFilmDatenForm* dialog) {
      Set(*dialog, QStringLiteral("TitelEdit"), QStringLiteral("Zz Neuer Film (neu)"));
      dialog->OKButtonClick();
    });
    form.BearbeitenAction->trigger();
    ASSERT_TRUE(editor.Shown());
  }
  EXPECT_EQ(Column(1), QStringList({"Zz Neuer Film (neu)"}));

  {
    TModalDriver scale([](TFilmLeihmietsatzForm* dialog) {
      QTableWidget* grid = dialog->Grid();
      // The new row is added at the end, so after insertRow its index is rowCount() - 1. The table
      // takes ownership of the two items, which is why they are not deleted here.
      grid->insertRow(grid->rowCount());
      grid->setItem(grid->rowCount() - 1, 0, new QTableWidgetItem(QStringLiteral("2")));
      grid->setItem(grid->rowCount() - 1, 1, new QTableWidgetItem(QStringLiteral("38,5")));
      dialog->OKActionExecute();
    });
    form.Sonder1Action->trigger();
    ASSERT_TRUE(scale.Shown());
  }
  EXPECT_EQ(form.PageControl1->currentWidget(), form.SonstigesPage);
  QStringList staffel;
  for (int i = 0; i < form.LMStaffelListBox()->count(); ++i)
    staffel << form.LMStaffelListBox()->item(i)->text();
  // Only the entered week is looked for: 38,5 typed for week 2 must read "W2: 38,5".
  EXPECT_TRUE(staffel.contains(QStringLiteral("W2: 38,5"))) << staffel.join(QLatin1Char('|')).toStdString();

  // Returns to the detail page, so that the later check for "Sonstiges" shows the effect of this
  // dialog and not what the scale left behind.
  form.PageControl1->setCurrentWidget(form.DetailPage);
  {
    TModalDriver terms([](TLizenzDatenForm* dialog) {
      Set(*dialog, QStringLiteral("ProzentLizenzgeberEdit"), QStringLiteral("35"));
      dialog->OKButtonClick();
    });
    form.LizBearbeitenAction->trigger();
    ASSERT_TRUE(terms.Shown());
  }
  EXPECT_EQ(form.DetailText(QStringLiteral("ProzentLizenzgeber")), QStringLiteral("35 %"));
  EXPECT_EQ(form.PageControl1->currentWidget(), form.SonstigesPage);

  const int vpf2 =
      ExecSQL(QStringLiteral("INSERT INTO VPFFirma (VPFFirma) VALUES ('Zweiter Partner') RETURNING VPFFirmaID"));
  // Two passes with different partners. Each click opens a new dialog and therefore needs a new
  // driver, which takes the partner by value.
  for (int firma : {1, vpf2}) {
    TModalDriver row([firma](TFilmVPFDatenForm* dialog) {
      Set(*dialog, QStringLiteral("VPFFirmaIDComboBox"), firma);
      dialog->OKButtonClick();
    });
    form.findChild<QPushButton*>(QStringLiteral("VPFNeuButton"))->click();
    ASSERT_TRUE(row.Shown());
  }
  EXPECT_EQ(form.VPFGrid()->rowCount(), 2);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM FilmVPF WHERE FilmID = ?"), {film}), 2);
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
}

// "Auswahl" prints through the film reports (folder 800018) with the list's condition, or with the
// current film; without the query engine the user is told that printing is not yet available.
TEST_F(TFilmFormTest, PrintsTheListOrTheCurrentFilmThroughTheFilmReports)
{
  // The guard also runs when an assertion ends the test early. The report service installed below
  // refers to the local list of runs and must not outlive it.
  const auto reset = qScopeGuard([] { ResetReportServices(); });
  // the installation delivers "Filmliste" in the film folder; a list of another folder stays out
  ExecSQLCommand(
      QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES ('Kontakte je Film', 800039)"));
  TFilmForm& form = Open();
  Select(5);
  {
    // A driver without a task: it only reports whether a dialog appeared. Without the query engine
    // the report window must not open at all.
    TModalDriver none;
    form.DruckenButton->click();
    EXPECT_FALSE(none.Shown());
  }
  EXPECT_EQ(Recorder->Messages, QStringList({"Das Drucken von Reports ist noch nicht verfügbar."}));

  QStringList runs;
  // Records title and condition instead of printing, so the test sees exactly which films a report
  // would cover.
  noxReportServices().ExecRADO = [&runs](const TRADOAuftrag& auftrag) {
    runs << auftrag.Title + QLatin1Char('|') + auftrag.SQLWhere;
    return QString();
  };
  Only({5, 8});
  // The list holds 5 and 8 while 8 is the current film, which makes the two kinds of print
  // distinguishable by their conditions.
  Select(8);
  QStringList vorlagen;
  {
    // Within one showing of the dialog the driver reads the templates, ticks the first, prints the
    // list with OK, prints the current film with the second button and then closes with Cancel.
    // Both runs come from the same dialog, so printing must not close it.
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
  EXPECT_EQ(FilmReportFolderID, 800018);
  // Both templates of the film folder are offered; the one inserted above under folder 800039 is
  // not among them.
  EXPECT_EQ(vorlagen, QStringList({"Filmliste", "Filmliste Excel"}));
  EXPECT_EQ(runs, QStringList({"Filmliste| WHERE FilmID IN (5,8)", "Filmliste| WHERE FilmID = 8"}));
}

TEST_F(TFilmFormTest, BrowserPictures)
{
  // the categories (group 1) show on top of the details, as the program installs their frame
  noxDisplayServices().KategorieFrame = [](QWidget* parent) { return new TKategorieDisplayFrame(parent); };
  // Puts the display services back even if an assertion ends the test early, so that later tests
  // do not get this frame.
  const auto resetFrame = qScopeGuard([] { ResetDisplayServices(); });
  // Festanteil 0 is the counterpart to the detail test: there 1 read "Festanteil", here the same
  // field must read "Garantie".
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Trailerdauer = 95, Trailerlaenge = 45, Notiz = 'Startet bundesweit', "
                                "Festanteil = 0, GarantieLizenzgeber = 5000 WHERE FilmID = 1"));
  TFilmForm& form = Open();
  // A fixed size keeps the pictures comparable from run to run.
  form.resize(1000, 680);
  Select(1);
  // Lets the pending layout and paint events run before the window is grabbed; the same is done
  // again after the change of page.
  QApplication::processEvents();
  const QImage detail = form.grab().toImage();
  KeepScreenshot(detail, QStringLiteral("filmbrowse-detail.png"));
  ExpectSeen(form.ListView, detail);
  form.PageControl1->setCurrentWidget(form.SonstigesPage);
  QApplication::processEvents();
  const QImage sonstiges = form.grab().toImage();
  KeepScreenshot(sonstiges, QStringLiteral("filmbrowse-sonstiges.png"));
  ExpectSeen(form.VPFGrid(), sonstiges);
  EXPECT_EQ(form.DetailText(QStringLiteral("FestanteilText")), QStringLiteral("Garantie"));
  // The frame pointer is asserted because the two property checks below would otherwise
  // dereference null.
  ASSERT_NE(form.ActiveKategorieDisplayFrame, nullptr);
  EXPECT_EQ(form.ActiveKategorieDisplayFrame->property("KategoriengruppeID").toInt(), 1);
  // The frame has been given the selected film's ID, 1, to look up its categories, next to the
  // group 1 that stands for films.
  EXPECT_EQ(form.ActiveKategorieDisplayFrame->property("ZuordnungID").toInt(), 1);
}

} // namespace
