#pragma once
// One HTTP request with a body through libcurl, for REST interfaces: the header lines and the body
// go out exactly as given, the reply comes back whatever its status, so the caller reads a
// server's error reply like any other. Redirects are not followed (credentials and bodies stay
// with the host they were meant for); https needs TLS 1.2 or later.
//
//   THttpReply reply = HttpSend(THttpMethod::Post, url, {{"content-type", "application/json"}}, body);
//   if (!reply.Ok) ... reply.Error ...; else ... reply.Status, reply.StatusText, reply.Body ...

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

enum class THttpMethod { Get, Post };

using THttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct THttpReply
{
  bool Ok = false;    // a reply came; false when the request could not be made or was refused here
  long Status = 0;    // the HTTP status of the reply
  QString StatusText; // the reason phrase of the status line ("Internal Server Error")
  QByteArray Body;    // the reply's body, whatever the status
  QString Error;      // why no reply came; empty when Ok
};

// Sends `body` (POST; with GET only when not empty) to `url` (http or https) with the header lines
// given. A header name or value with a line break or NUL is refused before anything is sent. Waits
// at most `timeoutMs` in all (the connect at most 10 seconds of it).
THttpReply HttpSend(THttpMethod method, const QString& url, const THttpHeaders& headers, const QByteArray& body,
                    int timeoutMs = 60000);
