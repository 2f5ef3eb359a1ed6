// Definitions in memory: the statement assembled from a stored row (a table of parts present and
// empty), free statements, the stored passwords, and definition archives written here with the
// cabinet writer: member names in any case, Config.txt values and GUID rules, encodings, the
// activation mark of a template workbook, a report member in a foreign format and a member name
// that leaves the folder.

#include "documents/engine/GRIMQueryUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/archive/cabfiles.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <ostream>
#include <utility>

namespace {

// Gives the database tests a folder row and a way to store definition rows in it. Each test
// inserts a row, loads it with LoadFromDB and compares the fields of the query object.
class TGRIMQueryDBTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    // The base fixture goes first, so the INSERT below starts only after its own set-up has run.
    TDatabaseTest::SetUp();
    // RETURNING hands the generated key back as the result of ExecSQL. The key is kept because
    // Insert binds it to every row and the assembly test compares it with FolderID.
    fFolder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) "
                                     "VALUES (0, 'Test') RETURNING RADOFolderID"));
  }

  // Stores one definition and returns its key. The statement parts go in unassembled, and
  // noContext stays a null string unless the test is about a free statement.
  int Insert(int context, const QString& select, const QString& where, const QString& groupBy, const QString& orderBy,
             const QString& noContext = QString())
  {
    // The values are bound by position, so their order has to follow the column list. The random
    // number in the name keeps several rows of one folder apart, as in the test that inserts two.
    return ExecSQL(
        QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, SQLSelect, "
                       "SQLWhere, SQLGroupBy, SQLOrderBy, SQLNoContext) "
                       "VALUES ('Q' || (random() * 1e9)::bigint, ?, ?, ?, ?, ?, ?, ?) RETURNING RADOQueryID"),
        {fFolder, context, select, where, groupBy, orderBy, noContext});
  }

  int fFolder = 0;
};

