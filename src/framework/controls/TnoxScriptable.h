#pragma once
// Registration of a control with its window's script host: whether the control is published,
// under which name, with which description. Mixed into every data-bound control and into the
// actions.

#include <QtCore/QString>

class QObject;

class TnoxScriptable
{
public:
  bool Scriptable() const { return fScriptable; }
  // Turning it on gives an empty script name the control's component name.
  void SetScriptable(bool value);
  const QString& ScriptName() const { return fScriptName; }
  void SetScriptName(const QString& value) { fScriptName = value; }
  const QString& ScriptDescription() const { return fScriptDescription; }
  void SetScriptDescription(const QString& value) { fScriptDescription = value; }

protected:
  explicit TnoxScriptable(const QObject* self) : fSelf(self) {}
  ~TnoxScriptable() = default;
  TnoxScriptable(const TnoxScriptable&) = delete;
  TnoxScriptable& operator=(const TnoxScriptable&) = delete;

private:
  const QObject* fSelf;
  bool fScriptable = false;
  QString fScriptName;
  QString fScriptDescription;
};
