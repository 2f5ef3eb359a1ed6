// The cinema editor: a new cinema with its address, office contact and running number, the operator
// made from a cinema without one, copies, bad input refused before anything is written, a failing
// save that leaves nothing behind, an edited cinema's shared address and limited town list, the
// adapted booking confirmations after a change of recipient, and pictures of it.

#include "TheaterTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include "framework/controls/TnoxCheckBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "masterdata/KontaktBearbeitenFrameUnit.h"
#include "masterdata/OrtDatenUnit.h"
#include "support/ModalDriver.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <iterator>

namespace {

// Row() is read back as one text with the values parted by "|", so the order here is the order of
// the expected string: for the first test BetreiberID is 3, FFANr 4711, Garantie 0.00, Zone 2, and
// TBEmpfaenger and TBVersandart end the row with 1 and 2. Adding or moving a column means changing
// that string in step.
const QString kTheaterSpalten =
    QStringLiteral("Theater, BetreiberID, KlassifizierungID, StatusID, ProgrammID, BearbeiterID, VPFFirmaID, "
                   "EDeliveryLagerID, EDINr, FFANr, AbspielringNr, Garantie, Zone, Abrechnungsziel, Zahlungsziel, "
                   "TBEmpfaenger, TBVersandart");

// Address and office contact of a cinema as one text: "street|postcode|town|contact".
QString AdresseUndKontakt(int theaterID)
{
  // Inner joins: a cinema whose address or contact key has no matching row gives no row at all
  // rather than a partial text. A NULL in one of the four columns makes the whole concatenation
  // NULL.
  return ExecSQLString(QStringLiteral("SELECT a.Strasse || '|' || a.PLZ || '|' || a.OrtID || '|' || k.Kontakt "
                                      "FROM Theater t JOIN Adresse a ON a.AdresseID = t.AdresseID "
                                      "JOIN Kontakt k ON k.KontaktID = t.KontaktID WHERE t.TheaterID = ?"),
                       {theaterID});
}

// The statement must have exactly one placeholder, which takes the key.
int Wert(const QString& sql, int id)
{
  return ExecSQLInt(sql, {id});
}

} // namespace

// ---- new cinemas ---------------------------------------------------------------------------------

TEST_F(TTheaterTest, NewCinemaGetsItsAddressOfficeContactAndNextNumber)
{
  // Read before the save, because afterwards the maximum would already count the new cinema and
  // the expectation would be one too high.
  const int naechsteNr = ExecSQLInt(QStringLiteral("SELECT max(TheaterNr) + 1 FROM Theater"));
  TTheaterDatenForm form;
  // A new cinema has no key yet, hence -1. The last argument is the operator to start with; it
  // shows up below as the chosen key 3 of the operator list.
  Open(form, -1, bmNeuaufnahme, 3);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Theater neu aufnehmen"));
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("AbrechnungszielEdit"))->text(), QStringLiteral("0"));
  EXPECT_EQ(Control<TnoxRadioGroup>(form, QStringLiteral("TBVersandartRadioGroup"))->Value(), QStringLiteral("2"));
  EXPECT_EQ(Control<TnoxSearchList>(form, QStringLiteral("BetreiberIDSearchList"))->ItemKey(), 3);
  // Halls are stored with the key of their cinema, and this one gets its key only when it is
  // saved, so none can be added or edited from here.
  for (const char* button : {"HausNeuButton", "HausBearbeitenButton", "HausNeuMehrereButton"})
    EXPECT_FALSE(Control(form, QString::fromLatin1(button))->isEnabled()) << button;
  // The name goes in through Tippen because the contact field follows it: "Isar Lichtspiele" gives
  // "Büro: Isar Lichtspiele". The row read after the save shows that filling the required fields
  // leaves this text alone.
  Tippen(form, QStringLiteral("Isar Lichtspiele"));
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("xKontaktEdit"))->text(), QStringLiteral("Büro: Isar Lichtspiele"));
  Set(form, Pflichtfelder());
  form.OKButtonClick();
  // Stops the test on a refused save, since the key taken next and every row read with it depend
  // on a stored cinema. The collected messages tell why the save was refused.
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  const int id = form.ID();
  EXPECT_EQ(Row(QStringLiteral("Theater"), kTheaterSpalten, id),
            QStringLiteral("Isar Lichtspiele|3|1|1|2|2|0|0|-|4711|0|0.00|2|0|0|1|2"));
  EXPECT_EQ(Wert(QStringLiteral("SELECT TheaterNr FROM Theater WHERE TheaterID = ?"), id), naechsteNr);
  EXPECT_EQ(AdresseUndKontakt(id), QStringLiteral("Elbchaussee 1|22763|2|Büro: Isar Lichtspiele"));
  // a new cinema's booking contact is its office
  EXPECT_EQ(Wert(QStringLiteral("SELECT DispoKontaktID - KontaktID FROM Theater WHERE TheaterID = ?"), id), 0);
  EXPECT_TRUE(Recorder->Questions.isEmpty()) << Recorder->Questions.join(QLatin1Char('|')).toStdString();
}

