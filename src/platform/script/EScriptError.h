#pragma once
// The one exception type of the script engine: compile errors and run-time errors alike carry the
// message and the script position (line and column counted from 1; 0 when unknown).

#include <QtCore/QString>

#include <exception>
#include <stdexcept>
#include <string>

class EScriptError : public std::runtime_error
{
public:
  enum class TKind { Compile, Runtime, Stopped };

  explicit EScriptError(const QString& message, TKind kind = TKind::Runtime, int line = 0, int column = 0);

  const QString& Message() const noexcept { return fMessage; }
  TKind Kind() const noexcept { return fKind; }
  int Line() const noexcept { return fLine; }
  int Column() const noexcept { return fColumn; }
  // A run stopped by its host (budget or cancel): a script's try..except does not catch it.
  bool Stopped() const noexcept { return fKind == TKind::Stopped; }
  void SetPosition(int line, int column);

  // The exception a host routine raised, when this error wraps one; the host may rethrow it.
  std::exception_ptr Inner() const { return fInner; }
  void SetInner(std::exception_ptr inner) { fInner = std::move(inner); }

  const char* what() const noexcept override { return fWhat.c_str(); }

private:
  void UpdateWhat();

  QString fMessage;
  TKind fKind;
  int fLine;
  int fColumn;
  std::exception_ptr fInner;
  std::string fWhat;
};
