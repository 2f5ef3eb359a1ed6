/*
 * Edits one KDM record of a booking: its first play week, its length in weeks and the kind of
 * validity. TBNr and TBJahr have to be set before the dialog is shown, since showEvent uses them
 * to find the engagement and the day offset and then either proposes a new key or prepares the
 * stored one. Changes to weeks or kind refresh the validity labels. On saving, BeforePost locks
 * the booking's keys, checks for overlaps and then fills the record; AfterPost remembers the
 * length and kind of a new key for the next proposal.
 */
#include "engagements/KDMDatenUnit.h"

#include "engagements/KDMErzeugenUnit.h"
#include "engagements/KDMStatusUnit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"

#include "ui_KDMDatenForm.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QSpinBox>

namespace {
// The manual validity may span at most this many days.
constexpr int kManuellTage = 9;
} // namespace

TKDMDatenForm::TKDMDatenForm(QWidget* parent) : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::KDMDatenPanel>())
{
  setObjectName(QStringLiteral("KDMDatenForm"));
  setWindowTitle(QStringLiteral("KDM"));
  fUi->setupUi(ContentPanel());
  fUi->ArtRadioGroup->SetItems({QStringLiteral("Ganze Spielwoche (Standard)"),
                                QStringLiteral("Nur tatsächliche Spieltage"),
                                QStringLiteral("Nur tatsächliche Spieltage (+1 Tag danach)")});
  // The values run parallel to the items above. Kind 3, the manual range, has no item and cannot
  // be picked here.
  fUi->ArtRadioGroup->SetValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
  QFont fett = fUi->SpielwocheLabel->font();
  fett.setBold(true);
  fUi->SpielwocheLabel->setFont(fett);
  QuerySQL = QStringLiteral("SELECT KDMID, TBNr, TBJahr, Spielwoche, Wochen, Drucken, Art, DatumVon, DatumBis "
                            "FROM KDM WHERE KDMID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO KDM (TBNr, TBJahr, Spielwoche, Wochen, Drucken, Art, DatumVon, DatumBis) "
                             "VALUES (:TBNr, :TBJahr, :Spielwoche, :Wochen, :Drucken, :Art, :DatumVon, :DatumBis)");
  // TBNr and TBJahr are left out, so an edited key stays with its booking.
  ModifySQL = QStringLiteral("UPDATE KDM SET Spielwoche = :Spielwoche, Wochen = :Wochen, Drucken = :Drucken, "
                             "DatumVon = :DatumVon, DatumBis = :DatumBis, Art = :Art WHERE KDMID = :OLD_KDMID");
  SetTablename(QStringLiteral("KDM"));
  // The handlers stay off while showEvent fills the controls, because the labels they write depend
  // on a play week and an offset that may not be set yet.
  connect(fUi->WochenSpinEdit, &QSpinBox::valueChanged, this, [this] {
    if (!fControlsIgnoreChange)
      WochenGeaendert();
  });
  connect(fUi->ArtRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this, [this] {
    if (!fControlsIgnoreChange)
      ArtGeaendert();
  });
  // the manual range stays within nine days
  connect(fUi->ManuellVonEdit, &QDateEdit::dateChanged, this, [this](const QDate& von) {
    fUi->ManuellBisEdit->setMinimumDate(von);
    // Both ends count, hence the minus one: a range from 1 March may end between 1 and 9 March.
    // QDateEdit moves an end date outside these limits to the nearest one.
    fUi->ManuellBisEdit->setMaximumDate(von.addDays(kManuellTage - 1));
  });
  InitBasisForm();
}

TKDMDatenForm::~TKDMDatenForm() = default;

void TKDMDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  fControlsIgnoreChange = true;
  // Takes the booking's engagement of week 1, the one with the lowest id if there are several; it
  // serves to look up the offset below.
  fEinsatzID = ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBJahr = ? AND TBWoche = 1 "
                                      "ORDER BY EinsatzID LIMIT 1"),
                       {TBNr, TBJahr});
  // Number of days by which validity is shifted against the play week, depending on booking year
  // and the district's VerleihlandID. The LEFT JOINs keep the engagement's row when address, town
  // or district is missing, and the function then gets 0 as the country.
  fOffset =
      ExecSQL(QStringLiteral("SELECT fnSpielwocheOffset(e.TBJahr, COALESCE(b.VerleihlandID, 0)) "
                             "FROM Einsatz e JOIN Theater t ON t.TheaterID = e.TheaterID "
                             "LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID LEFT JOIN Ort o ON o.OrtID = a.OrtID "
                             "LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID WHERE e.EinsatzID = ?"),
              {fEinsatzID});
  if (Modus() == bmNeuaufnahme)
    NeuVorschlagen();
  else
    BearbeitungVorbereiten();
  fUi->SpielwocheLabel->setText(KDMTagLang(fSpielwoche));
  // Called directly because the change handlers are off here; it sets the state of the kind group
  // and fills the validity labels.
  WochenGeaendert();
  // The week count can have been disabled in BearbeitungVorbereiten.
  if (fUi->WochenSpinEdit->isEnabled()) {
    fUi->WochenSpinEdit->setFocus();
    fUi->WochenSpinEdit->selectAll();
  }
  fControlsIgnoreChange = false;
}

