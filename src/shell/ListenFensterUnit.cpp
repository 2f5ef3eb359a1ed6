/*
 * Ties a list window's keys and buttons to one action each, and paints the frame and colour bar of
 * a list row, leaving the texts to the caller.
 */
#include "shell/ListenFensterUnit.h"

#include "framework/forms/noxAction.h"
#include "framework/forms/noxActionButton.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QStyleOptionViewItem>
#include <QtWidgets/QWidget>

TnoxAction* ShortcutButtonAction(QWidget* form, const char* name, const char* caption, const QKeySequence& key,
                                 QAbstractButton* button, std::function<void()> ausfuehren)
{
  auto* action = new TnoxAction(QString::fromUtf8(caption), form);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(key);
  // Limits the key to this form, so two open windows can use the same one; it works only because
  // the action is also added to the form.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  form->addAction(action);
  QObject::connect(action, &QAction::triggered, form, std::move(ausfuehren));
  if (button)
    BindButtonEnabling(button, action);
  return action;
}

QRect PaintListPanel(QPainter* painter, const QStyleOptionViewItem& option, const QColor& balken, int balkenBreite)
{
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& pal = option.palette;
  const QRect r = option.rect.adjusted(1, 1, -1, -1);
  painter->fillRect(r, selected ? pal.color(QPalette::Highlight).lighter(170) : pal.color(QPalette::Base));
  painter->setPen(pal.color(QPalette::Mid));
  // A one-pixel pen draws one pixel beyond the given size. A 100 x 20 cell gives a 98 x 18 panel,
  // framed with 97 x 17, and a bar 16 high inside the frame.
  painter->drawRect(r.adjusted(0, 0, -1, -1));
  if (balken.isValid())
    painter->fillRect(QRect(r.left() + 1, r.top() + 1, balkenBreite, r.height() - 2), balken);
  return r;
}
