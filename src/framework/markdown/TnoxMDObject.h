#pragma once
// Converts a short Markdown text (headings, bullets, bold and italic, links, code lines, paragraphs,
// backslash escapes, web images) into the mini-HTML of the framework's HTML text controls, by an
// ordered list of regular-expression replacements. Web images become local files in a temporary
// folder of this object alone, so closing one view never removes the pictures of another.

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

class QTemporaryDir;

class TnoxMDObject
{
public:
  TnoxMDObject();
  ~TnoxMDObject();
  TnoxMDObject(const TnoxMDObject&) = delete;
  TnoxMDObject& operator=(const TnoxMDObject&) = delete;

  QString MDText;
  int FontSize = 9;
  // The converted text, computed on every read.
  QString MiniHTMLText();

  // Folder of this object's image files, with a trailing separator.
  QString TempFolder() const;
  static QString NotFoundImageName();

  // One caseless, multi-line replacement of every match.
  static QString RegexReplace(const QString& subject, const QString& pattern, const QString& replacement);
  QString HandleImageTags(const QString& subject);
  // Local file name for an image address: an empty file under a new unique name.
  QString HandleImage(const QString& url, const QString& key, const QString& extension);
  void CreateNotFoundImage();

private:
  std::unique_ptr<QTemporaryDir> fTempDir;
  QHash<QString, QString> fImages; // lower-case image path -> local file name
};
