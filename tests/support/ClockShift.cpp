// Moves the wall clock of a process by a fixed number of seconds and nothing else, loaded with
// LD_PRELOAD into every process of a test run at another day (scripts/test-dates): the test
// programs, the mail and FTP servers and the private PostgreSQL server then agree on the day.
// Only the wall-clock reads are shifted (clock_gettime of the real-time clocks, gettimeofday, time,
// timespec_get); the monotonic clocks, timers, sleeps and waits are left alone. libfaketime wraps
// those as well, and its wrapper of epoll_wait swallows the wake-up of PostgreSQL's lock and statement
// timeouts: a lock_timeout of 300 ms waited as long as the lock was held.
//   MIRANDOL_CLOCK_OFFSET  the seconds to add (negative moves back); unset or 0 changes nothing

#include <dlfcn.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

namespace {

long long Offset()
{
  // read once; a race reads the same value twice
  static const long long offset = [] {
    const char* text = std::getenv("MIRANDOL_CLOCK_OFFSET");
    return text ? std::atoll(text) : 0LL;
  }();
  return offset;
}

template <class F>
F Next(const char* name)
{
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool IsWallClock(clockid_t clock)
{
  return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE || clock == CLOCK_TAI;
}

} // namespace

extern "C" {

int clock_gettime(clockid_t clock, struct timespec* value) noexcept
{
  using TClockGettime = int (*)(clockid_t, struct timespec*);
  static const TClockGettime next = Next<TClockGettime>("clock_gettime");
  const int result = next(clock, value);
  if (result == 0 && IsWallClock(clock))
    value->tv_sec += Offset();
  return result;
}

int gettimeofday(struct timeval* value, void* zone) noexcept
{
  using TGettimeofday = int (*)(struct timeval*, void*);
  static const TGettimeofday next = Next<TGettimeofday>("gettimeofday");
  const int result = next(value, zone);
  if (result == 0)
    value->tv_sec += Offset();
  return result;
}

time_t time(time_t* value) noexcept
{
  struct timespec now
  {};
  clock_gettime(CLOCK_REALTIME, &now);
  if (value)
    *value = now.tv_sec;
  return now.tv_sec;
}

int timespec_get(struct timespec* value, int base) noexcept
{
  if (base != TIME_UTC || clock_gettime(CLOCK_REALTIME, value) != 0)
    return 0;
  return base;
}

} // extern "C"
