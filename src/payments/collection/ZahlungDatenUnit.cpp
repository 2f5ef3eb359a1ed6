/*
 * Takes one payment of an engagement from the screen into table Zahlung and keeps the neighbouring
 * state in step: the pinned account, the info panels and the payment log. showEvent loads the row,
 * reads the engagement's remainder and derives the locks; OKClick then asks the script, fixes the
 * amount and starts the base's save, which goes through BeforePost and AfterPost. The remainder
 * and document date read at opening serve as the baseline against which BeforePost detects changes
 * by others. ZahlungBearbeiten wraps one modal run and hands back what was saved.
 */
#include "payments/collection/ZahlungDatenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TDatumFrameV2.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "payments/receipts/ZahlungenEingabeListeUnit.h"
#include "payments/receipts/ZahlungseingangOPListeUnit.h"
#include "shell/PostItListUnit.h"

#include "ui_ZahlungDatenForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

const QString TZahlungDatenForm::kLizenzabgerechnet = QStringLiteral("Lizenzabgerechnet (Keine Bearbeitung möglich)");
const QString TZahlungDatenForm::kNurDatumGeaendert =
    QStringLiteral("Es wurde nur das Buchungsdatum geändert.\nWollen Sie diesen Datensatz wirklich mit dem neuen "
                   "Buchungsdatum abspeichern?");

namespace {

const QString kZahlungRot = QStringLiteral("color: rgb(255, 0, 0);");
const QString kZahlungGruen = QStringLiteral("color: rgb(0, 128, 0);");

// The initial mode of a new payment that settles the engagement's remainder.
constexpr int kInitModusAusgleich = 1;

} // namespace

TZahlungDatenForm::TZahlungDatenForm(QWidget* parent)
    : TEinsatzZahlungDatenForm(parent), fUi(std::make_unique<Ui::ZahlungDatenForm>())
{
  setObjectName(QStringLiteral("ZahlungDatenForm"));
  setWindowTitle(QStringLiteral("Zahlung"));
  fUi->setupUi(ContentPanel());
  HandbuchHilfeknopf(this);
  QuerySQL = QStringLiteral("SELECT ZahlungID, EinsatzID, BruttoBetrag, VerleihbankID, Belegdatum, Notiz, "
                            "ZahlungseingangID FROM Zahlung WHERE ZahlungID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, Notiz, "
                             "ZahlungseingangID) VALUES (:EinsatzID, :Belegdatum, :BruttoBetrag, :VerleihbankID, "
                             ":Notiz, :ZahlungseingangID)");
  // The engagement is not among the updated columns, so an edit cannot move a payment to another
  // engagement.
  ModifySQL =
      QStringLiteral("UPDATE Zahlung SET Belegdatum = :Belegdatum, Notiz = :Notiz, BruttoBetrag = :BruttoBetrag, "
                     "VerleihbankID = :VerleihbankID, ZahlungseingangID = :ZahlungseingangID "
                     "WHERE ZahlungID = :OLD_ZahlungID");
  SetTablename(QStringLiteral("Zahlung"));
  fUi->VerleihbankIDComboBox->SetListSQL(
      QStringLiteral("SELECT VerleihBankID ID, VerleihBank Bezeichnung FROM VerleihBank ORDER BY VerleihBank"));
  connect(fUi->AusgleichButton, &QPushButton::clicked, this, [this] { AusgleichButtonClick(); });
  connect(fUi->LoeschenButton, &QPushButton::clicked, this, [this] { LoeschenButtonClick(); });
  connect(fUi->BankSpeedButton, &QToolButton::toggled, this, [this](bool gedrueckt) { BankPin(gedrueckt); });
  // the script's "onOK" and the date-only question decide before the base's save
  disconnect(OKButton(), &QPushButton::clicked, this, nullptr);
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKClick(); });
  AddScriptObject(QStringLiteral("BetragEdit"), fUi->BruttoBetragEdit);
  AddScriptObject(QStringLiteral("VerleihbankComboBox"), fUi->VerleihbankIDComboBox);
  InitBasisForm();
}

TZahlungDatenForm::~TZahlungDatenForm() = default;

TnoxEdit* TZahlungDatenForm::BetragEdit() const
{
  return fUi->BruttoBetragEdit;
}

TnoxEdit* TZahlungDatenForm::NotizEdit() const
{
  return fUi->NotizEdit;
}

TnoxComboBox* TZahlungDatenForm::VerleihbankComboBox() const
{
  return fUi->VerleihbankIDComboBox;
}

QToolButton* TZahlungDatenForm::BankSpeedButton() const
{
  return fUi->BankSpeedButton;
}

QLabel* TZahlungDatenForm::FibuLabel() const
{
  return fUi->FibuLabel;
}

