// The operator editor over the test database: a new operator with its office as accounting contact
// and dunning to the operator, edits that leave the office and accounting roles to whoever assigned
// them, the contact block's caption with the office's roles, the country of the town, bad input, a
// failing write, a change of chain meanwhile, the chain list's editor and a picture.

#include "NetzwerkEditorTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxSearchList.h"
#include "masterdata/BetreiberDatenUnit.h"
#include "masterdata/KonzernDatenUnit.h"
#include "shell/KontaktFunktionTempTableUnit.h"
#include "support/ScreenCheck.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>

namespace {

class TBetreiberDatenFormTest : public TNetzwerkEditorTest
{};

const QString kSpalten = QStringLiteral(
    "Betreiber, KonzernID, Gesperrt, Organschaft, MahnungEmpfaenger, MahnungVersandart, Mahnsperre, BetreiberNr, "
    "Kundennummer, StatusID, BankID, Kontonummer, IBAN, Kontoinhaber, Einzugsermaechtigung, UStNr, OPNotiz, Notiz, "
    "Anschriftzusatz, Skontoprozent");

TnoxSearchList* Konzernliste(const QWidget& form)
{
  return Control<TnoxSearchList>(form, QStringLiteral("KonzernIDSearchList"));
}

QString Beschriftung(const QWidget& form, const char* name)
{
  return Control<QLabel>(form, QString::fromLatin1(name))->text();
}

int Wert(const QString& sql, int id)
{
  return ExecSQLInt(sql, {id});
}

// The town's country as the label shows it once the town list is left.
void OrtVerlassen(const QWidget& form, int ortID)
{
  auto* orte = Control<TnoxComboBox>(form, QStringLiteral("OrtIDComboBox"));
  orte->SetItemKey(ortID);
  orte->OnExitChange(orte);
}

} // namespace

// A new operator, opened as the browser opens it under a chain: its office is also its accounting
// contact, dunning letters go to the operator, a list left without choice names the "none" rows,
// and the address keeps no country text of its own.
TEST_F(TBetreiberDatenFormTest, NewOperatorIsWrittenWithItsOfficeAsAccountingContact)
{
  TBetreiberDatenForm form;
  int id = -1;
  const bool ok = ShowAndAct(form, id, bmNeuaufnahme, QString(), 2, [](TBetreiberDatenForm& dialog) {
    EXPECT_EQ(dialog.TitelLabel()->text(), QStringLiteral("Neu: Betreiber"));
    EXPECT_EQ(Beschriftung(dialog, "AnsprechpartnerLabel"), QStringLiteral("Ansprechpartner Betreiber:"));
    EXPECT_EQ(Beschriftung(dialog, "LandLabel"), QStringLiteral("Deutschland"));
    EXPECT_FALSE(Konzernliste(dialog)->ReadOnly());
    EXPECT_EQ(Control<TnoxSearchList>(dialog, QStringLiteral("BankIDSearchList"))->ItemKey(), -1);
    EXPECT_EQ(dialog.focusWidget(), Control<TnoxEdit>(dialog, QStringLiteral("BetreiberEdit")));
    Tippen(Control<TnoxEdit>(dialog, QStringLiteral("BetreiberEdit")), QStringLiteral("Capitol Betriebs GmbH"));
    Konzernliste(dialog)->SetItemKey(2);
    Set(dialog, {{"StrasseEdit", " Ring 3 "},
                 {"PLZEdit", "1010"},
                 {"BetreiberNrEdit", "4711"},
                 {"KundennummerEdit", "12345678"},
                 {"StatusIDComboBox", 1},
                 {"NotizMemo", "Notiz"},
                 {"AnschriftzusatzMemo", "Hinterhaus"},
                 {"OrganschaftCheckBox", true},
                 {"KontonummerEdit", "123"},
                 {"IBANEdit", "AT611904300234573201"},
                 {"KontoinhaberEdit", "Capitol KG"},
                 {"EinzugsermaechtigungCheckBox", true},
                 {"UStNrEdit", "ATU1"},
                 {"SkontoProzentEdit", "2,5"},
                 {"OPNotizMemo", "zahlt spät"},
                 {"MahnungVersandartRadioGroup", "2"},
                 {"MahnsperreRadioGroup", "2"}});
    OrtVerlassen(dialog, 7);
    EXPECT_EQ(Beschriftung(dialog, "LandLabel"), QStringLiteral("Österreich"));
    dialog.OKButtonClick();
  });
  ASSERT_TRUE(ok) << Meldungen();
  EXPECT_EQ(Row(QStringLiteral("Betreiber"), kSpalten, id),
            QStringLiteral("Capitol Betriebs GmbH|2|0|1|1|2|2|4711|12345678|1|0|123|AT611904300234573201|Capitol KG|1|"
                           "ATU1|zahlt spät|Notiz|Hinterhaus|0.025000"));
  const int kontakt = Wert(QStringLiteral("SELECT KontaktID FROM Betreiber WHERE BetreiberID = ?"), id);
  EXPECT_EQ(Wert(QStringLiteral("SELECT BuHKontaktID FROM Betreiber WHERE BetreiberID = ?"), id), kontakt);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Kontakt FROM Kontakt WHERE KontaktID = ?"), {kontakt}),
            QStringLiteral("Büro: Capitol Betriebs GmbH"));
  EXPECT_EQ(Row(QStringLiteral("Adresse"), QStringLiteral("Strasse, PLZ, OrtID, Land"),
                Wert(QStringLiteral("SELECT AdresseID FROM Betreiber WHERE BetreiberID = ?"), id)),
            QStringLiteral("Ring 3|1010|7|"));
}

