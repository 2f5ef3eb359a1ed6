/*
 * Builds the table of built-in script routines. The group functions register each routine through
 * Add with its argument limits, signature letters, result type and a lambda that does the work. A
 * lambda reads its arguments by position, returns a value, and changes a by-reference argument by
 * assigning to its slot; procedures return an empty TScriptValue. Text, number and date
 * conversions are passed on to the functions of TScriptFormat, and bad input raises EScriptError.
 * ScriptLibrary assembles the table on its first call and then hands out the same one.
 */
#include "platform/script/TScriptLibrary.h"

#include "platform/script/EScriptError.h"
#include "platform/script/TScriptContext.h"
#include "platform/script/TScriptFormat.h"
#include "platform/script/TScriptNodes.h"

#include <QtCore/QDateTime>

#include <cmath>

namespace {

using TKind = TScriptTypeKind;
using TLibrary = QHash<QString, std::shared_ptr<const TScriptFunction>>;

void Add(TLibrary& library, const char* name, int minArgs, int maxArgs, const char* signature, TScriptType result,
         TScriptFunction::TCall call, bool numericResult = false)
{
  auto function = std::make_shared<TScriptFunction>();
  function->Name = QString::fromLatin1(name);
  function->MinArgs = minArgs;
  function->MaxArgs = maxArgs;
  function->Signature = QString::fromLatin1(signature);
  function->Result = result;
  function->NumericResult = numericResult;
  function->Call = std::move(call);
  // The key is lower case, while Name keeps its spelling. A second routine whose name differs only
  // in case would replace the first, since insert overwrites.
  const QString key = function->Name.toLower();
  library.insert(key, std::move(function));
}

TScriptType CharType()
{
  // A character is described as a String type with a mark; the value Chr returns is an ordinary
  // string of length one.
  TScriptType type(TKind::String);
  type.IsChar = true;
  return type;
}

// Result of Abs, Min and Max: integer when all arguments are.
bool AllIntegers(const TScriptArgs& args)
{
  for (int i = 0; i < args.Count(); ++i)
    if (args[i].Kind() != TScriptKind::Integer)
      return false;
  return true;
}

qint64 RoundBankers(double value)
{
  // NaN needs the isfinite test because it compares false with any limit. The bound lies a little
  // below the largest qint64, about 9.22e18, so that the cast stays defined.
  if (!std::isfinite(value) || std::fabs(value) > 9.2e18)
    throw EScriptError(QStringLiteral("Ungültige Gleitkommaoperation"));
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  // ScriptRoundHalfAway, used for formatting, gives 3 and 4.
  return static_cast<qint64>(std::nearbyint(value));
}

qint64 Truncate(double value)
{
  if (!std::isfinite(value) || std::fabs(value) > 9.2e18)
    throw EScriptError(QStringLiteral("Ungültige Gleitkommaoperation"));
  // Cuts towards zero, so -2.7 gives -2, where floor would give -3.
  return static_cast<qint64>(std::trunc(value));
}

std::vector<TScriptValue> OpenArray(const TScriptValue& value)
{
  // Returns a copy of the elements. A value without array data counts as an empty list, so Format
  // then fails at its first specifier that needs an argument.
  const TScriptArray* array = value.ArrayData();
  return array ? array->Items : std::vector<TScriptValue>{};
}

void AddStrings(TLibrary& library)
{
  Add(library, "Length", 1, 1, "V", TKind::Integer, [](TScriptContext&, TScriptArgs& a) {
    // Arrays are tested first; anything else is measured as text, in UTF-16 units.
    if (const TScriptArray* array = a[0].ArrayData())
      return TScriptValue(qint64(array->Items.size()));
    return TScriptValue(qint64(a[0].ToString().size()));
  });
  Add(library, "Copy", 2, 3, "SII", TKind::String, [](TScriptContext&, TScriptArgs& a) {
    const QString text = a[0].ToString();
    // Script positions start at 1, and a smaller index is raised to 1: Copy('Haus', 0, 2) gives
    // 'Ha'. Without a count the rest of the text is taken.
    const qint64 index = std::max<qint64>(a[1].ToInteger(), 1);
    const qint64 count = a.Count() > 2 ? a[2].ToInteger() : text.size();
    if (index > text.size() || count <= 0)
      return TScriptValue(QString());
    // The count is limited to the text length and mid stops at the end, so Copy('Haus', 3, 10)
    // gives 'us'.
    return TScriptValue(text.mid(index - 1, std::min<qint64>(count, text.size())));
  });
  Add(library, "Pos", 2, 2, "SS", TKind::Integer, [](TScriptContext&, TScriptArgs& a) {
    const QString needle = a[0].ToString();
    // An empty search text counts as not found; indexOf would report it at the start and the
    // result would be 1. Otherwise a miss is -1 + 1 = 0.
    if (needle.isEmpty())
      return TScriptValue(qint64(0));
    return TScriptValue(qint64(a[1].ToString().indexOf(needle) + 1));
  });
  Add(library, "Delete", 3, 3, "sII", TKind::Void, [](TScriptContext&, TScriptArgs& a) {
    QString text = a[0].ToString();
    const qint64 index = a[1].ToInteger();
    const qint64 count = a[2].ToInteger();
    // Unlike Copy, an index outside the text is not adjusted but deletes nothing. Delete on 'Haus'
    // with 2 and 2 leaves 'Hs'.
    if (index >= 1 && index <= text.size() && count > 0)
      text.remove(index - 1, std::min<qint64>(count, text.size()));
    a[0] = TScriptValue(text);
    return TScriptValue();
  });
  Add(library, "Insert", 3, 3, "SsI", TKind::Void, [](TScriptContext&, TScriptArgs& a) {
    QString text = a[1].ToString();
    // The target is the second argument. Its index is pulled into range, so 0 inserts at the front
    // and a value past the end appends.
    const qint64 index = std::clamp<qint64>(a[2].ToInteger(), 1, text.size() + 1);
    text.insert(index - 1, a[0].ToString());
    a[1] = TScriptValue(text);
    return TScriptValue();
  });
  Add(library, "UpperCase", 1, 1, "S", TKind::String,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(a[0].ToString().toUpper()); });
  Add(library, "LowerCase", 1, 1, "S", TKind::String,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(a[0].ToString().toLower()); });
  Add(library, "Trim", 1, 1, "S", TKind::String,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(a[0].ToString().trimmed()); });
  Add(library, "TrimLeft", 1, 1, "S", TKind::String, [](TScriptContext&, TScriptArgs& a) {
    const QString text = a[0].ToString();
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
      ++i;
    return TScriptValue(text.mid(i));
  });
  Add(library, "TrimRight", 1, 1, "S", TKind::String, [](TScriptContext&, TScriptArgs& a) {
    QString text = a[0].ToString();
    while (!text.isEmpty() && text.back().isSpace())
      text.chop(1);
    return TScriptValue(text);
  });
  Add(library, "Ord", 1, 1, "O", TKind::Integer, [](TScriptContext&, TScriptArgs& a) {
    if (a[0].Kind() == TScriptKind::String) {
      // Only a string of exactly one character has an ordinal value: 'A' gives 65, while an empty
      // or longer string raises the error. Other kinds are converted by ToInteger.
      if (a[0].AsString().size() != 1)
        throw EScriptError(QStringLiteral("Ordinaltyp erforderlich"));
      return TScriptValue(qint64(a[0].AsString().at(0).unicode()));
    }
    return TScriptValue(a[0].ToInteger());
  });
  Add(library, "Chr", 1, 1, "I", CharType(), [](TScriptContext&, TScriptArgs& a) {
    const qint64 code = a[0].ToInteger();
    // Checked before the cast, which would otherwise wrap silently: 65601 would turn into 65 and
    // return 'A'.
    if (code < 0 || code > 0xFFFF)
      throw EScriptError(QStringLiteral("Bereichsüberschreitung: %1").arg(code));
    return TScriptValue(QString(QChar(char16_t(code))));
  });
}

