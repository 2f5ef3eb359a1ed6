#pragma once
// What the local test servers (mail, FTPS, REST) share: a self-signed certificate for 127.0.0.1 and
// the port a started server names on the first line of its output ("PORT <n>").

#include "support/WaitLimit.h"

#include <QtCore/QByteArray>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QString>

#include <stdexcept>
#include <string>

// A key and a certificate for 127.0.0.1 and localhost, valid for two days.
inline void MakeTestCertificate(const QString& keyFile, const QString& certFile)
{
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certFile, QStringLiteral("-days"),
                 QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
  if (!openssl.waitForFinished(kWaitLimitMs) || openssl.exitCode() != 0)
    throw std::runtime_error("openssl req failed: " + openssl.readAllStandardError().toStdString());
}

// Waits for the started server's "PORT <n>" line and gives the port; `what` names the server in
// the failure.
inline quint16 AnnouncedPort(QProcess& process, const std::string& what)
{
  if (!process.waitForStarted(kWaitLimitMs))
    throw std::runtime_error(what + " did not start");
  QDeadlineTimer deadline(kWaitLimitMs);
  QByteArray output;
  while (!output.contains('\n') && !deadline.hasExpired()) {
    process.waitForReadyRead(200);
    output += process.readAllStandardOutput();
    if (process.state() == QProcess::NotRunning)
      break;
  }
  if (!output.startsWith("PORT "))
    throw std::runtime_error(what + " did not say its port: " + output.toStdString());
  return quint16(output.mid(5).trimmed().toUInt());
}
