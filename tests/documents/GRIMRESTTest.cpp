// The transfer to the booking platform against a real REST server on 127.0.0.1 (rest_server.py):
// the login and its refusals, the whole-number check of booking_id_internal before anything is
// posted, posts that fail beside posts that pass, replies that are no JSON, the protocol file as
// it stands on disk, what the user is told (a box, or the start-up log in silent mode), and a
// definition run end to end through ExecRADO. The JSON text helpers it relies on are checked on
// their own with the texts that would trip a naive scanner.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/engine/GRIMRESTUnit.h"
#include "documents/outputs/JsonDataUnit.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/FormServicesUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/TestRestServer.h"

#include <gmock/gmock.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>

namespace {

using testing::HasSubstr;
using TReply = TTestRestServer::TReply;

// The path the login has to use. Prepare stores a different one in the query, so a request to this
// path shows that the stored one has no effect.
const QString kToken = QStringLiteral("/api/feature/token");
const QString kBookings = QStringLiteral("/api/bookings");
// The smallest reply that counts as a login: an object "data" with a text "token". Its value has
// to return in the access-token header of the posts.
const QByteArray kTokenReply = R"({"data":{"token":"tok-1"}})";

// A port on 127.0.0.1 where nobody listens: taken from the system, then given back.
quint16 ClosedPort()
{
  // Port 0 lets the system choose a free one. After close a connection there is refused, which
  // gives a failed connection without waiting for a timeout.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

// ---- the JSON text helpers -------------------------------------------------------------------

TEST(GRIMRESTJson, ElementsAndMembersAreCutFromTheTextAsTheyStand)
{
  // Holds what misleads a scanner that only counts brackets: a byte-order mark, a string with ], }
  // and an escaped quote, nested containers, and blanks around the commas.
  const QByteArray text = "\xEF\xBB\xBF [ {\"a\" : \"x]},\\\"\", \"b\":[1,{\"c\":2}] } ,12.50,\"s,t\" ,[ ],null,"
                          "-1e3 ]";
  QList<QByteArray> elements;
  ASSERT_TRUE(GRIMRESTJson::ArrayElements(text, elements));
  // Blanks around an element are dropped, those inside it stay, and 12.50 keeps its zero. The
  // extra parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(elements, (QList<QByteArray>{"{\"a\" : \"x]},\\\"\", \"b\":[1,{\"c\":2}] }", "12.50", "\"s,t\"", "[ ]",
                                         "null", "-1e3"}));

  // The list still holds the six elements from above when the first bad text is read, so the check
  // also shows that a failure empties it. Text after the closing bracket fails as well.
  for (const char* notAnArray : {"{\"a\":1}", "[1,", "", "12", "[1] x"}) {
    EXPECT_FALSE(GRIMRESTJson::ArrayElements(notAnArray, elements)) << notAnArray;
    EXPECT_TRUE(elements.isEmpty());
  }
  // An empty array is a success with an empty list; only the return value tells it from a failure.
  EXPECT_TRUE(GRIMRESTJson::ArrayElements(" [ ] ", elements));
  EXPECT_TRUE(elements.isEmpty());

  // "id" occurs four times: twice as a member of the object, once inside a string and once in a
  // nested object. Only the two outer ones count, and of those the last, 7.
  const QByteArray object = R"({"id":"{\"id\":1}","inner":{"id":2},"b\u00fcro":[3, 4],"id":7 ,"leer":""})";
  EXPECT_EQ(GRIMRESTJson::MemberText(object, QStringLiteral("id")), QByteArray("7")); // the last; not the nested one
  EXPECT_EQ(GRIMRESTJson::MemberText(object, QStringLiteral("büro")), QByteArray("[3, 4]")); // key read unescaped
  EXPECT_EQ(GRIMRESTJson::MemberText(object, QStringLiteral("leer")), QByteArray("\"\""));
  // A missing member gives a null array. An empty text gives its two quotes, so the caller can
  // tell the two apart.
  EXPECT_TRUE(GRIMRESTJson::MemberText(object, QStringLiteral("fehlt")).isNull());
  EXPECT_TRUE(GRIMRESTJson::MemberText("{}", QStringLiteral("id")).isNull());
}

