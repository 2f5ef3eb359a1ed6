// The CAMT.053 reader (ISO 20022 bank-to-customer statements) and the ZIP archives of such files.
//
// A statement file comes from outside, often by mail: the reader loads nothing the file names
// (no external DTD, no external entity), refuses every entity declaration and reference so that no
// expansion can blow up, and bounds the file's size and nesting. An archive is checked whole before
// a byte of it is unpacked: its members stay inside the unpack folder, and it is moved to the done
// folder only once its statements were written (ArchivAblegen, called by ImportFromFile).
//
// Amounts are taken as the bank booked them: one with a fraction of a cent is refused rather than
// rounded, and a statement that gives its opening and closing balance must add up.

#include "payments/engine/KontoauszugUnit.h"

#include "framework/util/noxErsterFehler.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/archive/ZipArchive.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <exception>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Real statements nest about a dozen levels; far deeper nesting only serves to exhaust the stack.
constexpr int kCamtMaxTiefe = 64;
// A statement of a busy month has some ten thousand elements; the bound keeps a file of empty
// elements from taking gigabytes once read where the reader keeps what it reads.
constexpr qsizetype kCamtMaxElemente = 1000000;
constexpr qsizetype kZipMaxEintraege = 1000;
constexpr quint64 kZipMaxEntpackt = 200ULL * 1024 * 1024;
// The bytes handed to the XML reader at a time.
constexpr qint64 kCamtBlock = 16 * 1024;

const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// One element of the document: local name (the statement's namespace and version do not matter),
// its own text trimmed, its attributes and its children in document order.
struct TCamtKnoten
{
  QString Name;
  QString QualifiedName;
  QString Text;
  QXmlStreamAttributes Attribute;
  std::vector<TCamtKnoten> Kinder;

  const TCamtKnoten* Kind(QStringView name) const
  {
    for (const TCamtKnoten& kind : Kinder)
      if (kind.Name == name)
        return &kind;
    return nullptr;
  }
  // The element at the end of the path of child names; nullptr when one step is missing.
  const TCamtKnoten* Pfad(std::initializer_list<QStringView> namen) const
  {
    const TCamtKnoten* knoten = this;
    for (QStringView name : namen)
      if (!(knoten = knoten->Kind(name)))
        return nullptr;
    return knoten;
  }
  // A missing element reads as empty text.
  QString Wert(std::initializer_list<QStringView> namen) const
  {
    const TCamtKnoten* knoten = Pfad(namen);
    return knoten ? knoten->Text : QString();
  }
};

QString TCamtStelle(const QXmlStreamReader& reader)
{
  return QStringLiteral(" (Zeile %1, Spalte %2)").arg(reader.lineNumber()).arg(reader.columnNumber());
}

// What the reader keeps of the document: the root element with its first <BkToCstmrStmt>, of that
// the first <GrpHdr> and the first <Stmt> without its entries; the rest is read and let go.
struct TCamtDokument
{
  QString DtdSystemId;
  TCamtKnoten Wurzel;
};

// The schema reference of the document: the document type's system id, else the location the root
// element names.
QString CamtSchemaReferenz(const TCamtDokument& d)
{
  if (!d.DtdSystemId.isEmpty())
    return d.DtdSystemId;
  const QXmlStreamAttributes& attribute = d.Wurzel.Attribute;
  const QString location = attribute.value(kXsiNamespace, QStringLiteral("schemaLocation")).toString().trimmed();
  if (!location.isEmpty()) {
    // pairs of namespace and location: the location part begins after the first blank
    static const QRegularExpression blank(QStringLiteral("\\s"));
    const qsizetype trenner = location.indexOf(blank);
    return trenner < 0 ? location : location.mid(trenner + 1).trimmed();
  }
  return attribute.value(kXsiNamespace, QStringLiteral("noNamespaceSchemaLocation")).toString().trimmed();
}

void CamtSchemaPruefen(const TCamtDokument& d)
{
  static const QRegularExpression muster(QStringLiteral("camt\\.([0-9]{3})\\.[0-9]{3}\\.([0-9]{2})\\.xsd"));
  const QRegularExpressionMatch treffer = muster.match(CamtSchemaReferenz(d));
  if (!treffer.hasMatch())
    throw ENoxError(QStringLiteral("Kein gültiges Schema vorhanden"));
  if (treffer.captured(1) != QLatin1String("053"))
    throw ENoxError(QStringLiteral("Falsche Camt Nummer: ") + treffer.captured(1));
}

