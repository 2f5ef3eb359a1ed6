/*
 * Edits one Verrechnung row of an Einsatz in one of three modes: ordinary kinds, late-payment
 * interest or write-off. showEvent settles the mode, loads the lists and the Einsatz, fills the
 * controls and keeps a snapshot; OKClick compares against it, asks its questions and hands over to
 * the base's save. BeforePost turns amount, side and net tick into the stored columns, and
 * PostDetails adds the notice and the link to the payment. Loaded amounts are shown without a
 * sign, because the side group carries it. The free functions at the end open the dialog for given
 * presets or for the interest on a payment.
 */
#include "payments/collection/VerrechnungDatenUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TDatumFrameV2.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/TBDruckUnit.h"
#include "shell/core/VerzugszinsUnit.h"

#include "ui_VerrechnungDatenForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <algorithm>

const QString TVerrechnungDatenForm::kNichtGebucht = QStringLiteral("nicht gebucht");
const QString TVerrechnungDatenForm::kGebucht = QStringLiteral("gebucht (Stornierung durch Eingabe von Betrag 0,0)");
const QString TVerrechnungDatenForm::kRechnungGedruckt =
    QStringLiteral("ACHTUNG! Für diesen Einsatz wurde bereits eine Rechnung gedruckt.");
const QString TVerrechnungDatenForm::kStornorechnungOffen =
    QStringLiteral("ACHTUNG! Für diesen Einsatz befindet sich eine ungedruckte Stornorechnung in den Druckjobs.");
const QString TVerrechnungDatenForm::kAndererMwStSatz =
    QStringLiteral("Unterschiedlicher MwSt.-Satz bei Filmmiete und RZ.\nAbrechnung trotzdem speichern?");
// Used twice: OKClick shows it and keeps the dialog open, PostDetails throws it when such a row
// would be stored.
const QString TVerrechnungDatenForm::kKeinVerzugszins =
    QStringLiteral("Ein Verzugszins von 0,00 wird nicht gespeichert und nicht mitgeteilt.\nBitte geben Sie den "
                   "Betrag ein oder brechen Sie ab.");

namespace {

const QString kVerrechnungRot = QStringLiteral("color: rgb(255, 0, 0);");
const QString kVerrechnungGruen = QStringLiteral("color: rgb(0, 128, 0);");
const QString kNurDatumGeaendert =
    QStringLiteral("Es wurde nur das Buchungsdatum geändert.\nWollen Sie diesen Datensatz wirklich mit dem neuen "
                   "Buchungsdatum abspeichern?");

constexpr int kArtVerzugszins = noxCode(noxVerrechnungart::Verzugszins);
constexpr int kArtAusbuchung = noxCode(noxVerrechnungart::Ausbuchung);
constexpr int kArtRZ = noxCode(noxVerrechnungart::RZ);
// Item indexes of the side group. They also decide the sign: BeforePost stores an amount on
// kSeiteVerleih negated and one on kSeiteTheater as entered.
constexpr int kSeiteTheater = 0;
constexpr int kSeiteVerleih = 1;
// The customer whose ordinary rows keep an editable document date.
constexpr int kKundeFreiesBelegdatum = kKundeRheinfilm;

// The kinds a mode offers, from the kind cache when there is one.
QString ArtenSQL(TVerrechnungModus modus)
{
  // The choice of table must agree with ArtenLaden, which hands the same VTVerrechnungart pointer
  // to the box.
  const QString tabelle =
      noxGlobals->VTVerrechnungart ? QStringLiteral("VirtualVerrechnungArt") : QStringLiteral("Verrechnungart");
  QString bedingung;
  // Interest and write-off each offer a single kind, and the ordinary mode leaves out exactly
  // those two. A row can therefore not be moved from one mode to another through the box.
  switch (modus) {
  case TVerrechnungModus::Verzugszins: bedingung = QStringLiteral("VerrechnungArtID = %1").arg(kArtVerzugszins); break;
  case TVerrechnungModus::Ausbuchung: bedingung = QStringLiteral("VerrechnungArtID = %1").arg(kArtAusbuchung); break;
  case TVerrechnungModus::Normal:
    bedingung = QStringLiteral("VerrechnungArtID NOT IN (%1)")
                    .arg(noxCodeListe({noxVerrechnungart::Verzugszins, noxVerrechnungart::Ausbuchung}));
    break;
  }
  return QStringLiteral(" SELECT VerrechnungartID AS ID, VerrechnungArt AS Bezeichnung FROM ") + tabelle
         + QStringLiteral(" WHERE ") + bedingung + QStringLiteral(" ORDER BY VerrechnungArt");
}

// The counterpart of ArtenSQL: it finds the mode whose list contains the kind. Every other key, 0
// included, falls to the ordinary mode.
TVerrechnungModus ModusDerArt(int art)
{
  if (art == kArtVerzugszins)
    return TVerrechnungModus::Verzugszins;
  if (art == kArtAusbuchung)
    return TVerrechnungModus::Ausbuchung;
  return TVerrechnungModus::Normal;
}

// The columns of the row that no control shows; a save finding them changed refuses.
const char* const kEigeneSpalten[] = {"IsNetto", "NettoBetrag", "BruttoBetrag", "Belegdatum"};

} // namespace

