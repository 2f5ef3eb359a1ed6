// The customer report library: looked for by customer 7 only, handed the session's connection,
// ended on unload; a missing one reported.

#include "framework/db/noxCustomerLibrary.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"
#include "support/TestText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QMessageBox>

namespace {

TEST(CustomerPlugin, OnlyCustomerSevenLooksForTheLibraryAndAMissingOneIsReported)
{
  TnoxGlobals session;
  TUseSession use(session);
  session.SetNoxKundennummer(3);
  {
    TModalDriver none;
    EXPECT_TRUE(LoadCustomerPlugin());
    EXPECT_FALSE(none.Shown());
    EXPECT_FALSE(CustomerPluginLoaded());
  }

  session.SetNoxKundennummer(7);
  {
    TModalDriver box(QMessageBox::Ok);
    EXPECT_FALSE(LoadCustomerPlugin());
    ASSERT_TRUE(box.Shown());
    EXPECT_EQ(box.Text(), Utf8("noxZRCB5.DLL nicht gefunden. Wenden Sie sich bitte an Ihren Systemadministrator"));
    EXPECT_EQ(box.Icon(), QMessageBox::Warning);
    EXPECT_FALSE(CustomerPluginLoaded());
  }
  session.SilentMode = true; // the event log instead of the box
  TModalDriver none;
  EXPECT_FALSE(LoadCustomerPlugin());
  EXPECT_FALSE(none.Shown());
  EXPECT_FALSE(CustomerPluginLoaded());
}

class TCustomerPluginLoaded : public TDatabaseTest
{
protected:
  // The stand-in built beside this program, loaded by its path: loading it by name then finds it.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fLibrary.setFileName(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("customer-library/libnoxZRCB5.so")));
    ASSERT_TRUE(fLibrary.load()) << fLibrary.errorString().toStdString();
  }
  void TearDown() override
  {
    UnloadCustomerPlugin();
    fLibrary.unload();
    TDatabaseTest::TearDown();
  }

  QString Calls()
  {
    using TCalls = const char* (*)();
    const auto calls = reinterpret_cast<TCalls>(fLibrary.resolve("Calls"));
    return calls ? QString::fromUtf8(calls()) : QStringLiteral("(no Calls)");
  }

  QLibrary fLibrary;
};

TEST_F(TCustomerPluginLoaded, CustomerSevenHandsTheLibraryTheConnectionAndEndsItOnUnload)
{
  Session().SetNoxKundennummer(7);
  TModalDriver none;
  ASSERT_TRUE(LoadCustomerPlugin());
  EXPECT_FALSE(none.Shown());
  EXPECT_TRUE(CustomerPluginLoaded());
  const TnoxConnectionParams params = fDatabase->Params();
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Brasko/ZR/") + fDatabase->Name() + QLatin1Char('/');
  const QString init =
      QStringLiteral("Init(0|%1|%2|postgres|%3|%4)\n").arg(params.Host, fDatabase->Name(), params.Password, folder);
  const QString exit = QStringLiteral("Exit()\n");
  EXPECT_EQ(Calls(), init);

  LoadCustomerPlugin(); // a second load ends the first
  EXPECT_EQ(Calls(), init + exit + init);
  UnloadCustomerPlugin();
  EXPECT_FALSE(CustomerPluginLoaded());
  EXPECT_EQ(Calls(), init + exit + init + exit);
  UnloadCustomerPlugin(); // nothing loaded: no further call
  EXPECT_EQ(Calls(), init + exit + init + exit);
}

} // namespace
