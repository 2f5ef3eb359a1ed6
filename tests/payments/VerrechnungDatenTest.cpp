// "Zu-/Abschläge" and "Verzugszinsen": the rows each initial mode stores, the presets of a chosen
// kind, the VAT question, net rows, the interest notice and the payment link written with the row
// (or nothing at all), the delete's clean-up and the interest window's texts.

#include "payments/collection/VerrechnungDatenUnit.h"
#include "payments/collection/VerzugszinsFormUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TDatumFrameV2.h"
#include "shell/EinsatzTestData.h"
#include "support/HoldingSession.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <deque>
#include <string>

namespace {

// An engagement settled at 19 % (VAT 5) with its document date, and a payment on it dated later.
class TVerrechnungDatenTest : public TEinsatzTest
{
protected:
  // Gives each test its own engagement and payment. The two dates differ on purpose: 2025-03-13 in
  // a stored row points to the engagement, 2025-04-02 to the payment.
  void SetUp() override
  {
    TEinsatzTest::SetUp();
    // A null date empties the session's document date, so that the dates expected below come from
    // the engagement, the payment or the test's own input.
    noxGlobals->SetBelegdatum(QDate());
    // These ids are what the presets of a kind are checked against: 5 for the full rate, 1 for the
    // half rate.
    noxGlobals->MwStVollID = 5;
    noxGlobals->MwStHalbID = 1;
    EinsatzID = NewEinsatz({});
    ExecSQLCommand(
        QStringLiteral("UPDATE Einsatz SET LMMwStID = 5, Belegdatum = DATE '2025-03-13' WHERE EinsatzID = ?"),
        {EinsatzID});
    ZahlungID = Insert(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
                                      "VALUES (?, '2025-04-02', 1000, 1) RETURNING ZahlungID"),
                       {EinsatzID});
  }

  // Opens the dialog for a new row the way a caller does. The setters must run before Zeigen,
  // because PrepareShow there readies the dialog from them. Left-out arguments mean amount zero,
  // no payment and no date.
  std::unique_ptr<TVerrechnungDatenForm> Neu(TVerrechnungModus modus, const TnoxBetrag& betrag = {}, int zahlungID = 0,
                                             const QDate& belegdatum = {})
  {
    auto form = std::make_unique<TVerrechnungDatenForm>();
    form->SetEinsatzID(EinsatzID);
    form->SetVerrechnungsmodus(modus);
    form->SetBetrag(betrag);
    form->SetZahlungID(zahlungID);
    form->SetBelegdatum(belegdatum);
    return Zeigen(std::move(form), bmNeuaufnahme, 0);
  }

  // Sets nothing but the id: mode, amount, side and date have to come from the stored row.
  std::unique_ptr<TVerrechnungDatenForm> Bearbeiten(int id)
  {
    return Zeigen(std::make_unique<TVerrechnungDatenForm>(), bmBearbeitung, id);
  }

  // Shows the dialog without blocking, so the test can go on, click and read result() and
  // isVisible() afterwards. WA_DontShowOnScreen keeps the window off the screen while Qt still
  // treats it as shown. The caller gets ownership back.
  static std::unique_ptr<TVerrechnungDatenForm> Zeigen(std::unique_ptr<TVerrechnungDatenForm> form,
                                                       noxBearbeitungsModus modus, int id)
  {
    form->PrepareShow(id, modus, QString(), -1);
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    QApplication::processEvents();
    return form;
  }

  // Reads a row as one text, for example 0|0.00|-12.35|0|3|2025-04-02. concat_ws leaves out NULL
  // values together with their separator, so a NULL column shortens the text instead of showing as
  // an empty place.
  static QString Zeile(int verrechnungID)
  {
    return ExecSQLString(QStringLiteral("SELECT concat_ws('|', IsNetto, NettoBetrag, BruttoBetrag, MwStID, "
                                        "VerrechnungartID, Belegdatum) FROM Verrechnung WHERE VerrechnungID = ?"),
                         {verrechnungID});
  }

