// The device window's "Usage tracking" page over a long history: one device
// with 10,000 history records (5,000 state heads and 5,000 identity heads, a
// day apart, the user, address, ping and memory changing every day) in a real
// database, mounted by the console's settings object and read head by head
// through its mount thread, as the window reads them.
//
// Figures, each the best of the rounds:
//  - show_ms: the first all-time show (every head read through the mount
//    thread, the periods walked, every entry and row built into the tree and
//    the date menu), against plain_ms: a plain pass in the same run that
//    reads the same heads with YDB_DataBaseEngine::ReadRecord from a
//    database opened by itself and builds the same texts as strings;
//    ratio = show / plain (goal within 3); the first round's show and
//    reads, with the mount thread's block cache and the process's memory
//    still cold, are printed beside it, and read_ms splits the head reads
//    from the build;
//  - reshow_ms: the differential re-show from the cached heads (nothing
//    read), against text_ms: the plain pass's texts alone; ratio_cached =
//    reshow / text (goal within 3);
//  - remount_read_wait_ms: how long one head read waits while the mount
//    thread mounts the database again (a figure; the database holds 20,000
//    other devices, so that the mount takes a while), and remount_ms, the
//    mount itself.
//
// Run: build/bench/device_timeline_bench [rounds]  (default 3).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_mount.h"
#include "common/base/format_tools.h"
#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "common/model/engine_data.h"
#include "common/records/device_type.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/ping_result.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/row_tree.h"
#include "console/information/date_menu.h"
#include "console/information/device_information.h"
#include "console/information/device_timeline.h"

namespace {

constexpr int kHeads = 5000;  // per chain
constexpr uint32_t kDeviceId = 1;
constexpr int kOtherDevices = 20000;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// The database: one device whose history begins kHeads days ago.
bool WriteDatabase(const std::string& path) {
  qv::YDB_DataBaseEngine engine;
  if (qv::CreateStandardDatabase(engine, path, {}) <= 0) return false;
  const double now = qv::DateTime::Now().Value();
  const auto day = [now](int k) { return qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(now - 0.5 - (kHeads - k)))); };
  qv::DynamicData device(1);
  device.recordId = device.basic.recordId = kDeviceId;
  device.basic.domainId = 0xFFFF;
  device.SetName("pc-history");
  device.firstSeen = day(0);
  uint64_t state = 0;
  uint64_t identity = 0;
  for (int k = 0; k <= kHeads; ++k) {
    device.basic.pingResult = static_cast<uint16_t>(((k % 3 + 1) << 12) | (k % 200 + 1));
    device.basic.loggedOnUserId = 100 + static_cast<uint32_t>(k % 7);
    device.basic.created = day(k);
    device.basic.recorded = day(k + 1);
    device.basic.trackingLocator = state;
    device.plus.identity.recorded = day(k);
    device.plus.identity.ipv4 = 0x0A000000u + static_cast<uint32_t>(k);
    device.plus.identity.memoryMb = 4096u + 1024u * static_cast<uint32_t>(k % 4);
    device.plus.trackingLocator = identity;
    if (k == kHeads) break;  // the live state
    qv::DynamicDataBasic basic = device.basic;
    qv::DynamicDataPlus plus = device.plus;
    const int64_t basicAt = engine.InsertRecord(qv::kYdbTableTracking, &basic, sizeof basic);
    const int64_t plusAt = engine.InsertRecord(qv::kYdbTableTracking, &plus, sizeof plus);
    if (basicAt <= 0 || plusAt <= 0) return false;
    state = static_cast<uint64_t>(basicAt);
    identity = static_cast<uint64_t>(plusAt);
  }
  device.basic.recorded = device.basic.created;
  device.trackingCount = 2 * kHeads;
  auto bytes = device.ToBytes();
  if (engine.InsertRecord(qv::kYdbTableDynamicData, bytes.data(), bytes.size()) <= 0) return false;
  // Other devices, so that a mount takes the mount thread a while.
  for (int i = 0; i < kOtherDevices; ++i) {
    qv::DynamicData other(1);
    other.recordId = other.basic.recordId = kDeviceId + 1 + static_cast<uint32_t>(i);
    other.basic.domainId = 0xFFFF;
    other.SetName("pc-" + std::to_string(i));
    auto image = other.ToBytes();
    if (engine.InsertRecord(qv::kYdbTableDynamicData, image.data(), image.size()) <= 0) return false;
  }
  qv::EngineDataStore store;
  store.SetDefaults();
  store.scansPerformed = kHeads;
  store.trackingRecordCount = 2 * kHeads;
  store.firstScan = now - kHeads - 1;
  store.lastScan = now;
  store.lastScanTimeTag = qv::TimeTag::Pack(qv::DateTime(now));
  return qv::bench::WriteSettingsAndClose(engine, store);
}

