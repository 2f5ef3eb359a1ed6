#include "framework/controls/noxFieldLabel.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

namespace {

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

} // namespace

QString FieldLabel(const QWidget* control, const QString& baseName)
{
  if (!control)
    return QString();
  const QWidget* window = control->window();
  const QList<QLabel*> labels = window->findChildren<QLabel*>();
  for (const QLabel* label : labels) {
    const QWidget* buddy = label->buddy();
    if (buddy && (buddy == control || control->isAncestorOf(buddy)) && !Cleaned(label->text()).isEmpty())
      return Cleaned(label->text());
  }
  if (!baseName.isEmpty()) {
    const QString name = baseName + QStringLiteral("Label");
    for (const QLabel* label : labels)
      if (label->objectName().compare(name, Qt::CaseInsensitive) == 0 && !Cleaned(label->text()).isEmpty())
        return Cleaned(label->text());
  }
  return QString();
}
