/*
 * Binds a form panel to table Klassifizierung through the base class, which gets its select,
 * insert and update statements here, and adds one convenience of its own: an exit filter on the
 * name edit that fills the short name.
 */
#include "masterdata/KlassifizierungDatenUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "masterdata/EditExitFilter.h"

#include "ui_KlassifizierungDatenForm.h"

TKlassifizierungDatenForm::TKlassifizierungDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::KlassifizierungDatenPanel>())
{
  setObjectName(QStringLiteral("KlassifizierungDatenForm"));
  setWindowTitle(QStringLiteral("Klassifizierung"));
  fUi->setupUi(ContentPanel());
  // Set after setupUi, so that the panel has this name whatever the generated code assigned.
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Klassifizierung WHERE KlassifizierungID = :ID");
  InsertSQL =
      QStringLiteral("INSERT INTO Klassifizierung (Klassifizierung, Kurzname) VALUES (:Klassifizierung, :Kurzname)");
  ModifySQL = QStringLiteral("UPDATE Klassifizierung SET Klassifizierung = :Klassifizierung, Kurzname = :Kurzname "
                             "WHERE KlassifizierungID = :Old_KlassifizierungID");
  SetTablename(QStringLiteral("Klassifizierung"));
  new TEditExitFilter(fUi->KlassifizierungEdit, [this] { KlassifizierungEditExit(); });
  InitBasisForm();
}

TKlassifizierungDatenForm::~TKlassifizierungDatenForm() = default;

// A short name already there, typed or loaded, is left alone; one made of blanks also counts as
// filled, as the text is not trimmed.
void TKlassifizierungDatenForm::KlassifizierungEditExit()
{
  // the short name edit keeps only as many characters as the column holds
  if (fUi->KurznameEdit->text().isEmpty())
    fUi->KurznameEdit->setText(fUi->KlassifizierungEdit->text());
}
