/*
 * Runs an FTP session as a series of libcurl transfers on one kept handle, whose open connection
 * is reused from step to step. Connect, ChangeDir and Upload each build a URL path and hand it to
 * Perform, which sets the options, runs the transfer and turns a failure into a German text. The
 * folder is remembered on this side only, already percent-encoded, and put in front of each
 * uploaded name. Settings such as the timeout and TLS are read afresh at every step.
 */
#include "platform/ftp/FtpUpload.h"

#include <QtCore/QFile>
#include <QtCore/QUrl>

#include "platform/http/CurlEasy.h"

namespace {

// Feeds the upload from the open QFile. A result of 0 tells libcurl that the file has ended, so a
// read error must return the abort code instead, or a truncated file would pass as complete.
size_t ReadFile(char* buffer, size_t size, size_t count, void* source)
{
  const qint64 read = static_cast<QFile*>(source)->read(buffer, qint64(size * count));
  return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

// The answer to the request is not wanted (a directory URL may list it).
size_t Discard(char*, size_t size, size_t count, void*)
{
  // Claims all bytes as taken; a smaller number would make libcurl fail the transfer with a write
  // error.
  return size * count;
}

// The path of a folder in an FTP URL: every character encoded except the separators; a leading
// "/" (an absolute folder) as "%2F", so that it reaches the server's CWD instead of being taken
// as the URL's own separator.
QString EncodedDir(const QString& dir)
{
  QString path = dir.trimmed();
  // The size check keeps a lone "/" from being cut down to nothing; "/out/daily/" becomes
  // "/out/daily".
  while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
    path.chop(1);
  if (path == QLatin1String("/"))
    return QStringLiteral("%2F");
  const bool absolute = path.startsWith(QLatin1Char('/'));
  // The leading "/" is cut off first because the encoding leaves separators alone. "/in/a b" is
  // encoded as "in/a b", giving "in/a%20b", and returns as "%2Fin/a%20b".
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(absolute ? path.mid(1) : path, "/"));
  return absolute ? QStringLiteral("%2F") + encoded : encoded;
}

QString ServerText(CURLcode code, const char* detail)
{
  return QString::fromUtf8(detail != nullptr && *detail != '\0' ? detail : curl_easy_strerror(code));
}

// The reason in the user's words, with what the server or the library said behind it.
QString ErrorText(CURLcode code, const char* detail, const QString& host)
{
  // Goes into the text either by arg() with both values in one pass or by plain joining, so a "%1"
  // inside the server's words is not taken for a marker.
  const QString server = ServerText(code, detail);
  switch (code) {
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
    return QStringLiteral("Das Zertifikat des FTP-Servers %1 konnte nicht bestätigt werden (%2). Hat der Server ein "
                          "Zertifikat einer eigenen Zertifizierungsstelle, tragen Sie deren Zertifikatsdatei in der "
                          "Einstellung Mail/CAFile ein.")
        .arg(host, server);
  case CURLE_USE_SSL_FAILED:
    return QStringLiteral("Der FTP-Server %1 bietet keine verschlüsselte Verbindung (AUTH TLS) an. Ohne "
                          "Verschlüsselung werden weder Anmeldung noch Dateien gesendet.")
        .arg(host);
  case CURLE_SSL_CONNECT_ERROR:
    return QStringLiteral("Die verschlüsselte Verbindung zum FTP-Server %1 kam nicht zustande (%2).").arg(host, server);
  case CURLE_LOGIN_DENIED:
    return QStringLiteral("Die Anmeldung wurde abgelehnt; Benutzername oder Passwort ist falsch (") + server
           + QStringLiteral(").");
  case CURLE_COULDNT_RESOLVE_HOST:
    return QStringLiteral("Der Server ") + host + QStringLiteral(" ist unbekannt (") + server + QStringLiteral(").");
  case CURLE_COULDNT_CONNECT:
    return QStringLiteral("Der Server ") + host + QStringLiteral(" ist nicht erreichbar (") + server
           + QStringLiteral(").");
  case CURLE_REMOTE_ACCESS_DENIED:
    return QStringLiteral("Das Verzeichnis gibt es auf dem Server nicht, oder der Zugriff wurde verweigert (") + server
           + QStringLiteral(").");
  case CURLE_UPLOAD_FAILED:
    return QStringLiteral("Der Server hat die Datei nicht angenommen (") + server + QStringLiteral(").");
  case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("Der Server antwortet nicht (") + server + QStringLiteral(").");
  default: return server;
  }
}

} // namespace

// The header only declares this type, so it needs no curl include. The destructor must stay below
// this definition, because unique_ptr needs the complete type to delete it.
struct TFtpUpload::TState
{
  // Null until the first Perform and again after Disconnect. It is a raw pointer that TState does
  // not free itself, hence the Disconnect call in the destructor.
  CURL* Handle = nullptr;
  char Detail[CURL_ERROR_SIZE] = {};
};

