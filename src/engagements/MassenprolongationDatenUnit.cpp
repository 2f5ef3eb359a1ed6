/*
 * Asks for the terms with which one engagement is to be prolonged; the input is checked and handed
 * over in public members, and nothing is written here. The constructor gives the combo boxes
 * one-row lists for the base's loading, and showEvent replaces them by the lists that fit the
 * loaded row. The screen list depends on the cinema, so it is filled after it. fTheaterID and
 * fHausID hold the last choice dealt with, and the exit handlers compare against them, so that
 * they act on a change only.
 */
#include "engagements/MassenprolongationDatenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ProlongationUnit.h"

#include "ui_MassenprolongationDatenForm.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QLabel>

#include <optional>

namespace {

// What the fields hold: an empty field reads as 0, a text that is no German number (or does not
// fit) as nothing.
std::optional<TnoxBetrag> Betrag(const QLineEdit* edit)
{
  // Zero and nothing have to stay apart: Post accepts the first and refuses the second.
  const QString text = edit->text();
  return text.trimmed().isEmpty() ? std::optional<TnoxBetrag>(TnoxBetrag()) : TnoxBetrag::FromGermanText(text);
}

std::optional<TnoxSatz> Prozentsatz(const QLineEdit* edit)
{
  if (edit->text().trimmed().isEmpty())
    return TnoxSatz();
  const std::optional<TnoxDezimal> prozent = DeutscheZahl(edit->text());
  if (!prozent)
    return std::nullopt;
  // The field holds per cent, the rate is a fraction: "47,5" is read as 47.5 and shifted to 0.475.
  // An ENoxError from the conversion counts as invalid input, just like a text that is no number.
  try {
    return TnoxSatz::FromDezimal(prozent->Shifted(-2));
  } catch (const ENoxError&) {
    return std::nullopt;
  }
}

} // namespace