// "wie Betreiber" takes the operator's office instead of a contact of the cinema's own; it is offered
// only while an operator is chosen.
TEST_F(TTheaterTest, LikeOperatorTakesTheOperatorsOfficeContact)
{
  TTheaterDatenForm form;
  Open(form, -1, bmNeuaufnahme, -1);
  auto* wieBetreiber = Control<TnoxCheckBox>(form, QStringLiteral("KontaktWieBetreiberCheckBox"));
  EXPECT_FALSE(wieBetreiber->isEnabled());
  // Opened without an operator, the form has the check box disabled; choosing operator 3 is what
  // enables it, so the choice has to come before the box is ticked.
  WaehleBetreiber(form, 3);
  ASSERT_TRUE(wieBetreiber->isEnabled());
  wieBetreiber->setChecked(true);
  // isHidden asks about the frame itself. isVisible would also be false if merely a parent were
  // not shown.
  EXPECT_TRUE(Control<TKontaktBearbeitenFrame>(form, QStringLiteral("KontaktBearbeitenFrame"))->isHidden());
  Tippen(form, QStringLiteral("Alpenlicht Pasing"));
  Set(form, Pflichtfelder());
  // Counted just before the save: the same count afterwards, together with contact key 4 on the
  // new cinema, shows that the operator's existing contact was linked and no copy of it was
  // inserted.
  const int kontakte = Rows(QStringLiteral("Kontakt"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(Wert(QStringLiteral("SELECT KontaktID FROM Theater WHERE TheaterID = ?"), form.ID()), 4);
  EXPECT_EQ(Rows(QStringLiteral("Kontakt")), kontakte);
}

// Without an operator the user is asked whether one is to be made of the cinema's data; only Yes
// saves. A name of 50 characters makes an operator name cut to the 50 an operator's name holds.
TEST_F(TTheaterTest, CinemaWithoutOperatorMakesOneOnlyWhenAskedYes)
{
  const QString name = QStringLiteral("Lichtspieltheater am Großen Garten in Dresden-Mitt");
  // The cut expected below rests on this length: "FTB " takes 4 of the 50 characters, which leaves
  // 46 for the name, so the closing "Mitt" falls away and the operator's name ends in "Dresden-".
  ASSERT_EQ(name.size(), 50);
  struct TCase
  {
    const char* Name;
    TnoxAntwort Antwort;
    bool Gespeichert;
  };
  const TCase cases[] = {
      {"Ja", TnoxAntwort::Ja, true}, {"Nein", TnoxAntwort::Nein, false}, {"Abbrechen", TnoxAntwort::Abbrechen, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The recorder outlives the single case, so questions of the case before would otherwise be
    // compared again. One answer is laid ready for the one question expected.
    Recorder->Questions.clear();
    Recorder->YesNoCancelAnswers = {c.Antwort};
    // Taken before the dialog opens, so that for No and Cancel the comparison covers everything
    // done between opening and refusing.
    const QString vorher = Bestand();
    TTheaterDatenForm form;
    Open(form, -1, bmNeuaufnahme, -1);
    Tippen(form, name);
    Set(form, Pflichtfelder());
    form.OKButtonClick();
    // Comparing the whole list checks the wording and also that the question came exactly once.
    EXPECT_EQ(Recorder->Questions,
              QStringList(QStringLiteral("Achtung!: Sie haben keinen Betreiber angegeben. Soll ein Betreiber mit den "
                                         "Daten des Theaters erzeugt werden?")));
    EXPECT_TRUE(Recorder->Messages.isEmpty() && Recorder->Errors.isEmpty()) << Meldungen();
    // No and Cancel have the same outcome: the dialog stays open with nothing written, and the
    // test has to close it itself before the next case.
    if (!c.Gespeichert) {
      EXPECT_TRUE(form.isVisible());
      EXPECT_EQ(Bestand(), vorher);
      form.reject();
      continue;
    }
    ASSERT_EQ(form.result(), QDialog::Accepted);
    // The dialog hands back the cinema's key, not the operator's, so the new operator is found
    // through the cinema. Its note holds the full name even though its own name is cut. The count
    // further down also demands a contact key above 0, so that matching zero keys do not pass for
    // a shared contact.
    const int betreiber = Wert(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), form.ID());
    EXPECT_EQ(Row(QStringLiteral("Betreiber"),
                  QStringLiteral("Betreiber, KonzernID, MahnungEmpfaenger, Gesperrt, Organschaft, Notiz"), betreiber),
              QStringLiteral("FTB ") + name.left(46) + QStringLiteral("|0|0|0|0|Automatisch erzeugt aus Theater: ")
                  + name);
    // the operator shares the cinema's address row and office, which is its accounting contact too
    EXPECT_EQ(
        ExecSQLInt(QStringLiteral("SELECT count(*) FROM Betreiber b JOIN Theater t ON t.BetreiberID = b.BetreiberID "
                                  "WHERE t.TheaterID = ? AND b.AdresseID = t.AdresseID AND b.KontaktID = t.KontaktID "
                                  "AND b.BuHKontaktID = t.KontaktID AND t.KontaktID > 0"),
                   {form.ID()}),
        1);
  }
}

TEST_F(TTheaterTest, AutomaticOperatorNameIsCutToFiftyCharacters)
{
  EXPECT_EQ(AutoBetreiberName(QStringLiteral("Roxy")), QStringLiteral("FTB Roxy"));
  // The limit from both sides: 4 + 46 characters give exactly 50 and nothing is cut, while 47
  // would give 51 and lose the last one.
  EXPECT_EQ(AutoBetreiberName(QString(46, QLatin1Char('x'))).size(), 50);
  EXPECT_EQ(AutoBetreiberName(QString(47, QLatin1Char('x'))), QStringLiteral("FTB ") + QString(46, QLatin1Char('x')));
}

// ---- copies --------------------------------------------------------------------------------------

TEST_F(TTheaterTest, CopyGetsTheNextNameNumberContactAndAnAddressOfItsOwn)
{
  struct TCase
  {
    const char* Name;
    const char* Kopie;
  };
  // A name without a number gets "(2)", an existing number is raised by one, and a space before
  // the bracket is kept or left out as in the source. 9 to 10 shows that the number is counted up
  // as a whole and may grow by a digit.
  const TCase cases[] = {{"Alpenlicht München", "Alpenlicht München(2)"},
                         {"Alpenlicht (2)", "Alpenlicht (3)"},
                         {"Alpenlicht(9)", "Alpenlicht(10)"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Renames the source cinema itself. The last case leaves it as "Alpenlicht(9)", which is why
    // the copy saved further down is expected to be called "Alpenlicht(10)"; reordering the cases
    // changes that expectation.
    ExecSQLCommand(QStringLiteral("UPDATE Theater SET Theater = ? WHERE TheaterID = 4"), {QString::fromUtf8(c.Name)});
    TTheaterDatenForm form;
    Open(form, 4, bmKlonung, 3);
    EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("TheaterEdit"))->text(), QString::fromUtf8(c.Kopie));
    // Each trial copy is dropped unsaved, so the loop uses up no cinema number and adds no cinema.
    form.reject();
  }

  const int naechsteNr = ExecSQLInt(QStringLiteral("SELECT max(TheaterNr) + 1 FROM Theater"));
  TTheaterDatenForm form;
  Open(form, 4, bmKlonung, 3);
  // These values belong to the source alone. The EDI number could not be carried over in any case,
  // as a unique constraint on it refuses a second cinema with the same one.
  for (const char* edit : {"EDINrEdit", "FFANrEdit", "StrasseEdit", "PLZEdit"})
    EXPECT_TRUE(Control<TnoxEdit>(form, QString::fromLatin1(edit))->text().isEmpty()) << edit;
  // -1 is the key of a list with nothing chosen. Saving in this state would be refused, so the
  // copy needs a town of its own.
  EXPECT_EQ(Control<TnoxComboBox>(form, QStringLiteral("OrtIDComboBox"))->ItemKey(), -1);
  EXPECT_TRUE(Control<TnoxSearchList>(form, QStringLiteral("BetreiberIDSearchList"))->ReadOnly());
  for (const char* button : {"HausNeuButton", "HausBearbeitenButton", "HausNeuMehrereButton"})
    EXPECT_FALSE(Control(form, QString::fromLatin1(button))->isEnabled()) << button;
  // Supplies what the copy starts without, and a new contact name. The EDI number is left empty on
  // purpose and reads back as "-".
  Set(form, {{"FFANrEdit", "4712"},
             {"StrasseEdit", "Leopoldstraße 7"},
             {"PLZEdit", "80802"},
             {"OrtIDComboBox", 3},
             {"xKontaktEdit", "Büro: Kopie"}});
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  const int kopie = form.ID();
  // Had the copy been written over its source, the comparisons below would be reading cinema 4
  // itself, so the test ends here in that case.
  ASSERT_NE(kopie, 4);
  EXPECT_EQ(Row(QStringLiteral("Theater"),
                QStringLiteral("Theater, BetreiberID, KlassifizierungID, EDINr, FFANr, TheaterNr"), kopie),
            QStringLiteral("Alpenlicht(10)|3|1|-|4712|%1").arg(naechsteNr));
  EXPECT_EQ(AdresseUndKontakt(kopie), QStringLiteral("Leopoldstraße 7|80802|3|Büro: Kopie"));
  // the source keeps its own rows, and the address it shares with its chain and operator
  EXPECT_EQ(AdresseUndKontakt(4), QStringLiteral("Sonnenstraße 12|80331|3|Markus Huber"));
  // Contact 4 still serves a single cinema, the source, so the copy was given a contact row of its
  // own. The next count asks the same of the copy's address.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Theater WHERE KontaktID = 4")), 1);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Theater WHERE AdresseID = "
                                      "(SELECT AdresseID FROM Theater WHERE TheaterID = ?)"),
                       {kopie}),
            1);
}

