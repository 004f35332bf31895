#include "tools/qvdiag/mounted_model.h"

#include <cstdint>
#include <iostream>

#include <mutex>

#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/settings/file_connection_control.h"
#include "platform/machine_name.h"

namespace qvdiag {

qv::DynamicData* FindNodeForCommand(const std::string& command, qv::EngineData& model, const std::string& name,
                                    bool users) {
  qv::DynamicData* node = model.FindNodeByName(nullptr, name, qv::kAnyDomainId, users);
  if (node == nullptr) {
    std::cerr << "qvdiag " << command << ": no device " << (users ? "or user " : "") << name << "\n";
  }
  return node;
}

bool MountForCommand(const std::string& command, const std::string& database, qv::EngineData& model,
                     std::string* log, qv::MountOutcome* outcome) {
  std::string mountLog;
  qv::MountOutcome mountOutcome;
  const int32_t mounted =
      qv::MountDatabaseFile(database, qv::LocalMachineName(), model, qv::MountOptions{}, mountLog, mountOutcome);
  if (log != nullptr) *log = mountLog;
  if (outcome != nullptr) *outcome = mountOutcome;
  if (mounted > 0) return true;
  std::cerr << "qvdiag " << command << ": " << database << " could not be mounted (code " << mounted << ")\n";
  return false;
}

bool MountWithFeed(const std::string& command, const std::string& database, qv::EngineData& model,
                   qv::NewsList& feed, bool applyCommits) {
  qv::FileConnectionControl location;
  location.SetLocation(database, qv::LocalMachineName());
  qv::SetModelLocation(model, location);
  qv::YDB_DataBaseEngine engine;
  std::string log;
  qv::MountOutcome outcome;
  qv::MountOptions options;
  options.applyCommits = applyCommits;
  const int32_t result = qv::MountModel(engine, model, location, options, log, outcome);
  if (result <= 0) {
    std::cerr << "qvdiag " << command << ": " << database << " could not be mounted (code " << result << ")\n";
    return false;
  }
  const uint64_t newest = model.store.scanHistoryLocator;
  const uint32_t words = model.store.scanHistoryWords;
  uint32_t latest = model.store.lastScanTimeTag;
  if (!qv::TimeTag::FromRaw(latest).IsSet() && newest != 0) {
    uint32_t head[2] = {};
    if (engine.ReadRecord(head, sizeof head, newest) > 0) latest = head[1];
  }
  feed.SetLatestScan(latest);
  int32_t rc = qv::LoadHistory(feed, engine, newest, words, 1);
  for (int pass = 0; pass < 1'000'000 && rc != qv::kHistoryError; ++pass) {
    {
      std::lock_guard<qv::OrderedMutex> hold(feed.Mutex());
      if (!feed.NeedsLoad()) break;
    }
    rc = qv::LoadHistory(feed, engine, newest, words, 3);
  }
  engine.Close(true);
  if (rc == qv::kHistoryError) {
    std::cerr << "qvdiag " << command << ": the history could not be read: " << feed.lastFailure.Text() << "\n";
    return false;
  }
  return true;
}

bool OpenForCommand(const std::string& command, const std::string& database, qv::YDB_DataBaseEngine& engine) {
  if (const int32_t opened = engine.Open(database, false); opened <= 0) {
    std::cerr << "qvdiag " << command << ": " << database << " could not be opened (code " << opened << ")\n";
    return false;
  }
  return true;
}

}  // namespace qvdiag
