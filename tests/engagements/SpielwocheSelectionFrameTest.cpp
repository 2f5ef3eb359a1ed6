// The play-week picker: the list of week starts around the initial date, typed dates snapped to
// the country's play-week start, named weeks from a typed beginning, the no-selection entry, the
// menu's rebuilds, and conditions that find the engagements of the chosen week.

#include "EinsatzRecordTestSupport.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/SpielwocheUnit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>

namespace {

// Fixture for the play-week picker, with helpers that type like a user, read the list, compute the
// expected week key and run the frame's condition against the database. The frames are created in
// the tests, since several cases need a fresh one.
class TSpielwocheFrameTest : public TEinsatzRecordTest
{
protected:
  // The user types the text and leaves the list.
  static void Type(TSpielwocheSelectionFrame& frame, const QString& text)
  {
    TnoxComboBox* combo = frame.SpielwocheComboBox();
    // The selection is removed first, so the text is not taken for the row chosen before. The
    // order matters: setting the index to -1 also clears the edit text.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    // No real focus change takes place here, so the handler for leaving the field is called
    // directly.
    frame.SpielwocheComboBoxExitChange(combo);
  }
  static QStringList Items(const TSpielwocheSelectionFrame& frame)
  {
    QStringList items;
    for (int i = 0; i < frame.SpielwocheComboBox()->count(); ++i)
      items << frame.SpielwocheComboBox()->itemText(i);
    return items;
  }
  // The key of the Thursday play week that holds the day.
  static QDate Schluessel(const QDate& tag)
  {
    // Steps back to the Thursday on or before the day. Qt counts Monday as 1, so (dayOfWeek + 3) %
    // 7 is 0 for a Thursday, 1 for a Friday and 4 for a Monday: Monday 08.12.2025 gives
    // 04.12.2025.
    const QDate beginn = tag.addDays(-((tag.dayOfWeek() + 3) % 7));
    return beginn.addDays(4 - beginn.dayOfWeek());
  }
  // Counts the engagements of the test's film that meet the condition. The condition must not be
  // empty, because it stands between WHERE and AND.
  int Treffer(const QString& where) const
  {
    return ExecSQL(QStringLiteral("SELECT count(*) FROM qryEinsatz WHERE ") + where + QStringLiteral(" AND FilmID = ?"),
                   {FilmID});
  }
};

TEST_F(TSpielwocheFrameTest, ListAroundAMondayPreselectsTheWeekBefore)
{
  TSpielwocheSelectionFrame frame;
  EXPECT_EQ(frame.height(), 22);
  // A Monday lies inside the week that began on the Thursday before, so 04.12.2025 is preselected
  // and not the nearer-sounding 11.12.2025.
  frame.SetInitialDate(QDate(2025, 12, 8));
  const QStringList items = Items(frame);
  // 24 weeks lie before the preselected one and 25 after it: 04.12.2025 less 168 days is
  // 19.06.2025, and plus 175 days is 28.05.2026.
  ASSERT_EQ(items.size(), 50);
  EXPECT_EQ(items.first(), QStringLiteral("19.06.2025"));
  EXPECT_EQ(items.last(), QStringLiteral("28.05.2026"));
  for (const QString& item : items)
    EXPECT_EQ(QDate::fromString(item, QStringLiteral("dd.MM.yyyy")).dayOfWeek(), 4) << item.toStdString();
  EXPECT_EQ(frame.SpielwocheComboBox()->currentIndex(), 24);
  EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QStringLiteral("04.12.2025"));
  EXPECT_EQ(frame.WochentagPanel()->text(), QStringLiteral("Do"));
  EXPECT_EQ(frame.NormDate(), QDate(2025, 12, 4));
  EXPECT_EQ(frame.CurrentDate(), QDate(2025, 12, 4));
  EXPECT_EQ(frame.Text(), QStringLiteral("04.12.2025"));
  EXPECT_EQ(frame.SQLWhere(), QStringLiteral(" (Spielwoche = DATE '2025-12-04') "));

