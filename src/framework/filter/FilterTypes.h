#pragma once
// Shared vocabulary of the filter dialogs: the criterion kinds, the operator and value lists and the
// period names.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The criterion kinds, coded as the field types of the data-access layer were numbered.
namespace TFilterTyp {
constexpr int ftString = 1;
constexpr int ftInteger = 3;
constexpr int ftBoolean = 5;
constexpr int ftFloat = 6;
constexpr int ftCurrency = 7;
constexpr int ftBCD = 8;
constexpr int ftDate = 9;
constexpr int ftBlob = 15;
constexpr int ftArray = 27;
constexpr int ftDataSet = 29;
constexpr int ftOraBlob = 30;
constexpr int ftTimeStamp = 36;
constexpr int ftConnection = 46;
} // namespace TFilterTyp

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
const TFilterOperatorList* StandardOperatorList(int kind);
// The caption of the operator with the token in the list; the token itself when not listed.
QString OperatorCaption(const TFilterOperatorList& list, const QString& token);

// The period lists of the date kinds, and the specific periods typed as "ww/yyyy" and so on.
const QStringList& SpielwochenPerioden();
const QStringList& KalenderPerioden();
bool IsSpezPeriode(const QString& periode);
