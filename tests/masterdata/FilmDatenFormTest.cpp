// The film editor on the demo data: film 1 has engagements, film 6 none; film 1021 ("Der Pate von
// St. Pauli") has versions with codes and identifiers and advertising items with notes.

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "masterdata/DatenFormFactory.h"
#include "masterdata/FilmDatenUnit.h"
#include "masterdata/FilmDialoge.h"
#include "masterdata/FilmLeihmietsatzUnit.h"
#include "masterdata/FilmVPFDatenUnit.h"
#include "masterdata/FilmWerte.h"
#include "masterdata/LizenzDatenUnit.h"
#include "masterdata/ReferenzEditorTestSupport.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

namespace {

// Gives a film's versions and advertising items as one comparable text: rows joined by a bar,
// fields by a colon, the two groups by a hash, each ordered by ID so that row order cannot matter.
// concat_ws leaves out nulls, so a missing CPL_UUID vanishes with its colon, while a missing EDINr
// is spelled null to keep its place. A group without rows is null too, and then the hash
// disappears with it.
QString Kinder(int filmID)
{
  return ExecSQLString(
      QStringLiteral("SELECT concat_ws('#', (SELECT string_agg(concat_ws(':', FassungID, Anzahl, COALESCE(EDINr::text, "
                     "'null'), CPL_UUID), '|' ORDER BY FassungID) FROM FilmFassung WHERE FilmID = ?), "
                     "(SELECT string_agg(concat_ws(':', ReklameartID, Anzahl, Notiz), '|' ORDER BY ReklameartID) "
                     "FROM FilmReklameDetail WHERE FilmID = ?))"),
      {filmID, filmID});
}

// Tests name films by their number and look the key up, so they do not depend on the keys the
// database has given out.
int FilmID(int filmNr)
{
  return ExecSQLInt(QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = ?"), {filmNr});
}

// The row of a grid whose first column shows `text`.
int GridRow(QTableWidget* grid, const QString& text)
{
  for (int row = 0; row < grid->rowCount(); ++row)
    if (grid->item(row, 0)->text() == text)
      return row;
  // ASSERT macros cannot be used in a function that returns a value, so the miss is recorded as a
  // non-fatal failure and the caller gets -1, which is no valid row.
  ADD_FAILURE() << "no row " << text.toStdString();
  return -1;
}

void SetCell(QTableWidget* grid, const QString& row, int column, const QString& text)
{
  const int at = GridRow(grid, row);
  // Leaves this helper before a null item would be dereferenced. It ends only the helper: the
  // calling test runs on, already marked as failed.
  ASSERT_GE(at, 0);
  grid->item(at, column)->setText(text);
}

class TFilmDatenFormTest : public TDatabaseTest
{
protected:
  // A new film whose mandatory fields are filled, ready to save.
  static void FillNew(TFilmDatenForm& form, const QString& titel, int filmNr)
  {
    // Distributor 3 is chosen by key, not by text. The bad input test starts from this same valid
    // state and then spoils one field.
    Set(form, {{"TitelEdit", titel}, {"FilmNrEdit", QString::number(filmNr)}, {"VerleihIDComboBox", 3}});
  }

  TFormServicesRecorder fServices;
};

// An article moves only if it is a whole capitalised word with more text behind it. Einer and
// Derrick merely begin like one, Das alone has nothing to stand in front of, and the lower-case
// der Pate stays as typed.
TEST(FilmWerteTest, ShortTitlesMoveTheLeadingArticle)
{
  const struct
  {
    const char* Titel;
    const char* Kurztitel;
  } cases[] = {
      {"Der Pate", "Pate, Der"}, {"Die Vögel", "Vögel, Die"}, {"Das Boot", "Boot, Das"},
      {"Ein Mann", "Mann, Ein"}, {"Eine Frau", "Frau, Eine"}, {"Einer", "Einer"},
      {"der Pate", "der Pate"},  {"Derrick", "Derrick"},      {"Das", "Das"},
  };
  // The literals hold umlauts as UTF-8, so both sides are converted with fromUtf8; Latin-1 would
  // turn one umlaut into two characters.
  for (const auto& c : cases)
    EXPECT_EQ(FilmWerte::KurztitelAusTitel(QString::fromUtf8(c.Titel)), QString::fromUtf8(c.Kurztitel)) << c.Titel;
}

TEST(FilmWerteTest, TrailerTimesLicenceEndsAndRates)
{
  // Minutes and seconds give 1 * 60 + 35 = 95, and a bare number counts as seconds. A text that is
  // wrong in one part counts as 0 altogether: 2:x is not 120, and a second colon is not read as
  // hours. Blanks around the text do no harm.
  const struct
  {
    const char* Text;
    int Sekunden;
  } dauer[] = {{"1:35", 95}, {"95", 95}, {"x", 0}, {"", 0}, {"0:07", 7}, {"2:x", 0}, {"1:2:3", 0}, {" 10:00 ", 600}};
  for (const auto& c : dauer)
    EXPECT_EQ(FilmWerte::TrailerdauerAusText(QString::fromLatin1(c.Text)), c.Sekunden) << c.Text;
  EXPECT_EQ(FilmWerte::TrailerdauerText(95), QStringLiteral("1:35"));
  EXPECT_EQ(FilmWerte::TrailerdauerText(7), QStringLiteral("0:07"));

  // A licence runs ten years from the given day. 2034 is no leap year, so the end for 29 February
  // falls on the 28th.
  EXPECT_EQ(FilmWerte::LizenzEnde(QDate(2024, 3, 15)), QDate(2034, 3, 15));
  EXPECT_EQ(FilmWerte::LizenzEnde(QDate(2024, 2, 29)), QDate(2034, 2, 28));

  // The database holds a fraction, the screen a percentage with a decimal comma and two places. A
  // null stays empty instead of becoming 0,00.
  EXPECT_EQ(FilmWerte::ProzentText(QStringLiteral("0.385000")), QStringLiteral("38,50"));
  EXPECT_EQ(FilmWerte::ProzentText(QVariant()), QString());
  // Comma and point are both read as the decimal sign; 38,5 divided by 100 gives 0.385000 at six
  // places.
  EXPECT_EQ(FilmWerte::AnteilAusProzent(QStringLiteral("38,5"))->AtStellen(6).ToText(), QStringLiteral("0.385000"));
  EXPECT_EQ(FilmWerte::AnteilAusProzent(QStringLiteral("47.5"))->AtStellen(6).ToText(), QStringLiteral("0.475000"));
  // Unreadable and empty input both give no value, so a caller has to test the result before using
  // it.
  EXPECT_FALSE(FilmWerte::AnteilAusProzent(QStringLiteral("4x")));
  EXPECT_FALSE(FilmWerte::AnteilAusProzent(QStringLiteral("")));
}

// A new film is stored with its title (the column the insert once left out), the values of the
// controls the form fills itself, and its versions and items in the same save.
TEST_F(TFilmDatenFormTest, NewFilmWithVersionsAndItems)
{
  // Only the type the factory delivers is checked here; the test goes on with a form of its own,
  // whose controls it can reach directly.
  auto created = DatenFormFactory::CreateDatenForm(dfFilm);
  ASSERT_NE(dynamic_cast<TFilmDatenForm*>(created.get()), nullptr);
  TFilmDatenForm form;
  // The derived fields below depend on focus changes, and Qt gives keyboard focus only to widgets
  // of the active window.
  OpenActive(form, -1, bmNeuaufnahme);
  EXPECT_TRUE(Control<QCheckBox>(form, QStringLiteral("AktivCheckBox"))->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(form, QStringLiteral("BoxofficeCheckBox"))->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(form, QStringLiteral("EDeliveryCheckBox"))->isChecked());
  EXPECT_EQ(form.xDefaultLMSatzComboBox()->currentText(), QString());
  EXPECT_EQ(form.xDefaultLMSatzComboBox()->itemText(0), QStringLiteral("50,00")); // highest first
  EXPECT_EQ(form.xFSKComboBox()->count(), 9);
  EXPECT_EQ(form.VerleihIDComboBox()->ItemKey(), -1); // several distributors: none chosen
  EXPECT_TRUE(form.VerleihIDComboBox()->isEnabled());
  EXPECT_EQ(form.PageControl()->currentIndex(), 0);

  auto* titel = Control<TnoxEdit>(form, QStringLiteral("TitelEdit"));
  // The title must have the focus first, otherwise moving on to the next field would not count as
  // leaving it.
  titel->setFocus();
  titel->setText(QStringLiteral("Der Pate"));
  auto* start = Control<TnoxEdit>(form, QStringLiteral("BundesstartEdit"));
  start->setFocus(); // leaving the title derives the short title
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("KurztitelEdit"))->text(), QStringLiteral("Pate, Der"));
  start->setText(QStringLiteral("15.03.2024"));
  // Leaving the start date fills the licence end, ten years after 15.03.2024.
  Control<TnoxEdit>(form, QStringLiteral("FilmNrEdit"))->setFocus();
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("LizenzBisEdit"))->text(), QStringLiteral("15.03.2034"));

  // Sets the same title again together with the number and the distributor; the short title
  // derived above must survive this, as the stored row shows.
  FillNew(form, QStringLiteral("Der Pate"), 2001);
  form.xDefaultLMSatzComboBox()->setEditText(QStringLiteral("47,5"));
  form.xTrailerdauerEdit()->setText(QStringLiteral("1:35"));
  form.xFSKComboBox()->setCurrentIndex(3);
  form.xTrailerFSKComboBox()->setCurrentIndex(6);
  form.xFBWComboBox()->setCurrentIndex(form.xFBWComboBox()->findText(QStringLiteral("bw")));
  form.xBildformatComboBox()->setEditText(QStringLiteral("Flat"));
  // Columns 1 to 3 are quantity, code and identifier. The 2D version gets only a quantity, the 3D
  // version only code and identifier; both must be stored, the latter with quantity 0 and without
  // the blanks around its identifier.
  SetCell(form.FassungenGrid(), QStringLiteral("Digital 2D deutsch"), 1, QStringLiteral("3"));
  SetCell(form.FassungenGrid(), QStringLiteral("Digital 3D deutsch"), 2, QStringLiteral("77"));
  SetCell(form.FassungenGrid(), QStringLiteral("Digital 3D deutsch"), 3, QStringLiteral(" urn:uuid:1 "));
  // number and code 0: no version of the film, identifier or not
  const QString dritte = form.FassungenGrid()->item(2, 0)->text();
  // This row is taken by position, so its name is kept for the failure text in case it gets stored
  // after all.
  form.FassungenGrid()->item(2, 1)->setText(QStringLiteral("0"));
  form.FassungenGrid()->item(2, 3)->setText(QStringLiteral("urn:uuid:verworfen"));
  SetCell(form.ReklameGrid(), QStringLiteral("Flyer"), 1, QStringLiteral(" 12 "));
  // The apostrophe would break a statement put together from plain text, so the note also checks
  // that it reaches the database unchanged.
  SetCell(form.ReklameGrid(), QStringLiteral("Flyer"), 2, QStringLiteral("O'Neills Entwurf"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString()
                                              << fServices.Errors.join(QLatin1Char('|')).toStdString();
  // After the save the form carries the key of the inserted row, which replaced the -1 it was
  // opened with.
  const int id = form.ID();
  ASSERT_EQ(id, FilmID(2001));
  // The two age ratings are stored as the index of the chosen entry, 3 and 6, and the trailer
  // length in seconds. LMSatzID, Laenge and FilmlagerID were not entered and are expected as 0,
  // not null.
  EXPECT_EQ(
      Row(QStringLiteral("Film"),
          QStringLiteral("Titel, Kurztitel, VerleihID, DefaultLMSatz, LMSatzID, Trailerdauer, FSK, TrailerFSK, FBW, "
                         "Bildformat, Bundesstart, LizenzBis, Aktiv, Boxoffice, EDelivery, Laenge, FilmlagerID"),
          id),
      QStringLiteral("Der Pate|Pate, Der|3|0.475000|0|95|3|6|bw|Flat|2024-03-15|2034-03-15|1|1|1|0|0"));
  const int d2d = ExecSQLInt(QStringLiteral("SELECT FassungID FROM Fassung WHERE Fassung = 'Digital 2D deutsch'"));
  const int d3d = ExecSQLInt(QStringLiteral("SELECT FassungID FROM Fassung WHERE Fassung = 'Digital 3D deutsch'"));
  // The 2D row ends after null because its identifier is null; an empty text would leave a
  // trailing colon. The discarded third row would appear here as an additional entry.
  EXPECT_EQ(Kinder(id), QStringLiteral("%1:3:null|%2:0:77:urn:uuid:1#4:12:O'Neills Entwurf").arg(d2d).arg(d3d))
      << dritte.toStdString();
}

// An existing film shows its stored values in the controls the form fills itself; a film with
// engagements keeps its company.
TEST_F(TFilmDatenFormTest, ExistingFilmsShowTheirValues)
{
  TFilmDatenForm gebucht;
  Open(gebucht, 1, bmBearbeitung);
  EXPECT_FALSE(gebucht.VerleihIDComboBox()->isEnabled());
  EXPECT_EQ(gebucht.xDefaultLMSatzComboBox()->currentText(), QStringLiteral("45,00"));
  EXPECT_EQ(gebucht.xTrailerdauerEdit()->text(), QStringLiteral("2:00"));
  EXPECT_EQ(gebucht.xFSKComboBox()->currentText(), QStringLiteral("ab 0"));
  gebucht.reject();

  const int pate = FilmID(1021);
  TFilmDatenForm form;
  Open(form, pate, bmBearbeitung);
  EXPECT_TRUE(form.VerleihIDComboBox()->isEnabled());
  EXPECT_EQ(form.VerleihIDComboBox()->ItemKey(), 3);
  EXPECT_EQ(form.xTrailerdauerEdit()->text(), QStringLiteral("1:35"));
  EXPECT_EQ(form.xFBWComboBox()->currentText(), QStringLiteral("bw"));
  EXPECT_EQ(form.xTrailerFSKComboBox()->currentText(), QStringLiteral("ab 12"));
  EXPECT_EQ(form.xBildformatComboBox()->currentText(), QStringLiteral("Scope"));
  QTableWidget* fassungen = form.FassungenGrid();
  const int d2d = GridRow(fassungen, QStringLiteral("Digital 2D deutsch"));
  EXPECT_EQ(fassungen->item(d2d, 1)->text(), QStringLiteral("25"));
  EXPECT_EQ(fassungen->item(d2d, 2)->text(), QStringLiteral("41021"));
  const int d3d = GridRow(fassungen, QStringLiteral("Digital 3D deutsch"));
  EXPECT_EQ(fassungen->item(d3d, 2)->text(), QString()); // no code shows empty, not 0
  EXPECT_EQ(form.ReklameGrid()->item(GridRow(form.ReklameGrid(), QStringLiteral("Trailer")), 2)->text(),
            QStringLiteral("DCP-Trailer 1:35"));

  // clearing every quantity removes all items; the versions are written back as they were
  const QString vorher = Kinder(pate);
  // Only the quantities are emptied, the notes stay in the grid. An item without a quantity is
  // therefore not stored even though its note, such as that of the Trailer, is still there.
  for (int row = 0; row < form.ReklameGrid()->rowCount(); ++row)
    form.ReklameGrid()->item(row, 1)->setText(QString());
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM FilmReklameDetail WHERE FilmID = ?"), {pate}), 0);
  // With no items left the hash is missing from the text, so the result must equal the part that
  // stood before it.
  EXPECT_EQ(Kinder(pate), vorher.section(QLatin1Char('#'), 0, 0));
}

// Bad input is named in German and writes nothing: no film row, no versions, no items.
TEST_F(TFilmDatenFormTest, BadInputWritesNothing)
{
  const struct
  {
    const char* Fall;
    std::function<void(TFilmDatenForm&)> Eingabe;
    // Compared as a part of the whole message. Where the text starts with a blank line, the field
    // name must open its paragraph, so a longer label that merely ends in the same word does not
    // pass.
    const char* Meldung;
  } cases[] = {
      {"Film-Nr vergeben", [](TFilmDatenForm& f) { Set(f, QStringLiteral("FilmNrEdit"), QStringLiteral("1002")); },
       "Film-Nr: Die Nummer 1002 hat bereits der Film „Sommer am Fluss“."},
      {"LM-Satz über 100 %",
       [](TFilmDatenForm& f) { f.xDefaultLMSatzComboBox()->setEditText(QStringLiteral("100,5")); },
       "LM Satz: 100,5 % ist mehr als 100 %."},
      {"Anzahl 12a",
       [](TFilmDatenForm& f) { SetCell(f.ReklameGrid(), QStringLiteral("Plakat A1"), 1, QStringLiteral("12a")); },
       "Reklame: Anzahl „12a“ bei „Plakat A1“ ist keine ganze Zahl."},
      {"Code 7,5",
       [](TFilmDatenForm& f) {
         SetCell(f.FassungenGrid(), QStringLiteral("Digital 2D deutsch"), 2, QStringLiteral("7,5"));
       },
       "Fassungen: External Release Code „7,5“ bei „Digital 2D deutsch“ ist keine ganze Zahl."},
      // the fields are named as their labels name them
      {"ohne Verleih", [](TFilmDatenForm& f) { f.VerleihIDComboBox()->SetItemKey(-1); }, "\n\nVerleih: "},
      {"Lizenz bis 31.02.",
       [](TFilmDatenForm& f) { Set(f, QStringLiteral("LizenzBisEdit"), QStringLiteral("31.02.2025")); },
       "\n\nLizenz bis: 31.02.2025 ist kein gültiges Datum"},
  };
  // Counted once for all cases: since none of them may write anything, the numbers must still hold
  // after the last.
  const int filme = Rows(QStringLiteral("Film"));
  const int fassungen = Rows(QStringLiteral("FilmFassung"));
  const int reklame = Rows(QStringLiteral("FilmReklameDetail"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fall);
    // The recorder lives as long as the test; without this the check for exactly one message would
    // count those of earlier cases.
    fServices.Messages.clear();
    TFilmDatenForm form;
    Open(form, -1, bmNeuaufnahme);
    FillNew(form, QStringLiteral("Neuer Film"), 2002);
    // Every case also carries a valid version and a valid item, so a form that wrote before it had
    // checked everything would be caught by the row counts.
    SetCell(form.FassungenGrid(), QStringLiteral("Digital 2D deutsch"), 1, QStringLiteral("4"));
    SetCell(form.ReklameGrid(), QStringLiteral("Flyer"), 1, QStringLiteral("100"));
    // Applied last, so that it overwrites a valid value and exactly one thing is wrong with the
    // form.
    c.Eingabe(form);
    form.OKButtonClick();
    EXPECT_NE(form.result(), QDialog::Accepted);
    // The dialog has to stay open so that the user can correct the entry.
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(fServices.Messages.size(), 1);
    EXPECT_TRUE(fServices.Messages.first().startsWith(QStringLiteral("Fehler beim Überprüfen!")));
    EXPECT_TRUE(fServices.Messages.first().contains(QString::fromUtf8(c.Meldung)))
        << fServices.Messages.first().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("Film")), filme);
    EXPECT_EQ(Rows(QStringLiteral("FilmFassung")), fassungen);
    EXPECT_EQ(Rows(QStringLiteral("FilmReklameDetail")), reklame);
  }
}