  // the offset preselects the week after; "10 mehr zurück" keeps that date while the list grows
  frame.SetStartOffset(1);
  EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QStringLiteral("11.12.2025"));
  frame.MehrZurueckMenuClick();
  // Ten more weeks go in at the front, 70 days before 19.06.2025. All positions shift by ten, so
  // the choice has to be kept by date and not by index.
  EXPECT_EQ(Items(frame).size(), 60);
  EXPECT_EQ(Items(frame).first(), QStringLiteral("10.04.2025"));
  EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QStringLiteral("11.12.2025"));
  frame.MehrVorwaertsMenuClick();
  EXPECT_EQ(Items(frame).size(), 70);
  EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QStringLiteral("11.12.2025"));
  // also after the user chose another week from the list
  frame.SpielwocheComboBox()->setCurrentIndex(Items(frame).indexOf(QStringLiteral("05.02.2026")));
  // Changing the index in code does not leave the field, so the handler is called to let the frame
  // take over the choice before the list is rebuilt.
  frame.SpielwocheComboBoxExitChange(frame.SpielwocheComboBox());
  frame.MehrZurueckMenuClick();
  EXPECT_EQ(Items(frame).size(), 80);
  EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QStringLiteral("05.02.2026"));
  // another start day lists that weekday
  frame.StartDayMenuClick(3);
  // Days follow Qt's numbering, so 3 is Wednesday. The extended length of 80 weeks survives the
  // change.
  EXPECT_EQ(frame.StartDay(), 3);
  EXPECT_EQ(Items(frame).size(), 80);
  for (const QString& item : Items(frame))
    EXPECT_EQ(QDate::fromString(item, QStringLiteral("dd.MM.yyyy")).dayOfWeek(), 3) << item.toStdString();
}

TEST_F(TSpielwocheFrameTest, TypedDateSnapsToTheCountrysPlayWeekStart)
{
  struct TCase
  {
    // Days by which the country's play week starts after Thursday: 1 means Friday, -1 Wednesday.
    int Offset;
    const char* Typed;
    const char* Shown;
    const char* Panel;
  };
  const TCase cases[] = {
      {0, "12.12.2025", "11.12.2025", "Do"},  // a Friday, Thursday country
      {1, "12.12.2025", "12.12.2025", "Fr"},  // Friday country: stays
      {1, "11.12.2025", "05.12.2025", "Fr"},  // the Thursday before belongs to the week before
      {-1, "12.12.2025", "10.12.2025", "Mi"}, // Wednesday country
      {0, "1.5.2026", "30.04.2026", "Do"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    TSpielwocheSelectionFrame frame;
    frame.SetInitialDate(QDate(2025, 12, 8));
    // Offset 0 uses the existing country 1, the others get a country of their own. The country is
    // set before typing, because it decides which weekday the date snaps back to.
    frame.SetLandID(c.Offset == 0 ? 1 : NewLand(c.Offset));
    Type(frame, QString::fromLatin1(c.Typed));
    EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QString::fromLatin1(c.Shown));
    EXPECT_EQ(frame.WochentagPanel()->text(), QString::fromLatin1(c.Panel));
  }
}

TEST_F(TSpielwocheFrameTest, TypedBeginningsChooseNamedWeeks)
{
  // Taken from the database server, since the conditions checked below also count from the
  // server's clock.
  const QDate heute = GetServerDate();
  struct TCase
  {
    const char* Typed;
    const char* Name;
    // Distance of the named week from today in days, in steps of 7.
    int Tage;
  };
  // Names are matched from their beginning and without regard to case, umlauts included. That is
  // why "letz" finds "letzte" and not "vorletzte".
  const TCase cases[] = {
      {"näch", "nächste Spielwoche", 7},
      {"NÄCHSTE", "nächste Spielwoche", 7},
      {"letz", "letzte Spielwoche", -7},
      {"v", "vorletzte Spielwoche", -14},
      {"ü", "übernächste Spielwoche", 14},
      {"diese Spielwoche", "diese Spielwoche", 0},
      // an empty text without the no-selection entry is the first name
      {"", "vorletzte Spielwoche", -14},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    TSpielwocheSelectionFrame frame;
    frame.SetInitialDate(QDate(2025, 12, 8));
    Type(frame, QString::fromUtf8(c.Typed));
    EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QString::fromUtf8(c.Name));
    EXPECT_EQ(frame.Text(), QString::fromUtf8(c.Name));
    const QDate tag = heute.addDays(c.Tage);
    // A named week still has a key: today is shifted by whole weeks and then reduced to its
    // Thursday. CurrentDate stays invalid, because no fixed date was chosen.
    EXPECT_EQ(frame.NormDate(), Schluessel(tag));
    EXPECT_FALSE(frame.CurrentDate().isValid());
    // The condition holds the offset and not a date, so the database works out the week when the
    // query runs. A negative offset gives "+ -7", which is valid SQL.
    EXPECT_EQ(frame.SQLWhere(),
              QStringLiteral(" (Spielwoche = dbo.fnSpielwoche(localtimestamp, -1)::date + %1) ").arg(c.Tage));
  }
}

