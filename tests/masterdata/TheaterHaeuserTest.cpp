// The cinema editor's screens and running number: several screens at once in one transaction, the
// screen editor opened for the cinema, and the running number drawn by two workstations at the same
// moment.

#include "TheaterTestSupport.h"

#include "framework/db/noxImplicitSession.h"
#include "masterdata/HausDatenUnit.h"
#include "masterdata/HausNeuMultiUnit.h"
#include "support/ModalDriver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <future>
#include <thread>

namespace {

// The screens of a cinema by name, as the editor's list shows them.
QString Haeuser(int theaterID)
{
  return ExecSQLString(
      QStringLiteral("SELECT COALESCE(string_agg(Haus, ',' ORDER BY Haus), '') FROM Haus WHERE TheaterID = ?"),
      {theaterID});
}

QString Liste(const TTheaterDatenForm& form)
{
  auto* list = Control<QListWidget>(form, QStringLiteral("HausListBox"));
  QStringList names;
  for (int i = 0; i < list->count(); ++i)
    names << list->item(i)->text();
  return names.join(QLatin1Char(','));
}

// A cinema without screens of the Hamburg operator.
int NeuesTheater()
{
  return ExecSQLInt(
      QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Leerkino', 2) RETURNING TheaterID"));
}

// Stands in for the screen editor and records how the cinema editor opened it; "new" inserts a
// screen as the real editor would.
class THausAttrappe : public TnoxDatenBasisForm
{
public:
  bool ShowMe(int& extID, noxBearbeitungsModus extModus, const QString& extContext, int id2) override
  {
    Aufrufe << QStringLiteral("%1:%2:%3:%4").arg(extID).arg(int(extModus)).arg(extContext).arg(id2);
    if (extModus == bmNeuaufnahme)
      extID =
          ExecSQLInt(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Studio') RETURNING HausID"), {id2});
    return true;
  }
  QStringList Aufrufe;
};

class TTheaterMitHausEditor : public TTheaterDatenForm
{
public:
  THausAttrappe* Editor = nullptr;
  int Erzeugt = 0;

protected:
  std::unique_ptr<TnoxDatenBasisForm> CreateHausDatenForm() override
  {
    ++Erzeugt;
    auto editor = std::make_unique<THausAttrappe>();
    Editor = editor.get();
    return editor;
  }
};

} // namespace

// "Neu (mehrere)" names the screens "<name> 1" to "<name> n" after one question; every screen goes in
// one transaction, so a name that becomes too long for the tenth screen leaves none of the ten.
TEST_F(TTheaterTest, SeveralScreensAreInsertedAllOrNothing)
{
  const int theater = NeuesTheater();
  struct TCase
  {
    const char* Name;
    QString Anzahl;
    QString HausName;
    bool Antwort;
    const char* Frage; // none: not asked
    const char* Meldung;
    QString Haeuser;
  };
  const QString lang = QStringLiteral("Kinosaal im Obergeschoss Nr.");
  ASSERT_EQ(lang.size(), 28); // "<name> 9" fits the 30 characters of a screen's name, "<name> 10" does not
  const TCase cases[] = {
      {"drei", QStringLiteral("3"), QStringLiteral("Kino"), true, "Es werden 3 neue Häuser eingefügt", nullptr,
       QStringLiteral("Kino 1,Kino 2,Kino 3")},
      {"Nein", QStringLiteral("2"), QStringLiteral("Saal"), false, "Es werden 2 neue Häuser eingefügt", nullptr,
       QStringLiteral("Kino 1,Kino 2,Kino 3")},
      {"zu lang", QStringLiteral("10"), lang, true, "Es werden 10 neue Häuser eingefügt", "haus_check",
       QStringLiteral("Kino 1,Kino 2,Kino 3")},
      {"Anzahl keine Zahl", QStringLiteral("drei"), QStringLiteral("Kino"), true, nullptr,
       "Anzahl: drei ist keine gültige Ganzzahl", QStringLiteral("Kino 1,Kino 2,Kino 3")},
  };
  TTheaterDatenForm form;
  Open(form, theater, bmBearbeitung, -1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Recorder->Questions.clear();
    Recorder->Messages.clear();
    Recorder->Errors.clear();
    Recorder->Answers = {c.Antwort};
    TModalDriver dialog([&c](THausNeuMultiForm* multi) {
      EXPECT_EQ(multi->windowTitle(), QStringLiteral("Mehrere Häuser anlegen"));
      EXPECT_EQ(multi->AnzahlEdit()->text(), QStringLiteral("1"));
      EXPECT_EQ(multi->NameEdit()->text(), QStringLiteral("Kino"));
      multi->AnzahlEdit()->setText(c.Anzahl);
      multi->NameEdit()->setText(c.HausName);
      multi->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    Control<QPushButton>(form, QStringLiteral("HausNeuMehrereButton"))->click();
    ASSERT_TRUE(dialog.Shown());
    EXPECT_EQ(Recorder->Questions,
              c.Frage ? QStringList(QStringLiteral("Achtung: ") + QString::fromUtf8(c.Frage)) : QStringList());
    const QStringList meldungen = Recorder->Messages + Recorder->Errors;
    if (c.Meldung) {
      ASSERT_EQ(meldungen.size(), 1) << Meldungen();
      EXPECT_TRUE(meldungen.first().contains(QString::fromUtf8(c.Meldung))) << Meldungen();
    } else {
      EXPECT_TRUE(meldungen.isEmpty()) << Meldungen();
    }
    EXPECT_EQ(Haeuser(theater), c.Haeuser);
    EXPECT_EQ(Liste(form), c.Haeuser);
    EXPECT_FALSE(Session().InTransaction());
  }

  // cancelled, the dialog writes nothing and asks nothing
  Recorder->Questions.clear();
  TModalDriver cancel([](THausNeuMultiForm* multi) { multi->reject(); });
  Control<QPushButton>(form, QStringLiteral("HausNeuMehrereButton"))->click();
  EXPECT_TRUE(Recorder->Questions.isEmpty());
  EXPECT_EQ(Haeuser(theater), QStringLiteral("Kino 1,Kino 2,Kino 3"));
}

// The screen buttons open the screen editor for this cinema, which the context "Theater" fixes, and
// show the list afresh; the editor is made once and kept while the cinema editor lives.
TEST_F(TTheaterTest, ScreenButtonsOpenTheScreenEditorForThisCinema)
{
  TTheaterMitHausEditor form;
  Open(form, 4, bmBearbeitung, -1);
  auto* list = Control<QListWidget>(form, QStringLiteral("HausListBox"));
  ASSERT_EQ(Liste(form), QStringLiteral("Kino 1,Kino 2,Kino 3"));
  Control<QPushButton>(form, QStringLiteral("HausBearbeitenButton"))->click();
  EXPECT_EQ(Recorder->Messages, QStringList(QStringLiteral("Bitte ein Haus auswählen!")));
  EXPECT_EQ(form.Erzeugt, 0);

  Control<QPushButton>(form, QStringLiteral("HausNeuButton"))->click();
  EXPECT_EQ(Liste(form), QStringLiteral("Kino 1,Kino 2,Kino 3,Studio"));
  list->setCurrentRow(1);
  Control<QPushButton>(form, QStringLiteral("HausBearbeitenButton"))->click();
  ASSERT_NE(form.Editor, nullptr);
  EXPECT_EQ(form.Editor->Aufrufe, QStringList({QStringLiteral("-1:1:Theater:4"), QStringLiteral("9:2:Theater:-1")}));
  EXPECT_EQ(form.Erzeugt, 1);
  EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Kino 2"));
  form.reject();
}

// The screen buttons open the screen editor at this cinema, locked to it ("Theater" context); a new
// screen saved there shows in the cinema's list.
TEST_F(TTheaterTest, ScreenButtonsOpenTheScreenEditorAtThisCinema)
{
  TTheaterDatenForm form;
  Open(form, 4, bmBearbeitung, -1);
  auto* liste = Control<QListWidget>(form, QStringLiteral("HausListBox"));
  const int vorher = liste->count();
  {
    TModalDriver driver([](THausDatenForm* dialog) {
      EXPECT_EQ(dialog->TheaterIDComboBox()->ItemKey(), 4);
      EXPECT_FALSE(dialog->TheaterIDComboBox()->isEnabled());
      dialog->findChild<QLineEdit*>(QStringLiteral("HausEdit"))->setText(QStringLiteral("Studio 9"));
      dialog->OKButtonClick();
    });
    Control<QPushButton>(form, QStringLiteral("HausNeuButton"))->click();
    EXPECT_TRUE(driver.Shown());
  }
  EXPECT_EQ(liste->count(), vorher + 1) << Meldungen();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Haus WHERE TheaterID = 4 AND Haus = 'Studio 9'")), 1);

  liste->setCurrentRow(0);
  TModalDriver driver([](THausDatenForm* dialog) {
    EXPECT_FALSE(dialog->TheaterIDComboBox()->isEnabled());
    dialog->reject();
  });
  Control<QPushButton>(form, QStringLiteral("HausBearbeitenButton"))->click();
  EXPECT_TRUE(driver.Shown());
  form.reject();
}

// ---- running number ------------------------------------------------------------------------------

TEST_F(TTheaterTest, FirstCinemaOfAnEmptyTableGetsNumberOne)
{
  ExecSQLCommand(QStringLiteral("TRUNCATE Theater CASCADE"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Theater (TheaterID, Theater) VALUES (0, '(kein Theater)')"));
  TTheaterDatenForm form;
  Open(form, -1, bmNeuaufnahme, 3);
  Tippen(form, QStringLiteral("Erstes Kino"));
  Set(form, Pflichtfelder());
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT TheaterNr FROM Theater WHERE TheaterID = ?"), {form.ID()}), 1);
}

TEST_F(TTheaterTest, NumberIsDrawnOnlyInsideATransaction)
{
  EXPECT_THROW(NaechsteTheaterNr(Session()), ENoxError);
}

// Another workstation saves a new cinema at the same moment: this save waits for its number to be
// committed and draws the next one, where a number drawn before the save would collide with it.
TEST_F(TTheaterTest, TwoWorkstationsSavingNewCinemasDrawDifferentNumbers)
{
  const TnoxConnectionParams params = fDatabase->Params();
  std::promise<int> drawn;
  std::future<int> drawnFuture = drawn.get_future();
  std::thread other([&] {
    TnoxGlobals session;
    session.Connect(params);
    const bool outer = session.StartTransaction();
    const int nummer = NaechsteTheaterNr(session);
    session.Run(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, TheaterNr) VALUES ('Nachbarkino', 2, ?)"),
                {nummer});
    drawn.set_value(nummer);
    // commit only once this workstation's save waits for the number
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
      QSqlQuery waiting = session.Run(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                     "WHERE datname = current_database() AND wait_event = 'advisory'"));
      if (waiting.next() && waiting.value(0).toInt() > 0)
        break;
      QThread::msleep(10);
    }
    session.Commit(outer);
  });
  const int nachbar = drawnFuture.get();
  TTheaterDatenForm form;
  Open(form, -1, bmNeuaufnahme, 3);
  Tippen(form, QStringLiteral("Eigenes Kino"));
  Set(form, Pflichtfelder());
  form.OKButtonClick();
  other.join();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT TheaterNr FROM Theater WHERE TheaterID = ?"), {form.ID()}), nachbar + 1);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Theater WHERE Theater = 'Nachbarkino' AND TheaterNr = ?"),
                       {nachbar}),
            1);
}