  // Counts unprinted notices of the row only, as Datum IS NULL demands. A printed notice has to be
  // looked up by its own TBDruckID.
  int Hinweise(int verrechnungID) const
  {
    return Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Art = 7 AND VerrechnungID = ? AND EinsatzID = ? "
                                "AND TBEmpfaenger = 1 AND Datum IS NULL"),
                 {verrechnungID, EinsatzID});
  }

  // Returns the row id the payment points to; 0 stands for no link.
  int Verknuepft() const
  {
    return ExecSQL(QStringLiteral("SELECT VerrechnungID FROM Zahlung WHERE ZahlungID = ?"), {ZahlungID});
  }

  // Tests compare this count before and after a refused save, to see that no row was left behind.
  int Verrechnungen() const
  {
    return Count(QStringLiteral("SELECT count(*) FROM Verrechnung WHERE EinsatzID = ?"), {EinsatzID});
  }

  int EinsatzID = 0;
  int ZahlungID = 0;
};

TnoxBetrag Betrag(const char16_t* text)
{
  return TnoxBetrag::FromDezimal(TnoxDezimal::FromText(text));
}

} // namespace

// Interest and write-off as their callers preset them: the absolute amount, the side by the sign,
// the fixed kind without VAT; an interest row queues its notice and takes the late payment's link
// in its own save.
TEST_F(TVerrechnungDatenTest, InterestAndWriteOffStoreWhatTheirCallersPreset)
{
  const struct
  {
    std::string Fall;
    TVerrechnungModus Modus;
    TnoxBetrag Betrag;
    bool MitZahlung;
    const char* Text;
    // 1 is the side stored with a negative amount, 0 the one stored with a positive amount; the
    // edit itself shows the amount without its sign.
    int Seite;
    const char* Titel;
    // The expected row in the form Zeile returns. A text ending in a separator leaves the date
    // open, and the loop adds the one it typed.
    const char* Gespeichert;
    int Hinweise;
  } faelle[] = {
      {"interest of a late payment", TVerrechnungModus::Verzugszins, Betrag(u"-12.345"), true, "12,35", 1,
       "Verzugzins neu", "0|0.00|-12.35|0|3|2025-04-02", 1},
      {"interest from the action, amount typed",
       TVerrechnungModus::Verzugszins,
       {},
       false,
       "0,00",
       1,
       "Verzugzins neu",
       "0|0.00|-7.50|0|3|",
       1},
      {"write-off of an overpaid engagement", TVerrechnungModus::Ausbuchung, Betrag(u"-5"), false, "5,00", 1,
       "Ausbuchung neu", "0|0.00|-5.00|0|10|2025-03-13", 0},
      {"write-off of a remainder", TVerrechnungModus::Ausbuchung, Betrag(u"5"), false, "5,00", 0, "Ausbuchung neu",
       "0|0.00|5.00|0|10|2025-03-13", 0},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    // The first case links the payment to its row. Without this reset the later cases, which pass
    // no payment, would still find that link and fail at the expected 0.
    ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET VerrechnungID = 0 WHERE ZahlungID = ?"), {ZahlungID});
    // Amount -12.345 with the payment of 2 April should show 12,35 on side 1 and be stored as
    // -12.35 with the payment's date. The date is passed only together with a payment.
    auto form = Neu(f.Modus, f.Betrag, f.MitZahlung ? ZahlungID : 0, f.MitZahlung ? QDate(2025, 4, 2) : QDate());
    const bool zins = f.Modus == TVerrechnungModus::Verzugszins;
    EXPECT_EQ(form->BetragEdit()->text(), QString::fromLatin1(f.Text));
    EXPECT_EQ(form->SeiteRadioGroup()->ItemIndex(), f.Seite);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(f.Titel));
    EXPECT_EQ(form->VerrechnungartComboBox()->count(), 1);
    EXPECT_FALSE(form->VerrechnungartComboBox()->isEnabled());
    EXPECT_EQ(form->MwStComboBox()->isEnabled(), !zins);
    // No VAT is selected even where the box is enabled, and the row then stores 0 as its MwStID.
    EXPECT_EQ(form->MwStComboBox()->currentIndex(), -1);
    // isVisibleTo asks whether the control itself is hidden within the form, independently of
    // whether the form is on screen.
    EXPECT_FALSE(form->NettoCheckBox()->isVisibleTo(form.get()));
    EXPECT_EQ(form->SeiteRadioGroup()->isVisibleTo(form.get()), !zins);
    // A write-off keeps the engagement's date and locks it, while interest carries a date of its
    // own and has to stay editable.
    EXPECT_EQ(form->DatumFrame()->BelegdatumGesperrt(), !zins);
    EXPECT_FALSE(form->LoeschenButton()->isEnabled());
    // Interest without a payment arrives with neither date nor amount, so both are typed here. The
    // typed 7,50 has no sign; side 1 makes it -7.50 in the row.
    if (!f.MitZahlung && zins) {
      form->DatumFrame()->SetBelegdatum(QDate(2025, 4, 10));
      form->BetragEdit()->setText(QStringLiteral("7,50"));
    }
    form->OKButton()->click();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Services.Errors.join(QLatin1Char('\n')).toStdString();
    const int id = form->ID();
    QString erwartet = QString::fromLatin1(f.Gespeichert);
    if (erwartet.endsWith(QLatin1Char('|')))
      erwartet += QStringLiteral("2025-04-10");
    EXPECT_EQ(Zeile(id), erwartet);
    EXPECT_EQ(Hinweise(id), f.Hinweise);
    // A row made without a payment must leave the payment's link at 0.
    EXPECT_EQ(Verknuepft(), f.MitZahlung ? id : 0);
  }
  EXPECT_TRUE(Services.Messages.isEmpty());
}

