#pragma once
// The start of every test program, with or without windows: the offscreen platform, settings and
// data folders of its own so that tests never touch the user's, the program's names and the German
// locale.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>

#include <functional>

// Before the application exists: the platform and the folders below `home`.
inline void PrepareTestProcess(const QTemporaryDir& home)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
}

// Once the application exists: its names, under which the settings are kept, and the locale.
inline void NameTestApplication()
{
  QCoreApplication::setOrganizationName(QStringLiteral("Brasko"));
  QCoreApplication::setApplicationName(QStringLiteral("Mirandol"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

// The whole start of a test program: the process prepared, an application of the given kind (core,
// GUI or widget application), `started` once it exists, then every test.
template <typename Application>
int RunTestProgram(int argc, char** argv, const std::function<void()>& started = {})
{
  QTemporaryDir home;
  PrepareTestProcess(home);
  Application app(argc, argv);
  NameTestApplication();
  if (started)
    started();

  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