struct TAssemblyCase
{
  // Becomes the last part of the test name, so it may hold only letters and digits and has to be
  // unique in the table.
  const char* Name;
  // The parts as they are stored in the row; an empty one is a case of its own.
  QString Select, Where, GroupBy, OrderBy;
  // What the loaded query has to show: the whole statement first, then the four clauses cut out of
  // it, with their keywords and blanks.
  QString SQL, PartSelect, PartWhere, PartGroupBy, PartOrderBy;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure instead
// of the bytes of the struct.
void PrintTo(const TAssemblyCase& c, std::ostream* out)
{
  *out << c.Name;
}

// The blanks count. Where two clauses meet, the one blank of the statement belongs to both parts:
// "... FROM qryOrt WHERE 1=1 " gives "SELECT * FROM qryOrt " and " WHERE 1=1 ". Joining the
// expected parts therefore gives one blank more at each seam than SQL has. The constant 1=1 lets a
// stored condition follow as AND (...), and an empty select becomes * on the table of the context.
const TAssemblyCase kAssemblyCases[] = {
    {"AllEmpty", "", "", "", "", "SELECT * FROM qryOrt WHERE 1=1 ", "SELECT * FROM qryOrt ", " WHERE 1=1 ", "", ""},
    {"WhereAndOrder", "OrtID, Ort", "Ort LIKE 'B%'", "", "Ort",
     "SELECT OrtID, Ort FROM qryOrt WHERE 1=1  AND (Ort LIKE 'B%') ORDER BY Ort", "SELECT OrtID, Ort FROM qryOrt ",
     " WHERE 1=1  AND (Ort LIKE 'B%') ", "", " ORDER BY Ort"},
    {"GroupByKept", "BezirkID, count(*)", "", "BezirkID", "BezirkID",
     "SELECT BezirkID, count(*) FROM qryOrt WHERE 1=1  GROUP BY BezirkID ORDER BY BezirkID",
     "SELECT BezirkID, count(*) FROM qryOrt ", " WHERE 1=1  ", " GROUP BY BezirkID ", " ORDER BY BezirkID"},
    // a subquery's WHERE inside the condition is no clause of the statement
    {"SubqueryInCondition", "", "OrtID IN (SELECT OrtID FROM Theater WHERE TheaterID > 0)", "", "",
     "SELECT * FROM qryOrt WHERE 1=1  AND (OrtID IN (SELECT OrtID FROM Theater WHERE TheaterID > 0))",
     "SELECT * FROM qryOrt ", " WHERE 1=1  AND (OrtID IN (SELECT OrtID FROM Theater WHERE TheaterID > 0))", "", ""},
};

class TLoadFromDBAssembly : public TGRIMQueryDBTest, public ::testing::WithParamInterface<TAssemblyCase>
{};

TEST_P(TLoadFromDBAssembly, BuildsAndSplitsTheStatement)
{
  const TAssemblyCase& c = GetParam();
  // Context 11 supplies the table qryOrt and the name Ort that are expected below; the expected
  // statements in the table rest on it.
  const int id = Insert(11, c.Select, c.Where, c.GroupBy, c.OrderBy);
  TGRIMQuery query;
  query.LoadFromDB(id);
  EXPECT_EQ(query.SQL, c.SQL);
  EXPECT_EQ(query.SQLSelect, c.PartSelect);
  EXPECT_EQ(query.SQLWhere, c.PartWhere);
  EXPECT_EQ(query.SQLGroupBy, c.PartGroupBy);
  EXPECT_EQ(query.SQLOrderBy, c.PartOrderBy);
  EXPECT_EQ(query.ContextName(), QStringLiteral("Ort"));
  EXPECT_EQ(query.Table, QStringLiteral("qryOrt"));
  EXPECT_EQ(query.FolderID, fFolder);
  // the assembled statement runs
  EXPECT_NO_THROW(noxGlobals->Run(query.SQL));
}

// The lambda puts the case name in place of the running index, so a failure reads
// Parts/.../GroupByKept.
INSTANTIATE_TEST_SUITE_P(Parts, TLoadFromDBAssembly, ::testing::ValuesIn(kAssemblyCases),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST_F(TGRIMQueryDBTest, FreeStatementOfContextZeroAndHundredStaysAsStored)
{
  // The text holds a "where" in a comment, a line break and an ORDER BY, all of which a search for
  // clauses could stumble on. It has to come back unchanged.
  const QString free = QStringLiteral("SELECT 1 AS a -- where\r\nORDER BY 1");
  // Both contexts take the statement from SQLNoContext. The stored parts x and y are still loaded,
  // but raw, without keywords or the 1=1 that an assembled statement gets.
  for (const int context : {0, 100}) {
    const int id = Insert(context, QStringLiteral("x"), QStringLiteral("y"), QString(), QString(), free);
    TGRIMQuery query;
    query.LoadFromDB(id);
    EXPECT_EQ(query.SQL, free) << context;
    EXPECT_EQ(query.SQLSelect, QStringLiteral("x")) << context;
    EXPECT_EQ(query.SQLWhere, QStringLiteral("y")) << context;
  }
}

TEST_F(TGRIMQueryDBTest, MissingRowLeavesAnEmptyDefinition)
{
  TGRIMQuery query;
  // No row has this key. The load doesn't throw; it keeps the requested ID and leaves context and
  // statement empty, so a caller can't tell from ID whether the row existed.
  query.LoadFromDB(987654);
  EXPECT_EQ(query.ID, 987654);
  EXPECT_EQ(query.ContextID(), 0);
  EXPECT_TRUE(query.SQL.isEmpty());
}

TEST_F(TGRIMQueryDBTest, PasswordsFromTheWorkstationTemplateOnlyWithItsSwitchAndTargetPathSplit)
{
  // the passwords are the workstation's, a 200-character one too; what an older installation left
  // in the row is not read for an ordinary user
  const QString apiPassword(200, QLatin1Char('p'));
  const int id = Insert(0, QString(), QString(), QString(), QString(), QStringLiteral("SELECT 1"));
  // Fills the row with what must not win: scrambled passwords of the value "alt", and a template
  // whose switch is off.
  ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET APIPassword = ?, FTPPassword = ?, XMLTemplate = '<t/>', "
                                "UseXMLTemplate = 0, TargetDir = '/srv/export/liste.pdf' WHERE RADOQueryID = ?"),
                 {ScrambleText(QStringLiteral("alt"), noxScrambleKeyStored),
                  ScrambleText(QStringLiteral("alt"), noxScrambleKeyStored), id});
  // The pair holds the FTP password first and the API password second, as the two comparisons
  // below show.
  DefinitionKennwoerterSetzen(id, {QStringLiteral("geheim"), apiPassword});
  TGRIMQuery query;
  query.LoadFromDB(id);
  EXPECT_EQ(query.APIPassword, apiPassword);
  EXPECT_EQ(query.FTPPassword, QStringLiteral("geheim"));
  // The row does hold a template, yet with UseXMLTemplate = 0 the loaded field stays empty.
  EXPECT_TRUE(query.XMLTemplate.isEmpty());
  // One column holds the full path; loading splits it at the last separator, and the folder keeps
  // its trailing slash.
  EXPECT_EQ(query.TargetDir(), QStringLiteral("/srv/export/"));
  EXPECT_EQ(query.TargetFilename(), QStringLiteral("liste.pdf"));
}

