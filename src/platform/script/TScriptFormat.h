#pragma once
// Conversions and formatting of the script library with German regional settings: decimal comma,
// thousands point, dates as dd.mm.yyyy. Errors raise EScriptError with the usual German texts.

#include <QtCore/QString>

#include <vector>

class QDateTime;
class TScriptValue;

qint64 ScriptStrToInt(const QString& text);
double ScriptStrToFloat(const QString& text);
bool ScriptTryStrToInt(const QString& text, qint64& value);
QString ScriptFloatToStr(double value);
// Pascal number patterns: "0" digit, "#" optional digit, "." decimal comma, "," thousands,
// quoted literal text, up to three sections (positive;negative;zero).
QString ScriptFormatFloat(const QString& pattern, double value);
// printf-like formatting with %d %u %s %f %n %m %g %e %x, width, precision and "-".
QString ScriptFormat(const QString& pattern, const std::vector<TScriptValue>& args);

// Day numbers counted from 30.12.1899 with the time of day as fraction.
double ScriptDateTimeToFloat(const QDateTime& dateTime);
QDateTime ScriptFloatToDateTime(double value);
QString ScriptFormatDateTime(const QString& pattern, double value);
QString ScriptDateToStr(double value);
double ScriptStrToDate(const QString& text);
// Rounds half away from zero to the given decimals.
double ScriptRoundHalfAway(double value, int decimals);
