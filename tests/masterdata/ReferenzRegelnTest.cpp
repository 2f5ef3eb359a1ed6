// The reference editors' own rules: IBAN check and derivation, the default pre-notification text,
// derived short names, the district's country once engagements exist, the depot's e-mail dispatch.

#include "ReferenzEditorTestSupport.h"

#include "framework/db/noxImplicitSession.h"
#include "masterdata/BearbeiterDatenUnit.h"
#include "masterdata/BezirkDatenUnit.h"
#include "masterdata/FilmlagerDatenUnit.h"
#include "masterdata/KlassifizierungDatenUnit.h"
#include "masterdata/LandDatenUnit.h"
#include "masterdata/VerleihbankDatenUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <functional>
#include <memory>
#include <ostream>

namespace {

// ---- IBAN ----------------------------------------------------------------------------------------

struct TIBANCase
{
  // IBANName returns this as the test's suffix, so it has to be unique within the table and made
  // of letters, digits or underscores only, as googletest requires.
  const char* Name;
  QString Eingabe;
  // Holds only the rule's own sentence; the test adds the heading, the "IBAN: " label and the
  // closing line break before comparing.
  QString Meldung; // empty: saved
  // Read back through Row, which shows a null as "-". "AT483200000012345864||" therefore demands
  // two empty strings for the German parts, not nulls. Not looked at when Meldung is set.
  QString Row;     // IBAN|BLZ|Kontonummer as stored
};

// the case's name in test listings, not its bytes
void PrintTo(const TIBANCase& c, std::ostream* out)
{
  *out << c.Name;
}

// A German IBAN of 22 characters splits into DE, two check digits, eight digits of bank code and
// ten of account number. DE12 34567890 0012345678 gives 34567890 and, without leading zeros,
// 12345678; ten zeros still leave one "0". Blanks are dropped before storing and before the length
// is judged: "DE12 3456 7890 12" counts as 14 and is too short, while 16 digits pass the length
// and fail on the missing country letters.
const TIBANCase kIBAN[] = {
    {"GermanWithBlanks", "DE12 3456 7890 0012 3456 78", "", "DE12345678900012345678|34567890|12345678"},
    {"LowerCaseKeptAsTyped", "de12345678900012345678", "", "de12345678900012345678|34567890|12345678"},
    // an account number beyond 2^31 is only text
    {"GermanAccountBeyond32Bit", "DE75 5121 0800 3000 0000 01", "", "DE75512108003000000001|51210800|3000000001"},
    {"AccountOfZeros", "DE75512108000000000000", "", "DE75512108000000000000|51210800|0"},
    {"AustrianHasNoGermanParts", "AT48 3200 0000 1234 5864", "", "AT483200000012345864||"},
    {"ForeignOf22CharactersToo", "GB29NWBK60161331926819", "", "GB29NWBK60161331926819||"},
    {"SixteenDigits", "1234567890123456", "Keine gültige IBAN", ""},
    {"UmlautIsNoCountryLetter", "ÄT48 3200 0000 1234 5864", "Keine gültige IBAN", ""},
    {"CountryAndCheckOnly", "DE12", "IBAN hat nicht die nötige Länge", ""},
    // the length message wins over the letters
    {"ShortDigits", "12 34", "IBAN hat nicht die nötige Länge", ""},
    {"FourteenAfterBlanks", "DE12 3456 7890 12", "IBAN hat nicht die nötige Länge", ""},
};

// WithParamInterface adds only the parameter, because TDatabaseTest already brings the googletest
// fixture base.
class TIBANTest : public TDatabaseTest, public ::testing::WithParamInterface<TIBANCase>
{
protected:
  TFormServicesRecorder fServices;
};

std::string IBANName(const ::testing::TestParamInfo<TIBANCase>& info)
{
  return info.param.Name;
}

// The other fields are filled too, so that in a refused case the IBAN line is the only complaint
// in the message.
const TEingaben kKonto = {
    {"VerleihbankEdit", "Postbank"}, {"KontonameEdit", "Eingänge"}, {"KontoinhaberEdit", "Mirandol Filmverleih GmbH"}};

} // namespace

