/*
 * Sends the JSON output of a run to the REST interface, one element at a time, and records what
 * came back. SendToAPI, which InstallGRIMREST hooks into the run, cuts the file into raw element
 * texts, checks them before the first post, posts the objects and writes a protocol next to the
 * output. The client logs in with the first post and reuses the token afterwards. A failed login
 * raises and ends the transfer, while a refused post returns false and the loop goes on. The
 * scanning functions work on JSON text instead of parsed objects, so elements go out byte for byte
 * as written; they rely on text a parser has already accepted.
 */
#include "documents/engine/GRIMRESTUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "platform/http/HttpPost.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QUrl>

namespace {

constexpr int kRestErrorLevel = 200;
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Returns the size of the text when only blanks remain, so callers have to compare with the size
// before they read a character.
qsizetype SkipBlanks(const QByteArray& text, qsizetype at)
{
  while (at < text.size() && IsBlank(text.at(at)))
    ++at;
  return at;
}

// Just past the JSON value that starts at `at`, in well-formed text.
qsizetype ValueEnd(const QByteArray& text, qsizetype at)
{
  // Depth counts the open brackets, and brackets inside strings are ignored. In {"a":[1]} it goes
  // 1, 2, 1, 0 and the result is 9, just past the last brace. A number or word has no closing sign
  // of its own and ends before a comma, a blank or the bracket of the enclosing value.
  int depth = 0;
  bool inString = false;
  for (qsizetype i = at; i < text.size(); ++i) {
    const char c = text.at(i);
    if (inString) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"') {
        inString = false;
        // A string inside an object or array ends only itself; at depth 0 it was the whole value.
        if (depth == 0)
          return i + 1;
      }
      continue;
    }
    switch (c) {
    case '"': inString = true; break;
    case '{':
    case '[': ++depth; break;
    case '}':
    case ']':
      if (depth == 0) // the end of the enclosing value: a number or word ends here
        return i;
      if (--depth == 0)
        return i + 1;
      break;
    case ',':
      if (depth == 0)
        return i;
      break;
    default:
      if (depth == 0 && IsBlank(c))
        return i;
    }
  }
  return text.size();
}

QByteArray WithoutByteOrderMark(const QByteArray& text)
{
  return text.startsWith(kByteOrderMark) ? text.mid(kByteOrderMark.size()) : text;
}

// QJsonDocument also accepts arrays, so a successful parse alone is not enough.
bool IsJsonObject(const QByteArray& text)
{
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  return error.error == QJsonParseError::NoError && document.isObject();
}

// A text as JSON string (Qt does the escaping).
QByteArray JsonString(const QString& text)
{
  // The text is wrapped in an array because QJsonDocument writes only arrays and objects at the
  // top level; cutting the first and last character removes the brackets again.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

// A reply object with the members StatusCode and StatusText added at its end.
QByteArray WithStatus(const QByteArray& object, long status, const QString& statusText)
{
  // Works only on text already known to be an object, where the last "}" is the closing one. With
  // status 404, {"a":1} becomes {"a":1,"StatusCode":404,"StatusText":"Not Found"}; an empty object
  // gets no leading comma, which would make it invalid.
  const qsizetype close = object.lastIndexOf('}');
  const bool empty = SkipBlanks(object, object.indexOf('{') + 1) == close;
  return object.left(close) + (empty ? "" : ",") + "\"StatusCode\":" + QByteArray::number(qint64(status))
         + ",\"StatusText\":" + JsonString(statusText) + object.mid(close);
}

bool IsSuccess(long status)
{
  return status >= 200 && status <= 299;
}

// Whether `url` stays on this computer: localhost or a loopback address (127.x.x.x, ::1).
bool IsLoopback(const QUrl& url)
{
  // Four groups of digits are required from start to end, so a host name that merely begins with
  // "127." does not count as this computer.
  static const QRegularExpression ipv4(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
  const QString host = url.host(); // an IPv6 address without its brackets, in its shortest form
  return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1")
         || ipv4.match(host).hasMatch();
}

// Why a login with user name and password to `url` is not sent: Basic authorisation in clear text
// to another computer would give the password to anyone on the way. Empty when it may be sent.
QString CleartextRefusal(const QString& url, const QString& user, const QString& password)
{
  const QUrl parsed(url);
  // Nothing is refused when user name and password are both blank; one of the two is enough to
  // require https or a loopback address.
  if ((user.trimmed().isEmpty() && password.trimmed().isEmpty())
      || parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 || IsLoopback(parsed))
    return QString();
  return QStringLiteral("Die Anmeldung an der REST-Schnittstelle %1 wurde nicht gesendet: Ohne https:// gingen "
                        "Benutzername und Passwort unverschlüsselt über das Netz. Bitte geben Sie eine "
                        "https://-Adresse an; unverschlüsselt wird nur an diesen Rechner (localhost, 127.0.0.1, ::1) "
                        "gesendet.")
      .arg(url);
}

QByteArray ReadOutput(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ENoxError(QStringLiteral("Die JSON-Datei ") + QDir::toNativeSeparators(path)
                    + QStringLiteral(" konnte nicht gelesen werden: ") + file.errorString());
  return file.readAll();
}

// Joins the entries as they are, so each must already be valid JSON. No entries give an empty
// "protocol" array.
void WriteProtocol(const QString& path, const QList<QByteArray>& entries)
{
  QByteArray protocol = "{\"protocol\":[";
  for (qsizetype i = 0; i < entries.size(); ++i)
    protocol += (i > 0 ? "," : "") + entries.at(i);
  protocol += "]}";
  const QByteArray bytes = kByteOrderMark + GRIMRESTJson::Formatted(protocol);
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
  // write leaves an existing protocol as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw ENoxError(QStringLiteral("Das REST-Protokoll ") + QDir::toNativeSeparators(path)
                    + QStringLiteral(" konnte nicht geschrieben werden: ") + file.errorString());
}

} // namespace

