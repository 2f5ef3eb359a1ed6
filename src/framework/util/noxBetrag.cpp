/*
 * Computes with exact decimals and with fixed-point amounts and rates. The arithmetic is done by
 * TDezimalZahl in 128 bits; its empty results become ENoxError here. Amounts and rates are stored
 * as qint64 units, widened through ToDezimal for a calculation and brought back through
 * FromDezimal, which rounds and checks the range. The functions for typed German text report
 * failure as nullopt instead of raising.
 */
#include "framework/util/noxBetrag.h"

#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/number/TDezimalZahl.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void RaiseOverflow()
{
  throw ENoxError(QStringLiteral("Zahlenüberlauf bei der Betragsberechnung."));
}

TDezimalZahl ZahlVon(const TnoxDezimal& value)
{
  return {value.Wert, value.Stellen};
}

// The result as a TnoxDezimal; raises where it does not fit.
TnoxDezimal DezimalOderUeberlauf(const std::optional<TDezimalZahl>& zahl)
{
  if (!zahl)
    RaiseOverflow();
  return {zahl->Wert, zahl->Stellen};
}

TnoxDezimal DezimalGelesen(const TDezimalLesung& lesung, QStringView text)
{
  switch (lesung.Fehler) {
  case TDezimalLesung::TFehler::Keiner: break;
  // RaiseOverflow does not return, so this case cannot fall into the next.
  case TDezimalLesung::TFehler::Ueberlauf: RaiseOverflow();
  case TDezimalLesung::TFehler::KeineZahl: throw ENoxError(QStringLiteral("Ungültige Zahl: \"%1\"").arg(text));
  }
  return {lesung.Zahl.Wert, lesung.Zahl.Stellen};
}

qint64 ToInt64(__int128 value)
{
  // Checked before the cast, which would otherwise silently cut off the upper bits.
  if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
    RaiseOverflow();
  return static_cast<qint64>(value);
}

} // namespace

// ---- TnoxDezimal ---------------------------------------------------------------------------------

TnoxDezimal TnoxDezimal::FromText(QStringView text)
{
  return DezimalGelesen(TDezimalZahl::FromText(text), text);
}

TnoxDezimal TnoxDezimal::FromDouble(double value)
{
  if (!std::isfinite(value))
    throw ENoxError(QStringLiteral("Ungültige Zahl: \"%1\"").arg(value));
  // a finite double always has a text: the only failure left is a value beyond 128 bits
  return DezimalGelesen(TDezimalZahl::FromDouble(value), {});
}

TnoxDezimal TnoxDezimal::FromVariant(const QVariant& value)
{
  if (!value.isValid() || value.isNull())
    return {};
  // Integers are taken over exactly with scale 0. The unsigned types have their own branch because
  // values above the qint64 maximum would not survive toLongLong.
  switch (value.metaType().id()) {
  case QMetaType::Bool:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::Short:
  case QMetaType::Int:
  case QMetaType::Long:
  case QMetaType::LongLong: return {value.toLongLong(), 0};
  case QMetaType::UChar:
  case QMetaType::UShort:
  case QMetaType::UInt:
  case QMetaType::ULong:
  case QMetaType::ULongLong: return {static_cast<__int128>(value.toULongLong()), 0};
  case QMetaType::Float:
  case QMetaType::Double: return FromDouble(value.toDouble());
  default: break;
  }
  const QString text = value.toString();
  // A blank text counts as 0 like a null, so it does not reach FromText.
  if (text.trimmed().isEmpty())
    return {};
  return FromText(text);
}

// Changes the value, unlike AtStellen, which keeps it apart from rounding: 12.5 shifted by 2 is
// 1250.
TnoxDezimal TnoxDezimal::Shifted(int power) const
{
  return DezimalOderUeberlauf(ZahlVon(*this).Shifted(power));
}

TnoxDezimal TnoxDezimal::AtStellen(int places) const
{
  return DezimalOderUeberlauf(ZahlVon(*this).AtStellen(places));
}

double TnoxDezimal::ToDouble() const
{
  return ZahlVon(*this).ToDouble();
}

QString TnoxDezimal::ToText() const
{
  return ZahlVon(*this).ToText();
}