TVerrechnungDatenForm::TVerrechnungDatenForm(QWidget* parent)
    : TZRDatenBasisForm(parent), fUi(std::make_unique<Ui::VerrechnungDatenForm>())
{
  setObjectName(QStringLiteral("VerrechnungDatenForm"));
  setWindowTitle(QStringLiteral("Zu-/Abschläge"));
  fUi->setupUi(ContentPanel());
  HandbuchHilfeknopf(this);
  QuerySQL = QStringLiteral("SELECT VerrechnungID, EinsatzID, Belegdatum, IsNetto, NettoBetrag, BruttoBetrag, MwStID, "
                            "VerrechnungartID FROM Verrechnung WHERE VerrechnungID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, IsNetto, NettoBetrag, BruttoBetrag, "
                             "MwStID, VerrechnungartID) VALUES (:EinsatzID, :Belegdatum, :IsNetto, :NettoBetrag, "
                             ":BruttoBetrag, :MwStID, :VerrechnungartID)");
  // The row is addressed by its key from before the edit. EinsatzID is missing from the SET list,
  // so an update cannot move a row to another Einsatz.
  ModifySQL = QStringLiteral("UPDATE Verrechnung SET IsNetto = :IsNetto, NettoBetrag = :NettoBetrag, "
                             "BruttoBetrag = :BruttoBetrag, MwStID = :MwStID, VerrechnungartID = :VerrechnungartID, "
                             "Belegdatum = :Belegdatum WHERE VerrechnungID = :OLD_VerrechnungID");
  SetTablename(QStringLiteral("Verrechnung"));
  // both lists depend on the mode and are filled by the dialog itself
  fUi->VerrechnungartIDComboBox->SetSkipListAutoFill(true);
  fUi->MwStIDComboBox->SetSkipListAutoFill(true);
  // the VAT box is a pick list filled by hand, not free text: it binds by key
  fUi->MwStIDComboBox->setEditable(false);
  // activated is emitted only for a choice by the user, not when code sets the box.
  // ControlsIgnoreChange additionally keeps the handler quiet while showEvent is loading.
  connect(fUi->VerrechnungartIDComboBox, &QComboBox::activated, this, [this] {
    if (!ControlsIgnoreChange)
      VerrechnungartGewaehlt();
  });
  connect(fUi->LoeschenButton, &QPushButton::clicked, this, [this] { LoeschenButtonClick(); });
  // OKClick calls the base's OKButtonClick itself. A slot of this form still connected to the
  // button would run beside it and pass by the questions OKClick asks.
  disconnect(OKButton(), &QPushButton::clicked, this, nullptr);
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKClick(); });
  // Scripts reach the controls under these names, so renaming one here breaks the scripts that use
  // it.
  AddScriptObject(QStringLiteral("BetragEdit"), fUi->BetragEdit);
  AddScriptObject(QStringLiteral("NettoCheckBox"), fUi->NettoCheckBox);
  AddScriptObject(QStringLiteral("VerrechnungartComboBox"), fUi->VerrechnungartIDComboBox);
  AddScriptObject(QStringLiteral("MwStComboBox"), fUi->MwStIDComboBox);
  // Comes last, when the statements, the table name and the script objects are in place.
  InitBasisForm();
}

TVerrechnungDatenForm::~TVerrechnungDatenForm() = default;

TnoxEdit* TVerrechnungDatenForm::BetragEdit() const
{
  return fUi->BetragEdit;
}

QCheckBox* TVerrechnungDatenForm::NettoCheckBox() const
{
  return fUi->NettoCheckBox;
}

