/*
 * Edits a dispatch of advertising material for a film, in one of two layouts. With EinsatzID below
 * 1 it is free, and place, operator, cinema, film and date are chosen by hand; otherwise it is
 * linked, and EinsatzLesen supplies them from the engagement. showEvent runs Anzeigen, which
 * builds the grid of kinds and then branches into NeuAnzeigen or BearbeitungAnzeigen. On saving,
 * BeforePost completes the record, and Post writes the row and then its lines through
 * ZeilenSchreiben. ControlsIgnoreChange silences the control handlers while code fills the
 * controls, and pinned values survive in ReklameMerker for the next new dispatch.
 */
#include "engagements/ReklameversandDatenUnit.h"

#include "engagements/EinsatzListeUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "shell/PostItListUnit.h"

#include "ui_ReklameversandDatenForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

namespace {

// Place and operator leave out keys up to 0 because their boxes offer a "<keine Auswahl>" entry of
// their own. The cinema list has no such filter, since its row with key 0 stands for "no cinema".
const QString kOrtSQL = QStringLiteral("SELECT OrtID ID, Ort Bezeichnung FROM Ort WHERE OrtID > 0 ORDER BY Ort");
const QString kBetreiberSQL = QStringLiteral(
    "SELECT BetreiberID ID, Betreiber Bezeichnung FROM Betreiber WHERE BetreiberID > 0 ORDER BY Betreiber");
const QString kTheaterSQL = QStringLiteral("SELECT TheaterID ID, Theater Bezeichnung FROM Theater ORDER BY Theater");
const QString kFilmSQL = QStringLiteral("SELECT FilmID ID, Kurztitel Bezeichnung FROM Film ORDER BY Kurztitel");
const QString kReklamelagerKeineAuswahl = QStringLiteral("<keine Auswahl>");

enum TReklameSpalte { kArt = 0, kAnzahl = 1, kNotiz = 2 };

// A cell without an item reads as empty text, so callers need no null check of their own.
QString Zelle(const QTableWidget* grid, int row, int column)
{
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

// An existing item is reused, which keeps its flags and data; a new one passes into the ownership
// of the grid.
void SetzeZelle(QTableWidget* grid, int row, int column, const QString& text)
{
  if (QTableWidgetItem* item = grid->item(row, column))
    item->setText(text);
  else
    grid->setItem(row, column, new QTableWidgetItem(text));
}

// An invalid date gives empty text, so a missing date leaves its label blank.
QString Tag(const QDate& datum)
{
  return datum.isValid() ? EinsatzTagText(QDateTime(datum, QTime())) : QString();
}

// A list narrowed to one key (or a condition) and that key chosen.
void ListeSetzen(TnoxComboBox* box, const QString& sql, int key)
{
  box->SetListSQL(sql);
  box->FillList();
  // A negative key leaves the selection to the caller, as OrtGewaehlt needs it. 0 is a real key
  // here and is set.
  if (key >= 0)
    box->SetItemKey(key);
}

} // namespace

TReklameversandDatenForm::TReklameversandDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::ReklameversandDatenPanel>())
{
  setObjectName(QStringLiteral("ReklameversandDatenForm"));
  setWindowTitle(QStringLiteral("Reklameversand"));
  // Stays up until the end of the constructor, so that filling the controls neither runs queries
  // nor changes pinned values.
  ControlsIgnoreChange = true;
  fUi->setupUi(ContentPanel());
  resize(600, 780);
  fUi->ReklameEmpfaengerRadioGroup->SetItems({QStringLiteral("Betreiber"), QStringLiteral("Theater")});
  // Index and value run in opposite directions: index 0 is Betreiber with value 1, index 1 is
  // Theater with value 0. NeuAnzeigen and the pin work with the index, so SetItemIndex(1) picks
  // Theater.
  fUi->ReklameEmpfaengerRadioGroup->SetValues({QStringLiteral("1"), QStringLiteral("0")});
  for (TnoxComboBox* box : {fUi->OrtIDComboBox, fUi->BetreiberIDComboBox}) {
    box->SetShowNoSelection(true);
    box->SetNoSelectionDisplayString(kReklamelagerKeineAuswahl);
    box->SetMandatory(false);
  }
  fUi->OrtIDComboBox->SetListSQL(kOrtSQL);
  fUi->BetreiberIDComboBox->SetListSQL(kBetreiberSQL);
  fUi->TheaterIDComboBox->SetListSQL(kTheaterSQL);
  fUi->FilmIDComboBox->SetListSQL(kFilmSQL);
  fUi->FilmIDComboBox->SetMandatory(true);

  QTableWidget* grid = fUi->StringGrid;
  grid->setColumnCount(3);
  grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Anzahl"), QStringLiteral("Notiz")});
  grid->verticalHeader()->setVisible(false);
  grid->setColumnWidth(kArt, 100);
  grid->setColumnWidth(kAnzahl, 100);
  grid->setColumnWidth(kNotiz, 200);
  grid->horizontalHeader()->setStretchLastSection(true);
  // Today is only the starting value; a pinned date, the stored one or the computed delivery day
  // replaces it.
  fUi->TerminDateTimePicker->setDate(QDate::currentDate());
  fUi->TerminAnzeigeLabel->hide();

  // Druckdatum is read here but written by neither of the statements below. BearbeitungAnzeigen
  // uses it to block changes to a printed dispatch.
  QuerySQL = QStringLiteral("SELECT ReklameversandID, EinsatzID, FilmID, BetreiberID, TheaterID, Notiz, Termin, Tage, "
                            "ReklameEmpfaenger, Bearbeitung, Druckdatum FROM Reklameversand "
                            "WHERE ReklameversandID = :ID");
  InsertSQL =
      QStringLiteral("INSERT INTO Reklameversand (Bearbeitung, EinsatzID, FilmID, BetreiberID, TheaterID, Notiz, "
                     "Termin, Tage, ReklameEmpfaenger) VALUES (:Bearbeitung, :EinsatzID, :FilmID, :BetreiberID, "
                     ":TheaterID, :Notiz, :Termin, :Tage, :ReklameEmpfaenger)");
  // Bearbeitung keeps the moment of the creation
  ModifySQL = QStringLiteral("UPDATE Reklameversand SET EinsatzID = :EinsatzID, FilmID = :FilmID, BetreiberID = "
                             ":BetreiberID, TheaterID = :TheaterID, Notiz = :Notiz, Tage = :Tage, Termin = :Termin, "
                             "ReklameEmpfaenger = :ReklameEmpfaenger WHERE ReklameversandID = :OLD_ReklameversandID");
  SetTablename(QStringLiteral("Reklameversand"));
  // a quantity that is not a whole number stops the save before anything is written
  OnValidate = [this](QObject*, bool& isValid, QString& errorText) {
    // Only the verdict and the error text count here. The rows are dropped, and Post reads them
    // from the grid again.
    std::vector<TZeile> zeilen;
    isValid = ZeilenLesen(zeilen, errorText);
  };

  fUi->OrtIDComboBox->OnExitChange = [this](QObject*) {
    if (!ControlsIgnoreChange)
      OrtGewaehlt();
  };
  // The cinema list is emptied as soon as the user picks another operator, so that no cinema of
  // the previous one stays selected. The new list is loaded when the box is left. QComboBox emits
  // activated for user choices only.
  connect(fUi->BetreiberIDComboBox, &QComboBox::activated, this, [this] {
    if (!ControlsIgnoreChange)
      fUi->TheaterIDComboBox->ClearList();
  });
  fUi->BetreiberIDComboBox->OnExitChange = [this](QObject*) {
    if (!ControlsIgnoreChange)
      BetreiberGewaehlt();
  };
  // Follows each change of the index to keep the note panels current, whereas the operator is
  // adjusted only once the box is left.
  connect(fUi->TheaterIDComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!ControlsIgnoreChange)
      TheaterGeaendert();
  });
  fUi->TheaterIDComboBox->OnExitChange = [this](QObject*) {
    if (!ControlsIgnoreChange)
      TheaterVerlassen();
  };
  fUi->FilmIDComboBox->OnExitChange = [this](QObject*) {
    if (!ControlsIgnoreChange)
      FilmGewaehlt();
  };
  connect(fUi->TageSpinEdit, &QSpinBox::valueChanged, this, [this] {
    if (!ControlsIgnoreChange)
      LieferdatumAnzeigen();
  });
  // toggled also fires when code calls setChecked. Without the flag, resetting the pins in
  // Anzeigen would pass through PinGeaendert and wipe the remembered values.
  for (QToolButton* pin : {fUi->OrtSpeedButton, fUi->BetreiberSpeedButton, fUi->FilmSpeedButton, fUi->TerminSpeedButton,
                           fUi->EmpfaengerSpeedButton, fUi->TageSpeedButton})
    connect(pin, &QToolButton::toggled, this, [this, pin](bool gedrueckt) {
      if (!ControlsIgnoreChange)
        PinGeaendert(pin, gedrueckt);
    });
  connect(fUi->StandardButton, &QPushButton::clicked, this, &TReklameversandDatenForm::StandardButtonClick);
  InitBasisForm();
  ControlsIgnoreChange = false;
}

