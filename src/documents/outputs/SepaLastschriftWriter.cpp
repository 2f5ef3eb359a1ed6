/*
 * Turns the rows of the open export query into a SEPA core direct debit file in euros. Every row
 * is first read into a checked record and sorted into a block by collection date, and the XML is
 * built in memory only after the last row has passed. One bad row therefore refuses the whole file
 * with an ENoxError before any byte reaches the disk. The creditor's data and the run's time stamp
 * come from the first row, and the time stamp is the root of the message, block and end-to-end
 * references.
 */
#include "documents/outputs/SepaLastschriftWriter.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/XMLDataUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"
#include "shell/core/SepaRegelnUnit.h"

#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamWriter>
#include <QtSql/QSqlField>

namespace {

// Character limits handed to SepaText. Names and purposes are cut to fit, while a mandate
// reference that would be cut is refused.
constexpr int kIdLaenge = 35;
constexpr int kNameLaenge = 70;
constexpr int kUstrdLaenge = 140;

// One transaction, read and checked before anything is written.
struct TPosten
{
  // The row number delivered by the query, not a list index; it appears in error messages and ends
  // the end-to-end reference.
  int Zeile = 0;
  // The collection date, already moved to a bank working day once the record is filed; it is also
  // the key of the record's block.
  QDate Ausfuehrung;
  TnoxDezimal Betrag;
  QString MndtId;
  QString EndToEndId;
  QString Name;
  QString IBAN;
  // May be empty; the bank is then written as not provided.
  QString BIC;
  QString Ustrd;
  // Serves only the duplicate message and is not written to the XML.
  QString Betreiber;
};

// The run's creditor side, the same on every row of one run.
struct TGlaeubiger
{
  // Identifies the run: every row must carry the same value.
  QDateTime Zeitstempel;
  QString Name;
  QString IBAN;
  QString BIC;
  QString GlaeubigerID;
};

// Brings IBAN, BIC and creditor identifier to the form that is both checked and written: "de89
// 3704" becomes "DE893704". Only plain blanks are removed, so other separators stay in and fail
// the checks.
QString Kompakt(const QString& text)
{
  QString result = text;
  result.remove(QLatin1Char(' '));
  return result.toUpper();
}

// The reason is filled in last, so a percent sign with a digit inside it is not taken for a
// placeholder.
[[noreturn]] void Fehler(int zeile, const QString& grund)
{
  throw ENoxError(
      QStringLiteral("Die SEPA-Lastschriftdatei wurde nicht geschrieben: Zeile %1: %2").arg(zeile).arg(grund));
}

// Keeps a reference to the record, which must outlive this object.
class TFelder
{
public:
  explicit TFelder(const QSqlRecord& row) : fRow(row) {}
  // A missing column throws here instead of passing for an empty value, so a wrong query is told
  // apart from a blank field.
  QVariant Wert(const char* name) const
  {
    const int index = fRow.indexOf(QLatin1String(name));
    if (index < 0)
      throw ENoxError(QStringLiteral("Die Spalte \"%1\" fehlt in der Abfrage der SEPA-Lastschriftdatei; es wurde "
                                     "nichts geschrieben.")
                          .arg(QLatin1String(name)));
    return fRow.value(index);
  }
  QString Text(const char* name) const { return Wert(name).toString().trimmed(); }

private:
  const QSqlRecord& fRow;
};

QString SepaBetrag(const TnoxDezimal& wert)
{
  return wert.AtStellen(2).ToText();
}

void Element(QXmlStreamWriter& xml, const QString& name, const QString& text)
{
  xml.writeTextElement(name, text);
}

// `tag` tells the creditor's bank from the debtor's. The inner branch closes its own element, so
// the two closing calls at the end fit both cases.
void Finanzinstitut(QXmlStreamWriter& xml, const QString& tag, const QString& bic)
{
  xml.writeStartElement(tag);
  xml.writeStartElement(QStringLiteral("FinInstnId"));
  if (bic.isEmpty()) {
    // IBAN only: the SEPA rules allow the agent to be left to the bank
    xml.writeStartElement(QStringLiteral("Othr"));
    Element(xml, QStringLiteral("Id"), QStringLiteral("NOTPROVIDED"));
    xml.writeEndElement();
  } else {
    Element(xml, QStringLiteral("BICFI"), bic);
  }
  xml.writeEndElement();
  xml.writeEndElement();
}

void Konto(QXmlStreamWriter& xml, const QString& tag, const QString& iban)
{
  xml.writeStartElement(tag);
  xml.writeStartElement(QStringLiteral("Id"));
  Element(xml, QStringLiteral("IBAN"), iban);
  xml.writeEndElement();
  xml.writeEndElement();
}

void Name(QXmlStreamWriter& xml, const QString& tag, const QString& name)
{
  xml.writeStartElement(tag);
  Element(xml, QStringLiteral("Nm"), name);
  xml.writeEndElement();
}

// Refuses the file when `schluessel` was met before in `bisher`, naming the operators of both rows.
void Eindeutig(QMap<QString, TPosten>& bisher, const QString& schluessel, const TPosten& p, const QString& was)
{
  // a bank may not tell the case of letters apart
  const QString kennung = schluessel.toUpper();
  const auto erster = bisher.constFind(kennung);
  // The stored record is the first one with this key, which lets the message name both rows. The
  // upper-case form serves the comparison only; the message shows the reference as it was given.
  if (erster != bisher.cend())
    throw ENoxError(QStringLiteral("Die SEPA-Lastschriftdatei wurde nicht geschrieben: die %1 \"%2\" steht zweimal in "
                                   "der Datei, beim Betreiber \"%3\" (Zeile %4) und beim Betreiber \"%5\" (Zeile %6).")
                        .arg(was, schluessel, erster->Betreiber, QString::number(erster->Zeile), p.Betreiber,
                             QString::number(p.Zeile)));
  bisher.insert(kennung, p);
}

// Adds amounts already brought to two decimals on reading, so the control sum matches the amounts
// written: two rows of 10.126 count as 10.13 each and give 20.26, not 20.25.
TnoxDezimal Summe(const QList<TPosten>& posten)
{
  TnoxBetrag summe;
  for (const TPosten& p : posten)
    summe = summe + TnoxBetrag::FromDezimal(p.Betrag);
  return summe.ToDezimal();
}

} // namespace