TnoxRadioGroup* TVerrechnungDatenForm::SeiteRadioGroup() const
{
  return fUi->TheaterVerleihRadioGroup;
}

TnoxComboBox* TVerrechnungDatenForm::VerrechnungartComboBox() const
{
  return fUi->VerrechnungartIDComboBox;
}

TnoxComboBox* TVerrechnungDatenForm::MwStComboBox() const
{
  return fUi->MwStIDComboBox;
}

QLabel* TVerrechnungDatenForm::FibuLabel() const
{
  return fUi->FibuLabel;
}

QPushButton* TVerrechnungDatenForm::LoeschenButton() const
{
  return fUi->LoeschenButton;
}

TDatumFrameV2* TVerrechnungDatenForm::DatumFrame() const
{
  return fUi->DatumFrame;
}

// Depends on fModus, so showEvent must have settled the mode first. Without a kind cache the
// pointer is null and the statement reads the real table.
void TVerrechnungDatenForm::ArtenLaden()
{
  TnoxComboBox* arten = fUi->VerrechnungartIDComboBox;
  arten->SetVirtualTable(noxGlobals->VTVerrechnungart);
  arten->SetListSQL(ArtenSQL(fModus));
  arten->FillList();
}

void TVerrechnungDatenForm::showEvent(QShowEvent* event)
{
  // A spontaneous show comes from the window system, for example when a minimised window is
  // restored. Loading again would throw away what the user has entered.
  if (event->spontaneous()) {
    TZRDatenBasisForm::showEvent(event);
    return;
  }
  // Stays set until the end of the load, so that filling the controls does not count as a choice
  // of the user.
  ControlsIgnoreChange = true;
  fGeloescht = false;
  fGebucht = false;
  // an edited row's kind decides which kinds it may change to
  if (Modus() != bmNeuaufnahme)
    RunStep([this] {
      // Asked with a query of its own, because the kind is needed for the list before the base's
      // showEvent, and Record() is used only after it.
      fModus = ModusDerArt(
          ExecSQL(QStringLiteral("SELECT VerrechnungartID FROM Verrechnung WHERE VerrechnungID = ?"), {ID()}));
    });
  // The lists come before the base's showEvent: the boxes bind by key, and a key can select only
  // an entry that is already there.
  RunStep([this] {
    ArtenLaden();
    FillMwStComboBox(fUi->MwStIDComboBox);
  });
  TZRDatenBasisForm::showEvent(event);
  const bool neu = Modus() == bmNeuaufnahme;
  fUi->FibuLabel->setText(kNichtGebucht);
  fUi->FibuLabel->setStyleSheet(kVerrechnungGruen);
  RunStep([this, neu] {
    // For an existing row its own EinsatzID replaces whatever the caller has set.
    if (!neu)
      fEinsatzID = Record().value(QStringLiteral("EinsatzID")).toInt();
    OpenEinsatz(fEinsatzID);
    // An Einsatz without a document date yields the server's current date, and the fourth column
    // records whether the date was real. With Belegdatum NULL the dialog proposes today and
    // fEinsatzHatBelegdatum is false, so BeforePost takes the date from the frame.
    const QVariantList einsatz =
        ExecSQLRow(*noxGlobals,
                   QStringLiteral("SELECT COALESCE(Belegdatum, localtimestamp)::date, ReStatus, LMMwStID, "
                                  "Belegdatum IS NOT NULL FROM Einsatz WHERE EinsatzID = ?"),
                   {fEinsatzID});
    // value() on a missing element gives an empty variant, so an Einsatz that is not found leaves
    // an invalid date, zeros and false instead of an index error.
    fEinsatzBelegdatum = einsatz.value(0).toDate();
    fEinsatzReStatus = einsatz.value(1).toInt();
    fEinsatzMwStID = einsatz.value(2).toInt();
    fEinsatzHatBelegdatum = einsatz.value(3).toBool();
    fVerzugszinsArt = ExecSQL(
        QStringLiteral("SELECT VerrechnungartID AS Result FROM Verrechnungart WHERE Verrechnungart = 'Verzugzins'"));
  });
  // Runs before the defaults below, which overwrite what the script puts into the same controls.
  // Values that are to last belong in onShow.
  ExecuteScriptRoutine(QStringLiteral("onInit"));
  const QColor hintergrund = palette().color(QPalette::Window);
  TnoxComboBox* arten = fUi->VerrechnungartIDComboBox;
  TnoxComboBox* mwst = fUi->MwStIDComboBox;
  TnoxRadioGroup* seite = fUi->TheaterVerleihRadioGroup;
  if (neu) {
    fUi->DatumFrame->Init(bmNeuaufnahme, fEinsatzBelegdatum, hintergrund, false);
    fUi->DatumFrame->SetBelegdatum(fEinsatzBelegdatum);
    seite->SetItemIndex(kSeiteTheater);
    fUi->NettoCheckBox->setChecked(false);
    // First setting only; the switch below refines it. In the end the date is open for interest,
    // locked to the Einsatz's date for a write-off, and locked for an ordinary row except for the
    // one customer.
    const bool frei = fModus != TVerrechnungModus::Normal || noxGlobals->noxKundennummer() == kKundeFreiesBelegdatum;
    fUi->DatumFrame->SetBelegdatumGesperrt(!frei);
    // Rounded before the sign is looked at, so a remainder such as 0.004 counts as zero when the
    // side is chosen.
    const TnoxBetrag betrag = RoundDecimals(2, fBetrag);
    switch (fModus) {
    case TVerrechnungModus::Verzugszins:
      fUi->DatumFrame->SetBelegdatumGesperrt(false);
      // the late payment's date when the caller gives it: the interest belongs to that payment
      fUi->DatumFrame->SetBelegdatum(fBelegdatumVorgabe.isValid() ? fBelegdatumVorgabe : GetServerDate());
      arten->SetItemKey(kArtVerzugszins);
      mwst->setCurrentIndex(-1);
      // The sign is dropped for display only; the side set next makes BeforePost store the
      // interest as negative.
      BetragSetzen(betrag < TnoxBetrag() ? -betrag : betrag);
      seite->SetItemIndex(kSeiteVerleih);
      break;
    case TVerrechnungModus::Ausbuchung:
      arten->SetItemKey(kArtAusbuchung);
      BetragSetzen(betrag < TnoxBetrag() ? -betrag : betrag);
      mwst->setCurrentIndex(-1);
      // The caller's sign picks the side: 8.00 goes to the theater side and is stored as 8.00,
      // while -8.00 is shown as 8.00 on the other side and stored as -8.00. Sperren disables the
      // group, so the user cannot switch it.
      seite->SetItemIndex(betrag > TnoxBetrag() ? kSeiteTheater : kSeiteVerleih);
      DatumSperren(true);
      break;
    case TVerrechnungModus::Normal:
      // A new ordinary row starts with kind RZ and the VAT rate of the film rent, the pair OKClick
      // asks about when the rates differ.
      arten->SetItemKey(kArtRZ);
      mwst->SetItemKey(fEinsatzMwStID);
      break;
    }
    // Reference for the test in OKClick whether only the date was changed; for an existing row it
    // is the stored date.
    fMerkBelegdatum = fUi->DatumFrame->Belegdatum();
  } else {
    const QSqlRecord& zeile = Record();
    fMerkBelegdatum = zeile.value(QStringLiteral("Belegdatum")).toDate();
    fUi->DatumFrame->Init(Modus(), fMerkBelegdatum, hintergrund, false);
    fUi->DatumFrame->SetBelegdatumGesperrt(fModus == TVerrechnungModus::Normal || Modus() == bmReadOnly);
    RunStep([this] {
      // surcharges are journal lines of group 3 whose BelegID is the row's key
      fGebucht = ExecSQL(QStringLiteral("SELECT count(BelegID) FROM Fibu WHERE EinsatzID = ? AND GruppeID = ? "
                                        "AND BelegID = ? AND Buchungsdatum < (SELECT MinBuchungsdatum FROM DB)"),
                         {fEinsatzID, noxCode(noxFibuGruppe::Verrechnung), ID()})
                 != 0;
    });
    if (fGebucht) {
      fUi->FibuLabel->setText(kGebucht);
      fUi->FibuLabel->setStyleSheet(kVerrechnungRot);
    }
    const bool netto = zeile.value(QStringLiteral("IsNetto")).toInt() != 0;
    const TnoxBetrag brutto = TnoxBetrag::FromVariant(zeile.value(QStringLiteral("BruttoBetrag")));
    // IsNetto tells which of the two columns holds the entered amount; BeforePost writes zero into
    // the other.
    const TnoxBetrag betrag = netto ? TnoxBetrag::FromVariant(zeile.value(QStringLiteral("NettoBetrag"))) : brutto;
    BetragSetzen(betrag < TnoxBetrag() ? -betrag : betrag);
    fUi->NettoCheckBox->setChecked(netto);
    seite->SetItemIndex(brutto <= TnoxBetrag() ? kSeiteVerleih : kSeiteTheater);
    // Interest has no VAT choice and a fixed side. The side must be set here, because its group is
    // hidden in this mode but still read by BeforePost.
    if (fModus == TVerrechnungModus::Verzugszins) {
      mwst->setCurrentIndex(-1);
      seite->SetItemIndex(kSeiteVerleih);
    }
  }
  Sperren();
  // Taken after all controls are filled, since Stand() reads the controls. A value set later by
  // the onShow script therefore counts as a change.
  fGeladen = Stand();
  // A copy, not a reference: BeforePost compares it with Record() as it is at the time of saving.
  fGeladeneZeile = Record();
  // These messages only warn; the row can still be edited and saved.
  if (fEinsatzReStatus == noxCode(noxReStatus::Gedruckt))
    noxFormServices().ShowMessage(kRechnungGedruckt);
  else if (fEinsatzReStatus == noxCode(noxReStatus::StornoUngedruckt))
    noxFormServices().ShowMessage(kStornorechnungOffen);
  fUi->BetragEdit->setFocus();
  fUi->BetragEdit->selectAll();
  TitelSetzen();
  ExecuteScriptRoutine(QStringLiteral("onShow"));
  ControlsIgnoreChange = false;
}

