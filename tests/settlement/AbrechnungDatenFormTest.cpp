// The settlement dialog offscreen on the real server: what it opens with in new and edit mode and
// in each country, what it computes and proposes while the user types, the invoice state it shows,
// and that every stop before the save leaves the database as it was.

#include "AbrechnungDatenTestSupport.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/filter/TDatumFrameV2.h"
#include "settlement/engine/AbrechnungSpeichernUnit.h"
#include "shell/core/RechnungsnummerUnit.h"
#include "support/HoldingSession.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace {

class TAbrechnungDatenFormTest : public TAbrechnungDatenTest
{
protected:
  // The engagement's first settlement, without an invoice, through the dialog's own save.
  void ErsteAbrechnung(int einsatzID)
  {
    auto form = Oeffnen(einsatzID);
    Tippen(form->Panel()->BesucherEdit, QStringLiteral("100"));
    Tippen(form->Panel()->KasseEdit, QStringLiteral("1070"));
    form->Panel()->RechnungRadioGroup->SetItemIndex(0);
    form->OKClick();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString()
                                                 << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  }
  // An engagement of the dialog's own through its invoice states, each shown to `pruefen` with the
  // invoice document the state stands for ("number/YY", empty in state 0): new (0), settled with
  // its invoice queued (1), the invoice printed (2), and a cancellation invoice queued (3).
  void Rechnungszustaende(const std::function<void(int id, int reStatus, const QString& nummer)>& pruefen)
  {
    const int id = Einsatz(1);
    const auto speichern = [&](const std::function<void(Ui::AbrechnungDatenPanel&)>& waehlen) {
      auto form = Oeffnen(id);
      waehlen(*form->Panel());
      form->Panel()->NeuButton->click();
      const QString nummer = form->Panel()->RechnungsnummerEdit->text() + QLatin1Char('/')
                             + form->Panel()->DatumFrame->Belegdatum().toString(QStringLiteral("yy"));
      form->OKClick();
      EXPECT_EQ(form->result(), QDialog::Accepted) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString()
                                                   << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
      return nummer;
    };
    const auto zustand = [&](int reStatus, const QString& nummer) {
      ASSERT_EQ(ExecSQL(QStringLiteral("SELECT ReStatus FROM Einsatz WHERE EinsatzID = ?"), {id}), reStatus);
      SCOPED_TRACE(reStatus);
      pruefen(id, reStatus, nummer);
    };
    zustand(0, QString());
    const QString rechnung = speichern([](Ui::AbrechnungDatenPanel& p) {
      Tippen(p.BesucherEdit, QStringLiteral("100"));
      Tippen(p.KasseEdit, QStringLiteral("1070"));
      p.RechnungRadioGroup->SetItemIndex(1);
    });
    zustand(1, rechnung);
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE EinsatzID = ? AND Datum IS NULL"),
                   {id});
    zustand(2, rechnung);
    const QString storno = speichern([](Ui::AbrechnungDatenPanel& p) { p.StornorechnungRadioGroup->SetItemIndex(1); });
    EXPECT_NE(storno, rechnung);
    zustand(3, storno);
  }
  // The engagement's and its booking's document dates and the note, as stored.
  static QString DatumUndNotiz(int einsatzID)
  {
    return ExecSQLString(
        QStringLiteral("SELECT concat_ws('/', e.Belegdatum, b.Belegdatum::date, NULLIF(e.AbrechnungNotiz, '')) "
                       "FROM Einsatz e JOIN Buchung b ON b.EinsatzID = e.EinsatzID "
                       "WHERE e.EinsatzID = ?"),
        {einsatzID});
  }
};

TEST_F(TAbrechnungDatenFormTest, OpensANewSettlementOrEditsTheExistingOne)
{
  const int neu = Einsatz(1);
  auto form = Oeffnen(neu);
  EXPECT_TRUE(form->NeueAbrechnung());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Abrechnung neu eingeben "));
  EXPECT_TRUE(form->TitelLabel()->text().startsWith(QStringLiteral("Abrechnungsdaten: ")));
  // a new German settlement takes the levy from the cinema net
  EXPECT_TRUE(form->Panel()->FFAausNettoCheckBox->isChecked());
  EXPECT_EQ(form->Panel()->LeihmieteEdit->text(), QStringLiteral("45,00"));
  EXPECT_TRUE(form->Panel()->BesucherEdit->hasFocus() || QApplication::focusWidget() == nullptr);
  form->CancelButtonClick();

  const int alt = Einsatz(1);
  Buchung(alt, 300, QStringLiteral("2140.00"), QStringLiteral("30.00"), QStringLiteral("140.00"), 0);
  form = Oeffnen(alt);
  EXPECT_FALSE(form->NeueAbrechnung());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Abrechnung bearbeiten "));
  EXPECT_EQ(form->Panel()->BesucherEdit->text(), QStringLiteral("300"));
  EXPECT_EQ(form->Panel()->KasseEdit->text(), QStringLiteral("2140,00"));
  EXPECT_FALSE(form->Panel()->FFAausNettoCheckBox->isChecked());
  // basis 2140 − 140 − 30 = 1970 at 45 %
  EXPECT_EQ(form->Panel()->BasisFilmmieteWertLabel->text(), QStringLiteral("1.970,00"));
  EXPECT_EQ(form->Panel()->FilmmieteWertLabel->text(), QStringLiteral("886,50"));
  form->CancelButtonClick();
}

// "Fibu:" says what the journal holds of the film rent: nothing before the settlement, the
// booking after it, and the booking with its reversal once a credit note took the invoice back.
TEST_F(TAbrechnungDatenFormTest, TheJournalLabelSaysWhetherTheFilmRentIsBookedOrReversed)
{
  const int id = Einsatz(1, QStringLiteral("0.5"), QStringLiteral("0"), QDate(2031, 3, 6), 5);
  const int haus = Kinos[1].HausID;
  const auto speichern = [id, haus](TRechnungAktion aktion, int nummer) {
    TAbrechnungSpeicherWerte w;
    w.Buchung.EinsatzID = id;
    w.Buchung.Besucher = 120;
    w.Buchung.Kasse = TnoxBetrag::FromCents(100000);
    w.Buchung.Belegdatum = QDateTime(QDate(2031, 3, 20), QTime(0, 0));
    w.Leihmiete = TnoxSatz::FromMillionths(500000);
    w.LMMwStID = 5;
    w.HausID = haus;
    w.VorstellungenTag = 4;
    w.Rechnungsnummer = nummer;
    w.Aktion = aktion;
    w.ReStatusBeimOeffnen = ExecSQLInt(QStringLiteral("SELECT ReStatus FROM Einsatz WHERE EinsatzID = ?"), {id});
    w.ReTBDruckIDBeimOeffnen =
        ExecSQLInt(QStringLiteral("SELECT COALESCE(ReTBDruckID, 0) FROM Einsatz WHERE EinsatzID = ?"), {id});
    TTransactionScope transaction(*noxGlobals);
    AbrechnungSpeichern(*noxGlobals, w);
    transaction.Commit();
    // printed, as the print run leaves it
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE EinsatzID = ? AND Datum IS NULL"),
                   {id});
  };
  const auto fibu = [this, id] {
    auto form = Oeffnen(id);
    const QString text = form->Panel()->FibuLabel->text();
    KeepScreenshot(*form, QStringLiteral("abrechnung-fibu-") + QString(text).replace(QLatin1Char(' '), QLatin1Char('-'))
                              + QStringLiteral(".png"));
    form->CancelButtonClick();
    return text;
  };
  EXPECT_EQ(fibu(), QStringLiteral("nicht gebucht"));
  speichern(TRechnungAktion::Rechnung, 41);
  EXPECT_EQ(fibu(), QStringLiteral("gebucht"));
  speichern(TRechnungAktion::Stornorechnung, 50);
  EXPECT_EQ(fibu(), QStringLiteral("gebucht und storniert"));
  // and the engagement is a cancelled invoice, not a paid one
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT TBStatusNeu FROM qryEinsatz WHERE EinsatzID = ?"), {id}),
            noxCode(noxTBStatusNeu::RechnungStorniert));
}