// Reduces text to the characters allowed here: "Müller & Söhne" becomes "Mueller + Soehne". The
// result may be empty, which callers must check where the field is required.
QString SepaText(const QString& text, int maxLength)
{
  static const QMap<QChar, QString> umlaute = {{u'ä', QStringLiteral("ae")}, {u'ö', QStringLiteral("oe")},
                                               {u'ü', QStringLiteral("ue")}, {u'Ä', QStringLiteral("Ae")},
                                               {u'Ö', QStringLiteral("Oe")}, {u'Ü', QStringLiteral("Ue")},
                                               {u'ß', QStringLiteral("ss")}, {u'&', QStringLiteral("+")}};
  static const QString erlaubt = QStringLiteral("/-?:().,'+ ");
  QString result;
  for (const QChar c : text) {
    // This lookup has to come before the decomposition, which would turn "ü" into a bare "u"
    // instead of "ue".
    if (umlaute.contains(c)) {
      result += umlaute.value(c);
      continue;
    }
    // accents go: the letter's decomposition starts with its plain form
    const QChar basis = c.decomposition().isEmpty() ? c : c.decomposition().at(0);
    const bool ok = (basis >= u'a' && basis <= u'z') || (basis >= u'A' && basis <= u'Z')
                    || (basis >= u'0' && basis <= u'9') || erlaubt.contains(basis);
    // A blank instead of nothing keeps words apart: "A_B" becomes "A B". Letters without a
    // decomposition, such as "ø", end here too.
    result += ok ? basis : QLatin1Char(' ');
  }
  // Runs of blanks collapse before the cut so that they don't use up the length; the trim
  // afterwards removes a blank left at the cut.
  result = result.simplified();
  return result.left(maxLength).trimmed();
}

bool SepaIBANGueltig(const QString& iban)
{
  const QString kompakt = Kompakt(iban);
  // Two letters, two check digits and 11 to 30 more characters, 15 to 34 in all. Checking the form
  // first means SepaMod97 gets nothing but capital letters and digits.
  static const QRegularExpression form(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z0-9]{11,30}$"));
  if (!form.match(kompakt).hasMatch())
    return false;
  // The check moves the first four characters to the end; a valid IBAN then leaves the remainder
  // 1.
  return SepaMod97(kompakt.mid(4) + kompakt.left(4)) == 1;
}

bool SepaBICGueltig(const QString& bic)
{
  // Eight characters, or eleven with a branch code. This tests the form only and doesn't look up
  // whether the bank exists.
  static const QRegularExpression form(QStringLiteral("^[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?$"));
  return form.match(Kompakt(bic)).hasMatch();
}

