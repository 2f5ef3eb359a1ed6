/*
 * Offers the fixed filter fields of the box-office window and turns the choices into plain keys
 * and flags. The constructor fills the lists for a start country that depends on the customer
 * number and obtains the play-week picker from a replaceable service. Changing the country or
 * district clears the dependent lists, and leaving the control refills them. OK first lets the
 * picker object, then stores the booking number and accepts; the other results are read directly
 * from the controls.
 */
#include "settlement/BoxofficeFilterUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEnterKey.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxKunden.h"
#include "shell/TBNrSelectionFrameUnit.h"

#include "ui_BoxofficeFilterForm.h"

#include <QtWidgets/QLayout>

namespace {

// Only countries with at least one town are offered.
const QString kVerleihlandSQL = QStringLiteral(
    " SELECT VerleihlandID AS ID, Verleihland AS Bezeichnung FROM VirtualVerleihland  WHERE AnzahlOrte > 0  ORDER BY "
    "Verleihland COLLATE noxCOLLATION ");
const QString kFilmSQL = QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM VirtualFilm WHERE "
                                        "Boxoffice <> 0  ORDER BY Kurztitel COLLATE noxCOLLATION ");
// The placeholder takes the permitted distributor keys as text. It must not be empty, because
// "IN()" is not a valid condition; the constructor therefore uses kFilmSQL when there is no
// restriction.
const QString kFilmEingeschraenktSQL =
    QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM VirtualFilm  WHERE  Boxoffice <> 0 AND  "
                   "VerleihID IN(%1) ORDER BY Kurztitel COLLATE noxCOLLATION ");
const QString kBezirkVonLandSQL =
    QStringLiteral("SELECT BezirkID AS ID, Bezirk AS Bezeichnung FROM VirtualBezirk WHERE VerleihlandID = %1 ORDER BY "
                   "Bezirk COLLATE noxCOLLATION ");
const QString kOrtVonLandSQL = QStringLiteral(
    "SELECT OrtID AS ID, Ort AS Bezeichnung FROM VirtualOrt WHERE VerleihlandID = %1 ORDER BY Ort COLLATE noxCOLLATION");
const QString kOrtVonBezirkSQL = QStringLiteral(
    "SELECT OrtID AS ID, Ort AS Bezeichnung FROM VirtualOrt WHERE BezirkID = %1 ORDER BY Ort COLLATE noxCOLLATION");
const QString kKonzernSQL = QStringLiteral(
    "SELECT KonzernID AS ID, Konzern AS Bezeichnung FROM VirtualKonzern  ORDER BY Konzern COLLATE noxCOLLATION ");
const QString kBearbeiterSQL = QStringLiteral(
    "SELECT BearbeiterID AS ID, Bearbeiter AS Bezeichnung FROM VirtualBearbeiter ORDER BY Bearbeiter COLLATE "
    "noxCOLLATION ");
const QString kFilmlagerSQL = QStringLiteral("SELECT FilmlagerID ID, Filmlager  Bezeichnung FROM VirtualFilmlager "
                                             "ORDER BY Bezeichnung COLLATE noxCOLLATION ");

// Fills one list and selects its first entry. An empty keineAuswahl means the list gets no entry
// for "no selection", so its first entry is a real record. The table and the SQL are set before
// FillList, which works from them.
void Vorbereiten(TnoxComboBox* combo, TnoxVirtualTable* cache, const QString& sql, const QString& keineAuswahl)
{
  combo->SetShowNoSelection(!keineAuswahl.isEmpty());
  combo->SetNoSelectionDisplayString(keineAuswahl);
  combo->SetMandatory(false);
  combo->SetVirtualTable(cache);
  combo->SetListSQL(sql);
  combo->FillList();
  combo->SelectItem(0);
}

// Index 0 is the no-selection entry and -1 a list without a current entry; both become -1. Use it
// only for lists with such an entry: for the country list, index 0 is a real country.
int Auswahl(TnoxComboBox* combo)
{
  return combo->currentIndex() <= 0 ? -1 : combo->ItemKey();
}

} // namespace