TEST(GRIMRESTJson, AWholeNumberIsReadOnTheValuesText)
{
  // The check works on the characters, not on a parsed number. As doubles, 12 and 12.0 would be
  // the same, and 9007199254740993 (2^53 + 1) couldn't be held exactly. A leading zero, a lone
  // minus and quotes are refused too.
  const struct
  {
    const char* Value;
    bool Whole;
  } cases[] = {
      {"12", true},      {"-3", true},    {"0", true},     {"9007199254740993", true},
      {"\"12\"", false}, {"12.5", false}, {"12.0", false}, {"1e3", false},
      {"1E3", false},    {"-", false},    {"null", false}, {"true", false},
      {"", false},       {"[12]", false}, {"012", false},  {"99999999999999999999", false}, // beyond 64 bits
  };
  for (const auto& c : cases)
    EXPECT_EQ(GRIMRESTJson::IsWholeNumber(c.Value), c.Whole) << c.Value;
}

TEST(GRIMRESTJson, FormattingIndentsByTwoBlanksAndKeepsOrderAndNumbers)
{
  // The string contains comma, colon, brackets and an escaped quote, none of which may cause a
  // line break. The blank before "o" shows that spacing between tokens is replaced, not added to.
  const QByteArray compact = R"({"z":9007199254740993,"a":[12.50,{}],"s":"a,b:{c}\"[","leer":[], "o":{"k":null}})";
  // Empty containers stay on one line as {} and [], and there is no line end after the last brace.
  // The numbers are copied as text, so neither the long integer nor 12.50 changes.
  EXPECT_EQ(QString::fromUtf8(GRIMRESTJson::Formatted(compact)), QStringLiteral(R"({
  "z": 9007199254740993,
  "a": [
    12.50,
    {}
  ],
  "s": "a,b:{c}\"[",
  "leer": [],
  "o": {
    "k": null
  }
})"));
}

// ---- the transfer ----------------------------------------------------------------------------

class TGRIMRESTTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // JSON file and protocol both lie in this folder, so a test without it stops here.
    ASSERT_TRUE(fDir.isValid());
  }
  // The module is one object for the whole process, so what a test leaves in it would reach the
  // next one. The query is closed and the steps are reset before the base class takes down its
  // part.
  void TearDown() override
  {
    Module().RADOExportQuery().Close();
    Module().Steps = TGRIMSteps();
    // The end-to-end test installs lambdas that refer to its local list; they mustn't stay
    // installed after that list is gone.
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  static TGRIMData& Module() { return TGRIMData::Instance(); }

  // A run's query whose JSON output holds `json`, posting to `endpoint`.
  void Prepare(TGRIMQuery& query, const QString& endpoint, const QByteArray& json)
  {
    // Stands in for the output step of a run: the transfer reads its elements from this file, so
    // it has to be closed before SendToAPI is called.
    QFile file(JsonFile());
    // A fatal assertion returns only from this helper, not from the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();
    // The path also decides the name of the protocol: lauf.json leads to lauf.api.log.json in the
    // same folder.
    query.fTempPath = JsonFile();
    query.APIEndpoint = endpoint;
    query.APIRequestResourceIdentifier = kBookings;
    // The blanks around user and password have to be trimmed by the login, while the colon within
    // the password has to survive.
    query.APIUsername = QStringLiteral(" plattform ");
    query.APIPassword = QStringLiteral(" gehe:im ");
    query.APITokenResourceIdentifier = QStringLiteral("/anderswo/token"); // stored, and of no effect
  }

  QString JsonFile() const { return fDir.filePath(QStringLiteral("lauf.json")); }
  QString ProtocolFile() const { return fDir.filePath(QStringLiteral("lauf.api.log.json")); }

  // The protocol file read back; its byte-order mark is checked on the way.
  QJsonArray Protocol() const
  {
    // Checks the mark and the first lines as bytes, then cuts the three bytes of the mark off
    // before parsing. The EXPECTs don't end the test, so after a parse error the caller gets an
    // empty array and its own size check fails.
    const QByteArray bytes = ReadFileBytes(ProtocolFile());
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\n  \"protocol\": ["));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.mid(3), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object().value(QStringLiteral("protocol")).toArray();
  }

  QTemporaryDir fDir;
};

