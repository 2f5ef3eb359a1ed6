#pragma once
// A disk that fills up, for the tests of writers that must not leave a cut file behind: while a
// TFileSizeLimit lives, no file this process writes grows beyond the given size. The write that
// would pass the limit is cut short and the next one fails with EFBIG, as on a full disk; the
// signal the kernel sends with it is ignored meanwhile. Keep its life short: every file of the
// process is limited, the test's own output files too.

#include <csignal>

#include <sys/resource.h>

class TFileSizeLimit
{
public:
  explicit TFileSizeLimit(rlim_t bytes)
  {
    getrlimit(RLIMIT_FSIZE, &fBefore);
    fSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = fBefore;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() { Lift(); }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  // Ends the limit before the object's end; a second call does nothing.
  void Lift()
  {
    if (fLifted)
      return;
    fLifted = true;
    setrlimit(RLIMIT_FSIZE, &fBefore);
    std::signal(SIGXFSZ, fSignal);
  }

private:
  rlimit fBefore{};
  void (*fSignal)(int) = SIG_DFL;
  bool fLifted = false;
};
