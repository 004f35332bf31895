// qvdiag mount and history: mount a database as a console does (through the
// mount thread, with the pending commit files applied) and show what the
// console would show; and show the scan history series of the event feed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <iostream>
#include <string>
#include <thread>

#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"
#include "common/mount/news_list.h"
#include "common/mount/ydb_sync.h"
#include "common/settings/file_connection_control.h"
#include "platform/machine_name.h"
#include "tools/qvdiag/chain_count.h"
#include "tools/qvdiag/command_registry.h"

namespace {

constexpr auto kMountLimit = std::chrono::seconds(120);

int CountDomains(const qv::EngineData& model) {
  int count = 0;
  for (const qv::DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) count += d->id > 0;
  return count;
}

int Mount(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool noCommits = reader.TakeFlag("--no-commits");
  const bool showLog = reader.TakeFlag("--log");
  const std::string path = reader.Positional("PATH");
  reader.Done();

  qv::EngineData model;
  model.senderName = qv::LocalMachineName();
  qv::YDB_Sync sync(!noCommits, 32, nullptr);
  const int32_t requested = sync.RequestMount(path, model.senderName, 0, 0);
  if (requested != 1) {
    std::cerr << "qvdiag mount: the mount could not be requested (code " << requested << ")\n";
    return 1;
  }
  const auto end = std::chrono::steady_clock::now() + kMountLimit;
  while (sync.IsMountPending()) {
    sync.Poll(&model, false);
    if (std::chrono::steady_clock::now() > end) {
      std::cerr << "qvdiag mount: the mount did not finish within " << kMountLimit.count() << " s\n";
      sync.Stop();
      return 1;
    }
    if (sync.IsMountPending()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const qv::YDB_Status status = sync.Status();
  // The generation of a mounted database, else the failed mount's code.
  const int32_t code = sync.IsMounted() ? status.mountResult : status.lastMountCode;
  std::string text = sync.StateText("; ");
  std::cout << "result=" << code << " devices=" << model.DeviceCount() << " users=" << model.UserCount()
            << " domains=" << CountDomains(model) << " monitors=" << qvdiag::CountChain(model.FirstMonitor())
            << " responses=" << qvdiag::CountChain(model.FirstResponse()) << " events=" << model.Events().size()
            << " state=" << qvdiag::HexText(sync.StateCode(), 4) << " warning=" << (sync.HasWarning() ? 1 : 0) << " text=" << text
            << "\n";
  if (showLog) std::cout << status.mountLog;
  sync.Stop();
  if (code <= 0) {
    std::cerr << "qvdiag mount: " << path << " could not be mounted (code " << code << ")";
    if (!status.failure.IsOk()) std::cerr << ": " << status.failure.Text();
    std::cerr << "\n";
    return 1;
  }
  return 0;
}

std::string Value(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

int History(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string path = reader.Positional("PATH");
  reader.Done();

  qv::EngineData model;
  qv::FileConnectionControl location;
  location.SetLocation(path, qv::LocalMachineName());
  qv::SetModelLocation(model, location);
  qv::YDB_DataBaseEngine engine;
  std::string log;
  qv::MountOutcome outcome;
  qv::MountOptions options;
  options.applyCommits = false;
  const int32_t result = qv::MountModel(engine, model, location, options, log, outcome);
  if (result <= 0) {
    std::cerr << "qvdiag history: " << path << " could not be mounted (code " << result << ")\n";
    return 1;
  }
  const uint64_t newest = model.store.scanHistoryLocator;
  const uint32_t words = model.store.scanHistoryWords;
  // The window ends at the database's last scan; a database that never
  // stamped one is shown up to its newest history record.
  uint32_t latest = model.store.lastScanTimeTag;
  if (!qv::TimeTag::FromRaw(latest).IsSet() && newest != 0) {
    uint32_t head[2] = {};
    if (engine.ReadRecord(head, sizeof head, newest) > 0) latest = head[1];
  }
  qv::NewsList list;
  list.SetLatestScan(latest);
  int32_t rc = qv::LoadHistory(list, engine, newest, words, 1);
  for (int pass = 0; pass < 1'000'000 && rc != qv::kHistoryError; ++pass) {
    {
      std::lock_guard<qv::OrderedMutex> hold(list.Mutex());
      if (!list.NeedsLoad()) break;
    }
    rc = qv::LoadHistory(list, engine, newest, words, 3);
  }
  engine.Close(true);
  if (rc == qv::kHistoryError) {
    std::cerr << "qvdiag history: the history could not be read: " << list.lastFailure.Text() << "\n";
    return 1;
  }
  const struct {
    const char* key;
    const qv::GraphEngine* graph;
  } series[] = {{"users", list.usersGraph.get()},
                {"devices", list.devicesGraph.get()},
                {"scan_seconds", list.scanTimeGraph.get()}};
  for (const auto& s : series) {
    const size_t points = s.graph ? s.graph->Points().size() : 0;
    std::cout << "series=" << s.key << " points=" << points;
    if (points > 0) {
      const auto& p = s.graph->Points();
      std::cout << " first=" << Value(p.front().y) << " last=" << Value(p.back().y)
                << " first_time=" << qv::DateTime(p.front().x).DateText().value_or("?")
                << " last_time=" << qv::DateTime(p.back().x).DateText().value_or("?");
    }
    std::cout << "\n";
  }
  std::cout << "entries=" << list.entries.size() << " latest_devices=" << list.latestDevices
            << " latest_users=" << list.latestUsers << " latest_scan_seconds=" << list.latestScanSeconds << "\n";
  return 0;
}

}  // namespace

QVDIAG_COMMAND("mount", "PATH [--no-commits] [--log]", Mount);
QVDIAG_COMMAND("history", "PATH", History);
