#pragma once
// Takes the place of the desktop for the URL schemes while it lives and keeps what was opened.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

class TUrlCatcher : public QObject
{
  Q_OBJECT

public:
  explicit TUrlCatcher(const QString& scheme) : TUrlCatcher(QStringList{scheme}) {}
  explicit TUrlCatcher(const QStringList& schemes) : fSchemes(schemes)
  {
    for (const QString& scheme : fSchemes)
      QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~TUrlCatcher() override
  {
    for (const QString& scheme : fSchemes)
      QDesktopServices::unsetUrlHandler(scheme);
  }

  QList<QUrl> Opened;

public Q_SLOTS:
  void Open(const QUrl& url) { Opened.append(url); }

private:
  QStringList fSchemes;
};
