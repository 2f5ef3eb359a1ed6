/*
 * Sends mail over SMTP through a single libcurl easy handle that the client keeps between calls,
 * so libcurl can reuse the open connection. Connect and Send both call Prepare, which copies the
 * public fields into handle options, and then Perform, which runs the transfer and turns a failure
 * into an ESmtpError with a German text. While a transfer runs, DebugLine passes the protocol
 * lines to OnLog and matches refusals to recipients. Send hands libcurl pointers to its own local
 * data and takes them off the handle before it returns. The static functions at the end encode
 * header texts, addresses, body and file names.
 */
#include "platform/mail/SmtpClient.h"

#include "platform/http/CurlEasy.h"
#include "platform/log/Logging.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <cstring>

using CurlEasy::TSlist;

namespace {

// A header line libcurl had no memory for fails the mail rather than sending it without the line.
void AppendLine(TSlist& list, const QByteArray& line)
{
  if (!CurlEasy::Append(list, line))
    throw ESmtpError(QStringLiteral("Für die Kopfzeilen der Mail ist nicht genug Speicher frei."));
}

// Owns a MIME tree, so that an exception thrown while Send builds it still frees it. Not copyable,
// because two owners would free the same tree twice.
struct TMime
{
  curl_mime* Mime = nullptr;
  TMime() = default;
  TMime(const TMime&) = delete;
  TMime& operator=(const TMime&) = delete;
  ~TMime() { curl_mime_free(Mime); }
};

// The complete mail text and how far libcurl has read it. It must outlive the transfer that reads
// from it.
struct TUpload
{
  QByteArray Data;
  qsizetype Position = 0;
};

// Called by libcurl until it returns 0, the end of the upload. With 100 bytes of data and a
// 64-byte buffer the calls return 64, 36 and 0.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user)
{
  auto* upload = static_cast<TUpload*>(user);
  const qsizetype n = qMin(qsizetype(size * count), upload->Data.size() - upload->Position);
  std::memcpy(buffer, upload->Data.constData() + upload->Position, size_t(n));
  upload->Position += n;
  return size_t(n);
}

// Claims to have taken everything, since a smaller count would make libcurl abort the transfer.
// Without a write function libcurl would print such output to stdout.
size_t DiscardOutput(char*, size_t size, size_t count, void*)
{
  return size * count;
}

// Control characters count as not plain, so a line break in a subject, display name or file name
// is encoded instead of ending the header line. An empty text is plain.
bool IsPlainAscii(const QString& text)
{
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E)
      return false;
  return true;
}

// The envelope form of an address. An empty one gives "<>", in SMTP the sender of mail that wants
// no bounces.
QByteArray AngleAddress(const QString& address)
{
  return '<' + address.trimmed().toUtf8() + '>';
}

} // namespace

struct TSmtpClient::TImpl
{
  CURL* Handle = nullptr;
  // libcurl writes its error text here during a transfer, so the buffer has to live as long as the
  // handle.
  char Detail[CURL_ERROR_SIZE] = {};
  QByteArray Url;
  QByteArray Host, User, Password, CAFile;
  // The recipient whose RCPT TO awaits its reply, for the refused-recipient line.
  QString PendingRecipient;
  // Lets the C callback reach OnLog. The pointer stays valid because the client can be neither
  // copied nor moved.
  const TSmtpClient* Owner = nullptr;

  ~TImpl()
  {
    if (Handle)
      curl_easy_cleanup(Handle);
  }
};

