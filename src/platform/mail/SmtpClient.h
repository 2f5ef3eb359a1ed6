#pragma once
// The SMTP client every mail of the program goes through, on libcurl. It connects with or without
// TLS (implicit on connect, or STARTTLS that the server must offer: never a fall-back to clear
// text), logs in when a user is given, and sends one MIME message at a time: sender with display
// name, To and Cc in the headers, Bcc only in the envelope, texts in UTF-8 (RFC 2047 in headers,
// quoted-printable in the body), attachments in base64 named after their file (RFC 2231).
//
// The server's certificate and host name are checked against the system's trust store, or against
// the CA file given instead. Commands, replies, errors and refused recipients go to the log
// callback; a refused recipient does not stop the mail for the others.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

enum class TSmtpSecurity {
  None,       // clear text
  StartTLS,   // clear-text connect, then STARTTLS, which the server must offer
  ImplicitTLS // TLS from the first byte (smtps)
};

enum class TSmtpLogKind {
  Connecting,
  Connected,
  Disconnecting,
  Disconnected,
  Command,       // a line the client sent
  Reply,         // a line the server answered
  Error,         // a failure of the connection or the transfer
  RecipientError // a recipient the server refused; the text names the address and the reply
};

struct TSmtpMessage
{
  QString FromAddress;
  QString FromName;
  QStringList To;
  QStringList Cc;
  QStringList Bcc; // envelope only: never in the headers
  QString Subject;
  QString Body;            // sent as UTF-8 text/plain, quoted-printable
  QStringList Attachments; // file paths; none gives a plain text mail, else multipart/mixed
  QDateTime Date;          // the current time when not set
};

class ESmtpError : public std::runtime_error
{
public:
  explicit ESmtpError(const QString& message) : std::runtime_error(message.toStdString()), fMessage(message) {}
  const QString& Message() const { return fMessage; }

private:
  QString fMessage;
};

class TSmtpClient
{
public:
  TSmtpClient();
  ~TSmtpClient(); // disconnects
  TSmtpClient(const TSmtpClient&) = delete;
  TSmtpClient& operator=(const TSmtpClient&) = delete;

  QString Host;
  int Port = 25;
  TSmtpSecurity Security = TSmtpSecurity::None;
  QString UserName; // login only when not empty; libcurl picks the method the server offers
  QString Password;
  QString MailAgent = QStringLiteral("Mirandol"); // the X-Mailer header
  int TimeoutSeconds = 30;                        // for the connect and for every reply
  QString CAFile;                                 // trusted in place of the system's trust store when set
  std::function<void(TSmtpLogKind kind, const QString& text)> OnLog;

  // Connects, greets, upgrades to TLS and logs in, by a transfer that sends NOOP only. Raises
  // ESmtpError with the reason.
  void Connect();
  bool Connected() const { return fConnected; }
  // Sends the message, on the open connection when there is one. Raises ESmtpError when the server
  // took it for nobody or the transfer failed; a recipient refused among others is only logged.
  void Send(const TSmtpMessage& message);
  // Says goodbye (QUIT) and closes the connection; nothing when not connected.
  void Disconnect();

  // The pieces of the message, public for their tests.
  static QByteArray EncodeHeaderText(const QString& text); // RFC 2047 where needed, folded
  static QByteArray EncodeAddress(const QString& name, const QString& address);
  static QByteArray QuotedPrintable(const QByteArray& utf8Text);    // CRLF line ends, 76 columns
  static QByteArray AttachmentDisposition(const QString& fileName); // RFC 2231 for non-ASCII names

  struct TImpl; // libcurl's side; public only for its callbacks

private:
  void Log(TSmtpLogKind kind, const QString& text) const;
  void Prepare();
  void Perform();

  std::unique_ptr<TImpl> fImpl;
  bool fConnected = false;
};