TReklameversandDatenForm::~TReklameversandDatenForm() = default;

// ---- showing -------------------------------------------------------------------------------------

void TReklameversandDatenForm::showEvent(QShowEvent* event)
{
  ControlsIgnoreChange = true;
  TnoxDatenBasisForm::showEvent(event);
  // A spontaneous show comes from the window system, for example on restoring a minimised window.
  // Filling the controls again would discard what the user has typed, so only the flag is lowered.
  if (event->spontaneous()) {
    ControlsIgnoreChange = false;
    return;
  }
  RunStep([&] { Anzeigen(); });
  // the free and linked layouts show other controls: place them before the first paint
  ContentPanel()->layout()->activate();
  ControlsIgnoreChange = false;
}

// Resets the pins, builds the grid and then branches by mode. The pins start hidden and only
// NeuAnzeigen shows those that fit, so an existing dispatch offers none.
void TReklameversandDatenForm::Anzeigen()
{
  for (QToolButton* pin : {fUi->OrtSpeedButton, fUi->BetreiberSpeedButton, fUi->FilmSpeedButton, fUi->TerminSpeedButton,
                           fUi->EmpfaengerSpeedButton, fUi->TageSpeedButton}) {
    pin->setChecked(false);
    pin->hide();
  }
  // Must come before either branch, because GridFuellen only fills rows that already exist.
  GridAufbauen();
  if (Modus() == bmNeuaufnahme)
    NeuAnzeigen();
  else
    BearbeitungAnzeigen();
}