// An interest of 0,00 is no interest: a new one is refused with a message, the dialog stays open
// and neither a row nor a notice is written; an interest row cancelled by the amount 0,00 loses
// its unprinted notice, while a printed one stays.
TEST_F(TVerrechnungDatenTest, AZeroInterestWritesNothingAndSendsNothing)
{
  const int vorher = Verrechnungen();
  // Counts by engagement and not by row, because a refused save leaves no row id to ask for;
  // printed notices count here too.
  const auto notizen = [this] {
    return Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Art = 7 AND EinsatzID = ?"), {EinsatzID});
  };
  // The empty text belongs here as well: it has to be treated like an amount of zero, not as a
  // separate input error.
  for (const char16_t* getippt : {u"0,00", u"0", u""}) {
    SCOPED_TRACE(QString::fromUtf16(getippt).toStdString());
    Services.Messages.clear();
    // The payment is passed on purpose, so that the unchanged link checked below shows the refusal
    // and not merely a missing payment.
    auto form = Neu(TVerrechnungModus::Verzugszins, {}, ZahlungID, QDate(2025, 4, 2));
    form->BetragEdit()->setText(QString::fromUtf16(getippt));
    form->OKButton()->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Services.Messages, QStringList{TVerrechnungDatenForm::kKeinVerzugszins});
    EXPECT_TRUE(Services.Errors.isEmpty());
    EXPECT_EQ(Verrechnungen(), vorher);
    EXPECT_EQ(notizen(), 0);
    EXPECT_EQ(Verknuepft(), 0);
    form->CancelButtonClick();
  }

  auto neu = Neu(TVerrechnungModus::Verzugszins, Betrag(u"-12"), ZahlungID, QDate(2025, 4, 2));
  neu->OKButton()->click();
  ASSERT_EQ(neu->result(), QDialog::Accepted);
  const int id = neu->ID();
  ASSERT_EQ(Hinweise(id), 1);
  // A second notice for the same row, but with a print date. After the cancellation it must still
  // exist, while the queued one without a date is removed.
  const int gedruckt = NewJob(EinsatzID, 7, QDate(2025, 4, 5));
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET VerrechnungID = ? WHERE TBDruckID = ?"), {id, gedruckt});

  // Zero is refused only for a new row. An existing one may be set to 0 and stays stored with
  // 0.00, its kind and its date.
  auto storno = Bearbeiten(id);
  storno->BetragEdit()->setText(QStringLiteral("0"));
  storno->OKButton()->click();
  ASSERT_EQ(storno->result(), QDialog::Accepted) << Services.Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Zeile(id), QStringLiteral("0|0.00|0.00|0|3|2025-04-02"));
  EXPECT_EQ(Hinweise(id), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE TBDruckID = ?"), {gedruckt}), 1);
}

