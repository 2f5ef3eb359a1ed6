// New and edit through each reference-table editor with the rows read back, the mandatory fields,
// the script vocabulary and what a person sees of the dialogs.

#include "ReferenzEditorTestSupport.h"

#include "framework/db/noxImplicitSession.h"
#include "masterdata/BankDatenUnit.h"
#include "masterdata/BearbeiterDatenUnit.h"
#include "masterdata/BezirkDatenUnit.h"
#include "masterdata/FilmlagerDatenUnit.h"
#include "masterdata/KlassifizierungDatenUnit.h"
#include "masterdata/LandDatenUnit.h"
#include "masterdata/VPFFirmaDatenUnit.h"
#include "masterdata/VerleihbankDatenUnit.h"
#include "masterdata/VerleihlandDatenUnit.h"
#include "support/ScreenCheck.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>
#include <ostream>

namespace {

using TFactory = std::function<std::unique_ptr<TnoxDatenBasisForm>()>;

// Runs the reference-table editors from tables of cases, one generic test body for many dialogs. A
// case names a factory for the dialog, the values to put into its controls and what must then
// stand in the database or in the message. Open loads a record or starts a new one, Set fills
// controls by name, OKButtonClick checks and saves, and Row or Rows read the table back. Three
// parameterised suites cover saving and layout, mandatory fields, and script vocabulary, and a
// separate test covers the emptied depot list of the district editor.
template <class T>
TFactory Factory()
{
  // The dialog is built when the factory is called, not when the case tables are initialised.
  // Those tables are filled before main runs, when no QApplication exists yet and no widget may be
  // created.
  return [] { return std::make_unique<T>(); };
}

// One editor with a new record and an edit of it. The expected rows are the values of Columns
// joined with '|', so their order must match that list.
struct TEditorCase
{
  // Also becomes part of the test's name and the file name of its picture, so it must be unique
  // and made of letters, digits or underscores.
  const char* Name;
  TFactory Create;
  QString Caption;
  // The key column is derived from it as well: "Bank" gives BankID.
  QString Table;
  QString Columns;
  TEingaben Neu; // empty: the table takes no new rows here
  QString NeuRow;
  int EditID; // 0: the row just made
  // Holds just the controls the edit changes. The others must keep their stored values, which
  // BearbeitungRow checks.
  TEingaben Bearbeitung;
  QString BearbeitungRow;
};

// the case's name in test listings, not its bytes
void PrintTo(const TEditorCase& c, std::ostream* out)
{
  *out << c.Name;
}

// Some columns are not typed but derived. The IBAN is stored without blanks, and a German one
// yields bank code and account number: DE12 3456 7890 0012 3456 78 gives BLZ 34567890 and
// Kontonummer 0012345678, stored as 12345678. Changing it to the Austrian IBAN must empty both
// columns again, or the old German values would stay beside the new account. Verleihland has no
// new record, so its case edits the existing row 2.
const TEditorCase kEditors[] = {
    {"Bank",
     Factory<TBankDatenForm>(),
     "Bank",
     "Bank",
     "BLZ, Bank, BIC",
     {{"BankEdit", "Volksbank Mitte"}, {"BLZEdit", "12345678"}, {"BICEdit", "GENODEF1XXX"}},
     "12345678|Volksbank Mitte|GENODEF1XXX",
     0,
     {{"BankEdit", "Volksbank Nord"}, {"BICEdit", ""}},
     "12345678|Volksbank Nord|-"},
    {"VPFFirma",
     Factory<TVPFFirmaDatenForm>(),
     "VPF",
     "VPFFirma",
     "VPFFirma, EMail, Website",
     {{"VPFFirmaEdit", "Kino Digital AG"},
      {"EMailEdit", "a@vpf.example;b@vpf.example"},
      {"WebsiteEdit", "vpf.example"}},
     "Kino Digital AG|a@vpf.example;b@vpf.example|vpf.example",
     0,
     {{"EMailEdit", "c@vpf.example"}},
     "Kino Digital AG|c@vpf.example|vpf.example"},
    {"Bezirk",
     Factory<TBezirkDatenForm>(),
     "BezirkDatenForm",
     "Bezirk",
     "Bezirk, Kurzname, FilmlagerID, VerleihlandID, Filmlager",
     {{"BezirkEdit", "Nordrhein"}, {"KurznameEdit", "NRW"}, {"FilmlagerIDComboBox", 2}, {"VerleihlandIDComboBox", 1}},
     "Nordrhein|NRW|2|1|",
     0,
     {{"FilmlagerIDComboBox", 0}, {"VerleihlandIDComboBox", 2}},
     "Nordrhein|NRW|0|2|"},
    {"Verleihland",
     Factory<TVerleihlandDatenForm>(),
     "Verleihland",
     "Verleihland",
     "Verleihland, Notiz, ImmerMitRechnung",
     {},
     QString(),
     2,
     {{"NotizMemo", "Rechnung immer beilegen"}, {"ImmerMitRechnungComboBox", 1}},
     "Österreich|Rechnung immer beilegen|1"},
    {"Filmlager",
     Factory<TFilmlagerDatenForm>(),
     "Film- und Reklamelager",
     "Filmlager",
     "Filmlager, FilmlagerKuerzel, Telefon, Fax, Versandart, EMail, EMailCC",
     {{"FilmlagerEdit", "Kinolager West"},
      {"FilmlagerKuerzelEdit", "KLW"},
      {"TelefonEdit", "0221 555-1"},
      {"FaxEdit", "0221 555-9"},
      {"EMailEdit", "west@lager.example"},
      {"EMailCCEdit", "dispo@lager.example"},
      {"VersandartRadioGroup", "1"}},
     "Kinolager West|KLW|0221 555-1|0221 555-9|1|west@lager.example|dispo@lager.example",
     0,
     {{"VersandartRadioGroup", "0"}, {"EMailEdit", ""}},
     "Kinolager West|KLW|0221 555-1|0221 555-9|0|-|dispo@lager.example"},
    {"Verleihbank",
     Factory<TVerleihbankDatenForm>(),
     "Verleihbank",
     "Verleihbank",
     "Verleihbank, Kontoname, Kontoinhaber, IBAN, BLZ, Kontonummer, BIC, GlaeubigerID, FibuKonto",
     {{"VerleihbankEdit", "Stadtsparkasse"},
      {"KontonameEdit", "Lastschriften"},
      {"KontoinhaberEdit", "Mirandol Filmverleih GmbH"},
      {"IBANEdit", "DE12 3456 7890 0012 3456 78"},
      {"BICEdit", "SSKMDEMMXXX"},
      {"GlaeubigerIDEdit", "DE98ZZZ09999999999"},
      {"FibuKontoEdit", "1220"}},
     "Stadtsparkasse|Lastschriften|Mirandol Filmverleih GmbH|DE12345678900012345678|34567890|12345678|SSKMDEMMXXX|"
     "DE98ZZZ09999999999|1220",
     0,
     {{"KontonameEdit", "Einzüge"}, {"IBANEdit", "AT48 3200 0000 1234 5864"}},
     "Stadtsparkasse|Einzüge|Mirandol Filmverleih GmbH|AT483200000012345864|||SSKMDEMMXXX|DE98ZZZ09999999999|1220"},
    // a new clerk is active without being ticked
    {"Bearbeiter",
     Factory<TBearbeiterDatenForm>(),
     "Bearbeiter",
     "Bearbeiter",
     "Bearbeiter, Telefon, Aktiv",
     {{"BearbeiterEdit", "Eva Roth"}, {"TelefonEdit", "030 1234-14"}},
     "Eva Roth|030 1234-14|1",
     0,
     {{"AktivCheckBox", false}, {"TelefonEdit", "030 1234-15"}},
     "Eva Roth|030 1234-15|0"},
    {"Land",
     Factory<TLandDatenForm>(),
     "Land",
     "Land",
     "Land",
     {{"LandEdit", "Schweden"}},
     "Schweden",
     0,
     {{"LandEdit", "Norwegen"}},
     "Norwegen"},
    {"Klassifizierung",
     Factory<TKlassifizierungDatenForm>(),
     "Klassifizierung",
     "Klassifizierung",
     "Klassifizierung, Kurzname",
     {{"KlassifizierungEdit", "Wiederaufführung"}, {"KurznameEdit", "WA"}},
     "Wiederaufführung|WA",
     0,
     {{"KlassifizierungEdit", "Wiederaufnahme"}},
     "Wiederaufnahme|WA"},
};

class TReferenzEditorTest : public TDatabaseTest, public ::testing::WithParamInterface<TEditorCase>
{
protected:
  // A fixture member, so it is there before the test body creates its dialog and is destroyed
  // after it. Its recorded texts are printed when a save fails.
  TFormServicesRecorder fServices;
};

// Gives readable names such as NewAndEditWriteTheRow/Bank in place of a running number.
std::string CaseName(const ::testing::TestParamInfo<TEditorCase>& info)
{
  return info.param.Name;
}

} // namespace