namespace {

// libcurl's debug callback, called during curl_easy_perform with the TImpl as user pointer. It has
// to return 0. Only protocol lines pass; transferred data and libcurl's own remarks are dropped.
int DebugLine(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
  if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
    return 0;
  auto* impl = static_cast<TSmtpClient::TImpl*>(user);
  if (!impl->Owner->OnLog)
    return 0;
  // One call may carry several lines. The break at the end leaves an empty last piece, which is
  // skipped below.
  const QList<QByteArray> lines = QByteArray(data, qsizetype(size)).split('\n');
  for (QByteArray line : lines) {
    while (line.endsWith('\r'))
      line.chop(1);
    if (line.isEmpty())
      continue;
    const QString text = QString::fromUtf8(line);
    if (type == CURLINFO_HEADER_OUT) {
      if (text.startsWith(QLatin1String("RCPT TO:"), Qt::CaseInsensitive)) {
        const qsizetype open = text.indexOf(QLatin1Char('<'));
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        impl->PendingRecipient = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : text.mid(8);
      }
      impl->Owner->OnLog(TSmtpLogKind::Command, text);
      continue;
    }
    impl->Owner->OnLog(TSmtpLogKind::Reply, text);
    // the last line of a reply has a blank after its code; a refusal starts with 4 or 5
    const bool lastLine = line.size() < 4 || line.at(3) == ' ';
    // In a reply of several lines such as "550-..." then "550 ...", the address stays pending
    // until the line with the blank, so a refusal is reported once.
    if (!impl->PendingRecipient.isEmpty() && lastLine) {
      if (line.startsWith('4') || line.startsWith('5'))
        impl->Owner->OnLog(
            TSmtpLogKind::RecipientError,
            QStringLiteral("Recipient error on address \"%1\", reason: %2").arg(impl->PendingRecipient, text));
      // Cleared after an acceptance too, or a later refusal, say of DATA, would be blamed on the
      // last recipient.
      impl->PendingRecipient.clear();
    }
  }
  return 0;
}

} // namespace

TSmtpClient::TSmtpClient() : fImpl(std::make_unique<TImpl>())
{
  fImpl->Owner = this;
}

TSmtpClient::~TSmtpClient()
{
  Disconnect();
}

// The check is needed because calling an empty std::function throws.
void TSmtpClient::Log(TSmtpLogKind kind, const QString& text) const
{
  if (OnLog)
    OnLog(kind, text);
}

// Runs before every transfer, so a changed host, port or timeout takes effect with the next
// Connect or Send. The handle is created only when there is none, as on first use or after
// Disconnect.
void TSmtpClient::Prepare()
{
  CurlEasy::GlobalInit();
  if (!fImpl->Handle)
    fImpl->Handle = curl_easy_init();
  if (!fImpl->Handle)
    throw ESmtpError(QStringLiteral("libcurl konnte nicht gestartet werden."));
  CURL* h = fImpl->Handle;
  const QString host = Host.trimmed();
  // an IPv6 address needs brackets inside the address
  const QString name = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
  const QString scheme = Security == TSmtpSecurity::ImplicitTLS ? QStringLiteral("smtps") : QStringLiteral("smtp");
  fImpl->Url = QStringLiteral("%1://%2:%3").arg(scheme, name).arg(Port).toUtf8();
  fImpl->User = UserName.trimmed().toUtf8();
  fImpl->Password = Password.toUtf8();
  fImpl->CAFile = CAFile.toUtf8();
  curl_easy_setopt(h, CURLOPT_URL, fImpl->Url.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // The star switches off every proxy, including one set in environment variables.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  // Keeps libcurl from using signals for timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, fImpl->Detail);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(TimeoutSeconds));
  // Limits the wait for a single reply. No limit is set for the transfer as a whole, so a large
  // attachment may take longer than TimeoutSeconds.
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(TimeoutSeconds));
  // TLS once chosen is required: a server that offers no STARTTLS gets neither login nor mail
  curl_easy_setopt(h, CURLOPT_USE_SSL, long(Security == TSmtpSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!fImpl->CAFile.isEmpty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, fImpl->CAFile.constData());
    // Otherwise libcurl's default certificate directory would still be trusted beside the given
    // file.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  if (!fImpl->User.isEmpty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, fImpl->User.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, fImpl->Password.constData());
  }
  // libcurl calls the debug function only in verbose mode.
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &DebugLine);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, fImpl.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &DiscardOutput);
}