// The element as markup, for the check-sum basis of an entry.
void CamtSchreiben(QXmlStreamWriter& writer, const TCamtKnoten& knoten)
{
  writer.writeStartElement(knoten.QualifiedName);
  for (const QXmlStreamAttribute& attribut : knoten.Attribute)
    writer.writeAttribute(attribut.qualifiedName().toString(), attribut.value().toString());
  if (!knoten.Text.isEmpty())
    writer.writeCharacters(knoten.Text);
  for (const TCamtKnoten& kind : knoten.Kinder)
    CamtSchreiben(writer, kind);
  writer.writeEndElement();
}

QString CamtMarkup(const TCamtKnoten* knoten)
{
  if (!knoten)
    return {};
  QString markup;
  QXmlStreamWriter writer(&markup);
  CamtSchreiben(writer, *knoten);
  return markup;
}

// An ISO date from the first ten characters ("2024-01-02", also of "2024-01-02T10:00:00+01:00").
QDate CamtDatum(const QString& text, const QString& welches, int datensatz)
{
  const QDate datum = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!datum.isValid())
    throw ENoxError(QStringLiteral("Ungültiges %1 \"%2\" in Datensatz %3.").arg(welches, text).arg(datensatz));
  return datum;
}

// -1 for a debit ("DBIT" in any case), +1 for anything else.
int CamtVorzeichen(const TCamtKnoten& knoten)
{
  return knoten.Wert({u"CdtDbtInd"}).toUpper() == QLatin1String("DBIT") ? -1 : 1;
}

// The first balance of the statement with the type code (OPBD, PRCD, CLBD ...), nullptr without one.
const TCamtKnoten* CamtSaldo(const TCamtKnoten& stmt, QStringView code)
{
  for (const TCamtKnoten& bal : stmt.Kinder)
    if (bal.Name == QLatin1String("Bal") && bal.Wert({u"Tp", u"CdOrPrtry", u"Cd"}).toUpper() == code)
      return &bal;
  return nullptr;
}

// One reading of a file: the document streamed from its device, each entry mapped and handed on as
// soon as its element is complete and its statement's account is known. The file is refused as if
// it had been read whole before any check: a fault of the XML or a bound ends the reading at once,
// a missing element of the document is named next (CheckCAMT053Document, after the reading), and
// last the first fault of the entries and balances, which ends their reading but not the XML's.
// A file larger than its start must begin as a CAMT.053 document: its schema is checked at the root.
class TCamtLeser
{
public:
  // Where an entry goes with the index of its statement; without a target the statements keep their
  // entries when `behalten`.
  using TZiel = std::function<void(std::size_t auszug, std::unique_ptr<TEntry> entry)>;

  TCamtLeser(const QString& filename, bool behalten, TZiel ziel)
      : fFilename(filename), fBehalten(behalten), fZiel(std::move(ziel))
  {}

  void Lesen(QIODevice& device, const QString& path);
  void CheckCAMT053Document() const;

  // The statements read, the message id, the entries counted and the warnings of those skipped; up
  // to the first fault of the entries and balances, kept in Fehler.
  std::vector<std::unique_ptr<TStatement>> Auszuege;
  QString ID;
  int Eintraege = 0;
  QStringList Warnungen;
  QDateTime UniqueBookingDate;
  TnoxErsterFehler Fehler;

private:
  // The element begun: where the reader keeps it; nullptr when it lets it go.
  TCamtKnoten* Beginnen(const QXmlStreamReader& reader);
  void Beenden();
  void StmtBeenden();
  // Reads the <Ntry> children that waited for the statement's account and lets them go.
  void ZurueckgehalteneLesen();
  void LeseEintrag(const TCamtKnoten& ntry);
  QString AuszugName() const;
  // The amount of the text at `stelle` ("in Datensatz 2"), exact to the cent; a text that is no
  // amount, or one with a fraction of a cent, raises.
  TnoxBetrag Betrag(const QString& text, const QString& stelle) const;
  // With an opening (OPBD, else PRCD) and a closing balance (CLBD), the closing balance must be the
  // opening one plus the statement's entries.
  void SaldenAbgleichen() const;