// The interest row, its notice and the payment's link are stored together or not at all.
TEST_F(TVerrechnungDatenTest, AFailingLinkOrNoticeStoresNoInterestRow)
{
  const int vorher = Verrechnungen();
  // another workstation entered this payment's interest meanwhile
  const int fremd = Insert(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, BruttoBetrag, VerrechnungartID) "
                                          "VALUES (?, -3, 3) RETURNING VerrechnungID"),
                           {EinsatzID});
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET VerrechnungID = ? WHERE ZahlungID = ?"), {fremd, ZahlungID});
  auto form = Neu(TVerrechnungModus::Verzugszins, Betrag(u"-8"), ZahlungID, QDate(2025, 4, 2));
  form->OKButton()->click();
  EXPECT_TRUE(form->isVisible());
  // The conflict with the existing link shows up as an error on saving, not on opening, and the
  // text has to name the reason.
  ASSERT_EQ(Services.Errors.size(), 1);
  EXPECT_TRUE(Services.Errors[0].contains(QStringLiteral("bereits einen Verzugszins")));
  EXPECT_EQ(Verrechnungen(), vorher + 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Art = 7 AND EinsatzID = ?"), {EinsatzID}), 0);
  // The other workstation's link must stay as it was; overwriting it would leave that interest row
  // without its payment.
  EXPECT_EQ(Verknuepft(), fremd);
  // the dialog stays usable with its locks
  EXPECT_FALSE(form->VerrechnungartComboBox()->isEnabled());
  EXPECT_FALSE(form->MwStComboBox()->isEnabled());
  form->CancelButtonClick();

  // Frees the payment again, so that the second attempt gets past the link check and can fail only
  // at the notice.
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET VerrechnungID = 0 WHERE ZahlungID = ?"), {ZahlungID});
  // Makes inserts into TBDruck fail, which breaks the save at the notice. The interest row and the
  // payment's link have to be undone with it.
  BreakInserts(QStringLiteral("TBDruck"));
  auto gestoert = Neu(TVerrechnungModus::Verzugszins, Betrag(u"-8"), ZahlungID, QDate(2025, 4, 2));
  gestoert->OKButton()->click();
  EXPECT_TRUE(gestoert->isVisible());
  EXPECT_TRUE(ErrorShown(QStringLiteral("Schritt gestört")));
  EXPECT_EQ(Verrechnungen(), vorher + 1);
  EXPECT_EQ(Verknuepft(), 0);
}

// An ordinary row: kind 5 with the settlement's VAT by default; another VAT asks first (No keeps
// the dialog open); a net row is stored net with the gross the database computes and opens again
// as net on its side.
TEST_F(TVerrechnungDatenTest, OrdinaryRowsAskForAnotherVatAndKeepTheirNetEntry)
{
  const struct
  {
    std::string Fall;
    int MwSt;
    bool Netto;
    int Seite;
    // Answers for the questions in the order they come; false is No. The cases with the
    // settlement's own VAT have none, since no question is expected there.
    std::deque<bool> Antworten;
    int Fragen;
    bool Gespeichert;
    // With net entry the typed 100 becomes NettoBetrag and the gross follows from the rate: 119.00
    // for VAT 5, -107.00 for VAT 1 on side 1. With gross entry NettoBetrag stays 0.00 and 100.00
    // is the gross itself.
    const char* Zeile;
  } faelle[] = {
      {"settlement's VAT, gross", 5, false, 0, {}, 0, true, "0|0.00|100.00|5|5|2025-03-13"},
      {"other VAT, No", 1, false, 0, {false}, 1, false, ""},
      {"other VAT, Yes, net for the distributor", 1, true, 1, {true}, 1, true, "1|-100.00|-107.00|1|5|2025-03-13"},
      {"settlement's VAT, net for the cinema", 5, true, 0, {}, 0, true, "1|100.00|119.00|5|5|2025-03-13"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    // Each case counts its own questions, so those of the case before must be gone.
    Services.Questions.clear();
    Services.Answers = f.Antworten;
    auto form = Neu(TVerrechnungModus::Normal);
    EXPECT_EQ(form->VerrechnungartComboBox()->ItemKey(), 5);
    EXPECT_EQ(form->MwStComboBox()->ItemKey(), 5);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("RZ neu"));
    EXPECT_TRUE(form->DatumFrame()->BelegdatumGesperrt());
    // Interest (3) and write-off (10) are not offered in an ordinary row; they are entered through
    // their own modes.
    EXPECT_EQ(form->VerrechnungartComboBox()->findData(3), -1);
    EXPECT_EQ(form->VerrechnungartComboBox()->findData(10), -1);
    form->BetragEdit()->setText(QStringLiteral("100"));
    form->MwStComboBox()->SetItemKey(f.MwSt);
    form->NettoCheckBox()->setChecked(f.Netto);
    form->SeiteRadioGroup()->SetItemIndex(f.Seite);
    form->OKButton()->click();
    EXPECT_EQ(Services.Questions.size(), f.Fragen);
    if (f.Fragen) {
      EXPECT_EQ(Services.Questions[0],
                QStringLiteral("Abrechnung speichern: ") + TVerrechnungDatenForm::kAndererMwStSatz);
    }
    // Answering No must leave the dialog open and unaccepted, so that the user can still correct
    // the VAT.
    EXPECT_EQ(form->result() == QDialog::Accepted, f.Gespeichert);
    EXPECT_EQ(form->isVisible(), !f.Gespeichert);
    if (!f.Gespeichert)
      continue;
    const int id = form->ID();
    EXPECT_EQ(Zeile(id), QString::fromLatin1(f.Zeile));
    EXPECT_EQ(Hinweise(id), 0);
    // Reopening checks the way back from the stored values: a row with -100.00 net and -107.00
    // gross has to show 100,00, the net box checked and side 1.
    auto wieder = Bearbeiten(id);
    EXPECT_EQ(wieder->BetragEdit()->text(), QStringLiteral("100,00"));
    EXPECT_EQ(wieder->NettoCheckBox()->isChecked(), f.Netto);
    EXPECT_EQ(wieder->SeiteRadioGroup()->ItemIndex(), f.Seite);
    EXPECT_EQ(wieder->MwStComboBox()->ItemKey(), f.MwSt);
    EXPECT_EQ(wieder->windowTitle(), QStringLiteral("RZ bearbeiten"));
    EXPECT_TRUE(wieder->LoeschenButton()->isEnabled());
    // Compares addresses, which works because f refers to the array element itself; the picture is
    // taken for the last case only.
    if (&f == &faelle[3])
      KeepScreenshot(*wieder, QStringLiteral("VerrechnungDatenForm.png"));
    wieder->CancelButtonClick();
  }
}

