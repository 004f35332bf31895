// The user information window over a large database: 50,000 devices and
// 100,000 users in a real database, mounted by the console's settings
// object; one user with 10,000 history heads spread over 200 devices (its
// usage list in 15 blocks), read head by head through the mount thread as
// the window reads them.
//
// Figures, each the best of the rounds:
//  - tracking_ms: the User tracking build (the usage list read, the device
//    rows, the walk along the user's chain of heads and every period row and
//    total), against plain_ms: a plain pass in the same run that reads the
//    same heads with YDB_DataBaseEngine::ReadRecord from a database opened by
//    itself and builds the same texts (start, end, length) as strings;
//    ratio = tracking / plain (goal within 3);
//  - overview_ms: the Overview (labels and tree) and the Notifications list
//    over 20,000 notification events of the user, against texts_ms: the
//    events' messages composed into the same texts without rows;
//    ratio_overview = overview / texts (goal within 2);
//  - remount_read_wait_ms: how long one head read waits while the mount
//    thread mounts the database again (a figure).
//
// Run: build/bench/user_window_bench [rounds [devices users]]
// (default 3 rounds, 50,000 devices, 100,000 users); QV_BENCH_DEVICES and
// QV_BENCH_USERS also set the sizes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
#include "common/presentation/event_message.h"
#include "common/presentation/model_event_texts.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/event_object.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/row_tree.h"
#include "console/information/user_information.h"
#include "console/information/user_overview.h"
#include "console/information/user_timeline.h"

namespace {

constexpr int kHeads = 10000;
constexpr int kUsedDevices = 200;
constexpr int kEvents = 20000;
constexpr int kIdsPerBlock = 14;
constexpr uint32_t kFirstDevice = 1;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

struct Sizes {
  int devices = 50000;
  int users = 100000;
  uint32_t UserId() const { return kFirstDevice + static_cast<uint32_t>(devices); }  // the first user
};

// The database: the devices, then the users; the first user has the
// history, its heads a quarter of a day apart on devices 1 to 200 in turn.
bool WriteDatabase(const std::string& path, const Sizes& sizes) {
  qv::YDB_DataBaseEngine engine;
  if (qv::CreateStandardDatabase(engine, path, {}) <= 0) return false;
  const double now = qv::DateTime::Now().Value();
  const auto at = [now](double k) { return qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(now - (kHeads - k) / 4.0))); };
  const uint32_t userId = sizes.UserId();
  uint64_t previous = 0;
  for (int k = 0; k < kHeads; ++k) {
    qv::DynamicDataBasic head;
    head.deviceType = 1;
    head.domainId = 0xFFFF;
    head.recordId = kFirstDevice + static_cast<uint32_t>(k % kUsedDevices);
    head.loggedOnUserId = userId;
    head.created = at(k);
    head.recorded = at(k + 0.5);
    head.userTrackingLocator = previous;
    const int64_t stored = engine.InsertRecord(qv::kYdbTableTracking, &head, sizeof head);
    if (stored <= 0) return false;
    previous = static_cast<uint64_t>(stored);
  }
  for (int i = 0; i < sizes.devices; ++i) {
    qv::DynamicData device(1);
    device.recordId = device.basic.recordId = kFirstDevice + static_cast<uint32_t>(i);
    device.basic.domainId = 0xFFFF;
    device.basic.pingResult = static_cast<uint16_t>(i % 3 == 0 ? 0x8000 : 0x1004);
    device.SetName("pc-" + std::to_string(i));
    auto bytes = device.ToBytes();
    if (engine.InsertRecord(qv::kYdbTableDynamicData, bytes.data(), bytes.size()) <= 0) return false;
  }
  // The usage list: full older blocks in "Meta", the newest in the record.
  struct Block {
    uint64_t older = 0;
    uint32_t ids[kIdsPerBlock] = {};
  } block;
  static_assert(sizeof(Block) == 64);
  int used = 0;
  for (int d = 0; d < kUsedDevices; ++d) {
    if (used == kIdsPerBlock) {
      const int64_t stored = engine.InsertRecord(qv::kYdbTableMeta, &block, sizeof block);
      if (stored <= 0) return false;
      block = Block{};
      block.older = static_cast<uint64_t>(stored);
      used = 0;
    }
    block.ids[used++] = kFirstDevice + static_cast<uint32_t>(d);
  }
  for (int i = 0; i < sizes.users; ++i) {
    qv::DynamicData user(0);
    user.recordId = user.basic.recordId = sizes.UserId() + static_cast<uint32_t>(i);
    user.basic.domainId = 0xFFFE;
    user.SetName("user-" + std::to_string(i));
    if (i == 0) {
      user.basic.userTrackingLocator = previous;
      user.trackingCount = kHeads;
      user.basic.devicesUsed = kUsedDevices;
      std::memcpy(static_cast<void*>(&user.plus), &block, sizeof block);
    }
    auto bytes = user.ToBytes();
    if (engine.InsertRecord(qv::kYdbTableDynamicData, bytes.data(), bytes.size()) <= 0) return false;
  }
  qv::EngineDataStore store;
  store.SetDefaults();
  store.scansPerformed = kHeads;
  store.trackingRecordCount = kHeads;
  store.firstScan = now - kHeads / 4.0 - 1;
  store.lastScan = now;
  store.lastScanTimeTag = qv::TimeTag::Pack(qv::DateTime(now));
  const auto header = store.Bytes();
  if (engine.WriteHeaderBlock(header.data(), header.size()) <= 0) return false;
  return engine.Close(false) > 0;
}

