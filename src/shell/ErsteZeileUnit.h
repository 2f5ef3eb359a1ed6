#pragma once
// The first row of a statement with bound values, for the look-ups a window makes at every row
// change: in one round trip where the connection is free, where the driver's bound statement
// prepares, runs and drops a name, three.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <vector>

class TnoxGlobals;

// The values of the first row, typed as the driver types them; empty without a row.
std::vector<QVariant> ErsteZeileLesen(const TnoxGlobals& session, const QString& sql, const QVariantList& params);
