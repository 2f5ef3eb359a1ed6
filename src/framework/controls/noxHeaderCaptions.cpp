#include "framework/controls/noxHeaderCaptions.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QHeaderView>

#include <algorithm>

namespace {

const char* const kKept = "noxCaptionsKeptWhole";

bool HasCaption(const QHeaderView& header, int section)
{
  return !header.model()->headerData(section, header.orientation(), Qt::DisplayRole).toString().trimmed().isEmpty();
}

// A hidden section, one made zero wide on purpose and one without caption keep their width.
void Widen(QHeaderView& header, int section)
{
  if (!header.model() || section < 0 || section >= header.count() || header.isSectionHidden(section)
      || header.sectionSize(section) == 0 || !HasCaption(header, section))
    return;
  // the header's own measure: caption, margins and sort arrow, in bold
  const int needed = header.sectionSizeHint(section);
  if (header.sectionSize(section) >= needed)
    return;
  if (header.sectionResizeMode(section) == QHeaderView::Stretch)
    header.setMinimumSectionSize(std::max(header.minimumSectionSize(), needed));
  else
    header.resizeSection(section, needed);
}

void WidenAll(QHeaderView& header)
{
  for (int section = 0; section < header.count(); ++section)
    Widen(header, section);
}

// The windows whose headers are kept, and the one watcher that takes each of their column headers
// when it shows: a list can be made, or put in a page of the window, long after the window showed.
const char* const kWindowKeeps = "noxKeepsCaptionsWhole";

bool InKeepingWindow(const QWidget* widget)
{
  for (; widget; widget = widget->parentWidget())
    if (widget->property(kWindowKeeps).toBool())
      return true;
  return false;
}

class TCaptionWatcher : public QObject
{
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::Show)
      if (auto* header = qobject_cast<QHeaderView*>(watched);
          header && header->orientation() == Qt::Horizontal && InKeepingWindow(header))
        KeepCaptionsWhole(*header);
    return false;
  }
};

} // namespace

void KeepCaptionsWhole(QHeaderView& header)
{
  if (header.property(kKept).toBool())
    return;
  header.setProperty(kKept, true);
  QHeaderView* kept = &header;
  QObject::connect(kept, &QHeaderView::sectionResized, kept, [kept](int section, int, int size) {
    if (size > 0)
      Widen(*kept, section);
  });
  QObject::connect(kept, &QHeaderView::sectionCountChanged, kept, [kept] { WidenAll(*kept); });
  if (QAbstractItemModel* model = kept->model()) {
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, kept, [kept] { WidenAll(*kept); });
    QObject::connect(model, &QAbstractItemModel::modelReset, kept, [kept] { WidenAll(*kept); });
  }
  WidenAll(header);
}

void KeepCaptionsWholeIn(QWidget& window)
{
  window.setProperty(kWindowKeeps, true);
  static QPointer<TCaptionWatcher> watcher;
  if (!watcher && QCoreApplication::instance()) {
    watcher = new TCaptionWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
  }
}