// The plain pass: the same heads read with the engine's reader from a
// database opened before the clock starts, and their texts.
double PlainPass(const std::string& path, const qv::DynamicData& user, std::size_t& strings) {
  qv::YDB_DataBaseEngine engine;
  if (engine.Open(path, false) != 1) return 0;
  const Clock::time_point start = Clock::now();
  std::vector<qv::DynamicDataBasic> heads;
  for (uint64_t at = user.basic.userTrackingLocator; at != 0 && heads.size() < user.trackingCount;
       at = heads.back().userTrackingLocator) {
    qv::DynamicDataBasic head;
    if (engine.ReadRecord(&head, sizeof head, at) <= 0) break;
    heads.push_back(head);
  }
  std::vector<std::string> out;
  out.reserve(heads.size() * 3);
  for (const qv::DynamicDataBasic& head : heads) {
    out.push_back(head.created.DateTimeText());
    out.push_back(head.recorded.DateTimeText());
    out.push_back(qv::FormatTools::DurationText(static_cast<int>(
        qv::FormatTools::SecondsBetween(head.recorded.Decode(), head.created.Decode()))));
  }
  const double total = Ms(start);
  strings = out.size();
  engine.Close(true);
  return total;
}

int Size(int argc, char** argv, int index, const char* variable, int fallback) {
  if (argc > index) return std::max(1, std::atoi(argv[index]));
  if (const char* value = std::getenv(variable)) return std::max(1, std::atoi(value));
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  Sizes sizes;
  sizes.devices = std::max(kUsedDevices, Size(argc, argv, 2, "QV_BENCH_DEVICES", sizes.devices));
  sizes.users = Size(argc, argv, 3, "QV_BENCH_USERS", sizes.users);
  const std::filesystem::path folder = qv::bench::BenchFolder("user_window_bench");
  ::setenv("QUORVANTIS_HOME", folder.c_str(), 1);
  const std::string path = (folder / "users.ydb").string();
  if (!WriteDatabase(path, sizes)) {
    std::fprintf(stderr, "user_window_bench: the database could not be written\n");
    return 1;
  }
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  qv::ClientSetupData settings(nullptr, options);
  Clock::time_point mountStart = Clock::now();
  if (!qv::bench::Mounted(settings, path).IsMounted()) {
    std::fprintf(stderr, "user_window_bench: the database did not mount\n");
    return 1;
  }
  const double mount = Ms(mountStart);
  const uint32_t userId = sizes.UserId();

  double tracking = 1e30, plain = 1e30, overview = 1e30, texts = 1e30, wait = 1e30;
  std::size_t rows = 0, strings = 0, notificationRows = 0;
  uint64_t reads = 0;
  for (int round = 0; round < rounds; ++round) {
    qv::EngineData& model = settings.ModelRef();
    // The user's notifications (the model's event list, as a mount loads it).
    model.Events().clear();
    for (int i = 0; i < kEvents; ++i) {
      auto event = std::make_unique<qv::EventObject>(0, userId, false, qv::kEventKindNotification);
      event->SetText("Logged on to pc-" + std::to_string(i % kUsedDevices));
      model.Events().push_back(std::move(event));
    }
    qv::UserInformation window(settings);
    if (!window.Load(userId)) return 1;
    qv::UserTimelineRequest request;
    request.filterStart = qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(model.store.firstScan)));
    request.filterEnd.SetNow();
    request.lastScan = qv::TimeTag::FromRaw(model.store.lastScanTimeTag);

    Clock::time_point start = Clock::now();
    qv::RowTree tree;
    qv::FillTimelineDevices(tree, window.LoadDevices());
    const qv::UserTimelineEntries entries = qv::LoadUserTimelineEntries(
        model, userId, request.filterStart,
        [&settings](uint64_t locator, qv::DynamicDataBasic& head) { return settings.ReadHistoryHead(locator, head); });
    qv::BuildUserTimeline(tree, entries, window.User(), request);
    tracking = std::min(tracking, Ms(start));
    rows = tree.Size();
    reads = entries.reads;
    plain = std::min(plain, PlainPass(path, window.User(), strings));

    start = Clock::now();
    const qv::UserOverview page = qv::UserOverviewOf(window.User(), model, window.Domain());
    qv::RowTree numbers;
    qv::UserOverviewFacts facts;
    facts.timelineDevices = static_cast<int>(window.Devices().size());
    qv::FillUserOverviewTree(numbers, window.User(), model, facts, qv::DateTime::Now());
    qv::RowTree notifications;
    notificationRows = static_cast<std::size_t>(qv::FillUserNotifications(notifications, window.User(), model));
    overview = std::min(overview, Ms(start));
    (void)page;

    start = Clock::now();
    std::vector<std::string> out;
    out.reserve(kEvents * 2);
    for (const std::unique_ptr<qv::EventObject>& event : model.Events()) {
      std::unique_ptr<qv::EventMessage> message = qv::ComposeEventMessage(model, *event);
      if (message == nullptr) continue;
      message->LineSeparator = "\r\n";
      out.push_back(message->Source);
      out.push_back(message->PlainText());
    }
    texts = std::min(texts, Ms(start));

    // A head read while the mount thread mounts the database again.
    if (!qv::bench::SaveAgain(path)) {
      std::fprintf(stderr, "user_window_bench: the database could not be saved again\n");
      return 1;
    }
    settings.MountDatabase(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    qv::DynamicDataBasic head;
    start = Clock::now();
    settings.ReadHistoryHead(window.User().basic.userTrackingLocator, head);
    wait = std::min(wait, Ms(start));
    qv::bench::Mounted(settings, path);
  }
  std::printf("devices=%d users=%d heads=%d used_devices=%d events=%d rounds=%d mount_ms=%.0f\n", sizes.devices,
              sizes.users, kHeads, kUsedDevices, kEvents, rounds, mount);
  std::printf("tracking_ms=%.1f plain_ms=%.1f ratio=%.2f (goal within 3) rows=%zu reads=%llu plain_strings=%zu\n",
              tracking, plain, tracking / plain, rows, static_cast<unsigned long long>(reads), strings);
  std::printf("overview_ms=%.1f texts_ms=%.1f ratio_overview=%.2f (goal within 2) notification_rows=%zu\n", overview,
              texts, overview / texts, notificationRows);
  std::printf("remount_read_wait_ms=%.2f\n", wait);
  settings.Shutdown(true);
  return 0;
}