// Makes one row per kind, with the key under Qt::UserRole of the first cell and that cell locked
// against editing. GridFuellen and ZeilenLesen use this item without a null check, so no row may
// be left without it.
void TReklameversandDatenForm::GridAufbauen()
{
  QTableWidget* grid = fUi->StringGrid;
  grid->setRowCount(0);
  QSqlQuery arten =
      noxGlobals->Run(QStringLiteral("SELECT ReklameartID, Reklameart FROM Reklameart ORDER BY Reklameart"));
  while (arten.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* art = new QTableWidgetItem(arten.value(1).toString());
    art->setData(Qt::UserRole, arten.value(0).toInt());
    art->setFlags(art->flags() & ~Qt::ItemIsEditable);
    grid->setItem(row, kArt, art);
    SetzeZelle(grid, row, kAnzahl, QString());
    SetzeZelle(grid, row, kNotiz, QString());
  }
}

// Quantities and notes per kind from `sql` (columns ReklameartID, Anzahl, Notiz; parameter: the
// film or the dispatch); kinds without a row are emptied.
void TReklameversandDatenForm::GridFuellen(const QString& sql, int id)
{
  QHash<int, std::pair<QString, QString>> werte;
  QSqlQuery query = noxGlobals->Run(sql, {id});
  while (query.next())
    werte.insert(query.value(QStringLiteral("ReklameartID")).toInt(),
                 {query.value(QStringLiteral("Anzahl")).toString(), query.value(QStringLiteral("Notiz")).toString()});
  QTableWidget* grid = fUi->StringGrid;
  for (int row = 0; row < grid->rowCount(); ++row) {
    // For a missing key, value() returns a pair of empty strings, and that is what empties a kind.
    // If the query returns only kind 2 with 50, kinds 1 and 3 are blanked; a returned kind that
    // the grid lacks is ignored.
    const auto wert = werte.value(grid->item(row, kArt)->data(Qt::UserRole).toInt());
    SetzeZelle(grid, row, kAnzahl, wert.first);
    SetzeZelle(grid, row, kNotiz, wert.second);
  }
}

