/*
 * Adds a panel with three note edits to the base category dialog and replaces the base's
 * statements, so that one row of Kategorie is read and written together with its notes. The
 * trimmed texts are copied into public fields when the dialog is shown and again after a post, so
 * a caller can read them without touching the widgets.
 */
#include "engagements/KategorieEinsatzDatenUnit.h"

#include "framework/controls/TnoxEdit.h"

#include "ui_KategorieEinsatzNotizenPanel.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QGridLayout>

TKategorieEinsatzDatenForm::TKategorieEinsatzDatenForm(QWidget* parent)
    : TKategorieDatenForm(parent), fNotizenUi(std::make_unique<Ui::KategorieEinsatzNotizenPanel>())
{
  setObjectName(QStringLiteral("KategorieEinsatzDatenForm"));
  setWindowTitle(QString());
  auto* panel = new QWidget(ContentPanel());
  fNotizenUi->setupUi(panel);
  // below the name, in place of the base layout's closing spacer
  if (auto* grid = qobject_cast<QGridLayout*>(ContentPanel()->layout())) {
    // Only a plain spacer is taken out of the cell, never a widget. removeItem hands the ownership
    // back, so the spacer has to be deleted here.
    if (QLayoutItem* spacer = grid->itemAtPosition(2, 0); spacer && spacer->spacerItem()) {
      grid->removeItem(spacer);
      delete spacer;
    }
    grid->addWidget(panel, 2, 0, 1, 2);
  }
  QuerySQL = QStringLiteral("SELECT KategorieID, Kategorie, Notiz, Versandnotiz, Boxofficenotiz, KategorienGruppeID "
                            "FROM Kategorie WHERE KategorieID = :ID");
  InsertSQL =
      QStringLiteral("INSERT INTO Kategorie (Kategorie, Notiz, Versandnotiz, Boxofficenotiz, KategorienGruppeID) "
                     "VALUES (:Kategorie, :Notiz, :Versandnotiz, :Boxofficenotiz, :KategorienGruppeID)");
  ModifySQL =
      QStringLiteral("UPDATE Kategorie SET Kategorie = :Kategorie, Notiz = :Notiz, Versandnotiz = :Versandnotiz, "
                     "Boxofficenotiz = :Boxofficenotiz, KategorienGruppeID = :KategorienGruppeID "
                     "WHERE KategorieID = :Old_KategorieID");
  // the base set up the script host already; the notes are bound by their names like the name
}

// Defaulted here because the unique_ptr needs the complete Ui type, which the header only forward
// declares.
TKategorieEinsatzDatenForm::~TKategorieEinsatzDatenForm() = default;

TnoxEdit* TKategorieEinsatzDatenForm::NotizEdit() const
{
  return fNotizenUi->NotizEdit;
}

TnoxEdit* TKategorieEinsatzDatenForm::VersandnotizEdit() const
{
  return fNotizenUi->VersandnotizEdit;
}

TnoxEdit* TKategorieEinsatzDatenForm::BoxofficenotizEdit() const
{
  return fNotizenUi->BoxofficenotizEdit;
}

void TKategorieEinsatzDatenForm::MerkeNotizen()
{
  fNotiz = fNotizenUi->NotizEdit->text().trimmed();
  fVersandnotiz = fNotizenUi->VersandnotizEdit->text().trimmed();
  fBoxofficeNotiz = fNotizenUi->BoxofficenotizEdit->text().trimmed();
}

void TKategorieEinsatzDatenForm::showEvent(QShowEvent* event)
{
  TKategorieDatenForm::showEvent(event);
  // A spontaneous show comes from the window system, e.g. on restoring a minimised window; copying
  // then would put unsaved input into the fields.
  if (!event->spontaneous())
    MerkeNotizen();
}

void TKategorieEinsatzDatenForm::AfterPost()
{
  TKategorieDatenForm::AfterPost();
  MerkeNotizen();
}
