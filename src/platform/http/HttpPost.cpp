/*
 * Sends one GET or POST and returns whatever the server answers. The headers are checked and
 * collected first, so a bad one ends the call before a handle exists. During the transfer one
 * callback picks the reason phrase from the header lines while another gathers the body, both
 * writing straight into the reply.
 */
#include "platform/http/HttpPost.h"

#include "platform/http/CurlEasy.h"

namespace {

// A line break would end the header early and start another one; a NUL would cut it short, as
// libcurl takes each line as a C string.
bool SplitsLines(const QByteArray& text)
{
  return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

// Keeps the reason phrase of the last status line ("HTTP/1.1 500 Internal Server Error").
size_t ReadHeaderLine(char* data, size_t size, size_t count, void* target)
{
  const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
  if (line.startsWith("HTTP/")) {
    // In "HTTP/1.1 404 Not Found" the spaces at 8 and 12 enclose the code, and the rest is the
    // reason. "HTTP/2 200" has no second space and gives an empty text. A later status line
    // overwrites an earlier one, so an interim reply leaves no trace.
    const qsizetype code = line.indexOf(' ');
    const qsizetype reason = code < 0 ? -1 : line.indexOf(' ', code + 1);
    *static_cast<QString*>(target) = reason < 0 ? QString() : QString::fromLatin1(line.mid(reason + 1));
  }
  return size * count;
}

} // namespace

THttpReply HttpSend(THttpMethod method, const QString& url, const THttpHeaders& headers, const QByteArray& body,
                    int timeoutMs)
{
  THttpReply reply;
  // Declared before the handle and therefore destroyed after it; libcurl does not copy the list,
  // which must last through the transfer.
  CurlEasy::TSlist lines;
  for (const auto& [name, value] : headers) {
    if (name.trimmed().isEmpty() || SplitsLines(name) || SplitsLines(value)) {
      reply.Error = QStringLiteral("Die Kopfzeile \"%1\" der Anfrage enthält einen Zeilenumbruch oder ist leer; "
                                   "die Anfrage wurde nicht gesendet.")
                        .arg(QString::fromUtf8(name));
      return reply;
    }
    // "Name;" is libcurl's way to send a header with an empty value
    if (!CurlEasy::Append(lines, value.isEmpty() ? QByteArray(name + ';') : QByteArray(name + ": " + value))) {
      reply.Error = CurlEasy::StartFailedText();
      return reply;
    }
  }
  // no "Expect: 100-continue" pause before larger bodies
  if (!CurlEasy::Append(lines, "Expect:")) {
    reply.Error = CurlEasy::StartFailedText();
    return reply;
  }

  CurlEasy::TCurl curl = CurlEasy::NewHandle();
  if (!curl) {
    reply.Error = CurlEasy::StartFailedText();
    return reply;
  }
  char detail[CURL_ERROR_SIZE] = {};
  const QByteArray address = url.toUtf8();
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.constData());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(qMin(timeoutMs, 10000)));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(timeoutMs));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, lines.get());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &ReadHeaderLine);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reply.StatusText);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlEasy::AppendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.Body);
  // An empty POST needs these options too, or it would go out as a GET. The explicit size lets a
  // body contain NUL bytes. libcurl keeps only the pointer, so the body must stay unchanged until
  // the transfer ends.
  if (method == THttpMethod::Post || !body.isEmpty()) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.constData());
  }
  // Setting a body has switched the request to POST; this puts GET back as the method name while
  // the body still goes along.
  if (method == THttpMethod::Get && !body.isEmpty())
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
  const CURLcode code = curl_easy_perform(handle);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.Status);
  if (code != CURLE_OK) {
    // Clears what arrived before the failure, so a broken-off reply is not mistaken for a whole
    // one.
    reply.Body.clear();
    reply.StatusText.clear();
    reply.Error = CurlEasy::ErrorText(code, detail);
    return reply;
  }
  if (reply.StatusText.isEmpty()) // HTTP/2 status lines carry no reason phrase
    reply.StatusText = QStringLiteral("HTTP %1").arg(reply.Status);
  // Does not depend on the status: a 500 or an unfollowed redirect also counts as a reply, and the
  // caller must look at Status.
  reply.Ok = true;
  return reply;
}