  QString fFilename;
  bool fBehalten;
  TZiel fZiel;
  TCamtDokument d;
  std::vector<TCamtKnoten*> fOffen; // the open elements, innermost last; nullptr for one let go
  TCamtKnoten* fBkToCstmrStmt = nullptr;
  TCamtKnoten* fStmt = nullptr;  // the statement element being read
  TStatement* fAuszug = nullptr; // and its statement, when one was made of it
  bool fAcctGesehen = false;
  TnoxBetrag fUmsaetze;
  int fLaufnummer = 0;
  qsizetype fElemente = 0;
};

void TCamtLeser::Lesen(QIODevice& device, const QString& path)
{
  const bool gross = device.size() > kKontoauszugAnfangBytes;
  if (!gross && device.peek(kKontoauszugAnfangBytes).trimmed().isEmpty())
    throw ENoxError(QStringLiteral("Die Datei \"%1\" ist leer.").arg(QDir::toNativeSeparators(path)));
  // the reader is fed block by block: the start is checked before a byte after it is read
  QXmlStreamReader reader;
  // entities are refused below; the limit only stands guard should that ever change
  reader.setEntityExpansionLimit(0);
  qint64 gelesen = 0;
  for (;;) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
      if (gross && d.Wurzel.Name.isEmpty() && gelesen >= kKontoauszugAnfangBytes)
        throw ENoxError(QStringLiteral("Die Datei ist kein CAMT.053-Kontoauszug: Ihre ersten %1 KB enthalten kein "
                                       "Dokument-Element. Die Datei wird nicht importiert.")
                            .arg(kKontoauszugAnfangBytes / 1024));
      const QByteArray block = device.read(kCamtBlock);
      if (block.isEmpty() && !device.atEnd())
        throw ENoxError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                            .arg(QDir::toNativeSeparators(path), device.errorString()));
      if (block.isEmpty())
        break;
      // counted: a file that grows while it is read is refused as well
      gelesen += block.size();
      if (gelesen > kKontoauszugMaxMB * 1024 * 1024)
        throw ENoxError(KontoauszugZuGrossText(path));
      reader.addData(block);
      continue;
    }
    if (reader.hasError() || token == QXmlStreamReader::EndDocument)
      break;
    switch (token) {
    case QXmlStreamReader::DTD:
      if (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY")))
        throw ENoxError(QStringLiteral("Die Datei deklariert in ihrer Dokumenttyp-Deklaration Entitäten%1. Dateien "
                                       "mit Entitäten werden nicht importiert.")
                            .arg(TCamtStelle(reader)));
      d.DtdSystemId = reader.dtdSystemId().toString().trimmed();
      break;
    case QXmlStreamReader::EntityReference:
      throw ENoxError(QStringLiteral("Die Datei verweist auf die Entität \"%1\"%2. Dateien mit Entitäten werden "
                                     "nicht importiert.")
                          .arg(reader.name().toString(), TCamtStelle(reader)));
    case QXmlStreamReader::StartElement:
      if (qsizetype(fOffen.size()) >= kCamtMaxTiefe)
        throw ENoxError(QStringLiteral("Die Datei ist tiefer als %1 Ebenen verschachtelt%2 und wird nicht importiert.")
                            .arg(kCamtMaxTiefe)
                            .arg(TCamtStelle(reader)));
      if (++fElemente > kCamtMaxElemente)
        throw ENoxError(QStringLiteral("Die Datei enthält mehr als %1 XML-Elemente und wird nicht importiert.")
                            .arg(QLocale().toString(kCamtMaxElemente)));
      fOffen.push_back(Beginnen(reader));
      if (gross && fOffen.size() == 1)
        CamtSchemaPruefen(d);
      break;
    case QXmlStreamReader::Characters:
      if (!fOffen.empty() && fOffen.back())
        fOffen.back()->Text += reader.text();
      break;
    case QXmlStreamReader::EndElement: Beenden(); break;
    default: break;
    }
  }
  // after its root element a document may still hold comments: the reader waits for them
  const bool ganz = !d.Wurzel.Name.isEmpty() && fOffen.empty();
  if (reader.hasError() && !(ganz && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError))
    throw ENoxError(
        QStringLiteral("Die Datei ist kein gültiges XML%1: %2").arg(TCamtStelle(reader), reader.errorString()));
  if (fBkToCstmrStmt)
    ID = fBkToCstmrStmt->Wert({u"GrpHdr", u"MsgId"});
}