// What the mode allows, again after a save that stayed open (the base enables the bound controls).
void TVerrechnungDatenForm::Sperren()
{
  const bool lesen = Modus() == bmReadOnly;
  const bool zins = fModus == TVerrechnungModus::Verzugszins;
  const bool ausbuchung = fModus == TVerrechnungModus::Ausbuchung;
  fUi->NettoCheckBox->setVisible(!zins && !ausbuchung);
  fUi->TheaterVerleihRadioGroup->setVisible(!zins);
  // For a write-off the side stays visible but fixed, because it follows from the sign of the
  // amount.
  fUi->TheaterVerleihRadioGroup->setEnabled(!lesen && !ausbuchung);
  fUi->NettoCheckBox->setEnabled(!lesen);
  fUi->BetragEdit->setEnabled(!lesen);
  fUi->VerrechnungartIDComboBox->setEnabled(!lesen && !zins && !ausbuchung);
  fUi->MwStIDComboBox->setEnabled(!lesen && !zins);
  // A new row has nothing to delete, and a booked one must stay. LoeschenButtonClick tests the
  // same conditions again.
  fUi->LoeschenButton->setEnabled(Modus() == bmBearbeitung && !fGebucht);
}

// Takes the text of the kind box, so it has to be called after each change of the kind.
void TVerrechnungDatenForm::TitelSetzen()
{
  const QString titel = fUi->VerrechnungartIDComboBox->currentText()
                        + (Modus() == bmNeuaufnahme ? QStringLiteral(" neu") : QStringLiteral(" bearbeiten"));
  setWindowTitle(titel);
  TitelLabel()->setText(titel);
}

