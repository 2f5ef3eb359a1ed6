#pragma once
// How long a test waits for something that is to happen without its doing: a window's activation or
// focus, a deferred deletion, a program's start-up, a helper process or server, a mail, a lock another
// session runs into. Every such wait ends as soon as its condition holds, so only a fault reaches the
// limit; it is generous because a loaded machine may be many times slower than an idle one, and well
// below ctest's per-test timeout, so that the failure still names what did not happen.
inline constexpr int kWaitLimitMs = 120000;
