/*
 * Sets up the town dialog's statements and lists and adds its own rules to the base's load and
 * save. Before the base shows the record, showEvent picks the district list that suits the town's
 * bookings. On saving, CheckEingaben tests the note and inhabitants, and BeforePost turns missing
 * choices into key 0. State and status may thus remain open, while the district list offers no 0
 * entry.
 */
#include "masterdata/OrtDatenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"

#include "ui_OrtDatenForm.h"

#include <QtGui/QShowEvent>

namespace {

const QString kAlleBezirke =
    QStringLiteral(" SELECT BezirkID AS ID, Bezirk AS Bezeichnung  FROM Bezirk ORDER BY Bezirk ");
// The longest note accepted: 255 characters pass, 256 are refused.
constexpr int kNotizLaenge = 255;

} // namespace

TOrtDatenForm::TOrtDatenForm(QWidget* parent) : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::OrtDatenPanel>())
{
  setObjectName(QStringLiteral("OrtDatenForm"));
  setWindowTitle(QStringLiteral("Ort"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Ort WHERE OrtID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO Ort (Ort, BezirkID, Einwohner, BundeslandID, Notiz, StatusID) "
                             "VALUES (:Ort, :BezirkID, :Einwohner, :BundeslandID, :Notiz, :StatusID)");
  ModifySQL = QStringLiteral("UPDATE Ort SET Ort = :Ort, BezirkID = :BezirkID, Einwohner = :Einwohner, "
                             "BundeslandID = :BundeslandID, Notiz = :Notiz, StatusID = :StatusID "
                             "WHERE OrtID = :Old_OrtID");
  SetTablename(QStringLiteral("Ort"));
  fUi->BundeslandIDComboBox->SetListSQL(
      QStringLiteral(" SELECT BundeslandID AS ID, Bundesland AS Bezeichnung FROM Bundesland  ORDER BY Bundesland "));
  fUi->BezirkIDComboBox->SetShowID0(false);
  fUi->BezirkIDComboBox->SetListSQL(kAlleBezirke);
  fUi->StatusIDComboBox->SetListSQL(QStringLiteral("SELECT StatusID ID, Bezeichnung FROM Status"));
  OnValidate = [this](QObject*, bool& isValid, QString& errorText) { CheckEingaben(isValid, errorText); };
  InitBasisForm();
}

TOrtDatenForm::~TOrtDatenForm() = default;

// Decides in two steps. A new town, or one without a key, gets every district without asking the
// database; otherwise the booked engagements are counted. With none, every district is offered
// again; with 3 booked and VerleihlandID 2, the statement ends up restricted to "VerleihlandID =
// 2".
QString TOrtDatenForm::BezirkListSQL(int ortID, noxBearbeitungsModus modus)
{
  if (modus == bmNeuaufnahme || ortID <= 0)
    return kAlleBezirke;
  // Only engagements with TBStatusNeu above 0 count as booked; others leave the choice of district
  // open.
  const int gebucht =
      ExecSQL(QStringLiteral("SELECT count(EinsatzID) FROM qryEinsatz WHERE TBStatusNeu > 0 AND OrtID = ?"), {ortID});
  if (gebucht <= 0)
    return kAlleBezirke;
  // The country is looked up first: the list statement takes it as a plain number.
  const int land = ExecSQL(QStringLiteral("SELECT VerleihlandID FROM qryOrt WHERE OrtID = ?"), {ortID});
  return QStringLiteral(" SELECT BezirkID AS ID, Bezirk AS Bezeichnung  FROM Bezirk WHERE VerleihlandID = %1 "
                        "ORDER BY Bezirk ")
      .arg(land);
}

void TOrtDatenForm::showEvent(QShowEvent* event)
{
  // The district list is chosen before the base fills the lists and shows the record.
  if (!event->spontaneous()) {
    // BezirkListSQL lets database errors through. They are caught here so that the dialog still
    // opens, with the list cut down to the town's present district and the error shown.
    try {
      fUi->BezirkIDComboBox->SetListSQL(BezirkListSQL(ID(), Modus()));
    } catch (const std::exception& error) {
      // without the count the town keeps its district: nothing may move a town that could be booked
      fUi->BezirkIDComboBox->SetListSQL(
          QStringLiteral(" SELECT BezirkID AS ID, Bezirk AS Bezeichnung FROM Bezirk WHERE BezirkID = "
                         "(SELECT BezirkID FROM Ort WHERE OrtID = %1) ")
              .arg(ID()));
      noxFormServices().ShowDatabaseError(QString(), error);
    }
  }
  // The base has to run between the two steps: it needs the final district statement, and only
  // after it do the boxes hold the keys tested below.
  TnoxDatenBasisForm::showEvent(event);
  // a new town without state or status refers to the "none" rows
  if (!event->spontaneous() && Modus() == bmNeuaufnahme)
    for (TnoxComboBox* box : {fUi->BundeslandIDComboBox, fUi->StatusIDComboBox})
      if (box->ItemKey() == -1)
        box->SetItemKey(0);
}

// Applies to edited towns too, whereas showEvent presets only new ones. A key of -1 becomes 0; a
// NULL value reads as 0 in the test and is left unchanged.
void TOrtDatenForm::BeforePost()
{
  // a state or status left without choice is the "none" row, never a key that does not exist
  for (const QString& field : {QStringLiteral("BundeslandID"), QStringLiteral("StatusID")})
    if (EditRecord().value(field).toInt() < 0)
      EditRecord().setValue(field, 0);
}

// Collects both faults before reporting, so the user sees them together. `isValid` is written only
// when there is a fault; otherwise the caller's value stands.
void TOrtDatenForm::CheckEingaben(bool& isValid, QString& errorText)
{
  QStringList fehler;
  if (fUi->NotizMemo->toPlainText().size() > kNotizLaenge)
    fehler << QStringLiteral("Die Notiz darf höchstens %1 Zeichen lang sein.").arg(kNotizLaenge);
  // The number of inhabitants is optional: empty text passes, as does "0", while "-5" is refused.
  const QString einwohner = fUi->EinwohnerEdit->text().trimmed();
  if (!einwohner.isEmpty() && einwohner.toLongLong() < 0)
    fehler << QStringLiteral("Die Einwohnerzahl darf nicht negativ sein.");
  if (fehler.isEmpty())
    return;
  isValid = false;
  errorText = fehler.join(QLatin1Char('\n'));
}
