#include "platform/log/Logging.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>

#include <syslog.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

// Warnings and errors by default, as everywhere: the rules turn on info and debug.
Q_LOGGING_CATEGORY(noxAppLog, "mirandol.app", QtWarningMsg)
Q_LOGGING_CATEGORY(noxDbLog, "mirandol.db", QtWarningMsg)
Q_LOGGING_CATEGORY(noxSqlLog, "mirandol.sql", QtWarningMsg)
Q_LOGGING_CATEGORY(noxCacheLog, "mirandol.cache", QtWarningMsg)
Q_LOGGING_CATEGORY(noxScriptLog, "mirandol.script", QtWarningMsg)
Q_LOGGING_CATEGORY(noxReportLog, "mirandol.report", QtWarningMsg)
Q_LOGGING_CATEGORY(noxPdfLog, "mirandol.pdf", QtWarningMsg)
Q_LOGGING_CATEGORY(noxMailLog, "mirandol.mail", QtWarningMsg)
Q_LOGGING_CATEGORY(noxNetLog, "mirandol.net", QtWarningMsg)
Q_LOGGING_CATEGORY(noxPrintLog, "mirandol.print", QtWarningMsg)
Q_LOGGING_CATEGORY(noxArchiveLog, "mirandol.archive", QtWarningMsg)
Q_LOGGING_CATEGORY(noxUiLog, "mirandol.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(noxShellLog, "mirandol.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(noxMasterdataLog, "mirandol.masterdata", QtWarningMsg)
Q_LOGGING_CATEGORY(noxEngagementsLog, "mirandol.engagements", QtWarningMsg)
Q_LOGGING_CATEGORY(noxSettlementLog, "mirandol.settlement", QtWarningMsg)
Q_LOGGING_CATEGORY(noxPaymentsLog, "mirandol.payments", QtWarningMsg)
Q_LOGGING_CATEGORY(noxDocumentsLog, "mirandol.documents", QtWarningMsg)

namespace {

// Qt's message types are not numbered in order of severity.
int Severity(QtMsgType type)
{
  switch (type) {
  case QtDebugMsg: return 0;
  case QtInfoMsg: return 1;
  case QtWarningMsg: return 2;
  case QtCriticalMsg: return 3;
  case QtFatalMsg: return 4;
  }
  return 2;
}

constexpr QtMsgType kFilteredTypes[] = {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg};

struct TListener
{
  QByteArray Category;
  QtMsgType Lowest;
  TLogListener Receive;
};

// The handler's state. The category filter runs under Qt's registry lock and takes this lock
// after it; nothing here calls into the registry while holding this lock.
struct TLogState
{
  std::mutex Lock;
  bool HandlerInstalled = false;
  QLoggingCategory::CategoryFilter RuleFilter = nullptr;
  // The message types each category's rules let through, one bit per type.
  QHash<QByteArray, int> RuleTypes;
  std::map<int, TListener> Listeners;
  int NextKey = 1;
};

TLogState& State()
{
  // Never destroyed: messages may still come while static objects are torn down at exit.
  static TLogState* state = new TLogState;
  return *state;
}

int TypeBit(QtMsgType type)
{
  return 1 << int(type);
}

void CategoryFilter(QLoggingCategory* category)
{
  TLogState& state = State();
  // While the filter is being installed the rules' filter is not known yet; the second pass of
  // InstallLogHandler decides.
  QLoggingCategory::CategoryFilter rules = nullptr;
  {
    const std::lock_guard lock(state.Lock);
    rules = state.RuleFilter;
  }
  if (!rules)
    return;
  rules(category);
  const QByteArray name(category->categoryName());
  int ruleTypes = 0;
  for (QtMsgType type : kFilteredTypes)
    if (category->isEnabled(type))
      ruleTypes |= TypeBit(type);
  int lowest = -1;
  {
    const std::lock_guard lock(state.Lock);
    state.RuleTypes.insert(name, ruleTypes);
    for (const auto& [key, listener] : state.Listeners)
      if (listener.Category == name && (lowest < 0 || Severity(listener.Lowest) < lowest))
        lowest = Severity(listener.Lowest);
  }
  if (lowest >= 0)
    for (QtMsgType type : kFilteredTypes)
      if (Severity(type) >= lowest)
        category->setEnabled(type, true);
}

bool RulesEnable(TLogState& state, const QByteArray& category, QtMsgType type)
{
  if (type == QtFatalMsg)
    return true;
  const auto found = state.RuleTypes.constFind(category);
  // A category the filter has not seen let the message through by its own rules.
  return found == state.RuleTypes.cend() || (found.value() & TypeBit(type)) != 0;
}

int SyslogPriority(QtMsgType type)
{
  switch (type) {
  case QtCriticalMsg: return LOG_ERR;
  case QtFatalMsg: return LOG_CRIT;
  default: return LOG_WARNING;
  }
}

void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
  TLogState& state = State();
  const QByteArray category(context.category ? context.category : "default");
  bool byRules = true;
  std::vector<TLogListener> listeners;
  {
    const std::lock_guard lock(state.Lock);
    byRules = RulesEnable(state, category, type);
    for (const auto& [key, listener] : state.Listeners)
      if (listener.Category == category && Severity(type) >= Severity(listener.Lowest))
        listeners.push_back(listener.Receive);
  }
  // A listener that logs itself is not called again for its own message.
  static thread_local bool delivering = false;
  if (!delivering) {
    delivering = true;
    for (const TLogListener& listener : listeners) {
      try {
        listener(type, message);
      } catch (...) {
        // A failing listener must not take the message's sender with it.
      }
    }
    delivering = false;
  }
  if (!byRules)
    return;
  const QString line = qFormatLogMessage(type, context, message);
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
  if (Severity(type) >= Severity(QtWarningMsg))
    WriteSyslog(QString::fromLatin1(kLogSyslogIdent), SyslogPriority(type),
                QString::fromLatin1(category) + QStringLiteral(": ") + message);
}

// Runs the filter over every category again, after the listeners changed.
void ReapplyFilter()
{
  QLoggingCategory::installFilter(&CategoryFilter);
}

} // namespace

