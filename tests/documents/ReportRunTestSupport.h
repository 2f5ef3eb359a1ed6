#pragma once
// A test that runs stored definitions through the export run into PDFs of its own folder, as the
// print dialogs run them: the report host installed, PDFs not shown, and the engine's query,
// steps, services and the user's data folder reset afterwards.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/FormServicesUnit.h"
#include "support/TestDatabase.h"

#include <QtCore/QTemporaryDir>

class TReportRunTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ASSERT_TRUE(fDir.isValid());
    InstallReportForm();
    noxReportServices().ShowPDF = [](const QString&) {};
  }
  void TearDown() override
  {
    TGRIMData::Instance().RADOExportQuery().Close();
    TGRIMData::Instance().Steps = TGRIMSteps();
    ResetFormServices();
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  QTemporaryDir fDir;
};