// As the network browser opens the editor: the key comes back from ShowMe, the new one after a new
// cinema or a copy, the same after an edit.
TEST_F(TTheaterTest, ShowMeHandsBackTheKeyOfTheSavedCinema)
{
  struct TCase
  {
    const char* Name;
    int ID;
    noxBearbeitungsModus Modus;
    int ID2;
  };
  const TCase cases[] = {
      {"neu", -1, bmNeuaufnahme, 3}, {"kopiert", 4, bmKlonung, 3}, {"bearbeitet", 4, bmBearbeitung, -1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTheaterDatenForm form;
    // ShowMe returns when the dialog has been closed, so the driver has to be in place before the
    // call. It works on the dialog while ShowMe is waiting and ends it with OK.
    TModalDriver driver([](TTheaterDatenForm* dialog) {
      // Only a new cinema needs a name typed; a copy arrives with one made from its source. The
      // edited cinema is confirmed without any change and must still hand back its key.
      if (dialog->Modus() == bmNeuaufnahme)
        Tippen(*dialog, QStringLiteral("Kino am Park"));
      if (dialog->Modus() != bmBearbeitung)
        Set(*dialog, Pflichtfelder());
      dialog->OKButtonClick();
    });
    // ShowMe takes the key and writes the saved one back into the same variable, so it gets a copy
    // and the table of cases stays untouched.
    int id = c.ID;
    ASSERT_TRUE(form.ShowMe(id, c.Modus, QString(), c.ID2)) << Meldungen();
    // Compares two truths: an edit has to return 4, and a new cinema or a copy has to return
    // something other than 4.
    EXPECT_EQ(id == 4, c.Modus == bmBearbeitung);
    // Reading the row by the returned key proves that it names a stored cinema. Operator 3 fits
    // all three cases: it is passed in for the first two and is already that of cinema 4.
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {id}), 3);
  }
}

