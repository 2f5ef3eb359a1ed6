/*
 * Sets up the edit dialog for one Filmlager row and adds two rules to the base form through
 * callbacks. Changing the name can fill in the short code, and validation stops a depot that is
 * served by e-mail but has no address. Both rules work directly on the controls.
 */
#include "masterdata/FilmlagerDatenUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"

#include "ui_FilmlagerDatenForm.h"

TFilmlagerDatenForm::TFilmlagerDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::FilmlagerDatenPanel>())
{
  setObjectName(QStringLiteral("FilmlagerDatenForm"));
  setWindowTitle(QStringLiteral("Film- und Reklamelager"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Filmlager WHERE FilmlagerID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO Filmlager (Filmlager, FilmlagerKuerzel, Telefon, Fax, Versandart, EMail, "
                             "EMailCC) VALUES (:Filmlager, :FilmlagerKuerzel, :Telefon, :Fax, :Versandart, :EMail, "
                             ":EMailCC)");
  ModifySQL = QStringLiteral("UPDATE Filmlager SET Filmlager = :Filmlager, FilmlagerKuerzel = :FilmlagerKuerzel, "
                             "Telefon = :Telefon, Fax = :Fax, Versandart = :Versandart, EMail = :EMail, "
                             "EMailCC = :EMailCC WHERE FilmlagerID = :Old_FilmlagerID");
  SetTablename(QStringLiteral("Filmlager"));
  fUi->FilmlagerEdit->OnExitChange = [this](QObject*) { FilmlagerEditExitChange(); };
  // The error text stays untouched because CheckVersandart shows its own message.
  OnValidate = [this](QObject*, bool& isValid, QString&) { CheckVersandart(isValid); };
  InitBasisForm();
}

TFilmlagerDatenForm::~TFilmlagerDatenForm() = default;

void TFilmlagerDatenForm::FilmlagerEditExitChange()
{
  const QString kuerzel = fUi->FilmlagerKuerzelEdit->text();
  // "Berlin" gives "BER", a shorter name all it has. A code the user has entered is kept when the
  // name changes later.
  if (kuerzel.isEmpty() || kuerzel == QLatin1String("?"))
    fUi->FilmlagerKuerzelEdit->setText(fUi->FilmlagerEdit->text().left(3).toUpper());
}

void TFilmlagerDatenForm::CheckVersandart(bool& isValid)
{
  // "1" is the choice for e-mail. An address of blanks counts as missing, but its form is not
  // checked. isValid is only ever set to false here, so a failure found elsewhere is not
  // overwritten.
  if (fUi->VersandartRadioGroup->Value() != QLatin1String("1") || !fUi->EMailEdit->text().trimmed().isEmpty())
    return;
  isValid = false;
  ShowMessage(QStringLiteral("Sie haben E-Mail als Versandart gewählt.\n\nBitte geben Sie erst eine gültige E-Mail "
                             "Adresse ein"));
  fUi->EMailEdit->setFocus();
}
