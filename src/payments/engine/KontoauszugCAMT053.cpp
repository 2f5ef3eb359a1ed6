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

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// A statement file above this size is refused before it is parsed.
constexpr qint64 kCamtMaxDateigroesse = 100LL * 1024 * 1024;
// Real statements nest about a dozen levels; far deeper nesting only serves to exhaust the stack.
constexpr int kCamtMaxTiefe = 64;
// A statement of a busy month has some ten thousand elements; the bound keeps a file of empty
// elements from taking gigabytes once read.
constexpr qsizetype kCamtMaxElemente = 1000000;
constexpr qsizetype kZipMaxEintraege = 1000;
constexpr quint64 kZipMaxEntpackt = 200ULL * 1024 * 1024;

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

struct TCamtDokument
{
  QString DtdSystemId;
  TCamtKnoten Wurzel;
};

TCamtDokument CamtLaden(const QByteArray& bytes)
{
  QXmlStreamReader reader(bytes);
  // entities are refused below; the limit only stands guard should that ever change
  reader.setEntityExpansionLimit(0);
  TCamtDokument dokument;
  std::vector<TCamtKnoten*> offen;
  qsizetype elemente = 0;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::DTD:
      if (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY")))
        throw ENoxError(QStringLiteral("Die Datei deklariert in ihrer Dokumenttyp-Deklaration Entitäten%1. Dateien "
                                       "mit Entitäten werden nicht importiert.")
                            .arg(TCamtStelle(reader)));
      dokument.DtdSystemId = reader.dtdSystemId().toString().trimmed();
      break;
    case QXmlStreamReader::EntityReference:
      throw ENoxError(QStringLiteral("Die Datei verweist auf die Entität \"%1\"%2. Dateien mit Entitäten werden "
                                     "nicht importiert.")
                          .arg(reader.name().toString(), TCamtStelle(reader)));
    case QXmlStreamReader::StartElement: {
      if (qsizetype(offen.size()) >= kCamtMaxTiefe)
        throw ENoxError(QStringLiteral("Die Datei ist tiefer als %1 Ebenen verschachtelt%2 und wird nicht importiert.")
                            .arg(kCamtMaxTiefe)
                            .arg(TCamtStelle(reader)));
      if (++elemente > kCamtMaxElemente)
        throw ENoxError(QStringLiteral("Die Datei enthält mehr als %1 XML-Elemente und wird nicht importiert.")
                            .arg(QLocale().toString(kCamtMaxElemente)));
      TCamtKnoten* knoten = nullptr;
      if (offen.empty()) {
        knoten = &dokument.Wurzel;
      } else {
        offen.back()->Kinder.emplace_back();
        knoten = &offen.back()->Kinder.back();
      }
      knoten->Name = reader.name().toString();
      // without a prefix both names share one text
      knoten->QualifiedName = reader.prefix().isEmpty() ? knoten->Name : reader.qualifiedName().toString();
      knoten->Attribute = reader.attributes();
      offen.push_back(knoten);
      break;
    }
    case QXmlStreamReader::Characters:
      if (!offen.empty())
        offen.back()->Text += reader.text();
      break;
    case QXmlStreamReader::EndElement:
      offen.back()->Text = offen.back()->Text.trimmed();
      offen.pop_back();
      break;
    default: break;
    }
  }
  if (reader.hasError())
    throw ENoxError(
        QStringLiteral("Die Datei ist kein gültiges XML%1: %2").arg(TCamtStelle(reader), reader.errorString()));
  return dokument;
}