// The town list's new button opens the town editor and chooses the town made there.
TEST_F(TTheaterTest, TownListOpensTheTownEditor)
{
  TTheaterDatenForm form;
  Open(form, -1, bmNeuaufnahme, 3);
  // Waits for the town editor, not the cinema form, and must exist before DoNew, which opens that
  // editor from the list.
  TModalDriver driver([](TOrtDatenForm* ort) {
    Set(*ort, {{"OrtEdit", "Potsdam"}, {"BezirkIDComboBox", 4}});
    ort->OKButtonClick();
  });
  auto* orte = Control<TnoxComboBox>(form, QStringLiteral("OrtIDComboBox"));
  orte->DoNew();
  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(orte->currentText(), QStringLiteral("Potsdam"));
  // The town is already stored while the cinema form is still open. Rejecting the form afterwards
  // gives up the cinema alone.
  EXPECT_EQ(orte->ItemKey(), ExecSQLInt(QStringLiteral("SELECT OrtID FROM Ort WHERE Ort = 'Potsdam'")));
  form.reject();
}

// ---- bad input -----------------------------------------------------------------------------------

TEST_F(TTheaterTest, ZoneAndTownAreCheckedBeforeAnythingIsWritten)
{
  struct TCase
  {
    const char* Name;
    TEingaben Eingaben;
    const char* Meldung; // none: saved
  };
  // 0 and 6 are the ends of the permitted range and are saved, 7 is the first value beyond it. An
  // empty zone is reported as missing input, not as out of range, and a town key of -1 stands for
  // no choice.
  const TCase cases[] = {
      {"Zone 0", {{"ZoneEdit", "0"}}, nullptr},
      {"Zone 6", {{"ZoneEdit", "6"}}, nullptr},
      {"Zone 7", {{"ZoneEdit", "7"}}, "Zone: Zone muss zwischen 0 und 6 liegen"},
      {"Zone 12", {{"ZoneEdit", "12"}}, "Zone: Zone muss zwischen 0 und 6 liegen"},
      {"Zone leer", {{"ZoneEdit", ""}}, "Zone: Eingabe erforderlich"},
      {"ohne Ort", {{"OrtIDComboBox", -1}}, "OrtID: keine gültige Auswahl"},
      {"FFA-Nr keine Zahl", {{"FFANrEdit", "12a"}}, "FFA-Nr: 12a ist keine gültige Ganzzahl"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Recorder->Messages.clear();
    const QString vorher = Bestand();
    TTheaterDatenForm form;
    Open(form, -1, bmNeuaufnahme, 3);
    Tippen(form, QStringLiteral("Zonenkino"));
    Set(form, Pflichtfelder());
    // Applied after the required fields so that the case's value replaces the good one. Everything
    // else on the form is valid, which leaves one possible complaint.
    Set(form, c.Eingaben);
    form.OKButtonClick();
    if (!c.Meldung) {
      ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
      // Takes the expected zone from the first input of the case, so a case that is to be saved
      // must list its zone first.
      EXPECT_EQ(Wert(QStringLiteral("SELECT Zone FROM Theater WHERE TheaterID = ?"), form.ID()),
                c.Eingaben.front().second.toInt());
      continue;
    }
    EXPECT_TRUE(form.isVisible());
    // Exactly one message is expected, which is why the list is emptied at the start of each case.
    // The text is a fixed heading, the field with its complaint, and a closing line break.
    ASSERT_EQ(Recorder->Messages.size(), 1) << Meldungen();
    EXPECT_EQ(Recorder->Messages.first(),
              QStringLiteral("Fehler beim Überprüfen!\n\n") + QString::fromUtf8(c.Meldung) + QLatin1Char('\n'));
    EXPECT_EQ(Bestand(), vorher);
    form.reject();
  }
}

// A save that the database refuses at the end leaves no address, contact or operator behind, and the
// dialog keeps the input so that the corrected save writes each once.
TEST_F(TTheaterTest, RefusedSaveRollsBackAddressContactAndOperatorTogether)
{
  const QString vorher = Bestand();
  // One Yes for each click on OK: the refused save leaves no operator behind, so the second
  // attempt has to ask again.
  Recorder->YesNoCancelAnswers = {TnoxAntwort::Ja, TnoxAntwort::Ja};
  TTheaterDatenForm form;
  Open(form, -1, bmNeuaufnahme, -1);
  Tippen(form, QStringLiteral("Doppelkino"));
  Set(form, Pflichtfelder());
  Set(form, QStringLiteral("EDINrEdit"), QStringLiteral("5001")); // the EDI number of the Ku'damm cinema
  form.OKButtonClick();
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(Recorder->Errors.size(), 1) << Meldungen();
  EXPECT_TRUE(Recorder->Errors.first().startsWith(QStringLiteral("Datenbankfehler: "))) << Meldungen();
  // Naming the constraint makes sure that the save failed on the duplicate EDI number and not on
  // some other database error that would look the same to the test.
  EXPECT_TRUE(Recorder->Errors.first().contains(QStringLiteral("uq__theater__edinr"), Qt::CaseInsensitive))
      << Meldungen();
  EXPECT_EQ(Bestand(), vorher);
  // A transaction left open would take the next save into it, so the refused save has to have
  // ended its own.
  EXPECT_FALSE(Session().InTransaction());

  // Only the EDI number is changed. The rest is the input kept from the first attempt, so a dialog
  // that had lost fields would fail here.
  Set(form, QStringLiteral("EDINrEdit"), QString());
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  // Bestand gives counts parted by "|". The first four go up by one and the others must stay as
  // they were, so a second address or contact left from the failed attempt would show.
  QStringList zahlen = vorher.split(QLatin1Char('|'));
  for (int i = 0; i < 4; ++i)
    zahlen[i] = QString::number(zahlen[i].toInt() + 1); // one cinema, operator, address and contact
  EXPECT_EQ(Bestand(), zahlen.join(QLatin1Char('|')));
}

// ---- edited cinemas ------------------------------------------------------------------------------

// Alpenlicht München shares its address row with its chain and its operator: its edit moves it to a
// row of its own. Its office contact is changed in place, and the caption names the contact's roles.
TEST_F(TTheaterTest, EditGivesASharedAddressARowOfItsOwnAndChangesTheContactInPlace)
{
  TTheaterDatenForm form;
  Open(form, 4, bmBearbeitung, -1);
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("StrasseEdit"))->text(), QStringLiteral("Sonnenstraße 12"));
  EXPECT_EQ(Control<QLabel>(form, QStringLiteral("LandLabel"))->text(), QStringLiteral("Deutschland"));
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("xKontaktEdit"))->text(), QStringLiteral("Markus Huber"));
  // Contact 4 fills four roles at once. Since its row is changed in place, the new name reaches
  // all of them, and the caption tells the user so beforehand.
  EXPECT_EQ(Control<QGroupBox>(form, QStringLiteral("KontaktGroupBox"))->title(),
            QStringLiteral("Ansprechpartner Konzernbüro, Betreiberbüro, Theaterbüro, Theaterdispo:"));
  EXPECT_TRUE(Control(form, QStringLiteral("KontaktWieBetreiberCheckBox"))->isHidden());
  EXPECT_TRUE(Control<TnoxSearchList>(form, QStringLiteral("BetreiberIDSearchList"))->ReadOnly());
  EXPECT_EQ(Control<QListWidget>(form, QStringLiteral("HausListBox"))->count(), 3);
  // Only street and contact name are changed; postcode 80331 and town 3 have to reach the new
  // address row from the old one.
  Set(form, {{"StrasseEdit", "Sonnenstraße 14"}, {"xKontaktEdit", "Markus Huber-Lang"}});
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(AdresseUndKontakt(4), QStringLiteral("Sonnenstraße 14|80331|3|Markus Huber-Lang"));
  // Both contact keys are still 4: the changed name was written to the existing row and no new
  // contact was linked.
  EXPECT_EQ(Row(QStringLiteral("Theater"), QStringLiteral("KontaktID, DispoKontaktID, BetreiberID"), 4),
            QStringLiteral("4|4|3"));
  // The cinema has left address row 4. The two checks after it show why it had to: that row keeps
  // the old street, and operator 3 still points to it.
  EXPECT_NE(Wert(QStringLiteral("SELECT AdresseID FROM Theater WHERE TheaterID = ?"), 4), 4);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Strasse FROM Adresse WHERE AdresseID = 4")),
            QStringLiteral("Sonnenstraße 12"));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Betreiber WHERE BetreiberID = 3 AND AdresseID = 4")), 1);
}

