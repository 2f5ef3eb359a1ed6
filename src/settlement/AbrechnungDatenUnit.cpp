/*
 * Runs the settlement dialog of one engagement. Opening loads the engagement's row, copies it into
 * fEingabe and sets locks by the invoice and journal state; after that, a change of an amount
 * input writes its value to fEingabe and calls Berechnen, which fills fErgebnis and the labels.
 * ControlsIgnoreChange silences these handlers while code fills the controls, so such code has to
 * bring fEingabe up to date itself. OK asks its questions and hands over to the base's save, and
 * Post writes what SpeicherWerte gathers from fEingabe and the controls. Scripts hook in at
 * onInit, onShow and onOK through SkriptEreignis.
 */
#include "settlement/AbrechnungDatenUnit.h"

#include "settlement/MultiAbrechnungFormUnit.h"
#include "settlement/TheaterAbrechnungBox.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TDatumFrameV2.h"
#include "framework/forms/noxFormPosition.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxRunStep.h"
#include "framework/script/noxScripterClass.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"
#include "platform/script/TScriptEngine.h"
#include "shell/PostItDruckpostenUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/RechnungsnummerUnit.h"

#include "ui_AbrechnungDatenForm.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace {

// The customer whose item-kind list keeps kind 15 and whose dialog always proposes the computed RZ
// as the new item.
constexpr int kKundeRZAutomatik = kKundeMainfilm;

int Kunde()
{
  return noxGlobals->noxKundennummer();
}

// What a percent edit holds as a fraction; 0 when it holds no number.
TnoxSatz Prozentsatz(const QLineEdit* edit)
{
  const std::optional<TnoxDezimal> prozent = DeutscheZahl(edit->text());
  if (!prozent)
    return {};
  // A typed "47,5" becomes the fraction 0.475. A number that TnoxSatz refuses raises ENoxError; it
  // counts 0 like unreadable text, because this runs inside a textChanged handler while the user
  // is still typing.
  try {
    return TnoxSatz::FromDezimal(prozent->Shifted(-2));
  } catch (const ENoxError&) {
    return {};
  }
}

int Ganzzahl(const QLineEdit* edit)
{
  const std::optional<TnoxDezimal> wert = DeutscheZahl(edit->text());
  if (!wert)
    return 0;
  // the fraction is cut off, as an integer edit reads a typed "12,7"
  __int128 ganz = wert->Wert;
  // Wert holds the digits without the decimal point and Stellen how many of them stand behind it:
  // "12,7" is 127 with one place, and one division leaves 12. Integer division cuts toward zero,
  // so "-12,7" gives -12.
  for (int i = 0; i < wert->Stellen; ++i)
    ganz /= 10;
  // A number outside the int range gives 0, as unreadable text does; it is neither clamped nor
  // wrapped. 3000000000 becomes 0.
  return ganz > std::numeric_limits<int>::max() || ganz < std::numeric_limits<int>::min() ? 0 : int(ganz);
}

// Tells an unreadable edit from one that holds a real 0, which the conversions with a fallback of
// 0 cannot do.
bool IstZahl(const QLineEdit* edit)
{
  return DeutscheZahl(edit->text()).has_value();
}

} // namespace

// Builds the controls, the script objects and the connections, but loads no data: that happens on
// every opening in FormShowAbrechnung. setupUi has to run before anything touches fUi, and values
// set before Verbinden reach no handler, so no computation starts on an empty form.
TAbrechnungDatenFormV2::TAbrechnungDatenFormV2(QWidget* parent)
    : TZRDatenBasisForm(parent), fUi(std::make_unique<Ui::AbrechnungDatenPanel>())
{
  setObjectName(QStringLiteral("AbrechnungDatenFormV2"));
  setWindowTitle(QStringLiteral("Abrechnung Datenform"));
  fUi->setupUi(ContentPanel());
  HandbuchHilfeknopf(this);
  // The engagement's row with its settlement as the view derives it; the rate and the guarantee
  // under the names the dialog's edits bind to. Inside the save the engagement's row is locked.
  QuerySQL = QStringLiteral("SELECT q.*, q.LMSatz AS Leihmiete, q.LMGarantie AS Garantie FROM Einsatz "
                            "JOIN qryEinsatz q ON q.EinsatzID = Einsatz.EinsatzID WHERE Einsatz.EinsatzID = :ID");
  SetTablename(QStringLiteral("Einsatz"));
  // These five lists are filled by the dialog's own queries, in AuswahllistenFuellen and
  // FuelleMwStBoxen.
  for (TnoxComboBox* box : {fUi->HausIDComboBox, fUi->LMMwStIDComboBox, fUi->AbrechnungFehlerIDComboBox,
                            fUi->NeueVerrechnungartIDComboBox, fUi->MwStIDComboBox})
    box->SetSkipListAutoFill(true);
  // Index 1 is the one that NeueVerrechnungGeaendert passes on as a set flag to VerrechnungBrutto;
  // index 0 is the starting choice here and in SteuersaetzeVorbelegen.
  fUi->TheaterVerleihRadioGroup->SetItemIndex(0);
  fUi->TheaterAbrechnungContainer->hide();
  auto* statement = new QVBoxLayout(fUi->TheaterAbrechnungContainer);
  statement->setContentsMargins(0, 0, 0, 0);
  fTheaterAbrechnung = new TTheaterAbrechnungBox(fUi->TheaterAbrechnungContainer);
  statement->addWidget(fTheaterAbrechnung);
  fTheaterAbrechnung->AbrechnungQueryVeroeffentlichen(PascalScripter());
  // The statement box only reports the values to take over; writing them into the inputs and
  // computing stays with this dialog.
  connect(fTheaterAbrechnung, &TTheaterAbrechnungBox::Uebernommen, this,
          [this](const TTheaterAbrechnungUebernahme& werte) { TheaterAbrechnungUebernehmen(werte); });
  fUi->TheaterabgabenAnzeige->setText(QStringLiteral("0,00"));
  // the country panels' labels are as wide as the box's own, so that all inputs stand in one column
  const QList<QLabel*> beschriftungen{fUi->BesucherLabel,
                                      fUi->KasseLabel,
                                      fUi->TheaterzuschlagLabel,
                                      fUi->AbrechnungFehlerLabel,
                                      fUi->MahnstufeLabel,
                                      fUi->AbrechnungNotizLabel,
                                      fUi->FibuTitelLabel,
                                      fUi->MwStEnthaltenLabel,
                                      fUi->FFALabel,
                                      fUi->VgnStLabel,
                                      fUi->AKMLabel,
                                      fUi->InvestschillingLabel,
                                      fUi->TheaterabgabenLabel,
                                      fUi->NettoEingabeLabel};
  int breite = 0;
  for (QLabel* beschriftung : beschriftungen)
    breite = std::max(breite, beschriftung->sizeHint().width());
  for (QLabel* beschriftung : beschriftungen)
    beschriftung->setMinimumWidth(breite);
  // the date picker shows a whole date with its year
  for (QAbstractSpinBox* datum : fUi->DatumFrame->findChildren<QAbstractSpinBox*>())
    datum->setMinimumWidth(datum->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 40);
  // The names under which scripts reach the controls. Several differ from the control's own name,
  // such as LMSatzEdit for LeihmieteEdit or MwStEdit for MwStEnthaltenEdit. A control can be
  // renamed freely, but changing a string here breaks the scripts that use it.
  const struct
  {
    const char* Name;
    QObject* Control;
  } objekte[] = {{"HausComboBox", fUi->HausIDComboBox},
                 {"LMSatzEdit", fUi->LeihmieteEdit},
                 {"LMGarantieEdit", fUi->GarantieEdit},
                 {"SPIOEdit", fUi->SPIOEdit},
                 {"ReklameEdit", fUi->ReklameEdit},
                 {"FrachtEdit", fUi->FrachtEdit},
                 {"LMMwStComboBox", fUi->LMMwStIDComboBox},
                 {"BesucherEdit", fUi->BesucherEdit},
                 {"KasseEdit", fUi->KasseEdit},
                 {"MwStEdit", fUi->MwStEnthaltenEdit},
                 {"FFAEdit", fUi->FFAEdit},
                 {"FFAausNettoCheckBox", fUi->FFAausNettoCheckBox},
                 {"VgnStEdit", fUi->VgnStEdit},
                 {"AKMEdit", fUi->AKMEdit},
                 {"InvestschillingEdit", fUi->InvestschillingEdit},
                 {"TheaterzuschlagEdit", fUi->TheaterzuschlagEdit},
                 {"VerrechnungEdit", fUi->NeueVerrechnungEdit},
                 {"VerrechnungartComboBox", fUi->NeueVerrechnungartIDComboBox},
                 {"VerrechnungMwStComboBox", fUi->MwStIDComboBox},
                 {"NettoCheckBox", fUi->NettoCheckBox},
                 {"ZweifelhaftCheckBox", fUi->ZweifelhaftCheckBox}};
  for (const auto& objekt : objekte)
    AddScriptObject(QString::fromLatin1(objekt.Name), objekt.Control);
  // a script may change both defaults; they are read back exact after every event
  PascalScripter().AddVariable(QStringLiteral("FFAprozent"), &fSkriptFFAProzent);
  // The engine gets the addresses of the members, so SkriptEreignis can set them before a routine
  // runs and read back what the routine left in them.
  PascalScripter().AddVariable(QStringLiteral("Mindestkartenpreis"), &fSkriptMindestkartenpreis);
  // GetUserVar answers this property, comparing against the name in lower case.
  AddUserProperty(QStringLiteral("Fibugebucht"));
  Verbinden();
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->setVisible(true);
}

// Defaulted here because ui_AbrechnungDatenForm.h makes the panel type complete in this file, and
// the smart pointer in fUi needs the complete type to delete it.
TAbrechnungDatenFormV2::~TAbrechnungDatenFormV2() = default;

// ---- wiring ----------------------------------------------------------------------------------------

void TAbrechnungDatenFormV2::VerbindeEingabe(TnoxEdit* edit, TnoxBetrag TAbrechnungEingabe::*feld)
{
  // One handler for every plain amount: the member pointer says which field of fEingabe the edit
  // feeds. Text that is no amount, an empty edit included, counts 0. With ControlsIgnoreChange set
  // the text changes while the field keeps its value, which is why WerteUebernehmen fills the
  // fields from the row during opening.
  connect(edit, &QLineEdit::textChanged, this, [this, edit, feld] {
    if (ControlsIgnoreChange)
      return;
    fEingabe.*feld = TnoxBetrag::FromGermanText(edit->text()).value_or(TnoxBetrag());
    Berechnen();
  });
}

