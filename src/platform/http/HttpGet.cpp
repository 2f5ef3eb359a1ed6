#include "platform/http/HttpGet.h"

#include <QtCore/QElapsedTimer>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

void GlobalInit()
{
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlDeleter
{
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using TCurl = std::unique_ptr<CURL, TCurlDeleter>;

size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
  static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
  return size * count;
}

QString ErrorText(CURLcode code, const char* detail)
{
  return QString::fromUtf8(detail && *detail ? detail : curl_easy_strerror(code));
}

} // namespace

THttpGetResult HttpGet(const QString& url, int timeoutMs)
{
  GlobalInit();
  THttpGetResult result;
  TCurl curl(curl_easy_init());
  if (!curl) {
    result.Error = QStringLiteral("libcurl konnte nicht gestartet werden.");
    return result;
  }
  char detail[CURL_ERROR_SIZE] = {};
  const QByteArray address = url.toUtf8();
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.constData());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(qMin(timeoutMs, 10000)));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(timeoutMs));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.Body);
  const CURLcode code = curl_easy_perform(handle);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.Status);
  if (code != CURLE_OK) {
    result.Body.clear();
    result.Error = ErrorText(code, detail);
    return result;
  }
  result.Ok = true;
  return result;
}

TTcpConnectResult TcpConnectTime(const QString& host, int port, int timeoutMs)
{
  GlobalInit();
  TTcpConnectResult result;
  TCurl curl(curl_easy_init());
  if (!curl) {
    result.Error = QStringLiteral("libcurl konnte nicht gestartet werden.");
    return result;
  }
  char detail[CURL_ERROR_SIZE] = {};
  // An IPv6 address needs brackets inside the address.
  const QString name = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
  const QByteArray address = QStringLiteral("http://%1:%2/").arg(name).arg(port).toUtf8();
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.constData());
  curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
  // The host itself is measured, never a proxy named in the environment.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  QElapsedTimer clock;
  clock.start();
  const CURLcode code = curl_easy_perform(handle);
  result.Milliseconds = clock.elapsed();
  if (code != CURLE_OK) {
    result.Error = ErrorText(code, detail);
    return result;
  }
  result.Ok = true;
  return result;
}
