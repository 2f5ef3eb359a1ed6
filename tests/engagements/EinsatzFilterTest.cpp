// The engagement filter dialog: the WHERE clause from the fields' values (every variant run on the
// server), the lists and their cascades over the master-data copies, Cancel, "Alles neu", Enter
// and the two customer databases.

#include "EinsatzRecordTestSupport.h"
#include "engagements/EinsatzFilterUnit.h"
#include "engagements/FassungSelectionFrameUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/ExpectThrow.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include "ui_EinsatzFilterForm.h"

#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>

namespace {

// The clause that Standardwerte() must give. The blanks at both ends are part of the comparison,
// and the final 1=1 is the version piece with nothing chosen.
const QString kStandard = QStringLiteral(" WHERE EinsatzID > 0 AND qryEinsatz.VerleihlandID = 1 AND 1=1 ");

// Starting point for tests that change one field at a time. Index and ID are set together because
// the country condition depends on both; index 1 lies behind the no-selection entry at 0.
TEinsatzFilterWerte Standardwerte()
{
  TEinsatzFilterWerte werte;
  werte.VerleihlandIndex = 1;
  werte.VerleihlandID = 1;
  return werte;
}

// ---- the clause without window --------------------------------------------------------------------

TEST(EinsatzFilterSQLWhere, DefaultValuesGiveCountryOneAndTheVersionFrame)
{
  EXPECT_EQ(EinsatzFilterSQLWhere(Standardwerte()), kStandard);
  // the country's no-selection entry, or a key the list did not have, drops the country
  TEinsatzFilterWerte ohneLand;
  ohneLand.VerleihlandIndex = 0;
  ohneLand.VerleihlandID = -1;
  EXPECT_EQ(EinsatzFilterSQLWhere(ohneLand), QStringLiteral(" WHERE EinsatzID > 0 AND 1=1 "));
  // Here the ID is a usable key and the index alone is -1. The condition must still go, so testing
  // the ID by itself would not be enough in EinsatzFilterSQLWhere().
  ohneLand.VerleihlandIndex = -1;
  ohneLand.VerleihlandID = 1;
  EXPECT_EQ(EinsatzFilterSQLWhere(ohneLand), QStringLiteral(" WHERE EinsatzID > 0 AND 1=1 "));
}

// TBStatusAuswahl is a position in this list, so inserting or moving an entry changes which
// condition a chosen status gives. The checks at the start, middle and end catch such a shift.
TEST(EinsatzFilterSQLWhere, SixteenStatusEntriesInTheirOrder)
{
  const QStringList eintraege = EinsatzFilterStatusEintraege();
  ASSERT_EQ(eintraege.size(), 16);
  EXPECT_EQ(eintraege.first(), QStringLiteral("<alle>"));
  EXPECT_EQ(eintraege.at(11), QStringLiteral("BEZ / ÜBZ"));
  EXPECT_EQ(eintraege.last(), QStringLiteral("SR"));
  // Index 0 ("<alle>") and index 16, one past the last entry, both give an empty condition: a
  // position outside the list adds nothing to the clause.
  EXPECT_EQ(EinsatzFilterStatusBedingung(0), QString());
  EXPECT_EQ(EinsatzFilterStatusBedingung(16), QString());
  // without archive test: STO, Nicht STO, ABR-Importiert/Fehlt, ABR-Falsch, LIZ, SR
  for (int index : {1, 2, 7, 8, 14, 15})
    EXPECT_FALSE(EinsatzFilterStatusBedingung(index).contains(QStringLiteral("Archiv"))) << index;
  // Together with the loop above this covers 1 to 15 once each. The text must begin with " AND "
  // because it follows other conditions directly: 4, for example, ends up as " AND Archiv = 0 AND
  // TBStatusNeu = 4".
  for (int index : {3, 4, 5, 6, 9, 10, 11, 12, 13})
    EXPECT_TRUE(EinsatzFilterStatusBedingung(index).startsWith(QStringLiteral(" AND Archiv = 0 AND "))) << index;
}

// One key field of the filter, described so that a single loop can set it and look for its
// condition.
struct TSchluesselFall
{
  const char* Name;
  // Pointer to member: werte.*fall.Feld reaches the field in whichever TEinsatzFilterWerte the
  // loop has just built.
  int TEinsatzFilterWerte::*Feld;
  // Column name without the qryEinsatz prefix, which the test puts in front.
  const char* Spalte;
  bool MitNull; // a row with ID 0 is filtered on
};

// Used both for comparing the text and for running the clauses on the server, so a new key field
// gets both checks from one row. The country is not listed, because its condition also depends on
// VerleihlandIndex.
const TSchluesselFall schluesselFaelle[] = {
    {"Film", &TEinsatzFilterWerte::FilmID, "FilmID", false},
    {"Bezirk", &TEinsatzFilterWerte::BezirkID, "BezirkID", true},
    {"Ort", &TEinsatzFilterWerte::OrtID, "OrtID", false},
    {"Theater", &TEinsatzFilterWerte::TheaterID, "TheaterID", false},
    {"Betreiber", &TEinsatzFilterWerte::BetreiberID, "BetreiberID", false},
    {"Konzern", &TEinsatzFilterWerte::KonzernID, "KonzernID", false},
    {"Bearbeiter", &TEinsatzFilterWerte::BearbeiterID, "BearbeiterID", false},
    {"Foerderkopie", &TEinsatzFilterWerte::FoerderkopieID, "FoerderkopieID", true},
    {"Verleih", &TEinsatzFilterWerte::VerleihID, "VerleihID", true},
    {"Vorstellungsart", &TEinsatzFilterWerte::VorstellungsartID, "VorstellungsartID", false},
};

// Tries no selection (-1), zero and an ordinary key on every row of the table. FilmID = 0 must
// leave the default clause, whereas BezirkID = 0 must add " AND qryEinsatz.BezirkID = 0".
TEST(EinsatzFilterSQLWhere, KeysZeroFilterOnlyDistrictSubsidisedCopyAndDistributor)
{
  for (const TSchluesselFall& fall : schluesselFaelle) {
    SCOPED_TRACE(fall.Name);
    const QString bedingung = QStringLiteral(" AND qryEinsatz.%1 = ").arg(QLatin1String(fall.Spalte));
    for (int key : {-1, 0, 7}) {
      TEinsatzFilterWerte werte = Standardwerte();
      werte.*fall.Feld = key;
      const QString where = EinsatzFilterSQLWhere(werte);
      const bool erwartet = key > 0 || (key == 0 && fall.MitNull);
      EXPECT_EQ(where.contains(bedingung + QString::number(key)), erwartet) << key;
      if (!erwartet) {
        // Comparing the whole clause, not just the missing condition, shows that a skipped key
        // leaves no stray AND or blank behind.
        EXPECT_EQ(where, kStandard);
      }
    }
  }
}

// Fills fields of every kind at once and compares the complete text, which fixes the order of the
// pieces: week, year, status, play week, dates, keys, country, permitted distributors, version.
TEST(EinsatzFilterSQLWhere, PiecesInTheirOrderWithIsoDatesAndIntegers)
{
  TEinsatzFilterWerte werte = Standardwerte();
  werte.TBWoche = 45;
  werte.TBJahr = 2024;
  werte.TBStatusAuswahl = 4;
  // Play week and version arrive as finished SQL. The trailing blank of the play week must not
  // double before the next AND, while the double blank inside the version text stays as it is.
  werte.Spielwoche = QStringLiteral(" (Spielwoche = DATE '2024-11-07') ");
  werte.TerminVon = QDate(2024, 11, 7);
  werte.TerminBis = QDate(2024, 12, 31);
  werte.FilmID = 12;
  // This list is already text and goes between the brackets of IN unchanged. It is a condition of
  // its own, separate from the VerleihID key.
  werte.PermittedVerleihIDs = QStringLiteral("1,3");
  werte.Fassung = QStringLiteral(" 1=1  AND FassungTypID = 2");
  EXPECT_EQ(EinsatzFilterSQLWhere(werte),
            QStringLiteral(" WHERE EinsatzID > 0 AND TBWoche = 45 AND TBJahr = 2024 AND Archiv = 0 AND TBStatusNeu = 4 "
                           "AND (Spielwoche = DATE '2024-11-07') AND TerminVon >= DATE '2024-11-07' AND TerminBis <= "
                           "DATE '2024-12-31' AND qryEinsatz.FilmID = 12 AND qryEinsatz.VerleihlandID = 1 AND "
                           "qryEinsatz.VerleihID IN (1,3) AND 1=1  AND FassungTypID = 2 "));
  // a week without a year matches that booking week in every year
  TEinsatzFilterWerte woche = Standardwerte();
  woche.TBWoche = 3;
  EXPECT_EQ(EinsatzFilterSQLWhere(woche),
            QStringLiteral(" WHERE EinsatzID > 0 AND TBWoche = 3 AND qryEinsatz.VerleihlandID = 1 AND 1=1 "));
}

// ---- on the server --------------------------------------------------------------------------------

class TEinsatzFilterTest : public TEinsatzRecordTest
{
protected:
  // Builds rows on both sides of every cascade: two districts in country 1, one in country 2, and
  // a chain with one operator. Parents are inserted before their children, since the returned IDs
  // go into the next insert. FilmID is not set here but comes from the base class.
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    // the country list holds only countries with towns
    Kino = NewKino(1);
    // NewKino() decides where the cinema lies, so its district and town are read back instead of
    // being inserted here.
    BezirkNord = ExecSQL(QStringLiteral("SELECT BezirkID FROM qryTheater WHERE TheaterID = ?"), {Kino.TheaterID});
    OrtFlensburg = ExecSQL(QStringLiteral("SELECT OrtID FROM qryTheater WHERE TheaterID = ?"), {Kino.TheaterID});
    BezirkSued = Insert(QStringLiteral("INSERT INTO Bezirk (Bezirk, Kurzname, VerleihlandID) VALUES ('Süd', 'S', 1) "
                                       "RETURNING BezirkID"));
    OrtPassau =
        Insert(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES ('Passau', ?) RETURNING OrtID"), {BezirkSued});
    // A district alone would not bring country 2 into the country list; the town inserted next
    // does, and several tests then select country 2.
    BezirkTirol = Insert(QStringLiteral("INSERT INTO Bezirk (Bezirk, Kurzname, VerleihlandID) VALUES ('Tirol', 'T', "
                                        "2) RETURNING BezirkID"));
    OrtInnsbruck = Insert(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES ('Innsbruck', ?) RETURNING OrtID"),
                          {BezirkTirol});
    // The chain's operator gets no cinema and no engagement. Choosing the chain must therefore
    // list exactly this operator, and filtering on it must find none of the fixture's engagements.
    KonzernID = Insert(QStringLiteral("INSERT INTO Konzern (Konzern) VALUES ('Kinokette') RETURNING KonzernID"));
    KettenBetreiber = Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID) VALUES ('Kettenkino', ?) "
                                            "RETURNING BetreiberID"),
                             {KonzernID});
    // Week and year overlap on purpose: week 45 occurs in 2024 and 2023, and 2024 has weeks 45 and
    // 46. Week 45 alone finds two rows, week 45 of 2024 one.
    Einsatz1 = NewEinsatz(Kino, 101, 45, 2024, QDate(2024, 11, 7));
    Einsatz2 = NewEinsatz(Kino, 101, 46, 2024, QDate(2024, 11, 14));
    Einsatz3 = NewEinsatz(Kino, 102, 45, 2023, QDate(2023, 11, 9));
  }
  // Takes back what single tests change outside the database. It stands here and not at the end of
  // those tests so that it also runs when one of them stops early at a failed ASSERT.
  void TearDown() override
  {
    QSettings settings = ProgramSettings();
    // Removing the group name removes every key below it. A DatenbankLand2 left behind would make
    // a later default dialog start with country 2 instead of 1.
    settings.remove(QStringLiteral("Einstellungen/EinsatzFilterDialog"));
    Session().EnterMenuChecked = false;
    TEinsatzRecordTest::TearDown();
  }

  // The fixture's engagements the clause finds (the database holds others too).
  int Anzahl(const QString& where) const
  {
    // The clause already starts with WHERE, so another condition can simply be appended. That
    // works for every clause because even an empty filter gives " WHERE EinsatzID > 0 AND 1=1 ".
    return ExecSQL(QStringLiteral("SELECT count(*) FROM qryEinsatz") + where
                   + QStringLiteral(" AND qryEinsatz.FilmID = ") + QString::number(FilmID));
  }
  // Reads the first column of the query as the expected keys. Sorting here and in Keys() makes the
  // comparison independent of the order in which the list shows its rows.
  static QList<int> Ids(const QString& sql)
  {
    QList<int> ids;
    QSqlQuery query = noxGlobals->Run(sql);
    while (query.next())
      ids << query.value(0).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Starts at 1 because entry 0 is the no-selection entry. A list that has been emptied therefore
  // has count() 1 and gives no keys.
  static QList<int> Keys(const TnoxComboBox* combo)
  {
    QList<int> keys;
    for (int i = 1; i < combo->count(); ++i)
      keys << combo->itemData(i).toInt();
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // Selects by key, not by position. It does not stand for leaving the field: tests that need the
  // dependent lists refilled call the matching ExitChange method afterwards.
  static void Waehle(TnoxComboBox* combo, int key) { combo->SelectItem(combo->findData(key)); }

  TKino Kino;
  // BezirkNord is the cinema's own district, BezirkSued a second one in country 1, BezirkTirol the
  // one in country 2. The towns below follow the same order.
  int BezirkNord = 0, BezirkSued = 0, BezirkTirol = 0;
  int OrtFlensburg = 0, OrtPassau = 0, OrtInnsbruck = 0;
  int KonzernID = 0, KettenBetreiber = 0;
  int Einsatz1 = 0, Einsatz2 = 0, Einsatz3 = 0;
};

// Counts are ignored; what matters is that the server accepts the SQL. A misspelt column or a
// missing blank could pass a text comparison if the expected text had the same mistake, but not
// this.
TEST_F(TEinsatzFilterTest, EveryGeneratedClauseRunsOnTheServer)
{
  std::vector<std::pair<QString, TEinsatzFilterWerte>> faelle;
  for (int index = 0; index < 16; ++index) {
    TEinsatzFilterWerte werte = Standardwerte();
    werte.TBStatusAuswahl = index;
    faelle.emplace_back(QStringLiteral("Status %1").arg(index), werte);
  }
  for (const TSchluesselFall& fall : schluesselFaelle) {
    TEinsatzFilterWerte werte = Standardwerte();
    // With 0 the rows marked MitNull add their condition; the others give the default clause here.
    werte.*fall.Feld = 0;
    faelle.emplace_back(QString::fromLatin1(fall.Name), werte);
  }
  // Puts many pieces side by side, including the finished SQL of play week and version, so that
  // the joins between them are parsed as well.
  TEinsatzFilterWerte alles = Standardwerte();
  alles.TBWoche = 45;
  alles.TBJahr = 2024;
  alles.TerminVon = QDate(2024, 11, 1);
  alles.TerminBis = QDate(2024, 11, 30);
  alles.TheaterID = Kino.TheaterID;
  alles.PermittedVerleihIDs = QStringLiteral("1");
  alles.Spielwoche = QStringLiteral(" (Spielwoche = DATE '2024-11-07') ");
  alles.Fassung = QStringLiteral(" 1=1  AND FassungTypID = 2 AND Dimension = 3 AND SprachFassungID = 1");
  faelle.emplace_back(QStringLiteral("alles"), alles);
  for (const auto& [name, werte] : faelle) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_NO_THROW(Anzahl(EinsatzFilterSQLWhere(werte)));
  }
}