TCamtKnoten* TCamtLeser::Beginnen(const QXmlStreamReader& reader)
{
  const QString name = reader.name().toString();
  TCamtKnoten* knoten = &d.Wurzel;
  if (!fOffen.empty()) {
    TCamtKnoten* eltern = fOffen.back();
    bool behalten = eltern != nullptr;
    if (eltern == &d.Wurzel)
      behalten = name == QLatin1String("BkToCstmrStmt") && !fBkToCstmrStmt;
    else if (eltern && eltern == fBkToCstmrStmt)
      behalten = name == QLatin1String("Stmt") || (name == QLatin1String("GrpHdr") && !eltern->Kind(u"GrpHdr"));
    if (!behalten)
      return nullptr;
    eltern->Kinder.emplace_back();
    knoten = &eltern->Kinder.back();
    if (eltern == &d.Wurzel) {
      fBkToCstmrStmt = knoten;
    } else if (eltern == fBkToCstmrStmt && name == QLatin1String("Stmt")) {
      // only statement elements make statements: supplementary data after them is no account
      fStmt = knoten;
      ++fLaufnummer;
      fAcctGesehen = false;
      fUmsaetze = TnoxBetrag();
      UniqueBookingDate = QDateTime();
      fAuszug = nullptr;
      if (!Fehler) {
        Auszuege.push_back(std::make_unique<TStatement>());
        fAuszug = Auszuege.back().get();
      }
    }
  }
  knoten->Name = name;
  // without a prefix both names share one text
  knoten->QualifiedName = reader.prefix().isEmpty() ? knoten->Name : reader.qualifiedName().toString();
  knoten->Attribute = reader.attributes();
  return knoten;
}

void TCamtLeser::Beenden()
{
  TCamtKnoten* knoten = fOffen.back();
  fOffen.pop_back();
  if (!knoten)
    return;
  knoten->Text = knoten->Text.trimmed();
  if (knoten == fStmt) {
    StmtBeenden();
    return;
  }
  if (!fStmt || fOffen.empty() || fOffen.back() != fStmt)
    return;
  if (knoten->Name == QLatin1String("Acct") && !fAcctGesehen) {
    fAcctGesehen = true;
    if (fAuszug) {
      fAuszug->Bankname = knoten->Wert({u"Svcr", u"FinInstnId", u"Nm"});
      fAuszug->IBAN = knoten->Wert({u"Id", u"IBAN"});
    }
    ZurueckgehalteneLesen();
  } else if (knoten->Name == QLatin1String("Ntry") && fAcctGesehen) {
    ZurueckgehalteneLesen();
  }
}

void TCamtLeser::StmtBeenden()
{
  // without an account the statement stays empty: its entries are not read
  if (fAcctGesehen)
    Fehler.Versuchen([this] { SaldenAbgleichen(); });
  std::erase_if(fStmt->Kinder, [](const TCamtKnoten& kind) { return kind.Name == QLatin1String("Ntry"); });
  if (fLaufnummer > 1)
    fBkToCstmrStmt->Kinder.pop_back();
  fStmt = nullptr;
  fAuszug = nullptr;
}

void TCamtLeser::ZurueckgehalteneLesen()
{
  for (const TCamtKnoten& kind : fStmt->Kinder)
    if (kind.Name == QLatin1String("Ntry"))
      Fehler.Versuchen([&] { LeseEintrag(kind); });
  std::erase_if(fStmt->Kinder, [](const TCamtKnoten& kind) { return kind.Name == QLatin1String("Ntry"); });
}

QString TCamtLeser::AuszugName() const
{
  const QString id = fStmt->Wert({u"Id"});
  return (id.isEmpty() ? QStringLiteral("Der Kontoauszug Nr. %1").arg(fLaufnummer)
                       : QStringLiteral("Der Kontoauszug \"%1\"").arg(id))
         + QStringLiteral(" der Datei \"%1\"").arg(fFilename);
}

