#pragma once
// A REST server on 127.0.0.1 for tests that post to a booking platform: the script rest_server.py
// beside this file, on a free port, answering each path from a table of replies given at start
// (in turn, the last one repeating) and recording every request: method, path, headers and the
// exact body bytes.
//
//   TTestRestServer server({{"/api/feature/token", {{200, R"({"data":{"token":"t1"}})"}}}});
//   ... post to server.Url() ...
//   QList<TTestRestServer::TRequest> requests = server.Requests();

#include "support/TestPaths.h"
#include "support/TestServerProcess.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <stdexcept>

class TTestRestServer
{
public:
  struct TReply
  {
    TReply(int status, const QByteArray& body, const QByteArray& contentType = "application/json",
           const QByteArray& reason = QByteArray())
        : Status(status), Body(body), ContentType(contentType), Reason(reason)
    {}
    int Status;
    QByteArray Body;
    QByteArray ContentType;
    QByteArray Reason;   // empty: the standard phrase of the status
    QByteArray Location; // a Location header when set, for redirects
  };
  struct TRequest
  {
    QString Method;
    QString Path;
    QList<QPair<QString, QString>> Headers;
    QByteArray Body;

    // The value of header `name` (compared without case); empty when it was not sent.
    QString Header(const QString& name) const
    {
      for (const auto& [key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
          return value;
      return QString();
    }
  };

  explicit TTestRestServer(const QMap<QString, QList<TReply>>& replies)
  {
    if (!fFolder.isValid())
      throw std::runtime_error("no temporary folder");
    QJsonObject table;
    for (auto it = replies.begin(); it != replies.end(); ++it) {
      QJsonArray list;
      for (const TReply& reply : it.value()) {
        QJsonObject entry{{QStringLiteral("status"), reply.Status},
                          {QStringLiteral("body"), QString::fromUtf8(reply.Body)},
                          {QStringLiteral("content_type"), QString::fromUtf8(reply.ContentType)}};
        if (!reply.Reason.isEmpty())
          entry.insert(QStringLiteral("reason"), QString::fromUtf8(reply.Reason));
        if (!reply.Location.isEmpty())
          entry.insert(QStringLiteral("location"), QString::fromUtf8(reply.Location));
        list.append(entry);
      }
      table.insert(it.key(), list);
    }
    QFile file(fFolder.filePath(QStringLiteral("replies.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(table).toJson()) < 0)
      throw std::runtime_error("the reply table could not be written");
    file.close();
    fProcess.setStandardErrorFile(fFolder.filePath(QStringLiteral("server.log")));
    fProcess.start(QStringLiteral("/usr/bin/python3"),
                   {TestSupportDir() + QStringLiteral("/rest_server.py"), file.fileName(), RecordFile()});
    fPort = AnnouncedPort(fProcess, "the REST server");
  }
  ~TTestRestServer()
  {
    fProcess.closeWriteChannel();
    if (!fProcess.waitForFinished(10000)) {
      fProcess.kill();
      fProcess.waitForFinished(5000);
    }
  }
  TTestRestServer(const TTestRestServer&) = delete;
  TTestRestServer& operator=(const TTestRestServer&) = delete;

  quint16 Port() const { return fPort; }
  // The server's base address, without a closing "/".
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(fPort); }

  // Every request so far, in the order of arrival.
  QList<TRequest> Requests() const
  {
    QList<TRequest> result;
    QFile file(RecordFile());
    if (!file.open(QIODevice::ReadOnly))
      return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (line.trimmed().isEmpty())
        continue;
      const QJsonObject entry = QJsonDocument::fromJson(line).object();
      TRequest request{entry.value(QStringLiteral("method")).toString(),
                       entry.value(QStringLiteral("path")).toString(),
                       {},
                       QByteArray::fromBase64(entry.value(QStringLiteral("body")).toString().toLatin1())};
      for (const QJsonValue& header : entry.value(QStringLiteral("headers")).toArray())
        request.Headers.append({header.toArray().at(0).toString(), header.toArray().at(1).toString()});
      result.append(request);
    }
    return result;
  }
  // The requests to `path`.
  QList<TRequest> Requests(const QString& path) const
  {
    QList<TRequest> result;
    for (const TRequest& request : Requests())
      if (request.Path == path)
        result.append(request);
    return result;
  }

private:
  QString RecordFile() const { return fFolder.filePath(QStringLiteral("requests.jsonl")); }

  QTemporaryDir fFolder;
  QProcess fProcess;
  quint16 fPort = 0;
};