// Checks the meaning of the conditions by counting the fixture's three engagements, adding one
// condition at a time.
TEST_F(TEinsatzFilterTest, ClauseFindsTheRowsItDescribes)
{
  TEinsatzFilterWerte werte;
  EXPECT_EQ(Anzahl(EinsatzFilterSQLWhere(werte)), 3);
  werte.TBWoche = 45; // every year
  EXPECT_EQ(Anzahl(EinsatzFilterSQLWhere(werte)), 2);
  werte.TBJahr = 2024;
  EXPECT_EQ(Anzahl(EinsatzFilterSQLWhere(werte)), 1);
  TEinsatzFilterWerte termin;
  termin.TerminVon = QDate(2024, 11, 7);  // starts on or after
  termin.TerminBis = QDate(2024, 11, 13); // ends on or before (the first week ends on the 13th)
  // min() tells which engagement was found and the count after it that there is no other. Einsatz2
  // starts on the 14th and cannot end by the 13th; Einsatz3 starts in 2023, before TerminVon.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT min(EinsatzID) FROM qryEinsatz") + EinsatzFilterSQLWhere(termin)
                    + QStringLiteral(" AND FilmID = ") + QString::number(FilmID)),
            Einsatz1);
  EXPECT_EQ(Anzahl(EinsatzFilterSQLWhere(termin)), 1);
  TEinsatzFilterWerte bezirk;
  bezirk.BezirkID = BezirkNord;
  bezirk.VerleihlandIndex = 1;
  bezirk.VerleihlandID = 1;
  EXPECT_EQ(Anzahl(EinsatzFilterSQLWhere(bezirk)), 3);
  // The index stays 1 and the ID alone changes, and it is the ID that goes into the SQL. District
  // and country are joined with AND, so a district of country 1 with country 2 finds nothing.
  bezirk.VerleihlandID = 2;
  EXPECT_EQ(Anzahl(EinsatzFilterSQLWhere(bezirk)), 0);
}

