#pragma once
// Helpers of the script engine tests: run a routine of a script text and read its result.

#include "platform/script/TScriptEngine.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
  *out << '"' << text.toStdString() << '"';
}

// Compiles `source` and runs its routine `Test` without arguments; the result as text.
inline QString RunTest(const QString& source)
{
  TScriptEngine engine;
  engine.SetSource(source);
  return engine.Run(QStringLiteral("Test")).ToString();
}

// One script and the text its function `Test` must give.
struct TScriptCase
{
  const char* Name;
  const char* Source;
  const char* Expected;
};

inline std::ostream& operator<<(std::ostream& out, const TScriptCase& c)
{
  return out << c.Name;
}

inline std::string CaseName(const testing::TestParamInfo<TScriptCase>& info)
{
  return info.param.Name;
}
