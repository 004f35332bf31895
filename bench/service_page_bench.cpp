// The service page's one-second rebuild while a server's poll stalls.
//
// Two recorded servers answer the service poll through the built interface
// library: "quiet" at once, "stalled" after 2 seconds. The page (tag 302)
// is rebuilt as its AutoUpdater rebuilds it (the status tree read from the
// two polled states):
//  - idle_us: the mean rebuild while the pollers of "quiet" are idle;
//  - stalled_us: the mean rebuild while a poll of "stalled" is in progress
//    (the rebuilds all fall inside the stall; stalled_max_us the longest),
// in the same run; ratio_to_idle = stalled_us / idle_us (goal within 2: a
// rebuild never waits for a poll).
//
// Run: build/bench/service_page_bench [rebuilds] (default 2,000 a phase;
// QV_BENCH_REBUILDS sets it too).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_sizes.h"
#include "common/connectors/service_information.h"
#include "console/framework/client_setup_data.h"
#include "console/settings/service_page.h"
#include "console/settings/settings_channels.h"
#include "tests/support/temp_home.h"

namespace {

using namespace std::chrono_literals;
using qv::bench::MillisecondsSince;
using qv::bench::SteadyClock;

constexpr int kStallMs = 2000;

void RecordServer(const std::filesystem::path& machines, const std::string& name, int delayMs) {
  const std::filesystem::path cimv2 = machines / name / "root" / "cimv2";
  std::filesystem::create_directories(cimv2);
  if (delayMs > 0) std::ofstream(machines / name / "machine.conf") << "row-delay-ms = " << delayMs << "\n";
  std::ofstream(cimv2 / "Win32_Service.mof")
      << "instance of Win32_Service {\n\tName = \"QuorvantisController2\";\n\tStartMode = \"Auto\";\n"
         "\tStartName = \"LocalSystem\";\n\tState = \"Running\";\n};\n"
         "instance of Win32_Service {\n\tName = \"QuorvantisEngine2\";\n\tStartMode = \"Manual\";\n"
         "\tStartName = \"quorvantis\";\n\tState = \"Stopped\";\n};\n";
}

bool WaitForPolls(qv::ServiceInformation& information, uint32_t control, uint32_t engine) {
  const auto end = SteadyClock::now() + 30s;
  while (SteadyClock::now() < end) {
    if (information.State(0).PollCount() > control && information.State(1).PollCount() > engine) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

// The mean and the longest of `count` rebuilds, in microseconds.
std::pair<double, double> Rebuilds(qv::ServicePage& page, qv::SettingsChannels& channels, int count) {
  double longest = 0;
  const auto start = SteadyClock::now();
  for (int i = 0; i < count; ++i) {
    const auto one = SteadyClock::now();
    page.Tick(channels);
    longest = std::max(longest, MillisecondsSince(one) * 1000);
  }
  return {MillisecondsSince(start) * 1000 / count, longest};
}

}  // namespace

int main(int argc, char** argv) {
  const int rebuilds = qv::bench::SizeFrom(argc, argv, 1, "QV_BENCH_REBUILDS", 2000);
  qv::test::TempHome home;
  qv::test::TempFolder machines;
  RecordServer(machines.Path(), "quiet", 0);
  RecordServer(machines.Path(), "stalled", kStallMs);
  ::setenv("QUORVANTIS_WMI_RECORDED", machines.Path().c_str(), 1);

  qv::ClientSetupOptions options;
  options.services.sync.round = 5ms;
  // The threads start with the first refresh, after the server is set;
  // between the polls asked for they stay idle.
  options.servicePolling = false;
  qv::ClientSetupData settings(nullptr, options);
  qv::ServiceInformation& information = settings.Services();
  qv::SettingsChannels channels(settings, true);
  qv::ServicePage page;
  page.Load(channels);

  information.SetServerName("quiet", -1);
  information.Refresh(-1, false);  // starts the threads
  information.Refresh(-1, true);
  if (!WaitForPolls(information, 0, 0)) {
    std::fprintf(stderr, "the recorded server was never polled (is libpernsoll.so beside the benchmark?)\n");
    return 1;
  }
  page.Tick(channels);
  const auto shown = std::find_if(page.Rows().begin(), page.Rows().end(),
                                    [](const qv::ServiceStatusRow& row) { return row.caption == "Control engine"; });
  if (shown == page.Rows().end() || shown->value != "Running") {
    std::fprintf(stderr, "the control service of the recorded server does not read Running:\n");
    for (const qv::ServiceStatusRow& row : page.Rows()) {
      std::fprintf(stderr, "  %s\n", qv::ServicePage::RowText(row).c_str());
    }
    return 1;
  }
  const auto [idle, idleMax] = Rebuilds(page, channels, rebuilds);

  information.SetServerName("stalled", -1);
  const uint32_t control = information.State(0).PollCount();
  const uint32_t engine = information.State(1).PollCount();
  information.Refresh(-1, true);
  std::this_thread::sleep_for(50ms);  // the control service's poll is waiting for the server
  const auto stallStart = SteadyClock::now();
  const auto [stalled, stalledMax] = Rebuilds(page, channels, rebuilds);
  const double elapsed = MillisecondsSince(stallStart);
  const bool inside = information.State(0).PollCount() == control;
  WaitForPolls(information, control, engine);

  std::printf("rebuilds=%d stall_ms=%d\n", rebuilds, kStallMs);
  std::printf("idle_us=%.1f idle_max_us=%.1f\n", idle, idleMax);
  std::printf("stalled_us=%.1f stalled_max_us=%.1f stalled_phase_ms=%.1f inside_stall=%d\n", stalled, stalledMax,
              elapsed, inside ? 1 : 0);
  std::printf("ratio_to_idle=%.2f (goal within 2)\n", stalled / idle);
  return 0;
}