// Each case runs the whole way through the dialog: a new account is filled in, OK is pressed, and
// then either the refusal or the stored row is checked. Accepted cases are opened and saved a
// second time.
TEST_P(TIBANTest, CheckedAndSplitWhenSaved)
{
  const TIBANCase& c = GetParam();
  // Counted before the dialog opens, so that a refused save can be shown to have added nothing.
  const int before = Rows(QStringLiteral("Verleihbank"));
  TVerleihbankDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  Set(form, kKonto);
  Set(form, QStringLiteral("IBANEdit"), c.Eingabe);
  form.OKButtonClick();

  if (!c.Meldung.isEmpty()) {
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Rows(QStringLiteral("Verleihbank")), before);
    // The whole list is compared, so a second message fails the test just as a wrong one does.
    EXPECT_EQ(fServices.Messages,
              QStringList{QStringLiteral("Fehler beim Überprüfen!\n\nIBAN: ") + c.Meldung + QLatin1Char('\n')});
    return;
  }
  // Stops here when the save was refused, since the checks below read the row by the ID the save
  // has given the form. The recorded messages and errors are printed to tell why.
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString()
                                              << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Row(QStringLiteral("Verleihbank"), QStringLiteral("IBAN, BLZ, Kontonummer"), form.ID()), c.Row);

  // saved again unchanged, the derived parts stay as they are
  Open(form, form.ID(), bmBearbeitung);
  // The loaded IBAN goes through check and derivation once more; a stored account number such as
  // 12345678 must come out the same again.
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Row(QStringLiteral("Verleihbank"), QStringLiteral("IBAN, BLZ, Kontonummer"), form.ID()), c.Row);
}

INSTANTIATE_TEST_SUITE_P(Verleihbank, TIBANTest, ::testing::ValuesIn(kIBAN), IBANName);

namespace {

class TRegelTest : public TDatabaseTest
{
protected:
  TFormServicesRecorder fServices;
};

// Reads the bare column without Row's placeholder for null, so line breaks and blanks are compared
// exactly as stored.
QString Prenotification(int id)
{
  return ExecSQLString(QStringLiteral("SELECT PrenotificationText FROM Verleihbank WHERE VerleihbankID = ?"), {id});
}

} // namespace

