// The CAMT.053 reader and the ZIP archives of statements: statements and entries as the reader
// fills them, the schema and element checks with their messages, entries skipped with a warning,
// hostile documents (entities, external files, deep nesting) and hostile archives (members that
// leave the unpack folder, links, encryption, bombs, too many members) refused before anything is
// written, and an archive moved to "importiert" only when the caller says its statements were written.

#include "framework/util/noxUtilFunctions.h"
#include "payments/engine/KontoauszugUnit.h"
#include "support/ExpectThrow.h"
#include "support/TestZipBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamWriter>

#include <optional>

namespace {

using testing::HasSubstr;

// ---- building statement files -----------------------------------------------------------------

struct TTestNtry
{
  // The defaults make an entry the reader accepts as it stands, a credit of 12.50 (1250 cents), so
  // a test sets just the field it is about. Amounts and dates are plain text so that values which
  // do not convert can be written too.
  QString Amt = QStringLiteral("12.50");
  QString CdtDbtInd = QStringLiteral("CRDT");
  QString BookgDt = QStringLiteral("2024-03-04");
  QString ValDt = QStringLiteral("2024-03-05");
  QString Name = QStringLiteral("Kino Lux GmbH");
  QString Iban = QStringLiteral("DE02120300000000202051");
  QStringList Ustrd{QStringLiteral("RE 4711")};
  // Each flag leaves its element out altogether. That is a different case from an empty value: an
  // entry without an amount element is skipped with a warning, while an empty amount refuses the
  // whole file.
  bool OhneAmt = false, OhneBookgDt = false, OhneValDt = false, OhneRltdPties = false;
};

// A balance of a statement with its type code (OPBD, PRCD, CLBD ...), amount and mark.
struct TTestBal
{
  QString Cd;
  QString Amt;
  // The mark decides the sign, as it does for entries: 20.00 with DBIT enters the sum check as
  // -20.00.
  QString CdtDbtInd = QStringLiteral("CRDT");
};

// One statement of the document. It starts with one default entry, so a default document has
// something to import; clear the list for a statement without entries.
struct TTestStmt
{
  QString Iban = QStringLiteral("DE89370400440532013000");
  QString Bank = QStringLiteral("Stadtsparkasse");
  std::vector<TTestNtry> Ntry{TTestNtry{}};
  // Leaves out the account block, and the bank name with it, because that name is written inside
  // the block.
  bool OhneAcct = false;
  std::vector<TTestBal> Bal; // written after the untyped balance every statement has
};

// Where the document names its schema file: in one of the two schema attributes of the root
// element, in a document-type declaration, or nowhere. With Keine the file name in SchemaDatei is
// not written at all.
enum class TSchemaArt { SchemaLocation, NoNamespace, Doctype, Keine };

struct TTestCamt
{
  // Default-constructed, the document passes the import with one statement and one entry; the
  // tests start from it and alter single parts.
  std::vector<TTestStmt> Stmt{TTestStmt{}};
  TSchemaArt Schema = TSchemaArt::SchemaLocation;
  QString SchemaDatei = QStringLiteral("camt.053.001.02.xsd");
  QString MsgId = QStringLiteral("MSG-2024-03-04");
  QString Nachspann; // appended under BkToCstmrStmt after the statements

  // Writes the whole document in one pass through the stream writer, which escapes the field
  // values. Values therefore cannot break the markup, and tests that need malformed XML or their
  // own declarations work on the handwritten minimal document instead.
  QByteArray Xml() const
  {
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    if (Schema == TSchemaArt::Doctype)
      w.writeDTD(QStringLiteral("<!DOCTYPE Document SYSTEM \"%1\">").arg(SchemaDatei));
    const QString ns = QStringLiteral("urn:iso:std:iso:20022:tech:xsd:camt.053.001.02");
    const QString xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
    // No element is open yet, so the writer keeps both namespace declarations for the next start
    // element and they land on the root.
    w.writeDefaultNamespace(ns);
    w.writeNamespace(xsi, QStringLiteral("xsi"));
    w.writeStartElement(ns, QStringLiteral("Document"));
    // Two blanks separate the namespace from the file name, so the reader has to cope with more
    // than one blank between the parts of the attribute.
    if (Schema == TSchemaArt::SchemaLocation)
      w.writeAttribute(xsi, QStringLiteral("schemaLocation"), ns + QStringLiteral("  ") + SchemaDatei);
    if (Schema == TSchemaArt::NoNamespace)
      w.writeAttribute(xsi, QStringLiteral("noNamespaceSchemaLocation"), SchemaDatei);
    w.writeStartElement(ns, QStringLiteral("BkToCstmrStmt"));
    w.writeStartElement(ns, QStringLiteral("GrpHdr"));
    w.writeTextElement(ns, QStringLiteral("MsgId"), MsgId);
    w.writeEndElement();
    for (const TTestStmt& stmt : Stmt) {
      w.writeStartElement(ns, QStringLiteral("Stmt"));
      // Every statement gets the Id 1. The messages about fractions of a cent and balances that do
      // not add up quote it, as in Kontoauszug "1".
      w.writeTextElement(ns, QStringLiteral("Id"), QStringLiteral("1"));
      if (!stmt.OhneAcct) {
        w.writeStartElement(ns, QStringLiteral("Acct"));
        w.writeStartElement(ns, QStringLiteral("Id"));
        w.writeTextElement(ns, QStringLiteral("IBAN"), stmt.Iban);
        w.writeEndElement();
        w.writeStartElement(ns, QStringLiteral("Svcr"));
        w.writeStartElement(ns, QStringLiteral("FinInstnId"));
        w.writeTextElement(ns, QStringLiteral("Nm"), stmt.Bank);
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
      }
      // This balance has no type code and an amount that fits none of the tests' sums. The reader
      // must neither take it for an opening or closing balance nor mistake its amount for that of
      // an entry.
      w.writeStartElement(ns, QStringLiteral("Bal"));
      w.writeTextElement(ns, QStringLiteral("Amt"), QStringLiteral("999.99"));
      w.writeEndElement();
      for (const TTestBal& bal : stmt.Bal) {
        w.writeStartElement(ns, QStringLiteral("Bal"));
        w.writeStartElement(ns, QStringLiteral("Tp"));
        w.writeStartElement(ns, QStringLiteral("CdOrPrtry"));
        w.writeTextElement(ns, QStringLiteral("Cd"), bal.Cd);
        w.writeEndElement();
        w.writeEndElement();
        w.writeTextElement(ns, QStringLiteral("Amt"), bal.Amt);
        w.writeTextElement(ns, QStringLiteral("CdtDbtInd"), bal.CdtDbtInd);
        w.writeEndElement();
      }
      for (const TTestNtry& ntry : stmt.Ntry) {
        w.writeStartElement(ns, QStringLiteral("Ntry"));
        if (!ntry.OhneAmt) {
          w.writeStartElement(ns, QStringLiteral("Amt"));
          w.writeAttribute(QStringLiteral("Ccy"), QStringLiteral("EUR"));
          w.writeCharacters(ntry.Amt);
          w.writeEndElement();
        }
        // The mark is written unchanged, so lower case and unknown marks reach the reader just as
        // the test set them.
        w.writeTextElement(ns, QStringLiteral("CdtDbtInd"), ntry.CdtDbtInd);
        if (!ntry.OhneBookgDt) {
          w.writeStartElement(ns, QStringLiteral("BookgDt"));
          w.writeTextElement(ns, QStringLiteral("Dt"), ntry.BookgDt);
          w.writeEndElement();
        }
        if (!ntry.OhneValDt) {
          w.writeStartElement(ns, QStringLiteral("ValDt"));
          w.writeTextElement(ns, QStringLiteral("Dt"), ntry.ValDt);
          w.writeEndElement();
        }
        w.writeStartElement(ns, QStringLiteral("NtryDtls"));
        w.writeStartElement(ns, QStringLiteral("TxDtls"));
        if (!ntry.OhneRltdPties) {
          // The comparison ignores case so that an entry marked "dbit" gets the roles of a debit.
          // Any other mark, unknown ones included, gets those of a credit.
          const bool debit = ntry.CdtDbtInd.toUpper() == QLatin1String("DBIT");
          w.writeStartElement(ns, QStringLiteral("RltdPties"));
          // the other side is written too: the reader must take the right one
          for (const bool gegenseite : {true, false}) {
            // The other party is the creditor of a debit and the debtor of a credit. For DBIT the
            // first pass writes Cdtr with the entry's name and the second Dbtr with "Verleih AG";
            // for CRDT the roles swap. A reader that always took the same role, or ignored the
            // mark, would return the account's own side.
            const bool glaeubiger = gegenseite ? debit : !debit;
            const QString rolle = glaeubiger ? QStringLiteral("Cdtr") : QStringLiteral("Dbtr");
            w.writeStartElement(ns, rolle);
            w.writeTextElement(ns, QStringLiteral("Nm"), gegenseite ? ntry.Name : QStringLiteral("Verleih AG"));
            w.writeEndElement();
            w.writeStartElement(ns, rolle + QStringLiteral("Acct"));
            w.writeStartElement(ns, QStringLiteral("Id"));
            w.writeTextElement(ns, QStringLiteral("IBAN"),
                               gegenseite ? ntry.Iban : QStringLiteral("DE89370400440532013000"));
            w.writeEndElement();
            w.writeEndElement();
          }
          w.writeEndElement();
        }
        // An empty list drops the whole RmtInf block, as for the bank fee; its entry is expected
        // to have an empty info text.
        if (!ntry.Ustrd.isEmpty()) {
          w.writeStartElement(ns, QStringLiteral("RmtInf"));
          for (const QString& ustrd : ntry.Ustrd)
            w.writeTextElement(ns, QStringLiteral("Ustrd"), ustrd);
          w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
      }
      w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    // The trailing markup is spliced in as raw bytes before the closing tag, since the writer
    // would have escaped it. It must be well formed by itself, or the import fails on the XML and
    // not on what the test is about.
    if (!Nachspann.isEmpty())
      bytes.replace("</BkToCstmrStmt>", QByteArray(Nachspann.toUtf8() + "</BkToCstmrStmt>"));
    return bytes;
  }
};

// A minimal valid document written by hand, for the checks that remove one element at a time.
const char* const kMinimal = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02"
          xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
          xsi:schemaLocation="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02 camt.053.001.02.xsd">
 <BkToCstmrStmt>
  <GrpHdr><MsgId>M1</MsgId></GrpHdr>
  <Stmt><Acct><Id><IBAN>DE89370400440532013000</IBAN></Id></Acct></Stmt>
 </BkToCstmrStmt>
</Document>
)";

// Gives each test its own temporary folder and a reader. Tests build bytes with TTestCamt or from
// kMinimal and hand them to Import or ExpectRefused; both write them to a file first, because the
// reader takes a path. Afterwards the results are read from fKonto.
class TCamt053 : public ::testing::Test
{
protected:
  // A fatal failure here keeps the test body from running, so no test writes to an invalid folder.
  void SetUp() override { ASSERT_TRUE(fRoot.isValid()); }

