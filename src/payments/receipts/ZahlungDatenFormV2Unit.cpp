/*
 * Shows one payment, lets the user change its amount and note, and saves or deletes it. Showing
 * the form loads the payment, its engagement and the settlement figures, then looks up whether the
 * journal has booked it. On OK the script decides first, BetragPruefen caps the amount against the
 * receipt, and the base's save follows. The receipt's remainder is read afresh at each check,
 * while the engagement's is remembered in fGeladenerRestbetrag for BeforePost. Deleting runs its
 * own statement and closes the dialog without that save.
 */
#include "payments/receipts/ZahlungDatenFormV2Unit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TDatumFrameV2.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxRunStep.h"
#include "framework/script/noxScriptObjects.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxUtilFunctions.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "payments/receipts/ZahlungenEingabeListeUnit.h"
#include "platform/script/TScriptEngine.h"

#include "ui_ZahlungDatenFormV2.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

const QString TZahlungDatenFormV2::kBetragAngepasst =
    QStringLiteral("Der eingegebene Betrag übersteigt den Restbetrag des Zahlungseingangs. Der Betrag wird angepasst.");
const QString TZahlungDatenFormV2::kGebuchtNichtLoeschen =
    QStringLiteral("Die Zahlung ist in der Buchhaltung gebucht und kann nicht gelöscht werden. Sie wird durch "
                   "Eingabe von Betrag 0,0 storniert.");

namespace {

// A journal line of group 4 is the booking of a payment; its BelegID is the payment's key.
const QString kFibuZahlung = QStringLiteral("SELECT count(BelegID) FROM Fibu WHERE EinsatzID = ? AND GruppeID = ? "
                                            "AND BelegID = ?");

// Returns the first row as a record that outlives the query. When no row matches, the record still
// has its field names, but the values are null.
QSqlRecord Zeile(const QString& sql, const QVariantList& params)
{
  QSqlQuery query = noxGlobals->Run(sql, params);
  query.next();
  return query.record();
}

} // namespace

TZahlungDatenFormV2::TZahlungDatenFormV2(QWidget* parent)
    : TEinsatzZahlungDatenForm(parent), fUi(std::make_unique<Ui::ZahlungDatenPanel>())
{
  setObjectName(QStringLiteral("ZahlungDatenFormV2"));
  setWindowTitle(QStringLiteral("Zahlung"));
  fUi->setupUi(ContentPanel());
  HandbuchHilfeknopf(this);
  QuerySQL = QStringLiteral("SELECT ZahlungID, EinsatzID, BruttoBetrag, VerleihbankID, Belegdatum, Notiz, "
                            "ZahlungseingangID FROM Zahlung WHERE ZahlungID = :ID");
  // Writes back the note and the amount; the payment's date, engagement and receipt stay as
  // stored.
  ModifySQL = QStringLiteral("UPDATE Zahlung SET Notiz = :Notiz, BruttoBetrag = :BruttoBetrag "
                             "WHERE ZahlungID = :OLD_ZahlungID");
  SetTablename(QStringLiteral("Zahlung"));
  fUi->BruttoBetragEdit->OnExitChange = [this](QObject*) { BetragPruefen(); };
  connect(fUi->AusgleichButton, &QPushButton::clicked, this, [this] { AusgleichButtonClick(); });
  connect(fUi->LoeschenButton, &QPushButton::clicked, this, [this] { LoeschenButtonClick(); });
  // the script's "onOK" decides before the base's save
  disconnect(OKButton(), &QPushButton::clicked, this, nullptr);
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKClick(); });
  AddScriptObject(QStringLiteral("BetragEdit"), fUi->BruttoBetragEdit);
  // The script engine gets the addresses of these two members, so showEvent refills the same
  // objects instead of handing over new ones.
  PascalScripter().AddObject(QStringLiteral("EinsatzQuery"), noxRecordScriptClass(), &fEinsatzQuery);
  PascalScripter().AddObject(QStringLiteral("AbrechnungQuery"), noxRecordScriptClass(), &fAbrechnungQuery);
  InitBasisForm();
}

// Defined here because unique_ptr needs the complete Ui type, which the header merely
// forward-declares.
TZahlungDatenFormV2::~TZahlungDatenFormV2() = default;

TnoxEdit* TZahlungDatenFormV2::BetragEdit() const
{
  return fUi->BruttoBetragEdit;
}