void TKDMDatenForm::NeuVorschlagen()
{
  const int schluessel =
      ExecSQL(QStringLiteral("SELECT COUNT(KDMID) FROM KDM WHERE TBNr = ? AND TBJahr = ?"), {TBNr, TBJahr});
  // Proposed length for a further key. The booking's first key instead runs to the highest
  // engagement week that is not cancelled, so a booking of six weeks proposes 6.
  int wochen = 4;
  fSpielwoche = KDMStartWoche(TBNr, TBJahr);
  if (schluessel == 0)
    wochen = ExecSQL(QStringLiteral("SELECT MAX(TBWoche) FROM Einsatz WHERE TBNr = ? AND TBJahr = ? "
                                    "AND Stornodatum IS NULL"),
                     {TBNr, TBJahr});
  int art = 0;
  // Values remembered from the last new key of this session replace the proposal; a week count of
  // 0 means nothing is remembered.
  if (const TKDMDialogMerker& merker = KDMDialogMerker.For(*noxGlobals); merker.Wochen > 0) {
    wochen = merker.Wochen;
    art = merker.Art;
  }
  // Lifts a result below 1 to one week, for instance when no uncancelled engagement gives a
  // length.
  fUi->WochenSpinEdit->setValue(std::max(1, wochen));
  fUi->ArtRadioGroup->SetItemIndex(art);
  fUi->DruckenCheckBox->setChecked(true);
  fUi->KalenderPanel->hide();
  fUi->ManuellVonEdit->setDate(fSpielwoche);
  fUi->ManuellBisEdit->setDate(fSpielwoche);
}

void TKDMDatenForm::BearbeitungVorbereiten()
{
  const QSqlRecord& record = Record();
  fSpielwoche = record.value(QStringLiteral("Spielwoche")).toDate();
  fUi->WochenSpinEdit->setValue(record.value(QStringLiteral("Wochen")).toInt());
  const int art = record.value(QStringLiteral("Art")).toInt();
  const QDate von = record.value(QStringLiteral("DatumVon")).toDate();
  const QDate bis = record.value(QStringLiteral("DatumBis")).toDate();
  // The manual range is shown only for kind 3 with both dates present; otherwise both date fields
  // fall back to the first play week.
  const bool manuell = art == 3 && von.isValid() && bis.isValid();
  fUi->KalenderPanel->setVisible(manuell);
  // The start is set before the end, since its change handler moves the limits of the end field.
  // The other way round, the stored end could be cut to the old limits.
  fUi->ManuellVonEdit->setDate(manuell ? von : fSpielwoche);
  fUi->ManuellBisEdit->setDate(manuell ? bis : fSpielwoche);
  // only the last key's length may change, so the keys stay contiguous
  const int spaeter = ExecSQL(QStringLiteral("SELECT COUNT(KDMID) FROM KDM WHERE Spielwoche > ? AND TBNr = ? "
                                             "AND TBJahr = ?"),
                              {fSpielwoche, TBNr, TBJahr});
  fUi->WochenSpinEdit->setEnabled(spaeter == 0);
}

// The kinds that follow the actual play days are open to a key of one week only. From two weeks
// on, the kind goes to 0 and the group is locked.
void TKDMDatenForm::WochenGeaendert()
{
  const bool mehrere = fUi->WochenSpinEdit->value() >= 2;
  if (mehrere && fUi->ArtRadioGroup->ItemIndex() != 0) {
    // The earlier state is restored instead of false, because showEvent calls this method with the
    // flag already set and still relies on it afterwards.
    const bool ignorieren = fControlsIgnoreChange;
    fControlsIgnoreChange = true;
    fUi->ArtRadioGroup->SetItemIndex(0);
    fControlsIgnoreChange = ignorieren;
  }
  fUi->ArtRadioGroup->setEnabled(!mehrere);
  GueltigAnzeigen();
}

void TKDMDatenForm::ArtGeaendert()
{
  // Picking any of the three offered kinds hides the manual dates.
  fUi->KalenderPanel->setVisible(fUi->ArtRadioGroup->ItemIndex() == 3);
  GueltigAnzeigen();
}