  QString Path(const QString& name) const { return QDir(fRoot.path()).filePath(name); }

  // Creates the missing parent folders, so a name may contain a subfolder such as
  // "importiert/auszuege.zip". An existing file of that name is overwritten, and the file is
  // closed on return, before the reader opens it.
  QString Write(const QString& name, const QByteArray& bytes) const
  {
    const QString path = Path(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // Reads the bytes as a statement file into a fresh fKonto.
  void Import(const QByteArray& bytes)
  {
    // Replacing the object drops the statements and log lines of the previous case; without that,
    // the loops over cases would check leftovers.
    fKonto = TKontoauszug();
    // The name is the same every time, and the expected messages quote it: "auszug.xml".
    fKonto.ImportCAMT053File(Write(QStringLiteral("auszug.xml"), bytes));
  }

  // The import must fail with exactly this text, logged at error level.
  void ExpectRefused(const QByteArray& bytes, const testing::Matcher<const std::string&>& message)
  {
    // The same matcher is applied twice, to the exception and to the last log line, so the text
    // the caller catches and the text in the log cannot drift apart unnoticed.
    ExpectThrowsWithMessage<ENoxError>([&] { Import(bytes); }, message);
    EXPECT_EQ(fKonto.Log().Fehlerlevel(), noxFehlerlevelFehler);
    // Taking the last line of an empty list is not allowed, hence the fatal check. It leaves this
    // helper only; the calling test goes on with its next statement.
    ASSERT_FALSE(fKonto.Log().Lines().isEmpty());
    EXPECT_THAT(fKonto.Log().Lines().constLast().toStdString(), message);
  }

  // Counts the entries that were kept. EntryCountIn counts skipped ones as well, so the two differ
  // as soon as an entry is left out.
  int EntryCount() const
  {
    int count = 0;
    for (const auto& statement : fKonto.Statements)
      count += int(statement->Entries.size());
    return count;
  }

  // The folder and everything in it are deleted together with the fixture, so no test sees files
  // of another one here.
  QTemporaryDir fRoot;
  TKontoauszug fKonto;
};

// ---- the reader -------------------------------------------------------------------------------

TEST_F(TCamt053, StatementsAndEntriesAreMappedOntoTheImportModel)
{
  TTestCamt camt;
  TTestNtry gutschrift;
  gutschrift.Amt = QStringLiteral("1234.56");
  // Three pieces of remittance text. The reader joins them without a separator, so the expected
  // info is "RE4711/TB 12"; the blank in it belongs to the last piece.
  gutschrift.Ustrd = {QStringLiteral("RE"), QStringLiteral("4711"), QStringLiteral("/TB 12")};
  TTestNtry lastschrift;
  // One decimal place is enough: 0.1 as a debit becomes -10 cents.
  lastschrift.Amt = QStringLiteral("0.1");
  // Lower case on purpose: the negative amount expected below shows that the mark is recognised
  // regardless of case.
  lastschrift.CdtDbtInd = QStringLiteral("dbit");
  lastschrift.Name = QStringLiteral("Filmlager Nord");
  lastschrift.Iban = QStringLiteral("DE44500105175407324931");
  // A value date with time and offset; the reader is expected to keep the calendar day as written,
  // 2024-03-01.
  lastschrift.ValDt = QStringLiteral("2024-03-01T09:15:00+01:00");
  TTestNtry gebuehr; // a bank fee names no other party
  gebuehr.Amt = QStringLiteral("3");
  gebuehr.CdtDbtInd = QStringLiteral("DBIT");
  gebuehr.OhneRltdPties = true;
  gebuehr.Ustrd = {};
  TTestNtry sonstig;
  // An unknown mark counts as a credit: the default 12.50 is expected as +1250 cents.
  sonstig.CdtDbtInd = QStringLiteral("IRGENDWAS");
  camt.Stmt[0].Ntry = {gutschrift, lastschrift, gebuehr, sonstig};
  TTestStmt zweiter;
  zweiter.Iban = QStringLiteral("DE12500105170648489890");
  zweiter.Bank = QStringLiteral("Volksbank");
  zweiter.Ntry[0].BookgDt = QStringLiteral("2024-03-05"); // each statement has its own booking day
  TTestStmt leer;
  leer.Ntry.clear();
  // The first statement is copied into the new list before the assignment replaces the old one, so
  // its four entries are kept.
  camt.Stmt = {camt.Stmt[0], zweiter, leer};
  camt.Nachspann = QStringLiteral("<SplmtryData><Envlp>x</Envlp></SplmtryData>");

  Import(camt.Xml());

  EXPECT_EQ(fKonto.ImportFormat, QStringLiteral("CAMT.053"));
  EXPECT_EQ(fKonto.ID, QStringLiteral("MSG-2024-03-04"));
  EXPECT_EQ(fKonto.Filename, QStringLiteral("auszug.xml"));
  EXPECT_EQ(fKonto.Path, Path(QStringLiteral("auszug.xml")));
  EXPECT_EQ(fKonto.Log().Titel(), QStringLiteral("Umsatzimport von CAMT.053-Datei auszug.xml"));
  // The log is compared as a whole, so an additional warning would fail here even if the entries
  // came out right.
  EXPECT_EQ(fKonto.Log().Lines(), (QStringList{QStringLiteral("Lade Kontoauszug aus Datei."),
                                               QStringLiteral("Überprüfe zu importierenden Kontoauszug")}));
  EXPECT_EQ(fKonto.Log().Fehlerlevel(), noxFehlerlevelInfo);
  EXPECT_FALSE(fKonto.NichtAlleImportiert);
  // Four entries of the first statement, one of the second and none of the third.
  EXPECT_EQ(fKonto.EntryCountIn, 5);
  ASSERT_EQ(fKonto.Statements.size(), 3u) << "the supplementary data after the statements makes none";

  const TStatement& erster = *fKonto.Statements[0];
  EXPECT_EQ(erster.IBAN, QStringLiteral("DE89370400440532013000"));
  EXPECT_EQ(erster.Bankname, QStringLiteral("Stadtsparkasse"));
  EXPECT_TRUE(erster.BLZ.isEmpty());
  ASSERT_EQ(erster.Entries.size(), 4u);

  // One row per entry of the first statement, in document order; the cents carry the sign that the
  // mark gives them.
  struct Expected
  {
    qint64 cents;
    QString holder, iban, info;
    QDate booking, value;
  };
  const Expected expected[] = {
      {123456, QStringLiteral("Kino Lux GmbH"), QStringLiteral("DE02120300000000202051"),
       QStringLiteral("RE4711/TB 12"), QDate(2024, 3, 4), QDate(2024, 3, 5)},
      {-10, QStringLiteral("Filmlager Nord"), QStringLiteral("DE44500105175407324931"), QStringLiteral("RE 4711"),
       QDate(2024, 3, 4), QDate(2024, 3, 1)},
      {-300, QString(), QString(), QString(), QDate(2024, 3, 4), QDate(2024, 3, 5)},
      {1250, QStringLiteral("Kino Lux GmbH"), QStringLiteral("DE02120300000000202051"), QStringLiteral("RE 4711"),
       QDate(2024, 3, 4), QDate(2024, 3, 5)},
  };
  // The table and the entries are walked by the same index, which is why the entry count was
  // asserted as fatal beforehand.
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const TEntry& entry = *erster.Entries[i];
    EXPECT_EQ(entry.Amount().Cents(), expected[i].cents);
    EXPECT_EQ(entry.AccountHolder, expected[i].holder);
    EXPECT_EQ(entry.AccountIBAN, expected[i].iban);
    EXPECT_EQ(entry.Info(), expected[i].info);
    EXPECT_EQ(entry.BookingDate(), expected[i].booking);
    EXPECT_EQ(entry.ValueDate(), expected[i].value);
    EXPECT_TRUE(entry.AccountBIC.isEmpty());
  }
  // The basis is a plain concatenation of booking date, value date, amount, holder and IBAN,
  // followed by the remittance block as markup. The match stops inside the opening tag, so
  // attributes on it do not matter.
  EXPECT_THAT(erster.Entries[0]->CheckSumBasis().toStdString(),
              testing::StartsWith("2024-03-042024-03-051234.56Kino Lux GmbHDE02120300000000202051<RmtInf"));
  // Unlike the info text, the basis keeps the pieces of remittance text apart in their own
  // elements.
  EXPECT_THAT(erster.Entries[0]->CheckSumBasis().toStdString(), HasSubstr("<Ustrd>/TB 12</Ustrd></RmtInf>"));

  EXPECT_EQ(fKonto.Statements[1]->IBAN, QStringLiteral("DE12500105170648489890"));
  EXPECT_EQ(fKonto.Statements[1]->Bankname, QStringLiteral("Volksbank"));
  ASSERT_EQ(fKonto.Statements[1]->Entries.size(), 1u);
  EXPECT_EQ(fKonto.Statements[1]->Entries[0]->BookingDate(), QDate(2024, 3, 5));
  // A statement without entries still gets its place in the list.
  EXPECT_TRUE(fKonto.Statements[2]->Entries.empty());
}

// The second statement does contain a default entry, but without an account it is neither kept nor
// counted: EntryCountIn stays at 1, the entry of the first statement.
TEST_F(TCamt053, AStatementWithoutAccountStaysEmpty)
{
  TTestCamt camt;
  TTestStmt ohneKonto;
  ohneKonto.OhneAcct = true;
  camt.Stmt.push_back(ohneKonto); // only the first statement must name its account
  Import(camt.Xml());
  ASSERT_EQ(fKonto.Statements.size(), 2u);
  EXPECT_TRUE(fKonto.Statements[1]->IBAN.isEmpty());
  EXPECT_TRUE(fKonto.Statements[1]->Entries.empty());
  EXPECT_EQ(fKonto.EntryCountIn, 1);
}

TEST_F(TCamt053, TheSchemaReferenceNamesACamt053File)
{
  struct Case
  {
    TSchemaArt art;
    const char* datei;
    const char* fehler; // empty: read
  };
  // The number is taken from the file name alone: "camt.052.001.02.xsd" is refused as 052, whereas
  // a path in front of the name and versions 02, 04 and 08 make no difference. The name must be in
  // lower case and end in ".xsd"; otherwise it counts as no schema, not as a wrong number.
  const Case cases[] = {
      {TSchemaArt::SchemaLocation, "camt.053.001.02.xsd", ""},
      {TSchemaArt::SchemaLocation, "https://bank.example/xsd/camt.053.001.08.xsd", ""},
      {TSchemaArt::NoNamespace, "camt.053.001.04.xsd", ""},
      {TSchemaArt::Doctype, "camt.053.001.02.xsd", ""},
      {TSchemaArt::SchemaLocation, "camt.052.001.02.xsd", "Falsche Camt Nummer: 052"},
      {TSchemaArt::Doctype, "camt.054.001.02.xsd", "Falsche Camt Nummer: 054"},
      {TSchemaArt::Keine, "camt.053.001.02.xsd", "Kein gültiges Schema vorhanden"},
      {TSchemaArt::SchemaLocation, "CAMT.053.001.02.XSD", "Kein gültiges Schema vorhanden"},
      {TSchemaArt::SchemaLocation, "camt.053.001.02", "Kein gültiges Schema vorhanden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datei);
    TTestCamt camt;
    camt.Schema = c.art;
    camt.SchemaDatei = QString::fromUtf8(c.datei);
    // An empty text marks a case that must be read, so a new row needs no extra flag.
    if (*c.fehler) {
      ExpectRefused(camt.Xml(), testing::Eq(std::string(c.fehler)));
      // The check runs before the first statement is created, so a refused file leaves no partial
      // result behind.
      EXPECT_TRUE(fKonto.Statements.empty()) << "nothing is read after a failed check";
    } else {
      EXPECT_NO_THROW(Import(camt.Xml()));
      EXPECT_EQ(fKonto.Statements.size(), 1u);
    }
  }
}

TEST_F(TCamt053, MissingElementsAreNamedInTheOrderTheyAreChecked)
{
  struct Case
  {
    const char* weg;   // the markup removed from the minimal document
    const char* durch; // and what stands in its place
    const char* fehler;
  };
  // Each removal also takes away what later checks would look for: the first missing one is named.
  const Case cases[] = {
      {"<BkToCstmrStmt>", "<Anders>", "Kein <BkToCstmrStmt> Element vorhanden."},
      {"<GrpHdr><MsgId>M1</MsgId></GrpHdr>", "", "Kein <GrpHdr> Element vorhanden."},
      {"<MsgId>M1</MsgId>", "<CreDtTm/>", "Kein <MsgId> Element vorhanden."},
      {"<Stmt><Acct>", "<Rpt><Acct>", "Kein <Stmt> Element vorhanden."},
      {"<Acct><Id><IBAN>DE89370400440532013000</IBAN></Id></Acct>", "<Id>1</Id>", "Kein <Acct> Element vorhanden."},
      {"<IBAN>DE89370400440532013000</IBAN>", "<Othr><Id>12345</Id></Othr>", "Kein <Id><IBAN> Element vorhanden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fehler);
    QByteArray xml(kMinimal);
    // Replacing text that does not occur does nothing, and the case would then run on the intact
    // document. This check catches a changed kMinimal.
    ASSERT_TRUE(xml.contains(c.weg));
    xml.replace(c.weg, c.durch);
    // The closing tag has to follow the renamed opening one. Otherwise the document would no
    // longer be well formed and would fail with the XML message before any element is looked for.
    if (QByteArray(c.weg) == "<BkToCstmrStmt>")
      xml.replace("</BkToCstmrStmt>", "</Anders>");
    if (QByteArray(c.weg) == "<Stmt><Acct>")
      xml.replace("</Stmt>", "</Rpt>");
    ExpectRefused(xml, testing::Eq(std::string(c.fehler)));
  }
  // The counter-check: the unaltered document is read, so each refusal above comes from its one
  // replacement.
  EXPECT_NO_THROW(Import(kMinimal));
  ASSERT_EQ(fKonto.Statements.size(), 1u);
  EXPECT_TRUE(fKonto.Statements[0]->Entries.empty());
}

TEST_F(TCamt053, IncompleteEntriesAreSkippedWithAWarningAndTheRestIsRead)
{
  struct Case
  {
    // A plain function pointer suffices, as the lambdas capture nothing; each spoils a default
    // entry in one way.
    void (*mach)(TTestNtry&);
    const char* warnung;
  };
  // These defects cost only the entry, not the file. The holder or IBAN warning needs a block of
  // parties with empty contents; an entry without that block, such as the bank fee in the first
  // test, is kept.
  const Case cases[] = {
      {[](TTestNtry& n) { n.OhneAmt = true; }, "Datensatz ohne Betrag (<Amt> Element). Datensatz wird übersprungen."},
      {[](TTestNtry& n) { n.OhneBookgDt = true; },
       "Datensatz ohne Buchungsdatum (<BookgDt> Element). Datensatz wird übersprungen."},
      {[](TTestNtry& n) { n.OhneValDt = true; },
       "Datensatz ohne Valutadatum (<ValDt> Element). Datensatz wird übersprungen."},
      {[](TTestNtry& n) {
         n.Name.clear();
         n.Iban.clear();
       },
       "Datensatz ohne Kontoinhaber oder IBAN. Datensatz wird übersprungen."},
      // a missing amount is caught first even when the dates are missing too
      {[](TTestNtry& n) {
         n.OhneAmt = true;
         n.OhneBookgDt = true;
         n.BookgDt = QStringLiteral("2024-01-01");
       },
       "Datensatz ohne Betrag (<Amt> Element). Datensatz wird übersprungen."},
      // a skipped entry's other booking date does not count as the statement's second one
      {[](TTestNtry& n) {
         n.OhneValDt = true;
         n.BookgDt = QStringLiteral("2024-01-01");
       },
       "Datensatz ohne Valutadatum (<ValDt> Element). Datensatz wird übersprungen."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warnung);
    TKontoauszug konto;
    TTestCamt camt;
    TTestNtry schlecht;
    c.mach(schlecht);
    TTestNtry gut;
    gut.Amt = QStringLiteral("7.00");
    // The bad entry stands between two good ones, so the test also shows that reading goes on
    // after it.
    camt.Stmt[0].Ntry = {TTestNtry{}, schlecht, gut};
    konto.ImportCAMT053File(Write(QStringLiteral("auszug.xml"), camt.Xml()));
    // The skipped entry is included in this count; NichtAlleImportiert tells the caller that fewer
    // were kept.
    EXPECT_EQ(konto.EntryCountIn, 3);
    EXPECT_TRUE(konto.NichtAlleImportiert);
    EXPECT_EQ(konto.Log().Fehlerlevel(), noxFehlerlevelWarnung);
    EXPECT_EQ(konto.Log().Lines().count(QString::fromUtf8(c.warnung)), 1);
    ASSERT_EQ(konto.Statements.size(), 1u);
    ASSERT_EQ(konto.Statements[0]->Entries.size(), 2u);
    // The 7.00 of the last entry has moved up to index 1, directly behind the default entry.
    EXPECT_EQ(konto.Statements[0]->Entries[1]->Amount().Cents(), 700);
  }
}

TEST_F(TCamt053, TwoBookingDatesInOneStatementEndTheRun)
{
  TTestCamt camt;
  TTestNtry spaeter;
  spaeter.BookgDt = QStringLiteral("2024-03-05");
  // Two entries share the day 2024-03-04 and only the third differs, so repeating a date is fine
  // and a second date refuses the file. Entries that are skipped do not take part in this
  // comparison.
  camt.Stmt[0].Ntry = {TTestNtry{}, TTestNtry{}, spaeter};
  ExpectRefused(camt.Xml(),
                testing::Eq(std::string("Kontoauszug enthält ein Statement mit mehr als einem Buchungsdatum.")));
}

TEST_F(TCamt053, ValuesThatDoNotConvertEndTheRunNamingTheEntry)
{
  struct Case
  {
    void (*mach)(TTestNtry&);
    const char* fehler;
  };
  // A value that is present but unreadable ends the run, unlike a missing element. The cases are a
  // day that does not exist, a German date, a decimal comma, an exponent, an empty text and an
  // overflow: 999999999999999999.99 would be about 10^20 cents, while a qint64 ends near 9.2 *
  // 10^18.
  const Case cases[] = {
      {[](TTestNtry& n) { n.BookgDt = QStringLiteral("2024-02-30"); },
       "Ungültiges Buchungsdatum \"2024-02-30\" in Datensatz 2."},
      {[](TTestNtry& n) { n.ValDt = QStringLiteral("04.03.2024"); },
       "Ungültiges Valutadatum \"04.03.2024\" in Datensatz 2."},
      {[](TTestNtry& n) { n.Amt = QStringLiteral("12,50"); }, "Ungültiger Betrag \"12,50\" in Datensatz 2."},
      {[](TTestNtry& n) { n.Amt = QStringLiteral("1.2e3"); }, "Ungültiger Betrag \"1.2e3\" in Datensatz 2."},
      {[](TTestNtry& n) { n.Amt.clear(); }, "Ungültiger Betrag \"\" in Datensatz 2."},
      {[](TTestNtry& n) { n.Amt = QStringLiteral("999999999999999999.99"); },
       "Ungültiger Betrag \"999999999999999999.99\" in Datensatz 2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fehler);
    TTestCamt camt;
    TTestNtry schlecht;
    c.mach(schlecht);
    // A good entry comes first so that the message must say "Datensatz 2"; counting starts at one.
    camt.Stmt[0].Ntry = {TTestNtry{}, schlecht};
    ExpectRefused(camt.Xml(), testing::Eq(std::string(c.fehler)));
  }
}

// An amount is taken as the bank booked it: zeros below the cent change nothing, any other digit
// there refuses the file rather than being rounded away.
TEST_F(TCamt053, AmountsAreReadExactlyToTheCentAndAFractionOfACentIsRefused)
{
  // The amounts must not pass through binary floating point: 19.99 * 100 gives 1998.9999999999998
  // in double, which cuts off to 1998 instead of 1999. A trailing point ("100.") and zeros below
  // the cent ("1.10000" is 110) are accepted.
  const std::pair<const char*, qint64> cases[] = {
      {"0.07", 7},      {"100", 10000}, {"100.", 10000}, {"19.99", 1999}, {"12345678901234.56", 1234567890123456},
      {"1.10000", 110},
  };
  for (const auto& [text, cents] : cases) {
    SCOPED_TRACE(text);
    TTestCamt camt;
    camt.Stmt[0].Ntry[0].Amt = QString::fromUtf8(text);
    Import(camt.Xml());
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(EntryCount(), 1);
    EXPECT_EQ(fKonto.Statements[0]->Entries[0]->Amount().Cents(), cents);
  }
  // These are the amounts that rounding would hide. The last one becomes exactly 20 when converted
  // to double, so the digits below the cent have to be checked on the text.
  for (const char* text : {"0.005", "2.675", "10.0001", "19.999999999999999999"}) {
    SCOPED_TRACE(text);
    TTestCamt camt;
    // The doubtful amount is put in the second entry, so the message has to give its position and
    // not just the file.
    camt.Stmt[0].Ntry.push_back(TTestNtry{});
    camt.Stmt[0].Ntry[1].Amt = QString::fromUtf8(text);
    ExpectRefused(camt.Xml(), testing::Eq("Der Kontoauszug \"1\" der Datei \"auszug.xml\" enthält in Datensatz 2 den "
                                          "Betrag \""
                                          + std::string(text)
                                          + "\" mit Bruchteilen eines Cents. Die Datei wird nicht importiert."));
  }
}

// With an opening balance (OPBD, or else the previous closing PRCD) and a closing balance (CLBD),
// the statement must add up: its entries with their signs, a skipped entry's amount included, the
// balances' marks read as the entries' are.
TEST_F(TCamt053, AStatementWithBothBalancesMustAddUp)
{
  // With the default credit of 12.50 this debit leaves 10.00; the entry without a value date below
  // brings the sum to 11.00, the figure behind all the balances in the table.
  TTestNtry lastschrift;
  lastschrift.Amt = QStringLiteral("2.50");
  lastschrift.CdtDbtInd = QStringLiteral("DBIT");
  TTestNtry ohneValuta; // skipped, but the bank booked it
  ohneValuta.Amt = QStringLiteral("1.00");
  ohneValuta.OhneValDt = true;
  TTestNtry ohneBetrag;
  // Without an amount there is nothing to add, so this entry counts as zero in the sum although
  // the bank's closing balance contains it.
  ohneBetrag.OhneAmt = true;
  const std::vector<TTestNtry> eintraege{TTestNtry{}, lastschrift, ohneValuta}; // 12.50 − 2.50 + 1.00
  struct TCase
  {
    const char* name;
    std::vector<TTestBal> bal;
    std::vector<TTestNtry> ntry;
    const char* fehler; // empty: read
  };
  // Opening balance plus 11.00 must equal the closing one: 100.00 gives 111.00, and a debit of
  // 20.00 gives -9.00, written as 9.00 DBIT. OPBD wins even when PRCD stands first, since 5.00
  // would give 16.00. With only one of the two balances no sum is checked, so the unsuitable 1.00
  // is accepted.
  const TCase cases[] = {
      {"OPBD and CLBD", {{"OPBD", "100.00"}, {"CLBD", "111.00"}}, eintraege, ""},
      {"PRCD for the opening balance, debit balances",
       {{"PRCD", "20.00", "DBIT"}, {"CLBD", "9.00", "DBIT"}},
       eintraege,
       ""},
      {"OPBD before PRCD", {{"PRCD", "5.00"}, {"OPBD", "100.00"}, {"CLBD", "111.00"}}, eintraege, ""},
      {"only a closing balance", {{"CLBD", "1.00"}}, eintraege, ""},
      {"only an opening balance", {{"OPBD", "1.00"}}, eintraege, ""},
      {"the closing balance is a cent off",
       {{"OPBD", "100.00"}, {"CLBD", "111.01"}},
       eintraege,
       "Der Kontoauszug \"1\" der Datei \"auszug.xml\" geht nicht auf: Anfangssaldo 100,00 und Umsätze 11,00 "
       "ergeben 111,00, der Schlusssaldo (CLBD) lautet 111,01. Die Datei wird nicht importiert."},
      {"the opening balance's mark",
       {{"OPBD", "100.00", "DBIT"}, {"CLBD", "111.00"}},
       eintraege,
       "Anfangssaldo -100,00 und Umsätze 11,00 ergeben -89,00, der Schlusssaldo (CLBD) lautet 111,00."},
      {"an entry the bank booked without its amount",
       {{"OPBD", "100.00"}, {"CLBD", "112.00"}},
       {TTestNtry{}, lastschrift, ohneValuta, ohneBetrag},
       "Anfangssaldo 100,00 und Umsätze 11,00 ergeben 111,00, der Schlusssaldo (CLBD) lautet 112,00."},
      {"a balance with a fraction of a cent",
       {{"OPBD", "100.001"}, {"CLBD", "111.00"}},
       eintraege,
       "Der Kontoauszug \"1\" der Datei \"auszug.xml\" enthält im Saldo OPBD den Betrag \"100.001\" mit Bruchteilen "
       "eines Cents."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTestCamt camt;
    camt.Stmt[0].Ntry = c.ntry;
    for (const TTestBal& bal : c.bal)
      camt.Stmt[0].Bal.push_back(bal);
    if (*c.fehler) {
      ExpectRefused(camt.Xml(), HasSubstr(c.fehler));
    } else {
      EXPECT_NO_THROW(Import(camt.Xml()));
      // Two entries are kept out of three: the one without a value date is skipped although its
      // 1.00 went into the sum.
      EXPECT_EQ(EntryCount(), 2);
    }
  }
}

TEST_F(TCamt053, FilesThatAreNoStatementDocumentAreRefused)
{
  // The path names a file that was never written; the failure must reach the log as well as the
  // caller.
  ExpectThrowsWithMessage<ENoxError>([&] { fKonto.ImportCAMT053File(Path(QStringLiteral("fehlt.xml"))); },
                                     "Datei nicht gefunden: " + Path(QStringLiteral("fehlt.xml")).toStdString());
  EXPECT_EQ(fKonto.Log().Fehlerlevel(), noxFehlerlevelFehler);
  ExpectRefused("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj", HasSubstr("Die Datei ist kein gültiges XML (Zeile 1"));
  // Cutting off the last closing tag stands for a file that was only partly transferred.
  ExpectRefused(QByteArray(kMinimal).replace("</Document>", ""), HasSubstr("Die Datei ist kein gültiges XML"));
  // Blank space alone is reported as an empty file, not as malformed XML.
  ExpectRefused(" \n", testing::EndsWith("auszug.xml\" ist leer."));
  {
    // sparse: takes no room on the disk
    QFile gross(Path(QStringLiteral("gross.xml")));
    ASSERT_TRUE(gross.open(QIODevice::WriteOnly));
    // One byte more than 100 * 1024 * 1024, the smallest size that must be refused. The enclosing
    // block closes the file before the reader opens it.
    ASSERT_TRUE(gross.resize(100LL * 1024 * 1024 + 1));
  }
  ExpectThrowsWithMessage<ENoxError>([&] { fKonto.ImportCAMT053File(Path(QStringLiteral("gross.xml"))); },
                                     testing::StartsWith("Die Datei ist größer als 100 MB: \""
                                                         + Path(QStringLiteral("gross.xml")).toStdString() + '"'));
  // nesting that would only serve to exhaust the reader
  const QByteArray tief =
      "<MsgId>M1</MsgId>" + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000);
  // The 100000 nested elements are far beyond the 64 levels allowed, and the message must name the
  // depth. The MsgId is put back in front of them, so the header itself stays complete.
  ExpectRefused(QByteArray(kMinimal).replace("<MsgId>M1</MsgId>", tief),
                HasSubstr("tiefer als 64 Ebenen verschachtelt"));
  // and a flood of empty elements that would take gigabytes once read
  const QByteArray flut = "<MsgId>M1</MsgId>" + QByteArray("<a/>").repeated(1000000);
  // The million empty elements reach the limit exactly; the eight elements of the minimal document
  // take the total to 1,000,008. At four bytes each they make a file of about 4 MB, so the size
  // limit does not step in first.
  ExpectRefused(
      QByteArray(kMinimal).replace("<MsgId>M1</MsgId>", flut),
      testing::Eq(std::string("Die Datei enthält mehr als 1.000.000 XML-Elemente und wird nicht importiert.")));
}

// A statement comes from outside: the reader neither expands entities nor fetches anything a
// document names, and still takes the schema reference from a plain document-type declaration.
TEST_F(TCamt053, EntitiesAndExternalFilesAreRefusedWithoutBeingRead)
{
  // The text in this file is the probe: if it turned up in the log, the reader would have opened a
  // file that the document merely names.
  const QString geheim = Write(QStringLiteral("geheim.txt"), "GEHEIMER-INHALT-4711");
  const QByteArray url = QUrl::fromLocalFile(geheim).toEncoded();
  // The minimal document without its XML declaration, because a document-type declaration has to
  // stand between that declaration and the root element.
  const QByteArray body = QByteArray(kMinimal).mid(QByteArray(kMinimal).indexOf("<Document"));
  // Puts a declaration in front of the body and exchanges the message id, so that a reference sits
  // in a value the reader would otherwise take over as ID. The closing tag of MsgId stays in
  // place.
  const auto mitDtd = [&](const QByteArray& dtd, const QByteArray& msgId) -> QByteArray {
    const QByteArray ersatz = "<MsgId>" + msgId;
    return "<?xml version=\"1.0\"?>\n" + dtd + "\n" + QByteArray(body).replace("<MsgId>M1", ersatz);
  };
  QByteArray laughs = "<!DOCTYPE Document [<!ENTITY l0 \"ha\">";
  // Each level consists of ten references to the one below. Fully expanded, l12 would be 10^12
  // copies of "ha", about two terabytes from a document of a few kilobytes, so it must be refused
  // before any expansion.
  for (int i = 1; i <= 12; ++i)
    laughs +=
        QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10)).toUtf8();
  laughs += "]>";

  struct Case
  {
    QByteArray xml;
    const char* fehler;
  };
  // Declaring an entity is enough to be refused; whether it is internal, external or a parameter
  // entity makes no difference. Without a document-type declaration the unknown reference is
  // simply malformed XML and gets that message.
  const Case cases[] = {
      {mitDtd(laughs, "&l12;"), "Die Datei deklariert in ihrer Dokumenttyp-Deklaration Entitäten"},
      {mitDtd("<!DOCTYPE Document [<!ENTITY xxe SYSTEM \"" + url + "\">]>", "&xxe;"),
       "Die Datei deklariert in ihrer Dokumenttyp-Deklaration Entitäten"},
      {mitDtd("<!DOCTYPE Document [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]>", "M1"),
       "Die Datei deklariert in ihrer Dokumenttyp-Deklaration Entitäten"},
      // an external subset is never loaded, so its entities stay unknown references
      {mitDtd("<!DOCTYPE Document SYSTEM \"" + url + "\">", "&xxe;"), "Die Datei verweist auf die Entität \"xxe\""},
      {mitDtd("", "&xxe;"), "Die Datei ist kein gültiges XML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml.left(120).toStdString());
    ExpectRefused(c.xml, HasSubstr(c.fehler));
    for (const QString& line : fKonto.Log().Lines())
      EXPECT_FALSE(line.contains(QLatin1String("GEHEIM")));
    // The message id was not taken over, so the refusal came before the header was read.
    EXPECT_TRUE(fKonto.ID.isEmpty());
  }
  // the character references of plain XML are no entities of a DTD
  EXPECT_NO_THROW(Import(QByteArray(kMinimal).replace("<MsgId>M1", "<MsgId>M&amp;1&#x41;")));
  // The reference &amp; becomes the ampersand and &#x41; the letter A, so refusing entities does
  // not affect ordinary escaping.
  EXPECT_EQ(fKonto.ID, QStringLiteral("M&1A"));
}

// ---- archives ---------------------------------------------------------------------------------

class TCamt053Archiv : public TCamt053
{
protected:
  // Prepares the unpack folder with one old file, alt.xml, as a marker. After a successful import
  // it must be gone; after a refusal before unpacking it must still be there. The base class has
  // to run first, as it checks the temporary folder.
  void SetUp() override
  {
    TCamt053::SetUp();
    fTemp = QDir(GetUserTempFolder());
    fEntpackt = QDir(fTemp.filePath(QStringLiteral("camt_import")));
    // what an earlier run left behind
    ASSERT_TRUE(DeleteFolderTree(fEntpackt.absolutePath()));
    ASSERT_TRUE(QDir().mkpath(fEntpackt.absolutePath()));
    QFile alt(fEntpackt.filePath(QStringLiteral("alt.xml")));
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("<alt/>");
  }

  // The IBAN may be as short as "DE1": the reader does not check it, and the archive tests only
  // need to tell statements apart. The value date keeps its default, whatever the booking day.
  static QByteArray Auszug(const QString& tag, const QString& iban)
  {
    TTestCamt camt;
    camt.Stmt[0].Iban = iban;
    camt.Stmt[0].Ntry[0].BookgDt = tag;
    return camt.Xml();
  }

  // Lists the top level of the unpack folder, folders included. A refused archive must give
  // exactly "alt.xml".
  std::string Unpacked() const
  {
    return fEntpackt.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).join(u' ').toStdString();
  }

  // Every file under the test's folder and the user's data folder, the unpack folder left out.
  QStringList FilesOutsideUnpackFolder() const
  {
    QStringList files;
    // The second root lies three levels above the temp folder, so that members with ".." in their
    // names are caught where they would land.
    for (const QString& root : {fRoot.path(), fTemp.absoluteFilePath(QStringLiteral("../../.."))}) {
      QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        // The path has to be cleaned of its ".." parts first, or the comparison with the unpack
        // folder's prefix would never match.
        const QString file = QDir::cleanPath(it.next());
        // The slash at the end keeps a neighbouring folder whose name merely begins the same way,
        // such as "camt_import2", in the list.
        if (!file.startsWith(fEntpackt.absolutePath() + QLatin1Char('/')))
          files << file;
      }
    }
    // The iterator promises no order; sorting makes two snapshots comparable as text.
    files.sort();
    return files;
  }

  QDir fTemp;
  QDir fEntpackt;
};

TEST_F(TCamt053Archiv, TwoStatementsAreReadAndTheArchiveMovesOnlyWhenTold)
{
  using Kind = TTestZipEntry::Kind;
  const QString archiv = Path(QStringLiteral("auszuege.zip"));
  // One member in a subfolder and one at the top level, each with its own booking day. Different
  // days are allowed here because the rule of one booking date applies within a statement.
  WriteTestZip(archiv, {{QStringLiteral("ordner/"), {}, Kind::Folder},
                        {QStringLiteral("ordner/tag1.xml"),
                         Auszug(QStringLiteral("2024-03-04"), QStringLiteral("DE89370400440532013000"))},
                        {QStringLiteral("tag2.xml"),
                         Auszug(QStringLiteral("2024-03-05"), QStringLiteral("DE12500105170648489890"))}});

  fKonto.ImportCAMT053Archive(archiv);

  ASSERT_EQ(fKonto.Statements.size(), 2u) << "the folder entry is no statement";
  EXPECT_EQ(fKonto.Statements[0]->IBAN, QStringLiteral("DE89370400440532013000"));
  EXPECT_EQ(fKonto.Statements[1]->IBAN, QStringLiteral("DE12500105170648489890"));
  EXPECT_EQ(fKonto.Statements[1]->Entries[0]->BookingDate(), QDate(2024, 3, 5));
  // the job log is the archive's, and tells which member it read
  EXPECT_EQ(fKonto.Log().Titel(), QStringLiteral("Umsatzimport von ZIP-Archiv auszuege.zip"));
  EXPECT_THAT(fKonto.Log().Lines(),
              testing::IsSupersetOf({QStringLiteral("Lese Eintrag \"ordner/tag1.xml\" des ZIP-Archivs."),
                                     QStringLiteral("Lese Eintrag \"tag2.xml\" des ZIP-Archivs.")}));
  // The file name is that of the last member read, while the log title stays with the archive.
  EXPECT_EQ(fKonto.Filename, QStringLiteral("tag2.xml"));
  // Members are unpacked with their folders, so files of the same name in different folders do not
  // overwrite each other.
  EXPECT_TRUE(QFileInfo(fEntpackt.filePath(QStringLiteral("ordner/tag1.xml"))).isFile());
  EXPECT_FALSE(QFileInfo::exists(fEntpackt.filePath(QStringLiteral("alt.xml")))) << "the unpack folder is renewed";
  EXPECT_TRUE(QFileInfo::exists(archiv)) << "nothing is written yet: the archive stays";

  // Moving is a separate step so that the caller can write the statements first; if that fails,
  // the archive is still where the user put it. The folder "importiert" is created next to the
  // archive.
  EXPECT_TRUE(fKonto.ArchivAblegen());
  EXPECT_FALSE(QFileInfo::exists(archiv));
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("importiert/auszuege.zip"))).isFile());
  EXPECT_TRUE(fKonto.ArchivAblegen()) << "a second call has nothing left to move";
  EXPECT_EQ(fKonto.Log().Fehlerlevel(), noxFehlerlevelInfo);
}

