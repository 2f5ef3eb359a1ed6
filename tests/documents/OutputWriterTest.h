#pragma once
// The fixture of the output-writer tests: a database with the demo data, a temporary folder, the
// export rows of a statement put into the query engine's run state as a run reads them, and the
// run state, the registered steps and the template cache cleared afterwards.

#include "documents/engine/GRIMDataUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

class TOutputWriterTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ASSERT_TRUE(fDir.isValid());
  }
  void TearDown() override
  {
    Module().RADOExportQuery().Close();
    Module().VarList().Clear();
    Module().Steps = TGRIMSteps();
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  static TGRIMData& Module() { return TGRIMData::Instance(); }

  // The export rows of `sql`, as the run reads them.
  static void OpenRows(const QString& sql)
  {
    TGRIMExportRows& rows = Module().RADOExportQuery();
    rows.Close();
    QSqlQuery query = noxGlobals->Run(sql);
    rows.Fields = query.record();
    while (query.next()) {
      QSqlRecord row = rows.Fields;
      for (int i = 0; i < rows.Fields.count(); ++i)
        row.setValue(i, query.value(i));
      rows.Rows.append(row);
    }
    rows.Active = true;
  }

  QString Path(const QString& name) const { return fDir.filePath(name); }

  QTemporaryDir fDir;
};