TEST_P(TReferenzEditorTest, NewAndEditWriteTheRow)
{
  const TEditorCase& c = GetParam();
  // One dialog object serves both the new record and the edit, so the second Open must also clear
  // away what the first round left in the controls.
  const std::unique_ptr<TnoxDatenBasisForm> form = c.Create();
  int id = c.EditID;
  // Skipped for Verleihland, where id stays at the given EditID.
  if (!c.Neu.empty()) {
    const int before = Rows(c.Table);
    // -1 is passed as the key because the record has none until it is saved.
    Open(*form, -1, bmNeuaufnahme);
    EXPECT_EQ(form->TitelLabel()->text(), QStringLiteral("Neu: ") + c.Caption);
    Set(*form, c.Neu);
    form->OKButtonClick();
    // Stops here when the save was refused, because the id read next would belong to no saved row.
    ASSERT_EQ(form->result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString()
                                                 << fServices.Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Rows(c.Table), before + 1);
    id = form->ID();
    EXPECT_EQ(Row(c.Table, c.Columns, id), c.NeuRow);
  }
  // Counted again after the insert, so that the edit is measured on its own: it must change a row
  // and add none.
  const int before = Rows(c.Table);
  Open(*form, id, bmBearbeitung);
  EXPECT_EQ(form->TitelLabel()->text(), QStringLiteral("Bearb.: ") + c.Caption);
  EXPECT_EQ(form->windowTitle(), c.Caption + QStringLiteral(" bearbeiten"));
  Set(*form, c.Bearbeitung);
  form->OKButtonClick();
  ASSERT_EQ(form->result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString()
                                               << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(form->ID(), id);
  EXPECT_EQ(Rows(c.Table), before);
  EXPECT_EQ(Row(c.Table, c.Columns, id), c.BearbeitungRow);
  // A successful save is silent, so a message from either round fails the test.
  EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QLatin1Char('|')).toStdString();
}