TEST_F(TGRIMQueryDBTest, ContextSetterReadsNameAndTableOnlyAboveZero)
{
  TGRIMQuery query;
  query.SetContextID(14);
  EXPECT_EQ(query.ContextName(), QStringLiteral("Kontakt"));
  EXPECT_EQ(query.Table, QStringLiteral("qryKontakt"));
  // The same object is set back to 0 to show that name and table of context 14 don't linger: the
  // name becomes a fixed text and the table is emptied.
  query.SetContextID(0);
  EXPECT_EQ(query.ContextName(), QStringLiteral("(kein Kontext)"));
  EXPECT_TRUE(query.Table.isEmpty());
}

TEST(TGRIMQueryTargetPath, SplitsFolderAndFileName)
{
  TGRIMQuery query;
  // Each entry is a path with its expected folder and file name. Slash and backslash both separate
  // on any platform, a placeholder such as {Titel} stays part of the name, and a path without
  // separator has no folder.
  const std::pair<QString, std::pair<QString, QString>> cases[] = {
      {QStringLiteral("liste.pdf"), {QString(), QStringLiteral("liste.pdf")}},
      {QStringLiteral("/tmp/a/liste.pdf"), {QStringLiteral("/tmp/a/"), QStringLiteral("liste.pdf")}},
      {QStringLiteral("C:\\Export\\{Titel}.xlsx"), {QStringLiteral("C:\\Export\\"), QStringLiteral("{Titel}.xlsx")}},
      {QString(), {QString(), QString()}},
  };
  // One query serves all the cases, so the empty path at the end also shows that earlier values
  // are cleared.
  for (const auto& [path, parts] : cases) {
    query.SetTargetPath(path);
    EXPECT_EQ(query.TargetDir(), parts.first) << path.toStdString();
    EXPECT_EQ(query.TargetFilename(), parts.second) << path.toStdString();
  }
}

// ---- archives ------------------------------------------------------------------------------

class TArchive
{
public:
  // QFile creates no directories, so the folder for the first writing of the members has to exist
  // before Member opens a file.
  TArchive() { QDir(fSource.path()).mkpath(QStringLiteral("in")); }

