/*
 * Takes in one new payment receipt and saves it with its whole amount still open. Showing the
 * dialog prepares the controls: values pinned for the session are filled in and locked, the others
 * get defaults. On OK the reference text is first searched for a booking number, which can set the
 * operator, and then the framework's save runs, with BeforePost completing the record. The pins
 * live outside the form, in the session globals and in ZahlungseingangMerker, so they outlast one
 * dialog; fIgnorieren keeps the preparation from being taken for clicks on the pin buttons.
 */
#include "payments/receipts/ZahlungseingangNeuaufnahmeUnit.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/receipts/ZahlungseingangOPListeUnit.h"
#include "payments/receipts/ZahlungseingangPinsUnit.h"
#include "shell/TBNumberUnit.h"
#include "shell/ZRFunctionsUnit.h"

#include "ui_ZahlungseingangDatenNeuaufnahmeForm.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

TZahlungseingangDatenNeuaufnahmeForm::TZahlungseingangDatenNeuaufnahmeForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::ZahlungseingangDatenNeuaufnahmePanel>())
{
  setObjectName(QStringLiteral("ZahlungseingangDatenNeuaufnahmeForm"));
  setWindowTitle(QStringLiteral("Zahlungseingang"));
  fUi->setupUi(ContentPanel());
  QuerySQL = QStringLiteral("SELECT * FROM qryZahlungseingang WHERE ZahlungseingangID = :ID");
  // nothing is allocated yet: the remainder is the whole amount
  InsertSQL = QStringLiteral(
      "INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Verwendungszweck, Betrag, Belegdatum, Restbetrag, "
      "Belegnummer, ZahlungseingangArtID) VALUES (:BetreiberID, :VerleihbankID, :Verwendungszweck, :Betrag, "
      ":Belegdatum, :Restbetrag, :Belegnummer, :ZahlungseingangArtID)");
  SetTablename(QStringLiteral("Zahlungseingang"));

  fUi->ZahlungseingangartIDComboBox->SetListSQL(kZEArtListeSQL);
  fUi->ZahlungseingangartIDComboBox->SetShowID0(true);
  fUi->BetreiberIDComboBox->SetListSQL(kZEBetreiberListeSQL);
  fUi->VerleihbankIDComboBox->SetListSQL(kZEVerleihbankListeSQL);

  // The three pin handlers do nothing while fIgnorieren is set, because setChecked in Oeffnen
  // emits toggled just as a click does.
  connect(fUi->DatumSpeedButton, &QToolButton::toggled, this, [this](bool gedrueckt) {
    if (!fIgnorieren)
      DatumPin(gedrueckt);
  });
  connect(fUi->BankSpeedButton, &QToolButton::toggled, this, [this](bool gedrueckt) {
    if (!fIgnorieren)
      ZEBankPin(gedrueckt, *fUi->VerleihbankIDComboBox);
  });
  connect(fUi->BelegnummerSpeedButton, &QToolButton::toggled, this, [this](bool gedrueckt) {
    if (!fIgnorieren)
      ZEBelegnummerPin(gedrueckt, *fUi->BelegnummerEdit);
  });
  // This drops the connections from the button's click to this form, so that OK runs OKClick
  // alone. It has to come before the new connect, since it would remove that one as well.
  disconnect(OKButton(), &QPushButton::clicked, this, nullptr);
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKClick(); });
  InitBasisForm();
}

TZahlungseingangDatenNeuaufnahmeForm::~TZahlungseingangDatenNeuaufnahmeForm() = default;

QDateEdit* TZahlungseingangDatenNeuaufnahmeForm::DateTimePicker() const
{
  return fUi->DateTimePicker;
}
TnoxEdit* TZahlungseingangDatenNeuaufnahmeForm::BetragEdit() const
{
  return fUi->BetragEdit;
}
TnoxComboBox* TZahlungseingangDatenNeuaufnahmeForm::VerleihbankIDComboBox() const
{
  return fUi->VerleihbankIDComboBox;
}
TnoxComboBox* TZahlungseingangDatenNeuaufnahmeForm::BetreiberIDComboBox() const
{
  return fUi->BetreiberIDComboBox;
}
TnoxEdit* TZahlungseingangDatenNeuaufnahmeForm::BelegnummerEdit() const
{
  return fUi->BelegnummerEdit;
}
TnoxMemo* TZahlungseingangDatenNeuaufnahmeForm::VerwendungszweckMemo() const
{
  return fUi->VerwendungszweckMemo;
}
TnoxComboBox* TZahlungseingangDatenNeuaufnahmeForm::ZahlungseingangartIDComboBox() const
{
  return fUi->ZahlungseingangartIDComboBox;
}
QToolButton* TZahlungseingangDatenNeuaufnahmeForm::DatumSpeedButton() const
{
  return fUi->DatumSpeedButton;
}
QToolButton* TZahlungseingangDatenNeuaufnahmeForm::BankSpeedButton() const
{
  return fUi->BankSpeedButton;
}
QToolButton* TZahlungseingangDatenNeuaufnahmeForm::BelegnummerSpeedButton() const
{
  return fUi->BelegnummerSpeedButton;
}

int TZahlungseingangDatenNeuaufnahmeForm::BetreiberID() const
{
  return fUi->BetreiberIDComboBox->ItemKey();
}

TnoxBetrag TZahlungseingangDatenNeuaufnahmeForm::Betrag() const
{
  return TextToBetrag(fUi->BetragEdit->text());
}