QByteArray CamtDateiLesen(const QString& path)
{
  const auto zuGross = [&] {
    return ENoxError(QStringLiteral("Die Datei \"%1\" ist größer als %2 MB und wird nicht importiert.")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(kCamtMaxDateigroesse / (1024 * 1024)));
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ENoxError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
  if (file.size() > kCamtMaxDateigroesse)
    throw zuGross();
  // read in pieces and counted: a file that grows meanwhile is refused as well
  QByteArray bytes;
  bytes.reserve(qsizetype(file.size()));
  char stueck[64 * 1024];
  qint64 gelesen = 0;
  while ((gelesen = file.read(stueck, sizeof stueck)) > 0) {
    bytes.append(stueck, qsizetype(gelesen));
    if (bytes.size() > kCamtMaxDateigroesse)
      throw zuGross();
  }
  if (gelesen < 0)
    throw ENoxError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
  if (bytes.trimmed().isEmpty())
    throw ENoxError(QStringLiteral("Die Datei \"%1\" ist leer.").arg(QDir::toNativeSeparators(path)));
  return bytes;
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

// The steps of one file: the checks of the document and the mapping of its statements and entries.
class TCamtLeser
{
public:
  TCamtLeser(TKontoauszug& kontoauszug, const TCamtDokument& dokument)
      : k(kontoauszug), d(dokument), fVorDerDatei(kontoauszug.EntryCountIn)
  {}

  void CheckCAMT053Document();
  void ParseCAMT053Entries();

private:
  // Reads the entry into the statement, or skips it with a warning; its amount, once it has one,
  // is added to `umsaetze` either way: the bank booked it.
  void LeseEintrag(const TCamtKnoten& ntry, TStatement& statement, TnoxBetrag& umsaetze);
  void LogAndSkipEntry(const QString& message);
  QString SchemaReferenz() const;
  // The amount of the text at `stelle` ("in Datensatz 2"), exact to the cent; a text that is no
  // amount, or one with a fraction of a cent, raises.
  TnoxBetrag Betrag(const QString& text, const QString& stelle) const;
  // With an opening (OPBD, else PRCD) and a closing balance (CLBD), the closing balance must be the
  // opening one plus the statement's entries.
  void SaldenAbgleichen(const TCamtKnoten& stmt, const TnoxBetrag& umsaetze) const;

  TKontoauszug& k;
  const TCamtDokument& d;
  // entries counted before this file: messages number the entries within the file
  const int fVorDerDatei;
  // the statement being read, as messages name it
  QString fAuszug;
};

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
                        .arg(fAuszug, stelle, text));
  try {
    return TnoxBetrag::FromText(text);
  } catch (const ENoxError&) {
    throw ungueltig();
  }
}

void TCamtLeser::SaldenAbgleichen(const TCamtKnoten& stmt, const TnoxBetrag& umsaetze) const
{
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
  if (anfangssaldo + umsaetze != schlusssaldo)
    throw ENoxError(SaldoGehtNichtAufText(fAuszug, anfangssaldo, umsaetze, QStringLiteral("der Schlusssaldo (CLBD)"),
                                          schlusssaldo));
}

QString TCamtLeser::SchemaReferenz() const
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