// An edited cinema changes its operator only through the change of operator: one without operator is
// saved as it is, without the question.
TEST_F(TTheaterTest, EditedCinemaWithoutOperatorIsNotAskedAndKeepsIt)
{
  // Key 0 stands for no operator. The row is changed directly because this test needs a saved
  // cinema in that state.
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET BetreiberID = 0 WHERE TheaterID = 7"));
  TTheaterDatenForm form;
  Open(form, 7, bmBearbeitung, -1);
  // Gives the save a change that can be read back, so the missing question cannot be explained by
  // a save that did nothing.
  Set(form, QStringLiteral("NotizMemo"), QStringLiteral("ohne Betreiber"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  EXPECT_TRUE(Recorder->Questions.isEmpty());
  EXPECT_EQ(Row(QStringLiteral("Theater"), QStringLiteral("BetreiberID, Notiz"), 7),
            QStringLiteral("0|ohne Betreiber"));
}

// Booked cinemas stay in their distribution country; others may move anywhere.
TEST_F(TTheaterTest, TownListOfABookedCinemaKeepsToItsCountry)
{
  // Joins the entries in list order, so the comparison covers the sorting as well as which towns
  // are offered.
  const auto orte = [](TTheaterDatenForm& form) {
    auto* box = Control<TnoxComboBox>(form, QStringLiteral("OrtIDComboBox"));
    QStringList namen;
    for (int i = 0; i < box->count(); ++i)
      namen << box->itemText(i);
    return namen.join(QLatin1Char(','));
  };
  const QString alle = QStringLiteral("Berlin,Graz,Hamburg,Köln,Leipzig,München,Regensburg,Salzburg,Wien,Zürich");
  struct TCase
  {
    const char* Name;
    int TheaterID;
    noxBearbeitungsModus Modus;
    QString Orte;
  };
  // The three booked cinemas split the full list by country: 6 German, 3 Austrian and 1 Swiss town
  // make the 10 in it. Köln shows that cancelled engagements do not count as booked, so it is
  // offered the whole list like a cinema with none.
  const TCase cases[] = {
      {"Wien, gebucht", 8, bmBearbeitung, QStringLiteral("Graz,Salzburg,Wien")},
      {"München, gebucht", 4, bmBearbeitung, QStringLiteral("Berlin,Hamburg,Köln,Leipzig,München,Regensburg")},
      {"Zürich, gebucht", 13, bmBearbeitung, QStringLiteral("Zürich")},
      {"Köln, nur storniert", 5, bmBearbeitung, alle},
      {"Regensburg, ohne Einsatz", 7, bmBearbeitung, alle},
      {"neu", -1, bmNeuaufnahme, alle},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTheaterDatenForm form;
    Open(form, c.TheaterID, c.Modus, -1);
    EXPECT_EQ(orte(form), c.Orte);
    form.reject();
  }
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Meldungen();
}

TEST_F(TTheaterTest, ReadOnlyShowsTheCinemaAndWritesNothing)
{
  // Casting the whole row to text puts every column of the cinema into the comparison, so no list
  // of columns has to be kept up to date.
  const QString vorher = ExecSQLString(QStringLiteral("SELECT t::text FROM Theater t WHERE TheaterID = 4"));
  TTheaterDatenForm form;
  Open(form, 4, bmReadOnly, -1);
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("StrasseEdit"))->text(), QStringLiteral("Sonnenstraße 12"));
  EXPECT_FALSE(Control(form, QStringLiteral("TheaterEdit"))->isEnabled());
  EXPECT_FALSE(Control(form, QStringLiteral("xKontaktEdit"))->isEnabled());
  EXPECT_TRUE(Control(form, QStringLiteral("KontaktWieBetreiberCheckBox"))->isHidden());
  for (const char* button : {"HausNeuButton", "HausBearbeitenButton", "HausNeuMehrereButton"})
    EXPECT_FALSE(Control(form, QString::fromLatin1(button))->isEnabled()) << button;
  // OK merely closes a read-only form: the result is Accepted as after a save, but the row must be
  // unchanged.
  form.OKButtonClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT t::text FROM Theater t WHERE TheaterID = 4")), vorher);
}