// Runs the prepared transfer. A failure goes to OnLog and to the mail log category before it is
// thrown, so callers need not log it again.
void TSmtpClient::Perform()
{
  // libcurl may fail without filling the buffer. Emptied first, it cannot show an older error, and
  // the general text for the code is used instead.
  fImpl->Detail[0] = '\0';
  // A transfer that broke off after RCPT TO would otherwise leave its address to be matched with
  // the first reply of this one.
  fImpl->PendingRecipient.clear();
  const CURLcode code = curl_easy_perform(fImpl->Handle);
  if (code == CURLE_OK)
    return;
  const QString detail = QString::fromUtf8(fImpl->Detail[0] ? fImpl->Detail : curl_easy_strerror(code));
  Log(TSmtpLogKind::Error, detail);
  qCWarning(noxMailLog).noquote() << QStringLiteral("Mailserver") << Host.trimmed() << QStringLiteral("-") << detail;
  switch (code) {
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
    throw ESmtpError(QStringLiteral("Das Zertifikat des Mailservers %1 konnte nicht bestätigt werden (%2). Hat der "
                                    "Server ein Zertifikat einer eigenen Zertifizierungsstelle, tragen Sie deren "
                                    "Zertifikatsdatei in der Einstellung Mail/CAFile ein.")
                         .arg(Host.trimmed(), detail));
  case CURLE_USE_SSL_FAILED:
    throw ESmtpError(QStringLiteral("Der Mailserver %1 bietet keine verschlüsselte Verbindung (STARTTLS) an. Ohne "
                                    "Verschlüsselung werden weder Anmeldung noch E-Mail gesendet.")
                         .arg(Host.trimmed()));
  default: throw ESmtpError(detail);
  }
}

void TSmtpClient::Connect()
{
  Log(TSmtpLogKind::Connecting, QString());
  fConnected = false;
  try {
    Prepare();
    CURL* h = fImpl->Handle;
    // With neither recipients nor content libcurl sends a bare command instead of a mail.
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, nullptr);
    // Without a custom request libcurl would send HELP.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "NOOP");
    Perform();
  } catch (const ESmtpError&) {
    // Drops the handle, so the next attempt starts with a new one. The log then shows
    // Disconnecting and Disconnected after the error.
    Disconnect();
    throw;
  }
  fConnected = true;
  Log(TSmtpLogKind::Connected, QString());
}

