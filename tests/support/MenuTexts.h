#pragma once
// The entries of a window's menus that speak English, where every text the user reads is German.

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidget>

namespace MenuTexts {

// Words that English menus of a toolkit or of an example bring along, as whole words.
inline const QRegularExpression& EnglishWords()
{
  static const QRegularExpression words(
      QStringLiteral("\\b(Previous|Next|Back|Forward|File|Edit|View|Window|Help|Open|Close|Save|Cancel|Print|"
                     "Search|Settings|Undo|Redo|Delete|New)\\b"));
  return words;
}

inline void CollectEnglish(const QList<QAction*>& actions, const QString& path, QStringList& found)
{
  for (const QAction* action : actions) {
    if (action->isSeparator())
      continue;
    const QString text = QString(action->text()).remove(QLatin1Char('&'));
    const QString entry = path.isEmpty() ? text : path + QStringLiteral(" > ") + text;
    if (text.contains(EnglishWords()))
      found.append(entry);
    if (const QMenu* menu = action->menu())
      CollectEnglish(menu->actions(), entry, found);
  }
}

} // namespace MenuTexts

// "Menu > Entry" for every entry of the menu bar, its menus and their submenus, hidden ones too, whose
// caption holds an English word.
inline QStringList EnglishMenuEntries(const QMenuBar& bar)
{
  QStringList found;
  MenuTexts::CollectEnglish(bar.actions(), QString(), found);
  return found;
}

// The same for every menu bar of a window that is not the main window (a module window, a dialog).
inline QStringList EnglishMenuEntries(const QWidget& window)
{
  QStringList found;
  for (const QMenuBar* bar : window.findChildren<QMenuBar*>())
    found += EnglishMenuEntries(*bar);
  return found;
}