TEST_F(TGRIMRESTTest, TheLoginAsksWithBasicAuthorisationAndRefusesRepliesWithoutToken)
{
  // Response is one output for two purposes: the bare token on success, otherwise the text for the
  // user. With status 200 the text names the missing part and adds the reply laid out. An error
  // status gets StatusCode and StatusText added to the members of the reply, and a reply that
  // isn't JSON reads "OK -> " and the raw text.
  const struct
  {
    const char* Why;
    TReply Reply;
    bool Ok;
    QString Response;
  } cases[] = {
      {"token", {200, R"({"data":{"token":"tok-1","gueltig":60}})"}, true, QStringLiteral("tok-1")},
      {"no data",
       {200, R"({"result":"ok"})"},
       false,
       QStringLiteral("Response enthält kein data Objekt.\r\n{\n  \"result\": \"ok\"\n}")},
      {"data is no object",
       {200, R"({"data":"tok-1"})"},
       false,
       QStringLiteral("Response enthält kein data Objekt.\r\n{\n  \"data\": \"tok-1\"\n}")},
      {"no token",
       {200, R"({"data":{"tok":"x"}})"},
       false,
       QStringLiteral("Response enthält kein token Objekt.\r\n{\n  \"data\": {\n    \"tok\": \"x\"\n  }\n}")},
      {"token is no text",
       {200, R"({"data":{"token":5}})"},
       false,
       QStringLiteral("Response enthält kein token Objekt.\r\n{\n  \"data\": {\n    \"token\": 5\n  }\n}")},
      {"refused",
       {401, R"({"error":"denied"})", "application/json", "Unauthorized"},
       false,
       QStringLiteral("{\n  \"error\": \"denied\",\n  \"StatusCode\": 401,\n  \"StatusText\": \"Unauthorized\"\n}")},
      {"refused without members",
       {403, "{}"},
       false,
       QStringLiteral("{\n  \"StatusCode\": 403,\n  \"StatusText\": \"Forbidden\"\n}")},
      {"no JSON", {200, "<html>Wartung</html>", "text/html"}, false, QStringLiteral("OK -> <html>Wartung</html>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    // A new server for each case, so the count of one request below belongs to this case alone.
    TTestRestServer server({{kToken, {c.Reply}}});
    // The address ends with a slash and the resource starts with one; the path check below shows
    // that only one of them reaches the server.
    TGRIMRESTClass rest(server.Url() + QStringLiteral("/"), QStringLiteral(" plattform "), QStringLiteral(" gehe:im "),
                        kToken);
    QString response;
    EXPECT_EQ(rest.GetToken(response), c.Ok);
    EXPECT_EQ(response, c.Response);
    // After a refusal no token may remain, even if the reply had some text in its place.
    EXPECT_EQ(rest.Token(), c.Ok ? c.Response : QString());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).Method, QStringLiteral("POST"));
    EXPECT_EQ(requests.at(0).Path, kToken);
    // user and password trimmed, the colon inside the password kept
    EXPECT_EQ(requests.at(0).Header(QStringLiteral("Authorization")),
              QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("plattform:gehe:im").toBase64()));
    EXPECT_TRUE(requests.at(0).Body.isEmpty());
  }
}

TEST_F(TGRIMRESTTest, AFailedLoginOrConnectionFailsTheTransferAndTellsTheUser)
{
  // The login is answered with 200 but without a data object, so the status alone mustn't count as
  // a login.
  TTestRestServer server({{kToken, {{200, R"({"result":"ok"})"}}}});
  // Three ways to fail before the first post: a login reply without token, a port where nobody
  // listens, and no address at all. The heading shown is the same; for the closed port only the
  // heading is compared, as the rest is the text of the network error.
  const struct
  {
    QString Endpoint;
    const char* Shown;
  } cases[] = {
      {server.Url(), "Anmeldung bei REST API fehlgeschlagen.\r\nResponse enthält kein data Objekt.\r\n{\n"},
      {QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()), "Anmeldung bei REST API fehlgeschlagen.\r\n"},
      {QString(), "Anmeldung bei REST API fehlgeschlagen.\r\nDie Vorlage nennt keine Adresse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Endpoint.toStdString());
    // Created anew in each round, so exactly one message is expected each time.
    TFormServicesRecorder recorder;
    TGRIMQuery query;
    Prepare(query, c.Endpoint, R"([{"booking_id_internal":1,"booking_id":"B-1"}])");
    // A failed login makes the step itself fail. Single refused posts don't: there the result
    // stays true and only the status text tells.
    EXPECT_FALSE(SendToAPI(query));
    EXPECT_EQ(query.fAPIOK, QStringLiteral("API Verbindung fehlgeschlagen"));
    ASSERT_EQ(recorder.Messages.size(), 1);
    EXPECT_THAT(recorder.Messages.at(0).toStdString(), testing::StartsWith(c.Shown));
    // The same text reaches three places: the box, the log with a prefix, and ErrorMessage.
    // ErrorShown records that the user has already seen it.
    EXPECT_EQ(query.Log, QStringList{QStringLiteral("Fehler bei der Verbindung zur API: ") + recorder.Messages.at(0)});
    EXPECT_EQ(query.ErrorMessage, recorder.Messages.at(0));
    EXPECT_TRUE(query.ErrorShown);
    EXPECT_FALSE(QFileInfo::exists(ProtocolFile()));
  }
  // the token always comes from the fixed resource, never the stored one; nothing was posted
  const auto requests = server.Requests();
  // Of the three transfers only the first can reach this server, so one request is the full count.
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests.at(0).Path, kToken);
}