QPushButton* TZahlungDatenForm::AusgleichButton() const
{
  return fUi->AusgleichButton;
}

QPushButton* TZahlungDatenForm::LoeschenButton() const
{
  return fUi->LoeschenButton;
}

TDatumFrameV2* TZahlungDatenForm::DatumFrame() const
{
  return fUi->DatumFrame;
}

// Counts the payment's journal lines that also meet the condition; 0 means that this lock does not
// apply. The condition is joined into the statement as text, so pass fixed SQL only, never input.
// fEinsatzID must already be set.
int TZahlungDatenForm::FibuZeilen(const QString& bedingung) const
{
  // a journal line of group 4 is the booking of a payment; its BelegID is the payment's key
  return ExecSQL(QStringLiteral("SELECT count(BelegID) FROM Fibu WHERE EinsatzID = ? AND GruppeID = ? "
                                "AND BelegID = ? AND ")
                     + bedingung,
                 {fEinsatzID, noxCode(noxFibuGruppe::Zahlung), ID()});
}

void TZahlungDatenForm::showEvent(QShowEvent* event)
{
  TZRDatenBasisForm::showEvent(event);
  // The window system sends spontaneous show events, for instance when a minimised window is
  // restored; initialising again would discard what the user has typed.
  if (event->spontaneous())
    return;
  // Keeps BankPin quiet while the controls are filled. Otherwise setting the pin below would store
  // the account box's key before the pinned account is selected there, and clearing it for an
  // existing payment would drop the pin.
  ControlsIgnoreChange = true;
  fGeloescht = false;
  fGebucht = false;
  fLizenzabgerechnet = false;
  fBruttoBetrag = TnoxBetrag();
  fBelegdatum = QDate();
  const noxBearbeitungsModus modus = Modus();
  RunStep([&] {
    // A new payment takes its engagement from the caller, an existing one from its stored row.
    // This must precede the remainder and the journal counts, which both query by fEinsatzID.
    if (modus != bmNeuaufnahme)
      fEinsatzID = Record().value(QStringLiteral("EinsatzID")).toInt();
    fZahlungseingangID = Record().value(QStringLiteral("ZahlungseingangID")).toInt();
    OpenEinsatz(fEinsatzID);
  });
  // Besides being the proposed amount, this is the baseline that BeforePost passes to the
  // overpayment check.
  fGeladenerRestbetrag = Restbetrag();
  ExecuteScriptRoutine(QStringLiteral("onInit"));
  fUi->FibuLabel->setText(kNichtGebucht);
  fUi->FibuLabel->setStyleSheet(kZahlungGruen);
  const QColor hintergrund = palette().color(QPalette::Window);
  if (modus == bmNeuaufnahme) {
    fUi->DatumFrame->Init(bmNeuaufnahme, GetServerDate(), hintergrund, true);
    const int merkBank = ZahlungseingangMerker.For(*noxGlobals).MerkBankID;
    fUi->BankSpeedButton->setChecked(merkBank > 0);
    // A pinned account wins over the caller's: with 7 pinned and 3 passed in, the box starts at 7;
    // with nothing pinned (0), it starts at 3.
    fUi->VerleihbankIDComboBox->SetItemKey(merkBank > 0 ? merkBank : fZEBankID);
    if (InitModus() == kInitModusAusgleich)
      BetragSetzen(fGeladenerRestbetrag);
    fMerkBelegdatum = fUi->DatumFrame->Belegdatum();
  } else {
    fMerkBelegdatum = Record().value(QStringLiteral("Belegdatum")).toDate();
    fUi->DatumFrame->Init(modus, fMerkBelegdatum, hintergrund, true);
    fUi->BankSpeedButton->setChecked(false);
    RunStep([this, modus] {
      // Editing looks only for a closed booking, read-only display only for a licence stamp, so
      // the two flags are never set together. The date comparison is strict: with a minimum of 1
      // March, a line booked on 28 February locks the payment, one booked on 1 March does not.
      if (modus == bmBearbeitung)
        fGebucht = FibuZeilen(QStringLiteral("Buchungsdatum < (SELECT MinBuchungsdatumZahlung FROM DB)")) != 0;
      else
        fLizenzabgerechnet = FibuZeilen(QStringLiteral("Lizenzstempel IS NOT NULL")) != 0;
    });
    if (fGebucht || fLizenzabgerechnet) {
      fUi->FibuLabel->setText(fGebucht ? kGebucht : kLizenzabgerechnet);
      fUi->FibuLabel->setStyleSheet(kZahlungRot);
    }
  }
  // Needs the flags, the receipt key and the pin's state from above, and must run before the focus
  // is chosen, which depends on whether the account box is enabled.
  Sperren();
  if (modus == bmNeuaufnahme && InitModus() == kInitModusAusgleich) {
    if (fUi->VerleihbankIDComboBox->isEnabled())
      fUi->VerleihbankIDComboBox->setFocus();
    else
      fUi->NotizEdit->setFocus();
  } else {
    fUi->BruttoBetragEdit->setFocus();
    fUi->BruttoBetragEdit->selectAll();
  }
  // Taken after the presets and "onInit", so neither counts as a change by the user; anything
  // "onShow" alters afterwards does.
  fGeladen = Stand();
  ExecuteScriptRoutine(QStringLiteral("onShow"));
  ControlsIgnoreChange = false;
}