// A spontaneous show comes from the window system, for example when a minimised window is
// restored. Preparing again then would overwrite what the user has typed.
void TZahlungseingangDatenNeuaufnahmeForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  if (event->spontaneous())
    return;
  fIgnorieren = true;
  RunStep([this] { Oeffnen(); });
  fIgnorieren = false;
  // The focus goes to the first field that still needs input: the bank, the document number, the
  // date, then an empty amount. With bank and number pinned and the date free, it lands on the
  // date.
  QWidget* ziel = nullptr;
  if (!fUi->BankSpeedButton->isChecked() && fUi->VerleihbankIDComboBox->isEnabled())
    ziel = fUi->VerleihbankIDComboBox;
  else if (!fUi->BelegnummerSpeedButton->isChecked())
    ziel = fUi->BelegnummerEdit;
  else if (fUi->DateTimePicker->isEnabled())
    ziel = fUi->DateTimePicker;
  else if (fUi->BetragEdit->text().isEmpty())
    ziel = fUi->BetragEdit;
  if (ziel)
    ziel->setFocus();
}

void TZahlungseingangDatenNeuaufnahmeForm::Oeffnen()
{
  fEinsatzID = 0;
  const QDate heute = GetServerDate(*noxGlobals);
  fUi->DateTimePicker->setMaximumDate(heute);
  // A valid date in the session globals means the date is pinned. The picker's value, its lock and
  // the pressed button are derived from that one test, so they agree.
  const QDate gemerkt = noxGlobals->Belegdatum();
  fUi->DateTimePicker->setDate(gemerkt.isValid() ? gemerkt : heute);
  fUi->DateTimePicker->setEnabled(!gemerkt.isValid());
  fUi->DatumSpeedButton->setChecked(gemerkt.isValid());

  fUi->ZahlungseingangartIDComboBox->SetItemKey(1);
  const TZahlungseingangMerk& merk = ZahlungseingangMerker.For(*noxGlobals);
  // A remembered number of blanks counts as not pinned, so the field stays open for input.
  const bool belegnummer = !merk.MerkBelegnummer.trimmed().isEmpty();
  if (belegnummer)
    fUi->BelegnummerEdit->setText(merk.MerkBelegnummer);
  fUi->BelegnummerEdit->setEnabled(!belegnummer);
  fUi->BelegnummerSpeedButton->setChecked(belegnummer);
  // the default bank last: a failing look-up leaves the rest of the form prepared
  fUi->BankSpeedButton->setChecked(merk.MerkBankID != 0);
  fUi->VerleihbankIDComboBox->setEnabled(merk.MerkBankID == 0);
  fUi->VerleihbankIDComboBox->SetItemKey(merk.MerkBankID != 0 ? merk.MerkBankID
                                                              : GetZEBankID(*noxGlobals, ActiveFirmaID(*noxGlobals)));
}

// Pinning stores the picker's date for the session. Releasing stores an invalid QDate, which
// Oeffnen reads as "not pinned".
void TZahlungseingangDatenNeuaufnahmeForm::DatumPin(bool gedrueckt)
{
  noxGlobals->SetBelegdatum(gedrueckt ? fUi->DateTimePicker->date() : QDate());
  fUi->DateTimePicker->setEnabled(!gedrueckt);
}

void TZahlungseingangDatenNeuaufnahmeForm::EinsatzAusVerwendungszweck()
{
  // Reset first, because OK can be pressed again with a changed text, and the caller must not read
  // the engagement of an earlier attempt.
  fEinsatzID = 0;
  TTBSearch tb;
  ParseTBSearchText(TBNumberToList(fUi->VerwendungszweckMemo->toPlainText().trimmed()), tb);
  if (tb.TBNr <= 0)
    return;
  QString sql = QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBJahr = ?");
  QVariantList werte{tb.TBNr, tb.TBJahr};
  // The week narrows the search only when the text names one. Otherwise the lowest week wins: with
  // engagements in weeks 12 and 14, the one in week 12 is taken.
  if (tb.TBWoche > 0) {
    sql += QStringLiteral(" AND TBWoche = ?");
    werte.append(tb.TBWoche);
  }
  fEinsatzID = ExecSQLInt(*noxGlobals, sql + QStringLiteral(" ORDER BY TBWoche, EinsatzID LIMIT 1"), werte);
  // A hit replaces the operator chosen in the box; without a hit the choice stays.
  if (fEinsatzID > 0)
    fUi->BetreiberIDComboBox->SetItemKey(ExecSQLInt(
        *noxGlobals, QStringLiteral("SELECT BetreiberID FROM qryEinsatz WHERE EinsatzID = ?"), {fEinsatzID}));
}

// The look-up runs before the save so that the operator it sets is the one stored. If the step
// fails, nothing is saved and the dialog stays open; a text without a booking number is no
// failure, and the save goes on.
void TZahlungseingangDatenNeuaufnahmeForm::OKClick()
{
  if (!RunStep([this] { EinsatzAusVerwendungszweck(); }))
    return;
  OKButtonClick();
}

// Restbetrag is copied from the record's own Betrag, so Betrag has to be in the record by now.
// Both columns then start with the same value, as nothing is allocated yet.
void TZahlungseingangDatenNeuaufnahmeForm::BeforePost()
{
  EditRecord().setValue(QStringLiteral("Belegdatum"), fUi->DateTimePicker->date());
  EditRecord().setValue(QStringLiteral("ZahlungseingangArtID"), fUi->ZahlungseingangartIDComboBox->ItemKey());
  EditRecord().setValue(QStringLiteral("Restbetrag"), EditRecord().value(QStringLiteral("Betrag")));
}