TBoxofficeFilterForm::TBoxofficeFilterForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::BoxofficeFilterForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("BoxofficeFilterForm"));
  // The dialog can also be built without a session; the customer number is then 0, the caches are
  // null and no distributor restriction applies.
  TnoxGlobals* session = noxGlobals;
  const int kunde = session ? session->noxKundennummer() : 0;
  auto cache = [session](TnoxVirtualTable* TnoxGlobals::*member) { return session ? session->*member : nullptr; };
  Ui::BoxofficeFilterForm& ui = *fUi;
  // This key must match in all places below: the country selected, the districts and towns listed
  // for it, and the picker.
  const int land = kunde == kKundeHansekino ? 2 : 1;
  Vorbereiten(ui.VerleihlandComboBox, cache(&TnoxGlobals::VTVerleihland), kVerleihlandSQL, QString());
  // Has to follow Vorbereiten, which leaves the first country selected. The change handlers are
  // connected only further down, so this does not clear any list.
  ui.VerleihlandComboBox->SetItemKey(land);
  const QString erlaubt = session ? session->GetPermittedVerleihIDs() : QString();
  Vorbereiten(ui.FilmComboBox, cache(&TnoxGlobals::VTFilm),
              erlaubt.isEmpty() ? kFilmSQL : kFilmEingeschraenktSQL.arg(erlaubt), QStringLiteral("<alle Filme>"));
  Vorbereiten(ui.BezirkComboBox, cache(&TnoxGlobals::VTBezirk), kBezirkVonLandSQL.arg(land),
              QStringLiteral("<alle Bezirke>"));
  Vorbereiten(ui.OrtComboBox, cache(&TnoxGlobals::VTOrt), kOrtVonLandSQL.arg(land), QStringLiteral("<alle Orte>"));
  Vorbereiten(ui.KonzernComboBox, cache(&TnoxGlobals::VTKonzern), kKonzernSQL, QStringLiteral("<alle Konzerne>"));
  Vorbereiten(ui.BearbeiterComboBox, cache(&TnoxGlobals::VTBearbeiter), kBearbeiterSQL,
              QStringLiteral("<alle Bearbeiter>"));
  Vorbereiten(ui.FilmlagerComboBox, cache(&TnoxGlobals::VTFilmlager), kFilmlagerSQL,
              QStringLiteral("<alle Filmlager>"));
  ui.SortierungComboBox->setCurrentIndex(0);

  // The picker is optional, so later uses test its functions first. A service that does supply one
  // must fill in SetStartOffset and SetLandID even if it makes no widget, since both are called
  // right here.
  if (const auto& wahl = BoxofficeServices().SpielwocheWahl) {
    fSpielwoche = wahl(ui.SpielwochePlatz);
    if (fSpielwoche.Widget) {
      fSpielwoche.Widget->setObjectName(QStringLiteral("SpielwocheSelectionFrame"));
      ui.SpielwochePlatz->layout()->addWidget(fSpielwoche.Widget);
    }
    fSpielwoche.SetStartOffset(kunde == kKundeNordlicht ? 1 : 0);
    fSpielwoche.SetLandID(land);
  }
  const bool mitTBNr = kunde == kKundeRheinfilm;
  ui.TBNrLabel->setVisible(mitTBNr);
  ui.TBNrSelectionFrame->setVisible(mitTBNr);

  // another country or district empties the lists below it; leaving the list fills them again
  connect(ui.VerleihlandComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (fKaskade)
      return;
    fUi->BezirkComboBox->ClearList();
    fUi->OrtComboBox->ClearList();
  });
  connect(ui.BezirkComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!fKaskade)
      fUi->OrtComboBox->ClearList();
  });
  ui.VerleihlandComboBox->OnExitChange = [this](QObject*) { VerleihlandComboBoxExitChange(); };
  ui.BezirkComboBox->OnExitChange = [this](QObject*) { BezirkComboBoxExitChange(); };
  connect(ui.OKButton, &QPushButton::clicked, this, &TBoxofficeFilterForm::OKButtonClick);
  connect(ui.AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  TnoxEnterKey::Install(
      *this, *ui.OKButton, [this] { OKButtonClick(); }, TnoxEnterKey::TReach::EveryControl);
}

TBoxofficeFilterForm::~TBoxofficeFilterForm() = default;

// Looks the list up by its object name in the form and returns null for an unknown name.
TnoxComboBox* TBoxofficeFilterForm::Combo(const char* name) const
{
  return findChild<TnoxComboBox*>(QString::fromLatin1(name));
}

// The districts are refilled before the towns, because OrteFuellen reads the selected district.
// After the reset to the first entry no district is chosen, so the towns of the whole country are
// listed.
void TBoxofficeFilterForm::VerleihlandComboBoxExitChange()
{
  Ui::BoxofficeFilterForm& ui = *fUi;
  const int land = ui.VerleihlandComboBox->ItemKey();
  fKaskade = true;
  ui.BezirkComboBox->SetListSQL(kBezirkVonLandSQL.arg(land));
  ui.BezirkComboBox->FillList();
  if (ui.BezirkComboBox->count() > 0)
    ui.BezirkComboBox->SelectItem(0);
  fKaskade = false;
  OrteFuellen();
  if (fSpielwoche.SetLandID)
    fSpielwoche.SetLandID(land);
}

void TBoxofficeFilterForm::BezirkComboBoxExitChange()
{
  OrteFuellen();
}