  // Adds one member and returns the object, so calls can be chained; the order of the calls is the
  // order of the members. relPath is the path stored with the member, and one test uses it to
  // point out of the target folder.
  TArchive& Member(const QString& name, const QByteArray& bytes, const QString& relPath = QString())
  {
    // The counter goes up here and is read again for the folder: the first member is written as
    // in/0_Name and moved to m1/Name. With a folder each, two members whose names differ only in
    // case can't overwrite one another.
    const QString file = fSource.filePath(QStringLiteral("in/") + QString::number(fCount++) + QLatin1Char('_') + name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    // the stored name is the member name: rename to it inside a folder of its own
    const QString dir = fSource.filePath(QStringLiteral("m") + QString::number(fCount));
    QDir().mkpath(dir);
    const QString target = QDir(dir).filePath(name);
    QFile::rename(file, target);
    fCab.CABFileContents.Add(target, relPath);
    return *this;
  }

  // Packs the members added so far. The returned path lies in the temporary folder of this object,
  // so the TArchive has to outlive the load.
  QString Write()
  {
    fCab.CABFile = fSource.filePath(QStringLiteral("vorlage.cab"));
    fCab.Compress();
    return fCab.CABFile;
  }

  // Only names the folder; nothing here creates it before it is passed to LoadFromFile.
  QString TempFolder() const { return fSource.filePath(QStringLiteral("temp")); }

private:
  QTemporaryDir fSource;
  TCABFile fCab;
  int fCount = 0;
};

// The switches are written in different ways on purpose: -1, true and TRUE read as true, 0 and x
// as false. The null GUID and the empty creation GUID trigger the replacement rule, and
// JsonTemplate competes with a member of the same name.
const QByteArray kConfig = "Name=Offene Posten\r\n"
                           "RADOGuid={00000000-0000-0000-0000-000000000000}\r\n"
                           "RADOCreationGuid=\r\n"
                           "ContextID=1\r\n"
                           "SQLOrderBy=TBJahr\r\n"
                           "UsePreview=-1\r\n"
                           "UseFileDialog=true\r\n"
                           "WarnOverwrite=x\r\n"
                           "UseXML=TRUE\r\n"
                           "UseReport=0\r\n"
                           "TargetDir=C:\\Export\\liste.pdf\r\n"
                           "JsonTemplate=aus Config\r\n"
                           "APIRequestMethod=2\r\n";

TEST(TGRIMQueryArchive, ReadsMembersInAnyCaseWithConfigRules)
{
  TArchive archive;
  // The umlaut literals are broken before the final e because e is a hex digit and would otherwise
  // be taken into the escape \xDF or \x9F.
  archive.Member(QStringLiteral("CONFIG.TXT"), kConfig)
      .Member(QStringLiteral("SQLWhere.TXT"), "TBJahr > 2020\nAND 1=1")
      // Windows-1252 without byte-order mark; UTF-8 with one
      .Member(QStringLiteral("Beschreibung.txt"), "Gr\xFC\xDF"
                                                  "e")
      .Member(QStringLiteral("emailbody.txt"), "\xEF\xBB\xBF"
                                               "Gr\xC3\xBC\xC3\x9F"
                                               "e\r\n")
      .Member(QStringLiteral("JsonTemplate.xml"), "{}")
      .Member(QStringLiteral("Report.fr3"), "<?xml version=\"1.0\"?><Report><Page/></Report>")
      .Member(QStringLiteral("Fremd.txt"), "ignored");
  TGRIMQuery query;
  // ID and UsePDF are set beforehand and have no key in the configuration; the load has to leave
  // both as they are.
  query.ID = 42;
  query.UsePDF = true;
  query.LoadFromFile(archive.Write(), archive.TempFolder());

  EXPECT_EQ(query.ID, 42);
  EXPECT_TRUE(query.UsePDF);
  EXPECT_EQ(query.Title, QStringLiteral("Offene Posten"));
  // a null GUID becomes a new one, and an empty creation GUID takes it over
  EXPECT_EQ(query.GuidString.size(), 38);
  // The length of 38 is the 36 characters of a GUID with its hyphens, plus two braces.
  EXPECT_NE(query.GuidString, QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
  EXPECT_EQ(query.CreationGuidString, query.GuidString);
  EXPECT_EQ(query.ContextID(), 1);
  EXPECT_EQ(query.SQLOrderBy, QStringLiteral("TBJahr"));
  EXPECT_TRUE(query.UsePreview);     // "-1"
  EXPECT_TRUE(query.UseFileDialog);  // "true"
  EXPECT_FALSE(query.WarnOverwrite); // "x" reads false
  EXPECT_TRUE(query.UseXML);         // "TRUE"
  EXPECT_FALSE(query.UseReport);
  EXPECT_FALSE(query.DownloadTemplateFiles);
  EXPECT_EQ(query.TargetDir(), QStringLiteral("C:\\Export\\"));
  EXPECT_EQ(query.APIRequestMethod, 2);
  // Text members get CRLF line ends and one after the last line: "2020\nAND 1=1" becomes
  // "2020\r\nAND 1=1\r\n". EMailBody, which already ends with CRLF, gets no second one.
  EXPECT_EQ(query.SQLWhere, QStringLiteral("TBJahr > 2020\r\nAND 1=1\r\n"));
  EXPECT_EQ(query.Beschreibung, QString::fromUtf8("Grüße\r\n"));
  EXPECT_EQ(query.EMailBody, QString::fromUtf8("Grüße\r\n"));
  // the later member wins over the Config.txt key
  EXPECT_EQ(query.JsonTemplate, QStringLiteral("{}\r\n"));
  EXPECT_TRUE(query.ReportMemoryStream.startsWith("<?xml"));
  EXPECT_FALSE(query.XlSXTemplateNeedsActivation);
  EXPECT_TRUE(query.Log.isEmpty());
  // The subfolder used for unpacking must be gone once the load has returned.
  EXPECT_FALSE(QDir(QDir(archive.TempFolder()).filePath(QStringLiteral("CabfileExtract"))).exists());
}

TEST(TGRIMQueryArchive, WithoutConfigEverythingIsResetAndGuidsStayEmpty)
{
  TArchive archive;
  archive.Member(QStringLiteral("SQL.txt"), "SELECT 1");
  TGRIMQuery query;
  // These three values show what a load without Config.txt does to old content: switch and title
  // are reset, while the API endpoint survives.
  query.UseXML = true;
  query.Title = QStringLiteral("alt");
  query.APIEndpoint = QStringLiteral("https://kept");
  query.LoadFromFile(archive.Write(), archive.TempFolder());
  EXPECT_TRUE(query.GuidString.isEmpty());
  EXPECT_TRUE(query.CreationGuidString.isEmpty());
  EXPECT_FALSE(query.UseXML);
  EXPECT_TRUE(query.Title.isEmpty());
  EXPECT_EQ(query.APIEndpoint, QStringLiteral("https://kept"));
  // The member SQL.txt fills the free statement, not the assembled one.
  EXPECT_EQ(query.SQLNoContext, QStringLiteral("SELECT 1\r\n"));
}

TEST(TGRIMQueryArchive, TemplateWorkbookAlwaysSetsTheActivationMark)
{
  TArchive archive;
  archive.Member(QStringLiteral("Config.txt"), "Name=X\r\nRADOGuid={11111111-2222-3333-4444-555555555555}\r\n")
      .Member(QStringLiteral("TEMPLATE.XLSX"), QByteArray("PK\x03\x04binary", 10));
  TGRIMQuery query;
  query.LoadFromFile(archive.Write(), archive.TempFolder());
  EXPECT_TRUE(query.XlSXTemplateNeedsActivation);
  // A binary member is taken over byte for byte, without the line end that text members get.
  EXPECT_EQ(query.XLSXTemplatememoryStream, QByteArray("PK\x03\x04binary", 10));
  EXPECT_EQ(query.GuidString, QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
  // The configuration has no creation GUID at all, which counts like an empty one: it takes over
  // the GUID, here a given one that is kept.
  EXPECT_EQ(query.CreationGuidString, query.GuidString);
}

TEST(TGRIMQueryArchive, ForeignReportFormatIsRefusedAndTheRestRead)
{
  TArchive archive;
  archive.Member(QStringLiteral("Report.fr3"), "<?xml version=\"1.0\"?><TfrxReport Version=\"6\"/>")
      .Member(QStringLiteral("SQL.txt"), "SELECT 2");
  TGRIMQuery query;
  query.LoadFromFile(archive.Write(), archive.TempFolder());
  // The root element decides: TfrxReport is refused, while the Report root of the earlier test is
  // accepted. The refusal is one log line that names the member, not an exception, and the next
  // member is still read.
  EXPECT_TRUE(query.ReportMemoryStream.isEmpty());
  ASSERT_EQ(query.Log.size(), 1);
  EXPECT_TRUE(query.Log.first().contains(QStringLiteral("Report.fr3")));
  EXPECT_EQ(query.SQLNoContext, QStringLiteral("SELECT 2\r\n"));
}

TEST(TGRIMQueryArchive, MemberLeavingTheFolderRefusesTheArchive)
{
  TArchive archive;
  archive.Member(QStringLiteral("SQL.txt"), "SELECT 3").Member(QStringLiteral("boese.txt"), "x", QStringLiteral(".."));
  TGRIMQuery query;
  // Packed outside the lambda, so only the load can deliver the expected exception.
  const QString cab = archive.Write();
  ExpectThrowsWithMessage<ENoxError>([&] { query.LoadFromFile(cab, archive.TempFolder()); },
                                     testing::HasSubstr("unzulässigen Pfad"));
  // SQL.txt stands first in the archive and is harmless, but one bad path refuses the whole
  // archive, so not even this member is taken over.
  EXPECT_TRUE(query.SQLNoContext.isEmpty());
  // The extraction folder lies inside the temporary folder, so ".." would have put the file
  // exactly here.
  EXPECT_FALSE(QFile::exists(QDir(archive.TempFolder()).filePath(QStringLiteral("boese.txt"))));
}

TEST(TGRIMQueryArchive, UnreadableArchiveRaises)
{
  QTemporaryDir dir;
  const QString bad = dir.filePath(QStringLiteral("kaputt.cab"));
  QFile out(bad);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // A cabinet starts with the signature MSCF; this text doesn't. The test leaves the exception
  // type open and asks only that the load doesn't pass silently.
  out.write("not a cabinet");
  out.close();
  TGRIMQuery query;
  EXPECT_ANY_THROW(query.LoadFromFile(bad, dir.path()));
}

} // namespace