QLabel* TZahlungDatenFormV2::FibuLabel() const
{
  return fUi->FibuLabel;
}

QPushButton* TZahlungDatenFormV2::AusgleichButton() const
{
  return fUi->AusgleichButton;
}

QPushButton* TZahlungDatenFormV2::LoeschenButton() const
{
  return fUi->LoeschenButton;
}

TDatumFrameV2* TZahlungDatenFormV2::DatumFrame() const
{
  return fUi->DatumFrame;
}

void TZahlungDatenFormV2::showEvent(QShowEvent* event)
{
  TZRDatenBasisForm::showEvent(event);
  // A spontaneous event comes from the window system, for example when a minimised window is
  // restored; reloading then would discard what the user has typed.
  if (event->spontaneous())
    return;
  FLoeschenClicked = false;
  fZahlung = TnoxBetrag();
  RunStep([this] {
    const QSqlRecord& zahlung = Record();
    if (Modus() != bmNeuaufnahme)
      fEinsatzID = zahlung.value(QStringLiteral("EinsatzID")).toInt();
    fZahlungseingangID = zahlung.value(QStringLiteral("ZahlungseingangID")).toInt();
    if (Modus() != bmNeuaufnahme)
      BetragSetzen(GespeicherterBetrag());
    OpenEinsatz(fEinsatzID);
    // Remembered as the baseline that BeforePost hands to the engagement check.
    fGeladenerRestbetrag = EinsatzRestbetrag();
    fEinsatzQuery = Einsatz();
    fAbrechnungQuery = Zeile(QStringLiteral("SELECT LMSatz, LMGarantie, Besucher, Kasse, FFA, MwStEnthalten, "
                                            "Filmmiete, Nebenkosten, LMMwStID, Restbetrag FROM qryEinsatz "
                                            "WHERE EinsatzID = ?"),
                             {fEinsatzID});
  });
  // Runs after both records are filled, so that the script can read the engagement's figures.
  ExecuteScriptRoutine(QStringLiteral("onInit"));
  if (Modus() == bmBearbeitung) {
    fMerkBelegdatum = Record().value(QStringLiteral("Belegdatum")).toDate();
    fUi->DatumFrame->Init(bmBearbeitung, fMerkBelegdatum, palette().color(QPalette::Window), true);
    fUi->DatumFrame->SetBelegdatumGesperrt(true);
  }
  RunStep([this] { fGebucht = ExecSQL(kFibuZahlung, {fEinsatzID, noxCode(noxFibuGruppe::Zahlung), ID()}) != 0; });
  fUi->FibuLabel->setText(fGebucht ? kGebucht : kNichtGebucht);
  fUi->FibuLabel->setStyleSheet(fGebucht ? QStringLiteral("color: rgb(255, 0, 0);")
                                         : QStringLiteral("color: rgb(0, 128, 0);"));
  // The button reflects the booking state at showing; the delete statement tests it again in the
  // database.
  fUi->LoeschenButton->setEnabled(!fGebucht && Modus() == bmBearbeitung);
  fUi->AusgleichButton->setEnabled(Modus() != bmReadOnly);
  fUi->BruttoBetragEdit->setFocus();
  fUi->BruttoBetragEdit->selectAll();
  ExecuteScriptRoutine(QStringLiteral("onShow"));
  ResetButton()->hide();
}

// The amount this payment already takes up. Outside edit mode it is zero, so a new payment is
// measured against the bare remainder.
TnoxBetrag TZahlungDatenFormV2::GespeicherterBetrag() const
{
  return Modus() == bmBearbeitung ? TnoxBetrag::FromVariant(Record().value(QStringLiteral("BruttoBetrag")))
                                  : TnoxBetrag();
}

void TZahlungDatenFormV2::BetragSetzen(const TnoxBetrag& betrag)
{
  // without group separators: the amount box reads back only what it could take as typed
  fUi->BruttoBetragEdit->setText(TnoxValueText::FormatNumber(QStringLiteral("0.00"), betrag.ToDezimal()));
}