void TKDMDatenForm::GueltigAnzeigen()
{
  // With play week 6 March, offset 1 and two weeks, validity starts on 7 March and ends 7 * 2 - 1
  // = 13 days later, on 20 March.
  const QDate von = fSpielwoche.addDays(fOffset);
  fUi->DatumVonLabel->setText(fSpielwoche.isValid() ? KDMTagLang(von) : QString());
  switch (fUi->ArtRadioGroup->ItemIndex()) {
  // Kinds 1 and 2 depend on the actual play days, so words take the place of an end date.
  case 1: fUi->DatumBisLabel->setText(QStringLiteral("Spieltage")); break;
  case 2: fUi->DatumBisLabel->setText(QStringLiteral("Spieltage (+1)")); break;
  default:
    fUi->DatumBisLabel->setText(
        fSpielwoche.isValid() ? KDMTagLang(von.addDays(7 * qint64(fUi->WochenSpinEdit->value()) - 1)) : QString());
  }
}

void TKDMDatenForm::BeforePost()
{
  QSqlRecord& record = EditRecord();
  // no other workstation writes this booking's keys until the save ends
  KDMBuchungSperren(TBNr, TBJahr);
  // Has to follow the lock, or another key could be saved between check and write. It comes before
  // the values are copied, since it may change fSpielwoche and stops the save by throwing.
  KeineUeberschneidung();
  record.setValue(QStringLiteral("TBNr"), TBNr);
  record.setValue(QStringLiteral("TBJahr"), TBJahr);
  record.setValue(QStringLiteral("Spielwoche"), fSpielwoche);
  record.setValue(QStringLiteral("Wochen"), fUi->WochenSpinEdit->value());
  // a kind-3 key keeps its manual dates (the kinds offered are 0 to 2; it stays 3 unless changed)
  const bool manuell = fUi->KalenderPanel->isVisible() && Record().value(QStringLiteral("Art")).toInt() == 3
                       && fUi->ArtRadioGroup->ItemIndex() < 0;
  if (manuell) {
    record.setValue(QStringLiteral("Art"), 3);
    // QDateTime takes an invalid time with a valid date as midnight, so the columns hold the start
    // of the day.
    record.setValue(QStringLiteral("DatumVon"), QDateTime(fUi->ManuellVonEdit->date(), QTime()));
    record.setValue(QStringLiteral("DatumBis"), QDateTime(fUi->ManuellBisEdit->date(), QTime()));
  } else {
    // The other kinds store NULL, so a manual range from before does not linger in the record.
    record.setValue(QStringLiteral("DatumVon"), QVariant());
    record.setValue(QStringLiteral("DatumBis"), QVariant());
  }
}

void TKDMDatenForm::KeineUeberschneidung()
{
  if (Modus() == bmNeuaufnahme) {
    // another key dialog of the booking may have saved a key since this one proposed its start
    const QDate start = KDMStartWoche(TBNr, TBJahr);
    // The start is worked out again under the lock. If it has moved, the dialog adopts the new
    // week and gives up this save, so the user sees the changed key first; the next save passes
    // unless the start has moved again.
    if (start != fSpielwoche) {
      fSpielwoche = start;
      fUi->SpielwocheLabel->setText(KDMTagLang(fSpielwoche));
      GueltigAnzeigen();
      throw ENoxError(QStringLiteral("Für diese Buchung hat inzwischen eine andere Arbeitsstation einen Schlüssel "
                                     "gespeichert. Der neue Schlüssel beginnt nun mit der Spielwoche %1; bitte prüfen "
                                     "Sie ihn und speichern Sie erneut.")
                          .arg(fSpielwoche.toString(QStringLiteral("dd.MM.yyyy"))));
    }
  }
  const int wochen = fUi->WochenSpinEdit->value();
  // Compares the first and last play weeks of both keys. A two-week key from 6 March has its last
  // week on 13 March: a key starting on 13 March collides, one starting on 20 March does not. The
  // id test keeps an edited key from colliding with itself.
  const int andere = ExecSQL(QStringLiteral("SELECT count(*) FROM KDM WHERE TBNr = ? AND TBJahr = ? AND KDMID <> ? "
                                            "AND Spielwoche <= ?::date + 7 * (? - 1) "
                                            "AND Spielwoche + 7 * (Wochen - 1) >= ?::date"),
                             {TBNr, TBJahr, Modus() == bmNeuaufnahme ? 0 : ID(), fSpielwoche, wochen, fSpielwoche});
  if (andere > 0)
    throw ENoxError(
        QStringLiteral("Der Schlüssel überschneidet sich mit einem anderen Schlüssel dieser Buchung, den "
                       "inzwischen eine andere Arbeitsstation gespeichert hat. Es wurde nichts gespeichert."));
}

void TKDMDatenForm::AfterPost()
{
  // Editing an existing key leaves the remembered values alone.
  if (Modus() != bmNeuaufnahme)
    return;
  TKDMDialogMerker& merker = KDMDialogMerker.For(*noxGlobals);
  merker.Wochen = fUi->WochenSpinEdit->value();
  // No selected kind is -1 and is remembered as kind 0, so the next proposal always has a valid
  // item.
  merker.Art = std::max(0, fUi->ArtRadioGroup->ItemIndex());
}
