// Definition archives as the editor writes them: Config.txt in Windows-1252 with CR LF and without
// empty values, the request method always "0", text members and templates read back whole by the
// archive reader, and a GUID refused only inside the example tree.

#include "documents/designer/RADOArchiv.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "platform/archive/cabfiles.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

// Every test of this file that needs a definition starts from this record. SQLGroupBy, the e-mail
// body and the filter stay unset on purpose of the checks below: an unset value drops its key from
// Config.txt, while an unset text still gets its archive member.
TRADOArchivDaten Beispiel()
{
  TRADOArchivDaten d;
  d.Name = QStringLiteral("Grüße an Köln");
  d.RADOGuid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
  d.RADOCreationGuid = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");
  d.ContextID = 5;
  d.SQLOrderBy = QStringLiteral("Titel");
  d.UsePreview = true;
  d.TargetDir = QStringLiteral("/tmp/export/liste.xml");
  d.UseXML = true;
  d.XMLRootname = QStringLiteral("ROWS");
  d.UseJson = false;
  d.UseReport = true;
  d.EMailSubject = QStringLiteral("Übersicht");
  d.APIEndpoint = QStringLiteral("https://example.org/api");
  // ł has no code in Windows-1252, so this text survives the round trip only if Beschreibung.txt
  // is written in another encoding than Config.txt. The bare line feed also checks the change to
  // CR LF.
  d.Beschreibung = QStringLiteral("Zeile 1\nZeile 2 mit ł und €");
  d.SQLSelect = QStringLiteral("FilmID,Titel");
  d.SQLWhere = QStringLiteral("FilmNr > 3");
  d.SQLBatch = QStringLiteral("procedure onGetSQL;\nbegin\nend;");
  d.XLSX = QStringLiteral("<template/>");
  d.Vars = QStringLiteral("<vars/>");
  return d;
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray Inhalt(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A text member as the reader gives it: each line ended by CR LF.
QString Zeilen(const QString& text)
{
  // The replacement works in place, hence the copy of the const argument. "a\nb" becomes
  // "a\r\nb\r\n", and an empty text becomes a single CR LF. Text that already holds CR LF must not
  // be passed, as its CR would be doubled.
  return QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

class TRADOArchivTest : public TDatabaseTest
{
protected:
  // GoogleTest builds a new fixture for each test, so each gets its own directory, which is
  // removed with the fixture.
  QTemporaryDir fDir;
};

} // namespace

TEST(TRADOConfigTest, ConfigListsTheKeysInOrderWithoutEmptyValues)
{
  TRADOArchivDaten d = Beispiel();
  const QStringList zeilen = RADOConfigZeilen(d);
  EXPECT_EQ(zeilen.first(), QStringLiteral("Name=Grüße an Köln"));
  EXPECT_EQ(zeilen.at(3), QStringLiteral("ContextID=5"));
  // no SQLGroupBy line: its value is empty
  EXPECT_EQ(zeilen.at(4), QStringLiteral("SQLOrderBy=Titel"));
  // True is written as -1 and false as 0. False does not count as an empty value, so UseJson keeps
  // its line.
  EXPECT_TRUE(zeilen.contains(QStringLiteral("UsePreview=-1")));
  EXPECT_TRUE(zeilen.contains(QStringLiteral("UseJson=0")));
  EXPECT_FALSE(zeilen.join(QLatin1Char('\n')).contains(QStringLiteral("SQLGroupBy")));
  EXPECT_FALSE(zeilen.join(QLatin1Char('\n')).contains(QStringLiteral("Exe=")));
  EXPECT_EQ(zeilen.last(), QStringLiteral("APIRequestMethod=0"));
  // never archived: recipients, FTP, REST log-in
  for (const char* key : {"EMailTo", "FTP", "APIUsername", "APIPassword", "Folder"})
    EXPECT_FALSE(zeilen.join(QLatin1Char('\n')).contains(QLatin1String(key))) << key;

  const QByteArray bytes = RADOConfigBytes(d);
  // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
  // and the "e" of "Grüße" is one. \xF6 needs no split before "l". The "b" after \xDC below is
  // again a hex digit.
  EXPECT_TRUE(bytes.startsWith("Name=Gr\xFC\xDF"
                               "e an K\xF6ln\r\n"));
  EXPECT_TRUE(bytes.contains("EMailSubject=\xDC"
                             "bersicht\r\n"));
  EXPECT_TRUE(bytes.endsWith("APIRequestMethod=0\r\n"));
  // Equal counts here and in the next check mean that each line, the last included, ends in CR LF
  // and that no bare line feed is left.
  EXPECT_EQ(bytes.count("\r\n"), zeilen.size());
  EXPECT_EQ(bytes.count('\n'), zeilen.size());
}

TEST_F(TRADOArchivTest, ArchiveReadsBackWholeAndCarriesTemplatesOnlyWhenGiven)
{
  ASSERT_TRUE(fDir.isValid());
  const QString report = fDir.filePath(QStringLiteral("42.xml"));
  const QString vorlage = fDir.filePath(QStringLiteral("42.xlsx"));
  {
    // The block ends the life of the QFile, which flushes and closes it before the archive writer
    // reads the report.
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><Report><Page/></Report>");
  }
  {
    QFile file(vorlage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes need not form a real workbook, since the test only compares them after the round
    // trip.
    file.write("PK-workbook");
  }
  const TRADOArchivDaten d = Beispiel();
  const QString temp = fDir.filePath(QStringLiteral("temp"));
  // The returned path is the one to use from here on: the writer turns the extension .zip into
  // .cab.
  const QString cab = RADOArchivSchreiben(d, fDir.filePath(QStringLiteral("liste.zip")), temp, report, vorlage);
  EXPECT_EQ(cab, fDir.filePath(QStringLiteral("liste.cab")));
  EXPECT_TRUE(QFile::exists(QDir(temp).filePath(QStringLiteral("Config.txt"))));

  TCABFile inhalt;
  // The path has to be set before GetContents, which fills CABFileContents from it.
  inhalt.CABFile = cab;
  inhalt.GetContents();
  QStringList namen;
  for (const TCABFileEntry& entry : inhalt.CABFileContents)
    namen << entry.Name;
  // Sorted so that the comparison does not depend on the order of the members in the archive.
  namen.sort();
  // The templates lose their own file names: 42.xml is stored as Report.fr3 and 42.xlsx as
  // Template.xlsx. EMailBody.txt and Filter.xml are present although Beispiel leaves their texts
  // unset.
  EXPECT_EQ(namen, (QStringList{"Beschreibung.txt", "Config.txt", "EMailBody.txt", "Filter.xml", "JsonTemplate.xml",
                                "Report.fr3", "SQL.txt", "SQLBatch.txt", "SQLSelect.txt", "SQLWhere.txt",
                                "Template.xlsx", "Vars.xml", "XLSX.xml", "XMLTemplate.xml"}));

  TGRIMQuery query;
  query.LoadFromFile(cab, fDir.filePath(QStringLiteral("lesen")));
  EXPECT_EQ(query.Title, d.Name);
  EXPECT_EQ(query.GuidString, d.RADOGuid);
  EXPECT_EQ(query.CreationGuidString, d.RADOCreationGuid);
  EXPECT_EQ(query.ContextID(), 5);
  // The key is missing from Config.txt and has to come back as an empty string.
  EXPECT_EQ(query.SQLGroupBy, QString());
  EXPECT_EQ(query.SQLOrderBy, QStringLiteral("Titel"));
  EXPECT_TRUE(query.UsePreview);
  EXPECT_TRUE(query.UseReport);
  EXPECT_FALSE(query.UseJson);
  EXPECT_EQ(query.EMailSubject, d.EMailSubject);
  EXPECT_EQ(query.Beschreibung, Zeilen(d.Beschreibung));
  EXPECT_EQ(query.SQLSelect, Zeilen(d.SQLSelect));
  EXPECT_EQ(query.SQLBatch, Zeilen(d.SQLBatch));
  EXPECT_EQ(query.APIRequestMethod, 0);
  // Report and workbook are compared byte for byte, without the line ends that Zeilen adds for
  // text members.
  EXPECT_EQ(query.ReportMemoryStream, Inhalt(report));
  EXPECT_EQ(query.XLSXTemplatememoryStream, QByteArray("PK-workbook"));
  EXPECT_TRUE(query.XlSXTemplateNeedsActivation);

  // without the workbook (the author said No): no Template.xlsx member
  const QString ohne = RADOArchivSchreiben(d, fDir.filePath(QStringLiteral("ohne.cab")), temp, report, QString());
  TGRIMQuery ohneVorlage;
  // Both working directories were already used for the first archive, so anything left there from
  // its workbook must not show up in this query.
  ohneVorlage.LoadFromFile(ohne, fDir.filePath(QStringLiteral("lesen")));
  EXPECT_TRUE(ohneVorlage.XLSXTemplatememoryStream.isEmpty());
  EXPECT_FALSE(ohneVorlage.XlSXTemplateNeedsActivation);
  EXPECT_FALSE(ohneVorlage.ReportMemoryStream.isEmpty());
}

TEST_F(TRADOArchivTest, GuidClashCountsOnlyInsideTheExampleTree)
{
  // 990031 lies below the example folder 800030, and 990040 stands beside it at the top level.
  // Folders that already exist are kept as they are.
  ExecSQLCommand(QStringLiteral("INSERT INTO RADOFolder (RADOFolderID, RADOParentFolderID, RADOFolderName) VALUES "
                                "(800030, 0, 'Beispiele'), (990031, 800030, 'Unterordner'), (990040, 0, 'Eigene') "
                                "ON CONFLICT (RADOFolderID) DO NOTHING"));
  const QString guid = QStringLiteral("{CAFE0000-0000-0000-0000-000000000001}");
  // RETURNING hands the new key back as the result of ExecSQL, so each call yields the ID of the
  // definition it inserted.
  const auto neu = [](const char* name, int ordner, const QString& g) {
    return ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOGuid) VALUES (?, ?, ?) "
                                  "RETURNING RADOQueryID"),
                   {QLatin1String(name), ordner, g});
  };
  const int vorhanden = neu("Vorhanden", 990031, guid);
  const int imBaum = neu("Im Baum", 800030, QStringLiteral("{X}"));
  const int draussen = neu("Draussen", 990040, QStringLiteral("{Y}"));
  // The GUID is held by a definition in the subfolder, while imBaum sits directly in 800030, so
  // the search has to go down the tree.
  EXPECT_TRUE(RADOGuidImBeispielbaumVergeben(imBaum, guid));
  EXPECT_TRUE(RADOGuidImBeispielbaumVergeben(imBaum, guid.toLower()));
  EXPECT_FALSE(RADOGuidImBeispielbaumVergeben(vorhanden, guid)); // its own GUID
  // The GUID is in use, but this definition lies outside the tree, so it may share it.
  EXPECT_FALSE(RADOGuidImBeispielbaumVergeben(draussen, guid));
  EXPECT_FALSE(RADOGuidImBeispielbaumVergeben(imBaum, QStringLiteral("{CAFE0000-0000-0000-0000-000000000002}")));
  // a quote in the archive's GUID is a value, not SQL
  EXPECT_FALSE(RADOGuidImBeispielbaumVergeben(imBaum, QStringLiteral("' OR '1'='1")));
}
