/*
 * Finds the caption of an input field from three sources in turn: a buddy link, a label's object
 * name and the position in the layout. The first two search all labels in the control's window,
 * the last looks just at the layout holding the control. Whatever text is found passes through
 * `Cleaned`.
 */
#include "framework/controls/noxFieldLabel.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

namespace {

// "&Name :" becomes "Name"; the second trim removes the blank before the colon. "A && B" becomes
// "A & B", because a doubled "&" stands for a real one.
QString Cleaned(const QString& labelText)
{
  static const QRegularExpression kMnemonic(QStringLiteral("&(.)"));
  QString text = labelText;
  text.replace(kMnemonic, QStringLiteral("\\1"));
  text = text.trimmed();
  while (text.endsWith(QLatin1Char(':')))
    text.chop(1);
  return text.trimmed();
}

// The layout, among `layout` and the layouts nested in it, that holds the control itself.
QLayout* HoldingLayout(QLayout* layout, const QWidget* control)
{
  if (!layout)
    return nullptr;
  if (layout->indexOf(const_cast<QWidget*>(control)) >= 0)
    return layout;
  // Widget and spacer items have no layout; the null check above ends the recursion for them.
  for (int i = 0; i < layout->count(); ++i)
    if (QLayout* found = HoldingLayout(layout->itemAt(i)->layout(), control))
      return found;
  return nullptr;
}

// The label that stands before the control in its layout: the form layout's label of its row, the
// grid cell to its left or the box item before it.
const QLabel* LabelBeside(const QWidget* control)
{
  const QWidget* parent = control->parentWidget();
  QLayout* layout = parent ? HoldingLayout(parent->layout(), control) : nullptr;
  if (!layout)
    return nullptr;
  if (auto* form = qobject_cast<QFormLayout*>(layout))
    return qobject_cast<const QLabel*>(form->labelForField(const_cast<QWidget*>(control)));
  const int index = layout->indexOf(const_cast<QWidget*>(control));
  QLayoutItem* before = nullptr;
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // A control in column 0 has no left neighbour, and an empty cell gives null too.
    before = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
  } else if (qobject_cast<QBoxLayout*>(layout) && index > 0) {
    before = layout->itemAt(index - 1);
  }
  return before ? qobject_cast<const QLabel*>(before->widget()) : nullptr;
}

} // namespace

QString FieldLabel(const QWidget* control, const QString& baseName)
{
  if (!control)
    return QString();
  const QWidget* window = control->window();
  const QList<QLabel*> labels = window->findChildren<QLabel*>();
  for (const QLabel* label : labels) {
    const QWidget* buddy = label->buddy();
    // A compound control may have its inner edit as the buddy, hence the ancestor test. Labels
    // with blank text are passed over so that a later one can still match.
    if (buddy && (buddy == control || control->isAncestorOf(buddy)) && !Cleaned(label->text()).isEmpty())
      return Cleaned(label->text());
  }
  if (!baseName.isEmpty()) {
    const QString name = baseName + QStringLiteral("Label");
    for (const QLabel* label : labels)
      if (label->objectName().compare(name, Qt::CaseInsensitive) == 0 && !Cleaned(label->text()).isEmpty())
        return Cleaned(label->text());
  }
  if (const QLabel* label = LabelBeside(control))
    return Cleaned(label->text());
  return QString();
}
