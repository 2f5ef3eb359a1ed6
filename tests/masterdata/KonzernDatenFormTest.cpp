// The chain editor over the test database: a new chain with its address and office written in one
// save, the office's name following the chain's, the shared address row, a failing write taking
// everything back, another workstation's edit meanwhile, and the related records' editors.

#include "NetzwerkEditorTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxMemo.h"
#include "masterdata/BankDatenUnit.h"
#include "masterdata/BetreiberDatenUnit.h"
#include "masterdata/DatenFormFactory.h"
#include "masterdata/KontaktDatenUnit.h"
#include "masterdata/KonzernDatenUnit.h"
#include "masterdata/OrtDatenUnit.h"
#include "support/ScreenCheck.h"

#include <QtWidgets/QLabel>

namespace {

class TKonzernDatenFormTest : public TNetzwerkEditorTest
{};

// The chain editor and the operator editor with their factory open to the test.
class TOffenerKonzern : public TKonzernDatenForm
{
public:
  using TKonzernDatenForm::CreateDatenForm;
};

class TOffenerBetreiber : public TBetreiberDatenForm
{
public:
  using TBetreiberDatenForm::CreateDatenForm;
};

const QString kAdresseSpalten = QStringLiteral("Strasse, PLZ, OrtID, Land");

} // namespace

// A new chain: its address (trimmed, with the country text) and its office are inserted in the
// chain's save, and the chain points to the keys those inserts returned.
TEST_F(TKonzernDatenFormTest, NewChainIsWrittenWithItsAddressAndOffice)
{
  TKonzernDatenForm form;
  int id = -1;
  const bool ok = ShowAndAct(form, id, bmNeuaufnahme, QString(), -1, [](TKonzernDatenForm& dialog) {
    EXPECT_EQ(dialog.TitelLabel()->text(), QStringLiteral("Neu: Konzern"));
    EXPECT_EQ(KontaktBlock(dialog)->KontaktID, 0);
    Tippen(Control<TnoxEdit>(dialog, QStringLiteral("KonzernEdit")), QStringLiteral("Lichtblick Kinos"));
    Set(dialog, {{"StrasseEdit", " Hauptstraße 1 "},
                 {"PLZEdit", " 12345 "},
                 {"OrtIDComboBox", 4},
                 {"LandEdit", " Deutschland "},
                 {"NotizMemo", "neu im Geschäft"}});
    KontaktBlock(dialog)->TelMemo()->setPlainText(QStringLiteral("030 77"));
    dialog.OKButtonClick();
  });
  ASSERT_TRUE(ok) << Meldungen();
  const int adresse = ExecSQLInt(QStringLiteral("SELECT AdresseID FROM Konzern WHERE KonzernID = ?"), {id});
  const int kontakt = ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Konzern WHERE KonzernID = ?"), {id});
  EXPECT_EQ(Row(QStringLiteral("Konzern"), QStringLiteral("Konzern, Notiz"), id),
            QStringLiteral("Lichtblick Kinos|neu im Geschäft"));
  EXPECT_EQ(adresse, ExecSQLInt(QStringLiteral("SELECT max(AdresseID) FROM Adresse")));
  EXPECT_EQ(Row(QStringLiteral("Adresse"), kAdresseSpalten, adresse),
            QStringLiteral("Hauptstraße 1|12345|4|Deutschland"));
  EXPECT_EQ(Row(QStringLiteral("Kontakt"), QStringLiteral("Kontakt, Tel"), kontakt),
            QStringLiteral("Büro: Lichtblick Kinos|030 77"));
}

// While the chain's name is typed, the office's name follows it, unless the user named the office
// otherwise.
TEST_F(TKonzernDatenFormTest, OfficeNameFollowsTheTypedNameUnlessNamedOtherwise)
{
  const struct
  {
    const char* Vorher;
    const char* Nachher;
  } cases[] = {{"", "Büro: Roxy"},
               {"Büro: ", "Büro: Roxy"},
               {"Büro: Alt", "Büro: Roxy"},
               {"Frau Ott", "Frau Ott"},
               {"Büro:Alt", "Büro:Alt"}};
  TKonzernDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Vorher);
    KontaktBlock(form)->KontaktEdit()->setText(QString::fromUtf8(c.Vorher));
    Tippen(Control<TnoxEdit>(form, QStringLiteral("KonzernEdit")), QStringLiteral("Roxy"));
    EXPECT_EQ(KontaktBlock(form)->KontaktEdit()->text(), QString::fromUtf8(c.Nachher));
  }
}

