/*
 * Checks how a command line is taken apart into a first argument, switches and their values, and
 * that a request to exit reaches an installed routine. The switch cases are a table: one
 * parameterized test builds the command line of each record and compares the three answers with
 * the expected ones. Switch names match whole and without regard to case, and a value follows
 * after a colon or as the next argument. The exit test stands apart and works on a routine shared
 * by the program.
 */
#include "framework/util/noxCommandLine.h"
#include "framework/util/noxExit.h"

#include <gtest/gtest.h>

namespace {

struct TCommandLineCase
{
  const char* Name;
  QStringList Arguments;
  QString First;
  QString Switch;
  bool Has;
  QString Value;
};

// GoogleTest finds this function by the argument's type and prints the case name instead of the
// raw bytes of the record.
void PrintTo(const TCommandLineCase& c, std::ostream* out)
{
  *out << c.Name;
}

class CommandLineTest : public ::testing::TestWithParam<TCommandLineCase>
{};

TEST_P(CommandLineTest, ReadsSwitchesByTheirWholeName)
{
  const TCommandLineCase& c = GetParam();
  // The program's own name comes first, as in argv, so the cases list just what follows it.
  QStringList arguments{QStringLiteral("mirandol")};
  arguments += c.Arguments;
  const TnoxCommandLine line(arguments);
  EXPECT_EQ(line.FirstArgument(), c.First);
  EXPECT_EQ(line.HasSwitch(c.Switch), c.Has);
  // A following "-w" is another switch and leaves the value empty, but "/var/run/postgresql" is
  // taken as a value although it starts with a slash.
  EXPECT_EQ(line.SwitchValue(c.Switch), c.Value);
}

const QString kS = QStringLiteral("s");

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        TCommandLineCase{"ValueAfterColonKeepsInstanceAndPort",
                         {"anna@kino", "-s:srv\\inst,1433"},
                         "anna@kino",
                         kS,
                         true,
                         "srv\\inst,1433"},
        TCommandLineCase{
            "ValueAsNextArgument", {"anna@kino", "/S", "srv,5433", "-w"}, "anna@kino", kS, true, "srv,5433"},
        TCommandLineCase{"NextSwitchIsNoValue", {"-s", "-w"}, "", kS, true, ""},
        TCommandLineCase{"SocketFolderIsAValue", {"-s", "/var/run/postgresql"}, "", kS, true, "/var/run/postgresql"},
        TCommandLineCase{"PwdIsNotP", {"a@b", "-pwd:geheim"}, "a@b", "p", false, ""},
        TCommandLineCase{"PwdReadWhole", {"a@b", "-PWD:geh:eim"}, "a@b", "pwd", true, "geh:eim"},
        TCommandLineCase{"PAfterPwd", {"-pwd", "x", "/p"}, "", "p", true, ""},
        TCommandLineCase{"SwitchFirstIsNoUserArgument", {"-w", "anna@kino"}, "", "w", true, "anna@kino"},
        TCommandLineCase{"Missing", {"anna@kino"}, "anna@kino", kS, false, ""}),
    [](const ::testing::TestParamInfo<TCommandLineCase>& caseInfo) { return std::string(caseInfo.param.Name); });

TEST(ExitRoutine, InstalledRoutineReceivesTheCode)
{
  int code = -1;
  SetExitRoutine([&code](int c) { code = c; });
  noxExit(3);
  // The lambda refers to a local variable, so it must be taken out again before this test returns.
  SetExitRoutine({});
  EXPECT_EQ(code, 3);
}

} // namespace
