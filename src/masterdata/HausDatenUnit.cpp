/*
 * Sets up the edit dialog for one Haus row, with INSERT and UPDATE both built from a single column
 * list. showEvent preselects the cinema handed over by the opener and locks it if the dialog was
 * opened from there. On saving, CheckEingaben judges the typed text, while BeforePost fills gaps
 * in the record. The lock has to be renewed after each Post, because storing enables the controls
 * again.
 */
#include "masterdata/HausDatenUnit.h"

#include "framework/controls/TnoxCheckBox.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/forms/noxFormServices.h"

#include "ui_HausDatenForm.h"

#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtGui/QShowEvent>
#include <QtWidgets/QPushButton>

namespace {

// The columns written by both statements, each bound to a parameter of the same name. A column
// missing here is not saved. HausID is left out because it only identifies the row.
const char* const kHausSpalten[] = {
    "TheaterID",   "Haus",   "Sitze",     "ErstAuffuehrung", "DreiD",     "Digital", "DigitalText",
    "DVD",         "Bluray", "F35mm",     "Prolongation",    "RZ",        "RP",      "Haertefall",
    "Geschlossen", "FFANr",  "RZProzent", "RZBerechnungArt", "VPFFirmaID"};

// Gives "INSERT INTO Haus (TheaterID, Haus, ...) VALUES (:TheaterID, :Haus, ...)"; one loop fills
// both lists, so names and parameters cannot get out of step.
QString HausInsertStatement()
{
  QStringList spalten, werte;
  for (const char* spalte : kHausSpalten) {
    spalten << QString::fromLatin1(spalte);
    werte << QLatin1Char(':') + QString::fromLatin1(spalte);
  }
  return QStringLiteral("INSERT INTO Haus (%1) VALUES (%2)")
      .arg(spalten.join(QStringLiteral(", ")), werte.join(QStringLiteral(", ")));
}

// Gives "SET TheaterID = :TheaterID, Haus = :Haus, ..." and finds the row by the key it was loaded
// with.
QString HausModifyStatement()
{
  QStringList sets;
  for (const char* spalte : kHausSpalten)
    sets << QString::fromLatin1(spalte) + QStringLiteral(" = :") + QString::fromLatin1(spalte);
  return QStringLiteral("UPDATE Haus SET %1 WHERE HausID = :Old_HausID").arg(sets.join(QStringLiteral(", ")));
}

const QString kTheaterKontext = QStringLiteral("Theater");

} // namespace

THausDatenForm::THausDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::HausDatenPanel>())
{
  setObjectName(QStringLiteral("HausDatenForm"));
  setWindowTitle(QStringLiteral("Haus"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Haus WHERE HausID = :ID");
  InsertSQL = HausInsertStatement();
  ModifySQL = HausModifyStatement();
  SetTablename(QStringLiteral("Haus"));
  // "(kein Theater)" holds no screens.
  fUi->TheaterIDComboBox->SetListSQL(QStringLiteral("SELECT * from qryTheaterListe"));
  fUi->TheaterIDComboBox->SetShowID0(false);
  fUi->VPFFirmaIDComboBox->SetListSQL(
      QStringLiteral("SELECT VPFFirmaID ID, VPFFirma Bezeichnung FROM VPFFirma ORDER BY VPFFirma"));
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
  OnValidate = [this](QObject*, bool& isValid, QString& errorText) { CheckEingaben(isValid, errorText); };
  InitBasisForm();
}

THausDatenForm::~THausDatenForm() = default;

TnoxComboBox* THausDatenForm::TheaterIDComboBox() const
{
  return fUi->TheaterIDComboBox;
}

QPushButton* THausDatenForm::AbbruchButton() const
{
  return fUi->AbbruchButton;
}

void THausDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  if (event->spontaneous())
    return;
  // ID2 carries the cinema, with -1 for none. It is selected before the lock, so that a locked box
  // already shows the right cinema.
  if (ID2() != -1)
    fUi->TheaterIDComboBox->SetItemKey(ID2());
  SperreTheater();
  // A new screen starts without a VPF company: key 0 is the "none" row that BeforePost also falls
  // back to.
  if (Modus() == bmNeuaufnahme)
    fUi->VPFFirmaIDComboBox->SetItemKey(0);
}

// Opened from the cinema editor, the screen stays at its cinema.
void THausDatenForm::SperreTheater()
{
  if (Context() == kTheaterKontext)
    fUi->TheaterIDComboBox->setEnabled(false);
}

// The message stands alone and the dialog stays open with what was typed.
void THausDatenForm::CheckEingaben(bool& isValid, QString& errorText)
{
  const QString ffaNr = fUi->FFANrEdit->text().trimmed();
  // The length is tested on the text, so "012" is refused just like "100", and "-5" fails as
  // negative. An empty field passes and is stored as 0 by BeforePost.
  if (ffaNr.size() >= 3 || ffaNr.toInt() < 0) {
    noxFormServices().ShowMessage(QStringLiteral("FFA-Nr des Hauses darf maximal zweistellig sein"));
    isValid = false;
    errorText.clear();
  }
}

// The guard runs after the base class has finished, on success, on failure and when an exception
// leaves the method, so the cinema cannot stay unlocked.
bool THausDatenForm::Post()
{
  // Storing the controls enables every one of them again.
  const auto sperre = qScopeGuard([this] { SperreTheater(); });
  return TnoxDatenBasisForm::Post();
}

// Works on the record rather than the controls and replaces only null values; numbers the user
// typed stay as they are.
void THausDatenForm::BeforePost()
{
  // Numbers left empty are zero, a screen without VPF company refers to the "none" row.
  for (const QString& feld : {QStringLiteral("RZ"), QStringLiteral("RP"), QStringLiteral("Sitze"),
                              QStringLiteral("FFANr"), QStringLiteral("RZProzent")})
    if (EditRecord().value(feld).isNull())
      EditRecord().setValue(feld, 0);
  // A negative key such as -1 stands for no selection and would not refer to the "none" row.
  if (EditRecord().value(QStringLiteral("VPFFirmaID")).toInt() < 0)
    EditRecord().setValue(QStringLiteral("VPFFirmaID"), 0);
}