TnoxBetrag TCamtLeser::Betrag(const QString& text, const QString& stelle) const
{
  static const QRegularExpression muster(QStringLiteral("^[+-]?[0-9]{1,18}(?:\\.([0-9]{0,18}))?$"));
  const auto ungueltig = [&] { return ENoxError(QStringLiteral("Ungültiger Betrag \"%1\" %2.").arg(text, stelle)); };
  const QRegularExpressionMatch treffer = muster.match(text);
  if (!treffer.hasMatch())
    throw ungueltig();
  // rounded, the amount would no longer be what the bank booked, and the statement no longer add up
  static const QRegularExpression unterCent(QStringLiteral("[1-9]"));
  if (treffer.capturedView(1).mid(2).contains(unterCent))
    throw ENoxError(QStringLiteral("%1 enthält %2 den Betrag \"%3\" mit Bruchteilen eines Cents. Die Datei wird nicht "
                                   "importiert.")
                        .arg(AuszugName(), stelle, text));
  try {
    return TnoxBetrag::FromText(text);
  } catch (const ENoxError&) {
    throw ungueltig();
  }
}

void TCamtLeser::SaldenAbgleichen() const
{
  const TCamtKnoten& stmt = *fStmt;
  const TCamtKnoten* anfang = CamtSaldo(stmt, u"OPBD");
  // the closing balance of the statement before is this one's opening balance
  if (!anfang)
    anfang = CamtSaldo(stmt, u"PRCD");
  const TCamtKnoten* schluss = CamtSaldo(stmt, u"CLBD");
  if (!anfang || !schluss)
    return;
  const auto saldo = [&](const TCamtKnoten& bal) {
    const QString stelle = QStringLiteral("im Saldo ") + bal.Wert({u"Tp", u"CdOrPrtry", u"Cd"});
    return Betrag(bal.Wert({u"Amt"}), stelle) * CamtVorzeichen(bal);
  };
  const TnoxBetrag anfangssaldo = saldo(*anfang);
  const TnoxBetrag schlusssaldo = saldo(*schluss);
  if (anfangssaldo + fUmsaetze != schlusssaldo)
    throw ENoxError(SaldoGehtNichtAufText(AuszugName(), anfangssaldo, fUmsaetze,
                                          QStringLiteral("der Schlusssaldo (CLBD)"), schlusssaldo));
}

void TCamtLeser::CheckCAMT053Document() const
{
  CamtSchemaPruefen(d);
  const TCamtKnoten* bkToCstmrStmt = d.Wurzel.Kind(u"BkToCstmrStmt");
  if (!bkToCstmrStmt)
    throw ENoxError(QStringLiteral("Kein <BkToCstmrStmt> Element vorhanden."));
  const TCamtKnoten* grpHdr = bkToCstmrStmt->Kind(u"GrpHdr");
  if (!grpHdr)
    throw ENoxError(QStringLiteral("Kein <GrpHdr> Element vorhanden."));
  if (!grpHdr->Kind(u"MsgId"))
    throw ENoxError(QStringLiteral("Kein <MsgId> Element vorhanden."));
  const TCamtKnoten* stmt = bkToCstmrStmt->Kind(u"Stmt");
  if (!stmt)
    throw ENoxError(QStringLiteral("Kein <Stmt> Element vorhanden."));
  const TCamtKnoten* acct = stmt->Kind(u"Acct");
  if (!acct)
    throw ENoxError(QStringLiteral("Kein <Acct> Element vorhanden."));
  if (!acct->Pfad({u"Id", u"IBAN"}))
    throw ENoxError(QStringLiteral("Kein <Id><IBAN> Element vorhanden."));
}

