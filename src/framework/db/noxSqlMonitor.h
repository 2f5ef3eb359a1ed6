#pragma once
// The SQL monitor: a trace hook on the session's statement path and the formatting of what it
// traces. Every statement the session sends (Run, RunForValue, the helpers' and the master-data
// copies' reads straight through libpq) passes the hook with its text and bound values. While the
// monitor is off the hook is a null pointer and costs the statement path one test.

#include "platform/log/Logging.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>

// The SQL log category is noxSqlLog ("mirandol.sql"): off below warnings unless the logging rules
// turn it on (QT_LOGGING_RULES="mirandol.sql.info=true"). While the monitor has a sink, the sink
// receives every message of the category, whatever the rules say.

// Called with each statement before it is sent; nullptr while nobody traces.
using TnoxSqlTraceHook = void (*)(const QString& sql, const QVariantList& params);
inline TnoxSqlTraceHook noxSqlTraceHook = nullptr;

class TnoxSqlMonitor
{
public:
  using THandler = std::function<void(const QString& sql, const QVariantList& params)>;
  using TSink = std::function<void(const QString& line)>;

  // Turns tracing on: every statement goes to the handler, by default to Monitor. A statement the
  // handler itself runs is not traced again.
  static void Install(THandler handler = {});
  static void Uninstall();
  static bool Installed();
  // Where the monitor writes its lines (the main window's monitor text): the traced statements and
  // every message of the SQL log category. None drops them. A message logged on another thread
  // reaches the sink on the application's thread.
  static void SetSink(TSink sink);
  // Adds an empty line; then, unless the session's SQLMonitorWithSELECT is off and the statement
  // begins with "select" (any case), the statement formatted by FormatTracedStatement.
  static void Monitor(const QString& sql, const QVariantList& params);
  // What the server said beside a statement (NOTICE, WARNING, INFO, DEBUG, LOG) goes to the SQL log
  // category as "-- SEVERITY: text", a WARNING as a warning, DEBUG as debug, the others as info;
  // thus to the monitor while it has a sink, and to the terminal only when the rules ask for it.
  static void ServerNotice(const QString& severity, const QString& text);
};

// One executable statement from a traced one. The text may carry its parameters as lines after the
// statement, ":Name(Type)=Value" each (String and other types unchanged, DateTime as
// 'yyyy-mm-ddThh:nn:ss', Float with "." for ",", Boolean 1/0), each replacing ":Name" as a whole word
// in their order; positional "?" markers outside quotes and comments take the values of `params` in
// their order (texts and dates quoted, booleans 1/0, null NULL).
QString FormatTracedStatement(const QString& text, const QVariantList& params = {});
