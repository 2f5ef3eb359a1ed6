#pragma once
// Dialling. Linux has no common telephony service to hand a call request to, so the program either
// runs a dial command the user configured (setting TAPI/Waehlbefehl, "%1" stands for the number),
// or hands a tel: address to the desktop, whose telephony program (softphone, phone link) places
// the call. Neither reports whether the call got through; failing to hand it over is an error.

#include <QtCore/QString>

#include <memory>

class TTelephony
{
public:
  virtual ~TTelephony() = default;
  // Hands a call to `number` for `calledParty` to the telephony program. Raises ENoxError when it
  // cannot be handed over.
  virtual void MakeCall(const QString& number, const QString& calledParty) = 0;
};

// The dial command configured in TAPI/Waehlbefehl, or else the desktop's tel: handler.
class TDesktopTelephony : public TTelephony
{
public:
  void MakeCall(const QString& number, const QString& calledParty) override;

  // The command line for TPipeExe: each word of `command` with "%1" replaced by the number, quoted
  // where needed, so that a number with blanks stays one argument.
  static QString DialCommandLine(const QString& command, const QString& number);
  // "tel:" + the number without blanks (a tel: address allows none).
  static QString TelUrl(const QString& number);
};

// The telephony of the process; the desktop's unless another was set.
TTelephony& Telephony();
// Puts another telephony in place; nullptr returns to the desktop's.
void SetTelephony(std::unique_ptr<TTelephony> telephony);