void TAbrechnungDatenFormV2::Verbinden()
{
  VerbindeEingabe(fUi->KasseEdit, &TAbrechnungEingabe::Kasse);
  VerbindeEingabe(fUi->GarantieEdit, &TAbrechnungEingabe::Garantie);
  VerbindeEingabe(fUi->SPIOEdit, &TAbrechnungEingabe::SPIO);
  VerbindeEingabe(fUi->ReklameEdit, &TAbrechnungEingabe::Reklame);
  VerbindeEingabe(fUi->FrachtEdit, &TAbrechnungEingabe::Fracht);
  // an unreadable VAT contained counts 0, as every other edit does
  VerbindeEingabe(fUi->MwStEnthaltenEdit, &TAbrechnungEingabe::MwStEnthalten);
  VerbindeEingabe(fUi->FFAEdit, &TAbrechnungEingabe::FFA);
  VerbindeEingabe(fUi->VgnStEdit, &TAbrechnungEingabe::VgnSt);
  VerbindeEingabe(fUi->AKMEdit, &TAbrechnungEingabe::AKM);
  VerbindeEingabe(fUi->InvestschillingEdit, &TAbrechnungEingabe::Investschilling);
  VerbindeEingabe(fUi->TheaterzuschlagEdit, &TAbrechnungEingabe::Theaterzuschlag);
  // Admissions are a whole number and the rate is a percentage, so both have handlers of their own
  // beside the amounts.
  connect(fUi->BesucherEdit, &QLineEdit::textChanged, this, [this] {
    if (ControlsIgnoreChange)
      return;
    fEingabe.Besucher = Ganzzahl(fUi->BesucherEdit);
    Berechnen();
  });
  connect(fUi->LeihmieteEdit, &QLineEdit::textChanged, this, [this] {
    if (ControlsIgnoreChange)
      return;
    fEingabe.Leihmiete = Prozentsatz(fUi->LeihmieteEdit);
    Berechnen();
  });
  // Has no check of its own because NettoGeaendert tests ControlsIgnoreChange itself, as
  // NeueVerrechnungGeaendert does for the item's controls below.
  connect(fUi->XNettoEdit, &QLineEdit::textChanged, this, [this] { NettoGeaendert(); });
  connect(fUi->FFAausNettoCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (ControlsIgnoreChange)
      return;
    fEingabe.FFAausNetto = checked;
    Berechnen();
  });
  // currentIndexChanged is also sent when code moves the box, so TheaterAbrechnungUebernehmen gets
  // the new rate into fEingabe simply by choosing the key.
  connect(fUi->LMMwStIDComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (ControlsIgnoreChange)
      return;
    fEingabe.LMMwStSatz = MwStSatz(fUi->LMMwStIDComboBox->ItemKey());
    Berechnen();
  });
  // Qt sends editingFinished on Enter and on leaving the edit, even when nothing was typed.
  // isModified is true only after typing, since setText resets it, so the checks and proposals run
  // once per typed amount. The mark is cleared first because a message from KasseBestaetigt can
  // take the focus and send the signal again.
  connect(fUi->KasseEdit, &QLineEdit::editingFinished, this, [this] {
    if (!ControlsIgnoreChange && fUi->KasseEdit->isModified()) {
      fUi->KasseEdit->setModified(false);
      KasseBestaetigt();
    }
  });
  // textEdited is sent for typing and not for setText: the first amount the user types ends the
  // automatic RZ proposal, while the proposal's own setText in Berechnen leaves it running.
  connect(fUi->NeueVerrechnungEdit, &QLineEdit::textEdited, this, [this] { fRZAutomatik = false; });
  connect(fUi->NeueVerrechnungEdit, &QLineEdit::textChanged, this, [this] { NeueVerrechnungGeaendert(); });
  connect(fUi->NettoCheckBox, &QCheckBox::toggled, this, [this] { NeueVerrechnungGeaendert(); });
  connect(fUi->TheaterVerleihRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this,
          [this] { NeueVerrechnungGeaendert(); });
  connect(fUi->MwStIDComboBox, &QComboBox::currentIndexChanged, this, [this] { NeueVerrechnungGeaendert(); });
  // activated is sent for a choice by the user only. Code that sets an item kind therefore keeps
  // the VAT rate it chose, and VerrechnungartGewaehlt does not replace it.
  connect(fUi->NeueVerrechnungartIDComboBox, QOverload<int>::of(&QComboBox::activated), this,
          [this] { VerrechnungartGewaehlt(); });
  connect(fUi->HausIDComboBox, QOverload<int>::of(&QComboBox::activated), this, [this] {
    if (TPostItList* panels = TPostItList::Current())
      panels->SetHausID(fUi->HausIDComboBox->ItemKey());
  });
  connect(fUi->NeuButton, &QPushButton::clicked, this, [this] { NeuButtonClick(); });
  connect(fUi->SchaetzButton, &QPushButton::clicked, this, [this] { SchaetzButtonClick(); });
  connect(fUi->RechnungslisteButton, &QPushButton::clicked, this, [this] { RechnungslisteButtonClick(); });
  connect(fUi->MultiAbrechnungButton, &QPushButton::clicked, this, [this] { MultiAbrechnungButtonClick(); });
  connect(fUi->RechnungRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this, [this] { RechnungAuswahlGeaendert(); });
  connect(fUi->StornorechnungRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this,
          [this] { StornorechnungAuswahlGeaendert(); });
  // the dialog's own OK asks its questions before the base's save
  disconnect(OKButton(), &QPushButton::clicked, this, nullptr);
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKClick(); });
}

// F4, F6 and F7 jump to the rate, the admissions and the new item. Qt ignores setFocus on a
// disabled control, so F4 at a locked rate moves nothing, yet the key still counts as handled.
void TAbrechnungDatenFormV2::keyPressEvent(QKeyEvent* event)
{
  QWidget* ziel = nullptr;
  switch (event->key()) {
  case Qt::Key_F4: ziel = fUi->LeihmieteEdit; break;
  case Qt::Key_F6: ziel = fUi->BesucherEdit; break;
  case Qt::Key_F7: ziel = fUi->NeueVerrechnungEdit; break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Enter saves only while the OK button has the focus. Anywhere else the key goes on to the
    // base form, so confirming an amount with Enter does not run OKClick from here.
    if (focusWidget() == OKButton()) {
      OKClick();
      event->accept();
      return;
    }
    break;
  default: break;
  }
  if (ziel) {
    ziel->setFocus();
    event->accept();
    return;
  }
  TZRDatenBasisForm::keyPressEvent(event);
}

// ---- script --------------------------------------------------------------------------------------

TScriptValue TAbrechnungDatenFormV2::GetUserVar(const QString& name)
{
  // True once the row carries a Fibudatum; a null or absent value both give false.
  if (name == QLatin1String("fibugebucht"))
    return TScriptValue(!Feld("Fibudatum").isNull() && Feld("Fibudatum").isValid());
  if (name == QLatin1String("bearbeitungsmodus"))
    return TScriptValue(int(fNeu ? bmNeuaufnahme : bmBearbeitung));
  return TZRDatenBasisForm::GetUserVar(name);
}

void TAbrechnungDatenFormV2::SetUserVar(const QString& name, const TScriptValue& value)
{
  TZRDatenBasisForm::SetUserVar(name, value);
}

// Runs one script routine with both defaults lent to it. The exact members are copied into the
// script variables first and converted back afterwards, even when the routine reports false, so a
// changed rate or minimum price stays in force. Berechnen reads FFAProzent, so a new rate shows
// with the next computation and not at once.
bool TAbrechnungDatenFormV2::SkriptEreignis(const QString& routine)
{
  fSkriptFFAProzent = ScriptDezimal(FFAProzent.ToDezimal());
  fSkriptMindestkartenpreis = ScriptDezimal(Mindestkartenpreis.ToDezimal());
  const bool ok = ExecuteScriptRoutine(routine);
  RunStep([this] {
    FFAProzent = TnoxSatz::FromDezimal(NoxDezimal(fSkriptFFAProzent));
    Mindestkartenpreis = TnoxBetrag::FromDezimal(NoxDezimal(fSkriptMindestkartenpreis));
  });
  return ok;
}

// ---- opening -------------------------------------------------------------------------------------

QVariant TAbrechnungDatenFormV2::Feld(const char* name) const
{
  return Record().value(QString::fromLatin1(name));
}

TnoxBetrag TAbrechnungDatenFormV2::FeldBetrag(const char* name) const
{
  // An invalid value counts as 0 and does not reach FromVariant.
  const QVariant wert = Feld(name);
  return wert.isValid() ? TnoxBetrag::FromVariant(wert) : TnoxBetrag();
}

TnoxSatz TAbrechnungDatenFormV2::MwStSatz(int mwStID) const
{
  // An unknown key, such as that of a box without a choice, gives a default rate, which this
  // dialog treats as 0.
  return fMwStSaetze.value(mwStID);
}

void TAbrechnungDatenFormV2::showEvent(QShowEvent* event)
{
  ControlsIgnoreChange = true;
  TZRDatenBasisForm::showEvent(event);
  if (event->spontaneous())
    return;
  // Loading runs many queries and can throw before FormShowAbrechnung reaches its own reset of
  // ControlsIgnoreChange. The handler frees the inputs and shows the error, as an exception must
  // not leave a Qt event handler.
  try {
    FormShowAbrechnung();
  } catch (const std::exception& error) {
    ControlsIgnoreChange = false;
    noxFormServices().ShowDatabaseError(QString(), error);
  }
}

// The order of these steps matters. KundenansichtEinstellen clears fRZAutomatik before
// EinsatzLaden may set it; everything after EinsatzLaden reads its row; the VAT boxes are filled
// before ErsteBerechnungZeigen looks up the rate behind the chosen key; and the statement is
// highlighted only once fErgebnis exists. All of it runs with ControlsIgnoreChange set, so filling
// an input starts no computation.
void TAbrechnungDatenFormV2::FormShowAbrechnung()
{
  ControlsIgnoreChange = true;
  fAblehnung.clear();
  fHinweis.clear();
  const bool kunde7 = Kunde() == kKundeRheinfilm;
  KundenansichtEinstellen(kunde7);
  EinsatzLaden();
  AuswahllistenFuellen();
  BuchungsstandZeigen();
  SkriptEreignis(QStringLiteral("onInit"));
  SteuersaetzeVorbelegen();
  ErsteBerechnungZeigen();
  TitelSetzen();
  TheaterAbrechnungHervorheben();
  SkriptEreignis(QStringLiteral("onShow"));
  // onShow may have changed the levy rate, and SkriptEreignis only reads it back; this run applies
  // it to the figures.
  Berechnen();
  if (kunde7)
    Kunde7Vorbelegen();
  fUi->BesucherEdit->setFocus();
  // Has to come before NachZustandSperren, because it sets fFibuExtern, which SperrenNachZustand
  // reads.
  const bool extern_ = ExterneBuchungZeigen();
  NachZustandSperren(extern_);
  DatumBreiteFesthalten();
  adjustSize();
  // placed before it was filled, the dialog may have grown past its screen's edge
  PlaceFormInside(*this, geometry().topLeft());
  // Taken after the scripts, the proposals and the locks, so that what opening itself wrote into
  // the inputs does not count as the user's change.
  fStandBeimOeffnen = Stand();
  ControlsIgnoreChange = false;
  InitFocusControl();
}

