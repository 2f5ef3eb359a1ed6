#pragma once
// The first failure of a run that goes on after it. A reader that must still see the whole file,
// or a job log whose lines must still reach their other copy, keeps the first ENoxError of its steps
// and raises it once, at its end, where the run decides what the failure means.
//
//   TnoxErsterFehler fehler;
//   if (!fehler.Versuchen([&] { Schreiben(zeile); }))
//     AbbrechenWasOffenIst();
//   ...
//   fehler.Werfen();

#include "framework/util/noxTypes.h"

#include <exception>
#include <utility>

class TnoxErsterFehler
{
public:
  // Runs the step unless a failure is already kept. False when the step failed now or an earlier
  // one had.
  template <typename Schritt>
  bool Versuchen(Schritt&& schritt)
  {
    if (fFehler)
      return false;
    try {
      std::forward<Schritt>(schritt)();
      return true;
    } catch (const ENoxError&) {
      fFehler = std::current_exception();
      return false;
    }
  }

  explicit operator bool() const { return static_cast<bool>(fFehler); }

  // Raises the kept failure; nothing without one.
  void Werfen() const
  {
    if (fFehler)
      std::rethrow_exception(fFehler);
  }

private:
  std::exception_ptr fFehler;
};
