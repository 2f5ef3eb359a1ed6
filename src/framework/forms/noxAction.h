#pragma once
// An action whose execution right can be withheld from the user: while `Permitted` is false it
// stays disabled whatever the code asks; once permitted it takes the Enabled state last asked for.
// Administrators are always permitted. Scriptable actions are published to the window's script.

#include "framework/controls/TnoxScriptable.h"

#include <QtGui/QAction>

class TnoxAction : public QAction, public TnoxScriptable
{
  Q_OBJECT
  Q_PROPERTY(bool Permitted READ Permitted WRITE SetPermitted)
  Q_PROPERTY(bool Scriptable READ Scriptable WRITE SetScriptable)
  Q_PROPERTY(QString ScriptName READ ScriptName WRITE SetScriptName)
  Q_PROPERTY(QString ScriptDescription READ ScriptDescription WRITE SetScriptDescription)

public:
  explicit TnoxAction(QObject* parent = nullptr);
  TnoxAction(const QString& text, QObject* parent);

  bool Permitted() const { return fPermitted; }
  void SetPermitted(bool value);
  // Remembers the state asked for; the effective state follows it only while permitted.
  void SetEnabled(bool value);
  bool EnabledAskedFor() const { return fEnabledMem; }

private:
  bool fPermitted = true;
  bool fEnabledMem = true;
};