// A failure while the versions and items are written rolls the film row back with them: the film
// keeps its title and all its old rows.
TEST_F(TFilmDatenFormTest, FailureWritingTheChildrenKeepsTheOldRows)
{
  const int pate = FilmID(1021);
  const QString vorher = Kinder(pate);
  TFilmDatenForm form;
  Open(form, pate, bmBearbeitung);
  // This change and the version below are valid on their own; they are there so that the rollback
  // has something to undo.
  Set(form, QStringLiteral("TitelEdit"), QStringLiteral("Der Pate von Altona"));
  SetCell(form.FassungenGrid(), QStringLiteral("Digital 3D deutsch"), 1, QStringLiteral("9"));
  // a note longer than the column takes fails the item's insert, after the film row was written
  SetCell(form.ReklameGrid(), QStringLiteral("Trailer"), 2, QString(300, QLatin1Char('x')));
  form.OKButtonClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_TRUE(fServices.Errors.first().startsWith(QStringLiteral("Datenbankfehler")));
  // Read from the database, because the open form still shows the new title.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Titel FROM Film WHERE FilmID = ?"), {pate}),
            QStringLiteral("Der Pate von St. Pauli"));
  EXPECT_EQ(Kinder(pate), vorher);
}

// Two sessions edit one film: the second save meets the first one's versions and is refused with
// the edit dialog's conflict message instead of overwriting them.
TEST_F(TFilmDatenFormTest, SecondSessionGetsTheConflictMessage)
{
  const int pate = FilmID(1021);
  std::unique_ptr<TnoxGlobals> other = NewSession();
  TFilmDatenForm zweite;
  {
    // The second user's form is loaded through the other session. The block ends before the first
    // user's form is opened, which then works on the test's own session.
    TUseSession use(*other);
    Open(zweite, pate, bmBearbeitung);
  }
  TFilmDatenForm erste;
  // Opened after the second form but before any save, so both forms start from the same stored
  // state.
  Open(erste, pate, bmBearbeitung);
  // The two users touch different things, here a version's quantity and below the Beifilm field.
  // The second save must be refused all the same, so a changed version alone is enough for a
  // conflict.
  SetCell(erste.FassungenGrid(), QStringLiteral("Digital 3D deutsch"), 1, QStringLiteral("8"));
  erste.OKButtonClick();
  ASSERT_EQ(erste.result(), QDialog::Accepted);
  // Taken after the first save: this is the state the refused second save must leave in place.
  const QString gespeichert = Kinder(pate);

  Set(zweite, QStringLiteral("BeifilmEdit"), QStringLiteral("Vorfilm"));
  {
    // The save has to run on the session the form was loaded with; otherwise both saves would come
    // from one session.
    TUseSession use(*other);
    zweite.OKButtonClick();
  }
  EXPECT_EQ(zweite.result(), QDialog::Rejected);
  ASSERT_FALSE(fServices.Messages.isEmpty());
  EXPECT_EQ(fServices.Messages.last(),
            QStringLiteral("Der Datensatz wurde in der Zwischenzeit von einem anderen Anwender geändert. "
                           "Bitte versuchen Sie es noch einmal."));
  EXPECT_EQ(Kinder(pate), gespeichert);
  // The dash shows that the Vorfilm typed by the second user did not reach the film row.
  EXPECT_EQ(Row(QStringLiteral("Film"), QStringLiteral("Beifilm"), pate), QStringLiteral("-"));
}