// Shows two decimals. The callers pass the amount without its sign, as the side group stands for
// it.
void TVerrechnungDatenForm::BetragSetzen(const TnoxBetrag& betrag)
{
  fUi->BetragEdit->setText(TnoxValueText::FormatNumber(QStringLiteral("0.00"), betrag.ToDezimal()));
}

// Locking also puts the date back to that of the Einsatz, so a date entered before is lost.
// Unlocking leaves the shown date as it is.
void TVerrechnungDatenForm::DatumSperren(bool gesperrt)
{
  if (gesperrt)
    fUi->DatumFrame->SetBelegdatum(fEinsatzBelegdatum);
  fUi->DatumFrame->SetBelegdatumGesperrt(gesperrt);
}

bool TVerrechnungDatenForm::VerleihUmsatzsteuerpflichtig()
{
  const int verleihID = Einsatz().value(QStringLiteral("VerleihID")).toInt();
  // Stays at 1 when the query fails, so the distributor then counts as liable and no VAT rate is
  // removed on a guess.
  int pflichtig = 1;
  RunStep([&] {
    if (noxGlobals->VTVerleih)
      pflichtig = ExecSQLVirtualTable(
          QStringLiteral("SELECT UmsatzSteuerPflichtig FROM VirtualVerleih WHERE VerleihID = %1").arg(verleihID),
          noxGlobals->VTVerleih);
    else
      pflichtig = ExecSQL(QStringLiteral("SELECT UmsatzSteuerPflichtig FROM Verleih WHERE VerleihID = ?"), {verleihID});
  });
  return pflichtig != 0;
}

