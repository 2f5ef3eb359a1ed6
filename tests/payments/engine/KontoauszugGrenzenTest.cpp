// Statement files of any size: a file above the size limit is refused unread, naming the limit; a
// file larger than its start that does not show itself there as a statement is refused before
// anything after the start is read; a large statement is read whole. The bytes read are counted
// through the import object's stand-in for opening the file.

#include "framework/util/noxTypes.h"
#include "payments/engine/KontoauszugUnit.h"
#include "support/ExpectThrow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace {

using testing::HasSubstr;

// A file whose reads are counted.
class TGezaehlteDatei : public QIODevice
{
public:
  TGezaehlteDatei(const QString& path, qint64& gelesen) : fFile(path), fGelesen(gelesen)
  {
    if (fFile.open(QIODevice::ReadOnly))
      open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  qint64 size() const override { return fFile.size(); }
  bool isSequential() const override { return false; }
  bool seek(qint64 pos) override { return QIODevice::seek(pos) && fFile.seek(pos); }

protected:
  qint64 readData(char* data, qint64 maxSize) override
  {
    const qint64 n = fFile.read(data, maxSize);
    fGelesen += std::max<qint64>(n, 0);
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QFile fFile;
  qint64& fGelesen;
};

// `anzahl` statements of one credit of 50,00 each on account 12345678/1234567890.
QByteArray Mt940(int anzahl)
{
  QByteArray text;
  for (int i = 1; i <= anzahl; ++i)
    text += ":20:STARTUMS\r\n:25:12345678/1234567890\r\n:28C:" + QByteArray::number(i)
            + "/1\r\n:60F:C230101EUR1000,00\r\n:61:2301020102C50,00NTRF\r\n:86:166?20RE " + QByteArray::number(i)
            + "?32KINO LUX\r\n:62F:C230102EUR1050,00\r\n-\r\n";
  return text;
}

// A CAMT.053 document of one statement with `anzahl` credits of 1.00; the account element before
// the entries, or after them.
QByteArray Camt(int anzahl, bool kontoZuletzt = false, const QByteArray& schema = "camt.053.001.02")
{
  const QByteArray acct = "<Acct><Id><IBAN>DE89370400440532013000</IBAN></Id></Acct>";
  QByteArray ntry;
  for (int i = 0; i < anzahl; ++i)
    ntry += "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-03-04</Dt></BookgDt>"
            "<ValDt><Dt>2024-03-05</Dt></ValDt></Ntry>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:" + schema
         + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:iso:std:iso:20022:"
           "tech:xsd:"
         + schema + " " + schema + ".xsd\">\n<BkToCstmrStmt><GrpHdr><MsgId>M1</MsgId></GrpHdr><Stmt><Id>A1</Id>"
         + (kontoZuletzt ? ntry + acct : acct + ntry) + "</Stmt></BkToCstmrStmt></Document>\n";
}

// The text in UTF-16 little endian with its byte-order mark.
QByteArray Utf16LE(const QString& text)
{
  return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray Zufall(qint64 groesse)
{
  QByteArray bytes(groesse, Qt::Uninitialized);
  QRandomGenerator zufall(4711);
  zufall.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  return bytes;
}

class TKontoauszugGrenzenTest : public testing::Test
{
protected:
  QString Write(const QString& name, const QByteArray& bytes)
  {
    const QString path = fFolder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }

  // Reads the file by its extension as the import does; the bytes read are counted in fGelesen.
  void Read(const QString& path)
  {
    fAuszug = std::make_unique<TKontoauszug>();
    fGelesen = 0;
    fAuszug->DateiOeffnen = [this](const QString& p) { return std::make_unique<TGezaehlteDatei>(p, fGelesen); };
    if (path.endsWith(QLatin1String(".xml")))
      fAuszug->ImportCAMT053File(path);
    else
      EXPECT_TRUE(fAuszug->ImportMT940File(path));
  }

  int Entries() const
  {
    int anzahl = 0;
    for (const auto& statement : fAuszug->Statements)
      anzahl += int(statement->Entries.size());
    return anzahl;
  }

  QTemporaryDir fFolder;
  std::unique_ptr<TKontoauszug> fAuszug;
  qint64 fGelesen = 0;
};

TEST_F(TKontoauszugGrenzenTest, AFileThatIsNoStatementIsRefusedWithinItsFirst64KB)
{
  const QByteArray ohneKonto = QByteArray(":20:STARTUMS\r\nKeine Kontoangabe in dieser Zeile\r\n").repeated(30000);
  struct TCase
  {
    const char* name;
    QByteArray bytes;
    const char* message;
  };
  const TCase cases[] = {
      {"zufall.sta", Zufall(4 * 1024 * 1024),
       "Die Datei ist keine MT940-Datei: Ihre ersten 32 KB enthalten keine Kontoangabe (:25:)."},
      // the account line only after the start
      {"spaet.sta", ohneKonto + Mt940(1), "Ihre ersten 32 KB enthalten keine Kontoangabe (:25:)."},
      {"utf16.sta", Utf16LE(QString::fromLatin1(ohneKonto + Mt940(1))),
       "Ihre ersten 32 KB enthalten keine Kontoangabe"},
      {"zufall.xml", Zufall(4 * 1024 * 1024), "Die Datei ist kein gültiges XML"},
      {"rechnung.xml", "<Rechnung>" + QByteArray("<Posten>1</Posten>").repeated(200000) + "</Rechnung>",
       "Kein gültiges Schema vorhanden"},
      {"camt052.xml", Camt(20000, false, "camt.052.001.02"), "Falsche Camt Nummer: 052"},
      {"kommentar.xml",
       "<?xml version=\"1.0\"?><!--" + QByteArray(1024 * 1024, 'x') + "-->" + Camt(1).mid(Camt(1).indexOf("<Document")),
       "Die Datei ist kein CAMT.053-Kontoauszug: Ihre ersten 32 KB enthalten kein Dokument-Element."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write(QString::fromLatin1(c.name), c.bytes);
    ASSERT_GT(c.bytes.size(), 1024 * 1024);
    ExpectThrowsWithMessage<ENoxError>([&] { Read(path); }, HasSubstr(c.message));
    EXPECT_LE(fGelesen, 64 * 1024);
    EXPECT_TRUE(fAuszug->Statements.empty());
  }
}

TEST_F(TKontoauszugGrenzenTest, ALargeStatementIsReadWhole)
{
  struct TCase
  {
    const char* name;
    QByteArray bytes;
    int entries;
  };
  const TCase cases[] = {
      {"gross.sta", Mt940(10000), 10000},
      {"gross.xml", Camt(10000), 10000},
      // entries before the account wait for it
      {"konto_zuletzt.xml", Camt(3, true), 3},
      {"konto_zuletzt_gross.xml", Camt(10000, true), 10000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write(QString::fromLatin1(c.name), c.bytes);
    Read(path);
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(fAuszug->EntryCountIn, c.entries);
    ASSERT_EQ(fAuszug->Statements.size(), 1u);
    EXPECT_EQ(fAuszug->Statements[0]->EntriesPerDay.begin()->second, c.entries);
    EXPECT_GE(fGelesen, c.bytes.size());
  }
}

TEST_F(TKontoauszugGrenzenTest, AFileAboveTheLimitIsRefusedUnreadNamingTheLimit)
{
  const qint64 grenze = kKontoauszugMaxMB * 1024 * 1024;
  struct TCase
  {
    const char* name;
    qint64 groesse;
    const char* message; // empty: the refusal of the size, naming the file
  };
  const TCase cases[] = {
      {"gross.sta", grenze + 1, ""},
      {"gross.xml", grenze + 1, ""},
      // at the limit the file is read, and refused by its start
      {"grenze.sta", grenze, "Ihre ersten 32 KB enthalten keine Kontoangabe"},
      {"grenze.xml", grenze, "Die Datei ist kein gültiges XML"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = fFolder.filePath(QString::fromLatin1(c.name));
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_TRUE(file.resize(c.groesse)); // sparse: takes no room on disk
    }
    const std::string message = *c.message ? std::string(c.message)
                                           : "Die Datei ist größer als 100 MB: \"" + path.toStdString()
                                                 + "\". So groß ist kein Kontoauszug; die Datei wird nicht importiert.";
    ExpectThrowsWithMessage<ENoxError>([&] { Read(path); }, HasSubstr(message));
    EXPECT_LE(fGelesen, *c.message ? 64 * 1024 : 0);
  }
}

} // namespace