// Customer 7 enters net amounts and keeps no settlement note; its RZ is computed.
void TAbrechnungDatenFormV2::KundenansichtEinstellen(bool kunde7)
{
  // Cleared first, so that a form opened again does not inherit the state of the last opening.
  fRZAutomatik = false;
  fUi->NettoCheckBox->setChecked(kunde7);
  fRZAutomatik = kunde7;
  fUi->AbrechnungNotizLabel->setVisible(!kunde7);
  fUi->AbrechnungNotizEdit->setVisible(!kunde7);
}

// The engagement's row, whether it has a booking yet, and the values the dialog keeps of it.
void TAbrechnungDatenFormV2::EinsatzLaden()
{
  OpenEinsatz(ID());
  // An engagement without a booking counts as new. That decides the mode of the date frame, the
  // window title, the default of FFAausNetto and whether Berechnen may propose an RZ.
  fNeu = ExecSQL(QStringLiteral("SELECT COUNT(BuchungID) AS Result FROM qryBuchung WHERE EinsatzID = ?"), {ID()}) == 0;
  if (Kunde() == kKundeRZAutomatik)
    fRZAutomatik = true;
  // Starts from empty values because WerteUebernehmen does not set NeueVerrechnung, RZ, RZ2 and
  // IKZ; amounts of an earlier opening would otherwise be saved with this one. VerleihlandID is
  // set right here since LandPanelZeigen needs it before WerteUebernehmen runs.
  fEingabe = TAbrechnungEingabe();
  fEingabe.VerleihlandID = Feld("VerleihlandID").toInt();
  fVerleihID = Feld("VerleihID").toInt();
  fTerminVon = Feld("TerminVon").toDate();
}

// The screens of the cinema, the settlement errors, the item kinds and the cinema's own statement.
void TAbrechnungDatenFormV2::AuswahllistenFuellen()
{
  const int theaterID = Feld("TheaterID").toInt();
  // A screen "Saal 1" with 120 seats reads "Saal 1 (120 Pl.)". COALESCE turns missing seats into
  // 0; without it the concatenation would be null and the entry would have no text.
  fUi->HausIDComboBox->SetListSQL(
      QStringLiteral(" SELECT HausID AS ID, Haus || ' (' || CAST(COALESCE(Sitze,0) AS VARCHAR(4)) || ' Pl.)' AS "
                     "Bezeichnung FROM Haus  WHERE TheaterID = %1 ORDER BY Haus")
          .arg(theaterID));
  fUi->HausIDComboBox->FillList();
  fUi->HausIDComboBox->SetItemKey(Feld("HausID").toInt());
  fUi->AbrechnungFehlerIDComboBox->SetShowID0(true);
  fUi->AbrechnungFehlerIDComboBox->SetListSQL(
      QStringLiteral("SELECT AbrechnungFehlerID AS ID, AbrechnungFehler AS Bezeichnung FROM AbrechnungFehler"));
  fUi->AbrechnungFehlerIDComboBox->FillList();
  // Kept as loaded, so that SpeicherWerte can hand the save the old error beside the newly chosen
  // one.
  fAbrechnungFehlerID = Feld("AbrechnungFehlerID").toInt();
  fUi->AbrechnungFehlerIDComboBox->SetItemKey(fAbrechnungFehlerID);
  fUi->NeueVerrechnungartIDComboBox->SetVirtualTable(noxGlobals->VTVerrechnungart);
  // Verzugszins and Ausbuchung are left out for every customer; Skonto stays in the list for
  // kKundeRZAutomatik alone.
  const QString ausgenommen =
      Kunde() == kKundeRZAutomatik
          ? noxCodeListe({noxVerrechnungart::Verzugszins, noxVerrechnungart::Ausbuchung})
          : noxCodeListe({noxVerrechnungart::Verzugszins, noxVerrechnungart::Ausbuchung, noxVerrechnungart::Skonto});
  // The list comes from the cached table where one is loaded, else from the database. Both queries
  // need the same filter, order and column names, or the choices would depend on the cache.
  fUi->NeueVerrechnungartIDComboBox->SetListSQL(
      noxGlobals->VTVerrechnungart
          ? QStringLiteral(" SELECT VerrechnungartID AS ID, VerrechnungArt AS Bezeichnung FROM VirtualVerrechnungArt "
                           "WHERE Verrechnungartid NOT IN(%1) ORDER BY VerrechnungArt")
                .arg(ausgenommen)
          : QStringLiteral(" SELECT VerrechnungartID AS ID, VerrechnungArt AS Bezeichnung FROM Verrechnungart "
                           "WHERE Verrechnungartid NOT IN(%1) ORDER BY VerrechnungArt")
                .arg(ausgenommen));
  fUi->NeueVerrechnungartIDComboBox->FillList();
  fUi->ZweifelhaftCheckBox->setVisible(true);
  // Laden comes first: HatAbrechnung answers for the engagement loaded last, and without a
  // statement both the box and its container are hidden.
  fTheaterAbrechnung->Laden(ID());
  fTheaterAbrechnung->setVisible(fTheaterAbrechnung->HatAbrechnung());
  fUi->TheaterAbrechnungContainer->setVisible(fTheaterAbrechnung->HatAbrechnung());
}

// What the journal holds of the film rent ("nicht gebucht", "gebucht", or "gebucht und storniert" once
// every line of it is reversed, as after a cancellation invoice), the country's panel and the
// document date.
void TAbrechnungDatenFormV2::BuchungsstandZeigen()
{
  const QVariantList filmmiete{noxCode(noxFibuGruppe::Filmmiete), ID()};
  const int zeilen =
      ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu WHERE GruppeID = ? AND EinsatzID = ?"), filmmiete);
  // a line is live while it is no reversal and nothing reverses it
  const int lebend = ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu f WHERE f.GruppeID = ? AND f.EinsatzID = ? "
                                            "AND f.StornoFibuID = 0 AND NOT EXISTS (SELECT 1 FROM Fibu r "
                                            "WHERE r.StornoFibuID <> 0 AND r.StornoFibuID = f.FibuID)"),
                             filmmiete);
  if (zeilen == 0) {
    fUi->FibuLabel->setText(QStringLiteral("nicht gebucht"));
    fUi->FibuLabel->setStyleSheet(QStringLiteral("color: green"));
  } else {
    fUi->FibuLabel->setText(lebend > 0 ? QStringLiteral("gebucht") : QStringLiteral("gebucht und storniert"));
    fUi->FibuLabel->setStyleSheet(QString());
  }
  // Removes a lock left by an earlier opening; ExterneBuchungZeigen and RechnungZustandZeigen set
  // it again where the state calls for it.
  fUi->DatumFrame->SetBelegdatumGesperrt(false);
  fFilmmieteGebucht = false;
  LandPanelZeigen();
  const QDate belegdatum = Feld("Belegdatum").toDate();
  fUi->DatumFrame->Init(fNeu ? bmNeuaufnahme : bmBearbeitung, belegdatum, palette().color(QPalette::Window), false);
  // Without a stored document date the server's date is proposed, so that a wrong clock on the
  // workstation does not matter. The remembered date is read back from the frame, because
  // HasUserInput later compares it with the frame's value.
  if (!belegdatum.isValid()) {
    fUi->DatumFrame->SetBelegdatum(GetServerDate());
    fMerkBelegdatum = fUi->DatumFrame->Belegdatum();
  } else {
    fUi->DatumFrame->SetBelegdatum(belegdatum);
    fMerkBelegdatum = belegdatum;
    // Counts every journal line of the film rent, reversed ones included, unlike the count of live
    // lines behind the label. SperrenNachZustand uses it to lock the film rent's VAT.
    fFilmmieteGebucht =
        ExecSQL(QStringLiteral("SELECT Count(EinsatzID) Result FROM Fibu WHERE GruppeID = ? AND EinsatzID = ?"),
                {noxCode(noxFibuGruppe::Filmmiete), ID()})
        > 0;
  }
}

// The VAT rates of the film rent and of a new item, and the item kind a new item starts with.
void TAbrechnungDatenFormV2::SteuersaetzeVorbelegen()
{
  // The boxes are emptied and refilled here, so the keys can be chosen only afterwards. A new item
  // starts with the film rent's VAT, and RZSteuersatzBestaetigt asks before saving an RZ at
  // another rate.
  FuelleMwStBoxen();
  fUi->LMMwStIDComboBox->SetItemKey(Feld("LMMwStID").toInt());
  fUi->MwStIDComboBox->SetItemKey(Feld("LMMwStID").toInt());
  fUi->NeueVerrechnungartIDComboBox->SetItemKey(noxCode(noxVerrechnungart::RZ));
  fUi->TheaterVerleihRadioGroup->SetItemIndex(0);
}

// The engagement's values into the inputs, computed once, with the figures no input shows.
void TAbrechnungDatenFormV2::ErsteBerechnungZeigen()
{
  // The net input has no column of its own and is shown from the result, so it needs the
  // computation first. Its handler is silent during opening; otherwise writing the net would
  // derive Theaterabgaben anew and replace the stored amount.
  WerteUebernehmen();
  Berechnen();
  fUi->TheaterabgabenAnzeige->setText(fEingabe.Theaterabgaben.EditText());
  fUi->XNettoEdit->setText(fErgebnis.TheaterNetto.EditText());
}

void TAbrechnungDatenFormV2::TitelSetzen()
{
  fTBAnzeige = Feld("TBAnzeige").toString();
  TitelLabel()->setText(QStringLiteral("Abrechnungsdaten: ") + fTBAnzeige);
  setWindowTitle(QStringLiteral("Abrechnung ")
                 + (fNeu ? QStringLiteral("neu eingeben ") : QStringLiteral("bearbeiten ")));
}

// Customer 7's layout; an engagement not yet settled takes its last play day as the document date.
void TAbrechnungDatenFormV2::Kunde7Vorbelegen()
{
  Kunde7Anordnen();
  if (Feld("Abgerechnet").toInt() == 0)
    fUi->DatumFrame->SetBelegdatum(Feld("TerminBis").toDate());
}