// The form is never shown here, so lists, preselected country and hidden fields must already be
// right after construction.
TEST_F(TEinsatzFilterTest, DefaultDialogGivesTheStandardClauseAndItsResultFields)
{
  TEinsatzFilterForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Filter"));
  EXPECT_EQ(form.Controls().TitelLabel->text(), QStringLiteral("Einsätze filtern"));
  EXPECT_EQ(form.Controls().TBStatusComboBox->count(), 16);
  EXPECT_EQ(form.Controls().TBStatusComboBox->currentText(), QStringLiteral("<alle>"));
  // only countries with towns, and only the second customer database sees the distributor field
  EXPECT_EQ(Keys(form.Controls().VerleihlandComboBox),
            Ids(QStringLiteral("SELECT VerleihlandID FROM qryVerleihland WHERE AnzahlOrte > 0")));
  EXPECT_TRUE(Keys(form.Controls().VerleihlandComboBox).contains(2));
  EXPECT_EQ(form.Controls().VerleihlandComboBox->ItemKey(), 1);
  // isHidden() and not isVisible(): children of a window that has not been shown count as not
  // visible, so isVisible() would be false for every field.
  EXPECT_TRUE(form.Controls().VerleihComboBox->isHidden());
  EXPECT_TRUE(form.Controls().VerleihLabel->isHidden());
  // SQLWhere() must come before the checks on Ergebnis(), because it reads the controls and fills
  // the result fields as it goes.
  EXPECT_EQ(form.SQLWhere(), kStandard);
  EXPECT_EQ(form.Ergebnis().VerleihlandID, 1);
  // No selection reads as -1, while Cancel leaves 0 in the same field. Code using the result has
  // to treat both as no film.
  EXPECT_EQ(form.Ergebnis().FilmID, -1);
  EXPECT_EQ(form.Ergebnis().TBNr, 0);
  EXPECT_EQ(form.Ergebnis().strSpielwoche, QString());
  EXPECT_EQ(Anzahl(form.SQLWhere()), 3);
}