bool TZahlungDatenFormV2::BetragPruefen()
{
  // receipt 0 stands for payments without a receipt and has no remainder to respect
  if (fZahlungseingangID <= 0)
    return true;
  // The receipt's remainder already has this payment deducted, so the stored amount is added back.
  // With 30.00 left and 50.00 stored, 80.00 is available: an entry of 100.00 is cut to 80.00.
  TnoxBetrag verfuegbar;
  // A failed read also answers false, so OKClick does not go on to save an unchecked amount.
  if (!RunStep([&] {
        verfuegbar =
            TnoxBetrag::FromVariant(
                ExecSQLRow(*noxGlobals,
                           QStringLiteral("SELECT Restbetrag FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                           {fZahlungseingangID})
                    .value(0))
            + GespeicherterBetrag();
      }))
    return false;
  if (TextToBetrag(fUi->BruttoBetragEdit->text()) <= verfuegbar)
    return true;
  noxFormServices().ShowMessage(kBetragAngepasst);
  // The answer is false although the box now holds a permitted amount: OKClick stops, and the user
  // confirms the reduced amount with another OK.
  BetragSetzen(verfuegbar);
  return false;
}

TnoxBetrag TZahlungDatenFormV2::EinsatzRestbetrag() const
{
  return TnoxBetrag::FromVariant(
      ExecSQLRow(*noxGlobals, QStringLiteral("SELECT Restbetrag FROM EinsatzBerechnet WHERE EinsatzID = ?"),
                 {fEinsatzID})
          .value(0));
}

void TZahlungDatenFormV2::AusgleichButtonClick()
{
  // Renews the baseline for BeforePost too, because the proposal rests on this newer remainder.
  if (!RunStep([&] { fGeladenerRestbetrag = EinsatzRestbetrag(); }))
    return;
  // With 40.00 still open and 50.00 stored, the proposal is 90.00; if the receipt allows just
  // 80.00, BetragPruefen cuts it to that.
  BetragSetzen(fGeladenerRestbetrag + GespeicherterBetrag());
  BetragPruefen();
  OKButton()->setFocus();
}

void TZahlungDatenFormV2::LoeschenButtonClick()
{
  if (Modus() != bmBearbeitung)
    return;
  const int zahlungID = ID();
  bool geloescht = false;
  // the journal may have booked the payment since the dialog opened: the statement itself spares
  // a booked payment, so that no booking ever loses its payment
  const bool ok = RunStep([&] {
    QSqlQuery query = noxGlobals->Run(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungID = ? AND NOT EXISTS "
                                                     "(SELECT 1 FROM Fibu f WHERE f.GruppeID = ? "
                                                     "AND f.BelegID = Zahlung.ZahlungID "
                                                     "AND f.EinsatzID = Zahlung.EinsatzID)"),
                                      {zahlungID, noxCode(noxFibuGruppe::Zahlung)});
    geloescht = query.numRowsAffected() > 0;
  });
  if (!ok)
    return;
  if (!geloescht) {
    // A statement that deleted nothing is taken to mean booked, so the form changes its state and
    // stays open.
    fGebucht = true;
    fUi->LoeschenButton->setEnabled(false);
    noxFormServices().ShowMessage(kGebuchtNichtLoeschen);
    return;
  }
  // the payment-entry protocol, when one is kept, shows the payment as deleted
  ZahlungsprotokollDelete(zahlungID);
  // Set before closing so that the caller can tell a deletion from a save. The dialog is accepted
  // directly, since no payment is left to save.
  FLoeschenClicked = true;
  accept();
}

// Passes on the increase, not the whole amount: 50.00 stored and 70.00 entered give 20.00.
// fBruttoBetrag must be set by then, which OKClick does before it calls OKButtonClick.
void TZahlungDatenFormV2::BeforePost()
{
  // Another workstation's payment on the engagement since its remainder was shown may leave no room
  // for raising this one: the engagement is not paid twice unseen.
  TZahlungseingangBuchung::PruefeEinsatz(*noxGlobals, fEinsatzID, fGeladenerRestbetrag,
                                         fBruttoBetrag - GespeicherterBetrag());
}

void TZahlungDatenFormV2::OKClick()
{
  // The script comes first because it can change the amount box; the check below then covers its
  // result.
  if (!ExecuteScriptRoutine(QStringLiteral("onOK")))
    return;
  // an amount typed and confirmed by key without leaving the box is checked here
  if (!BetragPruefen())
    return;
  fBruttoBetrag = TextToBetrag(fUi->BruttoBetragEdit->text());
  OKButtonClick();
}
