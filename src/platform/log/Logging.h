#pragma once
// The program's log categories, one per layer or component, and the message handler that every
// Qt message passes.
//
// Each category shows warnings and errors; the logging rules turn on the rest, e.g.
//   QT_LOGGING_RULES="mirandol.sql.info=true;mirandol.db.debug=true"
// What the rules let through goes to stderr (formatted by QT_MESSAGE_PATTERN), and warnings and
// errors also to syslog under the ident "Mirandol", where the program's event log writes. A listener
// (the SQL monitor) receives every message of its category from its lowest level on, whatever the
// rules say; what only a listener asked for stays off the terminal and syslog.

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(noxAppLog)         // "mirandol.app": start-up, login, program files
Q_DECLARE_LOGGING_CATEGORY(noxDbLog)          // "mirandol.db": connections and transactions
Q_DECLARE_LOGGING_CATEGORY(noxSqlLog)         // "mirandol.sql": statements and the server's notices
Q_DECLARE_LOGGING_CATEGORY(noxCacheLog)       // "mirandol.cache": master-data copies
Q_DECLARE_LOGGING_CATEGORY(noxScriptLog)      // "mirandol.script": the script engine and window scripts
Q_DECLARE_LOGGING_CATEGORY(noxReportLog)      // "mirandol.report": report templates and rendering
Q_DECLARE_LOGGING_CATEGORY(noxPdfLog)         // "mirandol.pdf": joining and stamping PDF files
Q_DECLARE_LOGGING_CATEGORY(noxMailLog)        // "mirandol.mail": SMTP
Q_DECLARE_LOGGING_CATEGORY(noxNetLog)         // "mirandol.net": HTTP and FTP
Q_DECLARE_LOGGING_CATEGORY(noxPrintLog)       // "mirandol.print": printers and raw print jobs
Q_DECLARE_LOGGING_CATEGORY(noxArchiveLog)     // "mirandol.archive": cabinet and ZIP archives
Q_DECLARE_LOGGING_CATEGORY(noxUiLog)          // "mirandol.ui": the framework's windows and controls
Q_DECLARE_LOGGING_CATEGORY(noxShellLog)       // "mirandol.shell"
Q_DECLARE_LOGGING_CATEGORY(noxMasterdataLog)  // "mirandol.masterdata"
Q_DECLARE_LOGGING_CATEGORY(noxEngagementsLog) // "mirandol.engagements"
Q_DECLARE_LOGGING_CATEGORY(noxSettlementLog)  // "mirandol.settlement"
Q_DECLARE_LOGGING_CATEGORY(noxPaymentsLog)    // "mirandol.payments"
Q_DECLARE_LOGGING_CATEGORY(noxDocumentsLog)   // "mirandol.documents"

// The ident under which the handler writes to syslog.
inline constexpr const char* kLogSyslogIdent = "Mirandol";

// Installs the message handler and the category filter that listeners need; once per process,
// later calls do nothing.
void InstallLogHandler();

using TLogListener = std::function<void(QtMsgType type, const QString& message)>;
// The listener receives every message of the category from `lowest` on (debug < info < warning <
// critical < fatal), on the thread that logs it. Installs the handler if it is not yet. Returns the
// key for RemoveLogListener.
int AddLogListener(const QString& category, QtMsgType lowest, TLogListener listener);
void RemoveLogListener(int key);

// One line to syslog: priority is one of syslog(3)'s LOG_ levels.
void WriteSyslog(const QString& ident, int priority, const QString& message);
