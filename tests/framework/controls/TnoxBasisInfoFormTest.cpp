// The info window against the real server: the database's version row and the server's version.

#include "framework/controls/TnoxBasisInfoForm.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/TestDatabase.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

namespace {

// Checks the version line first as a pure function of two texts, without a server, and then the
// shown window against the connected database. The second test compares the labels with what the
// server itself reports.
TEST(TnoxBasisInfoFormText, ServerVersionNamesTheSupportState)
{
  // The edition text stays at 15.4 while the version varies, which shows that the leading number
  // is taken from the version argument alone: "16.1 (Debian)" gives 16.
  const QString edition = QStringLiteral("PostgreSQL 15.4");
  EXPECT_EQ(TnoxBasisInfoForm::ServerVersionText(QStringLiteral("15.4"), edition),
            QStringLiteral("PostgreSQL 15 - PostgreSQL 15.4"));
  EXPECT_EQ(TnoxBasisInfoForm::ServerVersionText(QStringLiteral("16.1 (Debian)"), edition),
            QStringLiteral("PostgreSQL 16 - PostgreSQL 15.4"));
  EXPECT_EQ(TnoxBasisInfoForm::ServerVersionText(QStringLiteral("13.9"), edition),
            QStringLiteral("PostgreSQL 13 - wird nicht mehr unterstützt - PostgreSQL 15.4"));
  EXPECT_EQ(TnoxBasisInfoForm::ServerVersionText(QStringLiteral("9.6"), edition),
            QStringLiteral("PostgreSQL Version nicht unterstützt - PostgreSQL 15.4"));
}

class TnoxBasisInfoFormTest : public TDatabaseTest
{};

TEST_F(TnoxBasisInfoFormTest, ShowsServerAndDatabaseVersion)
{
  TnoxBasisInfoForm form;
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Info"));
  EXPECT_EQ(form.DBVersion()->text(), ExecSQLString(QStringLiteral("SELECT DBVersion FROM DB")));
  // Only the start is compared, so any minor release passes, but the test needs a server of major
  // version 15.
  EXPECT_TRUE(form.SQLServerVersionLabel()->text().startsWith(QStringLiteral("PostgreSQL 15 - PostgreSQL 15.")));
  EXPECT_FALSE(form.ServerName()->text().isEmpty());
  EXPECT_FALSE(form.InstanzName()->text().isEmpty());
}

} // namespace
