#pragma once
// Reads one address with libcurl: http(s): with redirects followed, or file:. Also times a bare TCP
// connect, which stands in for a ping where raw ICMP needs privileges.

#include <QtCore/QByteArray>
#include <QtCore/QString>

struct THttpGetResult
{
  bool Ok = false;
  QByteArray Body; // what the address delivered; empty on failure
  long Status = 0; // the HTTP status of the last response (0 for file: and on a failed connect)
  QString Error;   // why it failed, in libcurl's words; empty when Ok
};

// Fetches the address. An HTTP status of 400 or above counts as failure. Waits at most
// `timeoutMs` in all (the connect at most 10 seconds of it).
THttpGetResult HttpGet(const QString& url, int timeoutMs = 30000);

struct TTcpConnectResult
{
  bool Ok = false;
  qint64 Milliseconds = 0; // how long the connect took (or failed after)
  QString Error;           // empty when Ok
};

// Opens a TCP connection to host and port, closes it at once and says how long it took.
TTcpConnectResult TcpConnectTime(const QString& host, int port, int timeoutMs = 5000);