// ---- the recipient of booking confirmations ------------------------------------------------------

class TTheaterTBEmpfaengerTest : public TTheaterTest
{
protected:
  // The base class sets up first: the rows inserted here refer to others they do not create, such
  // as town 2, operator 2 and film 4.
  void SetUp() override
  {
    TTheaterTest::SetUp();
    // a cinema of the Hamburg operator, recipient the cinema, with two live engagements and a
    // cancelled one
    const int adresse = ExecSQLInt(QStringLiteral("INSERT INTO Adresse (Strasse, PLZ, OrtID, Land) "
                                                  "VALUES ('Jungfernstieg 1', '20095', 2, '') RETURNING AdresseID"));
    const int kontakt =
        ExecSQLInt(QStringLiteral("INSERT INTO Kontakt (Kontakt) VALUES ('Büro: Alster') RETURNING KontaktID"));
    // Office and booking contact are the same row, so the contact key is bound twice. Recipient 0
    // and dispatch 2 are the starting values that the test later changes.
    Theater =
        ExecSQLInt(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, KontaktID, DispoKontaktID, AdresseID, "
                                  "KlassifizierungID, StatusID, ProgrammID, BearbeiterID, TBEmpfaenger, TBVersandart) "
                                  "VALUES ('Alster-Kino', 2, ?, ?, ?, 1, 1, 1, 1, 0, 2) RETURNING TheaterID"),
                   {kontakt, kontakt, adresse});
    const int haus =
        ExecSQLInt(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Saal') RETURNING HausID"), {Theater});
    // All three weeks share one confirmation number and differ in the week. Each term lasts seven
    // days: week 1 runs from 2031-03-13 to 2031-03-19, week 3 from 2031-03-27 to 2031-04-02.
    for (int woche = 1; woche <= 3; ++woche)
      Einsatz[woche - 1] = ExecSQLInt(
          QStringLiteral(
              "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, "
              "TerminBis, TBEmpfaenger) VALUES (93001, ?, 2031, 4, ?, ?, 2, DATE '2031-03-06' + 7 * ?, "
              "DATE '2031-03-12' + 7 * ?, 0) RETURNING EinsatzID"),
          {woche, Theater, haus, woche, woche});
    ExecSQLCommand(
        QStringLiteral("UPDATE Einsatz SET Stornodatum = DATE '2031-01-02', TBStatus = 0 WHERE EinsatzID = ?"),
        {Einsatz[2]});
    // A null pointer becomes a null value of text type, so the column is stored as NULL and not as
    // an empty text. For the date this matters most, because a job without one counts as not yet
    // printed.
    const auto job = [](int einsatz, int art, int empfaenger, const char* datum, const char* text) {
      ExecSQLCommand(
          QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger, TBVersandart, Datum, Drucktext) "
                         "VALUES (?, ?, ?, 2, ?::timestamp, ?)"),
          {einsatz, art, empfaenger,
           datum ? QVariant(QString::fromLatin1(datum)) : QVariant(QMetaType(QMetaType::QString)),
           text ? QVariant(QString::fromLatin1(text)) : QVariant(QMetaType(QMetaType::QString))});
    };
    // The order of these seven inserts is the order in which Jobs() lists them, and the expected
    // lists rely on it.
    job(Einsatz[0], 0, 0, nullptr, nullptr);        // open confirmation
    job(Einsatz[0], 0, 0, "2031-02-01", nullptr);   // printed
    job(Einsatz[0], 3, 0, nullptr, "neue Termine"); // open change of dates
    job(Einsatz[1], 1, 0, nullptr, "Premiere");     // open, short form, as both recipients
    job(Einsatz[1], 1, 1, nullptr, "Premiere");
    job(Einsatz[2], 0, 0, nullptr, nullptr);  // of the cancelled week
    job(Einsatz[0], 10, 0, nullptr, nullptr); // a dunning letter whose operator key is that number
  }

  // The cinema's jobs in queue order: "week:kind/recipient[/dispatch] open|printed".
  QStringList Jobs() const
  {
    // Sorting by the job's key makes replaced jobs visible: they get new keys and move to the end,
    // while untouched jobs keep their place.
    QStringList jobs;
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT EinsatzID, Art, TBEmpfaenger, TBVersandart, Datum IS NULL "
                                                     "FROM TBDruck WHERE EinsatzID IN (?, ?, ?) ORDER BY TBDruckID"),
                                      {Einsatz[0], Einsatz[1], Einsatz[2]});
    while (query.next()) {
      // Turns the engagement key back into its week: the second key is found at position 1 and
      // gives week 2. The query asks for these three keys only, so the search finds each one.
      const int woche = static_cast<int>(std::find(std::begin(Einsatz), std::end(Einsatz), query.value(0).toInt())
                                         - std::begin(Einsatz))
                        + 1;
      jobs << QStringLiteral("%1:%2/%3/%4 %5")
                  .arg(woche)
                  .arg(query.value(1).toInt())
                  .arg(query.value(2).toInt())
                  .arg(query.value(3).toInt())
                  .arg(query.value(4).toBool() ? QStringLiteral("offen") : QStringLiteral("gedruckt"));
    }
    return jobs;
  }

  int Theater = 0;
  // Week n is at index n - 1; the third is the cancelled one.
  int Einsatz[3] = {};
};

