/*
 * Scans the argument list anew for each query and keeps no parsed form. IsSwitch decides whether
 * one argument is a switch and splits it. IndexOfSwitch uses it to find the first switch of a
 * name, and HasSwitch and SwitchValue build on that index.
 */
#include "framework/util/noxCommandLine.h"

#include <QtCore/QCoreApplication>

TnoxCommandLine::TnoxCommandLine(const QStringList& arguments) : fArguments(arguments) {}

TnoxCommandLine TnoxCommandLine::Current()
{
  return TnoxCommandLine(QCoreApplication::arguments());
}

bool TnoxCommandLine::IsSwitch(const QString& argument, QString* name, QString* value)
{
  if (argument.size() < 2 || (argument.front() != QLatin1Char('-') && argument.front() != QLatin1Char('/')))
    return false;
  const qsizetype colon = argument.indexOf(QLatin1Char(':'));
  const QString switchName = argument.mid(1, colon < 0 ? -1 : colon - 1);
  if (switchName.isEmpty())
    return false;
  // "-5" passes as a switch named "5", so a negative whole number can be a value only after ":".
  for (const QChar c : switchName)
    if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
      return false;
  if (name)
    *name = switchName;
  if (value)
    *value = colon < 0 ? QString() : argument.mid(colon + 1);
  return true;
}

qsizetype TnoxCommandLine::IndexOfSwitch(const QString& name, QString* value) const
{
  for (qsizetype i = 1; i < fArguments.size(); ++i) {
    QString switchName;
    // `value` is overwritten by every switch passed on the way, so it counts only when an index is
    // returned.
    if (IsSwitch(fArguments.at(i), &switchName, value) && switchName.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

QString TnoxCommandLine::FirstArgument() const
{
  if (fArguments.size() < 2 || IsSwitch(fArguments.at(1)))
    return {};
  return fArguments.at(1);
}

bool TnoxCommandLine::HasSwitch(const QString& name) const
{
  return IndexOfSwitch(name, nullptr) >= 0;
}

QString TnoxCommandLine::SwitchValue(const QString& name) const
{
  QString value;
  const qsizetype index = IndexOfSwitch(name, &value);
  if (index < 0)
    return {};
  // "-s:" ends here with an empty value and does not take the next argument.
  if (fArguments.at(index).contains(QLatin1Char(':')))
    return value;
  if (index + 1 < fArguments.size() && !IsSwitch(fArguments.at(index + 1)))
    return fArguments.at(index + 1);
  return {};
}