TEST_F(TEinsatzFilterTest, FieldsReadIntoTheClauseAndBadTextIsRefusedInGerman)
{
  TEinsatzFilterForm form;
  Ui::EinsatzFilterForm& ui = form.Controls();
  ui.TBWocheEdit->setText(QStringLiteral("45"));
  ui.TerminVonEdit->setText(QStringLiteral("01.11.2024"));
  ui.TBStatusComboBox->setCurrentIndex(2);
  form.show();
  Waehle(ui.FilmComboBox, FilmID);
  // The typed 01.11.2024 has to come out as DATE '2024-11-01', and status 2 adds its condition
  // without the archive test. The film key varies per run and is therefore put into the expected
  // text.
  const QString where = form.SQLWhere();
  EXPECT_EQ(where, QStringLiteral(" WHERE EinsatzID > 0 AND TBWoche = 45 AND TBStatusNeu <> 0 AND TerminVon >= "
                                  "DATE '2024-11-01' AND qryEinsatz.FilmID = %1 AND qryEinsatz.VerleihlandID = 1 "
                                  "AND 1=1 ")
                       .arg(FilmID));
  EXPECT_EQ(form.Ergebnis().TBWoche, 45);
  EXPECT_EQ(form.Ergebnis().FilmID, FilmID);
  EXPECT_EQ(form.Ergebnis().TBStatusAuswahl, 2);
  EXPECT_EQ(form.Ergebnis().TerminVon.date(), QDate(2024, 11, 1));
  EXPECT_EQ(Anzahl(where), 1);

  ui.TerminBisEdit->setText(QStringLiteral("31.02.2024"));
  // Called directly, SQLWhere() throws instead of showing a message. The OK button turns the same
  // kind of error into a message, as the next test shows.
  ExpectThrowsWithMessage<ENoxError>([&] { form.SQLWhere(); },
                                     QStringLiteral("Ungültiges Datum im Feld „Termin bis“: „31.02.2024“"));
  // the failed reading changed nothing
  EXPECT_EQ(form.Ergebnis().TBWoche, 45);
  EXPECT_EQ(ui.TerminBisEdit->text(), QStringLiteral("31.02.2024"));
}