void TCamtLeser::CheckCAMT053Document()
{
  k.ImportFormat = QStringLiteral("CAMT.053");
  k.Log().Add(QStringLiteral("Überprüfe zu importierenden Kontoauszug"));

  static const QRegularExpression muster(QStringLiteral("camt\\.([0-9]{3})\\.[0-9]{3}\\.([0-9]{2})\\.xsd"));
  const QRegularExpressionMatch treffer = muster.match(SchemaReferenz());
  if (!treffer.hasMatch())
    throw ENoxError(QStringLiteral("Kein gültiges Schema vorhanden"));
  if (treffer.captured(1) != QLatin1String("053"))
    throw ENoxError(QStringLiteral("Falsche Camt Nummer: ") + treffer.captured(1));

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

void TCamtLeser::ParseCAMT053Entries()
{
  const TCamtKnoten& bkToCstmrStmt = *d.Wurzel.Kind(u"BkToCstmrStmt");
  k.ID = bkToCstmrStmt.Wert({u"GrpHdr", u"MsgId"});
  // Only statement elements make statements: supplementary data after them is no account.
  int laufnummer = 0;
  for (const TCamtKnoten& stmt : bkToCstmrStmt.Kinder) {
    if (stmt.Name != QLatin1String("Stmt"))
      continue;
    ++laufnummer;
    const QString id = stmt.Wert({u"Id"});
    fAuszug = (id.isEmpty() ? QStringLiteral("Der Kontoauszug Nr. %1").arg(laufnummer)
                            : QStringLiteral("Der Kontoauszug \"%1\"").arg(id))
              + QStringLiteral(" der Datei \"%1\"").arg(k.Filename);
    k.Statements.push_back(std::make_unique<TStatement>());
    TStatement& statement = *k.Statements.back();
    const TCamtKnoten* acct = stmt.Kind(u"Acct");
    if (!acct)
      continue;
    statement.Bankname = acct->Wert({u"Svcr", u"FinInstnId", u"Nm"});
    statement.IBAN = acct->Wert({u"Id", u"IBAN"});
    k.fUniqueBookingDate = QDateTime();
    TnoxBetrag umsaetze;
    for (const TCamtKnoten& ntry : stmt.Kinder)
      if (ntry.Name == QLatin1String("Ntry"))
        LeseEintrag(ntry, statement, umsaetze);
    SaldenAbgleichen(stmt, umsaetze);
  }
}

void TCamtLeser::LeseEintrag(const TCamtKnoten& ntry, TStatement& statement, TnoxBetrag& umsaetze)
{
  const int nummer = ++k.EntryCountIn - fVorDerDatei;
  const TCamtKnoten* amt = ntry.Kind(u"Amt");
  if (!amt) {
    LogAndSkipEntry(QStringLiteral("Datensatz ohne Betrag (<Amt> Element). Datensatz wird übersprungen."));
    return;
  }
  const int vorzeichen = CamtVorzeichen(ntry);
  const TnoxBetrag betrag = Betrag(amt->Text, QStringLiteral("in Datensatz %1").arg(nummer)) * vorzeichen;
  umsaetze += betrag;
  const TCamtKnoten* buchung = ntry.Pfad({u"BookgDt", u"Dt"});
  if (!buchung) {
    LogAndSkipEntry(QStringLiteral("Datensatz ohne Buchungsdatum (<BookgDt> Element). Datensatz wird übersprungen."));
    return;
  }
  const TCamtKnoten* valuta = ntry.Pfad({u"ValDt", u"Dt"});
  if (!valuta) {
    LogAndSkipEntry(QStringLiteral("Datensatz ohne Valutadatum (<ValDt> Element). Datensatz wird übersprungen."));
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
      LogAndSkipEntry(QStringLiteral("Datensatz ohne Kontoinhaber oder IBAN. Datensatz wird übersprungen."));
      return;
    }
  }

  entry->FBookingDate = CamtDatum(buchung->Text, QStringLiteral("Buchungsdatum"), nummer);
  if (k.fUniqueBookingDate.isValid() && k.fUniqueBookingDate.date() != entry->FBookingDate)
    throw ENoxError(QStringLiteral("Kontoauszug enthält ein Statement mit mehr als einem Buchungsdatum."));
  k.fUniqueBookingDate = QDateTime(entry->FBookingDate, QTime(0, 0));
  entry->FValueDate = CamtDatum(valuta->Text, QStringLiteral("Valutadatum"), nummer);
  entry->FAmount = betrag;

  const TCamtKnoten* rmtInf = txDtls ? txDtls->Kind(u"RmtInf") : nullptr;
  if (rmtInf)
    for (const TCamtKnoten& ustrd : rmtInf->Kinder)
      if (ustrd.Name == QLatin1String("Ustrd"))
        entry->FInfo += ustrd.Text;
  entry->FCheckSumBasis =
      buchung->Text + valuta->Text + amt->Text + entry->AccountHolder + entry->AccountIBAN + CamtMarkup(rmtInf);
  statement.Entries.push_back(std::move(entry));
}

void TCamtLeser::LogAndSkipEntry(const QString& message)
{
  k.Log().RaiseFehlerlevel(noxFehlerlevelWarnung);
  k.Log().Add(message);
  k.NichtAlleImportiert = true;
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
  const QByteArray bytes = reader.Read(name);
  QFile file(ziel);
  // NewOnly: never through a file or link that is already there
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
    throw ENoxError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                        .arg(QDir::toNativeSeparators(ziel), file.errorString()));
}

} // namespace

void TKontoauszug::CAMT053Lesen(const QString& path)
{
  Path = path;
  Filename = QFileInfo(path).fileName();
  if (!QFileInfo(path).isFile())
    throw ENoxError(QStringLiteral("Datei nicht gefunden: ") + QDir::toNativeSeparators(path));
  const TCamtDokument dokument = CamtLaden(CamtDateiLesen(path));
  fLog.Add(QStringLiteral("Lade Kontoauszug aus Datei."));
  TCamtLeser leser(*this, dokument);
  leser.CheckCAMT053Document();
  leser.ParseCAMT053Entries();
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
