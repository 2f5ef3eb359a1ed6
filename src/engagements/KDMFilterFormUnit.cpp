/*
 * Lets the user choose a play week and filters, and turns them into a description and an SQL
 * condition for engagement rows. The four list boxes start with an entry for "all", which the id
 * getters report as -1 and SQLWhere leaves out. FilterText and SQLWhere read the controls when
 * called, whereas fSpielwoche is taken over only on OK. The film list depends on the chosen
 * distributor and is emptied and refilled around a change.
 */
#include "engagements/KDMFilterFormUnit.h"

#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxGlobalsUnit.h"

#include "ui_KDMFilterForm.h"

#include <QtCore/QStringList>
#include <QtWidgets/QPushButton>

namespace {

const QString kFilmSQL =
    QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM Film ORDER BY Kurztitel COLLATE noxCOLLATION");

// The "all" entry, its text and the statement have to be set before FillList builds the list from
// them.
void Vorbereiten(TnoxComboBox* combo, const QString& keinText, const QString& sql)
{
  combo->SetShowNoSelection(true);
  combo->SetMandatory(false);
  combo->SetNoSelectionDisplayString(keinText);
  combo->SetListSQL(sql);
  combo->FillList();
  combo->SelectItem(0);
}

} // namespace

// Fixed text for callers that have no dialog to ask.
QString KDMFilterTextOhneFilter()
{
  return QStringLiteral("Verleih: <alle Verleihe>, Film: <alle Filme>,  Filmlager: <alle Filmlager>, "
                        "Bearbeiter: <alle Bearbeiter>");
}