void TReklameversandDatenForm::NeuAnzeigen()
{
  // The remembered values belong to the given globals. -1 means not pinned for keys, index and
  // days, an invalid date for the delivery day.
  TReklameMerker& g = ReklameMerker.For(*noxGlobals);
  fUi->EmpfaengerSpeedButton->show();
  const bool verknuepft = EinsatzID >= 1;
  if (!verknuepft) {
    for (QToolButton* pin :
         {fUi->OrtSpeedButton, fUi->BetreiberSpeedButton, fUi->TerminSpeedButton, fUi->FilmSpeedButton})
      pin->show();
    if (g.ReklameTermin.isValid())
      fUi->TerminDateTimePicker->setDate(g.ReklameTermin);
    // The order matters: OrtGewaehlt reloads operators and cinemas, and BetreiberGewaehlt reloads
    // cinemas, so an operator set before the place would be lost. The handlers are called directly
    // because ControlsIgnoreChange keeps the controls from doing it.
    if (g.ReklameOrtID >= 0) {
      fUi->OrtIDComboBox->SetItemKey(g.ReklameOrtID);
      OrtGewaehlt();
    }
    if (g.ReklameBetreiberID >= 0) {
      fUi->BetreiberIDComboBox->SetItemKey(g.ReklameBetreiberID);
      BetreiberGewaehlt();
    }
    if (g.ReklameFilmID >= 0) {
      fUi->FilmIDComboBox->SetItemKey(g.ReklameFilmID);
      FilmGewaehlt();
    }
    LayoutSetzen(false);
    // A null button marks a value that is not pinned. Buttons are checked and controls locked only
    // now, after the values are in place.
    const std::pair<QToolButton*, QWidget*> gemerkt[] = {
        {g.ReklameTermin.isValid() ? fUi->TerminSpeedButton : nullptr, fUi->TerminDateTimePicker},
        {g.ReklameOrtID >= 0 ? fUi->OrtSpeedButton : nullptr, fUi->OrtIDComboBox},
        {g.ReklameBetreiberID >= 0 ? fUi->BetreiberSpeedButton : nullptr, fUi->BetreiberIDComboBox},
        {g.ReklameFilmID >= 0 ? fUi->FilmSpeedButton : nullptr, fUi->FilmIDComboBox}};
    for (const auto& [pin, control] : gemerkt)
      if (pin) {
        pin->setChecked(true);
        control->setEnabled(false);
      }
  } else {
    fUi->TageSpeedButton->show();
    EinsatzLesen();
    // The days must be set before EinsatzAnzeigen, which computes the delivery day from them.
    if (g.ReklameTage >= 0)
      fUi->TageSpinEdit->setValue(g.ReklameTage);
    LayoutSetzen(true);
    EinsatzAnzeigen();
    GridFuellen(QStringLiteral("SELECT ReklameartID, Anzahl, Notiz FROM FilmReklameDetail WHERE FilmID = ?"),
                fEinsatzFilmID);
  }
  if (g.ReklameEmpfaenger >= 0) {
    fUi->ReklameEmpfaengerRadioGroup->SetItemIndex(g.ReklameEmpfaenger);
    fUi->EmpfaengerSpeedButton->setChecked(true);
    fUi->ReklameEmpfaengerRadioGroup->setEnabled(false);
  } else {
    // Without a pinned choice the recipient is Theater, the entry at index 1.
    fUi->ReklameEmpfaengerRadioGroup->SetItemIndex(1);
  }
  if (verknuepft && g.ReklameTage >= 0) {
    fUi->TageSpeedButton->setChecked(true);
    fUi->TageSpinEdit->setEnabled(false);
  }
  FokusSetzen();
}

// Fills the dialog from the stored record. Whether the dispatch is free or linked is decided by
// the record's EinsatzID and not by the value the form was opened with.
void TReklameversandDatenForm::BearbeitungAnzeigen()
{
  const QSqlRecord& record = Record();
  EinsatzID = record.value(QStringLiteral("EinsatzID")).toInt();
  if (EinsatzID < 1) {
    fUi->TerminDateTimePicker->setDate(record.value(QStringLiteral("Termin")).toDate());
    const int theater = record.value(QStringLiteral("TheaterID")).toInt();
    // Reloads the cinemas for the operator in the box and selects key 0, so the stored cinema can
    // only be set afterwards.
    BetreiberGewaehlt();
    fUi->TheaterIDComboBox->SetItemKey(theater);
    LayoutSetzen(false);
  } else {
    EinsatzLesen();
    fUi->TageSpinEdit->setValue(record.value(QStringLiteral("Tage")).toInt());
    LayoutSetzen(true);
    EinsatzAnzeigen();
    // the operator chosen for this dispatch, not the engagement's
    fUi->BetreiberIDComboBox->SetItemKey(record.value(QStringLiteral("BetreiberID")).toInt());
  }
  // An existing dispatch shows its own lines; the film's defaults are not consulted here.
  GridFuellen(QStringLiteral("SELECT ReklameartID, Anzahl, Notiz FROM ReklameversandDetail WHERE ReklameversandID = ?"),
              ID());
  // A print date means the dispatch has gone out on paper: the OK button is disabled and the title
  // says why.
  if (!record.value(QStringLiteral("Druckdatum")).isNull()) {
    OKButton()->setEnabled(false);
    setWindowTitle(QStringLiteral("Keine Bearbeitung, da bereits gedruckt"));
  }
  fUi->StringGrid->setFocus();
}