// An address row the chain shares with its operator and cinema stays theirs: the chain gets a row
// of its own. A row only the chain holds is changed in place. The office is updated where it is.
TEST_F(TKonzernDatenFormTest, EditedAddressIsChangedInPlaceOnlyWhenTheChainAloneHoldsIt)
{
  const struct
  {
    int Konzern;
    bool Geteilt;
  } cases[] = {{2, true}, {3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Konzern);
    const int alt = ExecSQLInt(QStringLiteral("SELECT AdresseID FROM Konzern WHERE KonzernID = ?"), {c.Konzern});
    const QString altZeile = Row(QStringLiteral("Adresse"), kAdresseSpalten, alt);
    const int kontakt = ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Konzern WHERE KonzernID = ?"), {c.Konzern});
    const int adressen = Rows(QStringLiteral("Adresse"));
    TKonzernDatenForm form;
    int id = c.Konzern;
    const bool ok = ShowAndAct(form, id, bmBearbeitung, QString(), -1, [&](TKonzernDatenForm& dialog) {
      EXPECT_EQ(Control<TnoxEdit>(dialog, QStringLiteral("StrasseEdit"))->text(),
                altZeile.section(QLatin1Char('|'), 0, 0));
      EXPECT_EQ(KontaktBlock(dialog)->KontaktID, kontakt);
      Set(dialog, {{"StrasseEdit", "Neue Straße 2"}, {"OrtIDComboBox", 6}, {"LandEdit", "Bayern"}});
      KontaktBlock(dialog)->NotizMemo()->setPlainText(QStringLiteral("geprüft"));
      dialog.OKButtonClick();
    });
    ASSERT_TRUE(ok) << Meldungen();
    const int neu = ExecSQLInt(QStringLiteral("SELECT AdresseID FROM Konzern WHERE KonzernID = ?"), {c.Konzern});
    EXPECT_EQ(Row(QStringLiteral("Adresse"), kAdresseSpalten, neu),
              QStringLiteral("Neue Straße 2|%1|6|Bayern").arg(altZeile.section(QLatin1Char('|'), 1, 1)));
    EXPECT_EQ(neu != alt, c.Geteilt);
    EXPECT_EQ(Rows(QStringLiteral("Adresse")), adressen + (c.Geteilt ? 1 : 0));
    if (c.Geteilt) {
      EXPECT_EQ(Row(QStringLiteral("Adresse"), kAdresseSpalten, alt), altZeile);
      EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT AdresseID FROM Betreiber WHERE BetreiberID = 3")), alt);
      EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT AdresseID FROM Theater WHERE TheaterID = 4")), alt);
    }
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Konzern WHERE KonzernID = ?"), {c.Konzern}), kontakt);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Notiz FROM Kontakt WHERE KontaktID = ?"), {kontakt}),
              QStringLiteral("geprüft"));
  }
}

