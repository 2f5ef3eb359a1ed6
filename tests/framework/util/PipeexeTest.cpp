// The process runner: output and exit code of a real child, large output, time-out, a grandchild
// that keeps the pipe open, and a program that does not exist.

#include "framework/util/Pipeexe.h"
#include "framework/util/noxTypes.h"
#include "support/ExpectThrow.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>

namespace {

TEST(TPipeExe, CapturesOutputAndExitCode)
{
  TPipeExe runner;
  EXPECT_EQ(runner.Timeout(), 300000);
  runner.Run(QStringLiteral("sh -c \"echo aus; echo fehler >&2; exit 3\""));
  EXPECT_EQ(runner.Exitcode(), 3);
  EXPECT_FALSE(runner.IsTimeout());
  EXPECT_EQ(runner.Output(), QStringLiteral("aus\nfehler\n"));
}

TEST(TPipeExe, OutputLargerThanThePipeBuffer)
{
  TPipeExe runner;
  runner.Run(QStringLiteral("sh -c \"yes abcdefghi | head -c 1000000\""));
  EXPECT_EQ(runner.Exitcode(), 0);
  EXPECT_EQ(runner.Output().size(), 1000000);
  EXPECT_EQ(runner.Output().count(QLatin1Char('a')), 100000);
}

TEST(TPipeExe, TimeoutKillsTheChildAndItsGroup)
{
  TPipeExe runner;
  runner.SetTimeout(300);
  QElapsedTimer timer;
  timer.start();
  // The child's own child sleeps too and holds the pipe: both go with the process group.
  runner.Run(QStringLiteral("sh -c \"echo begonnen; sleep 30 & sleep 30; echo nie\""));
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_TRUE(runner.IsTimeout());
  EXPECT_EQ(runner.Exitcode(), 0);
  EXPECT_EQ(runner.Output(), QStringLiteral("begonnen\n"));

  runner.SetTimeout(5000);
  runner.Run(QStringLiteral("true"));
  EXPECT_FALSE(runner.IsTimeout());
}

TEST(TPipeExe, GrandchildHoldingThePipeEndsWithAnErrorAfterTheGracePeriod)
{
  TPipeExe runner;
  runner.SetGraceTime(500);
  QElapsedTimer timer;
  timer.start();
  // The grandchild leaves the process group, so that only the bounded read can end the run.
  ExpectThrowsWithMessage<ENoxError>(
      [&] { runner.Run(QStringLiteral("sh -c \"echo vorher; setsid sleep 20 & exit 0\"")); },
      testing::HasSubstr("hält die Ausgabe noch offen"));
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_EQ(runner.Exitcode(), 0);
  EXPECT_EQ(runner.Output(), QStringLiteral("vorher\n"));
}

TEST(TPipeExe, MissingProgramRaises)
{
  TPipeExe runner;
  const QString commandLine = QStringLiteral("/kein/solches/programm --x");
  ExpectThrowsWithMessage<ENoxError>([&] { runner.Run(commandLine); },
                                     QStringLiteral("File or command not found:") + commandLine);
}

} // namespace