// Copies the engagement's values into the members that EinsatzAnzeigen, LieferdatumAnzeigen and
// BeforePost work with, so it has to run before them for a linked dispatch.
void TReklameversandDatenForm::EinsatzLesen()
{
  QSqlQuery einsatz =
      noxGlobals->Run(QStringLiteral("SELECT EinsatzID, TBStatusNeu, TBAnzeige, BetreiberID, TheaterID, OrtID, "
                                     "FilmID, TerminVon, Spielwoche FROM qryEinsatz WHERE EinsatzID = ?"),
                      {EinsatzID});
  // A missing engagement raises an error, which leaves Anzeigen at once and is handled by the
  // RunStep in showEvent.
  if (!einsatz.next())
    throw ENoxError(QStringLiteral("Einsatz ") + QString::number(EinsatzID) + QStringLiteral(" nicht vorhanden"));
  const QSqlRecord r = einsatz.record();
  fTBAnzeige = r.value(QStringLiteral("TBAnzeige")).toString();
  fEinsatzBetreiberID = r.value(QStringLiteral("BetreiberID")).toInt();
  fEinsatzTheaterID = r.value(QStringLiteral("TheaterID")).toInt();
  fEinsatzOrtID = r.value(QStringLiteral("OrtID")).toInt();
  fEinsatzFilmID = r.value(QStringLiteral("FilmID")).toInt();
  fTerminVon = r.value(QStringLiteral("TerminVon")).toDate();
  fSpielwoche = r.value(QStringLiteral("Spielwoche")).toDate();
}

// Place and film get a list of just the engagement's entry and are locked. The operator keeps the
// full list and stays selectable, since a dispatch may go to another one. Needs EinsatzLesen first
// and the days already in the spin box.
void TReklameversandDatenForm::EinsatzAnzeigen()
{
  fUi->TBAnzeigeLabel->setText(fTBAnzeige);
  ListeSetzen(fUi->OrtIDComboBox,
              QStringLiteral("SELECT OrtID ID, Ort Bezeichnung FROM Ort WHERE OrtID = ")
                  + QString::number(fEinsatzOrtID),
              fEinsatzOrtID);
  fUi->OrtIDComboBox->setEnabled(false);
  ListeSetzen(fUi->BetreiberIDComboBox, kBetreiberSQL, fEinsatzBetreiberID);
  ListeSetzen(fUi->TheaterIDComboBox,
              QStringLiteral("SELECT TheaterID ID, Theater Bezeichnung FROM Theater WHERE TheaterID = ")
                  + QString::number(fEinsatzTheaterID),
              fEinsatzTheaterID);
  ListeSetzen(fUi->FilmIDComboBox,
              QStringLiteral("SELECT FilmID ID, Titel Bezeichnung FROM Film WHERE FilmID = ")
                  + QString::number(fEinsatzFilmID),
              fEinsatzFilmID);
  fUi->FilmIDComboBox->setEnabled(false);
  fUi->TerminVonLabel->setText(Tag(fTerminVon));
  fUi->SpielwocheLabel->setText(Tag(fSpielwoche));
  LieferdatumAnzeigen();
}

// A free dispatch has an editable date, a linked one a label with the computed day; only one of
// the two is visible.
void TReklameversandDatenForm::LayoutSetzen(bool verknuepft)
{
  fUi->EinsatzGroupBox->setVisible(verknuepft);
  fUi->TerminDateTimePicker->setVisible(!verknuepft);
  fUi->TerminAnzeigeLabel->setVisible(verknuepft);
}

// The delivery day is the engagement's start minus the lead time: a start on 20 March with 14 days
// gives 6 March. Without a valid start both controls keep what they show.
void TReklameversandDatenForm::LieferdatumAnzeigen()
{
  if (!fTerminVon.isValid())
    return;
  const QDate lieferung = fTerminVon.addDays(-fUi->TageSpinEdit->value());
  fUi->TerminAnzeigeLabel->setText(Tag(lieferung));
  fUi->TerminDateTimePicker->setDate(lieferung);
}