// A contact the table cannot take fails the save after the address was written: the address goes
// back with the chain, nothing stays, and the dialog keeps what was typed for a second try.
TEST_F(TKonzernDatenFormTest, FailingOfficeWriteTakesAddressAndChainBack)
{
  const QString vorher = Bestand();
  TKonzernDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  Set(form, {{"KonzernEdit", "Zu lang"}, {"StrasseEdit", "Am Markt 1"}, {"OrtIDComboBox", 2}});
  KontaktBlock(form)->TelMemo()->setPlainText(QString(201, QLatin1Char('1')));
  form.OKButtonClick();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(fServices.Errors, QStringList{QStringLiteral("Datenbankfehler: \n\nTelefon: höchstens 200 Zeichen")});
  EXPECT_EQ(Bestand(), vorher);
  EXPECT_FALSE(Session().InTransaction());

  KontaktBlock(form)->TelMemo()->setPlainText(QStringLiteral("040 1"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(Row(QStringLiteral("Kontakt"), QStringLiteral("Kontakt, Tel"),
                ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Konzern WHERE KonzernID = ?"), {form.ID()})),
            QStringLiteral("Büro: (zu bearbeiten)|040 1"));
}

// What cannot be saved is refused in German before anything is written; the dialog stays open.
TEST_F(TKonzernDatenFormTest, BadInputIsRefusedAndWritesNothing)
{
  const struct
  {
    const char* Fall;
    TEingaben Eingaben;
    const char* Meldung;
  } cases[] = {
      {"ohne Name", {{"KonzernEdit", ""}, {"OrtIDComboBox", 2}}, "Konzern: Eingabe erforderlich\n"},
      {"ohne Ort", {{"KonzernEdit", "Roxy"}, {"OrtIDComboBox", -1}}, "OrtID: keine gültige Auswahl\n"},
      {"Notiz zu lang",
       {{"KonzernEdit", "Roxy"}, {"OrtIDComboBox", 2}, {"NotizMemo", QString(255, QLatin1Char('n'))}},
       "Notiz: höchstens 254 Zeichen"},
  };
  const QString vorher = Bestand();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fall);
    fServices.Messages.clear();
    TKonzernDatenForm form;
    Open(form, -1, bmNeuaufnahme);
    Set(form, c.Eingaben);
    form.OKButtonClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(fServices.Messages,
              QStringList{QStringLiteral("Fehler beim Überprüfen!\n\n") + QString::fromUtf8(c.Meldung)});
    EXPECT_EQ(Bestand(), vorher);
  }
}

// "(kein Ort)" is no town to choose.
TEST_F(TKonzernDatenFormTest, TownListOffersNoNoneTown)
{
  TKonzernDatenForm form;
  Open(form, -1, bmNeuaufnahme);
  auto* orte = Control<TnoxComboBox>(form, QStringLiteral("OrtIDComboBox"));
  EXPECT_EQ(orte->ListCount(), Rows(QStringLiteral("Ort")) - 1);
  orte->SetItemKey(0);
  EXPECT_EQ(orte->currentIndex(), -1);
}

// Another workstation renamed the chain while the dialog was open: the save is refused with the
// notice, stays open until cancelled and writes neither the chain nor its address or office.
TEST_F(TKonzernDatenFormTest, EditOfAnotherWorkstationMeanwhileIsNotOverwritten)
{
  const int adresse = ExecSQLInt(QStringLiteral("SELECT AdresseID FROM Konzern WHERE KonzernID = 3"));
  const QString adresseVorher = Row(QStringLiteral("Adresse"), kAdresseSpalten, adresse);
  const std::unique_ptr<TnoxGlobals> zweite = NewSession();
  TKonzernDatenForm form;
  int id = 3;
  const bool ok = ShowAndAct(form, id, bmBearbeitung, QString(), -1, [&](TKonzernDatenForm& dialog) {
    zweite->Run(QStringLiteral("UPDATE Konzern SET Konzern = 'Donau Kino AG' WHERE KonzernID = 3"));
    Set(dialog, {{"KonzernEdit", "Donau Kinobetriebe neu"}, {"StrasseEdit", "Ring 1"}});
    KontaktBlock(dialog)->NotizMemo()->setPlainText(QStringLiteral("nicht gespeichert"));
    dialog.OKButtonClick();
    EXPECT_TRUE(dialog.isVisible());
    dialog.CancelButtonClick();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(fServices.Messages, QStringList{QStringLiteral("Der Datensatz wurde in der Zwischenzeit von einem anderen "
                                                           "Anwender geändert. Bitte versuchen Sie es noch einmal.")});
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Konzern FROM Konzern WHERE KonzernID = 3")),
            QStringLiteral("Donau Kino AG"));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT AdresseID FROM Konzern WHERE KonzernID = 3")), adresse);
  EXPECT_EQ(Row(QStringLiteral("Adresse"), kAdresseSpalten, adresse), adresseVorher);
  EXPECT_EQ(Rows(QStringLiteral("Kontakt WHERE Notiz = 'nicht gespeichert'")), 0);
}

// Each editor opens the related records' dialogs it knows and no others.
TEST_F(TKonzernDatenFormTest, EditorsOpenTheRelatedRecordsTheyKnow)
{
  const struct
  {
    noxDatenForm Art;
    const char* Konzern;
    const char* Betreiber;
  } cases[] = {
      {dfKontakt, "TKontaktDatenForm", "TKontaktDatenForm"},
      {dfOrt, "TOrtDatenForm", "TOrtDatenForm"},
      {dfKonzern, "TKonzernDatenForm", "TKonzernDatenForm"},
      {dfBetreiber, "", "TBetreiberDatenForm"},
      {dfBank, "", "TBankDatenForm"},
      {dfTheater, "", ""},
      {dfBezirk, "", ""},
  };
  TOffenerKonzern konzern;
  TOffenerBetreiber betreiber;
  const auto klasse = [](const std::unique_ptr<TnoxDatenBasisForm>& form) {
    return form ? QString::fromLatin1(form->metaObject()->className()) : QString();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Art);
    EXPECT_EQ(klasse(konzern.CreateDatenForm(c.Art)), QString::fromLatin1(c.Konzern));
    EXPECT_EQ(klasse(betreiber.CreateDatenForm(c.Art)), QString::fromLatin1(c.Betreiber));
  }
  // the cinema editor's kind is there for the editors that answer it
  EXPECT_EQ(klasse(DatenFormFactory::CreateDatenForm(dfTheater)), QStringLiteral("TTheaterDatenForm"));
  EXPECT_EQ(klasse(DatenFormFactory::CreateDatenForm(dfTheater, {dfOrt})), QString());
}

// F3 on the town list opens the town editor; the town made there is chosen in the list.
TEST_F(TKonzernDatenFormTest, NewTownFromTheTownListIsChosen)
{
  TKonzernDatenForm form;
  OpenActive(form, -1, bmNeuaufnahme);
  auto* orte = Control<TnoxComboBox>(form, QStringLiteral("OrtIDComboBox"));
  orte->setFocus();
  TModalDriver driver([](TOrtDatenForm* dialog) {
    EXPECT_EQ(dialog->TitelLabel()->text(), QStringLiteral("Neu: Ort (Konzern)"));
    Set(*dialog, {{"OrtEdit", "Neustadt"}, {"BezirkIDComboBox", 1}});
    dialog->OKButtonClick();
  });
  QTest::keyClick(orte, Qt::Key_F3);
  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(orte->currentText(), QStringLiteral("Neustadt"));
  EXPECT_EQ(orte->ItemKey(), ExecSQLInt(QStringLiteral("SELECT OrtID FROM Ort WHERE Ort = 'Neustadt'")));
}

// What a person sees of the chain editor over a demo chain.
TEST_F(TKonzernDatenFormTest, EditorShowsWhole)
{
  TKonzernDatenForm form;
  Open(form, 1, bmBearbeitung);
  form.resize(form.minimumSizeHint().expandedTo(form.minimumSize()));
  QApplication::processEvents();
  TPictures pictures;
  const QImage picture = pictures.Take(form, QStringLiteral("KonzernDatenForm.png"));
  KeepScreenshot(picture, QStringLiteral("KonzernDatenForm.png"));
  EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("LandEdit"))->text(), QStringLiteral("Deutschland"));
  for (const QWidget* part : form.findChildren<QWidget*>()) {
    const bool gezeigt = qobject_cast<const QLabel*>(part) || qobject_cast<const TnoxEdit*>(part);
    if (!gezeigt || !part->isVisible())
      continue;
    if (const auto* label = qobject_cast<const QLabel*>(part); label && label->text().isEmpty())
      continue;
    ExpectSeen(part, picture);
    if (!qobject_cast<const TnoxEdit*>(part))
      ExpectSizeHintFits(part);
  }
}