// An engagement exported to an external accounting shows so and keeps its document date.
bool TAbrechnungDatenFormV2::ExterneBuchungZeigen()
{
  const bool extern_ = Feld("Fibuexportiert").toInt() != 0;
  // Kept as a member because AfterSaveAttempt runs SperrenNachZustand again, long after this
  // method has returned.
  fFibuExtern = extern_;
  if (extern_) {
    fUi->FibuLabel->setText(QStringLiteral("extern gebucht"));
    fUi->FibuLabel->setStyleSheet(QStringLiteral("color: red"));
    fUi->DatumFrame->SetBelegdatumGesperrt(true);
  }
  return extern_;
}

// The invoice state and what it and an external booking leave open to change.
void TAbrechnungDatenFormV2::NachZustandSperren(bool extern_)
{
  // RechnungZustandZeigen puts the invoice choices on their starting values, and
  // SperrenNachZustand then reads them to decide whether the invoice number is open.
  RechnungZustandZeigen();
  SperrenNachZustand();
  fTheaterAbrechnung->SetUebernahmeSperren(Feld("Abgerechnet").toInt() != 0, extern_,
                                           fReStatus == noxCode(noxReStatus::Gedruckt)
                                               || fReStatus == noxCode(noxReStatus::StornoUngedruckt));
}

// The date frame shows a picker while the document date is open (with a pin for a new
// settlement), the date with a lock while it is locked and the date with the pin while it is
// pinned; the cancellation option switches between them, and the invoice state at opening chooses
// one. The frame keeps the width of the widest, so that no column of the dialog moves.
void TAbrechnungDatenFormV2::DatumBreiteFesthalten()
{
  // The parts are found by object name. If one of them is missing the frame keeps its natural
  // width and nothing else changes.
  TDatumFrameV2* frame = fUi->DatumFrame;
  auto* picker = frame->findChild<QWidget*>(QStringLiteral("BelegdatumDateTimePicker"));
  auto* datum = frame->findChild<QWidget*>(QStringLiteral("BelegdatumLabel"));
  auto* schloss = frame->findChild<QWidget*>(QStringLiteral("BelegLockImage"));
  auto* pin = frame->findChild<QWidget*>(QStringLiteral("BelegdatumSpeedButton"));
  if (!picker || !datum || !schloss || !pin || !frame->layout())
    return;
  const int abstand = std::max(0, frame->layout()->spacing());
  // Adds the widths of the parts and one gap between neighbours: parts of 100 and 24 with a
  // spacing of 6 give 130. isHidden asks only whether the part itself was hidden, so the sum is
  // right even before the dialog is on screen.
  const auto breite = [abstand](std::initializer_list<QWidget*> teile, bool nurGezeigte) {
    int summe = 0;
    int anzahl = 0;
    for (QWidget* teil : teile)
      if (!nurGezeigte || !teil->isHidden()) {
        // The hint is held between the part's minimum and maximum, as a layout would size it.
        summe += teil->sizeHint().expandedTo(teil->minimumSize()).boundedTo(teil->maximumSize()).width();
        ++anzahl;
      }
    return anzahl == 0 ? 0 : summe + (anzahl - 1) * abstand;
  };
  const int jetzt = breite({picker, datum, schloss, pin}, true);
  const int breiteste =
      std::max({breite({picker, pin}, false), breite({datum, schloss}, false), breite({datum, pin}, false), jetzt});
  // The hint less the parts shown now leaves what else the frame holds, such as margins; the
  // widest combination is added to that. A hint of 200 with 130 shown and 150 as the widest gives
  // 220.
  frame->setMinimumWidth(frame->sizeHint().width() - jetzt + breiteste);
  // the frame sits in a row of its own inside the box's grid, which keeps the frame's old size
  // until the box's layout runs again: run it from the box outwards before the dialog is sized
  for (QWidget* ebene : {static_cast<QWidget*>(fUi->AbrechnungGroupBox), ContentPanel()})
    if (ebene->layout())
      ebene->layout()->activate();
}

void TAbrechnungDatenFormV2::FuelleMwStBoxen()
{
  // Fills both VAT boxes and the map from key to rate in one pass, so that every key offered in a
  // box has its rate in MwStSatz. Rates are stored as fractions and shown as percent: 0.19 appears
  // as 19 with one decimal.
  fMwStSaetze.clear();
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT MwStID, MwStSatz FROM MwSt ORDER BY MwStSatz"));
  for (TnoxComboBox* box : {fUi->LMMwStIDComboBox, fUi->MwStIDComboBox})
    box->clear();
  while (query.next()) {
    const int id = query.value(0).toInt();
    const TnoxSatz satz = TnoxSatz::FromVariant(query.value(1));
    fMwStSaetze.insert(id, satz);
    const QString text = ZahlText(satz.ToDezimal().Shifted(2), QStringLiteral("0.0"));
    for (TnoxComboBox* box : {fUi->LMMwStIDComboBox, fUi->MwStIDComboBox})
      box->addItem(text, id);
  }
}

// Exactly one panel is shown. Country 0, where none is set, counts as 1 here, and WerteUebernehmen
// and KasseBestaetigt treat it the same way.
void TAbrechnungDatenFormV2::LandPanelZeigen()
{
  const int land = fEingabe.VerleihlandID;
  fUi->DeutschlandPanel->setVisible(land == 0 || land == 1);
  fUi->OesterreichPanel->setVisible(land == 2);
  fUi->AuslandPanel->setVisible(land != 0 && land != 1 && land != 2);
}

void TAbrechnungDatenFormV2::WerteUebernehmen()
{
  TAbrechnungEingabe& e = fEingabe;
  e.Leihmiete = TnoxSatz::FromVariant(Feld("Leihmiete"));
  e.Garantie = FeldBetrag("Garantie");
  e.Besucher = Feld("Besucher").toInt();
  e.Kasse = FeldBetrag("Kasse");
  e.MwStEnthalten = FeldBetrag("MwStEnthalten");
  e.FFA = FeldBetrag("FFA");
  e.FFAausNetto = Feld("FFAausNetto").toInt() != 0;
  e.VgnSt = FeldBetrag("VgnSt");
  e.AKM = FeldBetrag("AKM");
  e.Investschilling = FeldBetrag("Investschilling");
  e.Theaterabgaben = FeldBetrag("Theaterabgaben");
  e.Theaterzuschlag = FeldBetrag("Theaterzuschlag");
  e.SPIO = FeldBetrag("Spio");
  e.Reklame = FeldBetrag("Reklame");
  e.Fracht = FeldBetrag("Fracht");
  // Taken through the key chosen in the box, so SteuersaetzeVorbelegen must have run before.
  e.LMMwStSatz = MwStSatz(fUi->LMMwStIDComboBox->ItemKey());
  e.Verrechnung = FeldBetrag("Verrechnung");
  e.Zahlung = FeldBetrag("Zahlung");
  e.RZHaus = FeldBetrag("RZHaus");
  e.RZProzentHaus = TnoxSatz::FromVariant(Feld("RZProzentHaus"));
  e.RZBerechnungArt = Feld("RZBerechnungArt").toInt();
  e.Skonto = FeldBetrag("Skonto");
  e.Skontoprozent = TnoxSatz::FromVariant(Feld("Skontoprozent"));
  e.Verzugszins = FeldBetrag("Verzugszins");
  // A row without a valid Verzugszins is read once more under the spelling Verzugzins.
  if (!Feld("Verzugszins").isValid())
    e.Verzugszins = FeldBetrag("Verzugzins");
  e.FFAProzent = FFAProzent;
  // A rate of 0 marks a flat price. This is decided by the stored rate at loading, so a rate the
  // user clears later does not turn the engagement into a flat-price one.
  fFestpreis = e.Leihmiete == TnoxSatz();
  fReStatus = Feld("ReStatus").toInt();
  fReTBDruckID = Feld("ReTBDruckID").toInt();
  fStoredRechnungsnummer = Feld("Rechnungsnummer").toInt();
  if (!Feld("Freikarten").isValid())
    fUi->FreikartenEdit->setText(QStringLiteral("0"));
  if (fNeu) {
    fAbrechnungJson.clear();
    const bool deutschland = e.VerleihlandID == 0 || e.VerleihlandID == 1;
    // A settlement not yet entered takes the levy from the net for country 0 or 1, except for
    // customer 7.
    e.FFAausNetto = deutschland && Kunde() != kKundeRheinfilm;
  } else {
    // The lines of the partial settlements come from the newest booking, the one with the highest
    // BuchungID. Missing lines give an empty text, which MultiAbrechnungButtonClick reads as "none
    // stored".
    QSqlQuery json = noxGlobals->Run(
        QStringLiteral("SELECT COALESCE(AbrechnungJson,'') AbrechnungJson FROM Buchung WHERE EinsatzID = ? "
                       "ORDER BY BuchungID DESC LIMIT 1"),
        {ID()});
    fAbrechnungJson = json.next() ? QString::fromUtf8(json.value(0).toByteArray()) : QString();
  }
  // a settlement not yet entered has no stored flag: the rule above decides, never "unknown"
  fUi->FFAausNettoCheckBox->setTristate(false);
  fUi->FFAausNettoCheckBox->setChecked(e.FFAausNetto);
}

void TAbrechnungDatenFormV2::Kunde7Anordnen()
{
  setTabOrder(fUi->AbrechnungGroupBox, fUi->RechnungsnummerGroupBox);
  setTabOrder(fUi->RechnungsnummerGroupBox, fUi->HausGroupBox);
}

// ---- computation ---------------------------------------------------------------------------------