// Every control, label and button is seen whole at the dialog's smallest size.
TEST_P(TReferenzEditorTest, SmallestSizeShowsEverythingWhole)
{
  const TEditorCase& c = GetParam();
  const std::unique_ptr<TnoxDatenBasisForm> form = c.Create();
  // Without a fixed id, the table's highest key is opened. Both %1 are replaced, so Bank gives
  // SELECT max(BankID) FROM Bank.
  const int id = c.EditID ? c.EditID : ExecSQL(QStringLiteral("SELECT max(%1ID) FROM %1").arg(c.Table));
  Open(*form, id, bmBearbeitung);
  // Takes the larger value for width and height separately: a hint of 300 x 200 and a set minimum
  // of 320 x 150 give 320 x 200.
  form->resize(form->minimumSizeHint().expandedTo(form->minimumSize()));
  // The layout must have settled at the new size before positions are compared with the picture.
  QApplication::processEvents();
  TPictures pictures;
  const QString name = QString::fromLatin1(c.Name) + QStringLiteral("DatenForm.png");
  const QImage picture = pictures.Take(*form, name);
  const QString shots = qEnvironmentVariable("MIRANDOL_SCREENSHOTS");
  // The picture goes to disk only when the variable names a directory; the checks below use the
  // image in memory.
  if (!shots.isEmpty())
    picture.save(QDir(shots).filePath(name));
  int controls = 0;
  for (const QWidget* part : form->findChildren<QWidget*>()) {
    // Parts the dialog hides in this state cannot be seen in the picture and are left out.
    if (!part->isVisible() || part->parentWidget() == nullptr)
      continue;
    const auto* label = qobject_cast<const QLabel*>(part);
    // An empty label has nothing to show and does not count. Plain containers are skipped too, as
    // only the listed kinds of control matter here.
    const bool shown = (label && !label->text().isEmpty()) || qobject_cast<const QPushButton*>(part)
                       || qobject_cast<const TnoxEdit*>(part) || qobject_cast<const TnoxComboBox*>(part)
                       || qobject_cast<const QGroupBox*>(part) || qobject_cast<const QCheckBox*>(part);
    if (!shown)
      continue;
    ++controls;
    ExpectSeen(part, picture);
    // These carry fixed texts that would be cut off below their size hint. Edit fields and combo
    // boxes are only checked for being seen, since their contents may be longer than the field.
    if (qobject_cast<const QLabel*>(part) || qobject_cast<const QPushButton*>(part)
        || qobject_cast<const QCheckBox*>(part))
      ExpectSizeHintFits(part);
  }
  // Guards against a loop that skipped everything and so passed without checking anything.
  EXPECT_GE(controls, 4);
}

