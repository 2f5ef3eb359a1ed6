#pragma once
// One FTP session through libcurl for the query engine's upload: connect and log in, change to a
// folder, store files under their names, all on one control connection, in the order the caller
// asks. Passive mode, binary transfers. Each step says in German why it failed, with the server's
// own words behind.
//
// Plain FTP sends login and files in clear text. With ExplicitTLS the session is FTPS: the plain
// connection is upgraded by AUTH TLS before the login, and files travel encrypted too; a server
// that offers no TLS gets neither login nor file, never a fall-back to clear text. The server's
// certificate and host name are checked against the system's trust store, or against the CA file
// given instead.
//
//   TFtpUpload ftp(host, port, user, password);
//   ftp.ExplicitTLS = true;
//   if (!ftp.Connect() || !ftp.ChangeDir(dir) || !ftp.Upload(file, name)) ... ftp.Error() ...

#include <QtCore/QString>

#include <memory>

class TFtpUpload
{
public:
  // Port 0 stands for the standard port 21.
  TFtpUpload(const QString& host, int port, const QString& user, const QString& password);
  ~TFtpUpload();
  TFtpUpload(const TFtpUpload&) = delete;
  TFtpUpload& operator=(const TFtpUpload&) = delete;

  // Connects and logs in.
  bool Connect();
  // Changes to `dir` as the server names it (relative to the login folder, or absolute with a
  // leading "/"); later uploads go there.
  bool ChangeDir(const QString& dir);
  // Stores the local file under `remoteName` in the current folder, replacing a file of that name.
  bool Upload(const QString& localFile, const QString& remoteName);
  // Ends the session (QUIT); the next step would connect anew.
  void Disconnect();

  // Why the last step failed; empty after a step that succeeded.
  const QString& Error() const { return fError; }

  // How long a step waits for the server before it gives up.
  int TimeoutSeconds = 30;
  // FTPS: TLS on the control and the data connection, required.
  bool ExplicitTLS = false;
  // Trusted in place of the system's trust store when set (FTPS only).
  QString CAFile;

private:
  struct TState;
  bool Perform(const QString& path, bool upload, const QString& localFile);

  std::unique_ptr<TState> fState;
  QString fHost;
  int fPort = 21;
  QString fUser;
  QString fPassword;
  QString fDir;
  QString fError;
};
