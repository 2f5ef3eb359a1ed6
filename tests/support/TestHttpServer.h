#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for tests that fetch pages: it listens on a free port in a
// thread of its own, so that a blocking client in the test's thread gets its answer, serves the
// pages a test gives it by path (404 for any other path) and keeps the paths it was asked for.
//
//   TTestHttpServer server;
//   server.Serve("/neu.html", "<html>...</html>");
//   HttpGet(server.Url("/neu.html"));

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QSemaphore>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

class TTestHttpServer : public QThread
{
public:
  struct TPage
  {
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "text/html; charset=utf-8";
    QByteArray Location; // for redirects (Status 301/302)
  };

  TTestHttpServer()
  {
    start();
    fReady.acquire();
  }
  ~TTestHttpServer() override
  {
    quit();
    wait();
  }
  TTestHttpServer(const TTestHttpServer&) = delete;
  TTestHttpServer& operator=(const TTestHttpServer&) = delete;

  quint16 Port() const { return fPort; }
  QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(fPort).arg(path); }

  void Serve(const QString& path, const QByteArray& body) { Serve(path, TPage{200, body, {}, {}}); }
  void Serve(const QString& path, TPage page)
  {
    if (page.ContentType.isEmpty())
      page.ContentType = "text/html; charset=utf-8";
    QMutexLocker lock(&fMutex);
    fPages.insert(path, page);
  }
  // The paths of the requests so far, in order.
  QStringList Requests() const
  {
    QMutexLocker lock(&fMutex);
    return fRequests;
  }

protected:
  void run() override
  {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    fPort = server.serverPort();
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    fReady.release();
    exec();
  }

private:
  void Answer(QTcpSocket* socket)
  {
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
      return;
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() > 1 ? QString::fromLatin1(words.at(1)) : QString();
    TPage page{404, "not found", "text/plain", {}};
    {
      QMutexLocker lock(&fMutex);
      fRequests.append(path);
      page = fPages.value(path, page);
    }
    QByteArray answer = "HTTP/1.0 " + QByteArray::number(page.Status) + " X\r\nContent-Type: " + page.ContentType
                        + "\r\nContent-Length: " + QByteArray::number(page.Body.size()) + "\r\n";
    if (!page.Location.isEmpty())
      answer += "Location: " + page.Location + "\r\n";
    socket->write(answer + "Connection: close\r\n\r\n" + page.Body);
    socket->disconnectFromHost();
  }

  QSemaphore fReady;
  quint16 fPort = 0;
  mutable QMutex fMutex;
  QHash<QString, TPage> fPages;
  QStringList fRequests;
};
