/*
 * Shows Markdown by sending it through its TnoxMDObject to mini-HTML, then through TnoxMiniHtml to
 * the rich text that the browser displays. Setting a text and resizing both end in
 * UpdateScrollBar, which needs a finished layout.
 */
#include "framework/markdown/TnoxMDText.h"

#include "framework/controls/TnoxMiniHtml.h"
#include "framework/markdown/TnoxMDObject.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextDocument>
#include <QtWidgets/QScrollBar>

TnoxMDText::TnoxMDText(QWidget* parent) : QTextBrowser(parent), fMDObject(std::make_unique<TnoxMDObject>())
{
  setReadOnly(true);
  setOpenExternalLinks(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TnoxMDText::~TnoxMDText() = default;

QString TnoxMDText::MDText() const
{
  return fMDObject->MDText;
}

void TnoxMDText::SetMDText(const QString& text)
{
  fMDObject->MDText = text;
  // A font sized in pixels reports a point size of -1, so 9 takes its place.
  fMDObject->FontSize = font().pointSize() > 0 ? font().pointSize() : 9;
  setHtml(TnoxMiniHtml::ToRichText(fMDObject->MiniHTMLText()));
  // Let the document lay itself out once so that its height is known.
  QCoreApplication::processEvents();
  UpdateScrollBar();
}

void TnoxMDText::resizeEvent(QResizeEvent* event)
{
  QTextBrowser::resizeEvent(event);
  // Comes after the base class has handled the new size, so the bar's range is current.
  UpdateScrollBar();
}

void TnoxMDText::UpdateScrollBar()
{
  QScrollBar* bar = verticalScrollBar();
  bar->setSingleStep(fMDObject->FontSize);
  bar->setEnabled(bar->maximum() > 0);
}