void AddConversions(TLibrary& library)
{
  Add(library, "IntToStr", 1, 1, "I", TKind::String,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(QString::number(a[0].ToInteger())); });
  Add(library, "StrToInt", 1, 1, "S", TKind::Integer,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(ScriptStrToInt(a[0].ToString())); });
  Add(library, "StrToIntDef", 2, 2, "SI", TKind::Integer, [](TScriptContext&, TScriptArgs& a) {
    qint64 value = 0;
    // The result of the attempt decides, not the value, because a failed conversion and the text
    // "0" both leave 0 behind.
    return TScriptValue(ScriptTryStrToInt(a[0].ToString(), value) ? value : a[1].ToInteger());
  });
  Add(library, "FloatToStr", 1, 1, "F", TKind::String,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(ScriptFloatToStr(a[0].ToDouble())); });
  Add(library, "StrToFloat", 1, 1, "S", TKind::Double,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(ScriptStrToFloat(a[0].ToString())); });
  Add(library, "FormatFloat", 2, 2, "SF", TKind::String, [](TScriptContext&, TScriptArgs& a) {
    return TScriptValue(ScriptFormatFloat(a[0].ToString(), a[1].ToDouble()));
  });
  Add(library, "Format", 2, 2, "SA", TKind::String,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(ScriptFormat(a[0].ToString(), OpenArray(a[1]))); });
}