void TCamtLeser::LeseEintrag(const TCamtKnoten& ntry)
{
  const int nummer = ++Eintraege;
  const TCamtKnoten* amt = ntry.Kind(u"Amt");
  if (!amt) {
    Warnungen << QStringLiteral("Datensatz ohne Betrag (<Amt> Element). Datensatz wird übersprungen.");
    return;
  }
  const int vorzeichen = CamtVorzeichen(ntry);
  const TnoxBetrag betrag = Betrag(amt->Text, QStringLiteral("in Datensatz %1").arg(nummer)) * vorzeichen;
  // the bank booked it: the amount counts for the balances even when the entry is skipped
  fUmsaetze += betrag;
  const TCamtKnoten* buchung = ntry.Pfad({u"BookgDt", u"Dt"});
  if (!buchung) {
    Warnungen << QStringLiteral("Datensatz ohne Buchungsdatum (<BookgDt> Element). Datensatz wird übersprungen.");
    return;
  }
  const TCamtKnoten* valuta = ntry.Pfad({u"ValDt", u"Dt"});
  if (!valuta) {
    Warnungen << QStringLiteral("Datensatz ohne Valutadatum (<ValDt> Element). Datensatz wird übersprungen.");
    return;
  }
  auto entry = std::make_unique<TEntry>();
  // the counterparty and purpose of the entry's first transaction
  const TCamtKnoten* txDtls = ntry.Pfad({u"NtryDtls", u"TxDtls"});
  if (const TCamtKnoten* parteien = txDtls ? txDtls->Kind(u"RltdPties") : nullptr) {
    const bool lastschrift = vorzeichen < 0;
    entry->AccountHolder = parteien->Wert({lastschrift ? u"Cdtr" : u"Dbtr", u"Nm"});
    entry->AccountIBAN = parteien->Wert({lastschrift ? u"CdtrAcct" : u"DbtrAcct", u"Id", u"IBAN"});
    if (entry->AccountHolder.isEmpty() && entry->AccountIBAN.isEmpty()) {
      Warnungen << QStringLiteral("Datensatz ohne Kontoinhaber oder IBAN. Datensatz wird übersprungen.");
      return;
    }
  }

  entry->FBookingDate = CamtDatum(buchung->Text, QStringLiteral("Buchungsdatum"), nummer);
  if (UniqueBookingDate.isValid() && UniqueBookingDate.date() != entry->FBookingDate)
    throw ENoxError(QStringLiteral("Kontoauszug enthält ein Statement mit mehr als einem Buchungsdatum."));
  UniqueBookingDate = QDateTime(entry->FBookingDate, QTime(0, 0));
  entry->FValueDate = CamtDatum(valuta->Text, QStringLiteral("Valutadatum"), nummer);
  entry->FAmount = betrag;

  const TCamtKnoten* rmtInf = txDtls ? txDtls->Kind(u"RmtInf") : nullptr;
  if (rmtInf)
    for (const TCamtKnoten& ustrd : rmtInf->Kinder)
      if (ustrd.Name == QLatin1String("Ustrd"))
        entry->FInfo += ustrd.Text;
  entry->FCheckSumBasis =
      buchung->Text + valuta->Text + amt->Text + entry->AccountHolder + entry->AccountIBAN + CamtMarkup(rmtInf);
  ++fAuszug->EntriesPerDay[entry->FBookingDate];
  if (fZiel)
    fZiel(Auszuege.size() - 1, std::move(entry));
  else if (fBehalten)
    fAuszug->Entries.push_back(std::move(entry));
}

// ---- archives ---------------------------------------------------------------------------------

// A member name that stays inside the unpack folder wherever the archive was made: no absolute
// path, no drive letter, no ".." step (also with the other system's separator).
bool ZipNameBleibtInnen(const QString& name)
{
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
    return false;
  if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
    return false;
  static const QRegularExpression trenner(QStringLiteral("[/\\\\]"));
  for (const QString& schritt : name.split(trenner))
    if (schritt == QLatin1String(".."))
      return false;
  return !name.contains(QChar(0));
}

QString ZipFehler(const QString& archiv, const QString& grund)
{
  return QStringLiteral("Das ZIP-Archiv \"%1\" wird nicht importiert: %2")
      .arg(QDir::toNativeSeparators(QFileInfo(archiv).fileName()), grund);
}