void TAbrechnungDatenFormV2::Berechnen()
{
  // Clearing comes before the computation, so that a deduction the engagement's country does not
  // have is not counted. The rate is copied on each run because a script may have changed
  // FFAProzent since the last one.
  LaenderfremdeAbzuegeNullen(fEingabe);
  fEingabe.FFAProzent = FFAProzent;
  // The leading :: picks the free function that does the arithmetic; inside the class the plain
  // name would find this method, which takes no argument.
  fErgebnis = ::Berechnen(fEingabe);
  // A reference and not a copy: the nested run that the RZ proposal starts below replaces
  // fErgebnis, and the lines after it then read the newer figures.
  const TAbrechnungErgebnis& r = fErgebnis;
  fUi->TheaterNettoWertLabel->setText(r.TheaterNetto.ListText());
  fUi->FFAausNettoWertLabel->setText(fEingabe.FFAausNetto ? fEingabe.FFA.ListText() : QStringLiteral("-,--"));
  fUi->BasisFilmmieteWertLabel->setText(r.BasisFilmmiete.ListText());
  fUi->FilmmieteWertLabel->setText(r.Filmmiete.ListText());
  fUi->NebenkostenWertLabel->setText(r.Nebenkosten.ListText());
  fUi->NettoWertLabel->setText(r.Netto.ListText());
  fUi->MwStWertLabel->setText(r.MwSt.ListText());
  fUi->BruttoWertLabel->setText(r.Brutto.ListText());
  // Shown with its sign turned, so a positive Verrechnung stands as a deduction above the invoice
  // amount.
  fUi->VerrechnungWertLabel->setText((-r.Verrechnung).ListText());
  fUi->RechnungsbetragWertLabel->setText(r.Rechnungsbetrag.ListText());
  fUi->ZahlungWertLabel->setText(fEingabe.Zahlung.ListText());
  fUi->RestbetragWertLabel->setText(r.Restbetrag.ListText());
  fUi->RZBerechnetAnzeige->setText(r.RZBerechnet.ListText());
  fUi->SkontoBerechnetAnzeige->setText(r.SkontoBerechnet.ListText());
  // For a new settlement the computed RZ is written as the new item. The edit's handler is
  // silenced for the write and called once by hand; NeueVerrechnungGeaendert switches fRZAutomatik
  // off while it computes, so the nested run does not come back here. The old flag is restored
  // instead of being set to false, since this also runs during opening.
  if (fNeu && fRZAutomatik) {
    const bool vorher = ControlsIgnoreChange;
    ControlsIgnoreChange = true;
    fUi->NeueVerrechnungEdit->setText(r.RZBerechnet.ListText());
    ControlsIgnoreChange = vorher;
    NeueVerrechnungGeaendert();
  }
  if (fEingabe.VerleihlandID == 1) {
    const TnoxSatz prozent = FFAProzent;
    // With takings of 1,070.00, a net of 1,000.00 and a rate of 0.02 the hint is 20.00 from the
    // net and 21.40 from the takings.
    const TnoxBetrag ffa = fEingabe.FFAausNetto ? r.TheaterNetto * prozent : fEingabe.Kasse * prozent;
    fUi->FFAHinweisLabel->setText(ZahlText(ffa.ToDezimal(), QStringLiteral("0.00")));
    HinweiseDeutschland();
  }
  if (TPostItList* panels = TPostItList::Current()) {
    // The slot may hold nothing or another kind of note; the cast then gives null and no figures
    // are passed on.
    if (auto* info = dynamic_cast<TBuchungInfoPostIt*>(panels->Slot(TPostItSlot::BuchungInfo))) {
      info->SetValues(fEingabe.Besucher, r.Filmmiete, fEingabe.Kasse);
      info->ForceResync();
    }
  }
}

void TAbrechnungDatenFormV2::HinweiseDeutschland()
{
  // The rate follows the engagement's first play day, not the document date and not the rate
  // chosen for the film rent.
  const TnoxSatz satz = KinoMwStSatz(fTerminVon);
  const TnoxBetrag mwst = MwStEnthaltenVorschlag(fEingabe.Kasse, satz);
  fUi->MwStHinweisLabel->setText(ZahlText(mwst.ToDezimal(), QStringLiteral("0.00")) + QStringLiteral(" (")
                                 + ZahlText(satz.ToDezimal().Shifted(2), QStringLiteral("0")) + QStringLiteral("%)"));
}

void TAbrechnungDatenFormV2::KasseBestaetigt()
{
  if (ControlsIgnoreChange)
    return;
  // Called when the user has finished typing the takings and by the estimate button: warns of a
  // low ticket price, turns unreadable deductions into 0 and proposes the VAT contained and the
  // levy. Unlike Berechnen it writes into the inputs, so it must not run on each keystroke.
  const int besucher = Ganzzahl(fUi->BesucherEdit);
  // With 100 admissions and a minimum price of 3.00, takings of 299.99 bring the warning and
  // 300.00 do not.
  const TnoxBetrag kasse = TnoxBetrag::FromGermanText(fUi->KasseEdit->text()).value_or(TnoxBetrag());
  // takings below admissions × minimum price: only a warning
  if (besucher > 0 && Mindestkartenpreis * qint64(besucher) > kasse)
    noxFormServices().ShowMessage(QStringLiteral("Achtung! Eintrittspreis unter ") + Mindestkartenpreis.EditText());
  for (TnoxEdit* edit : {fUi->FFAEdit, fUi->MwStEnthaltenEdit, fUi->VgnStEdit, fUi->AKMEdit, fUi->InvestschillingEdit,
                         fUi->TheaterzuschlagEdit})
    if (!IstZahl(edit))
      edit->setText(QStringLiteral("0,00"));
  // The proposals for VAT and levy hold for country 0 and 1 only; elsewhere the deductions stay as
  // typed.
  if (fEingabe.VerleihlandID != 0 && fEingabe.VerleihlandID != 1)
    return;
  // The VAT contained first: the levy from the net is taken from the takings without it, as its
  // hint shows.
  const TnoxBetrag mwst = MwStEnthaltenVorschlag(fEingabe.Kasse, KinoMwStSatz(fTerminVon));
  HinweiseDeutschland();
  // A proposal replaces only an amount of 0, so what the user entered stays. Writing the text runs
  // the edit's handler, which puts the amount into fEingabe before FFAVorschlag reads it.
  if (TnoxBetrag::FromGermanText(fUi->MwStEnthaltenEdit->text()).value_or(TnoxBetrag()) == TnoxBetrag())
    fUi->MwStEnthaltenEdit->setText(mwst.EditText());
  fEingabe.FFAProzent = FFAProzent;
  const TnoxBetrag ffa = FFAVorschlag(fEingabe);
  fUi->FFAHinweisLabel->setText(ZahlText(ffa.ToDezimal(), QStringLiteral("0.00")));
  if (TnoxBetrag::FromGermanText(fUi->FFAEdit->text()).value_or(TnoxBetrag()) == TnoxBetrag())
    fUi->FFAEdit->setText(ffa.EditText());
}

void TAbrechnungDatenFormV2::NettoGeaendert()
{
  if (ControlsIgnoreChange)
    return;
  // The deduction is what is missing from the takings: 1,000.00 less a net of 900.00 gives 100.00.
  // An unreadable net sets it to 0; taken as a net of 0 it would make the whole takings a
  // deduction.
  fEingabe.Theaterabgaben =
      IstZahl(fUi->XNettoEdit)
          ? fEingabe.Kasse - TnoxBetrag::FromGermanText(fUi->XNettoEdit->text()).value_or(TnoxBetrag())
          : TnoxBetrag();
  fUi->TheaterabgabenAnzeige->setText(fEingabe.Theaterabgaben.EditText());
  Berechnen();
}

void TAbrechnungDatenFormV2::NeueVerrechnungGeaendert()
{
  if (ControlsIgnoreChange)
    return;
  if (!IstZahl(fUi->NeueVerrechnungEdit)) {
    fEingabe.NeueVerrechnung = TnoxBetrag();
  } else {
    // The amount goes into fEingabe as gross: the net check box says whether VAT is still to be
    // added, at the rate of the item's own box and not that of the film rent.
    fEingabe.NeueVerrechnung =
        VerrechnungBrutto(TnoxBetrag::FromGermanText(fUi->NeueVerrechnungEdit->text()).value_or(TnoxBetrag()),
                          fUi->NettoCheckBox->isChecked(), MwStSatz(fUi->MwStIDComboBox->ItemKey()),
                          fUi->TheaterVerleihRadioGroup->ItemIndex() == 1);
  }
  // the RZ proposal writes the amount itself: no second run
  const bool automatik = fRZAutomatik;
  // Without this Berechnen would write the proposal again, call this method again and not come to
  // an end. The old value is put back afterwards, so that the next change of another input
  // proposes anew.
  fRZAutomatik = false;
  Berechnen();
  fRZAutomatik = automatik;
}

void TAbrechnungDatenFormV2::VerrechnungartGewaehlt()
{
  // The item kind chosen decides the VAT of the item; without a kind it falls back to MwStVollID.
  // The film rent's key is passed along for kinds that depend on it.
  const int art = fUi->NeueVerrechnungartIDComboBox->ItemKey();
  if (art <= 0)
    fUi->MwStIDComboBox->SetItemKey(noxGlobals->MwStVollID);
  else
    ApplyVerrechnungartMwSt(fUi->NeueVerrechnungartIDComboBox, fUi->MwStIDComboBox, fUi->TheaterVerleihRadioGroup,
                            fUi->LMMwStIDComboBox->ItemKey());
  // a distributor not liable to VAT charges none on its items while the film rent has none
  const QString sql = QStringLiteral("SELECT UmsatzSteuerPflichtig FROM %1 WHERE VerleihID = %2")
                          .arg(noxGlobals->VTVerleih ? QStringLiteral("VirtualVerleih") : QStringLiteral("Verleih"))
                          .arg(fVerleihID);
  const int pflichtig = noxGlobals->VTVerleih ? ExecSQLVirtualTable(sql, noxGlobals->VTVerleih) : ExecSQL(sql);
  // An index below 0 means that no rate is chosen. SpeicherWerte turns it into key 0 for both
  // boxes.
  if (pflichtig == 0 && fUi->LMMwStIDComboBox->currentIndex() < 0)
    fUi->MwStIDComboBox->setCurrentIndex(-1);
  // Called by hand because the box sends no signal when the new kind leaves its index where it
  // was.
  NeueVerrechnungGeaendert();
}

// ---- invoice -------------------------------------------------------------------------------------

bool TAbrechnungDatenFormV2::RechnungDrucken() const
{
  // This and the four checks below read a choice only while its group is shown, since
  // RechnungZustandZeigen hides the groups that do not fit the invoice state. isHidden looks at
  // the group itself; isVisible would also be false whenever the dialog is not on screen.
  return !fUi->RechnungRadioGroup->isHidden() && fUi->RechnungRadioGroup->ItemIndex() == 1;
}

bool TAbrechnungDatenFormV2::SchaetzrechnungDrucken() const
{
  return !fUi->RechnungRadioGroup->isHidden() && fUi->RechnungRadioGroup->ItemIndex() == 2;
}

bool TAbrechnungDatenFormV2::StornorechnungDrucken() const
{
  return !fUi->StornorechnungRadioGroup->isHidden() && fUi->StornorechnungRadioGroup->ItemIndex() == 1;
}

bool TAbrechnungDatenFormV2::RechnungBearbeitungFreigeben() const
{
  // In this group index 0 leaves the invoice alone, 1 cancels it and 2 releases it for editing.
  return !fUi->StornorechnungRadioGroup->isHidden() && fUi->StornorechnungRadioGroup->ItemIndex() == 2;
}

bool TAbrechnungDatenFormV2::RechnungLoeschen() const
{
  return !fUi->RechnungLoeschenRadioGroup->isHidden() && fUi->RechnungLoeschenRadioGroup->ItemIndex() == 1;
}