// Lists the towns for the current district, or for the country when none is chosen. District 12
// gives "WHERE BezirkID = 12"; no district with country 1 gives "WHERE VerleihlandID = 1". The
// town chosen before is dropped in favour of the first entry.
void TBoxofficeFilterForm::OrteFuellen()
{
  Ui::BoxofficeFilterForm& ui = *fUi;
  const int bezirk = ui.BezirkComboBox->currentIndex() <= 0 ? 0 : ui.BezirkComboBox->ItemKey();
  fKaskade = true;
  ui.OrtComboBox->SetListSQL(bezirk > 0 ? kOrtVonBezirkSQL.arg(bezirk)
                                        : kOrtVonLandSQL.arg(ui.VerleihlandComboBox->ItemKey()));
  ui.OrtComboBox->FillList();
  ui.OrtComboBox->SelectItem(0);
  fKaskade = false;
}

void TBoxofficeFilterForm::showEvent(QShowEvent* event)
{
  // Only a missing selection is replaced, so a film chosen the last time the dialog was open is
  // kept.
  if (fUi->FilmComboBox->currentIndex() < 0)
    fUi->FilmComboBox->SelectItem(0);
  fUi->TBNrSelectionFrame->setPalette(palette());
  QDialog::showEvent(event);
}

bool TBoxofficeFilterForm::event(QEvent* event)
{
  // The base class handles the activation first, so the focus set afterwards is the one that
  // remains. This happens on each activation, also on returning from another window.
  const bool result = QDialog::event(event);
  if (event->type() == QEvent::WindowActivate && fSpielwoche.FocusWidget)
    if (QWidget* fokus = fSpielwoche.FocusWidget())
      fokus->setFocus();
  return result;
}

void TBoxofficeFilterForm::OKButtonClick()
{
  // Checked before any result changes: on an error the dialog stays open and the previous booking
  // number is kept.
  if (fSpielwoche.Fehler) {
    if (const QString fehler = fSpielwoche.Fehler(); !fehler.isEmpty()) {
      noxFormServices().ShowMessage(fehler);
      return;
    }
  }
  // The dialog is reused, so values from an earlier OK are cleared first; with the booking-number
  // row hidden they stay 0.
  fTBNr = fTBWoche = fTBJahr = 0;
  // isVisibleTo tells whether the row would show within the dialog, so the answer is right even
  // while the dialog itself is hidden.
  if (fUi->TBNrSelectionFrame->isVisibleTo(this)) {
    QString anzeige;
    fUi->TBNrSelectionFrame->Calculate(anzeige);
    const TTBNrEingabe& eingabe = fUi->TBNrSelectionFrame->Eingabe();
    fTBNr = eingabe.TBNr;
    fTBWoche = eingabe.TBWoche;
    fTBJahr = eingabe.TBJahr;
  }
  accept();
}

// Without a picker this is an empty string, so the caller has to cope with a missing condition.
QString TBoxofficeFilterForm::SpielwocheSQLWhere() const
{
  return fSpielwoche.SQLWhere ? fSpielwoche.SQLWhere() : QString();
}

QString TBoxofficeFilterForm::SpielwocheText() const
{
  return fSpielwoche.Text ? fSpielwoche.Text() : QString();
}

// Returns the key directly, since this list has no entry for "no selection".
int TBoxofficeFilterForm::VerleihlandID() const
{
  return fUi->VerleihlandComboBox->ItemKey();
}

int TBoxofficeFilterForm::BezirkID() const
{
  return Auswahl(fUi->BezirkComboBox);
}

int TBoxofficeFilterForm::OrtID() const
{
  return Auswahl(fUi->OrtComboBox);
}

int TBoxofficeFilterForm::FilmID() const
{
  return Auswahl(fUi->FilmComboBox);
}

int TBoxofficeFilterForm::KonzernID() const
{
  return Auswahl(fUi->KonzernComboBox);
}

int TBoxofficeFilterForm::BearbeiterID() const
{
  return Auswahl(fUi->BearbeiterComboBox);
}

// Besides the no-selection entry, a record with a negative key is also reported as -1.
int TBoxofficeFilterForm::FilmlagerID() const
{
  const int key = fUi->FilmlagerComboBox->currentIndex() <= 0 ? -1 : fUi->FilmlagerComboBox->ItemKey();
  return key < 0 ? -1 : key;
}

bool TBoxofficeFilterForm::NurFehlendeZahlen() const
{
  return fUi->CheckBox->isChecked();
}

bool TBoxofficeFilterForm::OffeneAusblenden() const
{
  return fUi->OffeneCheckBox->isChecked();
}

// The result is the entry's position in the form, starting at 0, so reordering the entries changes
// what callers receive.
int TBoxofficeFilterForm::Sortierung() const
{
  return fUi->SortierungComboBox->currentIndex();
}
