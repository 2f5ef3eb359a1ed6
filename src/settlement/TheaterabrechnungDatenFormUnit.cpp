/*
 * Shows one settlement row in four pick lists and gives the base form the statements to read and
 * write it. The constructor only prepares the lists and connects the handlers; filling waits for
 * the show event. Each cinema query is built from a town key and each screen query from a cinema
 * key, so the lists must be filled in that order. ControlsIgnoreChange is set while code fills or
 * clears them, which keeps the handlers for user changes quiet.
 */
#include "settlement/TheaterabrechnungDatenFormUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxRunStep.h"

#include "ui_TheaterabrechnungDatenForm.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QShowEvent>

namespace {

const QString kFilmSQL = QStringLiteral(
    "SELECT FilmID ID, Kurztitel Bezeichnung FROM VirtualFilm  ORDER BY Bezeichnung COLLATE noxCOLLATION ");
const QString kOrtSQL =
    QStringLiteral("SELECT OrtID ID, Ort Bezeichnung FROM VirtualOrt  ORDER BY Bezeichnung COLLATE noxCOLLATION,OrtID");
const QString kTheaterSQL = QStringLiteral(" SELECT TheaterID AS ID,  Theater AS Bezeichnung FROM VirtualTheater WHERE "
                                           "OrtID = %1 ORDER BY Bezeichnung COLLATE noxCOLLATION,TheaterID");
// Sorted by the bare name, so the seat count in the label does not affect the order. A screen
// "Saal 1" with 120 seats reads "Saal 1 (120 Pl.)"; a NULL seat count reads as 0.
const QString kHausSQL = QStringLiteral(
    " SELECT HausID AS ID, Haus || ' (' || CAST(COALESCE(Sitze,0) AS VARCHAR(4)) || ' Pl.)' AS Bezeichnung FROM "
    "VirtualHaus  WHERE TheaterID = %1 ORDER BY Haus COLLATE noxCOLLATION,HausID");

// A list of the dialog: the list is read when the dialog says so, and a choice is mandatory.
void Vorbereiten(TnoxComboBox* box, TnoxVirtualTable* cache, const QString& sql)
{
  box->SetVirtualTable(cache);
  box->SetListSQL(sql);
  box->SetSkipListAutoFill(true);
  box->SetShowNoSelection(true);
  box->SetNoSelectionDisplayString(QStringLiteral("<keine Auswahl>"));
  box->SetMandatory(true);
}

// Reads the list and chooses `key`; -1 chooses the first entry after the no-selection entry.
void Fuellen(TnoxComboBox* box, const QString& sql, int key)
{
  box->SetListSQL(sql);
  box->FillList();
  // Key 0 counts as a key here; only a negative one picks the first entry. If the query returned
  // no rows, the no-selection entry stays chosen.
  if (key >= 0)
    box->SetItemKey(key);
  else if (box->count() > 1)
    box->setCurrentIndex(1);
  else
    box->setCurrentIndex(0);
}

} // namespace

