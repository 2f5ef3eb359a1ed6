#pragma once
// "Was gibt es Neues?": the news article of the product's version page, read from the address in
// Einstellungen/VersionsInfoURL (http(s): or file:). The user may stop the window from opening by
// itself again for this program version; that is remembered only when the page was shown. Without
// an address the window shows the program's own short note, and the start does not open it.

#include <QtWidgets/QDialog>

#include <memory>

class QCheckBox;
class QPushButton;
class QTextBrowser;
namespace Ui {
class VersionsInfoForm;
}

class TVersionsInfoForm : public QDialog
{
  Q_OBJECT

public:
  explicit TVersionsInfoForm(QWidget* parent = nullptr);
  ~TVersionsInfoForm() override;

  // The address of the version page from the settings.
  static QString PageUrl();
  // The text shown for a loaded page: the heading and the article of its blog block. Raises
  // ENoxError with the format message when the page has no such block.
  static QString ArticleHtml(const QString& page);
  // The text shown when the page could not be loaded or had no article.
  static QString ErrorHtml(const QString& error);
  // The text shown while no address is set: the program version and where the address goes.
  static QString OwnNoteHtml();
  // Whether the start of the program opens the window: only with an address to load.
  static bool OpensAtStart() { return !PageUrl().isEmpty(); }

  // Loads the page into the window; never raises. FOpenOK tells whether the article is shown.
  void LoadPage();
  // Ends the window; with the box ticked after a successful load the program version is kept as
  // "lastinfoversion".
  void OKButtonClick();
  // Closing the window in any other way ends it like the close button.
  void reject() override;

  bool FOpenOK = false;

  QTextBrowser* HTMLText() const;
  QCheckBox* NichtmehrCheckBox() const;
  QPushButton* OKButton() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::unique_ptr<Ui::VersionsInfoForm> fUi;
};