// The members to read, in archive order; refuses the archive when any member is not acceptable.
QStringList ZipMitgliederPruefen(const QString& archiv, const QList<TZipEntryInfo>& eintraege)
{
  if (eintraege.size() > kZipMaxEintraege)
    throw ENoxError(ZipFehler(archiv, QStringLiteral("es enthält %1 Einträge, erlaubt sind höchstens %2.")
                                          .arg(eintraege.size())
                                          .arg(kZipMaxEintraege)));
  QStringList dateien;
  QSet<QString> gesehen;
  quint64 summe = 0;
  for (const TZipEntryInfo& eintrag : eintraege) {
    if (!ZipNameBleibtInnen(eintrag.Name))
      throw ENoxError(
          ZipFehler(archiv, QStringLiteral("der Eintrag \"%1\" läge außerhalb des Entpackordners.").arg(eintrag.Name)));
    if (eintrag.SymLink)
      throw ENoxError(
          ZipFehler(archiv, QStringLiteral("der Eintrag \"%1\" ist eine symbolische Verknüpfung.").arg(eintrag.Name)));
    if (eintrag.Encrypted)
      throw ENoxError(ZipFehler(archiv, QStringLiteral("der Eintrag \"%1\" ist verschlüsselt.").arg(eintrag.Name)));
    if (eintrag.Directory)
      continue;
    const QString ziel = QDir::cleanPath(eintrag.Name);
    if (gesehen.contains(ziel))
      throw ENoxError(ZipFehler(archiv, QStringLiteral("der Eintrag \"%1\" kommt mehrfach vor.").arg(eintrag.Name)));
    gesehen.insert(ziel);
    summe += eintrag.Size;
    if (eintrag.Size > kZipMaxEntpackt || summe > kZipMaxEntpackt)
      throw ENoxError(
          ZipFehler(archiv, QStringLiteral("entpackt wäre es größer als %1 MB.").arg(kZipMaxEntpackt / (1024 * 1024))));
    dateien << eintrag.Name;
  }
  return dateien;
}

// The member's file in the unpack folder; refused when the cleaned path would leave it.
QString ZipZiel(const QDir& entpackOrdner, const QString& name)
{
  const QString wurzel = QDir::cleanPath(entpackOrdner.absolutePath());
  const QString ziel = QDir::cleanPath(entpackOrdner.absoluteFilePath(name));
  if (!ziel.startsWith(wurzel + QLatin1Char('/')))
    throw ENoxError(QStringLiteral("Der Eintrag \"%1\" läge außerhalb des Entpackordners.").arg(name));
  return ziel;
}

void ZipEntpacken(const TZipReader& reader, const QString& name, const QString& ziel)
{
  if (!QDir().mkpath(QFileInfo(ziel).absolutePath()))
    throw ENoxError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                        .arg(QDir::toNativeSeparators(QFileInfo(ziel).absolutePath())));
  QFile file(ziel);
  const auto nichtGeschrieben = [&] {
    return ENoxError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                         .arg(QDir::toNativeSeparators(ziel), file.errorString()));
  };
  // NewOnly: never through a file or link that is already there
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    throw nichtGeschrieben();
  // piece by piece: a member of up to the archive's limit is never held whole
  reader.Read(name, [&](const char* data, qsizetype size) {
    if (file.write(data, size) != size)
      throw nichtGeschrieben();
  });
  if (!file.flush())
    throw nichtGeschrieben();
}

} // namespace

void TKontoauszug::CAMT053Lesen(const QString& path)
{
  Path = path;
  Filename = QFileInfo(path).fileName();
  if (!QFileInfo(path).isFile())
    throw ENoxError(QStringLiteral("Datei nicht gefunden: ") + QDir::toNativeSeparators(path));
  const std::unique_ptr<QIODevice> device = Oeffnen(path);
  TCamtLeser leser(Filename, EintraegeBehalten(), {});
  leser.Lesen(*device, path);
  fLog.Add(QStringLiteral("Lade Kontoauszug aus Datei."));
  ImportFormat = QStringLiteral("CAMT.053");
  fLog.Add(QStringLiteral("Überprüfe zu importierenden Kontoauszug"));
  leser.CheckCAMT053Document();
  // what was read up to a fault of an entry or balance stays, as the user is shown
  ID = leser.ID;
  for (const QString& warnung : leser.Warnungen) {
    fLog.RaiseFehlerlevel(noxFehlerlevelWarnung);
    fLog.Add(warnung);
    NichtAlleImportiert = true;
  }
  EntryCountIn += leser.Eintraege;
  fUniqueBookingDate = leser.UniqueBookingDate;
  if (!EintraegeBehalten())
    fGelesen.push_back({path, true, 0, device->size(), Statements.size(), leser.Auszuege.size(), {}});
  for (auto& auszug : leser.Auszuege)
    Statements.push_back(std::move(auszug));
  leser.Fehler.Werfen();
}

