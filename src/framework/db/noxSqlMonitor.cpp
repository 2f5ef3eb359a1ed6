/*
 * Makes traced SQL readable and passes it to a sink as text. Statements arrive through
 * noxSqlTraceHook, which Install points at Trace; Trace calls the handler, by default Monitor,
 * which writes the values into the statement and calls the sink. Messages of the SQL log category,
 * among them those of ServerNotice, take a second path through ReceiveLogged, which SetSink
 * registers as a listener. Install and SetSink work independently, but Monitor does nothing until
 * a sink is set. Traced statements reach the sink on the thread that sent them, log messages on
 * the application's thread if there is an application.
 */
#include "framework/db/noxSqlMonitor.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxMetaTypes.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

namespace {

TnoxSqlMonitor::THandler& Handler()
{
  // A static inside the function exists from the first call on, so use during the start of the
  // program does not depend on the order in which globals are built.
  static TnoxSqlMonitor::THandler handler;
  return handler;
}

TnoxSqlMonitor::TSink& Sink()
{
  static TnoxSqlMonitor::TSink sink;
  return sink;
}

// The key of the sink's listener on the SQL log category; 0 without a sink.
int& SinkListener()
{
  static int key = 0;
  return key;
}

// A message of the SQL log category for the sink, which belongs to the application's thread.
void ReceiveLogged(QtMsgType, const QString& message)
{
  QCoreApplication* application = QCoreApplication::instance();
  if (application && QThread::currentThread() != application->thread()) {
    // Queued, so the logging thread does not wait for the sink. The sink is looked up when the
    // call is delivered, so one removed or replaced in the meantime is not called.
    QMetaObject::invokeMethod(
        application,
        [message] {
          if (const TnoxSqlMonitor::TSink& sink = Sink())
            sink(message);
        },
        Qt::QueuedConnection);
    return;
  }
  if (const TnoxSqlMonitor::TSink& sink = Sink())
    sink(message);
}

// Set while the handler runs, so that statements it sends itself do not come back to it.
thread_local bool tracing = false;

void Trace(const QString& sql, const QVariantList& params)
{
  // The flag is per thread: a statement the handler sends itself is skipped, while statements of
  // other threads are still traced.
  if (tracing)
    return;
  tracing = true;
  try {
    Handler()(sql, params);
  } catch (...) {
    // Without this reset, one exception from the handler would silence tracing on this thread for
    // good.
    tracing = false;
    throw;
  }
  tracing = false;
}

QString Quoted(const QString& text)
{
  // Doubles the quotes inside the text, as SQL literals need it: O'Neil becomes 'O''Neil'.
  QString doubled = text;
  doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString IsoDateTime(const QDateTime& value)
{
  return value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

// A traced date and time as the regional format writes it ("24.12.2024 13:45:10"), or ISO.
bool ReadDateTime(const QString& text, QDateTime& result)
{
  const QString trimmed = text.trimmed();
  // Splits "24.12.2024 13:45:10" into date and time. Without a blank the whole text is tried as a
  // date and the time stays midnight.
  const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
  QDate date;
  if (TryStrToDate(blank < 0 ? trimmed : trimmed.left(blank), date)) {
    QTime time(0, 0);
    if (blank >= 0) {
      const QString timeText = trimmed.mid(blank + 1).trimmed();
      // The first format that fits wins: "13:45" fails with seconds and is read by "H:mm".
      for (const char* format : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
        time = QTime::fromString(timeText, QString::fromLatin1(format));
        if (time.isValid())
          break;
      }
      // A readable date with an unreadable time counts as a failure and is not tried as ISO;
      // ParameterValue then quotes the text as it was traced.
      if (!time.isValid())
        return false;
    }
    result = QDateTime(date, time);
    return true;
  }
  result = QDateTime::fromString(trimmed, Qt::ISODate);
  return result.isValid();
}

QString ParameterValue(const QString& type, const QString& value)
{
  // The type is matched by a part of its name and the first match decides. A String value is
  // inserted as it stands in its line, without quotes being added.
  if (type.contains(QLatin1String("String")))
    return value;
  if (type.contains(QLatin1String("DateTime"))) {
    QDateTime dateTime;
    return Quoted(ReadDateTime(value, dateTime) ? IsoDateTime(dateTime) : value);
  }
  // A decimal comma becomes a point: "3,5" is written as 3.5.
  if (type.contains(QLatin1String("Float")))
    return QString(value).replace(QLatin1Char(','), QLatin1Char('.'));
  if (type.contains(QLatin1String("Boolean"))) {
    const QString v = value.trimmed();
    const bool yes = v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1")
                     || v == QLatin1String("-1");
    return yes ? QStringLiteral("1") : QStringLiteral("0");
  }
  return value;
}

// Replaces ":name" followed by a word boundary; the value is inserted as it is.
void ReplaceParameter(QString& statement, const QString& name, const QString& value)
{
  // The word boundary keeps :ID from matching the start of :ID2. The name is escaped, so special
  // characters in it are taken literally.
  const QRegularExpression pattern(QLatin1Char(':') + QRegularExpression::escape(name) + QStringLiteral("\\b"));
  // Built apart from the statement, so an inserted value that itself contains the name is not
  // replaced again.
  QString result;
  qsizetype last = 0;
  QRegularExpressionMatchIterator it = pattern.globalMatch(statement);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    result += QStringView(statement).mid(last, match.capturedStart() - last);
    result += value;
    last = match.capturedEnd();
  }
  // A match includes the colon and so ends at 1 or later; 0 therefore means that nothing was
  // found.
  if (last == 0)
    return;
  result += QStringView(statement).mid(last);
  statement = result;
}

// The statement of the text form with its parameter lines applied.
QString ApplyParameterLines(const QString& text)
{
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
  const QStringList lines = text.split(lineBreak);
  // The first line that starts with a colon ends the statement; the lines before it are joined
  // again with plain line feeds.
  qsizetype first = 0;
  while (first < lines.size() && !lines.at(first).startsWith(QLatin1Char(':')))
    ++first;
  QString statement = lines.mid(0, first).join(QLatin1Char('\n')).trimmed();
  for (qsizetype i = first; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    if (line.trimmed().isEmpty() || !line.startsWith(QLatin1Char(':')))
      continue;
    // Takes a line such as ":ID(Integer)=5" apart into the name ID, the type Integer and the value
    // 5, so that "id = :ID" becomes "id = 5". A line without "(" or ")=" is skipped.
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1String(")="), open + 1);
    if (close < 0)
      continue;
    const QString name = line.mid(1, open - 1);
    const QString type = line.mid(open + 1, close - open - 1);
    ReplaceParameter(statement, name, ParameterValue(type, line.mid(close + 2)));
  }
  return statement.trimmed();
}

bool IsNullParameter(const QVariant& value)
{
  if (!value.isValid() || value.isNull())
    return true;
  return value.metaType().id() == QMetaType::QString && value.toString().isNull();
}

QString BoundValueText(const QVariant& value)
{
  if (IsNullParameter(value))
    return QStringLiteral("NULL");
  const int type = value.metaType().id();
  // Numbers stay without quotes, unlike texts, dates and byte arrays below.
  if (IsSqlNumberType(type))
    return value.toString();
  switch (type) {
  case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  case QMetaType::QDate: return Quoted(value.toDate().toString(Qt::ISODate));
  case QMetaType::QTime: return Quoted(value.toTime().toString(QStringLiteral("HH:mm:ss")));
  case QMetaType::QDateTime: {
    const QDateTime dateTime = value.toDateTime();
    const QString text = IsoDateTime(dateTime);
    // Milliseconds are shown only if there are some: 13:45:10 stays as it is, while 250 ms more
    // give 13:45:10.250.
    return Quoted(dateTime.time().msec() ? text + dateTime.toString(QStringLiteral(".zzz")) : text);
  }
  case QMetaType::QByteArray: return Quoted(QStringLiteral("\\x") + QString::fromLatin1(value.toByteArray().toHex()));
  default: return Quoted(value.toString());
  }
}

// "?" markers outside quotes and comments take the values in their order; markers without a value
// stay.
QString ApplyPositionalValues(const QString& sql, const QVariantList& params)
{
  // Markers count from 1 and the list from 0, so the first marker takes params.at(0).
  return ReplaceSQLMarkers(sql, [&params](int number) {
    return number <= params.size() ? BoundValueText(params.at(number - 1)) : QString();
  });
}

} // namespace