// `erstellt` fills only the creation time, while the references come from the run's time stamp, so
// writing the same run again yields the same references. `hinweise` may be null; otherwise it
// receives a note for each date that was moved.
QByteArray SepaLastschriftXML(const QList<QSqlRecord>& rows, const QDateTime& erstellt, QStringList* hinweise)
{
  if (rows.isEmpty())
    throw ENoxError(QStringLiteral("Die Lastschriftliste ist leer; es wurde keine SEPA-Lastschriftdatei geschrieben."));
  TGlaeubiger glaeubiger;
  {
    const TFelder erste(rows.first());
    glaeubiger.Zeitstempel = erste.Wert("Zeitstempel").toDateTime();
    glaeubiger.Name = SepaText(erste.Text("VerleihbankKontoinhaber"), kNameLaenge);
    glaeubiger.IBAN = Kompakt(erste.Text("VerleihbankIBAN"));
    glaeubiger.BIC = Kompakt(erste.Text("VerleihbankBIC"));
    glaeubiger.GlaeubigerID = Kompakt(erste.Text("GlaeubigerID"));
  }
  // An invalid time stamp would give an empty text here, but the next check throws before it is
  // used.
  const QString lauf = glaeubiger.Zeitstempel.toString(QStringLiteral("yyyyMMddHHmmss"));
  if (!glaeubiger.Zeitstempel.isValid())
    throw ENoxError(QStringLiteral("Der Lastschriftlauf hat keinen Zeitstempel; es wurde nichts geschrieben."));
  if (glaeubiger.Name.isEmpty())
    throw ENoxError(QStringLiteral("Das eigene Konto hat keinen Kontoinhaber; es wurde nichts geschrieben."));
  if (!SepaIBANGueltig(glaeubiger.IBAN))
    throw ENoxError(QStringLiteral("Die IBAN des eigenen Kontos \"%1\" ist ungültig; es wurde nichts geschrieben.")
                        .arg(glaeubiger.IBAN));
  if (!glaeubiger.BIC.isEmpty() && !SepaBICGueltig(glaeubiger.BIC))
    throw ENoxError(QStringLiteral("Die BIC des eigenen Kontos \"%1\" ist ungültig; es wurde nichts geschrieben.")
                        .arg(glaeubiger.BIC));
  // An empty answer means the identifier is accepted; otherwise the answer is itself the start of
  // the message.
  if (const QString fehler = GlaeubigerIDFehler(glaeubiger.GlaeubigerID); !fehler.isEmpty())
    throw ENoxError(fehler + QStringLiteral(" Es wurde keine SEPA-Lastschriftdatei geschrieben."));

  // the rows by execution date, each date one block
  QMap<QDate, QList<TPosten>> bloecke;
  // every key the bank reads must be unique in the file: the first row of each, by key
  QMap<QString, TPosten> mandate;
  QMap<QString, TPosten> endToEnd;
  // Original date to new date. Rows sharing a moved date overwrite the same entry, so the user
  // gets one note per date.
  QMap<QDate, QDate> verschoben;
  for (const QSqlRecord& row : rows) {
    const TFelder f(row);
    TPosten p;
    p.Zeile = f.Wert("Zeile").toInt();
    if (f.Wert("Zeitstempel").toDateTime() != glaeubiger.Zeitstempel)
      Fehler(p.Zeile, QStringLiteral("die Zeilen gehören zu verschiedenen Lastschriftläufen."));
    p.Ausfuehrung = f.Wert("Ausfuehrungsdatum").toDate();
    if (!p.Ausfuehrung.isValid())
      Fehler(p.Zeile, QStringLiteral("kein Ausführungsdatum."));
    if (p.Ausfuehrung < glaeubiger.Zeitstempel.date())
      Fehler(p.Zeile, QStringLiteral("das Ausführungsdatum liegt vor dem Lastschriftlauf."));
    // Rounding comes before the sign check, so 0.004 becomes 0.00 and is refused.
    p.Betrag = TnoxDezimal::FromVariant(f.Wert("Betrag")).AtStellen(2);
    if (p.Betrag.Wert <= 0)
      Fehler(p.Zeile, QStringLiteral("der Betrag ist nicht positiv."));
    p.MndtId = SepaText(f.Text("Mandatsreferenz"), kIdLaenge);
    // The reference must pass SepaText unchanged. One with an umlaut, a double blank or more than
    // 35 characters is refused, because a silently altered reference would no longer name the same
    // mandate.
    if (p.MndtId.isEmpty() || p.MndtId != f.Text("Mandatsreferenz"))
      Fehler(p.Zeile, QStringLiteral("die Mandatsreferenz fehlt oder ist für SEPA ungeeignet."));
    // For example "20240315101500-7". A row number that occurs twice in the query is caught by the
    // uniqueness check below.
    p.EndToEndId = lauf + QLatin1Char('-') + QString::number(p.Zeile);
    const QString inhaber = f.Text("BetreiberBankKontoinhaber");
    p.Name = SepaText(inhaber.isEmpty() ? f.Text("Betreiber") : inhaber, kNameLaenge);
    if (p.Name.isEmpty())
      Fehler(p.Zeile, QStringLiteral("kein Kontoinhaber."));
    p.IBAN = Kompakt(f.Text("BetreiberIBAN"));
    if (!SepaIBANGueltig(p.IBAN))
      Fehler(p.Zeile, QStringLiteral("die IBAN \"%1\" ist ungültig.").arg(p.IBAN));
    p.BIC = Kompakt(f.Text("BetreiberBIC"));
    if (!p.BIC.isEmpty() && !SepaBICGueltig(p.BIC))
      Fehler(p.Zeile, QStringLiteral("die BIC \"%1\" ist ungültig.").arg(p.BIC));
    p.Ustrd = SepaText(f.Text("Verwendungszweck"), kUstrdLaenge);
    p.Betreiber = f.Text("Betreiber").isEmpty() ? inhaber : f.Text("Betreiber");
    // Must happen before the row is filed under its date. Different dates may meet on one working
    // day, say a Saturday and a Sunday both moved to Monday, and then share a block.
    if (const QDate tag = NaechsterBankarbeitstag(p.Ausfuehrung); tag != p.Ausfuehrung) {
      verschoben.insert(p.Ausfuehrung, tag);
      p.Ausfuehrung = tag;
    }
    Eindeutig(mandate, p.MndtId, p, QStringLiteral("Mandatsreferenz"));
    Eindeutig(endToEnd, p.EndToEndId, p, QStringLiteral("Ende-zu-Ende-Referenz"));
    // The first row of a date creates its block; the map keeps the blocks in date order, which is
    // also their order in the file.
    bloecke[p.Ausfuehrung].append(p);
  }
  if (hinweise)
    for (auto tag = verschoben.cbegin(); tag != verschoben.cend(); ++tag)
      hinweise->append(BankarbeitstagHinweis(tag.key(), tag.value()));
  QList<TPosten> alle;
  for (const QList<TPosten>& block : std::as_const(bloecke))
    alle += block;

  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("Document"));
  // Has to follow the start of the root element directly, so that the namespace is declared on it
  // and covers all elements inside.
  xml.writeDefaultNamespace(kPain008Namespace);
  xml.writeStartElement(QStringLiteral("CstmrDrctDbtInitn"));
  xml.writeStartElement(QStringLiteral("GrpHdr"));
  // The prefix has 12 characters and the time stamp 14. With a hyphen and an eight-digit date the
  // block reference below reaches exactly 35, the limit for identifiers, so the prefix has no room
  // to grow.
  const QString msgId = QStringLiteral("MIRANDOL-LS-") + lauf;
  Element(xml, QStringLiteral("MsgId"), msgId);
  Element(xml, QStringLiteral("CreDtTm"), erstellt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
  Element(xml, QStringLiteral("NbOfTxs"), QString::number(alle.size()));
  Element(xml, QStringLiteral("CtrlSum"), SepaBetrag(Summe(alle)));
  Name(xml, QStringLiteral("InitgPty"), glaeubiger.Name);
  xml.writeEndElement(); // GrpHdr
  // The collection date stands once per payment block, not per transaction, hence one block for
  // each date. The schema fixes the order of the elements, so the calls below can't be rearranged
  // freely.
  for (auto block = bloecke.cbegin(); block != bloecke.cend(); ++block) {
    xml.writeStartElement(QStringLiteral("PmtInf"));
    Element(xml, QStringLiteral("PmtInfId"),
            msgId + QLatin1Char('-') + block.key().toString(QStringLiteral("yyyyMMdd")));
    Element(xml, QStringLiteral("PmtMtd"), QStringLiteral("DD"));
    Element(xml, QStringLiteral("NbOfTxs"), QString::number(block.value().size()));
    Element(xml, QStringLiteral("CtrlSum"), SepaBetrag(Summe(block.value())));
    xml.writeStartElement(QStringLiteral("PmtTpInf"));
    xml.writeStartElement(QStringLiteral("SvcLvl"));
    Element(xml, QStringLiteral("Cd"), QStringLiteral("SEPA"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("LclInstrm"));
    Element(xml, QStringLiteral("Cd"), QStringLiteral("CORE"));
    xml.writeEndElement();
    // Marks a one-off collection, in keeping with mandate references that are made anew for each
    // run.
    Element(xml, QStringLiteral("SeqTp"), QStringLiteral("OOFF"));
    xml.writeEndElement(); // PmtTpInf
    Element(xml, QStringLiteral("ReqdColltnDt"), block.key().toString(Qt::ISODate));
    Name(xml, QStringLiteral("Cdtr"), glaeubiger.Name);
    Konto(xml, QStringLiteral("CdtrAcct"), glaeubiger.IBAN);
    Finanzinstitut(xml, QStringLiteral("CdtrAgt"), glaeubiger.BIC);
    Element(xml, QStringLiteral("ChrgBr"), QStringLiteral("SLEV"));
    xml.writeStartElement(QStringLiteral("CdtrSchmeId"));
    xml.writeStartElement(QStringLiteral("Id"));
    xml.writeStartElement(QStringLiteral("PrvtId"));
    xml.writeStartElement(QStringLiteral("Othr"));
    Element(xml, QStringLiteral("Id"), glaeubiger.GlaeubigerID);
    xml.writeStartElement(QStringLiteral("SchmeNm"));
    Element(xml, QStringLiteral("Prtry"), QStringLiteral("SEPA"));
    xml.writeEndElement();
    xml.writeEndElement(); // Othr
    xml.writeEndElement(); // PrvtId
    xml.writeEndElement(); // Id
    xml.writeEndElement(); // CdtrSchmeId
    for (const TPosten& p : block.value()) {
      xml.writeStartElement(QStringLiteral("DrctDbtTxInf"));
      xml.writeStartElement(QStringLiteral("PmtId"));
      Element(xml, QStringLiteral("EndToEndId"), p.EndToEndId);
      xml.writeEndElement();
      xml.writeStartElement(QStringLiteral("InstdAmt"));
      // The attribute must be written before the characters, while the start tag is still open.
      xml.writeAttribute(QStringLiteral("Ccy"), QStringLiteral("EUR"));
      xml.writeCharacters(SepaBetrag(p.Betrag));
      xml.writeEndElement();
      xml.writeStartElement(QStringLiteral("DrctDbtTx"));
      xml.writeStartElement(QStringLiteral("MndtRltdInf"));
      Element(xml, QStringLiteral("MndtId"), p.MndtId);
      // no signature date is kept: each run makes its mandate references, signed with the run
      Element(xml, QStringLiteral("DtOfSgntr"), glaeubiger.Zeitstempel.date().toString(Qt::ISODate));
      xml.writeEndElement();
      xml.writeEndElement();
      Finanzinstitut(xml, QStringLiteral("DbtrAgt"), p.BIC);
      Name(xml, QStringLiteral("Dbtr"), p.Name);
      Konto(xml, QStringLiteral("DbtrAcct"), p.IBAN);
      // The purpose is optional; without one the whole element is left out, since an empty text
      // would break the schema.
      if (!p.Ustrd.isEmpty()) {
        xml.writeStartElement(QStringLiteral("RmtInf"));
        Element(xml, QStringLiteral("Ustrd"), p.Ustrd);
        xml.writeEndElement();
      }
      xml.writeEndElement(); // DrctDbtTxInf
    }
    xml.writeEndElement(); // PmtInf
  }
  xml.writeEndElement(); // CstmrDrctDbtInitn
  xml.writeEndElement(); // Document
  xml.writeEndDocument();
  return bytes;
}

void ExportSepaLastschrift(const QString& outFilename)
{
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  if (!rows.Active)
    throw ENoxError(QStringLiteral("Die Exportabfrage ist nicht geöffnet; es wurde nichts geschrieben."));
  QStringList hinweise;
  // The XML is built completely before WriteXMLFile is entered, so a refused row leaves the target
  // untouched. The notes appear only after the file has been written.
  WriteXMLFile(outFilename, SepaLastschriftXML(rows.Rows, QDateTime::currentDateTime(), &hinweise));
  if (!hinweise.isEmpty())
    noxFormServices().ShowMessage(hinweise.join(QLatin1Char('\n')));
}