// User name and password go in clear text only to this computer. The requests to the other
// computer's address would reach the test server through the proxy that the environment names, as
// they would reach a server on the way: what arrives there is what would have left.
TEST_F(TGRIMRESTTest, BasicAuthorisationOverPlainHttpIsSentOnlyToThisComputer)
{
  // A client that goes through a proxy puts the whole address into the request line, which is why
  // the other computer's routes are keyed with the address and not only the path.
  TTestRestServer server({{kToken, {{200, kTokenReply}}},
                          {kBookings, {{200, R"({"ok":true})"}}},
                          {QStringLiteral("http://buchung.example.org") + kToken, {{200, kTokenReply}}},
                          {QStringLiteral("http://buchung.example.org") + kBookings, {{200, R"({"ok":true})"}}}});
  // qgetenv gives a null array for a variable that isn't set. The guard below relies on this to
  // remove such a variable again instead of leaving it empty.
  const QByteArray proxy = qgetenv("http_proxy");
  const QByteArray noProxy = qgetenv("no_proxy");
  qputenv("http_proxy", server.Url().toLatin1());
  // Requests to this computer go directly, so they arrive with the plain path and match the first
  // two routes.
  qputenv("no_proxy", "localhost,127.0.0.1,::1");
  // Runs on every way out, also when an ASSERT returns early; otherwise the tests after this one
  // would send through a proxy that no longer exists.
  const auto restore = qScopeGuard([&] {
    proxy.isNull() ? qunsetenv("http_proxy") : qputenv("http_proxy", proxy);
    noProxy.isNull() ? qunsetenv("no_proxy") : qputenv("no_proxy", noProxy);
  });
  const QString fremd = QStringLiteral("http://buchung.example.org");
  // MitAnmeldung says whether user and password are set, Gesendet whether requests may go out.
  // Only the combination of plain http, another computer and a login is held back; without a login
  // the same address is served.
  const struct
  {
    const char* Why;
    QString Endpoint;
    bool MitAnmeldung;
    bool Gesendet;
  } cases[] = {
      {"another computer by http", fremd, true, false},
      {"another computer by http, the scheme in capitals", QStringLiteral("HTTP://Buchung.Example.org/"), true, false},
      {"no user and no password to send", fremd, false, true},
      {"this computer by name", QStringLiteral("http://localhost:%1").arg(server.Port()), true, true},
      {"this computer by address", server.Url(), true, true},
  };
  // The server lives through all the cases and its list only grows, so each case is measured
  // against the count before it. The counts run 0, 0, 2, 4, 6.
  int vorher = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    TFormServicesRecorder recorder;
    TGRIMQuery query;
    Prepare(query, c.Endpoint, R"([{"booking_id_internal":1,"booking_id":"B-1"}])");
    if (!c.MitAnmeldung)
      query.APIUsername = query.APIPassword = QString();
    const bool ok = SendToAPI(query);
    const auto requests = server.Requests();
    if (c.Gesendet) {
      EXPECT_TRUE(ok) << recorder.Messages.join('|').toStdString();
      // A sent case adds two requests: the login and the single post.
      EXPECT_EQ(requests.size(), vorher + 2);
    } else {
      EXPECT_FALSE(ok);
      // Nothing at all may arrive, not even the login, because its header would already carry the
      // password.
      EXPECT_EQ(requests.size(), vorher);
      ASSERT_EQ(recorder.Messages.size(), 1);
      EXPECT_THAT(recorder.Messages.at(0).toStdString(),
                  testing::StartsWith("Anmeldung bei REST API fehlgeschlagen.\r\nDie Anmeldung an der "
                                      "REST-Schnittstelle "));
      // The message has to name the request that was held back and point to https as the way to
      // send it.
      EXPECT_THAT(recorder.Messages.at(0).toStdString(), HasSubstr("/api/feature/token wurde nicht gesendet"));
      EXPECT_THAT(recorder.Messages.at(0).toStdString(), HasSubstr("https://"));
    }
    vorher = requests.size();
  }
}