void TAbrechnungDatenFormV2::RechnungZustandZeigen()
{
  // Everything is hidden first and each state shows its own group, so at most one group of choices
  // is open. SpeicherWerte relies on that when it derives the action.
  for (QWidget* gruppe :
       {static_cast<QWidget*>(fUi->RechnungRadioGroup), static_cast<QWidget*>(fUi->StornorechnungRadioGroup),
        static_cast<QWidget*>(fUi->RechnungLoeschenRadioGroup), static_cast<QWidget*>(fUi->RechnungHTMLLabel)})
    gruppe->hide();
  fUi->StornorechnungRadioGroup->SetItemIndex(0);
  fUi->RechnungLoeschenRadioGroup->SetItemIndex(0);
  // the invoice document as the invoice prints its number: "number/YY", or the booking number
  // while it carries no number of its own
  const QString re = fReStatus == noxCode(noxReStatus::OhneRechnung)
                         ? QString()
                         : ExecSQLString(QStringLiteral("SELECT fnRechnungsbelegAnzeige(?)::text"), {fReTBDruckID});
  switch (static_cast<noxReStatus>(fReStatus)) {
  case noxReStatus::OhneRechnung: {
    const QString sql =
        QStringLiteral("SELECT ImmerMitRechnung FROM %1 WHERE VerleihlandID = %2")
            .arg(noxGlobals->VTVerleihland ? QStringLiteral("VirtualVerleihland") : QStringLiteral("Verleihland"))
            .arg(fEingabe.VerleihlandID);
    const int immer = noxGlobals->VTVerleihland ? ExecSQLVirtualTable(sql, noxGlobals->VTVerleihland) : ExecSQL(sql);
    // Where the country's row asks for an invoice every time, "invoice" is preselected.
    // RechnungAuswahlGeaendert is silent during opening, so this does not move the document date.
    fUi->RechnungRadioGroup->SetItemIndex(immer == 1 ? 1 : 0);
    fUi->RechnungRadioGroup->show();
    fUi->SchaetzButton->setEnabled(true);
    // Leaves before the lines after the switch, which hide the invoice choice and the estimate for
    // engagements that already have an invoice.
    return;
  }
  case noxReStatus::Ungedruckt:
    fUi->RechnungHTMLLabel->setText(QStringLiteral("Für diesen Einsatz befindet sich eine ungedruckte Rechnung mit der "
                                                   "Rechnungsnummer <B>%1</B> in den Druckjobs")
                                        .arg(re.toHtmlEscaped()));
    fUi->RechnungLoeschenRadioGroup->show();
    break;
  case noxReStatus::Gedruckt:
    fUi->RechnungHTMLLabel->setText(
        QStringLiteral("Für diesen Einsatz wurde eine Rechnung mit der Rechnungsnummer <B>%1</B> gedruckt")
            .arg(re.toHtmlEscaped()));
    fUi->StornorechnungRadioGroup->show();
    // A printed invoice keeps its date. Choosing the cancellation opens the date again in
    // StornorechnungAuswahlGeaendert.
    fUi->DatumFrame->SetBelegdatumGesperrt(true);
    break;
  case noxReStatus::StornoUngedruckt:
    fUi->RechnungHTMLLabel->setText(QStringLiteral("Für diesen Einsatz befindet sich eine ungedruckte Stornorechnung "
                                                   "mit der Rechnungsnummer <B>%1</B> in den Druckjobs")
                                        .arg(re.toHtmlEscaped()));
    fUi->DatumFrame->SetBelegdatumGesperrt(false);
    break;
  default: break;
  }
  fUi->RechnungRadioGroup->SetItemIndex(-1);
  fUi->SchaetzButton->setEnabled(false);
  fUi->RechnungHTMLLabel->show();
}

// What the engagement's state as the dialog opened leaves open to change: the journal, the invoice,
// the flat price. Only locks: the controls left open are as the binding or the user's choices set
// them.
void TAbrechnungDatenFormV2::SperrenNachZustand()
{
  // Runs at opening and after each save attempt. It works from fReStatus, fFestpreis,
  // fFilmmieteGebucht and fFibuExtern as loaded, not from what the inputs hold now.
  const bool extern_ = fFibuExtern;
  const bool gedruckt =
      fReStatus == noxCode(noxReStatus::Gedruckt) || fReStatus == noxCode(noxReStatus::StornoUngedruckt);
  const bool festpreis = fFestpreis;
  // a flat-price engagement keeps its rate 0, a journalled film rent its VAT
  if (festpreis)
    fUi->LeihmieteEdit->setEnabled(false);
  if (fFilmmieteGebucht)
    fUi->LMMwStIDComboBox->setEnabled(false);
  const QList<QWidget*> miete{fUi->LeihmieteEdit,
                              fUi->GarantieEdit,
                              fUi->SPIOEdit,
                              fUi->ReklameEdit,
                              fUi->FrachtEdit,
                              fUi->LMMwStIDComboBox,
                              fUi->NeueVerrechnungEdit,
                              fUi->NettoCheckBox,
                              fUi->TheaterVerleihRadioGroup,
                              fUi->NeueVerrechnungartIDComboBox,
                              fUi->MwStIDComboBox};
  if (extern_ || gedruckt)
    for (QWidget* control : miete)
      control->setEnabled(false);
  if (extern_) {
    fUi->RechnungsnummerEdit->setEnabled(false);
    fUi->NeuButton->setEnabled(false);
    for (TnoxRadioGroup* gruppe :
         {fUi->RechnungRadioGroup, fUi->StornorechnungRadioGroup, fUi->RechnungLoeschenRadioGroup})
      gruppe->setEnabled(false);
  }
  if (gedruckt) {
    // At a flat price the rent does not depend on the cinema's figures, so they stay open even
    // after printing; with a rate they would change the rent on the printed invoice and are
    // locked. BesucherEdit is not in the list and stays open in both cases.
    for (QWidget* control :
         QList<QWidget*>{fUi->KasseEdit, fUi->MwStEnthaltenEdit, fUi->FFAEdit, fUi->TheaterzuschlagEdit,
                         fUi->XNettoEdit, fUi->VgnStEdit, fUi->AKMEdit, fUi->InvestschillingEdit})
      control->setEnabled(festpreis);
    fUi->FFAausNettoCheckBox->setEnabled(false);
  }
  // a printed invoice keeps its number unless the user chose to cancel it
  if (fReStatus == noxCode(noxReStatus::Gedruckt) && !extern_) {
    // Reads the current choice instead of simply locking, because this also runs after a save
    // attempt, when the user may already have chosen the cancellation.
    fUi->RechnungsnummerEdit->setEnabled(StornorechnungDrucken());
    fUi->NeuButton->setEnabled(StornorechnungDrucken());
  }
}

void TAbrechnungDatenFormV2::NeuButtonClick()
{
  // The next number is looked up for the distributor and the date in the frame, so the date should
  // be right before the button is pressed.
  const int nummer = GetNextRechnungsnummer(fVerleihID, fUi->DatumFrame->Belegdatum());
  fUi->RechnungsnummerEdit->setText(QString::number(nummer));
  // Fetching a number means an invoice is wanted, so "no invoice" changes to "invoice". An
  // estimate already chosen stays.
  if (fReStatus == noxCode(noxReStatus::OhneRechnung) && !fUi->RechnungRadioGroup->isHidden()
      && fUi->RechnungRadioGroup->ItemIndex() == 0)
    fUi->RechnungRadioGroup->SetItemIndex(1);
}

void TAbrechnungDatenFormV2::RechnungAuswahlGeaendert()
{
  // Only index 1, the invoice, moves the document date to the server's date; an estimate leaves it
  // as it is.
  if (ControlsIgnoreChange || fUi->RechnungRadioGroup->ItemIndex() != 1)
    return;
  fUi->DatumFrame->SetBelegdatum(GetServerDate());
}

void TAbrechnungDatenFormV2::StornorechnungAuswahlGeaendert()
{
  if (ControlsIgnoreChange)
    return;
  const bool storno = fUi->StornorechnungRadioGroup->ItemIndex() == 1;
  // A cancellation gets a number and a date of its own: the number starts at 0, for which
  // RechnungsnummerNullBestaetigt later asks, and the date is unlocked before it is set.
  if (storno) {
    fUi->RechnungsnummerEdit->setText(QStringLiteral("0"));
    fUi->DatumFrame->SetBelegdatumGesperrt(false);
    fUi->DatumFrame->SetBelegdatum(GetServerDate());
  } else {
    // Any other choice, the release for editing included, brings back the stored number and the
    // date from opening and locks the date again.
    fUi->RechnungsnummerEdit->setText(QString::number(fStoredRechnungsnummer));
    fUi->DatumFrame->SetBelegdatum(fMerkBelegdatum);
    fUi->DatumFrame->SetBelegdatumGesperrt(true);
  }
  fUi->RechnungsnummerEdit->setEnabled(storno);
  fUi->NeuButton->setEnabled(storno);
}

void TAbrechnungDatenFormV2::SchaetzButtonClick()
{
  RunStep([this] {
    // Without a box office report there is nothing to estimate from: the user is told and the
    // inputs stay untouched.
    if (ExecSQL(QStringLiteral("SELECT Count(EinsatzID) From Boxoffice WHERE EinsatzID = ?"), {ID()}) == 0) {
      noxFormServices().ShowMessage(QStringLiteral("Bislang in Boxoffice  nicht gemeldet"));
      return;
    }
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT SummeBesucher, SummeKasse FROM qryBoxoffice WHERE EinsatzID = ?"), {ID()});
    if (!query.next())
      return;
    fUi->BesucherEdit->setText(QString::number(query.value(0).toInt()));
    // the takings keep their cents and bring the proposals a typed amount brings: without the VAT
    // contained and the levy the preselected invoice would charge rent on the gross takings
    fUi->KasseEdit->setText(TnoxBetrag::FromVariant(query.value(1)).EditText());
    // setText sends no editingFinished, so the checks and proposals have to be called here.
    KasseBestaetigt();
    fUi->RechnungRadioGroup->SetItemIndex(1);
  });
}

void TAbrechnungDatenFormV2::RechnungslisteButtonClick()
{
  RechnungsnummernReportOeffnen();
}

// ---- OK and the save -----------------------------------------------------------------------------

bool TAbrechnungDatenFormV2::HasUserInput()
{
  // The date is compared on its own because Stand does not contain it.
  return Stand() != fStandBeimOeffnen || fUi->DatumFrame->Belegdatum() != fMerkBelegdatum;
}