// Neither a date of the planned years nor a named week: the user is told at once, naming the field,
// and the text stays for correction (the week behind it is today's, as before).
TEST_F(TSpielwocheFrameTest, ImpossibleDatesAreSaidAndKept)
{
  const QDate heute = GetServerDate();
  struct TCase
  {
    const char* Typed;
    const char* Meldung; // empty: read
  };
  // The rejected cases differ in kind: a month that does not exist, a day that February lacks, a
  // real date outside the permitted years, which gets an explanation, and a word that begins no
  // week name.
  const TCase cases[] = {
      {"32.13.2026", "Ungültiges Datum im Feld „Spielwoche“: „32.13.2026“"},
      {"31.02.2026", "Ungültiges Datum im Feld „Spielwoche“: „31.02.2026“"},
      {"01.01.1850",
       "Ungültiges Datum im Feld „Spielwoche“: „01.01.1850“ (das Jahr muss zwischen 1900 und 2100 liegen)"},
      {"Ostern", "Ungültiges Datum im Feld „Spielwoche“: „Ostern“"},
      {"28.02.2026", ""},
      {"nä", ""},
  };
  TFormServicesRecorder recorder;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    // One recorder serves all cases, so messages of the previous case are dropped first.
    recorder.Messages.clear();
    TSpielwocheSelectionFrame frame;
    frame.SetInitialDate(QDate(2025, 12, 8));
    Type(frame, QString::fromUtf8(c.Typed));
    const QString meldung = QString::fromUtf8(c.Meldung);
    if (meldung.isEmpty()) {
      EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
      EXPECT_TRUE(frame.Fehler().isEmpty());
      continue;
    }
    // Comparing the whole list also proves that the user is told just once.
    EXPECT_EQ(recorder.Messages, QStringList{meldung});
    EXPECT_EQ(frame.Fehler(), meldung);
    EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QString::fromUtf8(c.Typed));
    // The week behind a rejected text is the current one, not the week of the initial date.
    EXPECT_EQ(frame.NormDate(), Schluessel(heute));
  }
}

TEST_F(TSpielwocheFrameTest, ConditionsFindTheEngagementsOfACountryWithFridayWeeks)
{
  const int land = NewLand(1);
  const TKino kino = NewKino(land);
  // 12.12.2025 is a Friday, so this week runs to Thursday 18.12.2025. In a Thursday country the
  // 18th would already open the next week.
  NewEinsatz(kino, 90001, 1, 2025, QDate(2025, 12, 12)); // Friday to Thursday
  // The second engagement starts one week after the current play week of this country, computed at
  // run time so that "nächste Spielwoche" finds it on whatever day the test runs.
  const QDate naechste = AktuellerSpielwochenbeginn(land).date().addDays(7);
  NewEinsatz(kino, 90002, 1, naechste.year(), naechste);

  TSpielwocheSelectionFrame frame;
  frame.SetInitialDate(QDate(2025, 12, 8));
  frame.SetLandID(land);
  Type(frame, QStringLiteral("12.12.2025"));
  EXPECT_EQ(Treffer(frame.SQLWhere()), 1);
  Type(frame, QStringLiteral("18.12.2025")); // the last day of that play week
  EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QStringLiteral("12.12.2025"));
  EXPECT_EQ(Treffer(frame.SQLWhere()), 1);
  Type(frame, QStringLiteral("19.12.2025"));
  // 19.12.2025 opens the following week, in which the film has no engagement.
  EXPECT_EQ(Treffer(frame.SQLWhere()), 0);

  Type(frame, QStringLiteral("näch"));
  EXPECT_EQ(Treffer(frame.SQLWhere()), 1);
  Type(frame, QStringLiteral("diese"));
  EXPECT_EQ(Treffer(frame.SQLWhere()), 0);
}

