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
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"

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
  qvdiag::FieldLine()
      .Add("result", code)
      .Add("devices", model.DeviceCount())
      .Add("users", model.UserCount())
      .Add("domains", CountDomains(model))
      .Add("monitors", qvdiag::CountChain(model.FirstMonitor()))
      .Add("responses", qvdiag::CountChain(model.FirstResponse()))
      .Add("events", model.Events().size())
      .Add("state", qvdiag::HexText(sync.StateCode(), 4))
      .Add("warning", (sync.HasWarning() ? 1 : 0))
      .Add("text", text)
      .Print();
  if (showLog) qvdiag::PrintTextLines(status.mountLog);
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
  qv::NewsList list;
  if (!qvdiag::MountWithFeed("history", path, model, list, false)) return 1;
  const struct {
    const char* key;
    const qv::GraphEngine* graph;
  } series[] = {{"users", list.usersGraph.get()},
                {"devices", list.devicesGraph.get()},
                {"scan_seconds", list.scanTimeGraph.get()}};
  for (const auto& s : series) {
    const size_t points = s.graph ? s.graph->Points().size() : 0;
    qvdiag::FieldLine line;
    line.Add("series", s.key).Add("points", points);
    if (points > 0) {
      const auto& p = s.graph->Points();
      line.Add("first", Value(p.front().y))
          .Add("last", Value(p.back().y))
          .Add("first_time", qv::DateTime(p.front().x).DateText().value_or("?"))
          .Add("last_time", qv::DateTime(p.back().x).DateText().value_or("?"));
    }
    line.Print();
  }
  qvdiag::FieldLine()
      .Add("entries", list.entries.size())
      .Add("latest_devices", list.latestDevices)
      .Add("latest_users", list.latestUsers)
      .Add("latest_scan_seconds", list.latestScanSeconds)
      .Print();
  return 0;
}

}  // namespace

QVDIAG_COMMAND("mount", "PATH [--no-commits] [--log]", Mount);
QVDIAG_COMMAND("history", "PATH", History);
