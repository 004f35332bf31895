// mosswick: one scan cycle of the Quorvantis engine per start. The exit
// status says how the cycle ended (docs/engine.md).
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/cycle/engine_host.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fprintf(help ? stdout : stderr, "usage: mosswick\nRuns one scan cycle in the data folder.\n");
    return help ? 0 : 2;
  }
  const int status = qv::RunEngineHost();
  std::fflush(nullptr);
  // Threads the cycle abandoned co-own what they touch: no destructors run.
  _exit(status);
}