// One dialog object serves both halves: the first save leaves the memo untouched and must store
// the default, the second types a text that must replace it.
TEST_F(TRegelTest, EmptyPrenotificationGetsTheDefaultTextAndATypedOneIsKept)
{
  TVerleihbankDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  Set(form, kKonto);
  // Needs an IBAN that passes the check, otherwise the save would be refused before any text is
  // stored.
  Set(form, QStringLiteral("IBANEdit"), QStringLiteral("DE89370400440532013000"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  // The names in braces are stored as they stand, not filled in. Lines end in CR LF, and the
  // blanks in front of some of them belong to the expected text.
  const QString standard = QStringLiteral(
      "Sehr geehrter Kunde,\r\n\r\nDie Forderung von {Betrag} € für {Verwendungszweck} ziehen wir mit der "
      "SEPA-Lastschrift zum {Mandatsreferenz} zu der \r\nGläubiger-Identifikationsnummer {GläubigerID} von Ihrem "
      "Konto \r\n{IBAN}  \r\nzum {Ausführungsdatum} ein. \r\nWir bitten Sie, rechtzeitig für Kontodeckung zu sorgen.");
  EXPECT_EQ(Prenotification(form.ID()), standard);

  Open(form, form.ID(), bmBearbeitung);
  Set(form, QStringLiteral("PrenotificationTextMemo"), QStringLiteral("Wir buchen {Betrag} € ab."));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Prenotification(form.ID()), QStringLiteral("Wir buchen {Betrag} € ab."));
}

// ---- derived short names ---------------------------------------------------------------------------

namespace {

struct TKurznameCase
{
  const char* Name;
  // A factory rather than a finished form: the table is built during static initialisation, before
  // a QApplication exists, and widgets can only be created after that.
  std::function<std::unique_ptr<TnoxDatenBasisForm>()> Create;
  QString NameEdit;
  QString KurzEdit;
  QString Kurz;    // before leaving the name
  QString Getippt; // typed into the name
  QString Erwartet;
};

// the case's name in test listings, not its bytes
void PrintTo(const TKurznameCase& c, std::ostream* out)
{
  *out << c.Name;
}

// Gives the different dialog classes one signature, so that a single table can hold them. Deleting
// through the base pointer works because QObject's destructor is virtual.
template <class T>
std::unique_ptr<TnoxDatenBasisForm> Make()
{
  return std::make_unique<T>();
}

// The first three characters of the name become the short name: "Nordrhein" gives "Nor", and for
// depots "Kinolager" gives "KIN" in capitals. A depot's single "?" counts as not yet filled, but
// "K?" is a code of its own and stays.
const TKurznameCase kKurzname[] = {
    {"DistrictFromName", Make<TBezirkDatenForm>, "BezirkEdit", "KurznameEdit", "", "Nordrhein", "Nor"},
    {"DistrictKeepsItsOwn", Make<TBezirkDatenForm>, "BezirkEdit", "KurznameEdit", "NRW", "Nordrhein", "NRW"},
    {"DepotFromNameInCapitals", Make<TFilmlagerDatenForm>, "FilmlagerEdit", "FilmlagerKuerzelEdit", "", "Kinolager",
     "KIN"},
    {"DepotReplacesQuestionMark", Make<TFilmlagerDatenForm>, "FilmlagerEdit", "FilmlagerKuerzelEdit", "?", "Kinolager",
     "KIN"},
    {"DepotKeepsAnyOtherCode", Make<TFilmlagerDatenForm>, "FilmlagerEdit", "FilmlagerKuerzelEdit", "K?", "Kinolager",
     "K?"},
    {"ClassificationFromName", Make<TKlassifizierungDatenForm>, "KlassifizierungEdit", "KurznameEdit", "", "Open Air",
     "Ope"},
};

class TKurznameTest : public TDatabaseTest, public ::testing::WithParamInterface<TKurznameCase>
{
protected:
  TFormServicesRecorder fServices;
};

std::string KurznameName(const ::testing::TestParamInfo<TKurznameCase>& info)
{
  return info.param.Name;
}

} // namespace

// The derivation hangs on leaving the name field, so the test needs real focus: it sets the short
// name, enters the name, types, and checks the short name both before and after the Tab key.
TEST_P(TKurznameTest, LeavingTheNameFillsAnEmptyShortName)
{
  const TKurznameCase& c = GetParam();
  const std::unique_ptr<TnoxDatenBasisForm> form = c.Create();
  OpenActive(*form, -1, bmNeuaufnahme);
  auto* name = Control<TnoxEdit>(*form, c.NameEdit);
  auto* kurz = Control<TnoxEdit>(*form, c.KurzEdit);
  ASSERT_TRUE(name && kurz);
  kurz->setText(c.Kurz);
  name->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // keyClicks reaches the widget even without focus, but then Tab would cause no focus loss and
  // nothing would be derived; hence the stop here.
  ASSERT_TRUE(name->hasFocus());
  QTest::keyClicks(name, c.Getippt);
  EXPECT_EQ(kurz->text(), c.Kurz) << "while typing nothing is derived";
  QTest::keyClick(name, Qt::Key_Tab);
  EXPECT_FALSE(name->hasFocus());
  EXPECT_EQ(kurz->text(), c.Erwartet);
}

INSTANTIATE_TEST_SUITE_P(Editors, TKurznameTest, ::testing::ValuesIn(kKurzname), KurznameName);

// The name is left twice, first untouched and then extended. A "?" could be replaced at any time,
// so its survival after the first pass shows that the change of name is what counts.
TEST_F(TRegelTest, DepotCodeFollowsOnlyAChangedName)
{
  // Written by SQL, so the row starts with "?" without having passed through the editor's own
  // derivation.
  const int id = ExecSQL(QStringLiteral("INSERT INTO Filmlager (Filmlager, FilmlagerKuerzel) VALUES ('Lager Ost', '?') "
                                        "RETURNING FilmlagerID"));
  TFilmlagerDatenForm form;
  OpenActive(form, id, bmBearbeitung);
  auto* name = Control<TnoxEdit>(form, QStringLiteral("FilmlagerEdit"));
  auto* kurz = Control<TnoxEdit>(form, QStringLiteral("FilmlagerKuerzelEdit"));
  name->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  QTest::keyClick(name, Qt::Key_Tab);
  EXPECT_EQ(kurz->text(), QStringLiteral("?"));
  // Tab focus would select the whole text of a Qt line edit, and the typing would replace it. With
  // this reason "-Berlin" is appended, as the stored "Lager Ost-Berlin" confirms.
  name->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  QTest::keyClicks(name, QStringLiteral("-Berlin"));
  QTest::keyClick(name, Qt::Key_Tab);
  EXPECT_EQ(kurz->text(), QStringLiteral("LAG"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Row(QStringLiteral("Filmlager"), QStringLiteral("Filmlager, FilmlagerKuerzel"), id),
            QStringLiteral("Lager Ost-Berlin|LAG"));
}

// ---- the district's country ------------------------------------------------------------------------

TEST_F(TRegelTest, DistrictWithEngagementsKeepsItsCountry)
{
  // Picks a district with booked engagements from the demo data instead of fixing a key; the
  // assertion below stops the test if there is none.
  const int gebucht = ExecSQL(QStringLiteral("SELECT min(BezirkID) FROM qryEinsatz WHERE TBStatusNeu > 0"));
  ASSERT_GT(gebucht, 0) << "the demo data books engagements";
  const int land = ExecSQL(QStringLiteral("SELECT VerleihlandID FROM Bezirk WHERE BezirkID = ?"), {gebucht});
  // Differs from the present country in every case: 1 becomes 2, anything else becomes 1.
  const int anderesLand = land == 1 ? 2 : 1;

  TBezirkDatenForm form;
  Open(form, gebucht, bmBearbeitung);
  auto* box = Control<TnoxComboBox>(form, QStringLiteral("VerleihlandIDComboBox"));
  EXPECT_FALSE(box->isEnabled());
  EXPECT_EQ(box->toolTip(), QStringLiteral("Deaktiviert. Bereits Einsätze für diesen Bezirk erfasst"));
  EXPECT_TRUE(Control(form, QStringLiteral("BezirkEdit"))->isEnabled());
  EXPECT_EQ(box->ItemKey(), land);

  // a key set behind the disabled box is not written either
  Set(form, QStringLiteral("KurznameEdit"), QStringLiteral("XY"));
  // Disabling a box only stops the user, not a call from code. The new short name "XY" is saved in
  // the same step, which proves that the row was written and the country alone left out.
  box->SetItemKey(anderesLand);
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Row(QStringLiteral("Bezirk"), QStringLiteral("Kurzname, VerleihlandID"), gebucht),
            QStringLiteral("XY|%1").arg(land));

  // the same dialog on a district without engagements offers the country again
  const int frei = ExecSQL(QStringLiteral("INSERT INTO Bezirk (Bezirk, Kurzname, FilmlagerID, VerleihlandID) "
                                          "VALUES ('Leer', 'LE', 0, 1) RETURNING BezirkID"));
  // The form still carries the lock from the booked district, so opening it again has to enable
  // the box and clear its tooltip, not merely leave them alone.
  Open(form, frei, bmBearbeitung);
  EXPECT_TRUE(box->isEnabled());
  EXPECT_TRUE(box->toolTip().isEmpty());
  box->SetItemKey(2);
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT VerleihlandID FROM Bezirk WHERE BezirkID = ?"), {frei}), 2);
}

TEST_F(TRegelTest, DistrictCountryListHasNoNoneRowAndTheDepotListHasOne)
{
  TBezirkDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  auto* land = Control<TnoxComboBox>(form, QStringLiteral("VerleihlandIDComboBox"));
  // findData gives -1 when no entry carries the key, so key 0 is absent here, while the depot list
  // below must contain it.
  EXPECT_EQ(land->findData(0), -1);
  EXPECT_EQ(land->count(), ExecSQL(QStringLiteral("SELECT count(*) FROM Verleihland WHERE VerleihlandID > 0")));
  EXPECT_EQ(land->ItemKey(), -1) << "a new district has no country until one is chosen";
  auto* lager = Control<TnoxComboBox>(form, QStringLiteral("FilmlagerIDComboBox"));
  EXPECT_GE(lager->findData(0), 0);
  // Rows counts the depot with key 0 as well, unlike the country count above, which leaves keys up
  // to 0 out.
  EXPECT_EQ(lager->count(), Rows(QStringLiteral("Filmlager")));
  EXPECT_EQ(lager->ItemKey(), 0) << "a new district starts without a depot of its own";
}

// ---- the depot's dispatch --------------------------------------------------------------------------

TEST_F(TRegelTest, EMailDispatchNeedsAnAddress)
{
  const QString meldung = QStringLiteral(
      "Sie haben E-Mail als Versandart gewählt.\n\nBitte geben Sie erst eine gültige E-Mail Adresse ein");
  const int before = Rows(QStringLiteral("Filmlager"));
  TFilmlagerDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  auto* versandart = Control<TnoxRadioGroup>(form, QStringLiteral("VersandartRadioGroup"));
  EXPECT_EQ(versandart->Value(), QStringLiteral("0")) << "a new depot goes by letter";
  // Three blanks stand for an address that looks filled but has to be treated as empty.
  Set(form, {{"FilmlagerEdit", "Lager ohne Post"}, {"VersandartRadioGroup", "1"}, {"EMailEdit", "   "}});
  form.OKButtonClick();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Rows(QStringLiteral("Filmlager")), before);
  EXPECT_EQ(fServices.Messages, QStringList{meldung});
  // After the refusal the cursor waits in the field that has to be filled.
  EXPECT_EQ(form.focusWidget(), Control(form, QStringLiteral("EMailEdit")));

  // by letter no address is needed
  fServices.Messages.clear();
  // The blanks remain in the address field, so the switch to letter alone makes the save pass.
  Set(form, QStringLiteral("VersandartRadioGroup"), QStringLiteral("0"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Rows(QStringLiteral("Filmlager")), before + 1);

  // a depot served by e-mail shows that choice; emptying its address is refused
  const int id = ExecSQL(QStringLiteral("SELECT min(FilmlagerID) FROM Filmlager WHERE Versandart = 1"));
  // Kept from before the attempt, so that the refused save can be compared with the row as it was.
  const QString row = Row(QStringLiteral("Filmlager"), QStringLiteral("Versandart, EMail"), id);
  Open(form, id, bmBearbeitung);
  EXPECT_EQ(versandart->Value(), QStringLiteral("1"));
  Set(form, QStringLiteral("EMailEdit"), QString());
  form.OKButtonClick();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(fServices.Messages, QStringList{meldung});
  EXPECT_EQ(Row(QStringLiteral("Filmlager"), QStringLiteral("Versandart, EMail"), id), row);
}

// ---- the clerk -----------------------------------------------------------------------------------

TEST_F(TRegelTest, OnlyANewClerkStartsActive)
{
  TBearbeiterDatenForm form;
  // Found before the first opening and used across both, which relies on the controls being
  // created with the form and kept when it is opened again.
  auto* aktiv = Control<QCheckBox>(form, QStringLiteral("AktivCheckBox"));
  Open(form, -1, bmNeuaufnahme);
  EXPECT_TRUE(aktiv->isChecked());
  form.CancelButtonClick();
  const int inaktiv =
      ExecSQL(QStringLiteral("SELECT min(BearbeiterID) FROM Bearbeiter WHERE Aktiv = 0 AND BearbeiterID > 0"));
  ASSERT_GT(inaktiv, 0);
  // The box was ticked for the new clerk in this same dialog; loading the inactive one has to
  // untick it again.
  Open(form, inaktiv, bmBearbeitung);
  EXPECT_FALSE(aktiv->isChecked());
}

// ---- countries of production ---------------------------------------------------------------------

TEST_F(TRegelTest, CountryRenamedOntoAnotherNameIsRefusedAndBothStay)
{
  const int italien = ExecSQL(QStringLiteral("SELECT LandID FROM Land WHERE Land = 'Italien'"));
  const int usa = ExecSQL(QStringLiteral("SELECT LandID FROM Land WHERE Land = 'USA'"));
  ASSERT_TRUE(italien > 0 && usa > 0);
  TLandDatenForm form;
  Open(form, italien, bmBearbeitung);
  // Differs from the existing 'USA' only in case, so the refusal shows that country names are
  // unique regardless of case.
  Set(form, QStringLiteral("LandEdit"), QStringLiteral("usa"));
  form.OKButtonClick();
  EXPECT_TRUE(form.isVisible());
  // Must hold before first() is called, which needs a non-empty list. The refusal arrives under
  // Errors as a database error, not under Messages as the editors' own checks do.
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_TRUE(fServices.Errors.first().startsWith(QStringLiteral("Datenbankfehler: ")))
      << fServices.Errors.first().toStdString();
  EXPECT_EQ(Row(QStringLiteral("Land"), QStringLiteral("Land"), italien), QStringLiteral("Italien"));
  EXPECT_EQ(Row(QStringLiteral("Land"), QStringLiteral("Land"), usa), QStringLiteral("USA"));
}