// Adjusts the VAT rate to the newly chosen kind. The rate is set first and then cleared for a
// distributor not liable to VAT; in the other order the clearing would be overwritten.
void TVerrechnungDatenForm::VerrechnungartGewaehlt()
{
  TnoxComboBox* arten = fUi->VerrechnungartIDComboBox;
  TnoxComboBox* mwst = fUi->MwStIDComboBox;
  const int art = arten->ItemKey();
  const bool pflichtig = VerleihUmsatzsteuerpflichtig();
  // Without a kind the full rate is proposed and the date is left alone.
  if (art <= 0) {
    mwst->SetItemKey(noxGlobals->MwStVollID);
    if (!pflichtig)
      mwst->setCurrentIndex(-1);
  } else {
    ApplyVerrechnungartMwSt(arten, mwst, fUi->TheaterVerleihRadioGroup, fEinsatzMwStID);
    // a distributor not liable to VAT charges none while the film rent has none
    if (!pflichtig && fEinsatzMwStID <= 0)
      mwst->setCurrentIndex(-1);
    DatumSperren(art != kArtVerzugszins);
  }
  TitelSetzen();
}

// The state of the entries for comparison. The date is left out on purpose, because OKClick has to
// recognise a change of the date alone. The amount is compared as text, so "5,0" and "5,00"
// differ.
TVerrechnungDatenForm::TStand TVerrechnungDatenForm::Stand()
{
  return {fUi->BetragEdit->text(), fUi->TheaterVerleihRadioGroup->ItemIndex(), fUi->NettoCheckBox->isChecked(),
          fUi->VerrechnungartIDComboBox->ItemKey(), fUi->MwStIDComboBox->ItemKey()};
}

bool TVerrechnungDatenForm::IstVerzugszins() const
{
  return fModus == TVerrechnungModus::Verzugszins || fUi->VerrechnungartIDComboBox->ItemKey() == fVerzugszinsArt;
}

// The checks run before anything is stored: the script's veto, the zero interest, the differing
// VAT rate and the change of the date alone. Refusing one of the first three keeps the dialog open
// with its entries; declining the last closes it unsaved.
void TVerrechnungDatenForm::OKClick()
{
  if (!ExecuteScriptRoutine(QStringLiteral("onOK")))
    return;
  // a new interest of 0,00 is no interest: no row, no notice; the dialog stays for the amount
  if (Modus() == bmNeuaufnahme && IstVerzugszins() && TextToBetrag(fUi->BetragEdit->text()) == TnoxBetrag()) {
    noxFormServices().ShowMessage(kKeinVerzugszins);
    fUi->BetragEdit->setFocus();
    return;
  }
  TnoxComboBox* mwst = fUi->MwStIDComboBox;
  // No VAT choice counts as 0 and so equals an Einsatz without a rate; no question is asked then.
  const int mwstID = std::max(0, mwst->ItemKey());
  // With rate 1 on the Einsatz and 2 in the box, a new RZ row brings up the question. Existing
  // rows and other kinds skip it, because the conditions are tested before the dialog is shown.
  if (Modus() == bmNeuaufnahme && fUi->VerrechnungartIDComboBox->ItemKey() == kArtRZ && mwstID != fEinsatzMwStID
      && !noxFormServices().AskYesNo(kAndererMwStSatz, QStringLiteral("Abrechnung speichern")))
    return;
  // Asks only when the entries equal the snapshot and the date differs from fMerkBelegdatum. One
  // further change, such as another amount, saves without this question.
  if (Modus() == bmBearbeitung && Stand() == fGeladen && fUi->DatumFrame->Belegdatum() != fMerkBelegdatum
      && !noxFormServices().AskYesNo(kNurDatumGeaendert, QStringLiteral("Achtung!"))) {
    reject();
    return;
  }
  OKButtonClick();
  // Still visible means the save did not close the dialog, so the locks of the mode have to be set
  // again.
  if (isVisible())
    Sperren();
}

