/*
 * Makes two kinds of one-off libcurl calls: fetching an address and timing a connect. Each call
 * owns a fresh handle that is freed on return, so no connection carries over to the next. Ok is
 * set only at the very end; every earlier return leaves it false and fills Error.
 */
#include "platform/http/HttpGet.h"

#include "platform/http/CurlEasy.h"

#include <QtCore/QElapsedTimer>

THttpGetResult HttpGet(const QString& url, int timeoutMs)
{
  THttpGetResult result;
  CurlEasy::TCurl curl = CurlEasy::NewHandle();
  if (!curl) {
    result.Error = CurlEasy::StartFailedText();
    return result;
  }
  char detail[CURL_ERROR_SIZE] = {};
  const QByteArray address = url.toUtf8();
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.constData());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // A redirect may not lead to file:, so a web server cannot steer the fetch to a local file.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  // Turns a status of 400 or above into an error code, which the check after the transfer handles
  // like a failed connect.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // A limit of 30000 leaves 10000 for the connect; a limit of 5000 leaves all 5000.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(qMin(timeoutMs, 10000)));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(timeoutMs));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlEasy::AppendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.Body);
  const CURLcode code = curl_easy_perform(handle);
  // Read before the error check, so a failed fetch still reports its status, such as 404.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.Status);
  if (code != CURLE_OK) {
    // A transfer can break off midway; the part already collected is dropped.
    result.Body.clear();
    result.Error = CurlEasy::ErrorText(code, detail);
    return result;
  }
  result.Ok = true;
  return result;
}

TTcpConnectResult TcpConnectTime(const QString& host, int port, int timeoutMs)
{
  TTcpConnectResult result;
  CurlEasy::TCurl curl = CurlEasy::NewHandle();
  if (!curl) {
    result.Error = CurlEasy::StartFailedText();
    return result;
  }
  char detail[CURL_ERROR_SIZE] = {};
  // An IPv6 address needs brackets inside the address.
  const QString name = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
  const QByteArray address = QStringLiteral("http://%1:%2/").arg(name).arg(port).toUtf8();
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.constData());
  // Stops after the connect, so no HTTP request is sent; the scheme only serves to form a valid
  // URL.
  curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
  // The host itself is measured, never a proxy named in the environment.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  // Started after the set-up, so libcurl's initialisation is not counted, while looking up the
  // host name is.
  QElapsedTimer clock;
  clock.start();
  const CURLcode code = curl_easy_perform(handle);
  result.Milliseconds = clock.elapsed();
  if (code != CURLE_OK) {
    result.Error = CurlEasy::ErrorText(code, detail);
    return result;
  }
  result.Ok = true;
  return result;
}