TKDMFilterForm::TKDMFilterForm(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::KDMFilterForm>())
{
  fUi->setupUi(this);
  // The order of the entries matters: SQLWhere tests the index, 1 for engagements with a key depot
  // and 2 for differing depots.
  fUi->AuswahlRadioGroup->SetItems(
      {QStringLiteral("Alle"), QStringLiteral("Filme <ohne KDM Lager> nicht anzeigen"),
       QStringLiteral("Nur Filme anzeigen, bei denen DCP und KDM Lager  unterschiedlich sind")});
  fUi->AuswahlRadioGroup->SetValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
  // Without the globals, or when they supply no statement, the plain list of all distributors is
  // used.
  QString verleihSQL = noxGlobals ? noxGlobals->VerleihListSQL() : QString();
  const QString erlaubt = noxGlobals ? noxGlobals->GetPermittedVerleihIDs() : QString();
  if (verleihSQL.isEmpty())
    verleihSQL = QStringLiteral("SELECT VerleihID AS ID, VName AS Bezeichnung FROM Verleih ORDER BY VName");
  Vorbereiten(fUi->VerleihComboBox, QStringLiteral("<alle Verleihe>"), verleihSQL);
  // If the user is restricted to certain distributors, their ids go straight into the IN list, so
  // the box starts with only their films.
  Vorbereiten(fUi->FilmComboBox, QStringLiteral("<alle Filme>"),
              erlaubt.isEmpty()
                  ? kFilmSQL
                  : QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM Film WHERE VerleihID IN(")
                        + erlaubt + QStringLiteral(") ORDER BY Kurztitel COLLATE noxCOLLATION"));
  Vorbereiten(fUi->FilmlagerComboBox, QStringLiteral("<alle Lager>"),
              QStringLiteral("SELECT FilmlagerID AS ID, Filmlager AS Bezeichnung FROM Filmlager "
                             "ORDER BY Filmlager COLLATE noxCOLLATION"));
  Vorbereiten(fUi->BearbeiterComboBox, QStringLiteral("<alle Bearbeiter>"),
              QStringLiteral("SELECT BearbeiterID AS ID, Bearbeiter AS Bezeichnung FROM Bearbeiter "
                             "ORDER BY Bearbeiter COLLATE noxCOLLATION"));
  fUi->SpielwocheSelectionFrame->SetLandID(0);
  fUi->SpielwocheSelectionFrame->SetStartOffset(1);
  // another distributor or depot empties the films; leaving the list fills them again
  for (TnoxComboBox* combo : {fUi->VerleihComboBox, fUi->FilmlagerComboBox}) {
    // The signal activated comes only from a choice by the user, not from selections made in code,
    // so filling the boxes does not clear the films.
    connect(combo, &QComboBox::activated, this, [this] { fUi->FilmComboBox->ClearList(); });
    combo->OnExitChange = [this](QObject*) { FilmListeFuellen(); };
  }
  // "All except" needs a film to exclude, so the box is unticked when none is chosen.
  fUi->FilmComboBox->OnExitChange = [this](QObject*) {
    if (fUi->FilmComboBox->currentIndex() < 1)
      fUi->AusserCheckBox->setChecked(false);
  };
  connect(fUi->OKButton, &QPushButton::clicked, this, &TKDMFilterForm::OKButtonClick);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
}

TKDMFilterForm::~TKDMFilterForm() = default;

// Each show sets the option back to entry 1; the other controls are not touched here.
void TKDMFilterForm::showEvent(QShowEvent* event)
{
  fUi->AuswahlRadioGroup->SetItemIndex(1);
  QDialog::showEvent(event);
}

// Also runs on leaving the depot box, although only the distributor decides which films are
// listed.
void TKDMFilterForm::FilmListeFuellen()
{
  const int verleih = fUi->VerleihComboBox->ItemKey();
  fUi->FilmComboBox->SetListSQL(
      verleih > 0 ? QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM Film WHERE VerleihID = ")
                        + QString::number(verleih) + QStringLiteral(" ORDER BY Kurztitel COLLATE noxCOLLATION")
                  : kFilmSQL);
  fUi->FilmComboBox->FillListKeepKey();
}

// The week is stored before accept() closes the dialog, so the caller finds it set; cancelling
// leaves the previous value.
void TKDMFilterForm::OKButtonClick()
{
  fSpielwoche = fUi->SpielwocheSelectionFrame->NormDate();
  accept();
}

// Index 0 is the "all" entry and -1 an empty box; both count as no choice. The other id getters
// work the same way.
int TKDMFilterForm::VerleihID() const
{
  return fUi->VerleihComboBox->currentIndex() < 1 ? -1 : fUi->VerleihComboBox->ItemKey();
}

int TKDMFilterForm::FilmID() const
{
  return fUi->FilmComboBox->currentIndex() < 1 ? -1 : fUi->FilmComboBox->ItemKey();
}

int TKDMFilterForm::FilmlagerID() const
{
  return fUi->FilmlagerComboBox->currentIndex() < 1 ? -1 : fUi->FilmlagerComboBox->ItemKey();
}

int TKDMFilterForm::BearbeiterID() const
{
  return fUi->BearbeiterComboBox->currentIndex() < 1 ? -1 : fUi->BearbeiterComboBox->ItemKey();
}

int TKDMFilterForm::Auswahl() const
{
  return fUi->AuswahlRadioGroup->ItemIndex();
}

bool TKDMFilterForm::FilterIsExceptFilm() const
{
  return fUi->AusserCheckBox->isChecked();
}

QString TKDMFilterForm::FilterText() const
{
  return QStringLiteral("Verleih: ") + fUi->VerleihComboBox->currentText() + QStringLiteral(", ")
         + (FilterIsExceptFilm() ? QStringLiteral("Film: alle außer ") : QStringLiteral("Film: "))
         + fUi->FilmComboBox->currentText() + QStringLiteral(", ") + QStringLiteral("Filmlager: ")
         + fUi->FilmlagerComboBox->currentText() + QStringLiteral(", ") + QStringLiteral("Bearbeiter: ")
         + fUi->BearbeiterComboBox->currentText();
}

// Returns a condition without the word WHERE; the leading 1=1 lets every part start with AND.
// Distributor 7, film 12 with "except" ticked and option 1 give VerleihID = 7, FilmID <> 12 and
// KDMLagerID > 0. The query using it must offer qryEinsatz under that name.
QString TKDMFilterForm::SQLWhere() const
{
  // keys are numbers read from the lists, never typed text
  QString where = QStringLiteral(" 1=1 ");
  // Depot and Bearbeiter accept key 0 as a real choice, while distributor and film need a key
  // above 0.
  if (FilmlagerID() >= 0)
    where += QStringLiteral(" AND qryEinsatz.KDMLagerID = ") + QString::number(FilmlagerID());
  if (VerleihID() > 0)
    where += QStringLiteral(" AND qryEinsatz.VerleihID = ") + QString::number(VerleihID());
  if (FilmID() > 0)
    where += (FilterIsExceptFilm() ? QStringLiteral(" AND qryEinsatz.FilmID <> ")
                                   : QStringLiteral(" AND qryEinsatz.FilmID = "))
             + QString::number(FilmID());
  if (BearbeiterID() >= 0)
    where += QStringLiteral(" AND qryEinsatz.BearbeiterID = ") + QString::number(BearbeiterID());
  // Option 2 also names table Film, so the surrounding query has to join it. A NULL in either
  // depot column drops the row, because <> is then not true.
  if (Auswahl() == 1)
    where += QStringLiteral(" AND qryEinsatz.KDMLagerID > 0 ");
  else if (Auswahl() == 2)
    where += QStringLiteral(" AND qryEinsatz.KDMLagerID > 0 AND Film.DigitallagerID <> Film.KDMLagerID ");
  // Added in every case, even when no filter is set.
  return where + QStringLiteral(" AND qryEinsatz.FassungTypID = 2");
}
