// qvdiag engine-load / engine-save / scan-due: the engine's mount of a
// database (opened for writing, then discarded), the engine's save as a
// cycle without a scan does it (under the engine's lock, with the engine's
// status kept away from the data folder's: diagnostic_engine.h), and the due
// test of periodic scans.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/engine_model_operations.h"
#include "engine/core/scanning_engine.h"
#include "engine/cycle/default_cycle_stages.h"
#include "engine/database/database_save.h"
#include "engine/database/database_sections.h"
#include "engine/host/engine_lock.h"
#include "platform/data_folder.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/diagnostic_engine.h"
#include "tools/qvdiag/field_line.h"

namespace {

template <typename T>
int ChainLength(const T* first) {
  int n = 0;
  for (const T* at = first; at != nullptr; at = at->Next()) ++n;
  return n;
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

int EngineLoad(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool showLog = reader.TakeFlag("--log");
  const std::string path = reader.Positional("PATH");
  reader.Done();
  qv::EngineData model;
  qv::YDB_DataBaseEngine engine;
  qv::MountTableSlots tables{};
  std::string log;
  // The diagnosis never creates a database: a missing file answers the open's code.
  const int32_t result = FileExists(path) ? qv::LoadDatabaseSections(model, engine, tables, log, path)
                                          : engine.Open(path, true);
  engine.Close(true);
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("devices", model.DeviceCount())
      .Add("users", model.UserCount())
      .Add("domains", ChainLength(model.FirstDomain()))
      .Add("logins", model.Logins().size())
      .Add("monitors", ChainLength(model.FirstMonitor()))
      .Add("responses", ChainLength(model.FirstResponse()))
      .Add("pairTable", tables[qv::YDB_Status::kPairTable])
      .Print();
  if (showLog) qvdiag::PrintTextLines(log);
  if (result == 1) return 0;
  if (result < 0 && !engine.ErrorText().empty()) std::cerr << "qvdiag engine-load: " << engine.ErrorText() << "\n";
  return 1;
}

int EngineSave(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string path = reader.Positional("PATH");
  reader.Done();
  if (!FileExists(path)) {
    qvdiag::FieldLine().Add("result", "-30").Add("appended", "0").Add("rewritten", "0").Add("history", "0").Print();
    std::cerr << "qvdiag engine-save: " << path << " is not a database file\n";
    return 1;
  }
  // A save while a cycle runs on this data folder would write the database
  // under the engine's feet: the save holds the engine's lock.
  std::unique_ptr<qv::File> lock;
  std::error_code noFolder;
  if (std::filesystem::is_directory(qv::DataFolder(), noFolder)) {
    auto taken = qv::TakeEngineLock();
    if (!taken) {
      std::cerr << "qvdiag engine-save: "
                << (taken.GetStatus().Code() == qv::StatusCode::kBusy
                        ? "an engine is running a scan cycle (" + qv::EngineLockPath() + " is held)"
                        : "the engine lock cannot be taken: " + taken.GetStatus().Text())
                << "\n";
      return 1;
    }
    lock = std::move(*taken);
  }
  qv::SaveSummary summary;
  int32_t result = 0;
  try {
    qv::ScanningEngineSetup setup;
    setup.stages = qv::DefaultCycleStages();
    // This machine's names are not needed for a save: no probe.
    setup.serverProbe = [](qv::NetworkDevices2& node) {
      node.deviceName = "qvdiag";
      node.computerName = "QVDIAG";
      return 1;
    };
    qvdiag::DiagnosticEngine diagnostic(path, std::move(setup));
    qv::ScanningEngine& engine = diagnostic.Engine();
    engine.SetFatalSuppression(false);
    std::string log;
    result = qv::LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, path);
    if (result == 1) {
      qv::SaveDatabase(engine, &summary);
      const int32_t closed = engine.Database().Close(false);
      if (closed < 0) result = closed;
    }
  } catch (const qv::EngineFatalStop& stop) {
    result = stop.code;
  }
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("appended", summary.appended)
      .Add("rewritten", summary.rewritten)
      .Add("history", summary.historyLocator)
      .Print();
  return result == 1 ? 0 : 1;
}

int ScanDue(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string interval, spread, last, calls;
  if (!reader.TakeOption("--interval", interval)) throw qvdiag::UsageError{"--interval is required"};
  if (!reader.TakeOption("--spread", spread)) spread = "0";
  if (!reader.TakeOption("--last", last)) throw qvdiag::UsageError{"--last is required"};
  const bool many = reader.TakeOption("--calls", calls);
  reader.Done();
  const auto hours = qvdiag::ParseInteger(interval, "--interval");
  const auto minutes = qvdiag::ParseInteger(spread, "--spread");
  if (hours < 0 || hours > 100000 || minutes < 0 || minutes > 10000) {
    throw qvdiag::UsageError{"--interval and --spread take small positive numbers"};
  }
  const auto lastTime = qv::DateTime::Parse(last);
  if (!lastTime) throw qvdiag::UsageError{"--last takes \"yyyy-mm-dd hh:nn\": " + last};
  const long long count = many ? qvdiag::ParseInteger(calls, "--calls") : 1;
  if (count < 1 || count > 10000000) throw qvdiag::UsageError{"--calls takes 1 to 10000000"};
  long long due = 0;
  int32_t earliest = 0, latest = 0;
  for (long long i = 0; i < count; ++i) {
    int32_t offset = 0;
    if (qv::IsScanDue(static_cast<uint32_t>(hours), static_cast<uint32_t>(minutes), *lastTime, qv::DateTime::Now(),
                      &offset)) {
      ++due;
    }
    if (i == 0 || offset < earliest) earliest = offset;
    if (i == 0 || offset > latest) latest = offset;
  }
  if (!many) {
    qvdiag::FieldLine().Add("due", due).Print();
  } else {
    qvdiag::FieldLine().Add("due", due).Add("calls", count).Add("earliest", earliest).Add("latest", latest).Print();
  }
  return 0;
}

QVDIAG_COMMAND("engine-load", "PATH [--log]", EngineLoad);
QVDIAG_COMMAND("engine-save", "PATH", EngineSave);
QVDIAG_COMMAND("scan-due", "--interval H --spread M --last \"yyyy-mm-dd hh:nn\" [--calls N]", ScanDue);

}  // namespace
