#pragma once
// The libcurl set-up the HTTP routines of this folder share: the one global initialisation, an
// owning handle, the body collector and the error text in libcurl's words. Internal to
// src/platform/http.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace CurlEasy {

inline void GlobalInit()
{
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlDeleter
{
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using TCurl = std::unique_ptr<CURL, TCurlDeleter>;

// A fresh handle after the global initialisation; empty when libcurl could not make one.
inline TCurl NewHandle()
{
  GlobalInit();
  return TCurl(curl_easy_init());
}

inline const QString& StartFailedText()
{
  static const QString text = QStringLiteral("libcurl konnte nicht gestartet werden.");
  return text;
}

// CURLOPT_WRITEFUNCTION appending to the QByteArray given as CURLOPT_WRITEDATA.
inline size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
  static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
  return size * count;
}

// The error buffer's text when libcurl filled it, else the code's general text.
inline QString ErrorText(CURLcode code, const char* detail)
{
  return QString::fromUtf8(detail && *detail ? detail : curl_easy_strerror(code));
}

} // namespace CurlEasy
