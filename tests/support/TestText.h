#pragma once
// Expected texts of the tests with umlauts, written as UTF-8 literals of the source.

#include <QtCore/QString>

inline QString Utf8(const char* utf8)
{
  return QString::fromUtf8(utf8);
}
