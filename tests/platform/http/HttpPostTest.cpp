// Requests with a body through libcurl against a real REST server on 127.0.0.1: the body and the
// header lines arrive exactly as given, a server's error reply comes back with its status line,
// a redirect is not followed, and a header that would split the request is refused unsent.

#include "platform/http/HttpPost.h"
#include "support/TestRestServer.h"

#include <gtest/gtest.h>

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>

namespace {

TEST(HttpSend, PostsTheBodyAsGivenAndReturnsErrorRepliesWithTheirStatusLine)
{
  // The constructor call gives status, body and type; the target of the redirect is set on its
  // own.
  TTestRestServer::TReply redirect(302, "", "text/plain");
  redirect.Location = "/ok";
  TTestRestServer server({{QStringLiteral("/ok"), {{201, R"({"id":7})"}}},
                          {QStringLiteral("/kaputt"), {{500, "Fehler", "text/plain", "Etwas ging schief"}}},
                          {QStringLiteral("/weiter"), {redirect}}});
  // The key b before a, the trailing zero of 12.50 and the UTF-8 umlauts would not all survive a
  // body that is parsed and written anew, so the comparison below finds any such step.
  const QByteArray body = "{\"b\":12.50,\"a\":\"Grüße\"}";
  const THttpReply ok = HttpSend(THttpMethod::Post, server.Url() + QStringLiteral("/ok"),
                                 {{"Content-Type", "application/json"}, {"access-token", "t=1"}}, body);
  ASSERT_TRUE(ok.Ok) << ok.Error.toStdString();
  EXPECT_EQ(ok.Status, 201);
  EXPECT_EQ(ok.StatusText, QStringLiteral("Created"));
  EXPECT_EQ(ok.Body, QByteArray(R"({"id":7})"));

  const THttpReply failed = HttpSend(THttpMethod::Post, server.Url() + QStringLiteral("/kaputt"), {}, "{}");
  // Ok tells that a reply came back, not that the server agreed: a 500 is Ok here, and the caller
  // has to look at Status.
  ASSERT_TRUE(failed.Ok) << failed.Error.toStdString();
  EXPECT_EQ(failed.Status, 500);
  // The server's own wording, so StatusText has to come from the status line received and not from
  // a table of known codes.
  EXPECT_EQ(failed.StatusText, QStringLiteral("Etwas ging schief"));
  EXPECT_EQ(failed.Body, QByteArray("Fehler"));

  const THttpReply moved = HttpSend(THttpMethod::Post, server.Url() + QStringLiteral("/weiter"), {}, "{}");
  EXPECT_TRUE(moved.Ok);
  EXPECT_EQ(moved.Status, 302);

  const auto requests = server.Requests();
  // Three calls, three requests; a followed redirect would have added a fourth for /ok.
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests.at(0).Method, QStringLiteral("POST"));
  EXPECT_EQ(requests.at(0).Body, body);
  EXPECT_EQ(requests.at(0).Header(QStringLiteral("access-token")), QStringLiteral("t=1"));
  EXPECT_EQ(requests.at(0).Header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
  // libcurl can add "Expect: 100-continue" to a POST by itself and then holds the body back for an
  // interim reply; the request must come without it.
  EXPECT_TRUE(requests.at(0).Header(QStringLiteral("Expect")).isEmpty());
  EXPECT_EQ(requests.at(2).Path, QStringLiteral("/weiter")); // and not followed to "/ok"
}

TEST(HttpSend, RefusesHeadersThatSplitTheRequestAndReportsAFailedConnect)
{
  TTestRestServer server({{QStringLiteral("/ok"), {{200, "{}"}}}});
  // CR LF, a bare LF and a NUL byte are each refused with the same message. The length 3 is given
  // because the literal would otherwise end at the NUL.
  for (const QByteArray& value : {QByteArray("a\r\nX-Boese: 1"), QByteArray("a\nb"), QByteArray("a\0b", 3)}) {
    const THttpReply reply =
        HttpSend(THttpMethod::Post, server.Url() + QStringLiteral("/ok"), {{"access-token", value}}, "{}");
    EXPECT_FALSE(reply.Ok);
    EXPECT_NE(reply.Error.indexOf(QStringLiteral("Zeilenumbruch")), -1) << reply.Error.toStdString();
  }
  // The refusal comes before anything is sent, so the server has seen no request from the three
  // tries.
  EXPECT_TRUE(server.Requests().isEmpty());

  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  // Read while the probe still listens; after close() it would be 0.
  const quint16 port = probe.serverPort();
  probe.close();
  const THttpReply refused = HttpSend(THttpMethod::Post, QStringLiteral("http://127.0.0.1:%1/").arg(port), {}, "{}");
  EXPECT_FALSE(refused.Ok);
  EXPECT_FALSE(refused.Error.isEmpty());
  EXPECT_TRUE(refused.Body.isEmpty());
}

} // namespace