TEST_F(TCamt053Archiv, AnArchiveAlreadyInTheDoneFolderIsNotReplaced)
{
  const QString archiv = Path(QStringLiteral("auszuege.zip"));
  WriteTestZip(archiv, {{QStringLiteral("a.xml"), Auszug(QStringLiteral("2024-03-04"), QStringLiteral("DE1"))}});
  const QString frueher = Write(QStringLiteral("importiert/auszuege.zip"), "vom letzten Monat");

  fKonto.ImportCAMT053Archive(archiv);
  // A failed move is reported by the return value and a warning, not by an exception, because the
  // statements have already been imported.
  EXPECT_FALSE(fKonto.ArchivAblegen());
  EXPECT_EQ(fKonto.Log().Fehlerlevel(), noxFehlerlevelWarnung);
  EXPECT_THAT(fKonto.Log().Lines().constLast().toStdString(),
              HasSubstr("wurde importiert, konnte aber nicht in den Ordner"));
  EXPECT_TRUE(QFileInfo::exists(archiv));
  QFile alt(frueher);
  ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
  // The older archive must keep its contents: a move that replaced it would lose last month's
  // file.
  EXPECT_EQ(alt.readAll(), QByteArrayLiteral("vom letzten Monat"));
}

TEST_F(TCamt053Archiv, AFailingMemberLeavesTheArchiveWhereItIs)
{
  TTestCamt falschesDatum;
  falschesDatum.Stmt[0].Ntry[0].BookgDt = QStringLiteral("2024-02-30");
  // the refusal names the archive the user chose and the member that failed
  const std::pair<TTestZipEntry, const char*> cases[] = {
      {{QStringLiteral("beleg.pdf"), QByteArrayLiteral("%PDF-1.4\n")},
       "Das ZIP-Archiv \"auszuege.zip\" wird nicht importiert: Fehler im Eintrag \"beleg.pdf\": Die Datei ist kein "
       "gültiges XML"},
      // entries are numbered within their file, not across the archive
      {{QStringLiteral("b.xml"), falschesDatum.Xml()},
       "Das ZIP-Archiv \"auszuege.zip\" wird nicht importiert: Fehler im Eintrag \"b.xml\": Ungültiges Buchungsdatum "
       "\"2024-02-30\" in Datensatz 1."},
  };
  for (const auto& [schlecht, fehler] : cases) {
    SCOPED_TRACE(fehler);
    const QString archiv = Path(QStringLiteral("auszuege.zip"));
    // The archive is written anew for every case, with the bad member between two good ones to
    // show where reading stops.
    WriteTestZip(archiv, {{QStringLiteral("a.xml"), Auszug(QStringLiteral("2024-03-04"), QStringLiteral("DE1"))},
                          schlecht,
                          {QStringLiteral("c.xml"), Auszug(QStringLiteral("2024-03-05"), QStringLiteral("DE2"))}});
    TKontoauszug konto;
    ExpectThrowsWithMessage<ENoxError>([&] { konto.ImportCAMT053Archive(archiv); }, testing::StartsWith(fehler));
    EXPECT_EQ(konto.Log().Titel(), QStringLiteral("Umsatzimport von ZIP-Archiv auszuege.zip"));
    EXPECT_THAT(konto.Log().Lines().constLast().toStdString(), testing::StartsWith(fehler));
    EXPECT_EQ(konto.Log().Fehlerlevel(), noxFehlerlevelFehler);
    // A PDF fails while being parsed, before it yields a statement, which leaves the one from
    // a.xml. In b.xml the statement already exists when its date is refused, which makes two. In
    // both cases c.xml adds nothing.
    EXPECT_EQ(konto.Statements.size(), 1u + (schlecht.Name == QLatin1String("b.xml")))
        << "the members after the failing one are not read";
    // After a failed import there is nothing to put away: the call returns true, but the archive
    // stays and "importiert" is not even created.
    EXPECT_TRUE(konto.ArchivAblegen());
    EXPECT_TRUE(QFileInfo::exists(archiv));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("importiert"))));
  }
}