TEST_F(TSpielwocheFrameTest, NoSelectionEntryChoosesNothing)
{
  TSpielwocheSelectionFrame frame;
  frame.SpielwocheComboBox()->SetShowNoSelection(true);
  frame.SetInitialDate(QDate(2025, 12, 8));
  TnoxComboBox* combo = frame.SpielwocheComboBox();
  // The 50 weeks plus the entry in front. The preselected position stays 24, and as the entry
  // takes position 0, it now falls on 27.11.2025, one week earlier than without it.
  ASSERT_EQ(combo->count(), 51);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("<keine Auswahl>"));
  // the position counts the no-selection entry
  EXPECT_EQ(combo->currentText(), QStringLiteral("27.11.2025"));
  combo->setCurrentIndex(0);
  frame.SpielwocheComboBoxExitChange(combo);
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_FALSE(frame.NormDate().isValid());
  EXPECT_FALSE(frame.CurrentDate().isValid());
  // No selection gives an empty condition, so a caller has to leave out the clause altogether
  // instead of joining it with AND.
  EXPECT_TRUE(frame.SQLWhere().isEmpty());
  EXPECT_TRUE(frame.Text().isEmpty());
  EXPECT_EQ(frame.WochentagPanel()->text(), QStringLiteral("Do"));
  // an emptied text goes back to the no-selection entry
  Type(frame, QStringLiteral("12.12.2025"));
  EXPECT_EQ(frame.Text(), QStringLiteral("11.12.2025"));
  // Blanks count as empty. With the no-selection entry present they lead back to it, whereas
  // without the entry an empty text chooses the first named week.
  Type(frame, QStringLiteral("  "));
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_TRUE(frame.SQLWhere().isEmpty());
}

TEST_F(TSpielwocheFrameTest, ResetRebuildsForTheCountry)
{
  const int land = NewLand(-1);
  TSpielwocheSelectionFrame frame;
  frame.SetInitialDate(QDate(2025, 12, 8));
  // Reset takes the start day from the country: with offset -1 weeks begin on Wednesday, and
  // Monday 08.12.2025 falls into the week of 03.12.2025.
  frame.Reset(land);
  EXPECT_EQ(frame.LandID(), land);
  EXPECT_EQ(frame.StartDay(), 3);
  EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QStringLiteral("03.12.2025"));
  EXPECT_EQ(frame.WochentagPanel()->text(), QStringLiteral("Mi"));
  // the same country again: no rebuild, the typed week stays
  Type(frame, QStringLiteral("17.12.2025"));
  // The typed week differs from the preselected 03.12.2025, so falling back to the preselection
  // would be noticed.
  frame.SetLandID(land);
  EXPECT_EQ(frame.SpielwocheComboBox()->currentText(), QStringLiteral("17.12.2025"));
}

TEST_F(TSpielwocheFrameTest, ShotInAHost)
{
  QWidget host;
  host.setWindowTitle(QStringLiteral("Spielwoche"));
  auto* layout = new QFormLayout(&host);
  // The frames belong to the host through their Qt parent and are destroyed with it, so nothing is
  // deleted by hand.
  auto* frame = new TSpielwocheSelectionFrame(&host);
  auto* named = new TSpielwocheSelectionFrame(&host);
  named->SpielwocheComboBox()->SetShowNoSelection(true);
  layout->addRow(QStringLiteral("Spielwoche:"), frame);
  layout->addRow(QStringLiteral("Benannt:"), named);
  frame->SetInitialDate(QDate(2025, 12, 8));
  named->SetInitialDate(QDate(2025, 12, 8));
  Type(*named, QStringLiteral("näch"));
  host.resize(300, 70);
  host.show();
  KeepScreenshot(host, QStringLiteral("engrecord-spielwoche.png"));
  // The frame keeps its height of 22 inside a layout too, as it does when standing alone.
  EXPECT_EQ(frame->height(), 22);
}

} // namespace
