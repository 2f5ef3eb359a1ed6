#pragma once
// The one failure route of the windows: a step the user asked for runs, and its failure reaches the
// user once through the form services' error display (noxFormServices().ShowDatabaseError), which
// the shell installs with the error translation. Catch blocks of their own are left to windows that
// do more than show the failure (roll back a dialog's state, collect a reason for their caller,
// turn it into a return code).

#include <QtCore/QString>

#include <exception>
#include <functional>

class QObject;

// Runs `step` and tells whether it ran through. A raised error is shown once, `prefix` before its
// translated text; a report run the user ended (EReportRunEnded) ends silently, since the user has
// already seen why.
bool RunStep(const std::function<void()>& step, const QString& prefix = QString());

// A failure that happened where none may pass (a model read from a view's painting): shown through
// the same route once the event loop runs again, while `context` lives.
void RunStepLater(QObject* context, std::exception_ptr failure);
