/*
 * Keeps the stop test of a run cheap: each step is compared with one precomputed threshold, and
 * the budget, the cancel flag and the host's callback are looked at when it is reached.
 */
#include "platform/script/TScriptContext.h"

#include "platform/script/EScriptError.h"

#include <algorithm>

namespace {
// How often the cancel flag and the host's check are looked at.
constexpr qint64 kCheckInterval = 4096;
} // namespace

void TScriptContext::Start()
{
  fSteps = 0;
  fCheckAt = StepLimit > 0 ? std::min(StepLimit, kCheckInterval) : kCheckInterval;
}

void TScriptContext::CheckStop()
{
  const bool overBudget = StepLimit > 0 && fSteps >= StepLimit;
  const bool cancelled = (CancelFlag && CancelFlag->load()) || (CancelCheck && CancelCheck());
  if (overBudget || cancelled)
    throw EScriptError(QStringLiteral("Script abgebrochen"), EScriptError::TKind::Stopped, Line, 0);
  // With a limit of 5000 the checks fall at steps 4096 and 5000, so the budget ends the run
  // exactly.
  fCheckAt = fSteps + kCheckInterval;
  if (StepLimit > 0)
    fCheckAt = std::min(fCheckAt, StepLimit);
}