// Yes queues the unprinted confirmations (kinds 0 and 1) of the live weeks again for the new
// recipient, both recipients as two rows with the cinema first, with the dispatch kind saved with
// them; printed jobs, other kinds, the cancelled week and the dunning letter stay. No keeps every job.
TEST_F(TTheaterTBEmpfaengerTest, ChangedRecipientAdaptsOpenConfirmationsOnlyOnYes)
{
  // The starting queue is spelled out first, so that a wrong setup fails here and is not taken for
  // a fault of the dialog.
  const QStringList vorher = Jobs();
  ASSERT_EQ(vorher, QStringList({"1:0/0/2 offen", "1:0/0/2 gedruckt", "1:3/0/2 offen", "2:1/0/2 offen", "2:1/1/2 offen",
                                 "3:0/0/2 offen", "1:10/0/2 offen"}));
  struct TCase
  {
    const char* Name;
    bool Antwort;
    QStringList Danach;
  };
  // No has to come first, because it leaves the queue as it was and Yes then starts from the same
  // jobs. Yes takes out three open confirmations, one of week 1 and two of week 2, and appends two
  // rows for each of the two weeks: 7 - 3 + 4 = 8.
  const TCase cases[] = {
      {"Nein", false, vorher},
      {"Ja",
       true,
       {"1:0/0/2 gedruckt", "1:3/0/2 offen", "3:0/0/2 offen", "1:10/0/2 offen", "1:0/0/3 offen", "1:0/1/3 offen",
        "2:1/0/3 offen", "2:1/1/3 offen"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The answer No still saves the new recipient, so without this reset the second case would
    // open with recipient 2, see no change and ask nothing. The jobs are deliberately not reset.
    ExecSQLCommand(QStringLiteral("UPDATE Theater SET TBEmpfaenger = 0, TBVersandart = 2 WHERE TheaterID = ?"),
                   {Theater});
    Recorder->Questions.clear();
    Recorder->Answers = {c.Antwort};
    TTheaterDatenForm form;
    Open(form, Theater, bmBearbeitung, -1);
    // Recipient 2 means both, which the queue holds as separate rows for 0 and 1. The dispatch
    // kind changes in the same save, so the new rows must carry 3 and not the stored 2.
    Set(form, {{"TBEmpfaengerRadioGroup", "2"}, {"TBVersandartRadioGroup", "3"}});
    form.OKButtonClick();
    ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
    EXPECT_EQ(Recorder->Questions, QStringList(QStringLiteral(
                                       "Achtung!: Sie haben den TBEmpfänger geändert. Sollen alle nicht ausgedruckten "
                                       "TBs für dieses Theater angepasst werden?")));
    EXPECT_EQ(Jobs(), c.Danach);
    // The cinema's own values are saved whichever answer is given; the question decides about the
    // queue alone.
    EXPECT_EQ(Row(QStringLiteral("Theater"), QStringLiteral("TBEmpfaenger, TBVersandart"), Theater),
              QStringLiteral("2|3"));
    // The engagements keep the recipient they were booked with, in all three weeks and for both
    // answers.
    EXPECT_EQ(
        ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TheaterID = ? AND TBEmpfaenger = 0"), {Theater}),
        3);
  }
  // The jobs of week 2 were replaced, yet their short-form text has to come along. DISTINCT folds
  // equal texts into one, so a differing text would appear as a second entry.
  EXPECT_EQ(
      ExecSQLString(
          QStringLiteral("SELECT string_agg(DISTINCT Drucktext, ',') FROM TBDruck WHERE EinsatzID = ? AND Art = 1"),
          {Einsatz[1]}),
      QStringLiteral("Premiere"));

  // the same recipient as shown asks nothing
  Recorder->Questions.clear();
  // After the last case the cinema is stored with recipient 2. Opened and confirmed unchanged, it
  // must not bring up the question again.
  TTheaterDatenForm form;
  Open(form, Theater, bmBearbeitung, -1);
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  EXPECT_TRUE(Recorder->Questions.isEmpty());
}

// ---- pictures ------------------------------------------------------------------------------------

TEST_F(TTheaterTest, EditorPictures)
{
  {
    // The inner block destroys this form before the second one is built, so the two pictures do
    // not influence each other.
    TTheaterDatenForm form;
    Open(form, -1, bmNeuaufnahme, 3);
    Tippen(form, QStringLiteral("Isar Lichtspiele"));
    form.resize(form.sizeHint());
    // Lets the pending resize and layout events run first; otherwise the picture could show the
    // form before it has taken its new size.
    QApplication::processEvents();
    KeepScreenshot(form.grab().toImage(), QStringLiteral("cinema-new.png"));
    form.reject();
  }
  TTheaterDatenForm form;
  Open(form, 4, bmBearbeitung, -1);
  form.resize(form.sizeHint());
  QApplication::processEvents();
  KeepScreenshot(form.grab().toImage(), QStringLiteral("cinema-edit.png"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Bearb.: Theater"));
  form.reject();
}