INSTANTIATE_TEST_SUITE_P(Editors, TReferenzEditorTest, ::testing::ValuesIn(kEditors), CaseName);

// A depot list the user empties (its key then is -1) saves the district with the "none" depot,
// new or edited, instead of failing on a depot that does not exist.
TEST_F(TDatabaseTest, BezirkWithEmptiedDepotListRefersToTheNoneDepot)
{
  // A local recorder, as this test uses the plain database fixture. It is declared before the form
  // and therefore outlives it.
  TFormServicesRecorder services;
  TBezirkDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  Set(form, {{"BezirkEdit", "Ostfriesland"}, {"KurznameEdit", "OFR"}, {"VerleihlandIDComboBox", 1}});
  // Index -1 means that no entry is selected, which is not the same as choosing the entry with key
  // 0.
  Control<TnoxComboBox>(form, QStringLiteral("FilmlagerIDComboBox"))->setCurrentIndex(-1);
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << services.Errors.join(QLatin1Char('|')).toStdString();
  const int id = form.ID();
  EXPECT_EQ(Row(QStringLiteral("Bezirk"), QStringLiteral("Bezirk, FilmlagerID"), id), QStringLiteral("Ostfriesland|0"));

  // The insert already stored 0, so the depot is set to 2 first. Otherwise the edit could leave
  // the column alone and the check would still pass.
  ExecSQLCommand(QStringLiteral("UPDATE Bezirk SET FilmlagerID = 2 WHERE BezirkID = ?"), {id});
  Open(form, id, bmBearbeitung);
  Control<TnoxComboBox>(form, QStringLiteral("FilmlagerIDComboBox"))->setCurrentIndex(-1);
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << services.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Row(QStringLiteral("Bezirk"), QStringLiteral("Bezirk, FilmlagerID"), id), QStringLiteral("Ostfriesland|0"));
}

// ---- mandatory fields ----------------------------------------------------------------------------

