// The device window's editing over a large database: 50,000 devices and
// 100,000 users written by the engine's writer and mounted by the console's
// settings object.
//
// Figures, each the best of the rounds:
//  - show_ms: showing a device's _Task deadline and _Management pages (the
//    assignee and owner boxes, each of the 100,000 users filled in one
//    step), against plain_ms: a plain pass building the same choices and
//    texts twice; ratio = show / plain (goal within 2);
//  - notifications_ms: the Notifications list over 100,000 events, 500 of
//    them the device's, against compose_ms: composing those 500 messages;
//    ratio_notifications (goal within 2).
//
// Run: build/bench/device_editing_bench [rounds] [devices]  (default 3 rounds
// and 50,000 devices; users and events are twice the devices, at least 500
// devices).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_mount.h"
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
#include "console/information/node_commits.h"
#include "console/information/device_information.h"
#include "console/information/device_monitor_choice.h"
#include "console/information/device_settings.h"

namespace {

// The sizes, smaller when the command line asks.
int deviceCount = 50000;
int userCount = 2 * deviceCount;
int eventCount = 2 * deviceCount;
constexpr int kDeviceEvents = 500;
constexpr uint32_t kDeviceId = 1;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

bool WriteDatabase(const std::string& path) {
  qv::YDB_DataBaseEngine engine;
  if (qv::CreateStandardDatabase(engine, path, {}) <= 0) return false;
  for (int i = 0; i < deviceCount + userCount; ++i) {
    const bool user = i >= deviceCount;
    qv::DynamicData node(static_cast<uint8_t>(user ? 0 : 1));
    node.recordId = node.basic.recordId = kDeviceId + static_cast<uint32_t>(i);
    node.basic.domainId = user ? 0xFFFE : 0xFFFF;
    node.SetName((user ? "user-" : "pc-") + std::to_string(i));
    if (user) node.SetDescription("Person " + std::to_string(i));
    if (!user) node.ownerUserId = node.taskUserId = kDeviceId + deviceCount + static_cast<uint32_t>(i);
    auto image = node.ToBytes();
    if (engine.InsertRecord(qv::kYdbTableDynamicData, image.data(), image.size()) <= 0) return false;
  }
  qv::EngineDataStore store;
  store.SetDefaults();
  store.scansPerformed = 1;
  store.lastScan = qv::DateTime::Now().Value();
  return qv::bench::WriteSettingsAndClose(engine, store);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (argc > 2) {
    deviceCount = std::clamp(std::atoi(argv[2]), kDeviceEvents, deviceCount);
    userCount = eventCount = 2 * deviceCount;
  }
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  qv::ClientSetupData settings(nullptr, options);
  if (!qv::bench::MountLargeDatabase("device_editing_bench", settings, WriteDatabase)) return 1;
  qv::EngineData& model = *settings.Model();
  for (int i = 0; i < eventCount; ++i) {
    const uint32_t source = i % (eventCount / kDeviceEvents) == 0 ? kDeviceId : kDeviceId + 1 + static_cast<uint32_t>(i % 1000);
    auto event = std::make_unique<qv::EventObject>(0, source, false, 191);
    event->SetText("Device state changed " + std::to_string(i));
    model.Events().push_back(std::move(event));
  }

  qv::DeviceInformation window(settings);
  if (!window.Load(kDeviceId)) return 1;
  qv::NodeCommits commits(window, nullptr);
  qv::DeviceSettings pages(window, commits);
  double show = 1e300, plain = 1e300, notifications = 1e300, compose = 1e300;
  std::size_t items = 0, plainItems = 0, rows = 0, composed = 0;
  for (int round = 0; round < rounds; ++round) {
    qv::DeviceSettingsForm form;
    auto start = Clock::now();
    pages.ShowDeadline(form);
    pages.ShowManagement(form);
    show = std::min(show, Ms(start));
    items = static_cast<std::size_t>(form.assignTo.Count() + form.systemOwner.Count());

    start = Clock::now();
    std::vector<std::pair<std::string, uint32_t>> first, second;
    for (auto* list : {&first, &second}) {
      for (const qv::DynamicData* user = model.FirstUser(); user != nullptr; user = user->Next()) {
        if (user->IsDeleted() || user->IsObsolete()) continue;
        list->emplace_back(model.NodeNameWithDomain(user, true), user->recordId);
      }
      list->emplace_back("[None]", 0);
    }
    plain = std::min(plain, Ms(start));
    plainItems = first.size() + second.size();

    qv::RowTree tree;
    start = Clock::now();
    rows = qv::FillDeviceNotifications(tree, model, window.Device());
    notifications = std::min(notifications, Ms(start));

    // The plain pass: the device's events known beforehand, each composed.
    std::vector<const qv::EventObject*> own;
    for (const auto& event : model.Events()) {
      if (event->Source() == kDeviceId) own.push_back(event.get());
    }
    start = Clock::now();
    std::vector<std::string> texts;
    for (const qv::EventObject* event : own) {
      const auto message = qv::ComposeEventMessage(model, *event);
      texts.push_back(message ? message->PlainText() : std::string());
    }
    compose = std::min(compose, Ms(start));
    composed = texts.size();
  }
  std::printf("devices=%d users=%d items=%zu plain_items=%zu show_ms=%.2f plain_ms=%.2f ratio=%.2f\n", deviceCount,
              userCount, items, plainItems, show, plain, show / plain);
  std::printf("events=%d rows=%zu composed=%zu notifications_ms=%.2f compose_ms=%.2f ratio_notifications=%.2f\n",
              eventCount, rows, composed, notifications, compose, notifications / compose);
  settings.Shutdown(true);
  return 0;
}