TEST_F(TGRIMRESTTest, ABookingIdThatIsNoWholeNumberStopsTheTransferBeforeAnyPost)
{
  TTestRestServer server({{kToken, {{200, kTokenReply}}}, {kBookings, {{200, R"({"ok":true})"}}}});
  // Six ways to miss a whole number: a text, a fraction, a whole value written with a point, an
  // exponent, null, and the field missing altogether.
  for (const char* value :
       {R"("booking_id_internal":"12")", R"("booking_id_internal":12.5)", R"("booking_id_internal":12.0)",
        R"("booking_id_internal":1e3)", R"("booking_id_internal":null)", R"("booking_nr":12)"}) {
    SCOPED_TRACE(value);
    TFormServicesRecorder recorder;
    TProtokoll log;
    TGRIMQuery query;
    query.DBLog = &log;
    // a good first element, something that is no object (not checked), then the bad one as #3
    Prepare(query, server.Url(),
            QByteArray(R"([{"booking_id_internal":12,"booking_id":"B-1"},"Kommentar",{"booking_id":"B-3",)") + value
                + "}]");
    EXPECT_FALSE(SendToAPI(query));
    // Entries are counted from 1, and the text in second place counts although it isn't checked,
    // so the bad object is #3.
    const QString message = QStringLiteral("Feld booking_id_internal in Eintrag #3 ist kein gültiges <integer> Feld");
    EXPECT_EQ(query.fAPIOK, message);
    // the user is told, not only the status text
    EXPECT_EQ(recorder.Messages, QStringList{message});
    EXPECT_EQ(query.Log, QStringList{message});
    EXPECT_EQ(log.Fehlerlevel(), 200);
    EXPECT_FALSE(QFileInfo::exists(ProtocolFile()));
  }
  // Checked after all six rounds: the check comes before the login too, so a bad third element
  // keeps the good first one from being sent.
  EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(TGRIMRESTTest, ThreeElementsWithOneRefusedPostTheirOwnTextWithOneLogin)
{
  // Replies of a route are used in turn. The two different tokens make it visible in the posts
  // which login they belong to, and the 500 in the middle shows that the third element is still
  // sent.
  TTestRestServer server({{kToken, {{200, R"({"data":{"token":"tok-1"}})"}, {200, R"({"data":{"token":"tok-2"}})"}}},
                          {kBookings,
                           {{200, R"({"ok":true})"},
                            {500, R"({"error":"Doppelte Buchung"})", "application/json", "Internal Server Error"},
                            {201, R"({"id":7})"}}}});
  // member order, a number beyond a double's precision, decimals as written and escapes are kept
  const QList<QByteArray> elements{
      R"({"booking_id_internal":9007199254740993,"booking_id":"B-1","titel":"Gr\u00fc\u00dfe \"A & B\"","betrag":12.50,"z":[1,{"x":null}]})",
      R"({"booking_id":"B-2","booking_id_internal":2})", R"({"booking_id_internal":-3,"booking_id":17,"leer":{}})"};
  TFormServicesRecorder recorder;
  TProtokoll log;
  TGRIMQuery query;
  query.DBLog = &log;
  // An earlier line in the log shows where the new ones go: the summary in front of it, the single
  // failures behind it.
  query.Log << QStringLiteral("frühere Zeile");
  Prepare(query, server.Url(), "[" + elements.join(",") + "]");
  EXPECT_TRUE(SendToAPI(query)); // single failed posts leave the step done; status and log tell them
  EXPECT_EQ(query.fAPIOK, QStringLiteral("Übertragung nur teilweise erfolgreich"));
  // B-2 stands in quotes because the log takes the text of the member as it is in the JSON, quotes
  // included.
  EXPECT_EQ(query.Log, (QStringList{QStringLiteral("2 von 3 Einsätzen wurden per API übertragen."),
                                    QStringLiteral("frühere Zeile"),
                                    QStringLiteral("Fehler bei der API-Übertragung der TB-Nr: \"B-2\"")}));
  // The box joins summary, failures and status with line breaks and leaves out the earlier log
  // line.
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("2 von 3 Einsätzen wurden per API übertragen.\n"
                                                          "Fehler bei der API-Übertragung der TB-Nr: \"B-2\"\n"
                                                          "Übertragung nur teilweise erfolgreich")});
  EXPECT_TRUE(log.Lines().contains(QStringLiteral("2 von 3 Einsätzen wurden per API übertragen.")));

  // One login serves all three posts; the same token is checked on each of them below.
  ASSERT_EQ(server.Requests(kToken).size(), 1);
  const auto posts = server.Requests(kBookings);
  ASSERT_EQ(posts.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(posts.at(i).Method, QStringLiteral("POST"));
    // Compared as bytes: each post carries its element cut from the file, not written anew from
    // parsed values.
    EXPECT_EQ(posts.at(i).Body, elements.at(i));
    EXPECT_EQ(posts.at(i).Header(QStringLiteral("access-token")), QStringLiteral("tok-1"));
    EXPECT_EQ(posts.at(i).Header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    EXPECT_EQ(posts.at(i).Header(QStringLiteral("Accept")), QStringLiteral("application/json"));
  }

  const QJsonArray protocol = Protocol();
  ASSERT_EQ(protocol.size(), 3);
  EXPECT_EQ(protocol.at(0)[QStringLiteral("response")].toObject(), (QJsonObject{{QStringLiteral("ok"), true}}));
  // For an error status the protocol holds the reply's own members plus the two status members,
  // the same form the login text uses.
  EXPECT_EQ(protocol.at(1)[QStringLiteral("response")].toObject(),
            (QJsonObject{{QStringLiteral("error"), QStringLiteral("Doppelte Buchung")},
                         {QStringLiteral("StatusCode"), 500},
                         {QStringLiteral("StatusText"), QStringLiteral("Internal Server Error")}}));
  // This booking_id is a number, not a text, and stays one in the protocol.
  EXPECT_EQ(protocol.at(2)[QStringLiteral("request")][QStringLiteral("booking_id")].toInt(), 17);
  // the request stands in the protocol as it was posted, only laid out
  const QString text = QString::fromUtf8(ReadFileBytes(ProtocolFile()));
  EXPECT_THAT(text.toStdString(), HasSubstr("      \"request\": {\n        \"booking_id_internal\": 9007199254740993,\n"
                                            "        \"booking_id\": \"B-1\",\n"
                                            "        \"titel\": \"Gr\\u00fc\\u00dfe \\\"A & B\\\"\",\n"
                                            "        \"betrag\": 12.50,\n"));

  // a new transfer logs in again
  TFormServicesRecorder again;
  TGRIMQuery second;
  Prepare(second, server.Url(), "[" + elements.at(0) + "]");
  EXPECT_TRUE(SendToAPI(second));
  const auto tokens = server.Requests(kToken);
  // Two logins for two transfers: the token isn't carried over from one call of SendToAPI to the
  // next.
  ASSERT_EQ(tokens.size(), 2);
  EXPECT_EQ(server.Requests(kBookings).last().Header(QStringLiteral("access-token")), QStringLiteral("tok-2"));
}

