#pragma once
// The one reader of the program's command line. A switch begins with "-" or "/" and is matched by
// its whole name without regard to case, so "-pwd" is never the switch "p". Its value follows after
// ":" in the same argument ("-s:srv,5433") or as the next argument that is not itself a switch
// ("-s srv"). A "/" argument is a switch only when a plain name follows it (letters, digits, "_"),
// so that a folder such as "/var/run/postgresql" can be a value.

#include <QtCore/QString>
#include <QtCore/QStringList>

class TnoxCommandLine
{
public:
  // The arguments as QCoreApplication::arguments() gives them: the program first.
  explicit TnoxCommandLine(const QStringList& arguments);
  // The process's own command line.
  static TnoxCommandLine Current();

  // The first argument after the program, unless it is a switch; empty then and when missing.
  QString FirstArgument() const;
  bool HasSwitch(const QString& name) const;
  // The value of the switch, empty when the switch or its value is missing.
  QString SwitchValue(const QString& name) const;
  // True for an argument that is a switch; `name` receives its name, `value` the text after ":".
  static bool IsSwitch(const QString& argument, QString* name = nullptr, QString* value = nullptr);

private:
  qsizetype IndexOfSwitch(const QString& name, QString* value) const;

  QStringList fArguments;
};