// Puts the cursor on the first input still open, skipping pinned and therefore disabled ones. With
// place and operator pinned, a free dispatch starts at the cinema. A linked one has the days as
// its only candidate.
void TReklameversandDatenForm::FokusSetzen()
{
  if (EinsatzID >= 1) {
    if (fUi->TageSpinEdit->isEnabled())
      fUi->TageSpinEdit->setFocus();
    return;
  }
  for (QWidget* control :
       {static_cast<QWidget*>(fUi->OrtIDComboBox), static_cast<QWidget*>(fUi->BetreiberIDComboBox),
        static_cast<QWidget*>(fUi->TheaterIDComboBox), static_cast<QWidget*>(fUi->FilmIDComboBox),
        static_cast<QWidget*>(fUi->TerminDateTimePicker), static_cast<QWidget*>(fUi->ReklameEmpfaengerRadioGroup)})
    if (control->isEnabled()) {
      control->setFocus();
      return;
    }
}

// ---- lists ---------------------------------------------------------------------------------------

void TReklameversandDatenForm::OrtGewaehlt()
{
  // Without a place the lists stay as they are.
  const int ort = fUi->OrtIDComboBox->ItemKey();
  if (ort <= 0)
    return;
  const QString bedingung = QStringLiteral(" FROM qryTheater WHERE OrtID = ") + QString::number(ort);
  // DISTINCT is needed because an operator with several cinemas in the place would otherwise
  // appear once for each.
  ListeSetzen(fUi->BetreiberIDComboBox,
              QStringLiteral("SELECT DISTINCT BetreiberID ID, Betreiber Bezeichnung") + bedingung
                  + QStringLiteral(" AND BetreiberID > 0 ORDER BY Bezeichnung"),
              -1);
  // Index 0 is the "<keine Auswahl>" entry, so 1 is the first real operator. The cinema list below
  // still covers the whole place and is not narrowed to this operator.
  fUi->BetreiberIDComboBox->SelectItem(fUi->BetreiberIDComboBox->ListCount() > 0 ? 1 : 0);
  ListeSetzen(
      fUi->TheaterIDComboBox,
      QStringLiteral("SELECT TheaterID ID, Theater Bezeichnung") + bedingung + QStringLiteral(" ORDER BY Theater"), -1);
}

// Narrows the cinemas to the operator in the box; operator 12 gives BetreiberID = 12 OR TheaterID
// = 0. Without an operator the full list returns. Either way key 0 is selected afterwards, so
// callers set a particular cinema only after this call.
void TReklameversandDatenForm::BetreiberGewaehlt()
{
  const int betreiber = fUi->BetreiberIDComboBox->ItemKey();
  fUi->TheaterIDComboBox->ClearList();
  // the cinema with key 0 ("no cinema") stays available
  ListeSetzen(fUi->TheaterIDComboBox,
              betreiber > 0
                  ? QStringLiteral("SELECT TheaterID ID, Theater Bezeichnung FROM Theater WHERE BetreiberID = ")
                        + QString::number(betreiber) + QStringLiteral(" OR TheaterID = 0 ORDER BY Theater")
                  : kTheaterSQL,
              0);
}

// Passes the chosen cinema to the note panels, if there are any. The operator is looked up from
// the cinema and not taken from the box, which may still show another one at this moment. No
// selection or a negative key is passed on as 0.
void TReklameversandDatenForm::TheaterGeaendert()
{
  TPostItList* panels = TPostItList::Current();
  if (!panels)
    return;
  const int theater = fUi->TheaterIDComboBox->currentIndex() < 0 ? 0 : fUi->TheaterIDComboBox->ItemKey();
  panels->SetTheaterID(std::max(0, theater));
  panels->SetBetreiberID(
      theater > 0 ? ExecSQL(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {theater}) : 0);
  panels->SetHausID(0);
}

// Sets the operator box to the operator of the chosen cinema, so the two agree even if the cinema
// was picked from the full list. Without a real cinema the operator is left alone.
void TReklameversandDatenForm::TheaterVerlassen()
{
  const int theater = fUi->TheaterIDComboBox->currentIndex() < 0 ? 0 : fUi->TheaterIDComboBox->ItemKey();
  if (theater <= 0)
    return;
  fUi->BetreiberIDComboBox->SetItemKey(
      ExecSQL(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {theater}));
}