QString TnoxDezimal::ToLocaleText(const QLocale& locale) const
{
  const bool grouped = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
  return ZahlVon(*this).ToText(locale.decimalPoint(), grouped ? locale.groupSeparator() : QString(),
                               locale.negativeSign());
}

// ---- TnoxFestwert -------------------------------------------------------------------------------

template <class T, int Places>
T TnoxFestwert<T, Places>::FromDezimal(const TnoxDezimal& value)
{
  T result;
  // Rounding comes first, then the range check: 0.125 with two places becomes 0.13 and is stored
  // as 13. The other readings and the amount arithmetic end here, so this is where a result too
  // large for qint64 raises.
  result.fEinheiten = ToInt64(value.AtStellen(Places).Wert);
  return result;
}

template <class T, int Places>
T TnoxFestwert<T, Places>::FromText(QStringView text)
{
  return FromDezimal(TnoxDezimal::FromText(text));
}

template <class T, int Places>
T TnoxFestwert<T, Places>::FromDouble(double value)
{
  return FromDezimal(TnoxDezimal::FromDouble(value));
}

template <class T, int Places>
T TnoxFestwert<T, Places>::FromVariant(const QVariant& value)
{
  return FromDezimal(TnoxDezimal::FromVariant(value));
}

template <class T, int Places>
QString TnoxFestwert<T, Places>::ToText() const
{
  return ToDezimal().ToText();
}

template <class T, int Places>
double TnoxFestwert<T, Places>::ToDouble() const
{
  return ToDezimal().ToDouble();
}

template <class T, int Places>
T TnoxFestwert<T, Places>::operator-() const
{
  // The smallest qint64 has no positive counterpart, so negating it would overflow.
  if (fEinheiten == std::numeric_limits<qint64>::min())
    RaiseOverflow();
  T result;
  result.fEinheiten = -fEinheiten;
  return result;
}

// The member templates are defined in this source file, so other sources can link only the
// instantiations named here. A further fixed-point type needs its line here and the matching
// extern declaration in the header.
template class TnoxFestwert<TnoxBetrag, 2>;
template class TnoxFestwert<TnoxSatz, 6>;

// ---- TnoxBetrag ----------------------------------------------------------------------------------

std::optional<TnoxBetrag> TnoxBetrag::FromGermanText(const QString& text)
{
  const std::optional<TnoxDezimal> wert = DeutscheZahl(text);
  if (!wert)
    return std::nullopt;
  // A valid German number can still be too large for qint64 cents; the caller gets the same
  // nullopt as for a text that is no number.
  try {
    return FromDezimal(*wert);
  } catch (const ENoxError&) {
    return std::nullopt;
  }
}

QString TnoxBetrag::EditText() const
{
  // German writes the minus as "-" and the decimal point as ","; the list of receipts writes this
  // for every row, so no locale is built here.
  return ZahlVon(ToDezimal()).ToText(u",");
}

QString TnoxBetrag::ListText() const
{
  return ZahlVon(ToDezimal()).ToText(u",", u".");
}

QString TnoxBetrag::KurzText() const
{
  return ZahlVon(ToDezimal()).Trimmed().ToText(u",");
}

// Two 64-bit cent counts cannot overflow 128 bits when added, so only the range check in
// FromDezimal can reject the sum.
TnoxBetrag TnoxBetrag::operator+(const TnoxBetrag& other) const
{
  return FromDezimal(DezimalOderUeberlauf(ZahlVon(ToDezimal()).Plus(ZahlVon(other.ToDezimal()))));
}

TnoxBetrag TnoxBetrag::operator-(const TnoxBetrag& other) const
{
  return FromDezimal(DezimalOderUeberlauf(ZahlVon(ToDezimal()).Minus(ZahlVon(other.ToDezimal()))));
}

// Rounds once, at the end: 10.05 × 0.19 is 1005 × 190000 = 190950000 with 8 decimals, that is
// 1.9095, and becomes 1.91.
TnoxBetrag TnoxBetrag::operator*(const TnoxSatz& rate) const
{
  // cents × millionths has 8 decimals and always fits 128 bits
  return FromDezimal(DezimalOderUeberlauf(ZahlVon(ToDezimal()).Times(ZahlVon(rate.ToDezimal()))));
}