TEST_F(TAbrechnungDatenFormTest, TheCountryChoosesOnePanelAndTheDeductionsThatCount)
{
  struct TFall
  {
    int Land;
    bool Deutschland, Oesterreich, Ausland;
    const char* Basis; // takings 1070 with VAT 70 and levy 30 stored
  } faelle[] = {
      {1, true, false, false, "970,00"}, {2, false, true, false, "1.070,00"}, {3, false, false, true, "1.070,00"}};
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Land);
    const int id = Einsatz(fall.Land);
    Buchung(id, 100, QStringLiteral("1070"), QStringLiteral("30"), QStringLiteral("70"));
    auto form = Oeffnen(id);
    EXPECT_EQ(form->Panel()->DeutschlandPanel->isVisibleTo(form.get()), fall.Deutschland);
    EXPECT_EQ(form->Panel()->OesterreichPanel->isVisibleTo(form.get()), fall.Oesterreich);
    EXPECT_EQ(form->Panel()->AuslandPanel->isVisibleTo(form.get()), fall.Ausland);
    // Austria and the others ignore the German levy and VAT contained even when stored
    EXPECT_EQ(form->Panel()->BasisFilmmieteWertLabel->text(), QString::fromUtf8(fall.Basis));
    if (fall.Ausland) {
      EXPECT_EQ(form->Panel()->XNettoEdit->text(), QStringLiteral("1070,00"));
      // a net typed for the other country makes the difference its taxes
      Tippen(form->Panel()->XNettoEdit, QStringLiteral("1000"));
      EXPECT_EQ(form->Panel()->TheaterabgabenAnzeige->text(), QStringLiteral("70,00"));
      EXPECT_EQ(form->Panel()->BasisFilmmieteWertLabel->text(), QStringLiteral("1.000,00"));
    }
    form->CancelButtonClick();
  }
}

TEST_F(TAbrechnungDatenFormTest, GermanyWithAndWithoutLevyFromTheNet)
{
  const int id = Einsatz(1);
  Buchung(id, 100, QStringLiteral("1070"), QStringLiteral("30"), QStringLiteral("70"), 0);
  auto form = Oeffnen(id);
  auto* p = form->Panel();
  EXPECT_EQ(p->TheaterNettoWertLabel->text(), QStringLiteral("970,00"));
  EXPECT_EQ(p->FFAausNettoWertLabel->text(), QStringLiteral("-,--"));
  EXPECT_EQ(p->BasisFilmmieteWertLabel->text(), QStringLiteral("970,00"));
  p->FFAausNettoCheckBox->setChecked(true);
  EXPECT_EQ(p->TheaterNettoWertLabel->text(), QStringLiteral("1.000,00"));
  EXPECT_EQ(p->FFAausNettoWertLabel->text(), QStringLiteral("30,00"));
  EXPECT_EQ(p->BasisFilmmieteWertLabel->text(), QStringLiteral("970,00"));
  form->CancelButtonClick();
}

TEST_F(TAbrechnungDatenFormTest, AFlatPriceOpensWithTheRateLockedAndTheGuaranteeAsRent)
{
  const int id = Einsatz(1, QStringLiteral("0"), QStringLiteral("500"));
  Buchung(id, 100, QStringLiteral("3000"));
  auto form = Oeffnen(id);
  EXPECT_FALSE(form->Panel()->LeihmieteEdit->isEnabled());
  EXPECT_TRUE(form->Panel()->GarantieEdit->isEnabled());
  EXPECT_EQ(form->Panel()->FilmmieteWertLabel->text(), QStringLiteral("500,00"));
  form->CancelButtonClick();
}

TEST_F(TAbrechnungDatenFormTest, TypedInputsComputeExactlyAndAnUnreadableEditCountsZero)
{
  const int id = Einsatz(1, QStringLiteral("0.40"), QStringLiteral("400"), QDate(2031, 3, 6), 5);
  auto form = Oeffnen(id);
  auto* p = form->Panel();
  p->FFAausNettoCheckBox->setChecked(false);
  Tippen(p->MwStEnthaltenEdit, QStringLiteral("0"));
  Tippen(p->FFAEdit, QStringLiteral("0"));
  Tippen(p->KasseEdit, QStringLiteral("1000"));
  Tippen(p->MwStEnthaltenEdit, QStringLiteral("0"));
  Tippen(p->FFAEdit, QStringLiteral("0"));
  // rate result 400 equals the guarantee: the rate result counts
  EXPECT_EQ(p->FilmmieteWertLabel->text(), QStringLiteral("400,00"));
  Tippen(p->GarantieEdit, QStringLiteral("500"));
  EXPECT_EQ(p->FilmmieteWertLabel->text(), QStringLiteral("500,00"));
  // side costs 0,75 SPIO; VAT of 19 % from the rate of the chosen key: (500 + 0,75) × 0,19 = 95,14
  EXPECT_EQ(p->MwStWertLabel->text(), QStringLiteral("95,14"));
  // an unreadable VAT contained counts 0 instead of failing
  p->MwStEnthaltenEdit->setText(QStringLiteral("7,0,0"));
  EXPECT_EQ(form->Eingabe().MwStEnthalten, TnoxBetrag());
  EXPECT_EQ(p->BasisFilmmieteWertLabel->text(), QStringLiteral("1.000,00"));
  // a new deduction on the distributor's side, net at 19 %: 10 → −11,90 reverses to the invoice
  p->NeueVerrechnungartIDComboBox->SetItemKey(13);
  p->MwStIDComboBox->SetItemKey(5);
  p->NettoCheckBox->setChecked(true);
  p->TheaterVerleihRadioGroup->SetItemIndex(1);
  Tippen(p->NeueVerrechnungEdit, QStringLiteral("10"));
  EXPECT_EQ(form->Eingabe().NeueVerrechnung, TnoxBetrag::FromCents(-1190));
  EXPECT_EQ(p->VerrechnungWertLabel->text(), QStringLiteral("11,90"));
  form->CancelButtonClick();
}