// What no calendar has is refused at OK with a message naming the field by its label: the dialog
// stays open on that field with the text as typed. Good values close the dialog.
TEST_F(TEinsatzFilterTest, ImpossibleWeeksAndDatesAreRefusedAtOk)
{
  struct TFall
  {
    // Object name of the edit in the form, looked up with findChild(). The messages use the
    // label's text instead, so TerminVonEdit appears there as "Termin".
    const char* Feld;
    const char* Text;
    const char* Meldung; // empty: accepted
  };
  // The values sit on both sides of the limits: weeks 0 and 54 are refused, 1 and 53 accepted; 29
  // February is refused in 2026 and accepted in the leap year 2028. 01.01.1850 is a real date, so
  // its message adds the permitted years.
  const TFall faelle[] = {
      {"TBWocheEdit", "0", "\"0\" ist keine gültige Woche für TB-Woche: erlaubt sind 1 bis 53."},
      {"TBWocheEdit", "54", "\"54\" ist keine gültige Woche für TB-Woche: erlaubt sind 1 bis 53."},
      {"TBWocheEdit", "99", "\"99\" ist keine gültige Woche für TB-Woche: erlaubt sind 1 bis 53."},
      {"TBWocheEdit", "x1", "\"x1\" ist keine gültige Zahl für TB-Woche."},
      {"TBWocheEdit", "53", ""},
      {"TBWocheEdit", "1", ""},
      {"TBJahrEdit", "24", "\"24\" ist kein gültiges Jahr für TB-Jahr: erlaubt sind 1900 bis 2100."},
      {"TBJahrEdit", "20240", "\"20240\" ist kein gültiges Jahr für TB-Jahr: erlaubt sind 1900 bis 2100."},
      {"TBJahrEdit", "2024", ""},
      {"TerminVonEdit", "32.13.2026", "Ungültiges Datum im Feld „Termin“: „32.13.2026“"},
      {"TerminVonEdit", "31.02.2026", "Ungültiges Datum im Feld „Termin“: „31.02.2026“"},
      {"TerminVonEdit", "01.01.1850",
       "Ungültiges Datum im Feld „Termin“: „01.01.1850“ (das Jahr muss zwischen 1900 und 2100 liegen)"},
      {"TerminVonEdit", "28.02.2026", ""},
      {"TerminBisEdit", "29.02.2026", "Ungültiges Datum im Feld „Termin bis“: „29.02.2026“"},
      {"TerminBisEdit", "29.02.2028", ""},
  };
  // Collects the messages the form would show, so the test can compare them without anybody
  // answering a box. It serves all cases and is emptied before each click.
  TFormServicesRecorder recorder;
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(std::string(fall.Feld) + " " + fall.Text);
    // A new form per case, so that text refused in one case cannot influence the next.
    TEinsatzFilterForm form;
    auto* feld = form.findChild<TnoxEdit*>(QString::fromLatin1(fall.Feld));
    ASSERT_NE(feld, nullptr);
    form.show();
    // Without an active window QApplication::focusWidget() would not report the field, and the
    // focus check at the end of the loop could not work.
    QApplication::setActiveWindow(&form);
    feld->setText(QString::fromLatin1(fall.Text));
    recorder.Messages.clear();
    form.Controls().OKButton->click();
    // The messages hold umlauts and German quotation marks and are decoded as UTF-8; field names
    // and typed texts are plain ASCII.
    const QString meldung = QString::fromUtf8(fall.Meldung);
    if (meldung.isEmpty()) {
      EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
      EXPECT_EQ(form.result(), QDialog::Accepted);
      EXPECT_FALSE(form.isVisible());
      continue;
    }
    // Exactly one message is expected: a second one, perhaps from another field, would fail the
    // comparison too.
    EXPECT_EQ(recorder.Messages, QStringList{meldung});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(feld->text(), QString::fromLatin1(fall.Text));
    EXPECT_EQ(QApplication::focusWidget(), feld);
  }
}

