#pragma once
// Database errors as the user reads them: a violated foreign key or unique key names the kind of
// record that stands in the way, in German, and a row the login's distributors do not cover says
// so; every other error keeps the server's text.
//
// Constraint names follow FK_<child>_<parent> and UQ__<table>__<columns>; the server reports them
// in lower case, so the record kinds are spelled back as the program's tables are named.

#include <QtCore/QString>

#include <exception>

// The name of a table as the user knows it: the program's spelling of the table; "DispoDiff" (in
// any case) is shown as "Einsatz", the planning snapshot belonging to the engagement.
QString TableDisplayName(const QString& tableName);

// The German text for an error reported by the server. `sqlState` narrows the recognition to the
// kind of error it names (23503 foreign key, 23505 unique key, 42501 row-level security, 53200 out of
// memory, 25001 a change of the running transaction's access mode); without it the text alone
// decides. Unrecognised errors come back unchanged.
QString TranslateDatabaseError(const QString& errorText, const QString& sqlState = QString());

// The translated text of a raised error, as the user reads it; a database error is recognised by
// its SQLSTATE. Routines that collect a reason for their caller use it; a window shows a failure
// through the form services (RunStep), whose installed error display shows this text.
QString DatabaseErrorText(const std::exception& error);
