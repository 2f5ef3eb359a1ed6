/*
 * Keeps the statements and length limits for table Kontakt in two free functions, so that several
 * editors share them. SetupKontaktDaten builds the fields on a host, gives the form its SQL and
 * hooks KontaktFelderPruefen in as its validation; the form class here only calls it before
 * InitBasisForm.
 */
#include "masterdata/KontaktDatenUnit.h"

#include "framework/controls/TnoxMemo.h"

#include "ui_KontaktDatenForm.h"

namespace {

// The memo is held as a pointer to member, so one constant table serves every panel instance.
struct TMemoGrenze
{
  TnoxMemo* Ui::KontaktDatenPanel::*Memo;
  const char* Feld;
  int Laenge;
};

const TMemoGrenze kMemoGrenzen[] = {
    {&Ui::KontaktDatenPanel::TelMemo, "Telefon", 200},
    {&Ui::KontaktDatenPanel::MobiltelefonMemo, "Mobil", 200},
    {&Ui::KontaktDatenPanel::FaxMemo, "Fax", 100},
    {&Ui::KontaktDatenPanel::NotizMemo, "Notiz", 255},
};

} // namespace

TKontaktDatenForm::TKontaktDatenForm(QWidget* parent) : TnoxDatenBasisForm(parent)
{
  setObjectName(QStringLiteral("KontaktDatenForm"));
  setWindowTitle(QStringLiteral("Ansprechpartner"));
  fUi = SetupKontaktDaten(*this, ContentPanel());
  InitBasisForm();
}

TKontaktDatenForm::~TKontaktDatenForm() = default;

std::unique_ptr<Ui::KontaktDatenPanel> SetupKontaktDaten(TnoxDatenBasisForm& form, QWidget* host)
{
  auto ui = std::make_unique<Ui::KontaktDatenPanel>();
  // The host belongs to the caller and keeps its own name, whatever setupUi assigns.
  const QString hostName = host->objectName();
  ui->setupUi(host);
  host->setObjectName(hostName);
  form.QuerySQL = QStringLiteral(
      "SELECT KontaktID, Kontakt, Tel, Mobiltelefon, Fax, eMail, EMailCC, EMailBCC, Notiz, Anrede, KontaktChangeUID "
      "FROM Kontakt WHERE KontaktID = :ID");
  form.InsertSQL =
      QStringLiteral("INSERT INTO Kontakt (Kontakt, Tel, Notiz, Fax, eMail, EMailCC, EMailBCC, Mobiltelefon) "
                     "VALUES (:Kontakt, :Tel, :Notiz, :Fax, :eMail, :EMailCC, :EMailBCC, :Mobiltelefon)");
  form.ModifySQL = QStringLiteral(
      "UPDATE Kontakt SET Kontakt = :Kontakt, Tel = :Tel, Notiz = :Notiz, Fax = :Fax, eMail = :eMail, "
      "EMailCC = :EMailCC, EMailBCC = :EMailBCC, Mobiltelefon = :Mobiltelefon WHERE KontaktID = :Old_KontaktID");
  form.SetTablename(QStringLiteral("Kontakt"));
  // The validation keeps this plain pointer. Moving the unique_ptr to the caller does not move the
  // panel, but the caller must keep it for as long as the form can validate.
  const Ui::KontaktDatenPanel* fields = ui.get();
  form.OnValidate = [fields](QObject*, bool& isValid, QString& errorText) {
    errorText = KontaktFelderPruefen(*fields);
    isValid = errorText.isEmpty();
  };
  return ui;
}

QString KontaktFelderPruefen(const Ui::KontaktDatenPanel& ui)
{
  QString fehler;
  for (const TMemoGrenze& grenze : kMemoGrenzen) {
    // Exactly 200 characters in TelMemo pass, 201 add a line; line breaks count as characters.
    if ((ui.*grenze.Memo)->toPlainText().size() > grenze.Laenge)
      fehler += QString::fromUtf8(grenze.Feld) + QStringLiteral(": höchstens %1 Zeichen\n").arg(grenze.Laenge);
  }
  return fehler;
}