void InstallLogHandler()
{
  TLogState& state = State();
  {
    const std::lock_guard lock(state.Lock);
    if (state.HandlerInstalled)
      return;
    state.HandlerInstalled = true;
  }
  qInstallMessageHandler(&MessageHandler);
  // The first pass hands back the rules' filter; the second applies it with the listeners' wishes.
  const QLoggingCategory::CategoryFilter rules = QLoggingCategory::installFilter(&CategoryFilter);
  {
    const std::lock_guard lock(state.Lock);
    state.RuleFilter = rules;
  }
  ReapplyFilter();
}

int AddLogListener(const QString& category, QtMsgType lowest, TLogListener listener)
{
  InstallLogHandler();
  TLogState& state = State();
  int key = 0;
  {
    const std::lock_guard lock(state.Lock);
    key = state.NextKey++;
    state.Listeners.emplace(key, TListener{category.toLatin1(), lowest, std::move(listener)});
  }
  ReapplyFilter();
  return key;
}

void RemoveLogListener(int key)
{
  TLogState& state = State();
  {
    const std::lock_guard lock(state.Lock);
    if (state.Listeners.erase(key) == 0)
      return;
  }
  ReapplyFilter();
}

void WriteSyslog(const QString& ident, int priority, const QString& message)
{
  // openlog keeps the pointer: the ident must live until closelog, and no other thread may open
  // the log under another ident meanwhile.
  static std::mutex syslogLock;
  const std::lock_guard lock(syslogLock);
  const QByteArray identBytes = ident.toUtf8();
  ::openlog(identBytes.constData(), LOG_PID, LOG_USER);
  ::syslog(priority, "%s", message.toUtf8().constData());
  ::closelog();
}
