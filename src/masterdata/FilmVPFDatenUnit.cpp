/*
 * Sets up the edit dialog for one FilmVPF row by giving the base form its statements and filling
 * the two selection lists. The user does not choose the film: for a new row the opener must set
 * FilmID before showing the dialog, and showEvent copies it into a hidden field. showEvent also
 * decides what can be changed, depending on the mode.
 */
#include "masterdata/FilmVPFDatenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"

#include "ui_FilmVPFDatenForm.h"

#include <QtGui/QShowEvent>

TFilmVPFDatenForm::TFilmVPFDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::FilmVPFDatenPanel>())
{
  setObjectName(QStringLiteral("FilmVPFDatenForm"));
  setWindowTitle(QStringLiteral("VPF"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  fUi->FilmIDEdit->hide();
  // Rows with an ID of 0 or below are left out, so a real company has to be chosen; the scheme
  // list does the same.
  fUi->VPFFirmaIDComboBox->SetListSQL(QStringLiteral(
      "SELECT VPFFirmaID ID, VPFFirma Bezeichnung FROM VPFFirma WHERE VPFFirmaID > 0 ORDER BY VPFFirma"));
  fUi->VPFBookingSchemeIDComboBox->SetListSQL(
      QStringLiteral("SELECT VPFBookingSchemeID ID, VPFBookingScheme Bezeichnung FROM qryVPFBookingScheme "
                     "WHERE VPFBookingSchemeID > 0 ORDER BY VPFBookingSchemeID"));
  QuerySQL = QStringLiteral("SELECT * FROM FilmVPF WHERE FilmVPFID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO FilmVPF (VPFFirmaID, FilmID, VPFBookingSchemeID) "
                             "VALUES (:VPFFirmaID, :FilmID, :VPFBookingSchemeID)");
  // The row is found by the key it was loaded with, not by an edited value.
  ModifySQL = QStringLiteral("UPDATE FilmVPF SET FilmID = :FilmID, VPFFirmaID = :VPFFirmaID, "
                             "VPFBookingSchemeID = :VPFBookingSchemeID WHERE FilmVPFID = :Old_FilmVPFID");
  SetTablename(QStringLiteral("FilmVPF"));
  InitBasisForm();
}

TFilmVPFDatenForm::~TFilmVPFDatenForm() = default;

TnoxComboBox* TFilmVPFDatenForm::VPFFirmaIDComboBox() const
{
  return fUi->VPFFirmaIDComboBox;
}

TnoxComboBox* TFilmVPFDatenForm::VPFBookingSchemeIDComboBox() const
{
  return fUi->VPFBookingSchemeIDComboBox;
}

void TFilmVPFDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // Restoring the window must not reset the user's choices to the first entries.
  if (event->spontaneous())
    return;
  if (Modus() == bmNeuaufnahme) {
    fUi->FilmIDEdit->setText(QString::number(FilmID));
    // A new row starts with the first entry of each list; an empty list has no entry 0 to select
    // and is passed over.
    for (TnoxComboBox* box : {fUi->VPFFirmaIDComboBox, fUi->VPFBookingSchemeIDComboBox})
      if (box->count() > 0)
        box->SelectItem(0);
  } else {
    // the company names the row; only its booking scheme may change
    fUi->VPFFirmaIDComboBox->setEnabled(false);
  }
}