namespace {

// One mandatory field of one editor. Gueltig fills the record completely and Leer then empties one
// control, so the message can only be about that one.
struct TPflichtCase
{
  const char* Name;
  TFactory Create;
  QString Table;
  TEingaben Gueltig; // what makes the record valid
  QString Leer;      // the control left empty
  // The line for the one field, without the heading and the line break that the test adds around
  // it.
  QString Meldung;
};

// the case's name in test listings, not its bytes
void PrintTo(const TPflichtCase& c, std::ostream* out)
{
  *out << c.Name;
}

// Shared by four cases that each empty a different control. It must stand before kPflicht, which
// copies it while being initialised, and objects in one source file are initialised from top to
// bottom.
const TEingaben kVerleihbankGueltig = {{"VerleihbankEdit", "Postbank"},
                                       {"KontonameEdit", "Eingänge"},
                                       {"KontoinhaberEdit", "Mirandol"},
                                       {"IBANEdit", "DE89370400440532013000"}};

// The message names the field by a caption that can differ from the control's name, as in
// "Kontobezeichnung" for KontonameEdit. An empty text asks for input, while a combo box without a
// choice reports an invalid selection.
const TPflichtCase kPflicht[] = {
    {"BankBLZ",
     Factory<TBankDatenForm>(),
     "Bank",
     {{"BankEdit", "Bank ohne BLZ"}, {"BLZEdit", "12345678"}},
     "BLZEdit",
     "BLZ: Eingabe erforderlich"},
    {"BezirkName",
     Factory<TBezirkDatenForm>(),
     "Bezirk",
     {{"BezirkEdit", "Rheinland"}, {"VerleihlandIDComboBox", 1}},
     "BezirkEdit",
     "Bezirk: Eingabe erforderlich"},
    {"BezirkLand",
     Factory<TBezirkDatenForm>(),
     "Bezirk",
     {{"BezirkEdit", "Rheinland"}, {"VerleihlandIDComboBox", 1}},
     "VerleihlandIDComboBox",
     "Land: keine gültige Auswahl"},
    {"VerleihbankName", Factory<TVerleihbankDatenForm>(), "Verleihbank", kVerleihbankGueltig, "VerleihbankEdit",
     "Verleihbank: Eingabe erforderlich"},
    {"VerleihbankKontoname", Factory<TVerleihbankDatenForm>(), "Verleihbank", kVerleihbankGueltig, "KontonameEdit",
     "Kontobezeichnung: Eingabe erforderlich"},
    {"VerleihbankKontoinhaber", Factory<TVerleihbankDatenForm>(), "Verleihbank", kVerleihbankGueltig,
     "KontoinhaberEdit", "Kontoinhaber: Eingabe erforderlich"},
    {"VerleihbankIBAN", Factory<TVerleihbankDatenForm>(), "Verleihbank", kVerleihbankGueltig, "IBANEdit",
     "IBAN: Eingabe erforderlich"},
    {"BearbeiterName",
     Factory<TBearbeiterDatenForm>(),
     "Bearbeiter",
     {{"BearbeiterEdit", "Max"}},
     "BearbeiterEdit",
     "Name: Eingabe erforderlich"},
    {"LandName", Factory<TLandDatenForm>(), "Land", {{"LandEdit", "Polen"}}, "LandEdit", "Land: Eingabe erforderlich"},
    {"KlassifizierungName",
     Factory<TKlassifizierungDatenForm>(),
     "Klassifizierung",
     {{"KlassifizierungEdit", "Kinderfilm"}},
     "KlassifizierungEdit",
     "Klassifizierg.: Eingabe erforderlich"},
};

class TPflichtfeldTest : public TDatabaseTest, public ::testing::WithParamInterface<TPflichtCase>
{
protected:
  // Each case gets a new recorder, so the exact comparison of messages starts from an empty list.
  TFormServicesRecorder fServices;
};

std::string PflichtName(const ::testing::TestParamInfo<TPflichtCase>& info)
{
  return info.param.Name;
}

} // namespace