TTheaterabrechnungDatenForm::TTheaterabrechnungDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::TheaterabrechnungDatenPanel>())
{
  setObjectName(QStringLiteral("TheaterabrechnungDatenForm"));
  setWindowTitle(QStringLiteral("Theaterabrechnung"));
  fUi->setupUi(ContentPanel());
  TnoxGlobals* session = noxGlobals;
  Vorbereiten(fUi->FilmIDComboBox, session ? session->VTFilm : nullptr, kFilmSQL);
  Vorbereiten(fUi->OrtComboBox, session ? session->VTOrt : nullptr, kOrtSQL);
  // Cinema and screen get their SQL only when filled, because it contains the key of the town or
  // cinema.
  Vorbereiten(fUi->TheaterIDComboBox, session ? session->VTTheater : nullptr, QString());
  Vorbereiten(fUi->HausIDComboBox, session ? session->VTHaus : nullptr, QString());

  // The save locks the statement's own row, so the dialog reads the table; the town comes from the
  // statement's cinema as the windows show it.
  QuerySQL = QStringLiteral("SELECT AbrechnungID,FilmID,(SELECT q.OrtID FROM qryTheaterAbrechnung q WHERE "
                            "q.AbrechnungID = Abrechnung.AbrechnungID) AS OrtID, TheaterID,HausID FROM Abrechnung \n"
                            "WHERE AbrechnungID = :ID");
  ModifySQL = QStringLiteral("UPDATE Abrechnung SET FilmID = :FilmID, TheaterID = :TheaterID, HausID = :HausID "
                             "WHERE AbrechnungID = :OLD_AbrechnungID");
  SetTablename(QStringLiteral("Abrechnung"));

  // The signal also fires when code changes the index, hence the flag. A change only empties the
  // dependent lists; the query for the new cinemas waits until the town is left.
  connect(fUi->OrtComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!ControlsIgnoreChange)
      OrtGeaendert();
  });
  fUi->OrtComboBox->OnExitChange = [this](QObject*) {
    if (!ControlsIgnoreChange)
      OrtVerlassen();
  };
  fUi->TheaterIDComboBox->OnExitChange = [this](QObject*) {
    if (!ControlsIgnoreChange)
      TheaterVerlassen();
  };
  InitBasisForm();
}

// Defined here because the unique_ptr needs the complete Ui class, which the header only
// forward-declares.
TTheaterabrechnungDatenForm::~TTheaterabrechnungDatenForm() = default;

void TTheaterabrechnungDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window; reloading then would discard the user's choices.
  if (!event->spontaneous())
    RunStep([this] { Anzeigen(); });
}

void TTheaterabrechnungDatenForm::Anzeigen()
{
  const QSqlRecord& zeile = Record();
  // The rollback restores the previous value on every way out, including an exception.
  const QScopedValueRollback<bool> ignorieren(ControlsIgnoreChange, true);
  // A NULL column becomes 0, not -1, so a statement without a film does not take the first-entry
  // branch.
  Fuellen(fUi->FilmIDComboBox, kFilmSQL, zeile.value(QStringLiteral("FilmID")).toInt());
  const int ortID = zeile.value(QStringLiteral("OrtID")).toInt();
  Fuellen(fUi->OrtComboBox, kOrtSQL, ortID);
  const int theaterID = zeile.value(QStringLiteral("TheaterID")).toInt();
  Fuellen(fUi->TheaterIDComboBox, kTheaterSQL.arg(ortID), theaterID);
  Fuellen(fUi->HausIDComboBox, kHausSQL.arg(theaterID), zeile.value(QStringLiteral("HausID")).toInt());
}

void TTheaterabrechnungDatenForm::TheaterFuellen(int ortID)
{
  const QScopedValueRollback<bool> ignorieren(ControlsIgnoreChange, true);
  RunStep([&] {
    Fuellen(fUi->TheaterIDComboBox, kTheaterSQL.arg(ortID), -1);
    // Must follow the cinema fill, since it reads the key just chosen there: if town 5 lists
    // cinema 12 first, the screens are queried with TheaterID = 12.
    Fuellen(fUi->HausIDComboBox, kHausSQL.arg(fUi->TheaterIDComboBox->ItemKey()), -1);
  });
}

void TTheaterabrechnungDatenForm::HausFuellen(int theaterID)
{
  const QScopedValueRollback<bool> ignorieren(ControlsIgnoreChange, true);
  RunStep([&] { Fuellen(fUi->HausIDComboBox, kHausSQL.arg(theaterID), -1); });
}

void TTheaterabrechnungDatenForm::OrtGeaendert()
{
  const QScopedValueRollback<bool> ignorieren(ControlsIgnoreChange, true);
  // Otherwise the previous town's cinemas could still be chosen under the new town.
  fUi->TheaterIDComboBox->ClearList();
  fUi->HausIDComboBox->ClearList();
}

void TTheaterabrechnungDatenForm::OrtVerlassen()
{
  TheaterFuellen(fUi->OrtComboBox->ItemKey());
}

void TTheaterabrechnungDatenForm::TheaterVerlassen()
{
  HausFuellen(fUi->TheaterIDComboBox->ItemKey());
}
