#pragma once
// Takes the place of the desktop for one URL scheme while it lives and keeps what was opened.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

class TUrlCatcher : public QObject
{
  Q_OBJECT

public:
  explicit TUrlCatcher(const QString& scheme) : fScheme(scheme)
  {
    QDesktopServices::setUrlHandler(fScheme, this, "Open");
  }
  ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(fScheme); }

  QList<QUrl> Opened;

public Q_SLOTS:
  void Open(const QUrl& url) { Opened.append(url); }

private:
  QString fScheme;
};