// Amounts typed as a German writes them count in full, live and in the save; an amount with a
// third decimal is refused by OK with its German message and the dialog stays open.
TEST_F(TAbrechnungDatenFormTest, AmountsTypedWithThousandsPointsCountInFullAndAThirdDecimalIsRefused)
{
  const int id = Einsatz(1, QStringLiteral("0.40"), QStringLiteral("0"));
  auto form = Oeffnen(id);
  auto* p = form->Panel();
  p->FFAausNettoCheckBox->setChecked(false);
  Tippen(p->BesucherEdit, QStringLiteral("100"));
  Tippen(p->KasseEdit, QStringLiteral("1.070,00"));
  Tippen(p->MwStEnthaltenEdit, QStringLiteral("70"));
  Tippen(p->FFAEdit, QStringLiteral("0"));
  EXPECT_EQ(p->KasseEdit->text(), QStringLiteral("1.070,00"));
  EXPECT_EQ(form->Eingabe().Kasse, TnoxBetrag::FromCents(107000));
  EXPECT_EQ(p->BasisFilmmieteWertLabel->text(), QStringLiteral("1.000,00"));
  EXPECT_EQ(p->FilmmieteWertLabel->text(), QStringLiteral("400,00"));

  const QString vorher = Zaehlung();
  Tippen(p->GarantieEdit, QStringLiteral("1.000,005"));
  p->RechnungRadioGroup->SetItemIndex(0);
  form->OKClick();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Zaehlung(), vorher);
  ASSERT_EQ(Recorder->Messages.size(), 1) << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  EXPECT_TRUE(Recorder->Messages.first().contains(
      QStringLiteral("1.000,005 ist kein gültiger Betrag: höchstens zwei Nachkommastellen")))
      << Recorder->Messages.first().toStdString();
  EXPECT_EQ(p->GarantieEdit->text(), QStringLiteral("1.000,005")) << "the input stays to be mended";

  Tippen(p->GarantieEdit, QStringLiteral("1.000"));
  form->OKClick();
  ASSERT_EQ(form->result(), QDialog::Accepted) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Kasse::text || '/' || MwStEnthalten::text FROM Buchung WHERE "
                                         "EinsatzID = ?"),
                          {id}),
            QStringLiteral("1070.00/70.00"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT LMGarantie::text FROM Einsatz WHERE EinsatzID = ?"), {id}),
            QStringLiteral("1000.00"));
}

// Escape and the window's close button ask before typed settlement data is thrown away; without
// typing, and with "Abbrechen", the dialog closes at once.
TEST_F(TAbrechnungDatenFormTest, EscapeAfterTypingAsksAndWithoutTypingCloses)
{
  const int id = Einsatz(1);
  Buchung(id, 100, QStringLiteral("1000"));
  const QString vorher = Zaehlung();
  const QString frage = QStringLiteral("Schließen: Änderungen verwerfen?");
  {
    auto form = Oeffnen(id);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Recorder->Questions.isEmpty());
  }
  struct TFall
  {
    const char* Name;
    std::function<void(Ui::AbrechnungDatenPanel&)> Eingeben;
  };
  const TFall faelle[] = {
      {"Kasse", [](Ui::AbrechnungDatenPanel& p) { Tippen(p.KasseEdit, QStringLiteral("1.250,00")); }},
      {"Garantie", [](Ui::AbrechnungDatenPanel& p) { Tippen(p.GarantieEdit, QStringLiteral("300")); }},
      {"Notiz", [](Ui::AbrechnungDatenPanel& p) { Tippen(p.AbrechnungNotizEdit, QStringLiteral("Nachzahlung")); }},
      {"Belegdatum",
       [](Ui::AbrechnungDatenPanel& p) {
         auto* picker = p.DatumFrame->findChild<QDateEdit*>(QStringLiteral("BelegdatumDateTimePicker"));
         ASSERT_NE(picker, nullptr);
         picker->setDate(picker->date().addDays(-1)); // no later than today
       }},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    Recorder->Questions.clear();
    auto form = Oeffnen(id);
    fall.Eingeben(*form->Panel());
    // "Nein" keeps the dialog and what was typed
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(Recorder->Questions, QStringList{frage});
    EXPECT_TRUE(form->isVisible());
    // so does the close button
    form->close();
    EXPECT_EQ(Recorder->Questions.size(), 2);
    EXPECT_TRUE(form->isVisible());
    // "Ja" throws it away
    Recorder->Answers.push_back(true);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
  }
  Recorder->Questions.clear();
  auto form = Oeffnen(id);
  Tippen(form->Panel()->KasseEdit, QStringLiteral("2000"));
  form->CancelButton()->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(Recorder->Questions.isEmpty());
  EXPECT_EQ(Zaehlung(), vorher);
}

// The kind of a new surcharge or deduction: the box offers the kinds that hold the typed text
// while the user types, and refuses a kind that does not exist, keeping what was typed.
TEST_F(TAbrechnungDatenFormTest, TheKindOfANewItemIsOfferedWhileTypingAndAnUnknownKindIsRefused)
{
  const int id = Einsatz(1);
  Buchung(id, 100, QStringLiteral("1000"));
  auto form = Oeffnen(id);
  form->activateWindow();
  auto* p = form->Panel();
  TnoxComboBox* art = p->NeueVerrechnungartIDComboBox;
  art->setFocus();
  art->lineEdit()->selectAll();
  QTest::keyClick(art->lineEdit(), Qt::Key_Delete);
  QTest::keyClicks(art->lineEdit(), QStringLiteral("rz"));
  ASSERT_NE(art->completer(), nullptr);
  EXPECT_TRUE(art->completer()->popup()->isVisible());
  QStringList angeboten;
  for (int i = 0; art->completer()->setCurrentRow(i); ++i)
    angeboten << art->completer()->currentCompletion();
  EXPECT_EQ(angeboten, (QStringList{QStringLiteral("RZ"), QStringLiteral("RZ2")}));
  EXPECT_EQ(art->currentText(), QStringLiteral("rz")) << "an offer changes nothing until it is picked";
  KeepScreenshot(*art->completer()->popup(), QStringLiteral("AbrechnungVerrechnungartAngebot.png"));

  QTest::keyClicks(art->lineEdit(), QStringLiteral("Div"));
  EXPECT_EQ(art->currentText(), QStringLiteral("rzDiv"));
  EXPECT_FALSE(art->IsValid());
  EXPECT_EQ(art->ErrorText(),
            QStringLiteral("„rzDiv“ steht nicht in der Liste. Bitte wählen Sie einen Eintrag der Liste."));

  const QString vorher = Zaehlung();
  Tippen(p->NeueVerrechnungEdit, QStringLiteral("25"));
  form->OKClick();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Zaehlung(), vorher);
  ASSERT_FALSE(Recorder->Messages.isEmpty());
  EXPECT_TRUE(Recorder->Messages.last().contains(QStringLiteral("„rzDiv“ steht nicht in der Liste")))
      << Recorder->Messages.last().toStdString();
  EXPECT_EQ(art->currentText(), QStringLiteral("rzDiv"));
  form->CancelButtonClick();
}