// A new film is given to an active distributor only; when there is exactly one, it is proposed. An
// existing film still shows its company after the company went inactive.
TEST_F(TFilmDatenFormTest, ActiveDistributorsForNewFilms)
{
  // Leaves distributor 3 as the only active one, so it must be both the sole entry and the
  // proposed one. With several, as in the test for a new film, the key is -1.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET Aktiv = 0 WHERE VerleihID <> 3"));
  TFilmDatenForm neu;
  Open(neu, -1, bmNeuaufnahme);
  EXPECT_EQ(neu.VerleihIDComboBox()->ItemKey(), 3);
  EXPECT_EQ(neu.VerleihIDComboBox()->count(), 1);
  neu.reject();

  // Any film of a company that has just been made inactive will do; min makes the choice
  // repeatable.
  const int film = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film WHERE VerleihID = 4"));
  TFilmDatenForm alt;
  Open(alt, film, bmBearbeitung);
  EXPECT_EQ(alt.VerleihIDComboBox()->ItemKey(), 4);
}

// Cells of numbers take digits only as they are typed; the texts beside them take anything.
TEST_F(TFilmDatenFormTest, NumberCellsTakeDigitsOnly)
{
  TFilmDatenForm form;
  OpenActive(form, FilmID(1021), bmBearbeitung);
  // Page 1 holds the versions, page 2 the advertising items. Quantity and code drop every
  // character that is not a digit, so 4-2 becomes 42, while the note and the identifier keep what
  // was typed.
  const struct
  {
    int Seite;
    const char* Zeile;
    int Spalte;
    const char* Getippt;
    const char* Ergebnis;
  } cases[] = {
      {2, "Aushangfotos", 1, "1a2", "12"},      {2, "Aushangfotos", 2, "1a2", "1a2"},
      {1, "Digital 2D OmU", 1, "x7", "7"},      {1, "Digital 2D OmU", 2, "4-2", "42"},
      {1, "Digital 2D OmU", 3, "ab-1", "ab-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Zeile) + " " + c.Getippt);
    // The page has to be in front before its grid can take the focus and show an editor.
    form.PageControl()->setCurrentIndex(c.Seite);
    QTableWidget* grid = c.Seite == 1 ? form.FassungenGrid() : form.ReklameGrid();
    const int row = GridRow(grid, QString::fromUtf8(c.Zeile));
    ASSERT_GE(row, 0);
    // Emptied first, so that the result consists of the typed characters alone.
    grid->item(row, c.Spalte)->setText(QString());
    grid->setFocus();
    grid->setCurrentCell(row, c.Spalte);
    grid->editItem(grid->item(row, c.Spalte));
    QLineEdit* editor = nullptr;
    // The item view puts its cell editor into the viewport. An editor from an earlier case is
    // hidden at once but deleted only later, so the visible one is the one just opened.
    for (QLineEdit* child : grid->viewport()->findChildren<QLineEdit*>())
      if (child->isVisible())
        editor = child;
    ASSERT_NE(editor, nullptr);
    // Sent key by key, since setting the text of the item would go past the check that works while
    // typing.
    QTest::keyClicks(editor, QString::fromLatin1(c.Getippt));
    // Tab ends the editing and hands the text to the item; until then the item is still empty.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(grid->item(row, c.Spalte)->text(), QString::fromLatin1(c.Ergebnis));
  }
}

// The routines the film browser calls open the dialogs modally and report OK.
TEST_F(TFilmDatenFormTest, EntryPointsOfTheFilmBrowser)
{
  const int pate = FilmID(1021);
  {
    // The called routine blocks until its dialog is closed, so the driver is set up first and
    // operates the dialog while the call is still running. Each block has its own driver for one
    // type of dialog.
    TModalDriver driver([](TFilmLeihmietsatzForm* dialog) {
      EXPECT_EQ(dialog->Film, QStringLiteral("Der Pate von St. Pauli"));
      dialog->OKActionExecute();
    });
    EXPECT_TRUE(ShowFilmLeihmietsatz(nullptr, pate));
    EXPECT_TRUE(driver.Shown());
  }
  {
    TModalDriver driver([](TLizenzDatenForm* dialog) { dialog->OKButtonClick(); });
    EXPECT_TRUE(ShowLizenzDaten(nullptr, pate));
  }
  // Goes in as -1 for a new record and comes back with the key of the stored row, which the query
  // after the block uses to find it.
  int vpf = -1;
  {
    TModalDriver driver([](TFilmVPFDatenForm* dialog) { dialog->OKButtonClick(); });
    EXPECT_TRUE(ShowFilmVPFDaten(nullptr, vpf, bmNeuaufnahme, FilmID(1006)));
  }
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT FilmID FROM FilmVPF WHERE FilmVPFID = ?"), {vpf}), FilmID(1006));
  // A copy, because the routine takes the key as a variable it can change; after editing an
  // existing film it must still be the same.
  int film = pate;
  {
    TModalDriver driver([](TFilmDatenForm* dialog) {
      Set(*dialog, QStringLiteral("BeifilmEdit"), QStringLiteral("Hafenrundfahrt"));
      dialog->OKButtonClick();
    });
    EXPECT_TRUE(ShowFilmDaten(nullptr, film, bmBearbeitung));
  }
  EXPECT_EQ(film, pate);
  EXPECT_EQ(Row(QStringLiteral("Film"), QStringLiteral("Beifilm"), pate), QStringLiteral("Hafenrundfahrt"));
}

// What a person sees of the three pages.
TEST_F(TFilmDatenFormTest, ThreePagesShown)
{
  TFilmDatenForm form;
  Open(form, FilmID(1021), bmBearbeitung);
  // At least 820 by 640, and larger in either direction if the form's own size hint asks for more.
  form.resize(form.sizeHint().expandedTo(QSize(820, 640)));
  // The order follows the page index, because the loop uses one number for both.
  const char* const namen[] = {"filmedit-standard.png", "filmedit-fassungen.png", "filmedit-reklame.png"};
  for (int page = 0; page < 3; ++page) {
    form.PageControl()->setCurrentIndex(page);
    // Lets the switch of page and its layout take effect before the form is grabbed.
    QApplication::processEvents();
    const QImage picture = form.grab().toImage();
    ExpectSeen(&form, picture);
    KeepScreenshot(picture, QString::fromLatin1(namen[page]));
  }
}

} // namespace