TEST_P(TPflichtfeldTest, EmptyFieldWritesNothingAndSaysWhich)
{
  const TPflichtCase& c = GetParam();
  const int before = Rows(c.Table);
  const std::unique_ptr<TnoxDatenBasisForm> form = c.Create();
  Open(*form, -1, bmNeuaufnahme);
  Set(*form, c.Gueltig);
  // A combo box is emptied with key -1, other controls with an empty string. The cast yields null
  // for anything but a combo box and so decides which one is used.
  Set(*form, c.Leer, qobject_cast<TnoxComboBox*>(Control(*form, c.Leer)) ? QVariant(-1) : QVariant(QString()));
  form->OKButtonClick();

  // The dialog stays open after the refusal, so the user can fill in the field and try again.
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Rows(c.Table), before);
  // The whole list is compared, so there is one message with one complaint: heading, blank line,
  // then for example "BLZ: Eingabe erforderlich" and a line break.
  EXPECT_EQ(fServices.Messages,
            QStringList{QStringLiteral("Fehler beim Überprüfen!\n\n") + c.Meldung + QLatin1Char('\n')});
  EXPECT_TRUE(fServices.Errors.isEmpty());
  // A refused save must not leave a transaction open, or later work on the session would run
  // inside it.
  EXPECT_FALSE(Session().InTransaction());

  // the same record with the field filled is saved
  fServices.Messages.clear();
  // The same open dialog is used again without a new Open, which shows that the refusal left it
  // usable. It also proves that the values were valid and the empty field alone was the reason.
  Set(*form, c.Gueltig);
  form->OKButtonClick();
  EXPECT_EQ(form->result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString()
                                               << fServices.Errors.join(QLatin1Char('|')).toStdString();
  // Measured from the count before the first attempt, so both clicks together added one row.
  EXPECT_EQ(Rows(c.Table), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Editors, TPflichtfeldTest, ::testing::ValuesIn(kPflicht), PflichtName);

// ---- script vocabulary ---------------------------------------------------------------------------

namespace {

// What an editor offers to scripts: whether its script button is shown and which edit fields and
// check boxes it publishes.
struct TScriptCase
{
  const char* Name;
  TFactory Create;
  bool ButtonShown;
  QStringList Published;
};

// the case's name in test listings, not its bytes
void PrintTo(const TScriptCase& c, std::ostream* out)
{
  *out << c.Name;
}

// An empty list is an expectation too: such an editor must publish no edit field and no check box.
const TScriptCase kScript[] = {
    {"Bank", Factory<TBankDatenForm>(), false, {"BLZEdit", "BankEdit"}},
    {"Verleihbank", Factory<TVerleihbankDatenForm>(), false, {"VerleihbankEdit", "FibukontoEdit", "IBANEdit"}},
    {"Bearbeiter", Factory<TBearbeiterDatenForm>(), true, {"BearbeiterEdit", "AktivCheckBox", "TelefonEdit"}},
    {"Bezirk", Factory<TBezirkDatenForm>(), false, {}},
    {"Land", Factory<TLandDatenForm>(), false, {}},
};

// Needs no recorder, because the dialog is created but neither opened nor saved.
class TScriptVokabularTest : public TDatabaseTest, public ::testing::WithParamInterface<TScriptCase>
{};

std::string ScriptName(const ::testing::TestParamInfo<TScriptCase>& info)
{
  return info.param.Name;
}

} // namespace

TEST_P(TScriptVokabularTest, PublishesItsControlsAndShowsTheButtonOnlyWhereWanted)
{
  const TScriptCase& c = GetParam();
  const std::unique_ptr<TnoxDatenBasisForm> form = c.Create();
  // Asks isHidden and not isVisible: the dialog itself is never shown, so isVisible would be false
  // for the button in either case.
  EXPECT_EQ(!form->ScriptButton()->isHidden(), c.ButtonShown);
  QStringList controls;
  // Definitions of other types may be in the list as well and are passed over.
  for (const TnoxDefinition& definition : form->ScriptDefinitionList().Items())
    if (definition._type == QLatin1String("Edit") || definition._type == QLatin1String("CheckBox"))
      controls.append(definition.name);
  QStringList expected = c.Published;
  // Both lists are sorted, so the order of publication does not matter, but a missing, additional
  // or doubled name still fails.
  controls.sort();
  expected.sort();
  EXPECT_EQ(controls, expected);
}

INSTANTIATE_TEST_SUITE_P(Editors, TScriptVokabularTest, ::testing::ValuesIn(kScript), ScriptName);
