#pragma once
// The collation `noxCOLLATION` of the in-memory copies: German order without regard to case, as the
// database compares its text columns, so SQL over the copies sorts and compares as on the server.

#include <QtCore/QStringView>

class QSqlDatabase;

// Compares two texts by German rules, ignoring case (ä equals Ä, ß equals ss, Ä sorts beside A):
// less than, equal to or greater than zero.
int noxCollationFunction(QStringView a, QStringView b);

// Registers the comparison as collation "noxCOLLATION" on an open SQLite connection (collation names
// compare without case there). Raises ENoxError when the connection is no open SQLite connection.
void VirtualQueryRegisterCollations(const QSqlDatabase& db);