void TVerrechnungDatenForm::BeforePost()
{
  QSqlRecord& zeile = EditRecord();
  if (Modus() == bmBearbeitung) {
    // the amounts and the date belong to no bound control: a change by another user meanwhile
    // is not overwritten unseen
    const QSqlRecord& jetzt = Record();
    // The values are compared as text, so NULL and 0 count as different. The exception leaves
    // before any of the new values below are set.
    for (const char* spalte : kEigeneSpalten) {
      const QString name = QString::fromLatin1(spalte);
      if (jetzt.value(name).toString() != fGeladeneZeile.value(name).toString())
        throw ENoxError(ConflictText());
    }
  }
  // Needed for the insert only; the update statement has no EinsatzID.
  if (Modus() == bmNeuaufnahme)
    zeile.setValue(QStringLiteral("EinsatzID"), fEinsatzID);
  const TnoxBetrag betrag = TextToBetrag(fUi->BetragEdit->text());
  // interest and write-offs are gross: their modes offer no "ist netto"
  const bool netto = fModus == TVerrechnungModus::Normal && fUi->NettoCheckBox->isChecked();
  const bool verleih = fUi->TheaterVerleihRadioGroup->ItemIndex() == kSeiteVerleih;
  // An entry of 12.50 on the distributor side without the net tick gives IsNetto 0, NettoBetrag 0
  // and BruttoBetrag -12.50. The column not in use is set to zero, so no old amount stays behind
  // when the tick changes.
  const TnoxBetrag gespeichert = verleih ? -betrag : betrag;
  zeile.setValue(QStringLiteral("IsNetto"), netto ? 1 : 0);
  zeile.setValue(QStringLiteral("NettoBetrag"), (netto ? gespeichert : TnoxBetrag()).ToVariant());
  zeile.setValue(QStringLiteral("BruttoBetrag"), (netto ? TnoxBetrag() : gespeichert).ToVariant());
  // No VAT choice is stored as 0, not as NULL or a negative key.
  zeile.setValue(QStringLiteral("MwStID"), std::max(0, fUi->MwStIDComboBox->ItemKey()));
  // fEinsatzHatBelegdatum tells a real document date from the current date that showEvent fills in
  // when the Einsatz has none.
  const bool einsatzDatum = fEinsatzHatBelegdatum && fModus == TVerrechnungModus::Normal;
  zeile.setValue(QStringLiteral("Belegdatum"), einsatzDatum ? fEinsatzBelegdatum : fUi->DatumFrame->Belegdatum());
}

// Needs the row to be stored already, since its ID() goes into the notice and the payment. An
// exception here must therefore undo that row too, as the message about nothing being saved
// promises; the step has to stay in the same transaction.
void TVerrechnungDatenForm::PostDetails()
{
  const bool zins = IstVerzugszins();
  const bool nullBetrag = TextToBetrag(fUi->BetragEdit->text()) == TnoxBetrag();
  // A change to an existing row queues no second notice and leaves the payment's link as it is.
  if (Modus() != bmNeuaufnahme) {
    // an interest cancelled by the amount 0,00 is no longer told to the cinema: its unprinted
    // notice goes with the change
    if (zins && nullBetrag)
      noxGlobals->Run(QStringLiteral("DELETE FROM TBDruck WHERE VerrechnungID = ? AND Art = ? AND Datum IS NULL"),
                      {ID(), noxCode(noxDruckart::Verzugszinsen)});
    return;
  }
  // Repeats the test of OKClick at the point of storing, so that it also holds for a save that did
  // not come through there.
  if (zins && nullBetrag)
    throw ENoxError(kKeinVerzugszins);
  // The notice carries the row's key, which is how a later cancellation by amount zero finds and
  // removes it.
  if (zins)
    QueueTBDruck(fEinsatzID, ID(), TBEmpfaengerBetreiber, noxDruckart::Verzugszinsen, QString());
  // Set only when the dialog was opened for a payment; other rows have no link to write.
  if (fZahlungID > 0) {
    // the payment gets this row as its interest only while it has none: a second workstation
    // entering the same interest stores nothing
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("UPDATE Zahlung SET VerrechnungID = ? WHERE ZahlungID = ? AND VerrechnungID = 0"),
        {ID(), fZahlungID});
    // If another workstation has already changed VerrechnungID from 0 to 51, the WHERE finds no
    // row, the count is 0 and the exception ends this save.
    if (query.numRowsAffected() != 1)
      throw ENoxError(QStringLiteral("Die Zahlung wurde inzwischen gelöscht oder hat bereits einen Verzugszins. "
                                     "Es wurde nichts gespeichert."));
  }
}