// Connect need not come first, since libcurl opens a connection when none is there. Recipients and
// attachments are checked before the handle is touched, so a mail that fails these checks causes
// no network traffic.
void TSmtpClient::Send(const TSmtpMessage& message)
{
  QStringList recipients = message.To + message.Cc + message.Bcc;
  recipients.removeIf([](const QString& address) { return address.trimmed().isEmpty(); });
  if (recipients.isEmpty())
    throw ESmtpError(QStringLiteral("Die E-Mail hat keinen Empfänger."));
  for (const QString& path : message.Attachments) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
      throw ESmtpError(QStringLiteral("Der Anhang %1 kann nicht gelesen werden.").arg(path));
  }
  Prepare();
  CURL* h = fImpl->Handle;

  const auto joined = [](const QStringList& addresses) {
    QByteArrayList list;
    for (const QString& address : addresses)
      if (!address.trimmed().isEmpty())
        list.append(address.trimmed().toUtf8());
    return list.join(", ");
  };
  const QDateTime date = message.Date.isValid() ? message.Date : QDateTime::currentDateTime();
  const QString sender = message.FromAddress.trimmed();
  const qsizetype at = sender.lastIndexOf(QLatin1Char('@'));
  // The sender's domain forms the right side of the Message-ID. Each call makes a new ID, even for
  // the same message.
  const QString domain = at >= 0 ? sender.mid(at + 1) : QStringLiteral("localhost");
  QByteArrayList headers;
  headers.append("Date: " + date.toString(Qt::RFC2822Date).toLatin1());
  headers.append("From: " + EncodeAddress(message.FromName, sender));
  const QByteArray to = joined(message.To);
  // A mail with only Cc or Bcc recipients gets an empty address group here instead of an empty To
  // line.
  headers.append("To: " + (to.isEmpty() ? QByteArray("undisclosed-recipients:;") : to));
  const QByteArray cc = joined(message.Cc);
  if (!cc.isEmpty())
    headers.append("Cc: " + cc);
  headers.append("Subject: " + EncodeHeaderText(message.Subject));
  headers.append("Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + domain.toUtf8()
                 + '>');
  headers.append("X-Mailer: " + EncodeHeaderText(MailAgent));

  const QByteArray body = QuotedPrintable(message.Body.toUtf8());
  const QByteArray from = AngleAddress(sender);
  TSlist envelope;
  for (const QString& address : recipients)
    AppendLine(envelope, AngleAddress(address));
  // libcurl keeps pointers to the lists, the MIME tree and the upload without copying them. They
  // are therefore declared outside the branches and live until the transfer is over and release
  // has run.
  TSlist headerList;
  TMime mime;
  TUpload upload;
  TSlist bodyHeaders;
  std::vector<TSlist> partHeaders;
  if (message.Attachments.isEmpty()) {
    headers.append("MIME-Version: 1.0");
    headers.append("Content-Type: text/plain; charset=UTF-8");
    headers.append("Content-Transfer-Encoding: quoted-printable");
    // Without attachments the whole mail, headers included, goes up as one text; the empty line
    // separates headers and body.
    upload.Data = headers.join("\r\n") + "\r\n\r\n" + body;
    curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.Data.size()));
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  } else {
    // MIME-Version and the multipart Content-Type with its boundary are missing here because
    // libcurl adds them itself.
    for (const QByteArray& line : headers)
      AppendLine(headerList, line);
    mime.Mime = curl_mime_init(h);
    curl_mimepart* text = curl_mime_addpart(mime.Mime);
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    // The body is already encoded, so only the header is set. A curl_mime_encoder call would
    // encode it a second time.
    AppendLine(bodyHeaders, "Content-Transfer-Encoding: quoted-printable");
    // The 0 leaves the list with bodyHeaders; with 1 the MIME tree would free it as well.
    curl_mime_headers(text, bodyHeaders.get(), 0);
    for (const QString& path : message.Attachments) {
      curl_mimepart* part = curl_mime_addpart(mime.Mime);
      // Also catches a file that has vanished since the check above.
      if (curl_mime_filedata(part, QFile::encodeName(path).constData()) != CURLE_OK)
        throw ESmtpError(QStringLiteral("Der Anhang %1 kann nicht gelesen werden.").arg(path));
      curl_mime_encoder(part, "base64");
      TSlist list;
      AppendLine(list, "Content-Disposition: " + AttachmentDisposition(QFileInfo(path).fileName()));
      curl_mime_headers(part, list.get(), 0);
      // Keeps the list alive beyond this pass of the loop, as the part still points to it during
      // the transfer.
      partHeaders.push_back(std::move(list));
    }
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.Mime);
  }
  // Removes the NOOP that Connect left on the handle.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, envelope.get());
  // a refused recipient is logged; the others still get the mail
#if CURL_AT_LEAST_VERSION(8, 2, 0)
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT_ALLOWFAILS, 1L);
#else
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
#endif
  // The handle outlives this call, so its pointers to local data must go after success and failure
  // alike; a later transfer would otherwise follow them into freed memory.
  const auto release = [h] {
    curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, nullptr);
    curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
  };
  try {
    Perform();
  } catch (...) {
    release();
    throw;
  }
  release();
  // Also true without an earlier Connect, because the transfer opened the connection itself.
  fConnected = true;
}

// May be called repeatedly: without a handle it does nothing and logs nothing. Prepare makes a new
// handle when one is needed again.
void TSmtpClient::Disconnect()
{
  if (!fImpl->Handle)
    return;
  Log(TSmtpLogKind::Disconnecting, QString());
  // the cleanup says QUIT on an open connection
  curl_easy_cleanup(fImpl->Handle);
  fImpl->Handle = nullptr;
  fConnected = false;
  Log(TSmtpLogKind::Disconnected, QString());
}