// The texts of one head as the timeline writes them.
void HeadTexts(const qv::DynamicDataBasic& state, const qv::DynamicDataPlus& identity, std::vector<std::string>& out) {
  out.push_back(state.created.DateTimeText() + " to " + state.recorded.DateTimeText());
  out.push_back(qv::DeviceTypeName(state.deviceType));
  out.push_back(identity.identity.OsNameWithServicePack());
  out.push_back(std::to_string(state.loggedOnUserId));
  out.push_back(identity.identity.IPv4Text());
  out.push_back(identity.identity.IPv6Text());
  out.push_back(qv::PingResultText(state.pingResult, true));
  out.push_back(qv::FormatTools::ByteSizeText(2, 0, identity.identity.memoryMb));
  out.push_back(qv::FormatTools::ByteSizeText(1, 0, identity.diskTotalGb));
  out.push_back(std::to_string(identity.diskCount));
  out.push_back(std::to_string(state.openEvents));
  out.push_back(identity.identity.recorded.DateTimeText() + " -> " + state.recorded.DateTimeText());
}

struct Plain {
  double total = 0;
  double texts = 0;
  std::size_t strings = 0;
};

// Reads both chains with the engine's own reader (the database opened
// before the clock starts, as the mount thread holds it open), then builds
// the texts.
Plain PlainPass(const std::string& path, const qv::DynamicData& device) {
  Plain plain;
  qv::YDB_DataBaseEngine engine;
  if (engine.Open(path, false) != 1) return plain;
  const Clock::time_point start = Clock::now();
  std::vector<qv::DynamicDataBasic> states{device.basic};
  std::vector<qv::DynamicDataPlus> identities{device.plus};
  for (uint64_t at = device.basic.trackingLocator; at != 0; at = states.back().trackingLocator) {
    qv::DynamicDataBasic head;
    if (engine.ReadRecord(&head, sizeof head, at) <= 0) break;
    states.push_back(head);
  }
  for (uint64_t at = device.plus.trackingLocator; at != 0; at = identities.back().trackingLocator) {
    qv::DynamicDataPlus head;
    if (engine.ReadRecord(&head, sizeof head, at) <= 0) break;
    identities.push_back(head);
  }
  const Clock::time_point texts = Clock::now();
  std::vector<std::string> out;
  out.reserve(states.size() * 12);
  for (std::size_t i = 0; i < states.size() && i < identities.size(); ++i) HeadTexts(states[i], identities[i], out);
  plain.texts = Ms(texts);
  plain.total = Ms(start);
  plain.strings = out.size();
  engine.Close(true);
  return plain;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::filesystem::path folder = qv::bench::BenchFolder("device_timeline_bench");
  ::setenv("QUORVANTIS_HOME", folder.c_str(), 1);
  const std::string path = (folder / "history.ydb").string();
  if (!WriteDatabase(path)) {
    std::fprintf(stderr, "device_timeline_bench: the database could not be written\n");
    return 1;
  }
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  qv::ClientSetupData settings(nullptr, options);
  if (!qv::bench::Mounted(settings, path).IsMounted()) {
    std::fprintf(stderr, "device_timeline_bench: the database did not mount\n");
    return 1;
  }

  double cold = 0, coldRead = 0, coldPlain = 0, load = 1e30, show = 1e30, plain = 1e30, reshow = 1e30, texts = 1e30, wait = 1e30, remount = 1e30;
  std::size_t rows = 0, entries = 0;
  uint64_t reads = 0;
  for (int round = 0; round < rounds; ++round) {
    qv::DeviceInformation window(settings);
    if (!window.Load(kDeviceId)) return 1;
    const qv::DynamicData& device = window.Device();
    qv::TimelineRequest request;
    request.filterStart = qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(settings.Model()->store.firstScan)));

    Clock::time_point start = Clock::now();
    window.History().Load(&device, kDeviceId, request.filterStart, qv::DeviceHistory::kLoadHeads);
    const double loaded = Ms(start);
    if (round == 0) coldRead = loaded;
    load = std::min(load, loaded);
    qv::RowTree tree;
    qv::DateMenu dates;
    qv::TimelineResult result = qv::BuildTimeline(window.History(), device, window.Model(), request, tree, dates);
    const double shown = Ms(start);
    if (round == 0) cold = shown;
    show = std::min(show, shown);
    rows = tree.Size();
    entries = static_cast<std::size_t>(result.count);
    reads = window.History().Reads();

    const Plain pass = PlainPass(path, device);
    if (round == 0) coldPlain = pass.total;
    plain = std::min(plain, pass.total);
    texts = std::min(texts, pass.texts);

    // The mode changes: the list is built again from the cache.
    start = Clock::now();
    qv::RowTree again;
    qv::DateMenu againDates;
    request.differential = true;
    window.History().Load(&device, kDeviceId, request.filterStart, qv::DeviceHistory::kLoadHeads);
    result = qv::BuildTimeline(window.History(), device, window.Model(), request, again, againDates);
    reshow = std::min(reshow, Ms(start));
    if (window.History().Reads() != reads) {
      std::fprintf(stderr, "device_timeline_bench: the re-show read heads\n");
      return 1;
    }

    // A head read while the mount thread mounts the database again (its
    // pass under way).
    if (!qv::bench::SaveAgain(path)) {
      std::fprintf(stderr, "device_timeline_bench: the database could not be saved again\n");
      return 1;
    }
    settings.MountDatabase(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    qv::DynamicDataBasic head;
    start = Clock::now();
    settings.ReadHistoryHead(device.basic.trackingLocator, head);
    wait = std::min(wait, Ms(start));
    const Clock::time_point mounting = Clock::now();
    qv::bench::Mounted(settings, path);
    remount = std::min(remount, Ms(mounting) + wait + 2);
  }
  std::printf("heads=%d records=%d entries=%zu rows=%zu reads=%llu rounds=%d\n", kHeads, 2 * kHeads, entries, rows,
              static_cast<unsigned long long>(reads), rounds);
  std::printf("show_ms=%.1f plain_ms=%.1f ratio=%.2f (goal within 3)\n", show, plain, show / plain);
  std::printf("  first_round_show_ms=%.1f first_round_read_ms=%.1f first_round_plain_ms=%.1f (caches and memory not yet warm)\n",
              cold, coldRead, coldPlain);
  std::printf("  of which read_ms=%.1f (the heads through the mount thread) build_ms=%.1f\n", load, show - load);
  std::printf("reshow_ms=%.1f text_ms=%.1f ratio_cached=%.2f (goal within 3)\n", reshow, texts, reshow / texts);
  std::printf("remount_read_wait_ms=%.2f remount_ms=%.1f\n", wait, remount);
  settings.Shutdown(true);
  return 0;
}
