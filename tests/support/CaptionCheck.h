#pragma once
// Whether captions stand whole: the column captions of a list's header and the texts of labels,
// measured with the font they are drawn in, against the room the style leaves them. Each finding
// names the widget, the caption and the width it got against the width it needs.

#include "support/ScreenCheck.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionHeader>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeView>

#include <QtCore/QStringList>

// The horizontal header a view shows, or nullptr.
inline QHeaderView* ShownHeader(QAbstractItemView* view)
{
  QHeaderView* header = nullptr;
  if (auto* tree = qobject_cast<QTreeView*>(view))
    header = tree->header();
  else if (auto* table = qobject_cast<QTableView*>(view))
    header = table->horizontalHeader();
  return header && !header->isHidden() && header->model() ? header : nullptr;
}

// The sections of the header whose caption needs more room than the section gives its text.
inline QStringList CutColumnCaptions(const QHeaderView& header)
{
  QStringList cut;
  const QAbstractItemModel* model = header.model();
  for (int section = 0; section < header.count(); ++section) {
    if (header.isSectionHidden(section))
      continue;
    const QString caption = model->headerData(section, header.orientation(), Qt::DisplayRole).toString();
    if (caption.trimmed().isEmpty())
      continue;
    const QVariant role = model->headerData(section, header.orientation(), Qt::FontRole);
    QFont font = role.isValid() ? role.value<QFont>() : header.font();
    // a header that highlights the sections of the selection draws their captions bold
    if (header.highlightSections())
      font.setBold(true);
    const QFontMetrics metrics(font);
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.rect = QRect(0, 0, header.sectionSize(section), header.height());
    option.section = section;
    option.text = caption;
    option.orientation = header.orientation();
    if (header.isSortIndicatorShown() && header.sortIndicatorSection() == section)
      option.sortIndicator =
          header.sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
    const int room = header.style()->subElementRect(QStyle::SE_HeaderLabel, &option, &header).width();
    const int needed = metrics.horizontalAdvance(caption);
    if (needed > room)
      cut.append(QStringLiteral("%1 \"%2\": %3 px für %4 px Text")
                     .arg(QString::fromStdString(WidgetName(header.parentWidget())), caption)
                     .arg(room)
                     .arg(needed));
  }
  return cut;
}

// Every column caption cut in the lists the window shows.
inline QStringList CutColumnCaptionsIn(QWidget& window)
{
  QStringList cut;
  for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>())
    if (view->isVisibleTo(&window))
      if (const QHeaderView* header = ShownHeader(view))
        cut += CutColumnCaptions(*header);
  return cut;
}

// The labels of the window that show a plain one-line text wider than themselves.
inline QStringList CutLabelsIn(QWidget& window)
{
  QStringList cut;
  for (QLabel* label : window.findChildren<QLabel*>()) {
    const QString text = label->text();
    if (!label->isVisibleTo(&window) || text.trimmed().isEmpty() || label->wordWrap()
        || text.contains(QLatin1Char('\n')) || Qt::mightBeRichText(text))
      continue;
    // a one-line label asks for its whole text, margins and indent included
    const int room = label->width();
    const int needed = label->minimumSizeHint().width();
    if (needed > room)
      cut.append(QStringLiteral("%1 \"%2\": %3 px für %4 px Text")
                     .arg(QString::fromStdString(WidgetName(label)), text)
                     .arg(room)
                     .arg(needed));
  }
  return cut;
}
