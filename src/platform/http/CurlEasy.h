#pragma once
// The libcurl set-up that the HTTP, FTP and mail routines share: the one global initialisation,
// owning handles, the body collector and the error text in libcurl's words. Internal to
// src/platform.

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

struct TSlistDeleter
{
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TSlist = std::unique_ptr<curl_slist, TSlistDeleter>;

// Appends one line to the list; false when libcurl had no memory for it (the list stays whole).
inline bool Append(TSlist& list, const QByteArray& line)
{
  curl_slist* longer = curl_slist_append(list.get(), line.constData());
  if (longer == nullptr)
    return false;
  (void)list.release(); // the longer list starts with the same node
  list.reset(longer);
  return true;
}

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