// A play week typed into the filter's picker that is no date is refused in the same way.
TEST_F(TEinsatzFilterTest, AnImpossiblePlayWeekKeepsTheDialogOpen)
{
  TFormServicesRecorder recorder;
  TEinsatzFilterForm form;
  form.show();
  QApplication::setActiveWindow(&form);
  TnoxComboBox* woche = form.Controls().SpielwocheSelectionFrame->SpielwocheComboBox();
  // Deselects first, because setEditText() changes the text but not the current index. Otherwise
  // the frame could still see the previously selected week behind the typed text.
  woche->setCurrentIndex(-1);
  woche->setEditText(QStringLiteral("32.13.2026"));
  form.Controls().OKButton->click();
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Ungültiges Datum im Feld „Spielwoche“: „32.13.2026“")});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(woche->currentText(), QStringLiteral("32.13.2026"));
}

// Follows the cascade in its two steps: a change of the upper list empties the lists below it, and
// leaving the field fills them again for the new choice.
TEST_F(TEinsatzFilterTest, CountryDistrictTownAndChainCascade)
{
  TEinsatzFilterForm form;
  Ui::EinsatzFilterForm& ui = form.Controls();
  form.show();
  // country 1 is chosen, but the lists keep all rows until the country changes
  const QList<int> alleBezirke = Ids(QStringLiteral("SELECT BezirkID FROM Bezirk"));
  const QList<int> alleOrte = Ids(QStringLiteral("SELECT OrtID FROM Ort"));
  EXPECT_EQ(Keys(ui.BezirkComboBox), alleBezirke);

  Waehle(ui.VerleihlandComboBox, 2);
  EXPECT_EQ(ui.BezirkComboBox->count(), 1); // emptied on the change: only the no-selection entry
  EXPECT_EQ(ui.TheaterComboBox->count(), 1);
  form.VerleihlandComboBoxExitChange();
  EXPECT_EQ(Keys(ui.BezirkComboBox), Ids(QStringLiteral("SELECT BezirkID FROM Bezirk WHERE VerleihlandID = 2")));
  EXPECT_TRUE(Keys(ui.BezirkComboBox).contains(BezirkTirol));
  EXPECT_FALSE(Keys(ui.BezirkComboBox).contains(BezirkNord));
  // Ort itself holds just the district, so the expected towns are read from qryOrt, which also has
  // the country.
  EXPECT_EQ(Keys(ui.OrtComboBox), Ids(QStringLiteral("SELECT OrtID FROM qryOrt WHERE VerleihlandID = 2")));
  EXPECT_TRUE(Keys(ui.OrtComboBox).contains(OrtInnsbruck));
  EXPECT_EQ(ui.SpielwocheSelectionFrame->LandID(), 2);
  EXPECT_EQ(ui.SpielwocheSelectionFrame->SQLWhere(), QString()); // still no week chosen

  // the no-selection entry drops the country condition and lists all districts and towns
  ui.VerleihlandComboBox->SelectItem(0);
  form.VerleihlandComboBoxExitChange();
  EXPECT_EQ(Keys(ui.BezirkComboBox), alleBezirke);
  EXPECT_EQ(Keys(ui.OrtComboBox), alleOrte);
  EXPECT_EQ(form.SQLWhere(), QStringLiteral(" WHERE EinsatzID > 0 AND 1=1 "));

  Waehle(ui.BezirkComboBox, BezirkNord);
  form.BezirkComboBoxExitChange();
  EXPECT_EQ(Keys(ui.OrtComboBox), QList<int>({OrtFlensburg}));
  // no town chosen: the district's cinemas
  EXPECT_EQ(Keys(ui.TheaterComboBox), QList<int>({Kino.TheaterID}));
  Waehle(ui.OrtComboBox, OrtFlensburg);
  form.OrtComboBoxExitChange();
  EXPECT_EQ(Keys(ui.TheaterComboBox), QList<int>({Kino.TheaterID}));
  Waehle(ui.TheaterComboBox, Kino.TheaterID);
  // District, town and cinema now all stand in the clause together. They describe the same place,
  // so all three engagements remain.
  EXPECT_EQ(Anzahl(form.SQLWhere()), 3);

  Waehle(ui.KonzernComboBox, KonzernID);
  EXPECT_EQ(ui.BetreiberComboBox->count(), 1);
  form.KonzernComboBoxExitChange();
  EXPECT_EQ(Keys(ui.BetreiberComboBox), QList<int>({KettenBetreiber}));
  Waehle(ui.BetreiberComboBox, KettenBetreiber);
  // The cinema is still chosen, and it does not belong to the chain's operator, so the two
  // conditions exclude each other.
  EXPECT_EQ(Anzahl(form.SQLWhere()), 0);
}

