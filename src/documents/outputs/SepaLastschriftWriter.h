#pragma once
// The SEPA direct-debit file (pain.008.001.08, SEPA Core) of a direct-debit run, written from the
// rows of tmp_Lastschriftliste: one payment-information block per execution date, local instrument
// CORE, sequence type OOFF (every run makes new mandate references, and the data hold no signature
// date of a mandate, so the run's date stands for it), the creditor account and creditor identifier
// of the run, one transaction per row with the mandate reference as MndtId and the remittance text
// as Ustrd. Texts are reduced to the SEPA character set (umlauts transliterated) and cut to the
// lengths the format allows; amounts are euros with two decimals.
//
// A row the bank would refuse (no positive amount, an IBAN with wrong check digits, a BIC of wrong
// shape, no mandate reference, a collection date before the run) fails the whole file with a
// German reason that names the row; so do a creditor identifier of wrong form or check digits, and
// a mandate reference or end-to-end reference that two rows share (naming both operators): the
// bank could not tell their debits apart. Nothing is written then. A collection date on which
// payments do not settle (weekend, TARGET2 holiday) becomes the next day on which they do, and the
// caller is told.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtSql/QSqlRecord>

inline const QString kPain008Namespace = QStringLiteral("urn:iso:std:iso:20022:tech:xsd:pain.008.001.08");
// The template type that names this output in a definition's XML template.
inline const QString kSepaLastschriftTyp = QStringLiteral("pain.008.001.08");

// The text in the SEPA character set (a-z A-Z 0-9 / - ? : ( ) . , ' + space): umlauts and ß
// transliterated, accents dropped, anything else a blank; blanks collapsed, cut to `maxLength`.
QString SepaText(const QString& text, int maxLength);
// Whether the IBAN (blanks ignored) has a valid shape and check digits (ISO 13616, mod 97).
bool SepaIBANGueltig(const QString& iban);
// Whether the BIC has the shape of 8 or 11 characters (ISO 9362).
bool SepaBICGueltig(const QString& bic);

// The file's bytes (UTF-8) for `rows` with the columns of tmp_Lastschriftliste. `erstellt` is the
// creation time written in the group header; `hinweise` (when given) gets one German line for each
// collection date moved to the next business day. Raises ENoxError.
QByteArray SepaLastschriftXML(const QList<QSqlRecord>& rows, const QDateTime& erstellt,
                              QStringList* hinweise = nullptr);

// Writes the file from the running definition's export rows to `outFilename` and shows the moved
// collection dates. Raises ENoxError.
void ExportSepaLastschrift(const QString& outFilename);