TEST_F(TGRIMRESTTest, RepliesThatAreNoJsonAreProtocolledAsTextAndEveryPostFails)
{
  // Besides an error page and plain text there is a valid JSON array with status 200. It fails as
  // well, so a post passes only if status and an object as reply come together.
  TTestRestServer server(
      {{kToken, {{200, kTokenReply}}},
       {kBookings,
        {{502, "<h1>weg</h1>", "text/html", "Bad Gateway"}, {200, "danke", "text/plain"}, {200, R"(["ok"])"}}}});
  TFormServicesRecorder recorder;
  TGRIMQuery query;
  Prepare(query, server.Url(),
          R"([{"booking_id_internal":1,"booking_id":"B-1"},{"booking_id_internal":2,"booking_id":"B-2"},)"
          R"({"booking_id_internal":3}])");
  // The result is true although no post passed, because the transfer itself was carried out. A
  // caller that wants to know the outcome has to look at fAPIOK.
  EXPECT_TRUE(SendToAPI(query));
  EXPECT_EQ(query.fAPIOK, QStringLiteral("Übertragung fehlgeschlagen"));
  // The third element has no booking_id, so its line ends after the colon; the field isn't
  // required for sending.
  EXPECT_EQ(query.Log, (QStringList{QStringLiteral("0 von 3 Einsätzen wurden per API übertragen."),
                                    QStringLiteral("Fehler bei der API-Übertragung der TB-Nr: \"B-1\""),
                                    QStringLiteral("Fehler bei der API-Übertragung der TB-Nr: \"B-2\""),
                                    QStringLiteral("Fehler bei der API-Übertragung der TB-Nr: ")}));
  ASSERT_EQ(recorder.Messages.size(), 1);
  EXPECT_TRUE(recorder.Messages.at(0).endsWith(QStringLiteral("\nÜbertragung fehlgeschlagen")));
  const QByteArray bytes = ReadFileBytes(ProtocolFile());
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  // The whole file is compared: two blanks per level, LF line ends, none after the last brace. A
  // reply that isn't an object is stored as a text with the status in front, so the quotes of
  // ["ok"] are escaped.
  EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), QStringLiteral("{\n"
                                                            "  \"protocol\": [\n"
                                                            "    {\n"
                                                            "      \"request\": {\n"
                                                            "        \"booking_id_internal\": 1,\n"
                                                            "        \"booking_id\": \"B-1\"\n"
                                                            "      },\n"
                                                            "      \"response\": \"Bad Gateway -> <h1>weg</h1>\"\n"
                                                            "    },\n"
                                                            "    {\n"
                                                            "      \"request\": {\n"
                                                            "        \"booking_id_internal\": 2,\n"
                                                            "        \"booking_id\": \"B-2\"\n"
                                                            "      },\n"
                                                            "      \"response\": \"OK -> danke\"\n"
                                                            "    },\n"
                                                            "    {\n"
                                                            "      \"request\": {\n"
                                                            "        \"booking_id_internal\": 3\n"
                                                            "      },\n"
                                                            "      \"response\": \"OK -> [\\\"ok\\\"]\"\n"
                                                            "    }\n"
                                                            "  ]\n"
                                                            "}"));
}

