/*
 * Edits one bank account through the base form, which gets its statements and the IBAN check in
 * the constructor. The check judges the typed text and changes nothing. BeforePost then takes the
 * same text apart and puts the IBAN, bank code and account number into the record, so the last two
 * follow from the IBAN at every save.
 */
#include "masterdata/VerleihbankDatenUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"

#include "ui_VerleihbankDatenForm.h"

#include <QtGui/QShowEvent>

namespace {

// Drops tabs and no-break spaces as well as plain blanks, as they come with pasted text.
QString WithoutBlanks(const QString& text)
{
  QString result;
  result.reserve(text.size());
  for (const QChar c : text)
    if (!c.isSpace())
      result += c;
  return result;
}

// Plain A to Z only, where QChar::isLetter would also accept umlauts; the caller converts to upper
// case first.
bool IsLetterAZ(QChar c)
{
  return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

} // namespace

TVerleihbankDatenForm::TVerleihbankDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::VerleihbankDatenPanel>())
{
  setObjectName(QStringLiteral("VerleihbankDatenForm"));
  setWindowTitle(QStringLiteral("Verleihbank"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Verleihbank WHERE VerleihbankID = :ID");
  // A new column has to be added to both this statement and the update below, or it is saved in
  // one mode only.
  InsertSQL = QStringLiteral(
      "INSERT INTO Verleihbank (Kontoname, Verleihbank, FibuKonto, IBAN, BLZ, Kontonummer, BIC, Kontoinhaber, "
      "GlaeubigerID, PrenotificationText) VALUES (:Kontoname, :Verleihbank, :FibuKonto, :IBAN, :BLZ, :Kontonummer, "
      ":BIC, :Kontoinhaber, :GlaeubigerID, :PrenotificationText)");
  ModifySQL = QStringLiteral(
      "UPDATE Verleihbank SET Kontoname = :Kontoname, Verleihbank = :Verleihbank, FibuKonto = :FibuKonto, "
      "IBAN = :IBAN, BLZ = :BLZ, Kontonummer = :Kontonummer, BIC = :BIC, Kontoinhaber = :Kontoinhaber, "
      "GlaeubigerID = :GlaeubigerID, PrenotificationText = :PrenotificationText "
      "WHERE VerleihbankID = :Old_VerleihbankID");
  SetTablename(QStringLiteral("Verleihbank"));
  fUi->IBANEdit->OnValidate = [](QObject* sender, bool& isValid, QString& errorText) {
    errorText = IBANFehler(static_cast<TnoxEdit*>(sender)->text());
    isValid = errorText.isEmpty();
  };
  fUi->VerleihbankEdit->SetScriptable(true);
  fUi->FibuKontoEdit->SetScriptName(QStringLiteral("FibukontoEdit"));
  fUi->FibuKontoEdit->SetScriptable(true);
  fUi->IBANEdit->SetScriptable(true);
  InitBasisForm();
}

TVerleihbankDatenForm::~TVerleihbankDatenForm() = default;

QString TVerleihbankDatenForm::IBANFehler(const QString& text)
{
  const QString iban = WithoutBlanks(text).toUpper();
  // The length comes first because at(0) and at(1) need two characters. An empty field fails here
  // too.
  if (iban.size() < 15)
    return QStringLiteral("IBAN hat nicht die nötige Länge");
  if (!IsLetterAZ(iban.at(0)) || !IsLetterAZ(iban.at(1)))
    return QStringLiteral("Keine gültige IBAN");
  return QString();
}

TVerleihbankDatenForm::TIBANTeile TVerleihbankDatenForm::IBANTeile(const QString& text)
{
  TIBANTeile teile;
  teile.IBAN = WithoutBlanks(text);
  teile.BLZ = QStringLiteral("");
  teile.Kontonummer = QStringLiteral("");
  // The letters are still as typed, hence the comparison without case. Exactly 22 characters
  // guarantee eight for the bank code and ten for the account.
  if (teile.IBAN.size() != 22 || !teile.IBAN.startsWith(QLatin1String("DE"), Qt::CaseInsensitive))
    return teile;
  teile.BLZ = teile.IBAN.mid(4, 8);
  // As text: a German account number has up to ten digits and need not fit a 32-bit number.
  const QString konto = teile.IBAN.mid(12);
  // "DE89 3704 0044 0532 0130 00" gives bank code 37040044 and "0532013000", which becomes
  // 532013000. The loop stops before the last character, so ten zeros leave "0" and not an empty
  // text.
  qsizetype first = 0;
  while (first < konto.size() - 1 && konto.at(first) == QLatin1Char('0'))
    ++first;
  teile.Kontonummer = konto.mid(first);
  return teile;
}

QString TVerleihbankDatenForm::StandardPrenotificationText()
{
  return QStringLiteral(
      "Sehr geehrter Kunde,\r\n\r\nDie Forderung von {Betrag} € für {Verwendungszweck} ziehen wir mit "
      "der SEPA-Lastschrift zum {Mandatsreferenz} zu der \r\nGläubiger-Identifikationsnummer "
      "{GläubigerID} von Ihrem Konto \r\n{IBAN}  \r\nzum {Ausführungsdatum} ein. \r\nWir bitten Sie, "
      "rechtzeitig für Kontodeckung zu sorgen.");
}

void TVerleihbankDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for instance on restoring a minimised
  // window; the focus then stays where the user left it.
  if (!event->spontaneous())
    InitFocusControl();
}

void TVerleihbankDatenForm::BeforePost()
{
  const TIBANTeile teile = IBANTeile(fUi->IBANEdit->text());
  QSqlRecord& record = EditRecord();
  record.setValue(QStringLiteral("IBAN"), teile.IBAN);
  record.setValue(QStringLiteral("BLZ"), teile.BLZ);
  record.setValue(QStringLiteral("Kontonummer"), teile.Kontonummer);
  // Applies to existing accounts too: clearing the memo brings the standard text back, while a
  // text of blanks counts as written.
  if (fUi->PrenotificationTextMemo->toPlainText().isEmpty())
    record.setValue(QStringLiteral("PrenotificationText"), StandardPrenotificationText());
}