// Choosing a kind presets VAT and side; a distributor not liable to VAT charges none where the
// settlement has none.
TEST_F(TVerrechnungDatenTest, AChosenKindPresetsVatAndSide)
{
  const struct
  {
    std::string Fall;
    int Art;
    bool Pflichtig;
    // The value -1 stands for a settlement without VAT.
    int LMMwStID;
    int MwSt; // -1: none
    int Seite;
    const char* Titel;
  } faelle[] = {
      {"Freikarten: half rate", 12, true, 5, 1, 0, "Freikarten neu"},
      {"Diverses: settlement VAT", 13, true, 5, 5, 0, "Diverses neu"},
      {"3D-Zuschlag: full rate, side kept", 17, true, 5, 5, 1, "3D-Zuschlag neu"},
      {"not liable, no settlement VAT", 12, false, -1, -1, 0, "Freikarten neu"},
      {"not liable, settlement VAT", 13, false, 5, 5, 0, "Diverses neu"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    // The distributor's liability and the settlement's VAT are changed separately: only when both
    // are missing is no VAT preset. Kind 13 with VAT 5 still gets 5 from a distributor who is not
    // liable.
    ExecSQLCommand(QStringLiteral("UPDATE Verleih SET UmsatzSteuerPflichtig = ? WHERE VerleihID = 1"),
                   {f.Pflichtig ? 1 : 0});
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMMwStID = ? WHERE EinsatzID = ?"), {f.LMMwStID, EinsatzID});
    auto form = Neu(TVerrechnungModus::Normal);
    // Side 1 is set before the kind is chosen, so that a preset can be told from an untouched
    // control: kinds 12 and 13 switch to 0, kind 17 leaves it at 1.
    form->SeiteRadioGroup()->SetItemIndex(1);
    form->VerrechnungartComboBox()->SetItemKey(f.Art);
    // Calls the handler for the choice directly, so the presets run whether or not SetItemKey
    // reports a change.
    form->VerrechnungartGewaehlt();
    // An empty selection is turned into -1 before the key is asked for, to match the table's mark
    // for none.
    EXPECT_EQ(form->MwStComboBox()->currentIndex() < 0 ? -1 : form->MwStComboBox()->ItemKey(), f.MwSt);
    EXPECT_EQ(form->SeiteRadioGroup()->ItemIndex(), f.Seite);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(f.Titel));
    EXPECT_TRUE(form->DatumFrame()->BelegdatumGesperrt());
  }
}