TEST_F(TGRIMRESTTest, AnEmptyArrayPostsNothingAndStillWritesItsProtocol)
{
  TTestRestServer server({{kToken, {{200, kTokenReply}}}});
  TFormServicesRecorder recorder;
  TGRIMQuery query;
  Prepare(query, server.Url(), "[]");
  EXPECT_TRUE(SendToAPI(query));
  // With nothing to send, zero of zero counts as a success, not as a failure.
  EXPECT_EQ(query.fAPIOK, QStringLiteral("Übertragung erfolgreich"));
  EXPECT_EQ(query.Log, QStringList{QStringLiteral("0 von 0 Einsätzen wurden per API übertragen.")});
  EXPECT_EQ(ReadFileBytes(ProtocolFile()), QByteArray("\xEF\xBB\xBF{\n  \"protocol\": []\n}"));
  EXPECT_TRUE(server.Requests().isEmpty()); // not even a login

  // a damaged output is no array: nothing goes out and the transfer fails
  TGRIMQuery damaged;
  // The closing bracket is missing, so the text can't be cut into elements. Unlike the empty array
  // this gives false, although the first object would be readable.
  Prepare(damaged, server.Url(), R"([{"booking_id_internal":1})");
  EXPECT_FALSE(SendToAPI(damaged));
  EXPECT_EQ(damaged.fAPIOK, QStringLiteral("Übertragung fehlgeschlagen"));
  // The recorder is shared with the empty transfer above, whose message comes first; hence last().
  EXPECT_THAT(recorder.Messages.last().toStdString(),
              HasSubstr("enthält kein JSON-Array; es wurde nichts übertragen."));
  EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(TGRIMRESTTest, InSilentModeTheOutcomeGoesToTheStartUpLog)
{
  TTestRestServer server(
      {{kToken, {{200, kTokenReply}}}, {kBookings, {{200, R"({"ok":true})"}, {409, R"({"error":"x"})"}}}});
  // The real services are installed instead of a recorder, since the choice between box and log is
  // what is tested.
  InstallShellFormServices();
  noxGlobals->SilentMode = true;
  TGRIMQuery query;
  Prepare(query, server.Url(),
          R"([{"booking_id_internal":1,"booking_id":"B-1"},{"booking_id_internal":2,"booking_id":"B-2"}])");
  const bool result = SendToAPI(query); // a box would block here
  // Mode and services are set back before the first check, so they are restored whatever the
  // checks find.
  noxGlobals->SilentMode = false;
  ResetFormServices();
  EXPECT_TRUE(result);
  // In the log the message is one line: the line breaks that the box shows have become blanks.
  EXPECT_TRUE(noxGlobals->ZRLog().contains(
      QStringLiteral("1 von 2 Einsätzen wurden per API übertragen. Fehler bei der API-Übertragung der TB-Nr: \"B-2\" "
                     "Übertragung nur teilweise erfolgreich")))
      << noxGlobals->ZRLog().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TGRIMRESTTest, ADefinitionWithUseAPIRunsEndToEndThroughExecRADO)
{
  TTestRestServer server({{kToken, {{200, kTokenReply}}}, {kBookings, {{200, R"({"ok":true})"}}}});
  InstallDocumentsServices();
  // Maps the columns of the statement to the names the platform expects. EinsatzID becomes
  // booking_id_internal, the field whose whole number is checked before sending.
  const QString jsonTemplate =
      QStringLiteral("<template><fields><field name=\"EinsatzID\" jsonname=\"booking_id_internal\"/>"
                     "<field name=\"TBAnzeige\" jsonname=\"booking_id\"/><field name=\"Titel\" jsonname=\"title\"/>"
                     "<field name=\"TerminVon\" jsonname=\"start\" datatype=\"date\"/></fields></template>");
  const int folder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) "
                                            "VALUES (0, 'Test') RETURNING RADOFolderID"));
  // UseJson is 0 while UseJsonTemplate and UseAPI are 1: the file is built from the template for
  // the transfer but isn't itself a wanted output. The password isn't part of the row.
  const int id = ExecSQL(
      QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseJson, UseJsonTemplate, "
                     "JsonTemplate, UseAPI, APIEndpoint, APIRequestResourceIdentifier, APIUsername, "
                     "TargetDir) VALUES ('Plattform', ?, ?, 0, 1, ?, 1, ?, ?, 'plattform', ?) RETURNING RADOQueryID"),
      {folder,
       QStringLiteral("SELECT EinsatzID, TBAnzeige, Titel, TerminVon FROM qryEinsatz ORDER BY EinsatzID LIMIT 3"),
       jsonTemplate, server.Url(), kBookings, fDir.filePath(QStringLiteral("buchungen.json"))});
  // the password is the workstation's
  DefinitionKennwoerterSetzen(id, {QString(), QStringLiteral("geheim")});
  // least(..., 3) mirrors the LIMIT 3 of the statement, so the expected count also fits a database
  // with fewer engagements.
  const int engagements = ExecSQLInt(QStringLiteral("SELECT least(count(*), 3) FROM qryEinsatz"));
  // Without any engagement the loop over the posts would check nothing.
  ASSERT_GT(engagements, 0);
  QStringList opened;
  // Both ways to open a file are replaced by a list, which has to be empty at the end.
  noxReportServices().OpenFile = [&](const QString& file) { opened << file; };
  noxReportServices().ShowPDF = [&](const QString& file) { opened << file; };
  TFormServicesRecorder recorder;
  TProtokoll log;
  QString path;
  ASSERT_TRUE(Module().ExecRADO(id, QStringLiteral("Plattform"), QString(), QString(), QString(), QString(), path,
                                QString(), QString(), QString(), true, true, QString(), noxReportForm::None, &log))
      << Module().LastErrorMessage().toStdString();

  // Without UseJson the JSON file is written for the transfer only: the protocol reaches the target
  // folder, the JSON file does not.
  EXPECT_FALSE(QFileInfo::exists(fDir.filePath(QStringLiteral("buchungen.json"))));
  const auto tokens = server.Requests(kToken);
  ASSERT_EQ(tokens.size(), 1);
  // Shows that the run took the API password from the workstation, as the row holds none.
  EXPECT_EQ(tokens.at(0).Header(QStringLiteral("Authorization")),
            QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("plattform:geheim").toBase64()));
  const auto posts = server.Requests(kBookings);
  ASSERT_EQ(posts.size(), engagements);
  for (int i = 0; i < engagements; ++i)
    EXPECT_TRUE(posts.at(i).Body.contains("\"title\":")) << posts.at(i).Body.toStdString();
  // The first member follows the first field of the template, so the order of the template decides
  // the order in the text.
  EXPECT_TRUE(posts.at(0).Body.startsWith("{\"booking_id_internal\":"));
  // The protocol takes its name from the target file, buchungen.json, even though that file itself
  // isn't delivered.
  const QByteArray protocol = ReadFileBytes(fDir.filePath(QStringLiteral("buchungen.api.log.json")));
  EXPECT_TRUE(protocol.startsWith("\xEF\xBB\xBF{"));
  // arg replaces both places of %1 at once, so with 3 engagements the line reads "3 von 3 ...".
  const QString summary = QStringLiteral("%1 von %1 Einsätzen wurden per API übertragen.").arg(engagements);
  EXPECT_TRUE(log.Lines().contains(summary));
  EXPECT_EQ(recorder.Messages, QStringList{summary + QStringLiteral("\nÜbertragung erfolgreich")});
  // a delivery that sent something opens nothing
  EXPECT_TRUE(opened.isEmpty());
}

} // namespace
