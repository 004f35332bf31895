// The crash-consistency driver of the engine's save at full size: 20,000
// devices and 40,000 users saved over an earlier state by a child process
// killed with SIGKILL after operations spread over the whole save; after
// each kill both loaders must mount the file with every record old or new
// and the settings block and history chain both old or both new
// (tests/engine/save_crash_driver.h). Prints the number of save operations,
// each kill point and its verdict, and the time of one whole save.
//
// Run: build/bench/engine_save_crash_bench [kills] (default 40). Exits 1 when
// any check failed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_files.h"
#include "tests/engine/database/save_crash_driver.h"

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const std::string folder = qv::bench::BenchFolder("engine_save_crash_bench").string() + "/";
  setenv("QUORVANTIS_HOME", folder.c_str(), 1);
  qv::test::SaveCrashDriver driver(folder, 20000, 40000);
  if (const std::string failed = driver.Prepare(); !failed.empty()) {
    std::fprintf(stderr, "prepare: %s\n", failed.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  driver.KillAt(-1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int total = driver.Total();
  std::printf("whole save (child, load included): %.3f s, %d file operations\n", seconds, total);
  int bad = 0;
  if (const std::string verdict = driver.Check(); !verdict.empty()) {
    std::printf("after the whole save: %s\n", verdict.c_str());
    ++bad;
  }
  for (int i = 0; i < kills; ++i) {
    const int k = i < 6 ? i + 1 : static_cast<int>(static_cast<long long>(i) * total / kills);
    driver.Restore();
    if (!driver.KillAt(k)) {
      std::printf("operation %d: the save finished first\n", k);
      continue;
    }
    const std::string verdict = driver.Check();
    std::printf("killed after operation %d of %d: %s\n", k, total, verdict.empty() ? "ok" : verdict.c_str());
    if (!verdict.empty()) ++bad;
  }
  std::printf("%d of %d checks failed\n", bad, kills + 1);
  return bad == 0 ? 0 : 1;
}
