// Stand-in for the report library that the program loads for one customer: it keeps the calls it
// receives, so that a test can read them through Calls(). It keeps them in a plain buffer: static
// objects of the C++ library could keep it in memory after its last unload.

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

char gLog[8192];
std::size_t gUsed = 0;

void Append(const char* text)
{
  const int written = std::snprintf(gLog + gUsed, sizeof gLog - gUsed, "%s", text);
  if (written > 0)
    gUsed = std::min(gUsed + static_cast<std::size_t>(written), sizeof gLog - 1);
}

} // namespace

extern "C" {

void Init(int mode, const char* server, const char* database, const char* login, const char* password,
          const char* folder)
{
  char line[2048];
  std::snprintf(line, sizeof line, "Init(%d|%s|%s|%s|%s|%s)\n", mode, server, database, login, password, folder);
  Append(line);
}

void Exit()
{
  Append("Exit()\n");
}

const char* Calls()
{
  return gLog;
}

} // extern "C"