// An engagement whose invoice was printed, or whose cancellation invoice waits, warns on opening.
TEST_F(TVerrechnungDatenTest, AnInvoicedEngagementWarns)
{
  const struct
  {
    int ReStatus;
    QStringList Meldungen;
  } faelle[] = {
      {0, {}},
      {2, {TVerrechnungDatenForm::kRechnungGedruckt}},
      {3, {TVerrechnungDatenForm::kStornorechnungOffen}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.ReStatus);
    // Clears what the previous status reported, because the whole list is compared and status 0
    // expects it empty.
    Services.Messages.clear();
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET ReStatus = ? WHERE EinsatzID = ?"), {f.ReStatus, EinsatzID});
    auto form = Neu(TVerrechnungModus::Normal);
    // Nothing has been clicked at this point, so the message has to come from opening the dialog
    // alone.
    EXPECT_EQ(Services.Messages, f.Meldungen);
  }
}

// Deleting an interest row clears the payment's link and its unprinted notice; a printed notice
// stays. An edited interest row keeps its kind and its editable date; a date-only change asks.
TEST_F(TVerrechnungDatenTest, EditingAndDeletingAnInterestRow)
{
  auto neu = Neu(TVerrechnungModus::Verzugszins, Betrag(u"-20"), ZahlungID, QDate(2025, 4, 2));
  neu->OKButton()->click();
  ASSERT_EQ(neu->result(), QDialog::Accepted);
  const int id = neu->ID();
  ASSERT_EQ(Verknuepft(), id);
  ASSERT_EQ(Hinweise(id), 1);
  const int gedruckt = NewJob(EinsatzID, 7, QDate(2025, 4, 5));
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET VerrechnungID = ? WHERE TBDruckID = ?"), {id, gedruckt});

  // The single answer No is for the question about the changed date below.
  Services.Answers = {false};
  auto form = Bearbeiten(id);
  EXPECT_EQ(form->BetragEdit()->text(), QStringLiteral("20,00"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Verzugzins bearbeiten"));
  // The date stays editable when an interest row is reopened, unlike in ordinary rows and
  // write-offs.
  EXPECT_FALSE(form->DatumFrame()->BelegdatumGesperrt());
  EXPECT_FALSE(form->VerrechnungartComboBox()->isEnabled());
  EXPECT_EQ(form->VerrechnungartComboBox()->count(), 1);
  // Only the date changes, the amount stays at 20,00. This must be enough to raise the question.
  form->DatumFrame()->SetBelegdatum(QDate(2025, 4, 3));
  form->OKButton()->click();
  EXPECT_EQ(Services.Questions.size(), 1);
  EXPECT_EQ(form->result(), QDialog::Rejected);
  // After No the old date is still stored; the 3 April typed in the dialog must not reach the row.
  EXPECT_EQ(Zeile(id), QStringLiteral("0|0.00|-20.00|0|3|2025-04-02"));

  auto loeschen = Bearbeiten(id);
  ASSERT_TRUE(loeschen->LoeschenButton()->isEnabled());
  loeschen->LoeschenButton()->click();
  // A delete also ends with Accepted, so the result alone does not tell it from a save; a caller
  // has to ask Geloescht().
  EXPECT_TRUE(loeschen->Geloescht());
  EXPECT_EQ(loeschen->result(), QDialog::Accepted);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Verrechnung WHERE VerrechnungID = ?"), {id}), 0);
  EXPECT_EQ(Verknuepft(), 0);
  EXPECT_EQ(Hinweise(id), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE TBDruckID = ?"), {gedruckt}), 1);
}

// A row the journal booked in a closed period shows so and cannot be deleted.
TEST_F(TVerrechnungDatenTest, ARowBookedInAClosedPeriodIsNotDeleted)
{
  OhneGeldPruefung("the engagement's journal is cleared and one line of a closed period is written by hand");
  // Sets the border between closed and open periods at 2025-01-01 for the two booking dates tried
  // below.
  ExecSQLOhneTrigger(QStringLiteral("UPDATE DB SET MinBuchungsdatum = DATE '2025-01-01'"));
  const int id = Insert(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, BruttoBetrag, MwStID, "
                                       "VerrechnungartID) VALUES (?, '2024-12-20', 30, 5, 13) RETURNING VerrechnungID"),
                        {EinsatzID});
  // One booking date lies on each side of the border: 2025-01-02 is still open, 2024-12-31 is
  // closed. The row's own date, 2024-12-20, is before the border both times, so the decision has
  // to rest on the journal's date.
  for (const char* buchung : {"2025-01-02", "2024-12-31"}) {
    SCOPED_TRACE(buchung);
    // Leaves exactly one journal line for the engagement, so that the line of the previous round
    // cannot decide this one.
    ExecSQLOhneTrigger(QStringLiteral("DELETE FROM Fibu WHERE EinsatzID = ?"), {EinsatzID});
    ExecSQLOhneTrigger(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, BelegID, BruttoBetrag, Buchungsdatum) "
                                      "VALUES (?, 3, ?, 30, ?::date)"),
                       {EinsatzID, id, QString::fromLatin1(buchung)});
    // The comparison goes through QByteArray because two char pointers would be compared by
    // address, not by text.
    const bool gebucht = QByteArray(buchung) == "2024-12-31";
    auto form = Bearbeiten(id);
    EXPECT_EQ(form->FibuLabel()->text(),
              gebucht ? TVerrechnungDatenForm::kGebucht : TVerrechnungDatenForm::kNichtGebucht);
    EXPECT_EQ(form->LoeschenButton()->isEnabled(), !gebucht);
    EXPECT_EQ(form->SeiteRadioGroup()->ItemIndex(), 0);
    EXPECT_EQ(form->BetragEdit()->text(), QStringLiteral("30,00"));
  }
}