void TnoxSqlMonitor::Install(THandler handler)
{
  // An empty handler selects Monitor. The handler is stored before the hook is set, and Uninstall
  // goes the other way round, so Trace does not meet an empty handler.
  Handler() = handler ? std::move(handler) : THandler(&TnoxSqlMonitor::Monitor);
  noxSqlTraceHook = &Trace;
}

void TnoxSqlMonitor::Uninstall()
{
  noxSqlTraceHook = nullptr;
  Handler() = nullptr;
}

bool TnoxSqlMonitor::Installed()
{
  return noxSqlTraceHook != nullptr;
}

void TnoxSqlMonitor::SetSink(TSink sink)
{
  Sink() = std::move(sink);
  // Replacing one sink by another keeps the listener, since ReceiveLogged looks the sink up for
  // each message; a second listener would deliver messages twice.
  const bool listening = SinkListener() != 0;
  if (Sink() && !listening) {
    SinkListener() = AddLogListener(QString::fromLatin1(noxSqlLog().categoryName()), QtDebugMsg, &ReceiveLogged);
  } else if (!Sink() && listening) {
    RemoveLogListener(SinkListener());
    SinkListener() = 0;
  }
}

void TnoxSqlMonitor::Monitor(const QString& sql, const QVariantList& params)
{
  const TSink& sink = Sink();
  if (!sink)
    return;
  // An empty line sets the statements apart. It is sent ahead of the SELECT test, so a SELECT that
  // is left out still produces one.
  sink(QString());
  const bool withSelect = noxGlobals && noxGlobals->SQLMonitorWithSELECT;
  // Looks at the first six characters only, so a query that begins with WITH is shown. Without a
  // session, SELECTs are left out.
  if (!withSelect && sql.left(6).compare(QLatin1String("select"), Qt::CaseInsensitive) == 0)
    return;
  sink(FormatTracedStatement(sql, params));
}

void TnoxSqlMonitor::ServerNotice(const QString& severity, const QString& text)
{
  // The leading "-- " makes the notice an SQL comment among the traced statements. The severity
  // must match exactly; others, such as NOTICE, are logged as information.
  const QString line = QStringLiteral("-- ") + severity + QStringLiteral(": ") + text;
  if (severity == QLatin1String("WARNING"))
    qCWarning(noxSqlLog).noquote() << line;
  else if (severity == QLatin1String("DEBUG"))
    qCDebug(noxSqlLog).noquote() << line;
  else
    qCInfo(noxSqlLog).noquote() << line;
}

QString FormatTracedStatement(const QString& text, const QVariantList& params)
{
  // Parameter lines come first, so that the text of bound values is not searched for line breaks
  // or ":name".
  const QString statement = ApplyParameterLines(text);
  return params.isEmpty() ? statement : ApplyPositionalValues(statement, params).trimmed();
}
