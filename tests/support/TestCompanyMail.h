#pragma once
// The companies of a test database send through a local mail server that speaks STARTTLS and
// requires the login "mirandol" / "Kennwort1"; its certificate is trusted and mail is retried
// without a pause.
//
//   TTestSmtpServer server(CompanyMailServerOptions());
//   PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"), QStringLiteral("WHERE VerleihID = 1"));

#include "framework/db/noxFunctions.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/VerleihMailUnit.h"
#include "support/TestSmtpServer.h"

#include <QtCore/QSettings>

inline TTestSmtpServer::TOptions CompanyMailServerOptions(const QString& refuse = QString())
{
  return {TTestSmtpServer::TMode::StartTLS, QStringLiteral("mirandol"), QStringLiteral("Kennwort1"), refuse};
}

// Points the company rows `where` selects (all when empty) at the server; `set` adds assignments
// of its own (", AutoBCC = NULL").
inline void PointCompaniesAtMailServer(const TTestSmtpServer& server, const QString& set = QString(),
                                       const QString& where = QString())
{
  ProgramSettings().setValue(QStringLiteral("Mail/CAFile"), server.CertFile());
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET SMTPServer = '127.0.0.1', UseSSL = 1, SSLPort = ?, "
                                "SMTPUserName = ?, POPPassword = ?")
                     + set + QLatin1Char(' ') + where,
                 {server.Port(), ScrambleText(QStringLiteral("mirandol"), noxScrambleKeyStored),
                  ScrambleText(QStringLiteral("Kennwort1"), noxScrambleKeyStored)});
  MailRetryPause() = [](int) {};
}