// "Berechnung" names its VAT as what it is: the VAT of film rent and side costs before the
// surcharges and deductions, which the invoice nets into its own VAT.
TEST_F(TAbrechnungDatenFormTest, TheComputedVATIsLabelledAsBeforeSurchargesAndDeductions)
{
  const int id = Einsatz(1, QStringLiteral("0.40"), QStringLiteral("400"), QDate(2031, 3, 6), 5);
  auto form = Oeffnen(id);
  auto* p = form->Panel();
  EXPECT_EQ(p->MwStTitelLabel->text(), QStringLiteral("MwSt vor Abzügen/Zuschlägen:"));
  EXPECT_TRUE(p->MwStTitelLabel->toolTip().contains(QStringLiteral("Rechnung")));
  p->FFAausNettoCheckBox->setChecked(false);
  Tippen(p->KasseEdit, QStringLiteral("1000"));
  Tippen(p->MwStEnthaltenEdit, QStringLiteral("0"));
  Tippen(p->FFAEdit, QStringLiteral("0"));
  // (400 + 0,75) × 0,19 = 76,14, and a deduction of 11,90 gross leaves it as it is
  EXPECT_EQ(p->MwStWertLabel->text(), QStringLiteral("76,14"));
  const QString rechnungVorher = p->RechnungsbetragWertLabel->text();
  p->NeueVerrechnungartIDComboBox->SetItemKey(13);
  p->MwStIDComboBox->SetItemKey(5);
  p->NettoCheckBox->setChecked(true);
  p->TheaterVerleihRadioGroup->SetItemIndex(1);
  Tippen(p->NeueVerrechnungEdit, QStringLiteral("10"));
  EXPECT_EQ(p->MwStWertLabel->text(), QStringLiteral("76,14"));
  EXPECT_NE(p->RechnungsbetragWertLabel->text(), rechnungVorher);
  form->CancelButtonClick();
}

TEST_F(TAbrechnungDatenFormTest, TakingsConfirmedWarnOnLowTicketPricesAndProposeTheGermanDeductions)
{
  struct TFall
  {
    const char* Besucher;
    const char* Kasse;
    bool Warnung;
  } faelle[] = {{"100", "200", true}, {"100", "250", false}, {"0", "200", false}};
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Besucher);
    Recorder->Messages.clear();
    auto form = Oeffnen(Einsatz(1));
    Tippen(form->Panel()->BesucherEdit, QString::fromUtf8(fall.Besucher));
    Tippen(form->Panel()->KasseEdit, QString::fromUtf8(fall.Kasse));
    EXPECT_EQ(Recorder->Messages.contains(QStringLiteral("Achtung! Eintrittspreis unter 2,50")), fall.Warnung)
        << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
    form->CancelButtonClick();
  }

  // 1070 with VAT 7 %: 70 contained; the levy 3 % of the net 1000 the VAT proposal leaves
  auto form = Oeffnen(Einsatz(1));
  Tippen(form->Panel()->BesucherEdit, QStringLiteral("100"));
  Tippen(form->Panel()->KasseEdit, QStringLiteral("1070"));
  EXPECT_EQ(form->Panel()->MwStEnthaltenEdit->text(), QStringLiteral("70,00"));
  EXPECT_EQ(form->Panel()->FFAEdit->text(), QStringLiteral("30,00"));
  EXPECT_EQ(form->Panel()->MwStHinweisLabel->text(), QStringLiteral("70,00 (7%)"));
  // an amount the user typed stays
  Tippen(form->Panel()->FFAEdit, QStringLiteral("25"));
  Tippen(form->Panel()->KasseEdit, QStringLiteral("2140"));
  EXPECT_EQ(form->Panel()->FFAEdit->text(), QStringLiteral("25"));
  form->CancelButtonClick();
}

// The demo engagement 6201-3 with takings of 6.426,00: the levy proposed is the hint beside it,
// from the net with "FFA aus Netto" (the VAT contained is proposed first), else from the takings,
// and the rent at 40 % is taken from what is proposed. The proposal reaches the save.
TEST_F(TAbrechnungDatenFormTest, TheLevyProposedIsTheHintBesideIt)
{
  const int id = ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 6201 AND TBWoche = 3"));
  ASSERT_GT(id, 0);
  const struct
  {
    bool AusNetto;
    const char* FFA;
    const char* Filmmiete;
  } faelle[] = {
      // 6426 × 3 % = 192,78; (6426 − 420,39 − 192,78) × 40 % = 2325,13
      {false, "192,78", "2.325,13"},
      // (6426 − 420,39) × 3 % = 180,17; (6426 − 420,39 − 180,17) × 40 % = 2330,18; saved
      {true, "180,17", "2.330,18"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.AusNetto);
    auto form = Oeffnen(id);
    auto* p = form->Panel();
    ASSERT_TRUE(form->NeueAbrechnung());
    p->FFAausNettoCheckBox->setChecked(fall.AusNetto);
    Tippen(p->BesucherEdit, QStringLiteral("700"));
    Tippen(p->KasseEdit, QStringLiteral("6426"));
    EXPECT_EQ(p->MwStEnthaltenEdit->text(), QStringLiteral("420,39"));
    EXPECT_EQ(p->FFAEdit->text(), QString::fromUtf8(fall.FFA));
    EXPECT_EQ(p->FFAHinweisLabel->text(), QString::fromUtf8(fall.FFA));
    EXPECT_EQ(p->FilmmieteWertLabel->text(), QString::fromUtf8(fall.Filmmiete));
    if (!fall.AusNetto) {
      form->CancelButtonClick();
      continue;
    }
    p->RechnungRadioGroup->SetItemIndex(0);
    form->OKClick();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString()
                                                 << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws('/', Kasse, MwStEnthalten, FFA, FFAausNetto, Filmmiete) "
                                           "FROM qryEinsatz WHERE EinsatzID = ?"),
                            {id}),
              QStringLiteral("6426.00/420.39/180.17/1/2330.18"));
  }
}

TEST_F(TAbrechnungDatenFormTest, TheVATHintFollowsTheCinemaRateOfTheFirstWeek)
{
  const struct
  {
    QDate Von;
    const char* Rate;
  } faelle[] = {{QDate(2020, 11, 15), "(5%)"}, {QDate(2021, 1, 1), "(7%)"}, {QDate(2020, 6, 30), "(7%)"}};
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Von.toString().toStdString());
    auto form = Oeffnen(Einsatz(1, QStringLiteral("0.45"), QStringLiteral("150"), fall.Von));
    Tippen(form->Panel()->KasseEdit, QStringLiteral("1000"));
    EXPECT_TRUE(form->Panel()->MwStHinweisLabel->text().endsWith(QString::fromUtf8(fall.Rate)))
        << form->Panel()->MwStHinweisLabel->text().toStdString();
    form->CancelButtonClick();
  }
}