// What the state allows, again after a save that stayed open (the base enables the bound controls).
void TZahlungDatenForm::Sperren()
{
  const noxBearbeitungsModus modus = Modus();
  const bool lesen = modus == bmReadOnly;
  // a payment of a receipt keeps the receipt's account and date; a booked one stays where the
  // journal has it
  const bool festgelegt = fZahlungseingangID != 0 || fGebucht;
  fUi->DatumFrame->SetBelegdatumGesperrt(festgelegt || lesen);
  fUi->VerleihbankIDComboBox->setEnabled(!lesen && !festgelegt && !fUi->BankSpeedButton->isChecked());
  fUi->BankSpeedButton->setEnabled(!lesen && !festgelegt);
  fUi->LoeschenButton->setEnabled(modus == bmBearbeitung && !fGebucht);
  // Stays available for a booked payment, whose amount may still change although its date and
  // account may not.
  fUi->AusgleichButton->setEnabled(!lesen);
  OKButton()->setEnabled(!fLizenzabgerechnet);
  ResetButton()->setEnabled(!lesen);
}

// Leaves out the document date on purpose: OKClick compares it separately to recognise a date-only
// change. The amount is compared as text, so the same value typed differently counts as changed.
TZahlungDatenForm::TStand TZahlungDatenForm::Stand()
{
  return {fUi->BruttoBetragEdit->text(), fUi->VerleihbankIDComboBox->ItemKey(), fUi->NotizEdit->text()};
}

void TZahlungDatenForm::BankPin(bool gedrueckt)
{
  if (ControlsIgnoreChange)
    return;
  // 0 stands for no pin. Pinning stores the account selected at that moment, and the box is then
  // locked so that the two cannot drift apart.
  ZahlungseingangMerker.For(*noxGlobals).MerkBankID = gedrueckt ? fUi->VerleihbankIDComboBox->ItemKey() : 0;
  fUi->VerleihbankIDComboBox->setEnabled(!gedrueckt);
}

void TZahlungDatenForm::BetragSetzen(const TnoxBetrag& betrag)
{
  // "0.00": without group separators, so that the amount box reads the text back as it stands
  fUi->BruttoBetragEdit->setText(TnoxValueText::FormatNumber(QStringLiteral("0.00"), betrag.ToDezimal()));
}

// Queries the view at each call, so payments saved elsewhere in the meantime are included.
TnoxBetrag TZahlungDatenForm::Restbetrag() const
{
  TnoxBetrag rest;
  RunStep([&] {
    rest = TnoxBetrag::FromVariant(
        ExecSQLRow(*noxGlobals, QStringLiteral("SELECT Restbetrag FROM qryEinsatz WHERE EinsatzID = ?"), {fEinsatzID})
            .value(0));
  });
  return rest;
}

void TZahlungDatenForm::AusgleichButtonClick()
{
  // the remainder counts a saved payment already: settling it means its own amount plus the rest
  const TnoxBetrag gespeichert =
      Modus() == bmNeuaufnahme ? TnoxBetrag() : TnoxBetrag::FromVariant(Record().value(QStringLiteral("BruttoBetrag")));
  // Read afresh, which also renews the baseline for the check in BeforePost. Example: 100
  // invoiced, this payment saved with 30, remainder 70; the proposal is 70 + 30 = 100.
  fGeladenerRestbetrag = Restbetrag();
  BetragSetzen(fGeladenerRestbetrag + gespeichert);
  OKButton()->setFocus();
}

void TZahlungDatenForm::InfoPanelsSetzen()
{
  // There may be no current panel list, in which case nothing is passed on.
  if (TPostItList* panels = TPostItList::Current()) {
    panels->SetVerleihbankID(fUi->VerleihbankIDComboBox->ItemKey());
    panels->SetBelegdatum(fUi->DatumFrame->Belegdatum());
  }
}

