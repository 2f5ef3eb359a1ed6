/*
 * Edits one category through the SQL statements handed to the base form, and adds the rules for
 * its name and group. User edits pass through DropBraces, which strips braces at once. Showing the
 * dialog fills in the caller's group where needed and records the trimmed name, and AfterPost
 * records it again after a save.
 */
#include "shell/KategorieDatenUnit.h"

#include "framework/controls/TnoxEdit.h"

#include "ui_KategorieDatenForm.h"

#include <QtGui/QShowEvent>

TKategorieDatenForm::TKategorieDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::KategorieDatenPanel>())
{
  setObjectName(QStringLiteral("KategorieDatenForm"));
  setWindowTitle(QStringLiteral("Kategorie"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT KategorieID, Kategorie, KategorienGruppeID FROM Kategorie WHERE KategorieID = :ID");
  InsertSQL =
      QStringLiteral("INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES (:Kategorie, :KategorienGruppeID)");
  ModifySQL = QStringLiteral("UPDATE Kategorie SET Kategorie = :Kategorie, KategorienGruppeID = :KategorienGruppeID "
                             "WHERE KategorieID = :Old_KategorieID");
  SetTablename(QStringLiteral("Kategorie"));
  // textEdited fires for user edits only, so the setText in DropBraces does not call it again.
  connect(fUi->KategorieEdit, &QLineEdit::textEdited, this, [this](const QString& text) { DropBraces(text); });
  InitBasisForm();
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
TKategorieDatenForm::~TKategorieDatenForm() = default;

TnoxEdit* TKategorieDatenForm::KategorieEdit() const
{
  return fUi->KategorieEdit;
}

TnoxEdit* TKategorieDatenForm::KategorienGruppeIDEdit() const
{
  return fUi->KategorienGruppeIDEdit;
}

void TKategorieDatenForm::DropBraces(const QString& text)
{
  // category names never carry braces: typed or pasted ones are dropped
  if (!text.contains(QLatin1Char('{')) && !text.contains(QLatin1Char('}')))
    return;
  // Read before setText, which moves the cursor to the end.
  const int position = fUi->KategorieEdit->cursorPosition();
  QString cleaned = text;
  cleaned.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
  fUi->KategorieEdit->setText(cleaned);
  // Pasting "a{b}" leaves the cursor at 4; two characters go, so it lands at 2, behind "ab". The
  // lower bound covers a cursor with more braces removed than characters before it.
  fUi->KategorieEdit->setCursorPosition(qMax(0, position - int(text.size() - cleaned.size())));
}

void TKategorieDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  if (event->spontaneous())
    return;
  // An existing record keeps its own group; the caller's group is used only for a new record or an
  // empty field.
  if (Modus() == bmNeuaufnahme || fUi->KategorienGruppeIDEdit->text().isEmpty())
    fUi->KategorienGruppeIDEdit->setText(QString::number(fKategorienGruppeID));
  fKategorie = fUi->KategorieEdit->text().trimmed();
}

void TKategorieDatenForm::AfterPost()
{
  fKategorie = fUi->KategorieEdit->text().trimmed();
}