void TKontoauszug::CamtNochmalLesen(const TGeleseneDatei& datei, const TEintragZiel& eintrag) const
{
  const std::unique_ptr<QIODevice> device = Oeffnen(datei.Pfad);
  if (device->size() != datei.Groesse)
    throw ENoxError(KontoauszugGeaendertText(datei.Pfad));
  TCamtLeser leser(QFileInfo(datei.Pfad).fileName(), false, eintrag);
  leser.Lesen(*device, datei.Pfad);
  leser.CheckCAMT053Document();
  leser.Fehler.Werfen();
  bool gleich = leser.Auszuege.size() == datei.Auszuege;
  for (std::size_t i = 0; gleich && i < datei.Auszuege; ++i)
    gleich = leser.Auszuege[i]->IBAN == Statements[datei.ErsterAuszug + i]->IBAN;
  if (!gleich)
    throw ENoxError(KontoauszugGeaendertText(datei.Pfad));
}

void TKontoauszug::ImportCAMT053File(const QString& path)
{
  fLog.SetTitel(QStringLiteral("Umsatzimport von CAMT.053-Datei ") + QFileInfo(path).fileName());
  try {
    CAMT053Lesen(path);
  } catch (const std::exception& error) {
    const QString text = ExceptionText(error);
    fLog.RaiseFehlerlevel(noxFehlerlevelFehler);
    fLog.Add(text);
    throw ENoxError(text);
  }
}

void TKontoauszug::ImportCAMT053Archive(const QString& path)
{
  fAbzulegendesArchiv.clear();
  // the job log is the archive's: the user chose the archive, and a refusal must name it
  fLog.SetTitel(QStringLiteral("Umsatzimport von ZIP-Archiv ") + QFileInfo(path).fileName());
  const auto abbrechen = [this](const QString& text) {
    fLog.RaiseFehlerlevel(noxFehlerlevelFehler);
    fLog.Add(text);
    throw ENoxError(text);
  };
  std::vector<std::pair<QString, QString>> dateien; // member name, unpacked file
  try {
    const TZipReader reader(path);
    const QStringList mitglieder = ZipMitgliederPruefen(path, reader.Entries());
    const QDir entpackOrdner(QDir(GetUserTempFolder()).filePath(QStringLiteral("camt_import")));
    if (!DeleteFolderTree(entpackOrdner.absolutePath()) || !QDir().mkpath(entpackOrdner.absolutePath()))
      throw ENoxError(QStringLiteral("Der Ordner \"%1\" kann nicht geleert werden.")
                          .arg(QDir::toNativeSeparators(entpackOrdner.absolutePath())));
    // every member is unpacked before the first is read: a damaged archive stops before any reading
    for (const QString& mitglied : mitglieder) {
      const QString ziel = ZipZiel(entpackOrdner, mitglied);
      ZipEntpacken(reader, mitglied, ziel);
      dateien.emplace_back(mitglied, ziel);
    }
  } catch (const std::exception& error) {
    const auto* zip = dynamic_cast<const EZipError*>(&error);
    abbrechen(zip ? zip->Message() : ExceptionText(error));
  }
  for (const auto& [mitglied, datei] : dateien) {
    fLog.Add(QStringLiteral("Lese Eintrag \"%1\" des ZIP-Archivs.").arg(mitglied));
    try {
      CAMT053Lesen(datei);
    } catch (const std::exception& error) {
      abbrechen(ZipFehler(path, QStringLiteral("Fehler im Eintrag \"%1\": %2").arg(mitglied, ExceptionText(error))));
    }
  }
  fAbzulegendesArchiv = QFileInfo(path).absoluteFilePath();
}

bool TKontoauszug::ArchivAblegen()
{
  if (fAbzulegendesArchiv.isEmpty())
    return true;
  const QFileInfo archiv(fAbzulegendesArchiv);
  fAbzulegendesArchiv.clear();
  const QString ablage = archiv.absoluteDir().filePath(QStringLiteral("importiert"));
  const QString ziel = QDir(ablage).filePath(archiv.fileName());
  // an archive of the same name that was imported before is never replaced
  if (QDir().mkpath(ablage) && !QFileInfo::exists(ziel) && QFile::rename(archiv.absoluteFilePath(), ziel))
    return true;
  fLog.RaiseFehlerlevel(noxFehlerlevelWarnung);
  fLog.Add(QStringLiteral("Das Archiv \"%1\" wurde importiert, konnte aber nicht in den Ordner \"%2\" verschoben "
                          "werden.")
               .arg(QDir::toNativeSeparators(archiv.absoluteFilePath()), QDir::toNativeSeparators(ablage)));
  return false;
}
