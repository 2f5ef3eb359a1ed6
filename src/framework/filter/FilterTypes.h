#pragma once
// Shared vocabulary of the filter dialogs: the criterion kinds, the operator and value lists and the
// period names.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// How the filter dialogs show a date to the user.
inline const QString kFilterDatumFormat = QStringLiteral("dd.MM.yyyy");

// The criterion kinds. Presets and flexible-filter definitions store a kind as its number, so the
// numbers never change; FilterArtCode and FilterArtOfCode convert where a kind is written or read.
enum class TFilterArt : int {
  Text = 1,             // text compared with LIKE, one selection
  Ganzzahl = 3,         // integer
  JaNein = 5,           // yes/no, one selection
  Dezimal = 6,          // decimal number
  Betrag = 7,           // decimal number; no standard operators, the creator gives its own
  SpielwochenDatum = 8, // date offered with play-week periods
  KalenderDatum = 9,    // date offered with calendar periods
  Buchungsstatus = 15,  // booking status (column TBStatusNeu), plus "Nicht STO" and "Nicht LIZ"
  Parameter = 27,       // pick list that builds no condition: only its value is read by name
  IDListe = 29,         // ids picked from a list of id and text
  Kategorie = 30,       // categories, matched through KategorieZuordnung
  Zeitstempel = 36,     // exact time stamps
  Prozent = 46,         // percentage entered, compared as a fraction
};

constexpr int FilterArtCode(TFilterArt art)
{
  return static_cast<int>(art);
}
// Any number is kept as it is: a kind this program does not know builds no condition.
constexpr TFilterArt FilterArtOfCode(int code)
{
  return static_cast<TFilterArt>(code);
}
// The kinds whose inputs are decimal numbers.
constexpr bool IsDezimalArt(TFilterArt art)
{
  return art == TFilterArt::Dezimal || art == TFilterArt::Betrag || art == TFilterArt::Prozent;
}

// Operator tokens as stored in selections.
namespace TFilterOp {
inline const QString Gleich = QStringLiteral("=");
inline const QString Ungleich = QStringLiteral("<>");
inline const QString Zwischen = QStringLiteral("zw.");
inline const QString InListe = QStringLiteral("in Liste");
inline const QString KleinerGleich = QStringLiteral("<=");
inline const QString GroesserGleich = QStringLiteral(">=");
inline const QString InPeriode = QStringLiteral("in");
inline const QString OhneDatum = QStringLiteral("ohne Datum (is null)");
} // namespace TFilterOp

// One operator: the caption the list shows and the token a selection stores.
struct TFilterOperator
{
  QString Caption;
  QString Token;
  bool operator==(const TFilterOperator&) const = default;
};
using TFilterOperatorList = QList<TFilterOperator>;

// One value-list entry: the text shown and the attached id or number.
struct TFilterDatum
{
  QString Text;
  int ID = 0;
  bool operator==(const TFilterDatum&) const = default;
};
using TFilterDatenList = QList<TFilterDatum>;

// The standard operator list of a kind (shared, lives as long as the program); none for kinds
// without one.
const TFilterOperatorList* StandardOperatorList(TFilterArt kind);
// The caption of the operator with the token in the list; the token itself when not listed.
QString OperatorCaption(const TFilterOperatorList& list, const QString& token);

// The period lists of the date kinds, and the specific periods typed as "ww/yyyy" and so on.
const QStringList& SpielwochenPerioden();
const QStringList& KalenderPerioden();
bool IsSpezPeriode(const QString& periode);
