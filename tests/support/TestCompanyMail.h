#pragma once
// The companies of a test database send through a local mail server that speaks STARTTLS and
// requires the login "mirandol" / "Kennwort1" (the password kept on the workstation); its
// certificate is trusted and mail is retried without a pause.
//
//   TTestSmtpServer server(CompanyMailServerOptions());
//   PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"), QStringLiteral("WHERE VerleihID = 1"));

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/VerleihMailUnit.h"
#include "support/TestSmtpServer.h"

#include <QtCore/QSettings>
#include <QtSql/QSqlQuery>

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
  QSqlQuery companies =
      noxGlobals->Run(QStringLiteral("UPDATE Verleih SET SMTPServer = '127.0.0.1', UseSSL = 1, "
                                     "SSLPort = ?, SMTPUserName = ?")
                          + set + QLatin1Char(' ') + where + QStringLiteral(" RETURNING VerleihID"),
                      {server.Port(), ScrambleText(QStringLiteral("mirandol"), noxScrambleKeyStored)});
  // the password is the workstation's, never the database's
  while (companies.next())
    VerleihMailKennwortSetzen(companies.value(0).toInt(), QStringLiteral("Kennwort1"));
  MailRetryPause() = [](int) {};
}