QStringList TAbrechnungDatenFormV2::Stand() const
{
  // The snapshot is compared by position and as text, so "1000" and "1000,00" count as different.
  // An input left out here changes without HasUserInput or the question before saving noticing it.
  QStringList stand;
  for (const QLineEdit* edit : {static_cast<const QLineEdit*>(fUi->BesucherEdit),
                                static_cast<const QLineEdit*>(fUi->KasseEdit),
                                static_cast<const QLineEdit*>(fUi->MwStEnthaltenEdit),
                                static_cast<const QLineEdit*>(fUi->FFAEdit),
                                static_cast<const QLineEdit*>(fUi->VgnStEdit),
                                static_cast<const QLineEdit*>(fUi->AKMEdit),
                                static_cast<const QLineEdit*>(fUi->InvestschillingEdit),
                                static_cast<const QLineEdit*>(fUi->XNettoEdit),
                                static_cast<const QLineEdit*>(fUi->TheaterzuschlagEdit),
                                static_cast<const QLineEdit*>(fUi->LeihmieteEdit),
                                static_cast<const QLineEdit*>(fUi->GarantieEdit),
                                static_cast<const QLineEdit*>(fUi->SPIOEdit),
                                static_cast<const QLineEdit*>(fUi->ReklameEdit),
                                static_cast<const QLineEdit*>(fUi->FrachtEdit),
                                static_cast<const QLineEdit*>(fUi->VorstellungenTagEdit),
                                static_cast<const QLineEdit*>(fUi->MahnstufeEdit),
                                static_cast<const QLineEdit*>(fUi->AbrechnungNotizEdit),
                                static_cast<const QLineEdit*>(fUi->RechnungsnummerEdit),
                                static_cast<const QLineEdit*>(fUi->FreikartenEdit),
                                static_cast<const QLineEdit*>(fUi->NeueVerrechnungEdit)})
    stand << edit->text();
  // No choice is noted as -1 and stays distinct from a chosen key 0.
  for (TnoxComboBox* box : {fUi->HausIDComboBox, fUi->LMMwStIDComboBox, fUi->AbrechnungFehlerIDComboBox})
    stand << QString::number(box->currentIndex() < 0 ? -1 : box->ItemKey());
  stand << QString::number(fUi->ZweifelhaftCheckBox->isChecked())
        << QString::number(fUi->FFAausNettoCheckBox->isChecked());
  return stand;
}

// Gathers everything the save writes: amounts and rates from fEingabe, whole numbers, keys and
// texts from the controls. It changes nothing, so LockBeforeCompare and Post can each call it and
// get the same values.
TAbrechnungSpeicherWerte TAbrechnungDatenFormV2::SpeicherWerte()
{
  TAbrechnungSpeicherWerte w;
  const TAbrechnungEingabe& e = fEingabe;
  TBuchungWerte& b = w.Buchung;
  b.EinsatzID = ID();
  b.Besucher = Ganzzahl(fUi->BesucherEdit);
  b.FFAausNetto = e.FFAausNetto;
  // The booking takes a date with time; the document date is stored as the start of its day.
  b.Belegdatum = fUi->DatumFrame->Belegdatum().startOfDay();
  b.Kasse = e.Kasse;
  b.FFA = e.FFA;
  b.MwStEnthalten = e.MwStEnthalten;
  b.VgnSt = e.VgnSt;
  b.AKM = e.AKM;
  b.Investschilling = e.Investschilling;
  b.Theaterabgaben = e.Theaterabgaben;
  b.Theaterzuschlag = e.Theaterzuschlag;
  b.AbrechnungFehlerID =
      fUi->AbrechnungFehlerIDComboBox->currentIndex() < 0 ? 0 : fUi->AbrechnungFehlerIDComboBox->ItemKey();
  b.Schaetzrechnung = SchaetzrechnungDrucken();
  b.Freikarten = Ganzzahl(fUi->FreikartenEdit);
  b.AbrechnungJson = fAbrechnungJson;
  w.Leihmiete = e.Leihmiete;
  w.Garantie = e.Garantie;
  w.SPIO = e.SPIO;
  w.Reklame = e.Reklame;
  w.Fracht = e.Fracht;
  w.Zweifelhaft = fUi->ZweifelhaftCheckBox->isChecked();
  w.LMMwStID = fUi->LMMwStIDComboBox->currentIndex() < 0 ? 0 : fUi->LMMwStIDComboBox->ItemKey();
  w.HausID = fUi->HausIDComboBox->ItemKey();
  w.VorstellungenTag = Ganzzahl(fUi->VorstellungenTagEdit);
  w.Mahnstufe = Ganzzahl(fUi->MahnstufeEdit);
  w.AbrechnungNotiz = fUi->AbrechnungNotizEdit->text();
  w.Rechnungsnummer = Ganzzahl(fUi->RechnungsnummerEdit);
  // At most one group is shown, so at most one of these conditions holds and their order does not
  // decide. If none holds, Aktion keeps its initial value.
  if (RechnungBearbeitungFreigeben())
    w.Aktion = TRechnungAktion::BearbeitungFreigeben;
  else if (RechnungDrucken())
    w.Aktion = TRechnungAktion::Rechnung;
  else if (RechnungLoeschen())
    w.Aktion = TRechnungAktion::RechnungLoeschen;
  else if (SchaetzrechnungDrucken())
    w.Aktion = TRechnungAktion::Schaetzrechnung;
  else if (StornorechnungDrucken())
    w.Aktion = TRechnungAktion::Stornorechnung;
  // These are the values as loaded, since the action was chosen for that state of the invoice.
  w.ReStatusBeimOeffnen = fReStatus;
  w.ReTBDruckIDBeimOeffnen = fReTBDruckID;
  w.AbrechnungFehlerIDBeimOeffnen = fAbrechnungFehlerID;
  w.NeueVerrechnung = e.NeueVerrechnung;
  w.NeueVerrechnungMwStID = fUi->MwStIDComboBox->currentIndex() < 0 ? 0 : fUi->MwStIDComboBox->ItemKey();
  w.NeueVerrechnungartID =
      fUi->NeueVerrechnungartIDComboBox->currentIndex() < 0 ? 0 : fUi->NeueVerrechnungartIDComboBox->ItemKey();
  // Only taking over the cinema's statement fills RZ, RZ2 and IKZ; no input of the dialog feeds
  // them.
  w.RZ = e.RZ;
  w.RZ2 = e.RZ2;
  w.RZ2Prozent = fRZ2Prozent;
  w.IKZ = e.IKZ;
  return w;
}

bool TAbrechnungDatenFormV2::FragenVorDemSpeichern()
{
  // The checks stop at the first refusal, so the onOK script runs only after the direct debit
  // question and its false ends the save. RechnungZurNummerAnbieten follows the check for number 0
  // because it can switch to "invoice" only when a number is there; declining its offer does not
  // stop the save.
  if (!LastschriftAenderungBestaetigt() || !SkriptEreignis(QStringLiteral("onOK")) || !FilmmieteAenderbar()
      || !LeereAbrechnungBestaetigt() || !RechnungsnummerNullBestaetigt())
    return false;
  RechnungZurNummerAnbieten();
  return RechnungsfreigabeBestaetigt() && RZSteuersatzBestaetigt();
}

// A direct debit already made for the engagement: the user confirms the change.
bool TAbrechnungDatenFormV2::LastschriftAenderungBestaetigt()
{
  // count over a column skips nulls, so 0 means that no direct debit has a print date.
  return ExecSQL(QStringLiteral("SELECT count(LastschriftDruckdatum) Result FROM qryEinsatz WHERE EinsatzID = ?"),
                 {ID()})
             == 0
         || noxFormServices().AskYesNo(
             QStringLiteral("Für diesen Einsatz wurde bereits eine Lastschrift erzeugt. Wollen Sie die "
                            "Änderungen wirklich übernehmen?"),
             QStringLiteral("ACHTUNG!!!"));
}

// The film rent of a settlement exported to an external accounting stays as it is.
bool TAbrechnungDatenFormV2::FilmmieteAenderbar()
{
  // Compares the computed rent with the stored one, so changes that leave the rent as it is, such
  // as a note, can still be saved.
  if (Feld("Fibuexportiert").toInt() == 0 || fErgebnis.Filmmiete == FeldBetrag("Filmmiete"))
    return true;
  noxFormServices().ShowMessage(QStringLiteral("Die Abrechnungsdaten für diesen Einsatz wurden in eine externe Fibu "
                                               "übertragen. Eine Änderung der Filmmiete ist nicht mehr möglich."));
  return false;
}

bool TAbrechnungDatenFormV2::LeereAbrechnungBestaetigt()
{
  // Asks only when both are 0: five admissions with takings of 0 pass without a question.
  return Ganzzahl(fUi->BesucherEdit) != 0 || fEingabe.Kasse != TnoxBetrag()
         || noxFormServices().AskYesNo(QStringLiteral("Kasse und Besucher gleich 0\nAbrechnung trotzdem speichern?"),
                                       QStringLiteral("Abrechnung speichern"));
}

// An invoice document without a number takes the booking number instead, if the user agrees.
bool TAbrechnungDatenFormV2::RechnungsnummerNullBestaetigt()
{
  // Deleting or releasing an invoice creates no document, so neither needs a number here.
  const bool rechnung = RechnungDrucken() || SchaetzrechnungDrucken() || StornorechnungDrucken();
  return !rechnung || Ganzzahl(fUi->RechnungsnummerEdit) != 0
         || noxFormServices().AskYesNo(
             QStringLiteral("Rechnung mit Rechnungsnummer 0 erzeugen? Dann wird automatisch die TB-Nr für "
                            "die Rechnung verwendet."),
             QStringLiteral("Rechnung erzeugen"));
}

// A number typed for an engagement without invoice while "no invoice" is chosen: offers the invoice.
void TAbrechnungDatenFormV2::RechnungZurNummerAnbieten()
{
  if (fReStatus == noxCode(noxReStatus::OhneRechnung) && !fUi->RechnungRadioGroup->isHidden()
      && fUi->RechnungRadioGroup->ItemIndex() == 0 && Ganzzahl(fUi->RechnungsnummerEdit) > 0
      && noxFormServices().AskYesNo(
          QStringLiteral("Sie haben eine Rechnungsnummer eingegeben.\nSoll eine Rechnung erzeugt werden?"),
          QStringLiteral("Rechnung erzeugen")))
    fUi->RechnungRadioGroup->SetItemIndex(1);
}

// Releasing a printed invoice for editing: only on the user's yes, else the choice is taken back.
bool TAbrechnungDatenFormV2::RechnungsfreigabeBestaetigt()
{
  if (!RechnungBearbeitungFreigeben()
      || noxFormServices().AskYesNo(
          QStringLiteral(
              "Diese Rechnung ist bereits ausgedruckt. Eine Bearbeitung ist laut den Richtlinien der GoBD nur "
              "zulässig, wenn Sie die Rechnung noch im Zugriff haben, diese also noch nicht zugestellt ist "
              "oder sich in der Zustellung befindet. Ist das jedoch der Fall, dann müssen Sie diese Rechnung "
              "stornieren und eine neue Rechnung erstellen, um sich korrekt zu verhalten. \r\n\r\nWollen Sie "
              "diese Rechnung dennoch zur Bearbeitung freigeben?"),
          QStringLiteral("Rechnung bearbeiten")))
    return true;
  fUi->StornorechnungRadioGroup->SetItemIndex(0);
  return false;
}

