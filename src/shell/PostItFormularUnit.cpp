#include "shell/PostItFormularUnit.h"

#include "framework/controls/TnoxDBLabel.h"

#include <QtSql/QSqlRecord>
#include <QtWidgets/QToolButton>

namespace {

// The form starts below the glyphs' row only where it must: its first line shares the row.
constexpr int kMargin = 4;

} // namespace

TFormularPostIt::TFormularPostIt(QWidget* owner, const QString& formName, const QString& name, const QString& info)
    : TPostIt(owner)
{
  setObjectName(formName);
  SetPostItName(name);
  SetPostItInfo(info);
  CopyLabel()->hide();
}

void TFormularPostIt::SetContent(QWidget* content)
{
  fContent = content;
  fContent->setParent(this);
  fContent->setAutoFillBackground(false);
  // field texts on the line of their captions
  for (TnoxDBLabel* label : fContent->findChildren<TnoxDBLabel*>())
    label->SetAlignmentVertical(TnoxDBLabel::vaMiddle);
  PlaceContent();
  fContent->show();
  // the glyphs stay above the form
  for (QToolButton* glyph : {CloseLabel(), CopyLabel(), MailLabel(), TelefonLabel()})
    glyph->raise();
}

void TFormularPostIt::ShowFields(const QSqlRecord* row) const
{
  for (TnoxDBLabel* label : fContent->findChildren<TnoxDBLabel*>()) {
    const int index = row ? row->indexOf(label->DataField()) : -1;
    label->SetFieldValue(index < 0 ? QVariant() : row->value(index));
  }
}

void TFormularPostIt::PlaceContent()
{
  if (fContent)
    fContent->setGeometry(rect().adjusted(kMargin, 2, -kMargin, -2));
}

void TFormularPostIt::resizeEvent(QResizeEvent* event)
{
  TPostIt::resizeEvent(event);
  PlaceContent();
}
