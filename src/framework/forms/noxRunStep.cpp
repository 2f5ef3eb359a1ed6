/*
 * Turns exceptions from a step into a bool, and can replay a stored exception through the same
 * handlers from the event loop.
 */
#include "framework/forms/noxRunStep.h"

#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"

#include <QtCore/QTimer>

bool RunStep(const std::function<void()>& step, const QString& prefix)
{
  // The handler for ended runs stands first, so the general one cannot claim them.
  try {
    step();
    return true;
  } catch (const EReportRunEnded&) {
    return false; // the engine or the user's own answer has said why
  } catch (const std::exception& error) {
    noxFormServices().ShowDatabaseError(prefix, error);
    return false;
  }
}

void RunStepLater(QObject* context, std::exception_ptr failure)
{
  QTimer::singleShot(0, context, [failure] { RunStep([&] { std::rethrow_exception(failure); }); });
}