void AddArithmetic(TLibrary& library)
{
  Add(library, "Round", 1, 1, "F", TKind::Integer,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(RoundBankers(a[0].ToDouble())); });
  Add(library, "Trunc", 1, 1, "F", TKind::Integer,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(Truncate(a[0].ToDouble())); });
  Add(library, "Int", 1, 1, "F", TKind::Double,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(std::trunc(a[0].ToDouble())); });
  Add(library, "Frac", 1, 1, "F", TKind::Double, [](TScriptContext&, TScriptArgs& a) {
    const double value = a[0].ToDouble();
    // The fraction keeps the sign of the value: -2.75 gives -0.75, so Int and Frac add up to the
    // argument again.
    return TScriptValue(value - std::trunc(value));
  });
  Add(library, "Sqrt", 1, 1, "F", TKind::Double, [](TScriptContext&, TScriptArgs& a) {
    const double value = a[0].ToDouble();
    // std::sqrt would return NaN for a negative number and the script would go on calculating with
    // it.
    if (value < 0)
      throw EScriptError(QStringLiteral("Ungültige Gleitkommaoperation"));
    return TScriptValue(std::sqrt(value));
  });
  Add(
      library, "Abs", 1, 1, "F", TKind::Double,
      [](TScriptContext&, TScriptArgs& a) {
        // Integers stay in 64-bit arithmetic, since a double is exact only up to 2^53. The closing
        // true sets NumericResult, so the declared Double gives way to Integer in the same case.
        if (AllIntegers(a))
          return TScriptValue(std::llabs(a[0].AsInteger()));
        return TScriptValue(std::fabs(a[0].ToDouble()));
      },
      true);
  // Makes one routine for both directions and captures which one is wanted. Both registrations
  // demand exactly two arguments, so a[1] exists. A mixed pair is compared and returned as Double.
  auto minMax = [](bool max) {
    return [max](TScriptContext&, TScriptArgs& a) {
      if (AllIntegers(a))
        return TScriptValue(max ? std::max(a[0].AsInteger(), a[1].AsInteger())
                                : std::min(a[0].AsInteger(), a[1].AsInteger()));
      const double x = a[0].ToDouble();
      const double y = a[1].ToDouble();
      return TScriptValue(max ? std::max(x, y) : std::min(x, y));
    };
  };
  Add(library, "Min", 2, 2, "FF", TKind::Double, minMax(false), true);
  Add(library, "Max", 2, 2, "FF", TKind::Double, minMax(true), true);
  // Inc and Dec share this body and differ only in the sign. A missing amount means 1, so Dec(x)
  // adds -1 and Dec(x, 3) adds -3. The new value reaches the script's variable through a[0], which
  // the lower-case i passes by reference.
  auto step = [](qint64 sign) {
    return [sign](TScriptContext&, TScriptArgs& a) {
      const qint64 amount = a.Count() > 1 ? a[1].ToInteger() : 1;
      a[0] = TScriptValue(a[0].ToInteger() + sign * amount);
      return TScriptValue();
    };
  };
  Add(library, "Inc", 1, 2, "iI", TKind::Void, step(1));
  Add(library, "Dec", 1, 2, "iI", TKind::Void, step(-1));
}