TMassenprolongationDatenForm::TMassenprolongationDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::MassenprolongationDatenPanel>())
{
  setObjectName(QStringLiteral("MassenprolongationDatenForm"));
  setWindowTitle(QStringLiteral("Massenprolongation"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  // Einsatz itself stands in the FROM list, so that the save's check locks just that row.
  QuerySQL = QStringLiteral(
      "SELECT Einsatz.EinsatzID, Einsatz.LMSatz AS Leihmiete, Einsatz.LMGarantie AS Garantie, q.OrtID, "
      "Einsatz.TheaterID, Einsatz.HausID, Einsatz.FilmID, Einsatz.TBWoche, Einsatz.Notiz, Einsatz.Versandnotiz, "
      "Einsatz.Ruecknotiz, Einsatz.VorstellungsartID "
      "FROM Einsatz JOIN qryEinsatz q ON q.EinsatzID = Einsatz.EinsatzID WHERE Einsatz.EinsatzID = :ID");
  SetTablename(QStringLiteral("Einsatz"));
  // one row each until the row is known; the base needs filled lists to load the keys
  fUi->TheaterIDComboBox->SetListSQL(QStringLiteral("SELECT TheaterID AS ID, Theater AS Bezeichnung FROM Theater "
                                                    "WHERE TheaterID = (SELECT MIN(TheaterID) FROM Theater)"));
  fUi->HausIDComboBox->SetListSQL(QStringLiteral(
      "SELECT HausID AS ID, Haus AS Bezeichnung FROM Haus WHERE HausID = (SELECT MIN(HausID) FROM Haus)"));
  fUi->VorstellungsartIDComboBox->SetListSQL(
      QStringLiteral("SELECT VorstellungsartID AS ID, Vorstellungsart AS Bezeichnung FROM qryVorstellungsart "
                     "WHERE VorstellungsartID = (SELECT MIN(VorstellungsartID) FROM qryVorstellungsart)"));
  // the planned week is written with these keys: a list left without choice (a cinema without
  // screens, text that matches no entry) keeps the dialog open instead of planning key -1
  for (TnoxComboBox* box : {fUi->TheaterIDComboBox, fUi->HausIDComboBox, fUi->VorstellungsartIDComboBox})
    box->SetMandatory(true);
  fUi->TheaterIDComboBox->OnExitChange = [this](QObject*) { TheaterVerlassen(); };
  fUi->HausIDComboBox->OnExitChange = [this](QObject*) { HausVerlassen(); };
  // Screens belong to one cinema, so those of the former one are taken out as soon as another is
  // chosen, even before the field is left. Qt emits activated for a choice of the user, not when
  // code sets the index.
  connect(fUi->TheaterIDComboBox, &QComboBox::activated, this, [this] {
    if (fUi->TheaterIDComboBox->ItemKey() != fTheaterID)
      fUi->HausIDComboBox->ClearList();
  });
  InitBasisForm();
}

TMassenprolongationDatenForm::~TMassenprolongationDatenForm() = default;

void TMassenprolongationDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // Filling the fields again on a spontaneous show would overwrite what the user has typed.
  if (event->spontaneous())
    return;
  TitelLabel()->setText(QStringLiteral("Leihmietdaten bearbeiten"));
  // The rate is looked up for the week after the row's own: a row with TBWoche 3 asks for week 4.
  // The row's present rate goes along as the third argument.
  const QSqlRecord& row = Record();
  const TnoxSatz satz =
      GetFilmLeihmietsatz(row.value(QStringLiteral("FilmID")).toInt(), row.value(QStringLiteral("TBWoche")).toInt() + 1,
                          TnoxSatz::FromVariant(row.value(QStringLiteral("Leihmiete"))));
  // The reverse of Prozentsatz: a rate of 0.475 is shifted to 47.5 for the field.
  fUi->LeihmieteEdit->setText(ZahlText(satz.ToDezimal().Shifted(2), QStringLiteral("0.0")));
  // The guarantee of the row is not taken over; the field starts with a zero amount.
  fUi->GarantieEdit->setText(TnoxBetrag().EditText());
  RunStep([&] { ListenLaden(); });
}

void TMassenprolongationDatenForm::ListenLaden()
{
  const QSqlRecord& row = Record();
  // Remembered before the user can leave a field, so that the cinema and screen the row already
  // has do not count as a change and raise no warning.
  fTheaterID = row.value(QStringLiteral("TheaterID")).toInt();
  fHausID = row.value(QStringLiteral("HausID")).toInt();
  TnoxComboBox* theater = fUi->TheaterIDComboBox;
  theater->SetListSQL(QStringLiteral("SELECT TheaterID AS ID, Theater AS Bezeichnung FROM qryTheater WHERE OrtID = %1 "
                                     "ORDER BY Bezeichnung")
                          .arg(row.value(QStringLiteral("OrtID")).toInt()));
  // The list has to be filled before the key is set, because the key is looked for among the
  // loaded entries. The same order holds for the screens and the kinds of show below.
  theater->FillList();
  theater->SetItemKey(fTheaterID);
  HausListeLaden(fTheaterID);
  fUi->HausIDComboBox->SetItemKey(fHausID);
  TnoxComboBox* art = fUi->VorstellungsartIDComboBox;
  art->SetListSQL(QStringLiteral("SELECT VorstellungsartID AS ID, Vorstellungsart AS Bezeichnung "
                                 "FROM qryVorstellungsart ORDER BY Bezeichnung"));
  art->FillList();
  art->SetItemKey(row.value(QStringLiteral("VorstellungsartID")).toInt());
}

// The label joins name and seats, e.g. "Saal 1 (120 Pl.)"; a missing seat count shows as 0. The
// entries are sorted by this text, not by a number in the name.
void TMassenprolongationDatenForm::HausListeLaden(int theaterID)
{
  TnoxComboBox* haus = fUi->HausIDComboBox;
  haus->SetListSQL(QStringLiteral("SELECT HausID AS ID, Haus || ' (' || CAST(COALESCE(Sitze, 0) AS VARCHAR(4)) "
                                  "|| ' Pl.)' AS Bezeichnung FROM Haus WHERE TheaterID = %1 ORDER BY Bezeichnung")
                       .arg(theaterID));
  haus->FillList();
}

// A closed cinema or one under a delivery stop is only pointed out: the user may still choose it.
void TMassenprolongationDatenForm::TheaterVerlassen()
{
  const int theaterID = fUi->TheaterIDComboBox->ItemKey();
  if (theaterID <= 0 || theaterID == fTheaterID)
    return;
  // Set before the message, so that leaving the field once more with the same cinema does not warn
  // again.
  fTheaterID = theaterID;
  RunStep([&] {
    // The two flags are added: 0 means neither is set, while 1 or 2 brings the message. The
    // screens are loaded in either case.
    if (ExecSQL(QStringLiteral("SELECT (CAST(Geschlossen AS integer) + CAST(Liefersperre AS integer)) AS Result "
                               "FROM Theater WHERE TheaterID = ?"),
                {theaterID})
        != 0)
      noxFormServices().ShowMessage(
          QStringLiteral("ACHTUNG!!!\nDas gewählte Theater ist entweder geschlossen oder hat eine Liefersperre."));
    HausListeLaden(theaterID);
    // Selecting entry 0 needs a filled list, hence the count. The preselected screen becomes the
    // value HausVerlassen compares with; a cinema without screens leaves the box without a choice.
    if (fUi->HausIDComboBox->ListCount() > 0)
      fUi->HausIDComboBox->SelectItem(0);
    fHausID = fUi->HausIDComboBox->ItemKey();
  });
}

// Works like TheaterVerlassen, but no other list depends on the screen, so only the message is
// left to do.
void TMassenprolongationDatenForm::HausVerlassen()
{
  const int hausID = fUi->HausIDComboBox->ItemKey();
  if (hausID <= 0 || hausID == fHausID)
    return;
  fHausID = hausID;
  RunStep([&] {
    if (ExecSQL(QStringLiteral("SELECT CAST(Geschlossen AS integer) AS Result FROM Haus WHERE HausID = ?"), {hausID})
        != 0)
      noxFormServices().ShowMessage(QStringLiteral("ACHTUNG!!!\nDieses Haus ist geschlossen."));
  });
}

// Only the values are taken; the window plans the row with them.
bool TMassenprolongationDatenForm::Post()
{
  // Both texts are read before a member is set, so refused input leaves the members as they were.
  const std::optional<TnoxSatz> leihmiete = Prozentsatz(fUi->LeihmieteEdit);
  const std::optional<TnoxBetrag> garantie = Betrag(fUi->GarantieEdit);
  if (!leihmiete || !garantie) {
    noxFormServices().ShowMessage(
        QStringLiteral("Leihmiete und Garantie müssen Zahlen sein (z. B. 47,5 und 1.250,00)."));
    return false;
  }
  Leihmiete = *leihmiete;
  Garantie = *garantie;
  TheaterID = fUi->TheaterIDComboBox->ItemKey();
  Theater = fUi->TheaterIDComboBox->currentText();
  HausID = fUi->HausIDComboBox->ItemKey();
  // This is the label of the list including the seats, e.g. "Saal 1 (120 Pl.)", not the bare name
  // from the table; HausID is the value to identify the screen by.
  Haus = fUi->HausIDComboBox->currentText();
  VorstellungsartID = fUi->VorstellungsartIDComboBox->ItemKey();
  Vorstellungsart = fUi->VorstellungsartIDComboBox->currentText();
  Notiz = fUi->NotizEdit->text().trimmed();
  Versandnotiz = fUi->VersandnotizEdit->text().trimmed();
  Ruecknotiz = fUi->RuecknotizEdit->text().trimmed();
  return true;
}
