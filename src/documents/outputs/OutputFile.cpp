/*
 * Reads a field's value by its own type first and by its ISO text second, with the moment as the
 * fallback for a time of day.
 */
#include "documents/outputs/OutputFile.h"

QDateTime OutputMoment(const QVariant& value)
{
  switch (value.metaType().id()) {
  case QMetaType::QDateTime: return value.toDateTime();
  case QMetaType::QDate: return value.toDate().startOfDay();
  default: break;
  }
  const QString text = value.toString().trimmed();
  const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
  // Unreadable text ends as the start of an invalid date, itself an invalid moment the caller can
  // test.
  return moment.isValid() ? moment : QDate::fromString(text, Qt::ISODate).startOfDay();
}

QTime OutputTime(const QVariant& value)
{
  // a time of day stands alone; a moment gives its time
  switch (value.metaType().id()) {
  case QMetaType::QTime: return value.toTime();
  case QMetaType::QString: {
    const QTime time = QTime::fromString(value.toString().trimmed(), Qt::ISODate);
    if (time.isValid())
      return time;
    // Text such as "2024-05-01T14:30:00" is no bare time and goes on to OutputMoment, which gives
    // 14:30.
    break;
  }
  default: break;
  }
  return OutputMoment(value).time();
}

void RaiseNotConvertible(const QVariant& value, const QString& field, const QString& what, const QString& kind)
{
  throw ENoxError(QStringLiteral("Der Wert \"%1\" des Feldes \"%2\" ist %3; die %4-Datei wurde nicht geschrieben.")
                      .arg(value.toString(), field, what, kind));
}
