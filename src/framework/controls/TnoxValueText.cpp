#include "framework/controls/TnoxValueText.h"

#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <cmath>
#include <optional>

namespace {

QLocale German()
{
  return QLocale(QLocale::German, QLocale::Germany);
}

// Values far beyond any amount (and infinities, NaN) are written as a double, not as decimals.
bool IsDecimal(double value)
{
  return std::fabs(value) < 1e30;
}

// The value rounded to cents; nullopt beyond the amounts a qint64 of cents holds.
std::optional<TnoxBetrag> AsAmount(const TnoxDezimal& value)
{
  try {
    return TnoxBetrag::FromDezimal(value);
  } catch (const ENoxError&) {
    return std::nullopt;
  }
}

} // namespace

QString TnoxValueText::FormatNumber(const QString& mask, double value)
{
  if (mask.isEmpty() || !IsDecimal(value)) {
    QLocale locale = German();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
  }
  // The double's shortest decimal text is the amount it stands for (2.675, not 2.67499...).
  return FormatNumber(mask, TnoxDezimal::FromDouble(value));
}

QString TnoxValueText::FormatNumber(const QString& mask, const TnoxDezimal& value)
{
  // The two masks of amounts give the amount's own texts, rounded to cents as it is stored.
  const bool listMask = mask == QLatin1String("#,##0.00");
  if (listMask || mask == QLatin1String("0.00")) {
    if (const std::optional<TnoxBetrag> amount = AsAmount(value))
      return listMask ? amount->ListText() : amount->EditText();
  }
  QLocale locale = German();
  if (mask.isEmpty()) {
    // trailing zeros of the scale ("1234.50") are no part of the shortest text
    TnoxDezimal shortest = value;
    while (shortest.Stellen > 0 && shortest.Wert % 10 == 0)
      shortest = {shortest.Wert / 10, shortest.Stellen - 1};
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return shortest.ToLocaleText(locale);
  }
  const qsizetype point = mask.indexOf(QLatin1Char('.'));
  const QString integerPart = point < 0 ? mask : mask.left(point);
  const QString fractionPart = point < 0 ? QString() : mask.mid(point + 1);
  const int decimals = static_cast<int>(fractionPart.count(QLatin1Char('0')) + fractionPart.count(QLatin1Char('#')));
  const int minimumDecimals = static_cast<int>(fractionPart.count(QLatin1Char('0')));
  const int minimumDigits = static_cast<int>(integerPart.count(QLatin1Char('0')));
  if (!integerPart.contains(QLatin1Char(',')))
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
  // Rounded by the routine that rounds the amounts when they are stored, so that a label shows
  // what is stored.
  const TnoxDezimal rounded = value.AtStellen(decimals);
  QString text = TnoxDezimal{rounded.IsNegative() ? -rounded.Wert : rounded.Wert, rounded.Stellen}.ToLocaleText(locale);
  // Optional decimals ("#") are dropped when they are zero.
  while (decimals > minimumDecimals && text.endsWith(QLatin1Char('0'))
         && text.size() - text.indexOf(QLatin1Char(',')) - 1 > minimumDecimals)
    text.chop(1);
  if (text.endsWith(QLatin1Char(',')))
    text.chop(1);
  // "#" before the point means no leading zero: 0.5 with "#.00" reads ",50".
  if (minimumDigits == 0 && text.startsWith(QLatin1String("0")))
    text.remove(0, 1);
  return rounded.IsNegative() ? QLatin1Char('-') + text : text;
}

QString TnoxValueText::FloatText(noxDataType type, const QString& mask, double value)
{
  if (type == noxFloat)
    return FormatNumber(mask, value);
  if (!IsDecimal(value))
    return type == noxCurrency || type == noxPercent || type == noxDiscount ? FormatNumber(QString(), value)
                                                                            : QString();
  return FloatText(type, mask, TnoxDezimal::FromDouble(value));
}

QString TnoxValueText::FloatText(noxDataType type, const QString& mask, const TnoxDezimal& value)
{
  const QString amount = QStringLiteral("#,##0.00");
  switch (type) {
  case noxFloat: return FormatNumber(mask, value);
  case noxCurrency: return FormatNumber(amount, value);
  case noxPercent: return FormatNumber(amount, value.Shifted(2)) + QStringLiteral(" %");
  case noxDiscount: {
    const TnoxDezimal one = TnoxDezimal{1, 0}.AtStellen(value.Stellen);
    return FormatNumber(amount, TnoxDezimal{one.Wert - value.Wert, value.Stellen}.Shifted(2)) + QStringLiteral(" %");
  }
  default: return QString();
  }
}

QString TnoxValueText::IntText(const QString& mask, int value)
{
  return mask.isEmpty() ? QString::number(value) : FormatNumber(mask, value);
}

QString TnoxValueText::DateText(noxDataType type, const QString& mask, const QDateTime& value)
{
  if (!mask.isEmpty())
    return value.toString(QtDateMask(mask));
  if (type == noxDate)
    return value.toString(QStringLiteral("dd.MM.yyyy"));
  return value.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString TnoxValueText::QtDateMask(const QString& mask)
{
  QString result;
  bool afterHour = false;
  for (qsizetype i = 0; i < mask.size(); ++i) {
    const QChar c = mask.at(i);
    const QChar lower = c.toLower();
    if (lower == QLatin1Char('n')) {
      result += QLatin1Char('m');
    } else if (lower == QLatin1Char('m')) {
      // "m" right after an hour means minutes, as the masks of the windows write it.
      result += afterHour ? QLatin1Char('m') : QLatin1Char('M');
    } else if (lower == QLatin1Char('h')) {
      result += QLatin1Char('H');
      afterHour = true;
      continue;
    } else if (lower == QLatin1Char('d') || lower == QLatin1Char('y') || lower == QLatin1Char('s')
               || lower == QLatin1Char('z')) {
      result += lower;
      afterHour = false;
      continue;
    } else {
      result += c;
      if (c.isLetter())
        afterHour = false;
      continue;
    }
    if (!(i + 1 < mask.size() && mask.at(i + 1).toLower() == lower))
      afterHour = false;
  }
  return result;
}