// The receipt module's "Verzugszins": no interest due, interest below the minimum, an existing row
// opened for editing, and a new row linked to the payment.
TEST_F(TVerrechnungDatenTest, ThePaymentsInterestFromTheReceiptModule)
{
  // A rate of 8 % and a minimum of 10,00, from which the cases below are worked out.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.08, VerzugszinsAb = 10 WHERE VerleihID = 1"));
  // The payment is dated 2025-04-02. Due the same day means no days late. Ten days on 0.50 give
  // 0.5 * 0.08 * 10 / 365, about 0.001, which rounds to 0,00. Thirty days on 1000 give about 6.58,
  // which is interest but less than 10,00.
  const struct
  {
    std::string Fall;
    const char* Zahlungstermin;
    const char* Brutto;
    const char* Meldung;
  } faelle[] = {
      {"paid in time", "2025-04-02", "1000", "Kein Verzugszins fällig"},
      {"interest rounds to 0,00", "2025-03-23", "0.5", "Kein Verzugszins fällig"},
      {"below the minimum", "2025-03-03", "1000", "Verzugszins kleiner als Mindestbetrag von 10,00"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    Services.Messages.clear();
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Zahlungstermin = ?::date WHERE EinsatzID = ?"),
                   {QString::fromLatin1(f.Zahlungstermin), EinsatzID});
    ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET BruttoBetrag = ?::numeric WHERE ZahlungID = ?"),
                   {QString::fromLatin1(f.Brutto), ZahlungID});
    // A driver without an action, there just to report whether a dialog appeared; none of these
    // cases may open one.
    TModalDriver keiner;
    EXPECT_FALSE(ZahlungVerzugszins(ZahlungID, nullptr));
    EXPECT_FALSE(keiner.Shown());
    EXPECT_EQ(Services.Messages, QStringList{QString::fromUtf8(f.Meldung)});
  }

  // 60 days late on 10000,00 at 8 %: 131,51
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Zahlungstermin = DATE '2025-02-01' WHERE EinsatzID = ?"),
                 {EinsatzID});
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET BruttoBetrag = 10000 WHERE ZahlungID = ?"), {ZahlungID});
  {
    // The call below blocks while its dialog is open, so the checks and the click have to run from
    // inside the driver. The amount is 10000 * 0.08 * 60 / 365 = 131.506, shown as 131,51; a year
    // of 360 days would give 133,33.
    TModalDriver driver([](TVerrechnungDatenForm* dialog) {
      EXPECT_EQ(dialog->BetragEdit()->text(), QStringLiteral("131,51"));
      EXPECT_EQ(dialog->DatumFrame()->Belegdatum(), QDate(2025, 4, 2));
      dialog->OKButton()->click();
    });
    EXPECT_TRUE(ZahlungVerzugszins(ZahlungID, nullptr));
    ASSERT_TRUE(driver.Shown());
  }
  // The new row's id is read from the payment, which also proves that the link was written.
  const int id = Verknuepft();
  ASSERT_GT(id, 0);
  EXPECT_EQ(Zeile(id), QStringLiteral("0|0.00|-131.51|0|3|2025-04-02"));
  EXPECT_EQ(Hinweise(id), 1);

  // the payment has its interest row now: it opens for editing, nothing new is computed
  {
    TModalDriver driver([id](TVerrechnungDatenForm* dialog) {
      EXPECT_EQ(dialog->ID(), id);
      EXPECT_EQ(dialog->Modus(), bmBearbeitung);
      dialog->CancelButtonClick();
    });
    // The answer is false because the dialog was cancelled, although it was shown; the return
    // value tells about a save, not about an opened window.
    EXPECT_FALSE(ZahlungVerzugszins(ZahlungID, nullptr));
    ASSERT_TRUE(driver.Shown());
  }
  // Opening the existing row must not have added a second interest row.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Verrechnung WHERE EinsatzID = ? AND VerrechnungartID = 3"),
                  {EinsatzID}),
            1);
}

