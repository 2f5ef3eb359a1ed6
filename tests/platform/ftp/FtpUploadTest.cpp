// The FTP session against a real pyftpdlib server on 127.0.0.1: names that a URL would take apart
// arrive as they are written, a second upload replaces the first, nested folders relative and
// absolute, and the reasons of a closed port and of an unreadable local file (after which the
// session still uploads). FTPS against a server that requires TLS: its self-signed certificate is
// refused unless it is the CA file given, and a server without TLS gets neither login nor file.

#include "platform/ftp/FtpUpload.h"
#include "support/TestFiles.h"
#include "support/TestFtpServer.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>

namespace {

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

TEST(FtpUpload, NamesArriveAsWrittenAndASecondUploadReplacesTheFirst)
{
  TTestFtpServer server(QStringLiteral("lager"), QStringLiteral("geheim"));
  ASSERT_TRUE(QDir(server.Folder()).mkpath(QStringLiteral("a b/c#d")));
  QTemporaryDir lokal;
  // binary content: no line ends are converted
  const QByteArray inhalt("Zeile 1\r\nZeile 2\n\0\xff", 19);
  const QString datei = Write(lokal, QStringLiteral("quelle.bin"), inhalt);
  const QString neu = Write(lokal, QStringLiteral("neu.bin"), "neu");

  for (const QString& dir : {QStringLiteral("a b/c#d"), QStringLiteral("/a b/c#d/")}) {
    TFtpUpload ftp(QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("lager"), QStringLiteral("geheim"));
    ASSERT_TRUE(ftp.Connect()) << ftp.Error().toStdString();
    ASSERT_TRUE(ftp.ChangeDir(dir)) << dir.toStdString() << ": " << ftp.Error().toStdString();
    for (const QString& name : {QStringLiteral("Liste 50% #1?.bin"), QStringLiteral("Übersicht;2.bin")})
      ASSERT_TRUE(ftp.Upload(datei, name)) << name.toStdString() << ": " << ftp.Error().toStdString();
    ASSERT_TRUE(ftp.Upload(neu, QStringLiteral("Übersicht;2.bin"))) << ftp.Error().toStdString();
    ftp.Disconnect();
    const QDir ziel(QDir(server.Folder()).filePath(QStringLiteral("a b/c#d")));
    EXPECT_EQ(ReadFileBytes(ziel.filePath(QStringLiteral("Liste 50% #1?.bin"))), inhalt) << dir.toStdString();
    EXPECT_EQ(ReadFileBytes(ziel.filePath(QStringLiteral("Übersicht;2.bin"))), QByteArray("neu")) << dir.toStdString();
    EXPECT_EQ(QDir(server.Folder()).entryList(QDir::Files), QStringList()) << dir.toStdString();
  }
}

TEST(FtpUpload, AClosedPortAndAnUnreadableFileSayWhy)
{
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 closed = probe.serverPort();
  probe.close();
  TFtpUpload nobody(QStringLiteral("127.0.0.1"), closed, QStringLiteral("lager"), QStringLiteral("geheim"));
  EXPECT_FALSE(nobody.Connect());
  EXPECT_TRUE(nobody.Error().startsWith(QStringLiteral("Der Server 127.0.0.1 ist nicht erreichbar")))
      << nobody.Error().toStdString();

  TTestFtpServer server(QStringLiteral("lager"), QStringLiteral("geheim"));
  QTemporaryDir lokal;
  TFtpUpload ftp(QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("lager"), QStringLiteral("geheim"));
  ASSERT_TRUE(ftp.Connect()) << ftp.Error().toStdString();
  EXPECT_FALSE(ftp.Upload(lokal.filePath(QStringLiteral("fehlt.pdf")), QStringLiteral("fehlt.pdf")));
  EXPECT_TRUE(ftp.Error().contains(QStringLiteral("kann nicht gelesen werden"))) << ftp.Error().toStdString();
  EXPECT_FALSE(QFile::exists(QDir(server.Folder()).filePath(QStringLiteral("fehlt.pdf"))));
  // the session goes on
  EXPECT_TRUE(ftp.Upload(Write(lokal, QStringLiteral("da.pdf"), "%PDF"), QStringLiteral("da.pdf")));
  EXPECT_TRUE(ftp.Error().isEmpty());
  EXPECT_EQ(ReadFileBytes(QDir(server.Folder()).filePath(QStringLiteral("da.pdf"))), QByteArray("%PDF"));
}

TEST(FtpUpload, ExplicitTlsTrustsOnlyTheGivenCertificateAndNeverFallsBackToClearText)
{
  TTestFtpServer tls(QStringLiteral("lager"), QStringLiteral("geheim"), TTestFtpMode::ExplicitTLS);
  TTestFtpServer plain(QStringLiteral("lager"), QStringLiteral("geheim"));
  QTemporaryDir lokal;
  // larger than one TLS record, so that the data connection carries several
  QByteArray inhalt(70000, '\0');
  for (int i = 0; i < inhalt.size(); ++i)
    inhalt[i] = char(i * 7);
  const QString datei = Write(lokal, QStringLiteral("liste.pdf"), inhalt);
  const struct
  {
    const char* Why;
    const TTestFtpServer& Server;
    QString CAFile;
    const char* Fehler; // the start of the error; nullptr: the file arrives
  } faelle[] = {
      {"the server's certificate is the CA file", tls, tls.CertFile(), nullptr},
      {"a self-signed certificate without the CA file", tls, QString(),
       "Das Zertifikat des FTP-Servers 127.0.0.1 konnte nicht bestätigt werden"},
      {"a server that offers no TLS", plain, tls.CertFile(),
       "Der FTP-Server 127.0.0.1 bietet keine verschlüsselte Verbindung (AUTH TLS) an."},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Why);
    TFtpUpload ftp(QStringLiteral("127.0.0.1"), fall.Server.Port(), QStringLiteral("lager"), QStringLiteral("geheim"));
    ftp.ExplicitTLS = true;
    ftp.CAFile = fall.CAFile;
    const bool ok = ftp.Connect() && ftp.Upload(datei, QStringLiteral("liste.pdf"));
    ftp.Disconnect();
    const QString angekommen = QDir(fall.Server.Folder()).filePath(QStringLiteral("liste.pdf"));
    if (fall.Fehler == nullptr) {
      EXPECT_TRUE(ok) << ftp.Error().toStdString();
      EXPECT_EQ(ReadFileBytes(angekommen), inhalt);
      QFile::remove(angekommen);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ftp.Error().startsWith(QString::fromUtf8(fall.Fehler))) << ftp.Error().toStdString();
    EXPECT_FALSE(QFile::exists(angekommen));
  }
}

} // namespace