// A new RZ item at another VAT rate than the film rent: the user confirms.
bool TAbrechnungDatenFormV2::RZSteuersatzBestaetigt()
{
  // Compares the rates and not the keys, so two entries of the VAT table with the same rate raise
  // no question.
  return fEingabe.NeueVerrechnung == TnoxBetrag()
         || fUi->NeueVerrechnungartIDComboBox->ItemKey() != noxCode(noxVerrechnungart::RZ)
         || MwStSatz(fUi->MwStIDComboBox->ItemKey()) == MwStSatz(fUi->LMMwStIDComboBox->ItemKey())
         || noxFormServices().AskYesNo(
             QStringLiteral("Unterschiedlicher MwSt.-Satz bei Filmmiete und RZ.\nAbrechnung trotzdem speichern?"),
             QStringLiteral("Abrechnung speichern"));
}

// An unchanged settlement whose document date alone may have moved is saved only on the user's yes.
bool TAbrechnungDatenFormV2::NurBelegdatumSpeichernBestaetigt()
{
  const bool rechnungsaktion = RechnungDrucken() || SchaetzrechnungDrucken() || StornorechnungDrucken()
                               || RechnungLoeschen() || RechnungBearbeitungFreigeben();
  return fNeu || rechnungsaktion || Stand() != fStandBeimOeffnen || fUi->DatumFrame->Belegdatum() != fMerkBelegdatum
         || noxFormServices().AskYesNo(QStringLiteral("Es wurde nur das Buchungsdatum geändert.\r\nWollen Sie diesen "
                                                      "Datensatz wirklich mit dem neuen Buchungsdatum abspeichern?"),
                                       QStringLiteral("Achtung!"));
}

void TAbrechnungDatenFormV2::OKClick()
{
  fAblehnung.clear();
  fHinweis.clear();
  if (!FragenVorDemSpeichern())
    return;
  // A no here closes the dialog without saving, whereas a no in FragenVorDemSpeichern leaves it
  // open for corrections.
  if (!NurBelegdatumSpeichernBestaetigt()) {
    CloseWithoutAsking();
    return;
  }
  // The base's save may change the bound controls; with the flag set this neither computes nor
  // alters fEingabe, from which SpeicherWerte reads the amounts.
  ControlsIgnoreChange = true;
  OKButtonClick();
  ControlsIgnoreChange = false;
  // Accepted and closed means saved. Otherwise a refusal noted by Post is shown now, after the
  // base has ended the transaction, so that no row stays locked while the message waits for the
  // user.
  if (result() == QDialog::Accepted && !isVisible())
    return;
  if (!fAblehnung.isEmpty())
    noxFormServices().ShowMessage(fAblehnung);
}

void TAbrechnungDatenFormV2::LockBeforeCompare()
{
  // The lock is taken from the same SpeicherWerte that Post goes on to compare and write, so it
  // fits the invoice number and the action being saved.
  RechnungsnummernbereichSperren(*noxGlobals, SpeicherWerte());
}

bool TAbrechnungDatenFormV2::Post()
{
  // Gathered once, so that the comparison with the loaded columns and the save work on identical
  // values.
  const TAbrechnungSpeicherWerte werte = SpeicherWerte();
  // the date frame, the invoice number and every other value the save writes over the engagement
  // and its booking must still be as the dialog loaded them
  if (!WrittenColumnsAsLoaded(AbrechnungGeschriebeneWerte(werte)))
    return false;
  try {
    // The note is only kept here; AfterPost shows it.
    fHinweis = AbrechnungSpeichern(*noxGlobals, werte).Hinweis;
  } catch (const ENoxDatabaseError&) {
    // Caught ahead of ENoxError so that a database error goes on to the caller and is not shown as
    // a refusal.
    throw;
  } catch (const ENoxError& ablehnung) {
    // a refusal: the base rolls back, the message follows once the transaction has ended
    fAblehnung = ablehnung.Message();
    return false;
  }
  return true;
}

void TAbrechnungDatenFormV2::AfterSaveAttempt()
{
  // the save enabled the bound controls again; the engagement's state locks them as at opening
  SperrenNachZustand();
}

void TAbrechnungDatenFormV2::AfterPost()
{
  if (!fHinweis.isEmpty())
    noxFormServices().ShowMessage(fHinweis);
}

// ---- the cinema's statement and the partial settlements --------------------------------------------

void TAbrechnungDatenFormV2::TheaterAbrechnungHervorheben()
{
  if (!fTheaterAbrechnung->HatAbrechnung())
    return;
  // Collects the dialog's own values for the statement box to set against the cinema's.
  // RZBerechnet comes from fErgebnis, so a computation must have run.
  TTheaterAbrechnungVergleich v;
  v.HausID = fUi->HausIDComboBox->ItemKey();
  v.Leihmiete = fEingabe.Leihmiete;
  v.Garantie = fEingabe.Garantie;
  v.SPIO = fEingabe.SPIO;
  v.Reklame = fEingabe.Reklame;
  v.Fracht = fEingabe.Fracht;
  v.RZBerechnet = fErgebnis.RZBerechnet;
  v.LMMwStSatz = fEingabe.LMMwStSatz;
  fTheaterAbrechnung->Hervorheben(v);
}

void TAbrechnungDatenFormV2::TheaterAbrechnungUebernehmen(const TTheaterAbrechnungUebernahme& werte)
{
  // The statement brings its own RZ, so the dialog stops proposing one.
  fRZAutomatik = false;
  if (werte.HausID > 0)
    fUi->HausIDComboBox->SetItemKey(werte.HausID);
  QString mwstAblehnung;
  if (werte.MwStID) {
    // Choosing the key runs the box's handler, which sets fEingabe.LMMwStSatz and so has to come
    // before the RZ below is made gross with that rate.
    fUi->LMMwStIDComboBox->SetItemKey(*werte.MwStID);
    fUi->MwStIDComboBox->SetItemKey(*werte.MwStID);
  } else {
    // a rate without its key would book the film rent without VAT: the dialog's rate stays
    mwstAblehnung =
        QStringLiteral("Der MwSt.-Satz der Theaterabrechnung (%1 %) ist in der MwSt.-Tabelle nicht vorhanden und "
                       "wird nicht übernommen. Die Filmmiete behält ihren MwSt.-Satz (%2 %).")
            .arg(ZahlText(werte.MwStSatz.ToDezimal().Shifted(2), QStringLiteral("0.0#")),
                 ZahlText(fEingabe.LMMwStSatz.ToDezimal().Shifted(2), QStringLiteral("0.0#")));
  }
  // Each setText runs the edit's handler and puts the amount into fEingabe. KasseBestaetigt does
  // not run, since setText sends no editingFinished, so the statement's VAT and levy are not
  // replaced by proposals.
  fUi->KasseEdit->setText(werte.Kasse.EditText());
  fUi->BesucherEdit->setText(QString::number(werte.Besucher));
  fUi->SPIOEdit->setText(werte.SPIO.EditText());
  fUi->FFAEdit->setText(werte.FFA.EditText());
  fUi->ReklameEdit->setText(werte.Reklame.EditText());
  fUi->FreikartenEdit->setText(QString::number(werte.Freikarten));
  fUi->MwStEnthaltenEdit->setText(werte.MwStEnthalten.EditText());
  // the RZ item carries the film rent's VAT key, so its gross is made with the rate that key has
  fEingabe.RZ = werte.MwStID ? werte.RZ : VerrechnungBrutto(werte.RZNetto, true, fEingabe.LMMwStSatz, false);
  fEingabe.RZ2 = werte.RZ2;
  fRZ2Prozent = werte.RZ2Prozent;
  fEingabe.IKZ = werte.IKZ;
  // RZ, RZ2 and IKZ have no input whose handler would compute them in, so a last run is needed.
  Berechnen();
  if (!mwstAblehnung.isEmpty())
    noxFormServices().ShowMessage(mwstAblehnung);
}

void TAbrechnungDatenFormV2::MultiAbrechnungButtonClick()
{
  if (!fMultiAbrechnung)
    fMultiAbrechnung = std::make_unique<TMultiAbrechnungForm>(this);
  TMultiAbrechnungForm& grid = *fMultiAbrechnung;
  // Every opening starts from the lines last confirmed or stored with the booking: what a
  // cancelled opening typed is gone.
  if (!fAbrechnungJson.isEmpty()) {
    grid.InitGrid();
    grid.SetJsonString(fAbrechnungJson);
  } else {
    // Without stored lines the grid starts from the texts now in the dialog, typed but unsaved
    // ones included.
    grid.Init(fUi->BesucherEdit->text(), fUi->KasseEdit->text(), fUi->MwStEnthaltenEdit->text(), fUi->FFAEdit->text(),
              fUi->SPIOEdit->text(), fUi->ReklameEdit->text(), fUi->RZBerechnetAnzeige->text(), QString());
  }
  if (grid.exec() == QDialog::Accepted) {
    // Writing the sums back runs the handlers, so fErgebnis already holds the new figures when its
    // Verrechnung is tested below.
    fUi->BesucherEdit->setText(grid.BesucherString());
    fUi->KasseEdit->setText(grid.KasseString());
    fUi->MwStEnthaltenEdit->setText(grid.MwStString());
    fUi->FFAEdit->setText(grid.FFAString());
    fUi->SPIOEdit->setText(grid.SPIOString());
    fUi->ReklameEdit->setText(grid.ReklameString());
    const std::optional<TnoxDezimal> rz = DeutscheZahl(grid.RZString());
    // An engagement that already has deductions or surcharges does not take the grid's RZ, as it
    // might be counted twice; the user is told to enter it by hand. An RZ that is unreadable, 0 or
    // negative is passed over without a message.
    if (fErgebnis.Verrechnung != TnoxBetrag()) {
      noxFormServices().ShowMessage(
          QStringLiteral("Für diesen Einsatz wurden  bereits Abzüge/Zuschläge erfasst. Der Wert "
                         "für RZ wird nicht verarbeitet und muss ggf. manuell erfasst werden."));
    } else if (rz && !rz->IsNegative() && rz->Wert != 0) {
      fUi->NeueVerrechnungartIDComboBox->SetItemKey(noxCode(noxVerrechnungart::RZ));
      // The grid's RZ is a net amount, so the box is checked before the amount is written and the
      // VAT is added to it.
      fUi->NettoCheckBox->setChecked(true);
      fUi->NeueVerrechnungEdit->setText(grid.RZString());
    }
    // Kept in the form only; the lines reach the booking when the dialog itself is saved through
    // SpeicherWerte.
    fAbrechnungJson = grid.JsonString();
    Berechnen();
  }
  fUi->BesucherEdit->setFocus();
}