TnoxBetrag TnoxBetrag::operator*(qint64 factor) const
{
  return FromDezimal(DezimalOderUeberlauf(ZahlVon(ToDezimal()).Times({factor, 0})));
}

// The cents cancel out and a plain ratio remains: 1.00 by 3.00 with 4 places gives 0.3333.
TnoxDezimal TnoxBetrag::DividedBy(const TnoxBetrag& divisor, int places) const
{
  return Quotient(ToDezimal(), divisor.ToDezimal(), places);
}

// The shares need not add up to the amount again: 10.00 by 3 gives 3.33, and three times that is
// 9.99.
TnoxBetrag TnoxBetrag::DividedBy(qint64 divisor) const
{
  return FromDezimal(Quotient(ToDezimal(), {divisor, 0}, 2));
}

TnoxDezimal Quotient(const TnoxDezimal& dividend, const TnoxDezimal& divisor, int places)
{
  // Tested first, so that a zero divisor gets its own message and not the one for overflow.
  if (divisor.Wert == 0)
    throw ENoxError(QStringLiteral("Division durch null bei der Betragsberechnung."));
  // A negative number of places is treated as 0.
  return DezimalOderUeberlauf(ZahlVon(dividend).DividedBy(ZahlVon(divisor), std::max(places, 0)));
}

std::optional<TnoxDezimal> DeutscheZahl(const QString& text)
{
  const QStringView t = QStringView(text).trimmed();
  qsizetype i = 0;
  const qsizetype n = t.size();
  // Accepts ASCII digits only; QChar::isDigit would also let digits of other scripts through.
  const auto ziffer = [&t](qsizetype at) { return t[at].unicode() >= u'0' && t[at].unicode() <= u'9'; };
  QString punkt; // the number as FromText reads it
  if (i < n && (t[i] == u'-' || t[i] == u'+'))
    punkt += t[i++];
  // digits, with "." only between groups of three after a first group of one to three
  qsizetype gruppe = 0;
  bool gruppiert = false;
  bool ziffern = false;
  for (; i < n; ++i) {
    if (ziffer(i)) {
      punkt += t[i];
      ++gruppe;
      ziffern = true;
    } else if (t[i] == u'.') {
      // Judges the group that ends at this point: ".5" fails with 0 digits, "1234.567" with 4, and
      // "1.23.456" because its second group has 2.
      if (gruppe == 0 || gruppe > 3 || (gruppiert && gruppe != 3))
        return std::nullopt;
      gruppiert = true;
      gruppe = 0;
    } else {
      break;
    }
  }
  // The loop checks a group only when another point follows, so the last one is checked here;
  // "12.34" fails with 2 digits. "1.234,5" passes and reaches FromText as "1234.5".
  if (gruppiert && gruppe != 3)
    return std::nullopt;
  if (i < n && t[i] == u',') {
    punkt += u'.';
    for (++i; i < n && ziffer(i); ++i) {
      punkt += t[i];
      ziffern = true;
    }
  }
  // Rejects whatever is left over, such as the second comma in "1,2,3", and texts without a digit,
  // such as "-" or ",".
  if (i != n || !ziffern)
    return std::nullopt;
  // A long row of digits can be well formed and still exceed the 128 bits.
  try {
    return TnoxDezimal::FromText(punkt);
  } catch (const ENoxError&) {
    return std::nullopt;
  }
}

QString ZahlText(const TnoxDezimal& value, const QString& format)
{
  // Fixed to German, whatever locale the system uses.
  const QLocale deutsch(QLocale::German, QLocale::Germany);
  if (format == QLatin1String("0.0#")) {
    QString text = value.AtStellen(2).ToLocaleText(deutsch);
    // Drops one zero at most, so one decimal remains: 2 is first "2,00" and then "2,0", while 1.25
    // stays "1,25".
    if (text.endsWith(QLatin1Char('0')))
      text.chop(1);
    return text;
  }
  if (format == QLatin1String("0.0"))
    return value.AtStellen(1).ToLocaleText(deutsch);
  if (format == QLatin1String("0"))
    return value.AtStellen(0).ToLocaleText(deutsch);
  // Serves "0.00" and also each format not named above.
  return value.AtStellen(2).ToLocaleText(deutsch);
}