// Hostile archives are refused whole before a byte is unpacked: nothing appears outside the unpack
// folder, and even the unpack folder keeps what it held.
TEST_F(TCamt053Archiv, MembersThatWouldLeaveTheUnpackFolderRefuseTheArchive)
{
  using Kind = TTestZipEntry::Kind;
  const QByteArray xml = Auszug(QStringLiteral("2024-03-04"), QStringLiteral("DE1"));
  struct Case
  {
    TTestZipEntry boese;
    const char* fehler;
  };
  // Besides plain ".." parts, the table has absolute paths, backslashes, a drive letter, a folder
  // entry and a path that climbs out only after entering a folder. The contents of a link member
  // are its target. The last case has a clean name's double: "./a.xml" leads to the same file as
  // the "a.xml" in front of it.
  const Case cases[] = {
      {{QStringLiteral("../x.xml"), xml}, "der Eintrag \"../x.xml\" läge außerhalb des Entpackordners."},
      {{QStringLiteral("/etc/x.xml"), xml}, "der Eintrag \"/etc/x.xml\" läge außerhalb des Entpackordners."},
      {{QStringLiteral("ordner/../../x.xml"), xml}, "läge außerhalb des Entpackordners."},
      {{QStringLiteral("..\\..\\x.xml"), xml}, "läge außerhalb des Entpackordners."},
      {{QStringLiteral("C:/x.xml"), xml}, "läge außerhalb des Entpackordners."},
      {{QStringLiteral("../"), {}, Kind::Folder}, "läge außerhalb des Entpackordners."},
      {{QStringLiteral("link.xml"), fRoot.path().toUtf8() + "/x.xml", Kind::SymLink},
       "der Eintrag \"link.xml\" ist eine symbolische Verknüpfung."},
      {{QStringLiteral("geheim.xml"), xml, Kind::File, true}, "der Eintrag \"geheim.xml\" ist verschlüsselt."},
      {{QStringLiteral("./a.xml"), xml}, "der Eintrag \"./a.xml\" kommt mehrfach vor."},
  };
  // Taken before the first archive is written; each round therefore deletes its archive again
  // before comparing.
  const QStringList vorher = FilesOutsideUnpackFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fehler);
    const QString archiv = Path(QStringLiteral("boese.zip"));
    // The ordinary member comes first, so a reader that checked members one by one while unpacking
    // would already have written a.xml when it reached the bad one.
    WriteTestZip(archiv, {{QStringLiteral("a.xml"), xml}, c.boese});
    TKontoauszug konto;
    ExpectThrowsWithMessage<ENoxError>([&] { konto.ImportCAMT053Archive(archiv); },
                                       testing::AllOf(testing::StartsWith("Das ZIP-Archiv \"boese.zip\" wird nicht "
                                                                          "importiert: "),
                                                      HasSubstr(c.fehler)));
    EXPECT_EQ(konto.Log().Fehlerlevel(), noxFehlerlevelFehler);
    EXPECT_TRUE(konto.Statements.empty());
    EXPECT_TRUE(konto.ArchivAblegen());
    EXPECT_TRUE(QFileInfo::exists(archiv));
    QFile::remove(archiv);
    EXPECT_EQ(FilesOutsideUnpackFolder().join(u' ').toStdString(), vorher.join(u' ').toStdString());
    EXPECT_EQ(Unpacked(), "alt.xml");
  }
  // This place lies outside both folders of the snapshot and needs its own check.
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/x.xml")));
}

