// The message handler: a listener hears its category from its own level on whatever the rules say,
// while the terminal gets only what the rules let through.

#include "platform/log/Logging.h"
#include "support/StandardError.h"

#include <gtest/gtest.h>

namespace {

Q_LOGGING_CATEGORY(testLog, "mirandol.test", QtWarningMsg)
Q_LOGGING_CATEGORY(otherLog, "mirandol.test.other", QtWarningMsg)

void Log(const QLoggingCategory& category, QtMsgType type, const QString& text)
{
  switch (type) {
  case QtDebugMsg: qCDebug(category).noquote() << text; break;
  case QtInfoMsg: qCInfo(category).noquote() << text; break;
  case QtWarningMsg: qCWarning(category).noquote() << text; break;
  default: qCCritical(category).noquote() << text; break;
  }
}

class TLoggingTest : public ::testing::Test
{
protected:
  void SetUp() override { InstallLogHandler(); }
  void TearDown() override
  {
    for (int key : fKeys)
      RemoveLogListener(key);
    QLoggingCategory::setFilterRules(QString());
  }
  int Listen(const QLoggingCategory& category, QtMsgType lowest)
  {
    const int key = AddLogListener(QString::fromLatin1(category.categoryName()), lowest,
                                   [this](QtMsgType, const QString& message) { fHeard.append(message); });
    fKeys.append(key);
    return key;
  }
  QList<int> fKeys;
  QStringList fHeard;
};

TEST_F(TLoggingTest, ListenerHearsItsLevelsTheTerminalWhatTheRulesAllow)
{
  const struct
  {
    const char* Rules;
    QtMsgType Lowest;   // the listener's lowest level on testLog
    bool OtherCategory; // the message goes to otherLog instead
    QtMsgType Type;
    bool Heard;
    bool OnTerminal;
  } cases[] = {
      {"", QtInfoMsg, false, QtInfoMsg, true, false},   // only the listener asked for info
      {"", QtInfoMsg, false, QtDebugMsg, false, false}, // below the listener's level
      {"", QtInfoMsg, false, QtWarningMsg, true, true}, // warnings pass the rules anyway
      {"", QtInfoMsg, false, QtCriticalMsg, true, true},
      {"", QtDebugMsg, false, QtDebugMsg, true, false},
      {"mirandol.test.info=true", QtWarningMsg, false, QtInfoMsg, false, true},
      {"mirandol.test.debug=true", QtInfoMsg, false, QtDebugMsg, false, true},
      {"mirandol.test.warning=false", QtInfoMsg, false, QtWarningMsg, true, false},
      {"", QtDebugMsg, true, QtWarningMsg, false, true}, // another category's message
      {"", QtDebugMsg, true, QtInfoMsg, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << n << ": " << c.Rules);
    QLoggingCategory::setFilterRules(QString::fromLatin1(c.Rules));
    const int key = Listen(testLog(), c.Lowest);
    fHeard.clear();
    const QString text = QStringLiteral("Meldung %1").arg(n++);
    const QString terminal = StandardError([&] { Log(c.OtherCategory ? otherLog() : testLog(), c.Type, text); });
    EXPECT_EQ(fHeard.contains(text), c.Heard) << fHeard.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(terminal.contains(text), c.OnTerminal) << terminal.toStdString();
    if (c.OnTerminal) { // the category names the line
      EXPECT_TRUE(terminal.contains(QStringLiteral("mirandol.test"))) << terminal.toStdString();
    }
    RemoveLogListener(key);
    fKeys.removeAll(key);
    QLoggingCategory::setFilterRules(QString());
  }
}

// A removed listener's levels are off again; two listeners on one category keep the lower level
// until both are gone.
TEST_F(TLoggingTest, RemovingAListenerRestoresTheRules)
{
  ASSERT_FALSE(testLog().isInfoEnabled());
  const int info = Listen(testLog(), QtInfoMsg);
  const int debug = Listen(testLog(), QtDebugMsg);
  EXPECT_TRUE(testLog().isDebugEnabled());
  RemoveLogListener(debug);
  EXPECT_FALSE(testLog().isDebugEnabled());
  EXPECT_TRUE(testLog().isInfoEnabled());
  RemoveLogListener(info);
  EXPECT_FALSE(testLog().isInfoEnabled());
  EXPECT_TRUE(testLog().isWarningEnabled());
  // rules set afterwards apply as without the handler
  QLoggingCategory::setFilterRules(QStringLiteral("mirandol.test.info=true"));
  EXPECT_TRUE(testLog().isInfoEnabled());
  EXPECT_FALSE(testLog().isDebugEnabled());
  fKeys.clear();
}

// A listener that logs into its own category is not called again for that message.
TEST_F(TLoggingTest, ListenerLoggingItselfIsNotCalledAgain)
{
  int calls = 0;
  fKeys.append(AddLogListener(QStringLiteral("mirandol.test"), QtInfoMsg, [&calls](QtMsgType, const QString&) {
    ++calls;
    qCInfo(testLog) << "aus dem Zuhörer";
  }));
  qCInfo(testLog) << "Meldung";
  EXPECT_EQ(calls, 1);
}

} // namespace
