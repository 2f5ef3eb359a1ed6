/*
 * Shows one contact from the in-memory copy and serves the copy, mail and call buttons from the
 * same record. Open reads the row into fRecord and ShowRecord hands its values to the display
 * fields; the buttons read fRecord again through Feld, so they work with what is on screen, not
 * with later changes of the copy. Close empties the record by the same path. Nothing here writes
 * to the database.
 */
#include "masterdata/KontaktFrameUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/controls/TnoxDBText.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/TAPITelefonListForm.h"

#include "ui_KontaktFrame.h"

#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

namespace {

// The fields the copy puts on the clipboard after the name, with their label lines.
const std::pair<const char*, const char*> kKopierFelder[] = {
    {"Tel", "Tel:"},
    {"Mobiltelefon", "Mobil:"},
    {"Fax", "Fax:"},
    {"eMail", "e-Mail:"},
    {"EMailCC", "e-Mail CC:"},
    {"EMailBCC", "e-Mail BCC:"},
    {"Kontaktnotiz", "Notiz:"},
};

} // namespace

TKontaktFrame::TKontaktFrame(QWidget* parent) : QFrame(parent), fUi(std::make_unique<Ui::KontaktFrame>())
{
  fUi->setupUi(this);
  connect(fUi->KopierenButton, &QToolButton::clicked, this, [this] { KopierenButtonClick(); });
  connect(fUi->EMailButton, &QToolButton::clicked, this, [this] { EMailButtonClick(); });
  connect(fUi->AnrufenButton, &QToolButton::clicked, this, [this] { AnrufenButtonClick(); });
}

TKontaktFrame::~TKontaktFrame() = default;

QToolButton* TKontaktFrame::KopierenButton() const
{
  return fUi->KopierenButton;
}

QToolButton* TKontaktFrame::EMailButton() const
{
  return fUi->EMailButton;
}

QToolButton* TKontaktFrame::AnrufenButton() const
{
  return fUi->AnrufenButton;
}

void TKontaktFrame::Init()
{
  // Without a session or a contact copy there is nothing to refresh, and the call ends without an
  // error.
  if (noxGlobals && noxGlobals->VTKontakt)
    noxGlobals->VTKontakt->Sync(objectName(), false);
}

void TKontaktFrame::Open(int aKontaktID)
{
  // The key is stored before the query runs, so KontaktID() names the requested contact even when
  // the copy has no such row or the query throws.
  fKontaktID = aKontaktID;
  auto query =
      CreateVirtualQuery(noxGlobals ? noxGlobals->VTKontakt : nullptr,
                         QStringLiteral("SELECT * FROM VirtualKontakt WHERE KontaktID = :KontaktID"), objectName());
  query->bindValue(QStringLiteral(":KontaktID"), aKontaktID);
  if (!query->exec())
    throw ENoxError(QStringLiteral("Fehler in der Abfrage über VirtualKontakt: ") + query->lastError().text());
  // Without a row the record becomes empty rather than staying as it was; otherwise the previous
  // contact would remain visible under the new key.
  fRecord = query->next() ? query->record() : QSqlRecord();
  ShowRecord();
}

void TKontaktFrame::Close()
{
  fKontaktID = 0;
  fRecord = QSqlRecord();
  ShowRecord();
}

void TKontaktFrame::ShowRecord()
{
  // The display fields are found by type and matched by their column name, so a new TnoxDBText in
  // the form needs only its DataField. A column the record lacks gives an invalid value, which is
  // also how Close blanks the frame.
  for (TnoxDBText* text : findChildren<TnoxDBText*>()) {
    const int index = fRecord.indexOf(text->DataField());
    text->SetFieldValue(index < 0 ? QVariant() : fRecord.value(index));
  }
}

QString TKontaktFrame::Feld(const char* name) const
{
  const int index = fRecord.indexOf(QString::fromLatin1(name));
  return index < 0 ? QString() : fRecord.value(index).toString();
}

QString TKontaktFrame::ClipboardText() const
{
  // The name line is added even when empty. Name "A", Tel "123", no mobile number and Fax "456"
  // give the five lines A, Tel:, 123, Fax:, 456.
  QStringList lines{Feld("Kontakt")};
  for (const auto& [field, label] : kKopierFelder) {
    const QString value = Feld(field);
    if (value.isEmpty())
      continue;
    lines << QString::fromUtf8(label) << value;
  }
  return lines.join(QLatin1Char('\n'));
}

void TKontaktFrame::KopierenButtonClick()
{
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(ClipboardText());
  // the hourglass tells that something happened, though nothing shows
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Override cursors form a stack, so each click must take back exactly the one it set. The timer
  // has no tie to the frame and restores the cursor even if the frame is destroyed within the 500
  // ms.
  QTimer::singleShot(500, [] { QApplication::restoreOverrideCursor(); });
}

void TKontaktFrame::EMailButtonClick()
{
  OpenMailTo(Feld("eMail"), Feld("EMailCC"), Feld("EMailBCC"), QString());
}

void TKontaktFrame::AnrufenButtonClick()
{
  QStringList numbers;
  // Both numbers go into one text with "|" between them, so that the last digits of one do not run
  // into the first of the other.
  if (!FindPhoneNumbers(Feld("Tel") + QLatin1Char('|') + Feld("Mobiltelefon"), numbers)) {
    noxFormServices().ShowMessage(QStringLiteral("Keine gültige Telefonnummer erkannt"));
    return;
  }
  TTAPITelefonListForm::ShowTelefonListe(numbers, Feld("Kontakt"), this);
}