TEST_F(TAbrechnungDatenFormTest, TheInvoiceStateShowsOneGroupAndItsText)
{
  struct TFall
  {
    int Art; // 0 for no job
    bool Gedruckt;
    int ReStatus;
    const char* Gruppe;
    const char* Text;
  } faelle[] = {
      {0, false, 0, "RechnungRadioGroup", ""},
      {8, false, 1, "RechnungLoeschenRadioGroup", "ungedruckte Rechnung mit der Rechnungsnummer <B>"},
      {8, true, 2, "StornorechnungRadioGroup", "wurde eine Rechnung mit der Rechnungsnummer <B>"},
      {11, false, 3, "", "ungedruckte Stornorechnung mit der Rechnungsnummer <B>"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.ReStatus);
    const int id = Einsatz(1);
    Buchung(id, 100, QStringLiteral("1000"));
    if (fall.Art == 11)
      ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum) VALUES (?, 1, 8, "
                                    "'2031-03-14')"),
                     {id});
    if (fall.Art > 0)
      ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum) VALUES (?, 1, ?, ?)"),
                     {id, fall.Art, fall.Gedruckt ? QVariant(QDateTime(QDate(2031, 3, 14), QTime())) : QVariant()});
    ASSERT_EQ(ExecSQL(QStringLiteral("SELECT ReStatus FROM Einsatz WHERE EinsatzID = ?"), {id}), fall.ReStatus);
    auto form = Oeffnen(id);
    auto* p = form->Panel();
    EXPECT_EQ(form->ReStatus(), fall.ReStatus);
    for (QWidget* gruppe :
         {static_cast<QWidget*>(p->RechnungRadioGroup), static_cast<QWidget*>(p->StornorechnungRadioGroup),
          static_cast<QWidget*>(p->RechnungLoeschenRadioGroup)})
      EXPECT_EQ(gruppe->isVisibleTo(form.get()), gruppe->objectName() == QString::fromUtf8(fall.Gruppe))
          << gruppe->objectName().toStdString();
    EXPECT_EQ(p->RechnungHTMLLabel->isVisibleTo(form.get()), fall.ReStatus != 0);
    EXPECT_TRUE(p->RechnungHTMLLabel->text().contains(QString::fromUtf8(fall.Text)));
    EXPECT_EQ(p->SchaetzButton->isEnabled(), fall.ReStatus == 0);
    // a printed invoice keeps its number; the cancellation makes it free again
    EXPECT_EQ(p->NeuButton->isEnabled(), fall.ReStatus != 2);
    const bool gesperrt = fall.ReStatus == 2 || fall.ReStatus == 3;
    EXPECT_EQ(p->KasseEdit->isEnabled(), !gesperrt);
    EXPECT_EQ(p->GarantieEdit->isEnabled(), !gesperrt);
    if (fall.ReStatus == 2) {
      p->StornorechnungRadioGroup->SetItemIndex(1);
      EXPECT_TRUE(form->StornorechnungDrucken());
      EXPECT_EQ(p->RechnungsnummerEdit->text(), QStringLiteral("0"));
      EXPECT_TRUE(p->NeuButton->isEnabled());
    }
    form->CancelButtonClick();
  }
}

// The invoice state names the invoice by the number the invoice prints ("8/26"), never by the
// booking number: the demo's printed invoice, then an invoice of the dialog's own unprinted,
// printed and cancelled by an unprinted cancellation invoice.
TEST_F(TAbrechnungDatenFormTest, TheInvoiceStateNamesTheInvoiceNumber)
{
  const auto gedruckt = [](const QString& nummer) {
    return QStringLiteral("Für diesen Einsatz wurde eine Rechnung mit der Rechnungsnummer <B>%1</B> gedruckt")
        .arg(nummer);
  };
  const auto text = [this](int id) {
    auto form = Oeffnen(id);
    const QString html = form->Panel()->RechnungHTMLLabel->text();
    const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {id});
    EXPECT_FALSE(html.contains(tb)) << html.toStdString();
    form->CancelButtonClick();
    return html;
  };

  const int demo = ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 6201 AND TBWoche = 1"));
  const QVariantList beleg = ExecSQLRow(
      Session(), QStringLiteral("SELECT Rechnungsnummer, Belegdatum FROM TBDruck WHERE EinsatzID = ? AND Art = 8"),
      {demo});
  ASSERT_EQ(beleg.size(), 2);
  ASSERT_GT(beleg[0].toInt(), 0);
  EXPECT_EQ(
      text(demo),
      gedruckt(QStringLiteral("%1/%2").arg(beleg[0].toInt()).arg(beleg[1].toDate().toString(QStringLiteral("yy")))));

  int gesehen = 0;
  Rechnungszustaende([&](int id, int reStatus, const QString& nummer) {
    ++gesehen;
    switch (reStatus) {
    case 0: EXPECT_EQ(text(id), QString()); break;
    case 1:
      EXPECT_EQ(text(id), QStringLiteral("Für diesen Einsatz befindet sich eine ungedruckte Rechnung mit der "
                                         "Rechnungsnummer <B>%1</B> in den Druckjobs")
                              .arg(nummer));
      break;
    case 2: EXPECT_EQ(text(id), gedruckt(nummer)); break;
    case 3:
      EXPECT_EQ(text(id), QStringLiteral("Für diesen Einsatz befindet sich eine ungedruckte Stornorechnung mit der "
                                         "Rechnungsnummer <B>%1</B> in den Druckjobs")
                              .arg(nummer));
      break;
    default: ADD_FAILURE() << reStatus;
    }
  });
  EXPECT_EQ(gesehen, 4);
}

