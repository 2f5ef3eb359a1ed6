#pragma once
// A read-only view of a Markdown text: the text is converted to mini-HTML by its own TnoxMDObject and
// shown as rich text; the vertical scroll bar is enabled only when the text is taller than the view.

#include <QtWidgets/QTextBrowser>

#include <memory>

class TnoxMDObject;

class TnoxMDText : public QTextBrowser
{
  Q_OBJECT
public:
  explicit TnoxMDText(QWidget* parent = nullptr);
  ~TnoxMDText() override;

  QString MDText() const;
  void SetMDText(const QString& text);
  TnoxMDObject& MDObject() { return *fMDObject; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void UpdateScrollBar();

  std::unique_ptr<TnoxMDObject> fMDObject;
};