TEST_F(TCamt053Archiv, ArchivesTooBigOrWithTooManyMembersAreRefusedBeforeUnpacking)
{
  // three members of 70 MiB of zeros each: a few hundred kilobytes packed, 210 MiB unpacked
  const QString bombe = Path(QStringLiteral("bombe.zip"));
  // Python writes the members in pieces of 1 MiB, so the 210 MiB are never held in memory or
  // stored unpacked. The test needs /usr/bin/python3.
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                               "  for n in range(3):\n"
                               "    with z.open('teil%d.xml' % n, 'w') as f:\n"
                               "      for i in range(70): f.write(bytes(1024 * 1024))\n"),
                bombe});
  ASSERT_TRUE(python.waitForFinished(120000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  // Confirms that the archive really is small on disk, so only its unpacked size can lead to the
  // refusal. Each member of 70 MiB is also below the 100 MB allowed for a single file; it is the
  // sum that is too big.
  ASSERT_LT(QFileInfo(bombe).size(), 2 * 1024 * 1024);

  std::vector<TTestZipEntry> viele;
  // Exactly one member more than the 1000 allowed, and tiny ones, so the size limit plays no part.
  for (int i = 0; i < 1001; ++i)
    viele.push_back({QStringLiteral("a%1.xml").arg(i), QByteArrayLiteral("<x/>")});
  const QString vieleArchiv = Path(QStringLiteral("viele.zip"));
  WriteTestZip(vieleArchiv, viele);

  // Both archives already exist at this point and belong to the snapshot, so they need not be
  // deleted in the loop.
  const QStringList vorher = FilesOutsideUnpackFolder();
  const std::pair<QString, const char*> cases[] = {
      {bombe, "Das ZIP-Archiv \"bombe.zip\" wird nicht importiert: entpackt wäre es größer als 200 MB."},
      {vieleArchiv,
       "Das ZIP-Archiv \"viele.zip\" wird nicht importiert: es enthält 1001 Einträge, erlaubt sind höchstens 1000."},
  };
  for (const auto& [archiv, fehler] : cases) {
    SCOPED_TRACE(fehler);
    TKontoauszug konto;
    ExpectThrowsWithMessage<ENoxError>([&] { konto.ImportCAMT053Archive(archiv); }, QString::fromUtf8(fehler));
    // The refusal is the only log line: no member was announced as being read.
    EXPECT_EQ(konto.Log().Lines(), QStringList{QString::fromUtf8(fehler)});
    EXPECT_EQ(FilesOutsideUnpackFolder().join(u' ').toStdString(), vorher.join(u' ').toStdString());
    EXPECT_EQ(Unpacked(), "alt.xml");
  }
}

TEST_F(TCamt053Archiv, AFileThatIsNoArchiveIsRefusedInGerman)
{
  // Plain text under a ZIP name: the failure to open it must arrive as the program's own exception
  // with a German text, and in the log at error level.
  const QString archiv = Write(QStringLiteral("kaputt.zip"), "kein Archiv");
  ExpectThrowsWithMessage<ENoxError>([&] { fKonto.ImportCAMT053Archive(archiv); },
                                     HasSubstr("kaputt.zip kann nicht gelesen werden"));
  EXPECT_EQ(fKonto.Log().Fehlerlevel(), noxFehlerlevelFehler);
}

} // namespace