// Replaces the grid contents with the film's defaults. Quantities and notes typed before are lost,
// also for kinds without a default.
void TReklameversandDatenForm::FilmGewaehlt()
{
  GridFuellen(QStringLiteral("SELECT ReklameartID, Anzahl, Notiz FROM FilmReklameDetail WHERE FilmID = ?"),
              fUi->FilmIDComboBox->ItemKey());
}

// Compares the exact text of the first column and returns the first match, or -1 if there is none.
int TReklameversandDatenForm::GridZeile(const QString& reklameart) const
{
  for (int row = 0; row < fUi->StringGrid->rowCount(); ++row)
    if (Zelle(fUi->StringGrid, row, kArt) == reklameart)
      return row;
  return -1;
}

void TReklameversandDatenForm::PinGeaendert(QToolButton* button, bool gedrueckt)
{
  TReklameMerker& g = ReklameMerker.For(*noxGlobals);
  // Pinning locks the control and stores its current value; releasing unlocks it and stores -1.
  // Pinning 14 days makes the next new linked dispatch start with 14. Releasing leaves the value
  // in the control.
  auto merken = [gedrueckt](QWidget* control, int& wert, int aktuell) {
    control->setEnabled(!gedrueckt);
    wert = gedrueckt ? aktuell : -1;
  };
  if (button == fUi->OrtSpeedButton)
    merken(fUi->OrtIDComboBox, g.ReklameOrtID, fUi->OrtIDComboBox->ItemKey());
  else if (button == fUi->BetreiberSpeedButton)
    merken(fUi->BetreiberIDComboBox, g.ReklameBetreiberID, fUi->BetreiberIDComboBox->ItemKey());
  else if (button == fUi->FilmSpeedButton)
    merken(fUi->FilmIDComboBox, g.ReklameFilmID, fUi->FilmIDComboBox->ItemKey());
  else if (button == fUi->EmpfaengerSpeedButton)
    merken(fUi->ReklameEmpfaengerRadioGroup, g.ReklameEmpfaenger, fUi->ReklameEmpfaengerRadioGroup->ItemIndex());
  else if (button == fUi->TageSpeedButton)
    merken(fUi->TageSpinEdit, g.ReklameTage, fUi->TageSpinEdit->value());
  else if (button == fUi->TerminSpeedButton) {
    // A date has no -1, so an invalid QDate stands for "not pinned", which NeuAnzeigen tests with
    // isValid.
    fUi->TerminDateTimePicker->setEnabled(!gedrueckt);
    g.ReklameTermin = gedrueckt ? fUi->TerminDateTimePicker->date() : QDate();
  }
}

// ---- saving --------------------------------------------------------------------------------------

bool TReklameversandDatenForm::ZeilenLesen(std::vector<TZeile>& zeilen, QString& fehler) const
{
  // Rows are appended and the vector is not cleared, so callers pass an empty one. After a false
  // it may already hold the rows before the faulty one.
  const QTableWidget* grid = fUi->StringGrid;
  for (int row = 0; row < grid->rowCount(); ++row) {
    const QString text = Zelle(grid, row, kAnzahl).trimmed();
    bool ok = true;
    // An empty cell counts as 0. "12" gives 12, while "2,5", letters or a number too large for int
    // clear ok and end in the error text.
    const int anzahl = text.isEmpty() ? 0 : text.toInt(&ok);
    if (!ok || anzahl < 0) {
      fehler = QStringLiteral("Die Anzahl bei \"") + Zelle(grid, row, kArt)
               + QStringLiteral("\" ist keine ganze Zahl: ") + text;
      return false;
    }
    // Rows with quantity 0 are included, because ZeilenSchreiben needs them to delete lines that
    // were emptied.
    zeilen.push_back({grid->item(row, kArt)->data(Qt::UserRole).toInt(), anzahl, Zelle(grid, row, kNotiz)});
  }
  return true;
}