// Choosing an invoice option, and the option groups each invoice state shows or hides, move no
// input of the dialog: every edit and box stands where it stood in the new settlement, and the
// inputs of the settlement box, its country panel's included, stand in one column.
TEST_F(TAbrechnungDatenFormTest, TheInvoiceOptionsMoveNoInput)
{
  // where each shown input of the dialog stands, left edge from the dialog's
  const auto spalten = [](TAbrechnungDatenFormV2& form) {
    QApplication::processEvents();
    QMap<QString, int> x;
    for (QWidget* feld : form.ContentPanel()->findChildren<QWidget*>())
      if ((qobject_cast<QLineEdit*>(feld) || qobject_cast<QComboBox*>(feld)) && feld->isVisible()
          && !feld->objectName().isEmpty() && !feld->objectName().startsWith(QLatin1String("qt_")))
        x.insert(feld->objectName(), feld->mapTo(&form, QPoint()).x());
    return x;
  };
  QMap<QString, int> erste;
  const auto vergleichen = [&](const QMap<QString, int>& jetzt, const std::string& wo) {
    if (erste.isEmpty()) {
      erste = jetzt;
      return;
    }
    for (auto feld = jetzt.cbegin(); feld != jetzt.cend(); ++feld)
      EXPECT_EQ(feld.value(), erste.value(feld.key(), -1)) << feld.key().toStdString() << " " << wo;
  };
  Rechnungszustaende([&](int id, int reStatus, const QString&) {
    auto form = Oeffnen(id);
    auto* p = form->Panel();
    const QMap<QString, int> geoeffnet = spalten(*form);
    for (const char* name : {"BesucherEdit", "KasseEdit", "MwStEnthaltenEdit", "FFAEdit", "HausIDComboBox",
                             "LeihmieteEdit", "RechnungsnummerEdit", "FreikartenEdit", "NeueVerrechnungEdit"})
      EXPECT_TRUE(geoeffnet.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(geoeffnet.value(QStringLiteral("MwStEnthaltenEdit")), geoeffnet.value(QStringLiteral("BesucherEdit")));
    EXPECT_EQ(geoeffnet.value(QStringLiteral("FFAEdit")), geoeffnet.value(QStringLiteral("KasseEdit")));
    vergleichen(geoeffnet, "state " + std::to_string(reStatus));
    for (TnoxRadioGroup* gruppe : {p->RechnungRadioGroup, p->StornorechnungRadioGroup, p->RechnungLoeschenRadioGroup}) {
      if (!gruppe->isVisible())
        continue;
      for (int wahl : {1, 2, 0}) {
        if (wahl >= gruppe->Items().size())
          continue;
        gruppe->SetItemIndex(wahl);
        vergleichen(spalten(*form), "state " + std::to_string(reStatus) + " " + gruppe->objectName().toStdString() + " "
                                        + std::to_string(wahl));
      }
    }
    form->CancelButtonClick();
  });
}

// Each stop before the save: the answer No (or the refusal) leaves every table as it was and the
// dialog open.
TEST_F(TAbrechnungDatenFormTest, EveryQuestionAnsweredNoLeavesTheDatabaseUntouched)
{
  struct TFall
  {
    const char* Name;
    std::function<void(TAbrechnungDatenFormV2&, int id)> Vorbereiten;
    const char* Frage;
  };
  const std::vector<TFall> faelle = {
      {"Lastschrift",
       [](TAbrechnungDatenFormV2& f, int id) {
         ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LastschriftDruckdatum = '2031-03-20' WHERE EinsatzID = ?"),
                        {id});
         Tippen(f.Panel()->BesucherEdit, QStringLiteral("10"));
       },
       "ACHTUNG!!!: Für diesen Einsatz wurde bereits eine Lastschrift erzeugt."},
      {"Null", [](TAbrechnungDatenFormV2&, int) {}, "Abrechnung speichern: Kasse und Besucher gleich 0"},
      {"Rechnungsnummer 0",
       [](TAbrechnungDatenFormV2& f, int) {
         Tippen(f.Panel()->BesucherEdit, QStringLiteral("10"));
         f.Panel()->RechnungRadioGroup->SetItemIndex(1);
       },
       "Rechnung erzeugen: Rechnung mit Rechnungsnummer 0 erzeugen?"},
      {"RZ-Satz",
       [](TAbrechnungDatenFormV2& f, int) {
         Tippen(f.Panel()->BesucherEdit, QStringLiteral("10"));
         f.Panel()->NeueVerrechnungartIDComboBox->SetItemKey(5);
         f.Panel()->MwStIDComboBox->SetItemKey(5);
         Tippen(f.Panel()->NeueVerrechnungEdit, QStringLiteral("20"));
       },
       "Abrechnung speichern: Unterschiedlicher MwSt.-Satz bei Filmmiete und RZ."},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int id = Einsatz(1);
    auto form = Oeffnen(id);
    fall.Vorbereiten(*form, id);
    const QString vorher = Zaehlung();
    Recorder->Questions.clear();
    Recorder->Answers.clear();
    form->OKClick();
    EXPECT_TRUE(form->isVisible());
    ASSERT_FALSE(Recorder->Questions.isEmpty());
    EXPECT_TRUE(Recorder->Questions.last().startsWith(QString::fromUtf8(fall.Frage)))
        << Recorder->Questions.last().toStdString();
    EXPECT_EQ(Zaehlung(), vorher);
    form->CancelButtonClick();
  }

  // releasing a printed invoice for editing: No resets the choice
  const int id = Einsatz(1);
  Buchung(id, 100, QStringLiteral("1000"));
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum) VALUES (?, 1, 8, "
                                "'2031-03-14')"),
                 {id});
  auto form = Oeffnen(id);
  form->Panel()->StornorechnungRadioGroup->SetItemIndex(2);
  const QString vorher = Zaehlung();
  form->OKClick();
  EXPECT_TRUE(Recorder->Questions.last().startsWith(QStringLiteral("Rechnung bearbeiten: Diese Rechnung ist bereits")));
  EXPECT_EQ(form->Panel()->StornorechnungRadioGroup->ItemIndex(), 0);
  EXPECT_EQ(Zaehlung(), vorher);
  form->CancelButtonClick();
}

TEST_F(TAbrechnungDatenFormTest, AnUnchangedSettlementAsksAboutTheDateAndNoClosesWithoutWriting)
{
  const int id = Einsatz(1);
  Buchung(id, 100, QStringLiteral("1000"));
  auto form = Oeffnen(id);
  const QString vorher = Zaehlung();
  form->OKClick();
  ASSERT_EQ(Recorder->Questions.size(), 1);
  EXPECT_EQ(Recorder->Questions.first(),
            QStringLiteral("Achtung!: Es wurde nur das Buchungsdatum geändert.\r\nWollen Sie diesen Datensatz wirklich "
                           "mit dem neuen Buchungsdatum abspeichern?"));
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Rejected);
  EXPECT_EQ(Zaehlung(), vorher);
}

TEST_F(TAbrechnungDatenFormTest, AChangeAnotherWorkstationSavedMeanwhileRefusesTheSave)
{
  const int id = Einsatz(1);
  Buchung(id, 100, QStringLiteral("1000"));
  auto form = Oeffnen(id);
  Tippen(form->Panel()->BesucherEdit, QStringLiteral("120"));
  {
    std::unique_ptr<TnoxGlobals> andere = NewSession();
    andere->Run(QStringLiteral("UPDATE Einsatz SET LMGarantie = 999 WHERE EinsatzID = ?"), {id});
  }
  const QString vorher = Zaehlung();
  form->OKClick();
  EXPECT_TRUE(Recorder->Messages.contains(QStringLiteral("Der Datensatz wurde in der Zwischenzeit von einem anderen "
                                                         "Anwender geändert. Bitte versuchen Sie es noch einmal.")))
      << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(Zaehlung(), vorher);
}

