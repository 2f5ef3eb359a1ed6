#pragma once
// The state of one script run: the frames of global and local variables, the line being run, the
// step counter that lets the host stop a runaway script, and the exceptions being handled.

#include <QtCore/QString>

#include <atomic>
#include <exception>
#include <functional>
#include <vector>

class TScriptValue;

class TScriptContext
{
public:
  // Deep enough for any sensible script, shallow enough for the C++ stack of the main thread.
  static constexpr int kMaxDepth = 1000;

  TScriptValue* Globals = nullptr;
  TScriptValue* Locals = nullptr;
  TScriptValue** Refs = nullptr; // var parameters of the running routine
  int Line = 0;
  int Depth = 0;

  qint64 StepLimit = 0; // 0: no limit
  const std::atomic<bool>* CancelFlag = nullptr;
  std::function<bool()> CancelCheck;
  std::function<void(const QString&)> ShowMessage;
  std::vector<std::exception_ptr> Handling; // exceptions whose except block is running

  void Start();
  // Called once per loop iteration and routine call.
  void Tick()
  {
    if (++fSteps >= fCheckAt)
      CheckStop();
  }
  qint64 Steps() const { return fSteps; }

private:
  void CheckStop();

  qint64 fSteps = 0;
  qint64 fCheckAt = 0;
};