TFtpUpload::TFtpUpload(const QString& host, int port, const QString& user, const QString& password)
    : fState(std::make_unique<TState>()), fHost(host.trimmed()), fPort(port > 0 ? port : 21), fUser(user),
      fPassword(password)
{}

TFtpUpload::~TFtpUpload()
{
  Disconnect();
}

// An empty path without a body makes libcurl log in and transfer no file. The remembered folder is
// dropped, so uploads start in the login folder again.
bool TFtpUpload::Connect()
{
  fDir.clear();
  return Perform(QString(), false, QString());
}

// The folder counts from the login folder, not from the previous one: "a" followed by "b" leads to
// "b", not "a/b". On failure the earlier folder stays in force.
bool TFtpUpload::ChangeDir(const QString& dir)
{
  const QString encoded = EncodedDir(dir);
  // The closing "/" marks the whole path as a folder; without it libcurl would take the last part
  // for a file name.
  if (!Perform(encoded + QLatin1Char('/'), false, QString()))
    return false;
  fDir = encoded;
  return true;
}

bool TFtpUpload::Upload(const QString& localFile, const QString& remoteName)
{
  // Encoding keeps characters with a meaning in URLs inside the name: "Jan #1.csv" becomes
  // "Jan%20%231.csv", where a bare "#" would cut the rest off.
  const QString name = QString::fromLatin1(QUrl::toPercentEncoding(remoteName));
  return Perform(fDir.isEmpty() ? name : fDir + QLatin1Char('/') + name, true, localFile);
}

// May be called repeatedly. The remembered folder survives, so an Upload without a new Connect
// logs in again and still goes there.
void TFtpUpload::Disconnect()
{
  if (fState->Handle != nullptr) {
    curl_easy_cleanup(fState->Handle); // says QUIT on the open connection
    fState->Handle = nullptr;
  }
}

bool TFtpUpload::Perform(const QString& path, bool upload, const QString& localFile)
{
  fError.clear();
  if (fHost.isEmpty()) {
    fError = QStringLiteral("Es ist kein FTP-Server angegeben.");
    return false;
  }
  // Opened before libcurl is touched, so an unreadable file fails without any network traffic.
  // Steps that upload nothing leave it closed.
  QFile file(localFile);
  if (upload && !file.open(QIODevice::ReadOnly)) {
    fError =
        QStringLiteral("Die Datei ") + localFile + QStringLiteral(" kann nicht gelesen werden: ") + file.errorString();
    return false;
  }
  CurlEasy::GlobalInit();
  if (fState->Handle == nullptr) {
    fState->Handle = curl_easy_init();
    if (fState->Handle == nullptr) {
      fError = QStringLiteral("libcurl konnte nicht gestartet werden.");
      return false;
    }
  }
  CURL* handle = fState->Handle;
  // An IPv6 address needs brackets inside the address.
  const QString host = fHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + fHost + QLatin1Char(']') : fHost;
  const QByteArray url = (QStringLiteral("ftp://%1:%2/").arg(host).arg(fPort) + path).toUtf8();
  const QByteArray user = fUser.toUtf8();
  const QByteArray password = fPassword.toUtf8();
  const QByteArray caFile = CAFile.trimmed().toUtf8();
  fState->Detail[0] = '\0';
  curl_easy_setopt(handle, CURLOPT_URL, url.constData());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
  // explicit TLS once chosen is required, for the login and for every file
  curl_easy_setopt(handle, CURLOPT_USE_SSL, long(ExplicitTLS ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
    // Without this a certificate directory built into libcurl would still count beside the given
    // file.
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  }
  // one CWD to the whole folder, as the folder is written, then the file's own name
  curl_easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(handle, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long(TimeoutSeconds));
  curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(TimeoutSeconds));
  // a large file may take long; a transfer that stands still does not
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // With the default of 30, a transfer averaging under one byte a second for 30 seconds ends as a
  // timeout.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(TimeoutSeconds));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, fState->Detail);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
  // Both switches are set each time because the handle keeps the last step's values: an upload
  // must undo the folder step's "no body", and a folder step the upload.
  curl_easy_setopt(handle, CURLOPT_UPLOAD, upload ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_NOBODY, upload ? 0L : 1L);
  if (upload) {
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadFile);
    curl_easy_setopt(handle, CURLOPT_READDATA, &file);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
  }
  const CURLcode code = curl_easy_perform(handle);
  // The handle outlives this call but the QFile does not, so its pointer must go on success and
  // failure alike. The text already in Detail remains for ErrorText.
  curl_easy_setopt(handle, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) {
    // These codes come from ReadFile's abort, so the message names the local file rather than the
    // server.
    fError = code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_READ_ERROR
                 ? QStringLiteral("Die Datei ") + localFile + QStringLiteral(" kann nicht gelesen werden.")
                 : ErrorText(code, fState->Detail, fHost);
    return false;
  }
  return true;
}