// After a save another workstation's change refused, the dialog stays open with every lock the
// engagement's state set at opening: typing into a locked control changes nothing, so the save
// writes its value as loaded; the controls the state leaves open (a cancellation's new number)
// stay open.
TEST_F(TAbrechnungDatenFormTest, ARefusedSaveKeepsEveryLockOfTheEngagementsState)
{
  using TControls = QList<QWidget*> (*)(Ui::AbrechnungDatenPanel&);
  struct TFall
  {
    const char* Name;
    std::function<int()> Einsatz;
    std::function<void(TAbrechnungDatenFormV2&)> VorDemOK;
    TControls Gesperrt;
    TControls Offen;
  };
  const auto settled = [this](bool rechnung) {
    const int id = Einsatz(1);
    auto form = Oeffnen(id);
    Tippen(form->Panel()->BesucherEdit, QStringLiteral("100"));
    Tippen(form->Panel()->KasseEdit, QStringLiteral("1070"));
    form->Panel()->RechnungRadioGroup->SetItemIndex(rechnung ? 1 : 0);
    if (rechnung)
      form->Panel()->NeuButton->click();
    form->OKClick();
    EXPECT_EQ(form->result(), QDialog::Accepted) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString()
                                                 << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
    return id;
  };
  const TFall faelle[] = {
      {"flat price",
       [this] {
         const int id = Einsatz(1, QStringLiteral("0"), QStringLiteral("500"));
         Buchung(id, 100, QStringLiteral("3000"));
         return id;
       },
       [](TAbrechnungDatenFormV2& f) { Tippen(f.Panel()->BesucherEdit, QStringLiteral("120")); },
       [](Ui::AbrechnungDatenPanel& p) { return QList<QWidget*>{p.LeihmieteEdit}; },
       [](Ui::AbrechnungDatenPanel& p) {
         return QList<QWidget*>{p.GarantieEdit, p.LMMwStIDComboBox};
       }},
      {"journalled film rent",
       [&] {
         const int id = settled(false);
         EXPECT_GT(ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu WHERE GruppeID = 1 AND EinsatzID = ?"), {id}), 0);
         return id;
       },
       [](TAbrechnungDatenFormV2& f) { Tippen(f.Panel()->BesucherEdit, QStringLiteral("120")); },
       [](Ui::AbrechnungDatenPanel& p) { return QList<QWidget*>{p.LMMwStIDComboBox}; },
       [](Ui::AbrechnungDatenPanel& p) {
         return QList<QWidget*>{p.LeihmieteEdit, p.KasseEdit};
       }},
      {"printed invoice being cancelled",
       [&] {
         const int id = settled(true);
         ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = '2031-03-14 10:00' WHERE EinsatzID = ? AND "
                                       "Datum IS NULL"),
                        {id});
         return id;
       },
       [this](TAbrechnungDatenFormV2& f) {
         f.Panel()->StornorechnungRadioGroup->SetItemIndex(1);
         // "a cancellation invoice with number 0?"
         Recorder->Answers = {true};
       },
       [](Ui::AbrechnungDatenPanel& p) {
         return QList<QWidget*>{p.KasseEdit, p.GarantieEdit, p.LMMwStIDComboBox, p.FFAausNettoCheckBox};
       },
       [](Ui::AbrechnungDatenPanel& p) {
         return QList<QWidget*>{p.RechnungsnummerEdit, p.NeuButton};
       }},
  };
  // what a control holds, as the save reads it
  const auto wert = [](QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
      return edit->text();
    if (auto* box = qobject_cast<QComboBox*>(control))
      return QString::number(box->currentIndex());
    if (auto* check = qobject_cast<QCheckBox*>(control))
      return QString::number(check->checkState());
    return QString();
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int id = fall.Einsatz();
    auto form = Oeffnen(id);
    Ui::AbrechnungDatenPanel& p = *form->Panel();
    for (QWidget* control : fall.Gesperrt(p))
      ASSERT_FALSE(control->isEnabled()) << control->objectName().toStdString() << " at opening";
    fall.VorDemOK(*form);
    const TAbrechnungSpeicherWerte vorher = form->SpeicherWerte();
    {
      std::unique_ptr<TnoxGlobals> andere = NewSession();
      andere->Run(QStringLiteral("UPDATE Einsatz SET AbrechnungNotiz = 'von nebenan' WHERE EinsatzID = ?"), {id});
    }
    Recorder->Messages.clear();
    form->OKClick();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(Recorder->Messages, QStringList{TnoxDatenBasisForm::ConflictText()});
    for (QWidget* control : fall.Gesperrt(p)) {
      const std::string name = control->objectName().toStdString();
      EXPECT_FALSE(control->isEnabled()) << name;
      const QString geladen = wert(control);
      QTest::keyClicks(control, QStringLiteral("9"));
      QTest::keyClick(control, Qt::Key_Down);
      QTest::keyClick(control, Qt::Key_Space);
      QTest::mouseClick(control, Qt::LeftButton);
      EXPECT_EQ(wert(control), geladen) << name;
    }
    for (QWidget* control : fall.Offen(p))
      EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    const TAbrechnungSpeicherWerte nachher = form->SpeicherWerte();
    EXPECT_EQ(nachher.Leihmiete, vorher.Leihmiete);
    EXPECT_EQ(nachher.LMMwStID, vorher.LMMwStID);
    EXPECT_EQ(nachher.Garantie, vorher.Garantie);
    EXPECT_EQ(nachher.Buchung.Kasse, vorher.Buchung.Kasse);
    EXPECT_EQ(nachher.Buchung.FFAausNetto, vorher.Buchung.FFAausNetto);
    form->CancelButtonClick();
  }
}

// Workstation A moves only the document date and saves; B, opened before, saves a note. The date
// frame is no bound control, but what it writes is compared as well: B is refused with the dialog
// open, and A's date stays.
TEST_F(TAbrechnungDatenFormTest, ADateAnotherWorkstationSavedMeanwhileIsNotOverwritten)
{
  const int id = Einsatz(1);
  ASSERT_NO_FATAL_FAILURE(ErsteAbrechnung(id));
  const QDate gespeichert = QDate::fromString(
      ExecSQLString(QStringLiteral("SELECT Belegdatum::text FROM Einsatz WHERE EinsatzID = ?"), {id}), Qt::ISODate);
  ASSERT_TRUE(gespeichert.isValid());
  auto b = Oeffnen(id);

  const QDate neu = gespeichert.addDays(-3);
  std::unique_ptr<TnoxGlobals> andere = NewSession();
  andere->SilentMode = true;
  {
    TUseSession use(*andere);
    auto a = Oeffnen(id);
    a->Panel()->DatumFrame->SetBelegdatum(neu);
    a->OKClick();
    ASSERT_EQ(a->result(), QDialog::Accepted) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString()
                                              << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  }
  const QString vonA = DatumUndNotiz(id);
  ASSERT_EQ(vonA, neu.toString(Qt::ISODate) + QLatin1Char('/') + neu.toString(Qt::ISODate));

  Recorder->Messages.clear();
  Tippen(b->Panel()->AbrechnungNotizEdit, QStringLiteral("Notiz von B"));
  b->OKClick();
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(Recorder->Messages, QStringList{TnoxDatenBasisForm::ConflictText()});
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(b->Panel()->AbrechnungNotizEdit->text(), QStringLiteral("Notiz von B"));
  EXPECT_EQ(DatumUndNotiz(id), vonA);
  EXPECT_FALSE(noxGlobals->InTransaction());
  b->CancelButtonClick();
}

