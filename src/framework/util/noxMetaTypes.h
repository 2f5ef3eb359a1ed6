#pragma once
// What kind of value a database column or a variant holds, by its Qt type id.

#include <QtCore/QMetaType>

// Whole numbers from short up and floating point: the numbers a statement takes as their digits.
inline bool IsSqlNumberType(int typeId)
{
  switch (typeId) {
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Float:
  case QMetaType::Double: return true;
  default: return false;
  }
}

// Whole numbers of every width, signed or not (characters counted as numbers).
inline bool IsIntegerType(int typeId)
{
  switch (typeId) {
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar: return true;
  case QMetaType::Float:
  case QMetaType::Double: return false;
  default: return IsSqlNumberType(typeId);
  }
}