// ---- the pieces of the message -------------------------------------------------------------------

QByteArray TSmtpClient::EncodeHeaderText(const QString& text)
{
  // Plain text containing "=?" is encoded too, since a mail reader could take it for an encoded
  // word.
  if (IsPlainAscii(text) && !text.contains(QLatin1String("=?")))
    return text.toLatin1();
  // encoded words of at most 45 bytes (60 Base64 characters), never splitting a character
  const QByteArray utf8 = text.toUtf8();
  QByteArrayList words;
  qsizetype start = 0;
  while (start < utf8.size()) {
    // Thirty "ä" are 60 bytes. Byte 45 is the second half of a character, so end moves back to 44:
    // the first word holds 22 characters, the next the remaining 8.
    qsizetype end = qMin(start + 45, utf8.size());
    while (end < utf8.size() && end > start && (uchar(utf8.at(end)) & 0xC0) == 0x80)
      --end;
    words.append("=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=");
    start = end;
  }
  // Readers drop the blank between neighbouring encoded words, so the text comes back unbroken.
  return words.join(' ');
}

QByteArray TSmtpClient::EncodeAddress(const QString& name, const QString& address)
{
  const QString trimmedName = name.trimmed();
  const QByteArray angle = AngleAddress(address);
  if (trimmedName.isEmpty())
    return address.trimmed().toUtf8();
  // Tested before the quoting below, because an encoded word is not recognised inside quotation
  // marks.
  if (!IsPlainAscii(trimmedName) || trimmedName.contains(QLatin1String("=?")))
    return EncodeHeaderText(trimmedName) + ' ' + angle;
  static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
  bool quote = false;
  for (QChar c : trimmedName)
    quote = quote || specials.contains(c);
  if (!quote)
    return trimmedName.toLatin1() + ' ' + angle;
  QByteArray quoted = trimmedName.toLatin1();
  // Backslashes come first; the other way round, those added before quotation marks would be
  // doubled again.
  quoted.replace('\\', "\\\\").replace('"', "\\\"");
  return '"' + quoted + "\" " + angle;
}

QByteArray TSmtpClient::QuotedPrintable(const QByteArray& utf8Text)
{
  static const char hex[] = "0123456789ABCDEF";
  QByteArray text = utf8Text;
  // The pair is replaced before the single CR, or each CRLF would become two line breaks.
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  QByteArray result;
  result.reserve(text.size() * 3 / 2);
  const QList<QByteArray> lines = text.split('\n');
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const QByteArray& line = lines.at(n);
    qsizetype column = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
      const uchar c = uchar(line.at(i));
      // A blank or tab at the end of a line may be lost on the way, so it is written as a code: "a
      // " becomes "a=20".
      const bool last = i == line.size() - 1;
      QByteArray token;
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
        token = QByteArray(1, char(c));
      else
        token = QByteArray{"=", 1} + hex[c >> 4] + hex[c & 15];
      // a soft line break keeps every line within 76 characters
      if (column + token.size() > 75) {
        // The limit of 75 leaves the 76th column for this "=". Tokens move to the next line whole:
        // at column 73 the three characters of "=C3" would reach 76, so the break comes first.
        result += "=\r\n";
        column = 0;
      }
      result += token;
      column += token.size();
    }
    // Breaks stand only between lines, so the text gains none at its end.
    if (n + 1 < lines.size())
      result += "\r\n";
  }
  return result;
}

// Names with a quotation mark or backslash take the percent form as well, which spares escaping
// them within the quotes. "Rücklauf.pdf" gives filename*=UTF-8''R%C3%BCcklauf.pdf.
QByteArray TSmtpClient::AttachmentDisposition(const QString& fileName)
{
  if (IsPlainAscii(fileName) && !fileName.contains(QLatin1Char('"')) && !fileName.contains(QLatin1Char('\\')))
    return "attachment; filename=\"" + fileName.toLatin1() + '"';
  return "attachment; filename*=UTF-8''" + fileName.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}