// ---- JSON text -----------------------------------------------------------------------------

namespace GRIMRESTJson {

// Cuts a JSON array into the raw texts of its elements. Parsing and writing them again would sort
// the members of each object by name. An empty array gives true with an empty list; anything that
// is not an array gives false.
bool ArrayElements(const QByteArray& input, QList<QByteArray>& elements)
{
  elements.clear();
  const QByteArray text = WithoutByteOrderMark(input);
  QJsonParseError error;
  // The whole text is parsed once just to check it, because ValueEnd and the loop below depend on
  // well-formed JSON.
  if (!QJsonDocument::fromJson(text, &error).isArray() || error.error != QJsonParseError::NoError)
    return false;
  qsizetype at = SkipBlanks(text, SkipBlanks(text, 0) + 1); // past "["
  // For [{"a":1}, 7] the first value runs from 1 to 8, the comma and the blank lead to 10, the
  // second value ends at 11, and the "]" there ends the loop.
  while (at < text.size() && text.at(at) != ']') {
    const qsizetype end = ValueEnd(text, at);
    elements << text.mid(at, end - at);
    at = SkipBlanks(text, end);
    if (at < text.size() && text.at(at) == ',')
      at = SkipBlanks(text, at + 1);
  }
  return true;
}

// Returns the raw text of a member, a string including its quotes, and empty bytes when the name
// is missing. Only the object's own members are compared, because nested values are stepped over
// whole. When a name occurs twice, the last one wins.
QByteArray MemberText(const QByteArray& object, const QString& name)
{
  QByteArray found;
  qsizetype at = SkipBlanks(object, SkipBlanks(object, 0) + 1); // past "{"
  while (at < object.size() && object.at(at) == '"') {
    const qsizetype keyEnd = ValueEnd(object, at);
    // Qt decodes the key, so that a name written with escapes still matches; the brackets are
    // needed because the parser expects an array or object.
    const QString key = QJsonDocument::fromJson("[" + object.mid(at, keyEnd - at) + "]").array().at(0).toString();
    at = SkipBlanks(object, SkipBlanks(object, keyEnd) + 1); // past ":"
    const qsizetype valueEnd = ValueEnd(object, at);
    if (key == name)
      found = object.mid(at, valueEnd - at);
    at = SkipBlanks(object, valueEnd);
    if (at < object.size() && object.at(at) == ',')
      at = SkipBlanks(object, at + 1);
  }
  return found;
}

// Two conditions must hold: the value fits into 64 bits and is written in plain digits. So 12 and
// -3 pass, while 12.0, 1e3, "12" in quotes and the empty text of a missing member do not.
bool IsWholeNumber(const QByteArray& value)
{
  static const QRegularExpression digits(QStringLiteral("^-?(0|[1-9][0-9]*)$"));
  bool fits = false;
  value.toLongLong(&fits);
  return fits && digits.match(QString::fromLatin1(value)).hasMatch();
}

// Indents JSON by two blanks per level without parsing it, so numbers and the order of members
// stay as they were. Blanks outside strings are dropped first: {"a":1,"b":[]} becomes four lines,
// with "b": [] on one of them. The input must be balanced JSON.
QByteArray Formatted(const QByteArray& json)
{
  QByteArray out;
  out.reserve(json.size() * 2);
  int level = 0;
  auto newLine = [&] {
    out += '\n';
    out += QByteArray(2 * level, ' ');
  };
  bool inString = false;
  for (qsizetype i = 0; i < json.size(); ++i) {
    const char c = json.at(i);
    if (inString) {
      out += c;
      // The character after a backslash is copied at once, so an escaped quote does not count as
      // the end of the string.
      if (c == '\\' && i + 1 < json.size())
        out += json.at(++i);
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
    case '"':
      inString = true;
      out += c;
      break;
    case '{':
    case '[': {
      const qsizetype next = SkipBlanks(json, i + 1);
      const char close = c == '{' ? '}' : ']';
      out += c;
      if (next < json.size() && json.at(next) == close) { // "{}" and "[]" stay on their line
        // Jumps to the closing bracket that was just written; otherwise the loop would meet it
        // again and lower the level once too often.
        out += close;
        i = next;
      } else {
        ++level;
        newLine();
      }
      break;
    }
    case '}':
    case ']':
      --level;
      newLine();
      out += c;
      break;
    case ',':
      out += c;
      newLine();
      break;
    case ':': out += ": "; break;
    default:
      if (!IsBlank(c))
        out += c;
    }
  }
  return out;
}

} // namespace GRIMRESTJson