void AddArrays(TLibrary& library)
{
  Add(library, "SetLength", 2, 2, "vI", TKind::Void, [](TScriptContext&, TScriptArgs& a) {
    const qint64 length = a[1].ToInteger();
    // The upper limit stops a wrong number before it asks for a huge amount of memory.
    if (length < 0 || length > 100000000)
      throw EScriptError(QStringLiteral("Bereichsüberschreitung: %1").arg(length));
    if (a[0].Kind() == TScriptKind::String) {
      // The final true lets leftJustified shorten as well as pad: 'abc' becomes 'abc' and two
      // blanks for length 5, and 'ab' for length 2.
      a[0] = TScriptValue(a[0].AsString().leftJustified(length, QLatin1Char(' '), true));
      return TScriptValue();
    }
    std::shared_ptr<TScriptArray> array = a[0].ArrayPointer();
    // A variable without an array yet gets a new one. It carries no Type, so its elements start
    // with the default value of a plain TScriptType.
    if (!array)
      array = std::make_shared<TScriptArray>();
    const TScriptType element = array->Type ? array->Type->Element : TScriptType();
    // Each new element gets its own default value for the element type. The resize afterwards then
    // only has to shorten; it finds nothing to add.
    while (qint64(array->Items.size()) < length)
      array->Items.push_back(ScriptDefaultValue(element));
    array->Items.resize(size_t(length));
    a[0] = TScriptValue::Array(std::move(array));
    return TScriptValue();
  });
  Add(library, "Low", 1, 1, "A", TKind::Integer, [](TScriptContext&, TScriptArgs& a) {
    const TScriptArray* array = a[0].ArrayData();
    // The lower bound comes from the array itself and need not be 0.
    return TScriptValue(array ? array->Low : qint64(0));
  });
  Add(library, "High", 1, 1, "A", TKind::Integer, [](TScriptContext&, TScriptArgs& a) {
    const TScriptArray* array = a[0].ArrayData();
    // With Low 1 and three elements this is 3. An empty array gives Low - 1, so a loop from Low to
    // High does not run; a missing array gives 0 and -1 to the same effect.
    return TScriptValue(array ? array->Low + qint64(array->Items.size()) - 1 : qint64(-1));
  });
}

void AddDates(TLibrary& library)
{
  Add(library, "Now", 0, 0, "", TKind::Double,
      [](TScriptContext&, TScriptArgs&) { return TScriptValue(ScriptDateTimeToFloat(QDateTime::currentDateTime())); });
  Add(library, "Date", 0, 0, "", TKind::Double, [](TScriptContext&, TScriptArgs&) {
    // Removes the time of day: 45000.75 becomes 45000.0, a whole day number like those from
    // ScriptStrToDate.
    return TScriptValue(std::floor(ScriptDateTimeToFloat(QDateTime::currentDateTime())));
  });
  Add(library, "FormatDateTime", 2, 2, "SF", TKind::String, [](TScriptContext&, TScriptArgs& a) {
    return TScriptValue(ScriptFormatDateTime(a[0].ToString(), a[1].ToDouble()));
  });
  Add(library, "DateToStr", 1, 1, "F", TKind::String,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(ScriptDateToStr(a[0].ToDouble())); });
  Add(library, "StrToDate", 1, 1, "S", TKind::Double,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(ScriptStrToDate(a[0].ToString())); });
}

void AddVariants(TLibrary& library)
{
  Add(library, "VarIsNull", 1, 1, "V", TKind::Boolean,
      [](TScriptContext&, TScriptArgs& a) { return TScriptValue(a[0].IsNull()); });
  Add(library, "Null", 0, 0, "", TKind::Variant, [](TScriptContext&, TScriptArgs&) { return TScriptValue::Null(); });
  Add(library, "ShowMessage", 1, 1, "V", TKind::Void, [](TScriptContext& context, TScriptArgs& a) {
    // The host supplies the output through the context. If it has set none, the message is dropped
    // and the script continues.
    if (context.ShowMessage)
      context.ShowMessage(a[0].ToString());
    return TScriptValue();
  });
}

} // namespace

const QHash<QString, std::shared_ptr<const TScriptFunction>>& ScriptLibrary()
{
  // A local static is initialised once, even if several threads make the first call together. The
  // entries are const and the table is returned as a const reference, so lookups need no copy but
  // must use the lower-cased name.
  static const TLibrary library = [] {
    TLibrary result;
    AddStrings(result);
    AddConversions(result);
    AddArithmetic(result);
    AddArrays(result);
    AddDates(result);
    AddVariants(result);
    return result;
  }();
  return library;
}