void TZahlungDatenForm::OKClick()
{
  // A script that declines leaves the dialog open with nothing saved.
  if (!ExecuteScriptRoutine(QStringLiteral("onOK")))
    return;
  // Asked only when the date alone differs; a changed amount, account or note skips the question.
  // Answering no closes the dialog and discards the new date.
  if (Modus() == bmBearbeitung && Stand() == fGeladen && fUi->DatumFrame->Belegdatum() != fMerkBelegdatum
      && !noxFormServices().AskYesNo(kNurDatumGeaendert, QStringLiteral("Achtung!"))) {
    reject();
    return;
  }
  // Must be set before the save starts, because BeforePost checks and writes this field, not the
  // text in the box.
  fBruttoBetrag = TextToBetrag(fUi->BruttoBetragEdit->text());
  InfoPanelsSetzen();
  OKButtonClick();
  if (isVisible())
    Sperren();
}

void TZahlungDatenForm::reject()
{
  InfoPanelsSetzen();
  TZRDatenBasisForm::reject();
}

void TZahlungDatenForm::BeforePost()
{
  QSqlRecord& zeile = EditRecord();
  if (Modus() == bmNeuaufnahme)
    zeile.setValue(QStringLiteral("EinsatzID"), fEinsatzID);
  // a payment typed by hand has no receipt: receipt 0
  if (zeile.value(QStringLiteral("ZahlungseingangID")).isNull())
    zeile.setValue(QStringLiteral("ZahlungseingangID"), 0);
  // a date moved by another user meanwhile is not overwritten unseen
  if (Modus() == bmBearbeitung && Record().value(QStringLiteral("Belegdatum")).toDate() != fMerkBelegdatum)
    throw ENoxError(ConflictText());
  // nor is the engagement paid twice: another workstation's payment since its remainder was read
  // may leave no room for this one
  const TnoxBetrag gespeichert =
      Modus() == bmNeuaufnahme ? TnoxBetrag() : TnoxBetrag::FromVariant(Record().value(QStringLiteral("BruttoBetrag")));
  // Only the increase is checked, since the remainder already counts the saved amount: raising 30
  // to 50 passes 20. It runs before date and amount enter the row.
  TZahlungseingangBuchung::PruefeEinsatz(*noxGlobals, fEinsatzID, fGeladenerRestbetrag, fBruttoBetrag - gespeichert);
  fBelegdatum = fUi->DatumFrame->Belegdatum();
  zeile.setValue(QStringLiteral("Belegdatum"), fBelegdatum);
  // the amount as typed, in exact cents
  zeile.setValue(QStringLiteral("BruttoBetrag"), fBruttoBetrag.ToVariant());
}

void TZahlungDatenForm::AfterPost()
{
  // Only a new payment is added to the log; an edit leaves it untouched.
  if (Modus() == bmNeuaufnahme)
    ZahlungsprotokollAdd(ID());
  // a document date in a closed period is booked on the first open day: the user hears of it
  const QString verschoben = TZahlungseingangBuchung::BuchungsdatumVerschoben(*noxGlobals, ID());
  if (!verschoben.isEmpty())
    ShowMessage(verschoben);
}

void TZahlungDatenForm::LoeschenButtonClick()
{
  // Repeats the button's lock because the method is public and can be called without the button.
  if (Modus() != bmBearbeitung || fGebucht)
    return;
  const int zahlungID = ID();
  // the database refuses a payment booked in a closed period, also when it was booked after the
  // dialog opened
  if (!RunStep(
          [zahlungID] { noxGlobals->Run(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungID = ?"), {zahlungID}); }))
    return;
  // Reached only after the database has accepted the deletion, so a refused one keeps its log
  // entry.
  ZahlungsprotokollDelete(zahlungID);
  fGeloescht = true;
  // Accepting makes the caller receive the deleted payment's key, just as after a save;
  // Geloescht() tells the two apart.
  accept();
}

TZahlungGespeichert ZahlungBearbeiten(const TZahlungVorgabe& vorgabe, QWidget* parent)
{
  TZahlungDatenForm form(parent);
  // The setters must precede ShowMe, because showEvent reads their values.
  form.SetEinsatzID(vorgabe.EinsatzID);
  form.SetZEBankID(vorgabe.ZEBankID);
  if (vorgabe.Ausgleich)
    form.SetInitModus(static_cast<noxBearbeitungsModus>(kInitModusAusgleich));
  int id = vorgabe.ID;
  // A key of 0 or less means a new payment, even when NurLesen is set.
  const noxBearbeitungsModus modus = vorgabe.ID <= 0 ? bmNeuaufnahme : vorgabe.NurLesen ? bmReadOnly : bmBearbeitung;
  if (!form.ShowMe(id, modus, QString(), -1))
    return {};
  return {id, form.Belegdatum(), form.BruttoBetrag()};
}