// ---- REST client ---------------------------------------------------------------------------

TGRIMRESTClass::TGRIMRESTClass(const QString& aEndpoint, const QString& aUsername, const QString& aPassword,
                               const QString& aTokenResourceIdentifier)
    : fEndpoint(aEndpoint), fUsername(aUsername), fPassword(aPassword),
      fTokenResourceIdentifier(aTokenResourceIdentifier)
{}

// Joins address and resource with exactly one slash, however many either side brings: "api//" and
// "/token" give "api/token". Without a resource the address is returned unchanged apart from outer
// blanks.
QString TGRIMRESTClass::Url(const QString& aResource) const
{
  QString base = fEndpoint.trimmed();
  QString resource = aResource.trimmed();
  if (resource.isEmpty())
    return base;
  while (base.endsWith(QLatin1Char('/')))
    base.chop(1);
  while (resource.startsWith(QLatin1Char('/')))
    resource.remove(0, 1);
  return base + QLatin1Char('/') + resource;
}

namespace {

// Whether the reply is a JSON object with a success status; otherwise `aResponse` says what came:
// the transfer's error, the text that is no JSON object, or the object with its status.
bool JsonReplyAccepted(const THttpReply& reply, QString& aResponse)
{
  if (!reply.Ok) {
    aResponse = reply.Error;
    return false;
  }
  // Comes before the status check because WithStatus can extend only an object. An error page in
  // HTML therefore ends here, whatever its status, and is reported as status text plus body.
  if (!IsJsonObject(reply.Body)) {
    aResponse = reply.StatusText + QStringLiteral(" -> ") + QString::fromUtf8(reply.Body);
    return false;
  }
  if (!IsSuccess(reply.Status)) {
    aResponse = QString::fromUtf8(GRIMRESTJson::Formatted(WithStatus(reply.Body, reply.Status, reply.StatusText)));
    return false;
  }
  return true;
}

} // namespace

// Logs in and keeps the token. On success `aResponse` is the token itself, on failure the text to
// show. fToken is set only after the last check, so a failed login leaves it as it was.
bool TGRIMRESTClass::GetToken(QString& aResponse)
{
  if (fEndpoint.trimmed().isEmpty()) {
    aResponse = QStringLiteral("Die Vorlage nennt keine Adresse der REST-Schnittstelle.");
    return false;
  }
  // Has to be asked before HttpSend, since the first request already carries user name and
  // password.
  const QString refusal = CleartextRefusal(Url(fTokenResourceIdentifier), fUsername, fPassword);
  if (!refusal.isEmpty()) {
    aResponse = refusal;
    return false;
  }
  const QByteArray credentials = (fUsername.trimmed() + QLatin1Char(':') + fPassword.trimmed()).toUtf8();
  // The login is a POST without a body; the credentials travel in the Authorization header alone.
  const THttpReply reply = HttpSend(THttpMethod::Post, Url(fTokenResourceIdentifier),
                                    {{"Accept", "application/json"},
                                     {"Content-Type", "application/json"},
                                     {"Authorization", "Basic " + credentials.toBase64()}},
                                    QByteArray());
  if (!JsonReplyAccepted(reply, aResponse))
    return false;
  const QString formatted = QString::fromUtf8(GRIMRESTJson::Formatted(reply.Body));
  const QJsonValue data = QJsonDocument::fromJson(reply.Body).object().value(QStringLiteral("data"));
  // The reply has to look like {"data":{"token":"..."}}. Both levels are checked separately, and
  // the message contains the whole reply so that the missing part can be seen.
  if (!data.isObject()) {
    aResponse = QStringLiteral("Response enthält kein data Objekt.\r\n") + formatted;
    return false;
  }
  const QJsonValue token = data.toObject().value(QStringLiteral("token"));
  // an empty token would be asked for again with every post
  if (!token.isString() || token.toString().isEmpty()) {
    aResponse = QStringLiteral("Response enthält kein token Objekt.\r\n") + formatted;
    return false;
  }
  fToken = token.toString();
  aResponse = fToken;
  return true;
}

