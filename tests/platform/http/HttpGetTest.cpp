// Pages and files read through libcurl, served by a real HTTP server on 127.0.0.1, and the timed
// TCP connect that stands in for a ping.

#include "platform/http/HttpGet.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

namespace {

// A port on 127.0.0.1 where nobody listens: taken from the system, then given back.
quint16 ClosedPort()
{
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  // The number is read before close(), because a QTcpServer that no longer listens reports port 0.
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

TEST(HttpGet, ReadsPageAndFollowsRedirect)
{
  TTestHttpServer server;
  const QByteArray page = "<html><body>Grüße</body></html>";
  server.Serve(QStringLiteral("/neu.html"), page);
  // The target is a full address on the same server, so the redirect can be answered by the page
  // served above.
  server.Serve(QStringLiteral("/alt.html"), {302, {}, {}, server.Url(QStringLiteral("/neu.html")).toUtf8()});

  const THttpGetResult direct = HttpGet(server.Url(QStringLiteral("/neu.html")));
  EXPECT_TRUE(direct.Ok) << direct.Error.toStdString();
  EXPECT_EQ(direct.Body, page);
  EXPECT_EQ(direct.Status, 200);

  const THttpGetResult moved = HttpGet(server.Url(QStringLiteral("/alt.html")));
  EXPECT_TRUE(moved.Ok) << moved.Error.toStdString();
  EXPECT_EQ(moved.Body, page);
  // Two calls leave three requests: the direct one, then /alt.html and the /neu.html that its 302
  // points to.
  EXPECT_EQ(server.Requests(),
            QStringList({QStringLiteral("/neu.html"), QStringLiteral("/alt.html"), QStringLiteral("/neu.html")}));
}

TEST(HttpGet, FailuresCarryNoBodyAndSayWhy)
{
  TTestHttpServer server;
  // The 500 reply has a body of its own, so the check for an empty Body below shows that the text
  // of an error page is dropped and not handed on as content.
  server.Serve(QStringLiteral("/kaputt"), {500, "interner Fehler", "text/plain", {}});
  struct TCase
  {
    QString Url;
    QString ErrorPart;
  };
  // Two replies with an error status, a refused connect, a missing file and an address with the
  // ftp scheme. The ftp row names no text to look for, so it asks just for a failure with some
  // reason.
  const TCase cases[] = {
      {server.Url(QStringLiteral("/fehlt.html")), QStringLiteral("404")},
      {server.Url(QStringLiteral("/kaputt")), QStringLiteral("500")},
      {QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()), QStringLiteral("127.0.0.1")},
      {QStringLiteral("file:///gibt/es/nicht.html"), QStringLiteral("nicht.html")},
      {QStringLiteral("ftp://127.0.0.1/x"), QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Url.toStdString());
    const THttpGetResult result = HttpGet(c.Url);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Body.isEmpty());
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_TRUE(result.Error.contains(c.ErrorPart)) << result.Error.toStdString();
  }
}

TEST(HttpGet, ReadsFileAddress)
{
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("mit Leerzeichen.html"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<p>lokal</p>");
  // Closed before the read, since QFile may still hold the bytes in its buffer.
  file.close();

  // Fully encoded, the blank in the name becomes %20, so the file is found only if the address is
  // decoded again on the way to the disk.
  const THttpGetResult result = HttpGet(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
  EXPECT_TRUE(result.Ok) << result.Error.toStdString();
  EXPECT_EQ(result.Body, QByteArray("<p>lokal</p>"));
}

TEST(TcpConnectTime, ConnectsToListeningPortAndFailsOnClosedOne)
{
  TTestHttpServer server;
  const TTcpConnectResult open = TcpConnectTime(QStringLiteral("127.0.0.1"), server.Port());
  EXPECT_TRUE(open.Ok) << open.Error.toStdString();
  // Zero counts as a result: a connect on the loopback can take less than a millisecond.
  EXPECT_GE(open.Milliseconds, 0);
  // A bare connect sends no request.
  EXPECT_TRUE(server.Requests().isEmpty());

  const TTcpConnectResult closed = TcpConnectTime(QStringLiteral("127.0.0.1"), ClosedPort());
  EXPECT_FALSE(closed.Ok);
  EXPECT_FALSE(closed.Error.isEmpty());
}

} // namespace
