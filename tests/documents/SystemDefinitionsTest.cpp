// The system definitions delivered with the database: every source folder of db/rado arrives as a
// RADOQuery row of its system folder with its members, and every delivered statement is prepared
// against the fresh installation (its session tables built first by their own builders), so a
// schema change that breaks a definition fails here. The statements that read a table a print
// dialog of the engagements, the settlement or the accounting builds (trailer, advertising and VPF
// lists, the film-board report, the licence and agency report, the bookkeeping settlements and open
// items, the accounting export) are prepared by those areas' tests, which can call the builders.

#include "documents/engine/GRIMQueryUnit.h"
#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtSql/QSqlQuery>

#include <algorithm>

namespace {

const QString kSourceRoot = SourcePath(QStringLiteral("db/rado"));

struct TSourceDefinition
{
  int Folder = 0;
  QString Name;
  QString Dir;
};

QList<TSourceDefinition> SourceDefinitions()
{
  QList<TSourceDefinition> list;
  const QDir root(kSourceRoot);
  for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QDir dir(root.filePath(folder));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
      list.append({folder.toInt(), name, dir.filePath(name)});
  }
  return list;
}

// Placeholders of the filter step left empty: the statement as a run without criteria sends it.
QString WithoutFilterPlaceholders(QString sql)
{
  sql.replace(QRegularExpression(QStringLiteral("\\[filter\\.[^\\]]*\\]"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("NULL"));
  sql.replace(QRegularExpression(QStringLiteral("\\[filter\\]"), QRegularExpression::CaseInsensitiveOption), QString());
  return sql;
}

class TSystemDefinitionsTest : public TDatabaseTest
{};

TEST_F(TSystemDefinitionsTest, EverySourceFolderIsInstalledWithItsMembers)
{
  const QList<TSourceDefinition> sources = SourceDefinitions();
  ASSERT_FALSE(sources.isEmpty());
  // a user's own definitions may stand beside the delivered ones in a system folder (the demo
  // data has one); each delivered definition is there exactly once
  for (const TSourceDefinition& source : sources) {
    SCOPED_TRACE(source.Name.toStdString());
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery WHERE RADOFolderID = ? AND RADOQueryName = ?"),
                         {source.Folder, source.Name}),
              1);
    QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT RADOGuid, RADOCreationGUID, SQLNoContext, SQLSelect, Vars, "
                                                   "convert_from(Report, 'UTF8') FROM RADOQuery "
                                                   "WHERE RADOFolderID = ? AND RADOQueryName = ?"),
                                    {source.Folder, source.Name});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString().size(), 38);
    EXPECT_EQ(row.value(1).toString(), row.value(0).toString());
    const std::pair<int, const char*> members[] = {
        {2, "SQL.txt"}, {3, "SQLSelect.txt"}, {4, "Vars.xml"}, {5, "Report.fr3"}};
    for (const auto& [column, member] : members) {
      const QByteArray file = ReadFileBytes(QDir(source.Dir).filePath(QString::fromLatin1(member)));
      EXPECT_EQ(row.value(column).toString().trimmed(), QString::fromUtf8(file).trimmed()) << member;
    }
  }
}

TEST_F(TSystemDefinitionsTest, EveryDeliveredStatementPrepares)
{
  QSqlQuery ids =
      noxGlobals->Run(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID BETWEEN 800000 AND 899999 "
                                     "ORDER BY RADOQueryID"));
  QList<int> list;
  while (ids.next())
    list << ids.value(0).toInt();
  // the tables the print dialogs of the engagements and the settlement build; their readers are
  // prepared there
  const char* const kTablesBuiltElsewhere[] = {
      "tmp_Reklameliste",    "tmp_Trailerliste",    "tmp_vpfexport",       "tmp_FFA",
      "tmp_LizSumme",        "tmp_OffenePostenBuH", "tmp_AbrechnungenBuH", "tmp_FibuExportBuH",
      "tmp_Lastschriftliste"};
  int count = 0;
  int elsewhere = 0;
  for (const int id : list) {
    TGRIMQuery definition;
    definition.LoadFromDB(id);
    SCOPED_TRACE(definition.SQL.toStdString());
    if (definition.DelphiFunctionCreateData.compare(QLatin1String("createreklametemptable"), Qt::CaseInsensitive) == 0)
      TTempTableData::Instance().CreateReklameTempTable(QString());
    // the key lists read the export table the key window's export dialog builds
    if (definition.SQL.contains(QLatin1String("tmp_kdmexport"), Qt::CaseInsensitive))
      ExecSQLCommand(QStringLiteral("SELECT fnKDMExportTabelleAnlegen(NULL, false)"));
    const bool builtByEngagements =
        std::any_of(std::begin(kTablesBuiltElsewhere), std::end(kTablesBuiltElsewhere), [&](const char* table) {
          return definition.SQL.contains(QLatin1String(table), Qt::CaseInsensitive);
        });
    if (builtByEngagements) {
      ++elsewhere;
      continue;
    }
    // the dunning letters and account statements read the dunning table
    if (definition.SQL.contains(QLatin1String("tmp_mahnung"), Qt::CaseInsensitive))
      TTempTableData::Instance().CreateMahnungTempTable(QStringLiteral("WHERE 1=0"), QDate::currentDate(), false);
    // the dispatch and return lists read the dispatch-list table
    if (definition.SQL.contains(QLatin1String("tmp_Versandliste"), Qt::CaseInsensitive))
      TTempTableData::Instance().CreateVersandlisteTempTable(definition.FolderID == 800001 ? 0 : 1,
                                                             QStringLiteral("WHERE 1=0"));
    EXPECT_NO_THROW(
        ExecSQLCommand(QStringLiteral("PREPARE rado_probe AS ") + WithoutFilterPlaceholders(definition.SQL)));
    EXPECT_NO_THROW(ExecSQLCommand(QStringLiteral("DEALLOCATE rado_probe")));
    ++count;
  }
  EXPECT_EQ(elsewhere, 12);
  // every definition of a system folder was probed, the delivered ones and a user's own beside them
  EXPECT_EQ(count + elsewhere, list.size());
  EXPECT_GE(list.size(), SourceDefinitions().size());
}

} // namespace
