/*
 * Edits one row of Verleih together with its mail settings, signature, logo and bank choice. On
 * showing, the bank list is chosen first, then the base form's handler runs, then FormShow fits
 * the controls to the mode, and the script routines come last. OK passes through the script before
 * the base form saves, and AfterPost then stores the mail password, which is not among the saved
 * columns. The logo buttons write to the database at once, without waiting for OK.
 * ControlsIgnoreChange is set while code fills the controls, so that the inheritance check boxes
 * do not switch panels meanwhile.
 */
#include "masterdata/VerleihDatenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "platform/mail/SmtpClient.h"
#include "shell/VerleihMailUnit.h"

#include "ui_VerleihDatenForm.h"

#include <QtCore/QBuffer>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTime>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>

namespace {

// The entry with ID 0 stands for the automatic choice. The bank row with key 0 is left out of the
// second half, so that this key occurs once in the list.
const char* const kBankListWithAutomatic =
    " SELECT 0 ID, '<automatisch aus Firma>' Bezeichnung  UNION SELECT VerleihbankID ID, Kontoname Bezeichnung FROM "
    "Verleihbank WHERE VerleihbankID <> 0 ORDER BY Bezeichnung ";
const char* const kBankList =
    "SELECT VerleihbankID ID, Kontoname Bezeichnung FROM Verleihbank WHERE VerleihbankID <> 0 ORDER BY Bezeichnung ";

// Every column of the record but the mail password, which users do not read: this workstation keeps
// it (VerleihMailKennwort).
const char* const kVerleihQuery =
    "SELECT Verleih.VerleihID, VName, VNameZusatz, VKurzname, VStrasse, VPlz, VOrtID, VOrt, VTel, VFax, VBank, VBLZ, "
    "VKonto, VIBAN, VBIC, Abrechnungsziel, Zahlungsziel, VerzugszinsSatz, VerzugszinsAb, StNr, UStNr, FFANr, "
    "ImNamenUndAufRechnung, UmsatzSteuerPflichtig, Aktiv, ZEBankID, ReklamelagerID, MinTBNr, MaxTBNr, SMTPServer, "
    "SMTPUserName, SMTPEMailAdress, SMTPDisplayName, SMTPEMailAddressBuH, SMTPDisplayNameBuH, AutoBCC, UseSSL, "
    "SSLPort, InheritEMailSettings, InheritEMailSignature, EMailSignature, Logo, Header, Footer, Header2, Footer2, "
    "ExtraText1, ExtraText2, Mandantennummer, Beraternummer, Berater, POPServer, FilmWirdKostenstelle, "
    "AutomatischeKonten, IsFirma, IsActiveFirma, IsVerleih, VerleihChangeUID, Ort.* "
    "FROM Verleih INNER JOIN Ort ON Verleih.VOrtID = Ort.OrtID WHERE VerleihID = :ID";

// The columns the dialog writes; the town's name and the account key follow from the choices.
const char* const kVerleihColumns[] = {"VName",
                                       "VNameZusatz",
                                       "VKurzname",
                                       "VStrasse",
                                       "VPlz",
                                       "VOrtID",
                                       "VTel",
                                       "VFax",
                                       "VBank",
                                       "VBLZ",
                                       "VKonto",
                                       "VIBAN",
                                       "VBIC",
                                       "Abrechnungsziel",
                                       "Zahlungsziel",
                                       "VerzugszinsSatz",
                                       "VerzugszinsAb",
                                       "StNr",
                                       "UStNr",
                                       "FFANr",
                                       "ImNamenUndAufRechnung",
                                       "UmsatzSteuerPflichtig",
                                       "Aktiv",
                                       "MinTBNr",
                                       "MaxTBNr",
                                       "SMTPServer",
                                       "SMTPUserName",
                                       "SMTPEMailAdress",
                                       "SMTPDisplayName",
                                       "SMTPEMailAddressBuH",
                                       "SMTPDisplayNameBuH",
                                       "AutoBCC",
                                       "UseSSL",
                                       "InheritEMailSettings",
                                       "InheritEMailSignature",
                                       "EMailSignature",
                                       "Header",
                                       "Footer",
                                       "Header2",
                                       "Footer2",
                                       "ExtraText1",
                                       "ExtraText2"};

// Builds column list and placeholders in one loop, so that both keep the same order: VName,
// VNameZusatz gives :VName, :VNameZusatz. The town's name is looked up from the chosen VOrtID. A
// bank or store key that is null or negative becomes 0 (null and -1 give 0, 7 stays 7), and a null
// port becomes 587. The logo is left out, since its buttons are disabled for a new record.
QString VerleihInsertStatement()
{
  QStringList columns, values;
  for (const char* column : kVerleihColumns) {
    columns.append(QString::fromLatin1(column));
    values.append(QLatin1Char(':') + QString::fromLatin1(column));
  }
  return QStringLiteral("INSERT INTO Verleih (%1, VOrt, ZEBankID, ReklamelagerID, SSLPort) VALUES (%2, "
                        "(SELECT Ort FROM Ort WHERE OrtID = :VOrtID), GREATEST(COALESCE(:ZEBankID, 0), 0), "
                        "GREATEST(COALESCE(:ReklamelagerID, 0), 0), COALESCE(:SSLPort, 587))")
      .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

// The logo is written as the save transaction re-read it, so that one pasted meanwhile is kept.
QString VerleihModifyStatement()
{
  // Each column turns into a pair such as "VName = :VName", so a column added to kVerleihColumns
  // reaches the insert and the update alike. The query that loads the record is separate and needs
  // the column too.
  QStringList sets;
  for (const char* column : kVerleihColumns)
    sets.append(QString::fromLatin1(column) + QStringLiteral(" = :") + QString::fromLatin1(column));
  // The fallbacks for bank, store and port must match those of the insert, or a record would
  // change its meaning when it is saved a second time.
  return QStringLiteral("UPDATE Verleih SET %1, VOrt = (SELECT Ort FROM Ort WHERE OrtID = :VOrtID), "
                        "ZEBankID = GREATEST(COALESCE(:ZEBankID, 0), 0), "
                        "ReklamelagerID = GREATEST(COALESCE(:ReklamelagerID, 0), 0), "
                        "SSLPort = COALESCE(:SSLPort, 587), Logo = :Logo WHERE VerleihID = :Old_VerleihID")
      .arg(sets.join(QStringLiteral(", ")));
}

// The form hh:mm:ss, followed by the colon and space that AppendLog adds, is what MaskMailLog
// recognises as a time line. Change both together.
QString TimeStamp()
{
  return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

TVerleihDatenForm::TVerleihDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::VerleihDatenPanel>())
{
  setObjectName(QStringLiteral("VerleihDatenForm"));
  setWindowTitle(QStringLiteral("Verleih"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  // The record is read with a join on Ort, while both write statements touch Verleih alone; that
  // is why the statements are given separately here.
  QuerySQL = QString::fromLatin1(kVerleihQuery);
  InsertSQL = VerleihInsertStatement();
  ModifySQL = VerleihModifyStatement();
  SetTablename(QStringLiteral("Verleih"));

  fUi->VOrtIDComboBox->SetListSQL(QStringLiteral("SELECT OrtID ID, Ort Bezeichnung FROM Ort ORDER BY Ort"));
  fUi->ReklamelagerIDComboBox->SetListSQL(
      QStringLiteral("SELECT FilmlagerID ID, Filmlager Bezeichnung FROM Filmlager ORDER BY Filmlager"));
  // This is a starting value; PrepareBankList sets the list again each time the program shows the
  // dialog.
  fUi->ZEBankIDComboBox->SetListSQL(QString::fromLatin1(kBankListWithAutomatic));

  // The toggled signal also fires when code calls setChecked, which is why the two handlers look
  // at ControlsIgnoreChange before they act.
  connect(fUi->InheritEMailSettingsCheckBox, &QCheckBox::toggled, this,
          [this](bool checked) { InheritEMailSettingsCheckBoxClick(checked); });
  connect(fUi->InheritEMailSignatureCheckBox, &QCheckBox::toggled, this,
          [this](bool checked) { InheritEMailSignatureCheckBoxClick(checked); });
  connect(fUi->UseSSLCheckBox, &QCheckBox::stateChanged, this, [this] { UpdateSSLPortVisibility(); });
  connect(fUi->TestmailButton, &QPushButton::clicked, this, [this] { TestmailButtonClick(); });
  connect(fUi->LogoClipboardButton, &QPushButton::clicked, this, [this] { LogoClipboardButtonClick(); });
  connect(fUi->LogoClearButton, &QPushButton::clicked, this, [this] { LogoClearButtonClick(); });
  connect(fUi->LogCopyButton, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(fUi->MailLogMemo->toPlainText()); });
  // the window's script has its say before the save
  QObject::disconnect(OKButton(), nullptr, this, nullptr);
  // The line above cut all connections from the button to this form, so this is the one way a
  // click reaches OKButtonClick, and the script cannot be bypassed or the save started twice.
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKButtonWithScript(); });

  ScriptButton()->show();
  // Needs the controls that setupUi created, and comes before InitBasisForm, which closes the
  // set-up.
  RegisterScriptNames();
  InitBasisForm();
}

TVerleihDatenForm::~TVerleihDatenForm() = default;

// Scripts reach the controls by these strings, which differ from the names of the controls.
// Renaming a control is harmless here, but changing a string, even its spelling, cuts off the
// scripts that use it.
void TVerleihDatenForm::RegisterScriptNames()
{
  const struct
  {
    const char* ScriptName;
    QWidget* Control;
  } names[] = {
      {"NameEdit", fUi->VNameEdit},
      {"ZusatzEdit", fUi->VNameZusatzEdit},
      {"KurznameEdit", fUi->VKurznameEdit},
      {"StrasseEdit", fUi->VStrasseEdit},
      {"PlzEdit", fUi->VPlzEdit},
      {"OrtCombobox", fUi->VOrtIDComboBox},
      {"TelEdit", fUi->VTelEdit},
      {"FaxEdit", fUi->VFaxEdit},
      {"BankEdit", fUi->VBankEdit},
      {"BLZEdit", fUi->VBLZEdit},
      {"KontoEdit", fUi->VKontoEdit},
      {"BICEdit", fUi->VBICEdit},
      {"IBANEdit", fUi->VIBANEdit},
      {"StNrEdit", fUi->StNrEdit},
      {"UStNrEdit", fUi->UStNrEdit},
      {"FFANrEdit", fUi->FFANrEdit},
      {"AbrechungszielEdit", fUi->AbrechnungszielEdit},
      {"ZahlungszielEdit", fUi->ZahlungszielEdit},
      {"VerzugszinsEdit", fUi->VerzugszinsSatzEdit},
      {"VerzugszinsAbEdit", fUi->VerzugszinsAbEdit},
      {"EMailGroupBox", fUi->EMailGroupBox},
      {"EMailEdit", fUi->SMTPEMailAdressEdit},
      {"EMailnameEdit", fUi->SMTPDisplayNameEdit},
      {"SMTPServerEdit", fUi->SMTPServerEdit},
      {"AnmeldenameEdit", fUi->SMTPUserNameEdit},
      {"KennwortEdit", fUi->PopPasswordEdit},
      {"ZEBankIDComboBox", fUi->ZEBankIDComboBox},
  };
  for (const auto& entry : names)
    AddScriptObject(QString::fromLatin1(entry.ScriptName), entry.Control);
}

// ---- parts ---------------------------------------------------------------------------------------

QTabWidget* TVerleihDatenForm::PageControl() const
{
  // The accessors in this section hand out widgets that belong to the panel; callers must not
  // delete them or keep them longer than the form.
  return fUi->PageControl;
}
QWidget* TVerleihDatenForm::MailPanel() const
{
  return fUi->MailPanel;
}
QWidget* TVerleihDatenForm::SignaturPanel() const
{
  return fUi->SignaturPanel;
}
QCheckBox* TVerleihDatenForm::InheritEMailSettingsCheckBox() const
{
  return fUi->InheritEMailSettingsCheckBox;
}
QCheckBox* TVerleihDatenForm::InheritEMailSignatureCheckBox() const
{
  return fUi->InheritEMailSignatureCheckBox;
}
QCheckBox* TVerleihDatenForm::UseSSLCheckBox() const
{
  return fUi->UseSSLCheckBox;
}
QLabel* TVerleihDatenForm::SSLPortLabel() const
{
  return fUi->SSLPortLabel;
}
TnoxEdit* TVerleihDatenForm::Edit(const QString& name) const
{
  // Searches the whole tree below the content panel by object name. The result is null if no
  // control has that name or if it is not a TnoxEdit, so the caller has to check it.
  return ContentPanel()->findChild<TnoxEdit*>(name);
}
TnoxComboBox* TVerleihDatenForm::ZEBankIDComboBox() const
{
  return fUi->ZEBankIDComboBox;
}
TnoxComboBox* TVerleihDatenForm::VOrtIDComboBox() const
{
  return fUi->VOrtIDComboBox;
}
QPlainTextEdit* TVerleihDatenForm::MailLogMemo() const
{
  return fUi->MailLogMemo;
}
QPushButton* TVerleihDatenForm::TestmailButton() const
{
  return fUi->TestmailButton;
}
QPushButton* TVerleihDatenForm::LogoClipboardButton() const
{
  return fUi->LogoClipboardButton;
}
QPushButton* TVerleihDatenForm::LogoClearButton() const
{
  return fUi->LogoClearButton;
}
QLabel* TVerleihDatenForm::LogoImage() const
{
  return fUi->LogoImage;
}

// ---- showing -------------------------------------------------------------------------------------

void TVerleihDatenForm::showEvent(QShowEvent* event)
{
  // A spontaneous event comes from the window system, for instance when a minimised window is
  // restored. The list is exchanged before the base handler runs, so that the record's bank key
  // meets the right entries.
  if (!event->spontaneous())
    PrepareBankList();
  // Covers the base handler, so that check boxes changed in it do not switch the panels; FormShow
  // sets their visibility itself.
  ControlsIgnoreChange = true;
  TnoxDatenBasisForm::showEvent(event);
  // A restored window keeps what the user has entered: neither FormShow nor the scripts run again,
  // and only the flag is taken back.
  if (event->spontaneous()) {
    ControlsIgnoreChange = false;
    return;
  }
  // FormShow clears ControlsIgnoreChange at its end. The scripts follow it, so they find the
  // finished controls, and check boxes they change switch the panels as a click would.
  FormShow();
  ExecuteScriptRoutine(QStringLiteral("onInit"));
  ExecuteScriptRoutine(QStringLiteral("onShow"));
}

// An own company books on its own accounts; every other record, and a new one, may take the
// company's account.
void TVerleihDatenForm::PrepareBankList()
{
  bool ownCompany = false;
  // A new record has no row to ask about. For the others MAX with COALESCE gives a number even
  // when no row matches, so a missing record counts as not being an own company.
  if (Modus() != bmNeuaufnahme)
    ownCompany =
        ExecSQLInt(QStringLiteral("SELECT COALESCE(MAX(IsFirma), 0) FROM Verleih WHERE VerleihID = ?"), {ID()}) == 1;
  fUi->ZEBankIDComboBox->SetListSQL(QString::fromLatin1(ownCompany ? kBankList : kBankListWithAutomatic));
}

// Fits the controls to the mode. A new record gets defaults and, if there are other records, the
// terms of the active company; an existing one gets its panels, logo and number range from what is
// stored. Both branches rely on the active company found first.
void TVerleihDatenForm::FormShow()
{
  ControlsIgnoreChange = true;
  // Removes the picture of an earlier showing, since the branch for a new record does not load
  // one.
  fUi->LogoImage->clear();
  // The log tab appears when a test mail run gets past the question for the address.
  fUi->PageControl->setTabVisible(fUi->PageControl->indexOf(fUi->MailtestLogTab), false);
  // Administrators see the password in plain text, other users see it hidden.
  fUi->PopPasswordEdit->setEchoMode(noxGlobals->UserIsAdmin() ? QLineEdit::Normal : QLineEdit::Password);
  // The password comes from its own store under the record's id, not from the loaded row;
  // AfterPost writes it back the same way.
  fUi->PopPasswordEdit->setText(Modus() == bmNeuaufnahme ? QString() : VerleihMailKennwort(ID()));

  const bool isNew = Modus() == bmNeuaufnahme;
  const int count = ExecSQLInt(QStringLiteral("SELECT Count(VerleihID) Result FROM Verleih"));
  // The search is skipped just for the first record of an empty table, where no active company can
  // exist.
  if (count > 0 || !isNew) {
    // If several rows are marked active, the lowest id counts; if none is, the result is 0.
    FActiveFirmaID =
        ExecSQLInt(QStringLiteral("SELECT COALESCE(Min(VerleihID), 0) Result FROM Verleih WHERE IsActiveFirma = 1"));
    FActiveFirma = ExecSQLString(QStringLiteral("SELECT VKurzname FROM Verleih WHERE VerleihID = ?"), {FActiveFirmaID});
  } else {
    FActiveFirmaID = 0;
    FActiveFirma.clear();
  }
  QCheckBox* settings = fUi->InheritEMailSettingsCheckBox;
  QCheckBox* signature = fUi->InheritEMailSignatureCheckBox;
  if (isNew) {
    // The logo is written by an UPDATE on the record's row, which a new record does not have
    // before it is saved.
    fUi->LogoClipboardButton->setEnabled(false);
    fUi->LogoClearButton->setEnabled(false);
    fUi->VOrtIDComboBox->setCurrentIndex(-1);
    if (count > 0) {
      settings->setText(QStringLiteral("Einstellungen von %1 verwenden").arg(FActiveFirma));
      signature->setText(QStringLiteral("E-Mail Signatur von %1 verwenden").arg(FActiveFirma));
      // A further record starts by sharing the active company's mail settings and signature; the
      // user can untick both.
      settings->setChecked(true);
      signature->setChecked(true);
      settings->show();
      signature->show();
      // The interest rate is stored as a fraction and shown as a percentage: 0.08 becomes 8 and
      // appears with two decimals and the decimal sign of the locale. The four values are
      // proposals that the user can still change.
      QSqlQuery main = noxGlobals->Run(QStringLiteral("SELECT Abrechnungsziel, Zahlungsziel, VerzugszinsSatz*100.0, "
                                                      "VerzugszinsAb FROM Verleih WHERE VerleihID = ?"),
                                       {FActiveFirmaID});
      if (main.next()) {
        const QLocale locale;
        fUi->AbrechnungszielEdit->setText(QString::number(main.value(0).toInt()));
        fUi->ZahlungszielEdit->setText(QString::number(main.value(1).toInt()));
        fUi->VerzugszinsSatzEdit->setText(locale.toString(main.value(2).toDouble(), 'f', 2));
        fUi->VerzugszinsAbEdit->setText(locale.toString(main.value(3).toDouble(), 'f', 2));
      }
    } else {
      // The first record has nobody to inherit from, so the choice is switched off and not
      // offered.
      settings->setChecked(false);
      signature->setChecked(false);
      settings->hide();
      signature->hide();
    }
    fUi->MailPanel->hide();
    fUi->SignaturPanel->hide();
    fUi->AktivCheckBox->setChecked(true);
    fUi->UmsatzSteuerPflichtigCheckBox->setChecked(true);
    // Key 0 is the automatic entry, which PrepareBankList offers for every new record.
    fUi->ZEBankIDComboBox->SetItemKey(0);
  } else {
    // The active company is the source the others inherit from, so it gets no choice to inherit
    // and its own panels are open.
    if (ID() == FActiveFirmaID) {
      settings->setChecked(false);
      signature->setChecked(false);
      settings->hide();
      signature->hide();
      fUi->MailPanel->show();
      fUi->SignaturPanel->show();
    } else {
      settings->setText(QStringLiteral("Einstellungen für E-Mail von %1 verwenden").arg(FActiveFirma));
      signature->setText(QStringLiteral("E-Mail Signatur von %1 verwenden").arg(FActiveFirma));
      settings->show();
      signature->show();
      // The handlers were silent while the record was filled in, so the panels have to be matched
      // to the check boxes here.
      fUi->MailPanel->setVisible(!settings->isChecked());
      fUi->SignaturPanel->setVisible(!signature->isChecked());
    }
    const bool exists = Modus() == bmBearbeitung || Modus() == bmReadOnly;
    fUi->LogoClipboardButton->setEnabled(exists);
    fUi->LogoClearButton->setEnabled(exists);
    LoadLogo();
    // the booking-number range stays as it is once bookings of this record's films fall into it
    const int minTB = fUi->MinTBNrEdit->text().toInt();
    const int maxTB = fUi->MaxTBNrEdit->text().toInt();
    // Empty or unreadable bounds read as 0 and never lock. With a range from 1000 to 1999, one
    // booking numbered 1500 for a film of this record is enough to lock both fields; the bounds
    // themselves count as inside.
    const bool locked =
        minTB > 0 && maxTB > 0
        && ExecSQLInt(
               QStringLiteral("SELECT COUNT(TBNr) Result FROM Einsatz LEFT JOIN Film ON Einsatz.FilmID = Film.FilmID "
                              "WHERE Film.VerleihID = ? AND TBNr >= ? AND TBNr <= ?"),
               {ID(), minTB, maxTB})
               > 0;
    fUi->MinTBNrEdit->setReadOnly(locked);
    fUi->MaxTBNrEdit->setReadOnly(locked);
  }
  fUi->ImNamenUndAufRechnungCheckBox->show();
  fUi->PageControl->setTabVisible(fUi->PageControl->indexOf(fUi->HeaderFooterTab), true);
  fUi->PageControl->setCurrentIndex(0);
  // Matches the port field to the check box whatever state it was in before, as its signal fires
  // only on a change.
  UpdateSSLPortVisibility();
  // Has to stay last: from here on a click on the inheritance check boxes switches the panels
  // again.
  ControlsIgnoreChange = false;
}

// A tick means that the settings are inherited, so the record's own are hidden. Hiding does not
// empty them, and they return when the tick is removed.
void TVerleihDatenForm::InheritEMailSettingsCheckBoxClick(bool checked)
{
  if (!ControlsIgnoreChange)
    fUi->MailPanel->setVisible(!checked);
}

void TVerleihDatenForm::InheritEMailSignatureCheckBoxClick(bool checked)
{
  if (!ControlsIgnoreChange)
    fUi->SignaturPanel->setVisible(!checked);
}

// Shows the port just while encryption is chosen. The number stays in its field when hidden. This
// needs no ControlsIgnoreChange, because it merely mirrors the check box and can run at any time.
void TVerleihDatenForm::UpdateSSLPortVisibility()
{
  const bool tls = fUi->UseSSLCheckBox->isChecked();
  fUi->SSLPortLabel->setVisible(tls);
  fUi->SSLPortEdit->setVisible(tls);
}

void TVerleihDatenForm::OKButtonWithScript()
{
  // If the routine returns false, the click ends here: nothing is saved and the dialog stays open.
  if (!ExecuteScriptRoutine(QStringLiteral("onOK")))
    return;
  OKButtonClick();
}

void TVerleihDatenForm::AfterPost()
{
  fUi->LogoImage->clear();
  // The password is filed under the record's id, so it has to wait until the save has given a new
  // record its key.
  VerleihMailKennwortSetzen(ID(), fUi->PopPasswordEdit->text());
}

// ---- logo ----------------------------------------------------------------------------------------

void TVerleihDatenForm::LoadLogo()
{
  // Reads the row afresh instead of using the loaded record, so that the picture shown is the one
  // WriteLogo has just stored.
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT VerleihID, Logo FROM Verleih WHERE VerleihID = ?"), {ID()});
  const QByteArray data = query.next() ? query.value(1).toByteArray() : QByteArray();
  QPixmap picture;
  // Data that cannot be read as a picture is treated like no logo. Otherwise the picture is fitted
  // into the label with its proportions kept: 400 by 200 in a label of 100 by 100 becomes 100 by
  // 50.
  if (!data.isEmpty() && picture.loadFromData(data))
    fUi->LogoImage->setPixmap(picture.scaled(fUi->LogoImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    fUi->LogoImage->clear();
}

// Stores the logo at once, so cancelling the dialog does not take it back. If the step fails, the
// picture on display stays as it was.
void TVerleihDatenForm::WriteLogo(const QByteArray& png)
{
  if (!RunStep([&] {
        // An empty array is stored as a typed NULL and not as an empty value, so "no logo" has one
        // form in the column.
        ExecSQLCommand(QStringLiteral("UPDATE Verleih SET Logo = ? WHERE VerleihID = ?"),
                       {png.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(png), ID()});
      }))
    return;
  LoadLogo();
}

void TVerleihDatenForm::LogoClipboardButtonClick()
{
  const QImage image = QGuiApplication::clipboard()->image();
  // The clipboard returns a null image when it holds text or nothing; the stored logo is then left
  // alone.
  if (image.isNull()) {
    ShowMessage(QStringLiteral("Die Zwischenablage enthält kein Bild."));
    return;
  }
  // The picture is encoded as PNG whatever its format in the clipboard. The buffer writes into png
  // and must be open before the image is saved to it.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  WriteLogo(png);
}

void TVerleihDatenForm::LogoClearButtonClick()
{
  // The empty array is the sign for WriteLogo to remove the logo.
  WriteLogo(QByteArray());
}

// ---- test mail -----------------------------------------------------------------------------------

void TVerleihDatenForm::AppendLog(TSmtpLogKind kind, const QString& text)
{
  QString line;
  switch (kind) {
  case TSmtpLogKind::Connecting: line = TimeStamp() + QStringLiteral(": SMTP client trying to connect."); break;
  case TSmtpLogKind::Connected: line = TimeStamp() + QStringLiteral(": SMTP client connected."); break;
  case TSmtpLogKind::Disconnecting: line = TimeStamp() + QStringLiteral(": SMTP client trying to disconnect."); break;
  case TSmtpLogKind::Disconnected: line = TimeStamp() + QStringLiteral(": SMTP client disconnected."); break;
  // Protocol text starts on a line of its own below the time. MaskMailLog depends on that, as its
  // patterns for AUTH and for reply codes match at the start of a line.
  default: line = TimeStamp() + QStringLiteral(": \n") + text; break;
  }
  fUi->MailLogMemo->appendPlainText(line);
}

// Works with the values in the controls, so settings can be tried out before they are saved. It
// connects first and asks for the address afterwards, so the user is not asked when the server
// cannot be reached.
void TVerleihDatenForm::TestmailButtonClick()
{
  fUi->MailLogMemo->clear();
  const QString password = fUi->PopPasswordEdit->text();
  bool portOk = false;
  int port = fUi->SSLPortEdit->text().trimmed().toInt(&portOk);
  // An empty or non-numeric port is passed on as 0.
  if (!portOk)
    port = 0;
  TSmtpClient client;
  SetupSMTPClient(client, fUi->SMTPServerEdit->text(), fUi->SMTPUserNameEdit->text(), password, port,
                  fUi->UseSSLCheckBox->isChecked());
  // Set before Connect, so that the opening of the connection is logged as well.
  client.OnLog = [this](TSmtpLogKind kind, const QString& text) { AppendLog(kind, text); };
  try {
    client.Connect();
  } catch (const ESmtpError& error) {
    client.Disconnect();
    noxFormServices().ShowDatabaseError(QString(), ENoxError(error.Message()));
    return;
  }

  TSmtpMessage message;
  message.FromName = fUi->SMTPDisplayNameEdit->text().trimmed();
  message.FromAddress = fUi->SMTPEMailAdressEdit->text().trimmed();
  message.Subject = fUi->VKurznameEdit->text() + QStringLiteral(" Mail-Testüberprüfung");
  message.Body = QStringLiteral(
      "Dies ist eine automatisch generierte Testnachricht von Mirandol - der Software für den Filmverleih");
  message.Date = QDateTime::currentDateTime();
  // In mail test mode the test address is proposed, otherwise the sender's own address; the user
  // can overwrite either.
  const QString proposal = noxGlobals->MailTest() ? MailTestAddress() : message.FromAddress;
  const QString address = noxFormServices()
                              .AskText(QStringLiteral("Mail schicken an:"), QStringLiteral("Mail-Adresse"), proposal)
                              .trimmed();
  // A blank answer ends the test without a mail, but the open connection still has to be closed.
  if (address.isEmpty()) {
    client.Disconnect();
    return;
  }
  message.To = {address};
  if (RunStep([&] { client.Send(message); }))
    ShowMessage(QStringLiteral("Ein E-Mail wurde an %1 geschickt").arg(address));
  // This and the following steps also run when sending failed, so that the log can show the
  // reason.
  fUi->MailLogMemo->setPlainText(MaskMailLog(fUi->MailLogMemo->toPlainText(), password));
  fUi->PageControl->setTabVisible(fUi->PageControl->indexOf(fUi->MailtestLogTab), true);
  client.Disconnect();
  OKButton()->setFocus();
}

// Masks the password in two passes. The first replaces its plain text; the second follows the
// login line by line, because SMTP sends the credentials encoded in Base64, where a search for the
// plain text finds nothing. inLogin is true from an AUTH line until the server sends a reply other
// than 334. In the sequence "AUTH LOGIN", "334 x", "abc", "334 y", "def", "235 ok", the lines
// "abc" and "def" become asterisks and the rest stays.
QString TVerleihDatenForm::MaskMailLog(const QString& log, const QString& password)
{
  static const QRegularExpression timeLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: "));
  // The second group catches credentials sent along with the command: "AUTH PLAIN abc" becomes
  // "AUTH PLAIN *****", while "AUTH LOGIN" has nothing to hide.
  static const QRegularExpression authLine(QStringLiteral("^(AUTH\\s+\\S+)(\\s+\\S.*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
  // A reply is three digits followed by a space, a hyphen or the end of the line, so an answer
  // that merely starts with digits, such as "1234ab", is not taken for one.
  static const QRegularExpression replyLine(QStringLiteral("^(\\d{3})([ -]|$)"));
  QString text = log;
  // Replacing an empty string would insert the asterisks between all characters of the log.
  if (!password.isEmpty())
    text.replace(password, QStringLiteral("*****"));
  QStringList lines = text.split(QLatin1Char('\n'));
  bool inLogin = false;
  for (QString& line : lines) {
    // Time lines stand between the protocol lines, so they are passed over without ending the
    // login.
    if (line.isEmpty() || timeLine.match(line).hasMatch())
      continue;
    if (const QRegularExpressionMatch auth = authLine.match(line); auth.hasMatch()) {
      if (auth.capturedLength(2) > 0)
        line = auth.captured(1) + QStringLiteral(" *****");
      inLogin = true;
      continue;
    }
    if (!inLogin)
      continue;
    if (const QRegularExpressionMatch reply = replyLine.match(line); reply.hasMatch()) {
      // With 334 the server asks for more, so the next client line is secret too; any other code,
      // such as 235 or 535, ends the login.
      inLogin = reply.captured(1) == QLatin1String("334");
      continue;
    }
    line = QStringLiteral("*****"); // the client's answer to a challenge
  }
  return lines.join(QLatin1Char('\n'));
}