TEST_F(TEinsatzFilterTest, CancelKeepsTheControlsAndAllesNeuResets)
{
  TEinsatzFilterForm form;
  Ui::EinsatzFilterForm& ui = form.Controls();
  form.show();
  ui.TBWocheEdit->setText(QStringLiteral("45"));
  ui.TBJahrEdit->setText(QStringLiteral("2024"));
  ui.TBStatusComboBox->setCurrentIndex(14);
  Waehle(ui.FilmComboBox, FilmID);
  Waehle(ui.VerleihlandComboBox, 2);
  form.VerleihlandComboBoxExitChange();
  Waehle(ui.KonzernComboBox, KonzernID);
  form.KonzernComboBoxExitChange();
  // The 0 is a key looked up with findData(), not the position of the no-selection entry; for this
  // field 0 is a value the clause filters on.
  Waehle(ui.FoerderkopieComboBox, 0);
  ui.SpielwocheSelectionFrame->SpielwocheComboBox()->setCurrentIndex(3);
  // Reads the form before Cancel for two reasons: the result fields must be filled for their
  // zeroing to show, and the clause is needed to compare with the reopened dialog.
  const QString vorher = form.SQLWhere();
  const QString woche = form.Ergebnis().strSpielwoche;
  EXPECT_FALSE(woche.isEmpty());
  EXPECT_EQ(form.Ergebnis().TBJahr, 2024);

  form.AbbrechenButtonClick();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(form.Ergebnis().TBWoche, 0);
  EXPECT_EQ(form.Ergebnis().TBJahr, 0);
  EXPECT_EQ(form.Ergebnis().FilmID, 0);
  EXPECT_EQ(form.Ergebnis().TBStatusAuswahl, 14); // not among the fields Cancel zeroes
  // the next opening starts from the same fields
  form.show();
  EXPECT_EQ(ui.TBWocheEdit->text(), QStringLiteral("45"));
  EXPECT_EQ(ui.FilmComboBox->ItemKey(), FilmID);
  EXPECT_EQ(ui.VerleihlandComboBox->ItemKey(), 2);
  // Reading again fills the zeroed result fields from the untouched controls, so the clause, the
  // play week included, must be identical to the one before Cancel.
  EXPECT_EQ(form.SQLWhere(), vorher);
  EXPECT_EQ(form.Ergebnis().strSpielwoche, woche);

  Waehle(ui.TheaterComboBox, Kino.TheaterID);
  form.ResetButtonClick();
  EXPECT_EQ(ui.TBWocheEdit->text(), QString());
  EXPECT_EQ(ui.TBJahrEdit->text(), QString());
  EXPECT_EQ(ui.TBStatusComboBox->currentIndex(), 0);
  EXPECT_EQ(ui.VerleihlandComboBox->ItemKey(), 1);
  // After the reset the districts are limited to country 1. A newly opened dialog also has country
  // 1 chosen but lists every district until the country changes.
  EXPECT_EQ(Keys(ui.BezirkComboBox), Ids(QStringLiteral("SELECT BezirkID FROM Bezirk WHERE VerleihlandID = 1")));
  EXPECT_TRUE(Keys(ui.BezirkComboBox).contains(BezirkSued));
  EXPECT_EQ(ui.KonzernComboBox->currentIndex(), 0);
  EXPECT_EQ(ui.FoerderkopieComboBox->currentIndex(), 0);
  EXPECT_EQ(Keys(ui.BetreiberComboBox).size(), ExecSQL(QStringLiteral("SELECT count(*) FROM Betreiber")));
  // the cinema, kind of performance and distributor stay
  EXPECT_EQ(ui.TheaterComboBox->ItemKey(), Kino.TheaterID);
  // The play week, film, status and subsidised copy have gone from the clause as well; the cinema
  // is the one choice that survives next to the default country.
  EXPECT_EQ(form.SQLWhere(), QStringLiteral(" WHERE EinsatzID > 0 AND qryEinsatz.TheaterID = %1 AND "
                                            "qryEinsatz.VerleihlandID = 1 AND 1=1 ")
                                 .arg(Kino.TheaterID));
}

TEST_F(TEinsatzFilterTest, ShowingRefillsTheListsAndKeepsTheChoices)
{
  fCaches->Container()->SetSyncPeriod(std::chrono::milliseconds(0)); // every reading looks for changes
  TEinsatzFilterForm form;
  Ui::EinsatzFilterForm& ui = form.Controls();
  form.show();
  Waehle(ui.FilmComboBox, FilmID);
  form.hide();
  // master data changed while the dialog was closed
  const int neuerFilm = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                              "('Neu im Verleih', 'Aaa Neu', 4712, 1) RETURNING FilmID"));
  form.show();
  EXPECT_TRUE(Keys(ui.FilmComboBox).contains(neuerFilm));
  // The new film may stand ahead of the chosen one and move its position. The key must therefore
  // be restored by searching for it, not by keeping the old index.
  EXPECT_EQ(ui.FilmComboBox->ItemKey(), FilmID);
  EXPECT_EQ(ui.FilmComboBox->currentIndex(), ui.FilmComboBox->findData(FilmID));
}

