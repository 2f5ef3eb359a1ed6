#pragma once
// A database test over the demo towns with the session's master-data copies, as the town windows
// read them, and messages and questions recorded instead of shown.

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtSql/QSqlQuery>

#include <memory>

class TOrtTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
    Recorder = std::make_unique<TFormServicesRecorder>();
  }
  void TearDown() override
  {
    Recorder.reset();
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  // The ids the statement returns in its first column.
  static QSet<int> Ids(const QString& sql)
  {
    QSet<int> ids;
    QSqlQuery query = noxGlobals->Run(sql);
    while (query.next())
      ids.insert(query.value(0).toInt());
    return ids;
  }

  std::unique_ptr<TVirtualTableData> fCaches;
  std::unique_ptr<TFormServicesRecorder> Recorder;
};
