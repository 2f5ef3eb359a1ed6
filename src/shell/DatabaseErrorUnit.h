#pragma once
// Database errors shown to the user: the translated text (shell/core/DatabaseErrorText.h) in the
// error box, or in silent mode in the start-up log.

#include "shell/core/DatabaseErrorText.h"

#include <QtCore/QString>

#include <exception>

// Translates the error text and, with `show`, shows it in the error box (in silent mode it goes to
// the start-up log instead). Returns the translated text.
QString ShowDatabaseError(const QString& errorText, bool show = true);
// The same for a raised error; a database error is recognised by its SQLSTATE.
QString ShowDatabaseError(const std::exception& error, bool show = true);