void TReklameversandDatenForm::BeforePost()
{
  QSqlRecord& record = EditRecord();
  // Set on each save, but only InsertSQL has a parameter for it, so a later change does not alter
  // the stored moment.
  record.setValue(QStringLiteral("Bearbeitung"), GetServerDateTime(true));
  // Negative keys stand for no valid choice and are stored as 0.
  for (const char* feld : {"BetreiberID", "TheaterID"})
    if (record.value(QString::fromLatin1(feld)).toInt() < 0)
      record.setValue(QString::fromLatin1(feld), 0);
  if (EinsatzID < 1) {
    record.setValue(QStringLiteral("EinsatzID"), 0);
    // Termin has two meanings. For a free dispatch it is the chosen date, with Tage 0. For a
    // linked one it is the engagement's start, and the delivery day follows as Termin minus Tage:
    // 20 March and 14 are stored, not 6 March.
    record.setValue(QStringLiteral("Termin"), fUi->TerminDateTimePicker->date());
    record.setValue(QStringLiteral("Tage"), 0);
  } else {
    record.setValue(QStringLiteral("EinsatzID"), EinsatzID);
    record.setValue(QStringLiteral("Termin"), fTerminVon);
    record.setValue(QStringLiteral("Tage"), fUi->TageSpinEdit->value());
  }
}

// The dispatch row and its lines in the dialog's one transaction: a failing line rolls back all.
bool TReklameversandDatenForm::Post()
{
  std::vector<TZeile> zeilen;
  QString fehler;
  // Read before the base class writes, so an invalid quantity throws while the database is still
  // untouched.
  if (!ZeilenLesen(zeilen, fehler))
    throw ENoxError(fehler);
  if (!TnoxDatenBasisForm::Post())
    return false;
  // The lines need the key of their dispatch row, and for a new one it exists only after the base
  // class has inserted that row.
  ZeilenSchreiben(Modus() == bmNeuaufnahme ? NewID() : ID(), zeilen);
  return true;
}

void TReklameversandDatenForm::ZeilenSchreiben(int reklameversandID, const std::vector<TZeile>& zeilen) const
{
  // Without a valid key there is no dispatch to attach lines to.
  if (reklameversandID <= 0)
    return;
  // One upsert serves new and existing lines, which relies on a unique key over dispatch and kind.
  // A stored 50 changed to 30 is updated to 30; a cleared cell deletes the line.
  for (const TZeile& zeile : zeilen) {
    // a kind without quantity has no line: an emptied quantity deletes it, a note alone is dropped
    if (zeile.Anzahl == 0)
      ExecSQLCommand(QStringLiteral("DELETE FROM ReklameversandDetail WHERE ReklameversandID = ? AND ReklameartID = ?"),
                     {reklameversandID, zeile.ReklameartID});
    else
      ExecSQLCommand(QStringLiteral("INSERT INTO ReklameversandDetail (ReklameversandID, ReklameartID, Anzahl, Notiz) "
                                    "VALUES (?, ?, ?, ?) ON CONFLICT (ReklameversandID, ReklameartID) "
                                    "DO UPDATE SET Anzahl = EXCLUDED.Anzahl, Notiz = EXCLUDED.Notiz"),
                     {reklameversandID, zeile.ReklameartID, zeile.Anzahl, zeile.Notiz});
  }
}

// Stores the grid as the defaults of the selected film, the same rows that FilmGewaehlt and
// NeuAnzeigen load later. It does not touch the dispatch itself.
void TReklameversandDatenForm::StandardButtonClick()
{
  const int film = fUi->FilmIDComboBox->currentIndex() < 0 ? 0 : fUi->FilmIDComboBox->ItemKey();
  if (film <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte wählen Sie einen Film aus."));
    return;
  }
  std::vector<TZeile> zeilen;
  QString fehler;
  // Invalid input is reported here directly, before the existing defaults are deleted.
  if (!ZeilenLesen(zeilen, fehler)) {
    noxFormServices().ShowMessage(fehler);
    return;
  }
  RunStep([&] {
    // the film's defaults are replaced whole, apart from the dialog's own save
    TTransactionScope transaction(*noxGlobals);
    // Deleting first also removes defaults for kinds whose quantity is now empty. Commit is the
    // last step, so a failing insert never reaches it.
    ExecSQLCommand(QStringLiteral("DELETE FROM FilmReklameDetail WHERE FilmID = ?"), {film});
    for (const TZeile& zeile : zeilen)
      if (zeile.Anzahl != 0)
        ExecSQLCommand(QStringLiteral("INSERT INTO FilmReklameDetail (FilmID, ReklameartID, Anzahl, Notiz) "
                                      "VALUES (?, ?, ?, ?)"),
                       {film, zeile.ReklameartID, zeile.Anzahl, zeile.Notiz});
    transaction.Commit();
  });
}