void TVerrechnungDatenForm::LoeschenButtonClick()
{
  // Repeats the button's conditions, so the rule also holds when the method is called directly.
  if (Modus() != bmBearbeitung || fGebucht)
    return;
  const int verrechnungID = ID();
  // the database clears the payment's link and drops the unprinted notice with the row
  if (!RunStep([verrechnungID] {
        // If the delete fails, RunStep gives false and the dialog stays open with the row
        // unchanged.
        noxGlobals->Run(QStringLiteral("DELETE FROM Verrechnung WHERE VerrechnungID = ?"), {verrechnungID});
      }))
    return;
  // The dialog closes as accepted, just as after a save; this flag tells the two apart.
  fGeloescht = true;
  accept();
}

// The presets must be set before ShowMe, because showEvent reads them. Only an ID above 0 opens an
// existing row, and then mode and EinsatzID come from that row and the presets for them have no
// effect. The result is 0 when ShowMe reports no success.
int VerrechnungBearbeiten(const TVerrechnungVorgabe& vorgabe, QWidget* parent)
{
  TVerrechnungDatenForm form(parent);
  form.SetEinsatzID(vorgabe.EinsatzID);
  form.SetVerrechnungsmodus(vorgabe.Modus);
  form.SetBetrag(vorgabe.Betrag);
  form.SetBelegdatum(vorgabe.Belegdatum);
  form.SetZahlungID(vorgabe.ZahlungID);
  int id = vorgabe.ID;
  if (!form.ShowMe(id, vorgabe.ID > 0 ? bmBearbeitung : bmNeuaufnahme, QString(), -1))
    return 0;
  return id;
}

// Opens the interest row of a payment. One already linked is edited; otherwise the interest is
// worked out and offered as a new row. False means that nothing was saved, be it through an error,
// a missing payment, too little interest or a cancelled dialog.
bool ZahlungVerzugszins(int zahlungID, QWidget* parent)
{
  QVariantList zahlung;
  if (!RunStep([&] {
        zahlung =
            ExecSQLRow(*noxGlobals,
                       QStringLiteral("SELECT z.EinsatzID, z.BruttoBetrag, z.Belegdatum, z.VerrechnungID, "
                                      "e.Zahlungstermin FROM Zahlung z JOIN Einsatz e ON e.EinsatzID = z.EinsatzID "
                                      "WHERE z.ZahlungID = ?"),
                       {zahlungID});
      }))
    return false;
  // No row comes back when the payment or its Einsatz does not exist.
  if (zahlung.isEmpty())
    return false;
  const int einsatzID = zahlung.value(0).toInt();
  const int verrechnungID = zahlung.value(3).toInt();
  // A payment has at most one interest row, so the existing one is opened and nothing is
  // calculated. The mode need not be passed, as showEvent derives it from the row's kind.
  if (verrechnungID != 0)
    return VerrechnungBearbeiten({.EinsatzID = einsatzID, .ID = verrechnungID}, parent) > 0;
  const QDate belegdatum = zahlung.value(2).toDate();
  TnoxDezimal zins;
  TnoxDezimal minimum;
  if (!RunStep([&] {
        // Calculated from the payment term, the payment's document date and its gross amount, and
        // rounded to two places before the tests below, so they judge the amount that would be
        // stored.
        zins = RoundDecimals(2, CalcVerzugszins(*noxGlobals, zahlung.value(4).toDate(), belegdatum,
                                                TnoxBetrag::FromVariant(zahlung.value(1))))
                   .AtStellen(2);
        minimum = noxGlobals->VerzugszinsAb().ToDezimal();
      }))
    return false;
  // Tested before the minimum, so that a payment made in time gets the message that nothing is due
  // and not the one about the minimum amount.
  if (zins.Wert <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("Kein Verzugszins fällig"));
    return false;
  }
  if (zins.Wert <= minimum.Wert) {
    noxFormServices().ShowMessage(QStringLiteral("Verzugszins kleiner als Mindestbetrag von ")
                                  + TnoxValueText::FormatNumber(QStringLiteral("0.00"), minimum));
    return false;
  }
  // The interest is passed as negative: 7.35 becomes -7.35, is shown as 7.35 on the distributor
  // side and stored as -7.35 again. The payment's date becomes the proposed document date, and its
  // ID makes PostDetails link the new row to the payment.
  return VerrechnungBearbeiten({.EinsatzID = einsatzID,
                                .Modus = TVerrechnungModus::Verzugszins,
                                .Betrag = -TnoxBetrag::FromDezimal(zins),
                                .Belegdatum = belegdatum,
                                .ZahlungID = zahlungID},
                               parent)
         > 0;
}