// Posts one object and logs in first when there is no token yet. The two kinds of failure differ
// on purpose of the caller's loop: a failed login raises, since no further post could succeed,
// while a failed request only returns false with the reason in `aResponse`.
bool TGRIMRESTClass::PostRestRequest(const QString& aResource, const QByteArray& aBody, QString& aResponse)
{
  aResponse.clear();
  if (fToken.isEmpty()) {
    QString reply;
    if (!GetToken(reply))
      throw ENoxError(QStringLiteral("Anmeldung bei REST API fehlgeschlagen.\r\n") + reply);
  }
  // The login stays outside this block, otherwise its exception would be turned into the failure
  // of a single post.
  try {
    return SendRequest(aResource,
                       {QStringLiteral("content-type=application/json"), QStringLiteral("access-token=") + fToken},
                       aResponse, QStringLiteral("POST"), aBody);
  } catch (const std::exception& error) {
    aResponse = ExceptionText(error);
    return false;
  }
}

bool TGRIMRESTClass::SendRequest(const QString& aResource, const QStringList& aHeaderLines, QString& aResponse,
                                 const QString& aMethod, const QByteArray& aBody)
{
  THttpHeaders headers{{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  // Each line is "name=value", cut at the first "=", so a token ending in "==" stays whole. A line
  // without "=" becomes a header with an empty value.
  for (const QString& line : aHeaderLines) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QByteArray name = line.left(equals).toUtf8();
    // A given header replaces the default of the same name in any case, so "content-type" does not
    // go out next to "Content-Type".
    headers.removeIf([&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, equals < 0 ? QByteArray() : line.mid(equals + 1).toUtf8()});
  }
  THttpMethod method = THttpMethod::Get;
  if (aMethod.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0) {
    QJsonParseError error;
    // The body is parsed only to reject a broken one before it is sent; what goes out is the
    // original text.
    const QJsonDocument body = QJsonDocument::fromJson(aBody, &error);
    if (error.error != QJsonParseError::NoError || !body.isObject()) {
      aResponse = QStringLiteral("Fehler: JSON Template konnte nicht richtig verarbeitet werden. ")
                  + (error.error != QJsonParseError::NoError ? error.errorString()
                                                             : QStringLiteral("Der Text ist kein JSON-Objekt."));
      return false;
    }
    method = THttpMethod::Post;
  } else if (aMethod.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0) {
    aResponse = QStringLiteral("Fehler: Aufruf mit nicht unterstützter REST-Methode.");
    return false;
  }
  const THttpReply reply = HttpSend(method, Url(aResource), headers, aBody);
  if (!JsonReplyAccepted(reply, aResponse))
    return false;
  aResponse = QString::fromUtf8(GRIMRESTJson::Formatted(reply.Body));
  return true;
}

// ---- the transfer of a run -----------------------------------------------------------------

bool SendToAPI(TGRIMQuery& query)
{
  // Starts with the text for success; the failing paths below replace it. A file with an empty
  // array keeps it and reports 0 of 0.
  query.fAPIOK = QStringLiteral("Übertragung erfolgreich");
  query.APITokenResourceIdentifier = kAPITokenResource;
  TGRIMRESTClass rest(query.APIEndpoint, query.APIUsername, query.APIPassword, kAPITokenResource);
  const QString protocolFile = GRIMOutputFile(query.fTempPath, QStringLiteral(".api.log.json"));
  // Ends the run with a message already shown: ErrorShown keeps callers from showing it a second
  // time. It returns false so that it can stand directly in a return.
  auto fail = [&](const QString& message) {
    query.ErrorMessage = message;
    query.ErrorShown = true;
    noxFormServices().ShowMessage(message);
    return false;
  };
  QList<QByteArray> entries;
  QStringList failures;
  int transferred = 0;
  int failed = 0;
  try {
    const QString jsonFile = GRIMOutputFile(query.fTempPath, QStringLiteral(".json"));
    QList<QByteArray> elements;
    if (!GRIMRESTJson::ArrayElements(ReadOutput(jsonFile), elements)) {
      // only a damaged file gets here: the JSON writer always writes an array
      query.fAPIOK = QStringLiteral("Übertragung fehlgeschlagen");
      const QString message = QStringLiteral("Die JSON-Datei ") + QDir::toNativeSeparators(jsonFile)
                              + QStringLiteral(" enthält kein JSON-Array; es wurde nichts übertragen.");
      query.AddLog(message, kRestErrorLevel);
      WriteProtocol(protocolFile, {});
      return fail(message);
    }
    // every element is checked before the first is posted, so a refused file sends nothing
    for (qsizetype i = 0; i < elements.size(); ++i) {
      // Elements that are not objects are neither checked nor posted nor counted, but the loop
      // below still enters them in the protocol, without a response.
      if (!elements.at(i).startsWith('{'))
        continue;
      if (!GRIMRESTJson::IsWholeNumber(
              GRIMRESTJson::MemberText(elements.at(i), QStringLiteral("booking_id_internal")))) {
        // The message counts from 1, so the element at index 2 is reported as "#3". The same text
        // serves as transfer status, log line and error message.
        query.fAPIOK = QStringLiteral("Feld booking_id_internal in Eintrag #") + QString::number(i + 1)
                       + QStringLiteral(" ist kein gültiges <integer> Feld");
        query.AddLog(query.fAPIOK, kRestErrorLevel);
        return fail(query.fAPIOK);
      }
    }
    // the requests block the window while they run
    const TnoxWaitCursor wait;
    for (const QByteArray& element : elements) {
      QByteArray entry = "{\"request\":" + element;
      if (element.startsWith('{')) {
        QString response;
        // A false result concerns this element only and the loop continues. A failed login raises
        // instead and leaves the loop for the catch below.
        if (rest.PostRestRequest(query.APIRequestResourceIdentifier, element, response)) {
          ++transferred;
        } else {
          ++failed;
          const QString line = QStringLiteral("Fehler bei der API-Übertragung der TB-Nr: ")
                               + QString::fromUtf8(GRIMRESTJson::MemberText(element, QStringLiteral("booking_id")));
          query.AddLog(line, kRestErrorLevel);
          failures << line;
          query.fAPIOK = QStringLiteral("Übertragung fehlgeschlagen");
        }
        const QByteArray reply = response.toUtf8();
        // A reply that is a JSON object is embedded as it is; any other text, such as a transfer
        // error, becomes a JSON string so that the protocol stays well-formed.
        entry += ",\"response\":" + (IsJsonObject(reply) ? reply : JsonString(response));
      }
      entries << entry + "}";
    }
  } catch (const std::exception& error) {
    const QString text = ExceptionText(error);
    query.AddLog(QStringLiteral("Fehler bei der Verbindung zur API: ") + text, kRestErrorLevel);
    query.fAPIOK = QStringLiteral("API Verbindung fehlgeschlagen");
    return fail(text);
  }
  const QString summary = QString::number(transferred) + QStringLiteral(" von ") + QString::number(transferred + failed)
                          + QStringLiteral(" Einsätzen wurden per API übertragen.");
  // Put at the front so that the log begins with the result, ahead of the lines added for single
  // failures.
  query.Log.prepend(summary);
  if (query.DBLog != nullptr)
    query.DBLog->Add(summary);
  // The loop has already set the status to failed; it is softened only when something got through.
  // With three objects and one failure the summary says 2 of 3 and the status "nur teilweise";
  // when all three fail, the status stays as it is.
  if (transferred > 0 && failed > 0)
    query.fAPIOK = QStringLiteral("Übertragung nur teilweise erfolgreich");
  // Has its own block because the posts are already done here: a failure to write is reported as
  // such and not as a failed connection.
  try {
    WriteProtocol(protocolFile, entries);
  } catch (const std::exception& error) {
    query.AddLog(ExceptionText(error), kRestErrorLevel);
    return fail(ExceptionText(error));
  }
  // a delivery that sent something opens no output afterwards: without this the user would not
  // learn how the transfer went
  QStringList message{summary};
  // One message holds the summary, a line for each failed element and the final status. The result
  // is true even when single posts failed; false is left to errors that ended the step itself.
  message << failures << query.fAPIOK;
  noxFormServices().ShowMessage(message.join(QLatin1Char('\n')));
  return true;
}

void InstallGRIMREST()
{
  // The run reaches the transfer only through this function pointer, so it has to be set before a
  // definition that uses the REST interface is run.
  TGRIMData::Instance().Steps.TransferAPI = &SendToAPI;
}
