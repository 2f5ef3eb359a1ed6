#pragma once
// Grid cells that take only text of a pattern, typed or pasted: what the pattern refuses never
// reaches the cell.

#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyledItemDelegate>

class TMusterDelegate : public QStyledItemDelegate
{
public:
  TMusterDelegate(const QString& muster, QObject* parent) : QStyledItemDelegate(parent), fMuster(muster) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
      line->setValidator(new QRegularExpressionValidator(fMuster, line));
    return editor;
  }

private:
  QRegularExpression fMuster;
};
