/*
 * Shows one row of table Kontakt in a block of fields and writes it with its own statements, apart
 * from the surrounding editor's binding. KontaktID links the steps: Load and DoUpdate need it set,
 * DoInsert sets it. Both writes take their parameters from Werte, which checks the lengths, trims
 * and puts the values in column order, so a rule added there holds for both. Errors leave as
 * ENoxError, and no transaction is opened here; that is the caller's part.
 */
#include "masterdata/KontaktBearbeitenFrameUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "masterdata/KontaktDatenUnit.h"

#include "ui_KontaktDatenForm.h"

#include <QtSql/QSqlQuery>

namespace {

// Werte puts this in place of a blank name, so neither insert nor update writes a null name.
const QString kOhneName = QStringLiteral("Büro: (zu bearbeiten)");

// Blank text becomes a null of string type: "  " gives null, " 030 " gives "030".
QVariant Wert(const QString& text)
{
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(trimmed);
}

} // namespace

TKontaktBearbeitenFrame::TKontaktBearbeitenFrame(QWidget* parent)
    : QFrame(parent), fUi(std::make_unique<Ui::KontaktDatenPanel>())
{
  fUi->setupUi(this);
  // Set after setupUi, so that this name stands whatever the generated code assigned.
  setObjectName(QStringLiteral("KontaktBearbeitenFrame"));
  // The editor around the block binds its own controls by name; the block's fields are read and
  // written here alone, so they carry the "x" of controls a window fills itself, and an empty name
  // is no error for the editor.
  for (QWidget* field : QList<QWidget*>{fUi->KontaktEdit, fUi->TelMemo, fUi->MobiltelefonMemo, fUi->FaxMemo,
                                        fUi->eMailEdit, fUi->EMailCCEdit, fUi->EMailBCCEdit, fUi->NotizMemo})
    field->setObjectName(QLatin1Char('x') + field->objectName());
  fUi->KontaktEdit->SetMandatory(false);
}

TKontaktBearbeitenFrame::~TKontaktBearbeitenFrame() = default;

TnoxEdit* TKontaktBearbeitenFrame::KontaktEdit() const
{
  return fUi->KontaktEdit;
}

TnoxMemo* TKontaktBearbeitenFrame::TelMemo() const
{
  return fUi->TelMemo;
}

TnoxMemo* TKontaktBearbeitenFrame::MobiltelefonMemo() const
{
  return fUi->MobiltelefonMemo;
}

TnoxMemo* TKontaktBearbeitenFrame::FaxMemo() const
{
  return fUi->FaxMemo;
}

TnoxEdit* TKontaktBearbeitenFrame::EMailEdit() const
{
  return fUi->eMailEdit;
}

TnoxEdit* TKontaktBearbeitenFrame::EMailCCEdit() const
{
  return fUi->EMailCCEdit;
}

TnoxEdit* TKontaktBearbeitenFrame::EMailBCCEdit() const
{
  return fUi->EMailBCCEdit;
}

TnoxMemo* TKontaktBearbeitenFrame::NotizMemo() const
{
  return fUi->NotizMemo;
}

void TKontaktBearbeitenFrame::Initialize()
{
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  // Without this a child widget does not paint its own Window colour, and the colour set above
  // would not show.
  setAutoFillBackground(true);
}

void TKontaktBearbeitenFrame::Load()
{
  if (KontaktID <= 0)
    throw ENoxError(QStringLiteral("KontaktBearbeitenFrame: Laden des Kontakts 0 nicht möglich"));
  QSqlQuery row =
      noxGlobals->Run(QStringLiteral("SELECT Kontakt, Tel, Notiz, Fax, eMail, EMailCC, EMailBCC, Mobiltelefon "
                                     "FROM Kontakt WHERE KontaktID = ?"),
                      {KontaktID});
  // A contact that is gone raises nothing here: all eight fields are emptied and KontaktID stays,
  // so that a later DoUpdate finds no row and raises the error.
  const bool found = row.next();
  // The column numbers follow the SELECT list, not the layout: Notiz is 2, Fax is 3 and
  // Mobiltelefon comes last as 7.
  const auto text = [&row, found](int column) { return found ? row.value(column).toString() : QString(); };
  fUi->KontaktEdit->setText(text(0));
  fUi->TelMemo->setPlainText(text(1));
  fUi->NotizMemo->setPlainText(text(2));
  fUi->FaxMemo->setPlainText(text(3));
  fUi->eMailEdit->setText(text(4));
  fUi->EMailCCEdit->setText(text(5));
  fUi->EMailBCCEdit->setText(text(6));
  fUi->MobiltelefonMemo->setPlainText(text(7));
}

// The eight values in the order of the statements below, trimmed; empty ones are stored as null.
QVariantList TKontaktBearbeitenFrame::Werte() const
{
  // The lengths are measured before trimming, so blanks and line breaks at the ends count too. The
  // check raises before any statement runs.
  const QString fehler = KontaktFelderPruefen(*fUi);
  if (!fehler.isEmpty())
    throw ENoxError(fehler.trimmed());
  const QString name = fUi->KontaktEdit->text().trimmed();
  return {name.isEmpty() ? kOhneName : name,   Wert(fUi->TelMemo->toPlainText()),
          Wert(fUi->NotizMemo->toPlainText()), Wert(fUi->FaxMemo->toPlainText()),
          Wert(fUi->eMailEdit->text()),        Wert(fUi->EMailCCEdit->text()),
          Wert(fUi->EMailBCCEdit->text()),     Wert(fUi->MobiltelefonMemo->toPlainText())};
}

// If Werte raises, KontaktID keeps its old value, since it is assigned only from the key the
// INSERT returns.
void TKontaktBearbeitenFrame::DoInsert()
{
  KontaktID = ExecSQLInt(QStringLiteral("INSERT INTO Kontakt (Kontakt, Tel, Notiz, Fax, eMail, EMailCC, EMailBCC, "
                                        "Mobiltelefon) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING KontaktID"),
                         Werte());
}

void TKontaktBearbeitenFrame::DoUpdate()
{
  QVariantList params = Werte();
  // The key goes in as the ninth value, for the WHERE placeholder behind the eight columns.
  params.append(KontaktID);
  const QSqlQuery query = noxGlobals->Run(QStringLiteral("UPDATE Kontakt SET Kontakt = ?, Tel = ?, Notiz = ?, "
                                                         "Fax = ?, eMail = ?, EMailCC = ?, EMailBCC = ?, "
                                                         "Mobiltelefon = ? WHERE KontaktID = ?"),
                                          params);
  // An UPDATE that matches no row is no database error, so the count is the only sign that the
  // contact was deleted in the meantime.
  if (query.numRowsAffected() == 0)
    throw ENoxError(QStringLiteral("Der Kontakt ist nicht mehr vorhanden."));
}
