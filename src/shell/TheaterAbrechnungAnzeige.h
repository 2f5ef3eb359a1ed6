#pragma once
// The texts the windows show for a cinema's imported settlement statement, one row of
// qryTheaterAbrechnung: the settlement dialog's statement box and the engagement window's
// e-Transfer page show the same values in the same forms. Amounts "#,##0.00"; the rental rate
// ×100 as "0.00" followed by "%", the VAT rate ×100 as "0.0" followed by "%", the second RZ's
// rate ×100 as "0.0" followed by " %"; admissions and free tickets as whole numbers.

#include <QtCore/QString>
#include <QtCore/QStringList>

class QSqlRecord;

// The fields that have a shown text, by their column names in qryTheaterAbrechnung.
const QStringList& TheaterAbrechnungFelder();
// The text of one of those fields; empty when the record lacks the field (no statement) or the
// value is NULL.
QString TheaterAbrechnungText(const QSqlRecord& zeile, const QString& feld);