TEST_F(TEinsatzFilterTest, EnterMovesOnOrClosesWithOk)
{
  TEinsatzFilterForm form;
  Ui::EinsatzFilterForm& ui = form.Controls();
  form.show();
  QApplication::setActiveWindow(&form);
  ui.TBWocheEdit->setFocus();
  // Return in an edit acts like Tab: the focus goes to the next field and the dialog stays open.
  // On the OK button the same key closes it.
  QTest::keyClick(ui.TBWocheEdit, Qt::Key_Return);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), ui.TBJahrEdit);

  ui.OKButton->setFocus();
  QTest::keyClick(ui.OKButton, Qt::Key_Return);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);

  Session().EnterMenuChecked = true; // "Enter-Taste schließt Dialog"
  form.show();
  // Hiding the dialog took away its active state, so it has to be activated again before a field
  // can hold the focus.
  QApplication::setActiveWindow(&form);
  ui.TBJahrEdit->setFocus();
  // Key_Enter is the one on the numeric keypad, Key_Return the main one; the test uses both. With
  // the option on, the key closes the dialog from an edit as well.
  QTest::keyClick(ui.TBJahrEdit, Qt::Key_Enter);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(TEinsatzFilterTest, TheTwoCustomerDatabasesAreSettings)
{
  const int andererVerleih = Insert(QStringLiteral(
      "INSERT INTO Verleih (VName, VKurzname, IsVerleih) VALUES ('Anderer', 'And', 1) RETURNING VerleihID"));
  {
    QSettings settings = ProgramSettings();
    // The setting names a database, and the form compares it with the current one. Writing it in
    // capitals shows that the comparison ignores case. It must be set before the form is built.
    settings.setValue(QStringLiteral("Einstellungen/EinsatzFilterDialog/DatenbankLand2"),
                      Session().Datenbankname().toUpper());
  }
  {
    TEinsatzFilterForm form;
    EXPECT_TRUE(EinsatzFilterDatenbanken().Land2);
    EXPECT_EQ(form.Controls().VerleihlandComboBox->ItemKey(), 2);
    // For this database the districts are already limited to country 2 on opening, without the
    // country field being changed or left.
    EXPECT_EQ(Keys(form.Controls().BezirkComboBox),
              Ids(QStringLiteral("SELECT BezirkID FROM Bezirk WHERE VerleihlandID = 2")));
    EXPECT_EQ(form.Controls().SpielwocheSelectionFrame->LandID(), 2);
    EXPECT_EQ(form.SQLWhere(), QStringLiteral(" WHERE EinsatzID > 0 AND qryEinsatz.VerleihlandID = 2 AND 1=1 "));
    EXPECT_TRUE(form.Controls().VerleihComboBox->isHidden());
  }
  {
    QSettings settings = ProgramSettings();
    // Removed before the other setting is written, so that the second form meets one special case
    // at a time and starts with country 1 again.
    settings.remove(QStringLiteral("Einstellungen/EinsatzFilterDialog/DatenbankLand2"));
    settings.setValue(QStringLiteral("Einstellungen/EinsatzFilterDialog/DatenbankVerleih"), Session().Datenbankname());
  }
  TEinsatzFilterForm form;
  form.show();
  EXPECT_FALSE(form.Controls().VerleihComboBox->isHidden());
  EXPECT_EQ(form.Controls().VerleihlandComboBox->ItemKey(), 1);
  // the distributor limits the films once left
  Waehle(form.Controls().VerleihComboBox, andererVerleih);
  EXPECT_EQ(form.Controls().FilmComboBox->count(), 1);
  form.VerleihComboBoxExitChange();
  // The distributor inserted above has no films, so leaving the field must give an empty list and
  // not fall back to all films.
  EXPECT_EQ(Keys(form.Controls().FilmComboBox), QList<int>());
  Waehle(form.Controls().VerleihComboBox, 1);
  form.VerleihComboBoxExitChange();
  EXPECT_EQ(Keys(form.Controls().FilmComboBox), Ids(QStringLiteral("SELECT FilmID FROM Film WHERE VerleihID = 1")));
  EXPECT_TRUE(Keys(form.Controls().FilmComboBox).contains(FilmID));
  // this database preselects the current play week
  const QString where = form.SQLWhere();
  EXPECT_FALSE(form.Ergebnis().strSpielwoche.isEmpty());
  // Trimmed because the clause sets its own blanks around the play week, as the text comparison
  // further up shows.
  EXPECT_TRUE(where.contains(form.Ergebnis().strSpielwoche.trimmed()));
  EXPECT_TRUE(where.contains(QStringLiteral(" AND qryEinsatz.VerleihID = 1 ")));
  EXPECT_NO_THROW(Anzahl(where));
  KeepScreenshot(form, QStringLiteral("engfilter-filter-verleih.png"));
}

// The form as a user fills it: the play week and the chosen status stand in sight, whole, beside
// the buttons that apply them.
TEST_F(TEinsatzFilterTest, FilledFormShowsItsValues)
{
  TEinsatzFilterForm form;
  form.show();
  form.Controls().TBWocheEdit->setText(QStringLiteral("45"));
  form.Controls().TBStatusComboBox->setCurrentIndex(3);
  // Lets the pending layout and paint events of the shown form run first, so that the picture and
  // the widgets' positions match.
  QApplication::processEvents();
  const QImage picture = form.grab().toImage();
  ExpectSeen(form.Controls().TBWocheEdit, picture);
  ExpectTextFits(form.Controls().TBWocheEdit, QStringLiteral("45"), 6);
  ExpectSeen(form.Controls().TBStatusComboBox, picture);
  EXPECT_FALSE(form.Controls().TBStatusComboBox->currentText().isEmpty());
  // Looks at every visible button, including ones added to the form later. Hidden ones are left
  // out because they cannot appear in the picture.
  for (QPushButton* button : form.findChildren<QPushButton*>())
    if (button->isVisibleTo(&form))
      ExpectSeen(button, picture);
  KeepScreenshot(form, QStringLiteral("engfilter-filter.png"));
}

} // namespace