// Customer 25 sends new operators' dunning letters by mail; an operator already stored keeps its way.
TEST_F(TBetreiberDatenFormTest, CustomerTwentyFivePresetsDunningByMailForNewOperators)
{
  const struct
  {
    int Kunde;
    noxBearbeitungsModus Modus;
    int ID;
    const char* Versandart;
  } cases[] = {{0, bmNeuaufnahme, -1, "0"}, {25, bmNeuaufnahme, -1, "2"}, {25, bmBearbeitung, 2, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kunde);
    Session().SetNoxKundennummer(c.Kunde);
    TBetreiberDatenForm form;
    Open(form, c.ID, c.Modus);
    EXPECT_EQ(Control<TnoxRadioGroup>(form, QStringLiteral("MahnungVersandartRadioGroup"))->Value(),
              QString::fromLatin1(c.Versandart));
  }
}

// An edit writes the operator's own columns and never its office or accounting contact: what
// another workstation assigned meanwhile stays. The office shown is updated in its row, and the
// chain can only be looked at.
TEST_F(TBetreiberDatenFormTest, EditNeverWritesOfficeOrAccountingContact)
{
  const std::unique_ptr<TnoxGlobals> zweite = NewSession();
  TBetreiberDatenForm form;
  int id = 2;
  const bool ok = ShowAndAct(form, id, bmBearbeitung, QString(), -1, [&](TBetreiberDatenForm& dialog) {
    EXPECT_TRUE(Konzernliste(dialog)->ReadOnly());
    EXPECT_EQ(KontaktBlock(dialog)->KontaktID, 3);
    zweite->Run(QStringLiteral("UPDATE Betreiber SET KontaktID = 5, BuHKontaktID = 6 WHERE BetreiberID = 2"));
    Set(dialog, {{"NotizMemo", "neue Notiz"}});
    KontaktBlock(dialog)->TelMemo()->setPlainText(QStringLiteral("040 99"));
    dialog.OKButtonClick();
  });
  ASSERT_TRUE(ok) << Meldungen();
  EXPECT_EQ(Row(QStringLiteral("Betreiber"),
                QStringLiteral("KontaktID, BuHKontaktID, MahnungEmpfaenger, KonzernID, Notiz"), 2),
            QStringLiteral("5|6|1|0|neue Notiz"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Tel FROM Kontakt WHERE KontaktID = 3")), QStringLiteral("040 99"));
}

// The block's caption names the office's roles at the operator, from a role table the editor builds
// itself: one left by an earlier window for another operator does not matter.
TEST_F(TBetreiberDatenFormTest, ContactCaptionNamesTheOfficesRolesWhoeverOpenedIt)
{
  const struct
  {
    int Betreiber;
    const char* Beschriftung;
  } cases[] = {{1, "Ansprechpartner Konzernbüro, Betreiberbüro, Theaterbüro:"},
               {2, "Ansprechpartner Betreiberbüro, Buchhaltung, Theaterbüro, Theaterdispo:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Betreiber);
    CreateKontaktFunktionTempTable(-1, c.Betreiber == 1 ? 2 : 1, kfdmBetreiber, -1);
    TBetreiberDatenForm form;
    Open(form, c.Betreiber, bmBearbeitung);
    EXPECT_EQ(Beschriftung(form, "AnsprechpartnerLabel"), QString::fromUtf8(c.Beschriftung));
    form.CancelButtonClick();
    EXPECT_EQ(TBetreiberDatenForm::AnsprechpartnerCaption(c.Betreiber, 9999),
              QStringLiteral("Ansprechpartner Betreiber:"));
  }
}

// An operator stored without an office shows an empty block; saving gives it an office of its own
// and never writes into the "none" contact.
TEST_F(TBetreiberDatenFormTest, OperatorWithoutOfficeGetsOneAndTheNoneContactStays)
{
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET KontaktID = 0 WHERE BetreiberID = 4"));
  TBetreiberDatenForm form;
  int id = 4;
  const bool ok = ShowAndAct(form, id, bmBearbeitung, QString(), -1, [](TBetreiberDatenForm& dialog) {
    EXPECT_EQ(Beschriftung(dialog, "AnsprechpartnerLabel"), QStringLiteral("Ansprechpartner Betreiber:"));
    EXPECT_TRUE(KontaktBlock(dialog)->KontaktEdit()->text().isEmpty());
    Tippen(Control<TnoxEdit>(dialog, QStringLiteral("BetreiberEdit")), QStringLiteral("Rheinkino AG"));
    dialog.OKButtonClick();
  });
  ASSERT_TRUE(ok) << Meldungen();
  const int kontakt = Wert(QStringLiteral("SELECT KontaktID FROM Betreiber WHERE BetreiberID = ?"), 4);
  EXPECT_GT(kontakt, 0);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Kontakt FROM Kontakt WHERE KontaktID = ?"), {kontakt}),
            QStringLiteral("Büro: Rheinkino AG"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Kontakt FROM Kontakt WHERE KontaktID = 0")),
            QStringLiteral("(kein Kontakt)"));
}

// The country shown is that of the address's town, and follows a new town once the list is left.
TEST_F(TBetreiberDatenFormTest, CountryLabelShowsTheTownsCountry)
{
  TBetreiberDatenForm form;
  Open(form, 5, bmBearbeitung);
  EXPECT_EQ(Beschriftung(form, "LandLabel"), QStringLiteral("Österreich"));
  OrtVerlassen(form, 1);
  EXPECT_EQ(Beschriftung(form, "LandLabel"), QStringLiteral("Deutschland"));
}

// What cannot be saved is refused in German before anything is written; the dialog stays open.
TEST_F(TBetreiberDatenFormTest, BadInputIsRefusedAndWritesNothing)
{
  const TEingaben gut{{"BetreiberEdit", "Roxy GmbH"}, {"OrtIDComboBox", 2}};
  const struct
  {
    const char* Fall;
    TEingaben Eingaben;
    int Konzern;
    const char* Meldung;
  } cases[] = {
      {"ohne Name", {{"BetreiberEdit", ""}}, 1, "Betreiber: Eingabe erforderlich\n"},
      {"ohne Ort", {{"OrtIDComboBox", -1}}, 1, "OrtID: keine gültige Auswahl\n"},
      {"ohne Konzern", {}, -1, "Konzern: keine gültige Auswahl\n"},
      {"Kundennummer keine Zahl", {{"KundennummerEdit", "12a"}}, 1, "Kundennr.: 12a ist keine gültige Ganzzahl\n"},
      {"Kundennummer negativ", {{"KundennummerEdit", "-5"}}, 1, "Kundennummer: keine negative Zahl"},
      {"FFA-Nr keine Zahl", {{"BetreiberNrEdit", "99999999999"}}, 1, "FFA-Nr: 9999999999 ist keine gültige Ganzzahl\n"},
      {"Skonto keine Zahl", {{"SkontoProzentEdit", "2%"}}, 1, "Skonto: 2% ist keine gültige Fließkommazahl\n"},
      {"OP-Notiz zu lang", {{"OPNotizMemo", QString(256, QLatin1Char('o'))}}, 1, "OPNotiz: höchstens 255 Zeichen"},
  };
  const QString vorher = Bestand();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fall);
    fServices.Messages.clear();
    TBetreiberDatenForm form;
    Open(form, -1, bmNeuaufnahme);
    Set(form, gut);
    Set(form, c.Eingaben);
    Konzernliste(form)->SetItemKey(c.Konzern);
    form.OKButtonClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(fServices.Messages,
              QStringList{QStringLiteral("Fehler beim Überprüfen!\n\n") + QString::fromUtf8(c.Meldung)});
    EXPECT_EQ(Bestand(), vorher);
  }
}

// The office cannot be written after the operator's shared address was given a row of its own: the
// new row goes back with the operator's changes, and the operator stays on the shared row.
TEST_F(TBetreiberDatenFormTest, FailingOfficeWriteTakesTheNewAddressRowBack)
{
  const QString vorher = Bestand();
  const QString adresse = Row(QStringLiteral("Adresse"), QStringLiteral("Strasse, PLZ, OrtID"), 4);
  TBetreiberDatenForm form;
  Open(form, 3, bmBearbeitung);
  Set(form, {{"StrasseEdit", "Neue Straße 9"}, {"NotizMemo", "nicht gespeichert"}});
  KontaktBlock(form)->FaxMemo()->setPlainText(QString(101, QLatin1Char('9')));
  form.OKButtonClick();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(fServices.Errors, QStringList{QStringLiteral("Datenbankfehler: \n\nFax: höchstens 100 Zeichen")});
  EXPECT_EQ(Bestand(), vorher);
  EXPECT_EQ(Row(QStringLiteral("Betreiber"), QStringLiteral("AdresseID, Notiz"), 3), QStringLiteral("4|-"));
  EXPECT_EQ(Row(QStringLiteral("Adresse"), QStringLiteral("Strasse, PLZ, OrtID"), 4), adresse);
}

// The chain changes only through the change of chain: when another workstation moved the operator
// while the dialog was open, the save is refused with the notice and nothing moves back.
TEST_F(TBetreiberDatenFormTest, ChangeOfChainMeanwhileGetsTheConflictNotice)
{
  const std::unique_ptr<TnoxGlobals> zweite = NewSession();
  TBetreiberDatenForm form;
  int id = 3;
  const bool ok = ShowAndAct(form, id, bmBearbeitung, QString(), -1, [&](TBetreiberDatenForm& dialog) {
    EXPECT_EQ(Konzernliste(dialog)->ItemKey(), 2);
    zweite->Run(QStringLiteral("UPDATE Betreiber SET KonzernID = 1 WHERE BetreiberID = 3"));
    Set(dialog, {{"NotizMemo", "nicht gespeichert"}, {"StrasseEdit", "Neue Straße 9"}});
    dialog.OKButtonClick();
    EXPECT_TRUE(dialog.isVisible()); // refused: open until cancelled
    dialog.CancelButtonClick();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(fServices.Messages, QStringList{QStringLiteral("Der Datensatz wurde in der Zwischenzeit von einem anderen "
                                                           "Anwender geändert. Bitte versuchen Sie es noch einmal.")});
  EXPECT_EQ(Row(QStringLiteral("Betreiber"), QStringLiteral("KonzernID, AdresseID, Notiz"), 3),
            QStringLiteral("1|4|-"));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Theater WHERE TheaterID = 4")), 1);
}

// The chain list's "new" opens the chain editor; the chain made there is the new operator's.
TEST_F(TBetreiberDatenFormTest, ChainListOpensTheChainEditor)
{
  TBetreiberDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  TModalDriver driver([](TKonzernDatenForm* dialog) {
    EXPECT_EQ(dialog->TitelLabel()->text(), QStringLiteral("Neu: Konzern (Betreiber)"));
    Set(*dialog, {{"KonzernEdit", "Neue Kette"}, {"OrtIDComboBox", 3}});
    dialog->OKButtonClick();
  });
  Konzernliste(form)->SetSearching(true);
  Konzernliste(form)->DoNew();
  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(Konzernliste(form)->ItemKey(),
            ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Konzern WHERE Konzern = 'Neue Kette'")));
  EXPECT_FALSE(Konzernliste(form)->Searching());
}

// What a person sees of the operator editor over a demo operator with its bank and roles.
TEST_F(TBetreiberDatenFormTest, EditorShowsWhole)
{
  TBetreiberDatenForm form;
  Open(form, 1, bmBearbeitung);
  form.resize(form.minimumSizeHint().expandedTo(form.minimumSize()));
  QApplication::processEvents();
  TPictures pictures;
  const QImage picture = pictures.Take(form, QStringLiteral("BetreiberDatenForm.png"));
  KeepScreenshot(picture, QStringLiteral("BetreiberDatenForm.png"));
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("BetreiberEdit"))->text(), QStringLiteral("Kinowelt Berlin GmbH"));
  for (const QWidget* part : form.findChildren<QWidget*>()) {
    const bool gezeigt = qobject_cast<const QLabel*>(part) || qobject_cast<const QCheckBox*>(part)
                         || qobject_cast<const QGroupBox*>(part) || qobject_cast<const TnoxEdit*>(part);
    if (!gezeigt || !part->isVisible())
      continue;
    if (const auto* label = qobject_cast<const QLabel*>(part); label && label->text().isEmpty())
      continue;
    ExpectSeen(part, picture);
    if (!qobject_cast<const QGroupBox*>(part) && !qobject_cast<const TnoxEdit*>(part))
      ExpectSizeHintFits(part);
  }
}