// "Verzugszinsen": the interest with thousands separators and the rate in percent; the answer.
TEST(TVerzugzinsFormTest, ShowsInterestAndRateAndAnswers)
{
  // The rate keeps at least one decimal and shows more where needed: 0.08 gives 8,0% and 0.0875
  // gives 8,75%. The interest is rounded to two decimals for display, so 65.7534... becomes 65,75.
  const struct
  {
    const char16_t* Zins;
    const char16_t* Satz;
    const char* Betrag;
    const char* Zinssatz;
  } faelle[] = {
      {u"1234.5", u"0.08", "1.234,50", "8,0%"},
      {u"65.753424657534", u"0.0875", "65,75", "8,75%"},
  };
  for (const auto& f : faelle) {
    TVerzugzinsForm form;
    form.SetVerzugzins(TnoxDezimal::FromText(f.Zins));
    form.SetVerzugzinsSatz(TnoxSatz::FromText(f.Satz));
    EXPECT_EQ(form.BetragLabel()->text(), QString::fromLatin1(f.Betrag));
    EXPECT_EQ(form.ZinssatzLabel()->text(), QString::fromLatin1(f.Zinssatz));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Verzugszinsen"));
  }
  for (const bool uebernehmen : {true, false}) {
    // Clicks one of the two buttons while VerzugszinsUebernehmen waits for its dialog; the
    // function's return value must match the button.
    TModalDriver driver([uebernehmen](TVerzugzinsForm* dialog) {
      (uebernehmen ? dialog->UebernehmenButton() : dialog->NichtUebernehmenButton())->click();
    });
    EXPECT_EQ(VerzugszinsUebernehmen(TnoxDezimal::FromText(u"12"), TnoxSatz::FromText(u"0.08"), nullptr), uebernehmen);
  }
}

// A second workstation changes the row's amount while the dialog is open: the save waits for its
// lock, finds the change and writes nothing over it.
TEST_F(TVerrechnungDatenTest, AnAmountChangedMeanwhileIsNotOverwritten)
{
  const int id = Insert(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, BruttoBetrag, MwStID, "
                                       "VerrechnungartID) VALUES (?, '2025-03-13', 30, 5, 13) RETURNING VerrechnungID"),
                        {EinsatzID});
  // Opened before the other session writes, so the dialog holds the old amount of 30 as the state
  // it will compare with.
  auto form = Bearbeiten(id);
  form->BetragEdit()->setText(QStringLiteral("45"));
  // The other session's update keeps the row locked, so the save below meets a lock first and a
  // changed amount afterwards.
  THoldingSession andere(fDatabase->Params(), [id](TnoxGlobals& session) {
    ExecSQLCommand(session, QStringLiteral("UPDATE Verrechnung SET BruttoBetrag = 33 WHERE VerrechnungID = ?"), {id});
  });
  form->OKButton()->click();
  andere.Join();
  // Proves that the save really had to wait; without the wait the two sessions would merely have
  // run one after the other.
  EXPECT_TRUE(andere.Waited());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(ErrorShown(TVerrechnungDatenForm::ConflictText()));
  // The other session's 33 remains. Neither the typed 45 nor the original 30 may be written over
  // it.
  EXPECT_EQ(Zeile(id), QStringLiteral("0|0.00|33.00|5|13|2025-03-13"));
}