// A save that may number an invoice takes the number's range before the compare locks the
// engagement's row, as the numbering runs do. Another workstation holds the range and, once this
// save waits for it, numbers the same engagement: it gets the row at once, with no deadlock on
// either side, and this save then meets the number and is refused with its dialog open.
TEST_F(TAbrechnungDatenFormTest, ASaveThatMayNumberAnInvoiceTakesTheRangeBeforeTheRow)
{
  const int id = Einsatz(1);
  ASSERT_NO_FATAL_FAILURE(ErsteAbrechnung(id));
  auto form = Oeffnen(id);
  form->Panel()->RechnungRadioGroup->SetItemIndex(1);
  form->Panel()->RechnungsnummerEdit->setText(QStringLiteral("4711"));
  const QDate datum = form->Panel()->DatumFrame->Belegdatum();
  // were there a deadlock, the other workstation would be the one to find it
  ExecSQLCommand(QStringLiteral("SET deadlock_timeout = '10s'"));
  int nummer = 0;
  {
    THoldingSession andere(
        fDatabase->Params(),
        [&](TnoxGlobals& session) {
          session.Run(QStringLiteral("SET LOCAL deadlock_timeout = '100ms'"));
          LockRechnungsnummerRanges(session, {1}, datum);
        },
        [&](TnoxGlobals& session) {
          nummer = GetNextRechnungsnummer(session, 1, datum);
          QString ablehnung;
          if (!SetRechnungsnummer(session, noxDruckart::Rechnung, id, nummer, datum, &ablehnung))
            throw ENoxError(QStringLiteral("nicht nummeriert: ") + ablehnung);
        });
    form->OKClick();
    andere.Join();
    EXPECT_TRUE(andere.Waited());
    EXPECT_EQ(andere.AfterWaitError(), QString());
  }
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(Recorder->Messages, QStringList{TnoxDatenBasisForm::ConflictText()});
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws('/', ReStatus, Rechnungsnummer) FROM Einsatz "
                                         "WHERE EinsatzID = ?"),
                          {id}),
            QStringLiteral("1/%1").arg(nummer));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 8"), {id}), 1);
  form->CancelButtonClick();
}

// The whole way through the save: a new settlement with its invoice (0 → 1), the invoice deleted
// again (1 → 0), and a number another engagement's invoice carries, which is refused with the
// dialog open and nothing written.
TEST_F(TAbrechnungDatenFormTest, ASettlementIsSavedWithItsInvoiceAndARefusedNumberWritesNothing)
{
  const int id = Einsatz(1);
  auto form = Oeffnen(id);
  Tippen(form->Panel()->BesucherEdit, QStringLiteral("100"));
  Tippen(form->Panel()->KasseEdit, QStringLiteral("1070"));
  form->Panel()->RechnungRadioGroup->SetItemIndex(1);
  form->Panel()->NeuButton->click();
  const QString nummer = form->Panel()->RechnungsnummerEdit->text();
  form->OKClick();
  ASSERT_EQ(form->result(), QDialog::Accepted) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString()
                                               << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws('/', Besucher, Kasse, MwStEnthalten, FFA, FFAausNetto) "
                                         "FROM Buchung WHERE EinsatzID = ?"),
                          {id}),
            QStringLiteral("100/1070.00/70.00/30.00/1"));
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT concat_ws('/', ReStatus, Rechnungsnummer) FROM Einsatz WHERE EinsatzID "
                                   "= ?"),
                    {id}),
      QStringLiteral("1/") + nummer);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 8"), {id}), 1);

  // another engagement with the same number is refused and keeps its dialog
  const int andere = Einsatz(1);
  auto zweites = Oeffnen(andere);
  Tippen(zweites->Panel()->BesucherEdit, QStringLiteral("50"));
  Tippen(zweites->Panel()->KasseEdit, QStringLiteral("500"));
  zweites->Panel()->RechnungRadioGroup->SetItemIndex(1);
  zweites->Panel()->RechnungsnummerEdit->setText(nummer);
  const QString vorher = Zaehlung();
  Recorder->Messages.clear();
  zweites->OKClick();
  EXPECT_TRUE(zweites->isVisible());
  EXPECT_EQ(Recorder->Messages.size(), 1);
  EXPECT_EQ(Zaehlung(), vorher);
  zweites->CancelButtonClick();

  // the unprinted invoice deleted again: no question about the date, the job goes
  form = Oeffnen(id);
  EXPECT_EQ(form->ReStatus(), 1);
  form->Panel()->RechnungLoeschenRadioGroup->SetItemIndex(1);
  Recorder->Questions.clear();
  form->OKClick();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_TRUE(Recorder->Questions.isEmpty()) << Recorder->Questions.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT ReStatus FROM Einsatz WHERE EinsatzID = ?"), {id}), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ?"), {id}), 0);
}

// Each country's layout as a person sees it: every shown input and every figure gets the room it
// asks for, and the computed amounts fit their labels.
TEST_F(TAbrechnungDatenFormTest, TheThreeCountryLayoutsShowEveryInputUncut)
{
  const char* const namen[] = {"", "settlement-dialog-de.png", "settlement-dialog-at.png", "settlement-dialog-ch.png"};
  for (int land : {1, 2, 3}) {
    SCOPED_TRACE(land);
    const int id = Einsatz(land);
    Buchung(id, 1234, QStringLiteral("9999999.99"), QStringLiteral("30"), QStringLiteral("70"));
    auto form = Oeffnen(id);
    QApplication::processEvents();
    const QImage bild = form->grab().toImage();
    KeepScreenshot(bild, QString::fromLatin1(namen[land]));
    // every label's and every input's text fits its width
    for (QLabel* beschriftung : form->ContentPanel()->findChildren<QLabel*>())
      if (beschriftung->isVisible() && !beschriftung->wordWrap() && beschriftung->textFormat() != Qt::RichText)
        ExpectTextFits(beschriftung, beschriftung->text(), 0);
    for (QLineEdit* feld : form->ContentPanel()->findChildren<QLineEdit*>())
      if (feld->isVisible())
        ExpectTextFits(feld, feld->text(), 8);
    for (QAbstractButton* knopf : form->ContentPanel()->findChildren<QAbstractButton*>())
      if (knopf->isVisible() && !knopf->text().isEmpty() && !qobject_cast<QRadioButton*>(knopf))
        ExpectTextFits(knopf, QString(knopf->text()).remove(QLatin1Char('&')), 8);
    ExpectTextFits(form->Panel()->HausIDComboBox, form->Panel()->HausIDComboBox->currentText(), 24);
    ExpectSeen(form->Panel()->BruttoWertLabel, bild);
    EXPECT_EQ(form->Panel()->KasseEdit->text(), QStringLiteral("9999999,99"));
    form->CancelButtonClick();
  }
}

} // namespace
